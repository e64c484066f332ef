// The metafile lister: the exact listing of a metafile built byte by byte, damaged files,
// files of the page layer and of LibreOffice, and chart kind 34's message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "chartapp/ChartRun.h"
#include "chartapp/WmfList.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_kill.h"
#include "common/vx_tmpdir.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxMetafile.h"
#include "support/HSstr1.h"
#include "support/HSmes3.h"
#include "support/HSstr1_test_run.h"
#include "support/hserr2.h"

namespace {

// A placeable metafile put together record by record.
struct WmfBytes {
  // The file image that Build makes from scratch; tests change a returned copy of it, so the
  // damage never gets back in here.
  std::vector<uint8_t> b;
  // Each entry holds the function word and its parameters without the leading size, which Build
  // works out; a test may still append words to the last entry before building.
  std::vector<std::vector<uint16_t>> records;
  uint32_t key = 0x9AC6CDD7;
  bool badChecksum = false;

  // Low byte first, and just the low 16 bits are kept: 2970 (0x0B9A) becomes 9A 0B.
  void U16(uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Words of a record (function first), text bytes packed after the words.
  void Record(uint16_t function, std::vector<uint16_t> words, const std::string &text = {}) {
    // The text goes behind all the words, two characters to a word with the first in the low byte.
    // "Arial" with its zero is 6 bytes, so 3 words; with 9 parameter words the lister must count
    // 12 parameters.
    std::vector<uint16_t> r = {function};
    r.insert(r.end(), words.begin(), words.end());
    std::string t = text;
    // Records are counted in whole words, so an odd text gets a zero byte; without it t[i + 1]
    // below would pick up the string's terminator instead of real padding.
    if (t.size() % 2) t += '\0';
    for (size_t i = 0; i < t.size(); i += 2)
      r.push_back(static_cast<uint8_t>(t[i]) | static_cast<uint8_t>(t[i + 1]) << 8);
    records.push_back(r);
  }
  std::vector<uint8_t> Build() {
    // Starting empty lets a test call Build twice on the same records and get the same bytes.
    b.clear();
    // Sizes are in words: 9 for the metafile header, then 2 for each record's size field plus the
    // stored words. The placeable header is not counted.
    uint32_t words = 9, largest = 0;
    for (auto &r : records) {
      words += static_cast<uint32_t>(r.size()) + 2;
      largest = std::max<uint32_t>(largest, static_cast<uint32_t>(r.size()) + 2);
    }
    // The placeable header is 22 bytes: key, handle, the box 0, 0, 2100, 2970, 254 units per inch,
    // a reserved double word and the checksum.
    U32(key);
    U16(0);
    U16(0), U16(0), U16(2100), U16(2970);
    U16(254);
    U32(0);
    uint32_t sum = 0;
    // The checksum is the XOR of the ten words before it, so it has to be taken while b holds
    // exactly these 20 bytes. With the default key it gives 0x5441, the 21569 in the expected
    // listing.
    for (size_t i = 0; i < 20; i += 2) sum ^= b[i] | b[i + 1] << 8;
    // Flipping the lowest bit makes the stored sum wrong whatever the key is.
    U16(badChecksum ? sum ^ 1 : sum);
    // The 18-byte metafile header: type, header size in words, version, file size in words, number
    // of objects, largest record, and a last word that is 0.
    U16(1), U16(9), U16(0x300), U32(words), U16(2), U32(largest), U16(0);
    for (auto &r : records) {
      U32(static_cast<uint32_t>(r.size()) + 2);
      for (uint16_t w : r) U16(w);
    }
    return b;
  }
};

// Gives an empty string when the file cannot be opened, so a lost listing shows up as a difference
// from the expected text.
std::string ReadText(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits strictly at CR LF. A closing CR LF adds no empty line, while a rest without one is
// marked, so a listing cut off in mid-line or written with bare line feeds cannot pass for a good
// one.
std::vector<std::string> Lines(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::vector<std::string> out;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(all.substr(at) + "<no CR LF>");
      break;
    }
    out.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

class WmfLister : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
  }
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the path is handed to the lister. An existing file of that name is replaced.
  std::string Put(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // Nine records that take the lister through its different kinds of line: fonts, texts, plain
  // parameters, an unknown function, contents left out, and the end record. With the metafile
  // header they come to 85 words, 192 bytes of file with the placeable header.
  static WmfBytes Sample() {
    WmfBytes w;
    // 0xFF88 is -120 as a signed 16-bit height; the listing is expected to show it as 120.
    w.Record(0x02FB, {0xFF88, 0, 0, 0, 400, 0, 0, 0, 0}, std::string("Arial") + '\0');
    w.Record(0x02FB, {0xFF88, 0, 0, 0, 700, 0, 0, 0, 0}, std::string("Courier New") + '\0');
    w.Record(0x0521, {5}, "Hello");
    // TEXTOUT keeps its coordinates behind the string, where Record cannot put them, so they are
    // appended here: 1 length word, 3 text words and 2 coordinates make 6 parameters.
    w.records.back().push_back(20), w.records.back().push_back(10);
    w.Record(0x0A32, {100, 200, 3, 0}, "abc");
    w.Record(0x0E32, {1, 2, 0, 0});
    w.Record(0x0999, {7});
    w.Record(0x0626, {1, 2});
    w.Record(0x0B41, {1, 2, 3});
    w.Record(0x0000, {});
    return w;
  }
  VxTempDir dir_{"wmflist"};
};

TEST_F(WmfLister, ListsAByteBuiltMetafileExactly) {
  WmfBytes w = Sample();
  const std::vector<uint8_t> bytes = w.Build();
  const std::string file = Put("sample.wmf", bytes);
  ASSERT_EQ(WmfToText(file), 0);
  // The header's file size leaves out the 22 bytes of the placeable header: (192 - 22) / 2 = 85
  // words.
  const std::string words = IntStr(static_cast<int32_t>((bytes.size() - 22) / 2), 5);
  const std::vector<std::string> expected = {
      "; WMF > Morvanta/Graph translater : " + dir_.Path("sample.wmf"),  // the metafile as named
      "; [Key OK]",
      "; Meta Units / inch   254",
      "; Box - x start            0",
      "; Box - y start            0",
      "; Box - x end           2100",
      "; Box - y end           2970",
      "; Header Check sum     21569 * OK ",
      "; *** Header *** ",
      "; Type                File",
      "; Header size               9",
      "; Version               300",
      "; File size             " + words,
      "; Objects                   2",
      "; Largest record           18",
      "; *** Functions ***",
      "; $2FB (CREATEFONTINDIRECT) - 12 params :    120     0     0     0   400     0     0     0     0"
      " = \"Arial\" (34.3pt)",
      "; $2FB (CREATEFONTINDIRECT) - 15 params :    120     0     0     0   700     0     0     0     0"
      " = \"Courier New\" (33.5pt)",
      "; $521 (TEXTOUT) - 6 params :  = \"Hello\"",
      "; $A32 (TEXT(?)) - 6 params :    100   200     3     0 = \"abc\"",
      "; $E32 (EXTTEXTOUT) - 4 params :        1       2       0       0",
      "; $999 ([unknown function]) - 1 params :        7",
      "; $626 (ESCAPE) - 2 params :  (not shown)",
      "; $B41 (DIBSTRETCHBLT) - 3 params :  (bitmap not shown)",
      "; $0 (THATSALL) - 0 params : ",
  };
  EXPECT_EQ(Lines(dir_.Path("sample.TXT")), expected);
}

TEST_F(WmfLister, RecordNamesOfTheTable) {
  // Besides known functions, an unlisted number and a negative one must both give the fallback
  // name.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "THATSALL"},      {0x1E, "SAVEDC"},     {0x2FA, "CREATEPENINDIRECT"},
      {0x41B, "RECTANGLE"}, {0xA32, "TEXT(?)"},   {0xE32, "EXTTEXTOUT"},
      {0xF43, "STRETCHDIB"}, {0x418, "ELLIPSE"},  {0x1, "[unknown function]"},
      {-1, "[unknown function]"},
  };
  for (const auto &[f, name] : cases) EXPECT_EQ(WmfRecordName(f), name) << f;
}

TEST_F(WmfLister, BadChecksumAndWrongKeyAreListedAndTheListingGoesOn) {
  WmfBytes w = Sample();
  w.badChecksum = true;
  w.key = 0x12345678;
  Put("odd.wmf", w.Build());
  ASSERT_EQ(WmfToText(dir_.Path("odd.wmf")), 0);
  const auto lines = Lines(dir_.Path("odd.TXT"));
  // Sixteen heading lines come before the first record, so 17 lines mean that at least one record
  // was listed.
  ASSERT_GE(lines.size(), 17u);
  EXPECT_EQ(lines[1], "; [Key invalid]");
  EXPECT_NE(lines[7].find(" * Not OK "), std::string::npos) << lines[7];
  EXPECT_EQ(lines.back(), "; $0 (THATSALL) - 0 params : ");
}

// A listing written over an old one on a disk that fills up or fails at any change: told, the
// old listing byte for byte, or the new one whole; nothing left beside them.
TEST_F(WmfLister, AListingNotWrittenWholeLeavesTheOldOne) {
  WmfBytes w = Sample();
  const std::string file = Put("sample.wmf", w.Build());
  const std::string listing = dir_.Path("sample.TXT");
  ASSERT_EQ(WmfToText(file), 0);
  // The listing of an undisturbed run is the measure for the runs below that report success.
  const std::string whole = ReadText(listing);
  const std::string old = "; the old listing\r\n";
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    // The three functions put the old listing in place, run the lister, and judge the result by
    // its return value: 0 demands the complete new listing, anything else the untouched old one.
    const int points = vxkill::FailAtEachFileChange(
        [&] { std::ofstream(listing, std::ios::binary) << old; },
        [&] { return WmfToText(file); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            EXPECT_EQ(ReadText(listing), whole);
          } else {
            ++told;
            EXPECT_EQ(ReadText(listing), old);
          }
          // The folder may hold just sample.wmf and sample.TXT; a third entry would be a temporary
          // file left behind.
          EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                                  std::filesystem::directory_iterator()),
                    2);
        },
        err, 100);
    // Guards against an empty test: without these two checks it would pass even if no failure ever
    // reached the lister.
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
}

