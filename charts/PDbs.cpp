#include "charts/PDbs.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartLineError.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

StructureSettings Structure;
int32_t ColumnCount = kStructureStartColumns;

namespace {
constexpr int32_t kParamErrorUnit = 74;  // the table reports under the bar chart's numbers
constexpr size_t kLineMax = 255;
// Heading and Legend hold no value: written as "0", a number read is dropped.
const std::string kNoValue = "0";

std::vector<ChartParamDef> Defs() {
  return {
      {"ID", "Unit-ID", 'I', "82"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "LinesPerPage", 'I', "50", 1, kStructureRowsMax},
      {"Block 2", "TopMargin", 'I', "20", 0, 100},
      {"Block 2", "BottomMargin", 'I', "15", 0, 100},
      {"Block 2", "LeftMargin", 'I', "25", 0, 100},
      {"Block 2", "RightMargin", 'I', "15", 0, 100},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 2", "FrameThickness", 'I', "5", 0, 100},
      {"Block 2", "FrameColor", 'I', "0"},
      {"Block 4", "ChartLineThickness", 'I', "15", 0, 100},
      {"Block 4", "ChartLineColor", 'I', "0"},
      {"Block 4", "ColumLineThickness", 'I', "3", 0, 100},
      {"Block 4", "ColumLineColor", 'I', "0"},
      {"Block 5", "Heading", 'I', "1"},
      {"Block 5", "LineTextPt", 'I', "10"},
      {"Block 5", "LineTextColor", 'I', "0"},
      {"Block 5", "LineTextFont", 'S', "Arial"},
      {"Block 5", "Legend", 'I', "30"},
      {"Block 5", "BoxTextPt", 'I', "11"},
      {"Block 5", "BoxTextColor", 'I', "0"},
      {"Block 5", "BoxTextFont", 'S', "Arial"},
  };
}

std::vector<ChartParamTarget> Targets() {
  StructureSettings &s = Structure;
  ChartPageSettings &p = PageSettings;
  return {std::monostate{},      &p.format,          &s.linesPerPage,       &p.topMargin,      &p.bottomMargin,
          &p.leftMargin,         &p.rightMargin,     &p.noFillRect,         &p.frameThickness, &p.frameColour,
          &s.chartLineThickness, &s.chartLineColor,  &s.columLineThickness, &s.columLineColor, &kNoValue,
          &s.lineTextPt,         &s.lineTextColor,   &s.lineTextFont,       &kNoValue,         &s.boxTextPt,
          &s.boxTextColor,       &s.boxTextFont};
}

// The level change a marker makes, with the refusals of the drawing: 0 when refused.
int32_t LevelStep(StructureLine kind, int32_t level) {
  if (kind == StructureLine::Open) return level >= kStructureLevels - 1 ? 0 : 1;
  if (kind == StructureLine::Close) return level <= 0 ? 0 : -1;
  return 0;
}

// Floor division: rows before the first (after "R-" lines) lie on no later page.
int32_t PageOfRow(int32_t row, int32_t lpp) { return (row >= 0 ? row / lpp : (row - lpp + 1) / lpp) + 1; }
}  // namespace

ChartParams &StructureParams() {
  static ChartParams params = [] {
    ChartParamOptions o;
    o.truncate = true;
    o.hexDollar = false;
    o.createIfMissing = false;
    o.errorUnit = kParamErrorUnit;
    o.setProcedure = 8;
    o.getProcedure = 9;
    return ChartParams(kStructureUnit, Defs(), Targets(), o);
  }();
  return params;
}

void StructureInitialValues() {
  Structure = StructureSettings{};
  ChartPageSettings &p = PageSettings;
  p.format = 2;
  p.topMargin = 20;
  p.bottomMargin = 15;
  p.leftMargin = 25;
  p.rightMargin = 15;
  p.noFillRect = false;
  p.frameThickness = 5;
  p.frameColour = vxgdi::kBlack;
}

bool StructureLoadCfg(const std::string &name) {
  if (name.empty()) return false;
  std::string found = ChartParams::CfgPath(name);
  if (!FileFound(found, true, false)) return false;
  std::string n = name;
  return StructureParams().ReadCFGFile(n);
}

