// A file that is there but cannot be read is an error, never a missing or an empty one. A job
// that rewrites files of a base (here the layout save) runs once for every lookup, every open of
// a file for reading and every read it makes, that one failing (EIO, EACCES):
// told done, the definitions keep their names and python3-dbfread reads the new table; told
// failed, every file is byte for byte as it was. Small base: SPECIES and GENERA of the
// demonstration base.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HDCom.h"
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6edit.h"
#include "forms/HDFrRW2.h"
#include "platform/os/oschange.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HPReorg2.h"
#include "taxonomy/HPRestore2.h"
#include "taxonomy/HPStructure2.h"
#include "tests/commands/HDPrg_testutil.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_told.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemo = fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO";

std::string ReadAll(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Stack() {
  std::string s;
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id)
      s += std::to_string(ErrorSlot(i).id) + " p " + std::to_string(ErrorSlot(i).passedOnId) + " io " +
           std::to_string(ErrorSlot(i).ioResult) + " [" +
           ErrorSlot(i).extra + "] ";
  return s;
}

// The lines of a definition that carry the table's names, its form and its memo file, as a
// reader takes them (TABs as blanks, the memo file without its extension).
std::vector<std::string> NameLines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    std::replace(l.begin(), l.end(), '\t', ' ');
    if (!l.empty() && l[0] == '#') l.erase(0, 1);
    if (l.rfind("MEMO ", 0) == 0) {
      const size_t ext = UpperCopy(l).find(".DBT");
      if (ext != std::string::npos) l.erase(ext, 4);
    }
    for (const char *word : {"DBALIAS ", "FALIAS ", "SETFORM ", "MEMO "})
      if (l.rfind(word, 0) == 0) out.push_back(l);
  }
  return out;
}

