// BMP reading and writing, format sniffing and the picture files.
// error ids: 96010101, 96010201, 96020101, 96020201, 96020301, 96050101, 96050201
#include "platform/gdi/VxPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/gdi/VxPictureIo.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"

namespace vxgdi {

// Limit in bytes, 512 MB at first, for the pixels of one picture at 4 bytes each. The picture
// readers below use it for the file size too.
size_t PictureMemoryLimit = size_t(1) << 29;

// The cap of 2^24 on each side keeps the product within 64 bits. At the initial limit 16384 by
// 8192 just fits, being exactly 2^29 bytes, while one more row does not.
bool PictureFits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= (int64_t(1) << 24) && h <= (int64_t(1) << 24) &&
         static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 <= PictureMemoryLimit;
}

bool AllocatePicture(Picture &pic, int32_t w, int32_t h) {
  try {
    // The size should have passed PictureFits: a negative side would turn into a huge size_t.
    // Pixels start as opaque black, and width and height are set after the memory is there, so a
    // failure leaves an empty picture.
    pic.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
  } catch (const std::bad_alloc &) {
    pic = Picture{};
    return false;
  }
  pic.width = w;
  pic.height = h;
  return true;
}

namespace {

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Writes low byte first into bytes that must already exist; the vector is not grown.
void Put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Value of a channel under a bit mask, scaled to 0..255.
uint32_t MaskedChannel(uint32_t v, uint32_t mask) {
  // Without this the loop below would look for a set bit for ever.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t m = mask >> shift;
  const uint32_t x = (v & mask) >> shift;
  // Rounded to the nearest value: 16 under a 5-bit mask gives (16 * 255 + 15) / 31 = 132, and 31
  // gives 255. The product needs 64 bits because a mask may be up to 32 bits wide.
  return m == 255 ? x : static_cast<uint32_t>((static_cast<uint64_t>(x) * 255 + m / 2) / m);
}

// Run-length coded 8- or 4-bit rows, bottom row first, into palette indices (row 0 at the
// top). Skipped pixels keep index 0. Writers may code a row to its padded length (ImageMagick
// does), so pixels past the width but within the row's stride are dropped. False when a run
// leaves the stride or the picture, or the stream is cut before its last row.
bool DecodeRle(const uint8_t *p, size_t n, uint32_t bpp, int64_t w, int64_t h, std::vector<uint8_t> &idx) {
  // Rows are padded to 32 bits, so a width of 5 gives 8 pixels at 8 bits and also 8 at 4 bits.
  const int64_t stride = (w * bpp + 31) / 32 * 32 / bpp;  // pixels a padded row holds
  int64_t x = 0, y = 0;  // y counts from the bottom
  size_t at = 0;
  auto put = [&](uint32_t v) {
    // The callers have checked y against the height, so x alone is tested here; it still advances
    // past the width to keep the position in the padded row right.
    if (x < w) idx[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    ++x;
  };
  while (n - at >= 2) {
    const uint32_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {  // a run of one value (two alternating nibbles at 4 bits)
      // Checked before the first pixel is stored. At 4 bits a count of 3 with value 0x12 gives 1,
      // 2, 1.
      if (y >= h || count > stride - x) return false;
      for (uint32_t i = 0; i < count; ++i) put(bpp == 8 ? value : (i % 2 ? value & 15 : value >> 4));
      continue;
    }
    if (value == 0) {  // end of row
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      // The end mark is accepted with rows still open; they keep index 0.
      return true;
    } else if (value == 2) {  // move right and up
      if (n - at < 2) return false;
      x += p[at], y += p[at + 1];
      at += 2;
      // y may equal the height here, because a move to just above the last row harms nothing by
      // itself. A run or literal that follows is refused by its own y >= h test.
      if (x > stride || y > h) return false;
    } else {  // literal pixels, padded to a 16-bit boundary
      // At 4 bits 5 literal pixels take 3 bytes, and the stream then skips a fourth to reach an
      // even length.
      const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      if (n - at < bytes || y >= h || value > stride - x) return false;
      for (uint32_t i = 0; i < value; ++i) {
        const uint32_t b = p[at + (bpp == 8 ? i : i / 2)];
        put(bpp == 8 ? b : (i % 2 ? b & 15 : b >> 4));
      }
      at += bytes + (bytes & 1);
      // The pad byte may lie past the end of the data. Going on would make n - at wrap around to a
      // huge number.
      if (at > n) return false;
    }
  }
  return y >= h;  // without an end mark only when every row was ended
}

}  // namespace

PictureKind SniffPicture(const uint8_t *data, size_t size) {
  // The size is tested before the bytes in each of these lines, so short or empty data ends as
  // Unknown.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureKind::Bmp;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureKind::Jpeg;
  if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && (data[4] == '7' || data[4] == '9') && data[5] == 'a')
    return PictureKind::Gif;
  return PictureKind::Unknown;
}

