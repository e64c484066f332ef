/*
 * Holds the state that the chart code shares (page settings, page geometry, file names, comment
 * lines, window bounds) and the rules that derive one from another. The settings come first: paper
 * and margins feed ComputePageGeometry, which has to run again after either changes, and
 * fileFormat picks the extension of the output name. Typed names pass through TypedOutputName,
 * which may change fileFormat, while OutputKindScope changes the format for one output and puts it
 * back. The rest are helpers for axis steps, fonts, window placement and reading scale files.
 */
#include "charts/HGrafikLib1.h"

#include <algorithm>
#include <cmath>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// PageSettings.format is an index into this table, sizes in mm. A4 has to stay at index 2, where
// CurrentPaper falls back to it.
const std::array<PaperFormat, kPaperFormatCount> PaperFormats = {{
    {"A5", 148.5, 210},        {"A5 LS", 210, 148.5},    {"A4", 210, 297},
    {"A4 LS", 297, 210},       {"A3", 297, 420},         {"A3 LS", 420, 297},
    {"A2", 420, 594},          {"A2 LS", 594, 420},      {"Letter", 216, 279},
    {"Letter LS", 279, 216},   {"Tabloid", 279, 432},    {"Tabloid LS", 432, 279},
    {"Wild format", 200, 200},
}};

// The position is the fileFormat value and also the bit number in a kinds mask, so the order must
// not change.
const std::array<const char *, 5> OutputExtensions = {"EMF", "WMF", "JPG", "BMP", "HTM"};

namespace {
// Splits 0xRRGGBB into its parts: 0xFFA500 becomes Rgb(255, 165, 0).
constexpr vxgdi::Colour FromRgb(uint32_t rgb) {
  return vxgdi::Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
}  // namespace

const std::array<vxgdi::Colour, 32> AutoColours = {
    FromRgb(0xFF0000), FromRgb(0x006400), FromRgb(0xFFFF00), FromRgb(0x0000FF),
    FromRgb(0xEE82EE), FromRgb(0x00FF00), FromRgb(0xFFA500), FromRgb(0x87CEFA),
    FromRgb(0x9400D3), FromRgb(0x228B22), FromRgb(0xFFD700), FromRgb(0x191970),
    FromRgb(0xFF6347), FromRgb(0x00FF7F), FromRgb(0xFFFACD), FromRgb(0x1E90FF),
    FromRgb(0xDC143C), FromRgb(0x008000), FromRgb(0xD2691E), FromRgb(0x0000CD),
    FromRgb(0xFFC0CB), FromRgb(0x7FFFD4), FromRgb(0xEEE8AA), FromRgb(0xB0C4DE),
    FromRgb(0x8B0000), FromRgb(0x808000), FromRgb(0xADFF2F), FromRgb(0x4682B4),
    FromRgb(0xFF4500), FromRgb(0x32CD32), FromRgb(0xD2B48C), FromRgb(0x9370DB),
};

const char *const ChartTitleText = "Morvanta/Graph";

ChartPageSettings PageSettings;
PageGeometryRec PageGeometry;
ChartFileNames ChartFiles;
CommentLineList CommentLines;
ChartWindowBoundsRec ChartWindowBounds;

int32_t Nearest(double x) {
  // Only NaN differs from itself. It gives 0, and the clamp keeps the cast within int32_t, since
  // converting a value out of range is undefined.
  if (!(x == x)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(x, -1e9, 1e9)));
}

// PageSettings is left alone, so the user's choices outlive a run.
void ResetChartRun() {
  ChartFiles = ChartFileNames{};
  CommentLines = CommentLineList{};
  ChartWindowBounds = ChartWindowBoundsRec{};
  PageGeometry = PageGeometryRec{};
}

void ResetAllPageSettings() { PageSettings = ChartPageSettings{}; }

// Resets only the fields listed; others, such as fontCorrection, raster and the inner margins,
// keep their values. A new setting that should go back to its default here has to be added by
// hand.
void ResetPageSettings() {
  ChartPageSettings d;
  ChartPageSettings &p = PageSettings;
  p.enhancedWmf = d.enhancedWmf;
  p.paperColour = d.paperColour;
  p.format = d.format;
  p.topMargin = d.topMargin;
  p.bottomMargin = d.bottomMargin;
  p.leftMargin = d.leftMargin;
  p.rightMargin = d.rightMargin;
  p.noFillRect = d.noFillRect;
  p.showComments = d.showComments;
  p.fileFormat = d.fileFormat;
  p.frameThickness = d.frameThickness;
  p.frameColour = d.frameColour;
  p.jpgQuality = d.jpgQuality;
  p.noMargins = d.noMargins;
  p.htmlDpi = d.htmlDpi;
}

