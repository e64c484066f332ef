// Vendrix started as a program in a child process of a test: the test program runs again
// with a filter for the one test, program arguments and its own environment (gtest takes its
// flags away, the rest reaches the application); the child shows the start screen as the
// program does and presses Interpreter, which loads and runs the program of the second argument.
#pragma once
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "commands/HAMain2.h"
#include "commands/win/HAMain2.h"
#include "commands/win/HDPrg.h"
#include "commands/win/VDXIDE.h"
#include "support/HSstr1.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"

extern char **environ;

namespace startchild {

// Runs args in folder with this environment, the given variables replaced (an empty value
// removes one); stdout and stderr go to out. The exit code, -1 when it did not end normally.
inline int Spawn(const std::string &folder, const std::vector<std::pair<std::string, std::string>> &vars,
                 std::vector<std::string> args, std::string &out) {
  std::vector<std::string> envText;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced =
        std::any_of(vars.begin(), vars.end(), [&](const auto &v) { return entry.rfind(v.first + "=", 0) == 0; });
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

// The child's side: the start screen with the hooks the program sets for the interpreter;
// the destructor closes what is open and takes the hooks away.
class StartedVendrix {
 public:
  StartedVendrix() {
    InstallWindowHooks();
    MsgBoxHook = [](const std::string &, const std::string &, int, intptr_t) -> int { return kIdOk; };
    CreateIdeWindowHook = CreateIdeWindow;
    InstallProgramWindowHooks();
    screen = new TVX2Base(nullptr);
    screen->show();
    QApplication::processEvents();
  }
  ~StartedVendrix() {
    if (ide) {
      wintest::DriveWindow editor(ide);
      EXPECT_TRUE(editor.CloseByFrame());
      QApplication::processEvents();
    }
    if (screen) screen->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveProgramWindowHooks();
    CreateIdeWindowHook = nullptr;
    RemoveWindowHooks();
  }
  // Presses Interpreter and waits until the run of the pending program says OK; false (with
  // a failure) when it does not. ide then holds the interpreter window.
  bool RunPendingProgram() {
    wintest::DriveWindow start(screen);
    if (!start.Click("BT_IDE")) {
      ADD_FAILURE() << "Interpreter cannot be pressed";
      return false;
    }
    if (!wintest::WaitUntil([&] {
          for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *i = qobject_cast<TVDXIDE *>(w); i && i->isVisible()) ide = i;
          return !ide.isNull();
        })) {
      ADD_FAILURE() << "no interpreter window";
      return false;
    }
    if (!wintest::WaitUntil([&] { return ide->MemOut->toPlainText().contains(QStringLiteral("OK.")); }, wintest::kStateMs)) {
      ADD_FAILURE() << "the run did not end with OK: " << Output();
      return false;
    }
    return true;
  }
  std::string Output() const { return ide ? ide->MemOut->toPlainText().toStdString() : std::string(); }

  QPointer<TVX2Base> screen;
  QPointer<TVDXIDE> ide;
};

}  // namespace startchild
