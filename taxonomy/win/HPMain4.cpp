// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include "taxonomy/win/HPMain4.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <functional>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/hddsp2.h"
#include "commands/win/HDPrgDlg.h"
#include "engine/HDIO.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWGraph.h"
#include "support/win/HWSMLB.h"
#include "support/win/HWpos.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "platform/qt/VxFonts.h"

// Runs the main screen of an opened base and the sort chooser that belongs to it. The launcher
// reaches it through two hooks: LoadScreen builds the window and has it read its data, ShowScreen
// makes it visible. Buttons, list and arrow keys all lead to SelectArea, which stores a 1-based
// table number in currentTable_; the actions then look up their work area from that number. While
// a catalogue or right-click program runs, programRunning_ blocks further runs and keeps FormClose
// from closing the base. FormClose otherwise saves the window's place, closes the base and brings
// the launcher back.
OpenSearchWindowFn OpenSearchWindowHook = nullptr;
OpenReorgWindowFn OpenReorgWindowHook = nullptr;

// A table button: the label over its shape. Click selects, double click searches, the
// right button runs the table's program.
class TButtonLabel : public QLabel {
 public:
  explicit TButtonLabel(QWidget *parent) : QLabel(parent) {}
  // An empty callback is allowed, since each handler tests it first. Qt reports a double click as
  // press, release, double click, release, so onClick has already run once when onDoubleClick is
  // called.
  std::function<void()> onClick, onDoubleClick, onRightDown;

 protected:
  void mousePressEvent(QMouseEvent *e) override {
    if (e->button() == Qt::RightButton && onRightDown) onRightDown();
    QLabel::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    // The position test cancels the click when the mouse was dragged off the label before the
    // button was let go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    QLabel::mouseReleaseEvent(e);
  }
  // The base handler is left out on purpose of order: QWidget's version forwards to
  // mousePressEvent, so a quick second right press would otherwise start onRightDown again.
  void mouseDoubleClickEvent(QMouseEvent *e) override {
    if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

// The rounded panel under a table button.
class TButtonShape : public QWidget {
 public:
  // Mouse events pass through the panel. The label above it is a little narrower, and the strips
  // at both sides must not swallow clicks.
  explicit TButtonShape(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void SetFill(const QColor &c) {
    fill_ = c;
    update();
  }
  QColor Fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(fill_);
    // The corner radius is a quarter of the shorter side: a panel of 200 by 40 gets a radius of
    // 10. The rectangle is inset by one pixel because half of the two-pixel pen lies outside the
    // path and would be cut off at the widget's edge.
    const qreal r = std::min(width(), height()) / 4.0;
    p.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), r, r);
  }

 private:
  QColor fill_;
};

namespace {

// The cast checks nothing, so the handle has to hold a QWidget pointer; null stays null.
QWidget *AsWidget(WindowHandle h) { return static_cast<QWidget *>(h); }

// Paints a colour panel and writes on it in the inverted colour: the XOR flips the three low
// bytes, so 0x102030 gets text in 0xEFDFCF. Without the auto-fill flag a child widget would not
// paint its palette's background.
void SetPanel(TClickLabel *panel, int32_t colour, const std::string &text) {
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, QColorOf(colour));
  panel->setPalette(p);
  panel->SetTextColour(QColorOf(colour ^ 0xFFFFFF));
  SetText(panel, text);
}

// Turns a 1-based table number into its work area: table 3 is d.tables[2], whose area field then
// indexes WorkAreaTable from 1. The result is null for a number out of range, an empty slot or an
// area without a table file, so callers have to test it.
WorkArea *AreaOfTable(const MainScreenData &d, int tableIndex) {
  if (tableIndex < 1 || tableIndex > static_cast<int>(d.tables.size())) return nullptr;
  const int n = d.tables[static_cast<size_t>(tableIndex - 1)].area;
  WorkArea *a = n >= 1 && n <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(n)] : nullptr;
  return a && a->HasTableFile() ? a : nullptr;
}

}  // namespace

// ---- main screen

