// The search window's search side (TMRV2XL) and the search-expression builder (TSearchHelp).
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "taxonomy/win/HPSearch3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "platform/qt/VxEdits.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWpos.h"
#include "taxonomy/HPSearch3out.h"
#include "taxonomy/win/HPMain4.h"

// Counts the records that match a search and readies them for output (TMRV2XL), and composes a
// search condition from rows of choices (TSearchHelp). Typing in an input selects its mode, resets
// the last result and refreshes the buttons; BtSuchClick then takes a snapshot of the inputs,
// builds condition_ from it and counts. While counting_ is set, resets and closing are put off
// until the count has ended, because it still uses condition_. Several handlers wait for created_,
// which a successful FormCreate sets near its end. TSearchHelp writes its text to the caller's
// string as it closes, and the window puts that into the condition memo.
SearchOutputFn SearchOutputHook = nullptr;

namespace {

struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// Rounds to the nearest pixel: at a window width of 1280 the factor is 1.25, and 150 becomes 188.
int Scaled(double v, double scale) { return static_cast<int>(std::lround(v * scale)); }

}  // namespace

// ---------------------------------------------------------------- TMRV2XL

void TMRV2XL::MakeRadioGroup(QWidget *parent, const std::vector<std::pair<const char *, QRadioButton **>> &named,
                             QRadioButton **buttons, const std::function<void(int)> &onClick) {
  // The position in the list is the button's number: the first gets tag 1, and the tag goes to
  // onClick. buttons must have room for the whole list.
  for (size_t i = 0; i < named.size(); ++i) {
    QRadioButton *b = MakeControl<QRadioButton>(parent, named[i].first);
    *named[i].second = b;
    // Qt's own grouping is off because SelectMode sets the marks. A click on a marked button then
    // clears its mark, which the SelectMode call in the click handler puts back.
    b->setAutoExclusive(false);
    const int tag = static_cast<int>(i) + 1;
    SetTag(b, tag);
    buttons[i] = b;
    connect(b, &QRadioButton::clicked, this, [onClick, tag] { onClick(tag); });
  }
}

