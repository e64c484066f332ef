// Reorganisation and restore without windows: which steps run, the record-list trimming,
// backup names, backups of the demonstration base restored and compared with diff -r, the
// key indexes of linked tables (checked against python's dbfread), the status report and
// the restore's folder names, name rule and volume loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "commands/HDSettings.h"
#include "commands/hdapp4.h"
#include "commands/hddsp2.h"
#include "engine/HDIndx3.h"
#include "support/HSlzw1.h"
#include "support/hserr2.h"
#include "support/HSstr1.h"
#include "taxonomy/HPReorg2.h"
#include "taxonomy/HPRestore2.h"
#include "tests/demo/demo_base.h"
#include "tests/common/saved_globals.h"
#include "tests/common/vx_kill.h"
#include "tests/taxonomy/demo_base_core_testutil.h"

namespace {

using namespace demobase;

std::string Steps(const std::vector<ReorgStep> &steps) {
  std::string s;
  for (ReorgStep x : steps) s += std::string(s.empty() ? "" : " ") + ReorgStepName(x);
  return s;
}

// ---- which steps run

TEST(ReorgRules, StepsByOptionsProgramsAndSize) {
  const std::set<std::string> all = {"DELTEMP.PRF", "CLEANCND.PRF", "REORG.PRF",   "MGI.PRF",     "CHCKBASE.PRF",
                                     "TESTINTG.PRF", "CONSIST.PRF", "REGISTER.PRF"};
  const std::set<std::string> none;
  const std::set<std::string> noClean = {"DELTEMP.PRF", "REORG.PRF", "MGI.PRF"};
  const std::set<std::string> noReorg = {"MGI.PRF"};
  struct Case {
    int32_t options;
    const std::set<std::string> *present;
    int32_t size;
    const char *steps;
  };
  const Case cases[] = {
      {15, &all, 12, "DELTEMP CLEANCND FRC REINDEX REORG MGI ADDED0 SIZE"},
      {15, &noClean, 12, "DELTEMP FRC REINDEX REORG MGI ADDED0 SIZE"},
      // A base without a size runs none of the four programs that work on its data.
      {0x1FF, &all, 0, "DELTEMP CLEANCND FRC TESTINTG BACKUP REINDEX ADDED0 SIZE REGISTER"},
      // CONSIST wins over CHCKBASE.
      {0x50, &all, 5, "CONSIST SIZE"},
      {0x10, &all, 5, "CHCKBASE SIZE"},
      {0x1FF, &all, 5, "DELTEMP CLEANCND FRC TESTINTG BACKUP REINDEX REORG MGI ADDED0 CONSIST SIZE REGISTER"},
      // Without programs only the index rebuild and the backup are left.
      {0x1FF, &none, 5, "BACKUP REINDEX ADDED0 SIZE"},
      // REORG checked off while it could run: the counter stays.
      {0x9, &all, 5, "REINDEX MGI SIZE"},
      {0x9, &noReorg, 5, "REINDEX MGI ADDED0 SIZE"},
      {0, &all, 5, "SIZE"},
  };
  for (const Case &c : cases) {
    const ProgramExistsFn exists = [&](const std::string &n) { return c.present->count(n) > 0; };
    const ReorgBoxState s = InitialReorgBoxes(c.options, exists, c.size);
    EXPECT_EQ(Steps(PlanReorgSteps(s, exists)), c.steps) << c.options << " size " << c.size;
    EXPECT_EQ(ReorgOptionsOf(s) & ~c.options, 0);
  }
}

TEST(ReorgRules, BoxesFollowTheirProgramsAndTheSize) {
  const ProgramExistsFn only = [](const std::string &n) { return n == "REORG.PRF" || n == "DELTEMP.PRF"; };
  const ReorgBoxState s = InitialReorgBoxes(0x1FF, only, 0);
  EXPECT_TRUE(s.enabled[kBoxReorg] && s.enabled[kBoxSikos] && s.enabled[kBoxDelTemp]);
  EXPECT_FALSE(s.enabled[kBoxReorgPlus]);  // present, but the base has no size
  EXPECT_FALSE(s.enabled[kBoxGenIndex] || s.enabled[kBoxReg] || s.enabled[kBoxConsist]);
  EXPECT_EQ(ReorgOptionsOf(s), 0x1 | 0x2 | 0x80);
  EXPECT_TRUE(InitialReorgBoxes(0x1FF, only, 3).enabled[kBoxReorgPlus]);
}

TEST(ReorgRules, CancelEndsTheRunAfterTheCurrentStep) {
  std::vector<std::string> ran;
  ReorgContext cx;
  cx.runProgram = [&](const std::string &n) {
    ran.push_back(n);
    return true;
  };
  int checks = 0;
  cx.cancelled = [&] { return ++checks == 2; };
  const std::vector<ReorgStep> steps = {ReorgStep::TestIntg, ReorgStep::CheckBase, ReorgStep::Consist,
                                        ReorgStep::StoreSize};
  EXPECT_FALSE(RunReorgSteps(steps, cx));
  EXPECT_EQ(ran, (std::vector<std::string>{"TESTINTG.PRF", "CHCKBASE.PRF"}));
  // A failing program ends the run at once.
  ran.clear();
  checks = 10;
  cx.runProgram = [&](const std::string &n) {
    ran.push_back(n);
    return false;
  };
  EXPECT_FALSE(RunReorgSteps(steps, cx));
  EXPECT_EQ(ran.size(), 1u);
}

TEST(ReorgRules, BaseCountGroups) {
  const std::pair<int32_t, const char *> cases[] = {{0, "0"},
                                                    {999, "999"},
                                                    {1000, "1.000"},
                                                    {1234567, "1234.567"},
                                                    {12345678, "12.345.678"},
                                                    {2000000000, "2000.000.000"}};
  for (const auto &[n, text] : cases) EXPECT_EQ(BaseCountText(n), text) << n;
}

// ---- backup names

class ReorgFiles : public prgtest::ProgramTest {};

TEST_F(ReorgFiles, BackupNames) {
  const std::string saved = WorkingDir;
  WorkingDir = "/work/here";
  const std::string b = MsgText(697);
  const std::string back = (dir_ / "BACK").string();
  const std::string dotted = (dir_ / ".backups").string();
  EXPECT_EQ(BackupArchiveName(back, "GENERA", BackupDateText("10.12.2024")),
            back + "/GENERA - " + b + " 10-12-2024 ");
  // Only the file part loses its dots: the folder ~/.backups stays.
  EXPECT_EQ(BackupArchiveName(dotted + "/", "GENERA", BackupDateText("10/12/2024")),
            dotted + "/GENERA - " + b + " 10-12-2024 ");
  EXPECT_EQ(BackupArchiveName("", "MY.BASE", BackupDateText("2024.12.10")), "/work/here/MY-BASE - " + b + " 2024-12-10 ");
  WorkingDir = saved;
}

// A file of n bytes with a pattern that shows where each byte came from.
void WritePattern(const std::filesystem::path &p, size_t n) {
  std::ofstream out(p, std::ios::binary);
  for (size_t i = 0; i < n; ++i) out.put(static_cast<char>((i * 7 + i / 251) & 0xFF));
}

TEST_F(ReorgFiles, FrcListsKeepTheirLast2048Bytes) {
  const fs::path d = dir_ / "frc";
  fs::create_directories(d);
  const std::pair<const char *, size_t> files[] = {{"A@B.FRC", 5000}, {"EXACT.FRC", 2048}, {"SMALL.FRC", 100},
                                                   {"C@D.frc", 2049}, {"OTHER.DAT", 5000}};
  for (const auto &[name, size] : files) {
    WritePattern(d / name, size);
    fs::copy_file(d / name, dir_ / (std::string(name) + ".orig"));
  }
  std::vector<std::string> log;
  TrimFrcFiles(d.string(), [&](const std::string &l) { log.push_back(l); });
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"A@B.FRC", "C@D.frc"}));
  for (const auto &[name, size] : files) {
    const fs::path orig = dir_ / (std::string(name) + ".orig");
    const bool trimmed = size > 2048 && std::string(name).find("DAT") == std::string::npos;
    EXPECT_EQ(fs::file_size(d / name), trimmed ? 2048u : size) << name;
    if (!trimmed) {
      EXPECT_EQ(comtest::ReadText(d / name), comtest::ReadText(orig)) << name;
      continue;
    }
    // tail(1) of the original is what is left.
    std::string tail;
    ASSERT_EQ(tabletest::RunProgram({"tail", "-c", "2048", orig.string()}, tail), 0);
    const fs::path tailFile = dir_ / "tail.bin";
    std::ofstream(tailFile, std::ios::binary) << tail;
    std::string out;
    EXPECT_EQ(tabletest::RunProgram({"cmp", tailFile.string(), (d / name).string()}, out), 0) << name << out;
  }
  // Nothing but the lists is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 5);
}

