// Pages written as placeable WMF and as EMF files, and metafiles of any program read back
// into a page or played into a canvas. Byte by byte, little-endian, never a struct dump.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxGdi.h"

namespace vxgdi {

// Error ids of the metafile routines (unit 96).
enum : int32_t {
  kMetaErrOpen = 96080101,      // the file cannot be opened or read
  kMetaErrKind = 96080201,      // neither WMF nor EMF
  kMetaErrDamaged = 96080301,   // a record size, count, index or picture past its bounds
  kMetaErrEmptyBox = 96080401,  // the picture's box is 0 wide or high
  kMetaErrWrite = 96090101,     // the file cannot be written
  kMetaErrEmpty = 96090201,     // the page has no extent
};

// The placeable header's box is the physical size in 0.1 mm at 254 units per inch, so
// every paper up to A0 fits its 16 bits; the window is the page's extent. A physical size
// of 0 takes the extent at 0.1 mm a unit. Coordinates beyond 16 bits are clamped.
int32_t EncodePlaceableWmf(const Page &page, std::vector<uint8_t> &out);
// Frame = the physical size in 0.01 mm; the reference device has 10 units a millimetre.
int32_t EncodeEmf(const Page &page, std::vector<uint8_t> &out);
// The file is replaced whole: a failed write leaves the old file as it was.
int32_t WritePlaceableWmf(const Page &page, const std::string &sysName);
int32_t WriteEmf(const Page &page, const std::string &sysName);

enum class MetafileKind { Unknown, PlaceableWmf, Wmf, Emf };
MetafileKind SniffMetafile(const uint8_t *data, size_t size);

// The metafile as a page in its own units: a WMF's window (or placeable box), an EMF's
// frame in reference-device units. Records this reader lacks are skipped. On an error
// the page is left empty.
int32_t ReadMetafile(const uint8_t *data, size_t size, Page &out);
int32_t ReadMetafileFile(const std::string &sysName, Page &out);

// The page's extent stretched into target on canvas, clipped to target; the canvas's
// pen, brush, font and clip are as before afterwards.
void PlayPageInto(const Page &page, Canvas &canvas, const Rect &target);
// Read, then played as above; a bad metafile draws nothing and gives its error id.
int32_t PlayMetafile(const uint8_t *data, size_t size, Canvas &canvas, const Rect &target);
int32_t PlayMetafileFile(const std::string &sysName, Canvas &canvas, const Rect &target);

}  // namespace vxgdi
