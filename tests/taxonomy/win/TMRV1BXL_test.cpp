// The main screen of the demonstration base opened from the launcher: the table buttons at
// their grid places with the panel colour, the current button, the gauge, the arrow keys,
// the sort chooser, the tree view, the global search, catalogues and every way of closing
// the base; altered copies that fail to load leave the launcher as it was.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"
#include "engine/HDIbuild.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QToolButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "commands/HAMain2.h"
#include "commands/HAMain2_testutil.h"
#include "commands/HDCom.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/win/HAMain2.h"
#include "commands/win/HDPrgDlg.h"
#include "common/vx_small_screen.h"
#include "desktop/drag_on_desktop.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "forms/HDForm6.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSHost.h"
#include "support/HSReg1.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWGraph.h"
#include "support/win/HWSMLB.h"
#include "support/win/HWhooks.h"
#include "taxonomy/HAMorvanta4.h"
#include "taxonomy/win/HAMorvanta4.h"
#include "taxonomy/win/HPMain4.h"
#include "taxonomy/win/HPOptions3.h"
#include "taxonomy/win/HPReorg2.h"
#include "taxonomy/win/HPSearch3.h"
#include "tests/support/win/win_alt_letters.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/demo_launcher_testutil.h"

namespace fs = std::filesystem;

namespace {

using wintest::DriveWindow;

using demowin::ShotPath;

int FakeBox(const std::string &, const std::string &, int, intptr_t) { return kIdOk; }

std::set<int32_t> g_shown;
void RecordErrors(void *, const std::string &, const std::string &, bool) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) g_shown.insert(ErrorSlot(i).id);
}

int g_forms = 0;
void SaveForm(FormSession &s) {
  ++g_forms;
  s.result = 1;
}

// The record window left without a save; with an error id to push while it is open.
int32_t g_errorInForm = 0;
void CancelForm(FormSession &s) {
  ++g_forms;
  if (g_errorInForm) PushErr(g_errorInForm, 0, "in the form");
  s.result = 0;
}

int g_searches = 0;
std::string g_searchCaption;
void FakeSearch(TMRV1BXL *, WorkArea *, const std::string &caption) {
  ++g_searches;
  g_searchCaption = caption;
}

int KeepIndex(const std::string &, const std::string &, bool, const std::string &, void *) { return 0; }

std::string g_folderChosen;
std::string ChosenFolder(const std::string &, WindowHandle) { return g_folderChosen; }

// What a catalogue sees while it runs.
QPointer<TMRV1BXL> g_screen;
std::vector<std::string> g_duringProgram;
int32_t g_labelRef = 0;
void WatchProgram(HProgram &) {
  if (!g_screen) return;
  const int32_t slot = FindSymbolSlot("MRVLABEL", nullptr);
  if (slot && SymbolSlot(slot)->value.kind == kExInteger) g_labelRef = SymbolSlot(slot)->value.integerValue;
  std::string label;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *l = qobject_cast<TSmLabel *>(w); l && l->isVisible()) label = ToWin1252(l->Label1->text());
  // Close and Search are refused while the program runs.
  for (QPushButton *b : {g_screen->BtClose, g_screen->BtRech})
    if (g_screen && b->isEnabled()) EXPECT_TRUE(DriveWindow::Click(b));
  if (g_screen) DriveWindow(g_screen).CloseByFrame();
  g_duringProgram.push_back(label + (g_screen ? "|open" : "|gone"));
}

