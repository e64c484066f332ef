// Builds the vector sets of a map data folder from outside sources:
//   vx_mapsets lines FOLDER SET GEOJSON DUMP...  D<SET>.TAB/.SEG/.VEC from GMT dumps of the
//                                                 shorelines, borders and rivers, and the
//                                                 same lines as GeoJSON
//   vx_mapsets places FOLDER LIST                 D4 from a list of named places
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "map/MapSetsImport.h"
#include "map/MapVectors.h"
#include "support/hserr2.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vx_mapsets lines FOLDER SET GEOJSON DUMP...\n"
               "       vx_mapsets places FOLDER LIST\n");
  return 2;
}

std::string Folder(std::string f) {
  // WriteVectorSet needs a folder name that ends in a separator: "data" becomes "data/", while
  // "data/" and an empty name stay as they are.
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

// The result 1 is the exit code; bad arguments give 2 through Usage.
int Failed(const char *what, const std::string &name, int32_t id) {
  std::fprintf(stderr, "vx_mapsets: %s %s (error %d)\n", what, name.c_str(), static_cast<int>(id));
  return 1;
}

int Lines(const std::string &folder, const std::string &set, const std::string &geoJson,
          const std::vector<std::string> &dumps) {
  // One digit from 0 to 3 is accepted, which keeps the subtraction below in range; "4" is refused,
  // as D4 holds places and has its own command.
  if (set.size() != 1 || set[0] < '0' || set[0] > '3') return Usage();
  const int n = set[0] - '0';
  std::vector<VectorLine> lines;
  for (const std::string &d : dumps) {
    std::ifstream in(d);
    if (!in) return Failed("cannot read", d, 0);
    // A nonzero result stops the run before any file is written and is shown behind the dump's
    // name: 17 for coast.txt prints coast.txt:17.
    if (int32_t bad = ReadCoastDump(in, lines)) return Failed("bad line in", d + ":" + std::to_string(bad), 0);
  }
  size_t points = 0;
  for (const VectorLine &l : lines) points += l.points.size();
  // The set goes out first, so a GeoJSON file that fails afterwards leaves the new set in place.
  if (int32_t r = WriteVectorSet(folder, n, lines)) return Failed("cannot write set in", folder, r);
  std::ofstream out(geoJson, std::ios::binary | std::ios::trunc);
  if (out) WriteLinesGeoJson(out, lines, "D" + set);
  // A stream that failed to open or to write stays failed, so this one test after the flush covers
  // both.
  if (!out.flush()) return Failed("cannot write", geoJson, 0);
  std::printf("D%d: %zu lines, %zu points\n", n, lines.size(), points);
  return 0;
}

int Places(const std::string &folder, const std::string &list) {
  std::ifstream in(list);
  if (!in) return Failed("cannot read", list, 0);
  std::vector<NamedPlace> places;
  if (int32_t bad = ReadPlaceList(in, places)) return Failed("bad row in", list + ":" + std::to_string(bad), 0);
  if (int32_t r = WritePlaceSet(folder, places)) return Failed("cannot write places in", folder, r);
  std::printf("D4: %zu places\n", places.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  CreateErrorStack();
  int rc = 0;
  if (args.size() >= 5 && args[0] == "lines")
    rc = Lines(Folder(args[1]), args[2], args[3], std::vector<std::string>(args.begin() + 4, args.end()));
  else if (args.size() == 3 && args[0] == "places")
    rc = Places(Folder(args[1]), args[2]);
  else
    rc = Usage();
  // The branches set rc instead of returning, so the error stack is freed after success and
  // failure alike.
  FreeErrorStack();
  return rc;
}
