/*
 * Stacks two auto-repeating arrow buttons, passes their clicks on as its own signals and splits
 * its height between them on resize.
 */
#include "platform/qt/VxSpinButton.h"

#include <QToolButton>

TSpinButton::TSpinButton(QWidget *parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setObjectName(QStringLiteral("up"));
  down_->setObjectName(QStringLiteral("down"));
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton *b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(up_, &QToolButton::clicked, this, &TSpinButton::upClicked);
  connect(down_, &QToolButton::clicked, this, &TSpinButton::downClicked);
  resize(18, 24);
}

void TSpinButton::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  const int h = height() / 2;
  up_->setGeometry(0, 0, width(), h);
  // The lower button takes the odd pixel: a height of 25 gives 12 and 13.
  down_->setGeometry(0, h, width(), height() - h);
}