// ---- restore rules

TEST(RestoreRules, ProposedNamesAndTheNameRule) {
  const std::pair<const char *, const char *> proposals[] = {
      {"/backups/GENERA - Backup 10-12-2024 1.HDA", "GENERA"},
      // The 4th character of the path no longer matters.
      {"/a b/c/GENERA - Backup 1.HDA", "GENERA"},
      {"/x/SPECIES1.HDA", "SPECIES"},
      {"/x/my base 1.HDA", "MY"},
      {"/x/.. - 1.HDA", ""},
      {"/x/A~B.C 1.HDA", "ABC"},
  };
  for (const auto &[path, name] : proposals) EXPECT_EQ(ProposedRestoreName(path), name) << path;
  const std::pair<const char *, bool> names[] = {{"genera", true}, {"$SAVE", true}, {"A-B_1", true}, {"A~B", false},
                                                 {"A B", false},   {"", false},      {"ä", false},    {"../X", false}};
  for (const auto &[raw, ok] : names) {
    std::string n = raw;
    EXPECT_EQ(AcceptRestoreName(n), ok) << raw;
  }
  std::string up = "genera";
  AcceptRestoreName(up);
  EXPECT_EQ(up, "GENERA");
}

TEST(RestoreRules, FreeFolderNames) {
  struct Case {
    const char *name;
    std::set<std::string> taken;
    const char *result;
  };
  const Case cases[] = {
      {"GENERA", {}, "GENERA"},
      {"GENERA", {"GENERA"}, "GENERA1"},
      {"GENERA", {"GENERA", "GENERA1", "GENERA2"}, "GENERA3"},
      {"GENERA12", {"GENERA12"}, "GENERA13"},
      {"GENERAXY", {"GENERAXY"}, "GENERA1"},
      {"GEN", {"GEN"}, "GEN0"},
      {"GENERA9", {"GENERA9"}, "GENERA10"},
      // Cut to 8 characters, a candidate is checked again and keeps its number whole.
      {"GENERA99", {"GENERA99"}, "GENER100"},
      {"LONGNAMEX", {}, "LONGNAME"},
      {"LONGNAMEX", {"LONGNAME"}, "LONGNA1"},
  };
  for (const Case &c : cases) {
    std::string folder = "/t";
    const FolderExistsFn exists = [&](const std::string &p) { return c.taken.count(p.substr(3)) > 0; };
    EXPECT_EQ(FreeRestoreName(folder, c.name, exists), c.result) << c.name;
    EXPECT_EQ(folder, "/t/");
  }
  EXPECT_EQ(ArchiveBaseOf("/b/GENERA - Backup 10-12-2024 1.HDA"), "/b/GENERA - Backup 10-12-2024 ");
}

// ---- the demonstration base

class ReorgBase : public MainScreenCore {
 protected:
  void SetUp() override {
    MainScreenCore::SetUp();
    savedArcSize_ = ArcFileSize;
    savedArcNum_ = ArcFileNum;
    savedAdded_ = RecordsAdded;
    savedTemp_ = TempFileCount;
    savedOptions_ = ReorgOptions;
    BaseSizeList = {};
  }
  void TearDown() override {
    ArcFileSize = savedArcSize_;
    ArcFileNum = savedArcNum_;
    RecordsAdded = savedAdded_;
    TempFileCount = savedTemp_;
    ReorgOptions = savedOptions_;
    BaseSizeList = {};
    ReorgRebuiltAreas = {};
    MainScreenCore::TearDown();
  }
  // The context of a run in the base's folder: programs run for real.
  ReorgContext Context() {
    ReorgContext cx;
    cx.log = [this](const std::string &l) { log_.push_back(l); };
    cx.cancelled = [] { return false; };
    cx.runProgram = [this](const std::string &n) {
      programs_.push_back(n);
      return RunMaintenanceProgram(n, nullptr, nullptr);
    };
    cx.baseName = "Demo";
    cx.baseFolderName = "DEMO";
    return cx;
  }
  static std::string Diff(const fs::path &a, const fs::path &b) {
    std::string out;
    const int r = tabletest::RunProgram({"diff", "-r", a.string(), b.string()}, out);
    return r == 0 ? std::string() : "diff " + std::to_string(r) + ": " + out;
  }
  bool Logged(const std::string &text) const {
    return std::any_of(log_.begin(), log_.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
  }

  std::vector<std::string> log_, programs_;
  int32_t savedArcSize_ = 0, savedArcNum_ = 0, savedAdded_ = 0, savedOptions_ = 0;
  uint8_t savedTemp_ = 0;
};

TEST_F(ReorgBase, OptionsFifteenRunTheBaseProgramsAndStoreTheSize) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  ASSERT_EQ(fs::current_path(), base);
  std::ofstream(base / "$TEMP3") << "old output";
  RecordsAdded = 77;
  TempFileCount = 9;
  const ReorgBoxState s = InitialReorgBoxes(15, ReorgProgramExists, 12);
  const std::vector<ReorgStep> steps = PlanReorgSteps(s, ReorgProgramExists);
  EXPECT_EQ(Steps(steps), "DELTEMP CLEANCND FRC REINDEX REORG MGI ADDED0 SIZE");
  ReorgContext cx = Context();
  ASSERT_TRUE(RunReorgSteps(steps, cx)) << TopError() << " " << programs_.back() << " "
                                       << (prgtest::BoxTexts().empty() ? "" : prgtest::BoxTexts().back());
  EXPECT_EQ(programs_, (std::vector<std::string>{"DELTEMP.PRF", "CLEANCND.PRF", "REORG.PRF", "MGI.PRF"}));
  EXPECT_FALSE(fs::exists(base / "$TEMP3"));
  EXPECT_EQ(TempFileCount, 0);
  EXPECT_EQ(RecordsAdded, 0);
  EXPECT_EQ(fs::file_size(base / "OCCURR@SPECIES.FRC"), 2048u);
  EXPECT_TRUE(fs::exists(base / "GINDEX.FIX"));
  EXPECT_TRUE(Logged("OCCURR@SPECIES.FRC"));
  EXPECT_TRUE(Logged("FRC files done."));
  // The size: the filled values of the open tables in thousands, also in BASES.DAT's list.
  const int32_t size = FilledValueCount(false) / 1000;
  EXPECT_GT(size, 0);
  EXPECT_EQ(BaseSizeValue, size);
  EXPECT_EQ(BaseSize("Demo"), size);
  // No backup without its box.
  for (const auto &e : fs::directory_iterator(dir_ / "bases")) EXPECT_NE(e.path().extension(), ".HDA");
}

