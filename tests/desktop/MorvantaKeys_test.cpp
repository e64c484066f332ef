// Morvanta on a real desktop, by the keys and clicks a person uses: the underlined letters of
// the launcher, the main screen and the search window in German, English and Spanish; Tab and
// Shift+Tab leaving the condition box count (the counted condition lands in the base's history
// table, MRVCOND.DBF); the expression builder's condition on an accented name finds it; Enter
// in the RTF style-sheet window opens nothing.
#include "desktop/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop::Session;

constexpr const char *kVendrix = "^Vendrix [0-9.]+$";  // the start screen and the launcher
constexpr const char *kMainScreen = "^Morvanta : Demonstration base";
constexpr const char *kSearch = "^(Suche in|Search in|Buscar en) «";
constexpr const char *kBuilder = "^Build a search expression";
constexpr const char *kStyleSheets = "^Create RTF Style Sheets";
constexpr const char *kFontDialog = "^(Select Font|Schriftart)";

// Places in the windows (their own pixels) at the first start's sizes on a 1600 x 1200 screen.
constexpr int kFlagX[3] = {61, 117, 173}, kFlagY = 518;  // start screen: German, English, Spanish
constexpr int kConditionX = 302, kConditionY = 180;        // search window: the condition box
constexpr int kBuilderX = 496, kBuilderY = 120;            // search window: the builder's button
constexpr int kSearchX = 696, kSearchY = 1047;             // search window: Search
constexpr int kFieldX = 284, kFieldY = 70;                 // builder: the first row's field
constexpr int kCancelX = 386, kCancelFromBottom = 33;      // record window: Cancel

// The letters of one language: launcher Open and Quit, main screen Search and Close, search
// window Close; the pace its keys are pressed at.
struct Language {
  const char *name;
  int flag;
  const char *open, *quit, *search, *close, *searchClose;
  int paceMs;
};
constexpr Language kLanguages[] = {{"German", 0, "alt+f", "alt+b", "alt+s", "alt+c", "alt+s", 60},
                                   {"English", 1, "alt+o", "alt+q", "alt+s", "alt+c", "alt+c", 120},
                                   {"Spanish", 2, "alt+a", "alt+s", "alt+b", "alt+c", "alt+c", 250}};

class MorvantaKeys : public ::testing::Test {
 protected:
  void TearDown() override {
    if (s_.Running()) EXPECT_EQ(s_.Stop(), 0) << s_.Log();
  }
  fs::path Base() const { return s_.Work() / "MRVDEMO"; }
  std::string ActiveId() { return s_.ActiveId(); }
  // A first start, the fonts answered by Enter, with the demonstration base in the launcher's
  // list: the start screen's window, active.
  std::string StartScreen() {
    Session::WriteLines(s_.UserData() / "MRV2.PCK",
                        {"Demonstration base | " + (Base() / "MRVDEMO.MRV").string() + " (Morvanta)"});
    if (!s_.StartPastTheFonts() || !s_.WaitActive(kVendrix)) return "";
    return ActiveId();
  }
  // From the start screen: the language's flag clicked, Morvanta by Alt+M; true once the
  // launcher (another window of the same title) has the keyboard.
  bool Launcher(const std::string &start, const Language &l) {
    s_.Click(start, kFlagX[l.flag], kFlagY);
    s_.Keys({"alt+m"}, l.paceMs);
    return Session::WaitFor([&] {
      const std::string id = ActiveId();
      return !id.empty() && id != start && std::regex_search(s_.ActiveTitle(), std::regex(kVendrix));
    });
  }
  // The demonstration base opened from the launcher by its letter.
  bool MainScreen(const Language &l) {
    s_.Keys({l.open}, l.paceMs);
    s_.WaitWindow(kMainScreen);
    return s_.WaitActive(kMainScreen);
  }
  // The tree view of Species (English), on the first species of the first period: the tree's
  // window id, empty when it did not come up.
  std::string SpeciesTree() {
    const std::string start = StartScreen();
    if (start.empty() || !Launcher(start, kLanguages[1]) || !MainScreen(kLanguages[1])) return {};
    s_.Keys({"Right", "alt+t"}, 120);  // Species, Tree view
    if (!Session::WaitFor([&] { return std::regex_search(s_.ActiveTitle(), std::regex(kVendrix)); })) return {};
    const std::string tree = ActiveId();
    s_.Keys({"Down", "Right", "Down"}, 120);  // the first period, opened, its first species
    return tree;
  }
  // From the tree: Enter opens a species' record window, Esc closes it, the tree has the
  // keyboard again.
  bool RecordWindowComesAndGoes(const std::string &tree) {
    s_.Keys({"Return"}, 120);
    s_.WaitWindow("^Species");
    if (!s_.WaitActive("^Species")) return false;
    s_.Keys({"Escape"}, 120);
    return s_.WaitGone("^Species") && Session::WaitFor([&] { return ActiveId() == tree; });
  }
  // The counted conditions the history table holds: "table|condition" lines (dbfread).
  std::string History() {
    return Session::DbfRead(Base(), "for r in dbfread.DBF('MRVCOND.DBF', encoding='cp437'):\n"
                                    "    print(r['TABNAME'].strip() + '|' + r['COND'].strip())\n");
  }
  bool HistoryEndsWith(const std::string &line) {
    return Session::WaitFor([&] {
      const std::vector<std::string> lines = desktop::LinesOf(History());
      return !lines.empty() && lines.back() == line;
    });
  }
  Session s_;
};

