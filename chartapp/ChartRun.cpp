#include "chartapp/ChartRun.h"

#include "charts/HGrafikLib1.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

bool ChartRunInMGraph2 = false;

namespace {
int32_t NoWindow(int kind, void *, const std::string &fileName, bool) {
  return PushErr(kChartRunNoWindow, 0, fileName + " (" + IntStr(kind) + ")");
}

// A second file given without a folder lies beside the chart data file.
void PlaceSecondFile(const std::string &fileName) {
  std::string &second = ChartFiles.secondFile;
  if (second.find('\\') == std::string::npos && second.find('/') == std::string::npos)
    second = DirPart(fileName) + second;
}

// Vendrix's charts use the font MGraph2 stored last.
void SetChartFontFromRegistry() {
  std::string name;
  if (!GetRegistryStr("MGRAPH.FONT.NAME", name) || name.empty()) name = SystemFont;
  int32_t size = 0;
  if (!GetRegistryInt("MGRAPH.FONT.SIZE", size) || size <= 0) size = SystemFontSize;
  double correction = 0;
  if (!GetRegistryReal("MGRAPH.FONT.CORRECTION", correction)) correction = 0.131;
  PageSettings.globalFontName = name;
  PageSettings.globalFontSize = size;
  PageSettings.fontCorrection = correction * 10;
}
}  // namespace

ChartWindowFn ChartWindowHook = NoWindow;

bool IsChartKind(int kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 12:
    case 20: case 30: case 31: case 33: case 60: case 80:
      return true;
    case 32: case 34:
      return ChartRunInMGraph2;
    default:
      return false;
  }
}

int32_t RunChartFile(void *caller, const std::string &fileNameIn, bool batch) {
  const std::string fileName = fileNameIn;
  int kind = 0;
  CommentLines = CommentLineList{};
  ChartFiles.sourceFile = fileName;
  ChartWindowBounds = ChartWindowBoundsRec{};

  std::string upperTail = UpperCopy(fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName);
  if (ChartRunInMGraph2 && (upperTail == ".SVG" || upperTail == ".WMF")) {
    kind = upperTail == ".SVG" ? 32 : 34;
  } else {
    if (!ChartRunInMGraph2) SetChartFontFromRegistry();
    std::string name = fileName;
    TextFile f;
    int32_t r = OpenTextFile(name, f, false, true, 0);
    if (r != 0) return PushErr(r, kChartRunOpen, fileName);
    std::string line;
    bool found = false;
    while (ReadTextLine(f, line, 255)) {
      if (line.compare(0, 3, ";D:") == 0) {
        found = true;
        break;
      }
    }
    CloseFileQuiet(f);
    if (!found) return PushErr(kChartRunNoDescriptor, 0, fileName);
    std::string rest = line.substr(3);
    uint8_t k = 0;
    if (rest.empty() || ReadLineField(rest, ',', 'B', 1, k, false) != 0)
      return PushErr(kChartRunKindNoNumber, 0, fileName);
    kind = k;
    LineField field;
    ChartFiles.cfgFile = ReadLineField(rest, ',', 'S', 2, field, true) == 0 ? field.s : "";
    if (ChartFiles.cfgFile.empty()) {
      ChartFiles.cfgFile = FileNamePart(NameWithoutExt(fileName)) + ".CFG";
      ShowMsgBox(MsgText(423),
                 MsgText(2045) + "\r\n" + MsgText(2046) + "\r\n" + MsgText(2047) + ChartFiles.cfgFile,
                 kMbOk, 0);
    }
    field = LineField{};
    ChartFiles.secondFile = ReadLineField(rest, ',', 'S', 3, field, true) == 0 ? field.s : "";
  }

  switch (kind) {
    case 1:
      if (ChartFiles.secondFile.empty()) return PushErr(kChartRunNoSecondFile, 0, fileName);
      PlaceSecondFile(fileName);
      break;
    case 4: case 11:
      if (ChartFiles.secondFile.empty()) return PushErr(kChartRunNoMatrixFile, 0, fileName);
      break;
    case 5:
      if (ChartFiles.secondFile.empty()) return PushErr(kChartRunNoRasterFile, 0, fileName);
      PlaceSecondFile(fileName);
      break;
    case 2: case 3: case 20:
      if (!ChartFiles.secondFile.empty()) PlaceSecondFile(fileName);
      break;
    default:
      break;
  }
  if (!IsChartKind(kind)) {
    // No chart: the file is only checked once more for being readable.
    std::string name = fileName;
    TextFile f;
    int32_t r = OpenTextFile(name, f, false, true, 0);
    if (r != 0) return PushErr(r, kChartRunOpen, fileName);
    CloseFileQuiet(f);
    return 0;
  }
  return ChartWindowHook(kind, caller, fileName, batch);
}
