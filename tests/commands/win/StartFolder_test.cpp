// Where the programs start and write: scripts/start_program.sh, which ./run.sh ends with,
// starts a program in the working folder (<documents>/Vendrix, made when missing) found as
// the programs find the documents folder; the start copies the demonstration folders there
// once; and a program run from the interpreter, started from the checkout as run.sh does,
// leaves the checkout as it was.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "commands/win/HDPrg.h"
#include "commands/win/VDXIDE.h"
#include "platform/os/osenv.h"
#include "support/HSstr1.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string kStartScript = std::string(VX_SOURCE_DIR) + "/scripts/start_program.sh";

// Runs args in folder with this environment, the given variables replaced (an empty value
// removes one); stdout and stderr go to out. The exit code, -1 when it did not end normally.
int Spawn(const std::string &folder, const std::vector<std::pair<std::string, std::string>> &vars,
          std::vector<std::string> args, std::string &out) {
  std::vector<std::string> envText;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(vars.begin(), vars.end(),
                                      [&](const auto &v) { return entry.rfind(v.first + "=", 0) == 0; });
    if (!replaced) envText.push_back(entry);
  }
  for (const auto &[name, value] : vars)
    if (!value.empty()) envText.push_back(name + "=" + value);
  std::vector<char *> argv, envp;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto &e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  out.clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  InstallWindowHooks();
  MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int { return kIdOk; };
  CreateIdeWindowHook = CreateIdeWindow;
  InstallProgramWindowHooks();
  QPointer<TVX2Base> s = new TVX2Base(nullptr);
  s->show();
  QApplication::processEvents();
  ASSERT_EQ(s->StartError(), 0);
  wintest::DriveWindow start(s);
  ASSERT_TRUE(start.Click("BT_IDE"));
  TVDXIDE *ide = nullptr;
  ASSERT_TRUE(wintest::WaitUntil([&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *i = qobject_cast<TVDXIDE *>(w); i && i->isVisible()) ide = i;
    return ide != nullptr;
  }));
  ASSERT_TRUE(wintest::WaitUntil([&] { return ide->MemOut->toPlainText().contains(QStringLiteral("OK.")); }, 60000))
      << ide->MemOut->toPlainText().toStdString();
  wintest::DriveWindow editor(ide);
  EXPECT_TRUE(editor.CloseByFrame());
  QApplication::processEvents();
  if (s) s->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RemoveProgramWindowHooks();
  CreateIdeWindowHook = nullptr;
  RemoveWindowHooks();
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
  starttest::Spit(home / "STAGE.PRF", "FILE demo/LOCALITY.DBF\r\nINDEX 'NAME',STAGEIX,O\r\nCON 'indexed'\r\n");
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
