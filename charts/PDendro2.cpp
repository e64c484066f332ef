/*
 * Turns a cluster run's merge list into a paged dendrogram with a level axis, leaf labels and
 * optional subdivision marks. ShowPage drives the sequence: the merge list becomes a node tree,
 * the tree is walked into a small text layout file of rows and levels, labels are loaded, the axis
 * and page geometry are worked out, and the layout is read back and drawn page by page. The order
 * matters, because each step uses fields the one before it has set, such as firstRow, leafCount,
 * decades and gridStep. Settings live in the globals Dendrogram, PageSettings and PageGeometry,
 * which the drawing both reads and changes. Node numbers, rows on a page and marks count from 1,
 * and a child number of 0 means no child.
 */
#include "charts/PDendro2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/BarChartParams.h"
#include "charts/HGrafikDraw.h"
#include "charts/HGrafikLib1.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

using vxgdi::Brush;
using vxgdi::BrushStyle;
using vxgdi::Canvas;
using vxgdi::Pen;
using vxgdi::PenStyle;

// Drawing writes here as well as reading: ShowPage switches logValue off when a level cannot be
// shown on a log axis, ComputeLogRange puts logbase back to 0, and BuildLayout switches
// alternativeLabel off when there is no SHL file.
DendrogramSettings Dendrogram;

namespace {
constexpr double kColourMax = 0xFFFFFF;
constexpr double kBig = 100000;
constexpr int kLoopMax = 100000;  // no axis loop runs longer, whatever the levels

// Rows are matched by position with DendrogramTargets, so a row added, removed or moved here needs
// the same change there, and in the margin rows named in DendrogramAfterRead. The last two rows
// belong to Block 2 but stand at the end, which keeps the positions of the rows before them.
std::vector<ChartParamDef> DendrogramDefs() {
  return {
      {"ID", "Unit-ID", 'I', "70"},
      {"Block 2", "Format", 'I', "2", 0, kPaperFormatCount - 1},
      {"Block 2", "LinesPerPage", 'I', "50", 1, 10000},
      {"Block 2", "TopMargin", 'I', "20", 0, 1000},
      {"Block 2", "BottomMargin", 'I', "15", 0, 1000},
      {"Block 2", "LeftMargin", 'I', "25", 0, 1000},
      {"Block 2", "RightMargin", 'I', "15", 0, 1000},
      {"Block 2", "Frame", 'I', "0", 0, 1000},
      {"Block 2", "RenumLabel", 'B', "0"},
      {"Block 2", "DynamicSize", 'B', "0"},
      {"Block 2", "NoFillRect", 'B', "0"},
      {"Block 3", "LogValue", 'B', "0"},
      {"Block 3", "Logbase", 'I', "0", 0, 2},
      {"Block 4", "LineThick", 'I', "5", 0, 1000},
      {"Block 4", "LineCol", 'I', "0", 0, kColourMax},
      {"Block 4", "Legende", 'I', "20", 0, 75},
      {"Block 4", "TextStandPt", 'I', "10", 1, 1000},
      {"Block 4", "Text1Pt", 'I', "9", 1, 1000},
      {"Block 4", "Text2Pt", 'I', "8", 1, 1000},
      {"Block 4", "TextCol", 'I', "0", 0, kColourMax},
      {"Block 4", "TextFont", 'S', "Arial"},
      {"Block 5", "VerticalLines", 'S', ""},  // written empty, never read
      {"Block 5", "VerticalLabel", 'B', "1"},
      {"Block 5", "LegendLineLen", 'I', "100", 0, 100},
      {"Block 5", "LegendLineThick", 'I', "5", 0, 1000},
      {"Block 5", "LegendLineCol", 'I', "60928", 0, kColourMax},
      {"Block 5", "LegendTextPt", 'I', "10", 1, 1000},
      {"Block 5", "LegendTextCol", 'I', "60928", 0, kColourMax},
      {"Block 5", "LegendTextFont", 'S', "Arial"},
      {"PSystem", "FormWidth", 'I', "800", 0, kBig},
      {"PSystem", "FormHeight", 'I', "600", 0, kBig},
      {"PSystem", "FormX", 'I', "50", -kBig, kBig},
      {"PSystem", "FormY", 'I', "50", -kBig, kBig},
      {"Block 2", "AlternativeLabel", 'B', "0"},
      {"Block 2", "ShowComments", 'B', "0"},
  };
}

// One target for each row of DendrogramDefs, in the same order. The two monostate entries, rows 0
// and 21, are the unit id and VerticalLines, which have no variable behind them. Several targets
// lie in PageSettings and ChartWindowBounds, so reading this table changes more than the
// dendrogram's own settings.
std::vector<ChartParamTarget> DendrogramTargets() {
  DendrogramSettings &d = Dendrogram;
  ChartPageSettings &p = PageSettings;
  ChartWindowBoundsRec &w = ChartWindowBounds;
  return {
      std::monostate{}, &p.format, &d.linesPerPage, &p.topMargin, &p.bottomMargin, &p.leftMargin,
      &p.rightMargin, &p.frameThickness, &d.renumLabel, &d.dynamicSize, &p.noFillRect, &d.logValue,
      &d.logbase, &d.lineThick, &d.lineCol, &d.legende, &d.textStandPt, &d.text1Pt, &d.text2Pt,
      &d.textCol, &d.textFont, std::monostate{}, &d.verticalLabel, &d.legendLineLen, &d.legendLineThick,
      &d.legendLineCol, &d.legendTextPt, &d.legendTextCol, &d.legendTextFont, &w.formWidth, &w.formHeight,
      &w.formX, &w.formY, &d.alternativeLabel, &p.showComments,
  };
}

// 3, 4, 5 and 6 are the rows of the top, bottom, left and right margin in DendrogramDefs.
void DendrogramAfterRead() { CheckPrintableArea(DendrogramParams(), 3, 4, 5, 6); }

// The lines of a text file, cut to maxLen; false when it cannot be read.
int32_t ReadLines(std::string name, std::vector<std::string> &lines, size_t maxLen, size_t maxLines,
                  bool &tooMany) {
  // The result is 0 or the open error. Lines are appended, so the caller clears the list first. A
  // file with exactly maxLines lines is accepted; one line more sets tooMany and ends the reading
  // with the first maxLines kept. When the open fails, tooMany is left as the caller set it.
  TextFile f;
  int32_t r = OpenTextFile(name, f, false, true, 0);
  if (r != 0) return r;
  std::string line;
  tooMany = false;
  while (ReadTextLine(f, line, 4096)) {
    if (lines.size() >= maxLines) {
      tooMany = true;
      break;
    }
    lines.push_back(line.substr(0, maxLen));
  }
  CloseFileQuiet(f);
  return 0;
}

bool HasFolder(const std::string &name) {
  return name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
}

// "1.250" -> "1.25", "2.000" -> "2".
std::string GridLabel(double v) {
  std::string t = TrimmedCopy(RealStr(v, 6, 3));
  // Zeros are taken off only behind a decimal point; without this test "200" would shrink to "2".
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}
}  // namespace

