// APPEND CDF from a file as spreadsheets write it: a line end inside double quotes belongs
// to the value, a doubled quote is one quote, the delimiter inside quotes is text, and each
// line is read in the code page it is written in. Python's csv module reads the same file for
// the values expected; python's dbfread reads the table back.
#include <fstream>
#include <map>
#include <regex>

#include "commands/hdapp4.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "tests/commands/exchange_testutil.h"
#include "tests/commands/hdapp4_testutil.h"

namespace comtest {
namespace {

struct Notice {
  std::string message, extra;
};
std::vector<Notice> &Notices() {
  static std::vector<Notice> shown;
  return shown;
}
void RecordNotice(void *, const std::string &message, const std::string &extra, bool) {
  Notices().push_back({message, extra});
}

// The Windows-1252 bytes of a UTF-8 text (every letter used here has one).
std::string ToAnsi(const std::string &utf8) {
  std::string out;
  if (!OsUtf8ToAnsi(utf8, out)) ADD_FAILURE() << "no Windows-1252 form: " << utf8;
  return out;
}

// The physical lines of a text with the line end each has (CR LF, LF or CR; the last may
// have none).
std::vector<std::pair<std::string, std::string>> PhysicalLines(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back({cur, "\r\n"});
      cur.clear();
      ++i;
    } else if (c == '\r' || c == '\n') {
      out.push_back({cur, std::string(1, c)});
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back({cur, ""});
  return out;
}

// A value as a spreadsheet writes it: quoted when it holds the delimiter, a quote or a line
// end (and texts always when alwaysQuote), its quotes doubled.
std::string CsvValue(const std::string &v, bool alwaysQuote) {
  if (!alwaysQuote && v.find_first_of(",\"\r\n") == std::string::npos) return v;
  return "\"" + std::regex_replace(v, std::regex("\""), "\"\"") + "\"";
}

// One locality of SITES; "|" in a text stands for the line end inside the value.
struct Site {
  const char *id, *name, *country, *lat, *lon, *formation;
};

// Rows of the table of cases. Every physical line they make holds a letter beyond ASCII, so
// that the line written in Windows-1252 differs from its UTF-8 form wherever it falls.
const Site kFewLetters[] = {
    {"601", "Lüneburg", "Deutschland", "53.2464", "10.4115", "Kreide|Kalk über Gips"},
    {"602", "Zürich", "Schweiz", "47.3769", "8.5417", "Gips"},
    {"603", "Kessenich, Bonn", "Deutschland", "50.7137", "7.1107", "Der \"Alte\" Brüch"},
    {"604", "Köln|Süd", "Deutschland", "50.9000", "6.9600", "Tön, \"fett\""},
    {"605", "Genève", "Suisse", "46.2044", "6.1432", "Molasse"},
};
const Site kManyLetters[] = {
    {"701", "Höhlenstein über Tälern", "Österreich", "47.5512", "13.6490",
     "Hallstätter Kälk, öbere|Schichten mit \"Äöü\"|und Grès à Éçàèù"},
    {"702", "Cañada Honda", "España", "40.4161", "-3.7038", "Arenisca Roja, \"Ñandú\""},
    {"703", "Saint-Étienne|près de Lyon", "France", "45.4397", "4.3872", "Grès rouges"},
    {"704", "Jökulsá, Island", "Islândia", "65.1000", "-16.5500", "Basält, \"Lava\", Tüff"},
    {"705", "Müllerstraße", "Östrreich", "48.2082", "16.3738", "Flysch|Sändstein|Mërgel"},
};

class CsvImportTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Notices().clear();
    ErrorDialogHook = RecordNotice;
    // The notices as a person reads them.
    Language = 1;
    ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/VENDRIX.ERR"), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, PrimaryLanguageLetter()), 0);
  }
  void TearDown() override {
    ClearMessageTable();
    FreeErrorNames();
    Language = 0;
    ExchangeFixture::TearDown();
  }
  void FreshSites(const fs::path &table) {
    fs::copy_file(fs::path(VX_BIN_DIR) / "samples" / "SITES.DBF", table, fs::copy_options::overwrite_existing);
  }
  // The file of rows: record ends recordEnd, line ends inside values quotedEnd, the physical
  // line ansiLine (-1 none, -2 the last) in Windows-1252 and the others in UTF-8.
  static std::string CsvFile(const Site *rows, size_t count, const std::string &recordEnd,
                             const std::string &quotedEnd, int ansiLine, bool alwaysQuote) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      const Site &s = rows[i];
      auto t = [&](const char *v) {
        return CsvValue(std::regex_replace(std::string(v), std::regex("\\|"), quotedEnd), alwaysQuote);
      };
      text += std::string(s.id) + "," + t(s.name) + "," + t(s.country) + "," + s.lat + "," + s.lon + "," +
              t(s.formation) + recordEnd;
    }
    const auto lines = PhysicalLines(text);
    if (ansiLine == -2) ansiLine = static_cast<int>(lines.size()) - 1;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
      out += (static_cast<int>(i) == ansiLine ? ToAnsi(lines[i].first) : lines[i].first) + lines[i].second;
    return out;
  }
  size_t PhysicalLineCount(const std::string &file) { return PhysicalLines(file).size(); }
  // Appends text by APPEND CDF into a fresh SITES: its records and the notices told
  // ("<message> <lines and fields>").
  std::pair<std::vector<std::string>, std::vector<std::string>> Import(const std::string &text) {
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", text);
    EXPECT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    EXPECT_EQ(Run("USE"), 0);
    std::vector<std::string> told;
    for (const Notice &n : Notices()) told.push_back(n.message + " " + n.extra);
    return {bulktest::ReadTable(dir_ / "SITES.DBF").records, told};
  }
};

// Compares every table of the cases with Python's csv reading of its file; prints one line a
// case ("<folder> <rows>") and one line a difference.
const char *kCompare = R"(
import csv, io, os, re, sys, dbfread
def text_of(raw):
    # Each physical line in its own code page, as the file was written.
    out = []
    for piece in re.split(rb'(\r\n|\r|\n)', raw):
        try:
            out.append(piece.decode('utf-8'))
        except UnicodeDecodeError:
            out.append(piece.decode('cp1252'))
    return ''.join(out)
for case in sorted(os.listdir(sys.argv[1])):
    folder = os.path.join(sys.argv[1], case)
    with open(os.path.join(folder, 'in.csv'), 'rb') as f:
        rows = list(csv.reader(io.StringIO(text_of(f.read()), newline='')))
    table = dbfread.DBF(os.path.join(folder, 'SITES.DBF'), encoding='cp437')
    records = list(table)
    print(case, len(records))
    if len(records) != len(rows):
        print(case, 'rows', len(rows), 'records', len(records))
        continue
    for n, (row, rec) in enumerate(zip(rows, records), 1):
        for value, field in zip(row, table.fields):
            got = rec[field.name]
            if field.type == 'C':
                want = value[:field.length]
                same = got == want.rstrip(' ')
            else:
                want = float(value)
                same = got is not None and abs(float(got) - want) < 1e-9
            if not same:
                print(case, n, field.name, repr(want), repr(got))
)";

// The lines of a file, each with its line end.
std::vector<std::string> LinesOf(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) rows.push_back(l + "\n");
  return rows;
}