// The rebuilt key index of the linked tables holds the keys in the order of python's
// dbfread values sorted by key text.
TEST_F(ReorgBase, LinkedTablesGetTheirKeyIndexOnce) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  for (const char *t : {"GENERA.SFX", "SPECIES.SFX", "LOCALITY.SFX"}) fs::remove(base / t);
  ReorgContext cx = Context();
  ASSERT_TRUE(ReindexLinkedTables(cx)) << TopError();
  for (const char *t : {"GENERA", "SPECIES", "LOCALITY"}) {
    EXPECT_TRUE(fs::exists(base / (std::string(t) + ".SFX"))) << t;
    EXPECT_EQ(ReorgRebuiltAreas[static_cast<size_t>(WorkAreaOfTableName(t))], 1) << t;
  }
  EXPECT_EQ(ReorgRebuiltAreas[static_cast<size_t>(WorkAreaOfTableName("OCCURR"))], 0);
  // Keys of SPECIES (its CHOOSE expression UPCASE(SPECIES)) in index order.
  WorkArea *sp = Table("SPECIES");
  ASSERT_NE(sp, nullptr);
  IndexHandle *ix = nullptr;
  NExType *key = nullptr;
  ASSERT_EQ(OpenAreaIndex(sp, ix, key, true, false, (base / "SPECIES.SFX").string(), false, true), 0) << TopError();
  std::vector<int32_t> order;
  for (int32_t r = 0; IndexNext(ix, r) == 0 && r != 0;) order.push_back(r);
  CloseAreaIndex(sp, ix, key, true, true);
  const std::string py = Python(
      "import sys, dbfread\n"
      "rows = list(dbfread.DBF(sys.argv[1], encoding='cp437'))\n"
      "keys = sorted(range(len(rows)), key=lambda i: (rows[i]['SPECIES'].upper(), i))\n"
      "print(' '.join(str(i + 1) for i in keys))\n",
      {(base / "SPECIES.DBF").string()});
  if (py.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-dbfread missing";
  std::string ours;
  for (int32_t r : order) ours += (ours.empty() ? "" : " ") + std::to_string(r);
  EXPECT_EQ(ours + "\n", py);
}

int g_builds = 0;
BuildIndexFn g_realBuild = nullptr;
int32_t CountingBuild(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner, int existsMode, bool search,
                      bool reuse, int32_t keyLength, const std::string &fileName, const std::string &keyText,
                      bool rawKeys) {
  ++g_builds;
  return g_realBuild(area, index, keyExpr, owner, existsMode, search, reuse, keyLength, fileName, keyText, rawKeys);
}

TEST_F(ReorgBase, LinksInACycleBuildEachTableOnce) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  // GENERA gets a link back to SPECIES: SPECIES -> GENERA -> SPECIES.
  WorkArea *gen = Table("GENERA"), *occ = Table("OCCURR");
  ASSERT_TRUE(gen && occ);
  const FieldDesc *toSpecies = nullptr;
  for (const FieldDesc &f : occ->fields)
    if (f.linkedArea == WorkAreaOfTableName("SPECIES")) toSpecies = &f;
  ASSERT_NE(toSpecies, nullptr);
  FieldDesc &back = gen->Field(1);
  const FieldDesc kept = back;
  back.linkedArea = toSpecies->linkedArea;
  back.chooseExpr = toSpecies->chooseExpr;
  g_builds = 0;
  g_realBuild = BuildIndexHook;
  BuildIndexHook = CountingBuild;
  ReorgContext cx = Context();
  const bool ok = ReindexLinkedTables(cx);
  BuildIndexHook = g_realBuild;
  back.linkedArea = kept.linkedArea;
  back.chooseExpr = kept.chooseExpr;
  EXPECT_TRUE(ok) << TopError();
  EXPECT_EQ(g_builds, 3);  // GENERA, SPECIES, LOCALITY
}

TEST_F(ReorgBase, BackupRestoredThroughTheRestoreIsTheSame) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const fs::path backups = dir_ / ".backups";
  fs::create_directories(backups);
  ArcFileSize = 600000;  // several volumes
  ArcFileNum = 8;
  const std::string name = BackupArchiveName(backups.string(), "DEMO", BackupDateText("10.12.2024"));
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, [&](const std::string &l) { log_.push_back(l); }, volumes), 0) << TopError();
  EXPECT_GE(volumes, 4);
  for (int v = 1; v <= volumes; ++v) EXPECT_TRUE(fs::exists(name + std::to_string(v) + ".HDA")) << v;
  EXPECT_FALSE(fs::exists(name + std::to_string(volumes + 1) + ".HDA"));
  EXPECT_TRUE(Logged(MsgText(693)));
  // A snapshot of what was backed up (the tables stay open, so they do not change).
  const fs::path snapshot = dir_ / "snapshot";
  fs::copy(base, snapshot, fs::copy_options::recursive);

  const fs::path into = dir_ / "restored";
  fs::create_directories(into / "DEMO");
  std::string folder = into.string();
  const std::string proposed = ProposedRestoreName(name + "1.HDA");
  EXPECT_EQ(proposed, "DEMO");
  const std::string fresh = FreeRestoreName(folder, proposed, [](const std::string &p) { return fs::exists(p); });
  EXPECT_EQ(fresh, "DEMO0");  // shorter than 7 characters: the numbers start at 0
  std::vector<std::string> status;
  const ArchiveStatus st = [&](const std::string &t) { status.push_back(t); };
  const RestoreOutcome o = RestoreBase(folder, fresh, name + "1.HDA", &st, nullptr);
  EXPECT_EQ(o.step, 0) << TopError();
  EXPECT_EQ(o.volumes, volumes);
  EXPECT_EQ(o.files, static_cast<int32_t>(std::distance(fs::directory_iterator(snapshot), fs::directory_iterator())));
  EXPECT_FALSE(o.lastVolumeFull);
  EXPECT_FALSE(status.empty());
  EXPECT_EQ(Diff(snapshot, into / "DEMO0"), "");
  EXPECT_FALSE(RestoredStartFile((into / "DEMO0").string()).empty());
  EXPECT_TRUE(RestoredStartFile((into / "DEMO").string()).empty());
}

