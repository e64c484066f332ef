/*
 * Turns coastline dumps and place lists into map lines and named places, and writes lines back out
 * as GeoJSON. Both readers trim each row, parse its numbers strictly and pass the degrees through
 * MapPointOf, so their points share one scale. They stop at the first bad row and return its
 * number, counting blank and comment rows too; what was appended before it stays in the caller's
 * vector.
 */
#include "map/MapSetsImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "map/MapCoord.h"

namespace {

std::string_view Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// from_chars takes no leading plus, so it is stripped first. The number must fill the whole field:
// "12x" fails, and so do infinities and NaN.
bool ParseNumber(std::string_view s, double &v) {
  s = Trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// The type a dump's segment header gives; 0 for a header of no known kind.
int32_t TypeOfHeader(std::string_view h) {
  if (h.find("Border") != std::string_view::npos) return kBorderType;
  if (h.find("River") != std::string_view::npos) return kRiverType;
  if (h.find("Shore") == std::string_view::npos) return 0;
  // A Shore header without a level counts as level 1. All the text after the word must parse as
  // one number, so "Level 2" gives a lake shore but "Level 2, x" an unknown header.
  const size_t at = h.find("Level");
  double level = 1;
  if (at != std::string_view::npos && !ParseNumber(h.substr(at + 5), level)) return 0;
  return level <= 1 ? kCoastlineType : kLakeShoreType;
}

// The sign is applied to the integer difference, so the equator prints as 0.000000 and not as
// -0.000000.
void AppendDegrees(std::ostream &out, int64_t arcSec, int64_t zero, int sign) {
  char buf[32];
  const double deg = static_cast<double>(sign * (arcSec - zero)) / 3600.0;
  const auto r = std::to_chars(buf, buf + sizeof buf, deg, std::chars_format::fixed, 6);
  out.write(buf, r.ptr - buf);
}

}  // namespace

// Longitude 10, latitude 50 gives x = 190 * 3600 = 684000 and y = 40 * 3600 = 144000.
MapPoint MapPointOf(double lon, double lat) {
  const double x = std::clamp((lon + 180.0) * 3600.0, 0.0, static_cast<double>(kWorldWidth));
  const double y = std::clamp((90.0 - lat) * 3600.0, 0.0, static_cast<double>(kWorldWidth / 2));
  return {std::llround(x), std::llround(y)};
}

int32_t ReadCoastDump(std::istream &in, std::vector<VectorLine> &lines) {
  std::string row;
  int32_t number = 0;
  bool open = false;  // rows belong to lines.back()
  while (std::getline(in, row)) {
    ++number;
    const std::string_view s = Trim(row);
    if (s.empty() || s[0] == '#') continue;
    if (s[0] == '>') {
      const int32_t type = TypeOfHeader(s);
      if (type == 0) return number;
      lines.push_back({type, {}});
      open = true;
      continue;
    }
    const size_t gap = s.find_first_of(" \t");
    double lon = 0, lat = 0;
    if (!open || gap == std::string_view::npos || !ParseNumber(s.substr(0, gap), lon) ||
        !ParseNumber(s.substr(gap + 1), lat) || std::fabs(lon) > 360 || std::fabs(lat) > 90)
      return number;
    // Longitudes counted from 0 to 360 are folded: 200 becomes -160, which maps to x 72000.
    if (lon > 180) lon -= 360;
    const MapPoint p = MapPointOf(lon, lat);
    std::vector<MapPoint> &pts = lines.back().points;
    // Neighbours that round to the same arc-second are stored once, so a short segment can end
    // with a single point; WriteLinesGeoJson leaves such lines out.
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  }
  return 0;
}

int32_t ReadPlaceList(std::istream &in, std::vector<NamedPlace> &places) {
  std::string row;
  int32_t number = 0;
  while (std::getline(in, row)) {
    ++number;
    const std::string_view s = Trim(row);
    if (s.empty() || s[0] == ';') continue;
    std::string_view f[4];
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      // Only the first three semicolons split the row, so a name may itself contain semicolons.
      const size_t to = s.find(';', from);
      if (to == std::string_view::npos) return number;
      f[i] = s.substr(from, to - from);
      from = to + 1;
    }
    f[3] = Trim(s.substr(from));
    double type = 0, lon = 0, lat = 0;
    if (!ParseNumber(f[0], type) || type < 128 || type > 255 || type != std::trunc(type) || !ParseNumber(f[1], lon) ||
        !ParseNumber(f[2], lat) || std::fabs(lon) > 180 || std::fabs(lat) > 90 || f[3].empty() || f[3].size() > 64)
      return number;
    const MapPoint p = MapPointOf(lon, lat);
    places.push_back(
        {static_cast<int32_t>(type), static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), std::string(f[3])});
  }
  return 0;
}

void WriteLinesGeoJson(std::ostream &out, const std::vector<VectorLine> &lines, const std::string &name) {
  out << "{\"type\":\"FeatureCollection\",\"name\":\"" << name << "\",\"features\":[";
  bool first = true;
  for (const VectorLine &l : lines) {
    if (l.points.size() < 2) continue;
    out << (first ? "\n" : ",\n") << "{\"type\":\"Feature\",\"properties\":{\"type\":" << l.type
        << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    // Cleared only once a feature is written, so skipped lines leave no stray comma.
    first = false;
    for (size_t i = 0; i < l.points.size(); ++i) {
      out << (i ? ",[" : "[");
      AppendDegrees(out, l.points[i].x, kWorldWidth / 2, 1);
      out << ',';
      AppendDegrees(out, l.points[i].y, kWorldWidth / 4, -1);
      out << ']';
    }
    out << "]}}";
  }
  out << "\n]}\n";
}