class MainScreenTest : public demowin::DemoLauncherTest {
 protected:
  void SetUp() override {
    SetUpDemo("vxm");
    starttest::Spit(dir_ / "config" / "Vendrix" / "MRV2.PCK", "Demonstration base | " + DemoStart() + " (Morvanta)\r\n");
    InstallMainScreen();
    savedBox_ = MsgBoxHook;
    MsgBoxHook = FakeBox;
    savedErrors_ = ErrorDialogHook;
    ErrorDialogHook = RecordErrors;
    savedForm_ = FormWindowHook;
    savedQuestion_ = IndexExistsQuestionHook;
    savedMessages_ = ProgramMessagesHook;
    savedWidth_ = WWidth;
    savedHeight_ = WHeight;
    savedFolder_ = SelectFolderHook;
    savedReorg_ = ReorgOptions;
    savedArcSize_ = ArcFileSize;
    // Large enough for the gauge where the screen allows it.
    WWidth = 1300;
    WHeight = 900;
    MrvXPos = MrvYPos = 0;
    g_shown.clear();
    g_forms = g_searches = 0;
    g_errorInForm = 0;
    g_duringProgram.clear();
    // The program refuses screens below its minimum at start; the main screen is checked on
    // the small screen (and on a desktop) all the same, with that check waived.
    if (vxtest::InSmallScreenChild() || dragtest::OnDesktop())
      for (StartCheck &c : StartChecks)
        if (c.number == 13) {
          savedCheck_ = c.run;
          c.run = [] { return true; };
        }
  }
  void TearDown() override {
    OpenSearchWindowHook = nullptr;
    OpenOptionsWindowHook = nullptr;
    OpenReorgWindowHook = nullptr;
    OpenRestoreWindowHook = nullptr;
    SelectFolderHook = savedFolder_;
    ReorgOptions = savedReorg_;
    ArcFileSize = savedArcSize_;
    FormWindowHook = savedForm_;
    IndexExistsQuestionHook = savedQuestion_;
    ProgramMessagesHook = savedMessages_;
    MsgBoxHook = savedBox_;
    ErrorDialogHook = savedErrors_;
    WWidth = savedWidth_;
    WHeight = savedHeight_;
    if (savedCheck_)
      for (StartCheck &c : StartChecks)
        if (c.number == 13) c.run = savedCheck_;
    DemoLauncherTest::TearDown();
  }
  // Opens the demonstration base; the main screen, or nullptr when none came up.
  TMRV1BXL *OpenBase() {
    if (!launcher_ && !OpenLauncher()) return nullptr;
    screen_ = nullptr;
    if (!DriveWindow::ClickRow(launcher_->ListBox1, 0) || !DriveWindow::Click(launcher_->BtOeffnen)) return nullptr;
    // Until the main screen shows, or the open failed: its error shown and the launcher back.
    wintest::WaitUntil([&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TMRV1BXL *>(t); s && s->isVisible()) screen_ = s;
      return !screen_.isNull() ||
             (!g_shown.empty() && launcher_ && launcher_->isVisible() && launcher_->ListBox1->isEnabled());
    });
    g_screen = screen_;
    return screen_;
  }
  // The tree view of the table on button 3, opened by the Tree view button; null when none showed.
  static TMrv10 *OpenTreeView(TMRV1BXL *s) {
    EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(3)));
    EXPECT_TRUE(DriveWindow::Click(s->btTree));
    Flush();
    TMrv10 *tree = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *t = qobject_cast<TMrv10 *>(w); t && t->isVisible()) tree = t;
    return tree;
  }
  static int OpenTables() {
    int n = 0;
    for (int i = 1; i <= kWorkAreaSlots; ++i)
      if (WorkAreaTable[static_cast<size_t>(i)] && WorkAreaTable[static_cast<size_t>(i)]->HasTableFile()) ++n;
    return n;
  }
  // Search pressed on the main screen: the search window once it shows, or null.
  QPointer<TMRV2XL> SearchFromScreen() {
    QPointer<TMRV2XL> search;
    if (!DriveWindow::Click(screen_->BtRech)) return search;
    wintest::WaitUntil(
        [&] {
          for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TMRV2XL *>(t); w && w->isVisible()) search = w;
          return !search.isNull();
        },
        wintest::kStateMs);
    return search;
  }
  // Closes the base and the launcher: the start screen is up for the next flag.
  void BackToStartScreen() {
    EXPECT_TRUE(DriveWindow::Click(screen_->BtClose));
    Flush();
    ASSERT_TRUE(launcher_);
    launcher_->Close();
    Flush();
    ASSERT_TRUE(wintest::WaitUntil([&] { return launcher_.isNull() && start_ && start_->isVisible(); }, wintest::kStateMs));
  }
  // After the base closed: the launcher back, nothing of the base left, its keys written.
  void ExpectBaseClosed(const std::string &how) {
    SCOPED_TRACE(how);
    Flush();
    EXPECT_TRUE(screen_.isNull());
    ASSERT_TRUE(launcher_);
    EXPECT_TRUE(launcher_->isVisible());
    EXPECT_TRUE(launcher_->isEnabled());
    EXPECT_EQ(OpenTables(), 0);
    EXPECT_EQ(BaseAppId, "");
    EXPECT_EQ(BaseKey, "");
    EXPECT_EQ(FindSymbolSlot("MRVLABEL", nullptr), 0);
    int32_t v = -1;
    EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE.bases>MRVDEMO.RECORDSADDED", v));
    EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE.bases>MRVDEMO.SCREENWIDTH." + std::to_string(ScreenHeight()), v));
    EXPECT_TRUE(GetRegistryInt("VENDRIX.BASE.bases>MRVDEMO.SCREENHEIGHT." + std::to_string(ScreenHeight()), v));
    EXPECT_TRUE(GetRegistryInt("VENDRIX.APP.BASE.bases>MRVDEMO.PANELCOL", v));
    // The next open reads this back.
    PutRegistryInt("VENDRIX.BASE.bases>MRVDEMO.RECORDSADDED", -7);
  }

  QPointer<TMRV1BXL> screen_;
  MsgBoxHookFn savedBox_ = nullptr;
  ErrorDialogFn savedErrors_ = nullptr;
  void (*savedForm_)(FormSession &) = nullptr;
  IndexExistsQuestionFn savedQuestion_ = nullptr;
  void (*savedMessages_)(HProgram &) = nullptr;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
  SelectFolderFn savedFolder_ = nullptr;
  int32_t savedReorg_ = 0, savedArcSize_ = 0;
  bool (*savedCheck_)() = nullptr;
};

// ---- what a user sees (both screen sizes)

TEST_F(MainScreenTest, ButtonsAtTheirGridPlacesOnScreen) {
  OpenSearchWindowHook = FakeSearch;
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr) << (g_shown.empty() ? 0 : *g_shown.begin());
  EXPECT_FALSE(launcher_->isVisible());
  EXPECT_EQ(s->Caption(), "Morvanta : Demonstration base");
  // Aliases in the user's language on the buttons of slots 1, 3 and 19.
  const std::pair<int, const char *> buttons[] = {{1, "GENERA"}, {3, "SPECIES"}, {19, "OCCURR"}};
  const double E = s->Image1->width() / 135.0, F = s->Image1->height() / 73.0;
  for (const auto &[slot, table] : buttons) {
    SCOPED_TRACE(table);
    QLabel *l = s->ButtonLabel(slot);
    ASSERT_NE(l, nullptr);
    const WorkArea *a = WorkAreaTable[static_cast<size_t>(WorkAreaOfTableName(table))];
    EXPECT_EQ(ToWin1252(l->text()), TableAlias(a));
    EXPECT_TRUE(l->isVisible());
    const int c = (slot - 1) % 4, r = (slot - 1) / 4;
    QWidget *shape = s->ButtonShape(slot);
    EXPECT_EQ(shape->x(), s->Image1->x() + static_cast<int>(std::lround((35 * c + 2.7) * E)));
    EXPECT_EQ(shape->y(), s->Image1->y() + static_cast<int>(std::lround((15 * r + 2.4) * F)));
    EXPECT_EQ(l->x(), shape->x() + static_cast<int>(std::lround(E)));
  }
  EXPECT_EQ(s->ButtonLabel(2), nullptr);
  EXPECT_EQ(s->ButtonLabel(20), nullptr);
  // The main table's button is current and bold, in the label colour.
  EXPECT_EQ(s->CurrentSlot(), 1);
  EXPECT_TRUE(s->ButtonLabel(1)->font().bold());
  EXPECT_FALSE(s->ButtonLabel(3)->font().bold());
  // Every table with an alias is listed; LOCALITY has no button.
  ASSERT_EQ(s->ListBox1->count(), 4);
  const int loc = s->ListRowOfTable(4);
  ASSERT_GE(loc, 0);
  EXPECT_EQ(ToWin1252(s->ListBox1->item(loc)->text()),
            TableAlias(WorkAreaTable[static_cast<size_t>(WorkAreaOfTableName("LOCALITY"))]));
  // The gauge only on a window of at least 1100 x 850.
  const bool large = s->Width() >= 1100 && s->Height() >= 850;
  EXPECT_EQ(large, ScreenWidth() >= 1600);
  EXPECT_EQ(s->PG->isVisible(), large);
  EXPECT_EQ(s->Label2->isVisible(), large);
  EXPECT_EQ(s->PG->maximum(), 23);
  EXPECT_TRUE(s->BtGlobal->isEnabled());
  EXPECT_FALSE(s->BtReorg->isEnabled());
  EXPECT_TRUE(s->BtSort->isEnabled());
  EXPECT_FALSE(s->btTree->isEnabled());  // no tree for GENERA

  const QImage shot = s->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV1BXL"))));
  // The panel colour inside every shape, left of the centred caption.
  for (const auto &[slot, table] : buttons) {
    QWidget *shape = s->ButtonShape(slot);
    EXPECT_EQ(QColor(shot.pixel(shape->x() + 6, shape->y() + shape->height() / 2)), QColorOf(9498256)) << table;
  }

  // The list selects a table without a button: no button is current.
  EXPECT_TRUE(DriveWindow::ClickRow(s->ListBox1, loc));
  EXPECT_EQ(s->CurrentSlot(), 0);
  EXPECT_FALSE(s->ButtonLabel(1)->font().bold());
  EXPECT_FALSE(s->BtSort->isEnabled());
  EXPECT_TRUE(s->BtRech->isEnabled());
  // Enter in the list searches.
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Return));
  EXPECT_EQ(g_searches, 1);
  EXPECT_NE(g_searchCaption.find(TableAlias(s->CurrentArea())), std::string::npos);
  // A double click on a button selects its table and searches it.
  EXPECT_TRUE(DriveWindow::DoubleClick(s->ButtonLabel(3)));
  EXPECT_EQ(s->CurrentSlot(), 3);
  EXPECT_EQ(g_searches, 2);
  EXPECT_NE(g_searchCaption.find(GetText(s->ButtonLabel(3))), std::string::npos);
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