// A backup whose later volume cannot take its name (a folder stands there) is written all the
// same: that volume stays under its hidden name, the log and a warning name it, the run goes on,
// and the restore gives back the base. Entries without bytes (a sub-folder, a link to nowhere)
// are named in the log, not backed up.
TEST_F(ReorgBase, AVolumeLeftHiddenIsAWarningAndTheRunGoesOn) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const fs::path snapshot = dir_ / "snapshot";
  fs::copy(base, snapshot, fs::copy_options::recursive);
  fs::create_directories(base / "NOTES");
  fs::create_symlink(dir_ / "nowhere", base / "OLD.LNK");
  const fs::path backups = dir_ / "backups";
  fs::create_directories(backups);
  ArcFileSize = 600000;  // several volumes
  ArcFileNum = 8;
  const std::string name = BackupArchiveName(backups.string(), "DEMO", BackupDateText(TodayText()));
  fs::create_directories(name + "2.HDA");
  static std::vector<std::string> shown;
  shown.clear();
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  const ErrorDialogFn keptHook = ErrorDialogHook;
  ErrorDialogHook = [](void *, const std::string &message, const std::string &, bool) { shown.push_back(message); };
  ReorgContext cx = Context();
  cx.backupFolder = backups.string();
  const bool ran = RunReorgSteps({ReorgStep::Backup}, cx);
  ErrorDialogHook = keptHook;
  FreeErrorNames();
  EXPECT_TRUE(ran);
  EXPECT_EQ(shown, std::vector<std::string>{MsgText(1818)});
  EXPECT_TRUE(Logged(MsgText(693)));
  EXPECT_TRUE(Logged(MsgText(1818) + name + "2.HDA = "));
  EXPECT_TRUE(Logged(MsgText(1813) + "NOTES"));
  EXPECT_TRUE(Logged(MsgText(1811) + "OLD.LNK"));
  const fs::path into = dir_ / "restored";
  fs::create_directories(into);
  const RestoreOutcome o = RestoreBase(into.string(), "DEMO", name + "1.HDA", nullptr, nullptr);
  EXPECT_EQ(o.step, 0) << TopError();
  EXPECT_EQ(Diff(snapshot, into / "DEMO"), "");
}

// The files of a folder with their bytes.
std::map<std::string, std::string> FolderFiles(const fs::path &dir) {
  std::map<std::string, std::string> m;
  for (const auto &e : fs::directory_iterator(dir)) m[e.path().filename().string()] = comtest::ReadText(e.path());
  return m;
}

// Two backups of one day into one folder: the second replaces the first whole (its later
// volumes go), a backup that fails leaves the good one, and each restores exactly its base.
TEST_F(ReorgBase, BackupsOfOneDayReplaceEachOtherWhole) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const fs::path backups = dir_ / "back";
  fs::create_directories(backups);
  const std::string name = BackupArchiveName(backups.string(), "DEMO", "10-12-2024");
  ArcFileSize = 600000;
  ArcFileNum = 8;
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0) << TopError();
  EXPECT_EQ(volumes, 7);
  std::ofstream(base / "README.TXT", std::ios::binary | std::ios::trunc) << "Changed after the first backup.\r\n";
  const fs::path snapshot = dir_ / "snapshot";
  fs::copy(base, snapshot, fs::copy_options::recursive);
  const auto files = static_cast<int32_t>(FolderFiles(snapshot).size());
  ArcFileSize = 12000000;
  ArcFileNum = 200;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0) << TopError();
  EXPECT_EQ(volumes, 1);
  for (int v = 2; v <= 7; ++v) EXPECT_FALSE(fs::exists(name + std::to_string(v) + ".HDA")) << v;
  const fs::path into = dir_ / "r";
  fs::create_directories(into);
  RestoreOutcome o = RestoreBase(into.string(), "R1", name + "1.HDA", nullptr, nullptr);
  ASSERT_EQ(o.step, 0) << TopError();
  EXPECT_EQ(o.volumes, 1);
  EXPECT_EQ(o.files, files);
  EXPECT_EQ(Diff(snapshot, into / "R1"), "");
  // A file larger than the buffer stops the backup before any volume is written.
  const std::string good = comtest::ReadText(name + "1.HDA");
  ArcFileSize = 100000;
  EXPECT_EQ(BackupBaseFolder(name, nullptr, volumes), 7040601);
  ClearErrorStack();
  EXPECT_EQ(comtest::ReadText(name + "1.HDA"), good);
  EXPECT_EQ(FolderFiles(backups).size(), 2u);  // the volume and its note, nothing hidden
  EXPECT_TRUE(fs::exists(BackupNoteName(name)));
  o = RestoreBase(into.string(), "R2", name + "1.HDA", nullptr, nullptr);
  ASSERT_EQ(o.step, 0) << TopError();
  EXPECT_EQ(o.files, files);
  EXPECT_EQ(Diff(snapshot, into / "R2"), "");
}

// Two base folders of one name backed up on one day into one folder: the second never
// replaces the first's set unasked. The note beside the set says which base made it.
class SameNamedBases : public ReorgBase {
 protected:
  void SetUp() override {
    ReorgBase::SetUp();
    // As the current folder names them: the note holds that name.
    first_ = fs::canonical(Copy("DEMO"));
    second_ = fs::canonical(dir_) / "elsewhere" / "DEMO";
    fs::create_directories(second_.parent_path());
    fs::copy(kDemo, second_, fs::copy_options::recursive);
    std::ofstream(second_ / "SECOND.TXT", std::ios::binary) << "Only in the second base.\r\n";
    back_ = dir_ / "back";
    fs::create_directories(back_);
    name_ = BackupArchiveName(back_.string(), "DEMO", "10-12-2024");
    g_questions.clear();
  }
  // Backs up the base folder (it becomes the current folder) under the one name; 0 or the
  // error id.
  int32_t BackUp(const fs::path &base) {
    fs::current_path(base);
    int32_t volumes = 0;
    return BackupBaseFolder(name_, nullptr, volumes);
  }
  static int NoBox(const std::string &, const std::string &, int flags, intptr_t) { return MsgBoxCancelAnswer(flags); }
  // The set of the name, restored into a fresh folder, is the same as folder.
  void ExpectRestoresAs(const fs::path &folder) {
    static int run = 0;
    const fs::path into = dir_ / "restored";
    fs::create_directories(into);
    const std::string as = "R" + std::to_string(++run);
    ASSERT_EQ(RestoreBase(into.string(), as, name_ + "1.HDA", nullptr, nullptr).step, 0) << TopError();
    EXPECT_EQ(Diff(folder, into / as), "");
    EXPECT_FALSE(fs::exists(into / as / fs::path(BackupNoteName(name_)).filename()));
  }
  // The backup folder holds exactly these files again.
  void PutBack(const std::map<std::string, std::string> &files) {
    fs::remove_all(back_);
    fs::create_directories(back_);
    for (const auto &[file, bytes] : files) std::ofstream(back_ / file, std::ios::binary) << bytes;
  }
  static std::string Snapshot(const fs::path &base, const fs::path &to) {
    fs::copy(base, to, fs::copy_options::recursive);
    return to.string();
  }
  static int YesBox(const std::string &, const std::string &text, int flags, intptr_t) {
    g_questions.push_back(text);
    EXPECT_EQ(flags, kMbYesNo | kMbDefButton2);
    return kIdYes;
  }
  static inline std::vector<std::string> g_questions;
  fs::path first_, second_, back_;
  std::string name_;
  vxtest::Saved<decltype(MsgBoxHook)> box_{MsgBoxHook};
};