// In each language: the launcher's Open letter opens the base, the main screen's Search letter
// opens the search window, its Close letter closes it, the main screen's closes the base and
// the launcher's Quit goes back to the start screen.
TEST_F(MorvantaKeys, EachWindowsLettersPressTheirButtonsInEveryLanguage) {
  ASSERT_TRUE(s_.Ok());
  const std::string start = StartScreen();
  ASSERT_FALSE(start.empty());
  for (const Language &l : kLanguages) {
    SCOPED_TRACE(l.name);
    ASSERT_TRUE(Launcher(start, l));
    ASSERT_TRUE(MainScreen(l));
    s_.Keys({l.search}, l.paceMs);
    s_.WaitWindow(kSearch);
    ASSERT_TRUE(s_.WaitActive(kSearch));
    s_.Keys({l.searchClose}, l.paceMs);
    ASSERT_TRUE(s_.WaitGone(kSearch));
    ASSERT_TRUE(s_.WaitActive(kMainScreen));
    s_.Keys({l.close}, l.paceMs);
    ASSERT_TRUE(s_.WaitGone(kMainScreen));
    s_.Keys({l.quit}, l.paceMs);
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == start; })) << "the start screen is not back";
  }
  EXPECT_TRUE(s_.Windows("^Error").empty()) << "an error box";
}

// Occurrences: a condition typed into the box and left by Tab or Shift+Tab is counted (only a
// count that found records goes into the history), as typed, at each pace.
TEST_F(MorvantaKeys, TabAndShiftTabLeaveTheConditionBoxAndCount) {
  ASSERT_TRUE(s_.Ok());
  const std::string start = StartScreen();
  ASSERT_FALSE(start.empty());
  ASSERT_TRUE(Launcher(start, kLanguages[1]));
  ASSERT_TRUE(MainScreen(kLanguages[1]));
  s_.Keys({"Right", "Down", "alt+s"}, 120);  // Species, Occurrences, Search
  const std::string search = s_.WaitWindow(kSearch);
  ASSERT_TRUE(s_.WaitActive(kSearch));
  int n = 20;
  for (int pace : {60, 120, 250})
    for (const char *leave : {"Tab", "shift+Tab"}) {
      const std::string condition = "SPECIMENS > " + std::to_string(n++) + " AND BED <> 'A2'";
      SCOPED_TRACE(condition + ", " + leave + " at " + std::to_string(pace) + " ms");
      s_.Click(search, kConditionX, kConditionY);
      s_.Keys({"ctrl+a"}, pace);
      s_.Type(condition, pace);
      s_.Keys({leave}, pace);
      ASSERT_TRUE(HistoryEndsWith("OCCURR|" + condition)) << History();
    }
  EXPECT_TRUE(s_.Windows("^Error").empty()) << "an error box";
}

