// The font settings dialog (TMRVFont).
#include "taxonomy/win/HPFont.h"

#include <algorithm>

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>

#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/win/HWpos.h"

namespace {

// Labels, text boxes and buttons take their text colour from different palette roles, so all three
// are set for one helper to serve every sample.
void PaintBlue(QWidget *w) {
  QPalette p = w->palette();
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(r, QColor(0, 0, 255));
  w->setPalette(p);
}

void SetBold(QWidget *w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
}

}  // namespace

// The dialog edits the global font settings live: changes reach the globals at once and
// ApplyFontPreview redraws the samples from them. FormCreate takes a copy beforehand, and
// FormClose puts it back unless OK was pressed. Each height or size has an edit box and a scroll
// bar serving as its arrows, and both must show the same value.
TMRVFont::TMRVFont(QWidget *owner) : TForm(owner, "TMRVFont") {
  LbBtPt = MakeControl<QLabel>(this, "LbBtPt");
  LabelTop = MakeControl<QLabel>(this, "LabelTop");
  LabelBox1 = MakeControl<QLabel>(this, "LabelBox1");
  LabelBox2 = MakeControl<QLabel>(this, "LabelBox2");
  Label1 = MakeControl<QLabel>(this, "Label1");
  Lbheight = MakeControl<QLabel>(this, "Lbheight");
  LbBtHeight = MakeControl<QLabel>(this, "LbBtHeight");
  LabelStandard = MakeControl<TClickLabel>(this, "LabelStandard");
  LabelField = MakeControl<TClickLabel>(this, "LabelField");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  FormButton = MakeControl<QPushButton>(this, "FormButton");
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  EditFields = MakeControl<QLineEdit>(this, "EditFields");
  EdHeight = MakeControl<QLineEdit>(this, "EdHeight");
  EdBtH = MakeControl<QLineEdit>(this, "EdBtH");
  EdBtHeight = MakeControl<QLineEdit>(this, "EdBtHeight");
  EdBtPt = MakeControl<QLineEdit>(this, "EdBtPt");
  ListBox = MakeControl<QListWidget>(this, "ListBox");
  rGroup = MakeControl<QGroupBox>(this, "rGroup");
  // Sharing the group box as parent makes the two radio buttons exclude each other. The places of
  // the controls inside it count from the group's corner.
  rbStandard = MakeControl<QRadioButton>(rGroup, "rbStandard");
  rbOwner = MakeControl<QRadioButton>(rGroup, "rbOwner");
  EdListHeight = MakeControl<QLineEdit>(rGroup, "EdListHeight");
  Wip = MakeControl<QScrollBar>(this, "Wip");
  WipBt = MakeControl<QScrollBar>(this, "WipBt");
  wiplb = MakeControl<QScrollBar>(rGroup, "wiplb");
  StBtWip = MakeControl<QScrollBar>(this, "StBtWip");
  WipPt = MakeControl<QScrollBar>(this, "WipPt");
  // The tag tells SampleFont and SetSampleFont which font a sample stands for. Button2 gets none,
  // as it only displays the system button settings and opens no font dialog.
  SetTag(LabelStandard, 1);
  SetTag(LabelField, 3);
  SetTag(EditFields, 4);
  SetTag(ListBox, 5);
  SetTag(FormButton, 6);
  EditFields->setReadOnly(true);
  // A line edit has no clicked signal, so eventFilter watches for the mouse release. For the list
  // the viewport must be watched, because that is the widget receiving the mouse events.
  EditFields->installEventFilter(this);
  ListBox->viewport()->installEventFilter(this);
  // The samples take no Enter; Enter is OK, on a focused Cancel Cancel.
  for (QPushButton *b : {Button2, FormButton}) b->setAutoDefault(false);
  BtOK->setDefault(true);
  connect(LabelStandard, &TClickLabel::clicked, this, [this] { Button2Click(LabelStandard); });
  connect(LabelField, &TClickLabel::clicked, this, [this] { Button2Click(LabelField); });
  connect(FormButton, &QPushButton::clicked, this, [this] { Button2Click(FormButton); });
  for (QLineEdit *e : {EdHeight, EdBtH, EdListHeight, EdBtHeight, EdBtPt})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditExit(e); });
  for (QScrollBar *u : {Wip, WipBt, wiplb, StBtWip, WipPt}) {
    u->setOrientation(Qt::Vertical);
    u->setInvertedAppearance(true);  // the upper arrow counts up
    // A click beside the handle then also counts by one, like a click on an arrow.
    u->setPageStep(1);
    connect(u, &QScrollBar::valueChanged, this, [this, u] { UpDownChanged(u); });
  }
  connect(rbStandard, &QRadioButton::clicked, this, [this] { rbStandardClick(); });
  connect(rbOwner, &QRadioButton::clicked, this, [this] { rbOwnerClick(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { Close(); });
  SetCancelButton(BtAbbr);
  SetCloseAction(CloseAction::Free);
  FormCreate();
}

// messages: 170, 179, 1145, 1480-1483, 1487-1493, 1534, 1535, 1537, 1579
void TMRVFont::FormCreate() {
  // Loading the scroll bars must not reach UpDownChanged. The first setValue would run the
  // preview, which copies all bars into the settings, and ButtonHeight would be overwritten from a
  // bar not yet loaded.
  filling_ = true;
  const std::pair<QWidget *, int> captions[] = {
      {LbBtPt, 1483},   {LabelBox1, 1534}, {LabelStandard, 1493}, {Button2, 1492}, {LabelBox2, 1491},
      {LabelField, 1490}, {EditFields, 1489}, {Label1, 1481},      {Lbheight, 1481}, {LbBtHeight, 1481},
      {rbStandard, 1537}, {rbOwner, 1579},      {FormButton, 1488}, {BtAbbr, 179},
      {BtOK, 170}};
  for (const auto &[w, msg] : captions) SetText(w, MsgText(msg));
  rGroup->setTitle(FromWin1252(MsgText(1482)));
  SetText(LabelTop, MsgText(1480) + " " + MsgText(1535));
  LabelTop->setWordWrap(true);
  SetCaption(MsgText(1145));
  for (int i = 0; i < 3; ++i) ListBox->addItem(FromWin1252(MsgText(1487)));
  (ListItemHeight != 0 ? rbOwner : rbStandard)->setChecked(true);
  // The copy has to be taken before the first preview below, since that already writes heights
  // from the scroll bars, cut to their ranges where needed.
  saved_ = SaveFontSettings();
  SetSystemMenuOnly();
  const std::pair<QScrollBar *, FontEdit> ranges[] = {{Wip, FontEdit::LineHeight},
                                                      {WipBt, FontEdit::ButtonHeight},
                                                      {wiplb, FontEdit::ListHeight},
                                                      {StBtWip, FontEdit::SystemButtonHeight},
                                                      {WipPt, FontEdit::SystemButtonPt}};
  for (const auto &[u, kind] : ranges) {
    // The range comes before the value because Qt cuts a value to the current range. With the
    // default maximum of 99, a setting of 120 would arrive as 99.
    u->setRange(RangeOf(kind).lo, RangeOf(kind).hi);
    u->setValue(SettingOf(kind));
  }
  EdBtHeight->setText(FromWin1252(IntStr(SystemBtHeight)));

  // Fixed places: the samples on the left, the heights beside them.
  resize(760, 650);
  LabelTop->setGeometry(16, 10, 728, 44);
  LabelBox1->setGeometry(16, 62, 340, 22);
  LabelStandard->setGeometry(16, 90, 340, 28);
  Button2->setGeometry(16, 126, 220, 36);
  LbBtPt->setGeometry(380, 90, 250, 24);
  EdBtPt->setGeometry(640, 90, 60, 26);
  LbBtHeight->setGeometry(380, 130, 250, 24);
  EdBtHeight->setGeometry(640, 130, 60, 26);
  LabelBox2->setGeometry(16, 236, 340, 22);
  LabelField->setGeometry(16, 264, 340, 28);
  EditFields->setGeometry(16, 300, 340, 30);
  Label1->setGeometry(380, 300, 250, 24);
  EdHeight->setGeometry(640, 300, 60, 26);
  ListBox->setGeometry(16, 342, 340, 110);
  rGroup->setGeometry(380, 342, 360, 110);
  rbStandard->setGeometry(12, 26, 200, 24);
  rbOwner->setGeometry(12, 58, 200, 24);
  EdListHeight->setGeometry(246, 58, 60, 26);
  FormButton->setGeometry(16, 464, 220, 40);
  Lbheight->setGeometry(380, 464, 250, 24);
  EdBtH->setGeometry(640, 464, 60, 26);
  const std::pair<QScrollBar *, QLineEdit *> pairs[] = {
      {Wip, EdHeight}, {WipBt, EdBtH}, {wiplb, EdListHeight}, {StBtWip, EdBtHeight}, {WipPt, EdBtPt}};
  for (const auto &[u, e] : pairs) u->move(RightOf(e) + 2, e->y());
  filling_ = false;
  ApplyFontPreview();
  // The preview fills only the list height box, so the other boxes are set here, after the preview
  // may have adjusted the heights.
  EdHeight->setText(FromWin1252(IntStr(LineHeight)));
  EdBtH->setText(FromWin1252(IntStr(ButtonHeight)));
  EdBtPt->setText(FromWin1252(IntStr(SystemButtonPt)));
  CenterOnScreen(this);
}

// Not only a display step: it copies line, list and button height from the scroll bars into the
// global settings. A new value must therefore be in its bar before this runs, or the bar's old
// value wins. The system button height and size are expected to be set by the caller.
void TMRVFont::ApplyFontPreview() {
  // Disabling the list height box further down can take the focus from it, which reports an edit
  // exit and could start the preview again from inside itself.
  if (previewing_) return;
  previewing_ = true;
  SetFontNameSize(this, SystemFont, SystemFontSize);
  LineHeight = Wip->value();
  ListItemHeight = ListHeightSetting(rbStandard->isChecked(), wiplb->value());
  ButtonHeight = WipBt->value();
  SetFontSize(Button2, SystemButtonPt);
  Button2->resize(Button2->width(), StBtWip->value());
  for (QPushButton *b : {BtOK, BtAbbr}) SetFontSize(b, SystemButtonPt);
  for (QWidget *w : {static_cast<QWidget *>(LabelStandard), static_cast<QWidget *>(rGroup),
                     static_cast<QWidget *>(rbStandard), static_cast<QWidget *>(rbOwner),
                     static_cast<QWidget *>(Lbheight), static_cast<QWidget *>(EdListHeight),
                     static_cast<QWidget *>(BtOK), static_cast<QWidget *>(BtAbbr), static_cast<QWidget *>(Button2)})
    SetFontNameSize(w, SystemFont, w == BtOK || w == BtAbbr || w == Button2 ? SystemButtonPt : SystemFontSize);
  for (QLabel *l : {LabelBox1, LabelBox2}) SetBold(l);
  SetFontNameSize(LabelField, LabelFontName, LabelFontSize);
  SetFontNameSize(EditFields, EditFontName, EditFontSize);
  EditFields->resize(EditFields->width(), LineHeight);
  SetFontNameSize(ListBox, LBFontName, ListBoxFontSize);
  SetFontNameSize(FormButton, BtFontName, ButtonFontSize);
  FormButton->resize(FormButton->width(), ButtonHeight);
  for (QLineEdit *e : {EdHeight, EdBtH, EdBtPt}) SetFontSize(e, EditFontSize);
  for (QWidget *w : {static_cast<QWidget *>(LabelStandard), static_cast<QWidget *>(Button2),
                     static_cast<QWidget *>(LabelField), static_cast<QWidget *>(EditFields),
                     static_cast<QWidget *>(ListBox), static_cast<QWidget *>(FormButton)})
    PaintBlue(w);
  // The rows follow the sample heights, so a tall sample never covers the next one.
  for (QWidget *l : {static_cast<QWidget *>(LabelStandard), static_cast<QWidget *>(LabelField)})
    l->resize(l->width(), std::max(28, l->sizeHint().height()));
  // Each row hangs on the bottom of the one above, so the moves must run from top to bottom, after
  // the heights are set. With a label at 90 and 28 high the button lands at 90 + 28 + 8 = 126, its
  // place in FormCreate.
  Button2->move(16, BottomOf(LabelStandard) + 8);
  LabelBox2->move(16, BottomOf(Button2) + 12);
  LabelField->move(16, BottomOf(LabelBox2) + 6);
  EditFields->move(16, BottomOf(LabelField) + 8);
  Label1->move(380, EditFields->y());
  EdHeight->move(640, EditFields->y());
  ListBox->move(16, BottomOf(EditFields) + 12);
  rGroup->move(380, ListBox->y());
  FormButton->move(16, BottomOf(ListBox) + 12);
  Lbheight->move(380, FormButton->y());
  EdBtH->move(640, FormButton->y());
  // The window grows with the samples but stays on the screen; OK and Cancel go to its
  // bottom once its height is known.
  const int bh = SystemBtHeight, screenRoom = ScreenHeight() - 40;
  // Below the last sample 24 stay free above the button row and 16 under it. A sample ending at
  // 700 with buttons of 26 asks for 766, but on a screen 768 high the limit is 728. Small samples
  // leave the height at 650, if the screen has room for it.
  resize(width(), std::min(screenRoom, std::max(650, BottomOf(FormButton) + 40 + bh)));
  // A window that grew past the lower limit moves up by as much as needed, but not above the top
  // of the screen.
  if (y() + height() > screenRoom) move(x(), std::max(0, screenRoom - height()));
  BtAbbr->setGeometry(width() - 16 - 160, height() - 16 - bh, 160, bh);
  BtOK->setGeometry(BtAbbr->x() - 16 - 160, BtAbbr->y(), 160, bh);
  // A list height set by the user gives every row that fixed height. Otherwise the invalid QSize
  // removes the hint and Qt measures the rows from the font again.
  const ListPreview p = PreviewList(ListItemHeight);
  for (int i = 0; i < ListBox->count(); ++i)
    ListBox->item(i)->setSizeHint(p.ownerDrawn ? QSize(ListBox->viewport()->width(), p.itemHeight) : QSize());
  // Lays the rows out at once, so that the new heights show and can be measured by rbOwnerClick.
  ListBox->doItemsLayout();
  EdListHeight->setText(FromWin1252(p.editText));
  EdListHeight->setEnabled(p.editEnabled);
  wiplb->setEnabled(p.editEnabled);
  const std::pair<QScrollBar *, QLineEdit *> pairs[] = {
      {Wip, EdHeight}, {WipBt, EdBtH}, {wiplb, EdListHeight}, {StBtWip, EdBtHeight}, {WipPt, EdBtPt}};
  // The edit boxes may have moved with their samples, so the scroll bars are put beside them last.
  for (const auto &[u, e] : pairs) u->setGeometry(RightOf(e) + 2, e->y(), 18, e->height());
  previewing_ = false;
}

// An edit not named here falls through to the point size bar. A new edit needs its entry here, in
// EditKind and in the tables of pairs.
QScrollBar *TMRVFont::UpDownOf(QLineEdit *edit) const {
  if (edit == EdHeight) return Wip;
  if (edit == EdBtH) return WipBt;
  if (edit == EdListHeight) return wiplb;
  if (edit == EdBtHeight) return StBtWip;
  return WipPt;
}

FontEdit TMRVFont::EditKind(QLineEdit *edit) const {
  if (edit == EdHeight) return FontEdit::LineHeight;
  if (edit == EdBtH) return FontEdit::ButtonHeight;
  if (edit == EdListHeight) return FontEdit::ListHeight;
  if (edit == EdBtHeight) return FontEdit::SystemButtonHeight;
  return FontEdit::SystemButtonPt;
}

// When FontEditExit accepts the text, the scroll bar must follow before the preview, which reads
// the bars: with 30 typed and the bar still at 24, LineHeight would fall back to 24. The filling_
// flag keeps the bar's own signal from running the preview a second time.
void TMRVFont::EditExit(QLineEdit *edit) {
  // Hiding the closed dialog makes the focused edit report its exit: too late to count.
  if (closed_ || (filling_ && edit == EdListHeight)) return;
  const FontEdit kind = EditKind(edit);
  if (FontEditExit(kind, ToWin1252(edit->text()))) {
    filling_ = true;
    UpDownOf(edit)->setValue(SettingOf(kind));
    filling_ = false;
    ApplyFontPreview();
  }
  // The box is rewritten in either case, so refused input gives way to the valid value. The list
  // height comes from its bar, because ListItemHeight is 0 in standard mode.
  edit->setText(FromWin1252(IntStr(kind == FontEdit::ListHeight ? wiplb->value() : SettingOf(kind))));
}

void TMRVFont::UpDownChanged(QScrollBar *upDown) {
  if (filling_ || closed_) return;
  const int v = upDown->value();
  const std::pair<QScrollBar *, QLineEdit *> pairs[] = {
      {Wip, EdHeight}, {WipBt, EdBtH}, {wiplb, EdListHeight}, {StBtWip, EdBtHeight}, {WipPt, EdBtPt}};
  for (const auto &[u, e] : pairs)
    if (u == upDown) e->setText(FromWin1252(IntStr(v)));
  // These two are stored here because the preview only copies the other three values, yet it uses
  // both to size the sample button and the OK and Cancel buttons.
  if (upDown == StBtWip) SystemBtHeight = v;
  if (upDown == WipPt) SystemButtonPt = v;
  ApplyFontPreview();
}

void TMRVFont::rbStandardClick() {
  if (filling_) return;
  ApplyFontPreview();
}

void TMRVFont::rbOwnerClick() {
  if (filling_) return;
  // The height a row really has on screen, or 0 without rows, gives OwnerListHeight something to
  // start from when no own height is set yet.
  const int current = ListBox->count() > 0 ? ListBox->visualItemRect(ListBox->item(0)).height() : 0;
  filling_ = true;
  // The bar is set silently, so the preview runs once, after the value is in place.
  wiplb->setValue(OwnerListHeight(ListItemHeight, current));
  filling_ = false;
  ApplyFontPreview();
}

// Both early exits, an unknown sample and a cancelled font dialog, leave the settings untouched.
void TMRVFont::Button2Click(QWidget *sample) {
  AskedFont f;
  const int tag = Tag(sample);
  if (!SampleFont(tag, f.name, f.size)) return;
  if (!AskFont(this, f)) return;
  SetSampleFont(tag, f.name, f.size);
  ApplyFontPreview();
}

void TMRVFont::BtOKClick() {
  // OK pressed from the keyboard leaves the focus where it is: the edit's value counts.
  for (QLineEdit *e : {EdHeight, EdBtH, EdListHeight, EdBtHeight, EdBtPt})
    if (e->hasFocus() && e->isEnabled()) EditExit(e);
  LineHeight = Wip->value();
  ButtonHeight = WipBt->value();
  ListItemHeight = ListHeightSetting(rbStandard->isChecked(), wiplb->value());
  // Must be set before Close, since FormClose takes its absence as a cancel and restores the old
  // settings.
  okPressed_ = true;
  Close();
}

void TMRVFont::FormClose(CloseAction &action) {
  // Set first, so that signals from edits and bars during closing can no longer change the
  // settings just kept or restored.
  closed_ = true;
  // Cancel and every other way of closing without OK come through here, which undoes all the live
  // changes of the preview.
  if (!okPressed_) RestoreFontSettings(saved_);
  action = CloseAction::Free;
}

bool TMRVFont::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == EditFields) Button2Click(EditFields);
    if (watched == ListBox->viewport()) Button2Click(ListBox);
  }
  // The event is passed on after the font dialog, so the box and the list still handle the click
  // themselves.
  return TForm::eventFilter(watched, event);
}

// Nothing is deleted here: the constructor sets CloseAction::Free, so the dialog goes away by
// itself once closed.
void ShowFontSettings(QWidget *owner) { (new TMRVFont(owner))->ShowModal(); }

void InstallFontSettings() { FirstStartFontDialogHook = ShowFontSettings; }
