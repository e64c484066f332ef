// PACK, COPY TO and both structure changes on the demonstration table tell what the disk shows,
// whatever file change or lookup fails and wherever a kill comes: failed leaves the folder byte
// for byte (diff -r), done leaves the table whole as python3-dbfread reads it, and a job done
// after its point of no return with a later step failing is a warning naming the table.
#include <gtest/gtest.h>

#include <cerrno>

#include "commands/hdapp4.h"
#include "engine/HDIbuild.h"
#include "engine/HDStruct.h"
#include "platform/os/oschange.h"
#include "platform/os/osnames.h"
#include "support/HSmes3.h"
#include "tests/commands/HDCom_testutil.h"
#include "tests/commands/hdapp4_testutil.h"
#include "tests/common/vx_error_box.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_tmp.h"
#include "tests/common/vx_told.h"

namespace comtest {
namespace {

enum class Told { Failed, Done, Warned };

std::string Stack() {
  std::string s;
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) s += std::to_string(ErrorSlot(i).id) + " [" + ErrorSlot(i).extra + "] ";
  return s;
}

class ToldCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (!vxtold::DbfreadThere()) GTEST_SKIP() << "python3-dbfread missing";
    InitIndexBuilding();
    InstallCommandHooks();
    before_ = dir_.string() + "_before";
  }
  void TearDown() override {
    OsFailAtLookup(0, 0);
    OsFailAtChange(0, 0);
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &, bool &) { return false; };
    std::error_code ec;
    fs::remove_all(before_, ec);
    CommandTest::TearDown();
  }

  // MODIFY STRUCTURE's editor adds FAMILIA C30 and saves (TearDown puts the stub back).
  static void AddFamiliaWhenTheListIsEdited() {
    FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
      text += "FAMILIA,C,30\r\n";
      changed = true;
      return true;
    };
  }
  // The demonstration table with its memo file and index, nothing else, nothing open.
  void Demo() {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    area = nullptr;
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    for (const char *f : {"SPECIES.DBF", "SPECIES.DBT", "SPECIES.FIX"})
      fs::copy_file(fs::path(VX_SOURCE_DIR) / "data/demo" / f, dir_ / f);
  }
  // Opens lines (each must succeed), then keeps the folder as it is for the comparisons.
  void Ready(const std::vector<std::string> &lines) {
    RunAll(lines);
    vxtold::CopyTree(dir_, before_);
    ClearErrorStack();
    ShownErrors().clear();
  }
  // The demonstration table with records marked deleted, opened again (with its index when
  // asked), as PACK finds it.
  std::vector<std::string> DeletedOpen(bool index) const {
    if (!index) return {"USE SPECIES", "DELETE FOR YEAR < 1900", "USE", "USE SPECIES"};
    return {"USE SPECIES", "SET INDEX TO SPECIES", "DELETE FOR YEAR < 1900", "USE", "USE SPECIES",
            "SET INDEX TO SPECIES"};
  }
  bool TableOpen() const { return WorkAreaTable[1] && WorkAreaTable[1]->HasTableFile(); }
  bool IndexOpen() const { return TableOpen() && WorkAreaTable[1]->masterIndex; }
  // What the job told: a failure, done, or done with a warning the person was shown.
  Told TellOf(int32_t r) const { return r != 0 ? Told::Failed : ShownErrors().empty() ? Told::Done : Told::Warned; }
  // Failed: the folder as it was.
  void ExpectUnchanged(int32_t r) { EXPECT_EQ(readers_.Diff(before_, dir_), "") << r << " " << Stack(); }

  fs::path before_;
  vxtold::Readers readers_;
};

