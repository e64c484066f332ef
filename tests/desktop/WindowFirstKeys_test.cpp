// The first keys in the windows of the tables and of the chart program on a real desktop: the
// data-entry form takes them in its first field, the table grid in its grid (also on the way
// to the form of a row), the field-list editor in its first line, a chart window on its format
// button and the page dialog in its first control; Enter and Esc act as the window says. Keys
// are typed at once after the line (or key) that opens the window, while it comes up, and once
// it has the keyboard.
#include "desktop/desktop_session.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kCommandWindow = "CommandLine";
constexpr int kPaceMs = 120;

// Digits of a value as keys.
std::vector<std::string> Digits(int v) {
  std::vector<std::string> keys;
  for (char c : std::to_string(v)) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One window of the tables: the lines that open it, its title, the keys typed in it (given the
// run's own value) and what the table holds afterwards.
struct TableRow {
  const char *name;
  std::function<std::vector<std::string>(int)> lines;
  const char *title;
  std::function<std::vector<std::string>(int)> keys;
  std::function<std::string(int)> script;  // dbfread's script in the demonstration base
  std::function<std::string(int)> want;    // its output
};

class WindowFirstKeys : public ::testing::Test {
 protected:
  void TearDown() override {
    if (s_.Running()) {
      // No window that went with the X focus let it fall: no key typed meanwhile was lost.
      EXPECT_EQ(s_.FocusFalls(), std::vector<std::string>{});
      EXPECT_EQ(s_.Stop(), 0) << s_.Log();
    }
  }
  // The sample chart and the file it names, in the working folder.
  void CopyChartSamples() {
    fs::create_directories(s_.Work());
    for (const char *f : {"RANGES.MVQ", "BEDS.PSC"})
      fs::copy_file(fs::path(VX_BIN_DIR) / "samples" / f, s_.Work() / f, fs::copy_options::overwrite_existing);
  }
  // A first start: the fonts answered by Enter, the command window opened by Alt+C.
  void OpenCommandWindow() {
    ASSERT_TRUE(s_.Ok());
    ASSERT_TRUE(s_.StartPastTheFonts());
    ASSERT_TRUE(s_.OpenCommandWindow());
    s_.WatchFocus();
  }
  // Once the marker ran in the folder, every line typed before it has run.
  void Marked(const fs::path &folder) {
    Session::WriteLines(folder / "MARK.PRF", {"STRM MARK.TXT,O", "OUTL 'marked'"});
    std::error_code ec;
    fs::remove(folder / "MARK.TXT", ec);
    ASSERT_TRUE(s_.WaitActive(kCommandWindow));
    s_.Line("CALL MARK.PRF", kPaceMs);
    ASSERT_TRUE(s_.WaitFile(folder / "MARK.TXT"));
  }
  void RunRow(const TableRow &r, bool atOnce, int value);
  Session s_;
};

// Types a row's keys: a key name, or text after "type:".
void Press(Session &s, const std::vector<std::string> &keys) {
  for (const std::string &k : keys) {
    if (k.rfind("type:", 0) == 0) s.Type(k.substr(5), kPaceMs);
    else s.Keys({k}, kPaceMs);
  }
}

void WindowFirstKeys::RunRow(const TableRow &r, bool atOnce, int value) {
  SCOPED_TRACE(std::string(r.name) + (atOnce ? ", typed while it opens" : ", once it is up"));
  desktop::Trace(r.name);
  const fs::path demo = s_.Work() / "MRVDEMO";
  for (const std::string &l : r.lines(value)) s_.Line(l, kPaceMs);
  if (!atOnce) {
    s_.WaitWindow(r.title);
    ASSERT_TRUE(s_.WaitActive(r.title));
  }
  Press(s_, r.keys(value));
  ASSERT_TRUE(s_.WaitGone(r.title));
  // The table closed, so that its file holds every change.
  s_.Line("USE", kPaceMs);
  Marked(demo);
  EXPECT_TRUE(s_.Windows("^Error").empty()) << "an error box";
  EXPECT_EQ(Session::DbfRead(demo, r.script(value)), r.want(value));
}

// Record n of the species (1-based), one field, as dbfread reads it.
std::function<std::string(int)> SpeciesField(int record, const char *field) {
  return [record, field](int) {
    return "t = list(dbfread.DBF('SPECIES.DBF', encoding='cp437', ignore_missing_memofile=True))\n"
           "print(t[" + std::to_string(record - 1) + "]['" + field + "'])";
  };
}
std::function<std::string(int)> Value() {
  return [](int v) { return std::to_string(v) + "\n"; };
}

TEST_F(WindowFirstKeys, TableWindowsTakeTheFirstKeyWhereAPersonTypes) {
  OpenCommandWindow();
  if (HasFatalFailure()) return;
  s_.Line("CD MRVDEMO", kPaceMs);
  const TableRow rows[] = {
      {"the form on a record: its first field takes the number, F10 saves",
       [](int) { return std::vector<std::string>{"USE SPECIES", "EDIT 3"}; }, "^SPECIES : 3/",
       [](int v) { return Joined(Digits(v), {"F10"}); }, SpeciesField(3, "SPEC_ID"), Value()},
      {"the form on a new record: its first field takes the number, F10 saves",
       [](int) { return std::vector<std::string>{"USE SPECIES", "APPEND"}; }, "^New record in SPECIES",
       [](int v) { return Joined(Digits(v), {"F10"}); },
       [](int) {
         return std::string("t = list(dbfread.DBF('SPECIES.DBF', encoding='cp437', ignore_missing_memofile=True))\n"
                            "print(t[-1]['SPEC_ID'])");
       },
       Value()},
      {"the form left by Esc as it was",
       [](int) { return std::vector<std::string>{"USE SPECIES", "EDIT 2"}; }, "^SPECIES : 2/",
       [](int) { return std::vector<std::string>{"Escape"}; }, SpeciesField(2, "SPEC_ID"),
       [](int) { return std::string("2\n"); }},
      {"the form's question after Esc on a change: its letter n drops the change",
       [](int) { return std::vector<std::string>{"USE SPECIES", "EDIT 4"}; }, "^SPECIES : 4/",
       [](int v) { return Joined(Digits(v), {"Escape", "n"}); }, SpeciesField(4, "SPEC_ID"),
       [](int) { return std::string("4\n"); }},
      {"the grid: arrows move in it, Enter opens the form on the row, whose first field takes the number",
       [](int) { return std::vector<std::string>{"USE SPECIES", "BROWSE"}; }, "^SPECIES : [0-9]+/",
       [](int v) { return Joined(Joined({"Down", "Down", "Return"}, Digits(v)), {"F10", "Escape"}); },
       SpeciesField(3, "SPEC_ID"), Value()},
      {"the field list of a new table: its first line takes the keys, F10 makes the table",
       [](int v) { return std::vector<std::string>{"CREATE T" + std::to_string(v)}; }, "^Fields \\(name",
       [](int v) {
         return std::vector<std::string>{"shift+End", "type:NAME" + std::to_string(v) + ",C,8", "F10"};
       },
       [](int v) { return "print(dbfread.DBF('T" + std::to_string(v) + ".DBF').field_names)"; },
       [](int v) { return "['NAME" + std::to_string(v) + "']\n"; }},
  };
  int value = 60;
  for (bool atOnce : {false, true})
    for (const TableRow &r : rows) {
      RunRow(r, atOnce, ++value);
      if (HasFatalFailure()) return;
    }
}

// The grid stands aside while the form of a row is up and comes back after it: the keys typed
// as the form goes are the grid's (Esc closes it), also when the window manager is too busy to
// put the grid on the screen before the person types on.
TEST_F(WindowFirstKeys, TheGridTakesTheKeysTypedAsItsFormGoes) {
  OpenCommandWindow();
  if (HasFatalFailure()) return;
  s_.Line("CD MRVDEMO", kPaceMs);
  const fs::path demo = s_.Work() / "MRVDEMO";
  struct GridRow {
    bool busyWindowManager;
    int paceMs;
  };
  int value = 80;
  for (const GridRow &r : {GridRow{true, 60}, GridRow{true, 0}, GridRow{false, 0}, GridRow{false, 30}}) {
    SCOPED_TRACE(std::string(r.busyWindowManager ? "window manager busy, " : "") + std::to_string(r.paceMs) + " ms");
    ++value;
    s_.Line("USE SPECIES", kPaceMs);
    s_.Line("BROWSE", kPaceMs);
    ASSERT_TRUE(s_.WaitActive("^SPECIES : [0-9]+/"));
    s_.Keys(Joined({"Down", "Down", "Return"}, Digits(value)), kPaceMs);
    if (r.busyWindowManager) s_.PauseWindowManager();
    s_.Keys({"F10", "Escape"}, r.paceMs);
    if (r.busyWindowManager) {
      // Stopped past the program's hold of the keyboard, and a second more, as a busy one may.
      const bool freed = s_.WaitKeyboardFree();
      desktop::Nap(1000);
      s_.ResumeWindowManager();
      ASSERT_TRUE(freed);
    }
    ASSERT_TRUE(s_.WaitGone("^SPECIES : "));
    s_.Line("USE", kPaceMs);
    Marked(demo);
    EXPECT_TRUE(s_.Windows("^Error").empty()) << "an error box";
    EXPECT_EQ(Session::DbfRead(demo, SpeciesField(3, "SPEC_ID")(value)), std::to_string(value) + "\n");
  }
}

// The first form a fresh program opens from the grid (the program slower than later), left by
// Esc with a second Esc typed at once, while the form comes up or once it is up: the second
// closes the grid. The two keys may come in the same millisecond: sent to the form itself, both
// carry one time, and the second was taken for the first as it reached the form already gone.
TEST(WindowFirstKeysFresh, EscEscOnTheGridsFirstFormClosesBoth) {
  enum class Way { WhileItComesUp, OnceItIsUp, SentToItAsOne };
  struct FreshRow {
    Way way;
    int paceMs;
  };
  for (const FreshRow &r : {FreshRow{Way::WhileItComesUp, 0}, FreshRow{Way::SentToItAsOne, 0},
                            FreshRow{Way::OnceItIsUp, 0}, FreshRow{Way::WhileItComesUp, 20}}) {
    SCOPED_TRACE(std::string(r.way == Way::WhileItComesUp ? "while the form comes up, "
                             : r.way == Way::OnceItIsUp   ? "once the form is up, "
                                                          : "sent to the form in one millisecond, ") +
                 std::to_string(r.paceMs) + " ms");
    Session s;
    ASSERT_TRUE(s.Ok());
    ASSERT_TRUE(s.StartPastTheFonts());
    ASSERT_TRUE(s.OpenCommandWindow());
    for (const char *line : {"CD MRVDEMO", "USE SPECIES", "BROWSE"}) s.Line(line, 60);
    const std::string grid = s.WaitWindow("^SPECIES : [0-9]+/");
    ASSERT_TRUE(s.WaitActive("^SPECIES : [0-9]+/"));
    s.Keys({"Down", "Down", "Return"}, kPaceMs);
    std::string form;
    if (r.way != Way::WhileItComesUp) {
      // The form has the same title as the grid, which hides while it is up.
      ASSERT_TRUE(Session::WaitFor([&] {
        for (const std::string &id : s.Windows("^SPECIES : 3/"))
          if (id != grid) form = id;
        return !form.empty();
      }));
      ASSERT_TRUE(s.WaitActive("^SPECIES : 3/"));
    }
    if (r.way == Way::SentToItAsOne)
      s.SendKeys(form, {0xff1b, 0xff1b});  // Escape
    else
      s.Keys({"Escape", "Escape"}, r.paceMs);
    ASSERT_TRUE(s.WaitGone("^SPECIES : "));
    ASSERT_TRUE(s.WaitActive(kCommandWindow));
    EXPECT_EQ(s.Stop(), 0) << s.Log();
  }
}

// The chart window names the version; the main window behind it an older one.
constexpr const char *kChart = "^Morvachart 2\\.6 — M/Graph$";
constexpr const char *kPageDialog = "^Page set-up";

// The chart program started with a chart: the chart window has the keyboard on its format
// button, Enter opens the page dialog, whose paper list takes the first key; Tab, a margin and
// Enter close it with OK, Esc closes it too; Esc closes the chart window, and the main window
// has the keyboard then: its font dialog opens by Alt+O and closes by Esc and by Enter.
TEST_F(WindowFirstKeys, ChartWindowAndItsPageDialogTakeTheKeys) {
  ASSERT_TRUE(s_.Ok());
  CopyChartSamples();
  const char *chart = kChart, *main = "^Morvachart [0-9.]+ — M/Graph$", *page = kPageDialog;
  int margin = 32;
  for (bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce ? "typed while the windows open" : "typed once they are up");
    ++margin;
    s_.Start("mgraph2", {(s_.Work() / "RANGES.MVQ").string()});
    s_.WaitWindow(chart);
    ASSERT_TRUE(s_.WaitActive(chart));
    for (const std::vector<std::string> &keys :
         {Joined(Joined({"Tab"}, Digits(margin)), {"Return"}), {"Escape"}, {"Down", "Return"}}) {
      SCOPED_TRACE(keys.front());
      s_.Keys({"Return"}, kPaceMs);
      if (!atOnce) {
        ASSERT_TRUE(s_.WaitActive(page));
      }
      s_.Keys(keys, kPaceMs);
      ASSERT_TRUE(s_.WaitGone(page));
      ASSERT_TRUE(s_.WaitActive(chart));
    }
    s_.Keys({"Escape"}, kPaceMs);
    ASSERT_TRUE(s_.WaitGone(chart));
    ASSERT_TRUE(s_.WaitActive(main));
    // The main window's font dialog (Alt+O): Esc and Enter close it.
    for (const char *key : {"Escape", "Return"}) {
      SCOPED_TRACE(key);
      s_.Keys({"alt+o"}, kPaceMs);
      if (!atOnce) {
        ASSERT_TRUE(s_.WaitActive("^Select Font"));
      }
      s_.Keys({key}, kPaceMs);
      ASSERT_TRUE(s_.WaitGone("^Select Font"));
      ASSERT_TRUE(s_.WaitActive(main));
    }
    EXPECT_EQ(s_.Stop(), 0) << s_.Log();
    // The chart keeps its page in its settings file as it closes: the margin typed is there.
    EXPECT_NE(desktop::Slurp(s_.UserData() / "RANGES.CFG").find("TopMargin=" + std::to_string(margin) + "\r"),
              std::string::npos);
  }
}

// An SVG drawing whose notice is too long for one box, given to the chart program: each
// warning comes in a box of its own, the first closed by Enter, the next by Esc; then the
// converter's window has the keyboard, and Esc closes it.
TEST_F(WindowFirstKeys, TheBoxesOfALongSvgNoticeCloseByEnterAndEsc) {
  ASSERT_TRUE(s_.Ok());
  fs::create_directories(s_.Work());
  const fs::path svg = s_.Work() / "MANY.SVG";
  std::ofstream(svg, std::ios::binary)
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n"
         "<path d=\"M0 0L10 10\"/><ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/><polygon points=\"0,0 5,5 0,5\"/>\n"
         "<polyline points=\"0,0 5,5\"/><image href=\"x.png\" width=\"5\" height=\"5\"/><use href=\"#a\"/>\n"
         "<foreignObject width=\"5\" height=\"5\"/>\n"
         "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" rx=\"1\" stroke-dasharray=\"1\" filter=\"url(#f)\" "
         "clip-path=\"url(#c)\" mask=\"url(#m)\"/>\n"
         "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"black\" marker-end=\"url(#m)\"/>\n"
         "<text x=\"1\" y=\"9\" style=\"writing-mode:tb\">V</text></svg>\n";
  s_.Start("mgraph2", {svg.string()});
  for (const char *key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(s_.WaitActive("^Error"));
    const std::vector<std::string> before = s_.Windows("^Error");
    ASSERT_EQ(before.size(), 1u);
    s_.Keys({key}, kPaceMs);
    // Gone, or the next box in its place.
    ASSERT_TRUE(Session::WaitFor([&] { return s_.Windows("^Error") != before; })) << "the box stays";
  }
  ASSERT_TRUE(s_.WaitGone("^Error"));
  ASSERT_TRUE(s_.WaitActive("^Morvachart"));
  EXPECT_EQ(s_.ActiveTitle().rfind("Error", 0), std::string::npos);
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

// A drawing's name typed over the one shown, at a person's pace, and Write pressed by its
// key with the focus still in the name: the metafile written is the typed drawing's.
TEST_F(WindowFirstKeys, AnSvgNameTypedThenAltWWritesThatDrawing) {
  ASSERT_TRUE(s_.Ok());
  fs::create_directories(s_.Work());
  for (const char *name : {"FIRST.SVG", "TYPED.SVG"})
    std::ofstream(s_.Work() / name, std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 170 262\">\n"
           "<rect x=\"10\" y=\"10\" width=\"50\" height=\"40\" fill=\"red\"/></svg>\n";
  s_.Start("mgraph2", {(s_.Work() / "FIRST.SVG").string()});
  const std::string window = s_.WaitWindow(kChart);
  ASSERT_TRUE(s_.WaitActive(kChart));
  s_.Click(window, 285, 76);  // the drawing's name
  s_.Keys({"ctrl+a"}, kPaceMs);
  s_.Type((s_.Work() / "TYPED.SVG").string(), kPaceMs);
  s_.Keys({"alt+w"}, kPaceMs);
  EXPECT_TRUE(s_.WaitFile(s_.Work() / "TYPED.WMF"));
  EXPECT_FALSE(fs::exists(s_.Work() / "FIRST.WMF"));
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

// Enter twice, fast: the first closes the page dialog by OK, the second, typed while it goes,
// presses the format button again and the dialog comes back. Some rounds, as the second key
// reaches the program at another moment of the closing each time. (Typed within the same
// millisecond, X reports the second Enter as the key held down, and a held key clicks once.)
TEST_F(WindowFirstKeys, EnterTwiceClosesThePageDialogAndOpensItAgain) {
  ASSERT_TRUE(s_.Ok());
  CopyChartSamples();
  const char *chart = kChart, *page = kPageDialog;
  s_.Start("mgraph2", {(s_.Work() / "RANGES.MVQ").string()});
  s_.WaitWindow(chart);
  ASSERT_TRUE(s_.WaitActive(chart));
  s_.Keys({"Return"}, kPaceMs);
  ASSERT_TRUE(s_.WaitActive(page));
  for (int pace : {10, 20, 40, 10, 20, 40, 10, 20}) {
    SCOPED_TRACE(pace);
    const std::vector<std::string> before = s_.Windows(page);
    ASSERT_EQ(before.size(), 1u);
    s_.Keys({"Return", "Return"}, pace);
    // A new dialog (each opening makes its own window), and it has the keyboard.
    EXPECT_TRUE(Session::WaitFor([&] {
      const std::vector<std::string> now = s_.Windows(page);
      return now.size() == 1 && now != before;
    })) << "the page dialog did not come back";
    ASSERT_TRUE(s_.WaitActive(page));
  }
  s_.Keys({"Escape"}, kPaceMs);
  ASSERT_TRUE(s_.WaitGone(page));
  ASSERT_TRUE(s_.WaitActive(chart));
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

// The map program's main window has the keyboard as it starts: its menus open by their Alt
// keys, and each dialog they open takes the keys at once: Enter is OK (the object-type list's
// arrows first), Esc cancels; the export's file name field takes the name typed.
struct MapRow {
  const char *name;
  std::vector<std::string> open;  // from the main window
  const char *title;
  std::vector<std::string> keys;
  const char *file;  // written into the working folder, or null
};

TEST_F(WindowFirstKeys, MapWindowAndItsDialogsTakeTheKeys) {
  ASSERT_TRUE(s_.Ok());
  const char *main = "^Morvanta/Map — M/Map$";
  const MapRow rows[] = {
      {"options, Enter", {"alt+o"}, "^Map options", {"Return"}, nullptr},
      {"options, Esc", {"alt+o"}, "^Map options", {"Escape"}, nullptr},
      {"object types, arrows in the list, Enter", {"alt+e", "Down", "Down", "Return"}, "^Edit Map Objects",
       {"Down", "Down", "Return"}, nullptr},
      {"object types, Esc", {"alt+e", "Down", "Down", "Return"}, "^Edit Map Objects", {"Escape"}, nullptr},
      {"export as a picture, the name typed and Enter", {"alt+f", "w", "Return"}, "^Save As",
       {"type:worldmap", "Return"}, "worldmap.WMF"},
      {"export as a picture, Esc", {"alt+f", "w", "Return"}, "^Save As", {"type:nomap", "Escape"}, nullptr},
  };
  s_.Start("mrvmap");
  s_.WaitWindow(main);
  ASSERT_TRUE(s_.WaitActive(main));
  for (bool atOnce : {false, true})
    for (const MapRow &r : rows) {
      SCOPED_TRACE(std::string(r.name) + (atOnce ? ", typed while it opens" : ", once it is up"));
      desktop::Trace(r.name);
      std::error_code ec;
      if (r.file) fs::remove(s_.Work() / r.file, ec);
      Press(s_, r.open);
      if (!atOnce) {
        s_.WaitWindow(r.title);
        ASSERT_TRUE(s_.WaitActive(r.title));
      }
      Press(s_, r.keys);
      ASSERT_TRUE(s_.WaitGone(r.title));
      ASSERT_TRUE(s_.WaitActive(main));
      if (r.file) EXPECT_TRUE(s_.WaitFile(s_.Work() / r.file));
    }
  EXPECT_FALSE(fs::exists(s_.Work() / "nomap.WMF"));
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

// A menu's Alt key typed at once with the key that closes a dialog of the map program (Esc,
// Enter), all in one go: the File menu opens, its export opens the Save As dialog, and the
// name typed on is written; a menu item's Ctrl key opens its dialog. The keys reach the main
// window before the window manager made it the active one; there, Alt+F and Ctrl+O were typed
// into the window and lost (Enter then opened the options again from the button that had the
// focus). Several rounds: it went wrong in some.
TEST_F(WindowFirstKeys, MapMenuByAltTypedWithTheKeyThatClosesADialog) {
  ASSERT_TRUE(s_.Ok());
  const char *main = "^Morvanta/Map — M/Map$";
  s_.Start("mrvmap");
  s_.WaitWindow(main);
  ASSERT_TRUE(s_.WaitActive(main));
  int round = 0;
  for (const char *close : {"Escape", "Return"})
    for (int i = 0; i < 6; ++i) {
      const std::string name = "altmap" + std::to_string(++round);
      SCOPED_TRACE(std::string(close) + " " + name);
      s_.Keys({"alt+o"}, kPaceMs);
      ASSERT_TRUE(s_.WaitActive("^Map options"));
      std::vector<std::string> keys{close, "alt+f", "w", "Return"};
      for (char c : name) keys.emplace_back(1, c);
      keys.emplace_back("Return");
      s_.Keys(keys, 0);
      EXPECT_TRUE(s_.WaitFile(s_.Work() / (name + ".WMF")));
      ASSERT_TRUE(s_.WaitGone("^Save As"));
      ASSERT_TRUE(s_.WaitActive(main));
      ASSERT_EQ(s_.Windows("^Map options"), std::vector<std::string>{});
      // A shortcut of a menu item (Ctrl+O, a text file to load) the same way.
      s_.Keys({"alt+o"}, kPaceMs);
      ASSERT_TRUE(s_.WaitActive("^Map options"));
      s_.Keys({close, "ctrl+o"}, 0);
      ASSERT_TRUE(s_.WaitActive("^Open — "));
      s_.Keys({"Escape"}, kPaceMs);
      ASSERT_TRUE(s_.WaitGone("^Open — "));
      ASSERT_TRUE(s_.WaitActive(main));
    }
  EXPECT_EQ(s_.Stop(), 0) << s_.Log();
}

}  // namespace
