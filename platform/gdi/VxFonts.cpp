/*
 * Finds an installed font file for a face name and measures text with it. A name goes through the
 * Windows table and fontconfig to a ResolvedFace, FreeType opens that file, and its sizes in font
 * units are scaled by the em height. The library handle and both caches sit in one FontState
 * behind one mutex. Functions that use this state take the lock once and call the helpers with it
 * held; the mutex is not recursive, so they must not call ResolveFace while holding it.
 */
#include "platform/gdi/VxFonts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/os/osnames.h"

namespace vxgdi {

namespace {

// Liberation faces share the metrics of the three Windows faces the settings name most;
// the bitmap faces of old have no twin and take the nearest look.
constexpr WindowsFace kWindowsFaces[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans"}, FaceKind::Sans},
    {"Arial Narrow", {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans Condensed"}, FaceKind::Sans},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans"}, FaceKind::Sans},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}, FaceKind::Sans},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans"}, FaceKind::Sans},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans"}, FaceKind::Sans},
    {"Verdana", {"DejaVu Sans", "Liberation Sans"}, FaceKind::Sans},
    {"Segoe UI", {"DejaVu Sans", "Liberation Sans"}, FaceKind::Sans},
    {"System", {"DejaVu Sans", "Liberation Sans"}, FaceKind::Sans},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}, FaceKind::Serif},
    {"Times", {"Liberation Serif", "DejaVu Serif"}, FaceKind::Serif},
    {"MS Serif", {"Liberation Serif", "DejaVu Serif"}, FaceKind::Serif},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}, FaceKind::Mono},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono"}, FaceKind::Mono},
    {"Lucida Console", {"Liberation Mono", "DejaVu Sans Mono"}, FaceKind::Mono},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono"}, FaceKind::Mono},
    // The line-drawing face of listings: fixed pitch with the box characters.
    {"MS LineDraw", {"DejaVu Sans Mono", "Liberation Mono"}, FaceKind::Mono},
};
constexpr const char *kSansFace = "Liberation Sans";

// Makes the key for comparing names: case folded and blanks cut at both ends, so "Arial" and "
// ARIAL " meet. A name of blanks alone gives an empty key.
std::string Upper(std::string_view s) {
  std::string u;
  for (char c : s) u += static_cast<char>(OsFoldChar(static_cast<unsigned char>(c)));
  while (!u.empty() && u.back() == ' ') u.pop_back();
  size_t a = u.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : u.substr(a);
}

// An opened font file with its measures. Descent and underline position count downwards from the
// baseline, the strikeout position upwards.
struct Face {
  FT_Face face = nullptr;
  int upem = 2048;
  double ascent = 0, descent = 0;  // font units
  double ulPos = 0, ulSize = 0, soPos = 0, soSize = 0;
  // Has no initial values of its own; LoadFace must set every entry to -1 before Advance reads
  // one.
  double advances[256];  // font units; < 0 = not loaded yet
};

struct FontState {
  std::mutex lock;
  FT_Library ft = nullptr;
  bool fcReady = false;
  // Keyed by folded name, bold and italic.
  std::map<std::tuple<std::string, bool, bool>, ResolvedFace> resolved;
  // Keyed by file and face index; a null entry marks a file FreeType could not open.
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;
};

FontState &State() {
  static FontState *s = new FontState;  // lives to the end of the program
  return *s;
}

// Asks fontconfig for its best match, which may be another family than the one named. Here ok
// means only that a file was found; a caller that needs the exact family must compare the returned
// name.
ResolvedFace Match(const std::string &family, bool bold, bool italic) {
  ResolvedFace r;
  FcPattern *pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Outline faces are asked for, because all measures are scaled from font units.
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  if (FcPattern *m = FcFontMatch(nullptr, pat, &res)) {
    FcChar8 *file = nullptr, *fam = nullptr;
    int index = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
      // The strings belong to the pattern m, so they are copied before it is destroyed.
      r.file = reinterpret_cast<const char *>(file);
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      r.index = index;
      if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch) r.family = reinterpret_cast<const char *>(fam);
      r.ok = true;
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return r;
}

// Tries the exact face first, then ever looser substitutes. The result is cached under the name
// asked for, so each alias gets an entry of its own.
ResolvedFace ResolveLocked(FontState &s, const std::string &faceName, bool bold, bool italic) {
  const std::string key = Upper(faceName);
  auto it = s.resolved.find({key, bold, italic});
  if (it != s.resolved.end()) return it->second;
  if (!s.fcReady) s.fcReady = FcInit();
  const WindowsFace *row = FindWindowsFace(faceName);
  ResolvedFace r;
  if (!row && !key.empty()) {
    // Any other installed face by its own name; fontconfig's nearest other face is not taken.
    r = Match(OsAnsiToUtf8(faceName), bold, italic);
    if (!r.ok || Upper(r.family) != key) r = ResolvedFace{};
  }
  for (size_t i = 0; row && !r.ok && i < 3 && row->installed[i]; ++i) {
    r = Match(row->installed[i], bold, italic);
    // A near match of another family is refused here, so that the next name in the row gets its
    // turn.
    if (r.ok && Upper(r.family) != Upper(row->installed[i])) r = ResolvedFace{};
  }
  // None of the row's faces is installed, so fontconfig's nearest to the first is accepted after
  // all.
  if (!r.ok && row) r = Match(row->installed[0], bold, italic);
  if (!r.ok) r = Match(kSansFace, bold, italic);
  // Stored even when nothing was found, so the search is not repeated for this key.
  s.resolved[{key, bold, italic}] = r;
  return r;
}