TMRV2XL::TMRV2XL(QWidget *owner, WorkArea *area, const DefList *defs)
    : TForm(owner, "TMRV2XL"), area_(area), defs_(defs), out_(std::make_unique<SearchOutputState>()) {
  GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1");
  GroupBox2 = MakeControl<QGroupBox>(this, "GroupBox2");
  GroupBox3 = MakeControl<QGroupBox>(this, "GroupBox3");
  // The order fixes the mode numbers, rb_SMQBE 1 to rb_SMRec 6; the sm constants and modeMessages
  // in FormCreate have to follow it.
  MakeRadioGroup(GroupBox1,
                 {{"rb_SMQBE", &rb_SMQBE}, {"rb_SMBed", &rb_SMBed}, {"rb_SMVt", &rb_SMVt}, {"rb_SMAll", &rb_SMAll},
                  {"rb_SMVor", &rb_SMVor}, {"rb_SMRec", &rb_SMRec}},
                 modeButtons.data(), [this](int tag) { rb_SMClick(tag); });
  m_SMBed = MakeControl<QPlainTextEdit>(GroupBox1, "m_SMBed");
  m_SMBed->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab leaves the condition (and counts it): a tab inside it is no part of the language.
  m_SMBed->setTabChangesFocus(true);
  e_smvt = MakeControl<QLineEdit>(GroupBox1, "e_smvt");
  e_smvt->setMaxLength(255);
  cb_SMVor = MakeControl<QComboBox>(GroupBox1, "cb_SMVor");
  cb_SMVor->setMaxVisibleItems(6);
  cbSM = MakeControl<QComboBox>(GroupBox1, "cbSM");
  VTPan = MakeControl<QFrame>(GroupBox1, "VTPan");
  MemoLb = MakeControl<QLabel>(VTPan, "MemoLb");
  rbm1 = MakeControl<QRadioButton>(VTPan, "rbm1");
  rbm2 = MakeControl<QRadioButton>(VTPan, "rbm2");
  rbm3 = MakeControl<QRadioButton>(VTPan, "rbm3");
  cbCase = MakeControl<QCheckBox>(GroupBox1, "cbCase");
  RecPanel = MakeControl<QFrame>(GroupBox1, "RecPanel");
  RecPanel->setFrameShape(QFrame::StyledPanel);
  rrec1 = MakeControl<QRadioButton>(RecPanel, "rrec1");
  rrec2 = MakeControl<QRadioButton>(RecPanel, "rrec2");
  rrec3 = MakeControl<QRadioButton>(RecPanel, "rrec3");
  EdR1 = MakeControl<QLineEdit>(RecPanel, "EdR1");
  EdR2 = MakeControl<QLineEdit>(RecPanel, "EdR2");
  EdR3v = MakeControl<QLineEdit>(RecPanel, "EdR3v");
  EdR3b = MakeControl<QLineEdit>(RecPanel, "EdR3b");
  reclab = MakeControl<QLabel>(RecPanel, "reclab");
  reclab2 = MakeControl<QLabel>(RecPanel, "reclab2");
  reclab3 = MakeControl<QLabel>(RecPanel, "reclab3");
  btOldBed = MakeControl<QPushButton>(GroupBox1, "btOldBed");
  btSHelp = MakeControl<QPushButton>(GroupBox1, "btSHelp");
  Bevel1 = MakeControl<QFrame>(this, "Bevel1");
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  CLabel = MakeControl<QLabel>(Bevel1, "CLabel");
  Gauge1 = MakeControl<QProgressBar>(Bevel1, "Gauge1");
  BtSuch = MakeControl<QPushButton>(this, "BtSuch");
  BtApp = MakeControl<QPushButton>(this, "BtApp");
  btAusgabe = MakeControl<QPushButton>(this, "btAusgabe");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");

  for (QRadioButton *b : {rrec1, rrec2, rrec3}) b->setAutoExclusive(false);
  SetTag(rrec1, 1);
  SetTag(rrec2, 2);
  SetTag(rrec3, 3);
  SetTag(rbm1, 1);
  SetTag(rbm2, 2);
  SetTag(rbm3, 3);
  int tag = 1;
  for (QLineEdit *e : {EdR1, EdR2, EdR3v, EdR3b}) {
    // EdR1 to EdR3b get 1 to 4; the last two both belong to rrec3. editRecExit and FormKey go by
    // these tags.
    SetTag(e, tag++);
    connect(e, &QLineEdit::editingFinished, this, [this, e] { editRecExit(e); });
  }
  connect(rrec1, &QRadioButton::clicked, this, [this] { rb_RecClick(1); });
  connect(rrec2, &QRadioButton::clicked, this, [this] { rb_RecClick(2); });
  connect(rrec3, &QRadioButton::clicked, this, [this] { rb_RecClick(3); });
  connect(rbm1, &QRadioButton::clicked, this, [this] { rbMemoClick(1); });
  connect(rbm2, &QRadioButton::clicked, this, [this] { rbMemoClick(2); });
  connect(rbm3, &QRadioButton::clicked, this, [this] { rbMemoClick(3); });
  // Typing chooses the condition mode by itself, then voids the last count.
  connect(m_SMBed, &QPlainTextEdit::textChanged, this, [this] {
    if (!created_) return;
    if (mode_ != smCondition) SelectMode(smCondition);
    ResetSearchResult(true);
    UpdateSearchState();
  });
  connect(e_smvt, &QLineEdit::textChanged, this, [this] {
    if (!created_) return;
    if (mode_ != smFullText) SelectMode(smFullText);
    ResetSearchResult(true);
    UpdateSearchState();
  });
  // activated comes from the user's choice alone, so filling the list in FillDefinitionCombo does
  // not switch the mode.
  connect(cb_SMVor, &QComboBox::activated, this, [this] {
    if (mode_ != smSuggestion) SelectMode(smSuggestion);
    ResetSearchResult(true);
    UpdateSearchState();
  });
  // Adding the first item makes the combo's index 0 and fires this signal; without the created_
  // test that would overwrite SearchMode before FormCreate has applied it.
  connect(cbSM, &QComboBox::currentIndexChanged, this, [this](int line) {
    if (created_ && line >= 0) SearchMode = line;
  });
  connect(btOldBed, &QPushButton::clicked, this, [this] { btOldBedClick(); });
  connect(btSHelp, &QPushButton::clicked, this, [this] { btSHelpClick(); });
  connect(BtSuch, &QPushButton::clicked, this, [this] { BtSuchClick(); });
  connect(BtApp, &QPushButton::clicked, this, [this] { BtAppClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
  connect(btAusgabe, &QPushButton::clicked, this, [this] { btAusgabeClick(); });
  CreateOutputSide();
  for (QPushButton *b : {BtSuch, BtApp, btAusgabe, BtAbbr, btOldBed, btSHelp}) b->setAutoDefault(false);
  m_SMBed->installEventFilter(this);
  SetKeyPreview(true);
  FormCreate();
}

// The window owns condition_, which can still hold the expression of the last successful count.
TMRV2XL::~TMRV2XL() { FreeCompiledExpr(condition_); }

// messages: 165, 225, 399, 405, 634, 653, 654, 655, 656, 657, 658, 659, 660, 669, 722, 740
// messages: 765, 766, 768, 836, 837, 838, 1530, 1531, 1532, 370, 371
void TMRV2XL::FormCreate() {
  // If the symbol cannot be defined, created_ stays false: the window is then neither laid out nor
  // filled, and BtSuchClick does not count.
  if (DefineSymbol(nullptr, "MRVCOUNT", "I", 0, 0) != 0) {
    ClearErrorStack();
    return;
  }
  FitFormToScreen(this, 1200, 750, SearchFormWidth, SearchFormHeight, true);
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetSystemMenuOnly();
  SelectMode(smQueryMask);
  CLabel->clear();
  Gauge1->hide();
  Gauge1->setTextVisible(false);
  SetText(BtAbbr, MsgText(722));
  SetText(btAusgabe, MsgText(669));
  SetText(BtSuch, MsgText(225));
  SetText(BtApp, MsgText(634));
  GroupBox1->setTitle(FromWin1252(MsgText(653)));
  GroupBox2->setTitle(FromWin1252(MsgText(654)));
  GroupBox3->setTitle(FromWin1252(MsgText(655)));
  const int modeMessages[6] = {656, 657, 658, 659, 660, 740};
  for (int i = 0; i < 6; ++i) SetText(modeButtons[static_cast<size_t>(i)], MsgText(modeMessages[i]));
  SetText(btOldBed, MsgText(405));
  SetText(btSHelp, MsgText(399));
  for (int m : {836, 837, 838}) cbSM->addItem(FromWin1252(MsgText(m)));
  SetText(rrec1, MsgText(1531));
  SetText(rrec2, MsgText(1530));
  SetText(rrec3, MsgText(1532));
  for (QLabel *l : {reclab, reclab2, reclab3}) SetText(l, MsgText(165));
  SetText(MemoLb, MsgText(765));
  SetText(cbCase, MsgText(768));
  // Characters 2 to 6, so "[Hello]" gives "Hello"; a text of one character or none gives an empty
  // caption.
  auto chars2to6 = [](const std::string &s) { return s.size() > 1 ? s.substr(1, 5) : std::string(); };
  SetText(rbm1, chars2to6(MsgText(371)));
  SetText(rbm2, chars2to6(MsgText(370)));
  SetText(rbm3, MsgText(766));
  EdR1->setText("25");
  EdR2->setText("25");
  EdR3v->setText("1");
  EdR3b->setText("1");
  for (QLineEdit *e : {EdR1, EdR2, EdR3v, EdR3b}) e->setEnabled(false);
  // 0 counts as 1. A value above 3 marks no button here, and Inputs reads it as 1.
  if (TextSearchMode == 0) TextSearchMode = 1;
  QRadioButton *textButtons[3] = {rbm1, rbm2, rbm3};
  if (TextSearchMode >= 1 && TextSearchMode <= 3) textButtons[TextSearchMode - 1]->setChecked(true);
  btOldBed->setEnabled(HistoryAvailable());
  cbSM->setCurrentIndex(SearchMode >= 0 && SearchMode <= 2 ? SearchMode : 0);
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {BtSuch, BtApp, btAusgabe, BtAbbr}) {
    SetFontSize(b, SystemButtonPt);
    b->setFixedHeight(bh);
  }
  InitOutputSide();
  // From here on the signal handlers work. It must precede the next call, which returns at once
  // without it.
  created_ = true;
  LayoutSearchWindow();
  UpdateSearchState();
}

void TMRV2XL::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // The lists are filled at the first show; a later one must not refill them and lose the user's
  // choice.
  if (firstShow_) {
    firstShow_ = false;
    FormShow();
  }
}

