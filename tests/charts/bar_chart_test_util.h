// What the bar chart tests share: a fixture that keeps the page settings, the bar chart's
// parameters and the chart run, with a temporary folder to write chart files into.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "charts/BarChartParams.h"
#include "charts/HGrafikLib1.h"
#include "charts/PChart3b.h"
#include "common/vx_tmpdir.h"
#include "support/hserr2.h"

class BarChartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPage_ = PageSettings;
    savedBar_ = BarChart;
    ResetAllPageSettings();
    ResetChartRun();
    BarChartParams().LoadDefaults();
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    ASSERT_TRUE(dir_.Ok());
  }
  void TearDown() override {
    ClearErrorStack();
    PageSettings = savedPage_;
    BarChart = savedBar_;
    ResetChartRun();
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  ChartPageSettings savedPage_;
  BarChartSettings savedBar_;
  VxTempDir dir_{"barchart"};
  BarChartModel m_;
};
