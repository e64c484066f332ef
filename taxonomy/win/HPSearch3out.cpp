// The search window's output side: the output and target controls, and the five outputs of a
// counted search behind SearchOutputHook.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "commands/HDBrowse.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDMemo.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "map/MapPlugin.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWChar2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWSMLB.h"
#include "support/win/HWpos.h"
#include "taxonomy/HPMain4.h"
#include "taxonomy/HPSearch3out.h"
#include "taxonomy/win/HPSearch3.h"

namespace {
// Listings as XML: one flag for the whole run, not stored.
bool XmlListings = false;
}  // namespace

// messages: 661, 663, 664, 665, 666, 667, 668, 708, 744, 746, 749, 761, 762, 763, 764, 769
void TMRV2XL::CreateOutputSide() {
  // The callbacks of both radio groups receive the clicked button's tag, which rb_VEClick and
  // rb_AUClick pass on as the output kind or the target. ShowOutputState compares the same tags
  // with out_ to decide which button is checked.
  MakeRadioGroup(GroupBox2,
                 {{"rb_VEEdit", &rb_VEEdit}, {"rb_VEList", &rb_VEList}, {"rb_VEBrow", &rb_VEBrow},
                  {"rb_VEForm", &rb_VEForm}, {"rb_VEAct", &rb_VEAct}},
                 outputButtons.data(), [this](int tag) { rb_VEClick(tag); });
  cb_VEForm = MakeControl<QComboBox>(GroupBox2, "cb_VEForm");
  cb_VEAction = MakeControl<QComboBox>(GroupBox2, "cb_VEAction");
  bt_VEForm = MakeControl<QPushButton>(GroupBox2, "bt_VEForm");
  cbRes = MakeControl<QComboBox>(GroupBox2, "cbRes");
  bt_VEList = MakeControl<QPushButton>(GroupBox2, "bt_VEList");
  bt_VEBrow = MakeControl<QPushButton>(GroupBox2, "bt_VEBrow");
  ListCB = MakeControl<QComboBox>(GroupBox2, "ListCB");
  bt_VEMap = MakeControl<QPushButton>(GroupBox2, "bt_VEMap");
  MakeRadioGroup(GroupBox3,
                 {{"rb_AUText", &rb_AUText}, {"rb_AURtf", &rb_AURtf}, {"rb_AUBs", &rb_AUBs}, {"rb_AUZW", &rb_AUZW}},
                 targetButtons.data(), [this](int tag) { rb_AUClick(tag); });
  e_AUText = MakeControl<QLineEdit>(GroupBox3, "e_AUText");
  e_AURtf = MakeControl<QLineEdit>(GroupBox3, "e_AURtf");
  bt_ztxt = MakeControl<QPushButton>(GroupBox3, "bt_ztxt");
  bt_zrtf = MakeControl<QPushButton>(GroupBox3, "bt_zrtf");
  cbANSI = MakeControl<QCheckBox>(GroupBox3, "cbANSI");
  cbXML = MakeControl<QCheckBox>(GroupBox3, "cbXML");
  for (QLineEdit *e : {e_AUText, e_AURtf}) e->setMaxLength(255);
  // QComboBox::activated fires for a user's choice only, not for setCurrentIndex. Code that picks
  // a line itself must therefore call the handler or update out_ on its own, as bt_VEMapClick and
  // FillProgramCombos do.
  connect(cb_VEForm, &QComboBox::activated, this, [this] { cb_VEFormChange(); });
  connect(cb_VEAction, &QComboBox::activated, this, [this] { cb_VEActionChange(); });
  // editingFinished comes when the edit is left or Enter is pressed, not on each keystroke, so
  // out_ can lag behind the text on screen. Handlers that go on to use or change the output state
  // call ReadTargetEdits first for that reason.
  connect(e_AUText, &QLineEdit::editingFinished, this, [this] { e_AUChange(stText); });
  connect(e_AURtf, &QLineEdit::editingFinished, this, [this] { e_AUChange(stRtf); });
  connect(cbANSI, &QCheckBox::clicked, this, [this] { cbANSIClick(); });
  connect(cbXML, &QCheckBox::clicked, this, [this] { cbXMLClick(); });
  connect(ListCB, &QComboBox::activated, this, [this](int line) { ListCBChange(line); });
  connect(cbRes, &QComboBox::activated, this, [this](int line) { cbResExit(line); });
  // The list and the browse button open the same picker, so both outputs share one field list.
  connect(bt_VEList, &QPushButton::clicked, this, [this] { bt_VEListClick(); });
  connect(bt_VEBrow, &QPushButton::clicked, this, [this] { bt_VEListClick(); });
  connect(bt_VEForm, &QPushButton::clicked, this, [this] { bt_VEFormClick(); });
  connect(bt_VEMap, &QPushButton::clicked, this, [this] { bt_VEMapClick(); });
  connect(bt_ztxt, &QPushButton::clicked, this, [this] { ZielAuswahl(stText); });
  connect(bt_zrtf, &QPushButton::clicked, this, [this] { ZielAuswahl(stRtf); });
  for (QPushButton *b : {bt_VEForm, bt_VEList, bt_VEBrow, bt_VEMap, bt_ztxt, bt_zrtf}) b->setAutoDefault(false);
}

