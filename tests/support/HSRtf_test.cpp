// The RTF preview reader: text, paragraphs and the characters of the escapes, checked
// against unrtf on the fixtures.
#include "support/HSRtf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "HSstr1_test_run.h"

namespace {

std::string ReadFile(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines with their blank runs made one blank, trimmed; trailing empty lines dropped.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string l;
    for (char c : line) {
      const bool blank = c == ' ' || c == '\t' || c == '\r';
      if (blank && (l.empty() || l.back() == ' ')) continue;
      l += blank ? ' ' : c;
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(RtfReader, SameTextAsUnrtf) {
  if (!std::filesystem::exists("/usr/bin/unrtf")) GTEST_SKIP() << "unrtf missing (scripts/setup.sh test)";
  const std::string dir = std::string(VX_FIXTURES) + "/rtf";
  int compared = 0;
  for (const auto &f : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(f.path().filename().string());
    std::string theirs;
    ASSERT_EQ(RunProgram({"/usr/bin/unrtf", "--text", f.path().string()}, theirs), 0);
    // unrtf writes its notes and the document's properties above a line of dashes.
    const size_t rule = theirs.find("-----------------\n");
    ASSERT_NE(rule, std::string::npos);
    theirs.erase(0, rule + 18);
    EXPECT_EQ(Lines(RtfToText(ReadFile(f.path().string()))), Lines(theirs));
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

TEST(RtfReader, EscapesAndBreaks) {
  struct Case {
    const char *rtf;
    std::string text;
  } cases[] = {
      {"{\\rtf1 a\\par b}", "a\nb"},
      {"{\\rtf1 a\\line b\\tab c}", "a\nb\tc"},
      {"{\\rtf1 K\\'f6ln}", "K\xF6ln"},
      {"{\\rtf1 \\u8364?5}", "\x80" "5"},
      {"{\\rtf1 \\uc2\\u8364 xy5}", "\x80" "5"},
      {"{\\rtf1 \\uc0\\u233 e}", "\xE9" "e"},
      {"{\\rtf1 \\u20013?}", "?"},
      {"{\\rtf1 \\u-3913?}", "?"},
      {"{\\rtf1 \\{ \\} \\\\}", "{ } \\"},
      {"{\\rtf1 {\\fonttbl{\\f0 Arial;}}{\\*\\x hidden}shown}", "shown"},
      {"{\\rtf1 {\\pict\\pngblip 89504e47}after}", "after"},
      {"{\\rtf1 a\\bin3 {}}b}", "ab"},
      {"{\\rtf1 a\\'4", "a4"},  // a cut escape: its digit stays text
      {"{\\rtf1 \\ldblquote x\\rdblquote \\endash\\emdash}", "\x93x\x94\x96\x97"},
      {"{\\rtf1 line one\r\nline two}", "line oneline two"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(RtfToText(c.rtf), c.text) << c.rtf;
}

}  // namespace
