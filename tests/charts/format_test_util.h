// What the tests of the page and axis dialogs share: a fixture that keeps the page
// settings, the dialog hook and the message table, and a caller of EditXYFormat.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "support/HSmes3.h"

class ChartFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PageSettings;
    savedHook_ = XYFormatDialogHook;
    ResetAllPageSettings();
    ASSERT_EQ(LoadMessageFile("MVQ24.MSG", kMessagesReset, 'E'), 0);
  }
  void TearDown() override {
    PageSettings = saved_;
    XYFormatDialogHook = savedHook_;
    ClearMessageTable();
  }
  ChartPageSettings saved_;
  XYFormatDialogFn savedHook_ = nullptr;
};

// One diagram's axis variables.

struct XYAxisArgs {
  int32_t xl = 5, yl = 6, xn = 4, yn = 3, xd = 1, yd = 2;
  double xmin = 0, ymin = 1, xmax = 10, ymax = 20, xstep = 2, ystep = -1;
  int32_t lw = 3, lc = 0xFF, fs = 10, fc = 0;
  std::string fn = "Arial";
  std::array<bool, 6> changed{false, false, false, false, false, false};
  void Edit(void *owner, bool offsets, size_t capacity = 255) {
    EditXYFormat(xl, yl, xn, yn, xd, yd, xmin, ymin, xmax, ymax, xstep, ystep, lw, lc, fn, fs, fc,
                 changed, owner, offsets, capacity);
  }
  bool operator==(const XYAxisArgs &o) const = default;
};
