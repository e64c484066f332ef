// The name a chart file is written under: exactly the name typed, the kind's extension added
// only when none is typed, pages numbered before the typed extension, and a folder that is not
// there named with the file. The files written are read back by wmf2svg and emf2svg-conv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/os/osfile.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace fs = std::filesystem;

namespace {

// What an SVG picture says outside its tags, without blanks (wmf2svg writes a text a
// character, emf2svg-conv in CDATA).
std::string TextOf(std::string svg) {
  for (const std::string mark : {"<![CDATA[", "]]>"})
    for (size_t at; (at = svg.find(mark)) != std::string::npos;) svg.erase(at, mark.size());
  std::string text;
  bool inTag = false;
  for (const char c : svg) {
    if (c == '<' || c == '>') inTag = c == '<';
    else if (!inTag && !std::isspace(static_cast<unsigned char>(c))) text += c;
  }
  return text;
}

class ChartOutputNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    savedPage_ = PageSettings;
    ResetAllPageSettings();
    ResetChartRun();
    ComputePageGeometry(false);
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    ResetChartRun();
  }
  // The names in the folder, as the file system spells them.
  std::set<std::string> Files(const std::string &folder) const {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  vxgdi::Page DrawnPage() const {
    vxgdi::Page page = CreatePageMetafile();
    vxgdi::Canvas c(page);
    DrawPageBackground(c, false, -1, -1, -1);
    c.TextOut(300, 300, "Page");
    return page;
  }
  VxTempDir dir_{"outnames"};
  ChartPageSettings savedPage_;
};