void TMRV2XL::FormShow() {
  if (!created_ || !area_) return;
  CLabel->setText(FromWin1252(RecordCountLabel(area_->recordCount)));
  BtApp->setEnabled(area_->fileMode == 2 && !area_->appendOff);
  FillDefinitionCombo();
  FillProgramCombos();
  UpdateSearchState();
}

void TMRV2XL::FillDefinitionCombo() {
  suggestionSlots_.clear();
  cb_SMVor->clear();
  if (defs_ && area_) {
    suggestionSlots_ = DefinitionLines(*defs_, dkSuggestion, BareTableName(area_->fileName));
    for (int slot : suggestionSlots_)
      cb_SMVor->addItem(FromWin1252(defs_->entries[static_cast<size_t>(slot)].caption));
  }
  if (cb_SMVor->count() > 0) {
    cb_SMVor->setCurrentIndex(0);
  } else {
    cb_SMVor->hide();
    rb_SMVor->hide();
  }
}

// Leaving a condition counts it: the focus went to another control of this window.
bool TMRV2XL::eventFilter(QObject *obj, QEvent *ev) {
  if (obj == m_SMBed && ev->type() == QEvent::FocusOut) {
    // The count is started from the event loop once the focus change is over; as this is the
    // context object, Qt drops the call if the window is gone. The inner test is needed because
    // mode or readiness can change in between.
    if (MovedOn(ev) && !m_SMBed->toPlainText().isEmpty())
      QTimer::singleShot(0, this, [this] {
        if (BtSuch->isEnabled() && mode_ == smCondition) BtSuchClick();
      });
  }
  return TForm::eventFilter(obj, ev);
}

void TMRV2XL::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  LayoutSearchWindow();
}

