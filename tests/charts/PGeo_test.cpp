// The stratigraphic section without its window: the data and pattern file readers, the
// configuration file, the layout arithmetic and the pages it records.
#include "charts/PGeo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using namespace vxgdi;

namespace {

// Semicolon lines are comments and # opens a pattern. Its lines hold x1, y1, x2, y2 and a width
// factor, with coordinates from 0 to 100. Pattern 1 has two horizontal lines and pattern 2 one
// diagonal; PatternFiles and PatternLinesKeepTheirSlope depend on exactly these shapes.
const char *const kPatterns =
    "; two patterns\n#\n0,0,100,0,1\n0,50,100,50,0\n#\n0,0,100,100,2\n";
// Name, pattern number and hexadecimal colour, separated by tabs. LegendPage derives its row
// height from these three entries, so another line here changes its numbers.
const char *const kLithologies = "Sand\t1\tFFFF00\nClay\t2\t808080\nLime\t0\tFFFFFF\n";
// Four symbols that cover the accepted forms: commas or tabs between parameters, a comment behind
// a command, a keyword in lower case, and n/a with a character in place of drawing commands.
// Symbol 1 is a ring that spans the whole cell, which SymbolsAbundanceAndFragments uses to find
// the cell's edges.
const char *const kSymbols =
    "#\nCIRCLE,0,0,0,100,100 ; a ring\n#\nGOTO,0,50\nLINE,100,50,2\n#\nn/a X\n#\ncircle\t10\t10\t0\t90\t90\t1\n";

// Gives each test a fresh model and a temporary folder with three good pattern files, and puts the
// changed globals back afterwards. The model learns of the folder through sourceFile, so the
// pattern files have to stand beside S.MVQ.
class GeoTest : public ::testing::Test {
 protected:
  // The globals are saved before the resets, otherwise the saved copies would hold the defaults.
  // PatternFileErrors also calls this directly, to get good pattern files and an empty error stack
  // between its cases.
  void SetUp() override {
    savedPage_ = PageSettings;
    savedGeo_ = GeoSection;
    savedObjects_ = SectionObjects;
    savedUserData_ = UserDataDir;
    savedLanguage_ = Language;
    ResetAllPageSettings();
    ResetChartRun();
    ResetSectionObjects();
    GeoInitialValues();
    // Several tests compare drawn texts such as "lithology" and "Rock signatures", so the language
    // must not depend on what ran before.
    Language = 1;
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    // Starts without a user-data folder; ConfigurationFile sets one of its own inside the
    // temporary folder.
    UserDataDir.clear();
    Write("PATTERN.PAR", kPatterns);
    Write("LITHOL.PAR", kLithologies);
    Write("BIOGENE.PAR", kSymbols);
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    GeoSection = savedGeo_;
    SectionObjects = savedObjects_;
    UserDataDir = savedUserData_;
    Language = savedLanguage_;
    // The chart run has no saved copy, so it is reset rather than restored.
    ResetChartRun();
  }
  void Write(const std::string &name, const std::string &body) {
    std::ofstream(dir_.Path(name), std::ios::binary) << body;
  }
  // Writes the body as the section file and reads it together with the pattern files beside it.
  // Gives 0 or the id of the error that ended the reading. The file is overwritten on each call,
  // but the model is the same one, so tables that a reading does not reach keep their earlier
  // contents.
  int32_t Read(const std::string &body) {
    Write("S.MVQ", body);
    m_.sourceFile = dir_.Path("S.MVQ");
    return m_.ReadChartData();
  }
  // Error slots count from 1 up to and including the cursor, so Ids()[0] is slot 1 and an empty
  // stack gives an empty list.
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (int i = 1; i <= ErrorCursor(); ++i) ids.push_back(ErrorSlot(i).id);
    return ids;
  }
  bool Pushed(int32_t id) {
    for (int32_t i : Ids())
      if (i == id) return true;
    return false;
  }
  // Paper and margins that give a known drawing area; mpc metres per column.
  GeoLayout Layout(double mpc) {
    // The geometry has to be computed before the layout, which builds on it. Tests therefore set
    // columns, margins and percentages before they call this.
    PageSettings.format = 2;
    ComputePageGeometry(false);
    GeoLayout l;
    EXPECT_EQ(ComputeGeoLayout(l), 0);
    // The first layout is needed just for avail, the usable column height. The layout's metres per
    // column are avail / scale, so a scale of avail / mpc gives back the requested value in the
    // second pass. The scale stays in GeoSection and so holds for later draws too.
    GeoSection.scale = l.avail / mpc;
    EXPECT_EQ(ComputeGeoLayout(l), 0);
    return l;
  }
  // DrawSection returns true on failure, hence EXPECT_FALSE; the message shows the first error id.
  // The page is returned as a copy, so a test can hold page 1 while it draws page 2.
  Page Draw(int page) {
    EXPECT_FALSE(m_.DrawSection("", false, page)) << (Ids().empty() ? 0 : Ids()[0]);
    return *m_.lastPage;
  }
  // Collects the records of one type in drawing order. Tests index into the result, for example
  // the nine dots before the ring, so the order is part of what they check.
  template <class T>
  std::vector<T> All(const Page p) {
    std::vector<T> v;
    for (const Record &r : p.records)
      if (const T *t = std::get_if<T>(&r)) v.push_back(*t);
    return v;
  }
  std::vector<std::string> Texts(const Page p) {
    std::vector<std::string> v;
    for (const RecText &t : All<RecText>(p)) v.push_back(t.text);
    return v;
  }
  // Compares whole texts: "100" is not found in "1000", and a shortened heading does not match its
  // full form.
  bool HasText(const Page p, const std::string &text) {
    for (const std::string &t : Texts(p))
      if (t == text) return true;
    return false;
  }
  // The rectangles of the lithology column (pen of object 3, left edge at a column's).
  std::vector<Rect> LayerRects(const Page p, const GeoLayout &l) {
    std::vector<Rect> v;
    // The left edge identifies a layer because erosion changes just the right edge. Rectangles
    // that start above the drawing area are left out. Pieces come in drawing order, from the base
    // of a column upwards.
    for (const RecRectangle &r : All<RecRectangle>(p))
      for (int c = 1; c <= GeoSection.colums; ++c)
        if (r.r.left == l.ObjStart(3, c) && r.r.top >= PageGeometry.offsetY) v.push_back(r.r);
    return v;
  }

  VxTempDir dir_{"pgeo"};
  // One model serves the whole test, so readings and draws build on each other within it.
  GeoSectionModel m_;
  ChartPageSettings savedPage_;
  GeoSectionSettings savedGeo_;
  std::array<SectionObject, 6> savedObjects_;
  std::string savedUserData_;
  uint8_t savedLanguage_ = 0;
};