// The table of cases: record ends and line ends inside quotes each CR LF, LF and CR; few and
// many letters beyond ASCII; one line in Windows-1252 first, in the middle or last among
// UTF-8 lines. Each file gives one record a row, every value whole as Python's csv reads it,
// and no notice: each line is read in its own code page.
TEST_F(CsvImportTest, EachRowIsOneRecordWithItsValuesWholeAsPythonsCsvReadsThem) {
  const std::pair<const char *, std::string> ends[] = {{"crlf", "\r\n"}, {"lf", "\n"}, {"cr", "\r"}};
  const fs::path cases = dir_ / "cases";
  int made = 0;
  std::map<std::string, size_t> expectedRows;
  for (const auto &[recordName, recordEnd] : ends)
    for (const auto &[quotedName, quotedEnd] : ends)
      for (bool many : {false, true})
        for (int ansi : {0, 1, -2}) {
          const std::string name = std::string(recordName) + "-" + quotedName + (many ? "-many" : "-few") +
                                   (ansi == 0 ? "-first" : ansi == 1 ? "-middle" : "-last");
          SCOPED_TRACE(name);
          const Site *rows = many ? kManyLetters : kFewLetters;
          const size_t count = many ? std::size(kManyLetters) : std::size(kFewLetters);
          // The middle line: inside a record for the many letters, a record's first line for few.
          int line = ansi;
          std::string file = CsvFile(rows, count, recordEnd, quotedEnd, -1, many);
          if (ansi == 1) line = static_cast<int>(PhysicalLineCount(file)) / 2;
          file = CsvFile(rows, count, recordEnd, quotedEnd, line, many);
          const fs::path folder = cases / name;
          fs::create_directories(folder);
          std::ofstream(folder / "in.csv", std::ios::binary) << file;
          FreshSites(folder / "SITES.DBF");
          Notices().clear();
          ASSERT_EQ(Run("USE " + (folder / "SITES").string()), 0);
          EXPECT_EQ(Run("APPEND CDF FROM " + (folder / "in.csv").string()), 0);
          ASSERT_EQ(Run("USE"), 0);
          EXPECT_EQ(bulktest::ReadTable(folder / "SITES.DBF").records.size(), count);
          for (const Notice &n : Notices()) ADD_FAILURE() << n.message << " " << n.extra;
          expectedRows[name] = count;
          ++made;
        }
  std::string out;
  if (!tabletest::RunDbfread(kCompare, cases.string(), out)) GTEST_SKIP() << "python3-dbfread is missing";
  std::istringstream lines(out);
  int compared = 0;
  for (std::string l; std::getline(lines, l);) {
    std::istringstream words(l);
    std::string name, second, rest;
    words >> name >> second;
    std::getline(words, rest);
    if (rest.empty() && expectedRows.count(name) && second == std::to_string(expectedRows[name])) {
      ++compared;
      continue;
    }
    ADD_FAILURE() << l;
  }
  EXPECT_EQ(compared, made);
  EXPECT_EQ(made, 54);
}

// The files of the report: a line end inside quotes, LF rows, a line end in NAME, and the
// three code pages mixed line by line.
TEST_F(CsvImportTest, TheRowsOfTheReport) {
  const std::string dash = "Deutschland,53.2,10.4,";
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::pair<std::string, std::string>> nameAndFormation;  // code page 437
  } cases[] = {
      {"quoted CR LF", "601,L\xC3\xBC" "neburg," + dash + "\"Kreide\r\nobere\"\r\n602,Bonn," + dash + "\"Gips\"\r\n",
       {{"L\x81neburg", "Kreide\r\nobere"}, {"Bonn", "Gips"}}},
      {"LF rows", "601,L\xC3\xBC" "neburg," + dash + "\"Kreide\r\nobere\"\n602,Bonn," + dash + "\"Gips\"\n",
       {{"L\x81neburg", "Kreide\r\nobere"}, {"Bonn", "Gips"}}},
      {"line end in NAME", "601,\"Bad\nL\xC3\xBC" "neburg\"," + dash + "Kreide\r\n602,Bonn," + dash + "Gips\r\n",
       {{"Bad\nL\x81neburg", "Kreide"}, {"Bonn", "Gips"}}},
      {"UTF-8, ASCII, Windows-1252", "601,L\xC3\xBC" "neburg," + dash + "Kreide\r\n602,Bonn," + dash +
       "Gips\r\n603,Z\xFCrich," + dash + "Molasse\r\n",
       {{"L\x81neburg", "Kreide"}, {"Bonn", "Gips"}, {"Z\x81rich", "Molasse"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    std::vector<std::pair<std::string, std::string>> got;
    for (const std::string &r : bulktest::ReadTable(dir_ / "SITES.DBF").records)
      got.push_back({TrimmedCopy(r.substr(6, 24)), TrimmedCopy(r.substr(63, 22))});
    EXPECT_EQ(got, c.nameAndFormation);
    EXPECT_TRUE(Notices().empty()) << Notices()[0].extra;
  }
}


// The values of SITES (NAME, FORMATION) in code page 437, blanks trimmed.
std::vector<std::pair<std::string, std::string>> NamesAndFormations(const fs::path &table) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string &r : bulktest::ReadTable(table).records)
    out.push_back({TrimmedCopy(r.substr(6, 24)), TrimmedCopy(r.substr(63, 22))});
  return out;
}

// Lines without a byte-order mark, each in its own code page. A line of single bytes says
// by its letters whether it is code page 437 or Windows-1252; one whose letters stand in
// both (ß of code page 437 is á of Windows-1252) follows the file's other single-byte lines,
// and where there are none it is read as code page 437 and named in a notice.
TEST_F(CsvImportTest, EachLineIsReadInItsOwnCodePage) {
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::string> names;  // code page 437
    std::vector<std::pair<int32_t, std::string>> notices;  // message, extra text
  } cases[] = {
      {"a line of code page 437 among lines of Windows-1252", "1,Z\xFCrich\r\n2,M\x81ller\r\n3,G\xF6ttingen\r\n",
       {"Z\x81rich", "M\x81ller", "G\x94ttingen"}, {}},
      {"capitals and words of many letters", "1,\xC4rger \xFC" "ber \xD6sterreich\r\n2,\x8E" "rger \x81" "ber \x99sterreich\r\n",
       {"\x8Erger \x81" "ber \x99sterreich", "\x8Erger \x81" "ber \x99sterreich"}, {}},
      {"a ß of code page 437 among its lines", "1,M\x81nchen\r\n2,Stra\xE1" "e\r\n", {"M\x81nchen", "Stra\xE1" "e"}, {}},
      {"an á of Windows-1252 among its lines", "1,M\xFCnchen\r\n2,M\xE1laga\r\n3,C\xF3rdoba\r\n",
       {"M\x81nchen", "M\xA0laga", "C\xA2rdoba"}, {}},
      {"the one line of single bytes cannot be told", "1,L\xC3\xBCneburg\r\n2,Bonn\r\n3,Stra\xE1" "e\r\n",
       {"L\x81neburg", "Bonn", "Stra\xE1" "e"}, {{1826, "3: NAME"}}},
      {"a letter code page 437 lacks in a line of Windows-1252", "1,\xD8sterby\r\n2,K\xF8" "ge\r\n",
       {std::string(1, static_cast<char>(AnsiToOemTable[0xD8])) + "sterby",
        "K" + std::string(1, static_cast<char>(AnsiToOemTable[0xF8])) + "ge"},
       {{1866, "1: NAME; 2: NAME"}}},
      {"degrees without a letter follow the file's lines", "1,Z\xFCrich 20\xB0\r\n2,12\xB0\r\n",
       {"Z\x81rich 20" + std::string(1, static_cast<char>(AnsiToOemTable[0xB0])),
        "12" + std::string(1, static_cast<char>(AnsiToOemTable[0xB0]))},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    std::vector<std::string> names;
    for (const auto &[name, formation] : NamesAndFormations(dir_ / "SITES.DBF")) names.push_back(name);
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(Notices().size(), c.notices.size());
    for (size_t i = 0; i < c.notices.size(); ++i) {
      EXPECT_EQ(Notices()[i].message, MsgText(c.notices[i].first));
      EXPECT_EQ(Notices()[i].extra, c.notices[i].second);
    }
  }
}

