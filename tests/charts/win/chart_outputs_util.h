// What the tests of written chart pages share: running the outside readers and measuring
// how far two pictures differ.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/HSstr1_test_run.h"

namespace chartout {

// The whole file as text (a reader's SVG, say).
inline std::string Slurp(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program (an argument list, no shell) and answers its output.
inline std::string Run(const std::vector<std::string> &args) {
  std::string out;
  EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " failed (scripts/setup.sh test installs it)";
  return out;
}

// Mean difference (0..1) of two pictures in grey, each trimmed to what is drawn (libwmf's
// SVG holds the drawing's extent, not the paper's), brought to one size and blurred a
// little so that smoothing and font stand-ins weigh less than what is drawn where.
inline double Difference(const std::string &a, const std::string &b) {
  return std::atof(Run({"/usr/bin/convert", "(", a, "-trim", "+repage", "-resize", "400x560!", "-blur", "0x2", ")", "(",
                        b, "-trim", "+repage", "-resize", "400x560!", "-blur", "0x2", ")", "-compose", "difference",
                        "-composite", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"})
                       .c_str());
}

// A metafile as SVG: EMF through emf2svg (page units kept), WMF through libwmf (scaled to
// the drawn extent). The SVG's text, empty when the reader wrote nothing.
inline std::string MetafileToSvg(const std::string &file, bool emf, const std::string &svg) {
  if (emf) Run({"/usr/bin/emf2svg-conv", "-i", file, "-o", svg});
  else Run({"/usr/bin/wmf2svg", "-o", svg, file});
  EXPECT_TRUE(std::filesystem::exists(svg)) << svg;
  return Slurp(svg);
}

}  // namespace chartout
