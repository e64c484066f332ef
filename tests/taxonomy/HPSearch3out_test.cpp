// The output side of the search window without its window: the decision table of outputs,
// targets and profile captions, the temporary names, the map window's size and the
// form-size list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/HDSettings.h"
#include "forms/HDFrRW2.h"
#include "platform/os/oschange.h"
#include "support/hserr2.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "taxonomy/HPSearch3out.h"
#include "tests/engine/HDUSE_testutil.h"

namespace {

namespace fs = std::filesystem;

class SearchOutput : public tabletest::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    savedName_ = TempFileName;
    savedCount_ = TempFileCount;
    TempFileName = "$temp";
    TempFileCount = 3;
  }
  void TearDown() override {
    TempFileName = savedName_;
    TempFileCount = savedCount_;
    TableTest::TearDown();
  }
  std::string savedName_;
  uint8_t savedCount_ = 0;
};

TEST_F(SearchOutput, DecisionTable) {
  struct Case {
    // in: output, target clicked (-1 none), profile caption, XML flag, the two names
    int kind, target;
    const char *caption;
    bool xml;
    const char *textName, *rtfName;
    // out
    bool rtfEnabled, ansiEnabled, xmlEnabled;
    int rtfCaption, textCaption, fileKind, finalTarget;
    const char *rtfAfter, *textAfter, *handed;
    int format;
  } cases[] = {
      {okProfile, stText, "Species list (RTF)", false, "$temp3.TXT", "$temp3.TXT", true, false, false, 667, 666, fkRtf,
       stRtf, "$temp3.RTF", "$temp3.TXT", "$temp3.ASC", 2},
      {okProfile, stText, "Finds HTML /Map", false, "$temp3.TXT", "$temp3.RTF", true, false, false, 748, 666, fkPoints,
       stRtf, "$temp3.PTM", "$temp3.TXT", "$temp3.PTM", 2},
      {okProfile, stText, "Report HTML", false, "$temp3.TXT", "$temp3.RTF", true, false, false, 743, 666, fkHtml,
       stText, "$temp3.HTM", "$temp3.TXT", "$temp3.TXT", 5},
      {okProfile, stText, "Localities (LOC)", false, "a.TXT", "b.RTF", true, false, false, 745, 666, fkLoc, stRtf,
       "b.LOC", "a.TXT", "b.LOC", 2},
      {okProfile, stText, "Chart of ages", false, "a.TXT", "b", true, false, false, 747, 666, fkChart, stRtf, "b.MVQ",
       "a.TXT", "b.MVQ", 2},
      {okProfile, stText, "Ages MVQ", false, "a.TXT", "b.RTF", true, false, false, 747, 666, fkChart, stRtf, "b.MVQ",
       "a.TXT", "b.MVQ", 2},
      {okProfile, stText, "Section PSC", false, "a.TXT", "b.RTF", true, false, false, 1390, 666, fkPsc, stRtf, "b.PSC",
       "a.TXT", "b.PSC", 2},
      {okProfile, stText, "Occurrences", false, "a.TXT", "b.TXT", true, true, false, 667, 666, fkRtf, stText, "b.RTF",
       "a.TXT", "a.TXT", 5},
      {okProfile, stScreen, "Occurrences", false, "a.TXT", "", true, true, false, 667, 666, fkRtf, stScreen, "$temp3.RTF",
       "a.TXT", "$temp3.TXT", 5},
      // Clicking the text target sets the file kind back to text, also with XML on.
      {okList, stText, "", true, "$temp3", "", false, true, true, 667, 749, fkText, stText, "$temp3.RTF", "$temp3.XML",
       "$temp3.XML", 5},
      {okList, stText, "", false, "list", "x.RTF", false, true, true, 667, 666, fkText, stText, "x.RTF", "list.TXT",
       "list.TXT", 5},
      // A list never writes to the RTF target: the text target takes its place.
      {okList, stRtf, "", false, "list.TXT", "x.RTF", false, true, true, 667, 666, fkText, stText, "x.RTF", "list.TXT",
       "list.TXT", 5},
      {okList, stClipboard, "", false, "list.TXT", "x.RTF", false, true, true, 667, 666, fkText, stClipboard, "x.RTF",
       "list.TXT", "$temp3.TXT", 5},
  };
  for (const Case &c : cases) {
    SearchOutputState s;
    s.textName = c.textName;
    s.rtfName = c.rtfName;
    s.profileLine = 0;
    s.profileCaption = c.caption;
    SetXmlFlag(s, c.xml);
    SelectOutputKind(s, c.kind);
    if (c.target >= 0) SelectTarget(s, c.target);
    const std::string what = std::string(c.caption) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.target);
    EXPECT_TRUE(s.targetBoxVisible) << what;
    EXPECT_TRUE(s.outputReady) << what;
    EXPECT_TRUE(s.targetReady) << what;
    EXPECT_EQ(s.rtfEnabled, c.rtfEnabled) << what;
    EXPECT_EQ(s.ansiEnabled, c.ansiEnabled) << what;
    EXPECT_EQ(s.xmlEnabled, c.xmlEnabled) << what;
    EXPECT_EQ(s.listButtons, c.kind == okList) << what;
    if (c.kind == okProfile) EXPECT_EQ(s.rtfCaption, c.rtfCaption) << what;
    EXPECT_EQ(s.textCaption, c.textCaption) << what;
    EXPECT_EQ(s.fileKind, c.fileKind) << what;
    EXPECT_EQ(s.target, c.finalTarget) << what;
    EXPECT_EQ(s.rtfName, c.rtfAfter) << what;
    EXPECT_EQ(s.textName, c.textAfter) << what;
    EXPECT_EQ(OutputFileName(s), c.handed) << what;
    EXPECT_EQ(ProgramOutputFormat(s), c.format) << what;
  }
}

