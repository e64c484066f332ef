// The world map on a 4:3 paper: the coastlines of gmt-gshhg-low (as GMT dumps them, cut into
// the map's own vector set), the grid and 10,000 point objects (filled circles, a label on
// every tenth) drawn into the page and replayed at 1600 x 1200 as the map window shows it;
// beside GMT drawing the same coastlines, grid, points and labels to PostScript (pscoast,
// psxy, pstext) and through psconvert to PNG. BM_GmtStartup is GMT's start-up alone (a
// one-line basemap). Without gmt (Debian gmt, gmt-gshhg-low, ghostscript) the peers skip.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "map/MP_open.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/MapVectors.h"
#include "platform/qt/VxPagePlayer.h"
#include "support/hserr2.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {
namespace fs = std::filesystem;

constexpr int kPoints = 10000;
const std::string kGmt = "/usr/bin/gmt";

std::string Folder() {
  static std::string dir = [] {
    std::string d = (fs::temp_directory_path() / "vx_mapredraw_bench").string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

bool HaveGmt() { return fs::exists(kGmt); }

// GMT's multi-segment dump of the low-resolution shorelines, as map lines.
std::vector<VectorLine> GshhgLines() {
  std::string out;
  if (RunProgram({kGmt, "pscoast", "-R-180/180/-80/80", "-Dl", "-W", "-M"}, out) != 0) return {};
  std::vector<VectorLine> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '>') {
      lines.push_back({1, {}});
      continue;
    }
    double lon = 0, lat = 0;
    if (lines.empty() || !(std::istringstream(line) >> lon >> lat)) continue;
    lines.back().points.push_back({std::clamp<int64_t>(std::llround(648000 + lon * 3600), 0, 1296000),
                                   std::llround(324000 - lat * 3600)});
  }
  return lines;
}

struct World {
  MapView view;
  MapRedrawState state;
  size_t vertices = 0;
  bool ok = false;
};

World &Setup() {
  static World w = [] {
    World s;
    CreateErrorStack();
    ResetMapContext();
    MapCtx.SourcePath = Folder() + "/";
    MapCtx.ShowTopography = 0;
    MapCtx.Layer = {1, 0, 0, 0, 5, 6, 7, 8};
    auto line = [](int t, int32_t colour, int32_t size) {
      ObjectTypeDef &d = MapCtx.ObjectTypes[t];
      d.DataClass = 1, d.DataType = 1, d.Show = true, d.Color = colour, d.Size = size, d.ShowFrom = INT_MAX;
    };
    line(1, 0x000000, 1);     // shorelines
    line(121, 0x000000, 3);   // frame
    line(125, 0x808080, 1);   // grid
    ObjectTypeDef &p = MapCtx.ObjectTypes[200];
    p.DataClass = 1, p.DataType = 2, p.Show = p.LabelShow = true, p.Color = 0x0000FF, p.LabelColor = 0;
    p.SymbolNum = 3 * 256, p.SymbolSize = 6, p.Size = 5, p.TextFont = "Arial";
    p.ShowFrom = p.LabelFrom = INT_MAX;
    const std::vector<VectorLine> lines = GshhgLines();
    for (const VectorLine &l : lines) s.vertices += l.points.size();
    if (lines.empty() || WriteVectorSet(MapCtx.SourcePath, 0, lines) != 0 || WritePlaceSet(MapCtx.SourcePath, {}) != 0 ||
        OpenVectorSet(VectorIndexLists[0], 0) != 0 || OpenVectorSet(VectorIndexLists[4], 4) != 0 ||
        CreateObjectArray() != 0)
      return s;
    // The same points for both: map objects here, a point file and a label file for GMT.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lon(-179.9, 179.9), lat(-79.9, 79.9);
    std::ofstream pts(Folder() + "/pts.txt"), labels(Folder() + "/labels.txt");
    for (int i = 0; i < kPoints; ++i) {
      const double x = lon(rng), y = lat(rng);
      MapObject o;
      o.X = 648000 + x * 3600, o.Y = 324000 - y * 3600, o.TypeNo = 200, o.Id = -1, o.Ref1 = -1, o.Ref2 = -1;
      if (i % 10 == 0) o.Name = "P" + std::to_string(i);
      PackMapObject(o, MapObjects.Record(++MapObjects.Count));
      pts << x << " " << y << "\n";
      if (i % 10 == 0) labels << x << " " << y << " P" << i << "\n";
    }
    s.view.PaperWidth = 2400;  // 240 x 180 mm
    s.view.PaperHeight = 1800;
    s.view.Aspect = 4.0 / 3.0;
    s.ok = SetWorldFrame(s.view);
    s.state.DataState = 2;
    ClearErrorStack();
    return s;
  }();
  return w;
}

