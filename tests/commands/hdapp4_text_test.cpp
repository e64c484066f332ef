// APPEND SDF and CDF from text files in other encodings: UTF-8 (with or without its mark)
// and UTF-16 with its mark are stored in code page 437, letters code page 437 lacks are
// named by line and field in a notice, and text in code page 437 is taken as it stands;
// without a mark each line is read as what it is.
#include "commands/hdapp4.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

struct Notice {
  std::string message, extra;
  bool info = false;
};
std::vector<Notice> &Notices() {
  static std::vector<Notice> shown;
  return shown;
}
void RecordNotice(void *, const std::string &message, const std::string &extra, bool info) {
  Notices().push_back({message, extra, info});
}

std::string Utf16(const std::u16string &text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

class TextImportTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Notices().clear();
    ErrorDialogHook = RecordNotice;
    tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(fields_, {}));
  }
  // The NAME and PLACE values of the table's records, blanks trimmed.
  std::vector<std::pair<std::string, std::string>> Values() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &r : bulktest::ReadTable(dir_ / "T.DBF").records)
      out.push_back({TrimmedCopy(r.substr(1, 20)), TrimmedCopy(r.substr(21, 24))});
    return out;
  }
  std::vector<std::string> Extras() const {
    std::vector<std::string> out;
    for (const Notice &n : Notices()) out.push_back(n.extra);
    return out;
  }

  const std::vector<RawField> fields_ = {{"NAME", 'C', 20, 0}, {"PLACE", 'C', 24, 0}, {"QTY", 'N', 4, 0}};
};

const std::string kOslash(1, static_cast<char>(AnsiToOemTable[0xD8]));  // stand-in of Ø
const std::string kLowQuote(1, static_cast<char>(AnsiToOemTable[0x84]));  // of „
const std::string kHighQuote(1, static_cast<char>(AnsiToOemTable[0x93]));  // of “

TEST_F(TextImportTest, EachEncodingIsStoredInCodePage437) {
  const std::string ascii(70000, 'a');  // the first letter beyond ASCII lies in a later block
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::string> notices;
  } cases[] = {
      {"UTF-8 without a mark", "R\xC3\xA9,pr\xC3\xA8s de l'\xC3\xA9glise,3\r\n",
       {{"R\x82", "pr\x8As de l'\x82glise"}}, {}},
      {"UTF-8 mark, ASCII text", "\xEF\xBB\xBF" "Ant,Bonn,1\r\nBee,Kiel,2\r\n", {{"Ant", "Bonn"}, {"Bee", "Kiel"}}, {}},
      {"code page 437 as it stands", "R\x82,Z\x81rich,2\r\n", {{"R\x82", "Z\x81rich"}}, {}},
      {"box drawing of code page 437", "\xC9\xCD\xBB,\xC8\xCD\xBC\r\n", {{"\xC9\xCD\xBB", "\xC8\xCD\xBC"}}, {}},
      {"ASCII first, UTF-8 late", "x," + ascii.substr(0, 20) + ",1\r\n" + ascii + "\r\nG\xC3\xA4rten,ok,2\r\n",
       {{"x", ascii.substr(0, 20)}, {ascii.substr(0, 20), ""}, {"G\x84rten", "ok"}}, {"2"}},  // line 2 cut at 2048
      {"a line of UTF-8 and one of code page 437: each as it is", "R\xC3\xA9,x,1\r\nZ\x81rich,y,2\r\n",
       {{"R\x82", "x"}, {"Z\x81rich", "y"}}, {}},
      {"letters code page 437 lacks", "\xC3\x98sterby,\xE2\x80\x9EGrube\xE2\x80\x9C,1\r\nok,fine,2\r\n"
                                      "\xC5\x81\xC3\xB3" "d\xC5\xBA,x,3\r\n",
       {{kOslash + "sterby", kLowQuote + "Grube" + kHighQuote}, {"ok", "fine"}, {"?\xA2" "d?", "x"}},
       {"1: NAME, PLACE; 3: NAME"}},
      {"UTF-16, little end first", Utf16(u"Zo\u00EB,T\u00FCbingen,4\r\n\u00D8,x,5\r\n", true),
       {{"Zo\x89", "T\x81" "bingen"}, {kOslash, "x"}}, {"2: NAME"}},
      {"UTF-16, big end first", Utf16(u"Zo\u00EB,T\u00FCbingen,4\r\n", false), {{"Zo\x89", "T\x81" "bingen"}}, {}},
      {"UTF-8 with one line in Windows-1252: that line read as Windows-1252",
       "R\xC3\xA9,G\xC3\xA4rten,1\r\nZ\xFCrich,x,2\r\n\xC3\x9C" "ber,y,3\r\n",
       {{"R\x82", "G\x84rten"}, {"Z\x81rich", "x"}, {"\x9A" "ber", "y"}}, {}},
      {"a UTF-8 line with one byte of Windows-1252: that byte is named",
       "G\xC3\xA4rten \xC3\xBC" "ber Caf\xE9,x,1\r\n", {{"G\x84rten \x81" "ber Caf\x82", "x"}}, {"1: NAME"}},
      {"UTF-8 mark with a stray byte", "\xEF\xBB\xBF" "A\x80" "B,x,1\r\n",
       {{"A" + std::string(1, static_cast<char>(AnsiToOemTable[0x80])) + "B", "x"}}, {"1: NAME"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(fields_, {}));
    Notices().clear();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE T"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    EXPECT_EQ(Values(), c.stored);
    EXPECT_EQ(Extras(), c.notices);
    for (const Notice &n : Notices()) EXPECT_TRUE(n.info) << "a notice, not an error";
    ASSERT_EQ(Run("USE"), 0);
  }
}