void TMRV2XL::LayoutSearchWindow() {
  // Setting sizes can bring in further resize events; layingOut_ keeps them from starting a second
  // pass inside the first.
  if (layingOut_ || !created_) return;
  layingOut_ = true;
  // Sizes are given for a window of 1024 by 768 and scaled from there.
  const double sx = width() / 1024.0, sy = height() / 768.0;
  // Below a height of 1000, 60 is taken from the boxes for the rows beneath them. At 768,
  // GroupBox1 runs from 12 to 552 and GroupBox3 from 322 to 552, so both columns end level.
  const bool low = height() < 1000;
  // Three margins of 16: a width of 1024 gives two columns of 488.
  const int boxW = (width() - 48) / 2;
  int searchH = Scaled(600, sy);
  GroupBox1->setGeometry(16, 12, boxW, searchH - (low ? 60 : 0));
  const int outH = searchH / 2 - 10;
  GroupBox2->setGeometry(16 + boxW + 16, 12, boxW, outH);
  GroupBox3->setGeometry(GroupBox2->x(), outH + 32, boxW, outH - (low ? 60 : 0));
  const int gaugeW = Scaled(150, sx), gaugeH = Scaled(24, sy);
  Bevel1->setGeometry(16, GroupBox1->y() + GroupBox1->height() + 16, boxW, gaugeH + Scaled(24, sy));
  SetFontSize(CLabel, SystemFontSize + 2);
  CLabel->setGeometry(8, Scaled(12, sy) / 2, boxW - gaugeW - 20, Bevel1->height() - Scaled(12, sy) / 2 - 2);
  Gauge1->setGeometry(boxW - 4 - gaugeW, (Bevel1->height() - gaugeH) / 2, gaugeW, gaugeH);

  // Rows of the search box.
  const double r = 35 * sy;
  const int rowH = std::max(22, Scaled(26, sy));
  const int left = 12, edLeft = 12 + Scaled(190, sx), edRight = boxW - 16;
  const int edW = edRight - edLeft;
  auto row = [&](QWidget *w, double top, int x, int wd, int h) {
    w->setGeometry(x, static_cast<int>(std::lround(top)), wd, h);
  };
  double y = 30 * sy;
  row(rb_SMQBE, y, left, edLeft - left - 4, rowH);
  row(cbSM, y, edLeft, edW / 2, rowH);
  y += r;
  row(rb_SMBed, y, left, edLeft - left - 4, rowH);
  row(btOldBed, y, edLeft, edW / 2 - 4, rowH);
  row(btSHelp, y, edLeft + edW / 2 + 4, edW - edW / 2 - 4, rowH);
  const double memoTop = y + r;
  row(m_SMBed, memoTop, left + 8, edRight - left - 8, static_cast<int>(2 * r));
  y = memoTop + 2.4 * r;
  row(rb_SMVt, y, left, edLeft - left - 4, rowH);
  row(e_smvt, y, edLeft, edW, rowH);
  const double panTop = y + 0.8 * r;
  row(VTPan, panTop, left, edRight - left, rowH);
  MemoLb->setGeometry(0, 0, edLeft - left - 4, rowH);
  const int px = edLeft - left;
  rbm1->setGeometry(px, 0, Scaled(0.25 * edW, 1) - 4, rowH);
  rbm2->setGeometry(px + Scaled(0.25 * edW, 1), 0, Scaled(0.2 * edW, 1) - 4, rowH);
  rbm3->setGeometry(px + Scaled(0.45 * edW, 1), 0, edW - Scaled(0.45 * edW, 1), rowH);
  // With the 0.5 added on the next line, the terms come to one row: the check box sits r below the
  // top of VTPan.
  const double caseTop = panTop + 1.3 * r - 0.8 * r;
  row(cbCase, caseTop + 0.5 * r, edLeft, edW, rowH);
  y = caseTop + 0.5 * r + r + 10;
  row(rb_SMAll, y, left, edRight - left, rowH);
  y += r;
  row(rb_SMRec, y, left, edRight - left, rowH);
  const double rangeRow = y;
  const int panH = Scaled(160, sy) - (low ? 40 : 0);
  row(RecPanel, y + r * 0.8, left + 8, edRight - left - 8, panH);
  // At a height of 768, panH is 120 and rowH 26, so the lines are max(30, 38) = 38 apart; rowH + 4
  // keeps them from overlapping in a low panel.
  const int pw = RecPanel->width(), step = std::max(rowH + 4, panH / 3 - 2);
  const int c1 = 8, c2 = pw / 3, c3 = pw / 3 + pw / 6 + 8, c4 = c3 + pw / 6 + 8;
  rrec1->setGeometry(c1, 6, c2 - c1 - 4, rowH);
  EdR1->setGeometry(c2, 6, pw / 6, rowH);
  reclab->setGeometry(c2 + pw / 6 + 6, 6, pw / 4, rowH);
  rrec2->setGeometry(c1, 6 + step, c2 - c1 - 4, rowH);
  EdR2->setGeometry(c2, 6 + step, pw / 6, rowH);
  reclab2->setGeometry(c2 + pw / 6 + 6, 6 + step, pw / 4, rowH);
  rrec3->setGeometry(c1, 6 + 2 * step, c2 - c1 - 4, rowH);
  EdR3v->setGeometry(c2, 6 + 2 * step, pw / 6, rowH);
  EdR3b->setGeometry(c3, 6 + 2 * step, pw / 6, rowH);
  reclab3->setGeometry(c4, 6 + 2 * step, std::max(10, pw - c4 - 4), rowH);
  // Four rows below the range button or 8 below the panel, whichever is further down. At a height
  // of 768 that is 140 against 156 below the range row, so the panel decides.
  y = std::max(rangeRow + 4 * r, RecPanel->y() + panH + 8.0);
  row(rb_SMVor, y, left, edRight - left, rowH);
  row(cb_SMVor, y + r, left + 8, edRight - left - 8, rowH);

  // The buttons along the bottom.
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  const int by = height() - 16 - bh;
  // Three buttons and two gaps of 20 fill the right column. Capped at 300 they take 3 * 300 + 2 *
  // 20 = 940, which is why a wide window starts them 940 from the column's right edge.
  const int bw0 = (GroupBox2->width() - 40) / 3, bw = std::min(bw0, 300);
  BtApp->setGeometry(GroupBox1->x(), by, bw, bh);
  const int sxLeft = bw0 > 300 ? GroupBox2->x() + GroupBox2->width() - 940 : GroupBox2->x();
  BtSuch->setGeometry(sxLeft, by, bw, bh);
  btAusgabe->setGeometry(sxLeft + bw + 20, by, bw, bh);
  BtAbbr->setGeometry(sxLeft + 2 * (bw + 20), by, bw, bh);
  LayoutOutputSide();
  layingOut_ = false;
}

