// Texts a person reads name files as they are spelled on disk, though tables are kept by
// their upper-cased names: run from a mixed-case folder, each path an error or a listing
// shows exists, or its folder does.
#include "tests/commands/exchange_testutil.h"

#include <cctype>

#include "engine/HDUSE.h"
#include "support/hserr2.h"

namespace comtest {
namespace {

// Each absolute path in text: from a '/' at the start or after a blank, up to a blank,
// comma, bracket or the end.
std::vector<std::string> PathsIn(const std::string &text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/' || (i > 0 && text[i - 1] != ' ' && text[i - 1] != '(' && text[i - 1] != '[')) continue;
    size_t e = text.find_first_of(" ,)]", i);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(i, e - i));
    i = e;
  }
  return out;
}

class ShownPathTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    fs::create_directories(dir_ / "Data" / "Fossils");
    fs::current_path(dir_ / "Data");
    MakePeople("Data/Fossils/Species.dbf");
    fossils_ = UpperCopy((dir_ / "Data" / "Fossils").string());
  }
  void TearDown() override {
    fs::current_path(dir_);
    ExchangeFixture::TearDown();
  }
  static std::string UpperCopy(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // Runs line, which must fail; every path in the texts it left for the error window exists
  // as shown, or its folder does. The texts, joined.
  std::string Failing(const std::string &line) {
    ClearErrorStack();
    EXPECT_NE(Run(line), 0) << line;
    std::string all;
    for (int i = 1; i <= kErrorStackSlots; ++i) {
      const std::string &extra = ErrorSlot(i).extra;
      all += extra + "\n";
      for (const std::string &p : PathsIn(extra))
        EXPECT_TRUE(fs::exists(p) || fs::is_directory(fs::path(p).parent_path())) << line << ": " << p;
    }
    ClearErrorStack();
    return all;
  }
  std::string fossils_;
};

TEST_F(ShownPathTest, ErrorsNameFilesAsSpelledOnDisk) {
  const std::string shown = (dir_ / "Data" / "Fossils").string();
  ASSERT_EQ(Run("USE " + fossils_ + "/SPECIES"), 0);
  ASSERT_NE(area, nullptr);
  // The table is kept by its upper-cased name, for comparisons.
  EXPECT_EQ(area->fileName, fossils_ + "/SPECIES.DBF");
  EXPECT_NE(Failing("FIND Kiel").find(shown + "/Species.dbf"), std::string::npos);
  const std::string noIndex = Failing("SET INDEX TO " + fossils_ + "/NOINDEX");
  EXPECT_NE(noIndex.find(shown), std::string::npos) << noIndex;
  EXPECT_NE(Failing("USE " + fossils_ + "/NOSUCH").find(shown + "/NOSUCH"), std::string::npos);
  EXPECT_NE(Failing("USE Fossils/Nosuch").find("NOSUCH"), std::string::npos);
}

TEST_F(ShownPathTest, StatusListsTheTableAsSpelledOnDisk) {
  ASSERT_EQ(Run("USE " + fossils_ + "/SPECIES"), 0);
  ASSERT_EQ(Run("INDEX ON CITY TO " + fossils_ + "/Cities"), 0);
  EchoLines().clear();
  ASSERT_EQ(Run("DISPLAY STATUS"), 0);
  std::string all;
  for (const std::string &l : EchoLines()) all += l + "\n";
  EXPECT_NE(all.find((dir_ / "Data" / "Fossils" / "Species.dbf").string()), std::string::npos) << all;
  EXPECT_EQ(all.find(fossils_), std::string::npos) << all;
}

}  // namespace
}  // namespace comtest