TEST_F(WmfLister, DamagedRecordsEndTheListingWithTheirOwnIdAndKeepWhatWasListed) {
  struct Case {
    const char *what;
    int cut;  // bytes cut off the end (after the damage)
    uint32_t size;
    int32_t expected;
  };
  // Three words is the least a record can have, two for its size and one for its function. The
  // huge size checks that doubling it to bytes or adding it to a position does not wrap round to
  // something that seems to fit.
  const Case cases[] = {
      {"size below 3", 0, 2, kWmfListSizeBelow3},
      {"size 0", 0, 0, kWmfListSizeBelow3},
      {"past the end", 0, 1000, kWmfListPastEnd},
      {"huge size", 0, 0xFFFFFFFF, kWmfListPastEnd},
      {"header cut short", 3, 3, kWmfListPastEnd},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WmfBytes w;
    w.Record(0x0201, {0xFF, 0});  // SETBKCOLOR, listed before the damage
    w.Record(0x0213, {5, 6});     // its size is replaced below
    std::vector<uint8_t> b = w.Build();
    const size_t at = b.size() - 10;  // the second record's size
    // The size is overwritten after Build, low byte first, so the file's headers still describe
    // the intact records. The second record is 5 words, hence the 10 bytes back from the end.
    b[at] = c.size & 0xFF, b[at + 1] = (c.size >> 8) & 0xFF;
    b[at + 2] = (c.size >> 16) & 0xFF, b[at + 3] = c.size >> 24;
    // A non-zero cut is the number of bytes kept from the damaged record: 3 ends the file inside
    // its four-byte size field.
    if (c.cut) b.resize(at + c.cut);
    Put("bad.wmf", b);
    EXPECT_EQ(WmfToText(dir_.Path("bad.wmf")), c.expected);
    const auto lines = Lines(dir_.Path("bad.TXT"));
    // Sixteen heading lines and the one intact record: nothing of the damaged record may appear,
    // and nothing listed before it may be lost.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[16], "; $201 (SETBKCOLOR) - 2 params :      255       0");
  }
}

