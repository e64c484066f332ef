// The image album's layout, caption fitting, memory budget and cache decisions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/HWAlbum3.h"
#include "support/HSReg1.h"

namespace {

namespace fs = std::filesystem;

// "r,c r,c ..." for n = 21, 22, ...
std::vector<AlbumGridShape> Shapes(const std::string &text) {
  // Items are separated by blanks and read as rows, then columns: "5,10" becomes 5 rows of 10.
  std::vector<AlbumGridShape> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const size_t comma = item.find(',');
    out.push_back({std::stoi(item.substr(0, comma)), std::stoi(item.substr(comma + 1))});
  }
  return out;
}

// Up to 20 pictures the shape depends on the count alone, so a wide and a high panel must both
// give the same entry: 7 pictures are 2 x 4 in either.
TEST(AlbumGrid, FixedShapesUpToTwenty) {
  const AlbumGridShape fixed[] = {{1, 1}, {1, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 4}, {2, 4}, {3, 3}, {3, 4},
                                  {3, 4}, {3, 4}, {3, 5}, {3, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 5}, {4, 5}, {4, 5}};
  for (int n = 1; n <= 20; ++n)
    for (auto [w, h] : {std::pair{1280, 960}, {600, 1200}})
      EXPECT_EQ(AlbumGrid(n, w, h), fixed[n - 1]) << n;
  EXPECT_EQ(AlbumGrid(0, 1280, 960), AlbumGridShape{});
}

// From 21 pictures on the panel's proportions count too: 21 pictures give 5 x 5 at 1280 x 960 but
// 7 x 3 at 600 x 1200.
TEST(AlbumGrid, ComputedShapesFromTwentyOne) {
  struct Panel {
    int w, h;
    const char *shapes;  // n = 21 .. 60
  } panels[] = {
      {1280, 960,
       "5,5 5,5 5,5 5,5 5,5 4,7 4,7 4,7 5,7 5,7 5,7 5,7 5,7 5,7 5,7 5,8 5,8 5,8 5,8 5,8 "
       "6,8 6,8 6,8 6,8 6,8 6,8 6,8 6,8 7,8 6,9 6,9 6,9 6,9 6,9 7,9 7,9 7,9 7,9 7,9 7,9"},
      // Twice as wide as high: 21 pictures give 4 x 6.
      {1200, 600,
       "4,6 4,6 4,6 3,8 4,8 4,8 4,8 4,8 4,8 4,8 4,8 4,8 5,8 5,8 5,8 4,10 5,8 5,8 5,8 5,8 "
       "5,10 5,10 5,10 5,10 5,10 5,10 5,10 5,10 5,10 5,10 5,12 5,12 6,10 6,10 6,10 6,10 6,10 5,12 6,10 6,10"},
      // Higher than wide: the root of a negative number is not taken.
      {600, 1200,
       "7,3 6,4 6,4 6,4 7,4 7,4 7,4 7,4 8,4 8,4 8,4 8,4 9,4 9,4 9,4 9,4 10,4 10,4 10,4 10,4 "
       "9,5 9,5 9,5 9,5 9,5 10,5 10,5 10,5 10,5 10,5 11,5 11,5 11,5 11,5 11,5 10,6 10,6 10,6 10,6 10,6"},
      {1000, 1000,
       "5,5 5,5 5,5 5,5 5,5 5,6 5,6 5,6 5,6 5,6 6,6 6,6 6,6 6,6 6,6 6,6 7,6 7,6 7,6 7,6 "
       "7,6 7,6 7,7 7,7 7,7 7,7 7,7 7,7 7,7 7,8 7,8 7,8 7,8 7,8 7,8 7,8 8,8 8,8 8,8 8,8"},
  };
  for (const Panel &p : panels) {
    const auto shapes = Shapes(p.shapes);
    ASSERT_EQ(shapes.size(), 40u);
    for (int n = 21; n <= 60; ++n) {
      const AlbumGridShape g = AlbumGrid(n, p.w, p.h);
      EXPECT_EQ(g, shapes[static_cast<size_t>(n - 21)]) << p.w << "x" << p.h << " n " << n;
      // Checked apart from the table, because rows do not simply grow with n: at 1280 x 960, 49
      // pictures give 7 x 8 = 56 places and 50 give 6 x 9 = 54.
      EXPECT_GE(g.rows * g.columns, n);
    }
  }
}

// Fills the list directly, because AddAlbumPicture refuses files that do not exist and these names
// have none behind them.
AlbumContent Pictures(int n, bool choice = false, int percent = 80) {
  AlbumContent a;
  a.choiceMode = choice;
  a.sizePercent = percent;
  for (int i = 0; i < n; ++i) a.pictures.push_back({"p" + std::to_string(i) + ".jpg", "Picture " + std::to_string(i)});
  return a;
}