const PaperFormat &CurrentPaper() {
  int f = PageSettings.format;
  return PaperFormats[(f >= 0 && f < kPaperFormatCount) ? f : 2];
}

int32_t PaperWidth10() { return Nearest(CurrentPaper().width * 10); }
int32_t PaperHeight10() { return Nearest(CurrentPaper().height * 10); }

void ComputePageGeometry(bool noMargins) {
  const PaperFormat &paper = CurrentPaper();
  const ChartPageSettings &p = PageSettings;
  PageGeometryRec &g = PageGeometry;
  g.pageWidth = Nearest(paper.width * 10);
  g.pageHeight = Nearest(paper.height * 10);
  // Without margins the page shrinks to the print area and starts at 0. A4 with 10 mm margins
  // gives a page 1900 wide at offset 0, against 2100 at offset 100 with them; printWidth is 1900
  // both ways.
  if (noMargins) {
    g.pageWidth -= (p.leftMargin + p.rightMargin) * 10;
    g.pageHeight -= (p.topMargin + p.bottomMargin) * 10;
    g.offsetX = g.offsetY = 0;
  } else {
    g.offsetX = p.leftMargin * 10;
    g.offsetY = p.topMargin * 10;
  }
  g.printWidth = Nearest((paper.width - p.leftMargin - p.rightMargin) * 10);
  g.printHeight = Nearest((paper.height - p.topMargin - p.bottomMargin) * 10);
}

// Scales range / divisions into 1 to 10, rounds it to 1, 2, 2.5, 5 or 10 and scales it back. For 3
// to 97 in 5 divisions: 18.8 becomes 1.88, then 2, then 20, and snapping moves the limits to 0 and
// 100.
void NiceAxisStep(double &step, double &max, double &min, int divisions, bool snapLimits) {
  double range = std::fabs(max - min);
  // Without a range or divisions the loops below never end.
  if (divisions <= 0 || !(range > 0) || !std::isfinite(range)) {
    // The limits stay as they are here, even when snapping was asked for.
    step = 1;
    return;
  }
  step = range / divisions;
  int e = 0;
  while (step < 1) {
    step *= 10;
    ++e;
  }
  while (step > 10) {
    step /= 10;
    --e;
  }
  switch (Nearest(step)) {
    case 0: case 1: step = 1; break;
    case 2: step = 2; break;
    case 3: case 4: step = 2.5; break;
    case 5: case 6: case 7: step = 5; break;
    default: step = 10; break;
  }
  // At most one of these loops runs: e is positive after scaling up and negative after scaling
  // down.
  for (int i = 0; i < e; ++i) step /= 10;
  for (int i = 0; i > e; --i) step *= 10;
  if (snapLimits) {
    // Each limit goes to its nearest multiple of the step, which can also lie inside the old
    // range.
    min = std::nearbyint(min / step) * step;
    max = std::nearbyint(max / step) * step;
  }
}

void SetFontStyleFlags(vxgdi::Font &font, int32_t flags) {
  font.style = 0;
  // A negative number has high bits set and could pass the mask as styles nobody chose, so it
  // means plain.
  if (flags <= 0) return;
  font.style = static_cast<uint8_t>(flags & (vxgdi::kBold | vxgdi::kItalic | vxgdi::kUnderline |
                                             vxgdi::kStrikeOut));
}

int32_t FontStyleFlags(const vxgdi::Font &font) {
  return font.style & (vxgdi::kBold | vxgdi::kItalic | vxgdi::kUnderline | vxgdi::kStrikeOut);
}

// True means that the line is a comment line, also when it was already held or the table is full.
// The keyword matches in any case, and the character after it is skipped whatever it is.
bool AddCommentLine(std::string_view line) {
  if (line.size() < 8 || UpperCopy(line.substr(0, 8)) != "#COMMENT") return false;
  std::string_view rest = line.size() > 9 ? line.substr(9) : std::string_view{};
  // Cut before the comparison below, so that a long line read again still equals its stored, cut
  // form.
  rest = rest.substr(0, kCommentLineMax);
  // Readers run again over the same file (redraw, after an adjustment is written): a line
  // already held is the same comment, not a second one.
  for (int i = 0; i < CommentLines.Stored(); ++i)
    if (CommentLines.lines[i] == rest) return true;
  // Goes on counting past the table's end; only the text is dropped then.
  ++CommentLines.count;
  if (CommentLines.count <= kMaxCommentLines)
    CommentLines.lines[CommentLines.count - 1] = std::string(rest);
  return true;
}

