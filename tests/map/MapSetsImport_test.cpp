// Lines and places for the vector sets from GMT's dumps and a place list, and the same lines
// as GeoJSON read back by GDAL's ogr2ogr.
#include <gtest/gtest.h>

#include <sstream>

#include "common/vx_tmpdir.h"
#include "map/MapCoord.h"
#include "map/MapSetsImport.h"
#include "map/map_testutil.h"
#include "support/HSstr1_test_run.h"

namespace {
using maptest::Lat;
using maptest::Lon;
using maptest::ReadAll;
using maptest::WriteAll;

// Points are whole arc seconds: x is (lon + 180) * 3600 and y is (90 - lat) * 3600, so 0, 0 gives
// 648000, 324000. The case of 0.0001389 degrees lies just over half a second north-west of that:
// 647999.49996 has to become 647999, which cutting off the signed seconds before adding the offset
// would miss.
TEST(MapSetsImport, MapPointsAreArcSecondsFromTheNorthWestCornerKeptInTheWorld) {
  struct Case {
    double lon, lat;
    int64_t x, y;
  } cases[] = {
      {-180, 90, 0, 0},           {180, -90, kWorldWidth, kWorldWidth / 2}, {0, 0, 648000, 324000},
      {16.37, 48.21, Lon(16.37), Lat(48.21)}, {-0.0001389, 0.0001389, 647999, 323999},
      {181, -91, kWorldWidth, kWorldWidth / 2},  // beyond the world: on its edge
  };
  for (const Case &c : cases) {
    const MapPoint p = MapPointOf(c.lon, c.lat);
    EXPECT_EQ(p.x, c.x) << c.lon;
    EXPECT_EQ(p.y, c.y) << c.lat;
  }
}

TEST(MapSetsImport, DumpSegmentsBecomeLinesOfTheirType) {
  // Tabs and blanks both separate the numbers of a row. The # line and the empty line under the
  // River header are passed over and do not end a segment.
  std::istringstream in(
      "# gmt coast -M -W\n"
      "> Shore Bin # 0, Level 1\n"
      "20\t79.5\n18.5\t79.75\n18.5\t79.75\n"  // a repeated point is dropped
      "> Shore Bin # 30, Level 2\n"
      "10 50\n11 50\n"
      "> Shore Bin # 31, Level 4\n"
      "10 51\n11 51\n"
      "> Border Bin # 1, Level 1\n"
      "350 10\n-9 11\n"  // 0..360 longitudes come back to -180..180
      "> River Bin # 4, Level 1\n"
      "\n82.75 70\n82.5 70.25\n");
  std::vector<VectorLine> lines;
  ASSERT_EQ(ReadCoastDump(in, lines), 0);
  ASSERT_EQ(lines.size(), 5u);
  // The word in the header picks the type, and for Shore the level decides as well: level 1 is a
  // coastline, levels 2 and 4 are both lake shores.
  const int32_t types[] = {kCoastlineType, kLakeShoreType, kLakeShoreType, kBorderType, kRiverType};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].type, types[i]) << i;
  ASSERT_EQ(lines[0].points.size(), 2u);
  EXPECT_EQ(lines[0].points[1].x, Lon(18.5));
  EXPECT_EQ(lines[0].points[1].y, Lat(79.75));
  EXPECT_EQ(lines[3].points[0].x, Lon(-10));
}

TEST(MapSetsImport, DumpErrorsNameTheirLine) {
  const struct {
    const char *text;
    int32_t line;
  } cases[] = {
      {"10 50\n", 1},                                  // a row before any header
      {"> Shore Bin # 0, Level 1\n10 50\n> Grid\n", 3},  // a header of no known kind
      {"> River\n10 x\n", 2},
      {"> River\n10\n", 2},
      {"> River\n10 50 7\n", 2},
      {"> River\n10 95\n", 2},
      {"> Shore Bin # 0, Level one\n", 1},
  };
  for (const auto &c : cases) {
    std::istringstream in(c.text);
    std::vector<VectorLine> lines;
    EXPECT_EQ(ReadCoastDump(in, lines), c.line) << c.text;
  }
}

TEST(MapSetsImport, PlaceListRowsAndErrors) {
  std::istringstream good("; type;lon;lat;name\n\n221;16.37;48.21;Vienna\n222; -46.63 ;-23.55; Sao Paulo \n");
  std::vector<NamedPlace> places;
  ASSERT_EQ(ReadPlaceList(good, places), 0);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].type, 221);
  EXPECT_EQ(places[0].x, Lon(16.37));
  EXPECT_EQ(places[0].y, Lat(48.21));
  EXPECT_EQ(places[1].name, "Sao Paulo");
  // Types 127 and 256 lie just outside the range. A longitude of 181 is refused here, while
  // MapPointOf moves it to the edge, and the last name is too long with 65 characters.
  for (const char *bad : {"127;1;1;Low type\n", "256;1;1;High type\n", "221.5;1;1;Half\n", "221;1;1\n",
                          "221;181;1;East\n", "221;1;1;\n", "221;a;1;Name\n",
                          "221;1;1;01234567890123456789012345678901234567890123456789012345678901234\n"}) {
    std::istringstream in(std::string("221;0;0;Null Island\n") + bad);
    std::vector<NamedPlace> p;
    EXPECT_EQ(ReadPlaceList(in, p), 2) << bad;
  }
}

TEST(MapSetsImport, GeoJsonReadByOgr2ogr) {
  VxTempDir dir("geojson");
  ASSERT_TRUE(dir.Ok());
  // The coordinates are multiples of an eighth of a degree (450 seconds), so they survive as whole
  // seconds and the text expected below is exact.
  const std::vector<VectorLine> lines = {
      {1, {MapPointOf(-10.5, 40.25), MapPointOf(-9, 41), MapPointOf(-8.75, 42.5)}},
      {4, {MapPointOf(179.5, -16.125), MapPointOf(180, -16.5)}},
      {3, {MapPointOf(1, 1)}},  // a single point is no line
  };
  std::ostringstream text;
  WriteLinesGeoJson(text, lines, "D1");
  WriteAll(dir.Path("D1.geojson"), text.str());
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_WKT", "-lco", "STRING_QUOTING=IF_NEEDED",
                        "-lco", "CREATE_CSVT=YES", dir.Path("out.csv"),
                        dir.Path("D1.geojson")},
                       out),
            0)
      << "gdal-bin is needed (scripts/setup.sh test)";
  EXPECT_EQ(ReadAll(dir.Path("out.csv")),
            "WKT,type\n"
            "\"LINESTRING (-10.5 40.25,-9 41,-8.75 42.5)\",1\n"
            "\"LINESTRING (179.5 -16.125,180.0 -16.5)\",4\n");
  // With quotes only where needed, a string 1 would look like the number 1 in the CSV; the column
  // types in the CSVT tell them apart.
  EXPECT_EQ(ReadAll(dir.Path("out.csvt")), "WKT,Integer\n");  // the line type stays a number
}

}  // namespace
