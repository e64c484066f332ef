// Enter and Esc in every dialog on a real desktop: Enter presses the button the dialog names
// (OK where it names none), Esc cancels; the keyboard is in the dialog from the start. The
// program dialogs run from small programs that write what they got into a file.
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";

// A program around one dialog statement: the first lines prepare it, the last writes the
// result; a cancel ends in the error handler, which writes "C".
std::vector<std::string> Program(const std::vector<std::string> &body, const std::string &result) {
  std::vector<std::string> lines{"STRM R.TXT,O"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), {"OUTL " + result, "EXIT", ":ONERROR", "OUTL 'C'", "EXIT"});
  return lines;
}

struct Row {
  const char *name;
  const char *program;               // the file, in the working folder
  const char *title;                 // the dialog's window title (a pattern)
  std::vector<std::string> keys;     // pressed once the dialog has the keyboard
  const char *want;                  // R.TXT's line
};

class DialogKeys : public ::testing::Test {
 protected:
  // A first start: the fonts answered by Enter, the command window opened by Alt+C.
  void Open() {
    ASSERT_TRUE(s_.Ok());
    ASSERT_TRUE(s_.StartPastTheFonts());
    ASSERT_TRUE(s_.OpenCommandWindow());
    s_.WatchFocus();
  }
  void TearDown() override {
    if (s_.Running()) {
      // No window that went with the X focus let it fall: no key typed meanwhile was lost.
      EXPECT_EQ(s_.FocusFalls(), std::vector<std::string>{});
      EXPECT_EQ(s_.Stop(), 0) << s_.Log();
    }
  }
  void Marker(const fs::path &folder) {
    Session::WriteLines(folder / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    std::error_code ec;
    fs::remove(folder / "MARK.TXT", ec);
  }
  // The marker's line, typed once the command window has the keyboard back: once it ran in
  // folder, every line before it has run.
  void Marked(const fs::path &folder) {
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    s_.Line("CALL MARK.PRF", 60);
    ASSERT_TRUE(s_.WaitFile(folder / "MARK.TXT"));
  }
  void RunRow(const Row &r, bool atOnce, int paceMs);
  Session s_;
};

// The small programs around the dialogs, in the working folder.
void WritePrograms(const fs::path &w) {
  Session::WriteLines(w / "DOL.PRF", Program({"DEFINE M,I", "MOV M,5", "OL.INI 3,'Order','Pick'",
                                               "OL.LBL 1,'Alpha',0", "OL.LBL 2,'Beta',0", "OL.LBL 3,'Gamma',0",
                                               "OL.EXE M"},
                                              "STR(M)"));
  Session::WriteLines(w / "DSD.PRF", Program({"DEFINE D,I", "MOV D,730000", "SELDATE D"}, "STR(D)"));
  Session::WriteLines(w / "DKB.PRF", Program({"DEFINE S,C", "MOV S,'abc'", "KBD 'Name',S"}, "S"));
  Session::WriteLines(w / "DXR.PRF", Program({"DEFINE A,I", "DEFINE TK,I", "XREQ 'Sure?',6,A,TK"}, "STR(A)"));
  Session::WriteLines(w / "DOP.PRF", Program({"DEFINE M,I", "MOV M,2", "OPT.INI 2,'Opts'", "OPT.LBL 1,'First'",
                                               "OPT.LBL 2,'Second'", "OPT.EXE M"},
                                              "STR(M)"));
  Session::WriteLines(w / "DLS.PRF", Program({"DEFINE N,I", "DEFINE X,C", "LS.INI 'Pick'", "LS.ADD 'one'",
                                               "LS.ADD 'two'", "LS.EXE N,X"},
                                              "STR(N)"));
  Session::WriteLines(w / "DRL.PRF", Program({"DEFINE R,I", "RL.INI 'Records'", "RL.ADD 7,'one'", "RL.ADD 9,'two'",
                                               "RL.EXE", "RL.RES R"},
                                              "STR(R)"));
  // The request box with its check box (mask 16): the answer, and the tick as tens.
  Session::WriteLines(w / "DXC.PRF", Program({"DEFINE A,I", "DEFINE TK,I", "XREQ 'Sure?',22,A,TK"}, "STR(A+10*TK)"));
}

TEST_F(DialogKeys, ProgramDialogsAnsweredByEnterAndEsc) {
  Open();
  if (HasFatalFailure()) return;
  WritePrograms(s_.Work());
  const Row rows[] = {
      {"option list, Enter keeps the ticks", "DOL.PRF", "^Order", {"Return"}, "5"},
      {"option list, a tick by the keyboard, Enter", "DOL.PRF", "^Order", {"Tab", "Tab", "space", "Return"}, "4"},
      {"option list, Esc", "DOL.PRF", "^Order", {"Escape"}, "C"},
      {"calendar, Enter takes the day", "DSD.PRF", "^Vendrix [0-9.]+$", {"Return"}, "730000"},
      {"calendar, an arrow moves the day at once", "DSD.PRF", "^Vendrix [0-9.]+$", {"Right", "Return"}, "730001"},
      {"calendar, Esc", "DSD.PRF", "^Vendrix [0-9.]+$", {"Escape"}, "0"},
      {"input dialog, Enter", "DKB.PRF", "^Input", {"Return"}, "abc"},
      {"input dialog, Esc", "DKB.PRF", "^Input", {"Escape"}, "C"},
      {"request box, Enter", "DXR.PRF", "^Question", {"Return"}, "2"},
      {"request box, its letter", "DXR.PRF", "^Question", {"n"}, "4"},
      {"request box, Esc", "DXR.PRF", "^Question", {"Escape"}, "C"},
      {"option dialog, Enter", "DOP.PRF", "^Opts", {"Return"}, "2"},
      {"option dialog, Esc", "DOP.PRF", "^Opts", {"Escape"}, "C"},
      {"choice list, Enter", "DLS.PRF", "^Pick", {"Return"}, "1"},
      {"choice list, Esc", "DLS.PRF", "^Pick", {"Escape"}, "0"},
      {"record list, Enter", "DRL.PRF", "^Records", {"Return"}, "0"},
      {"record list, a tick by the keyboard, Enter", "DRL.PRF", "^Records", {"space", "Return"}, "7"},
      {"record list, Esc", "DRL.PRF", "^Records", {"Escape"}, "C"},
      {"request box with a check box, Enter", "DXC.PRF", "^Question", {"Return"}, "2"},
      {"request box with a check box, Esc", "DXC.PRF", "^Question", {"Escape"}, "C"},
  };
  for (const Row &r : rows) RunRow(r, false, 120);
}

// Keys typed at once after the line that opens the dialog, at a person's pace, while the
// dialog is still coming up: they wait for it and reach it whole.
TEST_F(DialogKeys, ProgramDialogsTakeKeysTypedWhileTheyOpen) {
  Open();
  if (HasFatalFailure()) return;
  WritePrograms(s_.Work());
  const Row rows[] = {
      // (End first: whether the text is selected on entry or not, the keys go on after it)
      {"input dialog, text typed on", "DKB.PRF", "^Input", {"End", "x", "y", "z", "Return"}, "abcxyz"},
      {"option list, Enter", "DOL.PRF", "^Order", {"Return"}, "5"},
      {"request box, its letter", "DXR.PRF", "^Question", {"n"}, "4"},
      {"calendar, an arrow and Enter", "DSD.PRF", "^Vendrix [0-9.]+$", {"Right", "Return"}, "730001"},
  };
  for (int pace : {60, 120, 250})
    for (const Row &r : rows) {
      SCOPED_TRACE(pace);
      RunRow(r, true, pace);
      if (HasFatalFailure()) return;
    }
}

// The calendar given a day outside the years its year box lists by default (31 Dec 1899,
// 12 May 1843, 15 Jan 2060) or at their ends (1 Jan 1900, 31 Dec 2050) shows that day, and OK
// gives it back unchanged: Enter once it has the keyboard, Enter typed while it opens, a click
// on its OK.
TEST_F(DialogKeys, TheCalendarGivesBackTheDayItWasGiven) {
  Open();
  if (HasFatalFailure()) return;
  const fs::path w = s_.Work();
  const char *calendar = "^Vendrix [0-9.]+$";  // the program's name: the calendar has no title of its own
  for (const char *day : {"693961", "693962", "749113", "673274", "752415"}) {
    const std::string program = std::string("DSD") + day + ".PRF";
    Session::WriteLines(w / program, Program({"DEFINE D,I", std::string("MOV D,") + day, "SELDATE D"}, "STR(D)"));
    const Row row{"calendar, Enter", program.c_str(), calendar, {"Return"}, day};
    RunRow(row, false, 120);
    if (HasFatalFailure()) return;
    for (int pace : {60, 250}) {
      SCOPED_TRACE(pace);
      RunRow({"calendar, Enter typed while it opens", program.c_str(), calendar, {"Return"}, day}, true, pace);
      if (HasFatalFailure()) return;
    }
    SCOPED_TRACE(std::string(day) + ", a click on OK");
    std::error_code ec;
    fs::remove(w / "R.TXT", ec);
    const std::string commandWindow = s_.ActiveId();
    s_.Line("CALL " + program, 120);
    std::string id;
    ASSERT_TRUE(Session::WaitFor([&] {
      id = s_.ActiveId();
      return !id.empty() && id != commandWindow && std::regex_search(s_.TitleOf(id), std::regex(calendar));
    }));
    const int height = s_.Height(id);
    ASSERT_GT(height, 40);
    s_.Click(id, 30, height - 20);  // OK: the left button of the bottom row
    ASSERT_TRUE(s_.WaitFile(w / "R.TXT"));
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    std::string got = desktop::LinesOf(desktop::Slurp(w / "R.TXT")).at(0);
    got.erase(0, got.find_first_not_of(' '));
    EXPECT_EQ(got, day);
  }
}

// Runs the row's program, presses its keys (at once, or once the dialog has the keyboard)
// and checks what the program wrote.
void DialogKeys::RunRow(const Row &r, bool atOnce, int paceMs) {
  const fs::path w = s_.Work();
  {
    SCOPED_TRACE(r.name);
    desktop::Trace(r.name);
    std::error_code ec;
    fs::remove(w / "R.TXT", ec);
    s_.Line(std::string("CALL ") + r.program, paceMs);
    // The calendar has no title of its own (it shows the program's name): waited for as the
    // window that has the keyboard.
    if (!atOnce) {
      ASSERT_TRUE(s_.WaitActive(r.title));
    }
    s_.Keys(r.keys, paceMs);
    ASSERT_TRUE(s_.WaitFile(w / "R.TXT"));
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    const std::vector<std::string> got = desktop::LinesOf(desktop::Slurp(w / "R.TXT"));
    ASSERT_FALSE(got.empty());
    std::string line = got[0];
    line.erase(0, line.find_first_not_of(' '));
    EXPECT_EQ(line, r.want);
  }
}

// The windows of typed commands: the folder picker, a listing, the error box, the question
// before a file is overwritten.
TEST_F(DialogKeys, CommandWindowsAnsweredByEnterAndEsc) {
  Open();
  if (HasFatalFailure()) return;
  s_.CopySamples();
  const fs::path w = s_.Work(), samples = w / "samples";
  // The folder picker opens at the current folder: Left and Enter takes the one it is in,
  // Up and Enter the one before it in the list (the work folder holds demo, MRVDEMO, samples),
  // Esc leaves the folder as it was.
  s_.Line("CD samples", 60);
  s_.Line("CD ?", 60);
  s_.WaitWindow("samples — ");
  ASSERT_TRUE(s_.WaitActive("samples — "));
  s_.Keys({"Left", "Return"}, 120);
  Marker(w);
  Marked(w);
  s_.Line("CD samples", 60);
  s_.Line("CD ?", 60);
  ASSERT_TRUE(s_.WaitActive("samples — "));
  s_.Keys({"Up", "Return"}, 120);
  Marker(w / "MRVDEMO");
  Marked(w / "MRVDEMO");
  s_.Line("CD ..", 60);
  s_.Line("CD samples", 60);
  s_.Line("CD ?", 60);
  ASSERT_TRUE(s_.WaitActive("samples — "));
  s_.Keys({"Escape"});
  Marker(samples);
  Marked(samples);

  // A listing: Enter closes it as its OK does, and so does Esc. On a loaded machine the listing
  // may still be made when it has the keyboard: then the key stops it, and the command ends on
  // the error that says so, whose box Enter closes.
  s_.Line("USE SITES", 60);
  s_.Line("APPEND CDF FROM SITES.CDF", 60);
  ASSERT_TRUE(s_.WaitActive("^Done"));
  s_.Keys({"Return"});
  for (const char *key : {"Return", "Escape"}) {
    SCOPED_TRACE(std::string("listing, ") + key);
    s_.Line("LIST", 60);
    ASSERT_TRUE(s_.WaitActive("^List — "));
    s_.Keys({key});
    ASSERT_TRUE(s_.WaitGone("^List"));
    ASSERT_TRUE(Session::WaitFor([&] {
      const std::string active = s_.ActiveTitle();
      return active.find(kCommandWindow) != std::string::npos || active.rfind("Error", 0) == 0;
    })) << s_.ActiveTitle();
    if (s_.ActiveTitle().rfind("Error", 0) == 0) {
      s_.Keys({"Return"});
      ASSERT_TRUE(s_.WaitGone("^Error"));
    }
    Marker(samples);
    Marked(samples);
  }

  // The error box: Enter and Esc close it.
  for (const char *key : {"Return", "Escape"}) {
    SCOPED_TRACE(std::string("error box, ") + key);
    s_.Line("USE NOSUCH", 60);
    ASSERT_TRUE(s_.WaitActive("^Error"));
    s_.Keys({key});
    ASSERT_TRUE(s_.WaitGone("^Error"));
    Marker(samples);
    Marked(samples);
  }

  // The file exists: Enter never overwrites, also with the keyboard moved onto Overwrite;
  // Esc cancels.
  for (const std::vector<std::string> &keys :
       {std::vector<std::string>{"Return"}, {"shift+Tab", "Return"}, {"Escape"}}) {
    SCOPED_TRACE(keys.front());
    Session::WriteLines(samples / "OUT.TXT", {"kept"});
    s_.Line("USE SITES", 60);
    s_.Line("LIST TO OUT.TXT", 60);
    ASSERT_TRUE(s_.WaitActive("^File exists"));
    s_.Keys(keys, 120);
    ASSERT_TRUE(s_.WaitGone("^File exists"));
    // Not written: the command ends on an error, whose box Enter closes.
    ASSERT_TRUE(s_.WaitActive("^Error"));
    s_.Keys({"Return"});
    ASSERT_TRUE(s_.WaitGone("^Error"));
    Marker(samples);
    Marked(samples);
    EXPECT_EQ(desktop::Slurp(samples / "OUT.TXT"), "kept\r\n");
  }
}

// The next line typed on at once after Enter closed a dialog: no key is lost while the window
// manager gives the command window the keyboard back.
TEST_F(DialogKeys, TheNextLineTypedOnAtOnceAfterEnterInADialogRunsWhole) {
  Open();
  if (HasFatalFailure()) return;
  s_.CopySamples();
  WritePrograms(s_.Work());
  const fs::path w = s_.Work();
  for (int pace : {60, 250}) {
    SCOPED_TRACE(pace);
    // The folder picker: Left and Enter takes the folder above; the marker runs there.
    s_.Line("CD samples", pace);
    s_.Line("CD ?", pace);
    ASSERT_TRUE(s_.WaitActive("samples — "));
    Marker(w);
    s_.Keys({"Left", "Return"}, pace);
    s_.Line("CALL MARK.PRF", pace);
    ASSERT_TRUE(s_.WaitFile(w / "MARK.TXT"));
    // The input dialog of a program: Enter, and the marker typed on at once.
    std::error_code ec;
    fs::remove(w / "R.TXT", ec);
    s_.Line("CALL DKB.PRF", pace);
    ASSERT_TRUE(s_.WaitActive("^Input"));
    Marker(w);
    s_.Keys({"Return"}, pace);
    s_.Line("CALL MARK.PRF", pace);
    ASSERT_TRUE(s_.WaitFile(w / "MARK.TXT"));
    EXPECT_NE(desktop::Slurp(w / "R.TXT").find("abc"), std::string::npos);
  }
}

// Whether a list or menu of the program is open.
bool PopupShown(const Session &s) { return s.OpenPopup().shown; }

// Enter on an empty input line opens the list of the lines typed before; Esc closes the list
// and nothing else. It was given on to the input line once the list had gone, where Esc on an
// empty line is QUIT: the command window closed. Enter on a line of the list that the person
// moved to runs that line.
TEST_F(DialogKeys, EscClosesTheListOfEarlierLinesOnlyAndEnterRunsTheLineChosen) {
  Open();
  if (HasFatalFailure()) return;
  const fs::path w = s_.Work();
  Marker(w);
  Marked(w);
  for (int pace : {60, 250}) {
    SCOPED_TRACE(pace);
    s_.Keys({"Return"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return PopupShown(s_); }));
    s_.Keys({"Escape"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] { return !PopupShown(s_); }));
    Marker(w);
    Marked(w);
  }
  // Enter on a line moved to in the list runs it, and only it. The list opens on its first
  // line, the newest: with "CALL OTHER.PRF" typed after the marker's line, on that one; Down
  // moves to the marker's line. That one run, it is the newest, and Down moves to the other.
  Session::WriteLines(w / "OTHER.PRF", {"STRM OTHER.TXT,O", "OUTL 'other'"});
  std::error_code ec;
  fs::remove(w / "OTHER.TXT", ec);
  s_.Line("CALL OTHER.PRF", 60);
  ASSERT_TRUE(s_.WaitFile(w / "OTHER.TXT"));
  struct Choice {
    int pace;
    const char *key;
    const char *runs, *stays;  // the file the line moved to writes, the file the other line writes
  };
  for (const Choice &c : {Choice{60, "Down", "MARK.TXT", "OTHER.TXT"}, Choice{250, "Down", "OTHER.TXT", "MARK.TXT"}}) {
    SCOPED_TRACE(std::string(c.key) + ", " + std::to_string(c.pace) + " ms");
    for (const char *f : {"MARK.TXT", "OTHER.TXT"}) fs::remove(w / f, ec);
    s_.Keys({"Return"}, c.pace);
    ASSERT_TRUE(Session::WaitFor([&] { return PopupShown(s_); }));
    s_.Keys({c.key, "Return"}, c.pace);
    ASSERT_TRUE(s_.WaitFile(w / c.runs)) << "the line chosen from the list did not run";
    EXPECT_FALSE(fs::exists(w / c.stays)) << "the line the list opened on ran";
    ASSERT_FALSE(s_.Windows(kCommandWindow).empty());
  }
}

