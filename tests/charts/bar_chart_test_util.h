// What the bar chart tests share: a fixture that keeps the page settings, the bar chart's
// parameters and the chart run, with a temporary folder to write chart files into.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "charts/BarChartParams.h"
#include "charts/PChart3b.h"
#include "charts/chart_run_fixture.h"

class BarChartFixture : public ChartRunFixture {
 protected:
  BarChartFixture() : ChartRunFixture("barchart") {}
  void SetUp() override {
    savedBar_ = BarChart;
    ChartRunFixture::SetUp();
    BarChartParams().LoadDefaults();
  }
  void TearDown() override {
    BarChart = savedBar_;
    ChartRunFixture::TearDown();
  }
  BarChartSettings savedBar_;
  BarChartModel m_;
};
