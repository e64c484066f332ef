// Objects of the form window that act: form programs beside the table, replace rules, lists
// and their action buttons, ShowImage boxes, memo and graph buttons, reference fields and
// the save question before a connection.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "commands/HDPrg.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "forms/HDConnect4.h"
#include "forms/HDForm6_testutil.h"
#include "support/HSHost.h"
#include "support/HWGraph.h"
#include "tests/common/vx_file_size_limit.h"

namespace {

using namespace formwin;

std::function<void(FormSession &)> &Script() {
  static std::function<void(FormSession &)> script;
  return script;
}
void RunScript(FormSession &s) { Script()(s); }

// The value of a symbol as text; "<none>" when it does not exist.
std::string Sym(const std::string &name) {
  const int32_t slot = FindSymbolSlot(name, nullptr);
  if (slot == 0) return "<none>";
  const ExprValue &v = SymbolSlot(slot)->value;
  if (v.kind == kExString) return v.stringValue;
  if (v.kind == kExInteger) return std::to_string(v.integerValue);
  return RealStr(v.realValue, 0, -1);
}

// Field texts of every record as python's dbfread reads the file ("|" between fields).
std::vector<std::string> DbfRead(const fs::path &file, const std::vector<std::string> &fields) {
  std::string code = "import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], encoding='cp437', ignore_missing_memofile=True):\n"
                     "  print('|'.join(str(r[f]) if r[f] is not None else '' for f in sys.argv[2:]))\n";
  std::vector<std::string> args = {"/usr/bin/python3", "-c", code, file.string()};
  args.insert(args.end(), fields.begin(), fields.end());
  std::string out;
  EXPECT_EQ(tabletest::RunProgram(args, out), 0) << out;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    lines.push_back(out.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

class FormActTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    keepWindowHook_ = FormWindowHook;
    keepAlbum_ = FormAlbumHook;
    keepPictureFile_ = FormPictureFileHook;
    keepPanel_ = ConnectionPanelHook;
    FormWindowHook = RunScript;
    area_->baseArea = 1;
    MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int { return kIdOk; };
    ErrorDialogHook = RecordShownErrors;
    ShownErrors().clear();
    ASSERT_EQ(DefineFormSymbols(), 0);
  }
  void TearDown() override {
    if (s_.form) FreeFormDef(s_.form);
    FormWindowHook = keepWindowHook_;
    FormAlbumHook = keepAlbum_;
    FormPictureFileHook = keepPictureFile_;
    ConnectionPanelHook = keepPanel_;
    Script() = nullptr;
    FormWindowTest::TearDown();
  }

  static void Write(const std::string &name, const std::string &text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  // Records named as given.
  void AddNames(const std::vector<std::string> &names) {
    for (const std::string &n : names) ASSERT_EQ(AddRecord({n}), 0);
  }

  // A session on the form text given, showing record (0: a new record).
  void Open(const std::string &frm, int32_t record = 1) {
    // Keywords are followed by a tab, as the form files have them.
    std::string text;
    bool first = true;
    for (char c : frm) {
      text += first && c == ' ' ? '\t' : c;
      if (c == ' ') first = false;
      if (c == '\n') first = true;
    }
    Write("ACT.FRM", text);
    area_->formFile = (dir_ / "ACT.FRM").string();
    buffer_.assign(static_cast<size_t>(area_->recordLength), ' ');
    s_.Attach(area_, buffer_.data(), nullptr, 0, 0);
    s_.mode.writeBack = true;
    ASSERT_EQ(LoadFormDef(area_, s_.form, nullptr, false, 0), 0);
    ASSERT_EQ(BuildFormLayout(s_.form, area_, s_.mode, 1024, 768, 0, 0, nullptr, s_.layout), 0);
    s_.record = record ? record : area_->recordCount + 1;
    if (record) ASSERT_EQ(ReadRecord(area_, record, buffer_.data()), 0);
    ASSERT_EQ(s_.RecordToControls(), 0);
    s_.PrepareFormShow();
  }

  std::string Field(int f) {
    std::string t;
    GetFieldText(area_, buffer_.data(), f, t, 255);
    return TrimmedCopy(t);
  }

  FormSession s_;
  std::vector<uint8_t> buffer_;
  decltype(FormWindowHook) keepWindowHook_ = nullptr;
  decltype(FormAlbumHook) keepAlbum_ = nullptr;
  decltype(FormPictureFileHook) keepPictureFile_ = nullptr;
  decltype(ConnectionPanelHook) keepPanel_ = nullptr;
};

// The entry program runs for every record shown; without the file it is looked for once per
// window: a file that appears later does not run in that window.
TEST_F(FormActTest, EntryProgramRunsOncePerRecordAndIsLookedForOncePerWindow) {
  AddNames({"A", "B", "C"});
  ASSERT_EQ(DefineSymbol(nullptr, "RUNS", "I", 0, 0), 0);
  Write("ENTRY.ENT", "INC RUNS\n");
  Script() = [](FormSession &s) {
    s.MoveClick(false);
    s.MoveClick(false);
    s.CancelClick();
  };
  ShowTableForm(area_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(Sym("RUNS"), "3");

  fs::remove("ENTRY.ENT");
  StoreSymbolInt("RUNS", 0);
  Script() = [](FormSession &s) {
    Write("ENTRY.ENT", "INC RUNS\n");
    s.MoveClick(false);
    s.MoveClick(false);
    s.CancelClick();
  };
  ShowTableForm(area_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(Sym("RUNS"), "0");
  // Outside a base area nothing runs.
  area_->baseArea = 0;
  Script() = [](FormSession &s) { s.CancelClick(); };
  ShowTableForm(area_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(Sym("RUNS"), "0");
}

// The entry program gets the label (object 199) and picture box (198) as small references
// that only the host table turns back into controls; "LASTIMAGENAME" becomes the picture.
TEST_F(FormActTest, EntryProgramGetsHandlesAndLeavesThePictureName) {
  AddNames({"A"});
  Write("ENTRY.ENT", "LAB.TOC LBPARAM\nLAB.CAP 'from the program'\nMOV LASTIMAGENAME,'abies.jpg'\n");
  Open("PAGES 1\nLABEL 199,\"x\",\"x\",\"x\"\nPOSOBJ 1024,10,10,100,1,1\nIMAGE 198,10,40,100,100,1\n");
  s_.mode.runEntryProgram = true;
  EXPECT_TRUE(s_.RunEntryProgram());
  EXPECT_TRUE(s_.mode.runEntryProgram);
  EXPECT_EQ(s_.view[199].caption, "from the program");
  EXPECT_EQ(s_.view[198].picture, "abies.jpg");
  EXPECT_EQ(s_.form->Obj(198).ReplaceText, "abies.jpg");
  EXPECT_EQ(Sym("LASTIMAGENAME"), "<none>");
  const int32_t label = std::stoi(Sym("LBPARAM")), picture = std::stoi(Sym("IMPARAM"));
  EXPECT_GT(label, 0);
  EXPECT_LT(label, 100000);
  EXPECT_NE(FindHostControl(label, HostControlKind::Label), nullptr);
  EXPECT_NE(FindHostControl(picture, HostControlKind::Picture), nullptr);
  // The references go when the window goes.
  FreeFormDef(s_.form);
  s_.~FormSession();
  new (&s_) FormSession();
  EXPECT_EQ(FindHostControl(label, HostControlKind::Label), nullptr);
  EXPECT_EQ(FindHostControl(picture, HostControlKind::Picture), nullptr);
}

// IMG.SHOW in the entry program of the first record, before the window exists: the picture
// is read as the box would read it, "ImageInfo" describes it and the window gets it to show;
// IMG.INFO leaves the hint. A picture that cannot be shown leaves nothing for the window.
TEST_F(FormActTest, EntryProgramShowsAPictureBeforeTheWindowIsBuilt) {
  AddNames({"A"});
  const std::string pic = std::string(VX_FIXTURES) + "/pictures/base.jpg";  // 16 x 12
  const std::string keepSize = LastPictureSize;
  const struct {
    std::string file;
    const char *pending;
    const char *info;
  } cases[] = {{pic, pic.c_str(), "x=16 y=12"}, {"missing.jpg", "", "none"}};
  for (const auto &c : cases) {
    LastPictureSize = "'none'";
    Write("ENTRY.ENT", "DEFINE ImageInfo,C,1041,,''\nDEFINE PIC,C,1041,,'" + c.file +
                           "'\nIMG.TOC IMPARAM\nIMG.SHOW &PIC\nIMG.INFO 'Abies alba'\n");
    Open("PAGES 1\nIMAGE 198,10,40,100,100,1\n");
    s_.mode.runEntryProgram = true;
    EXPECT_TRUE(s_.RunEntryProgram()) << c.file;
    EXPECT_EQ(s_.view[198].pendingPicture, c.pending) << c.file;
    EXPECT_EQ(s_.view[198].hint, "Abies alba") << c.file;  // the hint shows without its quotes
    EXPECT_EQ(Sym("IMAGEINFO"), c.info) << c.file;
    ReleaseSymbols(nullptr, false, 1041);
    FreeFormDef(s_.form);
  }
  LastPictureSize = keepSize;
}

// A failing entry program is not run again in the window.
TEST_F(FormActTest, FailingEntryProgramStopsFurtherRuns) {
  AddNames({"A", "B"});
  ASSERT_EQ(DefineSymbol(nullptr, "RUNS", "I", 0, 0), 0);
  // The run fails after counting: the second record runs nothing.
  Write("ENTRY.ENT", "INC RUNS\nMOV NOSUCHSYMBOL,1\n");
  Script() = [](FormSession &s) {
    s.MoveClick(false);
    s.CancelClick();
  };
  ShowTableForm(area_, 0, 0, "", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(Sym("RUNS"), "1");
}

// A double-click on an empty reference opens the selection; on a linked one it edits the
// linked record; neither in a display-only window.
TEST_F(FormActTest, DoubleClickOnReferences) {
  AddNames({"x"});
  static int selections = 0;
  SelectReferenceHook = [](WorkArea *, int, const std::string &start, bool, void *) -> int32_t {
    ++selections;
    EXPECT_EQ(start, "");
    return 1;
  };
  // The reference points into ENTRY itself.
  area_->Field(fRef).linkedArea = AreaSlotNumber(area_);
  static int edits = 0;
  Script() = [](FormSession &s) {
    ++edits;
    s.CancelClick();
  };
  Open("PAGES 1\nFLDID REF,8\nPOSOBJ 1024,100,40,120,1,1\n");
  s_.AnyDbClick(8);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(s_.form->Obj(8).RunValue, 1);
  EXPECT_EQ(Field(fRef), "1");
  EXPECT_TRUE(s_.changed);
  s_.AnyDbClick(8);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(selections, 1);
  s_.mode.displayOnly = true;
  s_.AnyDbClick(8);
  EXPECT_EQ(edits, 1);
}

// "RETURN" 0 keeps the window on a changed record for Save, Back and Next, never for
// Cancel; a "RETURN" of the user's keeps its type and value.
TEST_F(FormActTest, ExitProgramReturnZeroKeepsTheRecord) {
  AddNames({"A", "B", "C"});
  ASSERT_EQ(DefineSymbol(nullptr, "RETURN", "C", 0, 0), 0);
  ASSERT_EQ(StoreSymbolText("RETURN", "mine"), 0);
  Write("ENTRY.EXT", "MOV RETURN,0\n");
  struct Case {
    const char *name;
    std::function<void(FormSession &)> press;
    bool stays;
  } cases[] = {
      {"Save", [](FormSession &s) { s.SaveClick(); }, true},
      {"Next", [](FormSession &s) { s.MoveClick(false); }, true},
      {"Back", [](FormSession &s) { s.MoveClick(true); }, true},
      {"Cancel", [](FormSession &s) { s.CancelClick(); }, false},
  };
  for (const Case &c : cases) {
    bool open = false;
    int32_t shown = 0;
    Script() = [&](FormSession &s) {
      s.view[2].text = "Changed";
      s.changed = true;
      s.SetSaveState(true);
      c.press(s);
      open = s.open;
      shown = s.record;
      s.CancelClick();
    };
    ShowTableForm(area_, 2, 4, "2", nullptr, false, "", nullptr, 0, 0);
    EXPECT_EQ(open, c.stays) << c.name;
    if (c.stays) EXPECT_EQ(shown, 2) << c.name;
    EXPECT_EQ(Sym("RETURN"), "mine") << c.name;
  }
  // Nothing was saved.
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
  ASSERT_EQ(ReadRecord(area_, 2, b.data()), 0);
  std::string t;
  GetFieldText(area_, b.data(), fName, t, 255);
  EXPECT_EQ(TrimmedCopy(t), "B");
  // Without a user's symbol the form's own goes again.
  ASSERT_EQ(DefineSymbol(nullptr, "RETURN", "", 0, 0), 0);
  Script() = [](FormSession &s) { s.CancelClick(); };
  ShowTableForm(area_, 2, 4, "2", nullptr, false, "", nullptr, 0, 0);
  EXPECT_EQ(Sym("RETURN"), "<none>");
}

// The event program runs when a marked field changed, with "IMFIELD" set to the field;
// a failing one switches events off.
TEST_F(FormActTest, EventProgramGetsTheFieldAndFailingOneSwitchesEventsOff) {
  AddNames({"A"});
  ASSERT_EQ(DefineSymbol(nullptr, "IMFIELD", "I", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "SEEN", "I", 0, 0), 0);
  Write("ENTRY.EVT", "MOV SEEN,IMFIELD\n");
  Open("PAGES 1\nFLDID NAME,2,0,1\nPOSOBJ 1024,100,40,300,1,1\nFLDID AMOUNT,4\nPOSOBJ 1024,100,80,100,1,1\n");
  ASSERT_FALSE(s_.layout.eventProgram.empty());
  s_.EnterObject(2);
  s_.view[2].text = "Changed";
  s_.AnyChange(2);
  s_.AnyExit(2);
  EXPECT_EQ(Sym("SEEN"), std::to_string(fName));
  EXPECT_EQ(Field(fName), "Changed");  // written before the program ran
  // An unmarked field runs nothing.
  StoreSymbolInt("SEEN", 0);
  s_.view[4].text = "3";
  s_.AnyChange(4);
  s_.AnyExit(4);
  EXPECT_EQ(Sym("SEEN"), "0");

  Write("ENTRY.EVT", "NOSUCHSTATEMENT 1\n");
  s_.RunFieldEvent(2, fName);
  EXPECT_FALSE(s_.eventsOn);
  Write("ENTRY.EVT", "MOV SEEN,IMFIELD\n");
  s_.RunFieldEvent(2, fName);
  EXPECT_EQ(Sym("SEEN"), "0");
}

// Replace rules by kind: when each assigns, and rules without a target field.
TEST_F(FormActTest, ReplaceKindsTable) {
  AddNames({"x"});
  ASSERT_EQ(DefineSymbol(nullptr, "RUNS", "I", 0, 0), 0);
  Write("KIND20.PRF", "INC RUNS\n");
  const struct {
    int kind;
    const char *before;
    bool changed, forced;
    const char *after;
  } cases[] = {
      {1, "x", false, false, "Abies"},   {2, "", false, false, "Abies"},   {2, "mine", false, false, "mine"},
      {2, "mine", false, true, "Abies"}, {3, "", false, false, ""},        {3, "", false, true, "Abies"},
      {4, "0", false, false, "Abies"},   {4, "x", false, false, "x"},      {4, "x", false, true, "Abies"},
      {10, "x", false, false, "x"},      {10, "x", true, false, "Abies"},  {20, "x", false, true, "x"},
  };
  for (const auto &c : cases) {
    const std::string rule = c.kind == 20 ? "F7REPL 30,NAME,KIND20.PRF,20\n"
                                          : "F7REPL 30,NAME,'Abies'," + std::to_string(c.kind) + "\n";
    Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n" + rule);
    ASSERT_EQ(PutFieldText(area_, buffer_.data(), fName, c.before, 255), 0);
    s_.RecordToControls();
    s_.changed = c.changed;
    StoreSymbolInt("RUNS", 0);
    s_.ApplyReplaceRules(0, c.forced ? fName : 0, c.forced);
    EXPECT_EQ(Field(fName), c.after) << "kind " << c.kind << " before '" << c.before << "'";
    if (c.kind == 20) EXPECT_EQ(Sym("RUNS"), "1");
    FreeFormDef(s_.form);
  }
  // A kind-2 rule fills an empty target once; the user's value then stays.
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nF7REPL 30,NAME,'Abies',2\n");
  ASSERT_EQ(PutFieldText(area_, buffer_.data(), fName, "", 255), 0);
  s_.RecordToControls();
  s_.ApplyReplaceRules(0, 0, false);
  EXPECT_EQ(Field(fName), "Abies");
  EXPECT_TRUE(s_.saveEnabled);
  s_.view[2].text = "Picea";
  s_.ApplyReplaceRules(0, 0, false);
  EXPECT_EQ(Field(fName), "Picea");
  // What a rule wrote is what the file holds.
  s_.SaveClick();
  EXPECT_EQ(DbfRead(dir_ / "ENTRY.DBF", {"NAME"}).at(0), "Picea");
}

// Rules without a target field: the value itself goes into the symbol (quotes of both kinds
// arrive intact, nothing of the data is evaluated), or into a label's caption; a rule that
// fails is switched off.
TEST_F(FormActTest, UntargetedRulesSetValuesDirectly) {
  AddNames({"O'Neil \"q\" NAME+1"});
  ASSERT_EQ(DefineSymbol(nullptr, "MYSYM", "C", 0, 0), 0);
  Open("PAGES 1\nLABEL 1,\"a\",\"a\",\"a\"\nPOSOBJ 1024,10,10,100,1,1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n"
       "F7REPL 30,MYSYM,NAME,1\nF7REPL 31,1,NAME+'!',1\nF7REPL 32,NOSYMBOL,NAME,1\n");
  s_.ApplyReplaceRules(0, 0, false);
  EXPECT_EQ(TrimmedCopy(Sym("MYSYM")), "O'Neil \"q\" NAME+1");
  EXPECT_EQ(s_.view[1].caption, "O'Neil \"q\" NAME+1!");
  EXPECT_EQ(s_.form->Obj(30).ObjType, fotReplace);
  EXPECT_EQ(s_.form->Obj(32).ObjType, fotUndefined);
}

// A rule's literals beyond ASCII (the form file holds code page 437) meet the table's data:
// stored, compared and shown as the person wrote them.
TEST_F(FormActTest, RuleLiteralsBeyondAsciiMeetTheData) {
  AddNames({"M\x81ller"});  // Müller in 437
  ASSERT_EQ(DefineSymbol(nullptr, "MATCH", "I", 0, 0), 0);
  Open("PAGES 1\nLABEL 1,\"a\",\"a\",\"a\"\nPOSOBJ 1024,10,10,100,1,1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n"
       "F7REPL 31,MATCH,TRIM(NAME)='M\x81ller',1\n"
       "F7REPL 32,1,'H\x94he '+TRIM(NAME),1\n");
  s_.ApplyReplaceRules(0, 0, false);
  EXPECT_EQ(Sym("MATCH"), "1");
  EXPECT_EQ(s_.view[1].caption, "H\xf6he M\xfcller");  // Windows-1252 on the screen
  FreeFormDef(s_.form);
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nF7REPL 30,NAME,'K\x94ln \x9e',1\n");
  s_.ApplyReplaceRules(0, 0, false);
  EXPECT_EQ(Field(fName), "K\x94ln \x9e");
  s_.SaveClick();
  EXPECT_EQ(DbfRead(dir_ / "ENTRY.DBF", {"NAME"}).at(0), "K\u00f6ln \u20a7");
}

// List options and the action's parameters: sorted or in the program's order, two columns,
// "PARAM1" from "*123", the entry in "PARAM1S" whatever quotes it holds; both go afterwards.
TEST_F(FormActTest, ListOptionsAndActionParametersTable) {
  AddNames({"x"});
  ASSERT_EQ(DefineSymbol(nullptr, "GOT1", "I", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "GOTS", "C", 0, 0), 0);
  Write("LIST.PRF", "LB.TOC LBPARAM\nLB.ADD 'Picea abies*123'\nLB.ADD 'abies alba'\nLB.ADD 'Larix'\n");
  Write("ACT.PRF", "MOV GOTS,PARAM1S\n");
  Write("ACTN.PRF", "MOV GOTS,PARAM1S\nMOV GOT1,PARAM1\n");
  const struct {
    int options;
    std::vector<std::string> items;
    int columns;
  } lists[] = {
      {1, {"abies alba", "Larix", "Picea abies*123"}, 1},
      {16, {"Picea abies*123", "abies alba", "Larix"}, 1},
      {1 + 32, {"abies alba", "Larix", "Picea abies*123"}, 2},
  };
  for (const auto &l : lists) {
    Open("PAGES 1\nLBOX 20,LIST.PRF," + std::to_string(l.options) + "\nPOSOBJ 1024,10,10,300,5,1\n");
    if (!(l.options & 1)) s_.FillListBox(20);
    EXPECT_EQ(s_.view[20].items, l.items) << l.options;
    EXPECT_EQ(s_.view[20].columns, l.columns) << l.options;
    EXPECT_EQ(s_.form->Obj(20).NeedsFill, 0);
    FreeFormDef(s_.form);
  }
  const struct {
    std::string entry;
    const char *program;
    std::string param1;
  } actions[] = {
      {"Picea abies*123", "ACTN.PRF", "123"},
      {"O'Neil \"q\" *7", "ACTN.PRF", "7"},
      {"abies alba", "ACT.PRF", ""},
  };
  for (const auto &a : actions) {
    Open("PAGES 1\nLBOX 20,LIST.PRF,0\nPOSOBJ 1024,10,10,300,5,1\nLBACTION 21,20," + std::string(a.program) +
         ",0\nPOSOBJ 1024,10,200,100,1,1\n");
    s_.view[20].items = {a.entry};
    s_.view[20].selected = -1;
    s_.ListClick(20);
    EXPECT_FALSE(s_.view[21].enabled);
    StoreSymbolText("GOTS", "");
    s_.RunListAction(21);
    EXPECT_EQ(Sym("GOTS"), "");  // no selection: nothing runs
    s_.view[20].selected = 0;
    s_.ListClick(20);
    EXPECT_TRUE(s_.view[21].enabled);
    StoreSymbolInt("GOT1", 0);
    s_.RunListAction(21);
    EXPECT_EQ(Sym("GOTS"), a.entry);
    if (!a.param1.empty()) EXPECT_EQ(Sym("GOT1"), a.param1);
    EXPECT_EQ(Sym("PARAM1S"), "<none>");
    EXPECT_EQ(Sym("PARAM1"), "<none>");
    FreeFormDef(s_.form);
  }
}

// Option 1 takes the program's record back (what the program wrote reaches the file); without
// it the record stays as it was.
TEST_F(FormActTest, ActionWithOptionOneTakesTheRecordBack) {
  AddNames({"x"});
  Write("SETNAME.PRF", "MOV NAME,'Written'\n");
  for (int options : {0, 1 + 16}) {
    Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nLBACTION 21,0,SETNAME.PRF," + std::to_string(options) +
         "\nPOSOBJ 1024,10,200,100,1,1\n");
    s_.RunListAction(21);
    EXPECT_EQ(Field(fName), options ? "Written" : "x") << options;
    EXPECT_EQ(s_.saveEnabled, options != 0);
    if (options) s_.SaveClick();
    FreeFormDef(s_.form);
  }
  EXPECT_EQ(DbfRead(dir_ / "ENTRY.DBF", {"NAME"}).at(0), "Written");
}

// ShowImage by extension: pictures are shown, programs run with "LASTIMAGENAME"; a click
// opens the album with the picture shown.
TEST_F(FormActTest, ShowImageByExtension) {
  AddNames({"x"});
  Write("PIC.PRF", "MOV LASTIMAGENAME,'from.jpg'\n");
  static std::string shown, album;
  FormPictureHook = [](FormSession &, int, const std::string &file, std::string &) {
    shown = file;
    return true;
  };
  FormAlbumHook = [](const std::string &file, void *) { album = file; };
  const struct {
    const char *file;
    const char *shownFile;
    const char *picture;
  } cases[] = {{"a.jpg", "a.jpg", "a.jpg"}, {"B.GIF", "B.GIF", "B.GIF"}, {"pic.prf", "", "from.jpg"},
               {"x.txt", "", ""}};
  for (const auto &c : cases) {
    Open("PAGES 1\nIMAGE 40,10,40,100,100,1\n");
    s_.form->Obj(40).FileName = c.file;
    shown.clear();
    album.clear();
    s_.ShowImageObject(40);
    EXPECT_EQ(shown, c.shownFile) << c.file;
    EXPECT_EQ(s_.view[40].picture, c.picture) << c.file;
    s_.ShowImageClick(40);
    EXPECT_EQ(album, c.picture) << c.file;
    FreeFormDef(s_.form);
  }
  EXPECT_EQ(Sym("LASTIMAGENAME"), "<none>");
}

// The graph button puts the chosen file into its graph field and keeps the folder.
TEST_F(FormActTest, GraphButtonTakesTheChosenFileAndKeepsTheFolder) {
  AddNames({"x"});
  static bool extended = false;
  FormPictureFileHook = [](bool ext, std::string &folder, void *) -> std::string {
    extended = ext;
    folder = "/pictures/";
    return "/pictures/abies.jpg";
  };
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nFLDID COLOUR,3\nPOSOBJ 1024,100,80,100,1,1\n");
  // A graph button made by hand: object 50 fills object 2's field.
  s_.form->Obj(50).ObjType = fotGraphButton;
  s_.form->Obj(50).LinkedObject = 2;
  s_.layout.controls.push_back(FormControlSpec{});
  s_.layout.controls.back().object = 50;
  s_.layout.controlOf[50] = static_cast<int>(s_.layout.controls.size());
  for (int mode : {1, 0}) {
    GraphExtendedSelect = mode;
    GraphicDirectory = "";
    s_.GraphButtonClick(50);
    EXPECT_EQ(extended, mode == 1);
    EXPECT_EQ(GraphicDirectory, "/pictures/");
    EXPECT_EQ(Field(fName), "/pictures/abies.jpg");
    EXPECT_TRUE(s_.saveEnabled);
  }
}

// The save question before a connection or action: message 372 for a new record, 379 for a
// changed one; ConnRequestSave on skips the question and saves.
TEST_F(FormActTest, SaveQuestionBeforeAConnection) {
  AddNames({"x"});
  static int question = 0, answer = 6;
  AskFormQuestionHook = [](int caption, int q, int extra, int check, void *, int &c) {
    question = q;
    EXPECT_EQ(caption, 359);
    EXPECT_EQ(extra, 373);
    EXPECT_EQ(check, 374);
    c = 0;
    return answer;
  };
  static int panels = 0;
  ConnectionPanelHook = [](ConnectionPanel &) { ++panels; };
  std::vector<uint8_t> b(static_cast<size_t>(area_->recordLength));
  const struct {
    bool isNew;
    int answer;
    int requestSave;
    int question;
    bool saved;
    bool panel;
  } cases[] = {
      {true, 6, 0, 372, true, true},   {true, 7, 0, 372, false, false}, {false, 6, 0, 379, true, true},
      {false, 7, 0, 379, false, true}, {true, 6, 1, 0, true, true},
  };
  WorkArea *conn = nullptr;
  tabletest::WriteBytes(dir_ / "CONN.DBF", tabletest::BuildDbf({{"KEY", 'N', 6, 0}, {"LINK", 'N', 6, 0}}, {}));
  ASSERT_EQ(OpenTable("CONN", conn, false, false, nullptr, 0, 2), 0);
  const int slot = AreaSlotNumber(conn);
  int round = 0;
  for (const auto &c : cases) {
    ++round;
    Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n", c.isNew ? 0 : 1);
    s_.form->Obj(60).ObjType = fotConnect;
    s_.form->Obj(60).FieldNo = slot * 65536 + 1 * 256 + 2;
    s_.layout.controls.push_back(FormControlSpec{});
    s_.layout.controls.back().object = 60;
    s_.layout.controlOf[60] = static_cast<int>(s_.layout.controls.size());
    const int32_t before = area_->recordCount;
    const std::string text = (c.isNew ? "new" : "changed") + std::to_string(round);
    s_.view[2].text = text;
    s_.changed = true;
    ConnRequestSave = c.requestSave;
    question = 0;
    answer = c.answer;
    panels = 0;
    ShownErrors().clear();
    s_.OpenConnection(60);
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(area_->recordCount, before + (c.isNew && c.saved ? 1 : 0));
    EXPECT_EQ(panels, c.panel ? 1 : 0) << ShownErrors().size();
    const std::vector<std::string> names = DbfRead(dir_ / "ENTRY.DBF", {"NAME"});
    const size_t at = c.isNew ? static_cast<size_t>(before) : 0;
    EXPECT_EQ(at < names.size() && names[at] == text, c.saved) << text;
    FreeFormDef(s_.form);
  }
}

// What was typed in any field survives a field event: the record the program reads holds it,
// and so does the record shown after the program (a form without replace rules).
TEST_F(FormActTest, FieldEventKeepsWhatWasTypedInEveryField) {
  AddNames({"A"});
  Write("ENTRY.EVT", "MOV KIND,2\n");
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nFLDID AMOUNT,4,0,1\nPOSOBJ 1024,100,80,100,1,1\n"
       "FLDID FOUND,5\nPOSOBJ 1024,100,120,120,1,1\nFLDID ALIVE,6\nPOSOBJ 1024,100,160,120,20,1\n"
       "FLDID KIND,7\nPOSOBJ 1024,100,200,120,1,1\n");
  s_.view[2].text = "Typed";
  s_.view[5].text = "15.03.2024";
  s_.view[6].checked = 1;
  s_.EnterObject(4);
  s_.view[4].text = "3,5";
  s_.AnyChange(4);
  EXPECT_TRUE(s_.AnyExit(4));
  EXPECT_EQ(Field(fKind), "2");
  EXPECT_EQ(TrimmedCopy(s_.view[7].text), "2");
  EXPECT_EQ(s_.view[2].text, "Typed");
  EXPECT_EQ(s_.view[5].text, "15.03.2024");
  EXPECT_EQ(s_.view[6].checked, 1);
  EXPECT_EQ(TrimmedCopy(s_.view[4].text), "3.50");
  EXPECT_EQ(Field(fName), "Typed");
  EXPECT_EQ(Field(fFound), "20240315");
  EXPECT_EQ(Field(fAlive), "T");
}

// Backspace shows the record again: what was typed elsewhere is kept; on a number whose text
// is selected whole it makes the number 0, a change like any edit.
TEST_F(FormActTest, BackspaceKeepsWhatWasTypedAndClearsANumber) {
  AddNames({"A"});
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nFLDID AMOUNT,4\nPOSOBJ 1024,100,80,100,1,1\n"
       "FLDID ALIVE,6\nPOSOBJ 1024,100,160,120,20,1\nCBOX 7,\"a;b;c\",KIND\nPOSOBJ 1024,100,200,150,1,1\n"
       "FLDID REF,8\nPOSOBJ 1024,100,240,120,1,1\n");
  ASSERT_EQ(PutFieldText(area_, buffer_.data(), fAmount, "7.25", 255), 0);
  ASSERT_EQ(s_.RecordToControls(), 0);
  const struct {
    int object;
    bool whole;
  } rows[] = {{6, false}, {7, false}, {8, false}, {4, true}};
  int round = 0;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.object);
    const std::string typed = "Kept " + std::to_string(++round);
    s_.view[2].text = typed;
    s_.AnyChange(2);
    EXPECT_TRUE(s_.KeyDown(fkBackspace, r.object, r.whole));
    EXPECT_EQ(s_.view[2].text, typed);
    EXPECT_EQ(Field(fName), typed);
  }
  EXPECT_EQ(TrimmedCopy(s_.view[4].text), "0.00");
  EXPECT_EQ(s_.view[4].entryText, "0.00");
  EXPECT_EQ(Field(fAmount), "0.00");
  // Without the whole text selected the key is the edit's own.
  s_.changed = false;
  s_.view[4].text = "5";
  EXPECT_FALSE(s_.KeyDown(fkBackspace, 4, false));
  // A number cleared is a change.
  s_.changed = false;
  s_.SetSaveState(false);
  EXPECT_TRUE(s_.KeyDown(fkBackspace, 4, true));
  EXPECT_TRUE(s_.changed);
  EXPECT_TRUE(s_.saveEnabled);
}

// A value its field cannot hold (a number too wide, no number, no date) is refused when the
// field is left, with a message naming the field; the field holds again what it held when
// it was entered. What fits is taken.
TEST_F(FormActTest, AValueItsFieldCannotHoldIsRefusedWhenItsFieldIsLeft) {
  AddNames({"A"});
  static std::vector<std::string> boxes;
  boxes.clear();
  MsgBoxHook = [](const std::string &, const std::string &text, int, intptr_t) -> int {
    boxes.push_back(text);
    return kIdOk;
  };
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nFLDID AMOUNT,4\nPOSOBJ 1024,100,80,100,1,1\n"
       "FLDID FOUND,6\nPOSOBJ 1024,100,120,100,1,1\nFLDID KIND,7\nPOSOBJ 1024,100,200,120,1,1\n");
  const struct Row {
    int object;
    const char *typed;
    const char *shown;  // after leaving, when taken
    int message;        // the word of a refusal, 0 when taken
  } rows[] = {
      {4, "99,99", "99.99", 0},     {4, "-9,99", "-9.99", 0},       {4, "999,9", "", 2351},    {4, "1000", "", 2351},
      {4, "-99,9", "", 2351},       {4, "99,999", "", 2351},        {4, "9,999", "10.00", 0},  {4, "abc", "", 1791},
      {4, "1O", "", 1791},          {7, "99", "99", 0},             {7, "-9", "-9", 0},        {7, "100", "", 2351},
      {7, "-10", "", 2351},         {7, "9,5", "10", 0},            {7, "99,5", "", 2351},     {7, "x", "", 1791},
      {6, "15.03.2021", "15.03.2021", 0}, {6, "31.02.2021", "", 1792}, {6, "1.13.2021", "", 1792}, {6, "heute", "", 1792},
  };
  const auto fieldOf = [](int object) { return object == 4 ? fAmount : object == 6 ? fFound : fKind; };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.typed);
    ASSERT_EQ(PutFieldText(area_, buffer_.data(), fAmount, "1.25", 255), 0);
    ASSERT_EQ(PutFieldText(area_, buffer_.data(), fKind, "3", 255), 0);
    ASSERT_EQ(PutFieldText(area_, buffer_.data(), fFound, "20200101", 255), 0);
    ASSERT_EQ(s_.RecordToControls(), 0);
    boxes.clear();
    s_.EnterObject(r.object);
    const std::string entry = s_.view[static_cast<size_t>(r.object)].text;
    const std::string storedBefore = Field(fieldOf(r.object));
    s_.view[static_cast<size_t>(r.object)].text = r.typed;
    s_.AnyChange(r.object);
    const bool refused = r.message != 0;
    EXPECT_EQ(s_.AnyExit(r.object), !refused);
    const std::string shown = TrimmedCopy(s_.view[static_cast<size_t>(r.object)].text);
    if (refused) {
      EXPECT_EQ(shown, TrimmedCopy(entry));
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(MsgText(r.message)), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find(r.object == 4 ? "AMOUNT" : r.object == 6 ? "FOUND" : "KIND"), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find(r.typed), std::string::npos) << boxes[0];
      EXPECT_EQ(Field(fieldOf(r.object)), storedBefore);
    } else {
      EXPECT_EQ(shown, r.shown);
      EXPECT_TRUE(boxes.empty());
    }
  }
  MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int { return kIdOk; };
}

