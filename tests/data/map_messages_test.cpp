// The map window inside Vendrix merges the map's messages (MMAP222.MSG) into the loaded
// table: none of its numbers may take the place of one of Vendrix's own texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<int> MessageNumbers(const std::string &file) {
  std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "data" / file, std::ios::binary);
  std::set<int> numbers;
  std::string l;
  while (std::getline(in, l)) {
    const bool digits = l.size() > 6 && l.find_first_not_of("0123456789", 2) >= 6;
    if (digits && std::string("DESF").find(l[0]) != std::string::npos && l[1] == ' ')
      numbers.insert(std::stoi(l.substr(2, 4)));
  }
  return numbers;
}

TEST(MapMessages, DoNotTakeThePlaceOfVendrixTexts) {
  const std::set<int> map = MessageNumbers("MMAP222.MSG"), vendrix = MessageNumbers("VENDRIX2.MSG");
  ASSERT_GT(map.size(), 20u);
  ASSERT_GT(vendrix.size(), 500u);
  for (int n : map) EXPECT_EQ(vendrix.count(n), 0u) << "message " << n << " is in MMAP222.MSG and VENDRIX2.MSG";
}

}  // namespace