// A file of code page 437 whose accented letters all sit at bytes where Windows-1252 has
// quotes, signs or its trademark (ö, ä, Ö, ê, ç, é inside a word; no ü) is read as code page
// 437, line by line and whole, with no notice: a quote or sign has no place inside a word.
// Windows-1252 apostrophes and dashes inside a word stay what they are.
TEST_F(CsvImportTest, CodePage437LettersInsideWordsAreNoWindows1252Quotes) {
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::string> names;  // code page 437
  } cases[] = {
      {"German place names", "1,H\x94hlenstein\r\n2,\x99sterreich\r\n3,Hallst\x84tter Kalk\r\n4,J\x94kuls\xA0\r\n",
       {"H\x94hlenstein", "\x99sterreich", "Hallst\x84tter Kalk", "J\x94kuls\xA0"}},
      {"one line, two letters", "1,K\x94ln Terti\x84r\r\n", {"K\x94ln Terti\x84r"}},
      {"French words", "1,For\x88t de Fontainebleau\r\n2,Fran\x87" "ais\r\n3,V\x82zelay\r\n",
       {"For\x88t de Fontainebleau", "Fran\x87" "ais", "V\x82zelay"}},
      {"Windows-1252 apostrophe and dash inside words", "1,Bassin d\x92Orbigny\r\n2,Nord\x96S\xFC" "d\r\n",
       {"Bassin d" + std::string(1, static_cast<char>(AnsiToOemTable[0x92])) + "Orbigny",
        "Nord" + std::string(1, static_cast<char>(AnsiToOemTable[0x96])) + "S\x81" "d"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    std::vector<std::string> names;
    for (const auto &[name, formation] : NamesAndFormations(dir_ / "SITES.DBF")) names.push_back(name);
    EXPECT_EQ(names, c.names);
    if (c.what[0] != 'W') EXPECT_TRUE(Notices().empty());
  }
}

// Code page 437 letters at the end of a word, or beside another accented letter, are letters
// too: Windows-1252 opens quotes with its low quotes and writes its per mille after numbers,
// never straight after a letter (Fossé, Jyväskylä, Noë), and a quote between ö and ß is no
// quote (Gößnitz). A French file of such names is read as code page 437 whole, with no
// notice; Windows-1252 lines opening quotes after a blank or a number stay Windows-1252.
TEST_F(CsvImportTest, CodePage437LettersEndingWordsOrBesideAccentsAreNoWindows1252Quotes) {
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::string> names;  // code page 437
  } cases[] = {
      {"ö before ß", "1,G\x94\xE1nitz\r\n", {"G\x94\xE1nitz"}},
      {"ö before ß, and between letters", "1,Gr\x94\xE1" "e H\x94hle\r\n", {"Gr\x94\xE1" "e H\x94hle"}},
      {"é ending words", "1,Foss\x82\r\n", {"Foss\x82"}},
      {"French place names", "1,V\x82zelay\r\n2,Foss\x82 du March\x82\r\n3,Abb\x82\r\n4,Grand Caf\x82\r\n",
       {"V\x82zelay", "Foss\x82 du March\x82", "Abb\x82", "Grand Caf\x82"}},
      {"é ending a word beside è", "1,Abb\x82 Breuil,Gr\x8As\r\n", {"Abb\x82 Breuil"}},
      {"ä ending a word", "1,Jyv\x84skyl\x84\r\n", {"Jyv\x84skyl\x84"}},
      {"ë ending a word", "1,No\x89l et No\x89\r\n", {"No\x89l et No\x89"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    std::vector<std::string> names;
    for (const auto &[name, formation] : NamesAndFormations(dir_ / "SITES.DBF")) names.push_back(name);
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(Notices().empty()) << Notices()[0].message << " " << Notices()[0].extra;
  }
  // Windows-1252 opening quotes after a blank, a field's start or a number, and its per mille
  // after a number, give the records of the same lines in UTF-8.
  const std::string lines[] = {
      "1,Der \xE2\x80\x9E" "Alte\xE2\x80\x9C Bruch\r\n",
      "1,\"\xE2\x80\x9A" "Kreide\xE2\x80\x98\"\r\n",
      "1,Salz 5\xE2\x80\xB0 Kalk\r\n",
      "1,Der \xE2\x80\x9E" "Alte\xE2\x80\x9C Bruch\r\n2,\xE2\x80\x9A" "Kreide\xE2\x80\x98\r\n3,Salz 5\xE2\x80\xB0\r\n",
  };
  for (const std::string &utf8 : lines) {
    SCOPED_TRACE(utf8);
    std::vector<std::vector<std::string>> got;
    std::vector<size_t> told;
    for (const std::string &file : {utf8, ToAnsi(utf8)}) {
      FreshSites(dir_ / "SITES.DBF");
      Notices().clear();
      ClearErrorStack();
      WriteFile("in.csv", file);
      ASSERT_EQ(Run("USE SITES"), 0);
      EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
      ASSERT_EQ(Run("USE"), 0);
      got.emplace_back();
      for (const auto &[name, formation] : NamesAndFormations(dir_ / "SITES.DBF")) got.back().push_back(name);
      told.push_back(Notices().size());
    }
    EXPECT_EQ(got[1], got[0]);
    EXPECT_EQ(told[1], told[0]);
  }
}

// Fixed columns read each line in its code page too, and know no quotes.
TEST_F(CsvImportTest, FixedColumnsReadEachLineInItsCodePage) {
  const auto line = [](const std::string &id, const std::string &name) {
    return std::string(5 - id.size(), ' ') + id + name + std::string(24 - name.size(), ' ');
  };
  WriteFile("in.sdf", line("1", "L\xC3\xBCneburg   ") + "\r\n" + line("2", "Z\xFCrich") + "\n" + line("3", "\"M\x81ller") +
                          "\r" + line("4", "Bonn\"") + "\r\n");
  FreshSites(dir_ / "SITES.DBF");
  ASSERT_EQ(Run("USE SITES"), 0);
  EXPECT_EQ(Run("APPEND SDF FROM in.sdf"), 0);
  ASSERT_EQ(Run("USE"), 0);
  std::vector<std::string> names;
  for (const auto &[name, formation] : NamesAndFormations(dir_ / "SITES.DBF")) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"L\x81neburg", "Z\x81rich", "\"M\x81ller", "Bonn\""}));
  EXPECT_TRUE(Notices().empty());
}

// A double quote that is never closed would take the rest of the file into one value: the
// line that opened it is a record of its own, every line after it is one, and the notice
// names the line.
TEST_F(CsvImportTest, AQuoteNeverClosedLosesNoLine) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\n" ? "LF" : "CR");
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", "1,\"Kreide\r\nobere\"" + end + "2,\"Gips 5\" Zoll" + end + "3,\"Sand" + end + "4,stein" + end +
                            "5,Ton,D,1,2,Lehm" + end + "\x1a" "6,after the end");
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    EXPECT_EQ(NamesAndFormations(dir_ / "SITES.DBF"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Kreide\r\nobere", ""}, {"Gips 5 Zoll", ""}, {"Sand", ""}, {"stein", ""}, {"Ton", "Lehm"}}));
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].message, MsgText(1827));
    EXPECT_EQ(Notices()[0].extra, "4");
  }
}

