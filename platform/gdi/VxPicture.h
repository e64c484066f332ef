// Pictures: BMP read and written, JPEG read and written through libjpeg, GIF read through
// giflib. Every routine returns an error id (0 = success) and never crashes on a bad file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxgdi {

// Pixels top-down, one 0xAARRGGBB word each (alpha 0 = transparent, as GIF gives it).
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

enum class PictureKind { Unknown, Bmp, Jpeg, Gif };

// Error ids of the picture routines (unit 96).
enum : int32_t {
  kPicErrOpen = 96010101,        // the file cannot be opened or read
  kPicErrKind = 96010201,        // no BMP, JPEG or GIF
  kPicErrBmpDamaged = 96020101,  // truncated or inconsistent
  kPicErrBmpTooLarge = 96020201,
  kPicErrBmpKind = 96020301,     // a compression or depth this reader lacks
  kPicErrJpegDamaged = 96030101,
  kPicErrJpegTooLarge = 96030201,
  kPicErrGifDamaged = 96040101,
  kPicErrGifTooLarge = 96040201,
  kPicErrBmpWrite = 96050101,
  kPicErrBmpEmpty = 96050201,
  kPicErrJpegWrite = 96060101,
  kPicErrJpegEmpty = 96060201,
};

// Largest pixel buffer a decoder allocates, in bytes (4 a pixel); a picture beyond it is
// refused before anything is allocated.
extern size_t PictureMemoryLimit;

PictureKind SniffPicture(const uint8_t *data, size_t size);

int32_t DecodeBmp(const uint8_t *data, size_t size, Picture &out);
int32_t DecodeJpeg(const uint8_t *data, size_t size, Picture &out);
int32_t DecodeGif(const uint8_t *data, size_t size, Picture &out);
// By the content, whatever the file name says.
int32_t DecodePicture(const uint8_t *data, size_t size, Picture &out);
int32_t ReadPictureFile(const std::string &sysName, Picture &out);
// The bytes of a picture file: 0, kPicErrOpen (missing, unreadable, or no regular file: a
// pipe is refused at once, never waited on) or kPicErrBmpTooLarge (beyond the memory limit).
int32_t ReadPictureBytes(const std::string &sysName, std::vector<uint8_t> &data);

// The least size a caller needs of a picture, told the picture's own size; 0 keeps it whole.
using WantedSize = std::function<void(int32_t width, int32_t height, int32_t &minWidth, int32_t &minHeight)>;
// As DecodePicture, but a JPEG is decoded at the largest reduction by 2, 4 or 8 (libjpeg's
// scaled decoding) whose picture still covers what wanted asks; other kinds whole.
// fullWidth x fullHeight: the picture's own size.
int32_t DecodeJpegCovering(const uint8_t *data, size_t size, const WantedSize &wanted, Picture &out,
                           int32_t &fullWidth, int32_t &fullHeight);
int32_t DecodePictureCovering(const uint8_t *data, size_t size, const WantedSize &wanted, Picture &out,
                              int32_t &fullWidth, int32_t &fullHeight);
int32_t ReadPictureFileCovering(const std::string &sysName, const WantedSize &wanted, Picture &out,
                                int32_t &fullWidth, int32_t &fullHeight);
// A picture of fullWidth x fullHeight shrunk into a box of boxWidth x boxHeight keeping its
// aspect (never enlarged): the size a picture must cover to show in that box.
void FitInBox(int32_t fullWidth, int32_t fullHeight, int32_t boxWidth, int32_t boxHeight, int32_t &width,
              int32_t &height);

// 24-bit, bottom-up rows padded to 4 bytes, 96 dpi; alpha is dropped.
int32_t EncodeBmp(const Picture &pic, std::vector<uint8_t> &out);
// quality is kept within 1..100.
int32_t EncodeJpeg(const Picture &pic, int quality, std::vector<uint8_t> &out);
// The file is replaced whole: a failed write leaves the old file as it was.
int32_t WriteBmpFile(const Picture &pic, const std::string &sysName);
int32_t WriteJpegFile(const Picture &pic, int quality, const std::string &sysName);

}  // namespace vxgdi
