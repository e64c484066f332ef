/*
 * Checks the position and size that the placement helpers give to forms, and the scaling factors,
 * list row heights and window origins that go with them. Three tables hold the cases; each row
 * names the screen it was worked out for, and a loop skips the rows of other screens, so one run
 * covers only part of a table. Tests with OnScreen in their name match the filter that runs them
 * again on 1024x768, so a new screen-dependent test needs that word too. Placement depends on the
 * global OpenWithinFrame, which the PlaceForm and CenterOnOwner loops set from the row before the
 * call.
 */
#include "support/win/HWpos.h"

#include <QListWidget>
#include <memory>

#include "platform/qt/VxForm.h"
#include "support/win/HWhooks.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "win_test_util.h"

namespace {
// Saves and restores OpenWithinFrame only; a test that changes another global must put it back
// itself. The hooks are installed before each test, so a test may remove them.
struct Placement : ::testing::Test {
  void SetUp() override {
    InstallWindowHooks();
    saved_ = OpenWithinFrame;
  }
  void TearDown() override { OpenWithinFrame = saved_; }
  int32_t saved_ = 0;
};

struct PlaceCase {
  int sw, sh;           // screen the case is for
  int owf;              // OpenWithinFrame
  int x, y, w, h;       // form before
  // A left of -1 keeps the form's own position, and top is then ignored: with top 50, a form at
  // 30,40 stays there. reserve is a strip at the bottom that the form must keep clear of.
  int left, top, reserve;
  int wantX, wantY;
};

// With setting 1 a wish too far out moves to the last place that fits: left 1400 becomes 1600 -
// 400 = 1200, and with reserve 100 top 900 becomes 1200 - 100 - 300 = 800. A form that keeps its
// own place goes to 0 instead when it lies outside: y 1300 gives 0, not 900.
const PlaceCase kPlaceCases[] = {
    {1600, 1200, 1, 0, 0, 400, 300, 100, 100, 0, 100, 100},
    {1600, 1200, 1, 0, 0, 400, 300, 1400, 1000, 0, 1200, 900},      // pulled back inside
    {1600, 1200, 1, 0, 0, 400, 300, 100, 900, 100, 100, 800},       // bottom reserve
    {1600, 1200, 1, 30, 40, 400, 300, -1, 50, 0, 30, 40},           // -1: stays
    {1600, 1200, 1, -20, 1300, 400, 300, -1, 50, 0, 0, 0},          // stays, clamped
    {1600, 1200, 0, 5, 5, 400, 300, 100, 100, 0, 600, 450},         // centred
    {1600, 1200, 0, 5, 5, 400, 300, 100, 100, 100, 600, 400},       // centred above the reserve
    {1600, 1200, 0, 5, 5, 2000, 1500, 100, 100, 0, 0, 0},           // larger than the screen
    {1600, 1200, 2, 1700, -5, 400, 300, 100, 100, 0, 0, 0},         // other value: clamp only
    {1600, 1200, 2, 50, 60, 400, 300, 100, 100, 0, 50, 60},
    {1024, 768, 0, 5, 5, 400, 300, 100, 100, 0, 312, 234},
    {1024, 768, 1, 5, 5, 400, 300, 900, 600, 0, 624, 468},
    {1024, 768, 1, 5, 5, 400, 300, 900, 600, 68, 624, 400},
};

TEST_F(Placement, PlaceFormOnScreen) {
  int run = 0;
  for (const PlaceCase &c : kPlaceCases) {
    if (!wintest::ScreenIs(c.sw, c.sh)) continue;
    ++run;
    OpenWithinFrame = c.owf;
    TForm f(nullptr, "TTest");
    f.setGeometry(c.x, c.y, c.w, c.h);
    PlaceForm(&f, c.left, c.top, c.reserve);
    EXPECT_EQ(f.Left(), c.wantX) << "case " << c.owf << " " << c.left << "," << c.top;
    EXPECT_EQ(f.Top(), c.wantY) << "case " << c.owf << " " << c.left << "," << c.top;
    EXPECT_EQ(f.Width(), c.w);
  }
  // Fails on a screen that no row is meant for, where the loop would otherwise pass without
  // checking anything.
  EXPECT_GT(run, 0);
}

struct OwnerCase {
  int sw, sh, owf;
  bool withOwner;
  int ox, oy, ow, oh;
  int w, h;
  int wantX, wantY;
};

// Centring on the owner gives 100 + (800 - 400) / 2 = 300 and 100 + (600 - 300) / 2 = 250. An
// owner too small in just one direction is dropped for both: at 800x200 the form is centred on the
// screen, at 600,450.
const OwnerCase kOwnerCases[] = {
    {1600, 1200, 1, true, 100, 100, 800, 600, 400, 300, 300, 250},
    {1600, 1200, 1, true, 100, 100, 800, 600, 800, 600, 100, 100},   // same size
    {1600, 1200, 0, true, 100, 100, 800, 600, 400, 300, 600, 450},   // setting 0: screen
    {1600, 1200, 1, true, 100, 100, 300, 200, 400, 300, 600, 450},   // owner smaller
    {1600, 1200, 1, true, 100, 100, 800, 200, 400, 300, 600, 450},   // owner lower
    {1600, 1200, 1, false, 0, 0, 0, 0, 400, 300, 600, 450},          // no owner
    {1600, 1200, 1, false, 0, 0, 0, 0, 1700, 1300, 0, 0},            // larger than the screen
    {1024, 768, 1, false, 0, 0, 0, 0, 400, 300, 312, 234},
    {1024, 768, 1, true, 0, 0, 1024, 768, 400, 300, 312, 234},
};

TEST_F(Placement, CenterOnOwnerOnScreen) {
  int run = 0;
  for (const OwnerCase &c : kOwnerCases) {
    if (!wintest::ScreenIs(c.sw, c.sh)) continue;
    ++run;
    OpenWithinFrame = c.owf;
    // Declared before f, so that f, which is built on it, is destroyed first.
    TForm owner(nullptr, "TOwner");
    owner.setGeometry(c.ox, c.oy, c.ow, c.oh);
    TForm f(c.withOwner ? &owner : nullptr, "TTest");
    f.resize(c.w, c.h);
    CenterOnOwner(c.withOwner ? &owner : nullptr, &f);
    EXPECT_EQ(f.Left(), c.wantX) << c.owf << " " << c.ow << "x" << c.oh;
    EXPECT_EQ(f.Top(), c.wantY) << c.owf << " " << c.ow << "x" << c.oh;
  }
  EXPECT_GT(run, 0);
}

struct FitCase {
  int sw, sh;
  int x, y;
  int minW, minH, w, h;
  bool centre;
  int wantX, wantY, wantW, wantH;
};

// The lowest bottom edge allowed is 40 above the screen's: 1160 of 1200, 728 of 768. A form that
// passes an edge moves to 1, not just far enough to fit, and shrinks only if it is still too large
// there. Centring uses the full height: (1200 - 300) / 2 = 450.
const FitCase kFitCases[] = {
    {1600, 1200, 100, 100, 880, 640, 500, 400, false, 100, 100, 880, 640},   // minimums
    {1600, 1200, 100, 100, 0, 0, 500, 400, false, 100, 100, 500, 400},
    {1600, 1200, 1000, 100, 0, 0, 800, 400, false, 1, 100, 800, 400},        // moved left first
    {1600, 1200, 1000, 100, 0, 0, 2000, 400, false, 1, 100, 1600, 400},      // then narrowed
    {1600, 1200, 100, 900, 0, 0, 500, 400, false, 100, 1, 500, 400},         // moved up first
    {1600, 1200, 100, 900, 0, 0, 500, 1300, false, 100, 1, 500, 1160},       // then lowered
    {1600, 1200, 100, 760, 0, 0, 500, 400, false, 100, 760, 500, 400},       // bottom at 1160 fits
    {1600, 1200, 100, 761, 0, 0, 500, 400, false, 100, 1, 500, 400},
    {1600, 1200, 100, 100, 0, 0, 400, 300, true, 600, 450, 400, 300},
    {1024, 768, 100, 500, 0, 0, 500, 300, false, 100, 1, 500, 300},
    {1024, 768, 100, 100, 880, 640, 500, 400, true, 72, 64, 880, 640},
};

TEST_F(Placement, FitFormToScreenOnScreen) {
  int run = 0;
  for (const FitCase &c : kFitCases) {
    if (!wintest::ScreenIs(c.sw, c.sh)) continue;
    ++run;
    TForm f(nullptr, "TTest");
    f.move(c.x, c.y);
    FitFormToScreen(&f, c.minW, c.minH, c.w, c.h, c.centre);
    EXPECT_EQ(f.Left(), c.wantX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(f.Top(), c.wantY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(f.Width(), c.wantW) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(f.Height(), c.wantH) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  EXPECT_GT(run, 0);
}

TEST_F(Placement, FactorsOnScreen) {
  // Both test screens report 96 pixels per inch.
  EXPECT_DOUBLE_EQ(DpiFactor, 0.8);
  // Both screens are 4:3, yet the smaller one expects 1.0, so the factor is not simply width over
  // height.
  if (wintest::ScreenIs(1600, 1200)) EXPECT_DOUBLE_EQ(ScreenFactor, 1600.0 / 1200.0);
  if (wintest::ScreenIs(1024, 768)) EXPECT_DOUBLE_EQ(ScreenFactor, 1.0);
  EXPECT_EQ(ByDpi(275), 220);
  EXPECT_EQ(ByDpi(32), 26);   // 25.6
  EXPECT_EQ(ByDpi(10), 8);
  // 2.5 / 0.8 is 3.125, which scales back to the tie 2.5; rounding halves up would give 3.
  EXPECT_EQ(ByDpi(2.5 / 0.8), 2);  // halves go to even
}

TEST_F(Placement, ListItemHeightSwitchesToFixedItems) {
  // Restored by the last line of the test, so a check that returns early, such as ASSERT, would
  // leave the changed height to later tests.
  const int32_t saved = ListItemHeight;
  QListWidget list;
  list.addItems({"a", "b&c"});
  ListItemHeight = 0;
  SetListItemHeight(&list, 4);
  // The natural row height depends on font and style, so it is measured here and compared later
  // instead of being written as a number.
  const int standard = list.sizeHintForRow(0);
  EXPECT_FALSE(list.uniformItemSizes());
  ListItemHeight = 30;
  SetListItemHeight(&list, 4);
  // 30 from the setting plus the 4 passed in. Zero and negative settings mean the natural height,
  // even after a fixed one was in force.
  EXPECT_EQ(list.sizeHintForRow(0), 34);
  EXPECT_TRUE(list.uniformItemSizes());
  ListItemHeight = -3;
  SetListItemHeight(&list, 4);
  EXPECT_EQ(list.sizeHintForRow(0), standard);
  ListItemHeight = saved;
}

// The core asks where an owner window is; a control answers with its window's place.
TEST_F(Placement, WindowOriginOfTheOwner) {
  QWidget owner;
  owner.setGeometry(150, 60, 300, 200);
  auto *child = new QWidget(&owner);
  // The offset 10,20 must not show in the answer: the child reports 150,60, not 160,80.
  child->setGeometry(10, 20, 50, 30);
  int32_t left = -1, top = -1;
  EXPECT_TRUE(WindowOrigin(&owner, left, top));
  EXPECT_EQ(left, 150);
  EXPECT_EQ(top, 60);
  EXPECT_TRUE(WindowOrigin(child, left, top));
  EXPECT_EQ(left, 150);
  EXPECT_EQ(top, 60);
  EXPECT_FALSE(WindowOrigin(nullptr, left, top));
  EXPECT_EQ(left, 0);
  RemoveWindowHooks();  // headless: unknown
  // Set to -1 again so that the zeros below can only come from the failing call.
  left = top = -1;
  EXPECT_FALSE(WindowOrigin(&owner, left, top));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
}
}  // namespace
