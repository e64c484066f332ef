// The first command on a real desktop: the command window opened by a click on its button or
// by Alt+C takes the keyboard in its input line, at the first start (after OK on the font
// dialog) and at a later one, for keys typed while it opens and once it is up.
#include "desktop/desktop_session.h"

namespace {

using desktop::Session;

constexpr const char *kStartScreen = "^Vendrix [0-9.]+$";
constexpr const char *kCommandWindow = "CommandLine";

// The start screen's Command line button, in the screen's own pixels.
constexpr int kCommandButtonX = 670, kCommandButtonY = 305;

struct Row {
  const char *name;
  bool click;   // a click on the button, else Alt+C
  bool atOnce;  // typed while the window opens, else once it has the keyboard
  int paceMs;
  const char *line;
};

// Writes the marker program: once it ran, every line typed before it has run.
void WriteMarker(Session &s) {
  Session::WriteLines(s.Work() / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
  std::error_code ec;
  std::filesystem::remove(s.Work() / "MARK.TXT", ec);
}

// Opens the command window from the start screen as the row says, types the row's line and
// Enter, then the marker's line; closes the window with Esc on the empty line and checks the
// history it wrote.
void RunRow(Session &s, const Row &r) {
  SCOPED_TRACE(r.name);
  WriteMarker(s);
  const std::string start = s.WaitWindow(kStartScreen);
  ASSERT_TRUE(s.WaitActive(kStartScreen));
  if (r.click) s.Click(start, kCommandButtonX, kCommandButtonY);
  else s.Keys({"alt+c"});
  if (!r.atOnce) {
    s.WaitWindow(kCommandWindow);
    ASSERT_TRUE(s.WaitActive(kCommandWindow));
  }
  s.Line(r.line, r.paceMs);
  s.Line("CALL MARK.PRF", r.paceMs);
  ASSERT_TRUE(s.WaitFile(s.Work() / "MARK.TXT"));
  EXPECT_TRUE(s.Windows("^Error").empty()) << "an error box: the line did not arrive whole";
  s.Keys({"Escape"});  // the empty input line becomes QUIT, which closes the window
  ASSERT_TRUE(s.WaitGone(kCommandWindow));
  const std::vector<std::string> h = s.History();
  ASSERT_GE(h.size(), 3u);
  EXPECT_EQ(h[0], "QUIT");
  EXPECT_EQ(h[1], "CALL MARK.PRF");
  EXPECT_EQ(h[2], r.line);
}

TEST(FirstCommand, TheInputLineHasTheKeyboardAtTheFirstStartAndLater) {
  Session s;
  ASSERT_TRUE(s.Ok());
  s.Start();
  // The first start asks for the fonts: Enter is OK.
  s.WaitWindow("Fonts and sizes");
  ASSERT_TRUE(s.WaitActive("Fonts and sizes"));
  s.Keys({"Return"});
  ASSERT_TRUE(s.WaitGone("Fonts and sizes"));
  const Row first[] = {{"first start, Alt+C, typed while it opens, 120 ms", false, true, 120, "? 1+2"},
                       {"first start, click, once up, 60 ms", true, false, 60, "? 2+3"},
                       {"first start, click, typed while it opens, 250 ms", true, true, 250, "? 3+4"}};
  for (const Row &r : first) RunRow(s, r);
  EXPECT_EQ(s.Stop(), 0) << s.Log();

  // A later start: no font dialog.
  s.Start();
  const Row later[] = {{"later start, Alt+C, once up, 60 ms", false, false, 60, "? 4+5"},
                       {"later start, click, typed while it opens, 120 ms", true, true, 120, "? 5+6"},
                       {"later start, Alt+C, typed while it opens, 250 ms", false, true, 250, "? 6+7"}};
  for (const Row &r : later) RunRow(s, r);
  EXPECT_TRUE(s.Windows("Fonts and sizes").empty());
  EXPECT_EQ(s.Stop(), 0) << s.Log();
}

// The first start, up to its font box, with the marker program written.
void UpToTheFontBox(Session &s) {
  s.Start();
  s.WaitWindow("Fonts and sizes");
  ASSERT_TRUE(s.WaitActive("Fonts and sizes"));
  WriteMarker(s);
}

// The command window comes up and takes the line "? 1+2" (typed here unless typed already),
// then the marker's, and closes on Esc with both in its history.
void TheCommandWindowTakesTheLine(Session &s, bool lineTyped) {
  s.WaitWindow(kCommandWindow);
  ASSERT_TRUE(s.WaitActive(kCommandWindow));
  if (!lineTyped) s.Line("? 1+2", 60);
  s.Line("CALL MARK.PRF", 60);
  ASSERT_TRUE(s.WaitFile(s.Work() / "MARK.TXT"));
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitGone(kCommandWindow));
  const std::vector<std::string> want = {"QUIT", "CALL MARK.PRF", "? 1+2"};
  EXPECT_EQ(s.History(), want);
  EXPECT_EQ(s.Stop(), 0) << s.Log();
}

// Alt+C typed at once with the key that closes the font box of the first start: the start
// screen comes up only after the box went, so no window of the program was up for the keys
// typed in between. The command window opens and takes the line typed on.
TEST(FirstCommand, AltCTypedWithTheKeyThatClosesTheFontBox) {
  struct KeyRow {
    const char *close;
    int paceMs;
  };
  for (const KeyRow &r : {KeyRow{"Return", 0}, KeyRow{"Escape", 0}, KeyRow{"Return", 10}, KeyRow{"Escape", 10},
                          KeyRow{"Escape", 0}, KeyRow{"Return", 30}}) {
    SCOPED_TRACE(std::string(r.close) + " " + std::to_string(r.paceMs) + " ms");
    Session s;
    ASSERT_TRUE(s.Ok());
    UpToTheFontBox(s);
    s.Keys({r.close, "alt+c"}, r.paceMs);
    TheCommandWindowTakesTheLine(s, false);
  }
}

// The window manager stops as the font box of the first start closes (busy, as under load):
// the start screen is not put on the screen until it goes on, past the moment the program keeps
// the keyboard for. Alt+C, and the line typed at once with it, wait for the start screen to be
// up and active; counted from when they were typed, they went to a start screen not yet active,
// where Alt+C matched nothing.
TEST(FirstCommand, AltCTypedWhileTheWindowManagerStopsAsTheFontBoxCloses) {
  struct StopRow {
    bool lineAtOnce;
    int paceMs;
  };
  for (const StopRow &r : {StopRow{false, 10}, StopRow{true, 30}}) {
    SCOPED_TRACE(std::string(r.lineAtOnce ? "line at once" : "line later") + " " + std::to_string(r.paceMs) + " ms");
    Session s;
    ASSERT_TRUE(s.Ok());
    UpToTheFontBox(s);
    s.PauseWindowManager();
    s.Keys({"Return", "alt+c"}, r.paceMs);
    if (r.lineAtOnce) s.Line("? 1+2", 60);
    // The window manager stays stopped past the program's hold of the keyboard, and a second
    // more, as a busy one may.
    const bool freed = s.WaitKeyboardFree();
    desktop::Nap(1000);
    s.ResumeWindowManager();
    ASSERT_TRUE(freed);
    TheCommandWindowTakesTheLine(s, r.lineAtOnce);
  }
}

// The first walk of the getting-started manual, typed without a click: the first start, Enter
// on the fonts, Alt+C, then its commands typed on at once, in lower case as the manual shows.
TEST(FirstCommand, TheGettingStartedWalkTypedWithoutAClick) {
  Session s;
  ASSERT_TRUE(s.Ok());
  s.Start();
  s.WaitWindow("Fonts and sizes");
  ASSERT_TRUE(s.WaitActive("Fonts and sizes"));
  s.Keys({"Return"}, 120);
  s.CopySamples();
  ASSERT_TRUE(s.WaitActive(kStartScreen));
  s.Keys({"alt+c"}, 120);
  for (const char *line : {"cd samples", "use sites", "append cdf from sites.cdf", "list name to north45.txt"})
    s.Line(line, 120);
  const std::filesystem::path out = s.Work() / "samples" / "NORTH45.TXT";
  ASSERT_TRUE(s.WaitFile(out));
  ASSERT_TRUE(s.WaitFor([&] { return desktop::Slurp(out).find("Saint-\xC9tienne") != std::string::npos; }));
  EXPECT_NE(desktop::Slurp(out).find("H\xF6hlenstein"), std::string::npos);  // Windows-1252
  EXPECT_TRUE(s.Windows("^Error").empty());
  s.Keys({"Return"}, 120);  // the count of the lines written
  ASSERT_TRUE(s.WaitActive(kCommandWindow));
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitGone(kCommandWindow));
  const std::vector<std::string> want = {"QUIT", "list name to north45.txt", "append cdf from sites.cdf", "use sites",
                                         "cd samples"};
  EXPECT_EQ(s.History(), want);
  EXPECT_EQ(s.Stop(), 0) << s.Log();
}

}  // namespace
