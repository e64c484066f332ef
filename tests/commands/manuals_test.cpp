// The manuals under docs/ against the samples under data/samples: every link and every
// sample named resolves, every sample shown is the file as shipped, every typed command
// shown runs on a copy of the samples and prints what the manual prints, every file the
// manual shows as written is written so, and every Markdown file builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDPrg.h"
#include "engine/HDIbuild.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/commands/manual_blocks_testutil.h"

namespace {

namespace fs = std::filesystem;
using tabletest::RunProgram;
using comtest::EchoLines;

const fs::path kDocs = fs::path(VX_SOURCE_DIR) / "docs";
const fs::path kData = fs::path(VX_SOURCE_DIR) / "data";
const fs::path kSamples = kData / "samples";

std::string Slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A single-byte text as UTF-8: code page 437 or Windows-1252.
std::string ToUtf8(std::string bytes, bool cp437) {
  if (cp437) TranslateStr(bytes, kOemToAnsi);
  return OsAnsiToUtf8(bytes);
}

// Typed lines go to Vendrix in Windows-1252, as the command window hands them on.
std::string ToWin1252(const std::string &utf8) {
  std::string out;
  EXPECT_TRUE(OsUtf8ToAnsi(utf8, out)) << utf8;
  return out;
}

// Blanks and tabs in runs count as one blank; none at either end.
std::string Squeezed(const std::string &s) {
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

using manualtest::Block;
using manualtest::Blocks;
using manualtest::Lines;

std::vector<fs::path> Manuals() {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(kDocs))
    if (e.path().extension() == ".md") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Manuals, EverySubjectHasItsManual) {
  std::vector<std::string> names;
  for (const fs::path &p : Manuals()) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"commands.md", "demtiler.md", "forms.md", "getting-started.md",
                                             "mgraph2.md", "morvanta.md", "mrvmap.md", "programs.md"}));
}

TEST(Manuals, LinksAndSampleNamesResolve) {
  const std::regex link(R"(\]\(([^)#]+)(#[^)]*)?\))");
  // A file name in backticks with an extension of a file the programs read.
  const std::regex sampleName(R"(`([A-Za-z0-9_-]+\.(MVQ|PSC|PTM|MSF|CDF|SDF|PRF|DBF|LST|PAR|GIF|SVG|MRV))`)");
  for (const fs::path &p : Manuals()) {
    SCOPED_TRACE(p.filename().string());
    const std::string text = Slurp(p);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
      const std::string target = (*m)[1];
      if (target.find("://") != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(kDocs / target)) << "broken link " << target;
    }
    for (auto m = std::sregex_iterator(text.begin(), text.end(), sampleName); m != std::sregex_iterator(); ++m) {
      const std::string name = (*m)[1];
      const bool there = fs::exists(kSamples / name) || fs::exists(kData / "MRVDEMO" / name) ||
                         fs::exists(kData / "demo" / name) || fs::exists(kData / name);
      EXPECT_TRUE(there) << "no sample " << name;
    }
  }
}

TEST(Manuals, SamplesShownAreTheShippedFiles) {
  int shown = 0;
  for (const fs::path &p : Manuals()) {
    for (const Block &b : Blocks(Slurp(p))) {
      if (b.info.size() != 2 || b.info[0] != "sample") continue;
      SCOPED_TRACE(p.filename().string() + ": " + b.info[1]);
      const fs::path file = kSamples / b.info[1];
      ASSERT_TRUE(fs::exists(file));
      std::string text = Slurp(file);
      // The text files of the charts are Windows-1252, the others UTF-8 or ASCII.
      const bool utf8 = file.extension() == ".CDF" || file.extension() == ".SDF" || file.extension() == ".SVG";
      if (!utf8) text = ToUtf8(text, false);
      EXPECT_EQ(Lines(text), b.lines);
      ++shown;
    }
  }
  EXPECT_GE(shown, 25);
}

TEST(Manuals, EveryChartKindHasASectionAndASample) {
  const std::string text = Slurp(kDocs / "mgraph2.md");
  std::vector<int> kinds;
  for (const Block &b : Blocks(text)) {
    if (b.info.size() != 2 || b.info[0] != "sample") continue;
    for (const std::string &l : b.lines)
      if (l.rfind(";D:", 0) == 0) kinds.push_back(std::stoi(l.substr(3)));
    if (b.info[1].ends_with(".SVG")) kinds.push_back(32);
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 20, 30, 31, 32, 33, 60, 80}));
  for (int k : kinds) EXPECT_NE(text.find("\n## " + std::to_string(k) + ": "), std::string::npos) << k;
}

TEST(Manuals, EachBuildsWithPandoc) {
  std::string out;
  if (RunProgram({"pandoc", "--version"}, out) != 0) GTEST_SKIP() << "pandoc is missing (scripts/setup.sh test)";
  for (const fs::path &p : Manuals()) {
    const fs::path target = fs::temp_directory_path() / (p.stem().string() + "-" + std::to_string(getpid()) + ".odt");
    EXPECT_EQ(RunProgram({"pandoc", "--from=gfm", "--to=odt", "-o", target.string(), p.string()}, out), 0)
        << p << "\n" << out;
    EXPECT_GT(fs::exists(target) ? fs::file_size(target) : 0u, 1000u) << p;
    fs::remove(target);
  }
}

