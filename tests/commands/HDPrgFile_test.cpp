// The run's own text file and the file-system statements, as small programs with the file
// bytes and symbol values they leave.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "commands/HDPrgOut.h"
#include "platform/os/osenv.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_kill.h"

namespace {

using comtest::ReadText;
namespace fs = std::filesystem;
using prgtest::ProgramTest;

class ProgramFiles : public ProgramTest {
 protected:
  // The statement error a program ends with (captured, so the run goes on; 0 when none).
  int32_t ErrorOf(const std::string &text) {
    EXPECT_EQ(RunText("#ERROR 2\n" + text), 0) << text;
    return std::stoi(Sym("LASTERROR"));
  }
};

struct TextCase {
  const char *what;
  std::string file;     // IN.TXT before the run ("" = none)
  std::string program;  // symbols of owner 1041 outlive the run
  std::vector<std::pair<std::string, std::string>> symbols;
  std::string outBytes;  // OUT.TXT afterwards ("-" = not checked)
  int32_t error = 0;
};

class TextFiles : public ProgramFiles, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextFiles, Leave) {
  const TextCase &c = GetParam();
  if (!c.file.empty()) WriteFile("IN.TXT", c.file);
  EXPECT_EQ(ErrorOf("DEFINE A,C,1041\nDEFINE B,C,1041\nDEFINE C,C,1041\n" + c.program), c.error) << c.what;
  for (const auto &[name, value] : c.symbols) EXPECT_EQ(Sym(name), value) << c.what << " " << name;
  if (c.outBytes != "-") EXPECT_EQ(ReadText(dir_ / "OUT.TXT"), c.outBytes) << c.what;
}

const std::string kLong600 = std::string(300, 'x') + std::string(300, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFiles,
    ::testing::Values(
        TextCase{"write lines and text", "", "TXT.CR OUT.TXT\nTXT.WL 'one'\nTXT.WR 1+1\nTXT.WL 'x'\nTXT.CL\n", {},
                 "one\r\n2x\r\n"},
        TextCase{"append after reopening", "", "TXT.CR OUT.TXT\nTXT.WL 'a'\nTXT.CL\nTXT.OP OUT.TXT\nTXT.AP\nTXT.WL 'b'\n",
                 {}, "a\r\nb\r\n"},
        TextCase{"TXT.CR empties an existing file", "", "TXT.CR OUT.TXT\nTXT.WL 'a'\nTXT.CR OUT.TXT\n", {}, ""},
        TextCase{"read lines, apostrophe as 180, then <EOF> twice", "it's\r\nsecond\r\n",
                 "TXT.OP IN.TXT\nTXT.RD A\nTXT.RD B\nTXT.RD C\nTXT.RD A\n",
                 {{"A", "<EOF>"}, {"B", "second"}, {"C", "<EOF>"}}, "-"},
        TextCase{"first line", "it's\r\n", "TXT.OP IN.TXT\nTXT.RD A\n", {{"A", "it\xB4s"}}, "-"},
        TextCase{"a long line is cut to 253", std::string(300, 'z') + "\r\n", "TXT.OP IN.TXT\nTXT.RD A\n",
                 {{"A", std::string(253, 'z')}}, "-"},
        TextCase{"rewind", "l1\r\nl2\r\n", "TXT.OP IN.TXT\nTXT.RD A\nTXT.RD A\nTXT.RS\nTXT.RD B\n",
                 {{"A", "l2"}, {"B", "l1"}}, "-"},
        TextCase{"RDL splits 250 a piece, then 15504", kLong600 + "\r\n", "TXT.OP IN.TXT\nTXT.RDL A,B\n",
                 {{"A", kLong600.substr(0, 250)}, {"B", kLong600.substr(250, 250)}}, "-", 15504},
        TextCase{"RDL drops enclosing quotes", "\"q'uote\"\r\n", "TXT.OP IN.TXT\nTXT.RDL A,B\n",
                 {{"A", "q\xB4uote"}, {"B", ""}}, "-"},
        TextCase{"RDL keeps a line that only begins with a quote", "'s-Hertogenbosch\r\n\"Smith\" and Jones\r\n",
                 "TXT.OP IN.TXT\nTXT.RDL A\nTXT.RDL B\n",
                 {{"A", "\xB4s-Hertogenbosch"}, {"B", "\"Smith\" and Jones"}}, "-"},
        TextCase{"RDL keeps a lone quote", "\"\r\n", "TXT.OP IN.TXT\nTXT.RDL C,A\n", {{"C", "\""}, {"A", ""}}, "-"},
        TextCase{"RDL takes off a pair of quotes only", "'it''s'\r\n\"a\"b\"\r\n'x\"\r\n",
                 "TXT.OP IN.TXT\nTXT.RDL A\nTXT.RDL B\nTXT.RDL C\n",
                 {{"A", "it\xB4\xB4s"}, {"B", "a\"b"}, {"C", "\xB4x\""}}, "-"},
        TextCase{"RDL at the end", "", "TXT.CR IN.TXT\nTXT.OP IN.TXT\nTXT.RDL A\n", {{"A", "<EOF>"}}, "-"},
        TextCase{"write while reading", "x\r\n", "TXT.OP IN.TXT\nTXT.WR 'a'\n", {}, "-", 11603},
        TextCase{"read while writing", "", "TXT.CR OUT.TXT\nTXT.RD A\n", {}, "-", 11401},
        TextCase{"read with nothing open", "", "TXT.RD A\n", {}, "-", 11401},
        TextCase{"RDL with nothing open", "", "TXT.RDL A\n", {}, "-", 15501},
        TextCase{"rewind with nothing open", "", "TXT.RS\n", {}, "-", 11501},
        TextCase{"append with nothing open", "", "TXT.AP\n", {}, "-", 11101},
        TextCase{"open a missing file", "", "TXT.OP NOSUCH.TXT,0\n", {}, "-", 11303},
        TextCase{"empty name", "", "TXT.CR &''\n", {}, "-", 11202},
        TextCase{"create in a missing folder", "", "TXT.CR NOFOLDER/X.TXT\n", {}, "-", 11203},
        TextCase{"TXT.GO does nothing", "", "TXT.GO\n", {}, "-"},
        TextCase{"the run closes the file (pending text written)", "", "TXT.CR OUT.TXT\nTXT.WL 'kept'\n", {},
                 "kept\r\n"}));