// The lines of got that want lacks and those of want that got lacks ("" when the same).
std::string LinesApart(const std::string &got, const std::string &want) {
  auto lines = [](const std::string &t) {
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  const std::vector<std::string> g = lines(got), w = lines(want);
  std::string out;
  for (const std::string &l : g)
    if (std::find(w.begin(), w.end(), l) == w.end()) out += "+ " + l + "\n";
  for (const std::string &l : w)
    if (std::find(g.begin(), g.end(), l) == g.end()) out += "- " + l + "\n";
  return out;
}

struct Job {
  std::function<void()> ready;  // what is open before the job (no change)
  std::function<int32_t()> run;
  bool asksWhenDone;  // the structure change offers the layout editor at its end
  bool backup;        // its set is then the base's own
  // The tables it writes (opened before they are read back: a set moved in only in part is
  // finished by the next open of a member) and its other files compared when it is told done.
  std::vector<std::string> tables = {"SPECIES.DBF"};
  std::vector<std::string> files = {"SPECIES.FRM", "GENERA.FRM"};
  // Files a job done all the same may leave behind with a warning that names them and the
  // disk's answer (the indexes a pack could not build again).
  std::vector<std::string> warned = {};
  // It appends to SPECIES in place: records appended before an error remain (told failed, the
  // table holds its old records first, read the same, and memo blocks of records not appended
  // may stay in its memo file unreferenced).
  bool appendsInPlace = false;
};

// What a failed job showed or left pending: the I/O results of its error entries.
std::vector<int32_t> &ToldIo() {
  static std::vector<int32_t> io;
  return io;
}
// The disk's answer kept with an entry, or passed on as the system's error code.
void NoteToldIo() {
  for (int i = 1; i <= kErrorStackSlots; ++i) {
    const ErrorEntry &e = ErrorSlot(i);
    if (!e.id) continue;
    if (e.ioResult) ToldIo().push_back(e.ioResult);
    if (e.passedOnId > 0 && e.passedOnId < 1000) ToldIo().push_back(e.passedOnId);
  }
}
std::string &ShownStack() {
  static std::string shown;
  return shown;
}
void RecordShownError(void *, const std::string &, const std::string &extra, bool) {
  comtest::ShownErrors().push_back(extra);
  NoteToldIo();
  ShownStack() = Stack();
}

// Morvanta's structure editor on SPECIES with KILLNEW C 12 added, applied as the window applies
// it (the layout editor's question answered No).
int32_t MorvantaAddsAField(const fs::path &dbf) {
  StructureModel m;
  m.tableFile = dbf.string();
  m.displayText = "Species";
  if (int32_t r = m.Load(nullptr)) return r;
  m.in.name = "KILLNEW";
  m.NameExit();
  m.in.alias = {"Neu", "New", "Nuevo"};
  m.TypeChosen(stChar);
  m.in.length = "12";
  m.LengthExit();
  m.AddOrChange();
  StructureRun run;
  run.today = "16.12.2026";
  return ApplyStructureChange(m, run);
}

// The table of a base opened as the options window opens it, its form laid out and saved.
int32_t LayoutSave(const fs::path &dbf) {
  WorkArea *a = nullptr;
  if (int32_t r = OpenTable(dbf.string(), a, true, false, nullptr, otFormAliases, 0)) return r;
  FormDef *form = nullptr;
  const int32_t r = EditFormLayout(a, form, nullptr, std::string(), false, true, true, "");
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  return r;
}

enum class Kind { Lookups, Reads };

// The walks of the long jobs (a thousand points and more, most of them alike: one for each
// record copied): every point near their first file change and near their last (where the
// files go in), every kSpread-th elsewhere.
constexpr int kSpread = 64;
constexpr int64_t kMargin = 12;

class ReadFailureTest : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!vxtold::DbfreadThere()) GTEST_SKIP() << "python3-dbfread missing";
    savedDefinition_ = ReadTableDefinitionHook;
    savedAliases_ = LoadFormAliasesHook;
    savedAppend_ = StructureAppendHook;
    savedFieldList_ = FieldListEditorHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    InstallFormFileHooks();
    InstallCommandHooks();
    InitIndexBuilding();
    ErrorDialogHook = RecordShownError;
    Language = 0;
    root_ = dir_ / "root";
    base_ = root_ / "base";
    back_ = root_ / "back";
    made_ = dir_.string() + "_made";
  }
  void TearDown() override {
    OsFailAtLookup(0, 0);
    OsFailAtRead(0, 0);
    OsFailAtChange(0, 0);
    ToldIo().clear();
    fs::current_path(dir_);
    ReadTableDefinitionHook = savedDefinition_;
    LoadFormAliasesHook = savedAliases_;
    StructureAppendHook = savedAppend_;
    FieldListEditorHook = savedFieldList_;
    std::error_code ec;
    fs::remove_all(made_, ec);
    ProgramTest::TearDown();
  }

  // How a walk picks its points: spread 1 takes every one; otherwise every point from margin
  // before the job's first file change to margin after it, from 4 margins before its last
  // change to margin after it, the last two, and every spread-th elsewhere.
  struct Walking {
    int spread = 1;
    int64_t margin = 0;
  };
  void Walk(const Job &given, const Walking &walking);
  std::vector<int64_t> Points(Kind kind, const Job &job, int err, const Walking &walking);
  void CloseAll() {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
  }
  // The small base: SPECIES (memos) and GENERA it points to, an index of SPECIES and a backup of
  // the base already made by it under the name the backup then replaces.
  void Make() {
    CloseAll();
    fs::remove_all(root_);
    fs::create_directories(base_);
    fs::create_directories(back_);
    for (const char *table : {"SPECIES", "GENERA"})
      for (const char *ext : {".DBF", ".DBT", ".VX2", ".FRM"}) {
        const fs::path from = kDemo / (std::string(table) + ext);
        if (fs::exists(from)) fs::copy_file(from, base_ / from.filename());
      }
    fs::current_path(base_);
    ASSERT_EQ(Run("USE SPECIES"), 0);
    ASSERT_EQ(Run("INDEX ON SPECIES TO SPNAMES"), 0);
    ASSERT_EQ(Run("DELETE FOR YEAR < 1900"), 0);
    ASSERT_EQ(Run("USE"), 0);
    if (prepare_) prepare_();
    CloseAll();
    int32_t volumes = 0;
    ASSERT_EQ(BackupBaseFolder(ArchiveName(), nullptr, volumes), 0) << Stack();
    CloseAll();
    vxtold::CopyTree(root_, made_);
  }
  // The base as made, its folder current, nothing open, nothing told yet.
  void Reset() {
    CloseAll();
    fs::current_path(dir_);
    fs::remove_all(root_);
    fs::copy(made_, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::current_path(base_);
    ClearErrorStack();
    comtest::ShownErrors().clear();
    prgtest::BoxTexts().clear();
  }
  // The index file SPECIES was indexed to.
  std::string IndexFile() const {
    for (const auto &e : fs::directory_iterator(made_ / "base"))
      if (e.path().stem() == "SPNAMES") return e.path().filename().string();
    return "SPNAMES";
  }
  std::string ArchiveName() const { return BackupArchiveName(back_.string(), "BASE", "1-1-2025"); }

  // What a job leaves that is checked when it is told done: the names of the definitions, the
  // records of the tables it writes (dbfread) and the job's own files.
  std::string Outcome(const std::vector<std::string> &tables, const std::vector<std::string> &files) {
    std::string s;
    for (const char *def : {"SPECIES.VX2", "GENERA.VX2"})
      for (const std::string &l : NameLines(ReadAll(base_ / def))) s += std::string(def) + ": " + l + "\n";
    for (const std::string &t : tables) s += t + ":\n" + readers_.Records(base_ / t);
    for (const std::string &f : files) s += f + ": " + std::to_string(std::hash<std::string>{}(ReadAll(base_ / f))) + "\n";
    return s;
  }

  fs::path root_, base_, back_, made_;
  std::function<void()> prepare_;  // what a row adds to the base before it is copied
  vxtold::Readers readers_;
  decltype(ReadTableDefinitionHook) savedDefinition_{};
  decltype(LoadFormAliasesHook) savedAliases_{};
  decltype(StructureAppendHook) savedAppend_{};
  FieldListEditorFn savedFieldList_{};
};