// messages: 1555, 1556
void TMRV2XL::InitOutputSide() {
  const int outMessages[5] = {661, 744, 663, 665, 664};
  for (int i = 0; i < 5; ++i) SetText(outputButtons[static_cast<size_t>(i)], MsgText(outMessages[i]));
  const int targetMessages[4] = {666, 667, 668, 746};
  for (int i = 0; i < 4; ++i) SetText(targetButtons[static_cast<size_t>(i)], MsgText(targetMessages[i]));
  SetText(bt_VEMap, MsgText(708));
  for (QPushButton *b : {bt_VEList, bt_VEBrow, bt_VEForm, bt_ztxt, bt_zrtf}) SetText(b, "...");
  SetText(cbANSI, "ANSI");
  SetText(cbXML, "XML");
  // With a table at hand the edit button's caption names the form that will be used. This has to
  // follow the loop above, which gives the button its plain caption.
  if (area_) SetText(rb_VEEdit, EditOutputCaption(EditFormOfArea(area_), area_->fileName));
  bt_VEMap->hide();
  // The tag holds the line of the map profile in cb_VEForm; -1 means there is none, and
  // bt_VEMapClick then does nothing.
  SetTag(bt_VEMap, -1);
  out_->convertToAnsi = ConvertToANSI;
  cbANSI->setChecked(ConvertToANSI);
  out_->xml = XmlListings;
  out_->fileKind = XmlListings ? fkXml : fkText;
  cbXML->setChecked(XmlListings);
  for (int m : {762, 763, 764}) ListCB->addItem(FromWin1252(MsgText(m)));
  ListCB->addItem(FromWin1252(MsgText(761)));
  // The delimiter may be one of the fixed lines or any other character. In the second case the
  // last line's text is replaced by one that shows the character itself.
  const int line = ListDelimLine(ListDelim);
  if (line == kDelimOtherLine) ListCB->setItemText(kDelimOtherLine, FromWin1252(ListDelimOtherText(ListDelim)));
  ListCB->setCurrentIndex(line);
  for (const std::string &l : FormSizeLines(ScreenWidth(), ScreenHeight())) cbRes->addItem(FromWin1252(l));
  AlignFormSize();
  // The starting state is set in out_ first and then copied to the controls, so the radio buttons,
  // captions and enabled states agree from the start.
  SelectOutputKind(*out_, okEdit);
  ShowOutputState();
}

void TMRV2XL::AlignFormSize() {
  ChooseFormSizeClass(false, false);
  cbRes->setCurrentIndex(FormSizeLineOfClass(FormSize));
}