// ---------------------------------------------------------------------------------------------
TEST_F(GeoTest, DataLinesAreStored) {
  // A D line holds number, thickness, erosion grade, colour, pattern and label; an S line holds
  // name, layer, from and to. The comma has two roles: it is the decimal sign in 2,5 but separates
  // the symbol/abundance pairs of an O line.
  ASSERT_EQ(Read(";C: a section\nN;Profile A\nD;3;2,5;40;FF;7;label\nB;3;Ammonites\nO;3;12/2,-4/,7/5\n"
                 "S;P1;3;0,5;1\n"),
            0);
  // Layers are indexed by their own number, not by their position in the file: the one D line here
  // fills entry 3.
  const SectionLayer &l = m_.layers[3];
  EXPECT_DOUBLE_EQ(l.thickness, 2.5);
  EXPECT_EQ(l.erosionGrade, 40);
  EXPECT_EQ(l.colour, 0x0000FF);  // red
  EXPECT_EQ(l.pattern, 7);
  EXPECT_EQ(l.label, "label");
  EXPECT_EQ(m_.sectionName, "Profile A");
  ASSERT_EQ(m_.biogens.size(), 1u);
  const BiogenRecord &b = m_.biogens[0];
  EXPECT_EQ(b.text, "Ammonites");
  ASSERT_EQ(b.pairCount, 3);
  EXPECT_EQ(b.pairs[0].symbol, 12);
  EXPECT_EQ(b.pairs[0].abundance, 2);
  // The sign is kept in the record. A negative number means the symbol is drawn as a fragment, see
  // SymbolsAbundanceAndFragments.
  EXPECT_EQ(b.pairs[1].symbol, -4);
  EXPECT_EQ(b.pairs[1].abundance, 3);  // missing abundance
  EXPECT_EQ(b.pairs[2].symbol, 7);
  EXPECT_EQ(b.pairs[2].abundance, 5);
  ASSERT_EQ(m_.samples.size(), 1u);
  EXPECT_EQ(m_.samples[0].name, "P1");
  EXPECT_DOUBLE_EQ(m_.samples[0].from, 0.5);
  EXPECT_FALSE(ErrorPending());
}

// The first layer decides. Without a label there, all three layers are labelled with their
// numbers, even those that bring a label. With one, given labels stay and a missing one is filled
// with the layer's number, as "2" in the second case.
TEST_F(GeoTest, FirstLabelRule) {
  struct Case {
    const char *body;
    const char *labels[3];
  } cases[] = {
      {"D;1;1;0;0;0\nD;2;1;0;0;0;two\nD;3;1;0;0;0;three\n", {"1", "2", "3"}},
      {"D;1;1;0;0;0;one\nD;2;1;0;0;0\nD;3;1;0;0;0;three\n", {"one", "2", "3"}},
      {"D;1;1;0;0;0;one\nD;2;1;0;0;0;two\nD;3;1;0;0;0;three\n", {"one", "two", "three"}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Read(c.body), 0) << c.body;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_.layers[i + 1].label, c.labels[i]) << c.body;
  }
}

// A wrong field ends the reading with the id of that field. Missing fields count as wrong too, as
// in the D line without a pattern. An O line needs its B line earlier in the file; one that
// follows later does not help.
TEST_F(GeoTest, ReadingErrors) {
  struct Case {
    const char *body;
    int32_t id;
  } cases[] = {
      {"D;x;1;0;0;0\n", kGeoLayerNumber},
      {"D;1;x;0;0;0\n", kGeoThickness},
      {"D;1;1;x;0;0\n", kGeoErosion},
      {"D;1;1;0;XYZ;0\n", kGeoColour},
      {"D;1;1;0;0\n", kGeoPattern},
      {"B;x;t\n", kGeoBiogenLayer},
      {"B;1\n", kGeoBiogenText},
      {"O;3;1/2\nB;3;late\n", kGeoObjNoBiogen},
      {"B;3;t\nO;q;1/2\n", kGeoObjLayer},
      {"B;3;t\nO;3;a/2\n", kGeoObjSymbol},
      {"B;3;t\nO;3;1/x\n", kGeoObjAbundance},
      {"B;3;t\nO;3;1/1,2/1,3/1,4/1,5/1,6/1,7/1,8/1,9/1\n", kGeoTooManyPairs},
      {"S\n", kGeoSampleName},
      {"S;a;x;0;0\n", kGeoSampleLayer},
      {"S;a;1;x;0\n", kGeoSampleFrom},
      {"S;a;1;0\n", kGeoSampleTo},
      // 512 is the table's last layer: only the file's last line may name it.
      {"D;512;1;0;0;0\nD;1;1;0;0;0\n", kGeoNumberTooBig},
      {"B;512;t\n\n;\nD;1;1;0;0;0\n", kGeoNumberTooBig},
      // Numbers outside the table are refused at their own line, the last one too.
      {"D;1;1;0;0;0\nD;513;1;0;0;0\n", kGeoLayerRange},
      {"D;0;1;0;0;0\n", kGeoLayerRange},
      {"B;-3;t\n", kGeoLayerRange},
      {"B;3;t\nO;600;1/1\n", kGeoLayerRange},
  };
  for (const Case &c : cases) {
    // Without this, Pushed could find an id that an earlier case left on the stack.
    ClearErrorStack();
    EXPECT_EQ(Read(c.body), c.id) << c.body;
    EXPECT_TRUE(Pushed(c.id)) << c.body;
  }
  // A refused number leaves nothing of its line.
  ClearErrorStack();
  EXPECT_EQ(Read("D;1;2;0;0;0\nD;513;7;0;0;0\n"), kGeoLayerRange);
  // Lines before the refused one stay stored: layer 1 keeps its 2 m although the reading failed.
  EXPECT_DOUBLE_EQ(m_.layers[1].thickness, 2);
  ClearErrorStack();
  EXPECT_EQ(Read("D;1;1;0;0;0\nD;512;3;0;0;0\n"), 0);
  EXPECT_DOUBLE_EQ(m_.layers[512].thickness, 3);
  // The field's own error lies below the reading's.
  ClearErrorStack();
  Read("D;1;x;0;0;0\n");
  ASSERT_EQ(Ids().size(), 2u);
  EXPECT_EQ(Ids()[1], kGeoThickness);
}