TEST_F(WmfLister, TextsNeverReadPastTheirRecordAndBytesAfterTheEndAreIgnored) {
  WmfBytes w;
  w.Record(0x0521, {200}, "abcd");  // claims 200 characters (127 at most), holds 4
  w.Record(0x0A32, {1, 2, 90, 0}, "xy");
  // The text words show up as plain parameters: "Ti" is 0x54 + 0x69 * 256 = 26964, and "m" with
  // its padding zero is 109.
  w.Record(0x02FB, {10, 0}, "Tim");  // too short for a face: no face name
  w.Record(0x0000, {});
  std::vector<uint8_t> b = w.Build();
  // An attempt to read these bytes as a further record would give a size far past the end and a
  // non-zero result, so the 0 below shows that listing stops at the end record.
  for (int i = 0; i < 7; ++i) b.push_back(0xEE);  // padding after the end record
  Put("short.wmf", b);
  ASSERT_EQ(WmfToText(dir_.Path("short.wmf")), 0);
  const auto lines = Lines(dir_.Path("short.TXT"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[16], "; $521 (TEXTOUT) - 3 params :  = \"abcd\"");
  EXPECT_EQ(lines[17], "; $A32 (TEXT(?)) - 5 params :      1     2    90     0 = \"xy\"");
  EXPECT_EQ(lines[18], "; $2FB (CREATEFONTINDIRECT) - 4 params :     10     0 26964   109 = \"\" (10.0pt)");
  EXPECT_EQ(lines[19], "; $0 (THATSALL) - 0 params : ");
}

TEST_F(WmfLister, MissingOrShortFilesGiveTheFileRoutinesIds) {
  EXPECT_NE(WmfToText(dir_.Path("none.wmf")), 0);
  // A file whose headers cannot be read must not leave even an empty listing behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("none.TXT")));
  Put("tiny.wmf", {1, 2, 3});
  EXPECT_NE(WmfToText(dir_.Path("tiny.wmf")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("tiny.TXT")));
}

// Every record of a file is listed when the sizes of the listed records add up to the
// file's size.
void ExpectWholeListing(const std::string &wmf, const std::string &txt) {
  const auto lines = Lines(txt);
  ASSERT_GT(lines.size(), 17u);
  EXPECT_EQ(lines.back(), "; $0 (THATSALL) - 0 params : ");
  uint64_t words = 11 + 9;  // placeable and metafile headers
  for (size_t i = 16; i < lines.size(); ++i) {
    const size_t dash = lines[i].find(") - ");
    ASSERT_NE(dash, std::string::npos) << lines[i];
    // The listed count leaves out the size field and the function word, so 3 words are added for
    // each record. For the sample records that is 49 + 9 * 3 = 76, and with the 20 header words 96
    // words, or 192 bytes.
    words += std::stoul(lines[i].substr(dash + 4)) + 3;
  }
  EXPECT_EQ(words * 2, std::filesystem::file_size(wmf));
}

// The box the lister shows, read back by PIL.
std::string PilBox(const std::string &wmf) {
  std::string out;
  // A failed expectation here does not stop the test; the caller's comparison then works with
  // whatever the program printed.
  EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c",
                        "import sys\nfrom PIL import Image\nb=Image.open(sys.argv[1]).info['wmf_bbox']\n"
                        "print(' '.join(str(v) for v in b))",
                        wmf},
                       out),
            0)
      << "python3-pil (scripts/setup.sh test installs it)";
  return out;
}