TEST_F(SameNamedBases, AnotherBasesSetIsKeptUnlessTheUserSaysReplaceIt) {
  ASSERT_EQ(BackUp(first_), 0) << TopError();
  const std::string firstSnap = Snapshot(first_, dir_ / "first_snap");
  std::string recorded;
  EXPECT_EQ(BackupSetMakerOf(name_, first_.string(), recorded), BackupSetMaker::ThisBase);
  EXPECT_EQ(recorded, first_.string());
  const auto firstSet = FolderFiles(back_);
  ASSERT_EQ(firstSet.size(), 2u);  // one volume and its note
  EXPECT_EQ(comtest::ReadText(BackupNoteName(name_)).rfind("SET ", 0), 0u);
  EXPECT_NE(comtest::ReadText(BackupNoteName(name_)).find("\r\nBASE " + first_.string() + "\r\n"), std::string::npos);

  // Nobody says yes: refused, naming the set and the base that made it.
  MsgBoxHook = NoBox;
  EXPECT_EQ(BackUp(second_), kReorgErrBackupOfOtherBase);
  std::string cause, extra;
  bool warning = false;
  EXPECT_EQ(TopError(), kReorgErrBackupOfOtherBase);
  ASSERT_TRUE(GetErrorCause(cause, extra, warning));
  // The set by its file name, the base by its end however deep the folders.
  EXPECT_NE(extra.find(fs::path(name_ + "1.HDA").filename().string()), std::string::npos) << extra;
  const std::string firstBase = first_.string();
  EXPECT_NE(extra.find(firstBase.substr(firstBase.size() - std::min<size_t>(firstBase.size(), 40))), std::string::npos) << extra;
  ClearErrorStack();
  EXPECT_TRUE(FolderFiles(back_) == firstSet);  // byte for byte
  ExpectRestoresAs(firstSnap);

  // Asked, and the user says yes: the second base's set takes the name whole.
  MsgBoxHook = YesBox;
  ASSERT_EQ(BackUp(second_), 0) << TopError();
  ASSERT_EQ(g_questions.size(), 1u);
  EXPECT_NE(g_questions[0].find(name_ + "1.HDA"), std::string::npos) << g_questions[0];
  EXPECT_NE(g_questions[0].find(first_.string()), std::string::npos) << g_questions[0];
  EXPECT_EQ(BackupSetMakerOf(name_, second_.string(), recorded), BackupSetMaker::ThisBase);
  ExpectRestoresAs(Snapshot(second_, dir_ / "second_snap"));
  // The same base again: replaced whole as ever, nobody asked.
  std::ofstream(second_ / "SECOND.TXT", std::ios::binary | std::ios::trunc) << "Changed.\r\n";
  ASSERT_EQ(BackUp(second_), 0) << TopError();
  EXPECT_EQ(g_questions.size(), 1u);
  ExpectRestoresAs(Snapshot(second_, dir_ / "second_snap2"));
}

