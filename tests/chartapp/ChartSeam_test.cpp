// The dispatcher's rows on the window seam: a stub window of every class records the calls
// each kind makes, in order, and what the run leaves in ChartFiles and OpenChartWindows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "chartapp/ChartKinds.h"
#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "common/vx_tmpdir.h"
#include "platform/os/osfile.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// The calls of the stub windows and the fake cluster run, in order. The tests compare it as one
// string, so an extra, missing or swapped call fails.
std::vector<std::string> g_log;
bool g_cfgOk = true;
bool g_showEnabled = true;
bool g_leaveTemp = false;
int g_clusterResult = 0;
std::string g_box;
// Only the address matters: it is a caller pointer the stubs can recognise when it comes back to
// them.
int kCallerTag;
void *const kCaller = &kCallerTag;

void Log(std::string s) { g_log.push_back(std::move(s)); }
std::string B(bool b) { return b ? "1" : "0"; }

// Stands in for every window class and logs one word per call. An argument that is not what the
// dispatcher should hand over adds a "?" to the entry, so a wrong pointer breaks the expected
// string without a check of its own.
class StubWindow : public ChartWindow {
 public:
  StubWindow(ChartWindowClass c, void *owner) : c_(c) {
    Log(std::string("Create ") + ChartWindowClassName(c) + (owner == kCaller ? "" : " ?owner"));
  }
  ~StubWindow() override { Log("Free"); }
  // The folder is cut off because the temporary folder differs between runs; tests that care about
  // folders look at ChartFiles instead.
  void SetSourceFile(const std::string &n) override { Log("Source " + FileNamePart(n)); }
  void SetCfgFile(const std::string &n) override { Log("Cfg " + FileNamePart(n)); }
  void SetSecondFile(const std::string &n) override { Log("Second " + FileNamePart(n)); }
  void SetOwnerRef(void *c) override { Log(c == kCaller ? "Owner" : "Owner ?"); }
  // Logs the name uncut, unlike the setters, so a folder put before the configuration name would
  // show in the expected calls.
  bool ReadCFGFile(std::string &n) override {
    Log("Read " + n);
    return g_cfgOk;
  }
  void ParamsToControls() override { Log("P2C"); }
  void ShowModal() override {
    // Looks at the table during the call, the one moment the window should be entered there; after
    // the run the slot is empty again.
    Log(OpenChartWindows[static_cast<size_t>(c_)] == this ? "Show" : "Show ?notOpen");
    // Plays a window that leaves its temporary file behind: the flag belongs to the dispatcher,
    // which reads it after the window has closed.
    if (tempFlag_ && g_leaveTemp) *tempFlag_ = true;
    // Has to stay the last statement, as no member may be touched afterwards. FreesItself answers
    // true for the same class, so the dispatcher leaves the window alone and "Free" is logged
    // once.
    if (c_ == cwChartv) delete this;  // frees itself on closing
  }
  bool FreesItself() const override { return c_ == cwChartv; }
  void SetPolygonKind(int k) override { Log("Kind " + IntStr(k)); }
  void SetHonourHashLines(bool on) override { Log("Hash " + B(on)); }
  void SetMatrixInput(bool on) override { Log("Matrix " + B(on)); }
  void SetRasterPattern(bool on) override { Log("Raster " + B(on)); }
  void EsfileExit() override { Log("EsfileExit"); }
  bool ShowButtonEnabled() override { return g_showEnabled; }
  void ErfileChange() override { Log("ErfileChange"); }
  void CloseUnshown() override { Log("Close"); }
  void SetWrittenFlag(bool *f) override { Log(f ? "Written" : "Written ?"); }
  void SetDeleteTempFiles(bool on) override { Log("Xtemp " + B(on)); }
  void SetOpenedByDispatcher(bool on) override { Log("ByDispatcher " + B(on)); }
  void StartStep() override { Log("StartStep"); }
  void ShowCfgEdit(const std::string &n) override { Log("Ecfile " + n); }
  void ShowFileEdits() override { Log("FileEdits"); }
  // The dispatcher has to hand over a real flag that is still false; a null pointer or a flag
  // already set logs "TempFlag ?".
  void SetTempFileFlag(bool *f) override {
    tempFlag_ = f;
    Log(f && !*f ? "TempFlag" : "TempFlag ?");
  }

