/*
 * Measures the text in the control's own font, then widens the control and its ancestors by one
 * common amount before the text is set.
 */
#include "map/win/MapTextFit.h"

#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void ShowWhole(QWidget *control, const QString &text) {
  auto *box = qobject_cast<QGroupBox *>(control);
  auto *label = qobject_cast<QLabel *>(control);
  if (!box && !label) return;
  QWidget *window = control->window();
  const QFontMetrics m = control->fontMetrics();
  // A group box's title sits inside its frame; a label's text inside its margins.
  const int margin = box ? 24 : 2 * label->frameWidth() + 2 * label->margin() + 4;
  const int need = m.horizontalAdvance(text) + margin;
  const QScreen *screen = window->screen();
  const int room = screen ? screen->availableGeometry().width() - 40 : window->width();
  // With need 300, a control 200 wide, a window of 500 and room for 1880, grow is 100; a window
  // already wider than room gives 0.
  const int grow = std::min(std::max(0, need - control->width()), std::max(0, room - window->width()));
  if (grow > 0) {
    // Ends after the window itself, so its owner keeps its size.
    for (QWidget *w = control; w; w = w == window ? nullptr : w->parentWidget()) w->resize(w->width() + grow, w->height());
  }
  QString shown = text;
  // Drops the tooltip of an earlier, longer text.
  control->setToolTip(QString());
  if (need > control->width()) {
    shown = m.elidedText(text, Qt::ElideMiddle, control->width() - margin);
    control->setToolTip(text);
  }
  if (box) box->setTitle(shown);
  else label->setText(shown);
}