// Fills both program lists for the table. Line n of a combo box belongs to element n of
// profileSlots_ or actionSlots_, which in turn is an index into defs_->entries, so the lists must
// be filled in the same order and never sorted on their own. Without definitions or a table both
// stay empty.
void TMRV2XL::FillProgramCombos() {
  profileSlots_.clear();
  actionSlots_.clear();
  cb_VEForm->clear();
  cb_VEAction->clear();
  if (defs_ && area_) {
    const std::string table = BareTableName(area_->fileName);
    profileSlots_ = DefinitionLines(*defs_, dkProfile, table);
    actionSlots_ = DefinitionLines(*defs_, dkAction, table);
  }
  int mapLine = -1;
  for (size_t i = 0; i < profileSlots_.size(); ++i) {
    const std::string &caption = defs_->entries[static_cast<size_t>(profileSlots_[i])].caption;
    cb_VEForm->addItem(FromWin1252(caption));
    if (caption.find("/Map") != std::string::npos) mapLine = static_cast<int>(i);  // the last one wins
  }
  for (int slot : actionSlots_) cb_VEAction->addItem(FromWin1252(defs_->entries[static_cast<size_t>(slot)].caption));
  // A list with lines shows its first, chosen; one without goes with its button.
  cb_VEForm->setCurrentIndex(profileSlots_.empty() ? -1 : 0);
  cb_VEAction->setCurrentIndex(actionSlots_.empty() ? -1 : 0);
  // The first lines were chosen by code, which triggers no handler, so the state is brought up to
  // date here. An empty list gives line -1 and, for profiles, an empty caption.
  out_->profileLine = cb_VEForm->currentIndex();
  out_->profileCaption = out_->profileLine >= 0 ? ToWin1252(cb_VEForm->currentText()) : std::string();
  out_->actionLine = cb_VEAction->currentIndex();
  for (auto [button, list] : {std::pair{rb_VEForm, cb_VEForm}, std::pair{rb_VEAct, cb_VEAction}})
    if (list->count() == 0) {
      button->hide();
      list->hide();
    }
  // The map button needs a map window in the program, a map profile and the map of the user's data.
  std::string mapFile = UserDataDir + "/MRVMAP.MPT";
  const bool mapReady =
      MapPluginInstalled() && mapLine >= 0 && !UserDataDir.empty() && FileFound(mapFile, false, false);
  // The map button keeps the profile's line rather than its slot, because bt_VEMapClick selects it
  // in the combo box. With profiles "A", "B/Map" and "C" the tag becomes 1.
  SetTag(bt_VEMap, mapReady ? mapLine : -1);
  bt_VEMap->setVisible(mapReady);
}

// Copies what the user typed into the target edits into the state.
void TMRV2XL::ReadTargetEdits() {
  // While ShowOutputState writes the edits, one may still hold an old name, and reading it then
  // would overwrite the state. The null check covers calls made before the controls exist.
  if (syncing_ || !e_AUText) return;
  out_->textName = ToWin1252(e_AUText->text());
  out_->rtfName = ToWin1252(e_AURtf->text());
}

// Copies out_ to the controls, the opposite direction of ReadTargetEdits. syncing_ is set for the
// whole copy so that handlers set off by it do not write half-updated values back. A call before
// the controls exist does nothing.
void TMRV2XL::ShowOutputState() {
  if (!rb_VEEdit) return;
  syncing_ = true;
  for (QRadioButton *b : outputButtons) b->setChecked(Tag(b) == out_->kind);
  SetText(btAusgabe, MsgText(out_->kind == okAction ? 769 : 669));
  GroupBox3->setVisible(out_->targetBoxVisible);
  // While the target box is hidden no target button is checked, whatever out_->target still holds.
  for (QRadioButton *b : targetButtons) b->setChecked(out_->targetBoxVisible && Tag(b) == out_->target);
  bt_VEList->setEnabled(out_->listButtons);
  ListCB->setEnabled(out_->listButtons);
  bt_VEBrow->setEnabled(out_->browseButton);
  cbXML->setEnabled(out_->xmlEnabled);
  cbANSI->setEnabled(out_->ansiEnabled);
  rb_AURtf->setEnabled(out_->rtfEnabled);
  e_AURtf->setEnabled(out_->rtfEnabled);
  bt_zrtf->setEnabled(out_->rtfEnabled);
  SetText(rb_AUText, MsgText(out_->textCaption));
  SetText(rb_AURtf, MsgText(out_->rtfCaption));
  // The text is set only when it differs, because setText moves the cursor to the end and drops
  // the undo history even for an equal text.
  if (ToWin1252(e_AUText->text()) != out_->textName) e_AUText->setText(FromWin1252(out_->textName));
  if (ToWin1252(e_AURtf->text()) != out_->rtfName) e_AURtf->setText(FromWin1252(out_->rtfName));
  syncing_ = false;
}

// The typed names are saved before the kind changes; otherwise the next ShowOutputState would put
// the older names from out_ back into the edits. The other handlers of this side keep the same
// order: read the edits, change the state, update the window.
void TMRV2XL::rb_VEClick(int tag) {
  ReadTargetEdits();
  SelectOutputKind(*out_, tag);
  UpdateSearchState();
}