 private:
  ChartWindowClass c_;
  bool *tempFlag_ = nullptr;
};

// A factory receives just the owner, so the class is built in as a template argument, which gives
// each class its own plain function.
template <size_t C>
ChartWindow *MakeStub(void *owner) {
  return new StubWindow(static_cast<ChartWindowClass>(C), owner);
}
// Unfolds into one SetChartWindowFactory call for each index in the sequence; with on false every
// call passes null and so takes the stub away.
template <size_t... I>
void SetStubs(bool on, std::index_sequence<I...>) {
  (SetChartWindowFactory(static_cast<ChartWindowClass>(I), on ? &MakeStub<I> : nullptr), ...);
}

int32_t FakeCluster(const std::string &) {
  Log("Cluster");
  return g_clusterResult;
}
// The 7 is the number WmfListingReportsInItsBox looks for in the box text.
int32_t FakeLister(const std::string &) { return 7; }
// Joins caption and text with a bar, so one string holds both and a test can split them at the
// first bar.
int RecordingBox(const std::string &caption, const std::string &text, int, intptr_t) {
  g_box = caption + "|" + text;
  return kIdOk;
}

class ChartSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(CreateErrorStack());
    ClearErrorStack();
    // Every class gets a stub, so a kind that opened the wrong window would still run and show the
    // wrong class name in the log.
    SetStubs(true, std::make_index_sequence<kChartWindowClassCount>{});
    savedBox_ = MsgBoxHook;
    MsgBoxHook = RecordingBox;
    g_log.clear();
    g_cfgOk = g_showEnabled = true;
    g_leaveTemp = false;
    g_clusterResult = 0;
    g_box.clear();
    ResetChartRun();
  }
  void TearDown() override {
    // The factories and hooks are global, so they are taken out again for the other tests in the
    // same program.
    SetStubs(false, std::make_index_sequence<kChartWindowClassCount>{});
    ClusterRunHook = nullptr;
    WmfToTextHook = nullptr;
    MsgBoxHook = savedBox_;
    ChartRunInMGraph2 = false;
    ClearErrorStack();
    ResetChartRun();
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string p = dir_.Path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Puts bars between the entries and none at the ends, the form in which the expected calls are
  // written.
  std::string Joined() {
    std::string s;
    for (const std::string &e : g_log) s += (s.empty() ? "" : "|") + e;
    return s;
  }
  VxTempDir dir_{"chartseam"};
  MsgBoxHookFn savedBox_ = nullptr;
};

// One descriptor and what it should cause. cfgOk is what the stub's ReadCFGFile answers; kinds
// whose row has no "Read" do not ask it.
struct SeamCase {
  int kind;
  const char *second;  // third field of the descriptor
  bool cfgOk;
  const char *calls;
  const char *target;  // ChartFiles.targetFile without its folder; nullptr: unchanged
};

