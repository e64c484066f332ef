// Fuzz target for the picture entry points of the image box and the copies: the bytes as a
// BMP, JPEG or GIF file (chosen by the input's length) loaded for an image box, shown in a
// box without a window, made into a thumbnail and resized. None may crash; a refused file
// leaves the box empty and writes no copy.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/VxPicture.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"

namespace graph_fuzz {

// With a size label, so that its text is made too.
class NoWindow : public HeldPictureView {
 public:
  bool HasSizeLabel() const override { return true; }
};

inline std::string Folder() {
  const char *t = std::getenv("TMPDIR");
  std::string dir = std::string(t && *t ? t : "/tmp") + "/vx_graph_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

inline int Run(const uint8_t *data, size_t size) {
  static const std::string dir = Folder();
  static const char *const kNames[] = {"P.BMP", "P.JPG", "P.GIF"};
  const std::string name = dir + "/" + kNames[size % 3];
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  const size_t keepLimit = vxgdi::PictureMemoryLimit;
  vxgdi::PictureMemoryLimit = size_t(16) << 20;  // lying headers must not make a slow run

  ShownPicture pic;
  const int32_t r = LoadShownPicture(name, static_cast<int64_t>(size), pic);
  if ((r == 0) != !pic.Empty() || (r == 0 && (pic.width <= 0 || pic.height <= 0))) std::abort();

  NoWindow view;
  LastPictureFile.clear();
  const bool shown = ShowPictureWith(view, 64, 64, name, nullptr, "", 96);
  if (shown && view.held.Empty()) std::abort();
  if (!shown && size > 100 && r == 0) std::abort();

  std::string thumb = name;
  const uint8_t t = CacheThumbnail(thumb, 255, -95);  // a margin of 5 pixels: small seeds are scaled
  if (t == kThumbWritten) {
    vxgdi::Picture back;
    if (vxgdi::ReadPictureFile(thumb, back) != 0) std::abort();
    std::filesystem::remove(thumb);
  }
  const uint8_t z = ResizePictureToJpeg(name, dir + "/R.JPG", 0, 0, 50, 90);
  if (z == kResizeWritten) std::filesystem::remove(dir + "/R.JPG");
  vxgdi::PictureMemoryLimit = keepLimit;
  return 0;
}

}  // namespace graph_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return graph_fuzz::Run(data, size); }
#endif
