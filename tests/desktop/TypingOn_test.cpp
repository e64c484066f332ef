// Typing on after a box on a real desktop: the next line typed while a box that ends a command
// is up (the count of an APPEND, an error, a listing, the error of a command file) closes the
// box with its first character and runs whole, at a person's pace.
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";

// The command window of a later start (the fonts asked and answered), in the samples.
class TypingOn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.Ok());
    ASSERT_TRUE(s_.StartPastTheFonts());
    s_.CopySamples();
    Session::WriteLines(Samples() / "ERRF.HPR", {"USE NOSUCH", "? 11"});
    ASSERT_TRUE(s_.WaitActive("^Vendrix [0-9.]+$"));
    s_.Keys({"alt+c"});
    s_.WaitWindow(kCommandWindow);
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    s_.WatchFocus();
  }
  void TearDown() override { EXPECT_EQ(s_.Stop(), 0) << s_.Log(); }

  fs::path Samples() const { return s_.Work() / "samples"; }
  // Writes the marker program into folder: once it ran there, every line before it has run.
  void Marker(const fs::path &folder) {
    Session::WriteLines(folder / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    std::error_code ec;
    fs::remove(folder / "MARK.TXT", ec);
  }
  // Types the marker's line and waits until it ran in folder.
  void Marked(const fs::path &folder, int paceMs) {
    s_.Line("CALL MARK.PRF", paceMs);
    ASSERT_TRUE(s_.WaitFile(folder / "MARK.TXT"));
    EXPECT_TRUE(s_.Windows("^Error").empty());
  }
  void BoxesTypedOn(int pace, int round);
  // No box that went with the X focus let it fall to no window: nothing typed meanwhile
  // was lost.
  void NothingFell() { EXPECT_EQ(s_.FocusFalls(), std::vector<std::string>{}); }
  // The history the window wrote when it closed (Esc on the empty line).
  std::vector<std::string> CloseAndHistory() {
    NothingFell();
    s_.Keys({"Escape"});
    EXPECT_TRUE(s_.WaitGone(kCommandWindow));
    return s_.History();
  }
  Session s_;
};

// The issue's table, one row after the other in one window.
TEST_F(TypingOn, TheNextLineRunsWholeAfterEveryBox) {
  const int pace = 150;
  // The count of APPEND ("4 Records written"), the next line typed on at once.
  s_.Line("CD samples", pace);
  s_.Line("USE SITES", pace);
  s_.Line("APPEND CDF FROM SITES.CDF", pace);
  s_.Line("? 4*4", pace);
  Marker(Samples());
  Marked(Samples(), pace);
  EXPECT_EQ(Session::DbfRead(Samples(), "print(len(list(dbfread.DBF('SITES.DBF'))))"), "4\n");

  // A listing: the next line typed on at once.
  s_.Line("LIST", pace);
  s_.Line("? 6*6", pace);
  Marker(Samples());
  Marked(Samples(), pace);

  // An error box: the next line (which changes the folder) typed on at once.
  s_.Line("USE", pace);
  s_.Line("CD ..", pace);
  Marker(s_.Work());
  Marked(s_.Work(), pace);
  s_.Line("USE NOSUCH", pace);
  s_.Line("CD samples", pace);
  Marker(Samples());
  Marked(Samples(), pace);

  // The error of a command file: its box, Enter; the question, n; the command window's error
  // box, then the next line.
  s_.Line("DO ERRF", pace);
  s_.Keys({"Return"}, pace);
  s_.Type("n", pace);
  s_.Line("? 4*4", pace);
  Marker(Samples());
  Marked(Samples(), pace);

  const std::vector<std::string> want = {"QUIT",     "CALL MARK.PRF", "? 4*4",      "DO ERRF", "CALL MARK.PRF",
                                         "CD samples", "USE NOSUCH",  "CALL MARK.PRF", "CD ..", "USE",
                                         "CALL MARK.PRF", "? 6*6",    "LIST",       "CALL MARK.PRF", "? 4*4",
                                         "APPEND CDF FROM SITES.CDF", "USE SITES", "CD samples"};
  EXPECT_EQ(CloseAndHistory(), want);
}

