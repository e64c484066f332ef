// The world map on a 4:3 paper: the coastlines of gmt-gshhg-low (as GMT dumps them, cut into
// the map's own vector set), the grid and 10,000 point objects (filled circles, a label on
// every tenth) drawn into the page and replayed at 1600 x 1200 as the map window shows it;
// beside GMT drawing the same coastlines, grid, points and labels to PostScript (pscoast,
// psxy, pstext) and through psconvert to PNG. BM_GmtStartup is GMT's start-up alone (a
// one-line basemap). Without gmt (Debian gmt, gmt-gshhg-low, ghostscript) the peers skip.
// BM_MapWindowFirst and BM_MapWindowWarm time the map window itself (TAllMap, started from
// a program folder with the build's map sets, the same points added) on a 1600 x 1200
// screen: its own redraw, RedrawMap and the paint of its map area at the area's size, the
// first drawing redraw of a started window and the redraws after it. Each run of the window
// is a process of its own, so that the first redraw finds nothing prepared. cpu_ms is the
// processor time of a redraw, all threads together: on a loaded machine the wall time
// mostly shows how long the redraw waited for a processor.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QWindow>
#include <chrono>
#include <climits>
#include <cstdlib>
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
#include "map/MapStart.h"
#include "map/MapVectors.h"
#include "map/win/MP_start.h"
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

