// A label that answers a mouse click (colour and font labels of the chart dialogs).
#pragma once
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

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

  // The colour as a framed square before the text, which keeps the window's text colour:
  // readable whatever the colour (white text on a grey window is not).
  void SetSwatchColour(const QColor &c) {
    swatch_ = c;
    setContentsMargins(SwatchSide() + 6, 0, 0, 0);
    if (width() < sizeHint().width()) resize(sizeHint().width(), std::max(height(), sizeHint().height()));
    update();
  }
  QColor SwatchColour() const { return swatch_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent *e) override {
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
  }
  void paintEvent(QPaintEvent *e) override {
    QLabel::paintEvent(e);
    if (!swatch_.isValid()) return;
    QPainter p(this);
    const int side = SwatchSide();
    const QRect r(1, (height() - side) / 2, side, side);
    QColor fill = swatch_;
    if (!isEnabled()) fill.setAlpha(90);  // greyed as the text is
    p.fillRect(r, fill);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }

 private:
  int SwatchSide() const { return std::max(10, fontMetrics().height() - 2); }
  QColor swatch_;
};
