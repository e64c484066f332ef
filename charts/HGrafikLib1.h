// What every chart window shares: page settings and paper table, the page geometry in
// 0.1 mm, the running chart's file names, comment lines and stored window bounds, and the
// arithmetic of axes, comment lines, file labels and window placement. No window code here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/VxGdi.h"

struct PaperFormat {
  const char *name;
  double width;   // mm
  double height;  // mm
};
constexpr int kPaperFormatCount = 13;
extern const std::array<PaperFormat, kPaperFormatCount> PaperFormats;
extern const std::array<const char *, 5> OutputExtensions;  // indexed by FileFormat
extern const std::array<vxgdi::Colour, 32> AutoColours;
extern const char *const ChartTitleText;
constexpr int kMinChartScreenWidth = 1000;
constexpr int kMinChartScreenHeight = 800;
constexpr int kMaxCommentLines = 16;
constexpr size_t kCommentLineMax = 80;

struct ChartPageSettings {
  int32_t format = 2;  // index into PaperFormats
  int32_t topMargin = 10, bottomMargin = 10, leftMargin = 10, rightMargin = 10;  // mm
  int32_t leftInnerMargin = 10, bottomInnerMargin = 20;                          // mm
  bool showComments = true;
  int32_t fileFormat = 1;  // 0 EMF, 1 WMF, 2 JPG, 3 BMP, 4 HTML
  int32_t frameThickness = 3;  // 0.1 mm, 0 = no frame
  vxgdi::Colour frameColour = 0;
  int32_t jpgQuality = 100;
  int32_t htmlDpi = 300;
  bool noMargins = false;
  bool spaceBox = false;
  bool markArea = false;
  int32_t globalFontSize = 10;
  std::string globalFontName = "MS Sans Serif";
  vxgdi::Colour globalFontColor = 0;
  int32_t globalFontStyle = 0;
  int32_t raster = 0;     // mm, 0 = none
  int32_t dateStamp = 0;  // > 0 prints date and time
  double fontCorrection = 1.31;
  bool noFillRect = false;
  bool enhancedWmf = false;
  vxgdi::Colour paperColour = 0xFFFFFF;
};

struct PageGeometryRec {  // 0.1 mm
  int32_t printWidth = 0, printHeight = 0;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t offsetX = 0, offsetY = 0;
};

struct ChartFileNames {
  std::string sourceFile, targetFile, cfgFile, secondFile;
};

struct CommentLineList {
  std::array<std::string, kMaxCommentLines> lines;
  int32_t count = 0;  // lines seen, may exceed kMaxCommentLines
  int Stored() const { return count < kMaxCommentLines ? count : kMaxCommentLines; }
};

struct ChartWindowBoundsRec {
  int32_t formWidth = 0, formHeight = 0, formX = 0, formY = 0;
};

// The state of one chart run; one page and one running chart at a time.
extern ChartPageSettings PageSettings;
extern PageGeometryRec PageGeometry;
extern ChartFileNames ChartFiles;
extern CommentLineList CommentLines;
extern ChartWindowBoundsRec ChartWindowBounds;

// What the dispatcher does before a chart window opens: file names, comments and bounds
// emptied (page settings stay, as chart windows reset them themselves).
void ResetChartRun();
// Every page setting back to its start value (tests, a fresh program state).
void ResetAllPageSettings();
void ResetPageSettings();

const PaperFormat &CurrentPaper();  // Format outside the table reads as A4
void ComputePageGeometry(bool noMargins);
// The nearest whole number, halves to even, held within +-1e9 (far off any page) and 0 for
// NaN: a value from a file never overflows on its way to the canvas.
int32_t Nearest(double x);
int32_t PaperWidth10();   // nearest(paper width x 10)
int32_t PaperHeight10();

// Picks a step for about `divisions` divisions; with snapLimits min and max move to the
// nearest multiples. max = min or divisions <= 0 gives step 1 and leaves the limits.
void NiceAxisStep(double &step, double &max, double &min, int divisions, bool snapLimits);

void SetFontStyleFlags(vxgdi::Font &font, int32_t flags);
// The sum of the style bits (bold 1, italic 2, underline 4, strike-out 8).
int32_t FontStyleFlags(const vxgdi::Font &font);

