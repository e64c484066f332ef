// The launcher without its window: entries and their list file, the template walk, the
// opened-base state after good and failed opens of altered copies of the demonstration
// base, and new bases made through NEWBASE.PRF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "commands/HDCom.h"
#include "engine/HDVX2.h"
#include "platform/os/oschange.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"
#include "tests/common/vx_kill.h"
#include "tests/commands/HDPrg_testutil.h"

namespace {

namespace fs = std::filesystem;
using prgtest::BoxTexts;
// The demonstration base in the source tree. Base() copies it into the test's own folder before a
// start program or definition file is altered, so the tests never write to this folder.
const fs::path kDemo = fs::path(VX_SOURCE_DIR) / "data" / "MRVDEMO";

// Creates the parent folders too, so a deep path needs just one call. The stream is a temporary
// that closes at the end of its statement, so the text is on disk before the caller goes on.
void Touch(const fs::path &p, const std::string &text = "; start\r\n") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// ---- entries

TEST(LauncherEntry, PartsOfAnEntry) {
  struct Case {
    const char *entry, *startFile, *caption;
    bool isTemplate;
  };
  // 6 + 130 + 6 = 142 characters, well past the 120 that the last check of this test is about.
  const std::string longPath = "/data/" + std::string(130, 'x') + "/B.MRV";
  // In "/data/Base (copy)/A.MRV (TESMER4)" the last bracket is dropped as a suffix, while "(copy)"
  // stays because more path follows it. "/data/x (a/b)" keeps its final bracket because of the
  // slash inside. A caption of "?" stands for no description, so the start file is shown instead,
  // without its suffix.
  const Case cases[] = {
      {"My base | /data/A/A.MRV", "/data/A/A.MRV", "My base", false},
      {"My base | /data/A/A.MRV (Morvanta)", "/data/A/A.MRV", "My base", false},
      {"? | /data/A/A.MRV (Morvanta)", "/data/A/A.MRV", "/data/A/A.MRV", false},
      // A "(" in the path is part of the path; only the final " (<id>)" is the suffix.
      {"Old | /data/Base (copy)/A.MRV", "/data/Base (copy)/A.MRV", "Old", false},
      {"Old | /data/Base (copy)/A.MRV (TESMER4)", "/data/Base (copy)/A.MRV", "Old", false},
      {"Odd | /data/x (a/b)", "/data/x (a/b)", "Odd", false},
      {"Morvanta Structure SR 19 | /w/#MRV19/M.MRV", "/w/#MRV19/M.MRV", "Morvanta Structure SR 19", true},
      {"Win | C:\\B\\#MRV19\\M.MRV", "C:\\B\\#MRV19\\M.MRV", "Win", true},
      {"No path |", "", "No path", false},
      {"No bar", "", "No bar", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(EntryStartFile(c.entry), c.startFile) << c.entry;
    EXPECT_EQ(EntryCaption(c.entry), c.caption) << c.entry;
    EXPECT_EQ(IsTemplateEntry(c.entry), c.isTemplate) << c.entry;
  }
  // Paths beyond 120 characters stay whole.
  EXPECT_EQ(EntryStartFile("Long | " + longPath + " (Morvanta)"), longPath);
}

// A base opened by one application and then by another must carry just the last one's name: the
// old suffix is replaced, the blanks around the new id are trimmed, and "(copy)" in the folder
// name is left alone. Otherwise the entry would grow with each opening.
TEST(LauncherEntry, OneSuffixAfterOpeningTwice) {
  std::string e = "Base | /data/Base (copy)/A.MRV";
  e = WithAppSuffix(e, "Morvanta");
  EXPECT_EQ(e, "Base | /data/Base (copy)/A.MRV (Morvanta)");
  e = WithAppSuffix(e, " Vosca5 ");
  EXPECT_EQ(e, "Base | /data/Base (copy)/A.MRV (Vosca5)");
}

// The mark counts in either letter case and with either separator, but it has to begin a folder
// name: "x#MRV19" and "MRV19" give no label. The digits behind the mark become the release in the
// label.
TEST(LauncherEntry, TemplateLabels) {
  const std::pair<const char *, const char *> cases[] = {
      {"/w/#MRV19/A/S.MRV", "Morvanta Structure SR 19"},
      {"/w/#mrv11/S.MRV", "Morvanta Structure SR 11"},
      {"/w/#TSM3/S.MRV", "Tesmer Structure SR 3"},
      {"C:\\w\\#VSC5\\S.MRV", "Vosca Structure SR 5"},
      {"/w/#MRV19/#TSM4/S.MRV", "Tesmer Structure SR 4"},  // a later kind replaces the label
      {"/w/MRV19/S.MRV", ""},
      {"/w/x#MRV19/S.MRV", ""},
  };
  for (const auto &[path, label] : cases) EXPECT_EQ(TemplateLabel(path), label) << path;
}

// The key is the last two parts of the folder path joined by ">"; what lies above them plays no
// part. A closing separator is ignored, a folder directly under the root gets an empty first half,
// and a bare name gets no ">" at all. RecordsAddedBelongToTheirBase uses such a key inside a
// registry name.
TEST(LauncherEntry, BaseKeys) {
  const std::pair<const char *, const char *> cases[] = {
      {"/home/ana/bases/MRVDEMO", "bases>MRVDEMO"},
      {"/home/ana/bases/MRVDEMO/", "bases>MRVDEMO"},
      {"C:\\BASES\\MRVDEMO", "BASES>MRVDEMO"},
      {"C:\\MRVDEMO", "C:>MRVDEMO"},
      {"/MRVDEMO", ">MRVDEMO"},
      {"MRVDEMO", "MRVDEMO"},
      {"/a/b\\c", "b>c"},
  };
  for (const auto &[folder, key] : cases) EXPECT_EQ(MakeBaseKey(folder), key) << folder;
}

// The check itself refuses small letters, yet NewBaseThroughNewbasePrf can enter "demo2", because
// a new base's name is turned into capitals on the way. "TOOLONGNM" has nine characters and is
// refused for its length.
TEST(LauncherEntry, BaseNames) {
  for (const char *ok : {"DEMO2", "A-B_C~1", "X"}) EXPECT_TRUE(IsValidBaseName(ok)) << ok;
  for (const char *bad : {"", "A B", "demo", "ÄRTEN", "TOOLONGNM", "A.B", "A/B"}) EXPECT_FALSE(IsValidBaseName(bad)) << bad;
}

// ---- loading the list, the walk

class LauncherFiles : public tabletest::TableTest {
 protected:
  // UserDataDir is a global that decides where the list of bases is read and written. Pointing it
  // into the test's folder keeps these tests away from a list in real use.
  void SetUp() override {
    TableTest::SetUp();
    savedUserData_ = UserDataDir;
    UserDataDir = (dir_ / "user").string();
    fs::create_directories(UserDataDir);
  }
  // The global outlives the fixture. If it were not put back, later tests would go on using this
  // test's folder for their user data.
  void TearDown() override {
    UserDataDir = savedUserData_;
    TableTest::TearDown();
  }
  std::string savedUserData_;
};

TEST_F(LauncherFiles, LoadedEntriesAreFiltered) {
  // These files exist so that a refusal below has to come from the entry itself. The SR 11 entry
  // is dropped although its file is there and its label fits its folder, and "SR 3" is dropped
  // because the folder says #TSM4. Just GONE.MRV and nowhere/X.MRV are refused for want of a file.
  Touch(dir_ / "w" / "#MRV19" / "M.MRV");
  Touch(dir_ / "w" / "#MRV11" / "M.MRV");
  Touch(dir_ / "b" / "Base (old)" / "B.MRV");
  Touch(dir_ / "t" / "#TSM4" / "T.MRV");
  // The folder name alone has 120 characters, so the whole path is longer than that and must still
  // be found and kept.
  const std::string longFolder = (dir_ / std::string(120, 'l')).string();
  Touch(fs::path(longFolder) / "L.MRV");
  const std::string d = dir_.string();
  struct Case {
    std::string entry;
    bool kept;
  };
  const Case cases[] = {
      {"Morvanta Structure SR 19 | " + d + "/w/#MRV19/M.MRV", true},
      {"Morvanta Structure SR 11 | " + d + "/w/#MRV11/M.MRV", false},
      {"Morvanta Structure SR 19 | " + d + "/w/#MRV19/GONE.MRV", false},
      {"Tesmer Structure SR 3 | " + d + "/t/#TSM4/T.MRV", false},
      {"Tesmer Structure SR 4 | " + d + "/t/#TSM4/T.MRV", true},
      {"\\#MORVAN old | " + d + "/w/#MRV19/M.MRV", false},
      {"/#TESMER old | " + d + "/w/#MRV19/M.MRV", false},
      {"Old base | " + d + "/b/Base (old)/B.MRV (Morvanta)", true},
      {"Long | " + longFolder + "/L.MRV (Morvanta)", true},
      {"Empty |", false},
      {"Gone | " + d + "/nowhere/X.MRV", false},
  };
  // One table checks both levels: KeepLoadedEntry for the single decision, then
  // FilterLoadedEntries for the whole list. Since the expected list is built in table order, the
  // filter must also keep the order of the entries that stay.
  StringPickList list;
  for (const Case &c : cases) {
    EXPECT_EQ(KeepLoadedEntry(c.entry), c.kept) << c.entry;
    list.items.push_back(c.entry);
  }
  FilterLoadedEntries(list);
  std::vector<std::string> kept;
  for (const Case &c : cases)
    if (c.kept) kept.push_back(c.entry);
  EXPECT_EQ(list.items, kept);
}

TEST_F(LauncherFiles, ListFileRoundTrip) {
  StringPickList list;
  // Of the 140 entries, 0 to 128 are written. Entry 5 repeats entry 2 and does not come back, so
  // everything behind it moves up by one: place 5 holds entry 6, and the last place, 127, holds
  // entry 128.
  for (int i = 0; i < 140; ++i) list.items.push_back("Base " + std::to_string(i) + " | /b/" + std::to_string(i) + ".MRV");
  list.items[5] = list.items[2];  // a later duplicate is left out
  SaveLauncherList(list);
  StringPickList back;
  LoadLauncherList(back);
  ASSERT_EQ(back.items.size(), 128u);  // 129 written, one of them a duplicate
  EXPECT_EQ(back.items[0], list.items[0]);
  EXPECT_EQ(back.items[4], list.items[4]);
  EXPECT_EQ(back.items[5], list.items[6]);
  EXPECT_EQ(back.items.back(), list.items[128]);
  // An empty list leaves the file as it was.
  StringPickList empty;
  // back still holds 128 entries when it is loaded again, so the unchanged size also shows that a
  // load does not add to what the list held before.
  SaveLauncherList(empty);
  LoadLauncherList(back);
  EXPECT_EQ(back.items.size(), 128u);
}

// A file that is not there gives the same empty string as an empty one. The tests therefore assert
// that their reference text is not empty before comparing with it.
std::string FileText(const std::string &name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The error entry naming the list file with the disk's answer, and the headline a person reads.
void ExpectListTold(int32_t result, const std::string &why) {
  EXPECT_NE(result, 0) << why;
  bool named = false;
  // The entry need not be on top, since callers further up may add their own, so each slot is
  // searched. Id, file name and disk answer must all be found in the same slot; spread over
  // several entries they would not tell the cause.
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id == result && ErrorSlot(i).extra.find(kLauncherListFile) != std::string::npos &&
        ErrorSlot(i).ioResult != 0)
      named = true;
  EXPECT_TRUE(named) << why << ": nothing names the list of bases with the disk's answer";
  std::string text, extra;
  // Starts as true so that the check for false below proves GetErrorCause has set it.
  bool warning = true;
  ASSERT_TRUE(GetErrorCause(text, extra, warning)) << why;
  EXPECT_EQ(text, "File cannot be read") << why;  // never "not found": it is there
  EXPECT_NE(extra.find(kLauncherListFile), std::string::npos) << why;
  EXPECT_FALSE(warning) << why;
}

// A list of bases that is there but cannot be read shows no bases: the load tells it, and a
// list changed afterwards is never saved over the file. Only a missing list is an empty one.
TEST_F(LauncherFiles, AListOfBasesThatCannotBeReadIsTold) {
  // The headline is compared as text, so the English messages and the error names have to be
  // loaded first.
  ASSERT_EQ(LoadMessageFile(std::string(VX_SOURCE_DIR) + "/data/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  ASSERT_EQ(LoadErrorFile(VX_SOURCE_DIR "/data/HSYSTEM.ERR"), 0);
  // Both tables are global. The destructor frees them on each way out from here on, including the
  // early return of a failed ASSERT.
  struct Unload {
    ~Unload() {
      FreeErrorNames();
      ClearMessageTable();
    }
  } unload;
  const std::string file = UserDataDir + "/" + kLauncherListFile;
  StringPickList list;
  list.items = {"Demo | /b/MRVDEMO.MRV", "Other | /b/OTHER.MRV"};
  SaveLauncherList(list);
  const std::string before = FileText(file);
  ASSERT_FALSE(before.empty());
  // Gives each round the same bytes in a fresh file, whatever the round before did to it. These
  // bytes are also what the file is compared with after the save.
  const auto writeList = [&] {
    fs::remove_all(file);
    std::ofstream(file, std::ios::binary) << before;
  };
  // Loads with the cause in place, then saves a base added, as the window does at its close.
  const auto loadAndAdd = [&](StringPickList &back) {
    // Cleared first, so that an entry found afterwards must come from this load.
    ClearErrorStack();
    const int32_t r = LoadLauncherList(back);
    // An empty list is never written, as ListFileRoundTrip shows. Without this added base the save
    // would leave the file alone for that reason, and the test would prove nothing about the
    // failed load.
    back.items.push_back("New | /b/NEW.MRV");
    return r;
  };
  const auto saveAndCheckKept = [&](StringPickList &back, const std::string &why) {
    SaveLauncherList(back);
    EXPECT_EQ(FileText(file), before) << why << ": the list of bases was written over";
    ClearErrorStack();
  };

  // Causes that hold for the whole load.
  struct Cause {
    const char *what;
    std::function<void()> make, undo;
  };
  // OsFailAtRead takes the number of the disk call that is to fail and the error it gives: 1 is
  // the open, 2 the first read after it. A call with (0, 0) turns the failing off again.
  const Cause causes[] = {
      {"no read right", [] { OsFailAtRead(1, EACCES); }, [] { OsFailAtRead(0, 0); }},
      {"the open failing on the disk", [] { OsFailAtRead(1, EIO); }, [] { OsFailAtRead(0, 0); }},
      {"the first read failing", [] { OsFailAtRead(2, EIO); }, [] { OsFailAtRead(0, 0); }},
  };
  for (const Cause &c : causes) {
    SCOPED_TRACE(c.what);
    writeList();
    StringPickList back;
    c.make();
    const int32_t r = loadAndAdd(back);
    // Undone before the save, so the disk would now accept the write. If the file still holds its
    // old bytes, it is because the save held back, not because the disk refused.
    c.undo();
    ExpectListTold(r, c.what);
    saveAndCheckKept(back, c.what);
  }
  if (geteuid() != 0) {  // root reads a file of mode 000 all the same
    writeList();
    fs::permissions(file, fs::perms::none);
    StringPickList back;
    const int32_t r = loadAndAdd(back);
    ExpectListTold(r, "mode 000");
    SaveLauncherList(back);
    // The rights come back before the comparison; without them FileText would get an empty string
    // and the check would fail for the wrong reason.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FileText(file), before);
    ClearErrorStack();
  }

  // Each open and read of the load failing in turn, as a failing disk or a lost right would.
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    // The same list serves each round and gains a base in each, so the count expected at point 0
    // holds after other rounds only if the load replaces the old contents.
    StringPickList back;
    const int points = vxkill::FailAtEachRead(
        [&] { writeList(); ClearErrorStack(); },
        [&] { return loadAndAdd(back); },
        [&](int point, int32_t result) {
          // Point 0 is the round in which nothing fails: the two bases load and one is added,
          // which makes three.
          if (point == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(back.items.size(), list.items.size() + 1);
            ClearErrorStack();
            return;
          }
          ExpectListTold(result, "read point " + std::to_string(point));
          saveAndCheckKept(back, "read point " + std::to_string(point));
        },
        err, 50);
    EXPECT_GE(points, 2);  // the open and at least one read
  }

  // A folder in the list's place.
  {
    fs::remove_all(file);
    fs::create_directory(file);
    StringPickList back;
    const int32_t r = loadAndAdd(back);
    ExpectListTold(r, "a folder");
    // The save must neither put a file in the folder's place nor leave one inside it, which the
    // next two checks cover.
    SaveLauncherList(back);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_empty(file));
    ClearErrorStack();
  }

  // No list at all: no bases and nothing told; the first save writes it.
  {
    fs::remove_all(file);
    StringPickList back;
    ClearErrorStack();
    EXPECT_EQ(LoadLauncherList(back), 0);
    EXPECT_TRUE(back.items.empty());
    EXPECT_FALSE(ErrorPending());
    // The original entries are saved again, so the new file must match the first one byte for
    // byte. This shows that a load that found no file does not block saving, unlike a load that
    // failed.
    back.items = list.items;
    SaveLauncherList(back);
    EXPECT_EQ(FileText(file), before);
  }
  ClearErrorStack();
}

// Saving the list on a disk that fills up, or fails, at any point of the save: the file holds
// the list as it was or the new one whole, never a list cut short or emptied.
TEST_F(LauncherFiles, AListSavedOnAFullDiskIsTheOldOrTheNewOneWhole) {
  const std::string file = UserDataDir + "/" + kLauncherListFile;
  StringPickList list;
  for (int i = 0; i < 100; ++i) list.items.push_back("Base " + std::to_string(i) + " | /b/" + std::to_string(i) + ".MRV");
  SaveLauncherList(list);
  const std::string before = FileText(file);
  ASSERT_FALSE(before.empty());
  StringPickList more = list;
  // Added at the front, so the new file differs from the old one right from the start. A file cut
  // short or half written over then equals neither text. With 101 entries the list also stays
  // within what a save writes.
  more.items.insert(more.items.begin(), "New | /b/NEW.MRV");
  SaveLauncherList(more);
  const std::string after = FileText(file);
  ASSERT_NE(after, before);
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          // Clears the whole folder, not just the list, so that nothing a broken save left beside
          // it can influence the next round.
          for (const auto &e : fs::directory_iterator(UserDataDir)) fs::remove_all(e.path());
          std::ofstream(file, std::ios::binary) << before;
        },
        [&] {
          // SaveLauncherList gives no result that is used here, so the constant 0 fills the place
          // and the check judges by the file alone.
          SaveLauncherList(more);
          return 0;
        },
        [&](int point, int32_t) {
          const std::string now = FileText(file);
          if (point == 0) EXPECT_EQ(now, after);
          else EXPECT_TRUE(now == before || now == after)
              << "point " << point << ": " << now.size() << " bytes, the old list " << before.size();
        },
        err, 200);
    EXPECT_GT(points, 0);
  }
  // Relies on the last round having left the new list on disk. Loading it shows that the accepted
  // bytes are also a readable list with its entries in order.
  StringPickList back;
  ASSERT_EQ(LoadLauncherList(back), 0);
  EXPECT_EQ(back.items, more.items);
  ClearErrorStack();
}

