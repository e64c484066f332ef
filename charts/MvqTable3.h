// The table typesetter's core: a table source (tab-separated rows with SET formatting
// lines, page breaks and "#" settings) read into a grid of cells, laid out page by page on
// the paper in 0.1 mm, drawn onto a chart page, and written as metafiles or one HTML table.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"

constexpr int32_t kTableUnit = 85;
constexpr int kTableMaxColumns = 32;
constexpr int32_t kTableMaxRows = 10239;
constexpr size_t kTableCellMax = 255;
// The automatic row height lowers the text size no further than this (points).
constexpr int32_t kTableSmallestPt = 2;

enum : int32_t {
  kTableOpen = 85010100,          // passed on with the open routine's id
  kTableUnknownKeyword = 85010300,
  kTableColumnNoNumber = 85010400,  // passed on with ParseInt's id
  kTableColumnZero = 85010401,
  kTableColumnNegative = 85010402,
  kTableIntegerValue = 85010500,  // passed on with ParseInt's id
  kTableHexValue = 85010600,
  kTableTooManyRows = 85010700,
  kTableColumnAbove32 = 85010801,
  kTableRealValue = 85010900,  // passed on with ParseReal's id
  kTableNoValue = 85011001,
  kTableTooManyCells = 85011101,
  kTableHtmlCreate = 85020101,
  kTableDrawRead = 85030100,  // passed on with the reading's id
};

// The window's own settings (rows 7 to 33 of its table besides the page settings).
struct TableSettingsRec {
  int32_t leftInnerMargin = 5;   // LIM, 0.1 mm
  int32_t upperInnerMargin = 5;  // UIM, 0.1 mm
  int32_t textColour = 0;
  int32_t textPt = 10;
  std::string textFont = "Arial";
  int32_t lineThickness = 3;
  double lineHeight = 50;  // below 10: automatic
  int32_t hyphZone = 75;
  double textPtCorrect = 1;
  int32_t title = 0;
  int32_t correctFrameThickness = 0;
  int32_t textStyle = 0;
  bool textYCentre = true;
};
extern TableSettingsRec TableSettings;
// The table of the typesetter's configuration file (Unit-ID 85, rows 0 to 33).
ChartParams &TableParams();

struct TableColumnStyle {
  double heightScale = 0, widthScale = 0;
  std::string fontName;  // empty: the standard font
  double fontSize = 0;   // 0 or less: TextPt
  int32_t fontStyle = 0;  // -1: TextStyle
  int32_t colour = 0;     // 0: TextColour
  int32_t vertical = 0;
  int32_t width = 0;  // per mille of the printable width
  char align = 0;
};

// What one drawn page tells its window.
struct TablePageInfo {
  bool drawn = false;
  int32_t rows = 0;          // rows of the page
  double lineHeight = 0;     // the row height used
  int32_t upperMargin = 0;   // UIM used (the automatic height may lower it on this page)
  int32_t textPt = 0;        // TextPt used
  int32_t saveWidth = 0, saveHeight = 0;  // 0.01 mm, 0 = the paper
};

class TypesetTable {
 public:
  TypesetTable();

  // The grid as read: rows of cells (1-based access below), the page of each row.
  std::vector<std::vector<std::string>> rows;
  std::vector<int32_t> rowPage;
  int32_t columnCount = 0;
  int32_t pageCount = 1;
  int32_t paintWidth = 0, paintHeight = 0;  // the size label on the screen without a saving size
  std::array<TableColumnStyle, kTableMaxColumns + 1> columns{};  // 1..32
  std::array<int32_t, kTableMaxColumns + 1> columnWidth10{};    // 0.1 mm, set by each layout
  std::string picturePath;  // IPATH
  bool widthsFromFile = false;
  bool widthsSetUp = false;
  int32_t pageShown = 1;
  // What the last reading changed through "#" lines.
  bool formatChanged = false, paramsChanged = false;

  int32_t RowCount() const { return static_cast<int32_t>(rows.size()); }
  // Cell (r, c), 1-based; empty outside the grid.
  const std::string &Cell(int32_t r, int32_t c) const;
  bool HasText(int32_t r, int32_t c) const { return !Cell(r, c).empty(); }
  int32_t RowsOfPage(int32_t page) const;

  // Reads the source file: 0 or the first error's id (pushed). Cells read before an error
  // stay in the grid.
  int32_t Read(const std::string &fileName);
  // Per mille widths become 0.1 mm widths of the current printable width.
  void SetUpWidths();
  int32_t SpanWidth(int32_t first, int32_t last) const;
  // Lays out page pageNo and draws it onto page (read first). target: written to a file;
  // print: drawn for the printer. Nothing is drawn without rows or columns.
  TablePageInfo DrawPage(vxgdi::Page &page, int32_t pageNo, bool target, bool print);
  // "One page." or "Page 2 of 3 pages." in the message language (German for 0).
  std::string PageLabel() const;
  // The entry of column c in the column list: "Column 2 (333%)".
  std::string ColumnEntry(int32_t c) const;

  // The whole table as one HTML table file; 0 or kTableHtmlCreate (pushed).
  int32_t WriteHtml(const std::string &fileName) const;
  // The file of page i: the target for one page, else base_i, with the extension of format.
  std::string PageFileName(const std::string &target, int32_t page) const;
  // Every page read, drawn and written in FileFormat; JPG and BMP come from writeImage
  // (the drawn page and the file name). shown is called with each drawn page. 0 or the
  // first error's id.
  int32_t WriteAll(const std::string &source, const std::string &target,
                   const std::function<int32_t(const vxgdi::Page &, const std::string &)> &writeImage,
                   const std::function<void(const vxgdi::Page &)> &shown = {});
  // Reads the source and draws page pageNo: the window's drawing step without the window.
  // 0, or the reading's error passed on with kTableDrawRead.
  int32_t DrawTablePage(const std::string &source, vxgdi::Page &page, int32_t pageNo, bool target, bool print,
                        TablePageInfo &info);
  // The page drawn (target set) written as EMF/WMF, or the HTML table; 0 or the error.
  int32_t WritePage(vxgdi::Page &page, const TablePageInfo &info, const std::string &name) const;

 private:
  void DrawCell(vxgdi::Canvas &c, int32_t r, int32_t col, int32_t k, double lh, int32_t uim, int32_t pt,
                bool quiet);
  void DrawPictureCell(vxgdi::Canvas &c, const std::string &text, int32_t col, int32_t k, double lh);
  // The file of a picture cell ("\\name"), in the picture folder when one is set.
  std::string PictureCellName(const std::string &text) const;
  void DrawRules(vxgdi::Canvas &c, const std::vector<int32_t> &pageRows, double lh);
  int32_t X(int32_t c) const;
};

// Splits a data line into its cells: a tab at the very end adds no empty cell.
std::vector<std::string> SplitTableLine(std::string_view line);
// The HTML text of one cell's content, cut to 255 characters before the conversion.
std::string TableHtmlText(std::string_view text);