// PACK with records marked deleted and the index open, each file change failing in turn (a failing
// or a full disk). Once the packed table holds the name the pack is done: the folder sync after
// the rename failing is done (the table reopened and its index built again), a reopen or rebuild
// that fails is a warning naming the table.
TEST_F(ToldCommandTest, PackTellsWhatTheDiskShowsAtEveryChange) {
  const std::vector<std::string> open = DeletedOpen(true);
  Demo();
  Ready(open);
  const std::string old = readers_.Records(dir_ / "SPECIES.DBF");
  ASSERT_EQ(Run("PACK"), 0) << Stack();
  const std::string packed = readers_.Records(dir_ / "SPECIES.DBF");
  ASSERT_NE(packed, old);
  ASSERT_EQ(packed.find("\n*"), std::string::npos);  // no deleted record left
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    std::map<Told, int> seen;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          Demo();
          Ready(open);
        },
        [&] { return Run("PACK"); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          const Told t = TellOf(r);
          ++seen[t];
          if (t == Told::Failed) {
            ExpectUnchanged(r);
            return;
          }
          EXPECT_EQ(readers_.Records(dir_ / "SPECIES.DBF"), packed);
          EXPECT_EQ(readers_.Records(dir_ / "SPECIES.~1"), old);
          if (t == Told::Done) {
            EXPECT_TRUE(IndexOpen());
            EXPECT_EQ(WorkAreaTable[1]->recordCount, bulktest::GdalCount(dir_ / "SPECIES.DBF"));
          } else {
            ASSERT_EQ(ShownErrors().size(), 1u);
            EXPECT_EQ(ShownErrors()[0], (dir_ / "SPECIES.DBF").string());
          }
        },
        err);
    EXPECT_GT(points, 20);
    EXPECT_GT(seen[Told::Failed], 10);
    EXPECT_GT(seen[Told::Done], 1);
    EXPECT_GT(seen[Told::Warned], 1);
  }
}

// The same PACK with each lookup failing in turn: an error and the folder as it was, or done.
TEST_F(ToldCommandTest, PackTellsWhatTheDiskShowsAtEveryLookup) {
  const std::vector<std::string> open = DeletedOpen(false);
  Demo();
  Ready(open);
  ASSERT_EQ(Run("PACK"), 0);
  const std::string packed = readers_.Records(dir_ / "SPECIES.DBF");
  std::map<Told, int> seen;
  const int points = vxkill::FailAtEachLookup(
      [&] {
        Demo();
        Ready(open);
      },
      [&] { return Run("PACK"); },
      [&](int point, int32_t r) {
        SCOPED_TRACE(point);
        const Told t = TellOf(r);
        ++seen[t];
        if (t == Told::Failed) ExpectUnchanged(r);
        else EXPECT_EQ(readers_.Records(dir_ / "SPECIES.DBF"), packed);
      },
      EIO);
  EXPECT_GT(points, 100);
  EXPECT_GT(seen[Told::Failed], 0);
  EXPECT_GT(seen[Told::Done], 0);
}

// PACK killed at each of its file changes: the table's name holds the old table or the packed
// one, whole, and the memo file is never touched.
TEST_F(ToldCommandTest, PackKilledAnywhereLeavesTheOldOrThePackedTable) {
  const std::vector<std::string> open = DeletedOpen(true);
  Demo();
  Ready(open);
  const std::string old = readers_.Records(dir_ / "SPECIES.DBF");
  const auto memo = tabletest::ReadBytes(dir_ / "SPECIES.DBT");
  ASSERT_EQ(Run("PACK"), 0);
  const std::string packed = readers_.Records(dir_ / "SPECIES.DBF");
  const int points = vxkill::KillAtEachFileChange(
      [&] {
        Demo();
        Ready(open);
      },
      [&] { Run("PACK"); },
      [&](int point) {
        SCOPED_TRACE(point);
        const std::string now = readers_.Records(dir_ / "SPECIES.DBF");
        EXPECT_TRUE(now == old || now == packed) << now.substr(0, 200);
        EXPECT_EQ(tabletest::ReadBytes(dir_ / "SPECIES.DBT"), memo);
        if (point == 0) {
          EXPECT_EQ(now, packed);
        }
      });
  EXPECT_GT(points, 20);
}

