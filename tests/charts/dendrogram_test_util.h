// What the dendrogram tests share: a fixture that keeps the page settings, the
// dendrogram's parameters and the chart run, with a folder for merge lists, and writers of
// merge list lines in both column layouts.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PDendro2.h"
#include "common/vx_tmpdir.h"
#include "support/HSfil2.h"
#include "support/hserr2.h"

// One merge line as the cluster engine writes it (level in 10 columns, 5 decimals) or as
// the similarity analysis does (12 columns, 7 decimals); the first item follows.
inline std::string MergeLine(int a, int b, double level, bool similarity = false) {
  char buf[80];
  if (similarity) std::snprintf(buf, sizeof buf, "%5d%5d%12.7f%5d\n", a, b, level, a);
  else std::snprintf(buf, sizeof buf, "%5d%5d%10.5f%5d\n", a, b, level, a);
  return buf;
}

class DendrogramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedDendro_ = Dendrogram;
    savedUserData_ = UserDataDir;
    ResetAllPageSettings();
    ResetChartRun();
    DendrogramParams().LoadDefaults();
    Dendrogram = DendrogramSettings{};
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
    UserDataDir.clear();
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    Dendrogram = savedDendro_;
    UserDataDir = savedUserData_;
    ResetChartRun();
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // A merge list of n items joined pairwise into one tree (a balanced shape).
  static std::string Balanced(int n) {
    std::string body;
    double level = 0.99;
    for (int step = 1; step < n; step *= 2) {
      for (int a = 1; a + step <= n; a += 2 * step) body += MergeLine(a, a + step, level);
      level *= 0.9;
    }
    return body;
  }
  ChartPageSettings savedPage_;
  DendrogramSettings savedDendro_;
  std::string savedUserData_;
  VxTempDir dir_{"dendro"};
  DendrogramModel m_;
};