// LF, CR LF and a lone CR each end a line, in any mix, and the last line needs no end.
TEST_F(TextImportTest, EveryLineEndEndsALine) {
  const std::vector<std::pair<std::string, std::string>> rows = {{"Ant", "Bonn"}, {"Bee", "Kiel"}, {"Cow", "Ulm"}};
  const auto sdf = [](const std::string &name, const std::string &place, const std::string &qty) {
    return name + std::string(20 - name.size(), ' ') + place + std::string(24 - place.size(), ' ') + qty;
  };
  struct Ends {
    const char *what;
    const char *first, *second, *last;  // after line 1, 2 and 3
  } ends[] = {
      {"LF", "\n", "\n", "\n"},     {"CR LF", "\r\n", "\r\n", "\r\n"}, {"CR", "\r", "\r", "\r"},
      {"mixed", "\n", "\r", "\r\n"}, {"no final end", "\n", "\r\n", ""},
  };
  for (bool fixed : {false, true}) {
    for (const Ends &e : ends) {
      SCOPED_TRACE(std::string(e.what) + (fixed ? " SDF" : " CDF"));
      tabletest::WriteBytes(dir_ / "T.DBF", tabletest::BuildDbf(fields_, {}));
      Notices().clear();
      const std::string text = fixed ? sdf("Ant", "Bonn", "   1") + e.first + sdf("Bee", "Kiel", "   2") + e.second +
                                           sdf("Cow", "Ulm", "   3") + e.last
                                     : std::string("Ant,Bonn,1") + e.first + "Bee,Kiel,2" + e.second + "Cow,Ulm,3" + e.last;
      WriteFile("in.txt", text);
      ASSERT_EQ(Run("USE T"), 0);
      EXPECT_EQ(Run(fixed ? "APPEND SDF FROM in.txt" : "APPEND CDF FROM in.txt"), 0);
      EXPECT_EQ(Values(), rows);
      const auto records = bulktest::ReadTable(dir_ / "T.DBF").records;
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(records[2].substr(45), "   3");
      EXPECT_TRUE(Notices().empty());
      ASSERT_EQ(Run("USE"), 0);
    }
  }
}