TEST_F(ChartOutputNames, TheNameOfAKindKeepsATypedExtensionOfThatKind) {
  struct Case {
    const char *name;
    int32_t format;  // EMF, WMF, JPG, BMP, HTM
    const char *written;
  };
  const Case cases[] = {
      {"ranges.bmp", 3, "ranges.bmp"},       {"ranges.BMP", 3, "ranges.BMP"},
      {"ranges.Bmp", 3, "ranges.Bmp"},       {"ranges.jpeg", 2, "ranges.jpeg"},
      {"ranges.JPEG", 2, "ranges.JPEG"},     {"ranges.jpg", 2, "ranges.jpg"},
      {"ranges.emf", 0, "ranges.emf"},       {"ranges.wmf", 1, "ranges.wmf"},
      {"table.html", 4, "table.html"},       {"table.Htm", 4, "table.Htm"},
      {"ranges", 1, "ranges.WMF"},           {"ranges", 2, "ranges.JPG"},
      {"ranges.", 3, "ranges.BMP"},          {"my ranges.wmf", 1, "my ranges.wmf"},
      // Another kind's extension, or a data file's, gives way to the kind written.
      {"ranges.wmf", 0, "ranges.EMF"},       {"RANGES.MVQ", 1, "RANGES.WMF"},
      {"/d/x.y/ranges", 1, "/d/x.y/ranges.WMF"}, {"C:\\D.X\\ranges", 0, "C:\\D.X\\ranges.EMF"},
      {"", 1, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(NameOfKind(c.name, c.format), c.written) << c.name << " as " << c.format;
}

TEST_F(ChartOutputNames, PagesAreNumberedBeforeTheTypedExtension) {
  EXPECT_EQ(NumberedName("/d/section.wmf", 2), "/d/section_2.wmf");
  EXPECT_EQ(NumberedName("/d/Section.Emf", 10), "/d/Section_10.Emf");
  EXPECT_EQ(NumberedName("/d/x.y/plain", 1), "/d/x.y/plain_1");
  EXPECT_EQ(NumberedName("C:\\D.X\\table.html", 3), "C:\\D.X\\table_3.html");
}

TEST_F(ChartOutputNames, ATypedNameKeepsItsKindAndItsLetters) {
  struct Case {
    const char *typed;
    uint32_t kinds;
    int32_t formatBefore;
    const char *target;
    int32_t formatAfter;
  };
  const Case cases[] = {
      {"ranges.bmp", kWritesPagesAndPictures, 1, "ranges.bmp", 3},
      {"ranges.jpeg", kWritesPagesAndPictures, 1, "ranges.jpeg", 2},
      {"ranges.Emf", kWritesPagesAndPictures, 1, "ranges.Emf", 0},
      {"table.html", kWritesPagesAndPictures | kWritesHtml, 1, "table.html", 4},
      {"  spaced name.wmf  ", kWritesMetafiles, 0, "spaced name.wmf", 1},
      {"plain", kWritesPagesAndPictures, 2, "plain.JPG", 2},
      // A kind the window does not write stays as typed; Write refuses it.
      {"shot.png", kWritesMetafiles, 1, "shot.png", 1},
      {"ranges.jpeg", kWritesMetafiles, 1, "ranges.jpeg", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    PageSettings.fileFormat = c.formatBefore;
    ChartFiles.targetFile = "before.WMF";
    EXPECT_EQ(TypedOutputName(c.typed, c.kinds), c.target);
    EXPECT_EQ(ChartFiles.targetFile, c.target);
    EXPECT_EQ(PageSettings.fileFormat, c.formatAfter);
  }
  // A blank field names nothing new: the name in force comes back for the field.
  for (const char *blank : {"", " ", "    "}) {
    ChartFiles.targetFile = "/d/in force.wmf";
    EXPECT_EQ(TypedOutputName(blank, kWritesMetafiles), "/d/in force.wmf");
    EXPECT_EQ(ChartFiles.targetFile, "/d/in force.wmf");
  }
  EXPECT_EQ(TypedTargetName("  x.bmp ", "WMF"), "x.bmp");
  EXPECT_EQ(TypedTargetName("  ", "WMF"), "");
}

TEST_F(ChartOutputNames, AFolderThatIsNotThereIsNamedWithTheFile) {
  fs::create_directories(dir_.Path("Sub"));
  struct Case {
    std::string name;
    bool there;
  };
  const std::vector<Case> cases = {
      {dir_.Path("Sub/ranges.wmf"), true},
      {dir_.Path("SUB/ranges.wmf"), true},  // folders are found whatever their letter case
      {dir_.Path("Sub\\ranges.wmf"), true},
      {dir_.Path("ranges.wmf"), true},
      {"ranges.wmf", true},  // the current folder
      {dir_.Path("Nosuch/ranges.wmf"), false},
      {dir_.Path("Sub/Deeper/ranges.wmf"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearErrorStack();
    const int32_t r = CheckOutputFolder(c.name);
    if (c.there) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(ErrorPending());
      continue;
    }
    EXPECT_EQ(r, kChartOutputFolder);
    EXPECT_EQ(ErrorSlot(1).id, kChartOutputFolder);
    // An error's extra text holds at most kErrorExtraMax characters, however deep the folder.
    EXPECT_EQ(ErrorSlot(1).extra, (c.name + ": " + c.name.substr(0, c.name.rfind('/') + 1)).substr(0, kErrorExtraMax));
  }
  // A folder given without its place is looked for, and shown, in the current folder; the
  // test's own folder stands for it, so nothing else the test run leaves answers.
  const fs::path was = fs::current_path();
  fs::current_path(dir_.Path());
  ClearErrorStack();
  EXPECT_EQ(CheckOutputFolder("sub/ranges.wmf"), 0);
  EXPECT_EQ(CheckOutputFolder("Other/ranges.wmf"), kChartOutputFolder);
  EXPECT_EQ(ErrorSlot(1).extra, ("Other/ranges.wmf: " + OsCurrentFolder() + "/Other/").substr(0, kErrorExtraMax));
  fs::current_path(was);
}

TEST_F(ChartOutputNames, AMetafileIsWrittenUnderTheNameTyped) {
  struct Case {
    const char *name;
    bool emf;
    const char *written;
  };
  const Case cases[] = {
      {"low.wmf", false, "low.wmf"},         {"UP.WMF", false, "UP.WMF"},
      {"Mixed.Wmf", false, "Mixed.Wmf"},     {"with blank.wmf", false, "with blank.wmf"},
      {"none", false, "none.WMF"},           {"elow.emf", true, "elow.emf"},
      {"EUP.EMF", true, "EUP.EMF"},          {"EMixed.eMf", true, "EMixed.eMf"},
      {"enone", true, "enone.EMF"},
  };
  std::set<std::string> expected;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PageSettings.enhancedWmf = c.emf;
    vxgdi::Page page = DrawnPage();
    ASSERT_EQ(SavePageMetafile(page, dir_.Path(c.name), 0, 0), 0);
    EXPECT_EQ(PageMetafileName(dir_.Path(c.name)), dir_.Path(c.written));
    expected.insert(c.written);
    EXPECT_EQ(Files(dir_.Path()), expected);
    // Another program reads what was written.
    std::string out;
    if (c.emf) {
      ASSERT_EQ(RunProgram({"/usr/bin/emf2svg-conv", "-i", dir_.Path(c.written), "-o", dir_.Path("read.svg")}, out), 0);
    } else {
      ASSERT_EQ(RunProgram({"/usr/bin/wmf2svg", "-o", dir_.Path("read.svg"), dir_.Path(c.written)}, out), 0);
    }
    std::ifstream in(dir_.Path("read.svg"));
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(TextOf(svg).find("Page"), std::string::npos) << c.written;
    fs::remove(dir_.Path("read.svg"));
  }
}

TEST_F(ChartOutputNames, NothingIsWrittenIntoAFolderThatIsNotThere) {
  vxgdi::Page page = DrawnPage();
  const std::string name = dir_.Path("Sub/ranges.wmf");
  EXPECT_EQ(SavePageMetafile(page, name, 0, 0), kChartOutputFolder);
  EXPECT_EQ(ErrorSlot(1).id, kChartOutputFolder);
  EXPECT_NE(ErrorSlot(1).extra.find(name), std::string::npos);
  EXPECT_NE(ErrorSlot(1).extra.find(dir_.Path("Sub/")), std::string::npos);
  EXPECT_TRUE(Files(dir_.Path()).empty());
  // The page writer of the charts says the same.
  ClearErrorStack();
  std::string named = dir_.Path("Sub/ranges.bmp");
  bool imageWritten = false;
  const ChartPageWrite w = WriteChartPage(page, 1, named, [&](const std::string &) {
    imageWritten = true;
    return 0;
  });
  EXPECT_EQ(w.error, kChartOutputFolder);
  EXPECT_EQ(named, dir_.Path("Sub/ranges.WMF"));  // a WMF is written: the name takes its kind
  EXPECT_FALSE(imageWritten);
  EXPECT_TRUE(Files(dir_.Path()).empty());
}

TEST_F(ChartOutputNames, APictureIsHandedTheNameTyped) {
  vxgdi::Page page = DrawnPage();
  for (const auto &[typed, format] : std::vector<std::pair<std::string, int32_t>>{
           {"shot.jpeg", 2}, {"Shot.JPG", 2}, {"shot.bmp", 3}, {"plain", 3}}) {
    std::string name = dir_.Path(typed);
    std::string handed;
    const ChartPageWrite w = WriteChartPage(page, format, name, [&](const std::string &n) {
      handed = n;
      return 0;
    });
    EXPECT_EQ(w.error, 0);
    EXPECT_EQ(handed, name);
    EXPECT_EQ(name, typed == "plain" ? dir_.Path("plain.BMP") : dir_.Path(typed));
  }
}

}  // namespace
