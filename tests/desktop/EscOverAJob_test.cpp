// Esc typed while a job of a program run is counting, on a real desktop: the run stops, and the
// next line typed on before the Esc stays in the input line (it is not run and not lost).
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";

// A table of one numeric field K N(8) holding 1..count, large enough that an index build keeps
// its counter up a while.
void WriteNumberedTable(const fs::path &file, int count) {
  std::string b(65, '\0');
  b[0] = 0x03;
  b[1] = 124, b[2] = 6, b[3] = 15;
  const auto le = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(4, static_cast<uint32_t>(count), 4);
  le(8, 65, 2);
  le(10, 9, 2);
  b[32] = 'K';
  b[43] = 'N';
  b[48] = 8;
  b[64] = 0x0D;
  b.reserve(b.size() + static_cast<size_t>(count) * 9 + 1);
  for (int i = 1; i <= count; ++i) {
    const std::string k = std::to_string(i);
    b += ' ' + std::string(8 - k.size(), ' ') + k;
  }
  b += '\x1A';
  std::ofstream(file, std::ios::binary) << b;
}

class EscOverAJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.Ok());
    fs::create_directories(s_.Work());
    WriteNumberedTable(s_.Work() / "BIG.DBF", 800000);
    // Endless, only a stop ends them: UP builds the index again and again (a counter is up
    // nearly all the time; the index is deleted first, or a fast build's second round would ask
    // whether to replace it, and that question would take the keys); AFTER builds it once, then
    // goes on with no counter.
    Session::WriteLines(s_.Work() / "UP.PRF", {"FILE BIG", ":L", "FDEL BIGI.*", "INDEX K,BIGI", "JMP L"});
    Session::WriteLines(s_.Work() / "AFTER.PRF", {"FILE BIG", "INDEX K,BIGJ", "DEFINE N,I,,,0", ":L", "INC N", "JMP L"});
    Session::WriteLines(s_.Work() / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    ASSERT_TRUE(s_.StartPastTheFonts());
    ASSERT_TRUE(s_.OpenCommandWindow());
    s_.WatchFocus();
  }
  void TearDown() override {
    // No window that went with the X focus let it fall: no key typed meanwhile was lost.
    if (s_.Running()) EXPECT_EQ(s_.FocusFalls(), std::vector<std::string>{});
    EXPECT_EQ(s_.Stop(), 0) << s_.Log();
  }

  // A window of the program other than the main and the command window: the job's counter.
  bool CounterUp() {
    static const std::regex main("^Vendrix [0-9.]+$");
    for (const std::string &t : s_.Titles())
      if (t.find(kCommandWindow) == std::string::npos && !std::regex_search(t, main)) return true;
    return false;
  }
  Session s_;
};

// The next line typed on at 30 and 150 ms a key, then Esc, while the job's counter is up and
// after it went (the run still going on): the run stops; the line is still there and runs
// whole once the person finishes it with Enter.
TEST_F(EscOverAJob, TheRunStopsAndTheLineTypedOnStays) {
  std::vector<std::string> want = {"QUIT"};
  for (const char *program : {"UP.PRF", "AFTER.PRF"})
    for (int pace : {30, 150}) {
      SCOPED_TRACE(std::string(program) + " " + std::to_string(pace));
      std::error_code ec;
      fs::remove(s_.Work() / "MARK.TXT", ec);
      // Each round builds its index anew (no question whether to replace it).
      for (const auto &f : fs::directory_iterator(s_.Work()))
        if (f.path().stem().string().rfind("BIGI", 0) == 0 || f.path().stem().string().rfind("BIGJ", 0) == 0)
          fs::remove(f.path(), ec);
      s_.Line(std::string("CALL ") + program, 60);
      ASSERT_TRUE(Session::WaitFor([&] { return CounterUp(); }, desktop::kWindowMs)) << "no counter came up";
      if (std::string(program) == "AFTER.PRF")
        ASSERT_TRUE(Session::WaitFor([&] { return !CounterUp(); }, desktop::kStateMs)) << "the counter stayed";
      s_.Type("? 5*5", pace);
      s_.Keys({"Escape"}, pace);
      // Finished after the stop: the whole line runs, then the marker.
      s_.Line("+1", pace);
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
      want.insert(want.begin() + 1, {"CALL MARK.PRF", "? 5*5+1", std::string("CALL ") + program});
    }
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  EXPECT_EQ(s_.History(), want);
}

