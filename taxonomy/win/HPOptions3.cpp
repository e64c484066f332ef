// The options window (TMRV6).
#include "taxonomy/win/HPOptions3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HPCreate2.h"
#include "taxonomy/win/HPFont.h"
#include "taxonomy/win/HPStructure2.h"

namespace {

// The zoom as the settings file writes it.
std::string ZoomText() {
  // The settings' own copy, not what was typed: FillControls and edcExit both show the zoom
  // through here.
  std::string t;
  GetSettingText(15, t);
  return t;
}

// The colour a control shows: the system's button face is no colour value but the palette's own.
QColor ShownColour(int32_t colour) {
  return colour == kBtnFaceColour ? QApplication::palette().color(QPalette::Button) : QColorOf(colour);
}

// A colour control painted in its colour.
void PaintColour(QWidget *w, int32_t colour) {
  // Starts from the control's own palette so that its other roles stay. A line edit fills itself
  // with Base and a label with Window; setting both lets one function serve both kinds.
  QPalette p = w->palette();
  const QColor c = ShownColour(colour);
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// Where the display page's controls begin; the labels fill the room before it.
constexpr int kEditColumn = 340;
// ArrangeControls takes this width plus a gap of 8 off the room of a control that has a side
// button.
constexpr int kSideButtonWidth = 40;
constexpr int kFontsButtonWidth = 260;

}  // namespace

// Makes the controls, then connects them, then fills them in FormCreate. As the signals are live
// by the time the lists are filled, FormCreate has to hold filling_ set.
TMRV6::TMRV6(QWidget *owner) : TForm(owner, "TMRV6") {
  PageControl = MakeControl<QTabWidget>(this, "PageControl");
  auto *display = MakeControl<QWidget>(PageControl, "TabDisplay");
  auto *control = MakeControl<QWidget>(PageControl, "TabControl");
  auto *tools = MakeControl<QWidget>(PageControl, "TabTools");
  // The order of the addTab calls fixes the page indexes, which ArrangeControls compares with
  // kDisplayPage and kToolsPage.
  PageControl->addTab(display, FromWin1252(MsgText(736)));
  PageControl->addTab(control, FromWin1252(MsgText(715)));
  PageControl->addTab(tools, FromWin1252(MsgText(720)));

  // Display page, one row a setting: its label, its control, the rows it takes and its width
  // (0: to the end of the edit column).
  const auto addRow = [this, display](const char *label, int msg, QWidget *control, int first, int rows, int w) {
    auto *l = MakeControl<QLabel>(display, label);
    SetText(l, MsgText(msg));
    // The side button stays null until sideButton finds the row; ArrangeControls gives such a row
    // the full width.
    displayRows_.push_back({l, control, first, rows, w, nullptr});
  };
  LbFormSize = MakeControl<QListWidget>(display, "LbFormSize");
  edc = MakeControl<QLineEdit>(display, "edc");
  BGPanel = MakeControl<QLabel>(display, "BGPanel");
  EdColor1 = MakeControl<QLineEdit>(display, "EdColor1");
  EdColor2 = MakeControl<QLineEdit>(display, "EdColor2");
  const char *fontEdits[] = {"EdFont1", "EdFont2", "EdFont3"};
  for (int i = 0; i < 3; ++i) EdFont[i] = MakeControl<QLineEdit>(display, fontEdits[i]);
  EdPoolPath = MakeControl<QLineEdit>(display, "EdPoolPath");
  LBDateType = MakeControl<QListWidget>(display, "LBDateType");
  cbdec = MakeControl<QComboBox>(display, "cbdec");
  LbHints = MakeControl<QListWidget>(display, "LbHints");
  EdAltPlus = MakeControl<QLineEdit>(display, "EdAltPlus");
  // First row and row count must follow on without overlap. The last entry sits on row 15, which
  // makes 16 rows, the number ArrangeControls divides the page height by; a further row needs that
  // divisor changed too.
  addRow("Lb6", 716, LbFormSize, 0, 2, 240);
  addRow("Lb11", 1544, edc, 2, 1, 100);
  addRow("Label1", 733, BGPanel, 3, 1, 200);
  addRow("Lb9", 729, EdColor1, 4, 1, 200);
  addRow("Lb9b", 831, EdColor2, 5, 1, 200);
  const char *fontLabels[] = {"Lb3", "Lb4", "Lb5"};
  for (int i = 0; i < 3; ++i) {
    addRow(fontLabels[i], 1498, EdFont[i], 6 + i, 1, 0);
    // The three font rows share one message, so the number 1 to 3 is added to the label of the row
    // just pushed.
    SetText(displayRows_.back().label, MsgText(1498) + " " + IntStr(i + 1));
  }
  addRow("Lb10", 730, EdPoolPath, 9, 1, 0);
  addRow("Lb16", 1543, LBDateType, 10, 2, 240);
  addRow("Lb1", 1486, cbdec, 12, 1, 240);
  addRow("Lb19", 1545, LbHints, 13, 2, 240);
  addRow("LbAltKey", 1499, EdAltPlus, 15, 1, 60);
  EdPoolPath->setReadOnly(true);
  // The buttons beside their controls.
  const auto sideButton = [this, display](const char *name, QWidget *beside) {
    auto *b = MakeControl<QPushButton>(display, name);
    SetText(b, "...");
    // Ties the button to the row of its control. The row must already have been added, or the
    // button would never be given a place.
    for (DisplayRow &r : displayRows_)
      if (r.control == beside) r.side = b;
    return b;
  };
  Btc1 = sideButton("Btc1", EdColor1);
  Btc1b = sideButton("Btc1b", EdColor2);
  BgColBt = sideButton("BgColBt", BGPanel);
  const char *fontButtons[] = {"Btf1", "Btf2", "Btf3"};
  for (int i = 0; i < 3; ++i) Btf[i] = sideButton(fontButtons[i], EdFont[i]);
  BtP1 = sideButton("BtP1", EdPoolPath);
  // A label does not paint its background by default; without this the colour PaintColour sets
  // would not show.
  BGPanel->setAutoFillBackground(true);
  BtFonts = MakeControl<QPushButton>(display, "BtFonts");

  // Control page: the six check boxes.
  const std::pair<QCheckBox **, std::pair<const char *, int>> boxes[] = {
      {&Cb1, {"Cb1", 723}}, {&Cb3, {"Cb3", 727}}, {&Cb4, {"Cb4", 728}},
      {&Cb5, {"Cb5", 731}}, {&Cb6, {"Cb6", 732}}, {&Cb7, {"Cb7", 739}}};
  // Fixed places, 40 apart: the first box at y 20, the sixth at 220. That is why ArrangeControls
  // has no branch for this page.
  int row = 0;
  for (const auto &[box, spec] : boxes) {
    *box = MakeControl<QCheckBox>(control, spec.first);
    SetText(*box, MsgText(spec.second));
    (*box)->setGeometry(25, 20 + 40 * row++, 600, 28);
  }

  // Tools page: the reset, the style sheets, the program list and the working folder.
  DelAllButton = MakeControl<QPushButton>(tools, "DelAllButton");
  BtRtf2 = MakeControl<QPushButton>(tools, "BtRtf2");
  BtEditPrg = MakeControl<QPushButton>(tools, "BtEditPrg");
  BtNewFile = MakeControl<QPushButton>(tools, "BtNewFile");
  BtNewField = MakeControl<QPushButton>(tools, "BtNewField");
  // Not kept in a member: ArrangeControls finds this label again by its object name, so the name
  // must match the one in its folder table.
  SetText(MakeControl<QLabel>(tools, "Label9"), MsgText(726));
  EDWDir = MakeControl<QLineEdit>(tools, "EDWDir");
  EDWDir->setReadOnly(true);
  BTSelDir = MakeControl<QPushButton>(tools, "BTSelDir");

  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtUeb = MakeControl<QPushButton>(this, "BtUeb");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  // An auto-default button takes Enter while it has the focus; these are switched off so that
  // Enter in their place still reaches OK.
  for (QPushButton *b : {Btc1, Btc1b, BgColBt, Btf[0], Btf[1], Btf[2], BtP1, BTSelDir, BtNewFile, BtNewField, BtFonts, DelAllButton, BtRtf2, BtEditPrg, BtUeb}) b->setAutoDefault(false);
  BtOK->setDefault(true);  // Enter is OK, as on any desktop; a focused Cancel takes its own
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtUeb, &QPushButton::clicked, this, [this] { BtUebClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { Close(); });
  connect(BtFonts, &QPushButton::clicked, this, [this] { BtFontsClick(); });
  connect(Btc1, &QPushButton::clicked, this, [this] { color(1); });
  connect(Btc1b, &QPushButton::clicked, this, [this] { color(2); });
  connect(BgColBt, &QPushButton::clicked, this, [this] { color(3); });
  for (int i = 0; i < 3; ++i) connect(Btf[i], &QPushButton::clicked, this, [this, i] { BtfClick(i); });
  connect(BtP1, &QPushButton::clicked, this, [this] { BtP1Click(); });
  connect(BTSelDir, &QPushButton::clicked, this, [this] { BTSelDirClick(); });
  connect(BtNewFile, &QPushButton::clicked, this, [this] { BtNewFileClick(); });
  connect(BtNewField, &QPushButton::clicked, this, [this] { BtNewFieldClick(); });
  connect(DelAllButton, &QPushButton::clicked, this, [this] { DelAllButtonClick(); });
  // Lays the page out again when it comes to the front.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) { ArrangeControls(page); });
  connect(LbFormSize, &QListWidget::currentRowChanged, this, [this] { LbFormSizeChange(); });
  // Comes on Enter or when the focus leaves, so the zoom is judged as a whole and not after each
  // digit.
  connect(edc, &QLineEdit::editingFinished, this, [this] { edcExit(); });
  // textEdited is sent for the user's typing and not for setText, so AltChange can rewrite the
  // edit without calling itself.
  connect(EdAltPlus, &QLineEdit::textEdited, this, [this] { AltChange(); });
  connect(cbdec, &QComboBox::currentIndexChanged, this, [this] { cbdecChange(); });
  for (QListWidget *l : {LBDateType, LbHints})
    connect(l, &QListWidget::currentRowChanged, this, [this] { OnAnyChange(); });
  // Colours and fonts put in by the dialogs use setText, which does not send this signal; color
  // and BtfClick therefore call OnAnyChange themselves.
  for (QLineEdit *e : {EdColor1, EdColor2, EdFont[0], EdFont[1], EdFont[2]})
    connect(e, &QLineEdit::textEdited, this, [this] { OnAnyChange(); });
  for (QCheckBox *c : {Cb1, Cb3, Cb4, Cb5, Cb6, Cb7})
    connect(c, &QCheckBox::toggled, this, [this] { OnAnyChange(); });
  SetCancelButton(BtAbbr);
  SetCloseAction(CloseAction::Free);
  FormCreate();
  BuildToolsAndPages();
}

// messages: 170, 179, 359, 710, 714-716, 720, 721, 723, 726-733, 736, 739, 831, 834, 1484-1486,
// messages: 460, 1494, 1497-1499, 1536, 1538, 1539, 1543-1549, 1621
void TMRV6::FormCreate() {
  // Held until the end of the layout: adding items and setting rows sends the same signals as a
  // user's choice and would mark the settings as changed.
  filling_ = true;
  SetCaption(MsgText(710));
  SetFontNameSize(this, SystemFont, SystemFontSize);
  for (const auto &[b, msg] : {std::pair<QPushButton *, int>{BtOK, 170}, {BtUeb, 714}, {BtAbbr, kNothingToCancelMessage},
                               {BtFonts, 1497}, {DelAllButton, 1494}, {BtRtf2, 721}, {BtEditPrg, 1538}, {BtNewFile, 1539}, {BtNewField, 1536}})
    SetText(b, MsgText(msg));
  // Runs parallel to the rows of LbFormSize: row i of the list is sizes_[i], on which Values and
  // LbFormSizeChange rely.
  sizes_ = FormSizeItems(ScreenWidth(), ScreenHeight());
  for (const FormSizeItem &i : sizes_) LbFormSize->addItem(FromWin1252(i.text));
  // TodayText writes the date in the current DateType, so the global is switched through all types
  // to get a sample of each. It must be put back before FillControls reads the current options.
  const uint8_t dateType = DateType;
  for (int t = 1; t <= kDateTypeCount; ++t) {
    DateType = static_cast<uint8_t>(t);
    LBDateType->addItem(FromWin1252(TodayText()));
  }
  DateType = dateType;
  // The position in this list is the value of DecimalType itself, so the order of the two entries
  // must not change.
  cbdec->addItem(FromWin1252(MsgText(1484)));
  cbdec->addItem(FromWin1252(MsgText(1485)));
  for (int m = 1546; m < 1546 + kHintChoiceCount; ++m) LbHints->addItem(FromWin1252(MsgText(m)));
  FillControls();
  // Drops the first character and keeps at most 20 of the rest. The message must not be empty, as
  // substr throws when it starts beyond the end.
  SetText(BTSelDir, MsgText(460).substr(1, 20));
  BtRtf2->setEnabled(StyleSheetButtonEnabled(ScreenWidth(), ScreenHeight()));
  BtEditPrg->setEnabled(ProgramListAvailable(OsCurrentFolder()));

  for (QPushButton *b : {BtOK, BtUeb, BtAbbr}) SetFontSize(b, SystemButtonPt);
  // The size must be settled before the layout, which works from width() and height(). OptionWidth
  // and OptionHeight hold what FormClose last stored.
  FitFormToScreen(this, 1150, 800, OptionWidth, OptionHeight, true);
  for (int page = 0; page < PageControl->count(); ++page) ArrangeControls(page);
  filling_ = false;
  ShowButtons();
}

// Puts the current options into the controls, at creation and again after a reset. The former
// state of filling_ is restored rather than cleared, because FormCreate still needs it set after
// this call.
void TMRV6::FillControls() {
  const bool filling = filling_;
  filling_ = true;
  const OptionValues v = CurrentOptionValues(ScreenWidth(), ScreenHeight());
  // Set before the row is selected, so that LbFormSizeChange later compares a user's choice with
  // the row shown here.
  sizeIndex_ = v.formSizeIndex;
  LbFormSize->setCurrentRow(sizeIndex_);
  edc->setText(FromWin1252(ZoomText()));
  BGPanel->setText(FromWin1252(v.formColour));
  EdColor1->setText(FromWin1252(v.subFieldColour));
  EdColor2->setText(FromWin1252(v.subFieldColourDis));
  for (int i = 0; i < 3; ++i) {
    EdFont[i]->setText(FromWin1252(v.fonts[static_cast<size_t>(i)]));
    SetFontNameSize(EdFont[i], v.fonts[static_cast<size_t>(i)], SystemFontSize);
  }
  EdPoolPath->setText(FromWin1252(v.poolPath));
  LBDateType->setCurrentRow(v.dateTypeIndex);
  cbdec->setCurrentIndex(DecimalType);
  LbHints->setCurrentRow(v.hintsIndex);
  // The code is the real value; the edit shows its text and Values returns altCode_, not what
  // stands in the edit.
  altCode_ = v.altCode;
  EdAltPlus->setText(FromWin1252(AltKeyText(altCode_)));
  // The same order as in Values; a box moved in one list and not the other would swap settings.
  QCheckBox *checks[] = {Cb1, Cb3, Cb4, Cb5, Cb6, Cb7};
  for (size_t i = 0; i < 6; ++i) checks[i]->setChecked(v.checks[i]);
  EDWDir->setText(FromWin1252(v.workingDir));
  PaintColour(BGPanel, FormColour);
  PaintColour(EdColor1, SubFieldColor);
  PaintColour(EdColor2, SubFieldColorDis);
  filling_ = filling;
}

// Places the controls of one page and the three buttons under the tabs. A window of 1150 by 800
// gives a page control of 1120 by 685.
void TMRV6::ArrangeControls(int page) {
  PageControl->setGeometry(15, 15, width() - 30, height() - 100 - 15);
  const int frameWidth = PageControl->width();
  const int pageHeight = PageControl->height() - PageControl->tabBar()->sizeHint().height();
  if (page == kDisplayPage) {
    // One sixteenth of the page for each row, but not under 24. With a page height of 655 the step
    // is 40, and a two-row list is 2 * 40 - 8 = 72 high.
    const int step = std::max(24, pageHeight / 16);
    // On a wide frame the edits stop at two thirds: 1200 gives 800, whereas 1120 gives 1100.
    const int columnEnd = frameWidth >= 1200 ? frameWidth * 2 / 3 : frameWidth - 20;
    for (const DisplayRow &r : displayRows_) {
      const int y = 6 + r.first * step, h = r.rows * step - 8;
      // With the column ending at 1100 there are 760 for a control alone and 712 beside a side
      // button. A row width of 0 takes all of it; a larger one is cut to it.
      const int room = columnEnd - kEditColumn - (r.side ? kSideButtonWidth + 8 : 0);
      r.label->setGeometry(25, y, kEditColumn - 35, step - 8);
      r.control->setGeometry(kEditColumn, y, r.width > 0 ? std::min(r.width, room) : room, h);
      // Follows the control's actual right edge, so the control has to be placed first.
      if (r.side) r.side->setGeometry(RightOf(r.control) + 8, y, kSideButtonWidth, h);
    }
    BtFonts->setGeometry(columnEnd - kFontsButtonWidth, 6, kFontsButtonWidth, step - 8);
  } else if (page == kToolsPage) {
    QWidget *tools = PageControl->widget(kToolsPage);
    const int gap = ByDpi(20), columnWidth = std::min(400, (frameWidth - 80) / 3), bh = 40;
    const auto columnX = [&](int c) { return gap + c * (columnWidth + gap); };
    // The structure tools, the programs and style sheets, and the reset apart from both.
    const char *const columns[3][3] = {{"BtNewFile", "BtNewField", "BtEditForm"},
                                       {"BtRtf2", "BtOptions", "BtEditPrg"},
                                       {"DelAllButton", nullptr, nullptr}};
    // Looked up by object name; an empty cell or a name not found is passed over and its place
    // stays free.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        if (QWidget *b = columns[c][r] ? tools->findChild<QWidget *>(QLatin1String(columns[c][r])) : nullptr)
          b->setGeometry(columnX(c), gap + r * (bh + gap), columnWidth, bh);
    // The folders below, each a label, its read-only edit and its picker.
    const char *const folders[2][3] = {{"Label9", "EDWDir", "BTSelDir"}, {"Label2", "UsrAppEdit", "FeditBt"}};
    // The pickers end flush with the third column. With a frame of 1120 and a gap of 20 the
    // columns are 346 wide and start at 20, 386 and 752, so right is 1098, the picker starts at
    // 918 and the edit runs from 386 to 910.
    const int pickerWidth = 180, right = columnX(2) + columnWidth;
    for (int f = 0; f < 2; ++f) {
      const int y = gap + (3 + f) * (bh + gap);
      QWidget *label = tools->findChild<QWidget *>(QLatin1String(folders[f][0]));
      QWidget *edit = tools->findChild<QWidget *>(QLatin1String(folders[f][1]));
      QWidget *picker = tools->findChild<QWidget *>(QLatin1String(folders[f][2]));
      if (label) label->setGeometry(columnX(0), y, columnWidth, bh);
      if (edit) edit->setGeometry(columnX(1), y, right - pickerWidth - 8 - columnX(1), bh);
      if (picker) picker->setGeometry(right - pickerWidth, y, pickerWidth, bh);
    }
  }
  // Three buttons and four equal gaps: a width of 1150 gives buttons of 230 and gaps of 115, so
  // they start at 115, 460 and 805.
  const int bw = width() / 5, gap = (width() - 3 * bw) / 4, bh = SystemBtHeight > 0 ? SystemBtHeight : 36;
  QPushButton *buttons[] = {BtOK, BtUeb, BtAbbr};
  for (int i = 0; i < 3; ++i) buttons[i]->setGeometry(gap + i * (bw + gap), height() - 16 - bh, bw, bh);
}

void TMRV6::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  // A resize before the page control exists has nothing to arrange.
  if (!PageControl) return;
  // Hidden pages too, as each call places the controls of one page.
  for (int page = 0; page < PageControl->count(); ++page) ArrangeControls(page);
}

