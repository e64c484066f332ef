// Resized JPEG copies and album thumbnails beside ImageMagick: a 6000 x 4000 JPEG halved
// (convert -resize 50%), and thumbnails of 150 pixels for a folder of 200 pictures of
// 1600 x 1200 (mogrify -thumbnail). Both sides read and write the same files; ImageMagick is
// given the size hint (-define jpeg:size) that lets libjpeg decode at a reduced scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/vx_bench_photo.h"
#include "platform/gdi/VxPicture.h"
#include "support/HWGraph.h"
#include "tests/support/HSstr1_test_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFolderSize = 200;

// The process id in the name keeps two runs at the same time apart. The static makes the folders
// once, on the first call.
fs::path WorkDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_graph_bench_" + std::to_string(::getpid()));
    fs::create_directories(d / "album");
    return d;
  }();
  return dir;
}


struct Files {
  std::string big;
  std::vector<std::string> album;
};

// The pictures are made on the first call, which the benchmarks place before their timed loops.
// Only four album pictures are encoded; the 200 files are copies taken in turn, so P0, P4 and P8
// have the same content.
const Files &Get() {
  static const Files files = [] {
    Files f;
    f.big = (WorkDir() / "BIG.JPG").string();
    vxgdi::WriteJpegFile(VxBenchPhoto(6000, 4000, 1), 90, f.big);
    std::vector<std::string> sources;
    for (unsigned k = 0; k < 4; ++k) {
      sources.push_back((WorkDir() / ("SRC" + std::to_string(k) + ".JPG")).string());
      vxgdi::WriteJpegFile(VxBenchPhoto(1600, 1200, 10 + k), 90, sources.back());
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

// The size hint 3000x2000 is exactly half of 6000 x 4000, so libjpeg can decode at half scale
// without falling below the target size. Quality 90 matches the value given to
// ResizePictureToJpeg.
void BM_ConvertResizeHalf(benchmark::State &state) {
  const Files &f = Get();
  const std::string target = (WorkDir() / "im_half.jpg").string();
  for (auto _ : state)
    if (Run({"/usr/bin/convert", "-define", "jpeg:size=3000x2000", f.big, "-resize", "50%", "-quality", "90", target}) !=
        0)
      state.SkipWithError("convert failed or missing");
}

void BM_CacheThumbnailFolder(benchmark::State &state) {
  const Files &f = Get();
  for (auto _ : state)
    for (const std::string &p : f.album) {
      // The call works on its own copy of the path, so the shared list still names the source
      // pictures in the next iteration and for mogrify.
      std::string name = p;
      if (CacheThumbnail(name, 255, 150) != kThumbWritten) state.SkipWithError("thumbnail failed");
    }
  // Counting pictures and not passes makes the reported rate pictures per second, the same unit as
  // for mogrify.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFolderSize);
}

// One mogrify process takes the whole folder, so its start is paid once per pass. Without -path it
// would overwrite the album pictures that the other benchmark reads.
void BM_MogrifyThumbnailFolder(benchmark::State &state) {
  const Files &f = Get();
  const fs::path out = WorkDir() / "im_thumbs";
  fs::create_directories(out);
  std::vector<std::string> args = {"/usr/bin/mogrify", "-path", out.string(), "-define", "jpeg:size=300x300",
                                   "-thumbnail", "150x150", "-quality", "100"};
  args.insert(args.end(), f.album.begin(), f.album.end());
  for (auto _ : state)
    if (Run(args) != 0) state.SkipWithError("mogrify failed or missing");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFolderSize);
}

// Wall time is needed for a fair comparison, as the ImageMagick programs run outside this process.
BENCHMARK(BM_ResizePictureToJpegHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertResizeHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheThumbnailFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MogrifyThumbnailFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