// The same boxes at the fastest and the slowest pace of a person: the count of APPEND, a
// listing and an error box, the next line typed on at once.
TEST_F(TypingOn, TheNextLineRunsWholeAfterABoxAtEveryPace) {
  s_.Line("CD samples", 60);
  s_.Line("USE SITES", 60);
  for (int pace : {60, 250}) {
    SCOPED_TRACE(pace);
    s_.Line("APPEND CDF FROM SITES.CDF", pace);
    s_.Line("? 4*4", pace);
    s_.Line("LIST", pace);
    s_.Line("? 6*6", pace);
    s_.Line("USE NOSUCH", pace);
    s_.Line("USE SITES", pace);
    Marker(Samples());
    Marked(Samples(), pace);
  }
  EXPECT_EQ(Session::DbfRead(Samples(), "print(len(list(dbfread.DBF('SITES.DBF'))))"), "8\n");
  const std::vector<std::string> run = {"CALL MARK.PRF", "USE SITES", "USE NOSUCH", "? 6*6",
                                        "LIST",          "? 4*4",     "APPEND CDF FROM SITES.CDF"};
  std::vector<std::string> want = {"QUIT"};
  for (int i = 0; i < 2; ++i) want.insert(want.end(), run.begin(), run.end());
  want.insert(want.end(), {"USE SITES", "CD samples"});
  EXPECT_EQ(CloseAndHistory(), want);
}

// A long listing run by a line typed on behind the next line after a box: nothing is typed
// while it runs, so it has the keyboard and waits for its reader, and Enter closes it.
TEST_F(TypingOn, AListingTypedOnBehindABoxWaitsForItsReader) {
  std::vector<std::string> rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back(std::to_string(1000 + i) + ",\"Site " + std::to_string(i) + "\",\"Land\",45.5,4.5,\"Rock\"");
  Session::WriteLines(Samples() / "BIG.CDF", rows);
  s_.Line("CD samples", 60);
  s_.Line("USE SITES", 60);
  s_.Line("APPEND CDF FROM BIG.CDF", 60);
  s_.Line("? 4*4", 60);
  s_.Line("LIST", 60);
  ASSERT_TRUE(s_.WaitActive("^List — "));
  EXPECT_FALSE(s_.Windows("^List — ").empty());
  s_.Keys({"Return"});
  ASSERT_TRUE(s_.WaitGone("^List"));
  ASSERT_TRUE(s_.WaitActive(kCommandWindow));
  Marker(Samples());
  Marked(Samples(), 60);
  EXPECT_EQ(Session::DbfRead(Samples(), "print(len(list(dbfread.DBF('SITES.DBF'))))"), "5000\n");
  const std::vector<std::string> want = {"QUIT", "CALL MARK.PRF", "LIST", "? 4*4", "APPEND CDF FROM BIG.CDF",
                                         "USE SITES", "CD samples"};
  EXPECT_EQ(CloseAndHistory(), want);
}

// The program keeps the keyboard while the window manager settles the focus after a box that
// was closed by typing on, and gives it up again once the window manager is done; a click
// gives it up at once; and it never keeps it while it ends.
TEST_F(TypingOn, TheKeyboardIsFreeAgainAfterTheBox) {
  s_.Line("CD samples", 60);
  s_.Line("USE SITES", 60);
  s_.Line("APPEND CDF FROM SITES.CDF", 60);
  s_.Line("? 4*4", 60);
  Marker(Samples());
  Marked(Samples(), 60);
  EXPECT_TRUE(Session::WaitFor([&] { return s_.KeyboardFree(); }));
  // Typed on after an error box with a click right after: the click gives it up at once.
  s_.Line("USE NOSUCH", 60);
  s_.Type("? 5", 60);
  s_.Click(s_.WaitWindow(kCommandWindow), 200, 100);
  EXPECT_TRUE(Session::WaitFor([&] { return s_.KeyboardFree(); }));
  // Typed on again and ended at once, the keyboard maybe still kept: it is free once the
  // program is gone.
  s_.Keys({"Return"}, 60);
  s_.Line("USE NOSUCH", 60);
  s_.Type("? 6", 60);
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
  EXPECT_TRUE(s_.KeyboardFree());
}

