// The one entry that starts a chart: reads the chart data file's ";D:" line, fills the
// chart run's file names and hands the run to the window of its kind.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "chartapp/ChartKinds.h"

constexpr int32_t kChartRunOpen = 69010100;        // passed on with the open error
constexpr int32_t kChartRunNoDescriptor = 69010201;
constexpr int32_t kChartRunKindNoNumber = 69010301;
constexpr int32_t kChartRunNoMatrixFile = 69010401;
constexpr int32_t kChartRunNoSecondFile = 69010501;
constexpr int32_t kChartRunNoRasterFile = 69010601;
constexpr int32_t kChartRunNoWindow = 69010701;   // no chart, or a kind whose window is not built
constexpr int32_t kChartRunNoCfgName = 69010804;  // warning of unattended runs: default name used

// True in MGraph2's build: .SVG and .WMF names make kinds 32 and 34 without reading.
extern bool ChartRunInMGraph2;

// A chart window as the dispatcher drives it. The window library wraps each chart window
// class in one; the defaults do nothing, so a class overrides what its kind needs.
class ChartWindow {
 public:
  virtual ~ChartWindow() = default;
  virtual void SetSourceFile(const std::string &name) {}
  virtual void SetCfgFile(const std::string &name) {}
  virtual void SetSecondFile(const std::string &name) {}
  virtual void SetOwnerRef(void *caller) {}
  // Reads the configuration file; cfgName may be rewritten with the name used.
  virtual bool ReadCFGFile(std::string &cfgName) { return false; }
  virtual void ParamsToControls() {}
  virtual void ShowModal() {}
  // Kind 5's window frees itself when it closes: the dispatcher must not.
  virtual bool FreesItself() const { return false; }
  // The application came back (the main window calls it): the chart is drawn as on the
  // window's own activation, after the event and once however often it is asked, and not
  // after a drawing that failed, whose file would only be read again for the same box.
  virtual void Redraw() {}

  // Set-up particular to some kinds.
  virtual void SetBatch(bool on) {}                   // 1
  virtual void SetPolygonKind(int kind) {}            // 2, 20
  virtual void SetHonourHashLines(bool on) {}         // 2, 20
  virtual void SetMatrixInput(bool on) {}             // 4, 11
  virtual void SetRasterPattern(bool on) {}           // 5: check box cbx
  virtual void EsfileExit() {}                        // 7, 10: reads the data
  virtual bool ShowButtonEnabled() { return true; }   // 7
  virtual void ErfileChange() {}                      // 7
  virtual void CloseUnshown() {}                      // 7: closes through its close handler
  virtual void SetWrittenFlag(bool *flag) {}          // 12
  virtual void SetDeleteTempFiles(bool on) {}         // 12: xtemp
  virtual void SetOpenedByDispatcher(bool on) {}      // 31
  virtual void StartStep() {}                         // 32
  virtual void ShowCfgEdit(const std::string &) {}    // 33: ecfile
  virtual void ShowFileEdits() {}                     // 33: esfile, etfile, output extension
  virtual void SetTempFileFlag(bool *flag) {}         // 80
};

// Creates the window of a class with its owner; set by the window library for every class
// it builds. A class without a factory answers kChartRunNoWindow.
using ChartWindowFactory = ChartWindow *(*)(void *owner);
void SetChartWindowFactory(ChartWindowClass c, ChartWindowFactory factory);
ChartWindowFactory GetChartWindowFactory(ChartWindowClass c);

// The window of each class while it is open (created and not yet freed), else nullptr.
extern std::array<ChartWindow *, kChartWindowClassCount> OpenChartWindows;

// Kinds that open no window of their own through the seam. A hook left unset answers
// kChartRunNoWindow.
// 12: the cluster engine on the value matrix: distances, then merging (0 or its error id).
extern int32_t (*ClusterRunHook)(const std::string &fileName);
// 34: lists a metafile as text; 0 or the lister's code.
extern int32_t (*WmfToTextHook)(const std::string &fileName);

// Opens the chart window of a kind whose class has no factory (the file names are in
// ChartFiles). Returns 0 or an error id it pushed. The default pushes kChartRunNoWindow.
using ChartWindowFn = int32_t (*)(int kind, void *caller, const std::string &fileName, bool batch);
extern ChartWindowFn ChartWindowHook;

// Kind numbers that name a chart in this build.
bool IsChartKind(int kind);

int32_t RunChartFile(void *caller, const std::string &fileName, bool batch);