// Moves the window before it shrinks it: on a screen 1000 wide, left 300 and width 900 become left
// 100 with the width kept, while a width of 1200 ends at left 0 and width 1000. The bottom 40 of
// the screen stay free.
void KeepOnScreen(int32_t &width, int32_t &height, int32_t &left, int32_t &top, int screenWidth,
                  int screenHeight) {
  while (left + width > screenWidth && left > 0) --left;
  if (left + width > screenWidth) width = screenWidth - left;
  while (top + height > screenHeight - 40 && top > 0) --top;
  if (top + height > screenHeight - 40) height = screenHeight - 40 - top;
}

void FitWindowBounds(int32_t &width, int32_t &height, int32_t &left, int32_t &top, int screenWidth,
                     int screenHeight) {
  // Three quarters of the screen, despite the names. A size at or below the minimum grows to this
  // when it is the larger; a bigger stored size is kept.
  int quarterW = screenWidth * 3 / 4, quarterH = screenHeight * 3 / 4;
  if (width <= kMinChartScreenWidth && quarterW > width && quarterW > kMinChartScreenWidth)
    width = quarterW;
  if (height <= kMinChartScreenHeight && quarterH > height && quarterH > kMinChartScreenHeight)
    height = quarterH;
  // Below the minimum on a screen whose three quarters are smaller still (nothing stored
  // yet gives 0 x 0): the minimum, else the window is a speck.
  if (width < kMinChartScreenWidth) width = std::min(kMinChartScreenWidth, screenWidth);
  if (height < kMinChartScreenHeight) height = std::min(kMinChartScreenHeight, screenHeight - 40);
  // Comes last, since it needs the final size to find the position.
  KeepOnScreen(width, height, left, top, screenWidth, screenHeight);
}

std::string FileLabelText(std::string_view prefix, std::string_view name) {
  std::string text = std::string(prefix) + ": " + std::string(name);
  // From 36 characters on, the name is reduced to its first 3 and last 30 characters, which keeps
  // the file's own name in sight behind a long path.
  if (text.size() < 36) return text;
  std::string shortPrefix = prefix == "In" ? "In : " : std::string(prefix) + ": ";
  return shortPrefix + std::string(name.substr(0, 3)) + "..." +
         std::string(name.size() > 30 ? name.substr(name.size() - 30) : name);
}

void TargetFromSource() {
  std::string t = ChartFiles.sourceFile;
  int f = PageSettings.fileFormat;
  ForceExt(t, OutputExtensions[(f >= 0 && f < 5) ? f : 1]);
  ChartFiles.targetFile = t;
}

// Gives 0 to 4 for a known extension in any case, -1 for none and -2 for an unknown one. Callers
// must test for the negatives before using the result as a shift.
int32_t OutputFormatOfName(std::string_view name) {
  const std::string ext = UpperCopy(ExtPart(std::string(name)));
  if (ext.empty()) return -1;
  static const struct {
    const char *ext;
    int32_t format;
  } kKinds[] = {{"EMF", 0}, {"WMF", 1}, {"JPG", 2}, {"JPEG", 2}, {"BMP", 3}, {"HTM", 4}, {"HTML", 4}};
  for (const auto &k : kKinds)
    if (ext == k.ext) return k.format;
  return -2;
}

std::string OutputKindsText(uint32_t kinds) {
  std::string text;
  // A mask of 3 gives "EMF, WMF".
  for (size_t f = 0; f < OutputExtensions.size(); ++f)
    if (kinds & (1u << f)) text += (text.empty() ? "" : ", ") + std::string(OutputExtensions[f]);
  return text;
}

std::string TypedTargetName(std::string_view text, std::string_view ext) {
  std::string t(text);
  TrimStr(t);
  // An extension that was typed stays, even an unknown one; OutputKindScope is what refuses it.
  if (!t.empty() && ExtPart(t).empty()) ForceExt(t, ext);
  return t;
}

std::string NameOfKind(std::string_view name, int32_t format) {
  const size_t f = static_cast<size_t>(std::clamp<int32_t>(format, 0, 4));
  std::string t(name);
  // Compares kinds rather than spelling, so "a.jpeg" stays as typed for format 2.
  if (t.empty() || OutputFormatOfName(t) == static_cast<int32_t>(f)) return t;
  ForceExt(t, OutputExtensions[f], 255);
  return t;
}