StructureLine ClassifyStructureLine(std::string &line) {
  if (line.empty() || line[0] == ';') return StructureLine::Skip;
  const size_t start = line.find_first_not_of('\t');
  line.erase(0, start == std::string::npos ? line.size() : start);
  if (line.empty() || line[0] == ';') return StructureLine::Skip;
  if (line == "C+") return StructureLine::Open;
  if (line == "C-") return StructureLine::Close;
  if (line == "S+") return StructureLine::FirstLink;
  if (line == "R+") return StructureLine::NextLink;
  if (line == "R-") return StructureLine::RowBack;
  if (line[0] == '.') return StructureLine::Skip;  // a link field's name
  return StructureLine::Box;
}

int32_t StructureColumnsNeeded(const std::string &fileName) {
  std::string name = fileName;
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) {
    ClearErrorStack();
    return 0;
  }
  int32_t level = 0, needed = 0;
  std::string line;
  while (ReadTextLine(f, line, kLineMax)) {
    const StructureLine kind = ClassifyStructureLine(line);
    if (kind != StructureLine::Open && kind != StructureLine::Close) continue;
    const int32_t step = LevelStep(kind, level);
    if (step == 0) break;  // the drawing stops here too
    if (kind == StructureLine::Open) needed = std::max(needed, level + 1);
    level += step;
  }
  CloseFileQuiet(f);
  return needed;
}

std::vector<std::string> StructureChart::BoxTexts() const {
  std::string name = sourceFile;
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) {
    ClearErrorStack();
    return {};
  }
  std::vector<std::string> texts;
  std::string line;
  while (ReadTextLine(f, line, kLineMax))
    if (ClassifyStructureLine(line) == StructureLine::Box) texts.push_back(line);
  CloseFileQuiet(f);
  return texts;
}

int32_t StructureChart::OpenSource() {
  std::string name = sourceFile;
  TextFile f;
  const int32_t r = OpenTextFile(name, f, false, true, 0);
  if (r != 0) return PushErr(kDbsSourceOpen, r, sourceFile);
  CloseFileQuiet(f);
  return 0;
}

std::string StructureChart::PageFileName(int32_t page) const {
  if (ChartFiles.targetFile.empty()) return {};
  const std::string name = PageMetafileName(ChartFiles.targetFile);
  return pageCount > 1 ? NumberedName(name, page) : name;
}

void StructureChart::SetBoxFont(vxgdi::Canvas &c) const {
  const StructureSettings &st = Structure;
  c.font = vxgdi::Font{};
  c.font.name = st.boxTextFont.empty() ? "Arial" : st.boxTextFont;
  c.font.SetPoints(std::nearbyint(std::clamp(st.boxTextPt * PageSettings.fontCorrection, -1e5, 1e5)));
  c.font.colour = st.boxTextColor;
}

int32_t StructureChart::DrawStructurePages(int32_t page, bool write) {
  ComputePageGeometry(false);
  // A box holds a line of its font with room around it: fewer rows to a page when it would not.
  vxgdi::Page probe;
  vxgdi::Canvas c(probe);
  SetBoxFont(c);
  const vxgdi::Rect ink = TextInk(c, 0, 0, "Qg");
  const int32_t least = (ink.bottom - ink.top + 20 + Structure.chartLineThickness) * 100 / 75 + 1;
  const int32_t lpp = std::clamp(std::min(Structure.linesPerPage, PageGeometry.printHeight / least), 1, kStructureRowsMax);
  rowsPerPage = lpp;
  rowHeight = PageGeometry.printHeight / lpp - 1;
  currentPage = 0;
  if (page == -1) {
    writtenFiles.clear();
    // Drawing the first page counts them all: a write before any drawing writes every page.
    for (int32_t i = 1; i <= std::max<int32_t>(pageCount, 1); ++i)
      if (int32_t r = DrawStructurePage(i, false, write); r != 0) return r;
    return 0;
  }
  const int32_t r = DrawStructurePage(page, true, write);
  currentPage = page;
  return r;
}

