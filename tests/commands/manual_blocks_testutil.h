// The manuals under docs/ read as their tests read them: lines, and fenced blocks with
// their info words ("vendrix", "sample NAME", "text NAME").
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace manualtest {

// Lines without their line end (LF or CR LF).
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// A fenced block of a manual: its info words and its lines.
struct Block {
  std::vector<std::string> info;
  std::vector<std::string> lines;
};

inline std::vector<Block> Blocks(const std::string &markdown) {
  std::vector<Block> blocks;
  Block *open = nullptr;
  for (const std::string &l : Lines(markdown)) {
    if (l.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
        continue;
      }
      blocks.emplace_back();
      open = &blocks.back();
      std::istringstream words(l.substr(3));
      for (std::string w; words >> w;) open->info.push_back(w);
      continue;
    }
    if (open) open->lines.push_back(l);
  }
  EXPECT_EQ(open, nullptr) << "a fenced block is not closed";
  return blocks;
}

}  // namespace manualtest
