// Letters typed on a real desktop into the command window: one the tables cannot hold (Ł) is
// not taken, a notice names it, and the line that runs is the line shown; one they can hold
// (ž) is taken. The line that ran is read from the history the window writes.
#include "desktop/desktop_session.h"

namespace {

using desktop::Session;

constexpr const char *kStartScreen = "^Vendrix [0-9.]+$";
constexpr const char *kCommandWindow = "CommandLine";

TEST(TypedCodePage, TheCommandLineRunsWhatItShows) {
  Session s;
  ASSERT_TRUE(s.Ok());
  ASSERT_TRUE(s.StartPastTheFonts());
  const struct Row {
    const char *typed;  // UTF-8, as the keyboard gives it
    const char *ran;    // the history's line, Windows-1252
    int paceMs;
  } rows[] = {{"? 'a\xC5\x81\x62'", "? 'ab'", 60},
              {"? '\xC5\x81\xC3\xB3\x64\xC5\xBA'", "? '\xF3\x64'", 150},
              {"? 'a\xC5\xBE\x62'", "? 'a\x9E\x62'", 150}};
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.typed) + ", " + std::to_string(r.paceMs) + " ms");
    ASSERT_TRUE(s.WaitActive(kStartScreen));
    s.Keys({"alt+c"});
    s.WaitWindow(kCommandWindow);
    ASSERT_TRUE(s.WaitActive(kCommandWindow));
    s.Line(r.typed, r.paceMs);
    ASSERT_TRUE(s.WaitActive(kCommandWindow));
    s.Keys({"Escape"});  // the line is empty again: Esc closes the window, which writes its history
    ASSERT_TRUE(s.WaitGone(kCommandWindow));
    const std::vector<std::string> h = s.History();
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h[0], "QUIT");
    EXPECT_EQ(h[1], r.ran);
    ASSERT_TRUE(s.Running());
  }
  EXPECT_EQ(s.Stop(), 0) << s.Log();
}

}  // namespace
