// JPEG through libjpeg. libjpeg reports a fatal error by calling error_exit, which must
// not return; ours jumps back with longjmp. Every setjmp lives in a small function whose
// frame holds nothing with a destructor, and it calls only libjpeg between setjmp and the
// jump, so the jump never crosses a C++ frame. Buffers are made by the callers.
// error ids: 96030101, 96030201, 96060101, 96060201
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdi/VxPicture.h"
#include "platform/gdi/VxPictureIo.h"

namespace vxgdi {

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool endOfData;
};

extern "C" void JpegErrorExit(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegError *>(c->err)->jump, 1);
}

// Warnings are not printed; a stream that ends early counts as damaged.
extern "C" void JpegEmitMessage(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError *>(c->err)->endOfData = true;
}

extern "C" void JpegOutputMessage(j_common_ptr) {}

void InitError(JpegError &e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = JpegErrorExit;
  e.pub.emit_message = JpegEmitMessage;
  e.pub.output_message = JpegOutputMessage;
  e.endOfData = false;
}

bool StartDecompress(jpeg_decompress_struct *ci, JpegError *e, const uint8_t *data, size_t size) {
  if (setjmp(e->jump)) return false;
  jpeg_create_decompress(ci);
  ci->mem->max_memory_to_use = static_cast<long>(PictureMemoryLimit);
  jpeg_mem_src(ci, data, static_cast<unsigned long>(size));
  jpeg_read_header(ci, TRUE);
  if (ci->jpeg_color_space == JCS_CMYK || ci->jpeg_color_space == JCS_YCCK)
    ci->out_color_space = JCS_CMYK;
  else
    ci->out_color_space = JCS_RGB;
  return true;
}

// The largest reduction by 8, 4 or 2 whose picture still covers minWidth x minHeight, else
// the whole size. libjpeg then leaves out the finer coefficients of every block: a fraction
// of the work, and each pixel the average of the area it stands for.
bool ChooseScale(jpeg_decompress_struct *ci, JpegError *e, int32_t minWidth, int32_t minHeight) {
  if (setjmp(e->jump)) return false;
  for (unsigned denom : {8u, 4u, 2u, 1u}) {
    ci->scale_num = 1;
    ci->scale_denom = denom;
    jpeg_calc_output_dimensions(ci);
    if (denom == 1 || (static_cast<int64_t>(ci->output_width) >= minWidth &&
                       static_cast<int64_t>(ci->output_height) >= minHeight))
      break;
  }
  return true;
}