// The same points for the page and the window: map objects of type 200 (a filled circle, a
// label on every tenth), and with files a point file and a label file for GMT.
void AddPoints(bool files) {
  ObjectTypeDef &p = MapCtx.ObjectTypes[200];
  p.DataClass = 1, p.DataType = 2, p.Show = p.LabelShow = true, p.Color = 0x0000FF, p.LabelColor = 0;
  p.SymbolNum = 3 * 256, p.SymbolSize = 6, p.Size = 5, p.TextFont = "Arial";
  p.ShowFrom = p.LabelFrom = INT_MAX;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> lon(-179.9, 179.9), lat(-79.9, 79.9);
  std::ofstream pts, labels;
  if (files) {
    pts.open(Folder() + "/pts.txt");
    labels.open(Folder() + "/labels.txt");
  }
  for (int i = 0; i < kPoints; ++i) {
    const double x = lon(rng), y = lat(rng);
    MapObject o;
    o.X = 648000 + x * 3600, o.Y = 324000 - y * 3600, o.TypeNo = 200, o.Id = -1, o.Ref1 = -1, o.Ref2 = -1;
    if (i % 10 == 0) o.Name = "P" + std::to_string(i);
    PackMapObject(o, MapObjects.Record(++MapObjects.Count));
    if (!files) continue;
    pts << x << " " << y << "\n";
    if (i % 10 == 0) labels << x << " " << y << " P" << i << "\n";
  }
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
    const std::vector<VectorLine> lines = GshhgLines();
    for (const VectorLine &l : lines) s.vertices += l.points.size();
    if (lines.empty() || WriteVectorSet(MapCtx.SourcePath, 0, lines) != 0 || WritePlaceSet(MapCtx.SourcePath, {}) != 0 ||
        OpenVectorSet(VectorIndexLists[0], 0) != 0 || OpenVectorSet(VectorIndexLists[4], 4) != 0 ||
        CreateObjectArray() != 0)
      return s;
    AddPoints(true);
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

// ---- the map window

fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The window's process: a program folder like the installed one (messages, error names and
// the map sets the build made beside the programs), the window started on a 1600 x 1200
// screen with the world and the points, then the first drawing redraw and `warm` more, each
// RedrawMap and the paint of the map area. Writes the area's size and the milliseconds.
int WindowChild(int warm, const std::string &out) {
  const fs::path prog = fs::temp_directory_path() / ("vx_mapwin_bench_" + std::to_string(::getpid()));
  fs::remove_all(prog);
  fs::create_directories(prog);
  std::error_code ec;
  for (const char *f : {"HSYSTEM.ERR", "VENDRIX2.MSG", "MMAP222.MSG", "mrvmap.ERR"}) fs::copy_file(ExeDir() / f, prog / f, ec);
  fs::copy(ExeDir() / "map", prog / "MAP", fs::copy_options::recursive, ec);
  int rc = 1;
  {
    MapStartEnv env;
    env.programFolder = prog.string() + "/";
    env.screenWidth = 1600;
    env.screenHeight = 1200;
    TAllMap win(nullptr, env);
    if (win.StartError() == 0) {
      MapCtx.ShowTopography = 0;
      MapCtx.Layer = {1, 0, 0, 0, 5, 6, 7, 8};
      AddPoints(false);
      SetWorldFrame(win.View());
      win.resize(1600, 1200);  // as large as the screen lets it be: 1141 x 1172
      win.show();
      for (int i = 0; i < 200 && !(win.windowHandle() && win.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
        ::usleep(5000);
      }
      std::ofstream f(out);
      f << win.width() << " " << win.height() << " " << win.MapArea()->width() << " " << win.MapArea()->height();
      // Wall and processor milliseconds (all threads) of one redraw.
      auto cpu = [] {
        struct rusage ru {};
        ::getrusage(RUSAGE_SELF, &ru);
        return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
      };
      auto redraw = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu();
        win.RedrawMap();
        win.MapArea()->repaint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return std::to_string(ms) + " " + std::to_string(cpu() - c0);
      };
      // The first calls of a started window only count, and the one after a resize only
      // clears its mark: the first redraw that draws is the first measured.
      std::string first;
      for (int i = 0; i < 6 && win.MapImage().isNull(); ++i) first = redraw();
      f << " " << first;
      for (int i = 0; i < warm; ++i) f << " " << redraw();
      rc = win.MapImage().isNull() ? 1 : 0;
    }
  }
  FreeObjectArray();
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  fs::remove_all(prog, ec);
  return rc;
}

// Runs the window's process: its size, its area's, and wall and processor milliseconds of
// each redraw; nothing when it failed.
std::vector<double> RunWindow(int warm) {
  const std::string out = Folder() + "/window.txt";
  fs::remove(out);
  std::string text;
  if (RunProgram({fs::read_symlink("/proc/self/exe").string(), "--map-window", std::to_string(warm), out}, text) != 0)
    return {};
  std::ifstream f(out);
  std::vector<double> v;
  for (double x; f >> x;) v.push_back(x);
  return v.size() == 2 * static_cast<size_t>(warm) + 6 ? v : std::vector<double>{};
}

void WindowCounters(benchmark::State &state, const std::vector<double> &v) {
  if (v.size() < 4) return;
  state.counters["window_w"] = v[0];
  state.counters["window_h"] = v[1];
  state.counters["area_w"] = v[2];
  state.counters["area_h"] = v[3];
}

// The first drawing redraw of a started window, one process per iteration.
void BM_MapWindowFirst(benchmark::State &state) {
  std::vector<double> v;
  double cpuTotal = 0;
  for (auto _ : state) {
    v = RunWindow(0);
    if (v.empty()) return state.SkipWithError("the map window did not start (the build's map sets need gmt)");
    state.SetIterationTime(v[4] / 1000.0);
    cpuTotal += v[5];
  }
  WindowCounters(state, v);
  state.counters["cpu_ms"] = cpuTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapWindowFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Redraws after the first one, ten to a window.
void BM_MapWindowWarm(benchmark::State &state) {
  std::vector<double> v;
  size_t next = 0;
  double cpuTotal = 0;
  for (auto _ : state) {
    if (next >= v.size()) {
      v = RunWindow(10);
      if (v.empty()) return state.SkipWithError("the map window did not start (the build's map sets need gmt)");
      next = 6;
    }
    state.SetIterationTime(v[next] / 1000.0);
    cpuTotal += v[next + 1];
    next += 2;
  }
  WindowCounters(state, v);
  state.counters["cpu_ms"] = cpuTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapWindowWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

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
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json");
  QApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--map-window") return WindowChild(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeObjectArray();
  for (RecordList &l : VectorIndexLists)
    if (IsListRegistered(l)) FreeRecordList(l);
  return 0;
}
