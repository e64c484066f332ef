#include "support/HSReg1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"
#include "tests/common/vx_save_told.h"

namespace fs = std::filesystem;

namespace {

struct RegistryTest : ::testing::Test {
  // Tests run in parallel processes: one folder per test and process.
  fs::path dir = fs::temp_directory_path() /
                 ("vx_reg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
  std::string savedUserData;
  int32_t savedDecimal = 0;
  void SetUp() override {
    savedUserData = UserDataDir;
    savedDecimal = DecimalType;
    fs::remove_all(dir);
    fs::create_directories(dir);
    UserDataDir = dir.string();
    ASSERT_TRUE(CreateRegistry());
  }
  void TearDown() override {
    FreeRegistry();
    UserDataDir = savedUserData;
    DecimalType = savedDecimal;
    fs::remove_all(dir);
  }
  fs::path File() const { return dir / "VendrixRegistry.txt"; }
  fs::path Bak() const { return dir / "VendrixRegistry.BAK"; }
  static std::string Slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string &text) { std::ofstream(File(), std::ios::binary) << text; }
};

TEST_F(RegistryTest, NamesAreUpperCasedAndKeptUnique) {
  EXPECT_TRUE(PutRegistryInt("form.size", 1));
  EXPECT_TRUE(PutRegistryInt("FORM.SIZE", 2));
  EXPECT_EQ(SettingsRegistry.Count, 1);
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("Form.Size", n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(FindRegistryEntry("FORM.SIZE"), 1);
  EXPECT_EQ(FindRegistryEntry("form.size"), 0);  // an exact name
  // Code page 437 letters upper-case too: \x84 (a umlaut) becomes \x8E.
  EXPECT_TRUE(PutRegistryStr("m\x84rz", "x"));
  EXPECT_NE(FindRegistryEntry("M\x8ERZ"), 0);
  EXPECT_TRUE(CreateRegistry());  // a second call only answers
  EXPECT_EQ(SettingsRegistry.Count, 2);
}

TEST_F(RegistryTest, SavedInNameOrderAndReadBack) {
  PutRegistryInt("B.X", -12);
  PutRegistryStr("A.Y", "some text\twith tab");
  PutRegistryReal("C.Z", 2.5);
  RegistryEntry none;
  none.kind = 7;
  PutRegistryEntry("D.W", none);
  ASSERT_TRUE(SaveRegistry());
  EXPECT_EQ(Slurp(File()),
            "A.Y\t3\tsome text\twith tab\r\n"
            "B.X\t1\t-12\r\n"
            "C.Z\t2\t2.5\r\n"
            "D.W\t7\t\r\n");
  FreeRegistry();
  ASSERT_TRUE(CreateRegistry());
  ASSERT_TRUE(LoadRegistry());
  EXPECT_FALSE(RegistryChanged);
  int32_t n;
  double x;
  std::string s;
  EXPECT_TRUE(GetRegistryInt("B.X", n));
  EXPECT_EQ(n, -12);
  EXPECT_TRUE(GetRegistryStr("a.y", s));
  EXPECT_EQ(s, "some text\twith tab");
  EXPECT_TRUE(GetRegistryStr("A.Y", s, 4));
  EXPECT_EQ(s, "some");
  EXPECT_TRUE(GetRegistryReal("C.Z", x));
  EXPECT_EQ(x, 2.5);
  RegistryEntry e;
  GetRegistryEntry("D.W", e);
  EXPECT_EQ(e.kind, 7);
  GetRegistryEntry("NOPE", e);
  EXPECT_EQ(e.kind, kRegMissing);
}

TEST_F(RegistryTest, TypedGettersOnlyForTheirKind) {
  PutRegistryStr("S", "12");
  PutRegistryInt("I", 5);
  int32_t n = 99;
  double x = 9.5;
  std::string s = "keep";
  EXPECT_FALSE(GetRegistryInt("S", n));
  EXPECT_EQ(n, 99);
  EXPECT_FALSE(GetRegistryReal("I", x));
  EXPECT_EQ(x, 9.5);
  EXPECT_FALSE(GetRegistryStr("I", s));
  EXPECT_FALSE(GetRegistryStr("MISSING", s));
  EXPECT_EQ(s, "keep");
}

TEST_F(RegistryTest, RealsInFreeFormAndWithTheDecimalComma) {
  struct {
    double x;
    int32_t decimalType;
    const char *text;
  } cases[] = {{1.5, 0, "1.5"}, {3.0, 0, "3"}, {0.1234567890123, 0, "0.123456789012"}, {-2.25, 1, "-2,25"}};
  for (const auto &c : cases) {
    DecimalType = c.decimalType;
    PutRegistryReal("R", c.x);
    ASSERT_TRUE(SaveRegistry());
    EXPECT_EQ(Slurp(File()), std::string("R\t2\t") + c.text + "\r\n");
    ASSERT_TRUE(LoadRegistry());
    double x = 0;
    EXPECT_TRUE(GetRegistryReal("R", x));
    EXPECT_NEAR(x, c.x, 1e-12) << c.text;
  }
}

TEST_F(RegistryTest, HandEditedFileIsUpperCasedSortedAndLaterLinesWin) {
  WriteFile("; remembered values\r\n"
            "\r\n"
            "   zeta\t1\t1\r\n"
            "Alpha\t1\t2\n"
            "NAME\t2\t1,5\n"
            "alpha\t1\t3\n");
  ASSERT_TRUE(LoadRegistry());
  EXPECT_EQ(SettingsRegistry.Count, 3);
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("ZETA", n));
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(GetRegistryInt("alpha", n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(FindRegistryEntry("ALPHA"), 1);
  EXPECT_EQ(FindRegistryEntry("ZETA"), 3);
  double x = 0;
  EXPECT_TRUE(GetRegistryReal("NAME", x));
  EXPECT_EQ(x, 1.5);
}

TEST_F(RegistryTest, MalformedLineLosesNothingElse) {
  WriteFile("A\t1\t1\n"
            "NAME\tX\t1\n"
            "B\t1\tnot a number\n"
            "no tab here\n"
            "C\t1\t3\n");
  EXPECT_FALSE(LoadRegistry());
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("A", n));
  EXPECT_TRUE(GetRegistryInt("C", n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(FindRegistryEntry("NAME"), 0);
  // The next save keeps every good entry; the old file stays as the .BAK.
  PutRegistryInt("D", 4);
  ASSERT_TRUE(SaveRegistry());
  EXPECT_EQ(Slurp(File()), "A\t1\t1\r\nC\t1\t3\r\nD\t1\t4\r\n");
  EXPECT_NE(Slurp(Bak()).find("NAME\tX\t1"), std::string::npos);
}

TEST_F(RegistryTest, SaveOnlyWhenChangedAndKeepTheBak) {
  PutRegistryInt("A", 1);
  ASSERT_TRUE(SaveRegistry());
  EXPECT_FALSE(fs::exists(Bak()));
  std::string first = Slurp(File());
  // Without a change nothing is written.
  fs::last_write_time(File(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto stamp = fs::last_write_time(File());
  EXPECT_TRUE(SaveRegistry());
  EXPECT_EQ(fs::last_write_time(File()), stamp);
  EXPECT_FALSE(fs::exists(Bak()));
  // After a change the previous file becomes the .BAK, and the result says it worked.
  PutRegistryInt("B", 2);
  EXPECT_TRUE(SaveRegistry());
  EXPECT_EQ(Slurp(Bak()), first);
  EXPECT_EQ(Slurp(File()), "A\t1\t1\r\nB\t1\t2\r\n");
  EXPECT_FALSE(RegistryChanged);
  MarkRegistryChanged();
  EXPECT_TRUE(SaveRegistry(true));  // clear: the file stays empty
  EXPECT_EQ(Slurp(File()), "");
}

// An empty registry is written only to clear the file: a file that was never read stays
// otherwise, and clearing empties it all the same.
TEST_F(RegistryTest, AnEmptyRegistryWritesOnlyWhenClearing) {
  WriteFile("A\t1\t1\r\n");
  MarkRegistryChanged();
  EXPECT_FALSE(SaveRegistry());
  EXPECT_EQ(Slurp(File()), "A\t1\t1\r\n");
  EXPECT_TRUE(SaveRegistry(true));
  EXPECT_EQ(Slurp(File()), "");
  EXPECT_FALSE(RegistryChanged);
}

TEST_F(RegistryTest, SaveFailsVisibly) {
  PutRegistryInt("A", 1);
  fs::create_directories(dir / "VendrixRegistry.txt");  // a folder where the file belongs
  EXPECT_FALSE(SaveRegistry());
  EXPECT_TRUE(RegistryChanged);
  fs::remove_all(dir / "VendrixRegistry.txt");
  UserDataDir.clear();  // no user-data folder: nothing is written anywhere
  EXPECT_FALSE(SaveRegistry());
  EXPECT_FALSE(LoadRegistry());
  FreeRegistry();
  MarkRegistryChanged();
  EXPECT_FALSE(SaveRegistry());  // no registry
  EXPECT_FALSE(PutRegistryInt("A", 1));
  int32_t n = 7;
  EXPECT_FALSE(GetRegistryInt("A", n));
  EXPECT_EQ(FindRegistryEntry("A"), 0);
}

TEST_F(RegistryTest, TheEntryAfterTheLastIsRefused) {
  for (int i = 0; i < kRegistryCapacity; ++i) ASSERT_TRUE(PutRegistryInt("K" + std::to_string(100000 + i), i));
  RegistryChanged = false;
  EXPECT_FALSE(PutRegistryInt("ONE.MORE", 1));
  EXPECT_FALSE(RegistryChanged);
  EXPECT_TRUE(PutRegistryInt("K100005", 55));  // replacing still works
  int32_t n = 0;
  EXPECT_TRUE(GetRegistryInt("K101023", n));
  EXPECT_EQ(n, 1023);
}

TEST_F(RegistryTest, LineBreaksInAValueCannotForgeEntries) {
  PutRegistryStr("A", "x\r\nFORGED\t1\t1");
  ASSERT_TRUE(SaveRegistry());
  ASSERT_TRUE(LoadRegistry());
  EXPECT_EQ(FindRegistryEntry("FORGED"), 0);
  std::string s;
  EXPECT_TRUE(GetRegistryStr("A", s));
  EXPECT_EQ(s, "x  FORGED\t1\t1");
}

TEST_F(RegistryTest, ListingLines) {
  PutRegistryInt("I", 3);
  PutRegistryReal("R", 0.25);
  PutRegistryStr("S", "text");
  RegistryEntry other;
  other.kind = 9;
  PutRegistryEntry("X", other);
  std::vector<std::string> lines{"before"};
  ListRegistry(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"before", "I [I] 3", "R [R] 0.25", "S [C] text", "X"}));
}

// A registry file that is there and cannot be read whole (its open or one of its reads failing,
// or a look at its name: a failing disk, no rights) is not written over by the few entries set
// since, nor is its older .BAK taken for it; a file that is not there is written.
TEST_F(RegistryTest, AFileThatCannotBeReadIsNotWrittenOver) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "E" + std::to_string(1000 + i) + "\t1\t" + std::to_string(i) + "\r\n";
  const std::string older = "OLD\t1\t1\r\n";
  auto reset = [&] {
    FreeRegistry();
    ASSERT_TRUE(CreateRegistry());
    WriteFile(text);
    std::ofstream(Bak(), std::ios::binary | std::ios::trunc) << older;
  };
  for (const bool lookups : {false, true})
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(lookups ? "lookup " : "read ") + std::to_string(err));
      int refused = 0;
      auto job = []() -> int32_t { return LoadRegistry() ? 0 : 1; };
      auto check = [&](int point, int32_t result) {
        SCOPED_TRACE(point);
        int32_t n = -1;
        if (result == 0) {
          // Read whole, the file's own entries and not the backup's.
          EXPECT_TRUE(GetRegistryInt("E1299", n));
          EXPECT_EQ(n, 299);
          EXPECT_EQ(FindRegistryEntry("OLD"), 0);
          return;
        }
        ++refused;
        PutRegistryInt("NEW", 1);
        EXPECT_FALSE(SaveRegistry());
        EXPECT_EQ(Slurp(File()), text);
        EXPECT_EQ(Slurp(Bak()), older);
      };
      const int points = lookups ? vxkill::FailAtEachLookup(reset, job, check, err)
                                 : vxkill::FailAtEachRead(reset, job, check, err);
      EXPECT_GE(points, lookups ? 1 : 3);
      if (!lookups) EXPECT_EQ(refused, points);
    }
  // Not there: the entries set are the registry, written at the save; a clear writes all the
  // same after a load that failed.
  FreeRegistry();
  ASSERT_TRUE(CreateRegistry());
  fs::remove(File());
  fs::remove(Bak());
  EXPECT_FALSE(LoadRegistry());
  PutRegistryInt("NEW", 1);
  EXPECT_TRUE(SaveRegistry());
  EXPECT_EQ(Slurp(File()), "NEW\t1\t1\r\n");
  reset();
  OsFailAtRead(1, EIO);
  EXPECT_FALSE(LoadRegistry());
  OsFailAtRead(0, 0);
  MarkRegistryChanged();
  EXPECT_TRUE(SaveRegistry(true));
  EXPECT_EQ(Slurp(File()), "");
}

}  // namespace