TEST_F(MainScreenTest, SmallScreen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnSmallScreen("*OnScreen*");
}

// ---- keys, sort orders, the tree view

TEST_F(MainScreenTest, ArrowKeysAndTheSortChooserOnScreen) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  IndexExistsQuestionHook = KeepIndex;
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Right));
  EXPECT_EQ(s->CurrentSlot(), 3);
  EXPECT_TRUE(s->ButtonLabel(3)->font().bold());
  EXPECT_FALSE(s->ButtonLabel(1)->font().bold());
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Down));
  EXPECT_EQ(s->CurrentSlot(), 19);
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Up));
  EXPECT_EQ(s->CurrentSlot(), 3);
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Right, Qt::ShiftModifier));  // with Shift: nothing
  EXPECT_EQ(s->CurrentSlot(), 3);
  EXPECT_TRUE(s->btTree->isEnabled());

  // Sort: the chooser lists SPECIES' order; OK sets it, the button turns italic.
  {
    wintest::ModalAnswer chooser("TMRV5", [](QWidget *top) {
      auto *c = qobject_cast<TMRV5 *>(top);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->ListBox1->count(), 1);
      EXPECT_TRUE(DriveWindow::Click(c->BtOk));
    });
    EXPECT_TRUE(DriveWindow::Click(s->BtSort));
    Flush();
    EXPECT_TRUE(chooser.Done());
  }
  EXPECT_NE(s->CurrentArea()->secondIndex, nullptr);
  EXPECT_TRUE(s->ButtonLabel(3)->font().italic());
  EXPECT_TRUE(s->ButtonLabel(3)->font().bold());
  EXPECT_EQ(GetText(s->BtSort), MsgText(700));
  // Another button: the sorted one stays italic, no longer bold.
  EXPECT_TRUE(DriveWindow(s).Key(Qt::Key_Left));
  EXPECT_EQ(s->CurrentSlot(), 1);
  EXPECT_TRUE(s->ButtonLabel(3)->font().italic());
  EXPECT_FALSE(s->ButtonLabel(3)->font().bold());
  EXPECT_EQ(GetText(s->BtSort), MsgText(633));
  // Sort while an order is active removes it without a dialog.
  EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(3)));
  EXPECT_TRUE(DriveWindow::Click(s->BtSort));
  EXPECT_EQ(s->CurrentArea()->secondIndex, nullptr);
  EXPECT_FALSE(s->ButtonLabel(3)->font().italic());
  EXPECT_EQ(GetText(s->BtSort), MsgText(633));
  // OCCURR: its order is chosen by Enter, LOCALITY has none: no dialog, no order.
  EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(19)));
  {
    wintest::ModalAnswer chooser("TMRV5", [](QWidget *top) { EXPECT_TRUE(DriveWindow(top).Key(Qt::Key_Escape)); });
    EXPECT_TRUE(DriveWindow::Click(s->BtSort));
    Flush();
    EXPECT_TRUE(chooser.Done());
  }
  EXPECT_EQ(s->CurrentArea()->secondIndex, nullptr);  // Esc chose nothing
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

std::string DumpOf(QTreeWidgetItem *item, int depth) {
  std::string out;
  for (int i = 0; i < item->childCount(); ++i) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + ToWin1252(item->child(i)->text(0)) + "\n";
    out += DumpOf(item->child(i), depth + 1);
  }
  return out;
}

TEST_F(MainScreenTest, TreeViewShowsTheGroupsOnScreen) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  TMrv10 *tree = OpenTreeView(s);
  ASSERT_NE(tree, nullptr) << (g_shown.empty() ? 0 : *g_shown.begin());
  EXPECT_FALSE(s->isVisible());
  QTreeWidgetItem *root = tree->TreeView1->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ToWin1252(root->text(0)), TableAlias(s->CurrentArea()));
  EXPECT_EQ(DumpOf(root, 0), TreeDumpText(tree->Nodes()));
  EXPECT_NE(DumpOf(root, 0).find("JURASSIC\n  "), std::string::npos);
  const QImage shot = tree->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TMrv10"))));

  // A double click on a species edits its record; a period opens nothing.
  FormWindowHook = SaveForm;
  QTreeWidgetItem *period = root->child(0);
  QTreeWidgetItem *species = period->child(0);
  tree->TreeView1->scrollToItem(species);
  EXPECT_TRUE(DriveWindow::DoubleClick(tree->TreeView1->viewport(),
                                       tree->TreeView1->visualItemRect(species).center()));
  EXPECT_EQ(g_forms, 1);
  tree->TreeView1->scrollToItem(period);
  EXPECT_TRUE(DriveWindow::Click(tree->TreeView1->viewport(), Qt::LeftButton, {},
                                 tree->TreeView1->visualItemRect(period).center()));
  EXPECT_TRUE(DriveWindow::Click(tree->BtEdit));
  EXPECT_EQ(g_forms, 1);
  // Rebuild gives the same tree; Esc returns to the main screen.
  EXPECT_TRUE(DriveWindow::Click(tree->BtRebuild));
  EXPECT_EQ(DumpOf(tree->TreeView1->topLevelItem(0), 0), TreeDumpText(tree->Nodes()));
  EXPECT_TRUE(DriveWindow(tree).Key(Qt::Key_Escape));
  Flush();
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(s->isEnabled());
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