// Save, Next and the save before a connection with a value that cannot be stored (typed, the
// field not left yet): the window stays open on what was typed, nothing is written, no save
// is reported.
TEST_F(FormActTest, AValueThatCannotBeStoredKeepsTheWindowOpenAndWritesNothing) {
  AddNames({"A", "B"});
  ConnRequestSave = 1;  // the save before a connection asks nothing
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\nFLDID AMOUNT,4\nPOSOBJ 1024,100,80,100,1,1\n");
  enum Path { kSave, kNext, kAsk };
  for (Path path : {kSave, kNext, kAsk}) {
    SCOPED_TRACE(path);
    s_.open = true;
    s_.direction = 0;
    s_.view[2].text = "Not saved";
    s_.view[4].text = "999,9";
    s_.AnyChange(2);
    ShownErrors().clear();
    int answer = 6;
    int32_t error = 0;
    switch (path) {
      case kSave: s_.SaveClick(); break;
      case kNext: s_.MoveClick(false); break;
      case kAsk: EXPECT_FALSE(s_.AskSaveRecord(answer, error, true)); break;
    }
    EXPECT_TRUE(ShownErrors().count(31150100));
    EXPECT_TRUE(s_.open);
    EXPECT_EQ(s_.result, -1);
    EXPECT_EQ(s_.record, 1);
    EXPECT_TRUE(s_.saveEnabled);
    EXPECT_EQ(s_.view[2].text, "Not saved");
    EXPECT_EQ(s_.view[4].text, "999,9");
  }
  EXPECT_EQ(DbfRead(dir_ / "ENTRY.DBF", {"NAME", "AMOUNT"}), (std::vector<std::string>{"A|", "B|"}));
}