TMRV1BXL::TMRV1BXL(QWidget *owner, const MainScreenHandover &handover) : TForm(owner, "TMRV1BXL"), handover_(handover) {
  Image1 = MakeControl<TImage>(this, "Image1");
  Image1->SetStretch(true);
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label2 = MakeControl<QLabel>(this, "Label2");
  PGLabel = MakeControl<QLabel>(this, "PGLabel");
  SetText(PGLabel, "0.....S......M.....L.....XL");
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  // Sorting means that a row number says nothing about the table behind it; the table number
  // travels in the item's UserRole instead.
  ListBox1->setSortingEnabled(true);
  PG = MakeControl<QProgressBar>(this, "PG");
  PG->setTextVisible(false);
  Bevel1 = MakeControl<QFrame>(this, "Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  BtRech = MakeControl<QPushButton>(this, "BtRech");
  BtAppend = MakeControl<QPushButton>(this, "BtAppend");
  BtSort = MakeControl<QPushButton>(this, "BtSort");
  btTree = MakeControl<QPushButton>(this, "btTree");
  BtGlobal = MakeControl<QPushButton>(this, "BtGlobal");
  BtReorg = MakeControl<QPushButton>(this, "BtReorg");
  BtAusgabe = MakeControl<QPushButton>(this, "BtAusgabe");
  BtClose = MakeControl<QPushButton>(this, "BtClose");
  GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1");
  ComboBox1 = MakeControl<QComboBox>(GroupBox1, "ComboBox1");
  ComboBox1->setEditable(true);
  // Typed text must not become a new item, because BtGiOKClick takes the item's data as an index
  // into globalItems_.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  BtGiOK = MakeControl<QPushButton>(GroupBox1, "BtGiOK");
  BtGiClose = MakeControl<QPushButton>(GroupBox1, "BtGiClose");
  Cpanel = MakeControl<TClickLabel>(this, "Cpanel");
  cpanel2 = MakeControl<TClickLabel>(this, "cpanel2");
  SetTag(Cpanel, 1);
  SetTag(cpanel2, 2);
  for (TClickLabel *c : {Cpanel, cpanel2}) c->setAlignment(Qt::AlignCenter);
  UpDnUp = MakeControl<QToolButton>(this, "UpDnUp");
  UpDnDown = MakeControl<QToolButton>(this, "UpDnDown");
  UpDnUp->setArrowType(Qt::UpArrow);
  UpDnDown->setArrowType(Qt::DownArrow);
  // An auto-default button in a dialog reacts to Enter by itself; with this off, Enter is left to
  // the form's own key handling.
  for (QPushButton *b : {BtRech, BtAppend, BtSort, btTree, BtGlobal, BtReorg, BtAusgabe, BtClose, BtGiOK, BtGiClose})
    b->setAutoDefault(false);

  connect(BtRech, &QPushButton::clicked, this, [this] { BtRechClick(); });
  connect(BtAppend, &QPushButton::clicked, this, [this] { BtAppendClick(); });
  connect(BtSort, &QPushButton::clicked, this, [this] { BtSortClick(); });
  connect(btTree, &QPushButton::clicked, this, [this] { btTreeClick(); });
  connect(BtGlobal, &QPushButton::clicked, this, [this] { BtGlobalClick(); });
  connect(BtAusgabe, &QPushButton::clicked, this, [this] { BtAusgabeClick(); });
  connect(BtReorg, &QPushButton::clicked, this, [this] { BtReorgClick(); });
  connect(BtClose, &QPushButton::clicked, this, [this] { BtCloseClick(); });
  connect(BtGiOK, &QPushButton::clicked, this, [this] { BtGiOKClick(); });
  // Hiding the box has to go with turning key preview back on, because BtGlobalClick switched it
  // off; otherwise the arrow keys would no longer move between the table buttons.
  connect(BtGiClose, &QPushButton::clicked, this, [this] {
    GroupBox1->hide();
    SetKeyPreview(true);
  });
  connect(ComboBox1, QOverload<int>::of(&QComboBox::activated), this, [this](int) { BtGiOKClick(); });
  // Typing opens the drop-down list. The visibility test matters while BtGlobalClick fills the
  // box: adding the first item changes the edit text too, but the box is still hidden then and no
  // popup may appear.
  connect(ComboBox1, &QComboBox::editTextChanged, this, [this](const QString &) {
    if (ComboBox1->count() > 0 && ComboBox1->isVisible() && !ComboBox1->view()->isVisible()) ComboBox1->showPopup();
  });
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { SelectTableByList(); });
  connect(Cpanel, &TClickLabel::clicked, this, [this] { CpanelClick(1); });
  connect(cpanel2, &TClickLabel::clicked, this, [this] { CpanelClick(2); });
  connect(UpDnUp, &QToolButton::clicked, this, [this] { UpDnClick(true); });
  connect(UpDnDown, &QToolButton::clicked, this, [this] { UpDnClick(false); });
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
  // Comes last because it ends in FormResize, which positions the controls made above.
  FormCreate();
}

TMRV1BXL::~TMRV1BXL() = default;

// Despite its name, resizeGuard_ permits the layout when true. It is false here while position,
// size and flags change, so the resize events they cause do nothing and one layout follows at the
// end.
void TMRV1BXL::FormCreate() {
  resizeGuard_ = false;
  SetFontNameSize(this, SystemFont, SystemFontSize);
  move(MrvXPos, MrvYPos);
  FitFormToScreen(this, 1100, 800, WWidth, WHeight, false);
  // Qt hides a visible window when its flags change, so this belongs here, before the first show.
  setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint) &
                 ~Qt::WindowMaximizeButtonHint);
  for (QPushButton *b : {BtRech, BtAppend, BtSort, btTree, BtGlobal, BtReorg, BtAusgabe, BtClose})
    SetFontSize(b, SystemButtonPt);
  resizeGuard_ = true;
  FormResize();
}

// The area is looked up afresh on each call instead of being kept, so a table that a program has
// closed in the meantime gives null and not a stale pointer.
WorkArea *TMRV1BXL::CurrentArea() const { return AreaOfTable(data_, currentTable_); }

// Slots count from 1. Slot 0 stands for no button and gives null, as does a slot for which no
// table created a label; MarkButton relies on this to accept currentSlot_ unchecked.
QLabel *TMRV1BXL::ButtonLabel(int slot) const {
  return slot >= 1 && slot <= kAppSlots ? labels_[static_cast<size_t>(slot)] : nullptr;
}
QWidget *TMRV1BXL::ButtonShape(int slot) const {
  return slot >= 1 && slot <= kAppSlots ? shapes_[static_cast<size_t>(slot)] : nullptr;
}

// Searches by the stored table number since the list is sorted by text. A table without an alias
// has no row and gives -1, which as a current row clears the selection.
int TMRV1BXL::ListRowOfTable(int tableIndex) const {
  for (int r = 0; r < ListBox1->count(); ++r)
    if (ListBox1->item(r)->data(Qt::UserRole).toInt() == tableIndex) return r;
  return -1;
}

