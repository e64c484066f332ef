// Stratigraphic section without its window: the section data file, the fill patterns,
// rock signatures and fossil symbols of the pattern files, the parameter table and the
// drawing of one page (columns of layers to scale, legend page last) into a recorded page.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxGdi.h"

namespace vxgdi {
class Canvas;
}

constexpr int32_t kGeoUnit = 81;
constexpr int kGeoParamCount = 32;
constexpr int kGeoLayers = 512;
constexpr int kGeoBiogens = 1024;
constexpr int kGeoSamples = 256;
constexpr int kGeoPatterns = 32;
constexpr int kGeoPatternElements = 31;  // a pattern's 32nd slot holds its end
constexpr int kGeoLithologies = 32;
constexpr int kGeoSymbols = 32;
constexpr int kGeoSymbolCommands = 31;
constexpr int kGeoPairs = 8;
constexpr int kGeoMaxColumns = 256;
constexpr size_t kGeoLabelMax = 15, kGeoBiogenTextMax = 11, kGeoSampleNameMax = 23;
constexpr const char *kGeoCfgName = "PCGEO.CFG";

// Error ids of the section (unit 81).
enum : int32_t {
  kGeoDataOpen = 81011600,
  kGeoLayerNumber = 81011700,
  kGeoThickness = 81011800,
  kGeoErosion = 81011900,
  kGeoColour = 81012000,
  kGeoPattern = 81013200,
  kGeoBiogenLayer = 81012100,
  kGeoBiogenText = 81012200,
  kGeoSampleName = 81012300,
  kGeoSampleLayer = 81012400,
  kGeoSampleFrom = 81012500,
  kGeoSampleTo = 81012600,
  kGeoPatternOpen = 81012700,  // PATTERN.PAR or LITHOL.PAR
  kGeoPatX1 = 81012800,
  kGeoPatY1 = 81012900,
  kGeoPatX2 = 81013000,
  kGeoPatY2 = 81013100,
  kGeoPatWidth = 81013300,
  kGeoSymbolOpen = 81013400,
  kGeoSymKeyword = 81013500,
  kGeoSymParam = 81013600,
  kGeoObjLayer = 81013700,
  kGeoObjNoBiogen = 81013801,
  kGeoObjSymbol = 81013900,
  kGeoObjAbundance = 81014000,
  kGeoPatFull = 81014101,      // more elements than a pattern holds
  kGeoLithFull = 81014201,
  kGeoNumberTooBig = 81014301,  // a number of 512 or more before another line
  kGeoLayerRange = 81014401,    // a layer number outside 1..512
  kGeoTextCut = 81014504,       // warning: a text longer than its slot was cut
  kGeoTooManyPairs = 81014601,
  kGeoPatNoHead = 81014701,     // a pattern element before the first "#"
  kGeoPatTooMany = 81014801,
  kGeoSymNoHead = 81014901,     // a symbol line before the first "#"
  kGeoSymTooMany = 81015001,
  kGeoSymFull = 81015101,       // more commands than a symbol holds
  kGeoLithName = 81010600,
  kGeoLithPattern = 81010400,
  kGeoLithColour = 81010300,
  kGeoNegativeLayer = 81020101,
  kGeoNoScale = 81020201,       // scale, division, columns or height leave no column
  kGeoReadFailed = 81030100,
};

struct SectionLayer {
  double thickness = 0;  // m, 0 = no layer
  int32_t erosionGrade = 0;
  int32_t colour = 0;
  int32_t pattern = 0;
  std::string label;
  double base = 0;
};

struct BiogenPair {
  int32_t symbol = 0;  // negative: the symbol as a fragment
  int32_t abundance = 0;
};

struct BiogenRecord {
  int32_t layer = 0;
  std::string text;
  int pairCount = 0;
  std::array<BiogenPair, kGeoPairs> pairs{};
};

struct SectionSample {
  int32_t layer = 0;
  std::string name;  // empty: not drawn
  double from = 0, to = 0;
  double height = 0, length = 0;  // set by the drawing
};

struct PatternElement {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // percent of the tile
  double widthFactor = 0;
};

struct PatternDef {
  std::vector<PatternElement> elements;
};

struct LithologyDef {
  std::string name;  // empty ends the legend
  int32_t pattern = 0;
  int32_t colour = 0;
};

enum GeoOp : int32_t { kOpNone = 0, kOpCircle = 1, kOpGoto = 2, kOpLine = 3, kOpEnd = 4 };

struct SymbolCommand {
  int32_t op = kOpNone;
  int32_t p1 = 0, p2 = 0;
  double p3 = 0;
  int32_t p4 = 0, p5 = 0, p6 = 0;
};

struct SymbolProgram {
  std::vector<SymbolCommand> commands;
  char character = 0;
};

// The six columns of a section: 1 scale, 2 layer labels, 3 lithology, 4 erosion,
// 5 fossil content, 6 samples. Kept from one section window to the next.
struct SectionObject {
  std::array<std::string, 4> name;  // per language: German, English, Spanish, French
  std::string label;
  int32_t width = 0;
  int32_t color = 0;
  int32_t pt = 0;
  std::string font;
};
extern std::array<SectionObject, 6> SectionObjects;
// Back to the values of a fresh program.
void ResetSectionObjects();
// The object's name in the current language (Spanish and French take the English one).
std::string SectionObjectName(int k);
std::string &SectionObjectNameSlot(int k);