void TMRV2XL::rb_AUClick(int tag) {
  ReadTargetEdits();
  SelectTarget(*out_, tag);
  UpdateSearchState();
}

// Finishing a name also makes its file the target. If it is the target already, SelectTarget is
// not called again.
void TMRV2XL::e_AUChange(int tag) {
  if (syncing_) return;
  ReadTargetEdits();
  if (out_->target != tag) SelectTarget(*out_, tag);
  UpdateSearchState();
}

void TMRV2XL::cb_VEFormChange() {
  ReadTargetEdits();
  out_->profileLine = cb_VEForm->currentIndex();
  out_->profileCaption = out_->profileLine >= 0 ? ToWin1252(cb_VEForm->currentText()) : std::string();
  // Picking a profile also switches the output to profiles, so the user need not click the radio
  // button as well. cb_VEActionChange does the same for actions.
  if (out_->kind != okProfile) SelectOutputKind(*out_, okProfile);
  UpdateSearchState();
}

void TMRV2XL::cb_VEActionChange() {
  ReadTargetEdits();
  out_->actionLine = cb_VEAction->currentIndex();
  if (out_->kind != okAction) SelectOutputKind(*out_, okAction);
  UpdateSearchState();
}

void TMRV2XL::cbANSIClick() {
  ConvertToANSI = cbANSI->isChecked();
  UpdateSearchState();
}

void TMRV2XL::cbXMLClick() {
  ReadTargetEdits();
  XmlListings = cbXML->isChecked();
  SetXmlFlag(*out_, XmlListings);
  UpdateSearchState();
}

void TMRV2XL::ListCBChange(int line) {
  // Lines before kDelimOtherLine stand for fixed delimiters. Choosing one also gives the last line
  // its general caption back, since a character picked earlier no longer applies.
  if (line < kDelimOtherLine) {
    ListDelim = ListDelimOfLine(line);
    ListCB->setItemText(kDelimOtherLine, FromWin1252(MsgText(761)));
    return;
  }
  const int32_t code = PickCharCode(SystemFont, this);
  // ListDelim is a single byte, so only codes from 1 to 255 are taken. A result such as 0 leaves
  // the delimiter and the line's text as they were.
  if (code >= 1 && code <= 255) {
    ListDelim = static_cast<uint8_t>(code);
    ListCB->setItemText(kDelimOtherLine, FromWin1252(ListDelimOtherText(ListDelim)));
  }
  ListCB->setCurrentIndex(kDelimOtherLine);
}

// The picker's label stays empty: its message number is taken by an engine message.
void TMRV2XL::bt_VEListClick() {
  // The buffer is created at the first use and kept, so the picker gets the earlier choice again.
  // When the picker returns false the list is dropped and the count set to 0, so a null FieldList
  // always goes with a FieldCount of 0.
  if (!fieldList_) fieldList_ = std::make_unique<FieldListBuffer>();
  if (!ShowFieldPicker(area_, fieldCount_, *fieldList_, true, true, true, 0, 0, this)) {
    fieldList_.reset();
    fieldCount_ = 0;
  }
}

void TMRV2XL::bt_VEFormClick() {
  if (!area_) return;
  // The file mask starts with the first three letters of the table's name: for a table ADDRESS it
  // is "ADD*.frm". A shorter name is used whole. The same string brings back the chosen name.
  std::string name = FileNamePart(area_->fileName).substr(0, 3) + "*.frm", folder, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames, this,
                      kDefaultPickFile, false, false, nullptr) ||
      name.empty())
    return;
  const std::string chosen = folder + name;
  if (ChooseEditForm(area_, chosen)) SetText(rb_VEEdit, EditOutputCaption(chosen, area_->fileName));
}

void TMRV2XL::cbResExit(int line) {
  std::vector<std::string> lines;
  for (int i = 0; i < cbRes->count(); ++i) lines.push_back(ToWin1252(cbRes->itemText(i)));
  // FormSize is read from the line's text, with the present value handed in as well. The box is
  // then set from the result, so it shows the size that is really in force.
  FormSize = FormSizeOfLine(lines, line, FormSize);
  cbRes->setCurrentIndex(FormSizeLineOfClass(FormSize));
}