std::string LayoutLevelText(double level, int width, int decimals) { return RealStr(level, width, decimals); }

// Built on the first call and kept for the rest of the run. The targets are addresses of the
// global settings, so reading a value through this table sets the variable the drawing uses.
ChartParams &DendrogramParams() {
  static ChartParams params = [] {
    ChartParamOptions o;
    o.truncate = true;
    o.createIfMissing = false;
    o.setProcedure = 7;
    o.getProcedure = 8;
    ChartParams p(kDendrogramUnit, DendrogramDefs(), DendrogramTargets(), o);
    p.afterRead = DendrogramAfterRead;
    return p;
  }();
  return params;
}

// Gives 0 when the file was read, 1 when the name is empty or no such file is found, and 2 when it
// was found but reading it failed. In case 1 the settings stay as they are.
int DendrogramReadCfg(const std::string &name) {
  if (name.empty()) return 1;
  std::string found = ChartParams::CfgPath(name);
  if (!FileFound(found, true, false)) return 1;
  std::string n = name;
  return DendrogramParams().ReadCFGFile(n) ? 0 : 2;
}

// ---------------------------------------------------------------------------------------------
DendrogramModel::DendrogramModel() : marks(kDendrogramNodesMax + 1, 0) {}

// open_ keeps, for each item, a stack of the node numbers that a later merge naming this item can
// take as its child. The latest one is returned; an item not seen before gets a new leaf. The
// number is the index in nodes plus 1.
int32_t DendrogramModel::FindOrAddLeaf(int32_t x) {
  auto it = open_.find(x);
  if (it != open_.end() && !it->second.empty()) return it->second.back();
  DendrogramNode leaf;
  leaf.item = x;
  nodes.push_back(leaf);
  const int32_t n = static_cast<int32_t>(nodes.size());
  open_[x].push_back(n);
  return n;
}

// Joins the clusters known as a and b; the result goes on under the name a. From an empty list,
// merge (1, 2) makes node 1 the merge, node 2 the leaf of item 1 and node 3 the leaf of item 2.
// Merge (1, 3) then makes node 4 with node 1 on its left and a new leaf, node 5, on its right.
// Only the left child leaves its stack; the right one stays listed under b.
int32_t DendrogramModel::AddMerge(int32_t a, int32_t b, double level) {
  // The nodes this merge adds, counted exactly: 5120 items fit in 10239 nodes.
  auto exists = [&](int32_t x) {
    auto it = open_.find(x);
    return it != open_.end() && !it->second.empty();
  };
  // Counted before anything is added, so a merge that is refused leaves the tree as it was.
  const size_t needed = 1 + (exists(a) ? 0 : 1) + (exists(b) ? 0 : 1);
  if (nodes.size() + needed > static_cast<size_t>(kDendrogramNodesMax)) return PushErr(kDendroTooManyNodes);
  DendrogramNode m;
  m.level = level;
  m.merge = true;
  nodes.push_back(m);
  const int32_t n = static_cast<int32_t>(nodes.size());
  minLevel = std::min(minLevel, level);
  maxLevel = std::max(maxLevel, level);
  // The merge is looked up by its item only once it has one: it never becomes its own child.
  const int32_t left = FindOrAddLeaf(a);
  const int32_t right = FindOrAddLeaf(b);
  // Taken only after both lookups: they may append to nodes, and an append can move the elements
  // and leave an earlier reference dangling.
  DendrogramNode &node = nodes[static_cast<size_t>(n - 1)];
  node.left = left;
  node.right = right;
  node.item = a;
  nodes[static_cast<size_t>(left - 1)].hasParent = true;
  open_[a].pop_back();  // the left child, the latest node of a without a parent
  open_[a].push_back(n);
  return 0;
}

// The line must begin with '#'. What AddCommentLine does not take is read as key, TAB, value:
// "#LineThick", a TAB and "8" set row 13 to 8. The value is cut from the upper-case copy, so text
// arrives in capitals. The search starts at row 1, which keeps the unit id out of reach. Errors
// from setting the value are dropped, and paramsFromData is raised whether or not it was accepted.
int32_t DendrogramModel::ApplyParamLine(const std::string &line) {
  if (AddCommentLine(line)) return 0;
  const std::string upper = UpperCopy(line);
  const size_t tab = upper.find('\t');
  const std::string key = upper.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
  ChartParams &params = DendrogramParams();
  for (int i = 1; i < params.Count(); ++i) {
    if (UpperCopy(params.Def(i).key) != key) continue;
    params.SetParam(i, tab == std::string::npos ? std::string() : upper.substr(tab + 1, 80));
    ClearErrorStack();
    paramsFromData = true;
    return 0;
  }
  return 0;  // an unknown key is ignored
}