// Species: Author, equal, Núñez in the builder, Tab, Enter (OK), Search: the condition counted
// is the one a person types, and finds what dbfread finds.
TEST_F(MorvantaKeys, TheBuildersConditionFindsAnAccentedName) {
  ASSERT_TRUE(s_.Ok());
  const std::string start = StartScreen();
  ASSERT_FALSE(start.empty());
  ASSERT_TRUE(Launcher(start, kLanguages[1]));
  ASSERT_TRUE(MainScreen(kLanguages[1]));
  s_.Keys({"Right", "alt+s"}, 120);  // Species, Search
  const std::string search = s_.WaitWindow(kSearch);
  ASSERT_TRUE(s_.WaitActive(kSearch));
  s_.Click(search, kBuilderX, kBuilderY);
  const std::string builder = s_.WaitWindow(kBuilder);
  ASSERT_TRUE(s_.WaitActive(kBuilder));
  s_.Click(builder, kFieldX, kFieldY);  // the list of fields opens
  s_.Type("Author", 120);
  s_.Keys({"Return", "Tab", "Tab"}, 120);  // the field chosen; equal; the value
  s_.Type("Núñez", 120);
  s_.Keys({"Tab", "Return"}, 120);  // the value left; OK
  ASSERT_TRUE(s_.WaitGone(kBuilder));
  ASSERT_TRUE(s_.WaitActive(kSearch));
  s_.Click(search, kSearchX, kSearchY);
  EXPECT_TRUE(HistoryEndsWith("SPECIES|AUTHOR='Núñez'")) << History();
  EXPECT_EQ(Session::DbfRead(Base(), "print(sum(1 for r in dbfread.DBF('SPECIES.DBF', encoding='cp437', "
                                     "ignore_missing_memofile=True) if r['AUTHOR'].strip() == 'Núñez'))"),
            "6\n");
  EXPECT_TRUE(s_.Windows("^Error").empty()) << "an error box";
}

// Options, Tools, RTF style sheets: Enter typed as the window opens (in the comment, its first
// field) and Enter in a margin open no font dialog; the window's Quit letter closes it then.
TEST_F(MorvantaKeys, EnterInTheStyleSheetWindowOpensNothing) {
  constexpr int kToolsX = 193, kToolsY = 29, kSheetsX = 567, kSheetsY = 77, kMarginX = 89, kMarginY = 237;
  ASSERT_TRUE(s_.Ok());
  const std::string start = StartScreen();
  ASSERT_FALSE(start.empty());
  ASSERT_TRUE(Launcher(start, kLanguages[0]));
  s_.Keys({"alt+p"});
  const std::string options = s_.WaitWindow("^Optionen");
  ASSERT_TRUE(s_.WaitActive("^Optionen"));
  s_.Click(options, kToolsX, kToolsY);
  for (bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "typed while it opens" : "once it is up");
    s_.Click(options, kSheetsX, kSheetsY);
    if (!atOnce) ASSERT_TRUE(s_.WaitActive(kStyleSheets));
    s_.Keys({"Return"});
    const std::string sheets = s_.WaitWindow(kStyleSheets);
    ASSERT_TRUE(s_.WaitActive(kStyleSheets));
    if (!atOnce) {
      s_.Click(sheets, kMarginX, kMarginY);
      s_.Keys({"Return"});
    }
    // Quit reaches the window only when no font dialog took the keyboard.
    s_.Keys({"alt+b"});
    ASSERT_TRUE(s_.WaitGone(kStyleSheets));
    EXPECT_TRUE(s_.Windows(kFontDialog).empty()) << "a font dialog opened";
    ASSERT_TRUE(s_.WaitActive("^Optionen"));
  }
}