// Runs the map profile as if the user had made each choice by hand: profile output, map line,
// second target file, then Output. mapRequested_ is set after these choices and just before the
// start, and RunSearchOutput reads it once the program has ended.
void TMRV2XL::bt_VEMapClick() {
  const int line = Tag(bt_VEMap);
  if (line < 0 || line >= cb_VEForm->count()) return;
  rb_VEClick(okProfile);
  cb_VEForm->setCurrentIndex(line);
  cb_VEFormChange();
  rb_AUClick(stRtf);
  mapRequested_ = true;
  btAusgabeClick();
}

// messages: 1135
void TMRV2XL::ZielAuswahl(int tag) {
  ReadTargetEdits();
  // The file kind is clamped to 0 to 7 so that it cannot index outside the table of extensions.
  const std::string ext = SearchOutputExtensions[static_cast<size_t>(std::clamp(out_->fileKind, 0, 7))];
  // The text target gets XML or TXT depending on the XML switch; the other target gets the
  // extension of the current file kind.
  const std::string forced = tag == stText ? (out_->xml ? "XML" : "TXT") : ext;
  QFileDialog d(this, QString(), QDir::currentPath(), FromWin1252(MsgText(1135) + " (*." + ext + ")"));
  d.setObjectName(QStringLiteral("TargetSave"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontResolveSymlinks);
  // The dialog's overwrite question must see the name that will be written.
  d.setDefaultSuffix(QString::fromLatin1(forced.c_str()));
  d.selectFile(FromWin1252(tag == stText ? out_->textName : out_->rtfName));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  std::string name = ToWin1252(d.selectedFiles().first());
  if (name.empty()) return;
  const std::string chosen = name;
  // Example: with XML off, "list.abc" typed for the text target becomes a name ending in TXT. The
  // dialog asked about "list.abc" only, so an existing file under the new name needs its own
  // question. Names that differ just in upper and lower case count as the same.
  ForceExt(name, forced, 255);
  // A name typed with another extension was not the one the dialog asked about.
  if (std::string found = name; UpperCopy(name) != UpperCopy(chosen) && FileFound(found, false, false)) {
    // The answer starts as cancel, so nothing but an explicit overwrite lets the name through to
    // the state.
    uint8_t answer = kFileAnswerCancel;
    AskExistingFile(this, name, 0, answer, 0, nullptr);
    if (answer != kFileAnswerOverwrite) return;
  }
  (tag == stText ? out_->textName : out_->rtfName) = name;
  // Choosing a file also makes it the target, as typing a name does.
  SelectTarget(*out_, tag);
  UpdateSearchState();
}

void TMRV2XL::btAusgabeClick() {
  // Without an installed hook there is nothing to run, and a click during a count is ignored.
  if (!SearchOutputHook || counting_) return;
  // From the keyboard the edit may not have been left: its name still counts.
  ReadTargetEdits();
  if (auto *map = static_cast<QWidget *>(map_.Window())) map->hide();
  if (!searched_) {
    // The count that Output runs itself keeps the map button's request.
    const bool requested = mapRequested_;
    // The count may clear mapRequested_, so the value is saved around it. If searched_ is still
    // false afterwards, no output starts and the search window is shown again.
    BtSuchClick();
    mapRequested_ = requested;
    if (!searched_) {
      show();
      return;
    }
  }
  ReadTargetEdits();
  SearchOutputHook(this, area_, condition_);
}

// For use when a program has already freed the condition: the pointer is dropped here without
// freeing it a second time, and the search result that depended on it is reset.
void TMRV2XL::ConditionGone() {
  condition_ = nullptr;
  ResetSearchResult(true);
  UpdateSearchState();
}

// Goes from the chosen line to a slot and from the slot to the definition. With profileSlots_ {4,
// 9} and profileLine 1 the program is field1 of entry 9. Missing definitions or a line out of
// range give an empty string, which RunSearchOutput treats as a failed output.
std::string TMRV2XL::ProgramOfOutput() const {
  const bool profile = out_->kind == okProfile;
  const std::vector<int> &lines = profile ? profileSlots_ : actionSlots_;
  const int line = profile ? out_->profileLine : out_->actionLine;
  if (!defs_ || line < 0 || line >= static_cast<int>(lines.size())) return {};
  return TrimmedCopy(defs_->entries[static_cast<size_t>(lines[static_cast<size_t>(line)])].field1);
}

namespace {

// One row of an output-side box: the radio button, a control in the middle (which ends
// where the "..." button begins, or at the right edge) and the "..." button on the right.
struct OutputRow {
  QWidget *button, *middle, *dots;
};

void LayoutOutputRows(QWidget *box, const std::vector<OutputRow> &rows, int rowH) {
  const int left = 12, right = box->width() - 12;
  // Example for a box 400 wide with rowH 22: left is 12, right 388, mid 162 and small 40. The
  // radio button is 146 wide, a middle control next to a "..." button runs from 162 to 340, and
  // the button from 348 to 388. Rows start at y 22, 50, 78 and so on; the first rowH pixels stay
  // free for the box title.
  const int mid = left + (right - left) * 2 / 5, small = std::max(40, rowH + 14);
  int y = rowH;
  for (const OutputRow &r : rows) {
    auto place = [&](QWidget *c, int x, int wd) {
      // A null control leaves its place empty, and a very narrow box still gives each control 10
      // pixels.
      if (c) c->setGeometry(x, y, std::max(10, wd), rowH);
    };
    place(r.button, left, mid - left - 4);
    place(r.middle, mid, (r.dots ? right - small - 8 : right) - mid);
    place(r.dots, right - small, small);
    y += rowH + 6;
  }
}

}  // namespace

void TMRV2XL::LayoutOutputSide() {
  if (!rb_VEEdit) return;
  const int rowH = std::max(22, GroupBox2->height() / 9);
  LayoutOutputRows(GroupBox2,
                   {{rb_VEEdit, cbRes, bt_VEForm},
                    {rb_VEList, ListCB, bt_VEList},
                    {rb_VEBrow, bt_VEMap, bt_VEBrow},
                    {rb_VEForm, cb_VEForm, nullptr},
                    {rb_VEAct, cb_VEAction, nullptr}},
                   rowH);
  // Rows here are never higher than those of the first box, but keep the minimum of 22: a box 140
  // high gives 20, which is raised to 22.
  LayoutOutputRows(GroupBox3,
                   {{rb_AUText, e_AUText, bt_ztxt},
                    {rb_AURtf, e_AURtf, bt_zrtf},
                    {rb_AUBs, cbANSI, nullptr},
                    {rb_AUZW, cbXML, nullptr}},
                   std::max(22, std::min(rowH, GroupBox3->height() / 7)));
}

// ---------------------------------------------------------------- the outputs

namespace {

// Profiles and actions: the program with the found records, its progress in a small label
// window that the program reaches through MRVLABEL. True when the program failed.
// messages: 426, 652
bool RunOutputProgram(TMRV2XL *w, WorkArea *area, NExType *condition, const std::string &program,
                      const std::string &outputFile, OutputErrorWatch &watch) {
  // A table with record length 0 still gets one byte, so the interpreter receives a valid buffer
  // address.
  std::vector<uint8_t> record(static_cast<size_t>(std::max(area->recordLength, 1)));
  uint8_t *buffer = record.data();
  auto prog = std::make_unique<HProgram>();
  SetRunOptions(*prog, static_cast<uint8_t>(ProgramOutputFormat(w->OutputState())), ShowProfilError != 0);
  prog->ownerComponent = static_cast<QWidget *>(w);
  auto *label = new TSmLabel(w);
  label->SetCloseAction(CloseAction::Free);
  // The label frees itself when closed, which can happen while the program runs. The QPointer then
  // turns null, and the Close at the end is skipped.
  QPointer<TSmLabel> labelWindow(label);
  SetText(label->LabPrgName, program);
  label->show();
  // Without its progress label the program still runs: that failure fails nothing.
  const uint32_t pushes = ErrorPushCount();
  if (DefineSymbol(nullptr, "MRVLABEL", "I", 0, 0) != 0 ||
      AssignSymbol(nullptr, nullptr, false, IntStr(label->LabelRef()), "MRVLABEL") != 0) {
    ClearErrorStack();
    watch.Excuse(pushes);
  }
  std::string errorText;
  // The interpreter may change the area and filter pointers it is given, so it gets copies.
  // Comparing filter with condition afterwards shows whether the program replaced the filter.
  WorkArea *current = area;
  NExType *filter = condition;
  const uint8_t result = InterpretProgram(*prog, program, current, buffer, filter, outputFile, nullptr, errorText,
                                          false, false, false, false, true);
  // SFLT and CFLT free the filter they were handed, which is the window's condition.
  if (filter != condition) {
    // The filter left behind by the program belongs to this function and is freed here. The window
    // must then forget its own condition, which no longer exists.
    FreeCompiledExpr(filter);
    w->ConditionGone();
  }
  bool failed = false;
  if (result == 1) {
    failed = true;
    // The box is left out only if ShowProfilError is on and there is no error text. Once it was
    // shown the error stack is cleared, so the ShowError at the end of RunSearchOutput does not
    // report the same failure again.
    if (ShowProfilError == 0 || !errorText.empty()) {
      ShowMsgBox(MsgText(426) + " in " + MsgText(652) + " " + program, errorText, kMbOk,
                 reinterpret_cast<intptr_t>(static_cast<QWidget *>(w)));
      ClearErrorStack();
    }
  }
  if (FindSymbolSlot("MRVLABEL", nullptr)) DefineSymbol(nullptr, "MRVLABEL", "", 0, 0);
  if (labelWindow) labelWindow->Close();
  return failed;
}

// Runs one output from start to end with the search window hidden. The code has no early return
// after the hide, so the window is shown again after a failed output too.
void RunSearchOutput(TMRV2XL *w, WorkArea *area, NExType *condition) {
  if (!w || !area) return;
  SearchOutputState &s = w->OutputState();
  w->hide();
  const std::string outputFile = OutputFileName(s);
  // Screen and clipboard output go through a temporary file. It is emptied first so that an
  // earlier run's text cannot appear as this one's result.
  if (s.targetBoxVisible && (s.target == stScreen || s.target == stClipboard)) EmptyTemporaryTarget(outputFile);
  bool failed = false;
  {
    // The watch lives only for the output itself. Its verdict is taken before the block ends, so
    // errors pushed by the later steps do not count as a failed output.
    OutputErrorWatch watch;
    switch (s.kind) {
      case okEdit:
        ShowTableForm(area, 0, 0, "", condition, false, "", static_cast<QWidget *>(w), w->y(), w->x());
        // The table form can leave another form size behind, so the size box is aligned again.
        w->AlignFormSize();
        break;
      case okList:
        ListFoundRecords(area, w->FieldList(), w->FieldCount(), condition, outputFile, s.xml, static_cast<QWidget *>(w));
        break;
      case okBrowse: {
        BrowseOptions opt;
        opt.forExpr = condition;
        if (const FieldListBuffer *f = w->FieldList())
          for (uint16_t i = 0; i < w->FieldCount(); ++i) opt.items.push_back(f->names[i]);
        int32_t record = 0;
        BrowseRecords(area, static_cast<QWidget *>(w), record, opt);
        break;
      }
      case okProfile:
      case okAction: {
        const std::string program = w->ProgramOfOutput();
        failed = program.empty() || RunOutputProgram(w, area, condition, program, outputFile, watch);
        break;
      }
      default: break;
    }
    failed = failed || watch.ErrorsPushed();
  }
  bool mapShown = false;
  if (s.targetBoxVisible) {
    if (!failed && (s.target == stScreen || s.target == stClipboard))
      EditTextFile(outputFile, outputFile, false, static_cast<QWidget *>(w), s.target == stClipboard, false);
    AdvanceTempCount();
    // ShowWarningErrors is put back after the map step, so a change made there does not outlast
    // it.
    const int32_t warnings = ShowWarningErrors;
    if (MapOutputReady(s, outputFile, failed, w->MapRequested())) {
      w->ClearMapRequest();
      mapShown = w->MapLink().ShowPoints(outputFile, static_cast<QWidget *>(w), ScreenWidth(), ScreenHeight());
    }
    ShowWarningErrors = warnings;
    // The temporary names in the state move on only after the map has read outputFile, which is a
    // copy of the name used in this run. ShowOutputState below then brings the new names into the
    // edits.
    RenameTemporaryTargets(s);
  }
  ShowError(static_cast<QWidget *>(w), true, false);
  w->show();
  w->ShowOutputState();
  // The map with the finds comes to the front, not behind the window that asked for it.
  if (auto *map = static_cast<QWidget *>(w->MapLink().Window()); map && mapShown) {
    map->raise();
    map->activateWindow();
  }
}

}  // namespace

// Until this has been called SearchOutputHook may be empty, and btAusgabeClick then returns at
// once.
void InstallSearchOutput() { SearchOutputHook = RunSearchOutput; }