// Each merge line has fixed columns: 5 characters for the first item, 5 for the second, 12 for the
// level. The first bad line ends the reading with an error that carries the offending text. Lines
// starting with '#' are parameters or comments and are passed over once paramLinesAllowed is off.
int32_t DendrogramModel::ReadMergeList(const std::string &nameIn) {
  // Any level, however large, narrows these; without a merge they stay at +-9999999.
  minLevel = std::numeric_limits<double>::infinity();
  maxLevel = -minLevel;
  std::string name = nameIn;
  TextFile f;
  int32_t r = OpenTextFile(name, f, false, true, 0);
  if (r != 0) return PushErr(kDendroListOpen, r, nameIn);
  nodes.clear();
  nodes.reserve(kDendrogramNodesMax);
  open_.clear();
  // DrawDendrogramPage puts the scale's name into the second comment line, so an empty comment
  // block starts with two lines.
  if (CommentLines.count == 0) CommentLines.count = 2;
  std::string line;
  r = 0;
  while (r == 0 && ReadTextLine(f, line, 4096)) {
    if (!line.empty() && line[0] == '#') {
      if (paramLinesAllowed) ApplyParamLine(line);
      continue;
    }
    if (TrimmedCopy(line).empty()) continue;  // an empty line merges nothing
    int32_t a = 0, b = 0;
    double level = 0;
    const std::string fa = line.substr(0, 5);
    const std::string fb = line.size() > 5 ? line.substr(5, 5) : std::string();
    const std::string fl = line.size() > 10 ? line.substr(10, 12) : std::string();
    // A level that parses but is infinite or not a number is refused too: it would spoil minLevel
    // and maxLevel and with them the whole axis.
    if (int32_t e = ParseInt(fa, a); e != 0) r = PushErr(kDendroFirstItem, e, fa);
    else if (int32_t e2 = ParseInt(fb, b); e2 != 0) r = PushErr(kDendroSecondItem, e2, fb);
    else if (int32_t e3 = ParseReal(fl, level); e3 != 0 || !std::isfinite(level)) r = PushErr(kDendroLevel, e3, fl);
    else if (a == b) continue;  // an item joined with itself merges nothing
    else r = AddMerge(a, b, level);
  }
  CloseFileQuiet(f);
  if (std::isinf(minLevel)) minLevel = 9999999;
  if (std::isinf(maxLevel)) maxLevel = -9999999;
  if (r != 0) return PushErr(kDendroListRead, r);
  return 0;
}

// Walks the trees and writes one record per line: N is a leaf with item and row, H a horizontal
// line from a level to the axis end, V the vertical line joining two rows, L the stem of a whole
// tree. In a sound list the leaves take consecutive rows, also from one tree to the next. Two
// leaves joined at the top get rows kDendrogramFirstRow + 1 and + 2, then two H records and one V
// record between these rows.
int32_t DendrogramModel::BuildLayout() {
  // Starts above the rows in use so that the first std::min in the walk replaces it.
  firstRow = 2 * kDendrogramNodesMax;
  leafCount = 0;
  int32_t row = kDendrogramFirstRow;
  TextFile f;
  std::string tmp = mergeListName;
  ForceExt(tmp, "TMP");
  int32_t r = CreateTextFile(tmp, f, true);
  if (r != 0) return PushErr(kDendroLayoutFile, r, tmp);
  layoutFileName = tmp;
  for (DendrogramNode &n : nodes) n.placed = false;
  // The walk keeps its own stack: a chain of thousands of merges is as deep as it is long.
  struct Frame {
    int32_t node;
    int stage;
  };
  std::vector<Frame> stack;
  auto walk = [&](int32_t start) {
    stack.push_back({start, 0});
    // Stage 0 enters a node, stage 1 follows its left subtree and stage 2 its right one. The
    // node's next stage is pushed before the child, so the child's whole subtree is finished
    // first. That replaces the return from a recursive call.
    while (!stack.empty()) {
      Frame fr = stack.back();
      stack.pop_back();
      DendrogramNode &n = nodes[static_cast<size_t>(fr.node - 1)];
      if (fr.stage == 0) {
        n.placed = true;
        if (n.merge) {
          ++row;
        } else {
          WriteTextLine(f, "N;" + IntStr(n.item) + ";" + IntStr(row));
          ++leafCount;
          // leafOrder, when given, receives the position from the top for each item number.
          if (leafOrder && n.item >= 1 && n.item <= kDendrogramNodesMax) leafOrder[n.item - 1] = leafCount;
        }
        stack.push_back({fr.node, 1});
        // A node reached a second time (a damaged list names a cluster twice) is not walked again.
        if (n.left && !nodes[static_cast<size_t>(n.left - 1)].placed) {
          // Takes back the step made on entering the merge, so that the first leaf below a chain
          // of left children lands on the row the chain started with.
          --row;
          firstRow = std::min(firstRow, row);
          stack.push_back({n.left, 0});
        }
      } else if (fr.stage == 1) {
        // row is now that of the last leaf in the left subtree, and in stage 2 that of the last
        // leaf in the right one. A cluster's lines therefore run in its lowest row, not in its
        // middle.
        if (n.left) n.leftRow = row;
        if (n.right) {
          stack.push_back({fr.node, 2});
          if (!nodes[static_cast<size_t>(n.right - 1)].placed) {
            ++row;
            stack.push_back({n.right, 0});
          }
        }
      } else {
        n.rightRow = row;
        const std::string lv = LayoutLevelText(n.level, 8, 3);
        WriteTextLine(f, "H;" + lv + ";" + IntStr(n.leftRow));
        WriteTextLine(f, "H;" + lv + ";" + IntStr(n.rightRow));
        WriteTextLine(f, "V;" + lv + ";" + IntStr(n.leftRow) + ";" + IntStr(n.rightRow));
      }
    }
  };
  // A merge is created after the merges it joins, so its number is higher than theirs. Going
  // downwards, a merge not yet placed is thus the top of a separate tree, and the walk marks
  // everything below it.
  for (int32_t i = static_cast<int32_t>(nodes.size()); i >= 1; --i) {
    const DendrogramNode &n = nodes[static_cast<size_t>(i - 1)];
    if (!n.merge || n.placed) continue;
    ++row;
    walk(i);
    WriteTextLine(f, "L;" + LayoutLevelText(n.level, 6, 2) + ";" + IntStr(nodes[static_cast<size_t>(i - 1)].rightRow));
  }
  // The single writes are not checked one by one; the result of the close decides whether the
  // layout counts as written.
  r = CloseFileResult(f);
  if (r != 0) return PushErr(kDendroLayoutFile, r, tmp);
  // Nothing was walked, so firstRow still has its starting value; it becomes the row a first leaf
  // would have had.
  if (firstRow > row) firstRow = kDendrogramFirstRow + 1;
  std::string alt = mergeListName;
  ForceExt(alt, "SHL");
  if (FileFound(alt, false, true)) {
    // The alternative labels are read once and kept while altLabelsLoaded stays set, whereas the
    // merge list is read again for each ShowPage. Lines beyond the limit are dropped here without
    // an error.
    if (!altLabelsLoaded) {
      bool tooMany = false;
      altLabels.clear();
      r = ReadLines(alt, altLabels, kDendrogramAltLabelMax, kDendrogramLabelsMax, tooMany);
      if (r != 0) return PushErr(kDendroLayoutFile, r, alt);
      altLabelsLoaded = true;
    }
  } else {
    Dendrogram.alternativeLabel = false;
    if (altLabelsMissing) altLabelsMissing();
  }
  return 0;
}

