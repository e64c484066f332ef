/*
 * Scales lengths by two screen factors and places, sizes and styles Qt forms so that they fit the
 * screen. HWposInit has to run first, because ByDpi and ByScreen multiply by the factors it sets.
 * PlaceForm and CenterOnOwner also follow the shared setting OpenWithinFrame, and CenterOnOwner
 * falls back to CenterOnScreen.
 */
#include "support/win/HWpos.h"

#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "platform/qt/VxForm.h"
#include "platform/qt/VxScreen.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// Fixed item height for lists that the settings switch to owner drawing.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(QObject *parent, int h) : QStyledItemDelegate(parent), h_(h) {}
  QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    return QSize(s.width(), h_);
  }

 private:
  int h_;
};
}  // namespace

void HWposInit() {
  // 120 pixels per inch give the factor 1, and 96 give 0.8.
  DpiFactor = ScreenPixelsPerInch() / 120.0;
  // The string module keeps the width factor; it learns the screen from here.
  StrLibScreenWidth = ScreenWidth();
  StrLibScreenHeight = ScreenHeight();
  // Never below 1: a width of 1920 gives 1.6, a width of 1000 gives 1.
  ScreenFactor = StrLibScreenWidth > 1200 ? StrLibScreenWidth / 1200.0 : 1.0;
}

int32_t ByDpi(double v) { return static_cast<int32_t>(std::nearbyint(v * DpiFactor)); }
int32_t ByScreen(double v) { return static_cast<int32_t>(std::nearbyint(v * ScreenFactor)); }

bool WidgetOrigin(WindowHandle window, int32_t &left, int32_t &top) {
  // Uses the top-level window around the widget, so a child's handle gives its form's position.
  // The handle must not be null.
  const QWidget *w = static_cast<QWidget *>(window)->window();
  left = w->x();
  top = w->y();
  return true;
}

void PlaceForm(QWidget *form, int32_t left, int32_t top, int32_t bottomReserve) {
  const int sw = ScreenWidth(), sh = ScreenHeight();
  const int w = form->width(), h = form->height();
  int l = form->x(), t = form->y();
  // A form that would pass the right edge is pulled back: screen 1000, form 400 and left 700 give
  // 600. With a negative left or top the form keeps its present position.
  if (OpenWithinFrame == 1 && left >= 0 && top >= 0) {
    l = left + w > sw ? sw - w : left;
    t = top + h > sh - bottomReserve ? sh - h - bottomReserve : top;
  } else if (OpenWithinFrame == 0) {
    l = (sw - w) / 2;
    t = (sh - h - bottomReserve) / 2;
  }
  // A form larger than the screen gets a negative position above; 0 keeps its top left corner in
  // view.
  if (t < 0 || t > sh) t = 0;
  if (l < 0 || l > sw) l = 0;
  form->move(l, t);
}

void CenterOnScreen(QWidget *form) {
  const int sw = ScreenWidth(), sh = ScreenHeight();
  int l = form->width() > sw ? 0 : (sw - form->width()) / 2;
  int t = form->height() > sh ? 0 : (sh - form->height()) / 2;
  form->move(l, t);
}

void CenterOnOwner(QWidget *owner, QWidget *form) {
  if (owner && OpenWithinFrame == 1 && owner->height() >= form->height() && owner->width() >= form->width()) {
    form->move(owner->x() + (owner->width() - form->width()) / 2,
               owner->y() + (owner->height() - form->height()) / 2);
    return;
  }
  CenterOnScreen(form);
}

void SetListItemHeight(QListView *list, int32_t extra) {
  QAbstractItemDelegate *old = list->itemDelegate();
  if (ListItemHeight <= 0) {
    if (dynamic_cast<FixedHeightDelegate *>(old)) {
      list->setItemDelegate(new QStyledItemDelegate(list));
      delete old;
    }
    list->setUniformItemSizes(false);
    return;
  }
  list->setItemDelegate(new FixedHeightDelegate(list, ListItemHeight + extra));
  // Qt does not delete a replaced delegate, so the list's own one goes here; one with another
  // parent is left to its owner.
  if (old && old->parent() == list) delete old;
  list->setUniformItemSizes(true);
}

void FitFormToScreen(QWidget *form, int32_t minWidth, int32_t minHeight, int32_t width, int32_t height,
                     bool centre) {
  const int sw = ScreenWidth(), sh = ScreenHeight();
  int w = std::max(width, minWidth), h = std::max(height, minHeight);
  int l = form->x(), t = form->y();
  // Moving comes before shrinking: on a screen 1000 wide, a form 800 wide at 300 moves to 1 and
  // keeps its width. The screen limit wins over minWidth.
  if (l + w > sw) {
    l = 1;
    if (l + w > sw) w = sw;
  }
  if (t + h > sh - 40) {
    t = 1;
    if (t + h > sh - 40) h = sh - 40;
  }
  form->setGeometry(l, t, w, h);
  if (centre) CenterOnScreen(form);
}

void ApplyDialogConventions(TForm *form, bool buttonHeights) {
  SetFontNameSize(form, SystemFont, SystemFontSize);
  for (QPushButton *b : form->findChildren<QPushButton *>()) {
    SetFontSize(b, SystemButtonPt);
    if (buttonHeights) b->resize(b->width(), SystemBtHeight);
  }
}