// Esc typed right after the Enter that started the run, before anything of it is on the
// screen or while its counter comes up: the run stops, and the next line runs whole (the
// counter goes with the stop; keys the X server gave it before it went are the line's).
TEST_F(EscOverAJob, EscRightAfterEnterStopsTheRun) {
  for (int pace : {0, 30, 60, 150}) {
    SCOPED_TRACE(pace);
    std::error_code ec;
    fs::remove(s_.Work() / "MARK.TXT", ec);
    s_.Type("CALL UP.PRF", 60);
    s_.Keys({"Return", "Escape"}, pace);
    s_.Line("CALL MARK.PRF", pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
  }
}

// Enter typed while the job's counter is up, before the next line (meant for a box still to
// come, or for nothing): it goes nowhere. The line typed after it, then Esc, stays whole in the
// input line and the next Enter runs it (the Enter did not open the list of earlier lines).
TEST_F(EscOverAJob, EnterBeforeTheNextLineGoesNowhere) {
  std::vector<std::string> want = {"QUIT"};
  for (int pace : {60, 150, 250}) {
    SCOPED_TRACE(pace);
    std::error_code ec;
    fs::remove(s_.Work() / "MARK.TXT", ec);
    s_.Line("CALL UP.PRF", 60);
    ASSERT_TRUE(Session::WaitFor([&] { return CounterUp(); }, desktop::kWindowMs)) << "no counter came up";
    s_.Keys({"Return"}, pace);
    s_.Type("CALL MARK.PRF", pace);
    s_.Keys({"Escape", "Return"}, pace);
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
    ASSERT_FALSE(s_.ErrorShown());
    want.insert(want.begin() + 1, {"CALL MARK.PRF", "CALL UP.PRF"});
  }
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  EXPECT_EQ(s_.History(), want);
}

// Esc typed right after Enter while the program is busy (it reads neither key before the
// line has run, and the run is short enough to end before it reads the Esc): the Esc was
// meant for the run and came too late; the window at rest does not take it for QUIT, and the
// next line runs. An Esc typed once the run is over is QUIT.
TEST_F(EscOverAJob, EscReadOnlyAfterTheRunEndedIsNotQuit) {
  Session::WriteLines(s_.Work() / "MARK2.PRF", {"STRM MARK2.TXT,O", "OUTL 'marked'"});
  std::vector<std::string> want = {"QUIT"};
  for (const char *line : {"? 7*7", "CALL MARK.PRF"})
    for (int pace : {0, 60, 150}) {
      SCOPED_TRACE(std::string(line) + " " + std::to_string(pace));
      std::error_code ec;
      fs::remove(s_.Work() / "MARK2.TXT", ec);
      s_.Type(line, 60);
      s_.Pause();
      s_.Keys({"Return", "Escape"}, pace);
      s_.Resume();
      s_.Line("CALL MARK2.PRF", 60);
      ASSERT_TRUE(Session::WaitFor([&] { return fs::exists(s_.Work() / "MARK2.TXT") || s_.Windows(kCommandWindow).empty(); },
                                   desktop::kStateMs));
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "the Esc closed the command window";
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK2.TXT"));
      want.insert(want.begin() + 1, {"CALL MARK2.PRF", line});
    }
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  EXPECT_EQ(s_.History(), want);
}

// Esc typed right after the Enter of a job that ends by itself (one index build), and the next
// line typed on at once: the Esc stops the job or comes too late for it, never QUIT; the
// command window stays and the next line runs whole (not "MARK.PRF" in a window opened anew by
// the "C" typed on the start screen).
TEST_F(EscOverAJob, EscRightAfterEnterOfAJobThatEndsIsNeverQuit) {
  WriteNumberedTable(s_.Work() / "MID.DBF", 300000);
  Session::WriteLines(s_.Work() / "ONCE.PRF", {"FILE MID", "INDEX K,MIDI"});
  for (int pace : {60, 120, 250})
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::to_string(pace) + " ms, round " + std::to_string(round));
      std::error_code ec;
      fs::remove(s_.Work() / "MARK.TXT", ec);
      for (const auto &f : fs::directory_iterator(s_.Work()))
        if (f.path().stem().string().rfind("MIDI", 0) == 0) fs::remove(f.path(), ec);
      s_.Type("CALL ONCE.PRF", 30);
      s_.Keys({"Return"}, 0);
      s_.Keys({"Escape"}, pace);
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(Session::WaitFor(
          [&] { return fs::exists(s_.Work() / "MARK.TXT") || s_.Windows(kCommandWindow).empty() || s_.ErrorShown(); },
          desktop::kStateMs));
      ASSERT_FALSE(s_.ErrorShown()) << "the line did not run whole";
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "the Esc closed the command window";
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
      ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    }
}

