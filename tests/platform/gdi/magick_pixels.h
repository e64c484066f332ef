// Pixels of a picture as ImageMagick reads it, for comparing our decoders with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/HSstr1_test_run.h"

// 0xAARRGGBB, row by row; `source` is a file name or anything convert takes (inline:data:...).
inline std::vector<uint32_t> MagickPixels(const std::string &source) {
  std::string out;
  EXPECT_EQ(RunProgram({"/usr/bin/convert", source, "-depth", "8", "txt:"}, out), 0) << "imagemagick is needed";
  std::vector<uint32_t> px;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find(": (");
    if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
    std::istringstream v(line.substr(open + 3));
    uint32_t c[4] = {0, 0, 0, 255};
    char sep = 0;
    for (int i = 0; i < 4 && v >> c[i] >> sep && sep == ','; ++i) {
    }
    px.push_back(c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2]);
  }
  return px;
}