// Which points of a kind a walk takes. Every one, or, for a job with thousands of them, every
// point from a little before its first file change to a little after its last (where a failure
// meets files half made) and a spread over the rest, its offset moved by err so the two errors
// meet different points of the spread.
std::vector<int64_t> ReadFailureTest::Points(Kind kind, const Job &job, int err, const Walking &walking) {
  constexpr int64_t kFar = int64_t{1} << 40;
  Reset();
  job.ready();
  OsFailAtChange(kFar, EIO);
  OsFailAtLookup(kFar, EIO);
  OsFailAtRead(kFar, EIO);
  job.run();
  const OsCountdownsAtChanges at = OsCountdownsAtChangesSeen();
  const int64_t total = kFar - (kind == Kind::Lookups ? OsLookupsLeft() : OsReadsLeft());
  OsFailAtChange(0, 0);
  OsFailAtLookup(0, 0);
  OsFailAtRead(0, 0);
  CloseAll();
  std::vector<int64_t> points;
  if (walking.spread <= 1 || at.changes == 0) {
    for (int64_t n = 1; n <= total + 1; ++n) points.push_back(n);
    return points;
  }
  // The points before the first change and before the last one.
  const int64_t first = kFar - (kind == Kind::Lookups ? at.lookupsAtFirst : at.readsAtFirst);
  const int64_t last = kFar - (kind == Kind::Lookups ? at.lookupsAtLast : at.readsAtLast);
  // Around the first change (the job's files begin) and from before its last to its end (the
  // files go in, and what the job does once they are in).
  const int64_t firstFrom = first + 1 - walking.margin, firstTo = first + walking.margin;
  const int64_t lastFrom = last + 1 - 4 * walking.margin, lastTo = last + walking.margin;
  const int64_t offset = err % walking.spread;
  for (int64_t n = 1; n <= total + 1; ++n)
    if ((n >= firstFrom && n <= firstTo) || (n >= lastFrom && n <= lastTo) || n % walking.spread == offset ||
        n <= 2 || n >= total - 1)
      points.push_back(n);
  return points;
}