// The way back from FillControls, handed to ApplySettings by OK and Accept. Zoom and decimal type
// are not in it: edcExit and cbdecChange deal with those on their own.
OptionValues TMRV6::Values() const {
  OptionValues v;
  for (size_t i = 0; i < 3; ++i) v.fonts[i] = ToWin1252(EdFont[i]->text());
  v.dateTypeIndex = LBDateType->currentRow();
  v.formSizeIndex = LbFormSize->currentRow();
  // No selection (-1) or a row beyond the list counts as bracketed; these tests come first and
  // keep the index into sizes_ within range.
  v.formSizeBracketed = v.formSizeIndex < 0 || v.formSizeIndex >= static_cast<int>(sizes_.size()) ||
                        sizes_[static_cast<size_t>(v.formSizeIndex)].bracketed;
  v.poolPath = ToWin1252(EdPoolPath->text());
  v.subFieldColour = ToWin1252(EdColor1->text());
  v.subFieldColourDis = ToWin1252(EdColor2->text());
  v.formColour = ToWin1252(BGPanel->text());
  v.hintsIndex = LbHints->currentRow();
  const QCheckBox *checks[] = {Cb1, Cb3, Cb4, Cb5, Cb6, Cb7};
  for (size_t i = 0; i < 6; ++i) v.checks[i] = checks[i]->isChecked();
  v.altCode = altCode_;
  v.workingDir = ToWin1252(EDWDir->text());
  return v;
}