// messages: 179, 631..639, 682, 1580..1586
bool TMRV1BXL::LoadMainScreen() {
  ClearErrorStack();
  // Early exits go through here: the collected errors are shown, and the false result makes
  // LoadScreen discard this window.
  const auto fail = [this] {
    ShowError(static_cast<QWidget *>(this), true, false);
    return false;
  };
  if (LoadMainScreenData(handover_.appId, data_, static_cast<QWidget *>(this)) != 0) return fail();
  if (!data_.picturePath.empty()) {
    ShownPicture picture;
    // A base without a picture is fine, but one that names a picture must have it: a failed load
    // and an empty result both end the loading.
    if (LoadShownPicture(data_.picturePath, FileSizeOf(data_.picturePath, true), picture) != 0 || picture.Empty()) {
      PushErr(51010901, 0, data_.app.picture);
      return fail();
    }
    Image1->SetPicture(picture, data_.picturePath);
  }
  if (BaseRelease > 0) {
    SetText(Label2, "Service Release " + IntStr(BaseRelease));
    Label2->show();
  } else {
    Label2->hide();
  }
  currentSlot_ = 0;
  look_ = LoadBaseLook(BaseKey);

  // Clearing a list can report a changed selection, which would run SelectTableByList on a
  // half-built screen.
  ListBox1->blockSignals(true);
  ListBox1->clear();
  for (size_t i = 0; i < data_.tables.size(); ++i) {
    const BaseTable &t = data_.tables[i];
    // A slot gets one shape and one label. A further table with the same slot number finds labels_
    // already set and adds just its list row.
    if (t.slot >= 1 && t.slot <= kAppSlots && !labels_[static_cast<size_t>(t.slot)]) {
      auto *shape = new TButtonShape(this);
      shape->setObjectName(QStringLiteral("Shape%1").arg(t.slot));
      shape->SetFill(QColorOf(look_.panelColour));
      auto *label = new TButtonLabel(this);
      label->setObjectName(QStringLiteral("Lb%1").arg(t.slot));
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignCenter);
      label->setAttribute(Qt::WA_TranslucentBackground);
      SetTag(label, t.slot);
      // The callbacks live as long as the label, far beyond this loop, so they capture a copy of
      // the number and not the reference t.
      const int slot = t.slot;
      label->onClick = [this, slot] { SelectTableByButton(slot); };
      label->onDoubleClick = [this, slot] {
        // The first click of the pair has normally selected this slot, so the search button's
        // state already belongs to this table.
        if (!BtRech->isEnabled()) return;
        SelectTableByButton(slot);
        BtRechClick();
      };
      label->onRightDown = [this, slot] { RunRightClickProgram(slot); };
      shape->show();
      label->show();
      label->raise();
      shapes_[static_cast<size_t>(slot)] = shape;
      labels_[static_cast<size_t>(slot)] = label;
    }
    if (!t.alias.empty()) {
      auto *item = new QListWidgetItem(FromWin1252(t.alias));
      // Stores the 1-based number that SelectArea and AreaOfTable expect: tables[0] is kept as 1.
      item->setData(Qt::UserRole, static_cast<int>(i) + 1);
      ListBox1->addItem(item);
    }
  }
  ListBox1->blockSignals(false);

  // Has to run before the main table is selected below, because SelectTableByButton ignores a
  // label whose text is still empty.
  SetButtonCaptions();
  const std::pair<QWidget *, int> captions[] = {{Label1, 631},   {BtRech, 632},  {BtAppend, 634}, {BtSort, 633},
                                                {BtGlobal, 637}, {BtReorg, 636}, {BtAusgabe, 635}, {BtClose, 638}};
  for (const auto &[w, msg] : captions) SetText(w, MsgText(msg));
  SetText(btTree, MsgText(639));
  const std::pair<QWidget *, int> hints[] = {{BtRech, 1580},   {BtAppend, 1581}, {BtSort, 1582}, {btTree, 1583},
                                             {BtGlobal, 1584}, {BtReorg, 1585},  {BtAusgabe, 1586}};
  for (const auto &[w, msg] : hints) w->setToolTip(FromWin1252(MsgText(msg)));
  BtReorg->setEnabled(OpenReorgWindowHook != nullptr);

  // Set before the first selection as well: ApplyActions combines it with the table's own rights
  // to enable the search button.
  searchAllowed_ = OpenSearchWindowHook != nullptr;
  btTree->setEnabled(false);
  // mainIndex is 1-based, and without a main table nothing is preselected. A main table that has
  // no button is not selected either.
  if (data_.mainIndex > 0) SelectTableByButton(data_.tables[static_cast<size_t>(data_.mainIndex - 1)].slot);
  GroupBox1->setTitle(FromWin1252(MsgText(682)));
  GroupBox1->hide();
  SetText(BtGiClose, MsgText(179));
  SetText(BtGiOK, "OK");
  BtGlobal->setEnabled(data_.globalSearch);

  BaseSizeValue = BaseSize(handover_.caption);
  PG->setRange(0, kGaugeSteps);
  UpdateSizeGauge();
  PG->setToolTip(FromWin1252(SizeText(data_.dataSize)));
  // The table buttons did not exist during the layout in FormCreate, so they get their places
  // here.
  FormResize();
  ShowError(static_cast<QWidget *>(this), true, false);
  // An error noted in data_ fails the load even though the screen was filled completely; the
  // message has been shown just before.
  return data_.error == 0;
}

// messages: 165
void TMRV1BXL::SetButtonCaptions() {
  // Called again after searches, appended records and catalogues, because the tooltip holds the
  // record count. A table without an open work area shows 0.
  for (size_t i = 0; i < data_.tables.size(); ++i) {
    const BaseTable &t = data_.tables[i];
    QLabel *l = ButtonLabel(t.slot);
    if (!l) continue;
    SetText(l, t.alias);
    const WorkArea *a = AreaOfTable(data_, static_cast<int>(i) + 1);
    l->setToolTip(FromWin1252(IntStr(a ? a->recordCount : 0) + " " + MsgText(165)));
  }
}