void BM_MapPage(benchmark::State &state) {
  World &w = Setup();
  if (!w.ok) return state.SkipWithError("no coastline data (gmt pscoast -M of gmt-gshhg-low)");
  vxgdi::Page page;
  for (auto _ : state) {
    ComposeMapPage(w.view, w.state, page);
    benchmark::DoNotOptimize(page.records.data());
  }
  state.counters["records"] = static_cast<double>(page.records.size());
  state.counters["shore_vertices"] = static_cast<double>(w.vertices);
}
BENCHMARK(BM_MapPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame as the window shows it: the page drawn and replayed at 1600 x 1200.
void BM_MapFrame(benchmark::State &state) {
  World &w = Setup();
  if (!w.ok) return state.SkipWithError("no coastline data (gmt pscoast -M of gmt-gshhg-low)");
  vxgdi::Page page;
  ComposeMapPage(w.view, w.state, page);
  RenderPage(page, 1600, 1200);  // fonts are opened once per program, not per frame
  for (auto _ : state) {
    ComposeMapPage(w.view, w.state, page);
    QImage img = RenderPage(page, 1600, 1200);
    benchmark::DoNotOptimize(img.constBits());
  }
  RenderPage(page, 1600, 1200).save(QString::fromStdString(Folder() + "/map.png"));
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the drawing's time goes: one slot alone.
void BM_MapPageLayer(benchmark::State &state) {
  World &w = Setup();
  if (!w.ok) return state.SkipWithError("no coastline data (gmt pscoast -M of gmt-gshhg-low)");
  const auto layers = MapCtx.Layer;
  MapCtx.Layer = {static_cast<int32_t>(state.range(0)), 0, 0, 0, 0, 0, 0, 0};
  vxgdi::Page page;
  for (auto _ : state) {
    ComposeMapPage(w.view, w.state, page);
    benchmark::DoNotOptimize(page.records.data());
  }
  MapCtx.Layer = layers;
}
BENCHMARK(BM_MapPageLayer)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The replay alone, of one page drawn before.
void BM_MapReplay(benchmark::State &state) {
  World &w = Setup();
  if (!w.ok) return state.SkipWithError("no coastline data (gmt pscoast -M of gmt-gshhg-low)");
  vxgdi::Page page;
  ComposeMapPage(w.view, w.state, page);
  for (auto _ : state) {
    QImage img = RenderPage(page, 1600, 1200);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_MapReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the replay's time goes: one slot's page (5 coastlines, 6 points, 7 grid) replayed.
void BM_MapReplayLayer(benchmark::State &state) {
  World &w = Setup();
  if (!w.ok) return state.SkipWithError("no coastline data (gmt pscoast -M of gmt-gshhg-low)");
  const auto layers = MapCtx.Layer;
  MapCtx.Layer = {static_cast<int32_t>(state.range(0)), 0, 0, 0, 0, 0, 0, 0};
  vxgdi::Page page;
  ComposeMapPage(w.view, w.state, page);
  MapCtx.Layer = layers;
  for (auto _ : state) {
    QImage img = RenderPage(page, 1600, 1200);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["records"] = static_cast<double>(page.records.size());
}
BENCHMARK(BM_MapReplayLayer)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

bool GmtPostScript(const std::string &ps) {
  const std::string d = Folder();
  std::string a, b, c;
  const bool ok =
      RunProgram({kGmt, "pscoast", "-R-180/180/-80/80", "-JQ0/24c", "-Dl", "-W0.25p", "-Bg30", "-K"}, a) == 0 &&
      RunProgram({kGmt, "psxy", d + "/pts.txt", "-R-180/180/-80/80", "-JQ0/24c", "-Sc0.06c", "-Gred", "-O", "-K"}, b) == 0 &&
      RunProgram({kGmt, "pstext", d + "/labels.txt", "-R-180/180/-80/80", "-JQ0/24c", "-F+f6p+jLB", "-O"}, c) == 0;
  std::ofstream(ps, std::ios::binary) << a << b << c;
  return ok;
}

void BM_GmtPostScript(benchmark::State &state) {
  if (!HaveGmt() || !Setup().ok) return state.SkipWithError("gmt is missing (scripts/setup.sh bench)");
  fs::current_path(Folder());  // GMT leaves its history file in the current folder
  for (auto _ : state)
    if (!GmtPostScript(Folder() + "/gmt.ps")) return state.SkipWithError("gmt failed");
}
BENCHMARK(BM_GmtPostScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// PostScript, then PNG at 1600 pixels across (24 cm at 169 dpi).
void BM_GmtPng(benchmark::State &state) {
  if (!HaveGmt() || !Setup().ok) return state.SkipWithError("gmt is missing (scripts/setup.sh bench)");
  fs::current_path(Folder());
  for (auto _ : state) {
    std::string out;
    if (!GmtPostScript(Folder() + "/gmt.ps") ||
        RunProgram({kGmt, "psconvert", Folder() + "/gmt.ps", "-Tg", "-E169", "-A"}, out) != 0)
      return state.SkipWithError("gmt psconvert failed (ghostscript?)");
  }
}
BENCHMARK(BM_GmtPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_GmtStartup(benchmark::State &state) {
  if (!HaveGmt()) return state.SkipWithError("gmt is missing (scripts/setup.sh bench)");
  fs::current_path(Folder());
  for (auto _ : state) {
    std::string out;
    RunProgram({kGmt, "psbasemap", "-R0/1/0/1", "-JX1c", "-B0"}, out);
  }
}
BENCHMARK(BM_GmtStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeObjectArray();
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  return 0;
}