// A name without a folder is looked for beside the merge list; with no name at all, the merge
// list's own name with the extension LST is used.
std::string DendrogramModel::LabelFileName() const {
  std::string name = labelFile;
  if (name.empty()) {
    name = mergeListName;
    ForceExt(name, "LST");
  }
  if (!HasFolder(name)) name = DirPart(mergeListName) + name;
  return name;
}

std::string DendrogramModel::SelectionFileName() const {
  std::string name = mergeListName;
  ForceExt(name, "SEL");
  return name;
}

int32_t DendrogramModel::LoadLabels() {
  labels.clear();
  std::string name = LabelFileName();
  if (name.empty()) return 0;
  // The cluster run writes no label list: its items are shown by number.
  std::string found = name;
  // Only the derived LST name may be missing. A file named in labelFile has to open, otherwise the
  // drawing stops with kDendroLabelsFailed.
  if (labelFile.empty() && !FileFound(found, false, true)) return 0;
  bool tooMany = false;
  int32_t r = ReadLines(name, labels, kDendrogramLabelMax, kDendrogramLabelsMax, tooMany);
  if (r == 0 && tooMany) r = PushErr(kDendroLabelsFailed, 0, name);
  else if (r != 0) r = PushErr(kDendroLabelsFailed, r, name);
  if (r != 0) labels.clear();
  return r;
}

// Widens the levels to whole powers of ten: 0.03 to 45 gives the range 0.01 to 100. The factors
// 1e-12 keep a level that is itself a power of ten from slipping into the next decade through
// rounding. With a level of 0 or below it returns false and the range stays, but logbase is
// already reset and the pending flag cleared.
bool DendrogramModel::ComputeLogRange() {
  Dendrogram.logbase = 0;
  logRangePending = false;
  if (!(minLevel > 0) || !(maxLevel > 0)) return false;
  int k = 5;  // 100000 at most
  while (k > -300 && std::pow(10.0, k) > minLevel * (1 + 1e-12)) --k;
  int j = -6;  // 0.000001 at least
  while (j < 300 && std::pow(10.0, j) < maxLevel * (1 - 1e-12)) ++j;
  rangeFrom = std::pow(10.0, k);
  rangeTo = std::pow(10.0, j);
  return true;
}

// Sets the distance between grid lines: an amount to add on a linear axis, a factor to multiply by
// on a log axis, and 0 for no grid. A linear span of 4500 is first reduced to 450 with factor 10;
// 450 takes step 100, so the lines stand 1000 apart.
void DendrogramModel::ComputeGridStep() {
  if (!(Dendrogram.legendLineLen > 0 || Dendrogram.verticalLabel)) {
    gridStep = 0;
    return;
  }
  if (decades > 0) {
    switch (Dendrogram.logbase) {
      case 1: gridStep = std::sqrt(10.0); break;
      case 2: gridStep = std::sqrt(std::sqrt(10.0)); break;
      default: gridStep = 10; break;
    }
    return;
  }
  double span = leafCount > 0 ? maxLevel - minLevel : 0;
  // Spans above 1000 take the step of the same span a power of ten smaller, times that power.
  double factor = 1;
  // The limit is 1000.5 and not 1000 because the span is rounded to a whole number before the step
  // is chosen.
  while (span > 1000.5 && factor < 1e300) {
    span /= 10;
    factor *= 10;
  }
  const int32_t d = Nearest(span);
  double step;
  if (d <= 1) step = 0.2;
  else if (d == 2) step = 0.5;
  else if (d <= 5) step = 1;
  else if (d <= 10) step = 2;
  else if (d <= 20) step = 5;
  else if (d <= 59) step = 10;
  else if (d <= 109) step = 20;
  else if (d <= 599) step = 100;
  else step = 200;
  gridStep = step * factor;
}