// Carries buttons_ over to the real buttons. Whoever changes buttons_ has to call this, or the
// window goes on showing the old state.
void TMRV6::ShowButtons() {
  BtOK->setEnabled(buttons_.okEnabled);
  BtUeb->setEnabled(buttons_.acceptEnabled);
  DelAllButton->setEnabled(buttons_.resetEnabled);
  SetText(BtAbbr, MsgText(buttons_.cancelMessage));
}

void TMRV6::OnAnyChange() {
  if (filling_) return;
  MarkChanged(buttons_);
  ShowButtons();
}

void TMRV6::LbFormSizeChange() {
  if (filling_) return;
  // The answer may be another row than the one chosen. If row 2 was shown, 5 is clicked and the
  // answer is 2, the list goes back to 2 and nothing counts as changed.
  const int shown = FormSizeListChange(sizes_, LbFormSize->currentRow(), sizeIndex_);
  if (shown != LbFormSize->currentRow()) {
    // Selecting a row sends currentRowChanged again; the flag stops that second call at the top.
    filling_ = true;
    LbFormSize->setCurrentRow(shown);
    filling_ = false;
  }
  // Compared before sizeIndex_ is overwritten, else no change would ever be seen.
  if (shown != sizeIndex_) OnAnyChange();
  sizeIndex_ = shown;
}

