// The image album of 60 JPEGs of 4000 x 3000 with its thumbnail cache on (limit 1 KB,
// target 150): built with the cache emptied before each run (cold: every thumbnail made)
// and with the cache filled (warm), beside ImageMagick making the same 60 thumbnails
// (convert -define jpeg:size=300x300 -thumbnail 150x150, one run per picture, as a script
// would: the size hint is ImageMagick's documented way to thumbnails, letting libjpeg decode
// at a reduced scale).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands/HDSettings.h"
#include "forms/win/HWAlbum3.h"
#include "bench/vx_bench_photo.h"
#include "platform/gdi/VxPicture.h"
#include "support/HSReg1.h"
#include "support/HSstr1.h"
#include "tests/support/HSstr1_test_run.h"  // runs a program from an argument list

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 60;

fs::path Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_album_bench_" + std::to_string(::getpid()));
    fs::create_directories(d / "im");
    return d;
  }();
  return dir;
}


const std::vector<std::string> &Pictures() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> sources, out;
    for (unsigned k = 0; k < 3; ++k) {
      sources.push_back((Dir() / ("SRC" + std::to_string(k) + ".jpeg")).string());
      vxgdi::WriteJpegFile(VxBenchPhoto(4000, 3000, 20 + k), 90, sources.back());
    }
    for (int i = 0; i < kPictures; ++i) {
      out.push_back((Dir() / ("P" + std::to_string(i) + ".JPG")).string());
      fs::copy_file(sources[static_cast<size_t>(i) % sources.size()], out.back(), fs::copy_options::overwrite_existing);
    }
    // The open base's entries: the cache on, pictures above 1 KB get a copy of 150 pixels.
    CreateRegistry();
    const std::string key = "VENDRIX.APP.VOSCA." + UpperCopy(AlbumBaseFolder()) + ".PROGRAM.IMGCACHE.";
    PutRegistryInt(key + "ACTIVE", 1);
    PutRegistryInt(key + "LIMIT", 1);
    PutRegistryInt(key + "TARGETSIZE", 150);
    return out;
  }();
  return files;
}

bool BuildAlbum() {
  TAlbum album(nullptr);
  for (const std::string &f : Pictures()) AddAlbumImage(&album, f, "");
  return album.Build() && album.Cache().state == 1;
}

void BM_AlbumColdCache(benchmark::State &state) {
  Pictures();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Dir() / "imgcache");
    state.ResumeTiming();
    if (!BuildAlbum()) state.SkipWithError("album failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPictures);
}

void BM_AlbumWarmCache(benchmark::State &state) {
  Pictures();
  BuildAlbum();
  for (auto _ : state)
    if (!BuildAlbum()) state.SkipWithError("album failed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPictures);
}

void BM_ConvertThumbnails(benchmark::State &state) {
  const std::vector<std::string> &files = Pictures();
  for (auto _ : state)
    for (size_t i = 0; i < files.size(); ++i) {
      std::string out;
      const std::string target = (Dir() / "im" / ("T" + std::to_string(i) + ".jpg")).string();
      if (RunProgram({"/usr/bin/convert", "-define", "jpeg:size=300x300", files[i], "-thumbnail", "150x150", target},
                     out) != 0) {
        state.SkipWithError("convert failed or missing");
        break;
      }
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPictures);
}

}  // namespace

// ImageMagick first and last, so that a change of load during the run shows.
BENCHMARK(BM_ConvertThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AlbumColdCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AlbumWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) {
    const std::string cfg = std::string("offscreen:configfile=") + VX_SCREEN_CONFIG_DIR + "/screen-1600x1200.json";
    setenv("QT_QPA_PLATFORM", cfg.c_str(), 1);
  }
  QApplication app(argc, argv);
  AlbumMemory = 512;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeRegistry();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