// "plot.wmf" with page 2 becomes "plot_2.wmf". The extension is whatever follows the base's
// length, so the base has to be an unchanged beginning of the name.
std::string NumberedName(std::string_view name, int32_t page) {
  const std::string n(name);
  const std::string base = NameWithoutExt(n);
  return base + "_" + IntStr(page) + n.substr(base.size());
}

int32_t CheckOutputFolder(std::string_view name) {
  const size_t sep = OsLastSeparator(name);
  if (sep == std::string_view::npos) return 0;  // the current folder
  // The separator is kept, so the folder is never empty and folder[0] below exists, also for a
  // file in the root.
  std::string folder(name.substr(0, sep + 1));
  std::string native;
  if (OsResolveExisting(folder, native, OsWant::Folder) == 0) return 0;
  // A relative folder is shown where it was looked for.
  const bool absolute = OsIsSeparator(folder[0]) || (folder.size() > 1 && folder[1] == ':');
  if (!absolute) folder = OsCurrentFolder() + "/" + folder;
  return PushErr(kChartOutputFolder, 0, std::string(name) + ": " + folder);
}

const char *MetafileExtension() { return PageSettings.enhancedWmf ? "EMF" : "WMF"; }

// Here the format in force decides the extension, whereas in TypedOutputName a typed extension can
// decide the format. An empty text leaves targetFile untouched.
std::string OutputNameFor(std::string_view editText) {
  if (editText.empty()) return {};
  const int f = PageSettings.fileFormat;
  const std::string t = NameOfKind(editText, (f >= 0 && f < 5) ? f : 1);
  ChartFiles.targetFile = t;
  return t;
}

std::string TypedOutputName(std::string_view editText, uint32_t kinds) {
  std::string typed(editText);
  TrimStr(typed);
  if (typed.empty()) return ChartFiles.targetFile;  // a blank field names nothing new
  const int32_t named = OutputFormatOfName(typed);
  // Must come before the extension is chosen below, so that it follows the new format. A kind
  // outside the mask leaves fileFormat as it is.
  if (named >= 0 && (kinds & (1u << named))) PageSettings.fileFormat = named;
  const int f = PageSettings.fileFormat;
  std::string t = TypedTargetName(typed, OutputExtensions[(f >= 0 && f < 5) ? f : 1]);
  ChartFiles.targetFile = t;
  return t;
}

// Both settings are saved before anything else, so the destructor restores them on every path,
// including the early returns. The caller has to look at error before writing, and the object must
// live until the writing is done.
OutputKindScope::OutputKindScope(std::string_view target, uint32_t kinds)
    : format_(PageSettings.fileFormat), enhanced_(PageSettings.enhancedWmf) {
  const int32_t named = OutputFormatOfName(target);
  if (named == -1) return;  // the settings decide
  // The test for -2 stands first, because a shift by a negative count is undefined.
  if (named == -2 || !(kinds & (1u << named))) {
    error = PushErr(kChartOutputKind, 0, std::string(target) + ": " + OutputKindsText(kinds));
    return;
  }
  // A window of pages and pictures took the typed kind as its FileFormat already.
  if (kinds & (kWritesJpg | kWritesBmp | kWritesHtml)) return;
  // Both settings change together, so that MetafileExtension, which looks only at enhancedWmf,
  // agrees with fileFormat.
  PageSettings.enhancedWmf = named == 0;
  PageSettings.fileFormat = named;
}

OutputKindScope::~OutputKindScope() {
  PageSettings.fileFormat = format_;
  PageSettings.enhancedWmf = enhanced_;
}

ScaleFileRead ReadScaleLines(const std::string &fileName, size_t maxLength,
                             const std::function<int32_t(const std::string &line, int number)> &each) {
  ScaleFileRead r;
  std::string name = fileName;
  TextFile f;
  if ((r.openError = OpenTextFile(name, f, true, true, 0)) != 0) return r;
  std::string line;
  // The number counts every line read, blank and ';' lines too, so it matches the place in the
  // file. A nonzero result of each ends the loop before another line is read, and the file is
  // still closed.
  for (int n = 1; r.stopId == 0 && ReadTextLine(f, line, maxLength); ++n)
    if (!line.empty() && line[0] != ';') r.stopId = each(line, n);
  CloseFileQuiet(f);
  return r;
}
