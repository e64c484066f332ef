// Fuzz target for the picture decoders (BMP, JPEG through libjpeg, GIF through giflib).
// Whatever the bytes, a decoder returns 0 with a whole picture or an error id with an
// empty one; a decoded picture survives a BMP round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/VxPicture.h"

namespace picture_fuzz {

inline void Check(int32_t r, const vxgdi::Picture &p) {
  if (r != 0) {
    if (!p.pixels.empty() || p.width != 0 || p.height != 0) std::abort();
    return;
  }
  if (p.width <= 0 || p.height <= 0 || p.pixels.size() != static_cast<size_t>(p.width) * p.height) std::abort();
}

}  // namespace picture_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vxgdi;
  const size_t keep = PictureMemoryLimit;
  PictureMemoryLimit = size_t(16) << 20;  // lying headers must not make a slow run
  Picture p;
  picture_fuzz::Check(DecodeBmp(data, size, p), p);
  picture_fuzz::Check(DecodeJpeg(data, size, p), p);
  picture_fuzz::Check(DecodeGif(data, size, p), p);
  const int32_t r = DecodePicture(data, size, p);
  picture_fuzz::Check(r, p);
  if (r == 0) {
    std::vector<uint8_t> bmp;
    Picture back;
    if (EncodeBmp(p, bmp) != 0 || DecodeBmp(bmp.data(), bmp.size(), back) != 0) std::abort();
    for (size_t i = 0; i < p.pixels.size(); ++i)
      if ((p.pixels[i] | 0xFF000000u) != back.pixels[i]) std::abort();
  }
  PictureMemoryLimit = keep;
  return 0;
}