// Enter after a key that leaves the highlight on the line the list opened on chose nothing: the
// list closes and no line runs; the line typed next runs alone. The list opens on its first line,
// the newest ("CALL OTHER.PRF", typed after the marker's line): Up, Home and Page Up stay there.
TEST_F(DialogKeys, EnterOnTheListAfterAKeyThatMovedNothingRunsNothing) {
  Open();
  if (HasFatalFailure()) return;
  const fs::path w = s_.Work();
  Marker(w);
  Marked(w);
  Session::WriteLines(w / "OTHER.PRF", {"STRM OTHER.TXT,O", "OUTL 'other'"});
  s_.Line("CALL OTHER.PRF", 60);
  ASSERT_TRUE(s_.WaitFile(w / "OTHER.TXT"));
  for (const char *key : {"Up", "Home", "Prior"})
    for (int pace : {60, 250}) {
      SCOPED_TRACE(std::string(key) + ", " + std::to_string(pace) + " ms");
      std::error_code ec;
      for (const char *f : {"MARK.TXT", "OTHER.TXT"}) fs::remove(w / f, ec);
      s_.Keys({"Return"}, pace);
      ASSERT_TRUE(Session::WaitFor([&] { return PopupShown(s_); }));
      s_.Keys({key, "Return"}, pace);
      ASSERT_TRUE(Session::WaitFor([&] { return !PopupShown(s_); }));
      // The marker's line next: once it ran, a line Enter had chosen would have run before it.
      s_.Line("CALL MARK.PRF", pace);
      ASSERT_TRUE(s_.WaitFile(w / "MARK.TXT"));
      EXPECT_FALSE(fs::exists(w / "OTHER.TXT")) << "the line the list opened on ran";
      ASSERT_FALSE(s_.Windows(kCommandWindow).empty());
      // The other line newest again, for the next key.
      s_.Line("CALL OTHER.PRF", pace);
      ASSERT_TRUE(s_.WaitFile(w / "OTHER.TXT"));
    }
}

