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
      s += std::to_string(ErrorSlot(i).id) + " io " + std::to_string(ErrorSlot(i).ioResult) + " [" +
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

struct Job {
  std::function<void()> ready;  // what is open before the job (no change)
  std::function<int32_t()> run;
  bool asksWhenDone;  // the structure change offers the layout editor at its end
  bool backup;        // its set is then the base's own
};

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
    Language = 0;
    root_ = dir_ / "root";
    base_ = root_ / "base";
    back_ = root_ / "back";
    made_ = dir_.string() + "_made";
  }
  void TearDown() override {
    OsFailAtLookup(0, 0);
    OsFailAtRead(0, 0);
    fs::current_path(dir_);
    ReadTableDefinitionHook = savedDefinition_;
    LoadFormAliasesHook = savedAliases_;
    StructureAppendHook = savedAppend_;
    FieldListEditorHook = savedFieldList_;
    std::error_code ec;
    fs::remove_all(made_, ec);
    ProgramTest::TearDown();
  }

  void Walk(const Job &job);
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
  vxtold::Readers readers_;
  decltype(ReadTableDefinitionHook) savedDefinition_{};
  decltype(LoadFormAliasesHook) savedAliases_{};
  decltype(StructureAppendHook) savedAppend_{};
  FieldListEditorFn savedFieldList_{};
};

// The job on a sound disk first (what every run told done must leave), then once for each of
// its lookups and reads, that one failing with EIO and with EACCES.
void ReadFailureTest::Walk(const Job &job) {
  Make();
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    text += "KILLNEW,C,12\r\n";
    changed = true;
    return true;
  };
  const std::vector<std::string> tables = {"SPECIES.DBF", "SPCOPY.DBF"};
  const std::vector<std::string> files = {"SPECIES.FRM", "GENERA.FRM"};
  const std::string oldNames = Outcome({}, {});
  Reset();
  job.ready();
  ASSERT_EQ(job.run(), 0) << Stack();
  CloseAll();
  const std::string want = Outcome(tables, files);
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
  for (const Kind kind : {Kind::Lookups, Kind::Reads})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(kind == Kind::Lookups ? "lookup" : "read") + " failing with " + strerror(err));
      std::map<bool, int> told;
      auto reset = [&] {
        Reset();
        job.ready();
      };
      auto run = [&] { return job.run(); };
      auto check = [&](int point, int32_t r) {
        SCOPED_TRACE(point);
        OsFailAtLookup(0, 0);
        OsFailAtRead(0, 0);
        CloseAll();
        ++told[r == 0];
        if (r != 0) {
          // Told, and nothing changed: no hidden folder, no backup, no half-written file.
          EXPECT_TRUE(ErrorPending() || !comtest::ShownErrors().empty()) << r;
          EXPECT_EQ(readers_.Diff(made_, root_), "") << r << " " << Stack();
          EXPECT_TRUE(prgtest::BoxTexts().empty()) << prgtest::BoxTexts()[0];
          return;
        }
        // A set moved in only in part is finished by the next open of its table.
        WorkArea *t = nullptr;
        EXPECT_EQ(OpenTable((base_ / "SPECIES.DBF").string(), t, true, false, nullptr, 0, 0), 0) << Stack();
        CloseAll();
        EXPECT_EQ(Outcome(tables, files), want);
        EXPECT_EQ(prgtest::BoxTexts().size(), job.asksWhenDone ? 1u : 0u);
        if (job.backup) {
          std::string recorded;
          EXPECT_EQ(BackupSetMakerOf(ArchiveName(), base_.string(), recorded), BackupSetMaker::ThisBase);
        }
      };
      const int points = kind == Kind::Lookups ? vxkill::FailAtEachLookup(reset, run, check, err)
                                               : vxkill::FailAtEachRead(reset, run, check, err);
      EXPECT_GT(points, 0);
      EXPECT_GT(told[false], 0);
      EXPECT_GT(told[true], 0);  // the run past the last point at least
    }
}

TEST_F(ReadFailureTest, LayoutSave) {
  Walk({[] {}, [this] { return LayoutSave(base_ / "SPECIES.DBF"); }, false, false});
}

}  // namespace