void TMRV6::edcExit() {
  if (ZoomExit(ToWin1252(edc->text()))) OnAnyChange();
  // Shows the zoom as it now stands in the settings, whatever was typed.
  edc->setText(FromWin1252(ZoomText()));
}

void TMRV6::AltChange() {
  // The character just typed, wherever the letter before it stood.
  const QString text = EdAltPlus->text();
  const int pos = EdAltPlus->cursorPosition();
  // With "A" in the edit, a "B" typed behind it gives "AB" and cursor 2, typed before it "BA" and
  // cursor 1; both times "B" is taken. An emptied edit passes an empty text.
  const int32_t code = AltKeyChange(ToWin1252(pos > 0 ? text.mid(pos - 1, 1) : text.left(1)), altCode_);
  if (code != altCode_) OnAnyChange();
  altCode_ = code;
  EdAltPlus->setText(FromWin1252(AltKeyText(altCode_)));
}

void TMRV6::cbdecChange() {
  // Needed for more than the buttons: the first addItem makes entry 0 current and sends this
  // signal, which would set DecimalType to 0 before FillControls has read it.
  if (filling_) return;
  DecimalType = cbdec->currentIndex();  // takes effect at once, Cancel keeps it
  OnAnyChange();
}

void TMRV6::BtFontsClick() {
  ShowFontSettings(this);
  // The font dialog's choice is kept at once, not only by an orderly exit.
  if (ReadWriteSettingsFile(26, 1) == 3) TellSaveError(this);
}