// The x position of a level. Linear: with origin 0, a largest level of 2 and an axisWidth of 1400,
// level 0.5 lies 350 right of x0. Logarithmic with logbase 0: the range 0.01 to 100 has 4 decades
// of 350 each, so level 1 lies 700 right of x0. A level without a logarithm is put at x0.
int32_t DendrogramModel::LevelX(double v) const {
  if (decades > 0) {
    if (!(v > 0)) return x0;
    double b = 10;
    if (Dendrogram.logbase == 1) b = std::sqrt(10.0);
    else if (Dendrogram.logbase == 2) b = std::sqrt(std::sqrt(10.0));
    return Nearest(std::log(v / rangeFrom) / std::log(b) * (axisWidth / decades) + x0);
  }
  return Nearest((v - origin) * scale + x0);
}

// 1 to rowsPerPage are the rows of this page, 0 and below lie on earlier pages, larger values on
// later ones. With firstRow 10 and 40 rows a page, row 55 is row 6 of page 2.
int32_t DendrogramModel::PageRow(int32_t row, int page) const {
  return row - firstRow + 1 - (page - 1) * rowsPerPage;
}

// Rebuilds everything from the merge list on each call, also when only the page changes. With
// allPages the page argument is not used, nothing is shown and currentPage stays 0; otherwise one
// page is drawn and currentPage is set only once that has worked.
int32_t DendrogramModel::ShowPage(int page, bool write, bool info, bool allPages) {
  write_ = write;
  writtenFiles.clear();
  int32_t r = ReadMergeList(mergeListName);
  if (r != 0) return PushErr(kDendroReadFailed, r, mergeListName);
  r = BuildLayout();
  if (r != 0) return PushErr(kDendroLayoutFailed, r, mergeListName);
  if (paramsFromData && paramsToControls) paramsToControls();
  // Parameter lines in the data are applied by the first reading only, so that turning a page does
  // not undo settings changed since.
  paramLinesAllowed = false;
  paramsFromData = false;
  r = LoadLabels();
  if (r != 0) return r;
  DendrogramSettings &d = Dendrogram;
  // Level axis.
  if (d.logValue && (!(minLevel > 0) || leafCount == 0)) {
    // The refusal does not stop the drawing: the error is pushed, the axis becomes linear, and
    // logRangePending makes the range be computed afresh when the log axis is next switched on.
    PushErr(kDendroLogRefused, 0, RealStr(minLevel, 0, 3));
    d.logValue = false;
    logRangePending = true;
  }
  if (d.logValue) {
    if (logRangePending || !(rangeFrom > 0) || !(rangeTo > rangeFrom)) ComputeLogRange();
    // decades is 0 when the last drawing was linear or there was none; the upper end is then
    // fitted to the data. From 0.01 with a largest level of 45, four divisions by ten are needed,
    // which gives rangeTo = 100.
    if (decades == 0) {
      double v = maxLevel;
      while (v > rangeFrom * (1 + 1e-9) && decades < 400) {
        ++decades;
        v /= 10;
      }
      rangeTo = rangeFrom * std::pow(10.0, decades);
    }
    // Counted again from the range itself, so a rangeTo changed between two log drawings is
    // followed. The 1e-9 absorbs the rounding left by repeated division.
    decades = 0;
    double v = rangeTo;
    while (v > rangeFrom * (1 + 1e-9) && decades < 400) {
      ++decades;
      v /= 10;
    }
    // LevelX divides by decades, and 0 would also mean a linear axis.
    if (decades == 0) decades = 1;
  } else {
    decades = 0;
    rangeFrom = 0.001;
    rangeTo = 100;
  }
  // Needs decades from above, and must run before the geometry, which leaves room for the scale's
  // labels only when gridStep is above 0.
  ComputeGridStep();
  // Page geometry.
  ComputePageGeometry(false);
  PageGeometryRec &g = PageGeometry;
  x0 = PageSettings.leftMargin * 10;
  y0 = PageSettings.topMargin * 10;
  // The label share legende comes off 90 percent of the width. With a printWidth of 1700 and
  // legende 20 the axis is 1190 wide; axisEndX lies a tenth further, at 1309 from x0, whatever the
  // span.
  axisWidth = g.printWidth / 100.0 * (90 - d.legende);
  // Levels of 0 and below have their place: the linear axis starts at the smallest of them.
  origin = leafCount > 0 ? std::min(0.0, minLevel) : 0;
  double span = leafCount > 0 ? maxLevel - origin : 0;
  if (!(span > 0)) span = 1;
  scale = axisWidth / span;
  const double e = span / 10 + span;
  axisEndX = Nearest(e * scale) + x0;
  labelX = axisEndX + 50;
  // The rows start below the level scale's labels and the comment box; a row holds a label,
  // so a page holds fewer rows than LinesPerPage where they would meet.
  int32_t lpp = std::max<int32_t>(1, d.linesPerPage);
  {
    // A throwaway page, used only to measure text in the fonts of the real one.
    vxgdi::Page probe;
    Canvas c(probe);
    SetChartFont(c, d.legendTextFont, RoundedFontSize(d.legendTextPt), d.legendTextCol);
    rowsTop = BelowCommentBox(c, x0, x0 + g.printWidth, y0);
    if (d.verticalLabel && gridStep > 0) rowsTop = BelowCommentBox(c, x0, x0 + g.printWidth, y0 + 10) + c.TextHeight("0") + 10;
    SetChartFont(c, d.textFont, RoundedFontSize(std::max(d.text1Pt, d.text2Pt)), d.textCol);
    const int32_t least = c.TextHeight("Q") + 4;
    const int32_t room = g.printHeight - (rowsTop - y0);
    // One row is kept back for the line drawn below the last label. With a room of 2600 and least
    // 60, 43 rows fit, so lpp becomes 42 and rowHeight 2600 / 43 = 60.
    lpp = std::clamp(std::min(lpp, room / std::max(1, least) - 1), 1, std::max<int32_t>(1, d.linesPerPage));
    rowsPerPage = lpp;
    // Cut, not rounded: the row below the page (LinesPerPage + 1) stays inside the printable area.
    rowHeight = std::max(1, room) / (lpp + 1);
  }
  if (d.dynamicSize) {
    const int32_t shown = labels.empty() ? leafCount : static_cast<int32_t>(labels.size());
    // A short chart shrinks the page to its rows plus two. This changes the shared PageGeometry,
    // so it has to come after rowHeight is fixed and before the pages are drawn.
    if (shown < lpp - 5) g.printHeight = (shown + 2) * rowHeight + (rowsTop - y0);
  }
  // Leaves divided by rows, rounded up: with 50 rows, 50 leaves need one page and 51 need two. No
  // leaves give 0 pages, which is why the loop over all pages runs at least once.
  pages = leafCount / lpp + 1;
  if (leafCount % lpp == 0) --pages;
  if (info && showValues)
    showValues(MsgText(2080) + RealStr(minLevel, 0, 3) + MsgText(2081) + RealStr(maxLevel, 0, 3) + " - " +
               IntStr(leafCount) + MsgText(2082) + IntStr(pages) + " " + MsgText(2083));
  currentPage = 0;
  r = ReadLayoutFile();
  if (r != 0) {
    if (clearPage) clearPage();
    return PushErr(allPages ? kDendroWriteFailed : kDendroPageFailed, r, allPages ? "1" : "");
  }
  if (allPages) {
    for (int i = 1; i <= std::max(1, pages); ++i) {
      r = DrawDendrogramPage(i, false);
      if (r != 0) return PushErr(kDendroWriteFailed, r, IntStr(i));
    }
    return 0;
  }
  r = DrawDendrogramPage(page, true);
  if (r != 0) return PushErr(kDendroPageFailed, r);
  currentPage = page;
  return 0;
}

