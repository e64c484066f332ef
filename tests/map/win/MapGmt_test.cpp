// The map's coastlines and a point file's lines drawn headless and replayed to an image, against
// the same frame drawn by GMT (gmt coast, gmt plot) at the same pixel size without a frame:
// compared by the share of line pixels with a pixel of the other picture within 2 pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapLayers.h"
#include "map/MapObjects.h"
#include "map/MapVectors.h"
#include "map/map_testutil.h"
#include "map/win/map_mask.h"
#include "map/win/map_shipped.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/HSstr1_test_run.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

constexpr int kDpi = 100;

struct GmtCase {
  const char *name;
  bool pacific;        // the Pacific in the middle
  MapFrame frame;      // in the view's coordinates
  int width, height;   // pixels
  const char *region;  // gmt -R
  const char *projection;
  const char *lines;       // a point file's lines ("lon lat" rows, ">" between lines), or null for the coastlines
  double drawnNearGmt, gmtNearDrawn;  // floors
  bool areas = false;                 // the lines are closed areas (type 130), filled
  int centred = 0;                    // the point file's Centred field
};

// Lines and areas on both sides of each view's seam (the date line and Greenwich), 0, 1, 10
// and 90 degrees from it, at the equator, 60 N and 70 S.
std::string AcrossSeams(bool areas) {
  std::string out;
  for (const double lat : {0.0, 60.0, -70.0})
    for (const double seam : {180.0, 0.0})
      for (const double d : {0.0, 1.0, 10.0, 90.0}) {
        auto lon = [](double v) { return v > 180 ? v - 360 : v <= -180 ? v + 360 : v; };
        const double c = seam - d;
        auto row = [&](double x, double y) { out += std::to_string(lon(x)) + " " + std::to_string(y) + "\n"; };
        if (!out.empty()) out += ">\n";
        if (areas) {
          row(c - 6, lat), row(c + 6, lat), row(c + 6, lat + 4), row(c - 6, lat + 4);
        } else {
          row(c - 8, lat), row(c + 8, lat + 4);
        }
      }
  return out;
}