// The window takes the given percentage of the 1600 wide screen: 80 % is 1280. A share of 50 %
// would be 800 and is raised to 864.
TEST(AlbumPlan, CellSizeAndWindow) {
  struct Case {
    int n;
    bool choice;
    int percent;
    int width, cell, captionWidth, rows, columns;
  } cases[] = {
      {7, false, 80, 1280, 277, 277, 2, 4},   // width decides
      {7, true, 80, 1280, 277, 227, 2, 4},    // the tick takes 50 from the caption
      {1, false, 80, 1280, 855, 855, 1, 1},   // height decides
      {60, false, 80, 1280, 89, 89, 7, 9},
      {2, false, 30, 1280, 592, 592, 1, 2},   // 30 % is taken as 80 %
      {2, false, 101, 1280, 592, 592, 1, 2},
      {2, false, 50, 864, 402, 402, 1, 2},  // not below the minimum width
      {2, false, 100, 1600, 740, 740, 1, 2},
  };
  for (const Case &c : cases) {
    const AlbumPlan p = PlanAlbum(Pictures(c.n, c.choice, c.percent), 1600, 1200);
    EXPECT_EQ(p.window.width, c.width) << c.n << " " << c.percent;
    EXPECT_EQ(p.window.left, (1600 - c.width) / 2);
    EXPECT_EQ(p.cell, c.cell) << c.n << " " << c.percent;
    EXPECT_EQ(p.captionWidth, c.captionWidth) << c.n;
    EXPECT_EQ(p.grid, (AlbumGridShape{c.rows, c.columns})) << c.n;
    // There is one cell for each picture, not for each grid place: 7 pictures in a 2 x 4 grid give
    // 7 cells.
    ASSERT_EQ(p.cells.size(), static_cast<size_t>(c.n));
  }
  // 7 pictures: row by row, G = 38, T = 48.
  const AlbumPlan p = PlanAlbum(Pictures(7, true), 1600, 1200);
  EXPECT_EQ(p.gap, 38);
  EXPECT_EQ(p.topMargin, 48);
  // Neighbouring cells are 277 + 38 = 315 apart, and the left margin of 19 is half the gap. Index
  // 5 in four columns is the second row, second column, so both coordinates move by 315.
  EXPECT_EQ(p.cells[0].image, (FormRect{19, 48, 277, 277}));
  EXPECT_EQ(p.cells[5].image, (FormRect{19 + 315, 48 + 315, 277, 277}));
  // The tick box starts 5 below the image; the caption begins 45 to the right, which is the box's
  // width of 40 plus 5.
  EXPECT_EQ(p.cells[5].tick, (FormRect{19 + 315, 48 + 315 + 277 + 5, 40, 28}));
  EXPECT_EQ(p.cells[5].caption.left, 19 + 315 + 45);
}

// The function returns the font size and shortens the text in place. At size 6 a width of 100
// holds 20 characters, so the 21st is dropped; a width of 0 leaves nothing, while an empty text
// keeps size 11.
TEST(AlbumPlan, CaptionsFitFromElevenDownToSixThenAreCut) {
  struct Case {
    std::string text;
    int width, size;
    std::string shown;
  } cases[] = {
      {"Abc", 100, 11, "Abc"},
      {std::string(12, 'x'), 100, 9, std::string(12, 'x')},
      {std::string(20, 'x'), 100, 6, std::string(20, 'x')},
      {std::string(21, 'y'), 100, 6, std::string(20, 'y')},
      {"", 100, 11, ""},
      {"ab", 0, 6, ""},
  };
  for (const Case &c : cases) {
    std::string t = c.text;
    EXPECT_EQ(FitAlbumCaption(t, c.width), c.size) << c.text;
    EXPECT_EQ(t, c.shown);
  }
  AlbumContent a = Pictures(2);
  a.pictures[1].caption.clear();
  const AlbumPlan p = PlanAlbum(a, 1600, 1200);
  EXPECT_TRUE(p.cells[0].captionShown);
  EXPECT_FALSE(p.cells[1].captionShown);  // an empty caption hides the label
}

// The longer side is set to the cell and the other follows the ratio: 400 x 300 in a cell of 592
// gives 592 x 444. A lone picture may exceed its cell of 855, as the 1115 x 836 case shows.
TEST(AlbumPlan, PicturesKeepTheirRatio) {
  const AlbumPlan two = PlanAlbum(Pictures(2), 1600, 1200);
  const AlbumPlan one = PlanAlbum(Pictures(1), 1600, 1200);
  struct Case {
    const AlbumPlan *plan;
    int w, h;
    FormRect expected;
  } cases[] = {
      {&two, 400, 300, {19, 48, 592, 444}},
      {&two, 300, 400, {19, 48, 444, 592}},
      {&two, 500, 500, {19, 48, 592, 592}},
      {&one, 400, 300, {19, 48, 1115, 836}},   // a single small picture fills the panel
      {&one, 1300, 300, {19, 48, 855, 197}},   // too wide to be enlarged
  };
  for (const Case &c : cases) EXPECT_EQ(FitAlbumPicture(*c.plan, 0, c.w, c.h), c.expected) << c.w << "x" << c.h;
  EXPECT_FALSE(AlbumCanEnlarge(two));  // one row: thumbnails are not enlarged
  EXPECT_TRUE(AlbumCanEnlarge(PlanAlbum(Pictures(7), 1600, 1200)));
}