// A value over many lines keeps its first characters up to the field's width, and the
// records after it are whole; a letter is named where it lands in the field, counted after
// doubled quotes stand for one.
TEST_F(CsvImportTest, LongQuotedValuesAndWhereTheirLettersLand) {
  std::string many;
  for (int i = 0; i < 400; ++i) many += "Zeile " + std::to_string(i) + "\r\n";  // past the 2048 of a record
  const std::string quotes(24, '"');  // twelve quotes in a value
  WriteFile("in.csv", "1,\"" + many + "\",D,1,2,\"" + quotes + "\xC3\x98\"\r\n" +  // lines 1 to 401
                          "2,\"" + quotes + "\xC3\x98\",D,1,2,x\r\n" +            // the letter stored
                          "3,\"" + quotes + quotes + "\xC3\x98\",D,1,2,y\r\n" +   // past the width
                          "4,Bonn,D,1,2,Gips\r\n");
  FreshSites(dir_ / "SITES.DBF");
  ASSERT_EQ(Run("USE SITES"), 0);
  EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
  ASSERT_EQ(Run("USE"), 0);
  const std::string oslash(1, static_cast<char>(AnsiToOemTable[0xD8]));
  const auto rows = NamesAndFormations(dir_ / "SITES.DBF");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].first, TrimmedCopy(many.substr(0, 24)));
  EXPECT_EQ(rows[0].second, "") << "past the characters a record keeps";
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{std::string(12, '"') + oslash, "x"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{std::string(24, '"'), "y"}));
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Bonn", "Gips"}));
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].message, MsgText(1866));
  EXPECT_EQ(Notices()[0].extra, "402: NAME");
  // The record cut is named: its FORMATION was past the cut.
  EXPECT_EQ(Notices()[1].message, MsgText(1831));
  EXPECT_EQ(Notices()[1].extra, "1");
}


// An apostrophe or a dollar sign opens an old-style quoted value, closed by a delimiter after
// one of the quote characters on its line. A text that starts with one and is not closed so
// (a spreadsheet writes 's-Hertogenbosch unquoted) is plain text up to the next delimiter,
// and the values after it, a line end in double quotes among them, are read as usual.
TEST_F(CsvImportTest, TextsStartingWithAnApostropheOrADollarSign) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char *what, *file;
    Rows rows;
  } cases[] = {
      {"old-style quotes", "1,'Kessenich, Bonn',D,1,2,$Gips$\r\n2,$Bonn$,D,1,2,'Ton'\r\n",
       {{"Kessenich, Bonn", "Gips"}, {"Bonn", "Ton"}}},
      {"not closed on the line", "1,'s-Hertogenbosch,NL,1,2,Zand\n2,$Kasse,CH,3,4,Molasse\n",
       {{"'s-Hertogenbosch", "Zand"}, {"$Kasse", "Molasse"}}},
      {"a line end in double quotes after it", "1,'s-Hertogenbosch,NL,1,2,\"Kreide\nobere\"\n2,Bonn,D,1,2,Gips\n",
       {{"'s-Hertogenbosch", "Kreide\nobere"}, {"Bonn", "Gips"}}},
      {"apostrophes in the values after it", "1,'s-Hertogenbosch,'t Zand,1,2,\"a\r\nb\"\r\n2,Bonn,D,1,2,Gips\r\n",
       {{"'s-Hertogenbosch", "a\r\nb"}, {"Bonn", "Gips"}}},
      {"closed later on the line", "1,'s-Hertogenbosch,x',D,1,2,\"Kreide\"\r\n2,Bonn,D,1,2,Gips\r\n",
       {{"s-Hertogenbosch,x", "Kreide"}, {"Bonn", "Gips"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.csv", c.file);
    ASSERT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND CDF FROM in.csv"), 0);
    ASSERT_EQ(Run("USE"), 0);
    EXPECT_EQ(NamesAndFormations(dir_ / "SITES.DBF"), c.rows);
    EXPECT_TRUE(Notices().empty());
  }
}

// Files LibreOffice itself wrote from one sheet (tests/fixtures/append/libreoffice/SITES.fods:
// soffice --convert-to ods, then to xlsx, then each to csv): UTF-8 from the .ods, Windows-1252
// from the .xlsx, every text quoted, and the plain export (Windows-1252, texts quoted only
// where they must be). LF ends the rows and the line ends in cells; the sheet has a comma and
// doubled quotes in cells, empty cells and a row of them, texts starting with an apostrophe
// or a dollar sign, a row past the 2048 characters of a record and one near it. Each row is
// one record with its values as Python's csv reads them; the one letter code page 437 lacks
// and the record cut at 2048 characters are named.
const char *kCompareLibreOffice = R"(
import csv, io, os, sys, dbfread
for case in sorted(os.listdir(sys.argv[1])):
    folder = os.path.join(sys.argv[1], case)
    raw = open(os.path.join(folder, 'in.csv'), 'rb').read()
    try:
        text = raw.decode('utf-8')
    except UnicodeDecodeError:
        text = raw.decode('cp1252')
    rows = list(csv.reader(io.StringIO(text, newline='')))
    table = dbfread.DBF(os.path.join(folder, 'SITES.DBF'), encoding='cp437', char_decode_errors='replace')
    records = list(table)
    print(case, len(records))
    if len(records) != len(rows):
        print(case, 'rows', len(rows), 'records', len(records))
        continue
    for n, (row, rec) in enumerate(zip(rows, records), 1):
        for value, field in zip(row, table.fields):
            got = rec[field.name]
            if field.type == 'C':
                want = value[:field.length].rstrip(' ')
                # A letter code page 437 lacks is a stand-in: any character there.
                same = len(got) == len(want) and all(
                    w == g or w.encode('cp437', 'replace') == b'?' for w, g in zip(want, got))
            elif value == '':
                same = got is None
            else:
                same = got is not None and abs(float(got) - float(value)) < 1e-9
            if not same:
                print(case, n, field.name, repr(value[:40]), repr(got))
)";

// Each case folder under cases: its table holds, record for record, what Python's csv reads of
// its in.csv (a line "<case> <records>" from the script); so many cases compared, none differing.
void ExpectRecordsAsPythonReads(const fs::path &cases, int count) {
  std::string out;
  if (!tabletest::RunDbfread(kCompareLibreOffice, cases.string(), out)) GTEST_SKIP() << "python3-dbfread is missing";
  std::istringstream lines(out);
  int compared = 0;
  for (std::string l; std::getline(lines, l);) {
    if (std::count(l.begin(), l.end(), ' ') == 1 && l.back() != '0') {
      ++compared;
      continue;
    }
    ADD_FAILURE() << l;
  }
  EXPECT_EQ(compared, count);
}


TEST_F(CsvImportTest, FilesLibreOfficeWroteGiveEachRowWhole) {
  const fs::path from = fs::path(VX_SOURCE_DIR) / "tests/fixtures/append/libreoffice";
  const fs::path cases = dir_ / "libreoffice";
  const char *files[] = {"utf8", "ansi", "utf8q", "default"};
  for (const char *f : files) {
    SCOPED_TRACE(f);
    const fs::path folder = cases / f;
    fs::create_directories(folder);
    fs::copy_file(from / (std::string(f) + ".csv"), folder / "in.csv");
    FreshSites(folder / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    ASSERT_EQ(Run("USE " + (folder / "SITES").string()), 0);
    EXPECT_EQ(Run("APPEND CDF FROM " + (folder / "in.csv").string()), 0);
    ASSERT_EQ(Run("USE"), 0);
    EXPECT_EQ(bulktest::ReadTable(folder / "SITES.DBF").records.size(), 14u);
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[0].message, MsgText(1866));
    EXPECT_EQ(Notices()[0].extra, "17: COUNTRY");  // the file's line, after three line ends in cells
    EXPECT_EQ(Notices()[1].message, MsgText(1831));
    EXPECT_EQ(Notices()[1].extra, "14");
  }
  std::string out;
  if (!tabletest::RunDbfread(kCompareLibreOffice, cases.string(), out)) GTEST_SKIP() << "python3-dbfread is missing";
  std::istringstream lines(out);
  int compared = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.size() > 3 && l.substr(l.size() - 3) == " 14" && std::count(l.begin(), l.end(), ' ') == 1) {
      ++compared;
      continue;
    }
    ADD_FAILURE() << l;
  }
  EXPECT_EQ(compared, 4);
}