void TMRV1BXL::UpdateSizeGauge() {
  // Zero is taken as no known size, and the size is then counted in thousands of filled values.
  // FormClose stores the value under the base's caption, from where LoadMainScreen reads it at the
  // next opening.
  if (BaseSizeValue == 0) BaseSizeValue = FilledValueCount(false) / 1000;
  PG->setValue(GaugePosition(BaseSizeValue));
  const QColor c = QColorOf(GaugeColour(RecordsAdded));
  PG->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(c.name()));
}

void TMRV1BXL::ApplyActions() {
  const MainActions a = ActionsForTable(CurrentArea(), data_.sorts, data_.tree);
  BtAppend->setEnabled(a.append);
  BtRech->setEnabled(a.search && searchAllowed_);
  BtSort->setEnabled(a.sort);
  btTree->setEnabled(a.tree);
}

// The number must be stored first, since ApplyActions finds its table through CurrentArea.
void TMRV1BXL::SelectArea(int tableIndex) {
  currentTable_ = tableIndex;
  ApplyActions();
}

// Bold and the label colour mark the current button, italics a table with a sort order. The two
// are independent, so a sorted table stays italic after the selection has moved on.
void TMRV1BXL::MarkButton(int slot, bool current) {
  QLabel *l = ButtonLabel(slot);
  if (!l) return;
  const int t = TableOfSlot(data_, slot);
  QFont f = l->font();
  f.setBold(current);
  f.setItalic(HasSortOrder(AreaOfTable(data_, t)));
  l->setFont(f);
  QPalette p = l->palette();
  SetEnabledTextColour(p, QPalette::WindowText, current ? QColorOf(look_.labelColour) : QColor(Qt::black));
  l->setPalette(p);
}

// messages: 633, 700
void TMRV1BXL::UpdateSortCaption() {
  SetText(BtSort, MsgText(HasSortOrder(CurrentArea()) ? 700 : 633));
}

// Selects from the button side and brings the list along. The old button is unmarked before
// currentSlot_ is overwritten, and the sort caption comes after SelectArea because it reads the
// new table. An empty or missing button changes nothing, so an arrow key that leads to one leaves
// the selection as it was.
void TMRV1BXL::SelectTableByButton(int slot) {
  QLabel *label = ButtonLabel(slot);
  if (!label || label->text().isEmpty()) return;
  SetText(BtSort, MsgText(633));
  MarkButton(currentSlot_, false);
  currentSlot_ = slot;
  const int t = TableOfSlot(data_, slot);
  // Without the block, the new row would call SelectTableByList and run the selection a second
  // time.
  ListBox1->blockSignals(true);
  ListBox1->setCurrentRow(ListRowOfTable(t));
  ListBox1->blockSignals(false);
  SelectArea(t);
  MarkButton(slot, true);
  UpdateSortCaption();
}

void TMRV1BXL::SelectTableByList() {
  QListWidgetItem *item = ListBox1->currentItem();
  if (!item) return;
  SetText(BtSort, MsgText(633));
  MarkButton(currentSlot_, false);
  const int t = item->data(Qt::UserRole).toInt();
  SelectArea(t);
  currentSlot_ = t >= 1 && t <= static_cast<int>(data_.tables.size()) ? data_.tables[static_cast<size_t>(t - 1)].slot : 0;
  // A table can be in the list without having a button. currentSlot_ is then 0 while currentTable_
  // stays valid, so the action buttons work but no button is marked.
  if (!ButtonLabel(currentSlot_)) currentSlot_ = 0;
  MarkButton(currentSlot_, true);
  UpdateSortCaption();
}

bool TMRV1BXL::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
  // With no button selected there is no place for an arrow key to start from. Keys with Shift,
  // Ctrl or Alt are passed on unhandled.
  if (currentSlot_ == 0 || (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) return false;
  ArrowKey arrow;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (BtRech->isEnabled()) BtRechClick();
      // Enter counts as handled even when the search is disabled, so it does not reach another
      // control.
      return true;
    case Qt::Key_Left: arrow = ArrowKey::Left; break;
    case Qt::Key_Right: arrow = ArrowKey::Right; break;
    case Qt::Key_Up: arrow = ArrowKey::Up; break;
    case Qt::Key_Down: arrow = ArrowKey::Down; break;
    default: return false;
  }
  SelectTableByButton(ArrowKeyTarget(currentSlot_, data_.app.grid, arrow));
  return true;
}

bool TMRV1BXL::FormKey(QKeyEvent *e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (GroupBox1->isVisible()) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      BtGiOKClick();
      return true;
    }
    return false;
  }
  // Handled apart from FormKeyDown because that method refuses when currentSlot_ is 0; this way
  // Enter also searches a list table that has no button.
  if (KeyTarget() == ListBox1 && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    if (BtRech->isEnabled()) BtRechClick();
    return true;
  }
  return FormKeyDown(e->key(), e->modifiers());
}

void TMRV1BXL::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TMRV1BXL::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  UpdateSizeGauge();
  ListBox1->setFocus();
}

