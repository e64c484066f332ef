// The database-structure chart without its window: the structure file that DISPLAY BASE
// writes (a tree of bases joined by their link fields), the settings table "PDBS.CFG", and
// the pages of boxes, one column per nesting level, joined by connector lines.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"
#include "platform/gdi/VxGdi.h"

constexpr int32_t kStructureUnit = 82;
constexpr int kStructureParamCount = 22;
constexpr int kStructureLevels = 33;  // levels 0..32
constexpr int32_t kStructureStartColumns = 5;
constexpr int32_t kStructureRowsMax = 119;
constexpr const char *kStructureCfgName = "PDBS.CFG";

// Error ids (the structure chart reports under the bar chart's unit).
enum : int32_t {
  kDbsSourceOpen = 74020100,  // passed on with the open error; the file name as text
  kDbsTooDeep = 74023001,     // a group opened at level 32 or deeper
  kDbsBelowRoot = 74023101,   // a group closed at level 0
};

struct StructureSettings {
  int32_t linesPerPage = 50;
  int32_t chartLineThickness = 15, chartLineColor = 0;  // boxes
  int32_t columLineThickness = 3, columLineColor = 0;   // connectors
  int32_t lineTextPt = 10, lineTextColor = 0;           // link-field names: kept, not drawn
  std::string lineTextFont = "Arial";
  int32_t boxTextPt = 12, boxTextColor = 0;
  std::string boxTextFont = "Arial";
};
extern StructureSettings Structure;

// Columns of every structure drawing of this program run: 5 at the start, raised to the
// deepest level a drawing meets and never lowered.
extern int32_t ColumnCount;

// The table bound to Structure and PageSettings (unit 82, rows 0..21).
ChartParams &StructureParams();
// What a new structure window starts with (page settings included).
void StructureInitialValues();
// The configuration file into the settings: looked up in the user-data folder, the start
// and the pool folder; false when it is missing (nothing changes, nothing is created) or
// when an error was shown. A file that failed to read is never written over.
bool StructureLoadCfg(const std::string &name);

// One line of a structure file: the markers, a box text, or a line that is passed over.
enum class StructureLine { Skip, Open, Close, FirstLink, NextLink, RowBack, Box };
// Leading TABs are removed from line, which then holds the box text.
StructureLine ClassifyStructureLine(std::string &line);

// The columns a structure file needs (deepest level opened + 1); 0 when it cannot be read.
// Lines the drawing refuses are not counted.
int32_t StructureColumnsNeeded(const std::string &fileName);

class StructureChart {
 public:
  std::string sourceFile;
  int32_t pageCount = 0;    // found by the last drawing; 0 until a drawing after the source was set
  int32_t currentPage = 0;  // shown last; 0 when none
  int32_t rowHeight = 0;    // 0.1 mm
  int32_t rowsPerPage = 1;  // as many as hold a line of the box font
  int32_t columnsDrawn = 0;  // the columns the page was divided into (ColumnCount, fewer for long names)
  int32_t columnBands = 1;   // pages side by side for one row of pages (levels too many for one)
  std::shared_ptr<vxgdi::Page> lastPage;
  std::vector<std::string> writtenFiles;
  // Where a shown page goes and where the page count is told; empty without a window.
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;
  std::function<void(int32_t pages)> showPageCount;

  // The source can be read: 0, or kDbsSourceOpen pushed with the open error.
  int32_t OpenSource();
  // page >= 1 draws that page on the screen; page -1 with write writes every page of the
  // last count (nothing before a first drawing). 0 or the first error's id (pushed).
  int32_t DrawStructurePages(int32_t page, bool write);
  // Reads the whole file and draws the lines of one page; shows or writes it.
  int32_t DrawStructurePage(int32_t page, bool show, bool write);
  // The file a page is written to: the target without extension, "_n" when there are
  // several pages (the writer adds WMF or EMF).
  std::string PageFileName(int32_t page) const;

 private:
  void SetBoxFont(vxgdi::Canvas &c) const;
  // The box names of the source.
  std::vector<std::string> BoxTexts() const;
};
