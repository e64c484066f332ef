// The map's coastlines and a point file's lines drawn headless and replayed to an image, against
// the same frame drawn by GMT (gmt coast, gmt plot) at the same pixel size without a frame:
// compared by the share of line pixels with a pixel of the other picture within 2 pixels.
#include <gtest/gtest.h>

#include <QImage>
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
  const char *lines;       // a point file's lines ("lon lat" rows, one line), or null for the coastlines
  double drawnNearGmt, gmtNearDrawn;  // floors
};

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
    if (c.lines) EXPECT_EQ(DrawDetailLayer(v, canvas, 1.0, 0), 0);
    else EXPECT_EQ(DrawCoastlines(v, canvas, 1.0), 0);
    page_ = page;
    const QImage img = RenderPage(page, c.width, c.height);
    Mask m{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height)};
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const QRgb p = img.pixel(x, y);
        // Lines only: a line's red pen, not the label beside it.
        m.on[y * c.width + x] = c.lines ? qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110 : p != qRgb(255, 255, 255);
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
      draw = {"/usr/bin/gmt", "plot", data, "-A", "-W0.5p,black"};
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
  const GmtCase cases[] = {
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
  for (const GmtCase &c : cases) {
    SCOPED_TRACE(c.name);
    MapView v = Open(c);
    if (c.lines) {
      // The point file as the map's own export writes it: the label point, then the line.
      const std::string ptm = dir_.Path("line.ptm");
      std::string text = c.name == std::string("a named line") ? "154,-1,-1#-1#,Named line,10,0,0,N,10,0,0,E\r\n" : "";
      double lon = 0, lat = 0;
      int n = 0;
      std::istringstream rows(c.lines);
      while (rows >> lon >> lat) {
        auto dms = [](double d, char pos, char neg) {
          return std::to_string(static_cast<int>(std::abs(d))) + ",0,0," + (d < 0 ? neg : pos);
        };
        text += "151,-1,-1#-1#,," + dms(lat, 'N', 'S') + "," + dms(lon, 'E', 'W') + "," + (n++ == 0 ? "1" : "2") + "\r\n";
      }
      WriteAll(ptm, text);
      FreeObjectArray();
      MapCtx.LoadedFileCount = 0;
      ASSERT_TRUE(LoadPointFile(ptm, nullptr, false));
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