// The templates of a tree: what find lists (dot-folders pruned), a symlink loop walked once.
TEST_F(LauncherFiles, WalkListsWhatFindLists) {
  const fs::path w = dir_ / "work";
  // Seven of these twelve count. The small-letter and mixed endings, the .TXT file, the folder
  // without a mark and the one under .hidden drop out. ".dotfile.MRV" stays, because the dot rule
  // prunes folders and not files.
  for (const char *p : {"#MRV19/S19.MRV", "#MRV11/S11.MRV", "deep/a/b/c/#MRV19/D.MRV", "#TSM3/T.MRV", "#VSC5/x/V.MRV",
                        "#MRV19/lower.mrv", "#MRV19/Mixed.Mrv", "plain/P.MRV", ".hidden/#MRV19/H.MRV",
                        "#MRV19/.dotfile.MRV", "#MRV12/NOTE.TXT", "Ölbasen/#MRV19/Ö.MRV"})
    Touch(w / p);
  // One link leads back to the top and the other to a folder that is also reached directly. find
  // does not follow links by default, so the walk must not list D.MRV a second time by way of
  // "link", nor run in circles through "loop".
  fs::create_directory_symlink(w, w / "#MRV19" / "loop");
  fs::create_directory_symlink(w / "deep", w / "#MRV12" / "link");
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"find", w.string(), "-type", "d", "-name", ".*", "-prune", "-o", "(", "-name",
                                   "*.MRV", "(", "-path", "*#MRV*", "-o", "-path", "*#TSM*", "-o", "-path", "*#VSC*",
                                   ")", ")", "-print"},
                                  out),
            0)
      << out;
  std::set<std::string> found;
  // find prints UTF-8 names while the entries hold Windows ones, so each line is converted before
  // the sets are compared; the names with "Ö" would differ otherwise. The newline that closes the
  // output ends the loop without adding an empty name.
  for (size_t from = 0; from < out.size();) {
    const size_t nl = out.find('\n', from);
    std::string native = out.substr(from, nl - from), ansi;
    ASSERT_TRUE(OsUtf8ToAnsi(native, ansi));
    found.insert(ansi);
    from = nl == std::string::npos ? out.size() : nl + 1;
  }
  EXPECT_EQ(found.size(), 7u);

  StringPickList list;
  // An entry that was there before the walk. It has to stay first, which is why the collecting
  // loop below starts at 1.
  list.items.push_back("Mine | /somewhere/else/B.MRV");
  EXPECT_EQ(FindTemplates(list, w.string()), 7);
  std::set<std::string> listed;
  for (size_t i = 1; i < list.items.size(); ++i) listed.insert(EntryStartFile(list.items[i]));
  EXPECT_EQ(listed, found);
  auto labelOf = [&](const std::string &tail) {
    for (const std::string &e : list.items)
      if (EntryStartFile(e) == (w / tail).string()) return e.substr(0, e.find(" |"));
    return std::string("<none>");
  };
  EXPECT_EQ(labelOf("#MRV19/S19.MRV"), "Morvanta Structure SR 19");
  EXPECT_EQ(labelOf("#TSM3/T.MRV"), "Tesmer Structure SR 3");
  EXPECT_EQ(labelOf("#VSC5/x/V.MRV"), "Vosca Structure SR 5");
  // A second walk adds nothing: every path is listed already.
  EXPECT_EQ(FindTemplates(list, w.string()), 0);
  // A relative working folder is taken from the current one.
  StringPickList rel;
  EXPECT_EQ(FindTemplates(rel, "work"), 7);
  // No working folder: no walk.
  StringPickList none;
  EXPECT_EQ(FindTemplates(none, ""), 0);
}

