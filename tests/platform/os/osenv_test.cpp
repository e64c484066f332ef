#include "platform/os/osenv.h"
#include "common/vx_tmp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/os/osnames.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets environment variables for one test and puts the old values back.
struct EnvGuard {
  std::map<std::string, std::pair<bool, std::string>> saved;
  void Set(const std::string &name, const char *value) {
    if (!saved.count(name)) {
      const char *old = getenv(name.c_str());
      saved[name] = {old != nullptr, old ? old : ""};
    }
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }
  ~EnvGuard() {
    for (auto &[name, v] : saved) {
      if (v.first) setenv(name.c_str(), v.second.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
};

struct OsEnvTest : ::testing::Test {
  std::string dir;
  EnvGuard env;
  void SetUp() override {
    std::string tmplText = VxTempTemplate("vxenv");
    char *tmpl = tmplText.data();
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A stand-in for xdg-open that writes each argument on a line of its own.
  std::string InstallFakeOpener() {
    fs::create_directories(dir + "/bin");
    const std::string script = dir + "/bin/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VX_FAKE_OUT\"\n";
    chmod(script.c_str(), 0755);
    env.Set("PATH", (dir + "/bin").c_str());
    env.Set("VX_FAKE_OUT", (dir + "/args.txt").c_str());
    return dir + "/args.txt";
  }
};

TEST_F(OsEnvTest, ConfigHomeFollowsXdgAndFallsBackToHome) {
  env.Set("XDG_CONFIG_HOME", (dir + "/cfg/").c_str());
  env.Set("HOME", "/home/someone");
  EXPECT_EQ(OsConfigHome(), dir + "/cfg");
  env.Set("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: not taken
  EXPECT_EQ(OsConfigHome(), "/home/someone/.config");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(OsConfigHome(), "/home/someone/.config");
  env.Set("HOME", "");
  EXPECT_EQ(OsConfigHome(), "");
}

TEST_F(OsEnvTest, DocumentsFolderFromUserDirs) {
  env.Set("HOME", dir.c_str());
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(OsDocumentsFolder(), dir + "/Documents");
  fs::create_directories(dir + "/.config");
  std::ofstream(dir + "/.config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(OsDocumentsFolder(), dir + "/Dokumente");
  std::ofstream(dir + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
  EXPECT_EQ(OsDocumentsFolder(), "/srv/docs");
  env.Set("HOME", "");
  EXPECT_EQ(OsDocumentsFolder(), "");
}

TEST_F(OsEnvTest, TempFolderEndsInSeparator) {
  env.Set("TMPDIR", dir.c_str());
  EXPECT_EQ(OsTempFolder(), dir + "/");
  env.Set("TMPDIR", (dir + "/missing").c_str());
  EXPECT_EQ(OsTempFolder(), "/tmp/");
  env.Set("TMPDIR", nullptr);
  EXPECT_EQ(OsTempFolder(), "/tmp/");
}

TEST(OsEnv, ProgramFolderIsTheFolderOfTheExecutable) {
  EXPECT_EQ(fs::canonical(OsProgramFolder()), fs::canonical(VX_BIN_DIR));
  const OsVersion v = OsProgramVersion();
  EXPECT_EQ(v.major, 2);
  EXPECT_EQ(v.minor, 6);
}

TEST_F(OsEnvTest, OpenWithProgramHandsOneArgumentToXdgOpen) {
  const std::string out = InstallFakeOpener();
  // Characters a shell would act on stay part of the one name.
  const std::string name = "Report; rm -rf $(HOME) 'x'.TXT";
  std::ofstream(dir + "/" + name) << "x";
  int exitCode = -1;
  std::string upper = dir + "/REPORT; RM -RF $(HOME) 'X'.txt";
  ASSERT_EQ(OsOpenWithProgram(upper, true, &exitCode), kOsOk);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadAll(out), dir + "/" + name + "\n");
}

TEST_F(OsEnvTest, OpenWithProgramPassesLinksAndRefusesMissingFiles) {
  const std::string out = InstallFakeOpener();
  ASSERT_EQ(OsOpenWithProgram("https://example.org/a?b=1&c=2", true), kOsOk);
  EXPECT_EQ(ReadAll(out), "https://example.org/a?b=1&c=2\n");
  fs::remove(out);
  EXPECT_EQ(OsOpenWithProgram(dir + "/none.pdf", true), kOsFileNotFound);
  EXPECT_FALSE(fs::exists(out));
  // A name that starts with "-" reaches the program as an absolute path.
  std::ofstream(dir + "/-help") << "x";
  const std::string old = fs::current_path();
  fs::current_path(dir);
  ASSERT_EQ(OsOpenWithProgram("-help", true), kOsOk);
  fs::current_path(old);
  EXPECT_EQ(ReadAll(out), fs::canonical(dir).string() + "/-help\n");
}

// Without waiting, the call returns once the opener started; an opener that fails, at once
// or later, is told to the failure hook with its exit status, one that succeeds is not.
std::mutex g_failedMutex;
std::vector<std::pair<std::string, int>> g_failed;
std::vector<std::string> g_said;
void NoteFailure(const std::string &target, int code, const std::string &said) {
  std::lock_guard<std::mutex> lock(g_failedMutex);
  g_failed.emplace_back(target, code);
  g_said.push_back(said);
}
std::vector<std::string> Said() {
  std::lock_guard<std::mutex> lock(g_failedMutex);
  return g_said;
}
std::vector<std::pair<std::string, int>> Failed() {
  std::lock_guard<std::mutex> lock(g_failedMutex);
  return g_failed;
}

TEST_F(OsEnvTest, OpenWithoutWaitingTellsAFailingOpenerLater) {
  fs::create_directories(dir + "/bin");
  const std::string script = dir + "/bin/xdg-open";
  // The opener's own tools (touch, sleep) stay at hand.
  env.Set("PATH", (dir + "/bin:/usr/bin:/bin").c_str());
  env.Set("VX_DONE", (dir + "/done").c_str());
  const OsOpenFailedFn kept = OsOpenFailedHook.load();
  OsOpenFailedHook = NoteFailure;
  const struct {
    const char *body;
    int told;  // the status told to the hook, 0: nothing told
    const char *said = "";  // the last line of its error output told with it
  } cases[] = {{"exit 3", 3},
               {"exit 4", 4},
               {"exit 0", 0},
               {"sleep 0.3; exit 0", 0},
               {"sleep 0.3; exit 3", 3},
               {"kill -9 $$", -1},
               // What xdg-open says when the text editor it found wants a terminal there is none of.
               {"echo 'first line' >&2; echo '/usr/bin/xdg-open: 811: x-terminal-emulator: not found' >&2; exit 4", 4,
                "/usr/bin/xdg-open: 811: x-terminal-emulator: not found"},
               {"printf 'xdg-open: no method available\\n\\n' >&2; exit 3", 3, "xdg-open: no method available"},
               // A viewer that stays writes on: the opener's end is told at once, the viewer left alone.
               {"(sleep 1; echo later >&2) & echo 'it failed' >&2; exit 4", 4, "it failed"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    g_failed.clear();
    g_said.clear();
    fs::remove(dir + "/done");
    fs::remove(dir + "/go");
    std::ofstream(dir + "/doc.zzq") << "x";
    // The opener waits until the test lets it go: the call cannot have waited for its end.
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\nwhile [ ! -e '" << dir << "/go' ]; do sleep 0.05; done\n"
                                           << "touch \"$VX_DONE\"\n" << c.body << "\n";
    chmod(script.c_str(), 0755);
    EXPECT_EQ(OsOpenWithProgram(dir + "/doc.zzq"), kOsOk);
    EXPECT_TRUE(Failed().empty());
    std::ofstream(dir + "/go") << "";
    for (int i = 0; i < 500 && !fs::exists(dir + "/done"); ++i) usleep(10000);
    // Give the watcher the opener's end; a success is never told.
    for (int i = 0; i < (c.told == 0 ? 100 : 500) && Failed().empty(); ++i) usleep(10000);
    const auto failed = Failed();
    if (c.told == 0) {
      EXPECT_TRUE(failed.empty());
    } else {
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_EQ(failed[0].first, fs::canonical(dir + "/doc.zzq").string());
      EXPECT_EQ(failed[0].second, c.told);
      EXPECT_EQ(Said(), std::vector<std::string>{c.said});
    }
  }
  OsOpenFailedHook = kept;
}

// With a settle time an opener that fails at once is answered as no program for the type
// (and told nowhere else); one that opens stays on its own.
TEST_F(OsEnvTest, OpenWithASettleTimeAnswersAnOpenerThatFailsAtOnce) {
  fs::create_directories(dir + "/bin");
  const std::string script = dir + "/bin/xdg-open";
  env.Set("PATH", (dir + "/bin").c_str());
  std::ofstream(dir + "/doc.zzq") << "x";
  const OsOpenFailedFn kept = OsOpenFailedHook.load();
  OsOpenFailedHook = NoteFailure;
  g_failed.clear();
  const struct {
    const char *body;
    int32_t result;
  } cases[] = {{"exit 3", kOsNoAssociation}, {"exit 4", kOsNoAssociation}, {"exit 0", kOsOk}};
  for (const auto &c : cases) {
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\n" << c.body << "\n";
    chmod(script.c_str(), 0755);
    int code = -1;
    EXPECT_EQ(OsOpenWithProgram(dir + "/doc.zzq", false, &code, 1500), c.result) << c.body;
  }
  usleep(100000);
  EXPECT_TRUE(Failed().empty());
  OsOpenFailedHook = kept;
}

TEST_F(OsEnvTest, StartProgramReportsAMissingProgram) {
  env.Set("PATH", dir.c_str());
  EXPECT_EQ(OsStartProgram("vx-no-such-program", {"a"}), kOsFileNotFound);
  EXPECT_EQ(OsOpenWithProgram(dir, true), kOsFileNotFound);  // no xdg-open on PATH
}

TEST_F(OsEnvTest, StartProgramWithoutWaitingRunsOnItsOwn) {
  const std::string out = InstallFakeOpener();
  ASSERT_EQ(OsStartProgram("xdg-open", {"one", "two words"}), kOsOk);
  for (int i = 0; i < 200 && ReadAll(out).find("words") == std::string::npos; ++i)
    usleep(10000);
  EXPECT_EQ(ReadAll(out), "one\ntwo words\n");
}

// With the hook set nothing starts: the hook gets the resolved target and gives the answer.
TEST_F(OsEnvTest, OpenHookTakesTheResolvedTargetInsteadOfXdgOpen) {
  static std::vector<std::string> seen;
  seen.clear();
  const OsOpenFn kept = OsOpenHook;
  OsOpenHook = [](const std::string &target) -> int32_t {
    seen.push_back(target);
    return 7;
  };
  env.Set("PATH", dir.c_str());  // no xdg-open: a start would fail with kOsFileNotFound
  std::ofstream(dir + "/Manual.pdf") << "%PDF";
  EXPECT_EQ(OsOpenWithProgram(dir + "/MANUAL.PDF"), 7);           // found whatever its case
  EXPECT_EQ(OsOpenWithProgram("https://example.org/a b"), 7);     // a link as it is
  EXPECT_EQ(OsOpenWithProgram(dir + "/none.pdf"), kOsFileNotFound);  // missing: not handed on
  OsOpenHook = kept;
  EXPECT_EQ(seen, (std::vector<std::string>{fs::canonical(dir + "/Manual.pdf").string(), "https://example.org/a b"}));
}
}  // namespace