// The walk of the program manual, a line every second and a half: after APPEND's count the
// program runs and writes its file.
TEST_F(TypingOn, TheProgramManualsWalkRunsTheProgramAfterTheCount) {
  for (const char *line : {"CD samples", "USE SITES", "APPEND CDF FROM SITES.CDF", "CALL NORTH.PRF"}) {
    s_.Line(line, 150);
    desktop::Nap(1500);  // the person's pause between lines: nothing is waited for
  }
  ASSERT_TRUE(s_.WaitFile(Samples() / "NORTH.TXT"));
  const std::string names = Session::DbfRead(
      Samples(), "import sys\nsys.stdout.buffer.write(open('NORTH.TXT','rb').read().decode('cp437')"
                 ".replace('\\r\\n','|').encode('utf-8'))");
  EXPECT_EQ(names, "Höhlenstein|Saint-Étienne|Jökulsá|");
  NothingFell();
}

// What the box says is read though the next line is typed on at once: the first key comes while
// the count of APPEND comes up, and its notice follows; a CALL of a program not there, then
// the next line. Each next line runs whole, and the memo keeps what each box said, above the
// command's OK or Error.
TEST_F(TypingOn, WhatTheBoxSaidStaysInTheMemo) {
  s_.Line("CD samples", 150);
  s_.Line("USE SITES", 150);
  BoxesTypedOn(150, 1);
  const std::vector<std::string> history = {"QUIT", "CALL MARK.PRF", "CALL NOSUCH.PRF", "? 6*7",
                                            "APPEND CDF FROM BADNUM.CSV", "USE SITES", "CD samples"};
  EXPECT_EQ(CloseAndHistory(), history);
}

// The same at the fastest and the slowest pace of a person.
TEST_F(TypingOn, WhatTheBoxSaidStaysInTheMemoAtEveryPace) {
  s_.Line("CD samples", 60);
  s_.Line("USE SITES", 60);
  std::vector<std::string> history = {"QUIT"};
  int round = 0;
  for (int pace : {60, 250}) {
    SCOPED_TRACE(pace);
    BoxesTypedOn(pace, ++round);
    if (HasFatalFailure()) return;
    history.insert(history.begin() + 1, {"CALL MARK.PRF", "CALL NOSUCH.PRF", "? 6*7", "APPEND CDF FROM BADNUM.CSV"});
  }
  history.insert(history.end(), {"USE SITES", "CD samples"});
  EXPECT_EQ(CloseAndHistory(), history);
}