TEST_F(LauncherFiles, DeleteKeepsTemplatesAndWalksWhenEmpty) {
  Touch(dir_ / "work" / "#MRV19" / "S.MRV");
  StringPickList list;
  list.items = {"Morvanta Structure SR 19 | " + (dir_ / "work/#MRV19/S.MRV").string(), "Mine | /b/B.MRV"};
  // A template cannot be deleted and the list stays as it is. Deleting the other entry leaves one
  // behind, so no new walk is needed.
  EXPECT_FALSE(DeleteLauncherEntry(list, 0, (dir_ / "work").string()));
  EXPECT_TRUE(DeleteLauncherEntry(list, 1, (dir_ / "work").string()));
  EXPECT_EQ(list.items.size(), 1u);
  list.items = {"Mine | /b/B.MRV"};
  // This removes the last entry. The emptied list is filled again from the working folder, so its
  // single entry is now the template S.MRV, and it is selected.
  EXPECT_TRUE(DeleteLauncherEntry(list, 0, (dir_ / "work").string()));
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_TRUE(IsTemplateEntry(list.items[0]));
  EXPECT_EQ(list.selected, 0);
}

// ---- opening bases

void *g_screen = reinterpret_cast<void *>(0x2);
// Counts attempts to load the main screen, failed ones included. A count of 0 shows that an open
// was refused before it got that far.
int g_loads = 0;
// The pointer is a mere non-null value that means "loaded"; nothing may read through it.
void *Screen(const MainScreenHandover &) {
  ++g_loads;
  return g_screen;
}
// Null is the answer of a main screen that could not be loaded.
void *FailingScreen(const MainScreenHandover &) {
  ++g_loads;
  return nullptr;
}