void ExpectBoxLikePil(const std::string &wmf, const std::string &txt) {
  const auto lines = Lines(txt);
  ASSERT_GT(lines.size(), 7u);
  std::string box;
  for (int i = 3; i < 7; ++i) box += (i > 3 ? " " : "") + std::to_string(std::stoi(lines[i].substr(23)));
  // Python's print ends its output with a line feed, which the listed box needs too.
  EXPECT_EQ(box + "\n", PilBox(wmf));
}

TEST_F(WmfLister, PageLayerFilesAreListedWhole) {
  ResetAllPageSettings();
  ComputePageGeometry(false);
  vxgdi::Page page = CreatePageMetafile();
  vxgdi::Canvas c(page);
  DrawPageBackground(c, false, -1, -1, -1);
  c.font.name = "Arial";
  c.font.SetPoints(12);
  c.TextOut(300, 300, "Listed text");
  c.brush.colour = vxgdi::Rgb(255, 0, 0);
  c.Ellipse(400, 400, 900, 900);
  c.Polygon({{100, 100}, {500, 120}, {300, 600}});
  const std::string wmf = dir_.Path("page.WMF");
  ASSERT_EQ(SavePageMetafile(page, wmf, 0, 0), 0);
  ASSERT_EQ(WmfToText(wmf), 0);
  ExpectWholeListing(wmf, dir_.Path("page.TXT"));
  ExpectBoxLikePil(wmf, dir_.Path("page.TXT"));
  // Matching sizes show just that no record was skipped, so the decoded text is looked for
  // separately.
  bool text = false;
  for (const std::string &l : Lines(dir_.Path("page.TXT")))
    text |= l.find("\"Listed text\"") != std::string::npos;
  EXPECT_TRUE(text);
}