class MapGmt : public ShippedMapTest {
 protected:
  void SetUp() override {
    ShippedMapTest::SetUp();
    // GMT keeps its session beside the pictures, apart from any other test's.
    for (const char *name : {"GMT_TMPDIR", "GMT_SESSION_NAME"}) {
      const char *old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("GMT_TMPDIR", dir_.Path("").c_str(), 1);
    setenv("GMT_SESSION_NAME", ("vxmap" + std::to_string(getpid())).c_str(), 1);
  }
  void TearDown() override {
    for (const auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    ShippedMapTest::TearDown();
  }
  MapView Open(const GmtCase &c) { return OpenShipped(c.pacific, c.frame, c.width, c.height); }
  Mask Drawn(const MapView &v, const GmtCase &c) {
    vxgdi::Page page;
    page.width = static_cast<int32_t>(v.DrawWidth);
    page.height = static_cast<int32_t>(v.DrawHeight);
    vxgdi::Canvas canvas(page);
    if (c.areas) EXPECT_EQ(DrawPolygons(v, canvas, 1.0), 0);
    else if (c.lines) EXPECT_EQ(DrawDetailLayer(v, canvas, 1.0, 0), 0);
    else EXPECT_EQ(DrawCoastlines(v, canvas, 1.0), 0);
    page_ = page;
    const QImage img = RenderPage(page, c.width, c.height);
    Mask m{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height)};
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const QRgb p = img.pixel(x, y);
        // Lines only: a line's red pen, not the label beside it.
        m.on[y * c.width + x] = c.lines && !c.areas ? qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110 : p != qRgb(255, 255, 255);
      }
    return m;
  }
  Mask Gmt(const MapView &v, const GmtCase &c) {
    const std::string out = dir_.Path(std::string("gmt_") + (c.lines ? "plot" : "coast"));
    const char level = "clii"[std::clamp(v.CoastLevel, 0, 3)];
    std::string log;
    const std::string width = std::to_string(static_cast<double>(c.width) / kDpi) + "i";
    EXPECT_EQ(RunProgram({"/usr/bin/gmt", "begin", out, "png", "E" + std::to_string(kDpi)}, log), 0) << log;
    std::vector<std::string> draw;
    if (c.lines) {
      const std::string data = dir_.Path("line.txt");
      WriteAll(data, c.lines);
      draw = {"/usr/bin/gmt", "plot", data, "-A", c.areas ? "-Gblack" : "-W0.5p,black"};
    } else {
      draw = {"/usr/bin/gmt", "coast", std::string("-D") + level, "-W0.5p,black", "-N1/0.5p,black", "-I1/0.5p,black"};
    }
    for (const std::string &a : {std::string("-R") + c.region, std::string("-J") + c.projection + width,
                                 std::string("-B+n+g254")})
      draw.push_back(a);
    EXPECT_EQ(RunProgram(draw, log), 0) << log;
    EXPECT_EQ(RunProgram({"/usr/bin/gmt", "end"}, log), 0) << log << " (ghostscript: scripts/setup.sh test)";
    QImage img(QString::fromStdString(out + ".png"));
    EXPECT_FALSE(img.isNull());
    // GMT's picture can be a pixel wider than the frame.
    if (img.width() != c.width || img.height() != c.height)
      img = img.scaled(c.width, c.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Mask m{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height)};
    for (int y = 0; y < c.height && !img.isNull(); ++y)
      for (int x = 0; x < c.width; ++x) m.on[y * c.width + x] = qGray(img.pixel(x, y)) < 128;
    return m;
  }
  // The case's lines as the point file the map's own export writes: the label point of a
  // named line, then each line or area, its first point flagged.
  void LoadLines(const GmtCase &c) {
    const std::string ptm = dir_.Path("line.ptm");
    std::string text = c.name == std::string("a named line") ? "154,-1,-1#-1#,Named line,10,0,0,N,10,0,0,E\r\n" : "";
    std::istringstream rows(c.lines);
    bool first = true;
    for (std::string row; std::getline(rows, row);) {
      if (row == ">") {
        first = true;
        continue;
      }
      double lon = 0, lat = 0;
      std::istringstream(row) >> lon >> lat;
      auto dms = [](double d, char pos, char neg) {
        const int minutes = static_cast<int>(std::lround(std::abs(d) * 60));
        return std::to_string(minutes / 60) + "," + std::to_string(minutes % 60) + ",0," + (d < 0 ? neg : pos);
      };
      text += std::string(c.areas ? "130" : "151") + ",-1,-1#-1#,," + dms(lat, 'N', 'S') + "," + dms(lon, 'E', 'W') +
              "," + (first ? "1" : "2") + "," + std::to_string(c.centred) + "\r\n";
      first = false;
    }
    WriteAll(ptm, text);
    FreeObjectArray();
    MapCtx.LoadedFileCount = 0;
    ASSERT_TRUE(LoadPointFile(ptm, nullptr, false));
    MapCtx.ObjectTypes[130].ShowTo = 0;
    MapCtx.ObjectTypes[130].ShowFrom = INT_MAX;
  }
  vxgdi::Page page_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

int64_t Shown(int64_t x) { return x <= 648000 ? x + 648000 : x - 648000; }

TEST_F(MapGmt, DrawingMatchesGmt) {
  const int64_t top = kFrameTop, bottom = kFrameBottom;
  std::vector<GmtCase> cases = {
      {"world", false, {0, top, kWorldWidth, bottom}, 1800, 800, "-180/180/-80/80", "Q0/", nullptr, 0.98, 0.97},
      {"Europe", false, {Lon(-12), Lat(72), Lon(40), Lat(34)}, 1040, 760, "-12/40/34/72", "Q14/", nullptr, 0.98, 0.97},
      {"a 4-degree frame", false, {Lon(10), Lat(46), Lon(14), Lat(42)}, 800, 800, "10/14/42/46", "Q12/", nullptr,
       0.98, 0.97},
      {"the Pacific-centred world", true, {0, top, kWorldWidth, bottom}, 1800, 800, "0/360/-80/80", "Q180/", nullptr,
       0.98, 0.97},
      {"160 E to 160 W across the date line", true, {Shown(Lon(160)), Lat(66), Shown(Lon(-160)), Lat(46)}, 1200, 600,
       "160/200/46/66", "Q180/", nullptr, 0.98, 0.97},
      {"a line across the seam of the Pacific view", true, {0, top, kWorldWidth, bottom}, 1800, 800, "0/360/-80/80",
       "Q180/", "-10 51\n10 51\n10 40\n", 0.98, 0.98},
      {"a named line", false, {Lon(-5), Lat(35), Lon(45), Lat(-5)}, 1000, 800, "-5/45/-5/35", "Q20/",
       "10 10\n30 20\n40 0\n", 0.98, 0.98},
  };
  const std::string seamLines = AcrossSeams(false), seamAreas = AcrossSeams(true);
  const char *const seam = "178 -17\n-172 -14\n-175 -21\n>\n170 60\n-170 50\n>\n179 0\n-179 0.5\n";
  const char *const areas = "175 -15\n-175 -15\n-175 -25\n175 -25\n>\n-5 50\n5 50\n5 45\n-5 45\n";
  const MapFrame world{0, top, kWorldWidth, bottom};
  for (const bool pacific : {false, true}) {
    const char *region = pacific ? "0/360/-80/80" : "-180/180/-80/80", *projection = pacific ? "Q180/" : "Q0/";
    cases.push_back({pacific ? "lines across the date line, Pacific view" : "lines across the date line", pacific,
                     world, 1800, 800, region, projection, seam, 0.98, 0.98});
    cases.push_back({pacific ? "areas across both seams, Pacific view" : "areas across both seams", pacific, world, 900,
                     400, region, projection, areas, 0.98, 0.98, true});
    for (const int centred : {0, 1}) {
      cases.push_back({"segments near both seams", pacific, world, 1800, 800, region, projection, seamLines.c_str(),
                       0.98, 0.98, false, centred});
      cases.push_back({"areas near both seams", pacific, world, 1800, 800, region, projection, seamAreas.c_str(), 0.98,
                       0.98, true, centred});
    }
  }
  for (const GmtCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.pacific ? ", Pacific view" : ", normal view") + ", Centred " +
                 std::to_string(c.centred));
    MapView v = Open(c);
    if (c.lines) LoadLines(c);
    if (HasFatalFailure()) return;
    const Mask drawn = Drawn(v, c);
    const Mask gmt = Gmt(v, c);
    EXPECT_GT(drawn.Count(), 100u);
    EXPECT_GT(gmt.Count(), 100u);
    const double a = Near(drawn, gmt), b = Near(gmt, drawn);
    std::printf("%s: drawn near GMT %.3f, GMT near drawn %.3f (%zu / %zu pixels)\n", c.name, a, b, drawn.Count(),
                gmt.Count());
    EXPECT_GE(a, c.drawnNearGmt);
    EXPECT_GE(b, c.gmtNearDrawn);
    if (c.name == std::string("a named line")) {
      bool named = false;
      for (const auto &r : page_.records)
        if (auto *t = std::get_if<vxgdi::RecText>(&r)) named = named || t->text == "Named line";
      EXPECT_TRUE(named);
    }
  }
}