// Esc pressed twice to stop a job, at a person's pace: the counter of an APPEND SDF from a
// long text, or a program's loop (no counter). The first Esc stops the job; the second comes
// while the stop is carried out or after it, before the person could see the window at rest:
// never QUIT. The command window stays and the line typed on runs in it (not in a window the
// start screen opened anew, nor on the start screen, whose Enter would end the program).
TEST_F(EscOverAJob, EscTwiceOverAJobLeavesTheWindowUp) {
  WriteNumberedTable(s_.Work() / "APP.DBF", 0);
  {
    std::ofstream text(s_.Work() / "MORE.TXT", std::ios::binary);
    for (int i = 1; i <= 600000; ++i) text << std::string(8 - std::to_string(i).size(), ' ') << i << "\r\n";
  }
  // Endless; RUNS.TXT tells that it is in its loop.
  Session::WriteLines(s_.Work() / "LOOP.PRF", {"STRM RUNS.TXT,O", "OUTL 'runs'", "DEFINE N,I,,,0", ":L", "INC N", "JMP L"});
  s_.Line("USE APP", 60);
  std::vector<std::string> want = {"QUIT"};
  for (const char *job : {"APPEND SDF FROM MORE.TXT", "CALL LOOP.PRF"})
    for (int pace : {0, 30, 60, 150, 250}) {
      SCOPED_TRACE(std::string(job) + " " + std::to_string(pace) + " ms");
      std::error_code ec;
      for (const char *f : {"MARK.TXT", "RUNS.TXT"}) fs::remove(s_.Work() / f, ec);
      s_.Line(job, 60);
      if (std::string(job).rfind("CALL", 0) == 0)
        ASSERT_TRUE(Session::WaitFor([&] { return fs::exists(s_.Work() / "RUNS.TXT"); }, desktop::kStateMs))
            << "the program did not run";
      else
        ASSERT_TRUE(Session::WaitFor([&] { return CounterUp(); }, desktop::kWindowMs)) << "no counter came up";
      s_.Keys({"Escape", "Escape"}, pace);
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(Session::WaitFor(
          [&] { return fs::exists(s_.Work() / "MARK.TXT") || s_.Windows(kCommandWindow).empty() || s_.ErrorShown(); },
          desktop::kStateMs));
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty()) << "the second Esc closed the command window";
      ASSERT_FALSE(s_.ErrorShown()) << "the line did not run whole";
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
      want.insert(want.begin() + 1, {"CALL MARK.PRF", job});
    }
  want.push_back("USE APP");
  // At rest, Esc is QUIT.
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  EXPECT_EQ(s_.History(), want);
}

// Esc that closes a box of a run (a notice, a question) stops nothing: once the run has ended,
// the next Esc at rest is QUIT at once, not taken for a second press of a stop. Twice over, in
// a command window opened anew.
TEST_F(EscOverAJob, EscThatAnsweredABoxOfTheRunIsNoStop) {
  Session::WriteLines(s_.Work() / "ASK.PRF",
                      {"DEFINE A,I,1041,,0", "REQ 'Go on?',0,A", "STRM ASKED.TXT,O", "OUTL 'asked'"});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::error_code ec;
    fs::remove(s_.Work() / "ASKED.TXT", ec);
    if (s_.Windows(kCommandWindow).empty()) ASSERT_TRUE(s_.OpenCommandWindow());
    s_.Line("CALL ASK.PRF", 60);
    ASSERT_TRUE(s_.WaitActive("^Notice"));
    s_.Keys({"Escape"});
    ASSERT_TRUE(s_.WaitFile(s_.Work() / "ASKED.TXT"));
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    s_.Keys({"Escape"});
    ASSERT_TRUE(s_.WaitGone(kCommandWindow)) << "the Esc at rest was taken for the box's";
    ASSERT_TRUE(s_.Running());
  }
}

// Esc typed on a listing right after its Enter, at a person's pace, or once its window is up
// and still being filled: the listing stops (or the command breaks, when the Esc comes before
// its window) quietly: the command window comes back with no error box, and the next line
// runs whole.
TEST_F(EscOverAJob, EscStopsAListingQuietly) {
  s_.Line("USE BIG", 60);
  std::vector<std::string> want = {"QUIT"};
  for (const char *line : {"LIST", "LIST K FOR K > 5"})
    for (int pace : {0, 60, 250, -1}) {
      SCOPED_TRACE(std::string(line) + " " + (pace < 0 ? "once its window is up" : std::to_string(pace) + " ms"));
      std::error_code ec;
      fs::remove(s_.Work() / "MARK.TXT", ec);
      s_.Type(line, 30);
      if (pace >= 0) {
        s_.Keys({"Return", "Escape"}, pace);
      } else {
        s_.Keys({"Return"});
        ASSERT_TRUE(Session::WaitFor([&] { return CounterUp(); }, desktop::kWindowMs)) << "no listing came up";
        s_.Keys({"Escape"});
      }
      ASSERT_TRUE(Session::WaitFor(
          [&] {
            return s_.ErrorShown() ||
                   (!CounterUp() && s_.ActiveTitle().find(kCommandWindow) != std::string::npos);
          },
          desktop::kStateMs))
          << "the command window did not come back";
      ASSERT_FALSE(s_.ErrorShown()) << "a box came after the stop";
      s_.Line("CALL MARK.PRF", 60);
      ASSERT_TRUE(s_.WaitFile(s_.Work() / "MARK.TXT"));
      ASSERT_FALSE(s_.ErrorShown());
      want.insert(want.begin() + 1, {"CALL MARK.PRF", line});
    }
  want.push_back("USE BIG");
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone(kCommandWindow));
  EXPECT_EQ(s_.History(), want);
}

