// GIF through giflib: the first image of the file, on the logical screen, with its
// transparent colour index (graphics control extension) as alpha 0. Sizes are checked
// before anything is allocated, so a lying header is refused instead of eating memory.
// error ids: 96040101, 96040201
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>

#include "platform/gdi/VxPicture.h"
#include "platform/gdi/VxPictureIo.h"

namespace vxgdi {

namespace {

// The unread bytes are [pos, size). ReadGifBytes keeps pos at or below size, so its subtraction
// cannot wrap. The struct must outlive the giflib handle, which holds a pointer to it.
struct GifSource {
  const uint8_t *data;
  size_t size, pos;
};

// giflib pulls its input through this callback and learns of the end of the data from a short
// count. With 5 bytes left and n = 8, 5 are copied and returned; the next call returns 0.
int ReadGifBytes(GifFileType *gif, GifByteType *buf, int n) {
  auto *s = static_cast<GifSource *>(gif->UserData);
  const size_t left = s->size - s->pos;
  const size_t take = n < 0 ? 0 : (static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left);
  std::memcpy(buf, s->data + s->pos, take);
  s->pos += take;
  return static_cast<int>(take);
}

struct GifCloser {
  GifFileType *gif;
  ~GifCloser() {
    int e = 0;
    if (gif) DGifCloseFile(gif, &e);
  }
};

int32_t DecodeFirstImage(GifFileType *gif, Picture &out) {
  if (!PictureFits(gif->SWidth, gif->SHeight)) return gif->SWidth > 0 && gif->SHeight > 0 ? kPicErrGifTooLarge : kPicErrGifDamaged;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kPicErrGifDamaged;
    if (type == TERMINATE_RECORD_TYPE) return kPicErrGifDamaged;  // no image at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return kPicErrGifDamaged;
      // ext[0] is the block's length, bit 0 of ext[1] says that a transparent colour is given, and
      // ext[4] is its index. A block shorter than 4 has no index byte to read.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // The remaining sub-blocks must be read off, or the next record type would be taken from the
      // middle of this extension.
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return kPicErrGifDamaged;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return kPicErrGifDamaged;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return kPicErrGifDamaged;
    const GifImageDesc &d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || !PictureFits(d.Width, d.Height)) return kPicErrGifDamaged;
    // The image's own colour table goes before the screen's.
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return kPicErrGifDamaged;
    std::vector<GifPixelType> line;
    try {
      // One row of the frame, not of the screen: DGifGetLine writes d.Width indices even where the
      // frame overhangs the screen.
      line.resize(static_cast<size_t>(d.Width));
    } catch (const std::bad_alloc &) {
      return kPicErrGifTooLarge;
    }
    if (!AllocatePicture(out, gif->SWidth, gif->SHeight)) return kPicErrGifTooLarge;
    // Screen outside the frame: clear under a transparent colour, else the screen's background.
    uint32_t background = transparent >= 0 ? 0u : 0xFFFFFFFFu;
    const ColorMapObject *screen = gif->SColorMap;
    if (transparent < 0 && screen && screen->Colors && gif->SBackGroundColor >= 0 &&
        gif->SBackGroundColor < screen->ColorCount) {
      const GifColorType &c = screen->Colors[gif->SBackGroundColor];
      background = 0xFF000000u | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
    }
    std::fill(out.pixels.begin(), out.pixels.end(), background);
    // Interlaced images come in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    // An interlaced frame 10 rows high arrives as rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
    // 9.
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return kPicErrGifDamaged;
        const int sy = d.Top + y;
        // Skipped only after the row was read, because the compressed rows follow one another and
        // none can be jumped over.
        if (sy < 0 || sy >= gif->SHeight) continue;
        uint32_t *dst = out.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(gif->SWidth);
        for (int x = 0; x < d.Width; ++x) {
          const int sx = d.Left + x;
          if (sx < 0 || sx >= gif->SWidth) continue;
          // An index past the colour table leaves the background in place.
          const int idx = line[x];
          if (idx == transparent) {
            dst[sx] = 0;
          } else if (idx < map->ColorCount) {
            const GifColorType &c = map->Colors[idx];
            dst[sx] = 0xFF000000u | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
          }
        }
      }
    }
    return 0;
  }
}

}  // namespace

int32_t DecodeGif(const uint8_t *data, size_t size, Picture &out) {
  out = Picture{};
  GifSource src{data, size, 0};
  int error = 0;
  // Declared after src, so it is destroyed first and giflib is closed while its source still
  // exists.
  GifCloser closer{DGifOpen(&src, ReadGifBytes, &error)};
  if (!closer.gif) return kPicErrGifDamaged;
  const int32_t r = DecodeFirstImage(closer.gif, out);
  // A failure halfway through the rows leaves a partly filled picture, which is dropped here.
  if (r) out = Picture{};
  return r;
}

}  // namespace vxgdi