// Rows as spreadsheets write them, with typographic quotes, apostrophe, dashes, the ellipsis
// and °: LibreOffice's text export (LF, every text quoted) and Excel's "CSV (Comma
// delimited)" (CR LF, quotes only where a value needs them), each in UTF-8 and in
// Windows-1252, the whole sheet and each row alone. The Windows-1252 file gives the records
// of the UTF-8 one, and both give what Python's csv reads.
TEST_F(CsvImportTest, SpreadsheetPunctuationInWindows1252GivesTheRecordsOfUtf8) {
  const std::vector<std::vector<std::string>> sheet = {
      {"701", "Bassin d\xE2\x80\x99Orbigny", "France", "45.1", "0.5", "Craie"},
      {"702", "Aachen 50\xC2\xB0N", "Deutschland", "50.77", "6.08", "\xE2\x80\x9CKreide\xE2\x80\x9D"},
      {"703", "Talca", "Chile", "-35.4", "-71.6", "Andes\xE2\x80\x94K\xC3\xBCste"},
      {"704", "K\xC3\xB6ln", "Deutschland", "50.94", "6.96", "\xE2\x80\x9ETerti\xC3\xA4r\xE2\x80\x9C"},
      {"705", "Mons \xE2\x80\x93 Borinage", "Belgique", "50.45", "3.95", "\xE2\x80\x98" "Craie\xE2\x80\x99 \xE2\x80\xA6"},
      {"706", "Baden 12\xC2\xBD km", "Schweiz", "47.47", "8.3", "Molasse \xC2\xB1 3 m \xE2\x80\xA2 Kies"},
  };
  const auto oem = [](uint8_t ansi) { return std::string(1, static_cast<char>(AnsiToOemTable[ansi])); };
  // What the UTF-8 sheet gives, in code page 437 (stand-ins where it has no letter).
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Bassin d" + oem(0x92) + "Orbigny", "Craie"},
      {"Aachen 50\xF8N", oem(0x93) + "Kreide" + oem(0x94)},
      {"Talca", "Andes" + oem(0x97) + "K\x81ste"},
      {"K\x94ln", oem(0x84) + "Terti\x84r" + oem(0x93)},
  };
  const auto file = [&](size_t from, size_t to, bool excel, bool ansi) {
    std::string text;
    for (size_t r = from; r < to; ++r) {
      for (size_t f = 0; f < sheet[r].size(); ++f) {
        const bool number = f == 0 || f == 3 || f == 4;
        const std::string v = ansi ? ToAnsi(sheet[r][f]) : sheet[r][f];
        text += (f ? "," : "") + (number || excel ? v : "\"" + v + "\"");
      }
      text += excel ? "\r\n" : "\n";
    }
    return text;
  };
  const fs::path cases = dir_ / "sheets";
  const auto import = [&](const std::string &name, const std::string &text) {
    const fs::path folder = cases / name;
    fs::create_directories(folder);
    tabletest::WriteBytes(folder / "in.csv", std::vector<uint8_t>(text.begin(), text.end()));
    FreshSites(folder / "SITES.DBF");
    Notices().clear();
    EXPECT_EQ(Run("USE " + (folder / "SITES").string()), 0);
    EXPECT_EQ(Run("APPEND CDF FROM " + (folder / "in.csv").string()), 0);
    EXPECT_EQ(Run("USE"), 0);
    std::vector<std::string> told;
    for (const Notice &n : Notices()) told.push_back(n.message + " " + n.extra);
    return std::pair{NamesAndFormations(folder / "SITES.DBF"), told};
  };
  for (bool excel : {false, true}) {
    for (size_t from = 0; from <= sheet.size(); ++from) {
      // from == sheet.size(): the whole sheet; else the one row.
      const size_t a = from == sheet.size() ? 0 : from, b = from == sheet.size() ? sheet.size() : from + 1;
      const std::string name = std::string(excel ? "excel" : "calc") + std::to_string(from);
      SCOPED_TRACE(name);
      const auto utf8 = import(name + "u", file(a, b, excel, false));
      const auto ansi = import(name + "a", file(a, b, excel, true));
      EXPECT_EQ(ansi, utf8);
      for (size_t r = a; r < b && r < want.size(); ++r) EXPECT_EQ(utf8.first.at(r - a), want[r]);
      for (const std::string &t : utf8.second) EXPECT_EQ(t.rfind(MsgText(1866), 0), 0u) << t;
    }
  }
  ExpectRecordsAsPythonReads(cases, 28);
}

