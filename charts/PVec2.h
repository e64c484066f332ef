// The vector drawing's core: a small drawing language (one command a line) read once into
// records and replayed page by page onto a chart page in 0.1 mm, headless.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/ChartParams.h"
#include "platform/gdi/VxCanvas.h"
#include "support/HWpos.h"

constexpr int32_t kVectorUnit = 86;
constexpr int32_t kVectorOpenPassedOn = 86010100;
// error ids: 86020105
constexpr int32_t kVectorWriteCancelled = 86020105;  // the user cancelled writing the pages
constexpr int kVectorCommandCount = 21;
constexpr int32_t kVectorMaxLines = 100000;
constexpr int kVectorMaxPolygonPoints = 256;

enum VectorCommand : int32_t {
  kVecNone = 0, kVecGoto, kVecLine, kVecRect, kVecFill, kVecText, kVecCircle, kVecTextBox, kVecImage,
  kVecSetLineThickness, kVecSetLineColour, kVecSetFontColour, kVecSetFillColour, kVecSetFont,
  kVecSetFontSize, kVecSetFontStyle, kVecSetLimChar, kVecPage, kVecPolygon, kVecPolygonClose, kVecTImage,
  kVecRRect,
};

// The keyword of command 1..21.
const char *VectorKeyword(int command);

struct VectorRecord {
  int32_t command = 0;
  double x = 0, y = 0;
  double thickness = -1;
  double number = 0;
  int32_t lineColour = -1, fillColour = -1;
  std::string fontName;
  double fontSize = 0;
  int32_t fontColour = -1;
  std::string text;
  int32_t fontStyle = -1;
  int32_t page = 0;
  int32_t lineNo = 0;
  uint8_t noFill = 0;
  int32_t corner = 0;
};

// What one reading of a file carries from line to line.
struct VectorReading {
  int32_t page = 1;
  int32_t pageCount = 1;  // the highest page met
  bool settingsInFile = false;
  char delimiter = '"';  // every reading starts with the double quote
};

enum : int { kVecParsed = 0, kVecUnknown = 1, kVecFormatError = 2 };

// A colour operand as a colour value (red in the lowest byte): hexadecimal digits read
// blue-green-red, else an SVG colour word (any case), else black. Empty gives -1.
int32_t VectorColour(std::string_view text);

// Parses one line (trailing blanks already dropped): 0 accepted, 1 unknown command, 2 format
// error (rec keeps what was read before the faulty field).
int ParseVectorLine(std::string_view line, VectorRecord &rec, VectorReading &reading);

// Flags of the window, rows 19 and 22 of its table.
struct VectorSettingsRec {
  bool outerLimits = false;
  bool spaceBox = false;
};
extern VectorSettingsRec VectorSettings;
// The table of the drawing's configuration file (Unit-ID 86).
ChartParams &VectorParams();

// A drawing: the records of its file (index = line number), its pages and its log.
class VectorDrawing {
 public:
  std::vector<VectorRecord> records;  // records[0] unused
  int32_t pageCount = 1;
  int32_t currentPage = 1;
  bool loaded = false;
  bool settingsInFile = false;
  std::vector<std::string> memo;

  // Pass 1: reads the file into the records; 0 or kVectorOpenPassedOn (pushed).
  int32_t Read(const std::string &fileName);
  // Pass 2: the records of currentPage drawn (state commands of every page applied).
  // quiet: text boxes that overflow keep their colours (writing, printing).
  void Replay(vxgdi::Canvas &canvas, bool quiet);
  // One page onto a new chart page: background, clip, replay and comment box. With write
  // the page is saved under fileName with the extension of FileFormat.
  int32_t DrawPage(vxgdi::Page &page, bool write, bool print, const std::string &fileName);
  // Every page written: base when there is one page, else base_1 .. base_n (base keeps
  // its extension's place: the extension of FileFormat is used).
  int32_t WritePages(const std::string &targetFile, WindowHandle owner = nullptr);
  // write(i) for every page i with currentPage set to it, under a progress window from two
  // pages on; the first error is the result, a cancel ends the loop (kVectorWriteCancelled,
  // pushed).
  int32_t EachPage(WindowHandle owner, const std::function<int32_t(int32_t)> &write);
};
