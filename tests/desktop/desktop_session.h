// The programs on a real desktop, used as a person uses them: a program starts as ./run.sh
// starts it (scripts/start_program.sh, a fresh home folder) on an X server of its own (Xvfb)
// with a window manager (openbox); keys and clicks go through the X server (xdotool, XTest) at
// a person's pace; windows are waited for by their appearance; results are read from what the
// program leaves behind (its history file, written files, tables through dbfread). Every
// failure keeps a screenshot of the screen (its path is printed).
//
// Environment: VX_DESKTOP_DISPLAY, the first X display number to try (default 140; a taken
// one is skipped); VX_DESKTOP_TRACE=1 prints every step with its time.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/vx_deadlines.h"

extern char **environ;

namespace desktop {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

using vxtest::kStateMs;
using vxtest::kWindowMs;

inline void Nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline void Trace(const std::string &what) {
  static const bool on = std::getenv("VX_DESKTOP_TRACE") != nullptr;
  static const auto t0 = std::chrono::steady_clock::now();
  if (!on) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  std::cerr << "[desktop " << ms << " ms] " << what << "\n";
}

// The environment of this process with vars replaced (an empty value removes one).
inline std::vector<std::string> EnvWith(const Env &vars) {
  std::vector<std::string> out;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto &v : vars) replaced = replaced || entry.rfind(v.first + "=", 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto &[name, value] : vars)
    if (!value.empty()) out.push_back(name + "=" + value);
  return out;
}

// Starts args (argv[0] a path) with the environment vars; stdout and stderr go to log (or
// nowhere); fd keep stays open in the child. The process id, or -1.
inline pid_t Launch(std::vector<std::string> args, const Env &vars, const std::string &log, int keep = -1) {
  std::vector<std::string> envText = EnvWith(vars);
  std::vector<char *> argv, envp;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto &e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = log.empty() ? std::string("/dev/null") : log;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  (void)keep;
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs args to their end; out gets stdout and stderr. The exit code, -1 when it did not end
// normally.
inline int Run(const std::vector<std::string> &args, const Env &vars, std::string *out = nullptr) {
  char name[] = "/tmp/vxdeskoutXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  close(fd);
  const pid_t pid = Launch(args, vars, name);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (out) {
    std::ifstream in(name, std::ios::binary);
    *out = std::string(std::istreambuf_iterator<char>(in), {});
  }
  unlink(name);
  return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Installed(const std::string &tool) {
  return Run({"/bin/sh", "-c", "command -v " + tool + " >/dev/null"}, {}) == 0;
}

inline std::string Slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a text file, line ends (CR LF or LF) taken off.
inline std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

class Session;

// Whether another program could take the keyboard of the X display (null: $DISPLAY) now: no
// program holds it.
inline bool KeyboardFreeOn(const char *display) {
  xcb_connection_t *c = xcb_connect(display, nullptr);
  bool free = false;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t *r = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (free) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  }
  xcb_disconnect(c);
  return free;
}

// Keeps a screenshot of the desktop of the session running when an assertion fails.
class ShotOnFailure : public ::testing::EmptyTestEventListener {
 public:
  static Session *&Current() {
    static Session *s = nullptr;
    return s;
  }
  static void Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShotOnFailure);
  }
  // The test's name, taken when it starts: asking gtest for it while it reports a result
  // would wait for a lock gtest holds then.
  void OnTestStart(const ::testing::TestInfo &t) override {
    Name() = std::string(t.test_suite_name()) + "." + t.name();
  }
  static std::string &Name() {
    static std::string name = "desktop";
    return name;
  }
  void OnTestPartResult(const ::testing::TestPartResult &r) override;
};