// The rows of an area, as "lon lat" lines, in the order given or reversed.
std::string AreaRows(std::vector<std::pair<double, double>> corners, bool westward) {
  if (westward) std::reverse(corners.begin(), corners.end());
  std::string out;
  for (const auto &[lon, lat] : corners) out += std::to_string(lon) + " " + std::to_string(lat) + "\n";
  return out;
}

// GMT draws the sides that close a ring round a pole as lines on the map's left and right
// edges, the whole height; a drawn column at the edge beside an empty one is such a line.
Mask WithoutEdgeLines(Mask m) {
  for (int y = 0; y < m.height; ++y) {
    if (m.At(0, y) && !m.At(1, y)) m.on[y * m.width] = 0;
    if (m.At(m.width - 1, y) && !m.At(m.width - 2, y)) m.on[y * m.width + m.width - 1] = 0;
  }
  return m;
}

// Columns x0 .. x0 + width - 1 of a mask.
Mask Columns(const Mask &m, int x0, int width) {
  Mask out{width, m.height, std::vector<uint8_t>(static_cast<size_t>(width) * m.height)};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < width; ++x) out.on[y * width + x] = m.At(x0 + x, y);
  return out;
}

// Every kind of area filled where GMT fills it: a ring round the north pole (a wavy strip
// from 72 to 75 N) and one round the south pole (70 S) are the caps between the ring and the
// pole, closed along the frame's edge; an area across the date line and an ordinary one as
// they stand. In both views, on the world and on a frame that reaches 180 (across it in the
// Pacific view), the ring's points run east and west. GMT fills a ring round a pole on a
// frame all round the world only, so a narrower frame is compared with the part of GMT's
// world at the same scale.
TEST_F(MapGmt, AreasFillWhereGmtFillsThem) {
  const std::vector<std::pair<const char *, std::vector<std::pair<double, double>>>> areas = {
      {"a ring round the north pole", {{0, 75}, {60, 72}, {120, 75}, {180, 72}, {-120, 75}, {-60, 72}}},
      {"a ring round the south pole", {{-180, -70}, {-90, -70}, {0, -70}, {90, -70}, {180, -70}}},
      {"a wavy ring round the south pole", {{10, -50}, {70, -62}, {130, -55}, {-170, -64}, {-110, -52}, {-50, -60}}},
      {"an area across the date line", {{175, -15}, {-175, -15}, {-175, -25}, {175, -25}}},
      {"an ordinary area", {{162, 20}, {178, 20}, {178, 28}, {162, 28}}},
  };
  struct View {
    const char *name;
    bool pacific;
    MapFrame frame;
    int width, height;
    int column;  // the frame's first column in GMT's world at 5 pixels a degree
  };
  const int64_t top = kFrameTop, bottom = kFrameBottom;
  const View views[] = {
      {"the world", false, {0, top, kWorldWidth, bottom}, 1800, 800, 0},
      {"the Pacific world", true, {0, top, kWorldWidth, bottom}, 1800, 800, 0},
      {"140 E to 180", false, {Lon(140), top, kWorldWidth, bottom}, 200, 800, 320 * 5},
      {"150 E to 150 W across 180", true, {Shown(Lon(150)), top, Shown(Lon(-150)), bottom}, 300, 800, 150 * 5},
  };
  for (const View &view : views)
    for (const auto &[name, corners] : areas)
      for (const bool westward : {false, true}) {
        const std::string rows = AreaRows(corners, westward);
        const GmtCase c{name, view.pacific, view.frame, view.width, view.height, nullptr, nullptr,
                        rows.c_str(), 0.98, 0.98, true};
        SCOPED_TRACE(std::string(name) + " on " + view.name + (westward ? ", run west" : ", run east"));
        MapView v = Open(c);
        LoadLines(c);
        if (HasFatalFailure()) return;
        const Mask drawn = Drawn(v, c);
        GmtCase world = c;
        world.width = 1800;
        world.region = view.pacific ? "0/360/-80/80" : "-180/180/-80/80";
        world.projection = view.pacific ? "Q180/" : "Q0/";
        const Mask gmt = Columns(WithoutEdgeLines(Gmt(v, world)), view.column, view.width);
        EXPECT_GT(drawn.Count(), 100u);
        EXPECT_GT(gmt.Count(), 100u);
        const double a = Near(drawn, gmt), b = Near(gmt, drawn);
        std::printf("%s on %s%s: drawn near GMT %.3f, GMT near drawn %.3f (%zu / %zu pixels)\n", name, view.name,
                    westward ? ", west" : ", east", a, b, drawn.Count(), gmt.Count());
        EXPECT_GE(a, c.drawnNearGmt);
        EXPECT_GE(b, c.gmtNearDrawn);
      }
}
}  // namespace

