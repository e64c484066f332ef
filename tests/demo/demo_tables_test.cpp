// The demonstration tables shipped in data/demo: they open, list and count through the
// commands, hold code page 437 names, a memo and an index, and are what the generator
// makes. VX_WRITE_DEMO=<folder> makes the generator test write them there (the way the
// shipped files were made: VX_WRITE_DEMO=$PWD/data/demo build/test/bin/test_demo).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/HDCom.h"
#include "engine/HDIbuild.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSTxt4.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "tests/demo/demo_tables.h"

namespace {

namespace fs = std::filesystem;
const fs::path kShipped = fs::path(VX_SOURCE_DIR) / "data" / "demo";

std::vector<std::string> g_echo;
struct Echo : EchoWindowLink {
  bool AddEchoText(const std::string &text, bool) override {
    g_echo.push_back(text);
    return true;
  }
  void CloseEcho(bool) override {}
};
struct Memo : TextMemoLink {
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void AddLine(const std::string &l) override { lines.push_back(l); }
};

std::string ReadAll(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/vxdemoXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp_ = tmpl;
    CreateErrorStack();
    ASSERT_EQ(InitWorkAreaTable(), 0);
    AllocTableBuffers();
    ASSERT_TRUE(InitSymbolTable());
    InstallFieldInfoHooks();
    ProgramDir = "/nonexistent-program-folder";
    PoolPath.clear();
    InstallIndexServices();
    BuildIndexHook = BuildIndex;
    OpenIndexHook = OpenAreaIndex;
    GlobalSymbolExistsHook = [](const std::string &) { return false; };
    OpenEchoHook_Set([](WindowHandle, int32_t, int32_t, bool) -> std::unique_ptr<EchoWindowLink> {
      return std::make_unique<Echo>();
    });
    g_echo.clear();
    // The tables are opened for writing: work on copies, never on the shipped files.
    shipped_ = tmp_ / "shipped";
    made_ = tmp_ / "made";
    fs::create_directories(made_);
    fs::copy(kShipped, shipped_, fs::copy_options::recursive);
  }
  void TearDown() override {
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
    OpenEchoHook_Set(nullptr);
    FreeSymbolTable();
    FreeTableBuffers();
    // Each set-up loads the error names again; they would fill the list after a few tests.
    FreeErrorNames();
    FreeErrorStack();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }
  int32_t Run(const std::string &line) {
    bool quit = false;
    return ExecuteCommandLine(area_, quit, line, &memo_, nullptr);
  }
  // Every record of a table as field texts, in record order (or index order with an index).
  std::vector<std::string> Records(const fs::path &folder, const std::string &table, bool indexed = false) {
    fs::current_path(folder);
    std::vector<std::string> out;
    EXPECT_EQ(Run("USE " + table), 0);
    if (indexed) {
      EXPECT_EQ(Run("SET INDEX TO " + table), 0);
    }
    int32_t n = 0;
    std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength) + 1);
    for (int32_t r = FirstRecNo(area_, area_->masterIndex, n); r == 0 && n > 0;
         r = NextRecNo(area_, area_->masterIndex, n)) {
      EXPECT_EQ(ReadRecord(area_, n, buf.data()), 0);
      out.emplace_back(buf.begin(), buf.begin() + area_->recordLength);
    }
    EXPECT_EQ(Run("CLOSE"), 0);
    return out;
  }

  fs::path old_, tmp_, shipped_, made_;
  WorkArea *area_ = nullptr;
  Memo memo_;
};

TEST_F(DemoTest, ShippedTablesAreWhatTheGeneratorMakes) {
  if (const char *to = std::getenv("VX_WRITE_DEMO")) {
    fs::create_directories(to);
    ASSERT_EQ(WriteDemoTables(to), 0);
  }
  ASSERT_EQ(WriteDemoTables(made_.string()), 0);
  for (const char *t : {"SPECIES", "LOCALITY", "OCCURR"}) EXPECT_EQ(Records(shipped_, t), Records(made_, t)) << t;
  EXPECT_EQ(Records(shipped_, "SPECIES", true), Records(made_, "SPECIES", true));
  EXPECT_EQ(ReadAll(shipped_ / "SPECIES.DBT"), ReadAll(made_ / "SPECIES.DBT"));
}

TEST_F(DemoTest, TablesOpenListAndCount) {
  fs::current_path(shipped_);
  ASSERT_EQ(Run("USE OCCURR"), 0);
  EXPECT_EQ(area_->recordCount, kDemoOccurrences);
  EXPECT_EQ(area_->fileMode, 2);
  ASSERT_EQ(Run("COUNT FOR SPECIMENS > 30"), 0);
  ASSERT_EQ(Run("LIST FOR SPEC_ID = 7"), 0);
  EXPECT_GT(g_echo.size(), 1u);
  ASSERT_EQ(Run("USE LOCALITY"), 0);
  EXPECT_EQ(area_->recordCount, kDemoLocalities);
  ASSERT_EQ(Run("USE SPECIES"), 0);
  EXPECT_EQ(area_->recordCount, kDemoSpecies);
  EXPECT_EQ(area_->Field(7).type, ftMemo);
}

TEST_F(DemoTest, NamesAreCodePage437AndTheNotesAreInTheMemoFile) {
  fs::current_path(shipped_);
  const std::string dbf = ReadAll("LOCALITY.DBF");
  EXPECT_NE(dbf.find("H\x94hlenstein"), std::string::npos);  // ö in code page 437
  EXPECT_NE(dbf.find("Ca\xA4" "ada Honda"), std::string::npos);  // ñ
  EXPECT_EQ(dbf.find("\xC3"), std::string::npos);  // no UTF-8 lead bytes
  // Species 1 has a note: its block holds the text up to the end mark.
  ASSERT_EQ(Run("USE SPECIES"), 0);
  std::vector<uint8_t> buf(static_cast<size_t>(area_->recordLength) + 1);
  ASSERT_EQ(ReadRecord(area_, 1, buf.data()), 0);
  std::string block;
  ASSERT_EQ(GetFieldText(area_, buf.data(), 7, block, 255), 0);
  const int32_t n = std::stoi(TrimmedCopy(block));
  EXPECT_GE(n, 1);
  const std::string memo = ReadAll("SPECIES.DBT");
  const size_t start = static_cast<size_t>(n) * 512;
  ASSERT_LT(start, memo.size());
  const std::string note = memo.substr(start, memo.find('\x1A', start) - start);
  EXPECT_EQ(note.rfind("Type specimen of Ammonitella", 0), 0u) << note;
}

TEST_F(DemoTest, TheIndexOrdersSpeciesByGenus) {
  auto rows = Records(shipped_, "SPECIES", true);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kDemoSpecies));
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].substr(6, 28), rows[i].substr(6, 28)) << i;
}

}  // namespace