// Only the bytes already loaded are compared, so the picture that follows may pass the limit;
// reaching it exactly refuses the next one. The decoded size counts three bytes a pixel: 4000 x
// 3000 x 3 = 36000000.
TEST(AlbumBudget, Table) {
  const int64_t mb = 1024 * 1024;
  struct Case {
    int64_t loaded;
    int32_t memory;
    bool allowed;
  } cases[] = {{0, 250, true}, {250 * mb - 1, 250, true}, {250 * mb, 250, false}, {600 * mb, 512, false}};
  for (const Case &c : cases) EXPECT_EQ(AlbumBudgetAllows(c.loaded, c.memory), c.allowed) << c.loaded;
  EXPECT_EQ(AlbumDecodedSize(4000, 3000), 36000000);
}

// The cache is consulted only in state 1. There a thumbnail size of 0 or -1 counts as none, and
// the original's size decides: above the limit of 1000 a thumbnail is made, exactly 1000 still
// shows the original, and -1 stops.
TEST(AlbumCacheDecision, Table) {
  const AlbumCache off{0, 1000, 150}, on{1, 1000, 150}, unread{2, 0, 0};
  struct Case {
    AlbumCache cache;
    int64_t cached, size;
    AlbumSource source;
  } cases[] = {
      {unread, 100, 5000, AlbumSource::Original}, {off, 100, 5000, AlbumSource::Original},
      {on, 100, 5000, AlbumSource::Cached},       {on, 0, 5000, AlbumSource::MakeThumbnail},
      {on, -1, 5000, AlbumSource::MakeThumbnail}, {on, -1, 1000, AlbumSource::Original},
      {on, -1, -1, AlbumSource::Stop},            {off, -1, -1, AlbumSource::Original},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AlbumPictureSource(c.cache, c.cached, c.size), c.source) << c.cache.state << " " << c.size;
  EXPECT_EQ(AlbumCacheText(unread, 0), "Image cache activated (> 2 images)");
  EXPECT_EQ(AlbumCacheText(on, 12.34), "Image cache activated:   12.3 MB");
  EXPECT_EQ(AlbumCacheText(off, 1), "Image cache NOT activated:    1.0 MB");
  EXPECT_EQ(AlbumCachedName("/data/pics/P1.JPG"), "/data/pics/imgcache/P1.JPG");
}

// The steps build on each other, as each read sees the entries put so far. ACTIVE without the
// other two entries gives 0, a lower-case base name finds the same entries, and LIMIT is in units
// of 1024 bytes.
TEST(AlbumCacheDecision, RegistryEntries) {
  ASSERT_TRUE(CreateRegistry());
  const std::string k = "VENDRIX.APP.VOSCA.BASE1.PROGRAM.IMGCACHE.";
  EXPECT_EQ(ReadAlbumCache(5, "BASE1").state, 2);  // missing: not used
  PutRegistryInt(k + "ACTIVE", 1);
  EXPECT_EQ(ReadAlbumCache(5, "BASE1").state, 0);  // no limit or target size
  PutRegistryInt(k + "LIMIT", 300);
  PutRegistryInt(k + "TARGETSIZE", 150);
  AlbumCache c = ReadAlbumCache(5, "base1");
  EXPECT_EQ(c.state, 1);
  EXPECT_EQ(c.limitBytes, 300 * 1024);
  EXPECT_EQ(c.targetSize, 150);
  EXPECT_EQ(ReadAlbumCache(2, "BASE1").state, 2);  // fewer than three pictures
  PutRegistryInt(k + "ACTIVE", 0);
  EXPECT_EQ(ReadAlbumCache(3, "BASE1").state, 0);
  FreeRegistry();
}

// The same file may be added repeatedly, so one file is enough to reach the limit of 60. Refused
// additions leave the list as it was, which the final size confirms.
TEST(AlbumContent, SixtyPicturesOfFilesThatExist) {
  const fs::path dir = fs::path(testing::TempDir()) / "album_content";
  fs::create_directories(dir);
  const std::string file = (dir / "a.jpg").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // added.
  std::ofstream(file) << "x";
  AlbumContent a;
  EXPECT_FALSE(AddAlbumPicture(a, (dir / "missing.jpg").string(), "gone"));
  EXPECT_FALSE(AddAlbumPicture(a, "", "empty"));
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(AddAlbumPicture(a, file, std::to_string(i)));
  EXPECT_FALSE(AddAlbumPicture(a, file, "61st"));
  EXPECT_EQ(a.pictures.size(), 60u);
  EXPECT_EQ(a.pictures.back().caption, "59");
  fs::remove_all(dir);
}

}  // namespace