// Surplus samples and B lines are dropped without an error and the first ones are kept.
TEST_F(GeoTest, TablesKeepTheirLimits) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "S;s" + IntStr(i) + ";1;0;1\n";
  EXPECT_EQ(Read(body), 0);
  ASSERT_EQ(m_.samples.size(), 256u);
  EXPECT_EQ(m_.samples.back().name, "s255");
  body.clear();
  for (int i = 0; i < 1030; ++i) body += "B;1;b\n";
  EXPECT_EQ(Read(body), 0);
  EXPECT_EQ(m_.biogens.size(), 1024u);
  // The counter goes on past the table: 1030 lines are counted while 1024 records are held, so
  // biogenCount must not be used as a bound for biogens.
  EXPECT_EQ(m_.biogenCount, 1030);
  // Texts longer than their slots are cut with a warning, ending in the mark; the reading
  // goes on.
  EXPECT_EQ(Read("D;1;1;0;0;0;a label of twenty chars\nB;1;Ammonites and more\nS;a sample name of thirty chars;1;0;1\n"),
            0);
  // The mark counts towards the length: 14 characters and the mark make 15 for a label, 10 and the
  // mark 11 for a B text, 22 and the mark 23 for a sample name.
  EXPECT_EQ(m_.layers[1].label, "a label of twe\x85");
  EXPECT_EQ(m_.biogens[0].text, "Ammonites \x85");
  EXPECT_EQ(m_.samples[0].name, "a sample name of thirt\x85");
  EXPECT_EQ(Ids(), (std::vector<int32_t>{kGeoTextCut, kGeoTextCut, kGeoTextCut}));
}

// An empty file name is a valid state: the section data is cleared, the pattern tables stay and no
// error is pushed. A name that cannot be opened is an error.
TEST_F(GeoTest, EmptySourceKeepsPatterns) {
  ASSERT_EQ(Read("D;1;1;0;0;0\n"), 0);
  ASSERT_EQ(m_.patterns.size(), 2u);
  m_.sourceFile.clear();
  EXPECT_EQ(m_.ReadChartData(), 0);
  EXPECT_EQ(m_.patterns.size(), 2u);
  EXPECT_DOUBLE_EQ(m_.layers[1].thickness, 0);
  EXPECT_FALSE(ErrorPending());
  m_.sourceFile = dir_.Path("NONE.MVQ");
  EXPECT_EQ(m_.ReadChartData(), kGeoDataOpen);
}

TEST_F(GeoTest, PatternFiles) {
  ASSERT_EQ(Read("D;1;1;0;0;0\n"), 0);
  ASSERT_EQ(m_.patterns.size(), 2u);
  EXPECT_EQ(m_.patterns[0].elements.size(), 2u);
  EXPECT_EQ(m_.patterns[1].elements[0].x2, 100);
  EXPECT_DOUBLE_EQ(m_.patterns[1].elements[0].widthFactor, 2);
  ASSERT_EQ(m_.lithologies.size(), 3u);
  EXPECT_EQ(m_.lithologies[0].name, "Sand");
  EXPECT_EQ(m_.lithologies[0].pattern, 1);
  EXPECT_EQ(m_.lithologies[0].colour, 0xFFFF00);
  EXPECT_EQ(m_.lithologies[1].pattern, 2);
  ASSERT_EQ(m_.symbols.size(), 4u);
  EXPECT_EQ(m_.symbols[0].commands[0].op, kOpCircle);
  // CIRCLE was given five parameters here; the missing sixth reads as 0.
  EXPECT_EQ(m_.symbols[0].commands[0].p6, 0);
  EXPECT_EQ(m_.symbols[1].commands[1].op, kOpLine);
  EXPECT_DOUBLE_EQ(m_.symbols[1].commands[1].p3, 2);
  // An n/a line stores its character in place of commands, so a symbol without commands can still
  // be a valid one.
  EXPECT_TRUE(m_.symbols[2].commands.empty());
  EXPECT_EQ(m_.symbols[2].character, 'X');
  // A keyword in lower case, and the sixth parameter of CIRCLE: filled black.
  ASSERT_EQ(m_.symbols[3].commands.size(), 1u);
  EXPECT_EQ(m_.symbols[3].commands[0].op, kOpCircle);
  EXPECT_EQ(m_.symbols[3].commands[0].p6, 1);
}

