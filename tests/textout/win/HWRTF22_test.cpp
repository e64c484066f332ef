// The style-sheet editor through its controls (offscreen), with scripted answers for the
// request box, the file selection, the option boxes, the font and the save dialogs.
#include "textout/win/HWRTF22.h"
#include "textout/win/HWRTFS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "../../support/win/win_drive.h"
#include "../../support/win/win_test_util.h"
#include "../textout_test_util.h"
#include "engine/HDUSE_testutil.h"  // RunProgram: a program with an argument list, no shell
#include "platform/qt/VxColorGrid.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HWpos.h"
#include "textout/RTFEdit.h"
#include "textout/WDM20W2.h"

using namespace textout_test;
using wintest::ModalAnswer;

namespace {

// Scripted answers (the hooks are plain function pointers).
int32_t requestAnswer = kReqCancel;
// Counts the questions, so that a test can also prove that none was asked.
int requestsAsked = 0;
std::string requestText;
// Answers at once with requestAnswer and keeps the text for the test. The mask check requires
// every question to offer Yes, No and Cancel; the last parameter stays as the caller set it.
void ScriptedRequest(WindowHandle, const std::string &, const std::string &text, int32_t mask, int32_t &answer,
                     int32_t &) {
  ++requestsAsked;
  requestText = text;
  EXPECT_EQ(mask, kReqYes | kReqNo | kReqCancel);
  answer = requestAnswer;
}

std::string fileToSelect;
std::string selectMask, selectPickList;
// An empty fileToSelect stands for a cancelled selection, since the result is false then. Mask and
// pick list are kept so that a test can check what the editor asked for.
bool ScriptedSelect(const std::string &mask, const std::string &pickList, std::string &chosen, WindowHandle) {
  selectMask = mask;
  selectPickList = pickList;
  chosen = fileToSelect;
  return !chosen.empty();
}

std::string saveAs;
std::string saveFilter;
// Returns false for an empty saveAs, which acts as a cancelled save dialog.
bool ScriptedSaveName(QWidget *, const std::string &filter, std::string &name) {
  saveFilter = filter;
  name = saveAs;
  return !saveAs.empty();
}

bool ScriptedFont(QWidget *, std::string &name) {
  name = "Garamond";
  return true;
}

// The box to answer with, and below it the one the editor had preset, saved before the answer
// overwrites it.
int32_t familyBox = 2;
int32_t familyPreset = 0;
bool ScriptedBoxes(int32_t caption, const std::vector<int32_t> &boxes, int32_t &checked, WindowHandle) {
  EXPECT_EQ(caption, 1688);
  EXPECT_EQ(boxes, (std::vector<int32_t>{1760, 1761, 1762, 1763}));
  familyPreset = checked;
  checked = familyBox;
  return true;
}

// Converts to Windows-1252 so that list entries can be compared with the display lines of the
// sheet as plain strings.
std::string Item(QComboBox *c) { return ToWin1252(c->currentText()); }

struct Editor : TempDirTest {
  // A QPointer becomes null when its widget is destroyed, and deleting null does nothing, so
  // TearDown works whether or not an editor is still there.
  QPointer<TRTFFmt2> ed;
  void SetUp() override {
    TempDirTest::SetUp();
    // The messages must be loaded before an editor is built: DefaultSheetFonts takes the name of
    // the first font from them.
    ASSERT_EQ(LoadMessageFile("VENDRIX2", kMessagesReset, 'E'), 0);
    requestAnswer = kReqCancel;
    requestsAsked = 0;
    // These two hooks are scripted for every test. The font, file and option box hooks are set by
    // the tests that need them, and TearDown resets all five.
    ShowRequestHook_Set(ScriptedRequest);
    SheetSaveNameHook_Set(ScriptedSaveName);
    saveAs.clear();
    fileToSelect.clear();
  }
  void TearDown() override {
    // The editor goes first, while the hooks, the message table and the error stack still exist.
    delete ed.data();
    ShowRequestHook_Set(nullptr);
    SheetOptionBoxesHook_Set(nullptr);
    SheetSelectFileHook_Set(nullptr);
    SheetFontDialogHook_Set(nullptr);
    SheetSaveNameHook_Set(nullptr);
    ClearMessageTable();
    TempDirTest::TearDown();
  }
  // A prepared editor shown without a modal loop.
  void Open() {
    ed = new TRTFFmt2(nullptr);
    ed->PrepareEditor();
    ed->show();
  }
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
  // emitted by hand to run the editor's handler.
  void Choose(QComboBox *c, int i) {
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // The answer is set up before the click because BtNewF opens TRTFSub as a modal dialog, and
  // click returns only after it has closed. Done then shows that the dialog did appear.
  void NewFormat(bool paragraph, const std::string &name) {
    ModalAnswer a("TRTFSub", [&](QWidget *w) {
      auto *d = static_cast<TRTFSub *>(w);
      (paragraph ? static_cast<QAbstractButton *>(d->rbAbsatz) : d->rbZeichen)->setChecked(true);
      SetText(d->Edit1, name);
      d->Button1->click();
    });
    ed->BtNewF->click();
    EXPECT_TRUE(a.Done());
  }
  // isVisibleTo asks whether the widget would show if the editor did, so the result does not
  // depend on the state of the window itself.
  bool Shown(QWidget *w) { return w->isVisibleTo(ed); }
};

// The new sheet holds two formats with the character format first, so that one is shown. Its line
// is made of z, the number in three places, a blank and the name.
TEST_F(Editor, FreshEditorShowsTheCharacterFormat) {
  Open();
  EXPECT_EQ(ed->Caption().rfind("Create RTF Style Sheets 2.6", 0), 0u);
  EXPECT_EQ(GetText(ed->LbFileName), "(new format)");
  ASSERT_EQ(ed->CB5->count(), 2);
  EXPECT_EQ(Item(ed->CB5), "z  1 Default Paragraph Font");
  EXPECT_TRUE(Shown(ed->GroupBox4));
  EXPECT_FALSE(Shown(ed->GroupBox3));
  EXPECT_FALSE(Shown(ed->GroupBox5));
  EXPECT_FALSE(ed->BtSave->isEnabled());
  EXPECT_FALSE(ed->BtSaveAs->isEnabled());
  EXPECT_EQ(Item(ed->CB3), "Times New Roman");
  EXPECT_EQ(Item(ed->CB4), "1031 Deutsch");
  EXPECT_EQ(Item(ed->CB7), "DIN A4 210x297mm");
  EXPECT_EQ(GetText(ed->TML), "25");
  EXPECT_EQ(GetText(ed->TMU), "20");
  // The standard entry and the four named fonts of DefaultSheetFonts.
  EXPECT_EQ(ed->CB33->count(), 5);

  Choose(ed->CB5, 1);
  EXPECT_EQ(Item(ed->CB5), "a  1 Normal");
  EXPECT_TRUE(Shown(ed->GroupBox3));
  EXPECT_TRUE(Shown(ed->GroupBox5));
  EXPECT_TRUE(Shown(ed->GroupBox4));
  EXPECT_EQ(GetText(ed->TE7), "Normal");
  EXPECT_TRUE(ed->RB12->isChecked());
  EXPECT_TRUE(ed->CH27->isChecked());
  // the standard entry as font hides size, emphasis and colour
  EXPECT_FALSE(Shown(ed->TE34));
  EXPECT_FALSE(Shown(ed->TF45));
  // Index 2 is font 3, Arial; with a named font the size and colour fields come back.
  Choose(ed->CB33, 2);
  EXPECT_TRUE(Shown(ed->TE34));
  EXPECT_TRUE(Shown(ed->TF45));
  EXPECT_TRUE(ed->Dirty);
}

// Normal already has number 1, so 15 new formats reach 16. With the character format that makes 17
// entries, and the next request adds nothing.
TEST_F(Editor, NewParagraphFormatsUpToSixteen) {
  Open();
  NewFormat(true, "Heading");
  EXPECT_EQ(ed->CB5->count(), 3);
  EXPECT_EQ(Item(ed->CB5), "a  2 Heading");
  EXPECT_EQ(GetText(ed->TE8), "2");
  EXPECT_EQ(GetText(ed->TE9), "1");
  EXPECT_TRUE(Shown(ed->GroupBox3));
  EXPECT_TRUE(ed->BtSave->isEnabled());
  for (int n = 3; n <= 16; ++n) NewFormat(true, "P" + std::to_string(n));
  EXPECT_EQ(Item(ed->CB5), "a 16 P16");
  EXPECT_EQ(ed->CB5->count(), 17);
  NewFormat(true, "P17");
  EXPECT_EQ(ed->CB5->count(), 17);
  EXPECT_EQ(ed->Sheet.highestParagraph, 16);
}

// Twenty new formats follow the default one up to number 21. The list then has 22 entries, Normal
// included, and one more request changes nothing.
TEST_F(Editor, NewCharacterFormatsStopAtTheLastSlot) {
  Open();
  for (int n = 2; n <= 21; ++n) NewFormat(false, "C" + std::to_string(n));
  EXPECT_EQ(Item(ed->CB5), "z 21 C21");
  NewFormat(false, "C22");
  EXPECT_EQ(ed->CB5->count(), 22);
  EXPECT_EQ(ed->Sheet.highestCharacter, 21);
  // every one of them has a .WDM slot
  EXPECT_EQ(CheckStyleSheet(ed->Sheet), 0);
}

// The presets of the dialog are checked on the way; leaving through Button2 must keep both the
// list and the Dirty flag as they were.
TEST_F(Editor, CancelledNewFormatAddsNothing) {
  Open();
  ModalAnswer a("TRTFSub", [](QWidget *w) {
    auto *d = static_cast<TRTFSub *>(w);
    EXPECT_EQ(GetText(d->Edit1), MsgText(1758));
    EXPECT_TRUE(d->rbAbsatz->isChecked());
    d->Button2->click();
  });
  ed->BtNewF->click();
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(ed->CB5->count(), 2);
  EXPECT_FALSE(ed->Dirty);
}

// Work has to follow the boxes exactly, because ParagraphWords looks at lines before frame: a
// lines flag left at 1 would suppress the frame in the output.
TEST_F(Editor, FrameUnchecksLinesAndClearsTheSides) {
  Open();
  Choose(ed->CB5, 1);
  EXPECT_FALSE(ed->cbll->isEnabled());
  EXPECT_FALSE(ed->TeAb->isEnabled());
  ed->cblines->click();
  EXPECT_TRUE(ed->cbll->isEnabled());
  EXPECT_TRUE(ed->TeAb->isEnabled());
  ed->cbll->click();
  ed->cblu->click();
  EXPECT_TRUE(ed->Work.lineLeft);
  ed->cbBox->click();
  EXPECT_FALSE(ed->cblines->isChecked());
  EXPECT_TRUE(ed->cbBox->isChecked());
  for (QCheckBox *b : {ed->cbll, ed->cblr, ed->cblo, ed->cblu}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->isChecked());
  }
  // TeAb serves a frame as well as lines, so it stays enabled while the side boxes go off.
  EXPECT_TRUE(ed->TeAb->isEnabled());
  EXPECT_EQ(ed->Work.lines, 0);
  EXPECT_EQ(ed->Work.frame, 1);
  // The flags are unsigned, so a sum of 0 means that both are off.
  EXPECT_EQ(ed->Work.lineLeft + ed->Work.lineBottom, 0);
}

TEST_F(Editor, ExactSpacingShowsTwelveAndRefusesHundred) {
  Open();
  Choose(ed->CB5, 1);
  EXPECT_FALSE(ed->ZEdit->isEnabled());
  ed->RBZ4->click();
  EXPECT_TRUE(ed->ZEdit->isEnabled());
  EXPECT_EQ(GetText(ed->ZEdit), "12");
  EXPECT_TRUE(ed->Dirty);
  // Setting the text does not end an entry, so editingFinished is emitted by hand. 100 is refused
  // and the field goes back to 12.
  SetText(ed->ZEdit, "100");
  emit ed->ZEdit->editingFinished();
  EXPECT_EQ(GetText(ed->ZEdit), "12");
  SetText(ed->ZEdit, "14.5");
  emit ed->ZEdit->editingFinished();
  EXPECT_EQ(ed->Work.exactSpacing, 14.5);
  // Leaving exact spacing empties and disables the field; 2 is the kind that ParagraphWords writes
  // as \sl360.
  ed->RBZ2->click();
  EXPECT_FALSE(ed->ZEdit->isEnabled());
  EXPECT_EQ(GetText(ed->ZEdit), "");
  EXPECT_EQ(ed->Work.lineSpacing, 2);
}

TEST_F(Editor, StandardFontMarksTheSheetChanged) {
  Open();
  // Fonts are numbered from 1 while the list counts from 0, so index 3 is font 4.
  Choose(ed->CB3, 3);
  EXPECT_EQ(ed->Sheet.standardFont, 4);
  EXPECT_TRUE(ed->Dirty);
  EXPECT_TRUE(ed->BtSave->isEnabled());
}

TEST_F(Editor, FieldsGoIntoTheFormat) {
  Open();
  Choose(ed->CB5, 1);
  QTest::keyClicks(ed->TE7, " Text");
  EXPECT_EQ(Item(ed->CB5), "a  1 Normal Text");
  ed->RB15->click();
  // A decimal comma is accepted in a single number and gives 12.5, whereas in the tab list below
  // the comma separates the stops 2 and 4.5.
  SetText(ed->TE18, "12,5");
  emit ed->TE18->editingFinished();
  QTest::keyClicks(ed->TE23, "2,4.5");
  ed->CH28->click();
  Choose(ed->CB30, 3);
  Choose(ed->CB33, 1);
  SetText(ed->TE34, "11");
  emit ed->TE34->editingFinished();
  ed->CH35->click();
  // Small capitals and capitals exclude each other, as do the two underlines: the later click wins
  // and clears the earlier choice.
  ed->CH37->click();
  ed->CH38->click();
  ed->ch40->click();
  ed->ch41->click();
  QTest::mouseClick(ed->TF45, Qt::LeftButton, {}, ed->TF45->CellRect(9).center());
  const StyleFormat &f = ed->Work;
  EXPECT_EQ(f.name, "Normal Text");
  EXPECT_TRUE(f.alignJustify && !f.alignLeft);
  EXPECT_EQ(f.indentLeft, 12.5);
  EXPECT_EQ(f.tabsLeft, "2,4.5");
  EXPECT_EQ(f.keepNext, 1);
  EXPECT_EQ(f.language, 3);
  EXPECT_EQ(f.font, 2);
  EXPECT_EQ(f.fontSize, 11);
  EXPECT_EQ(f.bold, 1);
  EXPECT_TRUE(f.caps && !f.smallCaps);
  EXPECT_FALSE(ed->CH37->isChecked());
  EXPECT_TRUE(f.doubleUnderline && !f.underline);
  EXPECT_EQ(f.colour, 9);
  // switching formats keeps the edits
  Choose(ed->CB5, 0);
  // The edits live in Work until another format is chosen; only then does the sheet have them, and
  // the fields are filled from there on return.
  Choose(ed->CB5, 1);
  EXPECT_EQ(ed->Sheet.formats[1].fontSize, 11);
  EXPECT_EQ(GetText(ed->TE34), "11");
  EXPECT_EQ(ed->TF45->ForegroundIndex(), 9);
}

TEST_F(Editor, NewFontAsksForTheFamily) {
  Open();
  SheetFontDialogHook_Set(ScriptedFont);
  ed->Button1->click();  // the headless option boxes cancel
  EXPECT_EQ(ed->Sheet.fonts.size(), 5u);
  EXPECT_FALSE(ed->Dirty);
  SheetOptionBoxesHook_Set(ScriptedBoxes);
  ed->Button1->click();
  // The editor presets box 1; the scripted answer 2 becomes fswiss through FontFamilyOfBox.
  EXPECT_EQ(familyPreset, 1);
  ASSERT_EQ(ed->Sheet.fonts.size(), 6u);
  EXPECT_EQ(ed->Sheet.fonts[5].name, "Garamond");
  EXPECT_EQ(ed->Sheet.fonts[5].family, "fswiss");
  EXPECT_EQ(ed->CB33->count(), 6);
  EXPECT_TRUE(ed->Dirty);
}

// Enter in a field of the editor ends the entry and opens nothing: no font, format, file or
// save dialog and no question, whether the field is an edit or a list chosen by Return.
int dialogsAsked = 0;
// Each of these counting hooks notes the call and then answers as a cancel, so no dialog can
// change the sheet during the test.
bool CountedFont(QWidget *, std::string &) { return ++dialogsAsked, false; }
bool CountedBoxes(int32_t, const std::vector<int32_t> &, int32_t &, WindowHandle) { return ++dialogsAsked, false; }
bool CountedSelect(const std::string &, const std::string &, std::string &, WindowHandle) { return ++dialogsAsked, false; }
bool CountedSaveName(QWidget *, const std::string &, std::string &) { return ++dialogsAsked, false; }
void CountedRequest(WindowHandle, const std::string &, const std::string &, int32_t, int32_t &answer, int32_t &) {
  ++dialogsAsked;
  answer = kReqCancel;
}

TEST_F(Editor, EnterInAFieldOpensNothing) {
  Open();
  SheetFontDialogHook_Set(CountedFont);
  SheetOptionBoxesHook_Set(CountedBoxes);
  SheetSelectFileHook_Set(CountedSelect);
  SheetSaveNameHook_Set(CountedSaveName);
  ShowRequestHook_Set(CountedRequest);
  wintest::DriveWindow d(ed);
  int fields = 0;
  for (QLineEdit *e : ed->findChildren<QLineEdit *>()) {
    // Skips fields a user cannot type in, and the edit inside a combo box, since the lists have
    // their own loop below.
    if (!e->isVisible() || !e->isEnabled() || e->isReadOnly() || qobject_cast<QComboBox *>(e->parentWidget())) continue;
    SCOPED_TRACE(e->objectName().toStdString());
    ++fields;
    dialogsAsked = 0;
    ASSERT_TRUE(wintest::DriveWindow::Click(e));
    // TE2 gets a word; the others get 2, which number fields accept too.
    ASSERT_TRUE(d.Type(e->objectName() == QLatin1String("TE2") ? QStringLiteral("note") : QStringLiteral("2")));
    ASSERT_TRUE(d.Key(Qt::Key_Return));  // a dialog it opened would have run inside the key
    EXPECT_EQ(dialogsAsked, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ed->isVisible());
  }
  EXPECT_GE(fields, 8);  // the document's and the shown format's fields
  for (QComboBox *c : ed->findChildren<QComboBox *>()) {
    if (!c->isVisible() || !c->isEnabled() || c->count() < 2) continue;
    SCOPED_TRACE(c->objectName().toStdString());
    dialogsAsked = 0;
    ASSERT_TRUE(wintest::DriveWindow::Click(c));
    // The list opens and closes through events, so each state is awaited before keys are sent or
    // results checked.
    ASSERT_TRUE(wintest::WaitUntil([&] { return c->view()->isVisible(); }, wintest::kStateMs));
    // The open list takes the keys sent to the window.
    ASSERT_TRUE(d.Key(Qt::Key_Down) && d.Key(Qt::Key_Return));
    ASSERT_TRUE(wintest::WaitUntil([&] { return !c->view()->isVisible(); }, wintest::kStateMs));
    EXPECT_EQ(dialogsAsked, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // In a QDialog, Enter presses the default button, and push buttons there are auto-default unless
  // told otherwise. A single one left that way could react to Enter in a field.
  for (QPushButton *b : ed->findChildren<QPushButton *>()) {
    EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
  }
}

// Quit and the close box both ask; Cancel keeps the window, No closes it.
TEST_F(Editor, ChangedFormatAsksAtQuit) {
  SheetSelectFileHook_Set(ScriptedSelect);
  // Not made by Open, because this test runs the modal loop itself; ed stays null and TearDown has
  // nothing to delete.
  auto *e = new TRTFFmt2(nullptr);
  QPointer<TRTFFmt2> alive(e);
  bool checked = false;
  // These steps run inside ShowStyleSheetEditor below, once the window is up; checked proves that
  // they were reached.
  ModalAnswer a("TRTFFmt2", [&](QWidget *w) {
    auto *f = static_cast<TRTFFmt2 *>(w);
    QTest::keyClicks(f->TE7, "x");
    requestAnswer = kReqCancel;
    f->BtQuit->click();
    EXPECT_EQ(requestsAsked, 1);
    EXPECT_EQ(requestText, "The file (new format) has been changed. Save it?");
    EXPECT_TRUE(f->isVisible());
    f->close();
    EXPECT_EQ(requestsAsked, 2);
    EXPECT_TRUE(f->isVisible());
    f->BtLoad->click();  // Load asks too; Cancel leaves the sheet alone
    EXPECT_EQ(requestsAsked, 3);
    EXPECT_EQ(GetText(f->TE7), "Default Paragraph Fontx");
    // The fourth question is answered No, which closes the window and so ends the modal loop.
    requestAnswer = kReqNo;
    checked = true;
    f->BtQuit->click();
  });
  EXPECT_EQ(e->ShowStyleSheetEditor(), mrOk);
  EXPECT_TRUE(checked);
  EXPECT_EQ(requestsAsked, 4);
  EXPECT_TRUE(alive.isNull());  // freed on close
}

TEST_F(Editor, CloseBoxOnAnUnchangedSheetClosesAtOnce) {
  auto *e = new TRTFFmt2(nullptr);
  QPointer<TRTFFmt2> alive(e);
  ModalAnswer a("TRTFFmt2", [&](QWidget *w) { w->close(); });
  e->ShowStyleSheetEditor();
  EXPECT_EQ(requestsAsked, 0);
  EXPECT_TRUE(alive.isNull());
}

TEST_F(Editor, FolderWithOnlyAnOlderDescriptionLoadsIt) {
  std::filesystem::copy_file(std::string(VX_FIXTURES) + "/textout/OLD.FD", Path("OLD.FD"));
  SheetSelectFileHook_Set(ScriptedSelect);
  fileToSelect = Path("OLD.FD");
  Open();
  ed->BtLoad->click();
  EXPECT_EQ(selectMask, "*.FDN *.FD");
  EXPECT_EQ(selectPickList, "HWRTF.PCK");
  EXPECT_EQ(GetText(ed->LbFileName), Path("OLD.FD"));
  // Document language 4 is 2057, in agreement with DocumentLanguageCode.
  EXPECT_EQ(ed->Sheet.language, 4);
  EXPECT_EQ(Item(ed->CB4), "2057 English (GB)");
  EXPECT_GE(ed->CB5->count(), 2);
  EXPECT_EQ(Item(ed->CB5), ed->Sheet.displayLines[0]);
  // ReadStyleSheetFd sets neither margins nor page format, so these keep the values the sheet had
  // before the load.
  EXPECT_EQ(GetText(ed->TML), "25");
  EXPECT_EQ(GetText(ed->TMR), "20");
  EXPECT_EQ(Item(ed->CB7), "DIN A4 210x297mm");
  EXPECT_FALSE(ed->Dirty);
  // a file that is no description leaves a new sheet
  WriteAll(Path("BAD.FD"), "Language: x\r\n");
  // The first value must be a number, so x makes the reader fail, and the editor shows a new sheet
  // instead of a half-read one.
  fileToSelect = Path("BAD.FD");
  ed->BtLoad->click();
  EXPECT_EQ(GetText(ed->LbFileName), "(new format)");
  EXPECT_EQ(ed->CB5->count(), 2);
}

// Save as works on the .FDN name; the three files are the writer's for the same sheet.
TEST_F(Editor, SavedFilesAreTheWritersAndConvertForLibreOffice) {
  Open();
  NewFormat(false, "Strong");
  // Strong is the format being edited here, so font and bold go into it; RB14 then centres Normal.
  Choose(ed->CB33, 2);
  ed->CH35->click();
  Choose(ed->CB5, 1);
  ed->RB14->click();
  saveAs = Path("MINE.FD");  // as a user might type it
  ed->BtSaveAs->click();
  EXPECT_EQ(saveFilter, MsgText(1697) + " (*.FDN)");
  EXPECT_EQ(GetText(ed->LbFileName), Path("MINE.FDN"));
  EXPECT_FALSE(ed->Dirty);
  EXPECT_FALSE(ed->BtSave->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(Path("MINE.FD")));
  const StyleSheet saved = ed->Sheet;
  // The reference has another name, which .FCH and .WDM do not contain, so those are compared byte
  // for byte. An .FDN without a comment starts with its file name, hence the lines built for
  // MINE.FDN below.
  ASSERT_EQ(WriteStyleSheetFiles(saved, Path("REF.FDN"), true), 0);
  EXPECT_EQ(ReadAll(Path("MINE.FCH")), ReadAll(Path("REF.FCH")));
  EXPECT_EQ(ReadAll(Path("MINE.WDM")), ReadAll(Path("REF.WDM")));
  std::string fdn;
  for (const std::string &l : FdnLines(saved, "MINE.FDN")) fdn += l + "\r\n";
  EXPECT_EQ(ReadAll(Path("MINE.FDN")), fdn);
  StyleSheet back;
  ASSERT_EQ(ReadStyleSheetFdn(back, Path("MINE.FDN"), true), 0);
  // Compared through the .WDM lines, which go by slot, because reading back puts Normal ahead of
  // the character formats in the list.
  EXPECT_EQ(WdmLines(back), WdmLines(saved));

  // Save without asking writes the same name again
  saveAs.clear();
  // With saveAs empty a save dialog would count as cancelled, so a cleared Dirty flag shows that
  // BtSave used the name it already had.
  QTest::keyClicks(ed->TE7, "!");
  ed->BtSave->click();
  EXPECT_FALSE(ed->Dirty);

  WriteAll(Path("SRC.TXT"), "Centred \x17strong\x17 text|01|1\r\n");
  ASSERT_EQ(ConvertTextFile(Path("SRC.TXT"), Path("OUT.RTF"), Path("MINE"), kConvertRtf, 1, nullptr, true, true), 0);
  std::string out;
  // The command builtin exists only in a shell, so this check needs sh. The file comparisons above
  // have run even when the test is skipped here.
  if (tabletest::RunProgram({"sh", "-c", "command -v soffice >/dev/null"}, out) != 0)
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  // A profile inside the scratch folder keeps the run apart from the user's own LibreOffice
  // settings and is removed with the folder.
  ASSERT_EQ(tabletest::RunProgram({"soffice", "-env:UserInstallation=file://" + dir + "profile", "--headless",
                                   "--convert-to", "txt", "--outdir", dir + "lo", Path("OUT.RTF")},
                                  out),
            0)
      << out;
  std::string text = ReadAll(Path("lo/OUT.txt"));
  // The exported text may begin with a UTF-8 byte order mark, which is no part of the content.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  EXPECT_EQ(text, "Centred strong text\n");
}

// Sets up a paragraph with font, border, exact spacing and tabs for a picture; it has no
// expectations of its own.
TEST_F(Editor, ScreenshotWithAFormatLoaded) {
  Open();
  Choose(ed->CB5, 1);
  Choose(ed->CB33, 2);
  ed->cblines->click();
  ed->cbll->click();
  ed->RBZ4->click();
  QTest::keyClicks(ed->TE23, "2,4.5");
  wintest::SaveShot(ed, "TRTFFmt2");
}

}  // namespace