// Each row is the full call order of one kind. With kind 2 and an empty third field the line is
// ";D: 2,A.CFG,,0,0,0", and the empty name still reaches the window as "Second " with its blank.
// Where the read fails, "P2C" drops out, as the pairs for kinds 3, 6 and 33 show. Kind 12 runs the
// clustering first and shows k.CLT with k.CFG, not the A.CFG of its descriptor.
TEST_F(ChartSeam, EveryKindDrivesItsWindowInOrder) {
  const SeamCase cases[] = {
      {2, "", true, "Create TPpolygon|Source k.mvq|Kind 2|Second |Hash 1|Read A.CFG|Cfg A.CFG|P2C|Owner|Show|Free",
       "k.WMF"},
      {20, "p.txt", false, "Create TPpolygon|Source k.mvq|Kind 20|Second p.txt|Hash 1|Read A.CFG|Owner|Show|Free",
       "k.WMF"},
      // The line diagram takes the name whatever the read says.
      {3, "", true, "Create Tpcurv|Source k.mvq|Second |Read A.CFG|Cfg A.CFG|P2C|Owner|Show|Free", "k.WMF"},
      {3, "", false, "Create Tpcurv|Source k.mvq|Second |Read A.CFG|Cfg A.CFG|Owner|Show|Free", "k.WMF"},
      {4, "m.txt", true, "Create TCorrelation|Source k.mvq|Cfg A.CFG|P2C|Owner|Second m.txt|Matrix 0|Show|Free",
       "k.WMF"},
      {11, "m.txt", true, "Create TCorrelation|Source k.mvq|Cfg A.CFG|P2C|Owner|Second m.txt|Matrix 1|Show|Free",
       "k.WMF"},
      // The adjustment window frees itself.
      {5, "r.txt", true, "Create TChartv|Source k.mvq|Second r.txt|Raster 0|Cfg A.CFG|P2C|Owner|Show|Free",
       "k-Ad.MVQ"},
      {6, "", true, "Create Tpdiagr2|Source k.mvq|Read A.CFG|Cfg A.CFG|P2C|Owner|Show|Free", "k.WMF"},
      {6, "", false, "Create Tpdiagr2|Source k.mvq|Read A.CFG|Owner|Show|Free", "k.WMF"},
      {7, "", true, "Create TPGeoChart|Source k.mvq|Owner|Cfg A.CFG|P2C|EsfileExit|ErfileChange|Show|Free",
       "k.WMF"},
      {8, "", true, "Create TChBar|Owner|Read A.CFG|P2C|Show|Free", nullptr},
      {10, "", true, "Create TDBStru|Source k.mvq|Cfg A.CFG|P2C|EsfileExit|Owner|Show|Free", "k.WMF"},
      {12, "", true,
       "Cluster|Create Tdendrogramm|Source k.CLT|Written|Cfg k.CFG|Xtemp 0|P2C|Owner|Show|Free", "k.WMF"},
      {30, "", true, "Create Tpfig|Source k.mvq|Cfg A.CFG|P2C|Owner|Show|Free", nullptr},
      {31, "", true, "Create TPTabs|Owner|Read A.CFG|P2C|ByDispatcher 1|Show|Free", nullptr},
      {33, "", true, "Create TVec|Source k.mvq|Read A.CFG|Cfg A.CFG|Ecfile A.CFG|P2C|Owner|Show|Free", "k.mvq"},
      {33, "", false, "Create TVec|Source k.mvq|Read A.CFG|FileEdits|Owner|Show|Free", "k.mvq"},
      {60, "", true, "Create TFactor|Source k.mvq|Cfg A.CFG|P2C|Owner|Show|Free", "Diagr k.WMF"},
      {80, "", true, "Create TEuclid|Source k.mvq|TempFlag|Cfg A.CFG|P2C|Owner|Show|Free", "k.WMF"},
  };
  // Without a cluster run linked, kind 12 would end in kChartRunNoWindow.
  ClusterRunHook = FakeCluster;
  for (const SeamCase &c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string file =
        Write("k.mvq", ";C: x\r\n;D: " + std::to_string(c.kind) + ",A.CFG," + c.second + ",0,0,0\r\n");
    g_cfgOk = c.cfgOk;
    g_log.clear();
    // Planted so that the rows with no target can show that their kinds leave the name untouched.
    ChartFiles.targetFile = "previous.WMF";
    EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
    EXPECT_EQ(Joined(), c.calls);
    EXPECT_EQ(FileNamePart(ChartFiles.targetFile), c.target ? c.target : "previous.WMF");
    // A slot still filled here would point to a window that is already freed.
    for (ChartWindow *w : OpenChartWindows) EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(ErrorPending());
  }
}