// Widths, grades and points near the ends of 32 bits in the three files the section reads
// are held at ten times the whole before any sum is made of them; every page still draws.
TEST_F(GeoTest, HugeWidthsAreHeldBeforeTheyAreDrawn) {
  // The order is fixed by the fuzz seeds: their first byte modulo 4 is the index into this list.
  const char *const names[] = {"S.MVQ", "PATTERN.PAR", "LITHOL.PAR", "BIOGENE.PAR"};
  for (const char *fixture : {"section_huge_widths", "pattern_huge_widths", "biogene_huge_widths"}) {
    SCOPED_TRACE(fixture);
    std::ifstream in(std::string(VX_FIXTURES "/fuzz/PGeo/") + fixture, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(seed.size(), 1u);
    // The previous round may have overwritten one of these two files with its fixture, so both are
    // made good again before the next one goes in.
    Write("PATTERN.PAR", kPatterns);
    Write("BIOGENE.PAR", kSymbols);
    const std::string file = names[seed[0] % 4];  // the fuzz seed's first byte picks the file
    Write(file, seed.substr(1));
    ClearErrorStack();
    // Read writes S.MVQ itself, so a section fixture has to be passed as the body. For the other
    // fixtures a small section is used that draws pattern 1 and symbols 1 and 2. The reading must
    // succeed: huge numbers are limited, not refused.
    ASSERT_EQ(Read(file == "S.MVQ" ? seed.substr(1) : "D;1;5;50;FF;1;a\nB;1;f\nO;1;1/3,2/9\n"), 0);
    if (file == "S.MVQ") {
      // The whole is 100, so the limits are 1000 and -1000. The sign survives, and a value within
      // the limits, such as the 100 of p5 below, is left alone.
      EXPECT_EQ(m_.layers[1].erosionGrade, 1000);
      EXPECT_EQ(m_.layers[2].erosionGrade, -1000);
    } else if (file == "PATTERN.PAR") {
      ASSERT_EQ(m_.patterns[0].elements.size(), 2u);
      const PatternElement &a = m_.patterns[0].elements[0], &b = m_.patterns[0].elements[1];
      EXPECT_EQ(a.x2, 1000);
      EXPECT_EQ(a.y2, -1000);
      EXPECT_EQ(b.x1, -1000);
      EXPECT_EQ(b.x2, 1000);
    } else {
      ASSERT_GE(m_.symbols.size(), 2u);
      EXPECT_EQ(m_.symbols[0].commands[0].p1, -1000);
      EXPECT_EQ(m_.symbols[0].commands[0].p5, 100);
      EXPECT_EQ(m_.symbols[1].commands[0].p1, 1000);
      EXPECT_EQ(m_.symbols[1].commands[1].p2, -1000);
    }
    GeoSection.colums = 1;
    Layout(10);
    Draw(1);
    // The last page is the legend. pageCount is set by drawing, so page 1 has to be drawn first.
    Draw(m_.pageCount);
  }
}

TEST_F(GeoTest, PatternFileErrors) {
  // The limits differ by one: 33 heads are too many for the pattern and symbol tables, while a
  // single pattern or symbol is already refused at its 32nd line, since it holds 31.
  std::string many;
  for (int i = 0; i < 33; ++i) many += "#\n0,0,1,1,1\n";
  std::string full = "#\n";
  for (int i = 0; i < 32; ++i) full += "0,0,1,1,1\n";
  std::string manySymbols, fullSymbol = "#\n", manyLith;
  for (int i = 0; i < 33; ++i) manyLith += "L\t0\t0\n";
  for (int i = 0; i < 33; ++i) manySymbols += "#\nEND\n";
  for (int i = 0; i < 32; ++i) fullSymbol += "GOTO,1,1\n";
  struct Case {
    const char *file;
    std::string body;
    int32_t id;
  } cases[] = {
      {"PATTERN.PAR", "#\nx,0,1,1,1\n", kGeoPatX1},
      {"PATTERN.PAR", "#\n0,x,1,1,1\n", kGeoPatY1},
      {"PATTERN.PAR", "#\n0,0,x,1,1\n", kGeoPatX2},
      {"PATTERN.PAR", "#\n0,0,1,x,1\n", kGeoPatY2},
      {"PATTERN.PAR", "#\n0,0,1,1\n", kGeoPatWidth},
      {"PATTERN.PAR", "0,0,1,1,1\n#\n", kGeoPatNoHead},
      {"PATTERN.PAR", many, kGeoPatTooMany},
      {"PATTERN.PAR", full, kGeoPatFull},
      {"LITHOL.PAR", "Sand\tx\tFF\n", kGeoLithPattern},
      {"LITHOL.PAR", "Sand\t1\tQQ\n", kGeoLithColour},
      {"LITHOL.PAR", manyLith, kGeoLithFull},
      {"BIOGENE.PAR", "#\nLINE,1,x,1\n", kGeoSymParam},
      {"BIOGENE.PAR", "#\n,1,1\n", kGeoSymKeyword},
      {"BIOGENE.PAR", "GOTO,1,1\n#\n", kGeoSymNoHead},
      {"BIOGENE.PAR", "n/a X\n", kGeoSymNoHead},
      {"BIOGENE.PAR", manySymbols, kGeoSymTooMany},
      {"BIOGENE.PAR", fullSymbol, kGeoSymFull},
  };
  for (const Case &c : cases) {
    // Brings back the three good files, so that each case has one broken file. Otherwise a broken
    // PATTERN.PAR from an earlier case would stop the reading before LITHOL.PAR or BIOGENE.PAR is
    // reached.
    SetUp();
    Write(c.file, c.body);
    EXPECT_EQ(Read("D;1;1;0;0;0\n"), c.id) << c.file << "\n" << c.body;
  }
  // The parameter's number follows the line.
  SetUp();
  Write("BIOGENE.PAR", "#\nLINE,1,x,1\n");
  Read("D;1;1;0;0;0\n");
  // The bad line is the second in the file. Parameters are counted after the keyword, so x in
  // LINE,1,x,1 is number 2.
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, ChartLineErrorText(7, 2, "LINE,1,x,1", "BIOGENE.PAR") + " Param 2");
  // 31 elements and 31 commands fit; other keywords are skipped.
  SetUp();
  full = "#\n";
  fullSymbol = "#\nBEZIER,1,2\n";
  // The comma operator puts both appends into the loop body, so each text gets 31 lines.
  for (int i = 0; i < 31; ++i) full += "0,0,1,1,1\n", fullSymbol += "goto,1,1\n";
  Write("PATTERN.PAR", full);
  Write("BIOGENE.PAR", fullSymbol);
  EXPECT_EQ(Read("D;1;1;0;0;0\n"), 0);
  // The skipped BEZIER line takes no place: 32 lines follow the head and 31 commands are stored.
  EXPECT_EQ(m_.symbols[0].commands.size(), 31u);
  // A missing pattern file: its error, and the tables after it keep the last reading.
  SetUp();
  ASSERT_EQ(Read("D;1;1;0;0;0\n"), 0);
  std::filesystem::remove(dir_.Path("LITHOL.PAR"));
  EXPECT_EQ(Read("D;1;1;0;0;0\n"), kGeoPatternOpen);
  // The files are read in the order patterns, lithologies, symbols. The reading stops at the
  // missing LITHOL.PAR, so the four symbols are those of the reading before.
  EXPECT_EQ(m_.symbols.size(), 4u);
  std::filesystem::remove(dir_.Path("BIOGENE.PAR"));
  // With LITHOL.PAR back in place, the reading gets as far as the missing BIOGENE.PAR.
  Write("LITHOL.PAR", kLithologies);
  EXPECT_EQ(Read("D;1;1;0;0;0\n"), kGeoSymbolOpen);
}

// ---------------------------------------------------------------------------------------------
TEST_F(GeoTest, ParameterTable) {
  // The table works on GeoSection itself, so a value set by number is visible in the matching
  // field at once. Numbers are passed as text, and a refused one is reported through the returned
  // id.
  ChartParams &p = GeoSectionParams();
  EXPECT_EQ(p.Count(), kGeoParamCount);
  EXPECT_EQ(p.SetParam(14, "12.5"), 0);
  std::string text;
  EXPECT_EQ(p.GetParam(14, text), 0);
  EXPECT_EQ(text, "12.5");
  EXPECT_EQ(p.SetParam(7, "3.9"), 0);  // cut towards zero
  EXPECT_EQ(GeoSection.colums, 3);
  EXPECT_EQ(p.SetParam(13, "7"), 0);  // a flag
  EXPECT_TRUE(GeoSection.scaleCm);
  EXPECT_EQ(p.SetParam(8, "$10"), 79040301);  // no hexadecimal form
  EXPECT_EQ(p.SetParam(0, "80"), 79040401);
  EXPECT_EQ(p.GetParam(32, text), 79050201);
  EXPECT_EQ(p.SetParam(12, "Times"), 0);
  EXPECT_EQ(GeoSection.textFont, "Times");
}