// The run's text file on a disk that fills up or fails at any write: lines are taken back
// together, since the creation or the append, so that a run told failed leaves the file as it
// was then (an old text with its Ctrl+Z end), never with a line cut short, and a run told done
// has every line in place of the old end.
class ProgramTextOnAFailingDisk : public ProgramFiles {
 protected:
  void SetUp() override {
    ProgramFiles::SetUp();
    // The error names as the program loads them: the report names the cause.
    FreeErrorNames();
    for (const char *f : {"HSYSTEM", "VENDRIX", "VX2COM"})
      ASSERT_EQ(LoadErrorFile(std::string(VX_BIN_DIR) + "/" + f + ".ERR"), 0) << f;
  }
  void TearDown() override {
    FreeErrorNames();
    ProgramFiles::TearDown();
  }
  // Runs T.PRF (written before); 0 done, else the run's error code.
  int32_t RunWritten(const std::string &file = "LOG.TXT") {
    std::string report;
    if (RunWrittenProgram(&report) == 0) return 0;
    const std::vector<std::string> lines = prgtest::ReportLines(report);
    const int32_t code = lines.size() > 3 ? std::stoi(lines[3].substr(lines[3].rfind(' ') + 1)) : -1;
    // The report names the cause of a failed write of the lines, and the file.
    if (LinesNotWritten(code)) {
      EXPECT_NE(report.find("Cause = Error writing the file [" + file + "]"), std::string::npos)
          << report;
    }
    return code;
  }
  // The errors of a write of the lines: TXT.WR/WL, the writes of TXT.AP, TXT.CR, TXT.OP, TXT.CL
  // and of the run's end. The others (the open of the next file) come after the lines were in.
  static bool LinesNotWritten(int32_t code) {
    return code == 11605 || code == 11102 || code == 11204 || code == 11304 || code == 11801;
  }
};