namespace {
using namespace maptest;

// Lines on the frame's four edges, its west and east meridian and its north and south
// parallel, are drawn in the first and last columns and rows of pixels, where GMT draws them;
// so is the frame's outline. On the world and on a frame of 20 by 10 degrees, at several
// pixel sizes.
TEST_F(MapGmt, LinesOnTheFrameEdgesInTheOuterPixels) {
  struct Frame {
    const char *name;
    MapFrame frame;
    double west, east, south, north;
    const char *region;
  } frames[] = {
      {"the world", {0, kFrameTop, kWorldWidth, kFrameBottom}, -180, 180, -80, 80, "-180/180/-80/80"},
      {"10 E to 30 E, 40 N to 50 N", {Lon(10), Lat(50), Lon(30), Lat(40)}, 10, 30, 40, 50, "10/30/40/50"},
  };
  for (const Frame &f : frames) {
    auto at = [](double lon, double lat) { return std::to_string(lon) + " " + std::to_string(lat) + "\n"; };
    const double midLon = (f.west + f.east) / 2, midLat = (f.south + f.north) / 2;
    const double dLon = (f.east - f.west) / 8, dLat = (f.north - f.south) / 8;
    const std::string lines = at(f.east, midLat - dLat) + at(f.east, midLat + dLat) + ">\n" + at(f.west, midLat - dLat) +
                              at(f.west, midLat + dLat) + ">\n" + at(midLon - dLon, f.south) + at(midLon + dLon, f.south) +
                              ">\n" + at(midLon - dLon, f.north) + at(midLon + dLon, f.north);
    const int width = 900, height = static_cast<int>(std::lround(900 * (f.north - f.south) / (f.east - f.west)));
    const GmtCase c{f.name, false, f.frame, width, height, f.region, "Q0/", lines.c_str(), 0.98, 0.98};
    SCOPED_TRACE(f.name);
    MapView v = Open(c);
    LoadLines(c);
    if (HasFatalFailure()) return;
    const Mask drawn = Drawn(v, c);
    const Mask gmt = Gmt(v, c);
    EXPECT_GE(Near(drawn, gmt), 0.98);
    EXPECT_GE(Near(gmt, drawn), 0.98);
    for (const int w : {width, 700, 811, 1100, 1799}) {
      const int h = static_cast<int>(std::lround(static_cast<double>(w) * height / width));
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      const QImage img = RenderPage(page_, w, h);
      auto red = [&](int x, int y) { return qRed(img.pixel(x, y)) > 150 && qGreen(img.pixel(x, y)) < 110; };
      int left = 0, right = 0, top = 0, bottom = 0;
      for (int y = 0; y < h; ++y) left += red(0, y), right += red(w - 1, y);
      for (int x = 0; x < w; ++x) top += red(x, 0), bottom += red(x, h - 1);
      // A quarter of the side's length each.
      EXPECT_NEAR(left, h / 4, 3);
      EXPECT_NEAR(right, h / 4, 3);
      EXPECT_NEAR(top, w / 4, 3);
      EXPECT_NEAR(bottom, w / 4, 3);
      // The frame's outline, as the window draws it over the map.
      vxgdi::Page outline;
      outline.width = static_cast<int32_t>(v.DrawWidth);
      outline.height = static_cast<int32_t>(v.DrawHeight);
      vxgdi::Canvas canvas(outline);
      DrawFrame(v, canvas, vxgdi::kWhite, false, true);
      const QImage framed = RenderPage(outline, w, h);
      int edge = 0;
      for (int y = 0; y < h; ++y) edge += framed.pixel(0, y) != qRgb(255, 255, 255) && framed.pixel(w - 1, y) != qRgb(255, 255, 255);
      for (int x = 0; x < w; ++x) edge += framed.pixel(x, 0) != qRgb(255, 255, 255) && framed.pixel(x, h - 1) != qRgb(255, 255, 255);
      EXPECT_EQ(edge, w + h);
    }
  }
}
}  // namespace
