// The table structure editor (TMRV8).
#include "taxonomy/win/HPStructure2.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

#include "commands/HDSettings.h"
#include "engine/HDUSE.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWTxEcho2.h"
#include "support/win/HWpos.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/HDSfld2.h"

namespace {

// The window has a fixed layout: FormCreate places the controls by pixel from these two sizes, so
// a change here moves the right and bottom edges but not the columns at fixed x.
constexpr int kWidth = 960;
constexpr int kHeight = 610;

std::string ChooseTableFile(void *owner) {
  // name goes in as the file mask and comes back as the chosen file. A cancelled dialog or an
  // empty name gives "", which callers pass on to the model as it is.
  std::string name = "*.DBF", folder, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames,
                      static_cast<QWidget *>(owner), kStructurePickList, false, false, nullptr) ||
      name.empty())
    return "";
  return folder + name;
}

// A reference's fields: every type listed, none chosen at the start, no FDL files; the
// parts are made from the names in picking order.
bool PickReferenceFields(void *owner, WorkArea *table, int32_t captionMsg, std::vector<std::string> &picked) {
  picked.clear();
  uint16_t count = 0;
  FieldListBuffer buffer;
  if (!ShowFieldPicker(table, count, buffer, false, true, false, 1, captionMsg, owner)) return false;
  // The loop stops at the count or at the end of the buffer, whichever comes first. An accepted
  // picker without a single field still returns false.
  for (uint16_t i = 0; i < count && i < buffer.names.size(); ++i) picked.push_back(buffer.names[i]);
  return !picked.empty();
}

}  // namespace