int32_t DecodeBmp(const uint8_t *data, size_t size, Picture &out) {
  out = Picture{};
  // 26 bytes are the file header and the shorter core header, so the reads up to offset 25 are
  // covered.
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return kPicErrBmpDamaged;
  const uint32_t bitsOffset = U32(data + 10);
  const uint32_t hdr = U32(data + 14);
  int64_t w, h;
  uint32_t bpp, compression = 0, colours = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t paletteEntry = 4;
  if (hdr == 12) {  // OS/2 core header
    w = U16(data + 18);
    // Read as signed, so a negative height marks rows stored from the top here as well.
    h = static_cast<int16_t>(U16(data + 20));
    bpp = U16(data + 24);
    paletteEntry = 3;
  } else if (hdr >= 40 && hdr <= 256 && size >= 14 + static_cast<size_t>(hdr)) {
    w = static_cast<int32_t>(U32(data + 18));
    h = static_cast<int32_t>(U32(data + 22));
    bpp = U16(data + 28);
    compression = U32(data + 30);
    colours = U32(data + 46);
    if (compression == 3 || compression == 6) {  // masks follow the 40 bytes (or end the longer header)
      if (size < 66) return kPicErrBmpDamaged;
      // Offset 54 is the end of a 40-byte header, and longer headers keep their masks at the same
      // place, so one read serves both.
      for (int i = 0; i < 3; ++i) masks[i] = U32(data + 54 + 4 * i);
      // The alpha mask, where the header holds one (or the masks are four), keeps the alpha.
      if ((hdr >= 56 || compression == 6) && size >= 70) masks[3] = U32(data + 66);
    }
  } else {
    return kPicErrBmpDamaged;
  }
  const bool topDown = h < 0;
  // The height is held in 64 bits, so even the least 32-bit value can be negated.
  if (topDown) h = -h;
  if (w <= 0 || h <= 0) return kPicErrBmpDamaged;
  const bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
  if (compression != 0 && !rle && !((compression == 3 || compression == 6) && (bpp == 16 || bpp == 32)))
    return kPicErrBmpKind;
  if (rle && topDown) return kPicErrBmpDamaged;  // coded rows run bottom up only
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return kPicErrBmpKind;
  if (compression == 0 && bpp == 16) {
    // Uncompressed 16-bit pixels are 5 bits a channel; from here on they share the mask path with
    // the files that bring their own masks.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (compression == 0 && bpp == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
  }
  if (w > (int64_t(1) << 24) || h > (int64_t(1) << 24)) return kPicErrBmpTooLarge;
  // Five pixels at 24 bits are 120 bits, rounded up to 128, so 16 bytes a row. The limit on the
  // sides just above keeps this and the product with the height in range.
  const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  // Plain rows must lie within the data before memory is taken for them. The offset is tested
  // first so that the subtraction cannot wrap; coded rows have no known length and are checked
  // while decoding.
  if (bitsOffset > size || (!rle && stride * static_cast<uint64_t>(h) > size - bitsOffset)) return kPicErrBmpDamaged;
  if (!PictureFits(w, h)) return kPicErrBmpTooLarge;

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const size_t n = colours == 0 || colours > (1u << bpp) ? (1u << bpp) : colours;
    const size_t at = 14 + hdr;
    // The palette has to end before the pixel data, and that offset was found to be within the
    // data, so the reads below are too.
    if (at + n * paletteEntry > bitsOffset) return kPicErrBmpDamaged;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t *p = data + at + i * paletteEntry;
      palette.push_back(0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]);
    }
  }
  if (!AllocatePicture(out, static_cast<int32_t>(w), static_cast<int32_t>(h))) return kPicErrBmpTooLarge;
  if (rle) {
    std::vector<uint8_t> idx;
    try {
      idx.assign(out.pixels.size(), 0);
    } catch (const std::bad_alloc &) {
      // The picture is emptied again on failure, so a caller does not get a black one along with
      // an error.
      out = Picture{};
      return kPicErrBmpTooLarge;
    }
    if (!DecodeRle(data + bitsOffset, size - bitsOffset, bpp, w, h, idx)) {
      out = Picture{};
      return kPicErrBmpDamaged;
    }
    // An index past a short palette becomes opaque black and does not read beyond the table; the
    // plain rows below do the same.
    for (size_t i = 0; i < idx.size(); ++i) out.pixels[i] = idx[i] < palette.size() ? palette[idx[i]] : 0xFF000000u;
    return 0;
  }
  for (int64_t y = 0; y < h; ++y) {
    // Rows are stored from the bottom up unless the height was negative: with a height of 10, row
    // 0 of the picture is stored row 9.
    const uint8_t *row = data + bitsOffset + stride * static_cast<uint64_t>(topDown ? y : h - 1 - y);
    uint32_t *dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int64_t x = 0; x < w; ++x) {
      uint32_t px = 0xFF000000u;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * bpp;
          // The leftmost pixel sits in the high bits. At 4 bits, x = 3 is bit 12, so byte 1 with
          // shift 0, the low nibble; x = 2 takes the high nibble of the same byte.
          const uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          px = idx < palette.size() ? palette[idx] : 0xFF000000u;
          break;
        }
        case 16:
        case 32: {
          const uint32_t v = bpp == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
          // Without an alpha mask the pixel is opaque, whatever its unused bits hold.
          const uint32_t alpha = masks[3] ? MaskedChannel(v, masks[3]) : 255;
          px = alpha << 24 | MaskedChannel(v, masks[0]) << 16 | MaskedChannel(v, masks[1]) << 8 |
               MaskedChannel(v, masks[2]);
          break;
        }
        default:
          px = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
      }
      dst[x] = px;
    }
  }
  return 0;
}