void TMRV2XL::SelectMode(int mode) {
  mode_ = mode;
  // setChecked does not emit clicked, so this does not run the click handlers again.
  for (QRadioButton *b : modeButtons) b->setChecked(Tag(b) == mode);
}

// messages: 629
void TMRV2XL::ResetSearchResult(bool refreshLabel) {
  // The running count still walks the records with the condition: reset after it.
  if (counting_) {
    // BtSuchClick makes up for it when the count has ended.
    resetAfterCount_ = true;
    return;
  }
  DropSearchResult(refreshLabel);
}

void TMRV2XL::DropSearchResult(bool refreshLabel) {
  // Frees the condition without asking whether a count runs, so a caller must be sure that it has
  // ended; input changes go through ResetSearchResult instead.
  FreeCompiledExpr(condition_);
  searched_ = false;
  if (refreshLabel && !CLabel->text().isEmpty()) SetText(CLabel, MsgText(629));
  Gauge1->hide();
  for (QLineEdit *e : {EdR1, EdR2, EdR3v, EdR3b}) e->setEnabled(mode_ == smRecordRange);
}

void TMRV2XL::UpdateSearchState() {
  // counting_ makes ready false, so the search and output buttons stay off during a count whatever
  // the inputs say.
  const bool ready = SearchReady(Inputs()) && !counting_;
  BtSuch->setEnabled(ready);
  out_->convertToAnsi = ConvertToANSI;
  UpdateOutputState(*out_);
  ShowOutputState();
  btAusgabe->setEnabled(ready && SearchOutputHook != nullptr && out_->outputReady && out_->targetReady);
  // Inputs that no longer make a search have no hits; a running count keeps its own number.
  if (!ready && !counting_) hits_ = 0;
}

SearchInputs TMRV2XL::Inputs() const {
  SearchInputs in;
  in.mode = mode_;
  in.rangeMode = rangeMode_;
  in.memo = ToWin1252(m_SMBed->toPlainText());
  std::replace(in.memo.begin(), in.memo.end(), '\n', ' ');  // a pasted line break is no part of a condition
  in.words = ToWin1252(e_smvt->text());
  in.textMode = TextSearchMode >= 1 && TextSearchMode <= 3 ? TextSearchMode : 1;
  in.caseSensitive = cbCase->isChecked();
  const int line = cb_SMVor->currentIndex();
  // suggestion points into defs_ instead of copying, so it is good only as long as the definitions
  // are. With no line chosen the index is -1 and it is not set.
  if (defs_ && line >= 0 && line < static_cast<int>(suggestionSlots_.size()))
    in.suggestion = &defs_->entries[static_cast<size_t>(suggestionSlots_[static_cast<size_t>(line)])];
  in.range = {ToWin1252(EdR1->text()), ToWin1252(EdR2->text()), ToWin1252(EdR3v->text()), ToWin1252(EdR3b->text())};
  in.compareMode = SearchMode;
  return in;
}

void TMRV2XL::rb_SMClick(int tag) {
  // The count in progress owns the condition.
  if (counting_) {
    // The click has already changed the button's mark; this puts the marks back to the mode being
    // counted.
    SelectMode(mode_);
    return;
  }
  SelectMode(tag);
  ResetSearchResult(true);
  UpdateSearchState();
}

void TMRV2XL::rb_RecClick(int tag) {
  if (counting_) return;
  rangeMode_ = tag;
  for (QRadioButton *b : {rrec1, rrec2, rrec3}) b->setChecked(Tag(b) == tag);
  SelectMode(smRecordRange);
  ResetSearchResult(true);
  UpdateSearchState();
}

void TMRV2XL::editRecExit(QLineEdit *edit) {
  if (counting_) return;
  bool valid = false;
  const int tag = Tag(edit);
  const std::string shown = NormaliseRangeEdit(tag, ToWin1252(edit->text()), valid);
  if (ToWin1252(edit->text()) != shown) edit->setText(FromWin1252(shown));
  // Tags 3 and 4 both stand for rrec3. A valid entry thus marks its kind of range and selects the
  // record range mode.
  if (valid) rb_RecClick(tag <= 2 ? tag : 3);
  ResetSearchResult(true);
  UpdateSearchState();
  // Leaving a range edit counts at once, if the inputs allow it.
  if (BtSuch->isEnabled()) BtSuchClick();
}

void TMRV2XL::rbMemoClick(int tag) { TextSearchMode = static_cast<uint8_t>(tag); }