// Reads the records back into layout_, which then serves all pages of one ShowPage call. Levels
// return with the decimals they were written with. The first field that cannot be read ends the
// loop, and the error carries the whole line.
int32_t DendrogramModel::ReadLayoutFile() {
  layout_.clear();
  std::string name = layoutFileName;
  TextFile f;
  int32_t r = OpenTextFile(name, f, false, true, 0);
  if (r != 0) return PushErr(kDendroLayoutOpen, r, layoutFileName);
  std::string line;
  auto field = [&](int n, char type, int32_t &i, double &x) {
    if (type == 'I') return ReadLineField(line, ';', 'I', n, i, false);
    return ReadLineField(line, ';', 'R', n, x, false);
  };
  while (r == 0 && ReadTextLine(f, line, 255)) {
    if (line.empty()) continue;
    LayoutLine l;
    l.kind = line[0];
    double x = 0;
    int32_t e = 0;
    switch (l.kind) {
      case 'N':
        if ((e = field(2, 'I', l.item, x)) != 0) r = PushErr(kDendroLayoutItem, e, line);
        else if ((e = field(3, 'I', l.row, x)) != 0) r = PushErr(kDendroLayoutItemRow, e, line);
        break;
      case 'H':
      case 'L':
        if ((e = field(2, 'R', l.item, l.level)) != 0) r = PushErr(kDendroLayoutLevel, e, line);
        else if ((e = field(3, 'I', l.row, x)) != 0) r = PushErr(kDendroLayoutLevelRow, e, line);
        break;
      case 'V':
        if ((e = field(2, 'R', l.item, l.level)) != 0) r = PushErr(kDendroLayoutVLevel, e, line);
        else if ((e = field(3, 'I', l.row, x)) != 0) r = PushErr(kDendroLayoutVRow1, e, line);
        else if ((e = field(4, 'I', l.row2, x)) != 0) r = PushErr(kDendroLayoutVRow2, e, line);
        break;
      default:
        continue;  // other lines are ignored
    }
    if (r == 0) layout_.push_back(l);
  }
  CloseFileQuiet(f);
  return r;
}