// A record window opened from the tree view (double click, Enter, Edit) or from the global
// search and left without a save says nothing afterwards: the person cancelled. An error
// the window met is still told, alone.
TEST_F(MainScreenTest, ARecordWindowLeftUnsavedFromTheTreeOrTheGlobalSearchSaysNothing) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  FormWindowHook = CancelForm;
  const struct Row {
    const char *how;
    int32_t errorInForm;
  } rows[] = {{"tree double click", 0}, {"tree Enter", 0}, {"tree Edit", 0}, {"tree Edit", 34011101},
              {"global search", 0},     {"global search", 34011101}};
  // One tree view for its rows, closed by Esc before the global search.
  QPointer<TMrv10> tree = OpenTreeView(s);
  ASSERT_NE(tree, nullptr);
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.how) + ", error " + std::to_string(r.errorInForm));
    g_shown.clear();
    g_forms = 0;
    g_errorInForm = r.errorInForm;
    const std::string how = r.how;
    if (how.rfind("tree", 0) == 0) {
      ASSERT_FALSE(tree.isNull());
      QTreeWidgetItem *species = tree->TreeView1->topLevelItem(0)->child(0)->child(0);
      tree->TreeView1->scrollToItem(species);
      const QPoint at = tree->TreeView1->visualItemRect(species).center();
      if (how == "tree double click") {
        EXPECT_TRUE(DriveWindow::DoubleClick(tree->TreeView1->viewport(), at));
      } else {
        EXPECT_TRUE(DriveWindow::Click(tree->TreeView1->viewport(), Qt::LeftButton, {}, at));
        if (how == "tree Enter") EXPECT_TRUE(DriveWindow(tree).Key(Qt::Key_Return));
        else EXPECT_TRUE(DriveWindow::Click(tree->BtEdit));
      }
      Flush();
    } else {
      if (tree) {
        EXPECT_TRUE(DriveWindow(tree).Key(Qt::Key_Escape));
        Flush();
        ASSERT_TRUE(wintest::WaitUntil([&] { return s->isVisible() && s->isEnabled(); }));
      }
      // The line clicked in the list.
      EXPECT_TRUE(DriveWindow::Click(s->BtGlobal));
      ASSERT_GT(s->ComboBox1->count(), 20);
      QAbstractItemView *view = s->ComboBox1->view();
      if (!view->isVisible())
        EXPECT_TRUE(DriveWindow::Click(s->ComboBox1, Qt::LeftButton, {},
                                       QPoint(s->ComboBox1->width() - 6, s->ComboBox1->height() / 2)));
      ASSERT_TRUE(wintest::WaitUntil([&] { return view->isVisible(); }));
      const QModelIndex line = view->model()->index(20, s->ComboBox1->modelColumn(), s->ComboBox1->rootModelIndex());
      view->scrollTo(line);
      EXPECT_TRUE(DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(line).center()));
      Flush();
    }
    EXPECT_EQ(g_forms, 1);
    EXPECT_EQ(g_shown, r.errorInForm ? std::set<int32_t>{r.errorInForm} : std::set<int32_t>{});
    EXPECT_FALSE(ErrorPending());
  }
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

// On a desktop, resized by the mouse: the tree view lays itself out in every size the window
// manager gives it, the tree across it and the buttons in a row below it, none over another;
// under the maximise button it stays maximised and whole on the screen.
TEST_F(MainScreenTest, TreeViewResizedByTheMouseOnADesktopStaysWhole) {
  if (!dragtest::OnDesktop()) {
    for (const QSize screen : {QSize(1600, 1200), QSize(1280, 1024), QSize(1024, 768)}) {
      SCOPED_TRACE(screen.width());
      dragtest::ExpectPassOnDesktop(screen.width(), screen.height(),
                                    "MainScreenTest.TreeViewResizedByTheMouseOnADesktopStaysWhole");
    }
    return;
  }
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  TMrv10 *tree = OpenTreeView(s);
  ASSERT_NE(tree, nullptr) << (g_shown.empty() ? 0 : *g_shown.begin());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tree, vxtest::kWindowMs));
  dragtest::WindowRows(tree, [tree](const std::string &) {
    const QRect view = tree->TreeView1->geometry();
    EXPECT_EQ(view.x(), 10);
    EXPECT_EQ(view.width(), tree->width() - 20);
    QWidget *const row[] = {tree->BtEdit, tree->BtRebuild, tree->btClose};
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(row[i]->y(), view.bottom()) << row[i]->objectName().toStdString() << " over the tree";
      if (i > 0)
        EXPECT_GT(row[i]->x(), row[i - 1]->geometry().right())
            << row[i]->objectName().toStdString() << " over " << row[i - 1]->objectName().toStdString();
    }
    EXPECT_EQ(tree->btClose->geometry().right(), tree->width() - 11);
    EXPECT_EQ(tree->btClose->geometry().bottom(), tree->height() - 11);
    const std::string diff = dragtest::WaitShownAsDrawn(tree);
    EXPECT_TRUE(diff.empty()) << "not shown as drawn: " << diff;
  });
  EXPECT_TRUE(DriveWindow(tree).Key(Qt::Key_Escape));
  Flush();
  EXPECT_TRUE(s->isVisible());
}

// ---- global search, catalogues, closing

TEST_F(MainScreenTest, GlobalSearchOpensTheChosenRecord) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  FormWindowHook = SaveForm;
  EXPECT_TRUE(DriveWindow::Click(s->BtGlobal));
  EXPECT_TRUE(s->GroupBox1->isVisible());
  ASSERT_EQ(s->ComboBox1->count(), 60);
  ASSERT_EQ(s->GlobalItems().size(), 60u);
  // The item keeps its table and record: its text is never parsed back.
  const int row = 20;
  const GlobalItem &item = s->GlobalItems()[static_cast<size_t>(s->ComboBox1->itemData(row).toInt())];
  EXPECT_EQ(ToWin1252(s->ComboBox1->itemText(row)), item.text);
  // The list is open (or opens with its arrow); a click on the line opens the record.
  QAbstractItemView *view = s->ComboBox1->view();
  if (!view->isVisible())
    EXPECT_TRUE(DriveWindow::Click(s->ComboBox1, Qt::LeftButton, {},
                                   QPoint(s->ComboBox1->width() - 6, s->ComboBox1->height() / 2)));
  ASSERT_TRUE(wintest::WaitUntil([&] { return view->isVisible(); }));
  const QModelIndex line = view->model()->index(row, s->ComboBox1->modelColumn(), s->ComboBox1->rootModelIndex());
  view->scrollTo(line);
  EXPECT_TRUE(DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(line).center()));
  Flush();
  EXPECT_EQ(g_forms, 1);
  EXPECT_FALSE(s->GroupBox1->isVisible());
  EXPECT_EQ(OpenTables(), 4);  // no table left open by the edit
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

