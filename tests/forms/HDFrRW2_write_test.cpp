// Writing form files: the golden round trip, the writer modes, omitted defaults, bytes checked
// with iconv, and the failures that must leave the old file whole.
#include "forms/HDFrRW2_testutil.h"

#include <algorithm>

namespace formtest {
namespace {

// Splits at CR LF only. A closing CR LF adds no empty line: "a\r\nb\r\n" gives a and b, while an
// empty line in the middle is kept. A lone LF stays inside its line.
std::vector<std::string> FileLines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // The last line has no line end; it is taken as it is.
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Compares whole lines, so "TEXT\t9" does not match a line "TEXT\t9,1". The tests use this to
// prove that nothing was appended.
bool HasLine(const std::string &text, const std::string &line) {
  for (const auto &l : FileLines(text))
    if (l == line) return true;
  return false;
}

// Adds the second table SITES, which the connections of the fixture forms need open, and a helper
// for the round trip.
class FormWriteTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    sites_ = OpenSites();
    ASSERT_NE(sites_, nullptr);
    species_->baseArea = 1;
  }
  void TearDown() override {
    // Undone while species_ is still open, before the base class takes the tables down.
    species_->baseArea = 0;
    FormTest::TearDown();
  }
  // Writes the loaded form and reads the file back into second.
  int32_t WriteAndReadBack(const std::string &name, int mode, FormDef *&second) {
    // If writing fails, its error code is returned, and both form_ and second stay as they were.
    int32_t r = WriteFormFile(species_, form_, (dir_ / name).string(), mode);
    if (r != 0) return r;
    FormDef *first = form_;
    // Load frees whatever form_ holds. Without this line the original would be gone before it
    // could be compared with the copy.
    form_ = nullptr;
    r = Load(dir_ / name);
    // The caller owns second and must free it or hand it to form_. The original goes back into
    // form_, so TearDown frees it.
    second = form_;
    form_ = first;
    return r;
  }
  std::string Written(const std::string &name) { return ReadText(dir_ / name); }

  WorkArea *sites_ = nullptr;
};

// Two checks complement each other: the byte comparison shows that the writer reproduces the
// stored file, the attribute comparison that reading the output gives the same form.
TEST_F(FormWriteTest, GoldenFileReadsBackToTheSameForm) {
  const path golden = FormFixtures() / "write" / "roundtrip.FRM";
  ASSERT_EQ(Load(golden), 0);
  FormDef *back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT.FRM", 4, back), 0);
  EXPECT_EQ(Written("OUT.FRM"), ReadText(golden));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(FormDifference(*form_, *back), "");
  FreeFormDef(back);
  EXPECT_FALSE(ErrorPending());
}

// The source need not be in the writer's own layout. One write brings it there, and a second write
// must change nothing; the result must also equal the golden file of the first test.
TEST_F(FormWriteTest, SourceFormBecomesAFixedPointAfterOneWrite) {
  ASSERT_EQ(LoadFixture("write/source.FRM"), 0);
  FormDef *once = nullptr, *twice = nullptr;
  ASSERT_EQ(WriteAndReadBack("ONE.FRM", 4, once), 0);
  // The source form is replaced by its first copy, which TearDown frees from then on. Only twice
  // is left to free by hand.
  FreeFormDef(form_);
  form_ = once;
  ASSERT_EQ(WriteAndReadBack("TWO.FRM", 4, twice), 0);
  EXPECT_EQ(FormDifference(*once, *twice), "");
  EXPECT_EQ(Written("ONE.FRM"), Written("TWO.FRM"));
  EXPECT_EQ(Written("ONE.FRM"), ReadText(FormFixtures() / "write" / "roundtrip.FRM"));
  FreeFormDef(twice);
}