// The job on a sound disk first (what every run told done must leave), then once for each of
// its lookups and reads (or those Points picks), that one failing with EIO and with EACCES.
void ReadFailureTest::Walk(const Job &given, const Walking &walking) {
  Make();
  Job job = given;
  for (std::vector<std::string> *names : {&job.files, &job.warned})
    for (std::string &f : *names)
      if (f == "SPNAMES.*") f = IndexFile();
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text += "KILLNEW,C,12\r\n";
    changed = true;
    return true;
  };
  const std::string oldNames = Outcome({}, {});
  Reset();
  const std::string wantFiles = Outcome({}, job.files);
  Reset();
  job.ready();
  ASSERT_EQ(job.run(), 0) << Stack();
  CloseAll();
  for (const std::string &t : job.tables) {
    WorkArea *a = nullptr;
    ASSERT_EQ(OpenTable((base_ / t).string(), a, true, false, nullptr, 0, 0), 0) << t << " " << Stack();
    CloseAll();
  }
  const std::string want = Outcome(job.tables, job.files);
  for (const std::string &t : job.tables) EXPECT_EQ(want.find("unreadable"), std::string::npos) << t << want;
  // Every name the definitions had is still there, in order, with the new field's line only
  // added.
  {
    std::istringstream in(want);
    std::string names;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("SPECIES.VX2: ", 0) == 0 || l.rfind("GENERA.VX2: ", 0) == 0)
        if (l.find("KILLNEW") == std::string::npos) names += l + "\n";
    EXPECT_EQ(names, oldNames);
  }
  const fs::path restored = dir_.string() + "_restored";
  for (const Kind kind : {Kind::Lookups, Kind::Reads})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(kind == Kind::Lookups ? "lookup" : "read") + " failing with " + strerror(err));
      std::map<bool, int> told;
      auto reset = [&] {
        Reset();
        job.ready();
        ToldIo().clear();
        ShownStack().clear();
      };
      auto run = [&] { return job.run(); };
      // The backup's volumes are its files: a set in place restores as the base it was made of.
      auto restoresAsBase = [&] {
        fs::remove_all(restored);
        fs::create_directories(restored);
        EXPECT_EQ(RestoreBase(restored.string() + "/", "R", ArchiveName() + "1.HDA", nullptr, nullptr).step, 0)
            << Stack();
        ClearErrorStack();
        EXPECT_EQ(readers_.Diff(made_ / "base", restored / "R"), "");
      };
      auto check = [&](int point, int32_t r) {
        SCOPED_TRACE(point);
        OsFailAtLookup(0, 0);
        OsFailAtRead(0, 0);
        NoteToldIo();
        CloseAll();
        ++told[r == 0];
        if (r != 0) {
          // Told with the disk's answer, and nothing changed: no hidden folder, no backup, no
          // half-written file. A backup whose set is in place and whose note failed says so.
          EXPECT_FALSE(ToldIo().empty()) << r << " " << Stack();
          EXPECT_TRUE(prgtest::BoxTexts().empty()) << prgtest::BoxTexts()[0];
          if (job.backup && r == kReorgErrBackupNote) {
            EXPECT_EQ(readers_.Diff(made_ / "base", base_), "");
            restoresAsBase();
            return;
          }
          if (job.appendsInPlace) {
            auto lines = [](const std::string &t, char mark) {
              std::vector<std::string> v;
              std::istringstream in(t);
              for (std::string l; std::getline(in, l);)
                if (v.empty() || (!l.empty() && l[0] == mark)) v.push_back(l);
              return v;
            };
            const std::string before = readers_.Records(made_ / "base" / "SPECIES.DBF");
            const std::string after = readers_.Records(base_ / "SPECIES.DBF");
            for (const char mark : {' ', '*'}) {
              const std::vector<std::string> b = lines(before, mark), a = lines(after, mark);
              EXPECT_TRUE(a.size() >= b.size() && std::equal(b.begin(), b.end(), a.begin()))
                  << r << " " << Stack() << "\nbefore:\n" << before << "after:\n" << after;
            }
            EXPECT_EQ(LinesApart(Outcome({}, job.files), wantFiles), "");
            return;
          }
          EXPECT_EQ(readers_.Diff(made_, root_), "") << r << " " << Stack();
          return;
        }
        // Told done, the job's tables are there under their names.
        for (const std::string &t : job.tables) EXPECT_TRUE(fs::exists(base_ / t)) << t;
        // A set moved in only in part is finished by the next open of its table.
        for (const std::string &t : job.tables) {
          WorkArea *a = nullptr;
          EXPECT_EQ(OpenTable((base_ / t).string(), a, true, false, nullptr, 0, 0), 0) << t << " " << Stack();
          CloseAll();
        }
        std::vector<std::string> files = job.files;
        if (!comtest::ShownErrors().empty()) {
          // Done with a warning: it names what the job could not finish, with the disk's answer.
          EXPECT_FALSE(ToldIo().empty()) << ShownStack();
          for (const std::string &w : job.warned) files.erase(std::remove(files.begin(), files.end(), w), files.end());
        }
        std::string wanted;
        {
          std::istringstream in(want);
          for (std::string l; std::getline(in, l);)
            if (std::none_of(job.warned.begin(), job.warned.end(),
                             [&](const std::string &w) { return l.rfind(w + ": ", 0) == 0; }) ||
                files.size() == job.files.size())
              wanted += l + "\n";
        }
        EXPECT_EQ(LinesApart(Outcome(job.tables, files), wanted), "") << Stack();
        EXPECT_EQ(prgtest::BoxTexts().size(), job.asksWhenDone ? 1u : 0u);
        if (job.backup) {
          std::string recorded;
          EXPECT_EQ(BackupSetMakerOf(ArchiveName(), base_.string(), recorded), BackupSetMaker::ThisBase);
          restoresAsBase();
        }
      };
      auto arm = kind == Kind::Lookups ? OsFailAtLookup : OsFailAtRead;
      auto left = kind == Kind::Lookups ? OsLookupsLeft : OsReadsLeft;
      const int reached = vxkill::FailAtPoints(arm, left, Points(kind, job, err, walking), reset, run, check, err);
      EXPECT_GT(reached, 0);
      EXPECT_GT(told[false], 0);
      EXPECT_GT(told[true], 0);  // the run past the last point at least
    }
  fs::remove_all(restored);
}