std::string g_answers[4];
int g_asked = 0;
// Plays the user at the input boxes, one answer per question, cut to the length the box allows.
// "<cancel>" does not move on to the next answer, so later questions are cancelled too until a
// test sets g_asked back. The limit of 4 keeps the index inside g_answers.
bool ScriptedInput(const std::string &, const std::string &, std::string &text, int32_t textMax, WindowHandle, int32_t,
                   int32_t, bool, bool, int32_t, int32_t, int32_t) {
  if (g_asked >= 4 || g_answers[g_asked] == "<cancel>") return false;
  text = g_answers[g_asked++].substr(0, static_cast<size_t>(textMax));
  return true;
}
std::string g_folder;
std::string ScriptedFolder(const std::string &, WindowHandle) { return g_folder; }

class LauncherOpen : public prgtest::ProgramTest {
 protected:
  // The base fixture comes first, then the hooks and globals are saved before any is changed. The
  // launcher's symbols and the registry must exist before a base is opened, since the start
  // program sets APP and SR and the record count is looked up by key.
  void SetUp() override {
    ProgramTest::SetUp();
    savedDefinition_ = ReadTableDefinitionHook;
    ReadTableDefinitionHook = ReadTableDefinition;
    savedFolderHook_ = SelectFolderHook;
    savedUserData_ = UserDataDir;
    UserDataDir.clear();
    ASSERT_TRUE(CreateRegistry());
    ASSERT_EQ(DefineLauncherSymbols(), 0);
    LoadMainScreenHook = Screen;
    g_loads = 0;
    g_asked = 0;
  }
  void TearDown() override {
    ReleaseLauncherSymbols();
    ReleaseSymbols(nullptr, false, kOwnerBase);
    FreeRegistry();
    ReadTableDefinitionHook = savedDefinition_;
    SelectFolderHook = savedFolderHook_;
    AskInputTextHook_Set(nullptr);
    UserDataDir = savedUserData_;
    LoadMainScreenHook = nullptr;
    ShowMainScreenHook = nullptr;
    // "NONE" differs from the empty text that UndoFailedOpen leaves. A later test that expects ""
    // therefore cannot pass on a value left over from here.
    BaseAppId = BaseFolderName = "NONE";
    BaseKey.clear();
    BaseRelease = RecordsAdded = 0;
    ProgramTest::TearDown();
  }
  // A copy of the demonstration base whose start program is replaced.
  std::string Base(const std::string &name, const std::string &startProgram = {}) {
    // Creates just the parent, so that the copy makes the base folder itself. Files already there
    // would make the copy throw, so a name can be used once per test. The parent is called "bases"
    // because it becomes the first half of the base's key.
    const fs::path b = dir_ / "bases" / name;
    fs::create_directories(b.parent_path());
    fs::copy(kDemo, b, fs::copy_options::recursive);
    if (!startProgram.empty()) {
      std::ofstream(b / "MRVDEMO.MRV", std::ios::binary | std::ios::trunc) << startProgram;
    }
    return "Base " + name + " | " + (b / "MRVDEMO.MRV").string();
  }
  static int OpenTables() {
    int n = 0;
    // Slots count from 1. A work area without a table file is not an open table and is left out.
    for (int i = 1; i <= kWorkAreaSlots; ++i)
      if (WorkAreaTable[static_cast<size_t>(i)] && WorkAreaTable[static_cast<size_t>(i)]->HasTableFile()) ++n;
    return n;
  }