void TMRV6::color(int tag) {
  QLineEdit *edit = tag == 1 ? EdColor1 : tag == 2 ? EdColor2 : nullptr;
  const std::string text = ToWin1252(edit ? edit->text() : BGPanel->text());
  // The panel has its own pair of text functions, FormColourFromText and FormColourText, because
  // its colour may be the button face; the edits use the plain pair.
  const int32_t shown = edit ? ColourFromText(text) : FormColourFromText(text);
  // The dialog starts on the colour the control shows, the button face included.
  const int32_t start = ColourOf(ShownColour(shown));
  int32_t colour = start;
  if (!AskColour(this, colour)) return;
  // Otherwise the button face, which follows the palette, would be replaced by the fixed colour it
  // happens to have now.
  if (shown == kBtnFaceColour && colour == start) return;  // the default taken as it was
  if (edit) {
    edit->setText(FromWin1252(ColourText(colour)));
    PaintColour(edit, colour);
  } else {
    BGPanel->setText(FromWin1252(FormColourText(colour)));
    PaintColour(BGPanel, colour);
  }
  OnAnyChange();
}

void TMRV6::BtfClick(int i) {
  AskedFont f;
  f.name = ToWin1252(EdFont[i]->text());
  // The dialog starts on the system size, and just the name is taken from its answer.
  f.size = SystemFontSize;
  if (!AskFont(this, f)) return;
  EdFont[i]->setText(FromWin1252(f.name));
  SetFontNameSize(EdFont[i], f.name, SystemFontSize);
  OnAnyChange();
}