TEST_F(ReadFailureTest, LayoutSave) {
  Walk({[] {}, [this] { return LayoutSave(base_ / "SPECIES.DBF"); }, false, false}, {});
}

TEST_F(ReadFailureTest, ModifyStructure) {
  Walk({[this] { ASSERT_EQ(Run("USE SPECIES"), 0); }, [this] { return Run("MODIFY STRUCTURE"); }, false, false},
       {kSpread, kMargin});
}

TEST_F(ReadFailureTest, MorvantasStructureChange) {
  Walk({[] {}, [this] { return MorvantaAddsAField(base_ / "SPECIES.DBF"); }, true, false}, {kSpread, kMargin});
}

TEST_F(ReadFailureTest, PackWithAnIndexSet) {
  Job pack{[this] {
              ASSERT_EQ(Run("USE SPECIES"), 0);
              ASSERT_EQ(Run("SET INDEX TO SPNAMES"), 0);
            },
            [this] { return Run("PACK"); }, false, false};
  pack.files.push_back("SPNAMES.*");
  pack.warned.push_back("SPNAMES.*");
  Walk(pack, {kSpread, kMargin});
}

TEST_F(ReadFailureTest, CopyWithMemos) {
  Job copy{[this] { ASSERT_EQ(Run("USE SPECIES"), 0); }, [this] { return Run("COPY TO SPCOPY"); }, false, false};
  copy.tables = {"SPECIES.DBF", "SPCOPY.DBF"};
  Walk(copy, {kSpread, kMargin});
}