// What the Part's writer lost, now kept: frame STYLE, FSIZE, HEIGHT, a changed FontSize with
// FNTSIZE, the combo box's read-only flag, a text with a double quote, a picture path with a
// blank and a comma, a page caption in third place only.
TEST_F(FormWriteTest, AttributesThatMustSurvive) {
  // Loading is enough here: the golden test shows that the writer produces exactly this file, so
  // what is read from it has survived writing.
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  const FormDef &f = *form_;
  EXPECT_EQ(f.Obj(14).StyleValue, 4);
  EXPECT_EQ(f.Obj(1).SizeSetting, 10);
  EXPECT_EQ(f.Obj(1).ItemHeightAdjust, 7);
  // With the edit size of 9 set in SetUp this is 13, and SizeDelta has to be kept beside it.
  EXPECT_EQ(f.Obj(2).FontSize, EditFontSize + 4);
  EXPECT_EQ(f.Obj(2).SizeDelta, 1);
  EXPECT_EQ(f.Obj(8).ReadOnly, 1);
  EXPECT_EQ(f.Obj(8).Options, 0);
  EXPECT_EQ(f.Obj(13).Caption1, "Er sagt \"Hallo\"");
  // The empty second text must hold its place, or "Dice" would move up from third to second.
  EXPECT_EQ(f.Obj(13).Caption2, "");
  EXPECT_EQ(f.Obj(13).Caption3, "Dice");
  EXPECT_EQ(f.Obj(16).FileName, "pic one, two.jpg");
  EXPECT_EQ(f.Obj(22).Caption2, "");
  EXPECT_EQ(f.Obj(22).Caption3, "Pagina 2");
  EXPECT_EQ(f.Obj(17).ItemHeightAdjust, -5);
  EXPECT_EQ(f.Obj(7).ObjType, fotGraphField);
  EXPECT_EQ(f.Obj(7).Caption2, "Photo");
}

