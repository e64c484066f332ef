// Shared helpers of the text-converter tests: a scratch folder per test, whole-file reads
// and writes, and a conversion table whose entries are short names, so that the expected
// documents stay readable.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace textout_test {

inline std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string &p, const std::string &bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::vector<std::string> SplitCrLf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A scratch folder, removed with the error stack after each test.
struct TempDirTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string t = VxTempTemplate("textout");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t + "/";
    CreateErrorStack();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    FreeErrorStack();
  }
  std::string Path(const std::string &name) const { return dir + name; }
  // Files in the folder, for "nothing left behind" checks.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The head and the 41 lines of the readable table "T": paragraph formats 1..3 read "P1 "
// .. "P3 ", the others are VOID but for 10 (VOID too); character formats 1..5 read "C1 "..
// "C5 ", 6..21 VOID.
constexpr const char *kTableHead = "{\\rtf1\\ansi";
inline void WriteReadableTable(const std::string &dir) {
  WriteAll(dir + "T.FCH", std::string(kTableHead) + "\r\n");
  std::string wdm;
  for (int slot = 1; slot <= 41; ++slot) {
    if (slot <= 3) wdm += "P" + std::to_string(slot) + " ";
    else if (slot >= 21 && slot <= 25) wdm += "C" + std::to_string(slot - 20) + " ";
    else wdm += "VOID";
    wdm += "\r\n";
  }
  WriteAll(dir + "T.WDM", wdm);
}

}  // namespace textout_test
