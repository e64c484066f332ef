// The 147 colour keywords of SVG 1.1 with their RGB values, upper case, in the standard's
// order (GREY directly after GRAY). The SVG converter and the vector drawing look colour
// words up here.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct SvgColourName {
  const char *name;
  uint8_t r, g, b;
};
constexpr int kSvgColourCount = 147;
extern const std::array<SvgColourName, kSvgColourCount> SvgColourNames;

// The entry of an upper-case colour word, or nullptr.
const SvgColourName *FindSvgColour(std::string_view upperName);