TEST_F(ProgramTextOnAFailingDisk, ARunToldFailedLeavesTheFileAsItWas) {
  struct Old {
    const char *what;
    std::string bytes;  // LOG.TXT before the run
    std::string kept;   // what stays of it under the new lines
  };
  const Old olds[] = {
      {"plain", "old one\r\nold two\r\n", "old one\r\nold two\r\n"},
      {"Ctrl+Z at the end", "old one\r\nold two\r\n\x1a", "old one\r\nold two\r\n"},
      {"Ctrl+Z and bytes after it", "old one\r\n\x1a\x1a  tail", "old one\r\n"},
      {"no last line end", "old one", "old one"},
  };
  // Lines of 120 characters, more than the 64 KB the file keeps before it writes.
  std::string lines, added;
  for (int i = 0; i < 600; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line += std::string(120 - line.size(), 'x');
    lines += "TXT.WL '" + line + "'\n";
    added += line + "\r\n";
  }
  struct End {
    const char *what;
    std::string program;  // after the lines
  };
  const End ends[] = {
      {"TXT.CL", "TXT.CL\n"},
      {"the run's end", ""},
      {"TXT.AP again", "TXT.AP\nTXT.CL\n"},
      {"TXT.OP of another file", "TXT.OP OTHER.TXT,0\n"},
      {"TXT.CR of another file", "TXT.CR OTHER.TXT\n"},
      {"a last TXT.WR", "TXT.WR 'end'\nTXT.CL\n"},
  };
  for (const Old &o : olds) {
    for (const End &e : ends) {
      for (const int err : {ENOSPC, EIO}) {
        SCOPED_TRACE(std::string(o.what) + ", " + e.what + ", " + std::to_string(err));
        const std::string whole = o.kept + added + (e.what == std::string("a last TXT.WR") ? "end" : "");
        int told = 0;
        const int points = vxkill::FailAtEachFileChange(
            [&] {
              WriteFile("LOG.TXT", o.bytes);
              WriteFile("OTHER.TXT", "other\r\n");
              WriteFile("T.PRF", "TXT.OP LOG.TXT,0\nTXT.AP\n" + lines + e.program);
              ClearErrorStack();
            },
            [&] { return RunWritten(); },
            [&](int point, int32_t result) {
              const std::string now = ReadText(dir_ / "LOG.TXT");
              const std::string at = "point " + std::to_string(point) + ", error " + std::to_string(result) +
                                     ", " + std::to_string(now.size()) + " bytes";
              if (result == 0) {
                EXPECT_TRUE(now == whole) << at;
              } else if (LinesNotWritten(result)) {
                ++told;
                EXPECT_TRUE(now == o.bytes) << at;
              } else {
                // An open that failed, before the lines or after them.
                EXPECT_TRUE(now == o.bytes || now == whole) << at;
              }
            },
            err, 100);
        EXPECT_GT(points, 2);
        EXPECT_GT(told, 1);
      }
    }
  }
}

// A file the run created is left empty, as created, when its lines cannot be written whole.
TEST_F(ProgramTextOnAFailingDisk, ACreatedFileThatCannotBeWrittenWholeIsLeftEmpty) {
  std::string lines, added;
  for (int i = 0; i < 700; ++i) {
    lines += "TXT.WL 'created line " + std::to_string(i) + std::string(100, '-') + "'\n";
    added += "created line " + std::to_string(i) + std::string(100, '-') + "\r\n";
  }
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          fs::remove(dir_ / "NEW.TXT");
          WriteFile("T.PRF", "TXT.CR NEW.TXT\n" + lines + "TXT.CL\n");
          ClearErrorStack();
        },
        [&] { return RunWritten("NEW.TXT"); },
        [&](int point, int32_t result) {
          if (result == 11203) {
            EXPECT_FALSE(fs::exists(dir_ / "NEW.TXT")) << "point " << point;
          } else if (LinesNotWritten(result)) {
            ++told;
            EXPECT_EQ(ReadText(dir_ / "NEW.TXT").size(), 0u) << "point " << point << ", error " << result;
          } else {
            EXPECT_TRUE(ReadText(dir_ / "NEW.TXT") == added) << "point " << point << ", error " << result;
          }
        },
        err, 100);
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 1);
  }
}

// A program that catches the error and writes on: the lines after the take-back take the
// old end's place, never behind its Ctrl+Z where no reader sees them.
TEST_F(ProgramTextOnAFailingDisk, LinesWrittenAfterATakeBackTakeTheOldEndsPlace) {
  const std::pair<std::string, std::string> olds[] = {
      {"old\r\n", "old\r\n"},
      {"old\r\n\x1a", "old\r\n"},
      {"old\r\n\x1a\x1a", "old\r\n"},
      {"old\r\n\x1a" + std::string(60, ' '), "old\r\n"},
      {"old", "old"},
  };
  for (const auto &[old, kept] : olds) {
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(::testing::PrintToString(old) + " " + std::to_string(err));
      int later = 0;
      vxkill::FailAtEachFileChange(
          [&] {
            WriteFile("LOG.TXT", old);
            WriteFile("T.PRF", "#ERROR 2\nTXT.OP LOG.TXT,0\nTXT.AP\nTXT.WR 'first'\nTXT.WR 'second'\n"
                               "TXT.WL 'later'\nTXT.CL\n");
            ClearErrorStack();
          },
          [&] { return RunWrittenProgram(); },
          [&](int point, int32_t result) {
            EXPECT_EQ(result, 0) << "point " << point;
            const std::string now = ReadText(dir_ / "LOG.TXT");
            // Whatever failed: the old file, or the lines written since the last take-back in
            // place of its end.
            const std::vector<std::string> allowed = {old, kept + "firstsecondlater\r\n",
                                                      kept + "secondlater\r\n", kept + "later\r\n"};
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), now), allowed.end())
                << "point " << point << ": " << ::testing::PrintToString(now);
            if (now == kept + "secondlater\r\n" || now == kept + "later\r\n") ++later;
          },
          err, 100);
      EXPECT_GT(later, 0);
    }
  }
}