// Goes through all layout records for each page and keeps those whose PageRow falls on it. Leaf
// numbers and marks depend on records of other pages too, so the records cannot be cut to the page
// beforehand.
int32_t DendrogramModel::DrawDendrogramPage(int pageNo, bool single) {
  const DendrogramSettings &d = Dendrogram;
  const PageGeometryRec &g = PageGeometry;
  const int32_t lpp = rowsPerPage;
  const int32_t h = rowHeight;
  // The rows' part of the page.
  const int32_t rowsBottom = y0 + g.printHeight;
  PageSettings.frameColour = 0;
  auto page = std::make_shared<vxgdi::Page>(CreatePageMetafile());
  if (single && clearPage) clearPage();
  {
    Canvas c(*page);
    // Written pages are metafiles whatever another chart left as output format: never filled.
    DrawPageBackground(c, write_, -1, -1, -1);
    SetPageClip(c, false, false, false);
    if (CommentLines.count < 2) CommentLines.count = 2;
    CommentLines.lines[1] = d.logValue && decades > 0 ? "(log10)" : "(linear)";
    // Vertical grid.
    if ((d.legendLineLen > 0 || d.verticalLabel) && gridStep > 0) {
      c.pen = Pen{d.legendLineCol, d.legendLineThick, PenStyle::Solid};
      SetChartFont(c, d.legendTextFont, RoundedFontSize(d.legendTextPt), d.legendTextCol);
      c.brush.style = BrushStyle::Clear;
      const bool log = decades > 0;
      // Starts on a multiple of the step so that 0 gets a line when there are negative levels.
      // With origin -0.7 and step 0.5 it starts at -1; the start itself is not drawn, so the first
      // line is at -0.5.
      const double start = log ? rangeFrom : (origin < 0 ? std::floor(origin / gridStep) * gridStep : 0);
      const double end = log ? rangeTo : maxLevel;
      const int32_t t = PageSettings.frameThickness > 0 ? PageSettings.frameThickness / 2 : 0;
      // The scale's row of labels keeps clear of the comment box, as a chart's header does.
      const int32_t scaleTop = BelowCommentBox(c, x0, x0 + g.printWidth, y0 + 10);
      // The lines run below the labels; a label stands right of its line up to the next one.
      const int32_t linesTop = std::max(y0 + t, d.verticalLabel ? rowsTop - 5 : y0 + t);
      // The positions are collected first because a label needs to know where the next line
      // stands. Both loops must keep the same conditions, since the second takes its entries from
      // xs in step with the first.
      std::vector<int32_t> xs;
      double v = start;
      for (int n = 0; n < kLoopMax && v < end * (log ? 1 - 1e-9 : 1) && (!log || v != 0); ++n) {
        if (v > start + (log ? start * 1e-9 : gridStep * 1e-9)) xs.push_back(LevelX(v));
        // The linear value is computed from the start each time, so rounding errors do not add up
        // over many lines.
        v = log ? v * gridStep : start + (n + 1) * gridStep;
      }
      v = start;
      size_t at = 0;
      int32_t lastRight = INT32_MIN;
      for (int n = 0; n < kLoopMax && v < end * (log ? 1 - 1e-9 : 1) && (!log || v != 0); ++n) {
        if (v > start + (log ? start * 1e-9 : gridStep * 1e-9)) {
          const int32_t x = xs[at++];
          if (d.legendLineLen > 0 && linesTop < (g.printHeight - t) * d.legendLineLen / 100 + y0) {
            c.MoveTo(x, linesTop);
            c.LineTo(x, (g.printHeight - t) * d.legendLineLen / 100 + y0);
          }
          const std::string label = GridLabel(v);
          const int32_t next = at < xs.size() ? xs[at] : x0 + g.printWidth - t;
          // A label that would reach the next line, or touch the last label drawn, is left out;
          // its grid line stays.
          if (d.verticalLabel && x + 10 + c.TextWidth(label) + 10 <= next && x + 10 > lastRight) {
            c.TextOut(x + 10, scaleTop, label);
            lastRight = x + 10 + c.TextWidth(label) + 10;
          }
        }
        v = log ? v * gridStep : start + (n + 1) * gridStep;
      }
    }
    c.pen = Pen{d.lineCol, d.lineThick, PenStyle::Solid};
    SetChartFont(c, d.textFont, RoundedFontSize(d.text1Pt), d.textCol);
    int32_t leaf = 0;
    for (const LayoutLine &l : layout_) {
      if (l.kind == 'N') {
        if (d.legende <= 0) continue;
        const int32_t r = PageRow(l.row, pageNo);
        const int32_t y = r * h + rowsTop;
        std::string label = l.item >= 1 && l.item <= static_cast<int32_t>(labels.size())
                                ? labels[static_cast<size_t>(l.item - 1)]
                                : IntStr(l.item);
        // Counted before the page test below, so the numbering continues from page to page.
        ++leaf;
        if (d.renumLabel) {
          label = "(" + IntStr(leaf) + ")";
          // marks[leaf] stands for a division below this leaf, so the red line lies half a row
          // under it. It is left out in the page's last row.
          if (r > 0 && r < lpp && leaf < static_cast<int32_t>(marks.size()) && marks[static_cast<size_t>(leaf)]) {
            c.pen = Pen{vxgdi::Rgb(255, 0, 0), 2, PenStyle::Solid};
            c.MoveTo(x0, y + h / 2);
            c.LineTo(d.alternativeLabel ? g.printWidth + x0 : axisEndX, y + h / 2);
            c.pen = Pen{d.lineCol, d.lineThick, PenStyle::Solid};
          }
        }
        if (d.alternativeLabel && altLabelsLoaded) {
          const std::string alt = l.item >= 1 && l.item <= static_cast<int32_t>(altLabels.size())
                                      ? altLabels[static_cast<size_t>(l.item - 1)]
                                      : std::string();
          label = "[" + IntStr(d.renumLabel ? leaf : l.item, 3) + "] " + alt;
        }
        if (r <= 0 || r > lpp) continue;
        SetChartFont(c, d.textFont, RoundedFontSize(d.text1Pt), d.textCol);
        const int dollar = LastCharPos('$', label);
        int32_t colour = 0;
        // A label may end in '$' and six hex digits, which colour a band behind its row. For
        // "Alpha$00FF00" dollar is 6: the digits start at index 6 and the erase at index 5 leaves
        // "Alpha". Everything from the '$' on is dropped; if the digits do not parse, the label
        // stays whole.
        if (dollar > 0 && ParseHex(label.substr(static_cast<size_t>(dollar), 6), colour)) {
          label.erase(static_cast<size_t>(dollar - 1));
          c.brush = Brush{colour, BrushStyle::Solid};
          c.pen = Pen{colour, 0, PenStyle::Solid};
          c.Polygon({{x0, y - h / 2}, {axisEndX, y - h / 2}, {axisEndX, y + h / 2}, {x0, y + h / 2}});
          c.brush = Brush{vxgdi::kWhite, BrushStyle::Solid};
          c.pen = Pen{d.lineCol, d.lineThick, PenStyle::Solid};
        }
        c.brush.style = BrushStyle::Clear;  // the label sits on its band, not on a white box
        const int semi = CharPos(';', label);
        // Each part shortened to its room: the first up to the second, the second (right-
        // aligned) up to the page's right.
        const int32_t room = g.printWidth + x0 - labelX - 10;
        // "Alpha;12" is split at the semicolon: the part behind it goes to the right edge in the
        // second font. That part is measured first because the room for "Alpha" ends where it
        // begins. Both use the first part's text height, so their tops line up.
        if (semi > 0) {
          SetChartFont(c, d.textFont, RoundedFontSize(d.text2Pt), d.textCol);
          const std::string second = ShortenToRoom(c, label.substr(static_cast<size_t>(semi), 20), room / 2);
          const int32_t secondX = g.printWidth + x0 - 10 - c.TextWidth(second);
          SetChartFont(c, d.textFont, RoundedFontSize(d.text1Pt), d.textCol);
          const std::string first =
              ShortenToRoom(c, label.substr(0, static_cast<size_t>(semi - 1)), secondX - labelX - 20);
          const int32_t th = c.TextHeight(first.empty() ? " " : first);
          c.TextOut(labelX, y - th / 2, first);
          SetChartFont(c, d.textFont, RoundedFontSize(d.text2Pt), d.textCol);
          c.TextOut(secondX, y - th / 2, second);
        } else {
          label = ShortenToRoom(c, label, room);
          const int32_t th = c.TextHeight(label.empty() ? " " : label);
          c.TextOut(labelX, y - th / 2, label);
        }
      } else if (l.kind == 'H' || l.kind == 'L') {
        int32_t xa = LevelX(l.level);
        if (xa < 1) xa = 0;
        int32_t xb = axisEndX;
        if (l.kind == 'L') {
          xb = xa;
          xa = x0;
        }
        const int32_t r = PageRow(l.row, pageNo);
        // Lines reach one row further than labels, to lpp + 1, so that a branch cut by the page
        // break is seen to go on.
        if (r > 0 && r <= lpp + 1 && r * h + rowsTop <= rowsBottom) {
          const int32_t y = r * h + rowsTop;
          c.MoveTo(PageSettings.noFillRect ? xa - d.lineThick / 2 : xa + d.lineThick / 2, y);
          c.LineTo(xb, y);
        }
      } else if (l.kind == 'V') {
        const int32_t x = LevelX(l.level);
        int32_t r1 = PageRow(l.row, pageNo), r2 = PageRow(l.row2, pageNo);
        // The distance between the two rows is the number of leaves in the right subtree of a
        // sound list. If it exceeds the threshold, the division is marked at the last leaf of the
        // left subtree: rows 12 and 20 with firstRow 10 and threshold 5 set marks[3]. This comes
        // before the page test, so joins on other pages count as well.
        if (!marksConfirmed && subdivisionThreshold > 1 && l.row2 - l.row > subdivisionThreshold) {
          const int32_t k = l.row - firstRow + 1;
          if (k >= 1 && k < static_cast<int32_t>(marks.size())) marks[static_cast<size_t>(k)] = 1;
        }
        // Cuts the line to the page. With lpp 42, rows 40 to 50 become 40 to 43, and -3 to 5
        // become 1 to 5. The lower end goes first: a line that crosses the whole page passes the
        // second test only once its lower end is cut. One that ends above the page keeps r2 below
        // 1 and is not drawn.
        if (r1 <= lpp + 1 && lpp + 1 < r2) r2 = lpp + 1;
        if (r2 <= lpp + 1 && r1 <= 0) r1 = 1;
        if (r1 >= 1 && r1 <= lpp + 1 && r2 >= 1 && r2 <= lpp + 1 && r1 * h + rowsTop <= rowsBottom) {
          int32_t y2 = r2 * h + rowsTop;
          if (y2 > rowsBottom) y2 = rowsBottom - 10;
          c.MoveTo(x, r1 * h + rowsTop);
          c.LineTo(x, y2);
        }
      }
    }
    DrawCommentBox(c);
  }
  // From here on drawings leave the marks alone, so marks changed or cleared in between are not
  // set again.
  marksConfirmed = true;
  lastPage = page;
  if (single && showPage) showPage(page);
  if (write_) {
    std::string name = PageMetafileName(ChartFiles.targetFile);
    if (pages > 1) name = NumberedName(name, pageNo);
    if (const int32_t r = SavePageMetafile(*page, name, 0, 0); r != 0) return r;  // pushed with the name
    writtenFiles.push_back(name);
  }
  return 0;
}