TEST_F(SearchOutput, HiddenTargetsAndReadiness) {
  SearchOutputState s;
  UpdateOutputState(s);
  // Edit at creation: no targets, output ready, nothing handed on.
  EXPECT_TRUE(s.outputReady);
  EXPECT_TRUE(s.targetReady);
  EXPECT_EQ(OutputFileName(s), "");
  // An action chosen while the targets were hidden is handed the text-file name.
  SelectOutputKind(s, okAction);
  EXPECT_FALSE(s.targetBoxVisible);
  EXPECT_FALSE(s.outputReady);  // no action line yet
  s.actionLine = 2;
  UpdateOutputState(s);
  EXPECT_TRUE(s.outputReady);
  EXPECT_EQ(s.target, stText);
  EXPECT_EQ(OutputFileName(s), "$temp3.TXT");
  EXPECT_EQ(s.rtfName, "$temp3.RTF");
  // Browse keeps the recorded target; its button is enabled, the list's are not.
  SelectOutputKind(s, okBrowse);
  EXPECT_TRUE(s.browseButton);
  EXPECT_FALSE(s.listButtons);
  EXPECT_FALSE(s.xmlEnabled);
  // A profile without a chosen line is not ready; an emptied text name is not a target.
  SelectOutputKind(s, okProfile);
  EXPECT_TRUE(s.targetBoxVisible);
  EXPECT_FALSE(s.outputReady);
  s.profileLine = 0;
  s.textName.clear();
  UpdateOutputState(s);
  EXPECT_TRUE(s.outputReady);
  EXPECT_FALSE(s.targetReady);
}

TEST_F(SearchOutput, TemporaryNamesAndTheirWrap) {
  struct Case {
    int count;
    const char *text, *rtf;
    bool xml;
    int countAfter;
    const char *textAfter, *rtfAfter;
  } cases[] = {
      {7, "$temp7.TXT", "$temp7.RTF", false, 8, "$temp8.TXT", "$temp8.RTF"},
      {7, "$TEMP7.TXT", "$temp7.PTM", true, 8, "$temp8.XML", "$temp8.PTM"},
      {255, "$temp255.TXT", "x.RTF", false, 0, "$temp0.TXT", "x.RTF"},
      {12, "mine.TXT", "$temp12.HTML", false, 13, "mine.TXT", "$temp13.HTM"},
  };
  for (const Case &c : cases) {
    TempFileCount = static_cast<uint8_t>(c.count);
    SearchOutputState s;
    s.textName = c.text;
    s.rtfName = c.rtf;
    s.xml = c.xml;
    s.target = stScreen;
    EXPECT_EQ(OutputFileName(s), "$temp" + std::to_string(c.count) + ".TXT");
    AdvanceTempCount();
    RenameTemporaryTargets(s);
    EXPECT_EQ(TempFileCount, c.countAfter);
    EXPECT_EQ(s.textName, c.textAfter) << c.text;
    EXPECT_EQ(s.rtfName, c.rtfAfter) << c.rtf;
  }
}