TEST_F(GeoTest, ConfigurationFile) {
  UserDataDir = dir_.Path("user");
  std::filesystem::create_directory(UserDataDir);
  GeoSection.colums = 3;
  GeoSection.percent[2] = 44;
  SectionObjects[0].font = "Times";
  SectionObjectNameSlot(1) = "Ruler";
  ASSERT_TRUE(GeoWriteCfg(kGeoCfgName));
  // Written in the user-data folder, not where the program runs.
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("user/PCGEO.CFG")));
  // Sets everything back to defaults first, so that the values checked below can have come from
  // the file alone.
  GeoInitialValues();
  ResetSectionObjects();
  ASSERT_TRUE(GeoReadCfg(kGeoCfgName));
  EXPECT_EQ(GeoSection.colums, 3);
  EXPECT_EQ(GeoSection.percent[2], 44);
  EXPECT_EQ(SectionObjects[0].font, "Times");
  EXPECT_EQ(SectionObjectName(1), "Ruler");
  // A file without [Objects] resets the styles and keeps names and labels.
  Write("user/PCGEO.CFG", "[ID]\nUnit-ID=81\n[Block 3]\nColums=4\n");
  SectionObjects[5].label = "probes";
  ASSERT_TRUE(GeoReadCfg(kGeoCfgName));
  EXPECT_EQ(GeoSection.colums, 4);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(GeoSection.percent[k], 15);
    EXPECT_EQ(SectionObjects[k].width, 5);
    EXPECT_EQ(SectionObjects[k].color, 0);
    EXPECT_EQ(SectionObjects[k].pt, 10);
    EXPECT_EQ(SectionObjects[k].font, "Arial");
  }
  EXPECT_EQ(SectionObjects[5].label, "probes");
  EXPECT_EQ(SectionObjectName(1), "Ruler");
  // The user-data folder's file comes first, then the one in the start folder.
  const std::string savedProgram = ProgramDir;
  ProgramDir = dir_.Path();
  Write("PCGEO.CFG", "[ID]\nUnit-ID=81\n[Block 3]\nColums=7\n");
  ASSERT_TRUE(GeoReadCfg(kGeoCfgName));
  // Both folders now hold a file: 4 columns in the user-data folder, 7 in the start folder. The 4
  // shows which one was taken; after its removal the 7 comes through.
  EXPECT_EQ(GeoSection.colums, 4);
  std::filesystem::remove(dir_.Path("user/PCGEO.CFG"));
  ASSERT_TRUE(GeoReadCfg(kGeoCfgName));
  EXPECT_EQ(GeoSection.colums, 7);
  ProgramDir = savedProgram;
  // This file says 4 while the current setting is 7, so the check below also shows that a missing
  // name does not fall back to another file.
  Write("user/PCGEO.CFG", "[ID]\nUnit-ID=81\n[Block 3]\nColums=4\n");
  // Missing: nothing changes, nothing shown.
  EXPECT_FALSE(GeoReadCfg("NOSUCH.CFG"));
  EXPECT_EQ(GeoSection.colums, 7);
  // A file of another unit fails and is not written over afterwards.
  Write("user/PCGEO.CFG", "[ID]\nUnit-ID=74\n");
  EXPECT_FALSE(GeoReadCfg(kGeoCfgName));
  // The failed reading blocks the writing, which keeps a foreign file intact; its bytes are
  // compared below.
  EXPECT_FALSE(GeoWriteCfg(kGeoCfgName));
  std::ifstream in(dir_.Path("user/PCGEO.CFG"));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "[ID]\nUnit-ID=74\n");
}

// ---------------------------------------------------------------------------------------------
TEST_F(GeoTest, PageCount) {
  // Two columns of 24.2 m hold 48.4 m per page, and the legend adds one page. Layers of 60 m need
  // 2 + 1 = 3 pages, no layers still give 1 + 1 = 2, and 150 m need 4 + 1 = 5.
  GeoSection.colums = 2;
  const GeoLayout l = Layout(24.2);
  EXPECT_NEAR(l.mpc, 24.2, 1e-9);
  struct Case {
    const char *body;
    int pages;
  } cases[] = {
      {"D;1;10;0;0;0\nD;2;20;0;0;0\nD;3;30;0;0;0\n", 3},
      {"N;x\n", 2},
      {"D;1;48,4;0;0;0\n", 2},  // exactly one page of columns
      {"D;1;48,5;0;0;0\n", 3},
      {"D;1;150;0;0;0\n", 5},  // one layer over several pages
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Read(c.body), 0);
    EXPECT_EQ(m_.CountPages(l), c.pages) << c.body;
  }
  // A negative thickness passes the reader and is refused when the pages are counted: -1 is
  // returned and the error names the layer.
  ASSERT_EQ(Read("D;1;10;0;0;0\nD;4;-2;0;0;0\n"), 0);
  EXPECT_EQ(m_.CountPages(l), -1);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "Layer 4 = -2m");
}

TEST_F(GeoTest, LayersFillColumnsAndPages) {
  GeoSection.colums = 2;
  GeoSection.backGroundColour = true;
  // 25 is the smallest top margin in these tests that gives both title and headings. It is set
  // before Layout because the geometry depends on it.
  PageSettings.topMargin = 25;
  const GeoLayout l = Layout(24.2);
  ASSERT_EQ(Read("N;Section\nD;1;10;0;FF;0\nD;2;20;0;FF00;0\nD;3;30;50;FF0000;0\n"), 0);
  // The first page already knows the count: its title carries the page word.
  const Page p1 = Draw(1);
  EXPECT_EQ(m_.pageCount, 3);
  EXPECT_TRUE(HasText(p1, "Section / page 1"));
  std::vector<Rect> r = LayerRects(p1, l);
  // Layer 1, layer 2 in two pieces, layer 3's piece in column 2.
  ASSERT_EQ(r.size(), 4u);
  // With 24.2 m per column, layer 1 takes 10 m and layer 2 the remaining 14.2 m. Column 2 starts
  // with the other 5.8 m of layer 2 and has 18.4 m left for layer 3. Its last 11.6 m go to page 2.
  const int32_t avail = static_cast<int32_t>(l.avail);
  EXPECT_EQ(r[0].bottom, l.base);
  EXPECT_EQ(r[0].bottom - r[0].top, static_cast<int32_t>(l.avail * 10 / l.mpc));
  EXPECT_EQ(r[1].bottom - r[1].top, static_cast<int32_t>(l.avail * 14.2 / l.mpc));  // 24.2 - 10
  EXPECT_EQ(r[2].left, l.ObjStart(3, 2));
  EXPECT_EQ(r[2].bottom, l.base);
  EXPECT_EQ(r[2].bottom - r[2].top, static_cast<int32_t>(l.avail * 5.8 / l.mpc));
  // Heights are cut to whole units piece by piece, so the expected value has to cut both parts
  // separately. Their sum may miss the full column height by one unit, which the next check allows
  // for.
  EXPECT_EQ(r[3].top, l.base - static_cast<int32_t>(l.avail * 5.8 / l.mpc) - static_cast<int32_t>(l.avail * 18.4 / l.mpc));
  EXPECT_NEAR(r[3].top, l.base - avail, 1);
  // Erosion 50 %: the layer reaches half of the erosion column.
  EXPECT_EQ(r[3].right - r[3].left, l.objW[3] + l.objW[4] - l.objW[4] * 50 / 100);
  const Page p2 = Draw(2);
  r = LayerRects(p2, l);
  ASSERT_EQ(r.size(), 1u);  // 11.6 m of column 3
  EXPECT_EQ(r[0].bottom - r[0].top, static_cast<int32_t>(l.avail * (60 - 48.4) / l.mpc));
  EXPECT_TRUE(HasText(p2, "Section / page 2"));
  // Every piece is labelled.
  int labels = 0;
  // Other texts on the page may also read 1, 2 or 3, so the count is checked as a minimum of one
  // label for each of the four pieces.
  for (const std::string &t : Texts(p1)) labels += (t == "1" || t == "2" || t == "3") ? 1 : 0;
  EXPECT_GE(labels, 4);
}

