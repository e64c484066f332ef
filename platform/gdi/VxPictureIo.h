// Shared inside the picture readers and writers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/VxPicture.h"

namespace vxgdi {

// w x h pixels stay within the size and memory limits.
bool PictureFits(int64_t w, int64_t h);
// Opaque black pixels; false (and an empty picture) when memory runs out.
bool AllocatePicture(Picture &pic, int32_t w, int32_t h);
// The whole file; 0, 1 (cannot be read) or 2 (larger than limit bytes).
int32_t ReadWholeFile(const std::string &sysName, std::vector<uint8_t> &data, size_t limit);
// Through a temporary file renamed into place; 0 or 1.
int32_t WriteWholeFile(const std::vector<uint8_t> &bytes, const std::string &sysName);

}  // namespace vxgdi