// Opens a face once and keeps it. Returns nullptr when there is no font, and callers then use
// sizes guessed from the em height.
Face *LoadFace(FontState &s, const ResolvedFace &rf) {
  if (!rf.ok) return nullptr;
  auto key = std::make_pair(rf.file, rf.index);
  auto it = s.faces.find(key);
  if (it != s.faces.end()) return it->second.get();
  if (!s.ft && FT_Init_FreeType(&s.ft) != 0) return nullptr;
  auto f = std::make_unique<Face>();
  if (FT_New_Face(s.ft, rf.file.c_str(), rf.index, &f->face) != 0) {
    // Remembers the failure, so the file is not opened again for each text.
    s.faces[key] = nullptr;
    return nullptr;
  }
  FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
  f->upem = f->face->units_per_EM > 0 ? f->face->units_per_EM : 2048;
  const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent are
  // preferred, as GDI takes its text height from them.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    f->ascent = os2->usWinAscent;
    f->descent = os2->usWinDescent;
    f->soPos = os2->yStrikeoutPosition;
    f->soSize = os2->yStrikeoutSize;
  } else {
    f->ascent = f->face->ascender;
    // FreeType gives depths below the baseline as negative numbers; the sign is turned here and
    // for the underline.
    f->descent = -f->face->descender;
  }
  f->ulPos = -f->face->underline_position;
  f->ulSize = f->face->underline_thickness;
  // No usable strikeout data: with 2048 units per em the line goes 532.48 units up, and without an
  // underline size it is 102.4 thick.
  if (f->soSize <= 0) {
    f->soPos = f->upem * 0.26;
    f->soSize = f->ulSize > 0 ? f->ulSize : f->upem / 20.0;
  }
  if (f->ulSize <= 0) f->ulSize = f->upem / 20.0;
  for (double &a : f->advances) a = -1;
  // The map owns the face and entries are not removed, so the pointer stays valid after the move.
  Face *raw = f.get();
  s.faces[key] = std::move(f);
  return raw;
}

// Loads a character's width at first use, unscaled and unhinted, so one cached value serves every
// font height. A glyph that fails to load counts as 0 wide and is not tried again.
double Advance(Face &f, unsigned char c) {
  if (f.advances[c] < 0) {
    const FT_UInt glyph = FT_Get_Char_Index(f.face, OsAnsiToUnicode(c));
    double a = 0;
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) == 0)
      a = static_cast<double>(f.face->glyph->advance.x);
    f.advances[c] = a;
  }
  return f.advances[c];
}

// Logical units per font unit: height 35 over 2048 units makes an advance of 1139 units about
// 19.47 wide.
double Scale(const Face &f, const Font &font) { return static_cast<double>(font.height) / f.upem; }

}  // namespace

const WindowsFace *FindWindowsFace(std::string_view faceName) {
  const std::string key = Upper(faceName);
  for (const WindowsFace &f : kWindowsFaces)
    if (key == Upper(f.windows)) return &f;
  return nullptr;
}

void Font::SetPoints(double points) {
  // Ten million points is far beyond any paper and keeps every width sum within 32 bits.
  if (!(points == points)) points = 0;
  // 10 points give 35.28, rounded to 35.
  height = static_cast<int32_t>(std::lround(std::clamp(points, -1e7, 1e7) * 254.0 / 72.0));
}

ResolvedFace ResolveFace(const std::string &faceName, bool bold, bool italic) {
  FontState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return ResolveLocked(s, faceName, bold, italic);
}

ResolvedFace ResolveFace(const Font &font) {
  // Files are chosen as regular or bold only: weight 500 takes the regular face, 600 and above the
  // bold one.
  return ResolveFace(font.name, font.Weight() >= 600, (font.style & kItalic) != 0);
}

FontMetrics GetFontMetrics(const Font &font) {
  FontState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  FontMetrics m;
  Face *f = LoadFace(s, ResolveLocked(s, font.name, font.Weight() >= 600, (font.style & kItalic) != 0));
  const double k = f ? Scale(*f, font) : 0;
  // The underline and strikeout values stay 0 in this case.
  if (!f) {  // no font at all: a plain box the size of the em
    m.ascent = static_cast<int32_t>(std::lround(font.height * 0.9));
    m.descent = static_cast<int32_t>(std::lround(font.height * 0.2));
    return m;
  }
  m.ascent = static_cast<int32_t>(std::lround(f->ascent * k));
  m.descent = static_cast<int32_t>(std::lround(f->descent * k));
  m.underlinePos = f->ulPos * k;
  m.underlineSize = f->ulSize * k;
  m.strikeoutPos = f->soPos * k;
  m.strikeoutSize = f->soSize * k;
  return m;
}

// Rounds the running sum rather than each width, so errors do not build up. Three characters of
// 19.47 end at 19.47, 38.94 and 58.41, giving 19, 20 and 19, together 58; rounded one by one they
// would give 57.
std::vector<int32_t> TextAdvances(const Font &font, std::string_view text) {
  FontState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<int32_t> out(text.size(), 0);
  Face *f = LoadFace(s, ResolveLocked(s, font.name, font.Weight() >= 600, (font.style & kItalic) != 0));
  const double k = f ? Scale(*f, font) : 0;
  double sum = 0;
  int64_t prev = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Without a font each character counts as half an em.
    sum += f ? Advance(*f, static_cast<unsigned char>(text[i])) * k : font.height * 0.5;
    const int64_t pos = std::llround(sum);
    out[i] = static_cast<int32_t>(pos - prev);
    prev = pos;
  }
  return out;
}

int32_t TextWidth(const Font &font, std::string_view text) {
  // A long text can pass 32 bits, so the sum is wider and the result is held at the limits.
  int64_t w = 0;
  for (int32_t a : TextAdvances(font, text)) w += a;
  return static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

}  // namespace vxgdi