// The field list left without a change by each way a person leaves it (Esc; Cancel after a
// letter typed and taken back; the frame's close): no box, the table as it was (its bytes, and
// dbfread reads its records and fields), and the next line runs.
TEST_F(TypingOn, AFieldListLeftUnchangedIsNoError) {
  s_.Line("CD samples", 60);
  s_.Line("USE SITES", 60);
  const std::string before = desktop::Slurp(Samples() / "SITES.DBF");
  const std::string read = "t = dbfread.DBF('SITES.DBF')\nprint(len(list(t)), t.field_names)";
  const std::string readBefore = Session::DbfRead(Samples(), read);
  const std::regex main("^Vendrix [0-9.]+$");
  const auto editor = [&] {
    for (const std::string &t : s_.Titles())
      if (t.find(kCommandWindow) == std::string::npos && !std::regex_search(t, main)) return t;
    return std::string();
  };
  std::vector<std::string> history = {"QUIT"};
  for (const char *way : {"Esc", "Cancel", "frame"}) {
    SCOPED_TRACE(way);
    s_.Line("MODIFY STRUCTURE", 60);
    std::string title;
    ASSERT_TRUE(Session::WaitFor([&] { return !(title = editor()).empty(); }, desktop::kWindowMs)) << "no field list";
    const std::string re = "^" + std::regex_replace(title, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "$";
    const std::string id = s_.WaitWindow(re);
    ASSERT_TRUE(s_.WaitActive(re));
    if (std::string(way) == "Esc") {
      s_.Keys({"Escape"}, 60);
    } else if (std::string(way) == "Cancel") {
      s_.Keys({"ctrl+End", "x", "BackSpace"}, 60);
      // Its Cancel: the second of the buttons below the text.
      const int w = s_.Width(id), h = s_.Height(id);
      const int bw = std::min(250, (w - 80) / 3);
      s_.Click(id, 20 + bw + 20 + bw / 2, h - 22 - 16 - 36 / 2);
    } else {
      s_.Keys({"alt+F4"}, 60);
    }
    ASSERT_TRUE(Session::WaitFor([&] { return editor().empty() || s_.ErrorShown(); }, desktop::kStateMs))
        << "the field list stayed";
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    EXPECT_FALSE(s_.ErrorShown()) << "a box came";
    Marker(Samples());
    Marked(Samples(), 60);
    EXPECT_EQ(desktop::Slurp(Samples() / "SITES.DBF"), before);
    history.insert(history.begin() + 1, {"CALL MARK.PRF", "MODIFY STRUCTURE"});
  }
  // The memo, copied as a person copies it: OK after each, never Error.
  const std::string window = s_.WaitWindow(kCommandWindow);
  s_.Click(window, 300, 200);
  s_.Keys({"ctrl+a", "ctrl+c"});
  std::string memo;
  std::vector<std::string> lines;
  EXPECT_TRUE(Session::WaitFor([&] {
    lines = desktop::LinesOf(memo = s_.ClipboardText(2000));
    return std::count(lines.begin(), lines.end(), "MODIFY STRUCTURE") == 3;
  })) << memo;
  for (auto l = std::find(lines.begin(), lines.end(), "MODIFY STRUCTURE"); l != lines.end();
       l = std::find(l + 1, lines.end(), "MODIFY STRUCTURE"))
    EXPECT_TRUE(l + 1 != lines.end() && l[1] == "OK") << memo;
  s_.Click(window, 300, 65);  // back into the input line
  s_.Line("USE", 60);
  EXPECT_EQ(Session::DbfRead(Samples(), read), readBefore);
  history.insert(history.begin() + 1, "USE");
  history.insert(history.end(), {"USE SITES", "CD samples"});
  EXPECT_EQ(CloseAndHistory(), history);
}

// The lines after each box typed on at once (the count of APPEND and its notice, the error of a
// CALL), then the marker; the memo, copied as a person copies it, holds what the boxes said
// (round: how many times this ran in the window, this one included).
void TypingOn::BoxesTypedOn(int pace, int round) {
  Session::WriteLines(Samples() / "BADNUM.CSV", {"x01,\"Talca\",\"Chile\",-35.4,-71.6,\"Andes\""});
  s_.Line("APPEND CDF FROM BADNUM.CSV", pace);
  s_.Line("? 6*7", pace);
  s_.Line("CALL NOSUCH.PRF", pace);
  Marker(Samples());
  Marked(Samples(), pace);
  // The memo, copied as a person copies it (a click into it, Ctrl+A, Ctrl+C).
  const std::string window = s_.WaitWindow(kCommandWindow);
  s_.Click(window, 300, 200);
  s_.Keys({"ctrl+a", "ctrl+c"});
  std::string memo;
  const std::vector<std::string> want = {
      "APPEND CDF FROM BADNUM.CSV",
      "1 Records written:",
      "Values that could not be converted were left blank (line: fields): 1: LOC_ID",
      "OK",
      "? 6*7",
      "6*7 = 42",
      "OK",
      "CALL NOSUCH.PRF",
      "File not found or not usable : NOSUCH.PRF.",
      "Error",
      "CALL MARK.PRF",
  };
  std::vector<std::string> lines;
  EXPECT_TRUE(Session::WaitFor([&] {
    memo = s_.ClipboardText(2000);
    lines = desktop::LinesOf(memo);
    return std::count(lines.begin(), lines.end(), want.front()) == round &&
           std::count(lines.begin(), lines.end(), want.back()) == round;
  })) << memo;
  // This round's lines: from the last APPEND on.
  const auto last = std::find(lines.rbegin(), lines.rend(), want.front());
  ASSERT_NE(last, lines.rend()) << memo;
  const auto from = last.base() - 1;
  EXPECT_EQ(std::vector<std::string>(from, from + std::min<long>(want.size(), lines.end() - from)), want) << memo;
  s_.Click(window, 300, 65);  // back into the input line
}

}  // namespace