// Files LibreOffice itself wrote from one sheet of typographic marks
// (tests/fixtures/append/libreoffice-marks/MARKS.fods: soffice --headless --convert-to csv with
// the filter options 44,34,76 for UTF-8, 44,34,1 for Windows-1252 and 44,34,1,1,,0,true for
// Windows-1252 with every text quoted): ’ ° “ ” „ – — … € ß ü ö ä é ñ and doubled quotes. The
// Windows-1252 files give the records of the UTF-8 one and the same notices, whole and each
// row alone; the UTF-8 records are what Python's csv reads.
TEST_F(CsvImportTest, FilesLibreOfficeWroteWithTypographicMarksGiveTheRecordsOfUtf8) {
  const fs::path from = fs::path(VX_SOURCE_DIR) / "tests/fixtures/append/libreoffice-marks";
  const fs::path cases = dir_ / "marks";
  const auto import = [&](const std::string &name, const std::string &text) {
    const fs::path folder = cases / name;
    fs::create_directories(folder);
    tabletest::WriteBytes(folder / "in.csv", std::vector<uint8_t>(text.begin(), text.end()));
    FreshSites(folder / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    EXPECT_EQ(Run("USE " + (folder / "SITES").string()), 0);
    EXPECT_EQ(Run("APPEND CDF FROM " + (folder / "in.csv").string()), 0);
    EXPECT_EQ(Run("USE"), 0);
    std::vector<std::string> told;
    for (const Notice &n : Notices()) told.push_back(n.message + " " + n.extra);
    return std::pair{bulktest::ReadTable(folder / "SITES.DBF").records, told};
  };
  const auto rowsOf = [&](const char *file) { return LinesOf(from / file); };
  const std::vector<std::string> utf8 = rowsOf("utf8.csv");
  ASSERT_EQ(utf8.size(), 6u);
  for (const char *file : {"ansi.csv", "ansiq.csv"}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> ansi = rowsOf(file);
    ASSERT_EQ(ansi.size(), utf8.size());
    std::string wholeU, wholeA;
    for (size_t r = 0; r <= utf8.size(); ++r) {
      // r == utf8.size(): the whole file; else the one row.
      SCOPED_TRACE(r == utf8.size() ? std::string("whole") : "row " + std::to_string(r + 1));
      const std::string u = r == utf8.size() ? wholeU : utf8[r], a = r == utf8.size() ? wholeA : ansi[r];
      if (r < utf8.size()) wholeU += utf8[r], wholeA += ansi[r];
      const std::string name = std::string(file).substr(0, std::string(file).find('.')) + std::to_string(r);
      const auto gotU = import(name + "u", u), gotA = import(name + "a", a);
      EXPECT_EQ(gotA.first, gotU.first);
      if (r == utf8.size()) EXPECT_EQ(gotA.second, gotU.second);
      for (const std::string &t : gotU.second) EXPECT_EQ(t.rfind(MsgText(1866), 0), 0u) << t;
    }
  }
  ExpectRecordsAsPythonReads(cases, 28);
}

// A file LibreOffice wrote in code page 437 (tests/fixtures/append/libreoffice-marks/oem.csv:
// soffice --headless --convert-to csv with the filter options 44,34,3; oemu.csv the same rows
// with 44,34,76, UTF-8): German, French, Spanish and Finnish names with the signs code page
// 437 writes beside numbers (50°N, 1½, 10µm, ±5, m², 20°C). Whole, it gives the records of
// the UTF-8 file with no notice: a ° beside a number is no ø of Windows-1252 that would take
// the file's other lines with it. Each row alone gives its records too, at most naming a line
// whose code page could not be told.
TEST_F(CsvImportTest, FileLibreOfficeWroteInCodePage437GivesTheRecordsOfUtf8) {
  const fs::path from = fs::path(VX_SOURCE_DIR) / "tests/fixtures/append/libreoffice-marks";
  const auto rowsOf = [&](const char *file) { return LinesOf(from / file); };
  const std::vector<std::string> oem = rowsOf("oem.csv"), utf8 = rowsOf("oemu.csv");
  ASSERT_EQ(utf8.size(), 12u);
  ASSERT_EQ(oem.size(), utf8.size());
  const auto import = [&](const std::string &format, const std::string &text) {
    FreshSites(dir_ / "SITES.DBF");
    Notices().clear();
    ClearErrorStack();
    WriteFile("in.txt", text);
    EXPECT_EQ(Run("USE SITES"), 0);
    EXPECT_EQ(Run("APPEND " + format + " FROM in.txt"), 0);
    EXPECT_EQ(Run("USE"), 0);
    std::vector<std::string> told;
    for (const Notice &n : Notices()) told.push_back(n.message + " " + n.extra);
    return std::pair{bulktest::ReadTable(dir_ / "SITES.DBF").records, told};
  };
  std::string wholeO, wholeU;
  for (size_t r = 0; r <= utf8.size(); ++r) {
    SCOPED_TRACE(r == utf8.size() ? std::string("whole") : "row " + std::to_string(r + 1));
    if (r < utf8.size()) wholeO += oem[r], wholeU += utf8[r];
    const auto gotU = import("CDF", r == utf8.size() ? wholeU : utf8[r]);
    const auto gotO = import("CDF", r == utf8.size() ? wholeO : oem[r]);
    EXPECT_EQ(gotO.first, gotU.first);
    EXPECT_TRUE(gotU.second.empty());
    if (r == utf8.size()) EXPECT_EQ(gotO.second, gotU.second);
    for (const std::string &t : gotO.second) EXPECT_EQ(t.rfind(MsgText(1826), 0), 0u) << t;
  }
  // Fixed columns of the same rows: the code page 437 file gives the UTF-8 file's records.
  const auto sdf = [](const std::vector<std::string> &rows, bool utf8Text) {
    std::string out;
    for (const std::string &row : rows) {
      std::vector<std::string> v;
      std::string cur;
      for (char c : row.substr(0, row.size() - 1)) {
        if (c == ',') v.push_back(cur), cur.clear();
        else cur += c;
      }
      v.push_back(cur);
      const auto pad = [&](const std::string &t, size_t width, bool right) {
        size_t chars = 0;
        for (unsigned char c : t) chars += !utf8Text || (c & 0xC0) != 0x80;
        const std::string blanks(width > chars ? width - chars : 0, ' ');
        return right ? blanks + t : t + blanks;
      };
      out += pad(v[0], 5, true) + pad(v[1], 24, false) + pad(v[2], 16, false) + pad(v[3], 8, true) +
             pad(v[4], 9, true) + pad(v[5], 22, false) + "\r\n";
    }
    return out;
  };
  const auto sdfU = import("SDF", sdf(utf8, true)), sdfO = import("SDF", sdf(oem, false));
  EXPECT_EQ(sdfO.first, sdfU.first);
  EXPECT_EQ(sdfO.first, import("CDF", wholeU).first);
  EXPECT_TRUE(sdfO.second.empty());
}

// Every byte 0x80-0xFF that Windows-1252 gives a character (0x81, 0x8D, 0x8F, 0x90 and 0x9D
// it leaves out) beside letters, between digits and alone, one row a byte: the rows written
// in Windows-1252 give the records of the same rows in UTF-8, by APPEND CDF and by APPEND SDF
// alike, with the same notices; the UTF-8 records are what Python's csv reads. Once a file
// with accented letters and bytes of every kind, once one with only the punctuation, symbols
// and blanks of 0x80-0xBF beside ASCII.
TEST_F(CsvImportTest, EveryWindows1252ByteGivesTheRecordsOfUtf8) {
  const auto defined = [](int b) { return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D; };
  const auto sdfText = [](const std::string &v, size_t width, bool right, bool utf8) {
    // Fixed columns count characters, not bytes.
    size_t chars = 0;
    for (unsigned char c : v) chars += !utf8 || (c & 0xC0) != 0x80;
    const std::string pad(width > chars ? width - chars : 0, ' ');
    return right ? pad + v : v + pad;
  };
  struct Files {
    std::string csv, sdf;
  };
  // The rows of the bytes from..to in UTF-8 (ansi false) or Windows-1252.
  const auto rows = [&](int from, int to, bool ansi) {
    Files f;
    int id = 0;
    for (int b = from; b <= to; ++b) {
      if (!defined(b)) continue;
      const std::string c = ansi ? std::string(1, static_cast<char>(b)) : OsAnsiToUtf8(std::string(1, static_cast<char>(b)));
      const std::string name = "ab" + c + "cd", country = "12" + c + "34", formation = c;
      const std::string idText = std::to_string(++id);
      f.csv += idText + ",\"" + name + "\",\"" + country + "\",1.5000,2.2500,\"" + formation + "\"\r\n";
      f.sdf += sdfText(idText, 5, true, !ansi) + sdfText(name, 24, false, !ansi) + sdfText(country, 16, false, !ansi) +
               "  1.5000   2.2500" + sdfText(formation, 22, false, !ansi) + "\r\n";
    }
    return f;
  };
  const fs::path cases = dir_ / "bytes";
  const auto append = [&](const std::string &name, const std::string &format, const std::string &text) {
    const fs::path folder = cases / name;
    fs::create_directories(folder);
    const fs::path file = folder / (format == "CDF" ? "in.csv" : "in.sdf");
    tabletest::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    FreshSites(folder / "SITES.DBF");
    Notices().clear();
    EXPECT_EQ(Run("USE " + (folder / "SITES").string()), 0);
    EXPECT_EQ(Run("APPEND " + format + " FROM " + file.string()), 0);
    EXPECT_EQ(Run("USE"), 0);
    std::vector<std::string> told;
    for (const Notice &n : Notices()) told.push_back(n.message + " " + n.extra);
    return std::pair{bulktest::ReadTable(folder / "SITES.DBF").records, told};
  };
  struct Set {
    const char *name;
    int from, to;
  };
  for (const Set &set : {Set{"all", 0x80, 0xFF}, Set{"punct", 0x80, 0xBF}}) {
    SCOPED_TRACE(set.name);
    const Files utf8 = rows(set.from, set.to, false), ansi = rows(set.from, set.to, true);
    const auto cdfU = append(std::string(set.name) + "u", "CDF", utf8.csv);
    const auto cdfA = append(std::string(set.name) + "a", "CDF", ansi.csv);
    const auto sdfU = append(std::string(set.name) + "su", "SDF", utf8.sdf);
    const auto sdfA = append(std::string(set.name) + "sa", "SDF", ansi.sdf);
    size_t bytes = 0;
    for (int b = set.from; b <= set.to; ++b) bytes += defined(b);
    ASSERT_EQ(cdfU.first.size(), bytes);
    for (size_t r = 0; r < cdfU.first.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1));
      EXPECT_EQ(cdfA.first.at(r), cdfU.first[r]);
      EXPECT_EQ(sdfU.first.at(r), cdfU.first[r]);
      EXPECT_EQ(sdfA.first.at(r), cdfU.first[r]);
    }
    EXPECT_EQ(cdfA.first.size(), cdfU.first.size());
    EXPECT_EQ(sdfA.first.size(), cdfU.first.size());
    EXPECT_EQ(cdfA.second, cdfU.second);
    EXPECT_EQ(sdfA.second, sdfU.second);
  }
  // The UTF-8 files' records against Python's csv (the Windows-1252 ones equal them).
  std::string out;
  const fs::path utf8Cases = dir_ / "bytes_csv";
  for (const char *name : {"allu", "punctu"}) {
    fs::create_directories(utf8Cases / name);
    for (const char *f : {"in.csv", "SITES.DBF"}) fs::copy_file(cases / name / f, utf8Cases / name / f);
  }
  if (!tabletest::RunDbfread(kCompareLibreOffice, utf8Cases.string(), out)) GTEST_SKIP() << "python3-dbfread is missing";
  EXPECT_EQ(out, "allu 123\npunctu 59\n");
}