// A write the table refuses (the disk full) on Save, Next and the save before a connection:
// the error is shown, the window stays open on the typed record, nothing of it reaches the
// table, also not when the table closes later; saved again with room on the disk, it is
// written. In a record shown from the cache and in a new record.
TEST_F(FormActTest, AFailedWriteKeepsTheWindowOpenOnTheTypedRecord) {
  AddNames({"A", "B"});
  ConnRequestSave = 1;
  ASSERT_EQ(SetupRecordCache(area_, 0, 80, 1), 0);
  enum Path { kSave, kNext, kAsk };
  for (bool fresh : {false, true}) {
    for (Path path : {kSave, kNext, kAsk}) {
      SCOPED_TRACE(std::string(fresh ? "new record, " : "record 1, ") + std::to_string(path));
      Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n", fresh ? 0 : 1);
      s_.mode.append = fresh;
      s_.open = true;
      s_.direction = 0;
      const int32_t count = area_->recordCount;
      const std::string typed = std::string(fresh ? "New " : "Typed ") + std::to_string(path);
      s_.view[2].text = typed;
      s_.AnyChange(2);
      ShownErrors().clear();
      int answer = 6;
      int32_t error = 0;
      {
        FileSizeLimit full(static_cast<rlim_t>(fresh ? fs::file_size(dir_ / "ENTRY.DBF") : area_->headerLength));
        ASSERT_TRUE(full.set);
        switch (path) {
          case kSave: s_.SaveClick(); break;
          case kNext: s_.MoveClick(false); break;
          case kAsk: EXPECT_FALSE(s_.AskSaveRecord(answer, error, true)); break;
        }
      }
      EXPECT_TRUE(ShownErrors().count(path == kAsk ? 31100100 : 31070200));
      EXPECT_NE(s_.saveError, 0);
      EXPECT_TRUE(s_.open);
      EXPECT_EQ(s_.result, -1);
      EXPECT_EQ(s_.record, fresh ? count + 1 : 1);
      EXPECT_EQ(area_->recordCount, count);
      EXPECT_TRUE(s_.changed);
      EXPECT_TRUE(s_.saveEnabled);
      EXPECT_EQ(s_.view[2].text, typed);
      EXPECT_EQ(Field(fName), typed);
      // Saved again with room on the disk: written, and told.
      s_.SaveClick();
      EXPECT_EQ(s_.saveError, 0);
      EXPECT_EQ(s_.result, 1);
      EXPECT_FALSE(s_.open);
      EXPECT_EQ(area_->recordCount, fresh ? count + 1 : count);
      FreeFormDef(s_.form);
      s_.form = nullptr;
    }
  }
  // Refused, then left unsaved: nothing of it in the table after it closed.
  Open("PAGES 1\nFLDID NAME,2\nPOSOBJ 1024,100,40,300,1,1\n", 2);
  s_.mode.append = false;
  s_.open = true;
  s_.view[2].text = "Never written";
  s_.AnyChange(2);
  {
    FileSizeLimit full(static_cast<rlim_t>(area_->headerLength));
    s_.SaveClick();
  }
  EXPECT_TRUE(s_.open);
  s_.CancelClick();
  EXPECT_FALSE(s_.open);
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  area_ = nullptr;
  const std::vector<std::string> names = DbfRead(dir_ / "ENTRY.DBF", {"NAME"});
  EXPECT_EQ(names, (std::vector<std::string>{"Typed 2", "B", "New 0", "New 1", "New 2"}));
}

}  // namespace
