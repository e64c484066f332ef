// What the chart tests share: a fixture that keeps the page settings and the chart run, with
// an empty error stack and a temporary folder to write chart files into. A test that changes
// a chart's own settings keeps them in its SetUp before this one's and puts them back in its
// TearDown before this one's.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "support/hserr2.h"

class ChartRunFixture : public ::testing::Test {
 protected:
  explicit ChartRunFixture(const char *folder) : dir_(folder) {}
  void SetUp() override {
    savedPage_ = PageSettings;
    ResetAllPageSettings();
    ResetChartRun();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    ResetChartRun();
  }
  // The text as a file in the temporary folder; its path.
  std::string Write(const std::string &name, const std::string &text) {
    const std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  ChartPageSettings savedPage_;
  VxTempDir dir_;
};
