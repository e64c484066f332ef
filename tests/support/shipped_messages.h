// A text as a shipped message file (data/*.MSG) has it, read without the message table:
// what a window must show for that number.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace msgtest {

// The text of number n in the language letter's line of file; "" when the file has none.
inline std::string ShippedText(const char *file, int n, char letter = 'E') {
  std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "data" / file, std::ios::binary);
  char head[8];
  std::snprintf(head, sizeof head, "%c %04d", letter, n);
  for (std::string l; std::getline(in, l);)
    if (l.size() > 9 && l.compare(0, 6, head) == 0) {
      std::string text = l.substr(9);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
      if (text.find('~') != std::string::npos) text.pop_back();
      return text;
    }
  return "";
}

}  // namespace msgtest
