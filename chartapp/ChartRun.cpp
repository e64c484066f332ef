#include "chartapp/ChartRun.h"

#include "charts/HGrafikLib1.h"
#include "support/HSDsk17.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

bool ChartRunInMGraph2 = false;
std::array<ChartWindow *, kChartWindowClassCount> OpenChartWindows{};
int32_t (*ClusterRunHook)(const std::string &fileName) = nullptr;
int32_t (*WmfToTextHook)(const std::string &fileName) = nullptr;

namespace {
std::array<ChartWindowFactory, kChartWindowClassCount> factories{};
// Flags the dispatcher hands to windows for their answers.
bool dendrogramWritten = false;
bool euclidTempLeft = false;

int32_t NoWindow(int kind, void *, const std::string &fileName, bool) {
  return PushErr(kChartRunNoWindow, 0, fileName + " (" + IntStr(kind) + ")");
}

// A line as an error text quotes it (40 characters at most), followed by the file's own
// name: the text has room for 127 characters only.
std::string Quoted(const std::string &line, const std::string &fileName) {
  return "\"" + (line.size() > 40 ? line.substr(0, 40) + "..." : line) + "\" (" + FileNamePart(fileName) + ")";
}

std::string WithExt(std::string name, std::string_view ext) {
  ForceExt(name, ext);
  return name;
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

// One run of a kind with a window: creates it, and after the modal loop frees it.
class WindowRun {
 public:
  WindowRun(ChartWindowClass c, void *caller) : c_(c) {
    w = factories[static_cast<size_t>(c)](caller);
    freesItself_ = w && w->FreesItself();  // asked now: after its modal loop it may be gone
    OpenChartWindows[static_cast<size_t>(c)] = w;
  }
  ~WindowRun() {
    if (!freesItself_) delete w;
    OpenChartWindows[static_cast<size_t>(c_)] = nullptr;
  }
  // ReadCFGFile with the run's configuration name; on success the window takes the
  // name and its controls the values.
  void ReadCfgAndTakeName() {
    if (w->ReadCFGFile(ChartFiles.cfgFile)) {
      w->SetCfgFile(ChartFiles.cfgFile);
      w->ParamsToControls();
    }
  }
  // The name without reading here; the window's controls take the values it holds.
  void TakeCfgName() {
    w->SetCfgFile(ChartFiles.cfgFile);
    w->ParamsToControls();
  }
  ChartWindow *w = nullptr;

 private:
  ChartWindowClass c_;
  bool freesItself_ = false;
};

int32_t RunWindowKind(const ChartKindRow &row, void *caller, const std::string &f) {
  const int kind = row.kind;
  if (kind == 12) {
    if (!ClusterRunHook) return NoWindow(kind, caller, f, false);
    if (int32_t r = ClusterRunHook(f); r != 0) return r;
  }
  WindowRun run(row.windowClass, caller);
  if (!run.w) return NoWindow(kind, caller, f, false);
  ChartWindow &w = *run.w;
  bool ownerSet = false;  // kinds that set the owner reference in the middle of their set-up
  switch (kind) {
    case 2: case 20:
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      w.SetPolygonKind(kind);
      w.SetSecondFile(ChartFiles.secondFile);
      w.SetHonourHashLines(true);
      run.ReadCfgAndTakeName();
      break;
    case 3:
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      w.SetSecondFile(ChartFiles.secondFile);
    {
      // The name first: the controls show it along with the values read.
      const bool read = w.ReadCFGFile(ChartFiles.cfgFile);
      w.SetCfgFile(ChartFiles.cfgFile);  // whatever the read gave
      if (read) w.ParamsToControls();
      break;
    }
    case 4: case 11:
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      run.TakeCfgName();
      w.SetOwnerRef(caller);
      ownerSet = true;
      w.SetSecondFile(ChartFiles.secondFile);
      w.SetMatrixInput(kind == 11);
      break;
    case 5: {
      w.SetSourceFile(f);
      ChartFiles.targetFile = f;
      w.SetSecondFile(ChartFiles.secondFile);
      std::string raster = ChartFiles.secondFile;
      const bool found = FileFound(raster, true, false);
      if (found) ChartFiles.secondFile = raster;
      w.SetRasterPattern(found);
      ChartFiles.targetFile = NameWithoutExt(f) + "-Ad.MVQ";
      run.TakeCfgName();
      break;
    }
    case 6:
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      run.ReadCfgAndTakeName();
      break;
    case 7:
      w.SetSourceFile(f);
      ChartFiles.targetFile = f;
      w.SetOwnerRef(caller);
      ForceExt(ChartFiles.targetFile, "WMF");
      run.TakeCfgName();
      w.EsfileExit();
      if (w.ShowButtonEnabled()) {
        w.ErfileChange();
        w.ShowModal();
      } else {
        w.CloseUnshown();
      }
      return 0;
    case 8:
      w.SetOwnerRef(caller);
      ownerSet = true;
      if (w.ReadCFGFile(ChartFiles.cfgFile)) w.ParamsToControls();
      break;
    case 10:
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      run.TakeCfgName();
      w.EsfileExit();
      break;
    case 12: {
      std::string n = WithExt(f, "CLT");
      w.SetSourceFile(n);
      ChartFiles.targetFile = n;
      w.SetWrittenFlag(&dendrogramWritten);
      ForceExt(n, "CFG");
      w.SetCfgFile(n);  // the descriptor's configuration field is not used
      w.SetDeleteTempFiles(false);
      ForceExt(ChartFiles.targetFile, "WMF");
      w.ParamsToControls();
      break;
    }
    case 30:
      w.SetSourceFile(f);
      run.TakeCfgName();
      break;
    case 31:
      w.SetOwnerRef(caller);
      ownerSet = true;
      if (w.ReadCFGFile(ChartFiles.cfgFile)) w.ParamsToControls();
      w.SetOpenedByDispatcher(true);
      break;
    case 32:
      w.SetOwnerRef(caller);
      ownerSet = true;
      w.SetSourceFile(f);
      w.StartStep();
      break;
    case 33:
      w.SetSourceFile(f);
      ChartFiles.targetFile = f;
      if (w.ReadCFGFile(ChartFiles.cfgFile)) {
        w.SetCfgFile(ChartFiles.cfgFile);
        w.ShowCfgEdit(ChartFiles.cfgFile);
        w.ParamsToControls();
      } else {
        w.ShowFileEdits();
      }
      break;
    case 60:
      w.SetSourceFile(f);
      // The prefix goes before the file's own name, so the chart lands beside the data.
      ChartFiles.targetFile = WithExt(DirPart(f) + "Diagr " + FileNamePart(f), "WMF");
      run.TakeCfgName();
      break;
    case 80: {
      w.SetSourceFile(f);
      ChartFiles.targetFile = WithExt(f, "WMF");
      euclidTempLeft = false;  // a flag left from an earlier run deletes nothing
      w.SetTempFileFlag(&euclidTempLeft);
      run.TakeCfgName();
      w.SetOwnerRef(caller);
      w.ShowModal();
      if (euclidTempLeft) {
        // Only the file beside the data file: a namesake in another folder is not ours.
        std::string tmp = NameWithoutExt(f) + ".TMP";
        if (FileFound(tmp, false, true) && CopyOrDeleteFiles(tmp, "", "", 0) != 0) ClearErrorStack();
      }
      return 0;
    }
    default:
      return NoWindow(kind, caller, f, false);
  }
  if (!ownerSet) w.SetOwnerRef(caller);
  w.ShowModal();
  return 0;
}
}  // namespace

ChartWindowFn ChartWindowHook = NoWindow;

void SetChartWindowFactory(ChartWindowClass c, ChartWindowFactory factory) {
  if (c >= 0 && c < kChartWindowClassCount) factories[static_cast<size_t>(c)] = factory;
}

ChartWindowFactory GetChartWindowFactory(ChartWindowClass c) {
  return c >= 0 && c < kChartWindowClassCount ? factories[static_cast<size_t>(c)] : nullptr;
}

bool IsChartKind(int kind) { return FindChartKind(kind, ChartRunInMGraph2) != nullptr; }

int32_t RunChartFile(void *caller, const std::string &fileNameIn, bool batch) {
  const std::string fileName = fileNameIn;
  int kind = 0;
  OpenChartWindows.fill(nullptr);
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
    std::string line, first;
    bool found = false, any = false;
    while (ReadTextLine(f, line, 255)) {
      if (!any) first = line, any = true;
      if (line.compare(0, 3, ";D:") == 0) {
        found = true;
        break;
      }
    }
    CloseFileQuiet(f);
    // messages: 2000, 2001
    // The user is told what the first lines should look like and what was found instead.
    if (!found) return PushErr(kChartRunNoDescriptor, 0, MsgText(2000) + " " + Quoted(first, fileName));
    std::string rest = line.substr(3);
    uint8_t k = 0;
    if (rest.empty() || ReadLineField(rest, ',', 'B', 1, k, false) != 0)
      return PushErr(kChartRunKindNoNumber, 0, MsgText(2001) + " " + Quoted(line, fileName));
    kind = k;
    LineField field;
    ChartFiles.cfgFile = ReadLineField(rest, ',', 'S', 2, field, true) == 0 ? field.s : "";
    if (ChartFiles.cfgFile.empty()) {
      ChartFiles.cfgFile = FileNamePart(NameWithoutExt(fileName)) + ".CFG";
      // An unattended run must not wait for a box nobody closes.
      if (batch)
        PushErr(kChartRunNoCfgName, 0, fileName + " > " + ChartFiles.cfgFile);
      else
        ShowMsgBox(MsgText(423),
                   MsgText(2045) + "\r\n" + MsgText(2046) + "\r\n" + MsgText(2047) + ChartFiles.cfgFile,
                   kMbOk, 0);
    }
    field = LineField{};
    ChartFiles.secondFile = ReadLineField(rest, ',', 'S', 3, field, true) == 0 ? field.s : "";
  }