// messages: 165, 1790
void TMRV2XL::BtSuchClick() {
  if (counting_ || !created_) return;
  // Set first, so that UpdateSearchState switches the buttons off and a second call of this method
  // returns.
  counting_ = true;
  UpdateSearchState();
  SetText(CLabel, MsgText(1790));
  CLabel->repaint();
  hits_ = 0;
  mapRequested_ = false;
  // A snapshot: what is typed during the count does not alter it, but leads to the delayed reset
  // below.
  const SearchInputs in = Inputs();
  int32_t hits = 0;
  bool found = false;
  // The count runs only with a condition that was built. No hits and a failure take the same way
  // out, through the block for !found.
  if (BuildSearchCondition(area_, in, this, condition_) && CountSearchHits(area_, condition_, this, hits) == 0 &&
      hits > 0) {
    found = true;
    hits_ = hits;
    SetText(CLabel, HitLabel(hits, area_->recordCount));
    // A maximum of 0 would turn Qt's bar into a busy display, hence at least 1. With 40 hits in
    // 200 records it stands at a fifth.
    Gauge1->setMaximum(std::max(1, area_->recordCount));
    Gauge1->setValue(hits);
    Gauge1->show();
    searched_ = true;
    btAusgabe->setFocus();
    if (!in.memo.empty() && btOldBed->isEnabled()) StoreConditionInHistory(area_, this, in.memo);
  }
  if (!found) {
    ShowError(this, true, false);
    DropSearchResult(false);  // the count's own end, not a change to wait for
    hits_ = 0;
    SetText(CLabel, HitLabel(0, area_ ? area_->recordCount : 0));
    Gauge1->hide();
  }
  // Cleared before the delayed reset, which would otherwise be put off again.
  counting_ = false;
  if (resetAfterCount_) {
    resetAfterCount_ = false;
    ResetSearchResult(true);
  }
  UpdateSearchState();
  // Last, because closing can free the window; nothing of it may be used afterwards.
  if (closeAfterCount_) Close();
}

void TMRV2XL::btOldBedClick() {
  if (counting_) return;
  std::string memo;
  if (!TakeConditionFromHistory(area_, this, memo)) return;
  m_SMBed->setPlainText(FromWin1252(memo));
  SelectMode(smCondition);
  ResetSearchResult(true);
  UpdateSearchState();
  btAusgabe->setFocus();
}

// messages: 179
void TMRV2XL::btSHelpClick() {
  if (counting_) return;
  // Must outlive ShowModal: the dialog holds a reference and writes its text there in FormClose.
  std::string result;
  auto *help = new TSearchHelp(this, area_, result);
  help->SetCloseAction(CloseAction::Free);
  help->setGeometry(x() + 50, y() + 20, width() - 100, height() - 40);
  const int bh = BtAbbr->height(), bw = help->BtOK->width();
  // Three equal gaps around two buttons: with a width of 900 and buttons of 150 the gap is 200, so
  // OK starts at 200 and Cancel at 550.
  const int gap = (help->width() - 2 * bw) / 3;
  help->BtOK->setGeometry(gap, help->height() - 20 - bh, bw, bh);
  help->BtCancel->setGeometry(2 * gap + bw, help->height() - 20 - bh, bw, bh);
  help->Memo1->setGeometry(20, help->BtOK->y() - 20 - 100, help->width() - 40, 100);
  help->Memo1->clear();
  SetText(help->BtCancel, MsgText(179));
  help->ShowModal();
  // Cancel leaves result empty and so the memo untouched. Setting the text fires textChanged,
  // which selects the condition mode and resets the result.
  if (!result.empty()) m_SMBed->setPlainText(FromWin1252(result));
}

// messages: 185
void TMRV2XL::BtAppClick() {
  if (counting_ || !area_) return;
  const int32_t before = area_->recordCount;
  AppendWithForm(area_, TableAlias(area_), this, x(), y());
  FlushAllRecordCaches();
  const int32_t after = area_->recordCount;
  // The number is the difference of the two record counts: going from 100 to 103 shows 3.
  SetText(CLabel, std::to_string(after - before) + " " + MsgText(185));
  CountAppendedRecords(before, after);
  ClearErrorStack();
}

void TMRV2XL::BtAbbrClick() {
  if (counting_) {
    // BtSuchClick closes the window when the count has ended.
    closeAfterCount_ = true;
    return;
  }
  Hourglass wait;
  Close();
}

bool TMRV2XL::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_F12) {
    BtAbbrClick();
    return true;
  }
  if (KeyTarget() == m_SMBed) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_SMBed->toPlainText().isEmpty()) {
      // Enter ends the condition: the count runs as the memo is left.
      BtSuch->setFocus(Qt::TabFocusReason);
      return true;
    }
    // An empty memo swallows Enter, so no line break gets into it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return true;
    if (e->key() == Qt::Key_F2) {
      int32_t code = -1;
      ShowCharSet(charSet_, SystemFont, this, m_SMBed, x() + 50, y() + 50, &code);
      return true;
    }
  }
  // Enter in a range edit acts like leaving it. The parent is compared as well, because the tags 1
  // to 4 are not reserved for these edits.
  if (auto *edit = qobject_cast<QLineEdit *>(KeyTarget());
      edit && Tag(edit) >= 1 && Tag(edit) <= 4 && edit->parent() == RecPanel &&
      (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !edit->text().isEmpty()) {
    editRecExit(edit);
    return true;
  }
  return false;
}

void TMRV2XL::FormClose(CloseAction &action) {
  if (counting_) {
    closeAfterCount_ = true;
    action = CloseAction::None;
    return;
  }
  // The map goes first; when it stays open (the user keeps its drawn objects), so do we:
  // freeing this window would free the map with them.
  if (auto *map = static_cast<QWidget *>(map_.Window())) {
    map->close();
    if (map_.IsOpen()) {
      map->show();  // an output may have hidden it
      action = CloseAction::None;
      return;
    }
  }
  // A window whose set-up failed never defined the symbol: it is someone else's then.
  if (created_ && FindSymbolSlot("MRVCOUNT", nullptr)) DefineSymbol(nullptr, "MRVCOUNT", "", 0, 0);
  SearchFormWidth = width();
  SearchFormHeight = height();
  SearchMode = cbSM->currentIndex() >= 0 ? cbSM->currentIndex() : 0;
  action = CloseAction::Free;
}