// TXT.RDL gives every name it was given its part of each line, the empty text where the
// line has none, so no name keeps the text of an earlier, longer line.
struct ReadLongCase {
  int names;
  std::string line;  // as written in the file
  std::string text;  // what the names share (quotes taken off)
  const char *ending;
};

std::string ReadLongName(const ReadLongCase &c) {
  std::string kind = c.line.empty() ? "empty" : c.line == "\"\"" ? "dquotes" : c.line == "''" ? "squotes"
                                                                             : std::to_string(c.line.size());
  const std::string ending = c.ending == std::string("\r\n") ? "crlf" : c.ending == std::string("\n") ? "lf" : "last";
  return std::to_string(c.names) + "names_" + kind + "_" + ending;
}

class ReadLongLines : public ProgramFiles, public ::testing::WithParamInterface<ReadLongCase> {};

TEST_P(ReadLongLines, EveryNameGetsItsPart) {
  const ReadLongCase &c = GetParam();
  static const char *const kNames[] = {"A", "B", "C", "D"};
  const std::string earlier(1002, 'y');
  const std::string firstEnd = *c.ending ? c.ending : "\r\n";
  WriteFile("IN.TXT", earlier + firstEnd + c.line + c.ending);
  std::string list, show;
  for (int i = 0; i < c.names; ++i) {
    list += std::string(i ? "," : "") + kNames[i];
    show += std::string("CON '") + kNames[i] + "['+" + kNames[i] + "+']'\n";
  }
  const std::string read = "#ERROR 2\nTXT.RDL " + list + "\n" + show + "CON LASTERROR\n";
  memo.lines.clear();
  ASSERT_EQ(RunText("DEFINE A,C,1041\nDEFINE B,C,1041\nDEFINE C,C,1041\nDEFINE D,C,1041\nTXT.OP IN.TXT\n" + read +
                    read + read),
            0);
  // Per read: one line a name, then the error.
  std::vector<std::string> expected;
  auto expect = [&](const std::string &text, bool eof, const std::vector<std::string> &before) {
    std::vector<std::string> now;
    for (int i = 0; i < c.names; ++i) {
      const size_t from = static_cast<size_t>(i) * 250;
      std::string part = from < text.size() ? text.substr(from, 250) : "";
      if (eof) part = i == 0 ? "<EOF>" : before[i];
      now.push_back(part);
      expected.push_back(std::string(kNames[i]) + "[" + part + "]");
    }
    expected.push_back(!eof && text.size() > static_cast<size_t>(c.names) * 250 ? "15504" : "0");
    return now;
  };
  const auto afterEarlier = expect(earlier, false, {});
  const auto afterLine = expect(c.text, false, afterEarlier);
  expect("", true, afterLine);
  ASSERT_GE(memo.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(memo.lines[i], expected[i]) << "memo line " << i;
}

std::vector<ReadLongCase> ReadLongCases() {
  std::vector<ReadLongCase> out;
  // Each 250-character part a letter of its own, so a part in the wrong name shows.
  auto lettered = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i / 250);
    return s;
  };
  for (int names : {1, 2, 4})
    for (const char *ending : {"\r\n", "\n", ""}) {
      // An empty last line without line end is no line at all.
      if (*ending) out.push_back({names, "", "", ending});
      out.push_back({names, "\"\"", "", ending});
      out.push_back({names, "''", "", ending});
      for (size_t n : {1, 250, 251, 500, 1000, 1001}) out.push_back({names, lettered(n), lettered(n), ending});
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadLongLines, ::testing::ValuesIn(ReadLongCases()),
                         [](const auto &info) { return ReadLongName(info.param); });