TEST_F(MainScreenTest, CataloguesReportThroughTheirLabel) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  ProgramMessagesHook = WatchProgram;
  // The demonstration catalogue with the status display on: the hook runs after every statement.
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "MRVWATCH.PRF",
                  "#STATUS\r\n" + starttest::Slurp(dir_ / "bases" / "MRVDEMO" / "MRVCATAL.PRF"));
  s->RunCatalogue("MRVWATCH.PRF");
  Flush();
  ASSERT_TRUE(screen_);
  ASSERT_FALSE(g_duringProgram.empty());
  // The label showed the program's progress; Close and Search were refused meanwhile.
  bool sawProgress = false;
  for (const std::string &d : g_duringProgram) {
    EXPECT_EQ(d.substr(d.find('|')), "|open");
    sawProgress = sawProgress || d.rfind("Genera, species", 0) == 0 || d.rfind("Done", 0) == 0;
  }
  EXPECT_TRUE(sawProgress);
  EXPECT_EQ(g_searches, 0);
  // The reference went with the label.
  EXPECT_NE(g_labelRef, 0);
  EXPECT_EQ(FindHostControl(g_labelRef, HostControlKind::Label), nullptr);
  EXPECT_EQ(FindSymbolSlot("MRVLABEL", nullptr), 0);
  EXPECT_EQ(OpenTables(), 4);
  ProgramMessagesHook = savedMessages_;
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

TEST_F(MainScreenTest, RightClickRunsTheTablesProgram) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  const int32_t keep[] = {RecListLeft, RecListTop, RecListWidth, RecListHeight};
  RecListLeft = RecListTop = RecListWidth = RecListHeight = -1;
  // GENERA_R.PRF lies beside the base; its run fills the record list's unset bounds.
  EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(3)));
  EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(1), Qt::RightButton));
  EXPECT_EQ(s->CurrentSlot(), 1);
  EXPECT_EQ(RecListLeft, s->x() + 100);
  EXPECT_EQ(RecListWidth, s->Width() - 200);
  EXPECT_FALSE(s->ProgramRunning());
  // SPECIES has no program: nothing runs, the bounds stay.
  RecListLeft = -1;
  EXPECT_TRUE(DriveWindow::Click(s->ButtonLabel(3), Qt::RightButton));
  EXPECT_EQ(s->CurrentSlot(), 3);
  EXPECT_EQ(RecListLeft, -1);
  RecListLeft = keep[0];
  RecListTop = keep[1];
  RecListWidth = keep[2];
  RecListHeight = keep[3];
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
}

TEST_F(MainScreenTest, EveryWayOutClosesTheBase) {
  ASSERT_NE(OpenBase(), nullptr);
  RecordsAdded = 12;
  EXPECT_TRUE(DriveWindow::Click(screen_->BtClose));
  ExpectBaseClosed("Close");
  int32_t v = 0;

  ASSERT_NE(OpenBase(), nullptr);
  EXPECT_EQ(RecordsAdded, -7);  // read back from the registry
  RecordsAdded = 3;
  DriveWindow(screen_).CloseByFrame();  // the window's close box and Alt+F4
  ExpectBaseClosed("close box");

  ASSERT_NE(OpenBase(), nullptr);
  RecordsAdded = 5;
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "MRVCLOSE.PRF", "CLB\r\n");
  screen_->RunCatalogue("MRVCLOSE.PRF");
  ASSERT_TRUE(GetRegistryInt("VENDRIX.BASE.bases>MRVDEMO.RECORDSADDED", v));
  EXPECT_EQ(v, 5);
  ExpectBaseClosed("catalogue");
}

TEST_F(MainScreenTest, PanelColourAndFontCorrection) {
  TMRV1BXL *s = OpenBase();
  ASSERT_NE(s, nullptr);
  {  // the panel's colour chosen in the colour dialog that a click on its sample opens
    wintest::ModalAnswer colour("ColorDialog1", [](QWidget *w) {
      auto *dialog = qobject_cast<QColorDialog *>(w);
      ASSERT_NE(dialog, nullptr);
      dialog->setCurrentColor(QColorOf(0x0000FF));
      auto *buttons = dialog->findChild<QDialogButtonBox *>();
      ASSERT_NE(buttons, nullptr);
      EXPECT_TRUE(DriveWindow::Click(buttons->button(QDialogButtonBox::Ok)));
    });
    EXPECT_TRUE(DriveWindow::Click(s->cpanel2));
    EXPECT_TRUE(colour.Done());
  }
  const QImage shot = s->grab().toImage();
  QWidget *shape = s->ButtonShape(3);
  EXPECT_EQ(QColor(shot.pixel(shape->x() + 6, shape->y() + shape->height() / 2)), QColor(255, 0, 0));
  EXPECT_EQ(s->cpanel2->palette().color(QPalette::Active, QPalette::WindowText), QColorOf(0xFFFF00));
  const int base = s->ButtonLabel(1)->font().pointSize();
  EXPECT_TRUE(DriveWindow::Click(s->UpDnUp));
  EXPECT_EQ(ToWin1252(s->Cpanel->text()), "+" + std::to_string(s->Look().fontCorrection));
  EXPECT_EQ(s->ButtonLabel(1)->font().pointSize(), base + 1);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(DriveWindow::Click(s->UpDnUp));
  EXPECT_EQ(s->Look().fontCorrection, 20);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(DriveWindow::Click(s->UpDnDown));
  EXPECT_EQ(s->Look().fontCorrection, 0);
  EXPECT_EQ(s->Cpanel->text(), "");
  EXPECT_TRUE(DriveWindow::Click(s->BtClose));
  Flush();
  int32_t v = 0;
  ASSERT_TRUE(GetRegistryInt("VENDRIX.APP.BASE.bases>MRVDEMO.PANELCOL", v));
  EXPECT_EQ(v, 0x0000FF);
  EXPECT_EQ(BaseFontBGColour, 0x0000FF);
}

