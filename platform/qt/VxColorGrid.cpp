/*
 * Draws a strip of equal colour cells and turns a left click into a picked index. Painting and hit
 * testing both divide the widget's width by the cell count, so a click picks the cell drawn under
 * it. The index stays within the colour table because the setter and the click handler check it
 * before storing.
 */
#include "platform/qt/VxColorGrid.h"

#include <QMouseEvent>
#include <QPainter>

TColorGrid::TColorGrid(QWidget *parent) : QWidget(parent) { setMinimumSize(kColours * 8, 12); }

QColor TColorGrid::ColourAt(int index) {
  static const QRgb kRgb[kColours] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return index >= 0 && index < kColours ? QColor(kRgb[index]) : QColor();
}

void TColorGrid::SetForegroundIndex(int index) {
  if (index < 0 || index >= kColours) index = 0;
  if (index != index_) {
    index_ = index;
    update();
  }
}

QRect TColorGrid::CellRect(int index) const {
  // Whole division: 130 pixels give 8 per cell, and the last 2 belong to no cell.
  const int w = width() / kColours;
  return QRect(index * w, 0, w, height());
}

int TColorGrid::CellAt(const QPoint &p) const {
  const int w = width() / kColours;
  // Below 16 pixels w is 0 and the division would fail; a small negative x would round to cell 0.
  if (w <= 0 || p.y() < 0 || p.y() >= height() || p.x() < 0) return -1;
  const int i = p.x() / w;
  return i < kColours ? i : -1;
}

void TColorGrid::paintEvent(QPaintEvent *) {
  QPainter p(this);
  for (int i = 0; i < kColours; ++i) {
    const QRect r = CellRect(i).adjusted(1, 1, -1, -1);
    p.fillRect(r, ColourAt(i));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // the picked cell: a black and a white frame, seen on any colour
  const QRect r = CellRect(index_);
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(r.adjusted(1, 1, -1, -1));
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(r.adjusted(3, 3, -4, -4));
}

void TColorGrid::mousePressEvent(QMouseEvent *e) {
  const int i = CellAt(e->position().toPoint());
  if (i < 0 || e->button() != Qt::LeftButton) return;
  if (i != index_) {
    index_ = i;
    update();
  }
  // Runs even when the picked cell is clicked again.
  if (OnChange) OnChange();
}