TEST_F(WmfLister, LibreOfficeFilesAreListedWhole) {
  const std::string svg = dir_.Path("lo.svg");
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"80mm\""
                        " viewBox=\"0 0 100 80\">\n<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\""
                        " fill=\"red\"/>\n<text x=\"10\" y=\"70\" font-size=\"8\">LibreOffice</text>\n"
                        "<circle cx=\"70\" cy=\"40\" r=\"15\" fill=\"blue\"/>\n</svg>\n";
  std::string out;
  // A profile inside the test's own folder keeps the run away from the user's settings and from a
  // LibreOffice that is already open.
  const std::string profile = "-env:UserInstallation=file://" + dir_.Path("profile");
  ASSERT_EQ(RunProgram({"/usr/bin/soffice", profile, "--headless", "--convert-to", "wmf", "--outdir",
                        dir_.Path(""), svg},
                       out),
            0);
  const std::string wmf = dir_.Path("lo.wmf");
  // The exit code alone is not taken as proof of a conversion; the program's output is shown if
  // the file is absent.
  ASSERT_TRUE(std::filesystem::exists(wmf)) << out;
  ASSERT_EQ(WmfToText(wmf), 0);
  ExpectWholeListing(wmf, dir_.Path("lo.TXT"));
  ExpectBoxLikePil(wmf, dir_.Path("lo.TXT"));
}

int RecordingBox(const std::string &caption, const std::string &text, int, intptr_t);
// Holds just the latest box, so each run has to be checked before the next one.
std::string g_box;
int RecordingBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_box = caption + "|" + text;
  return kIdOk;
}

TEST_F(WmfLister, ChartKind34ShowsTheOutcomeInItsBox) {
  // The hooks and the flag are global, so they are put back at the end. The checks in between are
  // EXPECTs, which do not return early and so cannot skip that.
  const MsgBoxHookFn saved = MsgBoxHook;
  MsgBoxHook = RecordingBox;
  ChartRunInMGraph2 = true;
  InstallWmfLister();
  WmfBytes w = Sample();
  const std::string file = Put("K.WMF", w.Build());
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(g_box, "WMF > Morvanta/Graph translater|OK > " + dir_.Path("K.TXT"));
  std::vector<uint8_t> b = w.Build();
  // The end record is 6 bytes, a four-byte size and the function, so this is the low byte of its
  // size, changed from 3 to 1.
  b[b.size() - 6] = 1;  // the end record's size becomes 1
  Put("K.WMF", b);
  // The run still returns 0 although the listing failed; the outcome is told by the box alone, as
  // message 2043 followed by the error number.
  EXPECT_EQ(RunChartFile(nullptr, file, false), 0);
  EXPECT_EQ(g_box, "WMF > Morvanta/Graph translater|" + MsgText(2043) + IntStr(kWmfListSizeBelow3));
  WmfToTextHook = nullptr;
  ChartRunInMGraph2 = false;
  MsgBoxHook = saved;
}

}  // namespace
