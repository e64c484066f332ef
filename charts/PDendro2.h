// Dendrogram without its window: the parameters (unit 70), the merge list of a cluster
// analysis read into a tree of nodes, the layout of the items into rows written as a
// work file, the label lists and the drawing of one page into a recorded page. The window
// (charts/win) owns one model and shows what it draws.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxGdi.h"

struct DendrogramSettings {
  int32_t linesPerPage = 60;  // the window starts with 60 (the table's default is 50)
  bool renumLabel = false, dynamicSize = false;
  bool logValue = false;
  int32_t logbase = 0;  // 0: 10, 1: square root of 10, 2: fourth root of 10
  int32_t lineThick = 5;
  int32_t lineCol = 0;
  int32_t legende = 20;  // label share, percent
  int32_t textStandPt = 10, text1Pt = 9, text2Pt = 8;
  int32_t textCol = 0;
  std::string textFont = "Arial";
  // A fresh window shows the level scale: its values and grid lines over the whole height.
  bool verticalLabel = true;
  int32_t legendLineLen = 100, legendLineThick = 5;
  int32_t legendLineCol = 0x00EE00;
  int32_t legendTextPt = 10;
  int32_t legendTextCol = 0x00EE00;
  std::string legendTextFont = "Arial";
  bool alternativeLabel = false;
};

constexpr int32_t kDendrogramUnit = 70;
constexpr int kDendrogramParamCount = 35;
constexpr int kDendrogramNodesMax = 10240;
constexpr int kDendrogramItemsMax = 5120;        // a tree of n items takes 2n - 1 nodes
constexpr int kDendrogramLabelsMax = 10240;      // lines of a label or alternative label list
constexpr size_t kDendrogramLabelMax = 119;      // characters of a label
constexpr size_t kDendrogramAltLabelMax = 200;
constexpr int kDendrogramFirstRow = 5120;

extern DendrogramSettings Dendrogram;
// The table bound to Dendrogram, PageSettings and ChartWindowBounds (numbers cut, not rounded).
ChartParams &DendrogramParams();
// 0 read, 1 no such file (nothing created), 2 an error was shown.
int DendrogramReadCfg(const std::string &name);

// Error ids of the dendrogram (unit 70).
enum : int32_t {
  kDendroFirstItem = 70010200,
  kDendroSecondItem = 70010300,
  kDendroLevel = 70010400,
  kDendroTooManyNodes = 70020101,
  kDendroListOpen = 70030100,
  kDendroListRead = 70030200,
  kDendroLayoutFile = 70040100,
  kDendroLayoutOpen = 70050100,
  kDendroLayoutItem = 70050200,
  kDendroLayoutItemRow = 70050300,
  kDendroLayoutLevel = 70050400,
  kDendroLayoutLevelRow = 70050500,
  kDendroLayoutVLevel = 70050600,
  kDendroLayoutVRow1 = 70050700,
  kDendroLayoutVRow2 = 70050800,
  kDendroReadFailed = 70060100,
  kDendroLayoutFailed = 70060200,
  kDendroLabelsFailed = 70060300,
  kDendroPageFailed = 70060400,
  kDendroWriteFailed = 70060500,
  kDendroLogRefused = 70060604,  // warning: a level of 0 or below has no place on a log axis
};

struct DendrogramNode {
  double level = 0;
  bool merge = false;  // a merge, whatever its level (levels of 0 and below occur)
  int32_t leftRow = 0, rightRow = 0;
  int32_t left = 0, right = 0;  // node numbers, 0 = none
  int32_t item = 0;
  bool hasParent = false;
  bool placed = false;  // walked by the layout pass
};

// One line of the layout file.
struct LayoutLine {
  char kind = 0;  // 'N', 'H', 'V', 'L'
  double level = 0;
  int32_t item = 0;
  int32_t row = 0, row2 = 0;
};

class DendrogramModel {
 public:
  DendrogramModel();

  std::string mergeListName;
  std::string labelFile;  // "" = the merge list with LST
  bool deleteWorkFiles = true;
  int32_t *leafOrder = nullptr;  // the creator's 10240 integers, or none

  // State of the last reading and layout.
  std::vector<DendrogramNode> nodes;  // node n at index n - 1
  double minLevel = 9999999, maxLevel = -9999999;
  int32_t leafCount = 0, firstRow = 0;
  std::string layoutFileName;  // the work file written last ("" = none)
  std::vector<std::string> labels;
  std::vector<std::string> altLabels;
  bool altLabelsLoaded = false;

  // Axis.
  double rangeFrom = 0.001, rangeTo = 100, gridStep = 0;
  int32_t decades = 0;
  bool logRangePending = true;

  int pages = 0, currentPage = 0;
  bool paramLinesAllowed = true, paramsFromData = false;

  // Subdivision: entry k for leaf number k (1..10240).
  std::vector<uint8_t> marks;
  int32_t subdivisionThreshold = 0;
  bool marksConfirmed = false;

  // What the window does; a model without a window leaves them empty.
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<void()> clearPage;
  std::function<void(const std::string &)> showValues;
  std::function<void()> paramsToControls;
  std::function<void()> altLabelsMissing;

  std::shared_ptr<const vxgdi::Page> lastPage;
  std::vector<std::string> writtenFiles;

  int32_t ReadMergeList(const std::string &name);
  int32_t BuildLayout();
  // allPages draws every page (and writes them with write); otherwise the page given.
  int32_t ShowPage(int page, bool write, bool info, bool allPages = false);
  int32_t DrawDendrogramPage(int page, bool single);
  // The log axis range from the levels (the log check box's computation); false when a
  // level of 0 or below leaves no log axis.
  bool ComputeLogRange();
  // The label list used: LabelFile, or the merge list with LST, in the merge list's folder.
  std::string LabelFileName() const;
  std::string SelectionFileName() const;
  // Writes the marked leaves ascending (nothing when none is marked); false when the file
  // cannot be created.
  bool WriteSelectionFile() const;
  // Deletes the layout file by the name it was written under.
  void DeleteLayoutFile();
  void ClearMarks();
  bool AnyMark() const;

  // Page geometry of the drawing (valid after ShowPage).
  int32_t x0 = 0, y0 = 0, rowHeight = 0, axisEndX = 0, labelX = 0;
  // Row 0's line (below the level scale's labels and the comment box) and the rows a page
  // holds: LinesPerPage, fewer when a row would not hold a label.
  int32_t rowsTop = 0, rowsPerPage = 1;
  double axisWidth = 0, scale = 0, origin = 0;
  int32_t LevelX(double v) const;
  int32_t PageRow(int32_t row, int page) const;

 private:
  int32_t AddMerge(int32_t a, int32_t b, double level);
  // The last node of item x without a parent, or a new leaf.
  int32_t FindOrAddLeaf(int32_t x);
  int32_t ApplyParamLine(const std::string &line);
  int32_t ReadLayoutFile();
  int32_t LoadLabels();
  void ComputeGridStep();
  std::vector<LayoutLine> layout_;
  std::unordered_map<int32_t, std::vector<int32_t>> open_;  // nodes without a parent, by item
  bool write_ = false;
};

// The level written with `decimals` decimals right-aligned in `width`, as the layout file holds it.
std::string LayoutLevelText(double level, int width, int decimals);