void TMRV6::BtP1Click() {
  // Starts in the working folder, not in the pool path shown; an empty answer leaves the edit as
  // it was.
  const std::string chosen = SelectFolderHook(WorkingDir, static_cast<QWidget *>(this));
  if (chosen.empty()) return;
  EdPoolPath->setText(FromWin1252(chosen));
  OnAnyChange();
}

void TMRV6::BTSelDirClick() {
  // Starts from the folder shown, so a second choice goes on from the first even before it is
  // applied.
  const std::string chosen = SelectFolderHook(ToWin1252(EDWDir->text()), static_cast<QWidget *>(this));
  if (chosen.empty()) return;
  EDWDir->setText(FromWin1252(chosen));
  OnAnyChange();
}

void TMRV6::BtNewFileClick() {
  // The open base is tested first, so a refusal leaves the current folder alone.
  if (RefusedWhileBaseOpen(this) || !ToWorkingFolder()) return;
  RunTool([this] {
    auto *w = new TMRV9(this);
    // The window frees itself on closing; nothing here deletes it.
    w->SetCloseAction(CloseAction::Free);
    w->ShowModal();
  });
}

void TMRV6::BtNewFieldClick() {
  if (!ToWorkingFolder()) return;
  RunTool([this] { ShowStructureEditor(this); });
}