// COPY TO over an older copy kept as .SIK (/B), the memos copied along from a memo file spelled in
// another case: each file change and each lookup failing in turn (the reading of the folder as the
// memo file is looked for among them). Failed: the folder as it was. Done: the copy whole with its memos. The
// source that cannot be opened again after the copy is in place: a warning naming the source; files
// of the copy that could not be moved in yet: a warning naming the copy.
TEST_F(ToldCommandTest, CopyTellsWhatTheDiskShowsAtEveryChangeAndLookup) {
  // The folder is made once and copied back for every point: the job runs thousands of times.
  const fs::path made = dir_.string() + "_made";
  {
    Demo();
    // Spelled on disk in another case, the memo file is looked for by reading the folder.
    fs::rename(dir_ / "SPECIES.DBT", dir_ / "species.dbt");
    fs::copy_file(dir_ / "SPECIES.DBF", dir_ / "SPCOPY.DBF");
    fs::copy_file(dir_ / "species.dbt", dir_ / "SPCOPY.DBT");
    ASSERT_EQ(Run("USE SPCOPY"), 0);
    ASSERT_EQ(Run("DELETE FOR YEAR < 1900"), 0);
    ASSERT_EQ(Run("PACK"), 0);  // an older copy that is not the source
    ASSERT_EQ(Run("USE"), 0);
    fs::remove(dir_ / "SPCOPY.~1");
    vxtold::CopyTree(dir_, made);
  }
  auto reset = [&] {
    Demo();
    for (const auto &e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    fs::copy(made, dir_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    Ready({"USE", "USE SPECIES"});
  };
  reset();
  const std::string source = readers_.Records(dir_ / "SPECIES.DBF");
  const std::string older = readers_.Records(dir_ / "SPCOPY.DBF");
  ASSERT_NE(source.find("NOTES"), std::string::npos);
  ASSERT_EQ(Run("COPY TO SPCOPY/B"), 0);
  ASSERT_EQ(readers_.Records(dir_ / "SPCOPY.DBF"), source);
  for (const bool lookups : {false, true}) {
    SCOPED_TRACE(lookups ? "lookups" : "changes");
    std::map<Told, int> seen;
    auto check = [&](int point, int32_t r) {
      SCOPED_TRACE(point);
      const Told t = TellOf(r);
      ++seen[t];
      if (t == Told::Failed) {
        ExpectUnchanged(r);
        return;
      }
      // A set moved in only in part is finished by the next open of its table.
      WorkArea *none = nullptr;
      CloseAllWorkAreas(none);
      area = nullptr;
      ASSERT_EQ(Run("USE SPCOPY"), 0) << Stack();
      ASSERT_EQ(Run("USE"), 0);
      EXPECT_EQ(readers_.Records(dir_ / "SPCOPY.DBF"), source);
      EXPECT_EQ(readers_.Records(dir_ / "SPCOPY.SIK"), older);
      if (t == Told::Warned) {
        ASSERT_EQ(ShownErrors().size(), 1u);
        // The source not opened again, or files of the copy that waited for that open.
        EXPECT_TRUE(ShownErrors()[0] == (dir_ / "SPECIES.DBF").string() ||
                    ShownErrors()[0] == (dir_ / "SPCOPY.DBF").string())
            << ShownErrors()[0];
      }
    };
    const int points = lookups ? vxkill::FailAtEachLookup(reset, [&] { return Run("COPY TO SPCOPY/B"); }, check, EIO)
                               : vxkill::FailAtEachFileChange(reset, [&] { return Run("COPY TO SPCOPY/B"); }, check, EIO);
    EXPECT_GT(points, 20);
    EXPECT_GT(seen[Told::Failed], 5);
    EXPECT_GT(seen[Told::Done], 0);
    EXPECT_GT(seen[Told::Warned], 0);
  }
  fs::remove_all(made);
}

// COPY TO and COPY STRUCTURE TO over a target that has an older .SIK (/O and /B), each file change
// failing in turn: the older .SIK gives way only as the new set goes in. Failed: the folder as it
// was, the older .SIK with it. Done: the target kept as .SIK.
TEST_F(ToldCommandTest, AnOlderSikGivesWayOnlyWhenTheCopyGoesIn) {
  const std::vector<uint8_t> oldest = bulktest::BuildDbf({{"OLD", 'C', 2, 0}}, {" xy"});
  auto reset = [&] {
    Demo();
    fs::copy_file(dir_ / "SPECIES.DBF", dir_ / "SPCOPY.DBF");
    fs::copy_file(dir_ / "SPECIES.DBT", dir_ / "SPCOPY.DBT");
    bulktest::WriteBytes(dir_ / "SPCOPY.SIK", oldest);
    // An older copy that is not the source: records of it marked deleted.
    Ready({"USE SPCOPY", "DELETE FOR YEAR < 1900", "USE", "USE SPECIES"});
  };
  reset();
  // The .SIK is compared byte for byte: a reader takes its memos from the memo file of the new table.
  const std::vector<uint8_t> older = bulktest::ReadBytes(dir_ / "SPCOPY.DBF");
  const std::string source = readers_.Records(dir_ / "SPECIES.DBF");
  ASSERT_NE(readers_.Records(dir_ / "SPCOPY.DBF"), source);
  for (const char *command : {"COPY TO SPCOPY/O", "COPY TO SPCOPY/B", "COPY STRUCTURE TO SPCOPY/O"}) {
    SCOPED_TRACE(command);
    const bool structure = std::string(command).find("STRUCTURE") != std::string::npos;
    std::map<Told, int> seen;
    const int points = vxkill::FailAtEachFileChange(
        reset, [&] { return Run(command); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          const Told t = TellOf(r);
          ++seen[t];
          if (t == Told::Failed) {
            ExpectUnchanged(r);
            return;
          }
          // A set moved in only in part is finished by the next open of its table.
          WorkArea *none = nullptr;
          CloseAllWorkAreas(none);
          area = nullptr;
          ASSERT_EQ(Run("USE SPCOPY"), 0) << Stack();
          ASSERT_EQ(Run("USE"), 0);
          if (!structure) {
            EXPECT_EQ(readers_.Records(dir_ / "SPCOPY.DBF"), source);
          } else {
            EXPECT_TRUE(bulktest::ReadTable(dir_ / "SPCOPY.DBF").records.empty());
          }
          EXPECT_EQ(bulktest::ReadBytes(dir_ / "SPCOPY.SIK"), older);
        },
        EIO);
    EXPECT_GT(points, 5);
    EXPECT_GT(seen[Told::Failed], 2);
    EXPECT_GT(seen[Told::Done], 0);
  }
}

// COPY STRUCTURE TO and COPY TO on a disk that refuses (full, or no rights) while the new files
// are made ready beside the target or put in place: the box names the file and its details give
// the disk's own answer.
TEST_F(ToldCommandTest, ACopyTheDiskRefusesTellsTheDisksAnswer) {
  FreeErrorNames();
  for (const char *f : {"HSYSTEM", "VENDRIX"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + "/data/" + f + ".ERR"), 0) << f;
  Demo();
  const struct {
    const char *command;
    int32_t id, message;
  } jobs[] = {
      {"COPY STRUCTURE TO SPSTRU", 26051000, 14},
      {"COPY TO SPCOPY", 26062000, 41},
  };
  for (const auto &job : jobs) {
    for (const int err : {ENOSPC, EACCES}) {
      SCOPED_TRACE(std::string(job.command) + " " + std::to_string(err));
      int told = 0;
      vxkill::FailAtEachFileChange(
          [&] {
            Demo();
            Ready({"USE SPECIES"});
          },
          [&] { return Run(job.command); },
          [&](int point, int32_t) {
            SCOPED_TRACE(point);
            if (ErrorCauseId() != job.id) {
              ClearErrorStack();
              return;
            }
            ++told;
            const vxbox::Box box = vxbox::ShowPending();
            EXPECT_EQ(box.message, MsgText(job.message));
            EXPECT_NE(box.extra.find("SP"), std::string::npos) << box.extra;
            EXPECT_NE(box.details.find(vxbox::CausedLine(job.id, OsErrorFromErrno(err))), std::string::npos)
                << box.details;
            EXPECT_EQ(box.details.find("[not available]"), std::string::npos) << box.details;
          },
          err);
      EXPECT_GT(told, 0);
    }
  }
}

// A memo file name that is a link onto another disk stops COPY before anything changes, and
// the box names that link, not the table, whose own file could go in.
TEST_F(ToldCommandTest, ACopyStoppedByAMemoLinkNamesTheLink) {
  const VxOtherDiskFolder other(dir_.string());
  if (other.path.empty()) GTEST_SKIP() << "no second disk";
  const fs::path away = other.path;
  FreeErrorNames();
  for (const char *f : {"HSYSTEM", "VENDRIX"})
    ASSERT_EQ(LoadErrorFile(std::string(VX_SOURCE_DIR) + "/data/" + f + ".ERR"), 0) << f;
  Demo();
  fs::create_symlink(away / "SPCOPY.DBT", dir_ / "SPCOPY.DBT");
  RunAll({"USE SPECIES"});
  ClearErrorStack();
  EXPECT_NE(Run("COPY TO SPCOPY"), 0);
  ASSERT_EQ(ErrorCauseId(), 26062000) << Stack();
  const vxbox::Box box = vxbox::ShowPending();
  EXPECT_NE(box.extra.find("SPCOPY.DBT"), std::string::npos) << box.extra;
  EXPECT_NE(box.details.find(vxbox::CausedLine(26062000, kOsNotSameDevice)), std::string::npos) << box.details;
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "SPCOPY.DBF")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "SPCOPY.DBT")));
  EXPECT_TRUE(fs::is_empty(away));
  for (const auto &e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
  FreeErrorNames();
}