// Works from the bottom up: two button rows, then the list, and the picture takes the height that
// is left. The guard is off during the work so that a resize event caused by it returns at once.
void TMRV1BXL::FormResize() {
  if (!resizeGuard_) return;
  resizeGuard_ = false;
  const int cw0 = ClientWidth(), ch = ClientHeight();
  // A button takes a sixth of the width after seven gaps of one percent: at 1100 pixels the gap is
  // 11 and the button (1100 - 77) / 6 = 170, so the columns start at 21, 202, 383 and 564.
  const int u = Height() / 50, cw = cw0 / 100, w = (cw0 - 7 * cw) / 6;
  const int h = SystemBtHeight > 0 ? SystemBtHeight : 26;
  const int o = ch - h - 16;
  Bevel1->setGeometry(10, o - u - 2, cw0 - 20, 2);
  const int top1 = o - 2 * u - h;
  const int left0 = 10 + cw;
  QPushButton *row1[] = {BtRech, BtAppend, BtSort, btTree};
  QPushButton *row2[] = {BtGlobal, BtReorg, BtAusgabe};
  for (int i = 0; i < 4; ++i) row1[i]->setGeometry(left0 + i * (w + cw), top1, w, h);
  for (int i = 0; i < 3; ++i) row2[i]->setGeometry(left0 + i * (w + cw), o, w, h);
  const int picLeft = 10 + 17, picWidth = Bevel1->width() - 35;
  const int picRight = picLeft + picWidth;
  BtClose->setGeometry(picRight - w, o, w, h);
  const int listHeight = 3 * h;
  const int listTop = top1 - u - listHeight;
  ListBox1->setGeometry(picRight - cw0 / 3, listTop, cw0 / 3, listHeight);
  Label1->adjustSize();
  Label1->move(ListBox1->x() - u - Label1->width(), listTop);
  const int picTop = 10;
  Image1->setGeometry(picLeft, picTop, picWidth, std::max(10, listTop - u - picTop));

  // E and F are the pixels per unit when the picture is divided into 135 by 73 units. The button
  // places below are given in these units and therefore stay on the same spots of the picture at
  // every size.
  const double E = Image1->width() / 135.0, F = Image1->height() / 73.0;
  for (int s = 1; s <= kAppSlots; ++s) {
    QWidget *shape = shapes_[static_cast<size_t>(s)];
    QLabel *label = labels_[static_cast<size_t>(s)];
    if (!shape || !label) continue;
    // Four slots make a row. Slot 6 has c = 1 and r = 1, so its panel starts 37.7 units from the
    // left and 17.4 from the top of the picture.
    const int c = (s - 1) % 4, r = (s - 1) / 4;
    const int left = picLeft + static_cast<int>(std::lround((35 * c + 2.7) * E));
    const int top = picTop + static_cast<int>(std::lround((15 * r + 2.4) * F));
    const int height = static_cast<int>(std::lround(8 * F));
    shape->setGeometry(left, top, static_cast<int>(std::lround(25 * E)), height);
    // The label is one unit narrower than the panel on each side, which keeps the text off the
    // rounded border.
    label->setGeometry(left + static_cast<int>(std::lround(E)), top, static_cast<int>(std::lround(25 * E - 2 * E)),
                       height);
    SetFontSize(label, SystemButtonPt + look_.fontCorrection);
  }

  const int p = static_cast<int>(std::lround(3.75 * F)), gap = static_cast<int>(std::lround(F / 2));
  cpanel2->setGeometry(picRight - 2 * p - 10, picTop + static_cast<int>(std::lround(Image1->height() / 73.0 * 62.4)),
                       p, p);
  Cpanel->setGeometry(cpanel2->x(), BottomOf(cpanel2) + gap, p, p);
  const int updnWidth = p * 2 / 3;
  UpDnUp->setGeometry(RightOf(cpanel2) + gap, Cpanel->y(), updnWidth, p / 2);
  // The lower arrow takes the remainder, so an odd p leaves no gap: 29 pixels split into 14 and
  // 15.
  UpDnDown->setGeometry(RightOf(cpanel2) + gap, Cpanel->y() + p / 2, updnWidth, p - p / 2);
  SetPanel(cpanel2, look_.panelColour, "BG");
  SetPanel(Cpanel, look_.labelColour, FontCorrectionText(look_.fontCorrection));

  // In a smaller window the gauge, its scale and the release text are hidden. This also overrides
  // the visibility that LoadMainScreen gave Label2.
  const bool gauge = Width() >= 1100 && Height() >= 850;
  for (QWidget *g : {static_cast<QWidget *>(PG), static_cast<QWidget *>(PGLabel)}) g->setVisible(gauge);
  Label2->setVisible(gauge && BaseRelease > 0);
  if (gauge) {
    const int gl = picLeft + static_cast<int>(std::lround(Image1->width() * 107.65 / 135));
    const int gw = std::max(40, cpanel2->x() - gl - 10);
    PGLabel->setGeometry(gl, picTop + static_cast<int>(std::lround(Image1->height() / 73.0 * 62)), gw,
                         PGLabel->sizeHint().height());
    PG->setGeometry(gl, BottomOf(PGLabel) + 3, gw, std::max(8, h / 2));
    Label2->setGeometry(gl, BottomOf(PG) + 3, gw, Label2->sizeHint().height());
    // These controls lie on the picture's area and are siblings of Image1, so they have to be
    // above it in the stacking order.
    for (QWidget *g : {static_cast<QWidget *>(PGLabel), static_cast<QWidget *>(PG), static_cast<QWidget *>(Label2)})
      g->raise();
  }
  resizeGuard_ = true;
}

// messages: 650
void TMRV1BXL::BtRechClick() {
  if (programRunning_ || !OpenSearchWindowHook) return;
  WorkArea *area = CurrentArea();
  if (!area) return;
  QLabel *l = ButtonLabel(currentSlot_);
  // A table chosen from the list may have no button, and its alias is used then. The index is
  // valid here because CurrentArea returned an area for the same number.
  const std::string shown = l ? GetText(l) : data_.tables[static_cast<size_t>(currentTable_ - 1)].alias;
  OpenSearchWindowHook(this, area, MsgText(650) + "\xAB" + shown + "\xBB");
  // The search may have changed records, so the caches are flushed before counts and gauge are
  // read again.
  FlushAllRecordCaches();
  ClearErrorStack();
  SetButtonCaptions();
  UpdateSizeGauge();
}