// A client of the display with a connection of its own; Listen hands every event it gets to a
// handler on a thread of its own until StopListening (which an owner calls before the state the
// handler uses goes).
class XClient {
 public:
  explicit XClient(const std::string &display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) ADD_FAILURE() << "no X connection to " << display;
  }
  ~XClient() {
    StopListening();
    xcb_disconnect(c_);
  }
  XClient(const XClient &) = delete;
  XClient &operator=(const XClient &) = delete;
  bool Ok() const { return !xcb_connection_has_error(c_); }

 protected:
  void Listen(std::function<void(xcb_generic_event_t *)> handler) {
    thread_ = std::thread([this, handler = std::move(handler)] {
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      while (!stop_ && !xcb_connection_has_error(c_)) {
        poll(&p, 1, 50);
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c_)) {
          handler(ev);
          std::free(ev);
        }
      }
    });
  }
  void StopListening() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  xcb_connection_t *const c_;

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Counts the windows that went off the screen (unmapped) from its start on: a window that came
// and went faster than any look at the screen also counts.
class GoneCount : XClient {
 public:
  explicit GoneCount(const std::string &display) : XClient(display) {
    if (!Ok()) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c_);
    Listen([this](xcb_generic_event_t *ev) {
      if ((ev->response_type & 0x7f) == XCB_UNMAP_NOTIFY) ++gone_;
    });
  }
  ~GoneCount() { StopListening(); }
  int Gone() const { return gone_; }

 private:
  std::atomic<int> gone_{0};
};

// Watches the X focus from a connection of its own, as long as it lives: every window a
// client shows on the display (and every one shown already). A window that has the focus and
// goes lets it fall to no window; a key typed in that moment is lost. A program that keeps
// the keyboard (a grab on a window that stays) while its window goes loses nothing: the X
// server tells that focus change "while grabbed". Falls() lists the windows whose focus fell
// in the normal way as they went.
class FocusWatch : XClient {
 public:
  explicit FocusWatch(const std::string &display) : XClient(display) {
    if (!Ok()) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &rootMask);
    // The windows shown already: the children of the root window and those the window
    // manager framed.
    for (xcb_window_t top : Children(root)) {
      Select(top);
      for (xcb_window_t inner : Children(top)) Select(inner);
    }
    xcb_flush(c_);
    Listen([this](xcb_generic_event_t *ev) { Event(ev); });
  }
  ~FocusWatch() { StopListening(); }

  std::vector<std::string> Falls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return falls_;
  }

 private:
  std::vector<xcb_window_t> Children(xcb_window_t w) {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (r) {
      const xcb_window_t *k = xcb_query_tree_children(r);
      out.assign(k, k + xcb_query_tree_children_length(r));
    }
    std::free(r);
    return out;
  }
  std::string Title(xcb_window_t w) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string title = r ? std::string(static_cast<const char *>(xcb_get_property_value(r)),
                                        xcb_get_property_value_length(r))
                          : std::string();
    std::free(r);
    return title;
  }
  void Select(xcb_window_t w) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
  }
  void Event(xcb_generic_event_t *ev) {
    const uint8_t t = ev->response_type & 0x7f;
    if (t == XCB_CREATE_NOTIFY) {
      Select(reinterpret_cast<xcb_create_notify_event_t *>(ev)->window);
      xcb_flush(c_);
    } else if (t == XCB_UNMAP_NOTIFY) {
      gone_.push_back(reinterpret_cast<xcb_unmap_notify_event_t *>(ev)->window);
    } else if (t == XCB_MAP_NOTIFY) {
      const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(ev)->window;
      gone_.erase(std::remove(gone_.begin(), gone_.end(), w), gone_.end());
    } else if (t == XCB_FOCUS_OUT) {
      const auto *f = reinterpret_cast<xcb_focus_out_event_t *>(ev);
      if (f->mode == XCB_NOTIFY_MODE_NORMAL && f->detail != XCB_NOTIFY_DETAIL_POINTER &&
          std::find(gone_.begin(), gone_.end(), f->event) != gone_.end()) {
        std::lock_guard<std::mutex> lock(mutex_);
        falls_.push_back("\"" + Title(f->event) + "\" lost the X focus as it went");
      }
    }
  }

  std::vector<xcb_window_t> gone_;  // the listening thread's own
  std::mutex mutex_;
  std::vector<std::string> falls_;
};

// Another program on the display: a plain window of a connection of its own, titled title,
// that counts the keys it is given, as long as it lives.
class OtherProgram : XClient {
 public:
  OtherProgram(const std::string &display, const std::string &title) : XClient(display) {
    if (!Ok()) return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 900, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    const char cls[] = "other\0Other";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
    Listen([this](xcb_generic_event_t *ev) {
      if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) ++keys_;
    });
  }
  ~OtherProgram() { StopListening(); }

  std::string Id() const { return std::to_string(window_); }
  int Keys() const { return keys_; }

 private:
  xcb_window_t window_ = XCB_NONE;
  std::atomic<int> keys_{0};
};

