// Where the programs start and write: scripts/start_program.sh, which ./run.sh ends with,
// starts a program in the working folder (<documents>/Vendrix, made when missing) found as
// the programs find the documents folder; the start copies the demonstration folders there
// once; and a program run from the interpreter, started from the checkout as run.sh does,
// leaves the checkout as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2_testutil.h"
#include "commands/win/start_child_testutil.h"
#include "platform/os/osenv.h"
#include "support/HSstr1.h"

namespace {

namespace fs = std::filesystem;
using startchild::Spawn;

const std::string kStartScript = std::string(VX_SOURCE_DIR) + "/scripts/start_program.sh";

std::string Chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

class StartFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxstartXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Home() const { return (dir_ / "home").string(); }
  fs::path dir_;
};

// The folder the script starts in is the documents folder of the programs with "Vendrix".
TEST_F(StartFolderTest, TheScriptStartsInTheWorkingFolderOfTheDocumentsFolder) {
  const std::string home = Home();
  struct Case {
    const char *what;
    std::string dirsFile;  // user-dirs.dirs, none when empty
    std::string config;    // XDG_CONFIG_HOME
    std::string expected;
  } cases[] = {
      {"no user-dirs.dirs", "", "", home + "/Documents/Vendrix"},
      {"a documents folder of the desktop", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "", home + "/Dokumente/Vendrix"},
      {"comments, blanks, an escaped blank, CR LF",
       "# written by xdg-user-dirs-update\r\n  XDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\n"
       "\tXDG_DOCUMENTS_DIR=\"$HOME/My\\ Papers/\"  \r\n",
       "", home + "/My Papers/Vendrix"},
      {"an absolute folder", "XDG_DOCUMENTS_DIR=\"" + (dir_ / "elsewhere").string() + "\"\n", "",
       (dir_ / "elsewhere" / "Vendrix").string()},
      {"a relative value is passed over", "XDG_DOCUMENTS_DIR=\"Docs\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", "",
       home + "/Second/Vendrix"},
      {"settings base of XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR=\"$HOME/Cfg\"\n", (dir_ / "cfg").string(),
       home + "/Cfg/Vendrix"},
      {"a relative XDG_CONFIG_HOME is ignored", "", "relative", home + "/Documents/Vendrix"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path config = c.config.empty() || c.config[0] != '/' ? fs::path(home) / ".config" : fs::path(c.config);
    fs::remove_all(config);
    fs::create_directories(config);
    if (!c.dirsFile.empty()) starttest::Spit(config / "user-dirs.dirs", c.dirsFile);
    std::string out;
    ASSERT_EQ(Spawn(VX_SOURCE_DIR, {{"HOME", home}, {"XDG_CONFIG_HOME", c.config}}, {kStartScript, "/bin/pwd"}, out), 0)
        << out;
    ASSERT_TRUE(fs::is_directory(c.expected)) << "made when missing";
    EXPECT_EQ(fs::canonical(Chomp(out)), fs::canonical(c.expected)) << out;
    // The programs' own reading of the documents folder gives the same.
    starttest::ScopedEnv env;
    env.Set("HOME", home);
    env.Set("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(OsDocumentsFolder() + "/Vendrix", c.expected);
  }
}

// File arguments are named from the caller's folder; other arguments pass unchanged.
TEST_F(StartFolderTest, FileArgumentsAreTakenFromTheCallersFolder) {
  fs::create_directories(dir_ / "caller");
  starttest::Spit(dir_ / "caller" / "fossils.mvq", "x");
  std::string out;
  ASSERT_EQ(Spawn((dir_ / "caller").string(), {{"HOME", Home()}, {"XDG_CONFIG_HOME", ""}},
                  {kStartScript, "/bin/echo", "fossils.mvq", "missing.mvq", "first"}, out),
            0)
      << out;
  EXPECT_EQ(Chomp(out), fs::canonical(dir_ / "caller" / "fossils.mvq").string() + " missing.mvq first");
}

// The checkout's state as git tells it, one entry a line.
std::set<std::string> CheckoutStatus() {
  std::string out;
  std::set<std::string> lines;
  if (Spawn(VX_SOURCE_DIR, {}, {"/usr/bin/git", "status", "--porcelain", "--untracked-files=all"}, out) != 0)
    return {"<no git>"};
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.insert(l);
  return lines;
}

// The child: Vendrix as the program starts it, the start folder being the current folder
// now; Interpreter runs the program of the second argument.
void RunShChild() {
  StrLibInit();
  startchild::StartedVendrix vendrix;
  ASSERT_EQ(vendrix.screen->StartError(), 0);
  EXPECT_TRUE(vendrix.RunPendingProgram());
  EXPECT_NE(vendrix.Output().find("indexed"), std::string::npos) << vendrix.Output();
}

// A program saved in the home folder builds an index under a plain name: started from the
// checkout as ./run.sh starts Vendrix, the index lands in the working folder and the
// checkout stays as it was; a second start leaves the user's copy of the demo alone.
TEST(StartedAsRunShDoes, NothingLandsInTheCheckout) {
  if (std::getenv("VX_RUNSH_CHILD")) {
    RunShChild();
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "vxrunshXXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl, home = dir / "home";
  fs::create_directories(home);  // no Documents folder yet
  fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "demo" / "LOCALITY.DBF", home / "STAGE.DBF");
  starttest::Spit(home / "STAGE.PRF",
                  "FILE " + (home / "STAGE.DBF").string() + "\r\nINDEX 'NAME',STAGEIX,O\r\nCON 'indexed'\r\n");
  const std::set<std::string> before = CheckoutStatus();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path work = home / "Documents" / "Vendrix";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    std::string out;
    const int rc = Spawn(VX_SOURCE_DIR,
                         {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"VX_RUNSH_CHILD", "1"}},
                         {kStartScript, self, "--gtest_filter=StartedAsRunShDoes.NothingLandsInTheCheckout", "first",
                          (home / "STAGE.PRF").string()},
                         out);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(work / "STAGEIX.FIX")) << out;
    EXPECT_FALSE(fs::exists(fs::path(VX_SOURCE_DIR) / "STAGEIX.FIX"));
    for (const char *demo : {"demo/SPECIES.DBF", "demo/LOCALITY.DBF", "MRVDEMO/MRVDEMO.MRV", "MRVDEMO/SPECIES.DBF"})
      EXPECT_TRUE(fs::exists(work / demo)) << demo;
    // The working folder is kept in the settings file.
    const std::string settings = starttest::Slurp(home / ".config" / "Vendrix" / "Vendrix26.dat");
    EXPECT_NE(settings.find("109\t" + work.string() + "/"), std::string::npos) << settings;
    if (run == 1) starttest::Spit(work / "demo" / "README.TXT", "my own notes\r\n");
  }
  EXPECT_EQ(starttest::Slurp(work / "demo" / "README.TXT"), "my own notes\r\n") << "the copy is the user's";
  std::string added;
  for (const std::string &l : CheckoutStatus())
    if (!before.count(l)) added += l + "\n";
  EXPECT_EQ(added, "") << "the checkout changed";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
