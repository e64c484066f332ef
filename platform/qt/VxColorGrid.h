// A row of the 16 basic colours; a click picks the foreground colour (index 0..15, black,
// maroon, green, olive, navy, purple, teal, gray, silver, red, lime, yellow, blue, fuchsia,
// aqua, white). The picked cell is framed.
#pragma once
#include <QColor>
#include <QWidget>
#include <functional>

class TColorGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TColorGrid(QWidget *parent = nullptr);
  static constexpr int kColours = 16;
  static QColor ColourAt(int index);

  int ForegroundIndex() const { return index_; }
  // Sets the index without calling OnChange.
  void SetForegroundIndex(int index);
  // The cell under a point of the widget, -1 outside.
  int CellAt(const QPoint &p) const;
  QRect CellRect(int index) const;

  std::function<void()> OnChange;  // a user's pick

 protected:
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;

 private:
  int index_ = 0;
};