namespace {
// A save that does not reach the disk (a full or failing disk at any change) is told apart from
// one with nothing to save: the failure names the file and the old file and its backup stay.
TEST_F(RegistryTest, ASaveThatFailsIsToldApartFromNothingToSave) {
  ASSERT_TRUE(ErrorStackExists() || CreateErrorStack());
  int32_t failure = -1;
  EXPECT_TRUE(SaveRegistry(false, &failure));  // nothing changed
  EXPECT_EQ(failure, 0);
  MarkRegistryChanged();
  EXPECT_FALSE(SaveRegistry(false, &failure));  // an empty registry is not written: nothing told
  EXPECT_EQ(failure, 0);
  EXPECT_FALSE(ErrorPending());
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          WriteFile("OLD\t1\t1\r\n");
          std::ofstream(Bak(), std::ios::binary) << "OLDER\t1\t1\r\n";
          ASSERT_TRUE(LoadRegistry());
          ClearErrorStack();
          PutRegistryInt("NEW", 2);
        },
        [&] {
          int32_t f = -1;
          const bool saved = SaveRegistry(false, &f);
          EXPECT_EQ(saved, f == 0);
          return f;
        },
        [&](int point, int32_t result) {
          if (result == 0) {
            EXPECT_EQ(Slurp(File()), "NEW\t1\t2\r\nOLD\t1\t1\r\n") << point;
            EXPECT_FALSE(ErrorPending());
            return;
          }
          ++told;
          EXPECT_EQ(ErrorCauseId(), result);
          vxtold::ExpectSaveToldFor(File().string());
          EXPECT_TRUE(RegistryChanged);
          EXPECT_EQ(Slurp(File()), "OLD\t1\t1\r\n") << point;
        },
        err, 100);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
}
}  // namespace