TEST_F(ChartSeam, SecondFilesAndTargetsKeepTheirFolders) {
  std::string file = Write("X.MVQ", ";D: 5,A.CFG,raster.psc,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  // The bare name in the descriptor is placed in the data file's folder, though the raster file
  // does not exist yet.
  EXPECT_EQ(ChartFiles.secondFile, dir_.Path("raster.psc"));
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("X-Ad.MVQ"));
  // The raster file found beside the data ticks the pattern box.
  Write("raster.psc", "1\r\n");
  // The log is cleared because the first run, made before the file existed, left a "Raster 0".
  g_log.clear();
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_NE(Joined().find("Raster 1"), std::string::npos);
  // The factor analysis writes "Diagr <name>" beside its data file.
  file = Write("X.MVQ", ";D: 60,A.CFG,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("Diagr X.WMF"));
  // The dendrogram's names follow the data file.
  ClusterRunHook = FakeCluster;
  file = Write("X.MVQ", ";D: 12,IGNORED.CFG,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_EQ(ChartFiles.targetFile, dir_.Path("X.WMF"));
  // The log still holds the earlier runs, but those used A.CFG, so X.CFG can only come from the
  // dendrogram. IGNORED.CFG from the descriptor plays no part.
  EXPECT_NE(Joined().find("Cfg X.CFG"), std::string::npos);
}

// With its show button disabled the window gets "Close" in place of "ErfileChange" and "Show", and
// it is still freed. The run returns 0, so this does not count as an error.
TEST_F(ChartSeam, GeoChartWithoutDataClosesUnshown) {
  g_showEnabled = false;
  std::string file = Write("g.mvq", ";D: 7,G.CFG,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_EQ(Joined(), "Create TPGeoChart|Source g.mvq|Owner|Cfg G.CFG|P2C|EsfileExit|Close|Free");
}

TEST_F(ChartSeam, ClusterErrorOpensNoWindow) {
  ClusterRunHook = FakeCluster;
  g_clusterResult = 72010101;
  std::string file = Write("c.mvq", ";D: 12,A.CFG,,0,0,0\r\n");
  // The cluster run's number comes back unchanged, and the log ends before any "Create".
  EXPECT_EQ(RunChartFile(kCaller, file, false), 72010101);
  EXPECT_EQ(Joined(), "Cluster");
  // Without the engine the kind has no window.
  ClusterRunHook = nullptr;
  g_log.clear();
  EXPECT_EQ(RunChartFile(kCaller, file, false), kChartRunNoWindow);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ChartSeam, EuclidDeletesOnlyTheTemporaryFileBesideItsData) {
  // The data lies one folder below the temporary one, so "beside the data" and "in the current
  // folder" can be told apart further down.
  const std::string sub = dir_.Path("data");
  std::filesystem::create_directories(sub);
  std::string file = Write("data/e.mvq", ";D: 80,E.CFG,,0,0,0\r\n");
  // Not left: nothing deleted.
  Write("data/e.TMP", "t");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  // The stream is a temporary that closes at the end of the statement, so the test holds no open
  // handle on a file the next run has to delete.
  EXPECT_TRUE(std::ifstream(dir_.Path("data/e.TMP")).good());
  // Left: the one beside the data goes.
  g_leaveTemp = true;
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_FALSE(std::ifstream(dir_.Path("data/e.TMP")).good());
  // None beside the data: a namesake in the current folder stays.
  const std::string cwd = OsCurrentFolder();
  // Makes the temporary folder the current one, so the e.TMP written next is the namesake, while
  // the data file keeps its full path under data.
  ASSERT_EQ(ChangeDir(dir_.Path()), 0);
  Write("e.TMP", "keep");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  EXPECT_TRUE(std::ifstream(dir_.Path("e.TMP")).good());
  // Goes back before the fixture removes the temporary folder, which would otherwise still be the
  // current one.
  ChangeDir(cwd);
  // The last run was told a temporary file was left and found none beside the data; that must not
  // leave an error.
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ChartSeam, WindowsAreOpenOnlyWhileShown) {
  std::string file = Write("d.mvq", ";D: 6,A.CFG,,0,0,0\r\n");
  EXPECT_EQ(RunChartFile(kCaller, file, false), 0);
  // The bars on both sides matter: a window missing from the table logs "Show ?notOpen", which
  // does not match.
  EXPECT_NE(Joined().find("|Show|"), std::string::npos);  // the stub saw itself in the table
  for (ChartWindow *w : OpenChartWindows) EXPECT_EQ(w, nullptr);
}

// In MGraph2 the name alone is enough and the file need not exist. Outside it the same call is an
// error, an existing SVG is searched for a descriptor, and a descriptor that asks for kind 32
// finds no window.
TEST_F(ChartSeam, SvgReachesTheConverterUnreadOnlyInMGraph2) {
  ChartRunInMGraph2 = true;
  EXPECT_EQ(RunChartFile(kCaller, dir_.Path("drawing.svg"), false), 0);
  EXPECT_EQ(Joined(), "Create TSvg|Owner|Source drawing.svg|StartStep|Show|Free");
  ChartRunInMGraph2 = false;
  g_log.clear();
  EXPECT_NE(RunChartFile(kCaller, dir_.Path("drawing.svg"), false), 0);  // missing file
  ClearErrorStack();
  std::string svg = Write("d.svg", "<svg/>");
  EXPECT_EQ(RunChartFile(kCaller, svg, false), kChartRunNoDescriptor);
  std::string named = Write("e.svg", ";D: 32,A.CFG\r\n");
  EXPECT_EQ(RunChartFile(kCaller, named, false), kChartRunNoWindow);
  // Covers all three runs since the log was cleared: none of them created a window.
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ChartSeam, WmfListingReportsInItsBox) {
  ChartRunInMGraph2 = true;
  WmfToTextHook = FakeLister;
  EXPECT_EQ(RunChartFile(kCaller, "/tmp/x.wmf", false), 0);
  // Compares the part before the bar, which is the caption.
  EXPECT_EQ(g_box.substr(0, g_box.find('|')), "WMF > Morvanta/Graph translater");
  EXPECT_NE(g_box.find('7'), std::string::npos);
}

TEST(ChartKinds, NamesAndClasses) {
  EXPECT_EQ(ChartKindName(6, 0), "Diagramm");
  EXPECT_EQ(ChartKindName(6, 1), "Diagram");
  EXPECT_EQ(ChartKindName(6, 2), "Diagram");
  EXPECT_EQ(ChartKindName(80, 0), "Numerische Taxonomie");
  // Numbers without a name answer "?", and 12 is among them although the dispatcher runs that
  // kind.
  for (int k : {0, 9, 12, 34, 255}) EXPECT_EQ(ChartKindName(k, 0), "?") << k;
  EXPECT_EQ(ChartKindName(32, 1), "SVG Conversion");
  // The second argument stands for MGraph2: kind 32 is found only with it.
  EXPECT_EQ(FindChartKind(32, false), nullptr);
  EXPECT_NE(FindChartKind(32, true), nullptr);
  int named = 0;
  // Goes through 0 to 255, every value the low 8 bits of a descriptor's number can take, so a kind
  // added or dropped changes the count.
  for (int k = 0; k < 256; ++k) named += FindChartKind(k, true) != nullptr;
  EXPECT_EQ(named, 19);
  EXPECT_STREQ(FindChartKind(11, false)->className, "TCorrelation");
}

}  // namespace