// The person goes to another program while the job's counter (which has the keyboard) is up
// and types on there: the counter's end takes nothing from it, neither the keyboard nor the
// X focus, and nothing typed there reaches the program.
TEST_F(EscOverAJob, KeysTypedInAnotherProgramAsTheCounterEndsStayThere) {
  WriteNumberedTable(s_.Work() / "HUGE.DBF", 2000000);
  Session::WriteLines(s_.Work() / "ONCE.PRF", {"FILE HUGE", "INDEX K,HUGEI"});
  s_.Line("CALL ONCE.PRF", 60);
  const auto counterUp = [&] { return !s_.Windows("^Index records").empty(); };
  ASSERT_TRUE(Session::WaitFor(counterUp, desktop::kWindowMs)) << "no counter came up";
  ASSERT_TRUE(s_.WaitActive("^Index records"));
  desktop::OtherProgram other(s_.Display(), "Other");
  s_.WaitWindow("^Other$");
  s_.Click(other.Id(), 100, 100);
  ASSERT_TRUE(s_.WaitActive("^Other$"));
  ASSERT_TRUE(counterUp()) << "the job ended before the person went elsewhere";
  ASSERT_TRUE(Session::WaitFor([&] { return !counterUp(); }, desktop::kStateMs)) << "the counter stayed";
  for (int pace : {60, 150}) {
    const int before = other.Keys();
    s_.Type("12345", pace);
    EXPECT_TRUE(Session::WaitFor([&] { return other.Keys() == before + 5; }, desktop::kStateMs))
        << "the other program got " << other.Keys() - before << " of 5 keys";
  }
  EXPECT_EQ(s_.ActiveTitle(), "Other");
  EXPECT_TRUE(s_.KeyboardFree());
  // The other program goes with the X focus as the test ends: not a window of the program.
  EXPECT_EQ(s_.FocusFalls(), std::vector<std::string>{});
  s_.StopWatchingFocus();
}

// Alt+F4 right behind a line typed on while the job's counter is up (the keys go to the input
// line, and the command window has the keyboard): it closes the command window as the window
// manager's close does, at once: the run stops and the window goes. First the window manager's
// own close (once the program keeps the keyboard no more), then typed on at 30 ms a key. The
// close was taken as typing on and waited for the run's end: the endless run went on.
TEST_F(EscOverAJob, AltF4TypedOnBehindALineClosesTheCommandWindowAtOnce) {
  for (int pace : {-1, 30}) {
    SCOPED_TRACE(pace < 0 ? std::string("the window manager's close") : std::to_string(pace) + " ms a key");
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(s_.Work()))
      if (f.path().stem().string().rfind("BIGI", 0) == 0) fs::remove(f.path(), ec);
    s_.Line("CD " + s_.Work().string(), 60);
    const std::string command = s_.WaitWindow(kCommandWindow);
    s_.Line("CALL UP.PRF", 60);
    ASSERT_TRUE(Session::WaitFor([&] { return CounterUp(); }, desktop::kWindowMs)) << "no counter came up";
    if (pace < 0) {
      s_.Type("? 5*5", 60);
      ASSERT_TRUE(s_.WaitKeyboardFree());
      s_.Keys({"alt+F4"});
    } else {
      s_.Type("? 5*5", pace);
      s_.Keys({"alt+F4"}, pace);
    }
    // The run stopped and the command window went (its id, whatever the titles meanwhile).
    const auto closed = [&] {
      const std::vector<std::string> up = s_.Windows(".");
      return !CounterUp() && std::find(up.begin(), up.end(), command) == up.end();
    };
    if (!Session::WaitFor(closed)) {
      ADD_FAILURE() << "the command window stayed; counter up: " << CounterUp();
      s_.Keys({"Escape"});  // stops the run, so that the row ends at rest
      ASSERT_TRUE(Session::WaitFor(closed));
    }
    ASSERT_TRUE(s_.OpenCommandWindow());
  }
}

}  // namespace