TEST_F(MainScreenTest, LoadErrorsLeaveTheLauncher) {
  ASSERT_NE(OpenLauncher(), nullptr);
  const fs::path b = dir_ / "bases" / "MRVDEMO";
  const std::string app = starttest::Slurp(b / "MORVANTA.APP");
  const std::string picture = starttest::Slurp(b / "MRVDEMO.BMP");
  struct Case {
    const char *name;
    std::string app, picture;
    int32_t error;
  };
  std::string noMain = app;
  noMain.erase(noMain.find("M,GENERA\r\n"), 10);
  const Case cases[] = {
      {"table not open", app + "D,NOTHERE,5\r\n", picture, 51010101},
      {"picture missing", app, "", 56011201},
      {"picture damaged", app, "BM not a picture", 51010901},
      {"parts missing", noMain, picture, 56011101},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_shown.clear();
    starttest::Spit(b / "MORVANTA.APP", c.app);
    fs::remove(b / "MRVDEMO.BMP");
    if (!c.picture.empty()) starttest::Spit(b / "MRVDEMO.BMP", c.picture);
    EXPECT_EQ(OpenBase(), nullptr);
    EXPECT_TRUE(g_shown.count(c.error)) << (g_shown.empty() ? 0 : *g_shown.begin());
    EXPECT_TRUE(launcher_->isVisible());
    EXPECT_TRUE(launcher_->ListBox1->isEnabled());
    for (QWidget *t : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TMRV1BXL *>(t), nullptr);
    EXPECT_EQ(OpenTables(), 0);
    EXPECT_EQ(BaseAppId, "");
    EXPECT_EQ(BaseRelease, 0);
  }
}

// The tools that change a table's structure (structure, new table, form layout) are refused
// only while a base is open: before the first open, after the base's Close, after an open
// that failed, after a restore and after a new base made in the launcher, each opens its
// window from the launcher's options. While the base is open no window offers the options.
TEST_F(MainScreenTest, StructureToolsOpenFromTheLauncherWhenNoBaseIsOpen) {
  InstallOptionsWindow();
  InstallReorgWindows();
  SelectFolderHook = ChosenFolder;
  ReorgOptions = 0;  // nothing but the backup is ticked below
  ArcFileSize = 600000;
  struct Tool {
    const char *button, *window, *leave;
  };
  const Tool tools[] = {{"BtNewField", "TMRV8", "BtExit"}, {"BtNewFile", "TMRV9", "BtExit"},
                        {"BtEditForm", "TFileSelect", "Button2"}};
  const auto toolsOpen = [&](const std::string &state) {
    SCOPED_TRACE(state);
    for (const Tool &t : tools) {
      SCOPED_TRACE(t.button);
      g_shown.clear();
      bool toolShown = false;
      ASSERT_TRUE(launcher_->BtOpt->isEnabled());
      wintest::ModalAnswer options("TMRV6", [&](QWidget *w) {
        QTabBar *bar = w->findChild<QTabWidget *>()->tabBar();
        ASSERT_TRUE(DriveWindow::Click(bar, Qt::LeftButton, {}, bar->tabRect(2).center()));
        wintest::ModalAnswer tool(t.window, [&](QWidget *tw) { DriveWindow(tw).Click(t.leave); });
        ASSERT_TRUE(DriveWindow(w).Click(t.button));
        toolShown = tool.Done();
        DriveWindow(w).Click("BtAbbr");
      });
      ASSERT_TRUE(DriveWindow(launcher_).Click("BtOpt"));
      EXPECT_TRUE(options.Done());
      EXPECT_TRUE(toolShown);
      EXPECT_EQ(g_shown.count(52020201), 0u);  // "Close the application base first"
      EXPECT_TRUE(launcher_->isVisible());
    }
  };
  // The answers of the launcher's two questions for a base: its name, then its description.
  const auto typeAnswer = [](QWidget *w, const char *text) {
    DriveWindow d(w);
    EXPECT_TRUE(d.ClickAndType(QStringLiteral("Memo1"), QString::fromLatin1(text)));
    EXPECT_TRUE(d.Click(QStringLiteral("Button1")));
  };
  ASSERT_NE(OpenLauncher(), nullptr);
  toolsOpen("before the first open");

  // Open, a backup into the working folder by the reorganisation dialog, Close.
  const fs::path work = dir_ / "work";
  ASSERT_NE(OpenBase(), nullptr);
  EXPECT_FALSE(launcher_->isVisible());
  for (QWidget *t : QApplication::topLevelWidgets())
    if (t->isVisible()) EXPECT_EQ(t->findChild<QPushButton *>(QStringLiteral("BtOpt")), nullptr) << t->objectName().toStdString();
  g_folderChosen = work.string() + "/";
  bool backedUp = false;
  wintest::ModalAnswer reorg("TMRV4", [&](QWidget *w) {
    auto *d = qobject_cast<TMRV4 *>(w);
    ASSERT_NE(d, nullptr);
    if (!d->cbSikos->isChecked()) EXPECT_TRUE(DriveWindow::Click(d->cbSikos));
    EXPECT_TRUE(DriveWindow::Click(d->Button1));
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));
    backedUp = d->Completed();
    EXPECT_TRUE(DriveWindow::Click(d->BtGo));
  });
  EXPECT_TRUE(DriveWindow::Click(screen_->BtReorg));
  EXPECT_TRUE(reorg.Done());
  ASSERT_TRUE(backedUp);
  const std::string set = BackupArchiveName(work.string(), "MRVDEMO", BackupDateText(TodayText()));
  ASSERT_TRUE(fs::exists(set + "1.HDA"));
  EXPECT_TRUE(DriveWindow::Click(screen_->BtClose));
  Flush();
  ASSERT_TRUE(launcher_->isVisible());
  toolsOpen("after the base's Close");

  const fs::path app = dir_ / "bases" / "MRVDEMO" / "MORVANTA.APP";
  starttest::Spit(app, starttest::Slurp(app) + "D,NOTHERE,5\r\n");
  g_shown.clear();
  EXPECT_EQ(OpenBase(), nullptr);
  EXPECT_TRUE(g_shown.count(51010101));
  toolsOpen("after a failed open");

  // The backup restored by the launcher into the working folder, listed with its description.
  const int listed = launcher_->ListBox1->count();
  bool restored = false;
  std::unique_ptr<wintest::ModalAnswer> restoredDescription;
  wintest::ModalAnswer restore("TMRV3", [&](QWidget *w) {
    DriveWindow d(w);
    wintest::ModalAnswer pick("TFileSelect", [&](QWidget *f) {
      DriveWindow chooser(f);
      auto *list = chooser.Find<QListWidget>("ListBox1");
      const QList<QListWidgetItem *> items = list ? list->findItems(FromWin1252(fs::path(set + "1.HDA").filename().string()),
                                                                    Qt::MatchExactly)
                                                  : QList<QListWidgetItem *>();
      if (items.size() == 1 && DriveWindow::ClickRow(list, list->row(items[0]))) {
        chooser.Click("Button1");
      } else {
        ADD_FAILURE() << "the first volume is not listed once";
        chooser.Key(Qt::Key_Escape);
      }
    });
    EXPECT_TRUE(d.Click("Button1"));
    EXPECT_TRUE(pick.Done());
    restoredDescription =
        std::make_unique<wintest::ModalAnswer>("TPrgDlg", [&](QWidget *p) { typeAnswer(p, "Restored base"); });
    restored = d.Click("BtOK");
  });
  ASSERT_TRUE(DriveWindow(launcher_).Click("BtSiko"));
  EXPECT_TRUE(restore.Done());
  EXPECT_TRUE(restored);
  ASSERT_TRUE(restoredDescription && restoredDescription->Done());
  ASSERT_EQ(launcher_->ListBox1->count(), listed + 1);
  EXPECT_EQ(ToWin1252(launcher_->ListBox1->item(0)->text()),
            "Restored base | " + (work / "MRVDEMO" / "MRVDEMO.MRV").string());
  toolsOpen("after a restore");

  // A new base made from the restored one by the launcher's New.
  const fs::path made = dir_ / "made";
  fs::create_directories(made);
  g_folderChosen = made.string();
  ASSERT_TRUE(DriveWindow::ClickRow(launcher_->ListBox1, 0));
  ASSERT_TRUE(launcher_->BtNeu->isEnabled());
  std::unique_ptr<wintest::ModalAnswer> description;
  wintest::ModalAnswer name("TPrgDlg", [&](QWidget *w) {
    typeAnswer(w, "COPY1");
    description = std::make_unique<wintest::ModalAnswer>(
        "TPrgDlg", [&](QWidget *d) { typeAnswer(d, "Copied base"); }, w);
  });
  ASSERT_TRUE(DriveWindow::Click(launcher_->BtNeu));
  EXPECT_TRUE(name.Done());
  ASSERT_TRUE(description && description->Done());
  ASSERT_EQ(launcher_->ListBox1->count(), listed + 2);
  EXPECT_EQ(ToWin1252(launcher_->ListBox1->item(0)->text()), "Copied base | " + (made / "COPY1" / "COPY1.MRV").string());
  toolsOpen("after a new base");
}