  int32_t (*savedDefinition_)(WorkArea *, int, void *) = nullptr;
  SelectFolderFn savedFolderHook_ = nullptr;
  std::string savedUserData_;
};

// Run first in most failing programs, so that four tables are open when the open fails and must be
// closed again.
const char *const kOpenAll = "OPEN GENERA,8\r\nOPEN SPECIES,8\r\nOPEN OCCURR,8\r\nOPEN LOCALITY,8\r\n";

// Start programs that fail or set too old a release: no state is left behind.
TEST_F(LauncherOpen, FailedOpensLeaveNothing) {
  struct Case {
    const char *name;
    std::string program;
    const char *box;  // start of the message box text ("" none)
    int32_t release;  // BaseRelease the release check saw
  };
  // The release is what SR holds, and 0 if it was never set. Tesmer 8 and Vosca 4 are one below
  // the 9 and 5 that the next test accepts. In the two cases with -1 the program stops on an error
  // before any release is checked.
  const Case cases[] = {
      {"SR18", std::string(kOpenAll) + "MOV APP,'MORVANTA'\r\nMOV SR,18\r\n", "", 18},
      {"NOSR", std::string(kOpenAll) + "MOV APP,'MORVANTA'\r\n", "", 0},
      {"TESMER", std::string(kOpenAll) + "MOV APP,'TESMER2'\r\nMOV SR,8\r\n", "", 8},
      {"VOSCA", std::string(kOpenAll) + "MOV APP,'VOSCA'\r\nMOV SR,4\r\n", "", 4},
      {"BROKEN", "OPEN GENERA,8\r\nOPEN SPECIES,8\r\nNOSUCH STATEMENT\r\n", "Error", -1},
      {"MISSING", "OPEN GENERA,8\r\nOPEN NOTHERE,8\r\n", "Error", -1},
      // A table the start program opened without OPEN goes too.
      {"FILEOPEN", std::string(kOpenAll) + "FILE MRVCOND\r\nMOV APP,'MORVANTA'\r\nMOV SR,18\r\n", "", 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BoxTexts().clear();
    StringPickList list;
    list.items = {Base(c.name, c.program)};
    LauncherRun run;
    EXPECT_FALSE(OpenSelectedBase(list, 0, run));
    // BaseRelease has to be looked at before UndoFailedOpen, which sets it back to 0. That it
    // still holds 18 here shows that a failed open does not tidy up by itself: the caller must
    // call UndoFailedOpen afterwards.
    if (c.release >= 0) {
      EXPECT_EQ(BaseRelease, c.release);
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_NE(BoxTexts()[0].find(MsgText(839)), std::string::npos) << BoxTexts()[0];
    } else {
      ASSERT_FALSE(BoxTexts().empty());
    }
    EXPECT_EQ(g_loads, 0);
    UndoFailedOpen(run);
    EXPECT_EQ(OpenTables(), 0);
    EXPECT_EQ(Sym("APP"), "");
    EXPECT_EQ(Sym("SR"), "0");
    EXPECT_EQ(BaseAppId, "");
    EXPECT_EQ(BaseRelease, 0);
    EXPECT_EQ(BaseFolderName, "");
    EXPECT_EQ(list.items[0].find("(Morvanta)"), std::string::npos);
  }
}

TEST_F(LauncherOpen, ApplicationKindsAndTheirReleases) {
  struct Case {
    const char *name, *program, *appId;
    int32_t release;
  };
  const Case cases[] = {
      {"LOWER", "MOV APP,'morvanta'\r\n", "morvanta", 0},  // not rewritten, no minimum
      {"TESMER9", "MOV APP,'TESMERX'\r\nMOV SR,9\r\n", "TESMERX", 9},
      {"VOSCA5", "MOV APP,'Vosca'\r\nMOV SR,5\r\n", "Vosca", 5},
      {"OTHER", "MOV APP,'HERBARIUM'\r\n", "HERBARIUM", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StringPickList list;
    // The base stands second on purpose. A successful open moves its entry to the front, adds the
    // application id just as the program wrote it, and selects it.
    list.items = {"First | /x/X.MRV", Base(c.name, c.program)};
    LauncherRun run;
    ASSERT_TRUE(OpenSelectedBase(list, 1, run)) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    EXPECT_EQ(BaseAppId, c.appId);
    EXPECT_EQ(BaseRelease, c.release);
    EXPECT_EQ(list.items[0], "Base " + std::string(c.name) + " | " +
                                 (dir_ / "bases" / c.name / "MRVDEMO.MRV").string() + " (" + c.appId + ")");
    EXPECT_EQ(list.selected, 0);
    UndoFailedOpen(run);
  }
}

TEST_F(LauncherOpen, WithoutAMainScreenTheOpenEndsWithItsOwnError) {
  LoadMainScreenHook = nullptr;
  StringPickList list;
  list.items = {Base("DEMO")};
  LauncherRun run;
  EXPECT_FALSE(OpenSelectedBase(list, 0, run));
  EXPECT_EQ(tabletest::TableTest::TopError(), 50030101);
  UndoFailedOpen(run);
  EXPECT_EQ(OpenTables(), 0);
  EXPECT_EQ(Sym("APP"), "");
  EXPECT_EQ(BaseRelease, 0);
  // A main screen whose loading fails: the same, and the entry keeps its text.
  LoadMainScreenHook = FailingScreen;
  const std::string before = list.items[0];
  // Opens the same entry again with the same run, which needs the first undo to have released the
  // base completely.
  EXPECT_FALSE(OpenSelectedBase(list, 0, run));
  EXPECT_EQ(g_loads, 1);
  UndoFailedOpen(run);
  EXPECT_EQ(list.items[0], before);
  EXPECT_EQ(OpenTables(), 0);
}

TEST_F(LauncherOpen, RefusalsBeforeTheStartProgram) {
  StringPickList list;
  list.items = {"Morvanta Structure SR 19 | " + (dir_ / "w/#MRV19/S.MRV").string(), "Gone | /no/such/folder/X.MRV"};
  LauncherRun run;
  // No file exists at this template's path, yet no message appears. The template check therefore
  // comes before the one for the folder.
  EXPECT_FALSE(OpenSelectedBase(list, 0, run));
  EXPECT_TRUE(BoxTexts().empty());  // a template is refused without a word
  EXPECT_FALSE(OpenSelectedBase(list, 1, run));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("/no/such/folder"), std::string::npos);
  EXPECT_FALSE(OpenSelectedBase(list, 5, run));
}

TEST_F(LauncherOpen, RecordsAddedBelongToTheirBase) {
  StringPickList list;
  list.items = {Base("KEYED")};
  // Base() puts the copy under "bases", so its key is "bases>KEYED". The count is stored under
  // that key and must be picked up when the base is opened.
  ASSERT_TRUE(PutRegistryInt("VENDRIX.BASE.bases>KEYED.RECORDSADDED", 42));
  LauncherRun run;
  ASSERT_TRUE(OpenSelectedBase(list, 0, run));
  EXPECT_EQ(RecordsAdded, 42);
  UndoFailedOpen(run);
  // A base without a key starts at 0, not with the last base's count.
  RecordsAdded = 42;
  list.items = {Base("FRESH")};
  ASSERT_TRUE(OpenSelectedBase(list, 0, run));
  EXPECT_EQ(RecordsAdded, 0);
  UndoFailedOpen(run);
}

TEST_F(LauncherOpen, NewBaseThroughNewbasePrf) {
  const std::string demo = Base("MRVDEMO");
  const fs::path target = dir_ / "target";
  fs::create_directories(target);
  g_folder = target.string();
  SelectFolderHook = ScriptedFolder;
  AskInputTextHook_Set(ScriptedInput);
  const std::string back = fs::current_path().string();

  struct Case {
    const char *name, *description;
    bool added;
    int32_t error;
  };
  fs::create_directories(target / "TAKEN");
  // A new base needs a valid name that is not taken; the description is optional. If it is
  // cancelled, or contains the bar that separates caption and path in an entry, the base is still
  // made and listed with "?".
  const Case cases[] = {
      {"A B", "", false, 50021301}, {"<cancel>", "", false, 0}, {"", "", false, 50020205},
      {"TAKEN", "", false, 0},      {"demo2", "Second demo", true, 0}, {"DEMO3", "<cancel>", true, 0},
      {"DEMO4", "bad | text", true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StringPickList list;
    list.items = {demo};
    g_answers[0] = c.name;
    g_answers[1] = c.description;
    g_asked = 0;
    BoxTexts().clear();
    comtest::ShownErrors().clear();
    ErrorDialogHook = comtest::RecordErrorDialog;
    EXPECT_EQ(NewBaseFromEntry(list, 0, nullptr), c.added) << (BoxTexts().size() < 2 ? "" : BoxTexts()[1]);
    // Whether or not a base was made, the current folder must be as before, both symbols used to
    // talk to NEWBASE.PRF must be gone, and no table may stay open. The rounds share this state,
    // so anything left would spoil the next one.
    EXPECT_EQ(fs::current_path().string(), back);
    EXPECT_EQ(FindSymbolSlot("NEWBASE", nullptr), 0);
    EXPECT_EQ(FindSymbolSlot("NEWBASERESULT", nullptr), 0);
    EXPECT_EQ(OpenTables(), 0);
    if (std::string(c.name) == "TAKEN") {
      ASSERT_EQ(BoxTexts().size(), 2u);
      EXPECT_NE(BoxTexts()[1].find(MsgText(706)), std::string::npos);
    }
    if (c.error) {
      EXPECT_FALSE(comtest::ShownErrors().empty());
    }
    if (!c.added) {
      EXPECT_EQ(list.items.size(), 1u);
      continue;
    }
    // Folder and start file both take the name in capitals: "demo2" becomes DEMO2/DEMO2.MRV in the
    // chosen folder, and its entry goes to the front of the list.
    const std::string upper = UpperCopy(c.name);
    const std::string path = (target / upper / (upper + ".MRV")).string();
    const std::string label = std::string(c.description) == "Second demo" ? "Second demo" : "?";
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0], label + " | " + path);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(target / upper / "SPECIES.DBT"));
    for (const char *sheet : {"MRVRTF.FDN", "MRVRTF.FCH", "MRVRTF.WDM"})  // the RTF profiles' style sheet
      EXPECT_TRUE(fs::exists(target / upper / sheet)) << sheet;
  }
  // The new base opens like the one it came from.
  StringPickList list;
  list.items = {"New | " + (target / "DEMO2" / "DEMO2.MRV").string()};
  LauncherRun run;
  ASSERT_TRUE(OpenSelectedBase(list, 0, run));
  EXPECT_EQ(BaseAppId, "Morvanta");
  EXPECT_EQ(BaseKey, "target>DEMO2");
  UndoFailedOpen(run);
  // Puts the current folder back for the tests that follow, whatever the open did to it.
  fs::current_path(back);
}