// Code page 437's degree sign before its scale after a blank or in a column of its own, and its
// µm after a blank, are no Windows-1252 letters that take the file with them; Windows-1252's ø
// after a number and ý ending a word after an m stay its letters. Each file gives the records
// and notices of its UTF-8 twin.
TEST_F(CsvImportTest, UnitsAfterABlankAndLettersBesideNumbersKeepTheirCodePage) {
  struct Case {
    const char *what;
    std::string utf8, other;
  } cases[] = {
      {"degrees after a blank", "1,Molasse 20 \xC2\xB0" "C,CH,1.5,2.25,Molasse\r\n2,K\xC3\xB6ln,DE,1.5,2.25,Terti\xC3\xA4r\r\n",
       "1,Molasse 20 \xF8" "C,CH,1.5,2.25,Molasse\r\n2,K\x94ln,DE,1.5,2.25,Terti\x84r\r\n"},
      {"degrees in a column of their own", "1,Aachen,DE,1.5,2.25,\xC2\xB0" "C\r\n2,Hallst\xC3\xA4tter,\xC3\x96sterreich,1.5,2.25,Trias\r\n",
       "1,Aachen,DE,1.5,2.25,\xF8" "C\r\n2,Hallst\x84tter,\x99sterreich,1.5,2.25,Trias\r\n"},
      {"a heading with degrees", "ID,Ort,Land,Lat,Lon,Temp \xC2\xB0" "F\r\n2,K\xC3\xB6ln,DE,1.5,2.25,Terti\xC3\xA4r\r\n",
       "ID,Ort,Land,Lat,Lon,Temp \xF8" "F\r\n2,K\x94ln,DE,1.5,2.25,Terti\x84r\r\n"},
      {"micrometres after a blank", "1,K\xC3\xB6rner \xC2\xB5m,DE,1.5,2.25,L\xC3\xB6ss\r\n2,K\xC3\xB6ln,DE,1.5,2.25,Terti\xC3\xA4r\r\n",
       "1,K\x94rner \xE6m,DE,1.5,2.25,L\x94ss\r\n2,K\x94ln,DE,1.5,2.25,Terti\x84r\r\n"},
      {"Windows-1252 \xC3\xB8 after a number", "1,Pris 25\xC3\xB8re,DK,1.5,2.25,Kalk\r\n",
       ToAnsi("1,Pris 25\xC3\xB8re,DK,1.5,2.25,Kalk\r\n")},
      {"Windows-1252 \xC3\xBD after an m", "1,Ostrov Zn\xC3\xA1m\xC3\xBD,CZ,1.5,2.25,Kalk\r\n",
       ToAnsi("1,Ostrov Zn\xC3\xA1m\xC3\xBD,CZ,1.5,2.25,Kalk\r\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto u = Import(c.utf8), o = Import(c.other);
    EXPECT_EQ(o.first, u.first);
    EXPECT_EQ(o.second, u.second);
  }
}

// Code page 437 letters ending a word where Windows-1252 has a closing quote, a dagger or a
// bullet (Malmö, Lidingö, Umeå, Skellefteå, Però, Niccolò): a closing quote closes one opened
// before it, the others never follow a letter. Files LibreOffice wrote (soffice --headless
// --convert-to csv with the filter options 44,34,3, 44,34,1 and 44,34,76 from one sheet:
// tests/fixtures/append/libreoffice-marks/nordic-*.csv) in code page 437 and in Windows-1252
// give the records of the UTF-8 one, whole and each row alone, at most naming a line whose
// code page could not be told; so do hand-written lines, and Windows-1252 quotes that close
// one opened before them stay quotes.
TEST_F(CsvImportTest, LettersEndingWordsWhereWindows1252HasClosingMarksKeepCodePage437) {
  const fs::path from = fs::path(VX_SOURCE_DIR) / "tests/fixtures/append/libreoffice-marks";
  const auto rowsOf = [&](const char *file) { return LinesOf(from / file); };
  const std::vector<std::string> utf8 = rowsOf("nordic-utf8.csv");
  ASSERT_EQ(utf8.size(), 10u);
  for (const char *file : {"nordic-oem.csv", "nordic-ansi.csv"}) {
    const std::vector<std::string> other = rowsOf(file);
    ASSERT_EQ(other.size(), utf8.size());
    std::string wholeO, wholeU;
    for (size_t r = 0; r <= utf8.size(); ++r) {
      SCOPED_TRACE(std::string(file) + (r == utf8.size() ? std::string(" whole") : " row " + std::to_string(r + 1)));
      if (r < utf8.size()) wholeO += other[r], wholeU += utf8[r];
      const auto gotU = Import(r == utf8.size() ? wholeU : utf8[r]);
      const auto gotO = Import(r == utf8.size() ? wholeO : other[r]);
      EXPECT_EQ(gotO.first, gotU.first);
      EXPECT_TRUE(gotU.second.empty());
      if (r == utf8.size()) EXPECT_EQ(gotO.second, gotU.second);
      for (const std::string &t : gotO.second) EXPECT_EQ(t.rfind(MsgText(1826), 0), 0u) << t;
    }
  }
  struct Case {
    const char *utf8;
    bool oem;  // also written in code page 437 (else in Windows-1252 only)
  } cases[] = {
      {"1,Malm\xC3\xB6,Sverige,1.5,2.25,Kalk\r\n", true},
      {"1,H\xC3\xB6r\xC3\xB6 all\xC3\xB4,France,1.5,2.25,Craie\r\n", true},
      {"1,Malm\xC3\xB6 Ume\xC3\xA5,Sverige,1.5,2.25,Kalk\r\n", true},
      {"1,St\xC3\xA4" "dte: Malm\xC3\xB6,Sverige,1.5,2.25,Kalk\r\n", true},
      {"1,Per\xC3\xB2,Italia,1.5,2.25,Niccol\xC3\xB2\r\n", true},
      {"1,No\xC3\xABl,France,1.5,2.25,pr\xC3\xAAt\r\n", true},
      {"1,\xE2\x80\x9ETerti\xC3\xA4r\xE2\x80\x9C,DE,1.5,2.25,Kalk\r\n", false},
      {"1,\xE2\x80\x9C" "Kreide\xE2\x80\x9D,UK,1.5,2.25,Chalk\r\n", false},
      {"1,He said \xE2\x80\x9Cno\xE2\x80\x9D,UK,1.5,2.25,Chalk\r\n", false},
      {"1,The \xE2\x80\x9C" "Chalk\xE2\x80\x9D,UK,1.5,2.25,Andes\xE2\x80\x94K\xC3\xBCste\r\n", false},
      {"1,\xE2\x80\x9EMalm\xC3\xB6\xE2\x80\x9C,Sverige,1.5,2.25,Kalk\r\n", false},
      {"1,Arenito \xE2\x80\xA2 Botucatu,Brasil,1.5,2.25,Kalk\r\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.utf8);
    const auto u = Import(c.utf8);
    std::string other = ToAnsi(c.utf8);
    if (c.oem)
      for (char &ch : other) ch = static_cast<char>(AnsiToOemTable[static_cast<uint8_t>(ch)]);
    const auto o = Import(other);
    EXPECT_EQ(o.first, u.first);
    EXPECT_EQ(o.second, u.second);
  }
}

// Where no line of a file is sure of its code page and the lines lean to Windows-1252, a mark
// that code page 437 reads as a letter ending a word (its à, ù, ö: Città, Ciù) may be a
// misread letter: the notice names the line and field read so. A Windows-1252 ellipsis after
// a word gives the records of its UTF-8 twin and that notice; a line sure of Windows-1252
// elsewhere in the file, or a quote closing one opened before it, leaves it untold.
TEST_F(CsvImportTest, MarksReadAsWindows1252WhereCodePage437HasLettersAreTold) {
  // The records and the lines and fields the notice of a guessed Windows-1252 names.
  const auto import = [&](const std::string &text) {
    auto got = Import(text);
    std::vector<std::string> told;
    for (const std::string &t : got.second)
      if (t.rfind(MsgText(2187) + " ", 0) == 0) told.push_back(t.substr(MsgText(2187).size() + 1));
    return std::pair{got.first, told};
  };
  struct Case {
    const char *what;
    std::string file, utf8;  // utf8 empty: a code page 437 file, its records not compared
    std::vector<std::string> told;
  } cases[] = {
      {"Citt\xC3\xA0 in code page 437", "1,Citt\x85,Italia,1.5,2.25,Marne\r\n", "", {"1: NAME"}},
      {"Ci\xC3\xB9 in code page 437", "1,Roma,Italia,1.5,2.25,Ci\x97\r\n", "", {"1: FORMATION"}},
      {"an ellipsis after a word", "1,Marne\x85 grigie,Italia,1.5,2.25,Marne\r\n",
       "1,Marne\xE2\x80\xA6 grigie,Italia,1.5,2.25,Marne\r\n", {"1: NAME"}},
      {"a sure line elsewhere", "1,Marne\x85 grigie,Italia,1.5,2.25,Marne\r\n2,K\xF6ln,DE,1.5,2.25,Kalk\r\n",
       "1,Marne\xE2\x80\xA6 grigie,Italia,1.5,2.25,Marne\r\n2,K\xC3\xB6ln,DE,1.5,2.25,Kalk\r\n", {}},
      {"a quote closing one opened", "1,\x93" "Chalk\x94,UK,1.5,2.25,Marne\r\n",
       "1,\xE2\x80\x9C" "Chalk\xE2\x80\x9D,UK,1.5,2.25,Marne\r\n", {}},
      {"an ellipsis after a number", "1,Marne 5\x85,Italia,1.5,2.25,Marne\r\n",
       "1,Marne 5\xE2\x80\xA6,Italia,1.5,2.25,Marne\r\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = import(c.file);
    EXPECT_EQ(got.second, c.told);
    if (!c.utf8.empty()) {
      const auto u = import(c.utf8);
      EXPECT_EQ(got.first, u.first);
      EXPECT_TRUE(u.second.empty());
    }
  }
}

// Where no line of a file is sure of its code page and most lean to code page 437, a line
// leaning to Windows-1252 (its „Kreide“, “no”, the ellipsis that is also Città's à) is read as
// code page 437 with the rest: the notice of a guessed code page 437 names it, and the other
// lines keep their letters.
TEST_F(CsvImportTest, ALineLeaningToWindows1252ReadAsCodePage437IsTold) {
  const std::string oem = "1,Malm\x94,Sverige,1.5,2.25,Kalk\r\n2,Ume\x86,Sverige,1.5,2.25,Gneis\r\n"
                          "3,Citt\x85,Italia,1.5,2.25,Tufo\r\n4,Per\x95,Italia,1.5,2.25,Marne\r\n";
  const std::string utf8 = "1,Malm\xC3\xB6,Sverige,1.5,2.25,Kalk\r\n2,Ume\xC3\xA5,Sverige,1.5,2.25,Gneis\r\n"
                           "3,Citt\xC3\xA0,Italia,1.5,2.25,Tufo\r\n4,Per\xC3\xB2,Italia,1.5,2.25,Marne\r\n";
  const auto guessedOem = [&](const std::vector<std::string> &notices) {
    std::vector<std::string> told;
    for (const std::string &t : notices)
      if (t.rfind(MsgText(1826) + " ", 0) == 0) told.push_back(t.substr(MsgText(1826).size() + 1));
    return told;
  };
  struct Case {
    const char *what;
    std::string last;  // the line after the four of code page 437
    std::vector<std::string> told;
  } cases[] = {
      {"German quotes last", "5,Stadt,Land,1.5,2.25,\x84Kreide\x93\r\n", {"3: NAME; 5: FORMATION"}},
      {"English quotes last", "5,He said \x93no\x94,UK,1.5,2.25,Chalk\r\n", {"3: NAME; 5: NAME"}},
      {"no such line", "5,Stadt,Land,1.5,2.25,Kreide\r\n", {"3: NAME"}},
  };
  const auto want = Import(utf8).first;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = Import(oem + c.last);
    EXPECT_EQ(guessedOem(got.second), c.told);
    ASSERT_EQ(got.first.size(), want.size() + 1);
    EXPECT_EQ(std::vector(got.first.begin(), got.first.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
  }
}

}  // namespace
}  // namespace comtest