// A memo file that cannot be written (a full disk) fails COPY with the disk's own error kept,
// so the box names the cause and not only "copy the memo file".
TEST_F(ToldCommandTest, AFailedMemoCopyPassesOnTheDisksError) {
  auto reset = [&] { Ready({"USE", "USE SPECIES"}); };
  Demo();
  reset();
  int memoFailures = 0;
  for (const int err : {EIO, ENOSPC}) {
    SCOPED_TRACE(err);
    vxkill::FailAtEachFileChange(
        [&] {
          fs::remove(dir_ / "SPCOPY.DBF");
          fs::remove(dir_ / "SPCOPY.DBT");
          reset();
        },
        [&] { return Run("COPY TO SPCOPY"); },
        [&](int point, int32_t) {
          SCOPED_TRACE(point);
          // The cause, the first entry: the memo copy failing there keeps the disk's error.
          const ErrorEntry &e = ErrorSlot(1);
          if (e.id / 100 != 260617) return;
          ++memoFailures;
          EXPECT_NE(e.ioResult, 0) << Stack();
        },
        err);
  }
  EXPECT_GT(memoFailures, 0);
}

// PACK and MODIFY STRUCTURE on a disk that fails while the new records are written (a full
// disk): the place that wrote them keeps the disk's error for the box.
TEST_F(ToldCommandTest, AFailedRecordWritePassesOnTheDisksError) {
  Demo();
  const struct {
    const char *name;
    std::vector<std::string> ready;
    std::string command;
  } jobs[] = {
      {"pack", DeletedOpen(false), "PACK"},
      {"modify", {"USE SPECIES"}, "MODIFY STRUCTURE"},
  };
  AddFamiliaWhenTheListIsEdited();
  for (const auto &job : jobs) {
    int writeFailures = 0;
    for (const int err : {EIO, ENOSPC}) {
      SCOPED_TRACE(std::string(job.name) + " " + std::to_string(err));
      vxkill::FailAtEachFileChange(
          [&] {
            Demo();
            Ready(job.ready);
          },
          [&] { return Run(job.command); },
          [&](int point, int32_t) {
            SCOPED_TRACE(point);
            for (int i = 1; i <= kErrorStackSlots && ErrorSlot(i).id; ++i) {
              if (ErrorSlot(i).id / 100 != 260329) continue;
              ++writeFailures;
              EXPECT_NE(ErrorSlot(i).ioResult, 0) << Stack();
              break;
            }
          },
          err);
    }
    EXPECT_GT(writeFailures, 0) << job.name;
  }
}

