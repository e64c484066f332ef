// Text measured without a window: FreeType on the font file fontconfig gives for a face
// name. Unhinted and independent of any screen, so a page lays out alike everywhere.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/VxGdi.h"

namespace vxgdi {

// The installed face that stands for a font: file, face index in it, family name.
struct ResolvedFace {
  std::string file;
  int index = 0;
  std::string family;
  bool ok = false;
};

// The one table of Windows face names the programs use and the installed faces that stand
// for them, the first installed one preferred (text measured here and Qt widgets alike).
enum class FaceKind : uint8_t { Sans, Serif, Mono };
struct WindowsFace {
  const char *windows;
  const char *installed[3];  // nullptr after the last
  FaceKind kind;
};
// The row of a Windows-1252 face name (any case, blanks around it ignored), or nullptr.
const WindowsFace *FindWindowsFace(std::string_view faceName);

// Face names are case-blind. Windows names of the system map to the Liberation faces;
// a name fontconfig does not know falls back to the sans face.
ResolvedFace ResolveFace(const std::string &faceName, bool bold, bool italic);
ResolvedFace ResolveFace(const Font &font);

// Vertical metrics in logical units of the font's em height.
struct FontMetrics {
  int32_t ascent = 0, descent = 0;          // rounded each, as a device context gives them
  double underlinePos = 0, underlineSize = 0;  // below the baseline, thickness
  double strikeoutPos = 0, strikeoutSize = 0;  // above the baseline, thickness
  int32_t Height() const { return ascent + descent; }
};
FontMetrics GetFontMetrics(const Font &font);

// Distance from each character of a Windows-1252 text to the next, in logical units;
// the positions are rounded from the exact sums, so they add up to TextWidth.
std::vector<int32_t> TextAdvances(const Font &font, std::string_view text);
int32_t TextWidth(const Font &font, std::string_view text);

}  // namespace vxgdi