// One desktop: an X server and a window manager, a fresh home folder, at most one program.
class Session {
 public:
  explicit Session(int width = 1600, int height = 1200) {
    ShotOnFailure::Install();
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop", "import"})
      if (!Installed(tool)) ADD_FAILURE() << tool << " is not installed (scripts/setup.sh test installs it)";
    const char *tmp = std::getenv("TMPDIR");
    std::string tmpl = (fs::path(tmp && *tmp ? tmp : "/tmp") / "vxdeskXXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      ADD_FAILURE() << "no scratch folder";
      return;
    }
    dir_ = tmpl;
    home_ = dir_ / "home";
    fs::create_directories(home_);
    fs::create_directories(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    StartX(width, height);
    ShotOnFailure::Current() = this;
  }

  ~Session() {
    if (program_ > 0) Stop();
    for (pid_t p : {openbox_, xserver_})
      if (p > 0) {
        kill(p, SIGCONT);  // a window manager a row stopped ends too
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
    if (ShotOnFailure::Current() == this) ShotOnFailure::Current() = nullptr;
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir_, ec);
    else std::cerr << "desktop session kept in " << dir_ << "\n";
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  std::string Display() const { return ":" + std::to_string(display_); }
  bool Ok() const { return xserver_ > 0 && openbox_ > 0; }
  fs::path Home() const { return home_; }
  fs::path UserData() const { return home_ / ".config" / "Vendrix"; }
  // The working folder the programs start in.
  fs::path Work() const { return home_ / "Documents" / "Vendrix"; }

  // ---- the program

  // Starts a program of this build as ./run.sh starts it; files of args are the caller's.
  void Start(const std::string &program = "vendrix", const std::vector<std::string> &args = {}) {
    std::vector<std::string> argv{std::string(VX_SOURCE_DIR) + "/scripts/start_program.sh",
                                  std::string(VX_BIN_DIR) + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    program_ = Launch(argv, ProgramEnv(), (dir_ / "program.log").string());
    if (program_ <= 0) ADD_FAILURE() << "cannot start " << program;
  }
  bool Running() {
    if (program_ <= 0) return false;
    int status = 0;
    if (waitpid(program_, &status, WNOHANG) == program_) {
      program_ = -1;
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // Ends the program as the desktop does (SIGTERM); its exit code, -1 when it had to be killed.
  int Stop(int ms = kStateMs) {
    if (program_ <= 0) return exit_;
    kill(program_, SIGTERM);
    kill(program_, SIGCONT);  // a paused one ends too
    for (int waited = 0; waited < ms && Running(); waited += 50) Nap(50);
    if (Running()) {
      ADD_FAILURE() << "the program did not end on SIGTERM";
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
      program_ = -1;
      exit_ = -1;
    }
    return exit_;
  }
  // The program reads nothing until Resume, as while it is busy: keys typed meanwhile wait
  // for it in the X server.
  void Pause() {
    if (program_ > 0) kill(program_, SIGSTOP);
  }
  void Resume() {
    if (program_ > 0) kill(program_, SIGCONT);
  }
  // The window manager handles nothing until ResumeWindowManager, as a busy one: windows
  // shown meanwhile are not put on the screen, and the focus stays where it is.
  // Stopped while it holds the X server to itself (as it takes on a window), it would stop every
  // client with it, the test too: it is let go on and stopped again until the server answers.
  void PauseWindowManager() {
    if (openbox_ <= 0) return;
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    for (int tries = 0; tries < 50; ++tries) {
      kill(openbox_, SIGSTOP);
      if (xcb_connection_has_error(c) || ServerAnswers(c)) break;
      kill(openbox_, SIGCONT);
      if (tries == 49) ADD_FAILURE() << "the window manager kept the X server to itself";
    }
    xcb_disconnect(c);
  }
  void ResumeWindowManager() {
    if (openbox_ > 0) kill(openbox_, SIGCONT);
  }
  // Waits until no program holds the keyboard.
  bool WaitKeyboardFree(int ms = kStateMs) {
    Trace("wait until the keyboard is free");
    if (WaitFor([&] { return KeyboardFree(); }, ms)) return true;
    ADD_FAILURE() << "the keyboard stayed held";
    return false;
  }
  // Waits until the program has ended by itself; its exit code.
  int WaitEnded(int ms = kStateMs) {
    for (int waited = 0; waited < ms && Running(); waited += 50) Nap(50);
    if (Running()) ADD_FAILURE() << "the program did not end";
    return exit_;
  }
  std::string Log() const { return Slurp(dir_ / "program.log"); }

  // ---- windows

  // Visible windows whose title matches the pattern (an ECMAScript regular expression). The
  // titles are matched here, as the window manager shows them (UTF-8, also a window that
  // has only the program's name), not by xdotool's --name.
  std::vector<std::string> Windows(const std::string &title) {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--class", "."}, XEnv(), &out);
    const std::regex re(title);
    std::vector<std::string> ids;
    for (const std::string &l : LinesOf(out))
      if (!l.empty() && l.find_first_not_of("0123456789") == std::string::npos && std::regex_search(TitleOf(l), re))
        ids.push_back(l);
    return ids;
  }
  std::string TitleOf(const std::string &id) {
    std::string out;
    Run({"xdotool", "getwindowname", id}, XEnv(), &out);
    const std::vector<std::string> l = LinesOf(out);
    return l.empty() ? std::string() : l[0];
  }
  // The titles of the visible windows of the program.
  std::vector<std::string> Titles() {
    std::vector<std::string> t;
    for (const std::string &id : Windows("."))
      if (std::string n = TitleOf(id); !n.empty() && n != "Openbox") t.push_back(n);
    return t;
  }
  // The window that has the keyboard (its id), none while no window has it.
  std::string ActiveId() {
    std::string out;
    Run({"xdotool", "getactivewindow"}, XEnv(), &out);
    const std::vector<std::string> l = LinesOf(out);
    return l.empty() ? std::string() : l[0];
  }
  // The height and width of the window's own pixels (inside the frame); 0 when it is gone.
  int Height(const std::string &id) { return Geometry(id, "HEIGHT="); }
  int Width(const std::string &id) { return Geometry(id, "WIDTH="); }
  // Where the window's own pixels begin on the screen (below its title bar).
  int Y(const std::string &id) { return Geometry(id, "Y="); }
  // The window moved by the window manager, its frame's corner to x, y of the screen.
  void MoveWindow(const std::string &id, int x, int y) {
    Trace("move " + id + " to " + std::to_string(x) + ", " + std::to_string(y));
    Run({"xdotool", "windowmove", id, std::to_string(x), std::to_string(y)}, XEnv());
  }
  int Geometry(const std::string &id, const std::string &field) {
    std::string out;
    Run({"xdotool", "getwindowgeometry", "--shell", id}, XEnv(), &out);
    for (const std::string &l : LinesOf(out))
      if (l.rfind(field, 0) == 0) return std::atoi(l.c_str() + field.size());
    return 0;
  }
  std::string ActiveTitle() {
    std::string out;
    Run({"xdotool", "getactivewindow", "getwindowname"}, XEnv(), &out);
    const std::vector<std::string> l = LinesOf(out);
    return l.empty() ? std::string() : l[0];
  }

  // Waits until cond holds, polling; false (no failure added) when ms pass first. The time is
  // the clock's: each look (an xdotool run) takes long on a loaded machine.
  static bool WaitFor(const std::function<bool()> &cond, int ms = kStateMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (cond()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      Nap(50);
    }
  }
  // A first start of Vendrix: the font dialog answered by Enter; true once it went.
  bool StartPastTheFonts() {
    Start();
    WaitWindow("Fonts and sizes");
    if (!WaitActive("Fonts and sizes")) return false;
    Keys({"Return"});
    return WaitGone("Fonts and sizes");
  }
  // From Vendrix's start screen, the command window opened by Alt+C; true once it is active.
  bool OpenCommandWindow() {
    if (!WaitActive("^Vendrix [0-9.]+$")) return false;
    Keys({"alt+c"});
    WaitWindow("CommandLine");
    return WaitActive("CommandLine");
  }
  // Waits for a visible window with a matching title; its id, or "" with a failure.
  std::string WaitWindow(const std::string &title, int ms = kWindowMs) {
    Trace("wait for window " + title);
    std::string id;
    if (!WaitFor(
            [&] {
              const std::vector<std::string> ids = Windows(title);
              if (!ids.empty()) id = ids.back();
              return !id.empty() || !Running();
            },
            ms) ||
        id.empty())
      ADD_FAILURE() << "no window \"" << title << "\" came up; windows: " << Joined(Titles());
    return id;
  }
  // Waits until the active window's title matches.
  bool WaitActive(const std::string &title, int ms = kWindowMs) {
    Trace("wait until active: " + title);
    const std::regex re(title);
    if (WaitFor([&] { return std::regex_search(ActiveTitle(), re); }, ms)) return true;
    ADD_FAILURE() << "the window \"" << title << "\" never had the keyboard; active: " << ActiveTitle();
    return false;
  }
  bool WaitGone(const std::string &title, int ms = kStateMs) {
    Trace("wait until gone: " + title);
    if (WaitFor([&] { return Windows(title).empty(); }, ms)) return true;
    ADD_FAILURE() << "the window \"" << title << "\" stayed";
    return false;
  }

  // ---- input through the X server, to the window that has the keyboard

  // Types text, a key every paceMs.
  void Type(const std::string &text, int paceMs) {
    KeysForLetters(text);
    Trace("type \"" + text + "\" at " + std::to_string(paceMs) + " ms");
    Run({"xdotool", "type", "--delay", std::to_string(paceMs), "--", text}, XEnv());
  }
  // Letters the keyboard has no key for (ú, ñ, Ł ...) get a spare key before they are typed, as
  // a person's layout has a key for each letter typed. Left to xdotool, it maps a key for the
  // letter, presses it and takes the map back at once: a program that reads the map a moment
  // late (a loaded machine) finds no letter on the key.
  void KeysForLetters(const std::string &text) {
    std::vector<xcb_keysym_t> want;
    for (size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      const int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      char32_t cp = len == 1 ? b : b & (0x7F >> len);
      for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      i += static_cast<size_t>(len);
      if (cp < 0xA0) continue;
      const xcb_keysym_t sym = cp < 0x100 ? cp : 0x01000000u | cp;  // Latin-1 letters keep their old symbols
      if (std::find(want.begin(), want.end(), sym) == want.end()) want.push_back(sym);
    }
    if (want.empty()) return;
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return;  // xdotool maps the letters itself
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    if (map) {
      const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
      const int per = map->keysyms_per_keycode;
      std::vector<bool> spare(count, true);
      for (int i = 0; i < count * per; ++i)
        if (syms[i]) spare[static_cast<size_t>(i / per)] = false;
      int next = count - 1;  // spare keys taken from the top, where no keyboard has keys
      for (xcb_keysym_t sym : want) {
        if (std::find(syms, syms + count * per, sym) != syms + count * per) continue;
        while (next >= 0 && !spare[static_cast<size_t>(next)]) --next;
        if (next < 0) break;
        std::vector<xcb_keysym_t> row(static_cast<size_t>(per), 0);
        row[0] = sym;
        if (per > 1) row[1] = sym;
        xcb_change_keyboard_mapping(c, 1, static_cast<xcb_keycode_t>(first + next), static_cast<uint8_t>(per), row.data());
        spare[static_cast<size_t>(next)] = false;
        Trace("a key for the symbol " + std::to_string(sym));
      }
      free(map);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // in place when answered
    xcb_disconnect(c);
  }
  // Presses keys (xdotool names: Return, Escape, Tab, alt+c, space ...), one every paceMs.
  void Keys(const std::vector<std::string> &keys, int paceMs = 60) {
    std::vector<std::string> args{"xdotool", "key", "--delay", std::to_string(paceMs)};
    args.insert(args.end(), keys.begin(), keys.end());
    Trace("keys " + Joined(keys));
    Run(args, XEnv());
  }
  // Holds a key down for ms, as a person's finger rests on it: the X server repeats its press
  // after its repeat delay.
  void HoldKey(const std::string &key, int ms) {
    Trace("hold " + key + " for " + std::to_string(ms) + " ms");
    Run({"xdotool", "keydown", key, "sleep", std::to_string(ms / 1000.0), "keyup", key}, XEnv());
  }
  // Keys (X key symbols, no modifiers) sent to the window itself in one go, not through the
  // keyboard: they come at once and carry one time, as keys typed within one millisecond do.
  // (xdotool's --window sends through the keyboard when the window has the focus.)
  void SendKeys(const std::string &window, const std::vector<uint32_t> &keysyms) {
    Trace("keys sent to " + window);
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      ADD_FAILURE() << "no X connection";
      xcb_disconnect(c);
      return;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    const xcb_keysym_t *syms = map ? xcb_get_keyboard_mapping_keysyms(map) : nullptr;
    const int per = map ? map->keysyms_per_keycode : 0;
    const auto target = static_cast<xcb_window_t>(std::stoul(window));
    for (uint32_t sym : keysyms) {
      xcb_keycode_t code = 0;
      for (int i = 0; i < count * per && !code; ++i)
        if (syms[i] == sym) code = static_cast<xcb_keycode_t>(first + i / per);
      if (!code) {
        ADD_FAILURE() << "no key for the symbol " << sym;
        break;
      }
      for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = code;
        e.time = XCB_CURRENT_TIME;
        e.root = root;
        e.event = target;
        e.child = XCB_NONE;
        e.same_screen = 1;
        xcb_send_event(c, 0, target, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&e));
      }
    }
    free(map);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // sent when answered
    xcb_disconnect(c);
  }
  // The X server's time now (a property changed on a window of the test's own, as any X
  // client learns it); 0 when there is no connection.
  uint32_t ServerTime() {
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    uint32_t time = 0;
    if (!xcb_connection_has_error(c)) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      const xcb_window_t w = xcb_generate_id(c);
      const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_create_window(c, 0, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                        XCB_CW_EVENT_MASK, &mask);
      xcb_change_property(c, XCB_PROP_MODE_APPEND, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
      xcb_flush(c);
      while (xcb_generic_event_t *ev = xcb_wait_for_event(c)) {
        const bool changed = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (changed) time = reinterpret_cast<xcb_property_notify_event_t *>(ev)->time;
        free(ev);
        if (changed) break;
      }
    }
    xcb_disconnect(c);
    return time;
  }
  // The close the window manager asks the window for (WM_DELETE_WINDOW), with the time of the
  // press that asked for it, sent as the window manager sends it: late, when it is busy.
  void AskToClose(const std::string &window, uint32_t time) {
    Trace("close asked of " + window + " at " + std::to_string(time));
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      ADD_FAILURE() << "no X connection";
      xcb_disconnect(c);
      return;
    }
    auto atom = [c](const char *name) {
      xcb_intern_atom_reply_t *r =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
      const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
      free(r);
      return a;
    };
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = static_cast<xcb_window_t>(std::stoul(window));
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("WM_DELETE_WINDOW");
    e.data.data32[1] = time;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // sent when answered
    xcb_disconnect(c);
  }
  // A line typed and Enter, at the pace.
  void Line(const std::string &text, int paceMs) {
    Type(text, paceMs);
    Keys({"Return"}, paceMs);
  }
  // A left click at x, y of the window (its own pixels, inside the frame).
  void Click(const std::string &window, int x, int y) {
    Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}, XEnv());
  }
  // The wheel turned by one notch at x, y of the window (its own pixels): up (away from the
  // person) or down.
  void Wheel(const std::string &window, int x, int y, bool up) {
    Trace(std::string("wheel ") + (up ? "up" : "down") + " at " + std::to_string(x) + ", " + std::to_string(y));
    Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", up ? "4" : "5"},
        XEnv());
  }
  // A left double click at x, y of the window.
  void DoubleClick(const std::string &window, int x, int y) {
    Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "--repeat", "2",
         "--delay", "80", "1"},
        XEnv());
  }
  // The pointer moved to x, y of the screen, no button pressed.
  void Pointer(int x, int y) {
    Trace("pointer to " + std::to_string(x) + ", " + std::to_string(y));
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, XEnv());
  }

  // The list or menu of the program that is open: a shown window the window manager does not
  // manage (override-redirect), larger than a point; its place on the screen. shown is false
  // when none is open.
  struct Popup {
    bool shown = false;
    int x = 0, y = 0, width = 0, height = 0;
  };
  Popup OpenPopup() const {
    Popup found;
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    if (!xcb_connection_has_error(c)) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
      const int n = tree ? xcb_query_tree_children_length(tree) : 0;
      const xcb_window_t *kids = tree ? xcb_query_tree_children(tree) : nullptr;
      for (int i = 0; i < n && !found.shown; ++i) {
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        const std::string cls = p ? std::string(static_cast<const char *>(xcb_get_property_value(p)),
                                                static_cast<size_t>(xcb_get_property_value_length(p)))
                                  : std::string();
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect && g->width > 1 &&
            g->height > 1 && cls.rfind("vendrix", 0) == 0)
          found = {true, g->x, g->y, g->width, g->height};
        free(a);
        free(g);
        free(p);
      }
      free(tree);
    }
    xcb_disconnect(c);
    return found;
  }

  // From now on the X focus is watched (FocusWatch): FocusFalls() lists the windows that let
  // it fall as they went.
  void WatchFocus() { watch_ = std::make_unique<FocusWatch>(Display()); }
  void StopWatchingFocus() { watch_.reset(); }
  // The windows that went from now on (GoneCount): Gone() counts them.
  void CountGoing() { gone_ = std::make_unique<GoneCount>(Display()); }
  int Gone() const { return gone_ ? gone_->Gone() : 0; }
  std::vector<std::string> FocusFalls() { return watch_ ? watch_->Falls() : std::vector<std::string>{}; }

  // Whether the X server answers a request within a moment (none while another client holds it).
  static bool ServerAnswers(xcb_connection_t *c) {
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(c);
    xcb_flush(c);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
      void *reply = nullptr;
      xcb_generic_error_t *error = nullptr;
      if (xcb_poll_for_reply(c, asked.sequence, &reply, &error)) {
        std::free(reply);
        std::free(error);
        return true;
      }
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&fd, 1, 20);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // Whether another program could take the keyboard now (no program holds it).
  bool KeyboardFree() const { return KeyboardFreeOn(Display().c_str()); }

  // ---- what the program leaves behind

  // The text on the clipboard (UTF-8), as another program pastes it; empty when none came.
  std::string ClipboardText(int ms = kStateMs) const {
    xcb_connection_t *c = xcb_connect(Display().c_str(), nullptr);
    std::string text;
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return text;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const auto atom = [c](const char *name) {
      xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
      const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
      std::free(r);
      return a;
    };
    const xcb_atom_t clipboard = atom("CLIPBOARD"), utf8 = atom("UTF8_STRING"), into = atom("VX_PASTED");
    xcb_convert_selection(c, w, clipboard, utf8, into, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
      while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
        if ((ev->response_type & 0x7F) == XCB_SELECTION_NOTIFY) answered = true;
        std::free(ev);
      }
      if (!answered) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 20);
      }
    }
    if (answered) {
      xcb_get_property_reply_t *p =
          xcb_get_property_reply(c, xcb_get_property(c, 1, w, into, XCB_ATOM_ANY, 0, 1 << 20), nullptr);
      if (p) text.assign(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
      std::free(p);
    }
    xcb_destroy_window(c, w);
    xcb_disconnect(c);
    return text;
  }

  // The command window's history (written when the window closes), newest first.
  std::vector<std::string> History() const { return LinesOf(Slurp(UserData() / "VENDRIX.HST")); }
  // Waits for a file to exist with content (a program writing it has closed it).
  bool WaitFile(const fs::path &p, int ms = kStateMs) {
    Trace("wait for file " + p.filename().string());
    if (WaitFor([&] { return fs::exists(p) && fs::file_size(p) > 0 && !ErrorShown(); }, ms) && fs::exists(p))
      return true;
    ADD_FAILURE() << "no file " << p << "; windows: " << Joined(Titles());
    return false;
  }
  // An error box of the program is up.
  bool ErrorShown() { return !Windows("^Error").empty(); }
  // dbfread's view of a table: the script's output (the module is imported as dbfread).
  static std::string DbfRead(const fs::path &folder, const std::string &script) {
    std::string out;
    Run({"/bin/sh", "-c", "cd \"$1\" && exec /usr/bin/python3 -c \"$2\"", "sh", folder.string(),
         "import dbfread\n" + script},
        {}, &out);
    return out;
  }
  // Copies the samples of this build into the working folder, as getting started shows.
  void CopySamples() {
    fs::create_directories(Work());
    std::error_code ec;
    fs::copy(fs::path(VX_BIN_DIR) / "samples", Work() / "samples", fs::copy_options::recursive, ec);
    if (ec) ADD_FAILURE() << "cannot copy the samples: " << ec.message();
  }
  // Writes a file in CR LF lines.
  static void WriteLines(const fs::path &p, const std::vector<std::string> &lines) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    for (const std::string &l : lines) out << l << "\r\n";
  }

  // A screenshot of the whole desktop; its path.
  std::string Shot(const std::string &name) {
    const char *tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "desktop-shots";
    fs::create_directories(folder);
    std::string base = name;
    for (char &c : base)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    const fs::path file = folder / (base + "-" + std::to_string(++shots_) + ".png");
    Run({"import", "-window", "root", file.string()}, XEnv());
    return file.string();
  }

 private:
  static std::string Joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &x : v) s += (s.empty() ? "" : " | ") + x;
    return s.empty() ? "(none)" : s;
  }
  Env XEnv() const { return {{"DISPLAY", Display()}, {"XAUTHORITY", ""}}; }
  Env ProgramEnv() const {
    return {{"DISPLAY", Display()},       {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", home_.string()},     {"XDG_CONFIG_HOME", ""},
            {"XDG_DATA_HOME", ""},        {"XDG_CACHE_HOME", ""},
            {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
            {"XAUTHORITY", ""},           {"WAYLAND_DISPLAY", ""},
            {"SESSION_MANAGER", ""}};
  }

  // An X server on the first free display from the base on, and the window manager on it.
  void StartX(int width, int height) {
    const char *base = std::getenv("VX_DESKTOP_DISPLAY");
    int n = base && *base ? std::atoi(base) : 140;
    for (int tries = 0; tries < 60 && xserver_ <= 0; ++tries, ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      int fds[2];
      if (pipe(fds) != 0) break;
      // The server writes its display number to the pipe once it takes connections.
      const pid_t pid = Launch({"Xvfb", ":" + std::to_string(n), "-screen", "0",
                                std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                "-displayfd", std::to_string(fds[1])},
                               {}, (dir_ / "xvfb.log").string(), fds[1]);
      close(fds[1]);
      std::string said;
      pollfd p{fds[0], POLLIN, 0};
      for (int waited = 0; pid > 0 && waited < kWindowMs; waited += 200) {
        if (poll(&p, 1, 200) > 0) {
          char buf[32];
          const ssize_t r = read(fds[0], buf, sizeof buf);
          if (r <= 0) break;  // the server ended: the display is taken
          said.append(buf, static_cast<size_t>(r));
          if (said.find('\n') != std::string::npos) break;
        }
      }
      close(fds[0]);
      if (said.find('\n') == std::string::npos) {
        if (pid > 0) {
          kill(pid, SIGTERM);
          waitpid(pid, nullptr, 0);
        }
        continue;
      }
      xserver_ = pid;
      display_ = n;
    }
    if (xserver_ <= 0) {
      ADD_FAILURE() << "no X server could start";
      return;
    }
    int starts = 0;
    const auto startOpenbox = [&] {
      openbox_ = Launch({"openbox", "--sm-disable"}, {{"DISPLAY", Display()}, {"XAUTHORITY", ""}},
                        (dir_ / ("openbox" + std::to_string(++starts) + ".log")).string());
    };
    startOpenbox();
    // The window manager is up once it names its check window on the root window. On a loaded
    // machine it now and then fails to open the display just after the server said it was
    // ready: it is started again.
    if (!WaitFor(
            [&] {
              if (openbox_ > 0 && waitpid(openbox_, nullptr, WNOHANG) == openbox_) {
                openbox_ = -1;
                if (starts < 5) startOpenbox();
              }
              std::string out;
              Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, XEnv(), &out);
              return out.find("window id") != std::string::npos;
            },
            kWindowMs))
      ADD_FAILURE() << "openbox did not come up";
  }

  fs::path dir_, home_;
  int display_ = 0;
  pid_t xserver_ = -1, openbox_ = -1, program_ = -1;
  std::unique_ptr<FocusWatch> watch_;
  std::unique_ptr<GoneCount> gone_;
  int exit_ = -1;
  int shots_ = 0;
};

// Installed before the tests run.
inline const bool kShotsOnFailure = (ShotOnFailure::Install(), true);

inline void ShotOnFailure::OnTestPartResult(const ::testing::TestPartResult &r) {
  Session *s = Current();
  if (!r.failed() || !s || !s->Ok()) return;
  std::cerr << "screenshot of the failure: " << s->Shot(Name()) << "\n";
}

}  // namespace desktop