bool DendrogramModel::WriteSelectionFile() const {
  const int32_t n = std::min<int32_t>(leafCount, static_cast<int32_t>(marks.size()) - 1);
  bool any = false;
  for (int32_t k = 1; k <= n; ++k) any |= marks[static_cast<size_t>(k)] != 0;
  if (!any) return true;
  std::string text;
  for (int32_t k = 1; k <= n; ++k)
    if (marks[static_cast<size_t>(k)]) text += IntStr(k) + "\r\n";
  // The selection takes its name only when whole: a full or failing disk leaves the old one.
  const std::string name = SelectionFileName();
  if (WriteBufferToFile(text.data(), name, static_cast<int64_t>(text.size()), kWriteNew, true) == 0) return true;
  ClearErrorStack();
  return false;
}

void DendrogramModel::DeleteLayoutFile() {
  if (layoutFileName.empty()) return;
  std::string name = layoutFileName;
  // Only the file this window wrote: a namesake found elsewhere by lookup is not ours.
  if (FileFound(name, false, true) && EraseFile(name) != 0) ClearErrorStack();
}

// marksConfirmed stays as it is, so after a first drawing the cleared marks do not come back by
// themselves.
void DendrogramModel::ClearMarks() { std::fill(marks.begin(), marks.end(), 0); }

bool DendrogramModel::AnyMark() const {
  return std::any_of(marks.begin(), marks.end(), [](uint8_t m) { return m != 0; });
}
