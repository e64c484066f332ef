// Resized JPEG copies and album thumbnails beside ImageMagick: a 6000 x 4000 JPEG halved
// (convert -resize 50%), and thumbnails of 150 pixels for a folder of 200 pictures of
// 1600 x 1200 (mogrify -thumbnail). Both sides read and write the same files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/VxPicture.h"
#include "support/HWGraph.h"
#include "tests/support/HSstr1_test_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFolderSize = 200;

fs::path WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_graph_bench_" + std::to_string(::getpid()));
    fs::create_directories(d / "album");
    return d;
  }();
  return dir;
}

// Something like a photograph for the coder: soft shapes and grain.
vxgdi::Picture Photo(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  vxgdi::Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int grain = static_cast<int>(rng() % 24);
      const uint32_t r = static_cast<uint32_t>((x * 200 / w + grain + (y / 97 % 2) * 30) & 255);
      const uint32_t g = static_cast<uint32_t>((y * 180 / h + grain + (x / 131 % 3) * 20) & 255);
      const uint32_t b = static_cast<uint32_t>(((x + y) * 150 / (w + h) + grain) & 255);
      p.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return p;
}

struct Files {
  std::string big;
  std::vector<std::string> album;
};

const Files &Get() {
  static const Files files = [] {
    Files f;
    f.big = (WorkDir() / "BIG.JPG").string();
    vxgdi::WriteJpegFile(Photo(6000, 4000, 1), 90, f.big);
    std::vector<std::string> sources;
    for (unsigned k = 0; k < 4; ++k) {
      sources.push_back((WorkDir() / ("SRC" + std::to_string(k) + ".JPG")).string());
      vxgdi::WriteJpegFile(Photo(1600, 1200, 10 + k), 90, sources.back());
    }
    for (int i = 0; i < kFolderSize; ++i) {
      f.album.push_back((WorkDir() / "album" / ("P" + std::to_string(i) + ".JPG")).string());
      fs::copy_file(sources[i % 4], f.album.back(), fs::copy_options::overwrite_existing);
    }
    return f;
  }();
  return files;
}

int Run(const std::vector<std::string> &argv) {
  std::string out;
  return RunProgram(argv, out);
}

void BM_ResizePictureToJpegHalf(benchmark::State &state) {
  const Files &f = Get();
  const std::string target = (WorkDir() / "HALF.JPG").string();
  for (auto _ : state)
    if (ResizePictureToJpeg(f.big, target, 0, 0, 50, 90) != kResizeWritten) state.SkipWithError("resize failed");
}

void BM_ConvertResizeHalf(benchmark::State &state) {
  const Files &f = Get();
  const std::string target = (WorkDir() / "im_half.jpg").string();
  for (auto _ : state)
    if (Run({"/usr/bin/convert", f.big, "-resize", "50%", "-quality", "90", target}) != 0)
      state.SkipWithError("convert failed or missing");
}

void BM_CacheThumbnailFolder(benchmark::State &state) {
  const Files &f = Get();
  for (auto _ : state)
    for (const std::string &p : f.album) {
      std::string name = p;
      if (CacheThumbnail(name, 255, 150) != kThumbWritten) state.SkipWithError("thumbnail failed");
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFolderSize);
}

void BM_MogrifyThumbnailFolder(benchmark::State &state) {
  const Files &f = Get();
  const fs::path out = WorkDir() / "im_thumbs";
  fs::create_directories(out);
  std::vector<std::string> args = {"/usr/bin/mogrify", "-path", out.string(), "-thumbnail", "150x150",
                                   "-quality", "100"};
  args.insert(args.end(), f.album.begin(), f.album.end());
  for (auto _ : state)
    if (Run(args) != 0) state.SkipWithError("mogrify failed or missing");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFolderSize);
}

BENCHMARK(BM_ResizePictureToJpegHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertResizeHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheThumbnailFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MogrifyThumbnailFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