TEST_F(ProgramFiles, FileExistsAndSize) {
  WriteFile("HERE.TXT", "12345");
  ASSERT_EQ(ErrorOf("DEFINE SZ,I,1041\nDEFINE MS,I,1041\nFSIZE here.txt,SZ\nFSIZE NONE.TXT,MS\nFILEX HERE.TXT\n"
                    "JNE L1\nDEFINE EQ1,I,1041,,1\n:L1\nFILEX NONE.TXT\nJE L2\nDEFINE EQ2,I,1041,,1\n:L2\n"),
            0);
  EXPECT_EQ(Sym("SZ"), "5");
  EXPECT_EQ(Sym("MS"), "-1");
  EXPECT_EQ(Sym("EQ1"), "1");
  EXPECT_EQ(Sym("EQ2"), "1");
  EXPECT_EQ(ErrorOf("DEFINE SZ,I\nFSIZE ,SZ\n"), 16701);
  EXPECT_EQ(ErrorOf("FSIZE X.TXT\n"), 16702);
  EXPECT_EQ(ErrorOf("FSIZE HERE.TXT,NOSYMBOL\n"), 16704);
  EXPECT_EQ(ErrorOf("FILEX\n"), 6301);
}

TEST_F(ProgramFiles, SizeBeyondTwoGibibytesIsKeptWhole) {
  // A sparse file: no disk space is used.
  const auto path = dir_ / "BIG.BIN";
  { std::ofstream(path, std::ios::binary).put('x'); }
  std::filesystem::resize_file(path, 3221225472ull);
  ASSERT_EQ(ErrorOf("DEFINE SZ,N,1041\nFSIZE BIG.BIN,SZ\n"), 0);
  EXPECT_EQ(Sym("SZ"), "3221225472");
}

TEST_F(ProgramFiles, FileDateIsTheLocalDayNumber) {
  WriteFile("D.TXT", "x");
  struct tm lt {};
  lt.tm_year = 2021 - 1900;
  lt.tm_mon = 2;
  lt.tm_mday = 4;
  lt.tm_hour = 23;
  lt.tm_min = 30;
  lt.tm_isdst = -1;
  const time_t t = mktime(&lt);
  const auto ft = std::filesystem::file_time_type::clock::now() +
                  std::chrono::seconds(t - std::time(nullptr));
  std::filesystem::last_write_time(dir_ / "D.TXT", ft);
  ASSERT_EQ(ErrorOf("DEFINE N,I,1041\nDEFINE M,I,1041\nFDATE D.TXT,N\nFDATE NONE.TXT,M\n"), 0);
  // Python: date(2021, 3, 4).toordinal() + 366
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"python3", "-c", "import datetime;print(datetime.date(2021,3,4).toordinal()+366)"},
                                  out),
            0);
  out.erase(out.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(Sym("N"), out);
  EXPECT_EQ(Sym("M"), "-1");
  EXPECT_EQ(ErrorOf("FDATE ,N\n"), 18501);
}

