// The map's coastlines and a point file's lines drawn headless and replayed to an image, against
// the same frame drawn by GMT (gmt coast, gmt plot) at the same pixel size without a frame:
// compared by the share of line pixels with a pixel of the other picture within 2 pixels.
#include <gtest/gtest.h>

#include <QImage>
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
    if (c.lines) {
      // The point file as the map's own export writes it: the label point, then the line.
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
        text += std::string(c.areas ? "130" : "151") + ",-1,-1#-1#,," + dms(lat, 'N', 'S') + "," +
                dms(lon, 'E', 'W') + "," + (first ? "1" : "2") + "," + std::to_string(c.centred) + "\r\n";
        first = false;
      }
      WriteAll(ptm, text);
      FreeObjectArray();
      MapCtx.LoadedFileCount = 0;
      ASSERT_TRUE(LoadPointFile(ptm, nullptr, false));
      MapCtx.ObjectTypes[130].ShowTo = 0;
      MapCtx.ObjectTypes[130].ShowFrom = INT_MAX;
    }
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
}  // namespace
