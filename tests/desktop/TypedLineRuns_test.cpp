// The line typed into the command window runs, on a real desktop: Enter on the empty input line
// opens the list of earlier lines, and the line typed then goes into the input line and runs,
// whatever the history holds; Enter on the list runs nothing the person did not move to.
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kStartScreen = "^Vendrix [0-9.]+$";
constexpr const char *kCommandWindow = "CommandLine";

class TypedLineRuns : public ::testing::Test {
 protected:
  void TearDown() override {
    if (s_.Running()) EXPECT_EQ(s_.Stop(), 0) << s_.Log();
  }
  // The command window opened from the start screen by Alt+C with this history (newest first).
  void OpenWith(const std::vector<std::string> &history) {
    ASSERT_TRUE(s_.WaitActive(kStartScreen));
    fs::create_directories(s_.UserData());
    Session::WriteLines(s_.UserData() / "VENDRIX.HST", history);
    s_.Keys({"alt+c"});
    s_.WaitWindow(kCommandWindow);
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
  }
  // The marker program writes MARK.TXT in the working folder.
  void Marker() {
    Session::WriteLines(s_.Work() / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    std::error_code ec;
    fs::remove(s_.Work() / "MARK.TXT", ec);
  }
  // Esc on the empty line closes the window (QUIT); the history it wrote.
  std::vector<std::string> Close() {
    s_.Keys({"Escape"});
    EXPECT_TRUE(s_.WaitGone(kCommandWindow));
    return s_.History();
  }
  // The window closed by Esc: its history starts with these lines, newest first.
  void ExpectNewestLines(const std::vector<std::string> &want) {
    const std::vector<std::string> h = Close();
    ASSERT_GE(h.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(h[i], want[i]) << "line " << i;
  }
  Session s_;
};

struct HistoryRow {
  const char *name;
  std::vector<std::string> history;
};

// Enter on the empty line, then the marker's line typed at once at 60, 150 and 500 ms a key:
// the marker runs, and the history holds it as typed.
TEST_F(TypedLineRuns, TheLineTypedIntoTheOpenListRuns) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  const HistoryRow rows[] = {
      {"the typed line absent", {"? 2*21", "? N"}},
      {"an earlier line beginning alike", {"CALL MARKER.PRF", "CALL M.PRF", "? 2*21"}},
      {"the same line present", {"? 2*21", "CALL MARK.PRF", "? N"}},
      {"QUIT newest", {"QUIT", "? 2*21"}},
  };
  for (const HistoryRow &r : rows)
    for (int pace : {60, 150, 500}) {
      SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(pace) + " ms");
      OpenWith(r.history);
      if (HasFatalFailure()) return;
      Marker();
      s_.Keys({"Return"}, pace);
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the line typed did not run";
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty());
      ExpectNewestLines({"QUIT", "CALL MARK.PRF"});
      if (HasFatalFailure()) return;
      ASSERT_TRUE(s_.Running());
    }
}

// With QUIT the newest earlier line: a line, then Enter, Enter, Enter leaves the command window
// and Vendrix running (the second Enter closed the list and ran nothing; the third opened it
// again, which Esc closes).
TEST_F(TypedLineRuns, EnterEnterEnterAfterALineKeepsVendrixRunning) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  for (int pace : {60, 150, 500}) {
    SCOPED_TRACE(std::to_string(pace) + " ms");
    OpenWith({"QUIT", "? 2*21"});
    if (HasFatalFailure()) return;
    s_.Line("? 7*6", pace);
    s_.Keys({"Return", "Return", "Return"}, pace);
    s_.Keys({"Escape"}, pace);
    Marker();
    s_.Line("CALL MARK.PRF", pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the command window did not take the next line";
    ASSERT_TRUE(s_.Running());
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty());
    ExpectNewestLines({"QUIT", "CALL MARK.PRF", "? 7*6"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_.Running());
  }
}

// With QUIT the newest earlier line: Enter, Down, Up, Enter typed while a command runs (at rest
// they open the list, walk it and back, and run nothing) run no earlier line: the command window
// stays and takes the next line.
TEST_F(TypedLineRuns, KeysThatOnlyMoveTypedDuringACommandRunNoEarlierLine) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  OpenWith({"QUIT", "? 2*21"});
  if (HasFatalFailure()) return;
  // Runs until GO.TXT is there; RUNNING.TXT is there once it has begun.
  Session::WriteLines(s_.Work() / "WAIT.PRF",
                      {"STRM RUNNING.TXT,O", "OUTL 'running'", ":L", "CONX 'waiting'", "FILEX GO.TXT", "JNE L"});
  for (int pace : {60, 150}) {
    SCOPED_TRACE(std::to_string(pace) + " ms");
    std::error_code ec;
    fs::remove(s_.Work() / "GO.TXT", ec);
    fs::remove(s_.Work() / "RUNNING.TXT", ec);
    s_.Line("CALL WAIT.PRF", pace);
    // Made when the program opens it; its text comes only at the end of the run.
    ASSERT_TRUE(Session::WaitFor([&] { return fs::exists(s_.Work() / "RUNNING.TXT"); })) << "the command did not start";
    s_.Keys({"Return", "Down", "Up", "Return"}, pace);
    Session::WriteLines(s_.Work() / "GO.TXT", {"go"});
    Marker();
    s_.Line("CALL MARK.PRF", pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the command window did not take the next line";
    ASSERT_TRUE(s_.Running());
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
  }
  ExpectNewestLines({"QUIT", "CALL MARK.PRF", "CALL WAIT.PRF", "CALL MARK.PRF", "CALL WAIT.PRF", "QUIT"});
  if (HasFatalFailure()) return;
}