  const ChartKindRow *row = FindChartKind(kind, ChartRunInMGraph2);
  if (!row) {
    // No chart: the file is only checked once more for being readable.
    std::string name = fileName;
    TextFile f;
    int32_t r = OpenTextFile(name, f, false, true, 0);
    if (r != 0) return PushErr(r, kChartRunOpen, fileName);
    CloseFileQuiet(f);
    return NoWindow(kind, caller, fileName, batch);
  }
  switch (row->second) {
    case SecondFileRule::Required:
      if (ChartFiles.secondFile.empty()) return PushErr(row->missingSecondError, 0, fileName);
      PlaceSecondFile(fileName);
      break;
    case SecondFileRule::RequiredAsWritten:
      if (ChartFiles.secondFile.empty()) return PushErr(row->missingSecondError, 0, fileName);
      break;
    case SecondFileRule::Optional:
      if (!ChartFiles.secondFile.empty()) PlaceSecondFile(fileName);
      break;
    case SecondFileRule::NotUsed:
      break;
  }
  if (kind == 34) {
    if (!WmfToTextHook) return NoWindow(kind, caller, fileName, batch);
    const int32_t e = WmfToTextHook(fileName);
    const std::string text = e != 0 ? MsgText(2043) + IntStr(e) : "OK > " + WithExt(fileName, "TXT");
    ShowMsgBox("WMF > Morvanta/Graph translater", text, kMbOk, 0);
    return 0;
  }
  if (row->windowClass == cwNone || !factories[static_cast<size_t>(row->windowClass)] ||
      kind == 1)  // the bar chart runs through ChartWindowHook
    return ChartWindowHook(kind, caller, fileName, batch);
  return RunWindowKind(*row, caller, fileName);
}
