// What the text-reader fuzz targets share: the input's lines (CR LF or LF, each cut to
// maxLen bytes) and a check that aborts with the target's name and the failing line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> VxFuzzLines(const uint8_t *data, size_t size, size_t maxLen = 1024) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, maxLen));
  }
  return lines;
}

inline void VxFuzzCheck(bool ok, const char *target, int line) {
  if (!ok) {
    std::fprintf(stderr, "%s fuzz: check at line %d failed\n", target, line);
    std::abort();
  }
}