// Layer 1 fills the 20 m column exactly. A rectangle of no height is still recorded at the top
// before layer 2 continues at the base of column 2, so code that counts layer pieces has to expect
// it.
TEST_F(GeoTest, LayerEndingAtAColumnTop) {
  GeoSection.colums = 2;
  const GeoLayout l = Layout(20);
  ASSERT_EQ(Read("D;1;20;0;0;0\nD;2;5;0;0;0\n"), 0);
  const std::vector<Rect> r = LayerRects(Draw(1), l);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].top, r[1].bottom);  // the empty piece at the top of column 1
  EXPECT_EQ(r[2].left, l.ObjStart(3, 2));
  EXPECT_EQ(r[2].bottom, l.base);
}

// The title needs a top margin of at least 17, the column headings at least 25. The legend page
// follows the same limit for its title and has no column headings at any margin.
TEST_F(GeoTest, TitleAndHeadingsFollowTheTopMargin) {
  struct Case {
    int32_t top;
    bool title, headings;
  } cases[] = {{16, false, false}, {17, true, false}, {24, true, false}, {25, true, true}};
  for (const Case &c : cases) {
    ASSERT_EQ(Read("N;Cliff\nD;1;5;0;0;0\n"), 0);
    PageSettings.topMargin = c.top;
    const Page p = Draw(1);
    EXPECT_EQ(HasText(p, "Cliff"), c.title) << c.top;
    // The heading over lithology and erosion, shortened to them when they are narrower.
    const bool heading = HasText(p, "lithology") || HasText(p, std::string("lith") + kShortenedMark);
    EXPECT_EQ(heading, c.headings) << c.top;
    const Page legend = Draw(2);
    EXPECT_EQ(HasText(legend, "Rock signatures"), c.title) << c.top;
    EXPECT_FALSE(HasText(legend, "lithology"));
  }
}

TEST_F(GeoTest, ScaleLabels) {
  GeoSection.colums = 1;
  GeoSection.legende = 1000;
  // A column of 5.5 m with a label every metre ends at 500 cm; 600 would lie above it. The scale
  // covers the whole column, although the section is just 3 m high.
  Layout(5.5);
  ASSERT_EQ(Read("D;1;3;0;0;0\n"), 0);
  GeoSection.scaleCm = true;
  const Page cm = Draw(1);
  for (const char *t : {"0", "100", "200", "500", "cm"}) EXPECT_TRUE(HasText(cm, t)) << t;
  EXPECT_FALSE(HasText(cm, "600"));
  GeoSection.scaleCm = false;
  GeoSection.decimals = 1;
  const Page m = Draw(1);
  for (const char *t : {"0.0", "1.0", "5.0", "m"}) EXPECT_TRUE(HasText(m, t)) << t;
}

TEST_F(GeoTest, SymbolsAbundanceAndFragments) {
  GeoSection.colums = 1;
  GeoSection.symbolsize = 50;
  GeoSection.abundanceSize = 6;
  GeoSection.controlHeight = false;
  const GeoLayout l = Layout(10);
  // Symbol -1 is symbol 1 drawn as a fragment, with an abundance of 9.
  ASSERT_EQ(Read("D;1;5;0;0;0\nB;1;f\nO;1;-1/9\n"), 0);
  const Page p = Draw(1);
  std::vector<RecEllipse> e = All<RecEllipse>(p);
  ASSERT_EQ(e.size(), 10u);  // nine dots and the ring
  // The 50 wide cell is centred in the fossil column. In a column narrower than that it starts at
  // the left edge instead of moving to a negative offset.
  int64_t off = l.objW[5] - 50;
  off = off < 0 ? 0 : off / 2;
  const int32_t cx = l.ObjStart(5, 1) + static_cast<int32_t>(off);
  // Dot centres stand 10 apart from cx + 5 on, so the ninth is at cx + 85, outside the cell: the
  // row of dots is not cut at the symbol's width.
  for (int i = 0; i < 9; ++i) EXPECT_EQ((e[i].r.left + e[i].r.right) / 2, cx + 5 + 10 * i) << i;
  EXPECT_GT(e[8].r.right, cx + 50);  // beyond the cell
  EXPECT_EQ(e[9].r.right - e[9].r.left, 50);
  // The fragment stroke from the top-right to the bottom-left corner.
  bool stroke = false;
  const std::vector<RecLineTo> lines = All<RecLineTo>(p);
  for (const RecLineTo &t : lines) stroke |= t.p.x == cx && (t.p.y - e[9].r.top) == 50;
  EXPECT_TRUE(stroke);
  GeoSection.fragmentStrike = 0;
  // Switching the stroke off removes exactly one line and leaves the others.
  EXPECT_EQ(All<RecLineTo>(Draw(1)).size(), lines.size() - 1);
}