void TMRV1BXL::BtAppendClick() {
  WorkArea *area = CurrentArea();
  if (!area || programRunning_) return;
  QLabel *l = ButtonLabel(currentSlot_);
  const std::string caption = l ? GetText(l) : TableAlias(area);
  // The count has to be taken before the form opens; CountAppendedRecords compares it with the
  // count afterwards.
  const int32_t before = area->recordCount;
  AppendWithForm(area, caption, static_cast<QWidget *>(this), x(), y());
  FlushAllRecordCaches();
  ClearErrorStack();
  CountAppendedRecords(before, area->recordCount);
  SetButtonCaptions();
  ApplyActions();
}

// Works as a switch: a table that has a sort order loses it, another one is offered the chooser.
// Cancelling leaves chosen at -1, which the range check turns into no change.
void TMRV1BXL::BtSortClick() {
  SetText(BtSort, MsgText(633));
  WorkArea *area = CurrentArea();
  if (!area) return;
  if (HasSortOrder(area)) {
    RemoveSortOrder(area);
  } else {
    int chosen = -1;
    auto *chooser = new TMRV5(this);
    if (chooser->FillSortList(area, data_.sorts, chosen)) {
      CenterOnOwner(this, chooser);
      chooser->ShowModal();
    } else {
      // A chooser that was shown frees itself on closing. This one had nothing to offer and was
      // not shown, so it must be deleted here.
      delete chooser;
    }
    if (chosen >= 1 && chosen <= static_cast<int>(data_.sorts.entries.size()))
      ApplySortEntry(area, data_.sorts.entries[static_cast<size_t>(chosen - 1)], static_cast<QWidget *>(this));
  }
  // Refreshes the italics, which depend on the sort order just set or removed.
  MarkButton(currentSlot_, true);
  UpdateSortCaption();
  ShowError(static_cast<QWidget *>(this), true, false);
  if (BtRech->isEnabled()) BtRech->setFocus();
}

void TMRV1BXL::btTreeClick() {
  const int section = TreeSectionOfTable(data_.tree, CurrentArea());
  if (section < 0) return;
  TreeSetup setup;
  if (!TreeSetupFromSection(data_.tree.sections[static_cast<size_t>(section)], setup)) return;
  // The guarded pointer becomes null if the window is deleted while building, so the failure
  // branch can tell whether there is still something to close.
  QPointer<TMrv10> tree = new TMrv10(this, this, setup);
  if (tree->BuildTree()) {
    PlaceForm(tree, x(), y(), 0);
    setEnabled(false);
    hide();
    tree->show();
    tree->TreeView1->setFocus();
  } else {
    if (tree) tree->Close();
    ShowError(static_cast<QWidget *>(this), true, false);
  }
}

void TMRV1BXL::BtReorgClick() {
  if (!OpenReorgWindowHook || programRunning_) return;
  QPointer<TMRV1BXL> self(this);
  OpenReorgWindowHook(this, handover_.folder, handover_.caption);
  // The screen may have been deleted during the run; no member may be touched before this test.
  if (!self) return;
  // The run may have built the global index and changed the base's size.
  data_.globalSearch = GlobalSearchAvailable();
  BtGlobal->setEnabled(data_.globalSearch);
  UpdateSizeGauge();
  ListBox1->setFocus();
}

void TMRV1BXL::BtGlobalClick() {
  if (GroupBox1->isVisible()) {
    GroupBox1->hide();
    SetKeyPreview(true);
    return;
  }
  GroupBox1->setGeometry(15, 15, Width() / 2, Height() / 2);
  // With preview on, FormKeyDown would take the arrow keys for the table buttons while the user
  // moves through the combo box.
  SetKeyPreview(false);
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  ComboBox1->setGeometry(20, 40, GroupBox1->width() - 40, bh);
  const int bw = std::max(80, GroupBox1->width() / 5);
  // Gives three equal gaps around two buttons: a box 550 wide has buttons of 110 and gaps of 110,
  // so they start at 110 and 330.
  const int g = (GroupBox1->width() - 2 * bw) / 3;
  for (QPushButton *b : {BtGiOK, BtGiClose}) SetFontSize(b, SystemButtonPt);
  BtGiOK->setGeometry(g, GroupBox1->height() - 20 - bh, bw, bh);
  BtGiClose->setGeometry(2 * g + bw, GroupBox1->height() - 20 - bh, bw, bh);
  ComboBox1->setMaxVisibleItems(std::max(1, (GroupBox1->height() - 70 - bh) / std::max(12, ListItemHeight + 16) - 1));
  // The index is read at the first opening and kept afterwards. Each item carries its position in
  // globalItems_, so that vector must not be reordered while the box holds items.
  if (ComboBox1->count() == 0) {
    if (ReadGlobalIndex(globalItems_, static_cast<QWidget *>(this)) != 0) BtGlobal->setEnabled(false);
    for (size_t i = 0; i < globalItems_.size(); ++i)
      ComboBox1->addItem(FromWin1252(globalItems_[i].text), static_cast<int>(i));
  }
  GroupBox1->show();
  GroupBox1->raise();
  ComboBox1->setFocus();
  ShowError(static_cast<QWidget *>(this), true, false);
  // With nothing to choose from, the box disappears again and the keys go back to the screen.
  if (ComboBox1->count() == 0) {
    GroupBox1->hide();
    SetKeyPreview(true);
  } else if (isVisible()) {
    ComboBox1->showPopup();
  }
}