bool ReadRows(jpeg_decompress_struct *ci, JpegError *e, uint32_t *pixels, uint8_t *row) {
  if (setjmp(e->jump)) return false;
  jpeg_start_decompress(ci);
  const bool cmyk = ci->out_color_space == JCS_CMYK;
  const bool inverted = cmyk && ci->saw_Adobe_marker;
  while (ci->output_scanline < ci->output_height) {
    JSAMPROW r = row;
    uint32_t *dst = pixels + static_cast<size_t>(ci->output_scanline) * ci->output_width;
    if (jpeg_read_scanlines(ci, &r, 1) != 1) return false;
    for (JDIMENSION x = 0; x < ci->output_width; ++x) {
      uint32_t red, green, blue;
      if (cmyk) {
        uint32_t c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        red = c * k / 255, green = m * k / 255, blue = y * k / 255;
      } else {
        red = row[3 * x], green = row[3 * x + 1], blue = row[3 * x + 2];
      }
      dst[x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  jpeg_finish_decompress(ci);
  return true;
}

bool Compress(jpeg_compress_struct *ci, JpegError *e, const Picture *pic, int quality, uint8_t *row,
              unsigned char **buf, unsigned long *len) {
  if (setjmp(e->jump)) return false;
  jpeg_create_compress(ci);
  jpeg_mem_dest(ci, buf, len);
  ci->image_width = static_cast<JDIMENSION>(pic->width);
  ci->image_height = static_cast<JDIMENSION>(pic->height);
  ci->input_components = 3;
  ci->in_color_space = JCS_RGB;
  jpeg_set_defaults(ci);
  jpeg_set_quality(ci, quality, TRUE);
  ci->density_unit = 1;  // 96 dpi, as the BMP files say
  ci->X_density = ci->Y_density = 96;
  jpeg_start_compress(ci, TRUE);
  while (ci->next_scanline < ci->image_height) {
    const uint32_t *src = pic->pixels.data() + static_cast<size_t>(ci->next_scanline) * pic->width;
    for (int32_t x = 0; x < pic->width; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(src[x]);
    }
    JSAMPROW r = row;
    jpeg_write_scanlines(ci, &r, 1);
  }
  jpeg_finish_compress(ci);
  return true;
}

}  // namespace

int32_t DecodeJpegCovering(const uint8_t *data, size_t size, const WantedSize &wanted, Picture &out,
                           int32_t &fullWidth, int32_t &fullHeight) {
  out = Picture{};
  fullWidth = fullHeight = 0;
  if (size < 4) return kPicErrJpegDamaged;
  jpeg_decompress_struct ci{};
  JpegError err;
  InitError(err);
  ci.err = &err.pub;
  int32_t result = 0;
  std::vector<uint8_t> row;
  int32_t minWidth = 0, minHeight = 0;
  if (!StartDecompress(&ci, &err, data, size)) {
    result = kPicErrJpegDamaged;
  } else {
    fullWidth = static_cast<int32_t>(ci.image_width);
    fullHeight = static_cast<int32_t>(ci.image_height);
    // A reduced picture is asked for only when the whole one would fit the limits: what is
    // refused stays the same.
    if (wanted && PictureFits(ci.image_width, ci.image_height)) wanted(fullWidth, fullHeight, minWidth, minHeight);
    if (!wanted || minWidth <= 0 || minHeight <= 0) minWidth = minHeight = INT32_MAX;
    if (!ChooseScale(&ci, &err, minWidth, minHeight)) result = kPicErrJpegDamaged;
  }
  if (!result && !PictureFits(ci.output_width, ci.output_height)) {
    result = kPicErrJpegTooLarge;
  } else if (!result) {
    try {
      row.resize(static_cast<size_t>(ci.output_width) * 4);
    } catch (const std::bad_alloc &) {
      result = kPicErrJpegTooLarge;
    }
    if (!result && !AllocatePicture(out, static_cast<int32_t>(ci.output_width), static_cast<int32_t>(ci.output_height)))
      result = kPicErrJpegTooLarge;
    if (!result && (!ReadRows(&ci, &err, out.pixels.data(), row.data()) || err.endOfData))
      result = kPicErrJpegDamaged;
  }
  jpeg_destroy_decompress(&ci);
  if (result) out = Picture{};
  return result;
}

int32_t DecodeJpeg(const uint8_t *data, size_t size, Picture &out) {
  int32_t w = 0, h = 0;
  return DecodeJpegCovering(data, size, nullptr, out, w, h);
}

int32_t EncodeJpeg(const Picture &pic, int quality, std::vector<uint8_t> &out) {
  out.clear();
  if (pic.Empty() || pic.pixels.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) ||
      pic.width > 65500 || pic.height > 65500)
    return kPicErrJpegEmpty;
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  std::vector<uint8_t> row;
  try {
    row.resize(static_cast<size_t>(pic.width) * 3);
  } catch (const std::bad_alloc &) {
    return kPicErrJpegWrite;
  }
  jpeg_compress_struct ci{};
  JpegError err;
  InitError(err);
  ci.err = &err.pub;
  unsigned char *buf = nullptr;
  unsigned long len = 0;
  const bool ok = Compress(&ci, &err, &pic, quality, row.data(), &buf, &len);
  jpeg_destroy_compress(&ci);
  int32_t result = ok ? 0 : kPicErrJpegWrite;
  if (ok) {
    try {
      out.assign(buf, buf + len);
    } catch (const std::bad_alloc &) {
      result = kPicErrJpegWrite;
    }
  }
  std::free(buf);
  return result;
}

}  // namespace vxgdi