// ---------------------------------------------------------------- TSearchHelp

TSearchHelp::TSearchHelp(QWidget *owner, WorkArea *area, std::string &result)
    : TForm(owner, "TSearchHelp"), area_(area), result_(result) {
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label3 = MakeControl<QLabel>(this, "Label3");
  Label4 = MakeControl<QLabel>(this, "Label4");
  Label5 = MakeControl<QLabel>(this, "Label5");
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtCancel = MakeControl<QPushButton>(this, "BtCancel");
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  SetText(Label1, "(");
  SetText(Label5, ")");
  SetText(BtOK, "OK");
  SetFontNameSize(this, SystemFont, SystemFontSize);
  // RebuildPreview switches it on as soon as the rows give a text.
  BtOK->setEnabled(false);
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {BtOK, BtCancel}) {
    SetFontSize(b, SystemButtonPt);
    b->setFixedHeight(bh);
    b->resize(150, bh);
  }
  BtOK->setDefault(true);  // Enter is OK once there is a condition; a focused Cancel takes its own
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
  SetKeyPreview(true);
  // The caller's string is emptied now, so a cancelled dialog leaves it empty.
  result_.clear();
}

TSearchHelp::~TSearchHelp() = default;

// Widths are given for a dialog 1075 wide: at 860 the factor is 0.8 and S(400) is 320.
int TSearchHelp::S(double v) const { return static_cast<int>(std::lround(v * width() / 1075.0)); }

// messages: 1554, 1557, 1558, 1559
void TSearchHelp::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (shown_) return;
  shown_ = true;
  SetCaption(MsgText(1554));
  SetText(Label2, MsgText(1557));
  SetText(Label3, MsgText(1558));
  SetText(Label4, MsgText(1559));
  // The first row waits for the show because S depends on the width, which btSHelpClick sets after
  // the constructor.
  AddRow();
}

void TSearchHelp::AddRow() {
  if (rows_.size() >= static_cast<size_t>(kHelpRowsMax)) return;
  // Rows count from 1 while rows_ and relations_ count from 0, hence the n - 1 in the methods
  // below.
  const int n = static_cast<int>(rows_.size()) + 1;
  const int h = LineHeight > 0 ? LineHeight : 24;
  // With h 24, row 1 stands at 53 and row 2 at 82, under the labels at 12.
  const int top = n * (h + 5) + h, gap = S(10);
  RowControls r;
  r.open = MakeControl<QLineEdit>(this, "open");
  r.field = MakeControl<QComboBox>(this, "field");
  r.relation = MakeControl<QComboBox>(this, "relation");
  r.value = MakeControl<QLineEdit>(this, "value");
  r.close = MakeControl<QLineEdit>(this, "close");
  int x = S(20);
  r.open->setGeometry(x, top, S(50), h);
  x += S(50) + gap;
  r.field->setGeometry(x, top, S(400), h);
  x += S(400) + gap;
  r.relation->setGeometry(x, top, S(150), h);
  x += S(150) + gap;
  r.value->setGeometry(x, top, S(250), h);
  x += S(250) + gap;
  r.close->setGeometry(x, top, S(50), h);
  for (QWidget *w : {static_cast<QWidget *>(r.open), static_cast<QWidget *>(r.field),
                     static_cast<QWidget *>(r.relation), static_cast<QWidget *>(r.value),
                     static_cast<QWidget *>(r.close)})
    SetTag(w, n);
  const int positions[5] = {S(30), S(90), S(500), S(660), S(920)};
  QLabel *labels[5] = {Label1, Label2, Label3, Label4, Label5};
  for (int i = 0; i < 5; ++i) labels[i]->setGeometry(positions[i], h / 2, S(150), h);
  if (area_)
    for (int f = 1; f <= area_->fieldCount; ++f) r.field->addItem(FromWin1252(FieldChoiceText(area_, f, Language)));
  r.field->setCurrentIndex(0);
  if (n > 1) {
    r.connective = MakeControl<QPushButton>(this, "connective");
    SetTag(r.connective, n - 1);
    // x is still at the closing bracket, so the button stands to the right of it and midway
    // between two rows: with h 24, the one of row 2 is at 65, between 53 and 82.
    r.connective->setGeometry(x + S(50) + gap, top - h - 5 + h / 2, S(80), h);
    SetText(r.connective, "AND");
    // Off until this row has a value; ValueLeft switches it on.
    r.connective->setEnabled(false);
    r.connective->setAutoDefault(false);
    connect(r.connective, &QPushButton::clicked, this, [this, n] { ConnectiveClick(n); });
  }
  connect(r.open, &QLineEdit::editingFinished, this, [this, n] { BracketLeft(n, true); });
  connect(r.close, &QLineEdit::editingFinished, this, [this, n] { BracketLeft(n, false); });
  connect(r.value, &QLineEdit::editingFinished, this, [this, n] { ValueLeft(n); });
  connect(r.field, &QComboBox::activated, this, [this, n] { FieldLeft(n); });
  connect(r.relation, &QComboBox::activated, this, [this, n] { RelationLeft(n); });
  for (QWidget *w : {static_cast<QWidget *>(r.open), static_cast<QWidget *>(r.field),
                     static_cast<QWidget *>(r.relation), static_cast<QWidget *>(r.value),
                     static_cast<QWidget *>(r.close)})
    w->show();
  if (r.connective) r.connective->show();
  // Both lists must have the new entry before FieldLeft indexes them. That is called by hand
  // because setCurrentIndex does not emit activated.
  rows_.push_back(r);
  relations_.emplace_back();
  FieldLeft(n);
}