TEST_F(ProgramFiles, FindFirstAndNextLikeGlob) {
  std::filesystem::create_directory(dir_ / "F");
  for (const char *n : {"a.txt", "B.TXT", "c.Txt", "d.dat", ".hid.txt"}) WriteFile(std::string("F/") + n, "x");
  std::filesystem::create_directory(dir_ / "F" / "sub.txt");
  std::filesystem::permissions(dir_ / "F" / "c.Txt", std::filesystem::perms::owner_write |
                                                           std::filesystem::perms::group_write |
                                                           std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  std::string program = "DEFINE L,C,1041,,''\nDEFINE N,C\nDEFINE ATTR,I\nFFND F/*.TXT,N,ATTR\n:LOOP\nCMP N,''\n"
                        "JE DONE\nMOV L,L+N+'='+STR(ATTR,2)+';'\nNFND N,ATTR\nJMP LOOP\n:DONE\n";
  ASSERT_EQ(ErrorOf(program), 0);
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"python3", "-c",
                                   "import glob,os;print(';'.join(sorted(os.path.basename(p) for p in "
                                   "glob.glob('" + (dir_ / "F").string() +
                                       "/*.[tT][xX][tT]',include_hidden=True))))"},
                                  out),
            0);
  // The order is the folder listing's (by name); compare as sets with Python's glob.
  std::vector<std::string> ours, theirs;
  std::string l = Sym("L");
  for (size_t at = 0; at < l.size();) {
    const size_t e = l.find(';', at);
    ours.push_back(l.substr(at, l.find('=', at) - at));
    at = e + 1;
  }
  std::string t = out.substr(0, out.find_last_not_of("\r\n") + 1);
  for (size_t at = 0; at <= t.size() && !t.empty();) {
    const size_t e = t.find(';', at);
    theirs.push_back(t.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) break;
    at = e + 1;
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(ours, theirs);
  // Attributes: 32 a file, 16 a folder, 2 a leading dot, 1 no write permission.
  EXPECT_NE(l.find("a.txt=32;"), std::string::npos) << l;
  EXPECT_NE(l.find("c.Txt=33;"), std::string::npos) << l;
  EXPECT_NE(l.find(".hid.txt=34;"), std::string::npos) << l;
  EXPECT_NE(l.find("sub.txt=16;"), std::string::npos) << l;
  std::filesystem::permissions(dir_ / "F" / "c.Txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST_F(ProgramFiles, FindNothingThenNext) {
  ASSERT_EQ(ErrorOf("DEFINE N,C,1041,,'x'\nDEFINE ATTR,I,1041,,5\nFFND NONE*.XYZ,N,ATTR\n"), 0);
  EXPECT_EQ(Sym("N"), "");
  EXPECT_EQ(Sym("ATTR"), "0");
  EXPECT_EQ(ErrorOf("DEFINE N,C\nNFND N\n"), 6601);
  EXPECT_EQ(ErrorOf("DEFINE N,C\nFFND NONE*.XYZ,N\nNFND N\n"), 6601);
  // Backslash separates folders as the slash does.
  std::filesystem::create_directory(dir_ / "G");
  WriteFile("G/ONE.TXT", "x");
  ASSERT_EQ(ErrorOf("DEFINE NG,C,1041\nFFND G\\*.txt,NG\n"), 0);
  EXPECT_EQ(Sym("NG"), "ONE.TXT");
}

// FFND in a folder that cannot be read, or with an entry that cannot be looked at, is an error:
// never "no file" nor a list short of a file or with a wrong kind, on which a program would act.
// Each lookup of the search fails in turn; a folder that is not there still finds nothing.
TEST_F(ProgramFiles, FindWithAFailedLookIsAnError) {
  std::filesystem::create_directory(dir_ / "F");
  for (const char *n : {"a.txt", "B.TXT", "c.Txt"}) WriteFile(std::string("F/") + n, "x");
  std::filesystem::create_directory(dir_ / "F" / "sub.txt");
  const std::string program = "DEFINE L,C,1041,,''\nDEFINE N,C\nDEFINE ATTR,I\nFFND F/*.TXT,N,ATTR\n"
                              ":LOOP\nCMP N,''\nJE DONE\nMOV L,L+N+'='+STR(ATTR,2)+';'\nNFND N,ATTR\nJMP LOOP\n:DONE\n";
  ASSERT_EQ(ErrorOf(program), 0);
  const std::string whole = Sym("L");
  ASSERT_EQ(whole, "B.TXT=32;a.txt=32;c.Txt=32;sub.txt=16;");
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachLookup(
        [&] {
          ReleaseSymbols(nullptr, false, 1041);
          ClearErrorStack();
        },
        [&] {
          // A run that did not start (its program not read) is told failed as a whole.
          if (const int32_t r = RunText("#ERROR 2\n" + program); r != 0) return -r;
          return static_cast<int32_t>(std::stoi(Sym("LASTERROR")));
        },
        [&](int point, int32_t r) {
          if (r == 6504) {
            ++told;
          } else if (r >= 0) {
            EXPECT_EQ(Sym("L"), whole) << "point " << point << ", error " << r;
          }
        },
        err);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 1);
  }
  EXPECT_EQ(ErrorOf("DEFINE N,C,1041,,'x'\nFFND NOFOLDER/*.TXT,N\n"), 0);
  EXPECT_EQ(Sym("N"), "");
}

