// The texts of a recorded chart page as the ink they put on paper, and which of them meet:
// what a reader checks first on a drawn chart.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/VxGdi.h"

namespace pagetexts {

// A text's ink, in page units: from the cap line to the descender of its font (a text cell
// holds blank room above and below, which may touch the next one).
struct Ink {
  std::string text;
  int32_t left, top, right, bottom;
  bool Meets(const Ink &o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The upright, non-blank texts of a page; a rotated text is left out.
inline std::vector<Ink> TextsOf(const vxgdi::Page &page) {
  std::vector<Ink> out;
  vxgdi::Font font;
  for (const vxgdi::Record &r : page.records) {
    if (auto f = std::get_if<vxgdi::RecFont>(&r)) font = f->font;
    auto t = std::get_if<vxgdi::RecText>(&r);
    if (!t || font.escapement != 0 || t->text.find_first_not_of(' ') == std::string::npos) continue;
    int32_t width = 0;
    for (int32_t a : t->advances) width += a;
    const int32_t em = font.height < 0 ? -font.height : font.height;
    // Arial's cell: ascent 0.905 em; capitals 0.716 em high, descenders 0.21 em deep.
    const int32_t base = t->p.y + em * 905 / 1000;
    out.push_back({t->text, t->p.x, base - em * 716 / 1000, t->p.x + width, base + em * 210 / 1000});
  }
  return out;
}

// Every pair of texts that meet, one line each.
inline std::vector<std::string> Meeting(const std::vector<Ink> &texts) {
  std::vector<std::string> out;
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (texts[i].Meets(texts[j])) out.push_back("\"" + texts[i].text + "\" meets \"" + texts[j].text + "\"");
  return out;
}

}  // namespace pagetexts