// Down on the closed input line recalls the newest line, the one typed last, also when QUIT was
// the newest line loaded: after the marker's line, Down (or Down, Up) and Enter run the marker
// again; QUIT never comes into the line, the window stays.
TEST_F(TypedLineRuns, DownOnTheClosedLineRecallsTheLineTypedLast) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  OpenWith({"QUIT", "? 2*21", "? 3*3"});
  if (HasFatalFailure()) return;
  Marker();
  s_.Line("CALL MARK.PRF", 60);
  ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the line typed did not run";
  for (const std::vector<std::string> &keys :
       {std::vector<std::string>{"Down"}, std::vector<std::string>{"Down", "Up"},
        std::vector<std::string>{"Down", "Down", "Up"}})
    for (int pace : {60, 250}) {
      SCOPED_TRACE(std::to_string(keys.size()) + " keys, " + std::to_string(pace) + " ms");
      Marker();
      std::vector<std::string> typed = keys;
      typed.push_back("Return");
      s_.Keys(typed, pace);
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the line typed last did not run";
      ASSERT_TRUE(s_.Running());
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    }
  ExpectNewestLines({"QUIT", "CALL MARK.PRF", "QUIT", "? 2*21"});
  if (HasFatalFailure()) return;
}

// With QUIT the newest earlier line, the list opens on it, its first line: Up, Home and Page Up
// leave the highlight there, and Enter then chose nothing: the list closes, QUIT does not run,
// the next line typed runs in the command window.
TEST_F(TypedLineRuns, EnterAfterAKeyThatStaysOnTheNewestLineRunsNothing) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  OpenWith({"QUIT", "? 2*21"});
  if (HasFatalFailure()) return;
  for (const char *key : {"Up", "Home", "Prior"})
    for (int pace : {60, 250}) {
      SCOPED_TRACE(std::string(key) + ", " + std::to_string(pace) + " ms");
      s_.Keys({"Return"}, pace);
      ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
      s_.Keys({key, "Return"}, pace);
      ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown; }));
      Marker();
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the command window did not take the next line";
      ASSERT_TRUE(s_.Running());
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    }
  ExpectNewestLines({"QUIT", "CALL MARK.PRF", "QUIT"});
  if (HasFatalFailure()) return;
}

// The pointer resting on the highlighted line (QUIT, the newest) when the list opens there and
// nudged by one pixel chose nothing: Enter closes the list and runs nothing. Moved onto the next
// line, it chose that line: Enter runs it.
TEST_F(TypedLineRuns, ThePointerNudgedOnTheHighlightedLineChoosesNothing) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  for (int pace : {60, 250}) {
    SCOPED_TRACE(std::to_string(pace) + " ms");
    OpenWith({"QUIT", "CALL MARK.PRF"});
    if (HasFatalFailure()) return;
    Marker();
    // Where the two lines of the list show.
    s_.Keys({"Return"});
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
    const Session::Popup list = s_.OpenPopup();
    s_.Keys({"Escape"});
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown; }));
    const int x = list.x + list.width / 2, first = list.y + list.height / 4, second = list.y + list.height * 3 / 4;
    s_.Pointer(x, first);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
    s_.Pointer(x + 1, first);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown; }));
    ASSERT_TRUE(s_.Running());
    // The window is still there (QUIT did not run) and takes Enter on its empty line: the list
    // opens again, under the resting pointer, and the pointer moved onto the second line, the
    // marker's, chooses it.
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    EXPECT_FALSE(fs::exists(s_.Work() / "MARK.TXT"));
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
    s_.Pointer(x, second);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the line the pointer moved to did not run";
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty());
    // Away from the list for the close.
    s_.Pointer(x, list.y + list.height + 200);
    ExpectNewestLines({"QUIT", "CALL MARK.PRF", "QUIT"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_.Running());
  }
}