// Whole lines that must, or must not, occur in the file written in one mode.
struct ModeCase {
  int mode;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Mode 1 writes the standard part, mode 2 the own part, mode 3 both in one sequence, and mode 4
// both with the separator between them. Label 11 and field NAME stand for the standard part here,
// text box 9, label 23 and image 16 for the own part.
TEST_F(FormWriteTest, WriterModes) {
  const ModeCase cases[] = {
      {1, {"LABEL\t11,\"Beschriftung\",\"Label\"", "FLDID\tNAME,1,1,1", "BEVEL\t14,1,2,300,200,1"},
       {"TEXT\t9", "LABEL\t23,\"own\"", "; --- END OF STANDARD", "IMAGE\t16,400,10,100,100,1"}},
      {2, {"TEXT\t9", "LABEL\t23,\"own\"", "IMAGE\t16,400,10,100,100,1"},
       {"FLDID\tNAME,1,1,1", "LABEL\t11,\"Beschriftung\",\"Label\"", "; --- END OF STANDARD"}},
      {3, {"TEXT\t9", "LABEL\t23,\"own\"", "FLDID\tNAME,1,1,1"}, {"; --- END OF STANDARD"}},
      {4, {"TEXT\t9", "LABEL\t23,\"own\"", "FLDID\tNAME,1,1,1", "; --- END OF STANDARD"}, {}},
  };
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  for (const ModeCase &c : cases) {
    const std::string name = "MODE" + std::to_string(c.mode) + ".FRM";
    FormDef *back = nullptr;
    ASSERT_EQ(WriteAndReadBack(name, c.mode, back), 0) << c.mode;
    const std::string text = Written(name);
    for (const auto &l : c.present) EXPECT_TRUE(HasLine(text, l)) << c.mode << ": " << l;
    for (const auto &l : c.absent) EXPECT_FALSE(HasLine(text, l)) << c.mode << ": " << l;
    // The separator needs an empty line before and after it, which a check of single lines would
    // not show.
    if (c.mode == 4) EXPECT_NE(text.find("\r\n\r\n; --- END OF STANDARD\r\n\r\n"), std::string::npos);
    // Behind the separator own-part objects read back as own-part objects; a file of one
    // sequence has no parts.
    if (c.mode >= 3) EXPECT_EQ(back->Obj(23).StandardPart, c.mode == 3 ? 1 : 0) << c.mode;
    // Each round gets a new copy, so it is freed inside the loop.
    FreeFormDef(back);
  }
}

// Without a separator every object counts as standard. Mode 1 therefore has to give the same file
// as mode 3, and mode 2 a file without objects that still states its page count.
TEST_F(FormWriteTest, FormWithoutOwnPartInModesOneAndTwo) {
  WriteText(dir_ / "STD.FRM", "LABEL 1,\"a\"\r\nFLDID NAME,2\r\nPOSOBJ 1024,1,2,3,4,1\r\n");
  ASSERT_EQ(Load(dir_ / "STD.FRM"), 0);
  ASSERT_EQ(WriteFormFile(species_, form_, (dir_ / "M.FRM").string(), 1), 0);
  // All three writes use the same file name, so the text has to be read before the next write
  // replaces it.
  const std::string one = Written("M.FRM");
  ASSERT_EQ(WriteFormFile(species_, form_, (dir_ / "M.FRM").string(), 3), 0);
  EXPECT_EQ(one, Written("M.FRM"));
  ASSERT_EQ(WriteFormFile(species_, form_, (dir_ / "M.FRM").string(), 2), 0);
  const std::string two = Written("M.FRM");
  EXPECT_EQ(two.find("LABEL"), std::string::npos);
  EXPECT_EQ(two.find("FLDID"), std::string::npos);
  EXPECT_TRUE(HasLine(two, "PAGES\t1"));
}

// Fields that follow one another in the file are linked by the reader itself. Of the ring 1, 2, 3
// only the closing link needs lines: PREV 3 at the first field and NEXT 1 at the last.
TEST_F(FormWriteTest, ConsecutiveFieldsGetOnlyTheClosingPrevAndNext) {
  WriteText(dir_ / "C.FRM",
            "FLDID NAME,1\r\nPOSOBJ 1024,10,10,50,20,1\r\nFLDID GENUS,2\r\nPOSOBJ 1024,10,40,50,20,1\r\n"
            "FLDID COUNT,3\r\nPOSOBJ 1024,10,70,50,20,1\r\n");
  ASSERT_EQ(Load(dir_ / "C.FRM"), 0);
  FormDef *back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT.FRM", 3, back), 0);
  const std::string text = Written("OUT.FRM");
  std::vector<std::string> chain;
  for (const auto &l : FileLines(text))
    if (l.rfind("PREV", 0) == 0 || l.rfind("NEXT", 0) == 0) chain.push_back(l);
  EXPECT_EQ(chain, (std::vector<std::string>{"PREV\t1024,3", "NEXT\t1024,1"}));
  EXPECT_EQ(back->Obj(1).PrevObject, 3);
  // No line in the file says this; the reader derives it from the order of the fields.
  EXPECT_EQ(back->Obj(2).PrevObject, 1);
  EXPECT_EQ(back->Obj(3).NextObject, 1);
  FreeFormDef(back);
}

// Walks the focus ring of each page in the loaded golden form, then checks the order of the
// section headings in its text.
TEST_F(FormWriteTest, EveryPageGetsItsOwnFocusRingInSectionOrder) {
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  const FormDef &f = *form_;
  for (int page = 1; page <= f.PageCount; ++page) {
    int first = 0;
    // Finds the lowest object on the page that can take the focus. The range test relies on the
    // field types coming up to fotLogField in the enumeration; graphic fields and combo boxes lie
    // outside it and are named separately.
    for (int n = 1; n <= kFormSlots && !first; ++n) {
      const FormObject &o = f.Obj(n);
      if (o.Page == page && (o.ObjType <= fotLogField || o.ObjType == fotGraphField || o.ObjType == fotComboBox) &&
          o.ObjType != fotUndefined)
        first = n;
    }
    ASSERT_NE(first, 0) << page;
    // The walk starts at first, so the end test has to come after the step. At most 50 steps are
    // made: a chain that never returns to its start ends there and fails the check below instead
    // of hanging.
    int n = first, steps = 0;
    do {
      EXPECT_EQ(f.Obj(n).Page, page);
      // Going forward and then back must lead to the same object, so both directions of the ring
      // agree.
      EXPECT_EQ(f.Obj(f.Obj(n).NextObject).PrevObject, n);
      n = f.Obj(n).NextObject;
    } while (n != first && ++steps < 50);
    EXPECT_EQ(n, first) << "ring of page " << page;
  }
  // Sections follow one another in the fixed order.
  const std::string text = ReadText(FormFixtures() / "write" / "roundtrip.FRM");
  // Each heading must lie behind the one before. Starting at 0 with a strict comparison also means
  // that the first heading cannot open the file.
  size_t last = 0;
  for (const char *head : {"; --- Data fields", "; --- Labels", "; --- Frames and Images", "; --- Lists",
                           "; --- List Actions", "; --- Replace", "; --- Connections", "; --- Page labels"}) {
    size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head;
    EXPECT_GT(at, last) << head;
    last = at;
  }
}

// Class 0 writes no AREA line and reads back as 800 by 600. Classes 1 to 13 write their own size
// from FormSizeClasses and must get it back.
TEST_F(FormWriteTest, AreaOfEveryFormSizeClassReadsBack) {
  WriteText(dir_ / "L.FRM", "LABEL 1,\"a\"\r\nFSIZE 1024,12\r\n");
  for (int cls = 0; cls <= 13; ++cls) {
    // Set before loading, since the class must be the same for the first load, the write and the
    // read back.
    FormSize = cls;
    ASSERT_EQ(Load(dir_ / "L.FRM"), 0) << cls;
    FormDef *back = nullptr;
    ASSERT_EQ(WriteAndReadBack("A.FRM", 3, back), 0) << cls;
    const ScreenClass &sc = FormSizeClasses[static_cast<size_t>(cls)];
    EXPECT_EQ(back->DesignWidth, cls == 0 ? 800 : sc.width) << cls;
    EXPECT_EQ(back->DesignHeight, cls == 0 ? 600 : sc.height) << cls;
    // One comparison covers both cases: the line must be missing for class 0 and present for the
    // others.
    EXPECT_EQ(HasLine(Written("A.FRM"), "AREA\t" + std::to_string(sc.width) + "," + std::to_string(sc.height)),
              cls > 0);
    EXPECT_EQ(back->Obj(1).FontSize, form_->Obj(1).FontSize) << cls;
    FreeFormDef(back);
  }
}

// A list file in a folder of its own must be written with that folder, or the reader would not
// find it again. LIST.TXT, which SetUp puts into the scratch folder, is found by its bare name and
// is written that way.
TEST_F(FormWriteTest, ListFilesOutsideTheLookupKeepTheirFolder) {
  fs::create_directories(dir_ / "lists");
  WriteText(dir_ / "lists" / "CHOICES.TXT", "x\r\n");
  WriteText(dir_ / "lists" / "ACT.PRF", "; act\r\n");
  const std::string folder = (dir_ / "lists").string();
  WriteText(dir_ / "F.FRM", "LBOX 5,\"" + folder + "/CHOICES.TXT\",1\r\nLBAC 6,5,\"" + folder +
                                "/ACT.PRF\",8\r\nLBOX 7,LIST.TXT\r\n");
  ASSERT_EQ(Load(dir_ / "F.FRM"), 0);
  FormDef *back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT.FRM", 3, back), 0);
  EXPECT_EQ(FormDifference(*form_, *back), "");
  const std::string text = Written("OUT.FRM");
  // The source line had no third value; the writer adds the 0.
  EXPECT_TRUE(HasLine(text, "LBOX\t7,LIST.TXT,0")) << text;
  EXPECT_NE(text.find(folder), std::string::npos);
  FreeFormDef(back);
}

TEST_F(FormWriteTest, TextBoxFlagsAndImageWithRunTimeData) {
  WriteText(dir_ / "T.FRM", "TEXT 9\r\nPOSOBJ 1024,1,2,3,4,1\r\nFLDID PHOTO,7\r\nPOSOBJ 1024,5,6,7,8,1\r\n");
  ASSERT_EQ(Load(dir_ / "T.FRM"), 0);
  // Neither flag may show in the file: the TEXT line checked below ends after the object number.
  form_->Obj(9).ReadOnly = 1;
  form_->Obj(9).FieldEvent = 1;
  // The form runtime keeps the graphic field's position text in its image.
  form_->Obj(962).FileName = "1024,50,60,70,80,1";
  // Ties image 962 to field object 7. The position text in the image then wins over the loaded
  // one, so the field is written at 50,60,70,80 and not at 5,6,7,8.
  form_->Obj(962).ListObject = 7;
  FormDef *back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT.FRM", 3, back), 0);
  const std::string text = Written("OUT.FRM");
  EXPECT_TRUE(HasLine(text, "TEXT\t9"));
  EXPECT_TRUE(HasLine(text, "POSOBJ\t1024,50,60,70,80,1"));
  EXPECT_EQ(back->Obj(9).ObjType, fotMemoShow);
  EXPECT_EQ(back->Obj(7).Left, 50);
  FreeFormDef(back);
}

// Accented texts in German, English and Spanish: the fixture made by iconv, the written file
// read by iconv.
TEST_F(FormWriteTest, AccentedTextsAreCodePage437BothWays) {
  // This source file has to stay in UTF-8, because the literal goes to iconv byte for byte.
  const std::string utf8 =
      "DBALIAS \"Größenklassen\",\"Café list\",\"Año\"\n"
      "LABEL 1,\"Größe\",\"Café\",\"Año\"\n"
      "POSOBJ 1024,1,2,3,4,1\n"
      "FLDID NAME,2\n"
      "FALIAS 1024,\"Straße\",\"Naïve\",\"Niño\"\n"
      "POSOBJ 1024,1,2,3,4,1\n"
      "HINT 1024,\"Übersicht\",\"Résumé\"\n";
  WriteText(dir_ / "utf8.txt", utf8);
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"iconv", "-f", "UTF-8", "-t", "CP437", (dir_ / "utf8.txt").string()}, out), 0)
      << out;
  std::string crlf;
  // The text above has bare LF line ends, while a form file needs CR LF.
  for (char c : out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteText(dir_ / "ACC.FRM", crlf);
  ASSERT_EQ(Load(dir_ / "ACC.FRM"), 0);
  // In memory the texts use other codes than in the file: ö is 0x94 in code page 437 and 0xF6
  // here. The literal is split before the e, which would otherwise be read as a further hex digit
  // of \xDF.
  EXPECT_EQ(form_->Obj(1).Caption1, "Gr\xF6\xDF" "e");
  EXPECT_EQ(form_->Obj(1).Caption3, "A\xF1o");
  EXPECT_EQ(form_->Obj(2).Hint2, "R\xE9sum\xE9");
  EXPECT_EQ(species_->Field(1).alias[0], "Stra\xDF" "e");
  // A copy of the text, because the form it comes from is freed before the comparison.
  const std::string alias1 = form_->TableAlias1;
  FormDef *back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT.FRM", 3, back), 0);
  EXPECT_EQ(back->Obj(1).Caption2, "Caf\xE9");
  EXPECT_EQ(back->Obj(2).Hint1, "\xDC" "bersicht");
  // Two rounds leave the table alias as it was.
  FreeFormDef(form_);
  // The second round has to start from what the first one read back. Any damage done by a single
  // conversion would then show as a difference between the two files.
  form_ = back;
  back = nullptr;
  ASSERT_EQ(WriteAndReadBack("OUT2.FRM", 3, back), 0);
  EXPECT_EQ(back->TableAlias1, alias1);
  EXPECT_EQ(Written("OUT.FRM"), Written("OUT2.FRM"));
  FreeFormDef(back);

  const std::string written = Written("OUT.FRM");
  // With fewer than two characters the subtraction below would wrap around and substr would throw.
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  for (size_t i = 0; i < written.size(); ++i)
    if (written[i] == '\n') EXPECT_TRUE(i > 0 && written[i - 1] == '\r') << "bare LF at " << i;
  ASSERT_EQ(tabletest::RunProgram({"iconv", "-f", "CP437", "-t", "UTF-8", (dir_ / "OUT.FRM").string()}, out), 0);
  // The table alias is read from a DBALIAS line but written as DBALIASA. Each text ends in \r, and
  // the \n added in the check makes sure that the line ends there.
  for (const char *line : {"DBALIASA\t\"Größenklassen\",\"Café list\",\"Año\"\r",
                           "LABEL\t1,\"Größe\",\"Café\",\"Año\"\r", "FALIAS\t1024,\"Straße\",\"Naïve\",\"Niño\"\r",
                           "HINT\t1024,\"Übersicht\",\"Résumé\"\r"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

// A text is quoted with one of the two quote characters, so one that contains both cannot be
// written. The writer must refuse it before it touches the existing file, and must leave entries
// already on the error stack alone.
TEST_F(FormWriteTest, RefusedTextLeavesTheOldFileAndEarlierErrors) {
  WriteText(dir_ / "OLD.FRM", "; the old form\r\n");
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  form_->Obj(11).Caption2 = "both \" and '";
  int32_t pending = 0;
  // An unrelated error from before the write, to be found again afterwards.
  PushError(2040203, 0, pending, "earlier");
  EXPECT_EQ(WriteFormFile(species_, form_, (dir_ / "OLD.FRM").string(), 4), 31130501);
  EXPECT_EQ(ReadText(dir_ / "OLD.FRM"), "; the old form\r\n");
  int32_t id = 0, passed = 0, io = 0;
  std::string text;
  std::vector<int32_t> ids;
  bool warning = false;
  std::string cause, extra;
  ASSERT_TRUE(GetErrorCause(cause, extra, warning));  // the cursor to the oldest entry
  while (NextErrorEntry(id, passed, io, text) && ids.size() < 40) ids.push_back(id);
  // Only the presence of both numbers counts, not their order. The loop above stops at 40 entries
  // in case the stack never reports its end.
  EXPECT_NE(std::find(ids.begin(), ids.end(), 2040203), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), 31130501), ids.end());
  ClearErrorStack();
}

// An empty file name, a missing form and a mode outside 1 to 4 share one error number. A folder
// that does not exist has its own, since it only shows when the file is created.
TEST_F(FormWriteTest, WriteFailuresAreReported) {
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  EXPECT_EQ(WriteFormFile(species_, form_, "", 3), 31130101);
  EXPECT_EQ(WriteFormFile(species_, nullptr, (dir_ / "X.FRM").string(), 3), 31130101);
  EXPECT_EQ(WriteFormFile(species_, form_, (dir_ / "X.FRM").string(), 5), 31130101);
  EXPECT_EQ(WriteFormFile(species_, form_, (dir_ / "nofolder" / "X.FRM").string(), 3), 31130300);
  EXPECT_TRUE(ErrorPending());
  // A line the reader would cut is refused.
  form_->Obj(11).Caption1 = std::string(120, 'a');
  // Both texts go into the one LABEL line of object 11, which has 240 characters before the
  // keyword, number and quotes are added.
  form_->Obj(11).Caption2 = std::string(120, 'b');
  EXPECT_EQ(WriteFormFile(species_, form_, (dir_ / "X.FRM").string(), 3), 31130601);
  ClearErrorStack();
}

// The form is loaded while SITES is open and keeps its connection to it. With the table closed the
// writer can no longer describe that connection and has to refuse the form.
TEST_F(FormWriteTest, ConnectionToAClosedTableIsRefused) {
  ASSERT_EQ(LoadFixture("write/roundtrip.FRM"), 0);
  // A separate pointer is passed, so sites_ keeps its old value and must not be used once the
  // table is closed.
  WorkArea *s = sites_;
  ASSERT_EQ(CloseWorkArea(s, false), 0);
  EXPECT_EQ(WriteFormFile(species_, form_, (dir_ / "X.FRM").string(), 3), 31130701);
  ClearErrorStack();
}

}  // namespace
}  // namespace formtest