void TMRV1BXL::BtGiOKClick() {
  int row = ComboBox1->currentIndex();
  // Text that matches an item exactly wins over the selected row; otherwise the selected row
  // counts. If there is neither, the box stays open.
  if (const int typed = ComboBox1->findText(ComboBox1->currentText()); typed >= 0) row = typed;
  if (row < 0) return;
  const int item = ComboBox1->itemData(row).toInt();
  GroupBox1->hide();
  if (item >= 0 && item < static_cast<int>(globalItems_.size()))
    EditGlobalItem(globalItems_[static_cast<size_t>(item)], static_cast<QWidget *>(this), x(), y());
  ShowErrorsAfterRecordWindow(static_cast<QWidget *>(this));
  SetKeyPreview(true);
}

void TMRV1BXL::BtAusgabeClick() {
  if (programRunning_) return;
  // The mask takes up to three characters of the prefix: a prefix of ABCD gives ABC*.PRF. The
  // dialog receives the mask in name and returns the chosen file in the same variable; an empty
  // name ends the call.
  std::string name = data_.app.prefix.substr(0, 3) + "*.PRF", folder, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames, this, "", false, false,
                      nullptr) ||
      name.empty())
    return;
  RunCatalogue(folder + name);
}

// Runs a program file with a label window beside it. Both the screen and the label can be gone
// when the program returns, so both are held by guarded pointers.
void TMRV1BXL::RunCatalogue(const std::string &fileName) {
  if (programRunning_) return;
  programRunning_ = true;
  QPointer<TMRV1BXL> self(this);
  auto *label = new TSmLabel(this);
  label->SetCloseAction(CloseAction::Free);
  QPointer<TSmLabel> labelWindow(label);
  SetText(label->LabPrgName, fileName);
  label->show();
  // The program finds the label through a reference the host published; it is withdrawn
  // with the label, so a program kept running can never reach a window that is gone.
  DefineSymbol(nullptr, "MRVLABEL", "I", 0, 0);
  AssignSymbol(nullptr, nullptr, false, IntStr(label->LabelRef()), "MRVLABEL");
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  RunProgramFile(area, buffer, fileName, nullptr, static_cast<QWidget *>(this), ShowProfilError != 0, true, false, "",
                 false, true);
  // The program may have removed the symbol itself, so it is looked up first.
  if (FindSymbolSlot("MRVLABEL", nullptr)) DefineSymbol(nullptr, "MRVLABEL", "", 0, 0);
  if (labelWindow) labelWindow->Close();
  if (!self) return;
  // Must be reset before the Close below, because FormClose refuses to close while it is set.
  programRunning_ = false;
  // The program may have closed or exchanged tables. The screen stays open if the main table's
  // area is still in file mode 2, belongs to a base and holds the expected file; mainOpen also
  // stays false when there is no main table.
  bool mainOpen = false;
  if (data_.mainIndex > 0) {
    const WorkArea *m = AreaOfTable(data_, data_.mainIndex);
    mainOpen = m && m->fileMode == 2 && m->baseArea != 0 &&
               BareTableName(m->fileName) == UpperCopy(TrimmedCopy(data_.app.mainTable));
  }
  if (!mainOpen) {
    Close();
    return;
  }
  SetButtonCaptions();
  UpdateSizeGauge();
  ListBox1->setFocus();
}

void TMRV1BXL::RunRightClickProgram(int slot) {
  if (programRunning_) return;
  SelectTableByButton(slot);
  WorkArea *area = CurrentArea();
  if (currentSlot_ == 0 || !area) return;
  // The program is found by name: a table file with the bare name ABC uses ABC_R.PRF. Without such
  // a file the right click just selects the table.
  std::string file = BareTableName(area->fileName) + "_R.PRF";
  if (!FileFound(file, true, false)) return;
  // -1 means not set yet. The defaults are centred on this window: at 1100 by 800 the list gets
  // 900 by 600, 100 pixels in from each edge. Values already set are kept.
  if (RecListLeft == -1) RecListLeft = x() + 100;
  if (RecListTop == -1) RecListTop = y() + 100;
  if (RecListWidth == -1) RecListWidth = Width() - 200;
  if (RecListHeight == -1) RecListHeight = Height() - 200;
  programRunning_ = true;
  QPointer<TMRV1BXL> self(this);
  // At least one byte is reserved so that the buffer pointer is usable even with a record length
  // of 0. The vector has to live until the program has ended.
  std::vector<uint8_t> record(static_cast<size_t>(std::max(area->recordLength, 1)));
  uint8_t *buffer = record.data();
  RunProgramFile(area, buffer, file, nullptr, static_cast<QWidget *>(this), ShowProfilError != 0, true, false, "", false,
                 true);
  if (self) programRunning_ = false;
}

void TMRV1BXL::CpanelClick(int tag) {
  int32_t colour = tag == 1 ? look_.labelColour : look_.panelColour;
  // colour goes in as the present value and comes back as the chosen one; look_ is untouched if
  // the user cancels.
  if (!AskColour(this, colour)) return;
  if (tag == 1) SetLabelColour(colour);
  else SetPanelColour(colour);
}

void TMRV1BXL::SetPanelColour(int32_t colour) {
  look_.panelColour = colour;
  // Slots without a button hold null and are skipped.
  for (TButtonShape *s : shapes_)
    if (s) s->SetFill(QColorOf(colour));
  SetPanel(cpanel2, colour, "BG");
}

void TMRV1BXL::SetLabelColour(int32_t colour) {
  look_.labelColour = colour;
  SetPanel(Cpanel, colour, FontCorrectionText(look_.fontCorrection));
  // Just the current button shows the label colour, so marking it again is enough.
  MarkButton(currentSlot_, true);
}