struct GeoSectionSettings {
  int32_t colums = 2, columMargin = 10, decimals = 0;
  int32_t textColour = 0, textPt = 10;
  std::string textFont = "Arial";
  bool scaleCm = false;
  double scale = 50;       // mm of paper per 10 m
  int32_t legende = 1000;  // scale division, mm of section
  int32_t patternXSize = 50, patternYSize = 25, patternZSize = 5, patternColour = 0;
  bool backGroundColour = true;
  int32_t symbolsize = 50, symbolwidth = 3, symbolmargin = 10;
  bool symbols = true, controlWidth = true, controlHeight = true, alignVertical = false;
  int32_t fragmentStrike = 2, abundanceSize = 6, abundanceDistance = 4, symbolColor = 0;
  std::array<int32_t, 6> percent{15, 10, 10, 20, 15, 30};  // of the inner column width
};
extern GeoSectionSettings GeoSection;

// The table bound to GeoSection and PageSettings (unit 81, rows 0..31).
ChartParams &GeoSectionParams();
// The values a section window starts with before any configuration file.
void GeoInitialValues();
// The configuration file: sought in the user-data folder, under its name, then in the
// start folder; rows, then the section "Objects". False when missing (nothing changes) or
// when an error was shown.
bool GeoReadCfg(const std::string &name);
// Written in the user-data folder when set; never over a file whose reading failed.
bool GeoWriteCfg(const std::string &name);

// The arithmetic of one drawing (0.1 mm).
struct GeoLayout {
  int columns = 1;  // section columns on a page: Colums, fewer when their names had no room
  int32_t colW = 0, margin = 0, innerW = 0, base = 0;
  std::array<int32_t, 7> objW{};  // 1..6
  double avail = 0, perCol = 0, mpc = 0;
  int divisions = 0;
  int32_t ColLeft(int c) const;
  // x where object k (1..6) starts in page column c.
  int32_t ObjStart(int k, int c) const;
};
// Fills the layout from the page geometry and settings; kGeoNoScale (pushed) when the
// values leave no column to draw in.
int32_t ComputeGeoLayout(GeoLayout &l);
// The same with that many section columns on a page (1..Colums).
int32_t ComputeGeoLayout(GeoLayout &l, int columns);

class GeoSectionModel {
 public:
  std::string sourceFile;
  std::string sectionName;
  int pageCount = 0, currentPage = 1;
  std::vector<SectionLayer> layers = std::vector<SectionLayer>(kGeoLayers + 1);  // 1..512
  std::vector<BiogenRecord> biogens;
  int biogenCount = 0;  // B lines read, the unstored ones included
  std::vector<SectionSample> samples;
  std::vector<PatternDef> patterns;
  std::vector<LithologyDef> lithologies;
  std::vector<SymbolProgram> symbols;

  bool stopped = false;         // the section needed more than 256 columns
  int32_t lastError = 0;        // of the last drawing
  GeoLayout layout;             // of the last drawing
  std::shared_ptr<vxgdi::Page> lastPage;
  std::vector<std::string> writtenFiles;
  // Where a drawn page goes on the screen; empty without a window.
  std::function<void(std::shared_ptr<const vxgdi::Page>)> showPage;

  // The data file and the three pattern files beside it: 0 or the first error's id.
  int32_t ReadChartData();
  int32_t ReadPatternFile(const std::string &fileName);
  int32_t ReadLithologyFile(const std::string &fileName);
  int32_t ReadSymbolFile(const std::string &fileName);

  // Pages of the section with the legend page; -1 (error pushed) for a negative layer.
  int CountPages(const GeoLayout &l) const;
  // Draws page `page`; with exportFlag also writes it under fileName (extension by the
  // file format). True when an error was pushed.
  bool DrawSection(const std::string &fileName, bool exportFlag, int page);
  // Every page as base_1, base_2, ... of TargetFile; 0 or the error of the failing page.
  int32_t WriteAllPages();
  void FillPattern(vxgdi::Canvas &c, int pattern, int32_t left, int32_t top, int32_t right, int32_t bottom) const;

 private:
  void DrawTitle(vxgdi::Canvas &c, int page, int pages) const;
  void DrawHeadings(vxgdi::Canvas &c, const GeoLayout &l) const;
  void DrawScale(vxgdi::Canvas &c, const GeoLayout &l, int page) const;
  void Pieces(const GeoLayout &l, int &col, double &pos, double length,
              const std::function<void(int, double, double)> &draw);
  void DrawLayers(vxgdi::Canvas &c, const GeoLayout &l, int page);
  void DrawFossils(vxgdi::Canvas &c, const GeoLayout &l, const BiogenRecord &b, int col, int32_t bottom,
                   int32_t h) const;
  void DrawSamples(vxgdi::Canvas &c, const GeoLayout &l, int page, int pages);
  void DrawLegend(vxgdi::Canvas &c, const GeoLayout &l) const;
  // The columns of texts (scale, layer labels, samples) widened to hold their widest texts,
  // as far as the drawn ones can give; false when a name column cannot hold even a shortened
  // name.
  bool WidenLabelColumns(vxgdi::Canvas &c, GeoLayout &l) const;
  static int32_t LabelRoom(const GeoLayout &l);
  std::vector<int32_t> labelTops;  // per page column: the top of the layer label written last
};

// A pattern line from (x1, y1) to (x2, y2) cut to the rectangle, keeping its slope; false
// when no part of it lies inside.
bool ClipPatternLine(double &x1, double &y1, double &x2, double &y2, double left, double top, double right,
                     double bottom);