TEST_F(ReadFailureTest, Backup) {
  Job backup{[] {},
             [this] {
               int32_t volumes = 0;
               return BackupBaseFolder(ArchiveName(), nullptr, volumes);
             },
             false, true};
  Walk(backup, {kSpread, kMargin});
}

// The same jobs on other tables: a second table with memos and an index the job reads from or
// writes over, SPECIES emptied, SPECIES with one record.
TEST_F(ReadFailureTest, AppendFromATableWithMemos) {
  prepare_ = [this] {
    ASSERT_EQ(Run("USE SPECIES"), 0) << Stack();
    ASSERT_EQ(Run("COPY TO SPSRC FOR YEAR >= 1950"), 0) << Stack();
    ASSERT_EQ(Run("USE"), 0) << Stack();
  };
  Job append{[this] { ASSERT_EQ(Run("USE SPECIES"), 0); }, [this] { return Run("APPEND RECORDS FROM SPSRC"); },
             false, false};
  append.appendsInPlace = true;
  Walk(append, {kSpread, kMargin});
}

TEST_F(ReadFailureTest, CopyToOverAnExistingTable) {
  prepare_ = [this] {
    ASSERT_EQ(Run("USE SPECIES"), 0) << Stack();
    ASSERT_EQ(Run("COPY TO SPSRC FOR YEAR >= 1950"), 0) << Stack();
    ASSERT_EQ(Run("USE"), 0) << Stack();
  };
  Job copy{[this] { ASSERT_EQ(Run("USE SPECIES"), 0); }, [this] { return Run("COPY TO SPSRC/B"); }, false, false};
  copy.tables = {"SPECIES.DBF", "SPSRC.DBF"};
  copy.files.push_back("SPSRC.DBT");
  Walk(copy, {kSpread, kMargin});
}

TEST_F(ReadFailureTest, ModifyStructureOfAnEmptyTable) {
  prepare_ = [this] {
    ASSERT_EQ(Run("USE SPECIES"), 0) << Stack();
    ASSERT_EQ(Run("DELETE ALL"), 0) << Stack();
    ASSERT_EQ(Run("PACK"), 0) << Stack();
    ASSERT_EQ(Run("USE"), 0) << Stack();
  };
  Walk({[this] { ASSERT_EQ(Run("USE SPECIES"), 0); }, [this] { return Run("MODIFY STRUCTURE"); }, false, false},
       {kSpread, kMargin});
}

TEST_F(ReadFailureTest, MorvantasStructureChangeOfATableOfOneRecord) {
  prepare_ = [this] {
    ASSERT_EQ(Run("USE SPECIES"), 0) << Stack();
    ASSERT_EQ(Run("DELETE FOR SPEC_ID <> 1"), 0) << Stack();
    ASSERT_EQ(Run("PACK"), 0) << Stack();
    ASSERT_EQ(Run("USE"), 0) << Stack();
  };
  Walk({[] {}, [this] { return MorvantaAddsAField(base_ / "SPECIES.DBF"); }, true, false}, {kSpread, kMargin});
}

}  // namespace