// Enter and Esc typed at once on the empty input line: the list opens and Esc closes it before
// the list has the keyboard. Qt offered the Esc to the command window, the list closed in that
// offer and the press went on to the empty line, where Esc is QUIT: the command window closed.
TEST_F(DialogKeys, EnterAndEscAtOnceOpenAndCloseTheListOnly) {
  Open();
  if (HasFatalFailure()) return;
  const fs::path w = s_.Work();
  Marker(w);
  Marked(w);
  for (int pace : {0, 0, 60}) {
    SCOPED_TRACE(pace);
    Marker(w);
    s_.Keys({"Return", "Escape"}, pace);
    Marked(w);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(PopupShown(s_));
  }
}

// Alt+F4 typed right after the Enter that closed a box, while Vendrix keeps the keyboard for
// the keys typed on (the window manager never sees them then), reaches the dialog the program
// shows next: it closes that dialog as the window manager's close does. A message box closes
// as its Esc button (OK where OK is its only button), the calendar gives no day, the request
// box answers nothing (0), the input dialog cancels. Each row's
// program asks a notice first, then shows the window of the row.
TEST_F(DialogKeys, AltF4RightAfterABoxWentClosesTheDialogThatComesNext) {
  Open();
  if (HasFatalFailure()) return;
  const fs::path w = s_.Work();
  struct CloseRow {
    const char *name;
    std::vector<std::string> dialog;  // the program's lines that show it
    const char *result;               // the expression written
    const char *title;                // the dialog's window title (a pattern)
    const char *want;
  };
  const char *calendar = "^Vendrix [0-9.]+$";
  const CloseRow rows[] = {
      {"message box, OK only", {"REQ 'Second',0,A"}, "STR(A)", "^Notice", "1"},
      {"message box, OK and Cancel", {"REQ 'Second',1,A"}, "STR(A)", "^Question", "2"},
      {"message box, Abort, Retry and Ignore", {"REQ 'Second',2,A"}, "STR(A)", "^Question", "3"},
      {"message box, Yes, No and Cancel", {"REQ 'Second',3,A"}, "STR(A)", "^Question", "2"},
      {"message box, Yes and No", {"REQ 'Second',4,A"}, "STR(A)", "^Question", "7"},
      {"message box, Retry and Cancel", {"REQ 'Second',5,A"}, "STR(A)", "^Question", "2"},
      {"calendar", {"MOV D,730000", "SELDATE D"}, "STR(D)", calendar, "0"},
      {"input dialog", {"MOV S,'abc'", "KBD 'Name',S"}, "S", "^Input", "C"},
      {"request box", {"XREQ 'Sure?',6,A,TK"}, "STR(A)", "^Question", "0"},
  };
  int n = 0;
  for (const CloseRow &r : rows) {
    const std::string program = "DAF" + std::to_string(++n) + ".PRF";
    std::vector<std::string> body{"DEFINE A,I", "DEFINE D,I", "DEFINE TK,I", "DEFINE S,C", "REQ 'First',0,A"};
    body.insert(body.end(), r.dialog.begin(), r.dialog.end());
    Session::WriteLines(w / program, Program(body, r.result));
    // First the window manager's own close (Alt+F4 once the dialog has the keyboard and
    // Vendrix keeps it no more); then Alt+F4 typed as soon as the notice is gone, and 120 ms
    // after the Enter. (Typed with the Enter at once, it reaches the window manager, which
    // closes the notice, already closed.)
    for (int pace : {-1, 0, 120}) {
      SCOPED_TRACE(std::string(r.name) + ", Alt+F4 " +
                   (pace < 0    ? std::string("to the window manager")
                    : pace == 0 ? std::string("as the notice goes")
                                : std::to_string(pace) + " ms after the Enter"));
      desktop::Trace(r.name);
      std::error_code ec;
      fs::remove(w / "R.TXT", ec);
      s_.Line("CALL " + program, 60);
      const std::string notice = s_.WaitWindow("^Notice");
      ASSERT_TRUE(s_.WaitActive("^Notice"));
      if (pace < 0) {
        s_.Keys({"Return"});
        ASSERT_TRUE(s_.WaitActive(r.title));
        ASSERT_TRUE(s_.WaitKeyboardFree());
        s_.Keys({"alt+F4"});
      } else if (pace == 0) {
        s_.Keys({"Return"});
        ASSERT_TRUE(Session::WaitFor([&] {
          const std::vector<std::string> up = s_.Windows("^Notice");
          return std::find(up.begin(), up.end(), notice) == up.end();
        }));
        s_.Keys({"alt+F4"});
      } else {
        s_.Keys({"Return", "alt+F4"}, pace);
      }
      if (!s_.WaitFile(w / "R.TXT")) {
        // Still up: the close was lost. Esc answers it, so that the next row starts at rest.
        ADD_FAILURE() << "the dialog stayed; active: " << s_.ActiveTitle();
        s_.Keys({"Escape"});
        ASSERT_TRUE(s_.WaitFile(w / "R.TXT"));
      }
      ASSERT_TRUE(s_.WaitActive(kCommandWindow));
      EXPECT_TRUE(s_.Windows(r.title).empty() || std::string(r.title) == calendar) << "the dialog is still up";
      const std::vector<std::string> got = desktop::LinesOf(desktop::Slurp(w / "R.TXT"));
      ASSERT_FALSE(got.empty());
      std::string line = got[0];
      line.erase(0, line.find_first_not_of(' '));
      EXPECT_EQ(line, r.want);
    }
  }
}

// The font dialog of the first start: Esc cancels it as Enter confirms it (FirstCommand).
TEST_F(DialogKeys, FontDialogOfTheFirstStartClosesOnEsc) {
  ASSERT_TRUE(s_.Ok());
  s_.Start();
  s_.WaitWindow("Fonts and sizes");
  ASSERT_TRUE(s_.WaitActive("Fonts and sizes"));
  s_.Keys({"Escape"});
  ASSERT_TRUE(s_.WaitGone("Fonts and sizes"));
  EXPECT_TRUE(s_.WaitActive("^Vendrix [0-9.]+$"));
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

}  // namespace