// Shows the error itself, so a caller just stops on false.
bool TMRV6::ToWorkingFolder() {
  if (ChangeToWorkingFolder() == 0) return true;
  ShowError(static_cast<QWidget *>(this), true, false);
  return false;
}

void TMRV6::DelAllButtonClick() {
  if (ShowMsgBox(MsgText(359), MsgText(834), kMbYesNo, reinterpret_cast<intptr_t>(this)) != kIdYes) return;
  if (!ResetAllSettings()) {
    ShowError(static_cast<QWidget *>(this), true, false);
    return;  // still offered: nothing was reset
  }
  // The controls show the defaults, so a later OK does not write the old values back.
  FillControls();
  // Both are needed: the button for now, and the flag because the next ShowButtons would enable
  // the button again from it.
  DelAllButton->setEnabled(false);
  buttons_.resetEnabled = false;
}

void TMRV6::BtOKClick() {
  ApplySettings(Values());
  Close();
}

void TMRV6::BtUebClick() {
  // Applies the same values as OK but keeps the window open; AfterAccept then sets the button
  // state that ShowButtons displays.
  ApplySettings(Values());
  AfterAccept(buttons_);
  ShowButtons();
}

void TMRV6::FormClose(CloseAction &action) {
  // Stored on each close, Cancel included, and used by FormCreate to size the next options window.
  OptionWidth = width();
  OptionHeight = height();
  action = CloseAction::Free;
}

// Not deleted here: its close action frees it.
void ShowOptionsWindow(QWidget *owner) { (new TMRV6(owner))->ShowModal(); }

// Has to run before the hook is used to open the options.
void InstallOptionsWindow() { OpenOptionsWindowHook = ShowOptionsWindow; }