// True for a "#COMMENT" line (any case); stores at most 16 lines of 80 characters.
bool AddCommentLine(std::string_view line);

// The entry lines of a scale file (.PSC), looked up in the start and pool folders: empty
// lines and lines beginning with ";" are passed over; each(line, line number) answers 0 to
// go on, else the reading stops with that id. The file is closed on every path.
struct ScaleFileRead {
  int32_t openError = 0;  // the file could not be opened
  int32_t stopId = 0;     // what each answered when it stopped the reading
};
ScaleFileRead ReadScaleLines(const std::string &fileName, size_t maxLength,
                             const std::function<int32_t(const std::string &line, int number)> &each);

// Window placement on a screen of the given size.
void KeepOnScreen(int32_t &width, int32_t &height, int32_t &left, int32_t &top, int screenWidth,
                  int screenHeight);
void FitWindowBounds(int32_t &width, int32_t &height, int32_t &left, int32_t &top, int screenWidth,
                     int screenHeight);

// "In: name" / "Out: name", shortened to "In : abc...<last 30>" from 36 characters on.
std::string FileLabelText(std::string_view prefix, std::string_view name);
// TargetFile = SourceFile with the extension of FileFormat.
void TargetFromSource();
// Kinds of file a chart window writes, as bits 1 << FileFormat.
constexpr uint32_t kWritesEmf = 1, kWritesWmf = 2, kWritesJpg = 4, kWritesBmp = 8, kWritesHtml = 16;
constexpr uint32_t kWritesMetafiles = kWritesEmf | kWritesWmf;
constexpr uint32_t kWritesPagesAndPictures = kWritesMetafiles | kWritesJpg | kWritesBmp;
// A name of a kind the window does not write: the name is kept, nothing is written.
constexpr int32_t kChartOutputKind = 88010101;
// The FileFormat a name's extension names (case-blind, JPEG and HTML too); -1 without an
// extension, -2 for any other.
int32_t OutputFormatOfName(std::string_view name);
// "EMF, WMF, JPG, BMP" for the kinds.
std::string OutputKindsText(uint32_t kinds);
// A name the user typed: without an extension it takes ext, else it stays as typed; blanks
// at its ends are no part of it.
std::string TypedTargetName(std::string_view text, std::string_view ext);
// The name output of kind format (an index of OutputExtensions) is written under: a name
// whose extension names that kind (any letter case, JPEG and HTML too) stays exactly as it
// is; one without an extension takes the kind's; another extension is replaced by the
// kind's.
std::string NameOfKind(std::string_view name, int32_t format);
// Page n of several files: "_n" before the name's extension (at its end without one).
std::string NumberedName(std::string_view name, int32_t page);
// The folder of a file to be written does not exist.
constexpr int32_t kChartOutputFolder = 88020101;
// Before a chart file is written under name: 0 when its folder is there (found whatever its
// letter case, as the writers find it), else kChartOutputFolder pushed naming the file and
// the folder looked for.
int32_t CheckOutputFolder(std::string_view name);
// The extension a metafile is written with by default (EnhancedWMF).
const char *MetafileExtension();
// The edit text as a name of FileFormat's kind (NameOfKind: a name of that kind stays as
// typed); "" stays "" (then TargetFile is unchanged).
std::string OutputNameFor(std::string_view editText);
// A name the user typed as the target file: a name of one of the kinds makes its kind the
// FileFormat, one without an extension takes FileFormat's, another stays as typed (Write
// then says which kinds the window writes); blanks at its ends are no part of it. A blank
// field changes nothing and gives the TargetFile in force back, for the edit to show.
std::string TypedOutputName(std::string_view editText, uint32_t kinds);

// While it lives, the target's kind is the one written: in a window of metafiles only,
// EnhancedWMF and FileFormat follow the name (the others took it when it was typed); a name of another kind sets error
// (kChartOutputKind on the error stack, with the name and the kinds) and changes nothing.
class OutputKindScope {
 public:
  OutputKindScope(std::string_view target, uint32_t kinds);
  ~OutputKindScope();
  OutputKindScope(const OutputKindScope &) = delete;
  OutputKindScope &operator=(const OutputKindScope &) = delete;
  int32_t error = 0;

 private:
  int32_t format_;
  bool enhanced_;
};