// What the folder holds under the name decides: a set of this base goes unasked; another
// base's, an earlier release's (no note) and one whose note belongs to another set are asked.
TEST_F(SameNamedBases, WhoMadeTheSetDecidesWhetherToAsk) {
  ASSERT_EQ(BackUp(first_), 0) << TopError();
  const auto firstSet = FolderFiles(back_);
  const std::string note = BackupNoteName(name_);
  const std::string otherSetNote = "SET 00112233445566778899AABBCCDDEEFF\r\nBASE " + second_.string() + "\r\n";
  const struct {
    const char *what;
    std::function<void()> arrange;
    BackupSetMaker forSecond;
    bool asked;
  } rows[] = {
      {"no set", [&] { fs::remove(name_ + "1.HDA"); }, BackupSetMaker::None, false},
      {"another base's set", [] {}, BackupSetMaker::OtherBase, true},
      {"no note", [&] { fs::remove(note); }, BackupSetMaker::Unknown, true},
      {"an empty note", [&] { std::ofstream(note, std::ios::trunc); }, BackupSetMaker::Unknown, true},
      {"a note of another set",
       [&] { std::ofstream(note, std::ios::binary | std::ios::trunc) << otherSetNote; }, BackupSetMaker::Unknown, true},
      {"a first volume that is none",
       [&] { std::ofstream(name_ + "1.HDA", std::ios::binary | std::ios::trunc) << "not a volume"; },
       BackupSetMaker::Unknown, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    PutBack(firstSet);
    row.arrange();
    const auto before = FolderFiles(back_);
    std::string recorded;
    EXPECT_EQ(BackupSetMakerOf(name_, second_.string(), recorded), row.forSecond);
    if (row.forSecond == BackupSetMaker::OtherBase) EXPECT_EQ(recorded, first_.string());
    g_questions.clear();
    MsgBoxHook = NoBox;
    EXPECT_EQ(BackUp(second_), row.asked ? kReorgErrBackupOfOtherBase : 0);
    if (row.asked) {
      std::string cause, extra;
      bool warning = false;
      ASSERT_TRUE(GetErrorCause(cause, extra, warning));
      EXPECT_NE(extra.find(row.forSecond == BackupSetMaker::OtherBase ? first_.string() : MsgText(1823)),
                std::string::npos)
          << extra;
      EXPECT_TRUE(FolderFiles(back_) == before);
    }
    ClearErrorStack();
    MsgBoxHook = YesBox;
    ASSERT_EQ(BackUp(second_), 0) << TopError();
    EXPECT_EQ(g_questions.size(), row.asked ? 1u : 0u);
    EXPECT_EQ(BackupSetMakerOf(name_, second_.string(), recorded), BackupSetMaker::ThisBase);
    EXPECT_EQ(FolderFiles(back_).size(), 2u);
  }
}

// Killed at each file change while the second base's set replaces the first's (the user said
// yes): the name holds the first base's set byte for byte with its note, or the second's; a
// note never names a base for a set it was not written with; the next backup leaves nothing hidden.
TEST_F(SameNamedBases, KilledReplacementLeavesOneWholeSetAndATrueNote) {
  ASSERT_EQ(BackUp(first_), 0) << TopError();
  const auto firstSet = FolderFiles(back_);
  fs::current_path(second_);
  const std::string secondSnap = Snapshot(second_, dir_ / "second_snap");
  MsgBoxHook = YesBox;
  int replaced = 0;
  const int points = vxkill::KillAtEachFileChange(
      [&] { PutBack(firstSet); },
      [&] {
        int32_t volumes = 0;
        if (BackupBaseFolder(name_, nullptr, volumes) != 0) _exit(5);
      },
      [&](int point) {
        SCOPED_TRACE(point);
        std::map<std::string, std::string> visible;
        for (const auto &[file, bytes] : FolderFiles(back_))
          if (file.rfind(".~", 0) != 0) visible[file] = bytes;
        std::string recorded;
        const BackupSetMaker maker = BackupSetMakerOf(name_, second_.string(), recorded);
        if (maker == BackupSetMaker::OtherBase) {
          EXPECT_TRUE(visible == firstSet);
          EXPECT_EQ(recorded, first_.string());
        } else {
          // The new set is in place: its note is the second base's, or still the old one,
          // which then no longer matches the set.
          ++replaced;
          EXPECT_TRUE(maker == BackupSetMaker::ThisBase || maker == BackupSetMaker::Unknown) << static_cast<int>(maker);
          EXPECT_TRUE(visible[fs::path(BackupNoteName(name_)).filename().string()] ==
                          firstSet.at(fs::path(BackupNoteName(name_)).filename().string()) ||
                      maker == BackupSetMaker::ThisBase);
        }
        if (point == 0) EXPECT_EQ(maker, BackupSetMaker::ThisBase);
        if (point != 0 && point % 8 != 1) return;
        // The next backup of the second base goes through and takes away what the kill left.
        ClearErrorStack();
        int32_t volumes = 0;
        ASSERT_EQ(BackupBaseFolder(name_, nullptr, volumes), 0) << TopError();
        for (const auto &e : fs::directory_iterator(back_))
          EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
        ExpectRestoresAs(secondSnap);
      });
  EXPECT_GT(points, 5);
  EXPECT_GE(replaced, 2);
}

// A failing disk (EIO, ENOSPC) at each file change of that replacement: a result of 0 is the
// second base's set with its note; a failure leaves the first base's set whole, or the second's
// set in place with the failure of its note reported (57020501), and nothing hidden.
TEST_F(SameNamedBases, FailingDiskGetsTheAnswerTheFilesShow) {
  ASSERT_EQ(BackUp(first_), 0) << TopError();
  const auto firstSet = FolderFiles(back_);
  fs::current_path(second_);
  MsgBoxHook = YesBox;
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    int noteFailures = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          PutBack(firstSet);
          ClearErrorStack();
        },
        [&]() -> int32_t {
          int32_t volumes = 0;
          return BackupBaseFolder(name_, nullptr, volumes);
        },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          std::string recorded;
          const BackupSetMaker maker = BackupSetMakerOf(name_, second_.string(), recorded);
          const auto files = FolderFiles(back_);
          for (const auto &[file, bytes] : files) EXPECT_NE(file.rfind(".~", 0), 0u) << file;
          if (result == 0) {
            EXPECT_EQ(maker, BackupSetMaker::ThisBase);
          } else if (result == kReorgErrBackupNote) {
            ++noteFailures;
            EXPECT_EQ(maker, BackupSetMaker::Unknown);
          } else {
            EXPECT_EQ(maker, BackupSetMaker::OtherBase);
            EXPECT_TRUE(files == firstSet);
          }
          if (point == 0) EXPECT_EQ(result, 0);
        },
        err);
    EXPECT_GT(points, 5);
    EXPECT_GE(noteFailures, 1);
  }
}

// The first volume or the note of the set being replaced that cannot be looked at, opened or
// read (a failing disk, no rights) is no backup of an earlier release: the backup names the file
// and the disk's answer and asks nothing, and the set stays byte for byte.
TEST_F(SameNamedBases, ASetThatCannotBeReadIsNamedNotAskedAbout) {
  ASSERT_EQ(BackUp(first_), 0) << TopError();
  const auto firstSet = FolderFiles(back_);
  MsgBoxHook = YesBox;
  for (const bool lookups : {false})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(lookups ? "lookup " : "read ") + std::to_string(err));
      std::set<std::string> named;
      auto reset = [&] {
        PutBack(firstSet);
        fs::current_path(first_);
        ClearErrorStack();
      };
      auto job = [&]() -> int32_t {
        int32_t volumes = 0;
        return BackupBaseFolder(name_, nullptr, volumes);
      };
      auto check = [&](int point, int32_t result) {
        SCOPED_TRACE(point);
        EXPECT_TRUE(g_questions.empty()) << g_questions.front();
        // Done, or done with its note failing (the new set in place, told as such).
        if (result == 0 || result == kReorgErrBackupNote) return;
        EXPECT_TRUE(FolderFiles(back_) == firstSet) << result;
        if (ErrorSlot(1).id != kReorgErrBackupSetUnreadable) return;
        named.insert(ErrorSlot(1).extra);
        EXPECT_NE(ErrorSlot(1).ioResult, 0);
      };
      const int points = lookups ? vxkill::FailAtEachLookup(reset, job, check, err)
                                 : vxkill::FailAtEachRead(reset, job, check, err);
      EXPECT_GT(points, 2);
      const std::string volume = fs::path(name_ + "1.HDA").filename().string();
      const std::string note = fs::path(BackupNoteName(name_)).filename().string();
      EXPECT_TRUE(named.count(volume)) << volume;
      EXPECT_TRUE(named.count(note)) << note;
    }
}

// A restore killed at each of its file changes leaves no folder under the base's name, or the
// whole base; the next restore finishes and takes away what the killed one left.
TEST_F(ReorgBase, KilledRestoreLeavesNoHalfBaseUnderItsName) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  fs::create_directories(dir_ / "back");
  ArcFileSize = 600000;
  ArcFileNum = 8;
  const std::string name = BackupArchiveName((dir_ / "back").string(), "DEMO", "1-1-2025");
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0) << TopError();
  const auto want = FolderFiles(base);
  const fs::path into = dir_ / "r";
  int restored = 0;
  const int points = vxkill::KillAtEachFileChange(
      [&] {
        fs::remove_all(into);
        fs::create_directories(into);
      },
      [&] { RestoreBase(into.string(), "DEMO", name + "1.HDA", nullptr, nullptr); },
      [&](int point) {
        SCOPED_TRACE(point);
        std::vector<std::string> visible;
        for (const auto &e : fs::directory_iterator(into))
          if (e.path().filename().string().rfind(".~", 0) != 0) visible.push_back(e.path().filename().string());
        if (point == 0) EXPECT_EQ(visible.size(), 1u);
        ASSERT_LE(visible.size(), 1u);
        if (!visible.empty()) {
          ++restored;
          EXPECT_EQ(visible[0], "DEMO");
          EXPECT_TRUE(FolderFiles(into / "DEMO") == want);
        }
        if (point % 16 != 1) return;
        // The next restore finishes and removes the killed one's hidden folder.
        ClearErrorStack();
        ASSERT_EQ(RestoreBase(into.string(), "AGAIN", name + "1.HDA", nullptr, nullptr).step, 0) << TopError();
        EXPECT_EQ(Diff(base, into / "AGAIN"), "");
        for (const auto &e : fs::directory_iterator(into))
          EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
      });
  EXPECT_GT(points, 100);
  EXPECT_GE(restored, 2);  // the run that went through, and a kill after the folder took its name
}