int32_t EncodeBmp(const Picture &pic, std::vector<uint8_t> &out) {
  out.clear();
  // The pixel count must match the sides, because the loops below trust width and height for their
  // reads.
  if (pic.Empty() || pic.pixels.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height))
    return kPicErrBmpEmpty;
  // A width of 5 gives 15 bytes, rounded up to 16.
  const size_t stride = (static_cast<size_t>(pic.width) * 3 + 3) & ~size_t(3);
  const size_t imageSize = stride * static_cast<size_t>(pic.height);
  // The file size goes into a 32-bit field, so larger pictures are refused.
  if (imageSize + 54 > 0xFFFFFFFFu) return kPicErrBmpWrite;
  try {
    // The zero fill also supplies the header fields not set below, such as compression 0 and no
    // palette, and the padding at the end of the rows.
    out.assign(54 + imageSize, 0);
  } catch (const std::bad_alloc &) {
    return kPicErrBmpWrite;
  }
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<uint32_t>(pic.width));
  Put32(out, 22, static_cast<uint32_t>(pic.height));
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 34, static_cast<uint32_t>(imageSize));
  Put32(out, 38, 3780);  // 96 dpi in pixels a metre
  Put32(out, 42, 3780);
  for (int32_t y = 0; y < pic.height; ++y) {
    uint8_t *row = out.data() + 54 + stride * static_cast<size_t>(pic.height - 1 - y);
    for (int32_t x = 0; x < pic.width; ++x) {
      const uint32_t px = pic.At(x, y);
      // Stored as blue, green, red; alpha is dropped.
      row[3 * x] = static_cast<uint8_t>(px);
      row[3 * x + 1] = static_cast<uint8_t>(px >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(px >> 16);
    }
  }
  return 0;
}

// The leading bytes decide the format, so a file with the wrong extension still decodes.
int32_t DecodePicture(const uint8_t *data, size_t size, Picture &out) {
  switch (SniffPicture(data, size)) {
    case PictureKind::Bmp: return DecodeBmp(data, size, out);
    case PictureKind::Jpeg: return DecodeJpeg(data, size, out);
    case PictureKind::Gif: return DecodeGif(data, size, out);
    default: out = Picture{}; return kPicErrKind;
  }
}

int32_t DecodePictureCovering(const uint8_t *data, size_t size, const WantedSize &wanted, Picture &out,
                              int32_t &fullWidth, int32_t &fullHeight) {
  // JPEG has a decoder that takes the wanted size into account. The other kinds are decoded whole,
  // so the full size is that of the result.
  if (SniffPicture(data, size) == PictureKind::Jpeg)
    return DecodeJpegCovering(data, size, wanted, out, fullWidth, fullHeight);
  const int32_t r = DecodePicture(data, size, out);
  fullWidth = out.width;
  fullHeight = out.height;
  return r;
}