// The wheel turned over the input line, down and back up (the person scrolls the output, the
// pointer resting on the line), leaves the line typed there: Enter runs it, not an earlier line
// (QUIT, the newest, would close the window); on the empty line it puts no earlier line there.
TEST_F(TypedLineRuns, TheWheelOverTheInputLineLeavesTheTypedLine) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  for (int pace : {60, 250}) {
    SCOPED_TRACE(std::to_string(pace) + " ms");
    OpenWith({"QUIT", "? 2*21"});
    if (HasFatalFailure()) return;
    Marker();
    const std::vector<std::string> w = s_.Windows(kCommandWindow);
    ASSERT_FALSE(w.empty());
    // The input line: left 25, top 55 of the window's client area.
    const int x = 200, y = 65;
    s_.Type("CALL MARK.PRF", pace);
    s_.Wheel(w[0], x, y, false);
    s_.Wheel(w[0], x, y, true);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the line typed did not run";
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    // On the empty line: the wheel, then Enter opens the list (runs nothing), Esc closes it.
    s_.Wheel(w[0], x, y, false);
    s_.Wheel(w[0], x, y, true);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; })) << "a line ran";
    s_.Pointer(x, 1100);
    s_.Keys({"Escape"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown; }));
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    ExpectNewestLines({"QUIT", "CALL MARK.PRF", "QUIT"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_.Running());
  }
}

// The pointer resting near the foot of the highlighted line (QUIT, the newest) when the list
// opens, jolted a few pixels onto the next line and back: the highlight is on QUIT again, as the
// list opened, and nothing on the screen tells this list from the one just opened. Enter then
// chose nothing: the list closes, QUIT does not run, the window stays.
TEST_F(TypedLineRuns, ThePointerJoltedOffTheHighlightedLineAndBackChoosesNothing) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  for (int pace : {60, 250}) {
    SCOPED_TRACE(std::to_string(pace) + " ms");
    OpenWith({"QUIT", "CALL MARK.PRF"});
    if (HasFatalFailure()) return;
    Marker();
    s_.Keys({"Return"});
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
    const Session::Popup list = s_.OpenPopup();
    s_.Keys({"Escape"});
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown; }));
    // The two lines meet in the middle of the list.
    const int x = list.x + list.width / 2, first = list.y + list.height / 2 - 3, second = list.y + list.height / 2 + 3;
    s_.Pointer(x, first);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
    s_.Pointer(x, second);
    s_.Pointer(x, first);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return !s_.OpenPopup().shown || s_.Windows(kCommandWindow).empty(); }));
    ASSERT_TRUE(s_.Running());
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    EXPECT_FALSE(fs::exists(s_.Work() / "MARK.TXT"));
    s_.Pointer(x, list.y + list.height + 200);
    ExpectNewestLines({"QUIT"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_.Running());
  }
}

// Esc held down a moment too long (the X server repeats it) acts once: it empties a typed line
// (Ctrl+Z gives it back), closes the open list or the error box; the command window and Vendrix
// stay. Its repeats were a QUIT of the window and then the start screen's Quit.
TEST_F(TypedLineRuns, AnEscHeldDownActsOnceAndVendrixKeepsRunning) {
  ASSERT_TRUE(s_.Ok());
  ASSERT_TRUE(s_.StartPastTheFonts());
  enum Over { kTypedLine, kRecalledLine, kOpenList, kErrorBox };
  const struct {
    const char *name;
    Over over;
  } rows[] = {{"a typed line", kTypedLine}, {"a recalled line", kRecalledLine}, {"the open list", kOpenList},
              {"the error box", kErrorBox}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    OpenWith({"QUIT", "? 2*21"});
    if (HasFatalFailure()) return;
    switch (r.over) {
      case kTypedLine: s_.Type("? 'never run'", 60); break;
      case kRecalledLine: s_.Keys({"Down", "Down"}, 150); break;
      case kOpenList:
        s_.Keys({"Return"});
        ASSERT_TRUE(Session::WaitFor([&] { return s_.OpenPopup().shown; }));
        break;
      case kErrorBox:
        s_.Line("USE NOSUCHTB", 60);
        ASSERT_TRUE(s_.WaitActive("^Error"));
        break;
    }
    s_.HoldKey("Escape", 1500);
    if (r.over == kErrorBox) ASSERT_TRUE(s_.WaitGone("^Error"));
    ASSERT_TRUE(s_.Running()) << "Vendrix ended";
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    EXPECT_FALSE(s_.OpenPopup().shown);
    // Undo gives a typed line back, and it runs; the command window takes the next line.
    if (r.over == kTypedLine) s_.Keys({"ctrl+z", "Return"});
    Marker();
    s_.Line("CALL MARK.PRF", 60);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT")) << "the command window did not take the next line";
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "QUIT ran";
    std::vector<std::string> want{"QUIT", "CALL MARK.PRF"};
    if (r.over == kTypedLine) want.push_back("? 'never run'");
    ExpectNewestLines(want);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_.Running());
  }
}

}  // namespace