TEST_F(GeoTest, SymbolRowWidthFit) {
  GeoSection.colums = 1;
  GeoSection.controlHeight = false;
  GeoSection.abundanceSize = 0;
  // The array counts from 0 and the objects from 1, so index 4 is object 5: 10 percent of an inner
  // width of 1500 gives the 150 checked below.
  GeoSection.percent = {0, 0, 10, 0, 10, 0};
  PageSettings.format = 2;
  // Margins that make the inner column 1500 wide: the fossil column is 150.
  for (int32_t left = 10; left < 40; ++left) {
    PageSettings.leftMargin = left;
    ComputePageGeometry(false);
    if ((PageGeometry.printWidth - 1500) % 20 == 0) break;
  }
  // The margin is subtracted on both sides and counts tenfold in page units, hence the 20. The
  // loop above looks for a left margin at which this division leaves no remainder.
  GeoSection.columMargin = (PageGeometry.printWidth - 1500) / 20;
  GeoLayout l = Layout(10);
  ASSERT_EQ(l.objW[5], 150);
  ASSERT_EQ(Read("D;1;5;0;0;0\nB;1;f\nO;1;1/1,1/1,1/1,1/1\n"), 0);
  struct Case {
    bool fit, vertical;
    int32_t size, pitch, off;
  } cases[] = {{false, false, 50, 50, 0}, {true, false, 32, 38, 2}, {true, true, 50, 60, 0}};
  // Four symbols of 50 do not fit into 150. Without the fit they keep their size. With it they
  // shrink to 32 at a pitch of 38: 3 * 38 + 32 = 146, and the 4 left over are halved into the
  // offset of 2. With vertical alignment the size stays 50 and the pitch is 60.
  for (const Case &c : cases) {
    GeoSection.controlWidth = c.fit;
    GeoSection.alignVertical = c.vertical;
    const std::vector<RecEllipse> e = All<RecEllipse>(Draw(1));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].r.left, l.ObjStart(5, 1) + c.off);
    EXPECT_EQ(e[0].r.right - e[0].r.left, c.size);
    EXPECT_EQ(e[1].r.left - e[0].r.left, c.pitch);
  }
  // A column narrower than nothing ends the fit instead of hanging it.
  GeoSection.controlWidth = true;
  GeoSection.alignVertical = false;
  GeoSection.columMargin = 10;
  GeoSection.colums = 16;
  ASSERT_EQ(ComputeGeoLayout(l), 0);
  ASSERT_LT(l.innerW, 0);
  EXPECT_FALSE(m_.DrawSection("", false, 1));
}

TEST_F(GeoTest, SamplesAndSkippedNumbers) {
  GeoSection.colums = 1;
  GeoSection.controlHeight = false;
  const GeoLayout l = Layout(10);
  // Sample a spans layer 2 from its From height; b starts exactly at the column top;
  // layers out of the table and symbols 0 and 33 draw nothing.
  ASSERT_EQ(Read("D;1;6;0;0;40\nD;2;4;0;0;1\nD;3;5;0;0;0\nB;2;f\nO;2;0/1,33/1\nS;a;2;1;0\nS;b;2;4;6\nS;c;0;0;1\nS;d;600;0;1\n"
                 "S;e;-1;0;1\n"),
            0);
  // Layer 2 lies between 6 m and 10 m. Sample a starts 1 m into it, at 7 m, and its To of 0 lets
  // it run 3 m up to the layer's top. Sample b starts at 6 + 4 = 10 m, the top of this column, and
  // so belongs to page 2.
  const Page p1 = Draw(1);
  EXPECT_TRUE(HasText(p1, "a"));
  EXPECT_FALSE(HasText(p1, "b"));
  EXPECT_FALSE(HasText(p1, "c"));
  EXPECT_FALSE(HasText(p1, "d"));
  EXPECT_FALSE(HasText(p1, "e"));
  const int32_t x = l.ObjStart(6, 1) + 10;
  const int32_t h = static_cast<int32_t>(l.avail * 3 / l.mpc);
  bool line = false;
  const std::vector<RecMoveTo> moves = All<RecMoveTo>(p1);
  for (const RecMoveTo &mv : moves)
    line |= mv.p.x == x && mv.p.y == l.base - static_cast<int32_t>(l.avail * 7 / l.mpc) - h;
  EXPECT_TRUE(line);
  // Only the abundance dots of the two pairs; no symbol of number 0 or 33.
  EXPECT_EQ(All<RecEllipse>(p1).size(), 2u);
  ASSERT_EQ(m_.pageCount, 3);
  EXPECT_TRUE(HasText(Draw(2), "b"));
}

TEST_F(GeoTest, LegendPage) {
  GeoSection.colums = 1;
  GeoSection.backGroundColour = true;
  const GeoLayout l = Layout(10);
  ASSERT_EQ(Read("D;1;5;0;0;0\n"), 0);
  const Page p = Draw(2);
  // The sample boxes are recognised by their left edge, which lies one margin inside the drawing
  // area.
  std::vector<RecRectangle> boxes;
  for (const RecRectangle &r : All<RecRectangle>(p))
    if (r.r.left == PageGeometry.offsetX + l.margin) boxes.push_back(r);
  ASSERT_EQ(boxes.size(), 3u);
  const int32_t D = PageGeometry.printHeight - 2 * l.margin - 10 * (PageSettings.topMargin + PageSettings.bottomMargin);
  // Each of the three lithologies takes two steps, a box and a gap of the same height. That makes
  // six steps in the available height, and the boxes start 2 * rowH apart.
  const int32_t rowH = D / 6;
  EXPECT_EQ(boxes[0].r.bottom - boxes[0].r.top, rowH);
  EXPECT_EQ(boxes[1].r.top - boxes[0].r.top, 2 * rowH);
  EXPECT_EQ(boxes[0].r.right - boxes[0].r.left, 2 * GeoSection.patternXSize);
  EXPECT_GE(boxes[0].r.top, PageGeometry.offsetY + l.margin);
  EXPECT_LE(boxes[2].r.bottom, PageGeometry.offsetY + PageGeometry.printHeight - l.margin);
  for (const char *t : {"Sand", "Clay", "Lime"}) EXPECT_TRUE(HasText(p, t));
  // No lithologies: no rows, no division by zero.
  Write("LITHOL.PAR", "");
  ASSERT_EQ(Read("D;1;5;0;0;0\n"), 0);
  EXPECT_FALSE(HasText(Draw(2), "Sand"));
}

// Scale, label step and column count must be positive, and the margin must leave room for the
// columns. All of these failures share one error id, and DrawSection returns true for them.
TEST_F(GeoTest, DrawingErrors) {
  ASSERT_EQ(Read("D;1;5;0;0;0\n"), 0);
  struct Case {
    double scale;
    int32_t legende, colums, margin;
  } cases[] = {{0, 1000, 2, 10}, {-5, 1000, 2, 10}, {50, 0, 2, 10}, {50, -3, 2, 10}, {50, 1000, 0, 10},
               {50, 1000, 2, 2000}};
  for (const Case &c : cases) {
    GeoSection.scale = c.scale;
    GeoSection.legende = c.legende;
    GeoSection.colums = c.colums;
    GeoSection.columMargin = c.margin;
    ClearErrorStack();
    EXPECT_TRUE(m_.DrawSection("", false, 1));
    EXPECT_TRUE(Pushed(kGeoNoScale));
  }
  // A negative layer: the error, and the count stays.
  GeoInitialValues();
  ASSERT_EQ(Read("D;1;5;0;0;0\nD;2;-1;0;0;0\n"), 0);
  ClearErrorStack();
  EXPECT_TRUE(m_.DrawSection("", false, 1));
  EXPECT_TRUE(Pushed(kGeoNegativeLayer));
  EXPECT_EQ(m_.pageCount, 0);
}