TEST_F(ProgramFiles, CopyDeleteRename) {
  WriteFile("A1.TXT", "one");
  WriteFile("A2.TXT", "two");
  std::filesystem::create_directory(dir_ / "T");
  ASSERT_EQ(ErrorOf("CPF A*.TXT,T\nCPF A1.TXT,T,NEW.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "T" / "A2.TXT"), "two");
  EXPECT_EQ(ReadText(dir_ / "T" / "NEW.TXT"), "one");
  // Without a folder the copy goes to the current folder and never deletes the source.
  ASSERT_EQ(ErrorOf("CPF A1.TXT,,COPY.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "COPY.TXT"), "one");
  ErrorOf("CPF A2.TXT\n");
  EXPECT_EQ(ReadText(dir_ / "A2.TXT"), "two");
  ASSERT_EQ(ErrorOf("FDEL T\\A*.TXT\nFDEL NOSUCH.TXT\n"), 0);  // FDEL drops its errors
  EXPECT_FALSE(std::filesystem::exists(dir_ / "T" / "A1.TXT"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "T" / "NEW.TXT"));
  EXPECT_EQ(ErrorOf("FDEL &''\n"), 6702);

  ASSERT_EQ(ErrorOf("RNF A1.TXT,B1.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "B1.TXT"), "one");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "A1.TXT"));
  EXPECT_EQ(ErrorOf("RNF NOSUCH.TXT,X.TXT\n"), 18204);
  EXPECT_EQ(ErrorOf("RNF ,X.TXT\n"), 18203);
  // The new name exists: No leaves both, Yes replaces, headless Cancel is a user break.
  prgtest::BoxAnswer = kIdNo;
  EXPECT_EQ(ErrorOf("RNF A2.TXT,B1.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "B1.TXT"), "one");
  EXPECT_EQ(ReadText(dir_ / "A2.TXT"), "two");
  ASSERT_EQ(prgtest::BoxTexts().size(), 1u);
  EXPECT_EQ(prgtest::BoxTexts()[0], "Question|The file B1.TXT already exists.\r\nDelete?");
  prgtest::BoxAnswer = kIdYes;
  EXPECT_EQ(ErrorOf("RNF A2.TXT,B1.TXT\n"), 0);
  EXPECT_EQ(ReadText(dir_ / "B1.TXT"), "two");
  WriteFile("A3.TXT", "three");
  MsgBoxHook = nullptr;
  EXPECT_EQ(ErrorOf("RNF A3.TXT,B1.TXT\n"), 99);
  EXPECT_EQ(ReadText(dir_ / "A3.TXT"), "three");
}

// RNF onto a name that cannot be looked at is refused: the file there is never replaced
// without the question, and a source that cannot be looked at is no missing file. Spelled on
// disk in another case, each name is looked for by reading the folder.
TEST_F(ProgramFiles, RenameWithAFailedLookReplacesNothing) {
  prgtest::BoxAnswer = kIdNo;
  int refused = 0;
  const int points = vxkill::FailAtEachLookup(
      [&] {
        WriteFile("a1.txt", "one");
        WriteFile("b1.txt", "old");
      },
      [&] {
        RunText("#ERROR 2\nRNF A1.TXT,B1.TXT\n");
        return static_cast<int32_t>(std::stoi(Sym("LASTERROR")));
      },
      [&](int point, int32_t r) {
        EXPECT_EQ(ReadText(dir_ / "b1.txt"), "old") << point;
        EXPECT_EQ(ReadText(dir_ / "a1.txt"), "one") << point;
        EXPECT_NE(r, 18204) << point;
        refused += r == 18206;
      },
      EIO);
  EXPECT_GT(points, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(ProgramFiles, Folders) {
  const auto before = std::filesystem::current_path();
  ASSERT_EQ(ErrorOf("MD NEWDIR\nCD NEWDIR\nTXT.CR HERE.TXT\nTXT.CL\nCD ..\n"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "NEWDIR" / "HERE.TXT"));
  EXPECT_EQ(ErrorOf("MD NEWDIR\n"), 9702);
  EXPECT_EQ(ErrorOf("CD NOSUCHDIR\n"), 2202);
  // CDA: the program's own folder, whichever separator its name uses.
  std::filesystem::create_directory(dir_ / "P");
  const std::string prg = (dir_ / "P").string() + "\\R.PRF";
  for (const std::string &name : {prg, (dir_ / "P" / "R.PRF").string()}) {
    std::filesystem::current_path(dir_);
    WriteFile("P/R.PRF", "CDA\n");
    HProgram prog;
    std::string err;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    ASSERT_EQ(InterpretProgram(prog, name, area, buffer, filter, "", nullptr, err, false, true, false, false, false),
              0)
        << err;
    EXPECT_EQ(std::filesystem::current_path(), dir_ / "P") << name;
  }
  std::filesystem::current_path(before);
}

TEST_F(ProgramFiles, ExecStartsWithAnArgumentList) {
  EXPECT_EQ(ErrorOf("EXEC\n"), 14501);
  EXPECT_EQ(ErrorOf("EXEC NO_SUCH_PROGRAM_X9,'a b'\n"), 14504);
  EXPECT_EQ(ErrorOf("EXEC MISSING.DOCX\n"), 14504);
  // The parameters are arguments, never shell text: the ';' stays in the file name.
  ASSERT_EQ(ErrorOf("EXEC 'touch','made;x'\n"), 0);
  for (int i = 0; i < 100 && !std::filesystem::exists(dir_ / "made;x"); ++i) usleep(20000);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "made;x"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

// What EXEC does with each kind of name, with and without parameters: a program (a binary,
// a "#!" script, a name on PATH) starts with the parameters as its arguments, a document goes
// to the opener, a missing name gives 14504.
namespace exec {
std::vector<std::string> opened;
int32_t Open(const std::string &target) {
  opened.push_back(target);
  return 0;
}
}  // namespace exec

TEST_F(ProgramFiles, ExecStartsProgramsAndOpensDocuments) {
  struct Case {
    const char *name;   // as the program names it
    const char *marker; // the file the started program makes from its parameters ("" = none)
    bool toOpener;
    int32_t error;
  };
  const std::vector<std::pair<const char *, Case>> rows = {
      {"binary", {"MYTOUCH", "made_bin", false, 0}},
      {"script", {"SHOW.SH", "made_script", false, 0}},
      {"on PATH", {"touch", "made_path", false, 0}},
      {"document", {"NOTE.TXT", "", true, 0}},
      {"document marked executable", {"PLAIN.DAT", "", true, 0}},
      {"missing", {"MISSING_X9.DOC", "", false, 14504}},
  };
  std::filesystem::copy_file("/usr/bin/touch", dir_ / "mytouch");
  WriteFile("show.sh", "#!/bin/sh\nfor a in \"$@\"; do : > \"$a\"; done\n");
  chmod((dir_ / "show.sh").c_str(), 0755);
  WriteFile("note.txt", "a note");
  WriteFile("plain.dat", "1 2 3");
  chmod((dir_ / "plain.dat").c_str(), 0755);
  const OsOpenFn savedOpen = OsOpenHook;
  OsOpenHook = exec::Open;
  for (const auto &[what, c] : rows) {
    for (bool withParams : {false, true}) {
      exec::opened.clear();
      const std::string marker = c.marker;
      const std::string line = std::string("EXEC '") + c.name + "'" + (withParams ? ",'" + (marker.empty() ? "x" : marker) + "'" : "");
      EXPECT_EQ(ErrorOf(line + "\n"), c.error) << what << " / " << line;
      EXPECT_EQ(exec::opened.size(), c.toOpener ? 1u : 0u) << what << " / " << line;
      if (withParams && !marker.empty()) {
        for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / marker); ++i) usleep(10000);
        EXPECT_TRUE(std::filesystem::exists(dir_ / marker)) << what;
      }
    }
  }
  OsOpenHook = savedOpen;
}

// A document whose type has no program: the opener ends at once with its failure, which the
// run keeps as the statement's error. A document it opens runs on.
TEST_F(ProgramFiles, ExecOfADocumentWithoutAProgramForItsType) {
  std::filesystem::create_directories(dir_ / "bin");
  const std::filesystem::path opener = dir_ / "bin" / "xdg-open";
  WriteFile("bin/xdg-open",
            "#!/bin/sh\ncase \"$1\" in *.ZZQ) echo \"no method available\" >&2; exit 3;; esac\n"
            "printf '%s\\n' \"$1\" > \"$(dirname \"$0\")/opened.txt\"\n");
  chmod(opener.c_str(), 0755);
  const char *oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", ((dir_ / "bin").string() + ":" + savedPath).c_str(), 1);
  WriteFile("DOC.ZZQ", "\x01\x02zzq");
  WriteFile("NOTE.TXT", "a note");
  const int32_t noProgram = ErrorOf("EXEC DOC.ZZQ\n");
  const int32_t opened = ErrorOf("EXEC NOTE.TXT\n");
  if (oldPath) setenv("PATH", savedPath.c_str(), 1);
  else unsetenv("PATH");
  EXPECT_EQ(noProgram, 14504);
  EXPECT_EQ(opened, 0);
  // The opener of the note runs on its own: its work shows once it ended.
  for (int i = 0; i < 300 && ReadText(dir_ / "bin" / "opened.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadText(dir_ / "bin" / "opened.txt"), std::filesystem::canonical(dir_ / "NOTE.TXT").string() + "\n");
}

}  // namespace