// Fixed columns count characters, not bytes: a two-byte letter takes one column.
TEST_F(TextImportTest, FixedColumnsCountCharacters) {
  WriteFile("in.sdf", "\xEF\xBB\xBF" "Z\xC3\xBCrich              \xE2\x80\x9EQuelle\xE2\x80\x9C                12\r\n");
  ASSERT_EQ(Run("USE T"), 0);
  EXPECT_EQ(Run("APPEND SDF FROM in.sdf"), 0);
  EXPECT_EQ(Values(), (std::vector<std::pair<std::string, std::string>>{
                          {"Z\x81rich", kLowQuote + "Quelle" + kHighQuote}}));
  EXPECT_EQ(bulktest::ReadTable(dir_ / "T.DBF").records[0].substr(45), "  12");
  EXPECT_EQ(Extras(), (std::vector<std::string>{"1: PLACE"}));
}

// A notice names as many lines as it holds, then counts the others.
TEST_F(TextImportTest, ANoticeOfManyLinesCountsTheRest) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "n" + std::to_string(i) + ",p,x" + std::to_string(i) + "\r\n";
  WriteFile("in.csv", text);
  ASSERT_EQ(Run("USE T"), 0);
  EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
  EXPECT_EQ(bulktest::ReadTable(dir_ / "T.DBF").records.size(), 40u);
  ASSERT_EQ(Notices().size(), 1u);
  const std::string &extra = Notices()[0].extra;
  EXPECT_EQ(extra.rfind("1: QTY; 2: QTY; 3: QTY;", 0), 0u) << extra;
  EXPECT_LE(extra.size(), kErrorExtraMax);
  const size_t plus = extra.rfind("; +");
  ASSERT_NE(plus, std::string::npos) << extra;
  const int listed = static_cast<int>(std::count(extra.begin(), extra.end(), ':'));
  EXPECT_EQ(std::stoi(extra.substr(plus + 3)), 40 - listed) << extra;
}

// Outside the typed command the notice follows the warning setting, and never fails the append.
TEST_F(TextImportTest, OtherCallersShowTheNoticeAsTheWarningSettingSays) {
  WriteFile("in.csv", "\xC3\x98,x,1\r\n");
  for (uint8_t show : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(show));
    Notices().clear();
    ShowWarningErrors = show;
    ASSERT_EQ(Run("USE T"), 0);
    EXPECT_EQ(AppendFromFile(area, "in.csv", nullptr, nullptr, 1, afCdf), 0);
    EXPECT_EQ(Notices().size(), show);
    EXPECT_FALSE(ErrorPending());
  }
  ShowWarningErrors = 0;
  EXPECT_EQ(Values().size(), 2u);
}

// What python's dbfread reads as code page 437, and the Windows-1252 listing, of an import.
TEST_F(TextImportTest, OtherReadersAndTheListingSeeTheLetters) {
  WriteFile("in.csv", "Ren\xC3\xA9,pr\xC3\xA8s de l'\xC3\xA9glise,1\r\n\xC3\x98sterby,\xC3\x86r\xC3\xB8,2\r\n");
  ASSERT_EQ(Run("USE T"), 0);
  ASSERT_EQ(Run("APPEND CDF FROM in.csv"), 0);
  std::string out;
  if (!tabletest::RunDbfread("for r in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                             "  print(r['NAME'] + '|' + r['PLACE'])\n",
                             (dir_ / "T.DBF").string(), out))
    GTEST_SKIP() << "python3-dbfread is missing";
  std::istringstream lines(out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "Ren\xC3\xA9|pr\xC3\xA8s de l'\xC3\xA9glise");
  // Ø has no code page 437 character: other readers see the stand-in, told in the notice.
  EXPECT_EQ(second, "\xE2\x95\x94sterby|\xC3\x86r\xCF\x86") << "stand-ins";
  EXPECT_EQ(Extras(), (std::vector<std::string>{"2: NAME, PLACE"}));
  // The listing in Windows-1252 gives every letter back as the file had it.
  ASSERT_EQ(Run("LIST NAME, PLACE TO OUT.TXT"), 0);
  EXPECT_EQ(ReadLines(dir_ / "OUT.TXT"),
            (std::vector<std::string>{"RECNO\tNAME\tPLACE\t", "1  \tRen\xE9\tpr\xE8s de l'\xE9glise\t",
                                      "2  \t\xD8sterby\t\xC6r\xF8\t"}));
}

}  // namespace
}  // namespace comtest