// A record changed in the cache only reaches the archive: the caches are written first.
TEST_F(ReorgBase, BackupHoldsRecordsOfTheCache) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  WorkArea *occ = Table("OCCURR");
  ASSERT_NE(occ, nullptr);
  ASSERT_EQ(SetupRecordCache(occ, occ->recordCount, 0, 0), 0);
  ASSERT_GT(occ->cacheSize, 0);
  std::vector<uint8_t> rec(static_cast<size_t>(occ->recordLength));
  ASSERT_EQ(ReadRecord(occ, 2, rec.data()), 0);
  ASSERT_EQ(rec[0], ' ');
  rec[0] = '*';
  ASSERT_EQ(WriteRecord(occ, 2, rec.data()), 0);
  const size_t at = occ->headerLength + static_cast<size_t>(occ->recordLength);
  ASSERT_EQ(comtest::ReadText(base / "OCCURR.DBF")[at], ' ') << "the change is still in the cache only";
  fs::create_directories(dir_ / "b");
  const std::string name = BackupArchiveName((dir_ / "b").string(), "DEMO", "1-1-2025");
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0) << TopError();
  fs::create_directories(dir_ / "r");
  ASSERT_EQ(RestoreBase((dir_ / "r").string(), "DEMO", name + "1.HDA", nullptr, nullptr).step, 0);
  EXPECT_EQ(comtest::ReadText(dir_ / "r" / "DEMO" / "OCCURR.DBF")[at], '*');
}

TEST_F(ReorgBase, MissingVolumesAreReported) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const fs::path backups = dir_ / "back";
  fs::create_directories(backups);
  ArcFileSize = 600000;
  ArcFileNum = 8;
  const std::string name = BackupArchiveName(backups.string(), "DEMO", "1-1-2025");
  int32_t volumes = 0;
  ASSERT_EQ(BackupBaseFolder(name, nullptr, volumes), 0) << TopError();
  ASSERT_GE(volumes, 3);
  int run = 0;
  auto restore = [&] {
    std::string folder = (dir_ / "r").string();
    fs::create_directories(folder);
    return RestoreBase(folder, "R" + std::to_string(++run), name + "1.HDA", nullptr, nullptr);
  };
  // The last volume gone: the volume before it says it is not the last.
  const fs::path last = name + std::to_string(volumes) + ".HDA";
  fs::rename(last, dir_ / "last.HDA");
  RestoreOutcome o = restore();
  EXPECT_EQ(o.step, 3);
  EXPECT_EQ(o.error, kLzwErrMissingVolume);
  EXPECT_EQ(o.files, 0);
  EXPECT_FALSE(fs::exists(dir_ / "r" / "R1"));  // a failed restore leaves no base folder
  EXPECT_TRUE(fs::is_empty(dir_ / "r"));
  ClearErrorStack();
  fs::rename(dir_ / "last.HDA", last);
  // The last volume cut short: found whole at first, it fails after the others were extracted.
  const std::string whole = comtest::ReadText(last);
  std::ofstream(last, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  o = restore();
  EXPECT_EQ(o.step, 3);
  EXPECT_EQ(o.error, kLzwErrImageTooShort);
  EXPECT_EQ(o.files, 0);
  EXPECT_TRUE(fs::is_empty(dir_ / "r"));
  ClearErrorStack();
  std::ofstream(last, std::ios::binary | std::ios::trunc) << whole;
  // A gap before a later volume.
  const fs::path second = name + "2.HDA";
  fs::rename(second, dir_ / "second.HDA");
  o = restore();
  EXPECT_EQ(o.step, 3);
  EXPECT_EQ(o.error, kLzwErrMissingVolume);
  EXPECT_TRUE(fs::is_empty(dir_ / "r"));
  ClearErrorStack();
  fs::rename(dir_ / "second.HDA", second);
  // No first volume.
  const fs::path first = name + "1.HDA";
  fs::rename(first, dir_ / "first.HDA");
  o = restore();
  EXPECT_EQ(o.step, 3);
  EXPECT_EQ(o.error, 7070101);
  ClearErrorStack();
  // The target folder missing, or the new folder not made.
  o = RestoreBase((dir_ / "nowhere").string(), "X", (dir_ / "first.HDA").string(), nullptr, nullptr);
  EXPECT_EQ(o.step, 1);
  fs::create_directories(dir_ / "r" / "TAKEN");
  o = RestoreBase((dir_ / "r").string(), "TAKEN", (dir_ / "first.HDA").string(), nullptr, nullptr);
  EXPECT_EQ(o.step, 2);
}

TEST_F(ReorgBase, BackupFailuresAreFailures) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  int32_t volumes = 0;
  // Into the base's own folder: refused, nothing written.
  EXPECT_EQ(BackupBaseFolder(BackupArchiveName(base.string(), "DEMO", "1-1-2025"), nullptr, volumes),
            kReorgErrBackupIntoBase);
  ClearErrorStack();
  EXPECT_EQ(BackupBaseFolder(BackupArchiveName((dir_ / "none").string(), "DEMO", "1-1-2025"), nullptr, volumes),
            kReorgErrBackupFolder);
  ClearErrorStack();
  for (const auto &e : fs::directory_iterator(base)) EXPECT_NE(e.path().extension(), ".HDA") << e.path();
  // A file larger than the buffer: 7040601, and the buffer doubles up to the bound.
  fs::create_directories(dir_ / "b");
  const std::tuple<int32_t, int32_t> sizes[] = {
      {20000, 40000}, {kArcFileSizeBound, 2 * kArcFileSizeBound}, {kArcFileSizeBound + 1, kArcFileSizeBound + 1}};
  WritePattern(base / "BIG.BIN", 70000);
  for (const auto &[before, after] : sizes) {
    ArcFileSize = before;
    if (before > 20000) fs::resize_file(base / "BIG.BIN", static_cast<uintmax_t>(before) + 10);
    log_.clear();
    EXPECT_EQ(BackupBaseFolder(BackupArchiveName((dir_ / "b").string(), "DEMO", "1-1-2025"),
                               [&](const std::string &l) { log_.push_back(l); }, volumes),
              7040601)
        << before;
    ClearErrorStack();
    EXPECT_EQ(ArcFileSize, after) << before;
    EXPECT_TRUE(Logged(MsgText(694)));
  }
  fs::remove(base / "BIG.BIN");
}

// ---- the status report