// PACK, MODIFY STRUCTURE, COPY TO with memos and COPY STRUCTURE TO on a disk that fails at each
// file change (and the two that build in a hidden folder beside the target at each lookup): a
// failure names the person's table (or the copy's name) and never the staging file the job built
// the new one under, nor the hidden folder; the entries keep the disk's error.
TEST_F(ToldCommandTest, AFailedJobNamesThePersonsTableNotItsStagingFile) {
  const struct {
    const char *name;
    std::vector<std::string> ready;
    std::string command, table;
    bool lookups;
  } jobs[] = {
      {"pack", DeletedOpen(true), "PACK", "SPECIES", false},
      {"modify", {"USE SPECIES"}, "MODIFY STRUCTURE", "SPECIES", false},
      {"copy", {"USE SPECIES"}, "COPY TO SPCOPY", "SPCOPY", true},
      {"copy structure", {"USE SPECIES"}, "COPY STRUCTURE TO SPSTRU", "SPSTRU", true},
  };
  AddFamiliaWhenTheListIsEdited();
  for (const auto &job : jobs) {
    int failures = 0, withIoResult = 0, headerFailures = 0;
    const struct {
      bool lookup;
      int err;
    } walks[] = {{false, EIO}, {false, ENOSPC}, {true, EIO}};
    for (const auto &[lookup, err] : walks) {
      if (lookup && !job.lookups) continue;
      SCOPED_TRACE(std::string(job.name) + (lookup ? " lookup " : " ") + std::to_string(err));
      (lookup ? vxkill::FailAtEachLookup : vxkill::FailAtEachFileChange)(
          [&] {
            Demo();
            Ready(job.ready);
          },
          [&] { return Run(job.command); },
          [&](int point, int32_t r) {
            SCOPED_TRACE(point);
            if (r == 0) return;
            ++failures;
            bool io = false;
            for (int i = 1; i <= kErrorStackSlots && ErrorSlot(i).id; ++i) {
              EXPECT_EQ(ErrorSlot(i).extra.find("$$"), std::string::npos) << Stack();
              EXPECT_EQ(ErrorSlot(i).extra.find("/.~"), std::string::npos) << Stack();
              io = io || ErrorSlot(i).ioResult != 0;
              // The new table's header that could not be written keeps the disk's error.
              if (ErrorSlot(i).id / 100 == 240802) {
                ++headerFailures;
                EXPECT_NE(ErrorSlot(i).ioResult, 0) << Stack();
              }
            }
            withIoResult += io;
            std::string text, extra;
            bool warning = false;
            ASSERT_TRUE(GetErrorCause(text, extra, warning));
            // A look at the source's memo file that failed names that file.
            EXPECT_TRUE(extra.find(job.table) != std::string::npos || (lookup && extra.find("SPECIES.") != std::string::npos))
                << Stack();
          },
          err, 20000);
    }
    EXPECT_GT(failures, 3) << job.name;
    EXPECT_GT(withIoResult, 0) << job.name;
    EXPECT_GT(headerFailures, 0) << job.name;
  }
}

