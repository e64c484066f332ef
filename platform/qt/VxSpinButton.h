// Two small arrow buttons on top of each other that step a value beside them up or down;
// held down, they repeat.
#pragma once
#include <QWidget>

class QToolButton;

class TSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit TSpinButton(QWidget *parent = nullptr);
  QToolButton *UpButton() const { return up_; }
  QToolButton *DownButton() const { return down_; }

 signals:
  void upClicked();
  void downClicked();

 protected:
  void resizeEvent(QResizeEvent *e) override;

 private:
  QToolButton *up_ = nullptr;
  QToolButton *down_ = nullptr;
};