void TMRV1BXL::UpDnClick(bool up) {
  look_.fontCorrection = StepFontCorrection(look_.fontCorrection, up);
  SetPanel(Cpanel, look_.labelColour, FontCorrectionText(look_.fontCorrection));
  // The correction is added to the system size each time and not to the label's present size, so
  // repeated steps do not pile up.
  for (QLabel *l : labels_)
    if (l) SetFontSize(l, SystemButtonPt + look_.fontCorrection);
}

void TMRV1BXL::FormClose(CloseAction &action) {
  // A catalogue or right-click program is still running: the base stays open under it.
  if (programRunning_) {
    // None leaves the window open. Setting it before closed_ changes means that a later attempt
    // still goes through the whole closing.
    action = CloseAction::None;
    return;
  }
  action = CloseAction::Free;
  // The base may be closed once; a second close request, or one after DiscardFailedLoad, ends
  // here.
  if (closed_) return;
  closed_ = true;
  ShowHourglass();
  MrvXPos = x();
  MrvYPos = y();
  WWidth = Width();
  WHeight = Height();
  // The buttons are disabled before the base is closed, so that a click cannot start an action on
  // tables that are going away.
  for (QLabel *l : labels_)
    if (l) l->setEnabled(false);
  BtClose->setEnabled(false);
  SetBaseSize(handover_.caption, BaseSizeValue);
  // Every way out closes the base: Close, the window's close box, Alt+F4, a catalogue.
  CloseOpenedBase(look_, ScreenHeight(), Width(), Height(), handover_.tablesBefore);
  // A launcher of another type is enabled and shown as well, but BaseClosed is called just for a
  // TVX2MRV2. With no launcher this step is skipped.
  if (QWidget *l = AsWidget(handover_.launcher)) {
    if (auto *launcher = qobject_cast<TVX2MRV2 *>(l)) launcher->BaseClosed();
    l->setEnabled(true);
    l->show();
  }
  ChangeDir(ProgramDir);
  HideHourglass();
}

// ---- sort chooser

// messages: 170, 179, 701
TMRV5::TMRV5(QWidget *owner) : TForm(owner, "TMRV5") {
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  BtOk = MakeControl<QPushButton>(this, "BtOk");
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  SetCaption(MsgText(701));
  SetText(BtOk, "OK");
  SetText(BtAbbr, MsgText(179));
  SetFontNameSize(this, SystemFont, SystemFontSize);
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {BtOk, BtAbbr}) SetFontSize(b, SystemButtonPt);
  resize(380, 300);
  ListBox1->setGeometry(10, 10, 360, 300 - 30 - bh);
  BtOk->setGeometry(60, 300 - 10 - bh, 110, bh);
  BtAbbr->setGeometry(210, 300 - 10 - bh, 110, bh);
  SetCancelButton(BtAbbr);
  // Cancel writes nothing to the caller's variable, which keeps the -1 from FillSortList.
  SetButtonModalResult(BtAbbr, mrCancel);
  connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtOkClick(); });
  SetKeyPreview(true);
  SetCloseAction(CloseAction::Free);
}

// Keeps the address of result until OK is pressed, so the caller's variable must outlive the
// dialog; BtSortClick ensures this by waiting in ShowModal. False means that the list is empty and
// the dialog should not be shown.
bool TMRV5::FillSortList(const WorkArea *area, const SortList &sorts, int &result) {
  result = -1;
  result_ = &result;
  map_.clear();
  ListBox1->clear();
  for (const SortChoice &c : SortChoices(area, sorts)) {
    ListBox1->addItem(FromWin1252(c.caption));
    // Row and map_ position agree because this list is filled in order and is not sorted. Turning
    // sorting on would return the wrong entry.
    map_.push_back(c.entry);
  }
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
  return ListBox1->count() > 0;
}

void TMRV5::BtOkClick() {
  const int row = ListBox1->currentRow();
  // With no row selected the dialog stays open.
  if (row < 0 || row >= static_cast<int>(map_.size())) return;
  if (result_) *result_ = map_[static_cast<size_t>(row)];
  SetModalResult(mrOk);
}

bool TMRV5::FormKey(QKeyEvent *e) {
  // Enter is taken over while the list has the focus; on a button it keeps its normal effect.
  if (e->type() == QEvent::KeyPress && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      KeyTarget() == ListBox1) {
    BtOkClick();
    return true;
  }
  return false;
}

void TMRV1BXL::DiscardFailedLoad() {
  // The launcher undoes the open itself: this screen closed no base.
  closed_ = true;
  // Deletes directly and so bypasses FormClose with its closing of the base. The caller must not
  // use the pointer afterwards.
  delete this;
}

// ---- hand-over from the launcher

namespace {

// Returns the screen as an untyped pointer, or null when loading failed and the window is already
// deleted. The launcher becomes its parent.
void *LoadScreen(const MainScreenHandover &h) {
  auto *screen = new TMRV1BXL(AsWidget(h.launcher), h);
  if (!screen->LoadMainScreen()) {
    screen->DiscardFailedLoad();
    return nullptr;
  }
  return screen;
}

void ShowScreen(void *screen, const std::string &caption, const std::string &) {
  // Valid because LoadScreen put a TMRV1BXL pointer into the handle; another type must not be
  // passed here.
  auto *s = static_cast<TMRV1BXL *>(screen);
  s->SetCaption(caption);
  s->show();
  s->raise();
}

}  // namespace

// Has to be called before the launcher opens a base, since the launcher's way to this screen is
// through these two hooks.
void InstallMainScreen() {
  LoadMainScreenHook = LoadScreen;
  ShowMainScreenHook = ShowScreen;
}
