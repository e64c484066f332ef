// Helpers of the settings and start-up tests: whole files, environment variables that a
// test sets and puts back, and the test program run again as a child.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace starttest {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void Spit(const fs::path &p, const std::string &text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// Sets variables for one test; the destructor (or Restore) puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() { Restore(); }
  void Set(const std::string &name, const std::string &value) {
    const char *old = std::getenv(name.c_str());
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
    if (value.empty()) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
  void Restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second.first) setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else unsetenv(it->first.c_str());
    }
    saved_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// A fresh folder for one test with an empty configuration folder and a home holding
// Documents, made the user's XDG_CONFIG_HOME and HOME.
inline void MakeScratchHome(const fs::path &dir, ScopedEnv &env) {
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "home" / "Documents");
  env.Set("XDG_CONFIG_HOME", (dir / "config").string());
  env.Set("HOME", (dir / "home").string());
}

// Runs program with --gtest_filter=filter and the given variables added to (or
// replacing those of) this environment; stdout and stderr go to out. The exit code, -1
// when it could not run or did not end normally.
inline int RunChild(const std::string &program, const std::vector<std::pair<std::string, std::string>> &env,
                    const std::string &filter, const std::string &out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> envText;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto &kv : env) replaced = replaced || entry.rfind(kv.first + "=", 0) == 0;
    if (!replaced) envText.push_back(entry);
  }
  for (const auto &[k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char *> envp;
  for (auto &s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string f = "--gtest_filter=" + filter;
  char *argv[] = {const_cast<char *>(program.c_str()), f.data(), nullptr};
  pid_t pid = 0;
  const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace starttest