int32_t StructureChart::DrawStructurePage(int32_t page, bool show, bool write) {
  const StructureSettings &st = Structure;
  const PageGeometryRec &g = PageGeometry;
  const int32_t W = g.printWidth, H = g.printHeight, X0 = g.offsetX, Y0 = g.offsetY;
  const int32_t lpp = rowsPerPage;
  const int32_t h = rowHeight;
  // One column width for the whole drawing: the count is raised before the first line.
  const int32_t needed = StructureColumnsNeeded(sourceFile);
  ColumnCount = std::max(ColumnCount, needed);
  // A box takes three fifths of its column, more (up to a clear gap before the next column's
  // line, the frame in the last column) where its widest name needs it; columns left empty
  // give way while a box would not hold that name whole (it wraps or is shortened only in
  // the columns the levels need).
  int32_t N = std::max<int32_t>(ColumnCount, 1);
  vxgdi::Page probe;
  vxgdi::Canvas m(probe);
  SetBoxFont(m);
  const std::vector<std::string> texts = BoxTexts();
  const int32_t pen = st.chartLineThickness, mark = m.TextWidth(std::string(1, kShortenedMark));
  int32_t widest = 0, least = 0;  // the widest name, and the widest start with the mark
  for (const std::string &t : texts) {
    const int32_t whole = m.TextWidth(t);
    widest = std::max(widest, whole);
    least = std::max(least, t.size() <= kShortestKept ? whole : m.TextWidth(t.substr(0, kShortestKept)) + mark);
  }
  widest += 20 + pen;
  least += 20 + pen;
  const int32_t gap = (pen + PageSettings.frameThickness) / 2 + 10;
  auto boxRoom = [&](int32_t colW) { return std::min(colW * 78 / 100, colW - colW * 60 / 300 - gap); };
  auto boxWidth = [&](int32_t colW) { return std::clamp(widest, colW * 60 / 100, std::max(colW * 60 / 100, boxRoom(colW))); };
  // The lines a box holds: as many as its height takes of the box font.
  const vxgdi::Rect ink = TextInk(m, 0, 0, "Q");
  const int32_t lineH = m.TextHeight("Q");
  const int boxLines = std::max<int32_t>(1, (h * 75 / 100 - 20 - pen - (ink.bottom - ink.top)) / std::max(lineH, 1) + 1);
  // Every name shows in a box of columns colW wide: whole, in lines, or its start and the mark.
  auto inked = [](const std::string &t) { return std::count_if(t.begin(), t.end(), [](char ch) { return ch != ' '; }); };
  auto readable = [&](int32_t colW) {
    const int32_t room = boxWidth(colW) - 20 - pen;
    if (room + 20 + pen >= least) return true;
    for (const std::string &t : texts) {
      const std::vector<std::string> lines = WrapToRoom(m, t, room, boxLines);
      if (!lines.empty() && !lines.back().empty() && lines.back().back() == kShortenedMark) continue;
      std::ptrdiff_t shown = 0;
      for (const std::string &l : lines) shown += inked(l);
      if (shown != inked(t)) return false;
    }
    return true;
  };
  while (N > std::max<int32_t>(needed, 1) && boxRoom(W / N) < widest) --N;
  // Levels too many for boxes that keep the start of every name go on pages side by side:
  // a row of pages holds M columns each, the links to a column on the next page run to
  // the page's right edge and on from the left edge of the next.
  int32_t M = N;
  while (M > 1 && !readable(W / M)) --M;
  if (M < N) N = std::max<int32_t>(needed, 1);
  const int32_t bands = (N + M - 1) / M;
  columnBands = bands;
  columnsDrawn = M;
  const int32_t rowPage = (page - 1) / bands + 1, band = (page - 1) % bands;
  const int32_t colW = W / M, o = colW * 60 / 300;
  const int32_t boxW = boxWidth(colW);
  const int32_t r = h * 75 / 300;
  auto inBand = [&](int32_t k) { return k >= band * M && k < (band + 1) * M; };
  auto x = [&](int32_t k) { return (k - band * M) * W / M + X0; };
  auto top = [&](int32_t q) { return (q % lpp) * h + Y0 + r; };
  auto mid = [&](int32_t q) { return top(q) + h * 75 / 200; };

  auto pg = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  int32_t err = 0;
  {
    vxgdi::Canvas c(*pg);
    DrawPageBackground(c, write && PageSettings.fileFormat < 2, -1, -1, -1);
    if (PageSettings.frameThickness > 0) {
      c.pen = vxgdi::Pen{PageSettings.frameColour, PageSettings.frameThickness, vxgdi::PenStyle::Solid};
      c.brush.style = vxgdi::BrushStyle::Clear;
      c.Rectangle(X0, Y0, X0 + W, Y0 + H);
    }
    const vxgdi::Pen connector{st.columLineColor, st.columLineThickness, vxgdi::PenStyle::Solid};
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      c.pen = connector;
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
    };
    std::string name = sourceFile;
    TextFile f;
    if (int32_t e = OpenTextFile(name, f, false, true, 0); e != 0) {
      err = PushErr(kDbsSourceOpen, e, sourceFile);
    } else {
      int32_t levelY[kStructureLevels] = {}, levelRow[kStructureLevels] = {};
      int32_t p = 0, L = 0, s = 0, number = 0;
      std::string text;
      bool ended = false;  // a read that failed ends the file too
      do {
        ++s;
        while (err == 0 && !ended && !TextEof(f) && p - (s - 1) * lpp < lpp) {
          if (!ReadTextLine(f, text, kLineMax)) {
            ended = true;
            break;
          }
          ++number;
          const StructureLine kind = ClassifyStructureLine(text);
          const bool onPage = s == rowPage;
          switch (kind) {
            case StructureLine::Skip: break;
            case StructureLine::Open:
              if (LevelStep(kind, L) == 0) {
                err = PushChartLineError(kDbsTooDeep, 0, 10, number, text);
                break;
              }
              levelY[L + 1] = mid(p);
              levelRow[L + 1] = p;
              if (L > 0 && onPage && inBand(L)) line(x(L), mid(p), x(L) + o, mid(p));
              ++L;
              break;
            case StructureLine::Close:
              if (LevelStep(kind, L) == 0) {
                err = PushChartLineError(kDbsBelowRoot, 0, 10, number, text);
                break;
              }
              --L;
              break;
            case StructureLine::NextLink: {
              // A link at the deepest level would join a group one level deeper still.
              if (L >= kStructureLevels - 1) {
                err = PushChartLineError(kDbsTooDeep, 0, 10, number, text);
                break;
              }
              ++p;
              // Joined to the link before it; over a page break the line runs from the
              // earlier row to the page's bottom and on from the next page's top.
              const int32_t prev = levelRow[L + 1], from = PageOfRow(prev, lpp), to = PageOfRow(p, lpp);
              if (!inBand(L)) break;
              if (from == to || prev > p) {
                if (onPage && from == to) line(x(L), mid(p), x(L), levelY[L + 1]);
              } else if (rowPage >= from && rowPage <= to) {
                line(x(L), rowPage == to ? mid(p) : Y0 + H, x(L), rowPage == from ? levelY[L + 1] : Y0);
              }
              break;
            }
            case StructureLine::FirstLink:
              // From the box to the next column's line, or to the page's edge when that
              // column is on the next page; never outside the print area.
              if (onPage && (inBand(L - 1) || inBand(L))) {
                const int32_t from = std::clamp(x(L), X0, X0 + W), to = std::clamp(x(L - 1) + o + boxW, X0, X0 + W);
                if (from != to) line(from, levelY[L], to, levelY[L]);
              }
              break;
            case StructureLine::RowBack: --p; break;
            case StructureLine::Box:
              if (onPage && inBand(L - 1)) {
                const int32_t bx = x(L - 1) + o;
                c.pen = vxgdi::Pen{st.chartLineColor, st.chartLineThickness, vxgdi::PenStyle::Solid};
                c.brush.style = vxgdi::BrushStyle::Clear;
                c.Rectangle(bx, top(p), bx + boxW, top(p) + h * 75 / 100);
                SetBoxFont(c);
                // The name stays inside its box: in as many lines as the box holds, the last
                // shortened when it still does not fit.
                const int32_t th = c.TextHeight("Q");
                const std::vector<std::string> shown = WrapToRoom(c, text, boxW - 20 - pen, boxLines);
                // The lines' ink in the middle of the box.
                const int32_t inked = th * (static_cast<int32_t>(shown.size()) - 1) + ink.bottom - ink.top;
                int32_t y = mid(p) - inked / 2 - ink.top;
                for (const std::string &line : shown) {
                  c.TextOut(bx + 10 + pen / 2, y, line);
                  y += th;
                }
              }
              break;
          }
        }
        pageCount = s * bands;
        if (showPageCount) showPageCount(pageCount);
      } while (err == 0 && !ended && !TextEof(f));
      CloseFileQuiet(f);
    }
  }
  lastPage = pg;
  if (show && showPage) showPage(pg);
  if (write && err == 0) {
    const std::string file = PageFileName(page);
    if (!file.empty()) {
      err = SavePageMetafile(*pg, file, 0, 0);
      if (err == 0) writtenFiles.push_back(file);
    }
  }
  return err;
}