// ---- Alt letters

using wintest::AltLetter;
using wintest::AltLetters;

// Takes the shortcut events of one control: whether Alt and its letter reached it alone (a
// button takes such an event as its click, one shared with another control only as focus).
// The events are kept from the control (ahead of the program's own handling, which clicks at
// once), so nothing runs.
class ShortcutCatcher : public QObject {
 public:
  explicit ShortcutCatcher(QWidget *w) : w_(w) { qApp->installEventFilter(this); }
  ~ShortcutCatcher() override { qApp->removeEventFilter(this); }
  int alone = 0, shared = 0;

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    if (e->type() != QEvent::Shortcut || obj != w_) return false;
    ++(static_cast<QShortcutEvent *>(e)->isAmbiguous() ? shared : alone);
    return true;
  }

 private:
  QPointer<QWidget> w_;
};

// Each letter once in the window; Alt and each letter of a button presses that button. A tab
// page of several is checked as shown.
void ExpectDistinctAltLetters(QWidget *top, const std::string &what) {
  SCOPED_TRACE(what + " (" + top->objectName().toStdString() + ")");
  const std::map<QChar, QStringList> letters = AltLetters(top);
  for (const auto &[k, who] : letters)
    EXPECT_EQ(who.size(), 1) << "Alt+" << QString(k).toStdString() << ": " << who.join(", ").toStdString();
  DriveWindow d(top);
  for (const auto &[k, who] : letters) {
    QAbstractButton *b = nullptr;
    for (auto *c : top->findChildren<QAbstractButton *>())
      if (c->window() == top && c->isVisible() && c->isEnabled() && AltLetter(c->text()) == k) b = c;
    if (!b) continue;
    SCOPED_TRACE("Alt+" + QString(k).toStdString() + " " + b->objectName().toStdString());
    ShortcutCatcher caught(b);
    ASSERT_TRUE(d.Key(static_cast<int>(k.unicode()), Qt::AltModifier));
    EXPECT_TRUE(wintest::WaitUntil([&] { return caught.alone + caught.shared > 0; }, wintest::kStateMs));
    EXPECT_EQ(caught.alone, 1) << "the letter did not press the button";
    EXPECT_EQ(caught.shared, 0);
  }
}

// Every window of the launcher and of an opened base, in German, English and Spanish: each
// Alt letter once, and it presses its button.
TEST_F(MainScreenTest, AltLettersAreDistinctInEveryWindow) {
  InstallOptionsWindow();
  InstallReorgWindows();
  InstallSearchWindow();
  InstallSearchOutput();
  for (int language : {0, 1, 2}) {
    SCOPED_TRACE("language " + std::to_string(language));
    ASSERT_NE(OpenLauncher(language), nullptr);
    ExpectDistinctAltLetters(launcher_, "launcher");
    // Options: every tab page as shown.
    wintest::ModalAnswer options("TMRV6", [&](QWidget *w) {
      auto *pages = w->findChild<QTabWidget *>();
      ASSERT_NE(pages, nullptr);
      for (int i = 0; i < pages->count(); ++i) {
        ASSERT_TRUE(DriveWindow::Click(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center()));
        ASSERT_TRUE(wintest::WaitUntil([&] { return pages->currentIndex() == i; }, wintest::kStateMs));
        ExpectDistinctAltLetters(w, "options page " + std::to_string(i));
      }
      EXPECT_TRUE(DriveWindow(w).Click("BtAbbr"));
    });
    ASSERT_TRUE(DriveWindow::Click(launcher_->BtOpt));
    EXPECT_TRUE(options.Done());
    wintest::ModalAnswer restore("TMRV3", [&](QWidget *w) {
      ExpectDistinctAltLetters(w, "restore");
      EXPECT_TRUE(DriveWindow(w).Click("BtAbbr"));
    });
    ASSERT_TRUE(DriveWindow::Click(launcher_->BtSiko));
    EXPECT_TRUE(restore.Done());

    ASSERT_NE(OpenBase(), nullptr);
    ExpectDistinctAltLetters(screen_, "main screen");
    wintest::ModalAnswer reorg("TMRV4", [&](QWidget *w) {
      ExpectDistinctAltLetters(w, "reorganisation");
      EXPECT_TRUE(DriveWindow(w).Click("BtAbbr"));
    });
    ASSERT_TRUE(DriveWindow::Click(screen_->BtReorg));
    EXPECT_TRUE(reorg.Done());
    for (int table : {2, 3}) {  // SPECIES; OCCURR, whose base has an action
      ASSERT_TRUE(DriveWindow::ClickRow(screen_->ListBox1, screen_->ListRowOfTable(table)));
      QPointer<TMRV2XL> search = SearchFromScreen();
      ASSERT_TRUE(search);
      ExpectDistinctAltLetters(search, "search window of table " + std::to_string(table));
      if (search->rb_VEForm->isVisible()) {
        ASSERT_TRUE(DriveWindow::Click(search->rb_VEForm));
        ExpectDistinctAltLetters(search, "search window with a profile chosen");
      }
      if (search->rb_VEAct->isVisible()) {
        ASSERT_TRUE(DriveWindow::Click(search->rb_VEAct));
        ExpectDistinctAltLetters(search, "search window with its action chosen");
      }
      EXPECT_TRUE(DriveWindow::Click(search->BtAbbr));
      ASSERT_TRUE(wintest::WaitGone(QPointer<QWidget>(search.data()), wintest::kStateMs));
    }
    BackToStartScreen();
  }
  SearchOutputHook = nullptr;
}

}  // namespace