TEST_F(ReorgBase, StatusReportLines) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const std::vector<std::string> lines = StatusReportLines("Demo");
  ASSERT_EQ(SaveStatusReport(lines), 0);
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";
  EXPECT_EQ(comtest::ReadText(base / "STATUS.TXT"), text);
  ASSERT_GT(lines.size(), static_cast<size_t>(kSettingCount) + 10);
  EXPECT_EQ(lines[0], "(" + MsgText(326) + ")");
  // Settings lines agree with the settings file written at exit: its "; label" and
  // "n<tab>value" lines.
  fs::create_directories(dir_ / "userdata");
  UserDataDir = (dir_ / "userdata").string();
  ASSERT_EQ(ReadWriteSettingsFile(26, 1), 0);
  UserDataDir.clear();
  std::istringstream file(comtest::ReadText(dir_ / "userdata" / kSettingsFile26));
  std::string labelLine, valueLine;
  int settings = 0;
  while (std::getline(file, labelLine) && std::getline(file, valueLine)) {
    for (std::string *l : {&labelLine, &valueLine})
      if (!l->empty() && l->back() == '\r') l->pop_back();
    ASSERT_EQ(labelLine.substr(0, 2), "; ");
    const size_t tab = valueLine.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const int n = std::stoi(valueLine.substr(0, tab));
    ASSERT_TRUE(n >= 1 && n <= kSettingCount);
    EXPECT_EQ(lines[static_cast<size_t>(n)],
              "[" + IntStr(n, 3) + "] " + labelLine.substr(2) + " = " + valueLine.substr(tab + 1));
    ++settings;
  }
  EXPECT_EQ(settings, kSettingCount);
  EXPECT_EQ(lines[5].substr(0, 6), "[  5] ");
  EXPECT_EQ(lines[kSettingCount + 1], "(" + MsgText(313) + ")");
  // Area lines: the file name padded to 50 (a longer one keeps a blank).
  const int genera = WorkAreaOfTableName("GENERA");
  const std::string prefix = IntStr(genera, 3) + " : ";
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
  ASSERT_NE(it, lines.end());
  const std::string shown = ShownFileName(Table("GENERA"));
  const size_t column = std::max<size_t>(50, shown.size() + 1);
  EXPECT_EQ(*it, prefix + shown + std::string(column - shown.size(), ' ') + "R:" + IntStr(kBaseGenera, 7) + " C:" +
                     IntStr(Table("GENERA")->cacheSize, 7));
  WorkArea *tiny = Table("GENERA");
  const std::string saved = tiny->diskName;
  tiny->diskName = "G.DBF";
  const std::vector<std::string> shortLines = StatusReportLines("Demo");
  tiny->diskName = saved;
  auto sh = std::find_if(shortLines.begin(), shortLines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
  ASSERT_NE(sh, shortLines.end());
  EXPECT_EQ(sh->substr(prefix.size(), 52), std::string("G.DBF") + std::string(45, ' ') + "R:");
  // The figures, by their heads.
  std::map<std::string, std::string> figures;
  for (const std::string &l : lines)
    for (const char *head : {"Task ", "Key  ", "Ver  ", "Path ", "Mem  ", "Sym  ", "Base ", "DBS  ", "SR   "})
      if (l.rfind(head, 0) == 0) figures[head] = l.substr(5);
  EXPECT_EQ(figures.count("SR   "), 0u);
  EXPECT_EQ(figures["Path "], base.string());
  EXPECT_EQ(figures["Ver  "], VersionText(true));
  EXPECT_EQ(figures["Base "], BaseCountText(FilledValueCount(false)));
  EXPECT_EQ(BaseSize("Demo"), FilledValueCount(false) / 1000);
  // Mem: allocated / resident / address space, from the same figures as DISPLAY STATUS.
  const std::string mem = figures["Mem  "];
  EXPECT_EQ(std::count(mem.begin(), mem.end(), '/'), 2) << mem;
  std::vector<std::string> status;
  ListStatus(nullptr, "", 0, &status, nullptr, 0);
  const std::string memHead = MsgText(314);
  auto sm = std::find_if(status.begin(), status.end(), [&](const std::string &l) { return l.rfind(memHead, 0) == 0; });
  ASSERT_NE(sm, status.end());
  // The address space is the third figure in both.
  EXPECT_EQ(mem.substr(mem.rfind('/')), sm->substr(sm->rfind('/')));
  // Key: all four tables keyed (at most 8 records or rebuilt) gives a percentage.
  EXPECT_EQ(figures["Key  "].size(), 5u);
  EXPECT_EQ(figures["Task "].substr(figures["Task "].find('/')), "/250");
  EXPECT_EQ(lines.back(), MsgText(676));
}

TEST(ReorgRules, KeyFigureWithoutAreas) {
  // No area open: the percentage is 0, not a division by zero.
  std::array<WorkArea *, kWorkAreaSlots + 1> saved = WorkAreaTable;
  WorkAreaTable = {};
  const std::vector<std::string> lines = StatusReportLines("");
  WorkAreaTable = saved;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Key    0 %"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Task 0/250"), lines.end());
}

}  // namespace

// Packing a table of the opened base is refused: its work area is a base area, which closes
// only with the base. The table stays open in its area with all its records and its file.
TEST_F(ReorgBase, PackOfABaseTableIsRefusedAndLosesNothing) {
  const fs::path base = Copy("DEMO");
  ASSERT_TRUE(Open(base)) << TopError();
  const int n = WorkAreaOfTableName("OCCURR");
  ASSERT_GT(n, 0);
  WorkArea *occ = WorkAreaTable[static_cast<size_t>(n)];
  ASSERT_EQ(occ->baseArea, 1);
  const int32_t records = occ->recordCount;
  const std::string before = comtest::ReadText(base / "OCCURR.DBF");
  std::ofstream(base / "PACKOCC.PRF") << "FILE OCCURR\r\nPCK\r\n";
  // The program ends at PCK with its error 5502, named whole in the report.
  EXPECT_FALSE(RunMaintenanceProgram("PACKOCC.PRF", nullptr, nullptr));
  ASSERT_FALSE(prgtest::BoxTexts().empty());
  const std::string box = prgtest::BoxTexts().back();
  EXPECT_NE(box.find("PACKOCC.PRF @ 2"), std::string::npos) << box;
  EXPECT_NE(box.find("= PCK"), std::string::npos) << box;
  EXPECT_NE(box.find("= 5502\n"), std::string::npos) << box;
  // The engine's refusal: closing a base area is refused before anything is renamed.
  WorkArea *a = occ;
  EXPECT_EQ(PackTable(a, 0, nullptr), 26070300);
  EXPECT_EQ(a, occ);
  ASSERT_GT(ErrorCursor(), 0);
  const ErrorEntry &e = ErrorSlot(ErrorCursor());
  EXPECT_EQ(e.id, 26070300);
  EXPECT_EQ(e.passedOnId, 24020301);
  EXPECT_NE(e.extra.find("OCCURR.DBF"), std::string::npos) << e.extra;
  ClearErrorStack();
  EXPECT_EQ(WorkAreaTable[static_cast<size_t>(n)], occ);
  EXPECT_EQ(WorkAreaOfTableName("OCCURR"), n);
  EXPECT_EQ(occ->baseArea, 1);
  EXPECT_EQ(occ->recordCount, records);
  EXPECT_EQ(comtest::ReadText(base / "OCCURR.DBF"), before);
  EXPECT_FALSE(fs::exists(base / "$$$VX2.DBF"));
}