// The two structure changes, MODIFY STRUCTURE (adding FAMILIA C30 to the demonstration table with
// its index open, and a first memo field to a table without one) and EDIT STRUCTURE (a field
// renamed), each file change failing in turn and each killed at each change: the table's name
// holds the old table or the changed one, whole; failed leaves the folder as it was.
TEST_F(ToldCommandTest, StructureChangesTellWhatTheDiskShows) {
  struct Change {
    const char *name;
    std::vector<std::string> open;
    std::string command;
    std::function<void(std::string &)> edit;
    const char *table;
  };
  const Change changes[] = {
      {"modify, a field added", {"USE SPECIES", "SET INDEX TO SPECIES"}, "MODIFY STRUCTURE",
       [](std::string &t) { t += "FAMILIA,C,30\r\n"; }, "SPECIES.DBF"},
      {"modify, a first memo field", {"USE PEOPLE"}, "MODIFY STRUCTURE",
       [](std::string &t) { t += "NOTE,M,10\r\n"; }, "PEOPLE.DBF"},
      {"edit, a field renamed", {"USE SPECIES"}, "EDIT STRUCTURE",
       [](std::string &t) { t.replace(t.find("GENUS,C"), 5, "GATTUNG"); }, "SPECIES.DBF"},
  };
  static std::function<void(std::string &)> s_edit;
  FieldListEditorHook = [](void *, const std::string &, int32_t, std::string &text, bool &changed) {
    s_edit(text);
    changed = true;
    return true;
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.name);
    s_edit = c.edit;
    auto reset = [&] {
      Demo();
      MakePeople();
      Ready(c.open);
    };
    reset();
    const std::string old = readers_.Records(dir_ / c.table);
    ASSERT_EQ(Run(c.command), 0) << Stack();
    const std::string changed = readers_.Records(dir_ / c.table);
    ASSERT_NE(changed, old);
    ASSERT_EQ(changed.find("unreadable"), std::string::npos) << changed;
    for (const int err : {EIO, ENOSPC}) {
      SCOPED_TRACE(err);
      std::map<Told, int> seen;
      const int points = vxkill::FailAtEachFileChange(
          reset, [&] { return Run(c.command); },
          [&](int point, int32_t r) {
            SCOPED_TRACE(point);
            const Told t = TellOf(r);
            ++seen[t];
            if (t == Told::Failed) {
              ExpectUnchanged(r);
              return;
            }
            EXPECT_EQ(readers_.Records(dir_ / c.table), changed);
            if (t == Told::Warned) {
              ASSERT_EQ(ShownErrors().size(), 1u);
              EXPECT_EQ(ShownErrors()[0], (dir_ / c.table).string());
            } else {
              EXPECT_TRUE(TableOpen());
            }
          },
          err);
      EXPECT_GE(points, 3);  // EDIT STRUCTURE: the one write of the header, the reopen
      EXPECT_GT(seen[Told::Failed], 0);
      EXPECT_GT(seen[Told::Done], 0);
    }
    const int points = vxkill::KillAtEachFileChange(reset, [&] { Run(c.command); }, [&](int point) {
      SCOPED_TRACE(point);
      const std::string now = readers_.Records(dir_ / c.table);
      EXPECT_TRUE(now == old || now == changed) << now.substr(0, 300);
    });
    EXPECT_GE(points, 3);
  }
}

}  // namespace
}  // namespace comtest