namespace {

// A letter as the base's list files hold it (code page 437) and as a window shows it.
struct ListLetter {
  const char *cp437, *utf8;
};
constexpr ListLetter kListLetters[] = {{"\x81", "ü"}, {"\x94", "ö"}, {"\x84", "ä"},
                                       {"\xE1", "ß"}, {"\x82", "é"}, {"\xA4", "ñ"}};

// The lines of a list, one text (UTF-8, "|" between them).
std::string Lines(const QComboBox *box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out.join(u'|').toStdString();
}

}  // namespace

// The captions of the four list files and a suggestion's prompt, written in code page 437,
// read in the sort chooser and the search window as written, in German, English and Spanish;
// the condition template stays the table's text (it finds Núñez), a typed value is converted
// once, and the files are left as they were.
TEST_F(MainScreenTest, ListCaptionsShowAsWrittenInEveryLanguage) {
  InstallSearchWindow();
  InstallSearchOutput();
  const uint8_t savedLanguage = Language;
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  // One line for each letter in each file: "<file> de <letter>;<file> xx <letter>".
  std::string defines, profiles, actions, sorted;
  for (const ListLetter &l : kListLetters) {
    const auto both = [&](const std::string &kind) {
      return "SPECIES|" + kind + " de " + l.cp437 + ";" + kind + " xx " + l.cp437 + "|";
    };
    defines += both("D") + "V;;AUTHOR='N\xA3\xA4" "ez'\r\n";
    profiles += both("P") + "SPLIST.PRF\r\n";
    actions += both("A") + "CHECK.PRF\r\n";
    sorted += both("S") + "UPCASE(SPECIES)|SPNAME|12\r\n";
  }
  defines += "SPECIES|Wert;Value|C;Autor \x81\x94\x84\xE1\x82\xA4#Author \x81\x94\x84\xE1\x82\xA4;AUTHOR=?\r\n";
  const std::map<std::string, std::string> files = {
      {"DEFINES.DEF", defines}, {"PROFILES.DEF", profiles}, {"ACTIONS.DEF", actions}, {"SORTED.DEF", sorted}};
  for (const auto &[name, text] : files) starttest::Spit(base / name, text);
  for (int language : {0, 1, 2}) {
    SCOPED_TRACE("language " + std::to_string(language));
    ASSERT_NE(OpenLauncher(language), nullptr);
    ASSERT_NE(OpenBase(), nullptr);
    const QString variant = language == 0 ? QStringLiteral(" de ") : QStringLiteral(" xx ");
    const auto expected = [&](const char *kind) {
      QStringList out;
      for (const ListLetter &l : kListLetters) out << QString::fromLatin1(kind) + variant + QString::fromUtf8(l.utf8);
      return out.join(u'|').toStdString();
    };
    ASSERT_TRUE(DriveWindow::ClickRow(screen_->ListBox1, screen_->ListRowOfTable(2)));  // SPECIES
    {
      QStringList shown;
      wintest::ModalAnswer chooser("TMRV5", [&](QWidget *top) {
        auto *c = qobject_cast<TMRV5 *>(top);
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < c->ListBox1->count(); ++i) shown << c->ListBox1->item(i)->text();
        EXPECT_TRUE(DriveWindow(top).Key(Qt::Key_Escape));
      });
      ASSERT_TRUE(DriveWindow::Click(screen_->BtSort));
      Flush();
      EXPECT_TRUE(chooser.Done());
      EXPECT_EQ(shown.join(u'|').toStdString(), expected("S")) << "SORTED.DEF";
    }
    QPointer<TMRV2XL> search = SearchFromScreen();
    ASSERT_TRUE(search);
    const std::string suggestions = expected("D") + (language == 0 ? "|Wert" : "|Value");
    EXPECT_EQ(Lines(search->cb_SMVor), suggestions) << "DEFINES.DEF";
    EXPECT_EQ(Lines(search->cb_VEForm), expected("P")) << "PROFILES.DEF";
    EXPECT_EQ(Lines(search->cb_VEAction), expected("A")) << "ACTIONS.DEF";
    DriveWindow d(search);
    // The template is the table's text as written: it finds Núñez's species.
    ASSERT_TRUE(DriveWindow::ChooseLine(search->cb_SMVor, 2));
    ASSERT_TRUE(d.Click(search->BtSuch));
    EXPECT_EQ(search->HitCount(), 6);
    // The prompt as written; the value typed into it converted once: Müller's species.
    ASSERT_TRUE(DriveWindow::ChooseLine(search->cb_SMVor, 6));
    QString prompt;
    wintest::ModalAnswer value("TPrgDlg", [&](QWidget *box) {
      prompt = box->findChild<QLabel *>(QStringLiteral("Label1"))->text();
      DriveWindow b(box);
      EXPECT_TRUE(b.ClickAndType(QStringLiteral("Memo1"), QStringLiteral("Müller")));
      EXPECT_TRUE(b.Click(QStringLiteral("Button1")));
    });
    ASSERT_TRUE(d.Click(search->BtSuch));
    EXPECT_TRUE(value.Done());
    EXPECT_TRUE(prompt.endsWith(language == 0 ? QStringLiteral(" : Autor üöäßéñ") : QStringLiteral(" : Author üöäßéñ")))
        << prompt.toStdString();
    EXPECT_EQ(search->HitCount(), 3);
    EXPECT_TRUE(d.Click(search->BtAbbr));
    ASSERT_TRUE(wintest::WaitGone(QPointer<QWidget>(search.data()), wintest::kStateMs));
    BackToStartScreen();
  }
  // Nothing wrote the lists back: they are still the code page 437 bytes written above.
  for (const auto &[name, text] : files) EXPECT_EQ(starttest::Slurp(base / name), text) << name;
  SearchOutputHook = nullptr;
  Language = savedLanguage;
}