// The tree view of Species: a species' record window opened by Enter and left without a save
// (Esc, Cancel, a change dropped by Esc and No) says nothing and the tree has the
// keyboard again; the next one saved by F10 is in SPECIES.DBF (dbfread), without a word.
TEST_F(MorvantaKeys, ARecordWindowOfTheTreeViewLeftUnsavedSaysNothing) {
  ASSERT_TRUE(s_.Ok());
  const std::string tree = SpeciesTree();
  ASSERT_FALSE(tree.empty());
  const auto open = [&] {
    s_.Keys({"Return"}, 120);
    s_.WaitWindow("^Species");
    return s_.WaitActive("^Species");
  };
  for (const char *how : {"Escape", "Cancel", "change, Escape, No"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(open());
    const std::string way = how;
    if (way == "Cancel") {
      const std::string form = s_.WaitWindow("^Species");
      s_.Click(form, kCancelX, s_.Height(form) - kCancelFromBottom);
    } else if (way == "change, Escape, No") {
      s_.Type("Zq", 120);
      s_.Keys({"Escape"}, 120);
      s_.WaitWindow("^Question");
      ASSERT_TRUE(s_.WaitActive("^Question"));
      s_.Keys({"alt+n"}, 120);
    } else {
      s_.Keys({way}, 120);
    }
    ASSERT_TRUE(s_.WaitGone("^Species"));
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
    EXPECT_FALSE(s_.ErrorShown()) << "a box after a record window left unsaved";
  }
  ASSERT_TRUE(open());
  s_.Keys({"Tab", "Tab"}, 120);  // Genus, Species
  s_.Type("montana", 120);
  s_.Keys({"F10"}, 120);
  ASSERT_TRUE(s_.WaitGone("^Species"));
  ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
  EXPECT_FALSE(s_.ErrorShown()) << "a box after a save";
  EXPECT_EQ(Session::DbfRead(Base(), "print([r['SPECIES'] for r in dbfread.DBF('SPECIES.DBF', encoding='cp437')"
                                     " if r['PERIOD'] == 'Cambrian' and r['SPECIES'] == 'montana'])"),
            "['montana']\n");
}

// Alt+F4 pressed as a species' record window of the tree view comes up closes it at the first
// press: once the window has the keyboard, once it is on the screen (the window manager may
// not have given it the keyboard yet), and typed on at a person's pace after Esc left the one
// before and Enter opened it (the program still keeps the keyboard for the window that went,
// so the window manager never sees the key). The tree has the keyboard again each time.
TEST_F(MorvantaKeys, AltF4ClosesARecordWindowOfTheTreeViewRightAsItOpens) {
  ASSERT_TRUE(s_.Ok());
  const std::string tree = SpeciesTree();
  ASSERT_FALSE(tree.empty());
  for (const char *when : {"active", "active", "active", "shown", "shown", "shown"}) {
    SCOPED_TRACE(when);
    s_.Keys({"Return"}, 120);
    s_.WaitWindow("^Species");
    if (std::string(when) == "active") ASSERT_TRUE(s_.WaitActive("^Species"));
    s_.Keys({"alt+F4"}, 120);
    ASSERT_TRUE(s_.WaitGone("^Species"));
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
    EXPECT_FALSE(s_.ErrorShown()) << "a box after a record window closed unsaved";
  }
  for (int pace : {120, 250}) {
    SCOPED_TRACE(pace);
    s_.Keys({"Return"}, 120);
    s_.WaitWindow("^Species");
    ASSERT_TRUE(s_.WaitActive("^Species"));
    s_.Keys({"Escape", "Return", "alt+F4"}, pace);
    ASSERT_TRUE(s_.WaitGone("^Species"));
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
    EXPECT_FALSE(s_.ErrorShown()) << "a box after a record window closed unsaved";
  }
  // The tree is the one it was, and its next record window takes keys as ever.
  EXPECT_TRUE(RecordWindowComesAndGoes(tree));
}

// Enter on a species and Alt+F4 right after it, before the record window has the keyboard: the
// window manager asks the tree to close, as the tree was still active. That close is the record
// window's, as the keys typed meanwhile are: it goes, the tree stays with the keyboard, and the
// program goes on (the tree closed under its own record window freed that window twice). The
// window manager's close may be read only once the record window has taken the keyboard (the
// tree is blocked by it again then): that happens when the key comes just as the window manager
// puts the window on the screen, a moment that moves with the machine's load, so the pace
// sweeps past it. The key was pressed before, so that close is the record window's too.
TEST_F(MorvantaKeys, AltF4RightAfterTheEnterThatOpensARecordWindowClosesThatWindow) {
  ASSERT_TRUE(s_.Ok());
  const std::string tree = SpeciesTree();
  ASSERT_FALSE(tree.empty());
  s_.CountGoing();
  std::vector<int> paces{0, 0};
  for (int pace = 10; pace <= 150; pace += 5) paces.insert(paces.end(), {pace, pace});
  for (int pace : paces) {
    SCOPED_TRACE(pace);
    const int gone = s_.Gone();
    s_.Keys({"Return", "alt+F4"}, pace);
    // The record window came and went (it may be too quick to be seen on the screen).
    ASSERT_TRUE(Session::WaitFor([&] {
      return !s_.Running() || (s_.Gone() > gone && ActiveId() == tree && s_.Windows("^Species").empty());
    })) << "active: " << s_.ActiveTitle();
    ASSERT_TRUE(s_.Running()) << s_.Log();
    EXPECT_FALSE(s_.ErrorShown()) << "a box after a record window closed unsaved";
  }
  // The tree is the one it was, and its next record window takes keys as ever.
  EXPECT_TRUE(RecordWindowComesAndGoes(tree));
}

// The same as the window manager does it when busy, every time: Enter on a species, a key
// pressed on (Shift, it types nothing), and the tree's close asked with the time the key was
// pressed at, but sent only once the record window has the keyboard. The record window goes,
// the tree stays with the keyboard. A close asked with a time after the record window took
// the keyboard (the tree's own close button clicked meanwhile) closes nothing: Esc then
// closes the record window, and the tree is there.
TEST_F(MorvantaKeys, TheTreesCloseAskedBeforeTheRecordWindowTookTheKeyboardClosesThatWindow) {
  ASSERT_TRUE(s_.Ok());
  const std::string tree = SpeciesTree();
  ASSERT_FALSE(tree.empty());
  for (bool before : {true, true, true, false, false}) {
    SCOPED_TRACE(before ? "asked before" : "asked after");
    s_.Keys({"Return"}, 0);
    uint32_t pressed = s_.ServerTime();
    s_.Keys({"shift"}, 0);
    ASSERT_NE(s_.WaitWindow("^Species"), "");
    ASSERT_TRUE(s_.WaitActive("^Species"));
    if (!before) {
      s_.Keys({"shift"}, 0);  // the record window's own now
      pressed = s_.ServerTime();
    }
    s_.AskToClose(tree, pressed);
    if (!before) s_.Keys({"Escape"}, 120);
    ASSERT_TRUE(s_.WaitGone("^Species"));
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
    EXPECT_FALSE(s_.ErrorShown()) << "a box after a record window closed unsaved";
  }
  EXPECT_TRUE(RecordWindowComesAndGoes(tree));
}

// The tree's own close button clicked once its record window is up (moved aside, so the tree's
// title bar shows): the tree is blocked by the record window, and that close asked after the
// window took the keyboard is no close of the record window. Alt+F4 then closes the record
// window, and the tree is there with the keyboard.
TEST_F(MorvantaKeys, TheTreesCloseButtonClickedWhileItsRecordWindowIsUpClosesNothing) {
  ASSERT_TRUE(s_.Ok());
  const std::string tree = SpeciesTree();
  ASSERT_FALSE(tree.empty());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    s_.Keys({"Return"}, 120);
    const std::string record = s_.WaitWindow("^Species");
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(s_.WaitActive("^Species"));
    s_.MoveWindow(record, 0, 600);
    ASSERT_TRUE(Session::WaitFor([&] { return s_.Y(record) >= 600; }));
    s_.Click(tree, s_.Width(tree) - 10, -10);  // the title bar's close button, at its right end
    s_.Keys({"alt+F4"}, 120);
    ASSERT_TRUE(s_.WaitGone("^Species"));
    ASSERT_TRUE(Session::WaitFor([&] { return ActiveId() == tree; })) << "active: " << s_.ActiveTitle();
  }
  EXPECT_TRUE(RecordWindowComesAndGoes(tree));
}