TEST_F(SearchOutput, ATemporaryTargetIsEmptiedFirst) {
  TempFileCount = 7;
  { std::ofstream("$temp7.TXT") << "records of an earlier listing\n"; }
  SearchOutputState s;
  s.target = stClipboard;
  EmptyTemporaryTarget(OutputFileName(s));
  EXPECT_FALSE(fs::exists("$temp7.TXT"));
  EmptyTemporaryTarget("");  // nothing to empty
}

TEST_F(SearchOutput, ErrorsPushedDuringAnOutputMarkItFailed) {
  ClearErrorStack();
  {
    OutputErrorWatch w;
    EXPECT_FALSE(w.ErrorsPushed());
    PushErr(32015500, 0, "LIST");
    EXPECT_TRUE(w.ErrorsPushed());
  }
  // An error already pending before does not count; a new one does.
  OutputErrorWatch w;
  EXPECT_FALSE(w.ErrorsPushed());
  PushErr(32015500, 0, "LIST");
  EXPECT_TRUE(w.ErrorsPushed());
  // A whole ring of pushes since still counts.
  OutputErrorWatch again;
  for (int i = 0; i < kErrorStackSlots; ++i) PushErr(32015500, 0, "LIST");
  EXPECT_TRUE(again.ErrorsPushed());
  ClearErrorStack();
  // Errors the caller dealt with mark nothing; the ones after them still do.
  OutputErrorWatch excused;
  const uint32_t since = ErrorPushCount();
  PushErr(22031201, 0, "MRVLABEL");
  ClearErrorStack();
  excused.Excuse(since);
  EXPECT_FALSE(excused.ErrorsPushed());
  PushErr(32015500, 0, "LIST");
  EXPECT_TRUE(excused.ErrorsPushed());
  ClearErrorStack();
}

TEST_F(SearchOutput, MapPath) {
  { std::ofstream("FINDS.PTM") << "1,2,3\n"; }
  { std::ofstream("EMPTY.PTM"); }
  SearchOutputState s;
  s.target = stRtf;
  struct Case {
    int target;
    const char *file;
    bool failed, requested, want;
  } cases[] = {
      {stRtf, "FINDS.PTM", false, true, true},  {stRtf, "EMPTY.PTM", false, true, false},
      {stRtf, "FINDS.PTM", true, true, false},  {stRtf, "FINDS.PTM", false, false, false},
      {stText, "FINDS.PTM", false, true, false}, {stRtf, "NONE.PTM", false, true, false},
      {stRtf, "finds.ptm", false, true, true},
  };
  for (const Case &c : cases) {
    s.target = c.target;
    EXPECT_EQ(MapOutputReady(s, c.file, c.failed, c.requested), c.want) << c.file;
  }
}

// The finds written for the map and then not there to be looked at (no read right, a failing
// disk, a folder in the file's place) are told, naming the file; a missing file is no map only.
TEST_F(SearchOutput, AFileOfFindsThatCannotBeLookedAtIsTold) {
  { std::ofstream("FINDS.PTM") << "1,2,3\n"; }
  std::filesystem::create_directory("DIR.PTM");
  SearchOutputState s;
  s.target = stRtf;
  struct Case {
    const char *file;
    int err;  // the first open for reading failing with it
    bool told;
  } cases[] = {{"FINDS.PTM", EACCES, true}, {"FINDS.PTM", EIO, true}, {"DIR.PTM", 0, true}, {"NONE.PTM", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.err));
    ClearErrorStack();
    if (c.err) OsFailAtRead(1, c.err);
    EXPECT_FALSE(MapOutputReady(s, c.file, false, true));
    OsFailAtRead(0, 0);
    EXPECT_EQ(ErrorPending(), c.told);
    if (c.told) {
      EXPECT_EQ(ErrorCauseId(), 58050102);
      EXPECT_NE(ErrorSlot(1).extra.find(c.file), std::string::npos) << ErrorSlot(1).extra;
      EXPECT_NE(ErrorSlot(1).ioResult, 0);
    }
  }
  ClearErrorStack();
  EXPECT_TRUE(MapOutputReady(s, "FINDS.PTM", false, true));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(SearchOutput, MapWindowSize) {
  struct Case {
    int32_t setting, least, screen, want;
  } cases[] = {
      {500, 600, 1280, 960}, {800, 600, 1280, 800}, {1180, 600, 1280, 1180}, {1181, 600, 1280, 960},
      {300, 400, 1024, 768}, {600, 400, 1024, 600}, {0, 400, 800, 600},
  };
  for (const Case &c : cases) {
    int32_t setting = c.setting;
    EXPECT_EQ(MapWindowExtent(setting, c.least, c.screen), c.want) << c.setting;
    EXPECT_EQ(setting, c.want);
  }
}