TEST_F(LauncherOpen, FoundBasesNeedADescription) {
  AskInputTextHook_Set(ScriptedInput);
  StringPickList list;
  list.items = {"Old | /o/O.MRV"};
  g_answers[0] = "<cancel>";
  EXPECT_FALSE(AddFoundBase(list, "/b/B.MRV", nullptr));
  g_asked = 0;
  g_answers[0] = "A | B";
  EXPECT_FALSE(AddFoundBase(list, "/b/B.MRV", nullptr));
  g_asked = 0;
  g_answers[0] = "  Found  ";
  // g_asked is not set back after this refusal, yet the next call still gets "  Found  ". The
  // wrong ending is thus refused before the description is asked for, and the answer is not used
  // up.
  EXPECT_FALSE(AddFoundBase(list, "/b/B.TXT", nullptr));
  EXPECT_TRUE(AddFoundBase(list, "/b/B.MRV", nullptr));
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0], "Found | /b/B.MRV");
  EXPECT_TRUE(HasNewBaseProgram(Base("NEWPRG")));
  EXPECT_FALSE(HasNewBaseProgram(list.items[0]));
}

}  // namespace

#include "taxonomy/HPMain4.h"

namespace {

// Altered copies of the demonstration base: what the main screen's readers make of them.
TEST_F(LauncherOpen, AlteredDefinitionsOfTheBase) {
  struct Case {
    const char *name, *file, *text, *extra;
    int sortEntries, unopened;
  };
  // The first three each leave out one kind of line from the description: I, M or D. The reader
  // still returns 0 and reports the gap through missing and an error entry naming the part. In
  // SORTLOST both sort lines are kept, with the one for a table that is not open marked as
  // unopened.
  const Case cases[] = {
      {"NOI", "MORVANTA.APP", "M,GENERA\r\nD,GENERA,1\r\n", "APP ID / ", 4, 0},
      {"NOM", "MORVANTA.APP", "I,MRV\r\nD,GENERA,1\r\n", "MAIN FILE / ", 4, 0},
      {"NOD", "MORVANTA.APP", "M,GENERA\r\nI,MRV\r\n", "FILES /", 4, 0},
      {"SORTLOST", "SORTED.DEF", "GENERA|G|NAME|G|0\r\nNOTOPEN|X|NAME|X|0\r\n", "", 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StringPickList list;
    list.items = {Base(c.name)};
    std::ofstream(dir_ / "bases" / c.name / c.file, std::ios::binary | std::ios::trunc) << c.text;
    LauncherRun run;
    ASSERT_TRUE(OpenSelectedBase(list, 0, run));
    // Opening the base may leave entries of its own. Clearing them makes the entry at the cursor
    // the one from ReadAppDescription.
    ClearErrorStack();
    AppDescription d;
    int32_t missing = 0;
    ASSERT_EQ(ReadAppDescription(BaseAppId, d, missing), 0);
    if (*c.extra) {
      EXPECT_EQ(missing, 56011101);
      EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, c.extra);
    } else {
      EXPECT_EQ(missing, 0);
    }
    SortList sorts;
    EXPECT_EQ(ReadSortedDef(sorts, nullptr), 0);
    EXPECT_EQ(static_cast<int>(sorts.entries.size()), c.sortEntries);
    EXPECT_EQ(static_cast<int>(std::count_if(sorts.entries.begin(), sorts.entries.end(),
                                             [](const SortEntry &e) { return e.unopened; })),
              c.unopened);
    UndoFailedOpen(run);
  }
}

}  // namespace