// The examples run where a user runs them: in a folder with the samples.
class ManualExamples : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InitIndexBuilding();
    InstallCommandHooks();
    ConvertToANSI = true;
    ListDelim = 32;  // as a first start has it
  }
  void Fresh() {
    CloseAllWorkAreas(area);
    area = nullptr;
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    // As getting started copies them: a folder samples in the working folder.
    fs::copy(kSamples, dir_ / "samples", fs::copy_options::recursive);
    fs::current_path(dir_);
  }
  // Where the manual's examples run once they changed to the samples.
  fs::path Samples() const { return dir_ / "samples"; }
  // Runs the manual's vendrix blocks in order on one copy of the samples, then compares the
  // files its text blocks show; returns the number of commands run.
  // With fresh false the samples stay as the manual before left them, and the manual starts
  // as a new command window does: in the working folder, no table open.
  int RunManual(const std::string &name, bool fresh = true) {
    if (fresh) {
      Fresh();
    } else {
      CloseAllWorkAreas(area);
      area = nullptr;
      fs::current_path(dir_);
    }
    int commands = 0;
    for (const Block &b : Blocks(Slurp(kDocs / name))) {
      if (!b.info.empty() && b.info[0] == "vendrix") {
        size_t i = 0;
        while (i < b.lines.size()) {
          const std::string &l = b.lines[i];
          EXPECT_EQ(l.rfind(". ", 0), 0u) << "output before any command: " << l;
          const std::string command = l.substr(std::min<size_t>(2, l.size()));
          std::vector<std::string> want;
          // The count box of APPEND, DELETE and RECALL is a window of its own, which the
          // walk through the command window reads; here it has no window.
          const std::regex countBox(R"(\d+ Records (written|deleted|recalled):)");
          for (++i; i < b.lines.size() && b.lines[i].rfind(". ", 0) != 0; ++i)
            if (!std::regex_match(b.lines[i], countBox)) want.push_back(Squeezed(b.lines[i]));
          EchoLines().clear();
          const size_t memoBefore = memo.lines.size();
          ClearErrorStack();
          EXPECT_EQ(Run(ToWin1252(command)), 0) << name << ": " << command;
          ++commands;
          if (want.empty()) continue;  // the manual shows no output: only that it ran
          std::vector<std::string> got;
          for (const std::string &e : EchoLines()) got.push_back(Squeezed(ToUtf8(e, false)));
          for (size_t m = memoBefore; m < memo.lines.size(); ++m) got.push_back(Squeezed(ToUtf8(memo.lines[m], false)));
          EXPECT_EQ(got, want) << name << ": " << command;
        }
      }
      if (b.info.size() == 2 && b.info[0] == "text") {
        SCOPED_TRACE(name + ": " + b.info[1]);
        const fs::path written = Samples() / b.info[1];
        EXPECT_TRUE(fs::exists(written));
        std::vector<std::string> got;
        for (const std::string &l : Lines(ToUtf8(Slurp(written), true))) got.push_back(Squeezed(l));
        std::vector<std::string> want;
        for (const std::string &l : b.lines) want.push_back(Squeezed(l));
        EXPECT_EQ(got, want);
      }
    }
    EXPECT_TRUE(prgtest::BoxTexts().empty()) << prgtest::BoxTexts().front();
    return commands;
  }
};

TEST_F(ManualExamples, TypedCommandsPrintWhatTheManualShows) { EXPECT_EQ(RunManual("commands.md"), 15); }

// The worked program runs on the localities the command window's manual appended.
TEST_F(ManualExamples, TheWorkedProgramWritesWhatTheManualShows) {
  RunManual("commands.md");
  EXPECT_EQ(RunManual("programs.md", false), 3);
}

// The text files for APPEND bring the same four records, accents and all, in either format.
TEST_F(ManualExamples, BothTextSamplesAppendTheSameRecords) {
  std::vector<std::vector<std::string>> listings;
  for (const char *format : {"CDF", "SDF"}) {
    Fresh();
    ASSERT_EQ(Run("CD samples"), 0);
    ASSERT_EQ(Run("USE SITES"), 0);
    ASSERT_EQ(Run(std::string("APPEND ") + format + " FROM SITES." + format), 0);
    ASSERT_EQ(Run("LIST TO ALL.TXT"), 0);
    listings.push_back(Lines(ToUtf8(Slurp(Samples() / "ALL.TXT"), false)));
  }
  ASSERT_EQ(listings[0].size(), 5u);
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_NE(listings[0][3].find("Saint-\xC3\x89tienne"), std::string::npos) << listings[0][3];
  EXPECT_NE(listings[0][1].find("Hallst\xC3\xA4tter Kalk"), std::string::npos) << listings[0][1];
  EXPECT_TRUE(prgtest::BoxTexts().empty());
}

}  // namespace
