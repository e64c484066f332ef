// Fuzz target for the metafile reader (WMF, placeable or plain, and EMF). Whatever the
// bytes: an error leaves an empty page; a page read is played into a rectangle without
// drawing outside it, and written again it reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/VxMetafile.h"

// Named apart so that it shares a test program with the picture target.
inline int MetafileFuzzOne(const uint8_t *data, size_t size) {
  using namespace vxgdi;
  const size_t keep = PictureMemoryLimit;
  PictureMemoryLimit = size_t(16) << 20;  // lying headers must not make a slow run
  Page page;
  const int32_t r = ReadMetafile(data, size, page);
  if (r != 0 && !page.records.empty()) std::abort();
  if (r == 0) {
    if (page.width <= 0 || page.height <= 0) std::abort();
    Page host{1000, 1000, 0, 0, {}};
    Canvas c(host);
    if (PlayMetafile(data, size, c, {100, 100, 300, 200}) != 0) std::abort();
    for (const Record &rec : host.records)
      if (const auto *clip = std::get_if<RecClipRect>(&rec))
        if (clip->r.left < 100 || clip->r.top < 100 || clip->r.right > 300 || clip->r.bottom > 200) std::abort();
    std::vector<uint8_t> emf;
    Page back;
    if (EncodeEmf(page, emf) != 0 || ReadMetafile(emf.data(), emf.size(), back) != 0) std::abort();
  }
  PictureMemoryLimit = keep;
  return 0;
}

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return MetafileFuzzOne(data, size); }
#endif