TEST_F(SearchOutput, FormSizeList) {
  const auto lines = FormSizeLines(1600, 1200);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "800 * 1024");
  EXPECT_EQ(lines[6], "1200 * 1600");
  EXPECT_EQ(lines[7], "[1536 * 2048]");
  EXPECT_EQ(lines[8], "[1800 * 2400]");
  EXPECT_EQ(FormSizeLines(1280, 1024)[5], "[1024 * 1600]");
  EXPECT_EQ(FormSizeLineOfClass(8), 3);
  struct Case {
    int line, current, want;
  } cases[] = {{8, 8, 8}, {2, 8, 7}, {0, 12, 5}, {6, 5, 11}, {7, 5, 5}, {9, 6, 6}, {-1, 6, 6}};
  for (const Case &c : cases) EXPECT_EQ(FormSizeOfLine(lines, c.line, c.current), c.want) << c.line;
}

TEST_F(SearchOutput, EditFormChoiceIsKeptForTheNextOpening) {
  ASSERT_TRUE(CreateRegistry());
  ASSERT_EQ(LoadMessageFile(std::string(VX_SOURCE_DIR) + "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  fs::create_directories(dir_ / "BASE");
  WorkArea *area = MakeTable((dir_ / "BASE" / "SPECIES.DBF").string(), {{"NAME", ftChar, 10, 0}});
  ASSERT_NE(area, nullptr);
  area->formFile.clear();
  // First show: the table's own form, no name in the caption.
  const std::string own = EditFormOfArea(area);
  EXPECT_EQ(UpperCopy(FileNamePart(own)), "SPECIES.FRM");
  EXPECT_EQ(area->formFile, own);
  EXPECT_EQ(EditOutputCaption(own, area->fileName), MsgText(661));
  // The same form again changes nothing; another one is kept and named.
  EXPECT_FALSE(ChooseEditForm(area, UpperCopy(own)));
  const std::string other = (dir_ / "BASE" / "SPESHORT.FRM").string();
  { std::ofstream(other) << "; a form\n"; }
  ASSERT_TRUE(ChooseEditForm(area, other));
  EXPECT_EQ(area->formFile, other);
  EXPECT_EQ(EditOutputCaption(other, area->fileName), MsgText(661) + " (SPESHORT)");
  std::string stored;
  ASSERT_TRUE(GetRegistryStr("VENDRIX.BASE.BASE.SPECIES.FORM", stored));
  EXPECT_EQ(stored, "\"" + other + "\"");
  // The next opening of the table finds that form.
  std::string next = area->fileName;
  FormFileName(next);
  EXPECT_EQ(next, other);
  ClearMessageTable();
  FreeRegistry();
}

TEST_F(SearchOutput, DelimiterList) {
  ASSERT_EQ(LoadMessageFile(std::string(VX_SOURCE_DIR) + "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  struct Case {
    uint8_t delimiter;
    int line;
    bool named;
  } cases[] = {{9, 0, false}, {44, 1, false}, {59, 2, false}, {'|', 3, true}, {'#', 3, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(ListDelimLine(c.delimiter), c.line);
    const std::string other = ListDelimOtherText(c.delimiter);
    EXPECT_EQ(other, c.named ? MsgText(761) + " (" + std::string(1, static_cast<char>(c.delimiter)) + ")" : MsgText(761));
    if (c.line < kDelimOtherLine) EXPECT_EQ(ListDelimOfLine(c.line), c.delimiter);
  }
  EXPECT_EQ(ListDelimOfLine(kDelimOtherLine), 0);
  ClearMessageTable();
}

}  // namespace
