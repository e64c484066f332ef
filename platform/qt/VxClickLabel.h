// A label that answers a mouse click (colour and font labels of the chart dialogs).
#pragma once
#include <QLabel>
#include <QMouseEvent>

class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TClickLabel(QWidget *parent = nullptr) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }
  // The label's text colour.
  void SetTextColour(const QColor &c) {
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, c);  // a disabled label stays grey
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    setPalette(p);
  }
  QColor TextColour() const { return palette().color(QPalette::Active, QPalette::WindowText); }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent *e) override {
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
  }
};
