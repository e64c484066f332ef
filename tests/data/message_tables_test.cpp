// Which texts share a table. Vendrix loads VENDRIX2.MSG and then merges the chart texts of
// MVQ24.MSG over it, so a number the two files share would show the wrong text in one
// program: each number Vendrix loads has exactly one text per language. The map's texts
// (MMAP222.MSG) have a table of their own, because the chart texts use many of its numbers;
// the map still falls back to VENDRIX2 for a number it lacks, so it keeps clear of those.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// number -> language letters, one entry per line
using Lines = std::map<int, std::multiset<char>>;

Lines MessageLines(const std::string &file) {
  std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "data" / file, std::ios::binary);
  Lines lines;
  std::string l;
  while (std::getline(in, l)) {
    const bool digits = l.size() > 6 && l.find_first_not_of("0123456789", 2) >= 6;
    if (digits && std::string("DESF").find(l[0]) != std::string::npos && l[1] == ' ')
      lines[std::stoi(l.substr(2, 4))].insert(l[0]);
  }
  return lines;
}

TEST(MessageTables, EachNumberVendrixLoadsHasOneTextPerLanguage) {
  const Lines vendrix = MessageLines("VENDRIX2.MSG"), charts = MessageLines("MVQ24.MSG");
  ASSERT_GT(vendrix.size(), 500u);
  ASSERT_GT(charts.size(), 200u);
  Lines loaded = vendrix;
  for (const auto &[n, letters] : charts) {
    EXPECT_EQ(vendrix.count(n), 0u) << "message " << n << " is in VENDRIX2.MSG and MVQ24.MSG";
    loaded[n].insert(letters.begin(), letters.end());
  }
  for (const auto &[n, letters] : loaded)
    for (char c : {'D', 'E', 'S'}) EXPECT_EQ(letters.count(c), 1u) << "message " << n << ", language " << c;
}

TEST(MessageTables, MapNumbersDoNotTakeThePlaceOfVendrixTexts) {
  const Lines map = MessageLines("MMAP222.MSG"), vendrix = MessageLines("VENDRIX2.MSG");
  ASSERT_GT(map.size(), 20u);
  for (const auto &[n, letters] : map) {
    EXPECT_EQ(vendrix.count(n), 0u) << "message " << n << " is in MMAP222.MSG and VENDRIX2.MSG";
    for (char c : {'D', 'E', 'S'}) EXPECT_EQ(letters.count(c), 1u) << "map message " << n << ", language " << c;
  }
}

// The numbers the map's error names point to are found by the error window, which reads the
// system table first: no system file may give them.
TEST(MessageTables, MapErrorNamesPointToMapTexts) {
  const Lines map = MessageLines("MMAP222.MSG"), vendrix = MessageLines("VENDRIX2.MSG"),
              charts = MessageLines("MVQ24.MSG");
  std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "data" / "mrvmap.ERR", std::ios::binary);
  int names = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == ';') continue;
    size_t p = 0;
    for (int comma = 0; comma < 3 && p != std::string::npos; ++comma) p = l.find(',', p) + 1;
    const int n = std::stoi(l.substr(p));
    ++names;
    if (n == 0) continue;
    EXPECT_EQ(map.count(n), 1u) << l;
    EXPECT_EQ(vendrix.count(n) + charts.count(n), 0u) << l;
  }
  EXPECT_GT(names, 50);
}

}  // namespace