std::vector<SearchHelpRow> TSearchHelp::RowValues() const {
  std::vector<SearchHelpRow> out;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const RowControls &r = rows_[i];
    SearchHelpRow v;
    v.open = ToWin1252(r.open->text());
    v.close = ToWin1252(r.close->text());
    // Fields count from 1; an empty list has index -1 and gives 0.
    v.field = r.field->currentIndex() + 1;
    const int rel = r.relation->currentIndex();
    // The combo's line is looked up among the relations offered for this row's field type; without
    // a valid line, entry 1 is taken.
    v.relation = rel >= 0 && rel < static_cast<int>(relations_[i].size()) ? relations_[i][static_cast<size_t>(rel)] : 1;
    v.value = ToWin1252(r.value->text());
    if (r.connective) v.connective = ToWin1252(r.connective->text());
    out.push_back(v);
  }
  return out;
}

void TSearchHelp::FieldLeft(int n) {
  RowControls &r = rows_[static_cast<size_t>(n - 1)];
  const int f = r.field->currentIndex() + 1;
  const uint8_t type = area_ && f >= 1 && f <= area_->fieldCount ? area_->Field(f).type : ftChar;
  // A new field can bring other relations, so the list is rebuilt in the order of relations_ and
  // the old value is dropped.
  relations_[static_cast<size_t>(n - 1)] = RelationsForType(type);
  r.relation->clear();
  for (int entry : relations_[static_cast<size_t>(n - 1)])
    r.relation->addItem(FromWin1252(RelationName(Language, entry)));
  r.relation->setCurrentIndex(0);
  r.value->clear();
  RebuildPreview();
}

void TSearchHelp::RelationLeft(int n) {
  const auto &rel = relations_[static_cast<size_t>(n - 1)];
  const int i = rows_[static_cast<size_t>(n - 1)].relation->currentIndex();
  // For entry 7 a "?" is filled in as the value and treated like a typed one, so ValueLeft may
  // open the next row.
  if (i >= 0 && i < static_cast<int>(rel.size()) && rel[static_cast<size_t>(i)] == 7) {
    rows_[static_cast<size_t>(n - 1)].value->setText("?");
    ValueLeft(n);
    return;
  }
  RebuildPreview();
}

void TSearchHelp::BracketLeft(int n, bool open) {
  QLineEdit *e = open ? rows_[static_cast<size_t>(n - 1)].open : rows_[static_cast<size_t>(n - 1)].close;
  const std::string kept = CheckBracket(ToWin1252(e->text()), open);
  if (ToWin1252(e->text()) != kept) e->setText(FromWin1252(kept));
  RebuildPreview();
}

void TSearchHelp::ValueLeft(int n) {
  RowControls &r = rows_[static_cast<size_t>(n - 1)];
  if (r.value->text().isEmpty()) {
    RebuildPreview();
    return;
  }
  const std::string kept = CheckRowValue(area_, RowValues()[static_cast<size_t>(n - 1)]);
  if (ToWin1252(r.value->text()) != kept) r.value->setText(FromWin1252(kept));
  // Just the last row opens a new one, so editing an earlier row adds nothing; nor does a value
  // that the check returned empty.
  if (!kept.empty() && n == RowCount()) {
    if (r.connective) r.connective->setEnabled(true);
    // r refers into rows_, which AddRow can reallocate, so r must not be used after this call.
    AddRow();
  }
  RebuildPreview();
}

void TSearchHelp::ConnectiveClick(int n) {
  QPushButton *b = rows_[static_cast<size_t>(n - 1)].connective;
  // The caption is the value: RowValues reads it back as the connective.
  SetText(b, GetText(b) == "AND" ? "OR" : "AND");
  RebuildPreview();
}

std::string TSearchHelp::PreviewText() const { return BuildSearchHelpText(area_, RowValues()); }

void TSearchHelp::RebuildPreview() {
  const std::string text = PreviewText();
  Memo1->setPlainText(FromWin1252(text));
  BtOK->setEnabled(!text.empty());
}

void TSearchHelp::BtOKClick() { Close(); }

void TSearchHelp::BtCancelClick() {
  // Set before Close, since FormClose reads it.
  cancelled_ = true;
  Close();
}

bool TSearchHelp::FormKey(QKeyEvent *e) {
  if (e->key() != Qt::Key_Escape) return false;
  BtCancelClick();
  return true;
}

void TSearchHelp::FormClose(CloseAction &action) {
  RebuildPreview();
  // OK gets here through Close. Without the cancel mark the text is handed over however the dialog
  // was closed, cut to kHelpResultMax.
  if (!cancelled_) result_ = PreviewText().substr(0, kHelpResultMax);
  action = CloseAction::Free;
}

// ---------------------------------------------------------------- hook

void InstallSearchWindow() {
  OpenSearchWindowHook = [](TMRV1BXL *screen, WorkArea *area, const std::string &caption) {
    // Without a screen there are no definitions, and the suggestion mode hides itself. The window
    // points into the screen's data, so that must outlive it.
    auto *w = new TMRV2XL(screen, area, screen ? &screen->Data().defs : nullptr);
    w->SetCaption(caption);
    w->ShowChained();
  };
}