// At 1 m per column, 300 m need 300 columns. Passing the limit is not a failed draw: the page is
// delivered with a message on it and stopped is set.
TEST_F(GeoTest, MoreThan256Columns) {
  GeoSection.colums = 1;
  Layout(1);
  ASSERT_EQ(Read("D;1;300;0;0;0\n"), 0);
  const Page p = Draw(1);
  EXPECT_TRUE(m_.stopped);
  EXPECT_TRUE(HasText(p, MsgText(2161)));
}

TEST_F(GeoTest, PatternLinesKeepTheirSlope) {
  // At slope 1/2, moving x from -10 to 0 raises y to 5, and moving x from 110 back to 100 lowers y
  // to 55. Both ends move along the line; clamping x and y separately would bend it.
  double x1 = -10, y1 = 0, x2 = 110, y2 = 60;  // slope 1/2
  ASSERT_TRUE(ClipPatternLine(x1, y1, x2, y2, 0, 0, 100, 100));
  EXPECT_DOUBLE_EQ(x1, 0);
  EXPECT_DOUBLE_EQ(y1, 5);
  EXPECT_DOUBLE_EQ(x2, 100);
  EXPECT_DOUBLE_EQ(y2, 55);
  // A line wholly to the right of the rectangle is reported as not visible.
  double a = 120, b = 0, c = 130, d = 50;
  EXPECT_FALSE(ClipPatternLine(a, b, c, d, 0, 0, 100, 100));
  // Every line of a filled rectangle lies inside it, at its element's slope.
  Read("D;1;1;0;0;0\n");
  Page page(CreatePageMetafile());
  {
    Canvas cv(page);
    m_.FillPattern(cv, 2, 100, 100, 237, 181);
  }
  Point from{};
  int n = 0;
  for (const Record &r : page.records) {
    // A LineTo record holds just its end point, so the start is remembered from the last MoveTo.
    if (const RecMoveTo *mv = std::get_if<RecMoveTo>(&r)) from = mv->p;
    if (const RecLineTo *t = std::get_if<RecLineTo>(&r)) {
      ++n;
      for (const Point &q : {from, t->p}) {
        EXPECT_GE(q.x, 100);
        EXPECT_LE(q.x, 237);
        EXPECT_GE(q.y, 100);
        EXPECT_LE(q.y, 181);
      }
      const double slope = double(t->p.y - from.y) / double(t->p.x - from.x);
      // Pattern 2 is a full diagonal, and its tile turns that into 25 down for 50 across. The
      // tolerance covers the rounding of the end points to whole units.
      EXPECT_NEAR(slope, 25.0 / 50.0, 0.1) << from.x << "," << from.y << " " << t->p.x << "," << t->p.y;
    }
  }
  EXPECT_GT(n, 10);
  // Patterns outside the table draw nothing.
  Page none(CreatePageMetafile());
  {
    Canvas cv(none);
    m_.FillPattern(cv, 33, 0, 0, 100, 100);
    // The file defines two patterns, so 3 is as empty as 33, which lies beyond the table.
    m_.FillPattern(cv, 3, 0, 0, 100, 100);
  }
  EXPECT_EQ(none.Count<RecLineTo>(), 0u);
}

TEST_F(GeoTest, EveryPageWritten) {
  GeoSection.colums = 2;
  Layout(24.2);
  ASSERT_EQ(Read("D;1;10;0;0;1\nD;2;20;0;0;2\nD;3;30;0;0;0\n"), 0);
  ChartFiles.targetFile = dir_.Path("PROFIL.WMF");
  // Format 1 writes WMF and 0 writes EMF. The page number goes before the extension, and the
  // extension follows the format, not the target name. The list of written files starts anew with
  // each run, so it holds 3 names both times.
  for (int format : {1, 0}) {
    PageSettings.fileFormat = format;
    ASSERT_EQ(m_.WriteAllPages(), 0);
    const char *ext = format == 0 ? ".EMF" : ".WMF";
    ASSERT_EQ(m_.writtenFiles.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(m_.writtenFiles[p - 1], dir_.Path("PROFIL_" + IntStr(p) + ext));
      EXPECT_GT(std::filesystem::file_size(m_.writtenFiles[p - 1]), 100u);
    }
  }
}

TEST_F(GeoTest, EveryErrorHasItsName) {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/data/MGRAPH.ERR");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int32_t id : std::initializer_list<int32_t>{kGeoDataOpen, kGeoLayerNumber, kGeoThickness, kGeoErosion, kGeoColour, kGeoPattern,
                     kGeoBiogenLayer, kGeoBiogenText, kGeoSampleName, kGeoSampleLayer, kGeoSampleFrom, kGeoSampleTo,
                     kGeoPatternOpen, kGeoPatX1, kGeoPatY1, kGeoPatX2, kGeoPatY2, kGeoPatWidth, kGeoSymbolOpen,
                     kGeoSymKeyword, kGeoSymParam, kGeoObjLayer, kGeoObjNoBiogen, kGeoObjSymbol, kGeoObjAbundance,
                     kGeoPatFull, kGeoLithFull, kGeoNumberTooBig, kGeoLayerRange, kGeoTextCut, kGeoTooManyPairs,
                     kGeoPatNoHead, kGeoPatTooMany, kGeoSymNoHead, kGeoSymTooMany, kGeoSymFull, kGeoLithName,
                     kGeoLithPattern, kGeoLithColour, kGeoNegativeLayer, kGeoNoScale, kGeoReadFailed, 79040301, 79050201}) {
    int32_t cls, procedure, position, unit;
    SplitErrorId(id, cls, procedure, position, unit);
    // The line break in front ties the key to the start of a line, and the comma at the end keeps
    // position 1 from matching 12. The class is not part of the key. A new error id has to be
    // added to the list above to be checked.
    const std::string key = "\n" + IntStr(unit) + "," + IntStr(procedure) + "," + IntStr(position) + ",";
    EXPECT_NE(all.find(key), std::string::npos) << id;
  }
}

}  // namespace