TMRV8::TMRV8(QWidget *owner) : TForm(owner, "TMRV8") {
  Bt1 = MakeControl<QPushButton>(this, "Bt1");
  Bt2 = MakeControl<QPushButton>(this, "Bt2");
  Bt3 = MakeControl<QPushButton>(this, "Bt3");
  Bt4 = MakeControl<QPushButton>(this, "Bt4");
  BtGo = MakeControl<QPushButton>(this, "BtGo");
  BtExit = MakeControl<QPushButton>(this, "BtExit");
  Lb1 = MakeControl<QLabel>(this, "Lb1");
  Lb2 = MakeControl<QLabel>(this, "Lb2");
  Lb3 = MakeControl<QLabel>(this, "Lb3");
  Lb4 = MakeControl<QLabel>(this, "Lb4");
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2a = MakeControl<QLabel>(this, "Label2a");
  Label2b = MakeControl<QLabel>(this, "Label2b");
  Ed1 = MakeControl<QLineEdit>(this, "Ed1");
  Ed1A = MakeControl<QLineEdit>(this, "Ed1A");
  Ed1B = MakeControl<QLineEdit>(this, "Ed1B");
  Ed1C = MakeControl<QLineEdit>(this, "Ed1C");
  Ed2 = MakeControl<QLineEdit>(this, "Ed2");
  Ed3 = MakeControl<QLineEdit>(this, "Ed3");
  // The radio buttons are stored under their type number, so rb[t], kStructureTypes[t] and
  // model.in.checkedType all speak of the same type.
  for (int t = stChar; t <= stDate; ++t)
    rb[static_cast<size_t>(t)] = MakeControl<QRadioButton>(this, kStructureTypes[static_cast<size_t>(t)].button);
  cbx1 = MakeControl<QCheckBox>(this, "cbx1");
  cbx2 = MakeControl<QCheckBox>(this, "cbx2");
  LBox = MakeControl<QListWidget>(this, "LBox");
  SMemo = MakeControl<QPlainTextEdit>(this, "SMemo");
  memoLink_ = std::make_unique<TMemoLink>(SMemo);
  for (QPushButton *b : {Bt1, Bt2, Bt3, Bt4, BtGo, BtExit}) b->setAutoDefault(false);
  connect(Bt1, &QPushButton::clicked, this, [this] { Bt1Click(); });
  connect(Bt2, &QPushButton::clicked, this, [this] { Bt2Click(); });
  connect(Bt3, &QPushButton::clicked, this, [this] { Bt3Click(); });
  connect(Bt4, &QPushButton::clicked, this, [this] { Bt4Click(); });
  connect(BtGo, &QPushButton::clicked, this, [this] { BtGoClick(); });
  connect(BtExit, &QPushButton::clicked, this, [this] { Close(); });
  connect(Ed1, &QLineEdit::editingFinished, this, [this] { Ed1Exit(); });
  connect(Ed2, &QLineEdit::editingFinished, this, [this] { Ed2Exit(); });
  connect(Ed3, &QLineEdit::editingFinished, this, [this] { Ed3Exit(); });
  for (int t = stChar; t <= stDate; ++t)
    connect(rb[static_cast<size_t>(t)], &QRadioButton::clicked, this, [this, t] { RbExit(t); });
  // itemChanged also fires when ShowModel sets texts and check marks. LBoxClick therefore returns
  // while showing_ is set; without that, each refresh would start another one.
  connect(LBox, &QListWidget::itemChanged, this, [this] { LBoxClick(); });
  // A click on a line's text works like a click on its box.
  connect(LBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) {
    if (showing_) return;
    const QPoint at = LBox->viewport()->mapFromGlobal(QCursor::pos());
    // Qt toggles the box itself for a click on it, within about the first 24 pixels, and a second
    // toggle here would undo that. Further right the mark is changed by hand, which reaches
    // LBoxClick through itemChanged.
    if (at.x() > 24) it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  SetKeyPreview(true);
  // FormCreate sets captions and positions on all the controls, so it has to run after they have
  // been made.
  FormCreate();
}

TMRV8::~TMRV8() = default;

// messages: 780, 781, 179, 782, 777, 778, 779, 783, 784, 1519
void TMRV8::FormCreate() {
  SetCaption(MsgText(780));
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetSystemMenuOnly();
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  for (QPushButton *b : {BtGo, BtExit}) {
    SetFontSize(b, SystemButtonPt);
  }
  resize(kWidth, kHeight);
  const std::pair<QWidget *, int> captions[] = {{Bt1, 781},     {BtExit, 179},  {BtGo, 782}, {Label2, 777},
                                                {Label2a, 778}, {Label2b, 779}, {Lb2, 783},  {Lb3, 784},
                                                {cbx2, 1519}};
  for (const auto &[w, msg] : captions) SetText(w, MsgText(msg));
  SetText(cbx1, MsgText(kStructureReindexCaption));
  SetText(Bt2, ">>");
  Bt1->setGeometry(12, 12, 150, bh);
  Lb1->setGeometry(172, 12, kWidth - 184, bh);
  Lb1->setFrameShape(QFrame::Panel);
  Lb1->setFrameShadow(QFrame::Sunken);
  // With a button height of 26 the list is 508 high and ends at 560, 12 pixels above the bottom
  // buttons at 572. The memo takes exactly the same place and stays hidden until BtGoClick swaps
  // the two.
  LBox->setGeometry(12, 52, 500, kHeight - 52 - bh - 24);
  SMemo->setGeometry(LBox->geometry());
  SMemo->setReadOnly(true);
  SMemo->hide();
  const int x = 528, lx = 620;
  Lb2->setGeometry(x, 52, 200, 20);
  Ed1->setGeometry(lx, 52, 160, 24);
  Ed1->setMaxLength(11);
  QLabel *aliasLabels[] = {Label2, Label2a, Label2b};
  QLineEdit *aliasEdits[] = {Ed1A, Ed1B, Ed1C};
  for (int i = 0; i < 3; ++i) {
    aliasLabels[i]->setGeometry(x, 88 + 30 * i, 90, 24);
    aliasEdits[i]->setGeometry(lx, 88 + 30 * i, kWidth - lx - 12, 24);
  }
  Ed1A->setMaxLength(60);
  Ed1B->setMaxLength(60);
  Lb3->setGeometry(x, 184, 300, 20);
  for (int t = stChar; t <= stDate; ++t) {
    QRadioButton *b = rb[static_cast<size_t>(t)];
    // Qt refuses to uncheck the checked button of an auto-exclusive group. With this off ShowModel
    // can show no type at all, and checkedType alone decides which button is on.
    b->setAutoExclusive(false);
    SetText(b, MsgText(kStructureTypes[static_cast<size_t>(t)].message));
    // Type 1 sits at y 208, type 2 at 234 and type 6 at 338. The length edit, the number edit and
    // the reference button below use these same heights to stand beside their types.
    b->setGeometry(x, 208 + 26 * (t - 1), 250, 24);
  }
  Ed3->setGeometry(790, 208, 80, 24);
  Ed2->setGeometry(790, 234, 80, 24);
  Bt2->setGeometry(790, 208 + 26 * 5, 40, 24);
  Lb4->setGeometry(838, 208 + 26 * 5, kWidth - 838 - 12, 24);
  cbx1->setGeometry(x, 400, 400, 24);
  cbx2->setGeometry(x, 426, 400, 24);
  Bt3->setGeometry(x, 466, 190, bh);
  Bt4->setGeometry(x + 200, 466, 190, bh);
  BtGo->setGeometry(12, kHeight - 12 - bh, 160, bh);
  BtExit->setGeometry(kWidth - 12 - 160, kHeight - 12 - bh, 160, bh);
  BtGo->setEnabled(false);
  model.ClearInputs();
  model.UpdateStates();
  ShowModel();
  CenterOnScreen(this);
}

// Copies the edits and check boxes into the model. The chosen type and the reference table are not
// read here, because the model already holds them. Each handler calls this before a model step;
// otherwise the ShowModel that follows would replace fresh input with old values.
void TMRV8::ReadInputs() {
  StructureInputs &in = model.in;
  in.name = ToWin1252(Ed1->text());
  in.alias = {ToWin1252(Ed1A->text()), ToWin1252(Ed1B->text()), ToWin1252(Ed1C->text())};
  in.number = ToWin1252(Ed2->text());
  in.length = ToWin1252(Ed3->text());
  in.reindex = cbx1->isChecked();
  in.key = cbx2->isChecked();
}

// messages: 791, 792, 793, 795
void TMRV8::ShowModel() {
  // Writes the whole model into the controls. showing_ stays set throughout, as changing list
  // items, or disabling an edit that has the focus, can fire signals whose handlers would read
  // half-updated controls.
  showing_ = true;
  const StructureInputs &in = model.in;
  const StructureStates &st = model.st;
  Lb1->setText(FromWin1252(model.tableLabel));
  Ed1->setText(FromWin1252(in.name));
  QLineEdit *aliasEdits[] = {Ed1A, Ed1B, Ed1C};
  for (size_t i = 0; i < 3; ++i) aliasEdits[i]->setText(FromWin1252(in.alias[i]));
  Ed2->setText(FromWin1252(in.number));
  Ed3->setText(FromWin1252(in.length));
  Lb4->setText(FromWin1252(in.refTable));
  for (int t = stChar; t <= stDate; ++t) {
    rb[static_cast<size_t>(t)]->setChecked(in.checkedType == t);
    rb[static_cast<size_t>(t)]->setEnabled(st.typesEnabled);
  }
  cbx1->setChecked(in.reindex);
  cbx2->setChecked(in.key);
  for (QLineEdit *e : {Ed1, Ed1A, Ed1B, Ed1C}) e->setEnabled(st.namesEnabled);
  Ed2->setEnabled(st.numberEnabled);
  Ed3->setEnabled(st.lengthEnabled);
  Bt2->setEnabled(st.referenceEnabled);
  Bt3->setEnabled(st.addEnabled);
  SetText(Bt3, MsgText(st.addCaption));
  Bt4->setEnabled(st.removeEnabled);
  SetText(Bt4, MsgText(st.removeCaption));
  BtGo->setEnabled(st.goEnabled);
  // Lines are rebuilt only when their number changed. Otherwise the items are reused, which keeps
  // the list's scroll position.
  if (LBox->count() != model.Count()) {
    LBox->clear();
    for (int i = 0; i < model.Count(); ++i) LBox->addItem(QString());
  }
  for (int i = 0; i < model.Count(); ++i) {
    QListWidgetItem *it = LBox->item(i);
    // The items are enabled and checkable but not selectable, so the check marks are the only
    // choice the list can show.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    it->setText(FromWin1252(model.lines[static_cast<size_t>(i)]));
    it->setCheckState(model.checked[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  }
  showing_ = false;
}

void TMRV8::LoadTable(const std::string &tableFile, const std::string &displayText) {
  model.tableFile = tableFile;
  model.displayText = displayText;
  model.Load(static_cast<QWidget *>(this));
  ShowModel();
}

void TMRV8::Bt1Click() {
  SetText(Lb1, "...");
  WorkArea *none = nullptr;
  // Open work areas are closed before another table is chosen. The chooser's result goes to the
  // model even when it is empty, and errors are shown before the window is refreshed.
  CloseAllWorkAreas(none);
  const std::string chosen = StructureTableChooserHook(static_cast<QWidget *>(this));
  model.ChooseTable(chosen, static_cast<QWidget *>(this));
  ShowError(static_cast<QWidget *>(this), true, false);
  ShowModel();
}

void TMRV8::Ed1Exit() {
  // Leaving the box again without an edit keeps the other inputs.
  if (showing_ || ToWin1252(Ed1->text()) == model.in.name) return;
  ReadInputs();
  model.NameExit();
  ShowModel();
}

void TMRV8::RbExit(int type) {
  ReadInputs();
  model.TypeChosen(type);
  ShowModel();
}

void TMRV8::Ed2Exit() {
  // ShowModel can disable this edit while it has the focus, which makes it report that editing has
  // finished. That is not user input and must not start another model step.
  if (showing_) return;
  ReadInputs();
  model.NumberExit();
  ShowModel();
}

void TMRV8::Ed3Exit() {
  if (showing_) return;
  ReadInputs();
  model.LengthExit();
  ShowModel();
}

void TMRV8::Bt2Click() {
  ReadInputs();
  const std::string chosen = StructureTableChooserHook(static_cast<QWidget *>(this));
  model.DefineReference(chosen, static_cast<QWidget *>(this));
  ShowModel();
}

void TMRV8::Bt3Click() {
  ReadInputs();
  model.AddOrChange();
  ShowModel();
  // After a field was added or changed the cursor returns to the name, ready for the next one,
  // provided names can be entered at all.
  if (Ed1->isEnabled()) Ed1->setFocus();
}

void TMRV8::Bt4Click() {
  ReadInputs();
  model.RemoveOrRestore();
  ShowModel();
}

void TMRV8::LBoxClick() {
  if (showing_) return;
  ReadInputs();
  // The signal carries no line number here, so all check marks are copied. The double bound covers
  // a list and a model of different length.
  for (int i = 0; i < model.Count() && i < LBox->count(); ++i)
    model.checked[static_cast<size_t>(i)] = LBox->item(i)->checkState() == Qt::Checked;
  model.LineClicked();
  ShowModel();
}

void TMRV8::BtGoClick() {
  if (!model.st.goEnabled) return;
  LBox->hide();
  SMemo->show();
  SMemo->raise();
  // With every button off, no second run and no other step can be started by a click while the
  // change is under way.
  for (QPushButton *b : {Bt1, Bt2, Bt3, Bt4, BtGo, BtExit}) b->setEnabled(false);
  // The window frees itself when closed, so it may be gone by the time the change returns. The log
  // callback and the code after the run both test this pointer before they touch a member.
  QPointer<TMRV8> self(this);
  StructureRun run;
  run.owner = static_cast<QWidget *>(this);
  run.log = [this, self](const std::string &line) {
    if (!self) return;
    memoLink_->AddLine(line);
    // repaint draws at once instead of waiting for the event loop, so the line appears while the
    // change is still running.
    SMemo->repaint();
  };
  ApplyStructureChange(model, run);
  if (!self) return;
  SMemo->hide();
  Close();
}

void TMRV8::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (Ed1->isEnabled()) Ed1->setFocus();
}

void TMRV8::FormClose(CloseAction &action) {
  (void)action;
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  // The areas were just closed, so the model's pointer would lead to a closed one.
  model.area = nullptr;
}

bool TMRV8::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  if (e->key() == Qt::Key_F8) {
    Bt1Click();
    // F8 works like Bt1 but also sets noApplId, and only if a table was really opened. The flag is
    // set after loading, so the states have to be worked out and shown once more.
    if (model.area) {
      model.noApplId = true;
      model.UpdateStates();
      ShowModel();
    }
    return true;
  }
  return false;
}

// Bt1Click and Bt2Click call the chooser hook without testing it, so this has to run before an
// editor is used.
void InstallStructureWindows() {
  StructureTableChooserHook = ChooseTableFile;
  StructureFieldPickerHook = PickReferenceFields;
}

// error ids: 52020201
bool RefusedWhileBaseOpen(QWidget *owner) {
  // An opened base would lose its tables under the tool.
  if (!BaseIsOpen()) return false;
  PushErr(52020201, 0, BaseAppId);
  ShowError(static_cast<QWidget *>(owner), true, false);
  return true;
}

// Opens the editor as a modal window, or shows an error and opens nothing while a base is open.
// The window frees itself on closing, so it is not deleted here. An empty tableFile starts the
// editor without a table, to be chosen with Bt1 or F8.
void ShowStructureEditor(QWidget *owner, const std::string &tableFile, const std::string &displayText) {
  if (RefusedWhileBaseOpen(owner)) return;
  auto *w = new TMRV8(owner);
  w->SetCloseAction(CloseAction::Free);
  if (!tableFile.empty()) w->LoadTable(tableFile, displayText);
  w->ShowModal();
}
