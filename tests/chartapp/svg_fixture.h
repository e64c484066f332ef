// The drawing that the SVG converter's outside checks render with rsvg-convert: on A4
// without margins one user unit is one millimetre; at 2 pixels a millimetre the probes are
// the shapes' centres and points 3 pixels inside their edges (2 px of tolerance).
#pragma once
#include <array>

inline constexpr const char *kRsvgFixture =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\">\n"
    "<rect x=\"20\" y=\"20\" width=\"80\" height=\"50\" fill=\"red\" stroke=\"black\" stroke-width=\"1\"/>\n"
    "<circle cx=\"150\" cy=\"60\" r=\"30\" fill=\"rgb(0,0,255)\" stroke=\"none\"/>\n"
    "<rect x=\"20\" y=\"120\" width=\"60\" height=\"60\" fill=\"none\" stroke=\"green\" stroke-width=\"2\"/>\n"
    "<line x1=\"100\" y1=\"150\" x2=\"190\" y2=\"150\" stroke=\"orange\" stroke-width=\"3\"/>\n"
    "<rect x=\"120\" y=\"200\" width=\"70\" height=\"60\" fill=\"gold\" stroke=\"none\"/>\n"
    "</svg>\n";

inline constexpr int kRsvgWidth = 420, kRsvgHeight = 594;

struct RsvgProbe {
  const char *what;
  int x, y;  // pixels
};
inline constexpr std::array<RsvgProbe, 18> kRsvgProbes = {{
    {"red rect centre", 120, 90},  {"red rect left", 43, 90},     {"red rect right", 197, 90},
    {"red rect top", 120, 43},     {"red rect bottom", 120, 137}, {"circle centre", 300, 120},
    {"circle left", 243, 120},     {"circle right", 357, 120},    {"circle top", 300, 63},
    {"circle bottom", 300, 177},   {"outline left", 40, 300},     {"outline top", 100, 240},
    {"outline inside", 100, 300},  {"line", 280, 300},            {"gold centre", 310, 460},
    {"gold left", 243, 460},       {"gold bottom", 310, 517},     {"paper", 300, 380},
}};