void FitInBox(int32_t fullWidth, int32_t fullHeight, int32_t boxWidth, int32_t boxHeight, int32_t &width,
              int32_t &height) {
  width = fullWidth;
  height = fullHeight;
  // Without a usable box or picture the full size is handed back unchanged.
  if (fullWidth <= 0 || fullHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  // The 1.0 in the list prevents enlarging. A picture of 400 by 300 in a box of 200 by 200 gets k
  // = 0.5 and becomes 200 by 150.
  const double k = std::min({1.0, static_cast<double>(boxWidth) / fullWidth, static_cast<double>(boxHeight) / fullHeight});
  width = std::max(1, static_cast<int32_t>(std::ceil(fullWidth * k)));
  height = std::max(1, static_cast<int32_t>(std::ceil(fullHeight * k)));
}

int32_t ReadWholeFile(const std::string &sysName, std::vector<uint8_t> &data, size_t limit) {
  data.clear();
  OsFile f;
  int64_t size = 0;
  if (f.Open(sysName, kOsRead) != 0 || f.Size(size) != 0 || size < 0) return 1;
  // Tested before memory is taken. The code 2 is kept apart from 1 so that callers can tell a file
  // that is too large from one that cannot be read.
  if (static_cast<uint64_t>(size) > limit) return 2;
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  size_t got = 0;
  // Fewer bytes than the size promised count as a failure, and the partly filled buffer is
  // cleared.
  if (f.Read(data.data(), data.size(), got) != 0 || got != data.size()) {
    data.clear();
    return 1;
  }
  return 0;
}

int32_t ReadPictureBytes(const std::string &sysName, std::vector<uint8_t> &data) {
  if (int32_t e = ReadWholeFile(sysName, data, PictureMemoryLimit)) return e == 2 ? kPicErrBmpTooLarge : kPicErrOpen;
  return 0;
}

int32_t ReadPictureFile(const std::string &sysName, Picture &out) {
  out = Picture{};
  std::vector<uint8_t> data;
  if (int32_t e = ReadPictureBytes(sysName, data)) return e;
  return DecodePicture(data.data(), data.size(), out);
}

int32_t ReadPictureFileCovering(const std::string &sysName, const WantedSize &wanted, Picture &out,
                                int32_t &fullWidth, int32_t &fullHeight) {
  out = Picture{};
  // Zeroed before reading, so a file that cannot be read does not leave old sizes with the caller.
  fullWidth = fullHeight = 0;
  std::vector<uint8_t> data;
  if (int32_t e = ReadWholeFile(sysName, data, PictureMemoryLimit)) return e == 2 ? kPicErrBmpTooLarge : kPicErrOpen;
  return DecodePictureCovering(data.data(), data.size(), wanted, out, fullWidth, fullHeight);
}

// The bytes go to a temporary file beside the target, which then takes the target's place. Until
// that last step an existing file keeps its contents.
int32_t WriteWholeFile(const std::vector<uint8_t> &bytes, const std::string &sysName) {
  OsFile tmp;
  if (tmp.CreateTempBeside(sysName) != 0) return 1;
  size_t put = 0;
  const std::string native = tmp.NativePath();
  // The steps run in this order and stop at the first failure: the data must be complete, synced
  // and closed before the replace.
  if (tmp.Write(bytes.data(), bytes.size(), put) != 0 || put != bytes.size() || tmp.Sync() != 0 ||
      tmp.Close() != 0 || OsReplaceWith(native, sysName) != 0) {
    // The failure may have come before the Close in the chain, so the file is closed here before
    // it is removed.
    tmp.Close();
    OsSysUnlink(native.c_str());
    return 1;
  }
  return 0;
}

int32_t WriteBmpFile(const Picture &pic, const std::string &sysName) {
  std::vector<uint8_t> bytes;
  // A picture that cannot be encoded returns its own error and leaves an existing file as it was.
  if (int32_t e = EncodeBmp(pic, bytes)) return e;
  return WriteWholeFile(bytes, sysName) ? kPicErrBmpWrite : 0;
}

int32_t WriteJpegFile(const Picture &pic, int quality, const std::string &sysName) {
  std::vector<uint8_t> bytes;
  if (int32_t e = EncodeJpeg(pic, quality, bytes)) return e;
  return WriteWholeFile(bytes, sysName) ? kPicErrJpegWrite : 0;
}

}  // namespace vxgdi