// The search window of the main screen opened by its letter and Alt+F4 pressed right after it,
// before the window has the keyboard: the window manager asks the main screen (still active) to
// close. That close is the search window's: it goes, and the main screen is back with the
// keyboard (the main screen closed, and the base with it). Also a few milliseconds apart, many
// times: the main screen's close may be read only once the search window has the keyboard.
TEST_F(MorvantaKeys, AltF4RightAfterTheLetterThatOpensTheSearchWindowClosesIt) {
  ASSERT_TRUE(s_.Ok());
  const std::string start = StartScreen();
  ASSERT_FALSE(start.empty());
  ASSERT_TRUE(Launcher(start, kLanguages[1]));
  ASSERT_TRUE(MainScreen(kLanguages[1]));
  const std::string main = ActiveId();
  s_.CountGoing();
  std::vector<int> paces{0, 60};
  for (int pace : {15, 30, 45, 60}) paces.insert(paces.end(), 8, pace);
  for (int pace : paces) {
    SCOPED_TRACE(pace);
    const int gone = s_.Gone();
    s_.Keys({"alt+s", "alt+F4"}, pace);
    ASSERT_TRUE(Session::WaitFor([&] {
      return !s_.Running() || (s_.Gone() > gone && ActiveId() == main && s_.Windows(kSearch).empty());
    })) << "active: " << s_.ActiveTitle();
    ASSERT_TRUE(s_.Running()) << s_.Log();
    EXPECT_TRUE(s_.Windows(kSearch).empty()) << "the search window stayed";
  }
}

}  // namespace
