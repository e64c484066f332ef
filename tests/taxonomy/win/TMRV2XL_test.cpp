// The search window of the demonstration base opened from the main screen: the mode captions,
// the suggestion list from DEFINES.DEF in the user's language, the hit label with the table's
// size in brackets, the counts, closing back to the main screen, and the expression builder
// with two rows; screenshots on the default and on a 1280 x 1024 screen.
// The symbol table names a member "slots", which Qt defines as a macro: it comes first.
#include "engine/HDSym.h"
#include "engine/HDIbuild.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCompleter>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>
#include <algorithm>
#include <string>

#include "commands/HDSettings.h"
#include "map/MapContext.h"
#include "map/MapObjects.h"
#include "map/win/MP_start.h"
#include "support/win/HWFEDLG.h"
#include "common/vx_small_screen.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6.h"
#include "taxonomy/HAMorvanta4.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWhooks.h"
#include "taxonomy/win/HPMain4.h"
#include "engine/HDMemo.h"
#include "engine/win/HDMemo.h"
#include "commands/HDBrowse.h"
#include "map/MapObjects.h"
#include "map/MapPlugin.h"
#include "map/win/MP_start.h"
#include "taxonomy/HPSearch3out.h"
#include "taxonomy/win/HPSearch3.h"
#include "tests/engine/HDUSE_testutil.h"
#include "tests/support/win/win_drive.h"
#include "tests/support/win/win_test_util.h"
#include "tests/taxonomy/win/search_demo_testutil.h"
#include "commands/HDPrgOut.h"
#include "textout/WDM20W2.h"

namespace fs = std::filesystem;

namespace {

using demowin::ShotPath;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// Sets a hook for one test and puts the old one back, also when the test stops early.
template <typename T>
struct HookFor {
  T &hook;
  T saved;
  HookFor(T &h, T value) : hook(h), saved(h) { hook = value; }
  ~HookFor() { hook = saved; }
};

int g_boxes = 0;
std::string g_boxCaption;
int FakeBox(const std::string &caption, const std::string &, int, intptr_t) {
  ++g_boxes;
  g_boxCaption = caption;
  return kIdOk;
}
int32_t g_lastShown = 0;
void RecordErrors(void *, const std::string &, const std::string &, bool) {
  for (int i = 1; i <= kErrorStackSlots; ++i)
    if (ErrorSlot(i).id) g_lastShown = ErrorSlot(i).id;
}

class SearchWindowTest : public demowin::SearchDemoTest {
 protected:
  void SetUp() override {
    SetUpSearchDemo("vxs", FakeBox);
    savedErrors_ = ErrorDialogHook;
    ErrorDialogHook = RecordErrors;
    savedWidth_ = SearchFormWidth;
    savedHeight_ = SearchFormHeight;
    g_lastShown = 0;
  }
  void TearDown() override {
    CloseSearchDemo();
    ErrorDialogHook = savedErrors_;
    SearchFormWidth = savedWidth_;
    SearchFormHeight = savedHeight_;
    SearchDemoTest::TearDown();
  }
  // The search window on a table of the demonstration base (table index in work-area order).
  TMRV2XL *OpenSearch(int tableIndex) {
    if (!OpenLauncher()) return nullptr;
    DriveWindow l(launcher_);
    if (!DriveWindow::ClickRow(launcher_->ListBox1, 0) || !l.Click(launcher_->BtOeffnen)) return nullptr;
    wintest::WaitUntil([&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TMRV1BXL *>(t); s && s->isVisible()) screen_ = s;
      return !screen_.isNull();
    });
    if (!screen_) return nullptr;
    return SearchAgain(tableIndex);
  }
  // A search window opened from the main screen that is already up.
  TMRV2XL *SearchAgain(int tableIndex) {
    search_ = nullptr;
    if (!DriveWindow::ClickRow(screen_->ListBox1, screen_->ListRowOfTable(tableIndex)) ||
        !DriveWindow::Click(screen_->BtRech))
      return nullptr;
    wintest::WaitUntil([&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<TMRV2XL *>(t); w && w->isVisible()) search_ = w;
      return !search_.isNull();
    });
    if (!search_) ADD_FAILURE() << "the search window did not come up";
    return search_;
  }
  static std::string Text(const QWidget *w) { return GetText(w); }
  // Chooses the profile line whose caption is text (or holds it, without exact): its line.
  static int ChooseProfile(TMRV2XL *w, const std::string &text, bool exact) {
    int line = -1;
    for (int i = 0; i < w->cb_VEForm->count(); ++i) {
      const std::string caption = ToWin1252(w->cb_VEForm->itemText(i));
      if (exact ? caption == text : caption.find(text) != std::string::npos) line = i;
    }
    if (line < 0) return line;
    if (!DriveWindow::ChooseLine(w->cb_VEForm, line)) return -1;
    return line;
  }
  // Runs Output into the text target: the file's non-empty lines.
  static std::vector<std::string> OutputLines(TMRV2XL *w) {
    const std::string file = Text(w->e_AUText);
    EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
    Flush();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line != "\r") lines.push_back(line);
    return lines;
  }
  // Counts the records that meet condition: the number found.
  static int32_t CountWhere(TMRV2XL *w, const char *condition) {
    EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, condition));
    EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
    return w->HitCount();
  }
  static int32_t CountRecentSpecies(TMRV2XL *w) { return CountWhere(w, "YEAR>=1950"); }
  // A search window on the table: the first through the launcher, later ones from the main
  // screen.
  TMRV2XL *SearchOn(int tableIndex) { return screen_ ? SearchAgain(tableIndex) : OpenSearch(tableIndex); }
  // Every visible control lies inside its parent.
  static void ExpectInside(QWidget *top) {
    for (QWidget *c : top->findChildren<QWidget *>()) {
      if (!c->isVisible() || c->objectName().isEmpty() || !c->parentWidget()) continue;
      const QRect p = c->parentWidget()->rect();
      EXPECT_TRUE(p.contains(c->geometry())) << c->objectName().toStdString() << " "
                                             << c->geometry().x() << "," << c->geometry().y() << " "
                                             << c->geometry().width() << "x" << c->geometry().height() << " in "
                                             << p.width() << "x" << p.height();
    }
  }

  ErrorDialogFn savedErrors_ = nullptr;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(SearchWindowTest, SpeciesSearchWindowSeen) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr) << g_lastShown;
  EXPECT_FALSE(screen_->isVisible());
  EXPECT_NE(Text(w).find("Species"), std::string::npos) << Text(w);
  EXPECT_GE(w->width(), std::min(1200, ScreenWidth()));
  // Captions from the message table in the user's language.
  const std::pair<QWidget *, int> captions[] = {{w->rb_SMQBE, 656}, {w->rb_SMBed, 657}, {w->rb_SMVt, 658},
                                                {w->rb_SMAll, 659}, {w->rb_SMVor, 660}, {w->rb_SMRec, 740},
                                                {w->BtSuch, 225},   {w->BtAbbr, 722},   {w->BtApp, 634},
                                                {w->btOldBed, 405}, {w->btSHelp, 399},  {w->cbCase, 768}};
  for (const auto &[control, message] : captions) EXPECT_EQ(Text(control), MsgText(message)) << message;
  EXPECT_EQ(w->GroupBox1->title().toStdString(), "Search mode");
  EXPECT_TRUE(w->rb_SMQBE->isChecked());
  // The suggestions of SPECIES with their English captions.
  ASSERT_TRUE(w->cb_SMVor->isVisible());
  ASSERT_EQ(w->cb_SMVor->count(), 4);
  EXPECT_EQ(ToWin1252(w->cb_SMVor->itemText(0)), "Species by name");
  EXPECT_EQ(ToWin1252(w->cb_SMVor->itemText(3)), "Jurassic species (program)");
  EXPECT_EQ(Text(w->CLabel), "(48 records)");
  EXPECT_TRUE(w->btOldBed->isEnabled());  // CONDIT.PRF and MRVCOND.DBF are in the base
  EXPECT_TRUE(w->BtApp->isEnabled());
  EXPECT_TRUE(w->BtSuch->isEnabled());    // the query mask needs no input
  EXPECT_TRUE(w->btAusgabe->isEnabled());   // the edit output is ready; Output counts first
  ExpectInside(w);

  // A condition typed: mode 2, and a count of one record.
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "SPEC_ID=7"));
  EXPECT_TRUE(w->rb_SMBed->isChecked());
  EXPECT_EQ(Text(w->CLabel), MsgText(629));
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  EXPECT_EQ(Text(w->CLabel), "1 record (48)");
  EXPECT_TRUE(w->Gauge1->isVisible());
  EXPECT_EQ(w->Gauge1->maximum(), 48);
  // A year: the count and the table's size in brackets.
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "YEAR>=1950"));
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  const std::string counted = Text(w->CLabel);
  EXPECT_NE(counted.find(" records (48)"), std::string::npos) << counted;
  const QImage shot = w->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV2XL"))));
  EXPECT_EQ(shot.width(), w->width());

  // Disabled states: an empty condition, empty words, a range without its mode.
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, ""));
  EXPECT_FALSE(w->BtSuch->isEnabled());
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMRec));
  EXPECT_FALSE(w->BtSuch->isEnabled());
  EXPECT_TRUE(w->EdR1->isEnabled());
  // A range edit left with a bad value gets its default; a good one checks its button and counts.
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->EdR3v, "abc") && DriveWindow(w).Key(Qt::Key_Return));
  EXPECT_EQ(Text(w->EdR3v), "1");
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->EdR3v, "10") && DriveWindow(w).Key(Qt::Key_Return));
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->EdR3b, "5") && DriveWindow(w).Key(Qt::Key_Return));
  EXPECT_TRUE(w->rrec3->isChecked());
  EXPECT_EQ(Text(w->CLabel), "5 records (48)");
  // All records.
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  EXPECT_EQ(Text(w->CLabel), "48 records (48)");

  // Closing brings the main screen back and releases the count's symbol.
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  EXPECT_TRUE(search_.isNull());
  EXPECT_TRUE(screen_->isVisible());
  EXPECT_EQ(FindSymbolSlot("MRVCOUNT", nullptr), 0);
}

// While a search counts, the hit label says so in its own words, not with a button's text:
// what it paints during the click is written down.
class PaintedTexts : public QObject {
 public:
  std::vector<std::string> texts;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint) texts.push_back(GetText(static_cast<QWidget *>(o)));
    return false;
  }
};

TEST_F(SearchWindowTest, HitLabelDuringTheSearch) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr) << g_lastShown;
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "YEAR>=1800"));
  PaintedTexts painted;
  w->CLabel->installEventFilter(&painted);
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  w->CLabel->removeEventFilter(&painted);
  ASSERT_FALSE(painted.texts.empty());
  EXPECT_EQ(painted.texts.front(), "Searching ...");
  EXPECT_EQ(std::find(painted.texts.begin(), painted.texts.end(), MsgText(674)), painted.texts.end());
  EXPECT_NE(Text(w->CLabel).find(" (48)"), std::string::npos) << Text(w->CLabel);  // the count afterwards
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
}

TEST_F(SearchWindowTest, NoSuggestionRowForATableWithoutEntriesSeen) {
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->cb_SMVor->isVisible());
  EXPECT_FALSE(w->rb_SMVor->isVisible());
  EXPECT_TRUE(w->rb_SMAll->isVisible());
}

TEST_F(SearchWindowTest, BuilderWithTwoRowsSeen) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  std::string preview;
  bool sawButtons = false;
  ModalAnswer builder("TSearchHelp", [&](QWidget *top) {
    auto *h = qobject_cast<TSearchHelp *>(top);
    ASSERT_NE(h, nullptr);
    DriveWindow d(h);
    EXPECT_EQ(Text(h->BtCancel), MsgText(179));
    EXPECT_FALSE(h->BtOK->isEnabled());
    ASSERT_EQ(h->RowCount(), 1);
    // Row 1: YEAR larger than 1950; a second row comes.
    const int year = FieldNumber(w->Area(), "YEAR"), period = FieldNumber(w->Area(), "PERIOD");
    EXPECT_TRUE(DriveWindow::ChooseLine(h->Row(1).field, year - 1));
    EXPECT_EQ(h->Row(1).relation->count(), 4);
    EXPECT_EQ(ToWin1252(h->Row(1).relation->itemText(2)), "larger");
    EXPECT_TRUE(DriveWindow::ChooseLine(h->Row(1).relation, 2));
    EXPECT_TRUE(d.ClickAndReplace(h->Row(1).value, "1950") && d.Key(Qt::Key_Tab));
    ASSERT_EQ(h->RowCount(), 2);
    // Row 2: PERIOD equal to Triassic, joined by OR.
    EXPECT_TRUE(DriveWindow::ChooseLine(h->Row(2).field, period - 1));
    EXPECT_EQ(ToWin1252(h->Row(2).field->currentText()), "Period [PERIOD]");
    EXPECT_TRUE(d.ClickAndReplace(h->Row(2).value, "Triassic") && d.Key(Qt::Key_Tab));
    EXPECT_TRUE(h->Row(2).connective->isEnabled());
    EXPECT_TRUE(DriveWindow::Click(h->Row(2).connective));
    preview = ToWin1252(h->Memo1->toPlainText());
    EXPECT_TRUE(h->BtOK->isEnabled());
    sawButtons = h->BtOK->isVisible() && h->BtCancel->isVisible() && h->Memo1->isVisible();
    ExpectInside(h);
    EXPECT_TRUE(h->grab().toImage().save(QString::fromStdString(ShotPath("TSearchHelp"))));
    EXPECT_TRUE(DriveWindow::Click(h->BtOK));
  });
  EXPECT_TRUE(DriveWindow::Click(w->btSHelp));
  Flush();
  EXPECT_TRUE(builder.Done());
  EXPECT_TRUE(sawButtons);
  EXPECT_EQ(preview, "YEAR>1950 OR PERIOD='Triassic'");
  EXPECT_EQ(ToWin1252(w->m_SMBed->toPlainText()), preview);
  EXPECT_TRUE(w->rb_SMBed->isChecked());
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  EXPECT_NE(Text(w->CLabel).find(" records (48)"), std::string::npos);

  // Eight rows at the most; Cancel leaves the condition as it was.
  int rows = 0;
  ModalAnswer eight("TSearchHelp", [&rows](QWidget *top) {
    auto *h = qobject_cast<TSearchHelp *>(top);
    ASSERT_NE(h, nullptr);
    DriveWindow d(h);
    for (int n = 1; n <= 8 && n <= h->RowCount(); ++n)
      EXPECT_TRUE(d.ClickAndReplace(h->Row(n).value, "1") && d.Key(Qt::Key_Tab)) << n;  // SPEC_ID, a number
    rows = h->RowCount();
    EXPECT_TRUE(DriveWindow::Click(h->BtCancel));
  });
  EXPECT_TRUE(DriveWindow::Click(w->btSHelp));
  Flush();
  EXPECT_TRUE(eight.Done());
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(ToWin1252(w->m_SMBed->toPlainText()), preview);
}

TEST_F(SearchWindowTest, EnterInTheConditionCountsSeen) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  DriveWindow d(w);
  EXPECT_TRUE(d.ClickAndType(QStringLiteral("m_SMBed"), QStringLiteral("SPEC_ID=7")));
  EXPECT_TRUE(d.Key(Qt::Key_Return));
  Flush();
  EXPECT_EQ(ToWin1252(w->m_SMBed->toPlainText()), "SPEC_ID=7");  // Enter adds no line break
  EXPECT_EQ(Text(w->CLabel), "1 record (48)");
}

// Tab and Shift+Tab leave the condition box, which counts it; no tab goes into the condition.
TEST_F(SearchWindowTest, TabLeavesTheConditionAndCounts) {
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    SCOPED_TRACE(mods == Qt::ShiftModifier ? "Shift+Tab" : "Tab");
    TMRV2XL *w = SearchOn(3);  // OCCURR
    ASSERT_NE(w, nullptr);
    DriveWindow d(w);
    EXPECT_TRUE(d.ClickAndType(QStringLiteral("m_SMBed"), QStringLiteral("SPECIMENS > 20 AND BED <> 'A2'")));
    EXPECT_TRUE(d.Key(Qt::Key_Tab, mods));
    EXPECT_TRUE(wintest::WaitUntil([&] { return Text(w->CLabel) == "186 records (320)"; }, wintest::kStateMs))
        << Text(w->CLabel);
    EXPECT_NE(QApplication::focusWidget(), w->m_SMBed);
    EXPECT_EQ(ToWin1252(w->m_SMBed->toPlainText()), "SPECIMENS > 20 AND BED <> 'A2'");
    EXPECT_EQ(g_lastShown, 0);
    EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
    Flush();
  }
}

// The data-entry form as a user who saves one new record and closes.
void SaveOneRecord(FormSession &s) {
  const int field = FieldNumber(s.area, "SPECIES");
  for (int n = 1; n <= kFormSlots; ++n)
    if (s.form->Obj(n).FieldNo == field) {
      s.EnterObject(n);
      s.view[static_cast<size_t>(n)].text = "novus";
      s.AnyChange(n);
      s.AnyExit(n);
      break;
    }
  s.SaveClick();
  if (s.open) s.CancelClick();
}

TEST_F(SearchWindowTest, AppendAddsRecordsThroughTheForm) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->BtApp->isEnabled());
  const auto savedForm = FormWindowHook;
  FormWindowHook = SaveOneRecord;
  RecordsAdded = 0;
  const int32_t before = w->Area()->recordCount;
  EXPECT_TRUE(DriveWindow::Click(w->BtApp));
  FormWindowHook = savedForm;
  const int32_t added = w->Area()->recordCount - before;
  EXPECT_EQ(added, 1);
  EXPECT_EQ(Text(w->CLabel), std::to_string(added) + " " + MsgText(185));
  EXPECT_EQ(RecordsAdded, added);
}

TEST_F(SearchWindowTest, HistoryRoundTripSeen) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "PERIOD='Jurassic'"));
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, ""));
  EXPECT_TRUE(DriveWindow::Click(w->btOldBed));
  EXPECT_EQ(ToWin1252(w->m_SMBed->toPlainText()), "PERIOD='Jurassic'");
  EXPECT_TRUE(w->rb_SMBed->isChecked());
  EXPECT_EQ(FindSymbolSlot("MRVCOND", nullptr), 0);
}

// What the user does while the count runs: the progress window lets the window's handlers run.
QPointer<TMRV2XL> g_counting;
int g_steps = 0;
class MeddlingCount : public CountWindowLink {
 public:
  bool StepCount(int32_t &counter, int32_t) override {
    ++counter;
    if (g_counting && g_steps++ == 0) {
      // Whatever a person can reach meanwhile; a disabled control is refused already.
      DriveWindow d(g_counting);
      if (g_counting->BtSuch->isEnabled()) EXPECT_TRUE(d.Click(g_counting->BtSuch));    // a second Search
      if (g_counting->rb_SMAll->isEnabled()) EXPECT_TRUE(d.Click(g_counting->rb_SMAll));  // a mode change
      if (g_counting->m_SMBed->isEnabled())
        EXPECT_TRUE(d.ClickAndReplace(g_counting->m_SMBed, ""));  // the condition emptied
      EXPECT_TRUE(g_counting->BtAbbr->isEnabled());
      EXPECT_TRUE(d.Click(g_counting->BtAbbr));  // Cancel
    }
    return true;
  }
  void EndCount(int32_t, int32_t, int32_t, const std::string &) override {}
};
std::unique_ptr<CountWindowLink> MeddlingWindow(WindowHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                bool, const std::string &) {
  return std::make_unique<MeddlingCount>();
}

TEST_F(SearchWindowTest, CountIsGuardedWhileItRuns) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "SPEC_ID=7"));
  g_counting = w;
  g_steps = 0;
  StartCountHook_Set(MeddlingWindow);
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  StartCountHook_Set(nullptr);
  EXPECT_GE(g_steps, 1);
  Flush();
  // The count ended as it began; Cancel took effect after it.
  EXPECT_TRUE(search_.isNull());
  EXPECT_TRUE(screen_->isVisible());
}

// Output and target controls follow the decision table: the RTF profile of SPECIES checks
// the RTF target with an .RTF name and takes ANSI away; an action hides the targets.
TEST_F(SearchWindowTest, OutputSideWithAnRtfProfileSeen) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->rb_VEEdit->isChecked());
  EXPECT_FALSE(w->GroupBox3->isVisible());
  EXPECT_FALSE(w->bt_VEList->isEnabled());
  EXPECT_FALSE(w->bt_VEBrow->isEnabled());
  EXPECT_FALSE(w->bt_VEMap->isVisible());  // no map profile for SPECIES
  const std::pair<QWidget *, int> captions[] = {{w->rb_VEList, 744}, {w->rb_VEBrow, 663}, {w->rb_VEForm, 665},
                                                {w->rb_VEAct, 664},  {w->rb_AUBs, 668},   {w->rb_AUZW, 746}};
  for (const auto &[control, message] : captions) EXPECT_EQ(Text(control), MsgText(message)) << message;
  ASSERT_GE(w->cb_VEForm->count(), 2);
  EXPECT_EQ(w->cb_VEForm->currentIndex(), 0);
  // The first profile is chosen: the profile output is ready at once.
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEForm));
  EXPECT_TRUE(w->GroupBox3->isVisible());
  EXPECT_TRUE(w->btAusgabe->isEnabled());
  ASSERT_GE(ChooseProfile(w, "(RTF)", false), 0);
  EXPECT_TRUE(w->rb_VEForm->isChecked());
  EXPECT_TRUE(w->rb_AURtf->isChecked());
  EXPECT_FALSE(w->rb_AUText->isChecked());
  EXPECT_TRUE(w->rb_AURtf->isEnabled());
  EXPECT_FALSE(w->cbANSI->isEnabled());
  EXPECT_FALSE(w->cbXML->isEnabled());
  EXPECT_EQ(Text(w->rb_AURtf), MsgText(667));
  const std::string rtfName = Text(w->e_AURtf);
  EXPECT_EQ(rtfName, TempOutputName() + ".RTF");
  EXPECT_EQ(OutputFileName(w->OutputState()), TempOutputName() + ".ASC");
  EXPECT_TRUE(w->btAusgabe->isEnabled());
  EXPECT_EQ(Text(w->btAusgabe), MsgText(669));
  ExpectInside(w);
  const QImage shot = w->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(ShotPath("TMRV2XL_output_rtf"))));
  // What a user sees: the target box drawn with the RTF name and the profile line shown.
  const QRect rtfEdit(w->e_AURtf->mapTo(w, QPoint(0, 0)), w->e_AURtf->size());
  const QRect rtfButton(w->rb_AURtf->mapTo(w, QPoint(0, 0)), w->rb_AURtf->size());
  EXPECT_GT(wintest::DarkShare(shot, rtfEdit), 0.01);
  EXPECT_GT(wintest::DarkShare(shot, rtfButton), 0.01);
  // The form-size list: classes 5 to 13, the current one shown (a smaller class has no line).
  EXPECT_EQ(w->cbRes->count(), 9);
  EXPECT_EQ(w->cbRes->currentIndex(), FormSize >= 5 ? FormSize - 5 : -1) << FormSize;
  const int32_t savedSize = FormSize;
  EXPECT_TRUE(DriveWindow::ChooseLine(w->cbRes, 0));
  EXPECT_EQ(FormSize, 5);
  EXPECT_EQ(w->cbRes->currentIndex(), 0);
  for (int line = 0; line < w->cbRes->count(); ++line)
    if (w->cbRes->itemText(line).startsWith('[')) {
      EXPECT_TRUE(DriveWindow::ChooseLine(w->cbRes, line));  // larger than the screen: the current class stays
      EXPECT_EQ(FormSize, 5);
      EXPECT_EQ(w->cbRes->currentIndex(), 0);
    }
  FormSize = savedSize;
  EXPECT_EQ(Text(w->rb_AUBs), "Screen");
  EXPECT_TRUE(w->e_AURtf->isVisible());
  EXPECT_EQ(ToWin1252(w->cb_VEForm->currentText()), "List of species (RTF)");

  // A list output takes the RTF target away again; an action hides the targets.
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  EXPECT_TRUE(w->rb_AUText->isChecked());
  EXPECT_FALSE(w->rb_AURtf->isEnabled());
  EXPECT_TRUE(w->bt_VEList->isEnabled());
  EXPECT_TRUE(w->ListCB->isEnabled());
  // The delimiter list shows setting 54; a line of its own sets it and resets "other".
  const uint8_t savedDelim = ListDelim;
  EXPECT_EQ(w->ListCB->currentIndex(), ListDelimLine(ListDelim));
  EXPECT_EQ(w->ListCB->count(), 4);
  for (const auto &[line, code] : {std::pair{1, 44}, std::pair{2, 59}, std::pair{0, 9}}) {
    EXPECT_TRUE(DriveWindow::ChooseLine(w->ListCB, line));
    EXPECT_EQ(ListDelim, code);
    EXPECT_EQ(ToWin1252(w->ListCB->itemText(kDelimOtherLine)), MsgText(761));
  }
  ListDelim = savedDelim;
  EXPECT_TRUE(w->cbXML->isEnabled());
  EXPECT_TRUE(DriveWindow::Click(w->cbXML));
  EXPECT_EQ(Text(w->rb_AUText), MsgText(749));
  EXPECT_TRUE(DriveWindow::Click(w->cbXML));
  EXPECT_EQ(Text(w->rb_AUText), MsgText(666));
  EXPECT_FALSE(w->rb_VEAct->isVisible());  // SPECIES has no action
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEBrow));
  EXPECT_TRUE(w->bt_VEBrow->isEnabled());
  EXPECT_FALSE(w->bt_VEList->isEnabled());
  EXPECT_EQ(Text(w->btAusgabe), MsgText(669));
}

// A listing of all species to a text file, then to the clipboard: the file holds one line
// per record, the temporary names move on, and the clipboard holds the listing.
TEST_F(SearchWindowTest, ListOutputToFileAndClipboard) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  ASSERT_TRUE(w->rb_AUText->isChecked());
  const std::string first = Text(w->e_AUText);
  EXPECT_EQ(first, TempOutputName() + ".TXT");
  const int count = TempFileCount;
  ASSERT_TRUE(w->btAusgabe->isEnabled());
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(g_lastShown, 0);
  std::ifstream in(first, std::ios::binary);
  ASSERT_TRUE(in.good()) << first;
  std::string line;
  int lines = 0;
  while (std::getline(in, line))
    if (!line.empty() && line != "\r") ++lines;
  EXPECT_GE(lines, 48);
  EXPECT_EQ(TempFileCount, (count + 1) % 256);
  EXPECT_EQ(Text(w->e_AUText), TempOutputName() + ".TXT");

  QApplication::clipboard()->clear();
  InstallTextEditorHooks();
  EXPECT_TRUE(DriveWindow::Click(w->rb_AUZW));
  ASSERT_TRUE(w->btAusgabe->isEnabled());
  const std::string temp = TempOutputName() + ".TXT";
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_lastShown, 0);
  RemoveTextEditorHooks();
  const std::string clip = QApplication::clipboard()->text().toStdString();
  EXPECT_GE(std::count(clip.begin(), clip.end(), '\n'), 47) << clip.substr(0, 200);
  EXPECT_TRUE(fs::exists(temp));
}

// The base's species list profile runs over the found records only and its lines land on
// the clipboard.
TEST_F(SearchWindowTest, ProfileListsTheFoundSpeciesOnTheClipboard) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  const int32_t hits = CountRecentSpecies(w);
  ASSERT_GT(hits, 1);
  ASSERT_GE(ChooseProfile(w, "List of species", true), 0);
  EXPECT_TRUE(w->cbANSI->isEnabled());  // no marker in the caption
  EXPECT_TRUE(DriveWindow::Click(w->rb_AUZW));
  QApplication::clipboard()->clear();
  InstallTextEditorHooks();
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  RemoveTextEditorHooks();
  EXPECT_EQ(g_boxes, 0) << g_boxCaption;
  const QString clip = QApplication::clipboard()->text();
  const QStringList lines = clip.split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), hits) << clip.left(300).toStdString();
  EXPECT_FALSE(clip.trimmed().isEmpty());
  // The finds' list profile: one line per find.
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  TMRV2XL *finds = SearchAgain(3);  // OCCURR
  ASSERT_NE(finds, nullptr);
  EXPECT_TRUE(DriveWindow::Click(finds->rb_SMAll));
  ASSERT_GE(ChooseProfile(finds, "List of finds", true), 0);
  EXPECT_TRUE(DriveWindow::Click(finds->rb_AUText));
  EXPECT_EQ(static_cast<int32_t>(OutputLines(finds).size()), finds->Area()->recordCount);
  EXPECT_EQ(g_boxes, 0) << g_boxCaption;
}

// The target file dialog: the chosen name takes the target's extension (the map profile's
// PTM for the RTF target), goes into the edit and selects the target; cancel changes nothing.
TEST_F(SearchWindowTest, TargetDialogForcesTheExtension) {
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  const std::string before = Text(w->e_AUText);
  {
    wintest::ModalAnswer answer("TargetSave", [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    EXPECT_TRUE(DriveWindow::Click(w->bt_ztxt));
    EXPECT_TRUE(answer.Done());
  }
  EXPECT_EQ(Text(w->e_AUText), before);
  const fs::path folder = fs::current_path();
  {
    wintest::ModalAnswer answer("TargetSave", [&](QWidget *d) { wintest::AnswerFileDialog(d, (folder / "places").string()); });
    EXPECT_TRUE(DriveWindow::Click(w->bt_ztxt));
  }
  EXPECT_EQ(Text(w->e_AUText), (folder / "places.TXT").string());
  EXPECT_TRUE(w->rb_AUText->isChecked());
  ASSERT_GE(ChooseProfile(w, "/Map", false), 0);
  {
    wintest::ModalAnswer answer("TargetSave", [&](QWidget *d) { wintest::AnswerFileDialog(d, (folder / "pts.txt").string()); });
    EXPECT_TRUE(DriveWindow::Click(w->bt_zrtf));
  }
  EXPECT_EQ(Text(w->e_AURtf), (folder / "pts.PTM").string());
  EXPECT_TRUE(w->rb_AURtf->isChecked());
  EXPECT_EQ(Text(w->rb_AURtf), MsgText(748));
}

// An XML listing of the found species: xmllint reads it and finds as many records as counted.
TEST_F(SearchWindowTest, XmlListingReadByXmllint) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  const int32_t hits = CountRecentSpecies(w);
  ASSERT_GT(hits, 1);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  EXPECT_TRUE(DriveWindow::Click(w->cbXML));
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->e_AUText, "found") && DriveWindow(w).Key(Qt::Key_Tab));
  EXPECT_EQ(Text(w->e_AUText), "found.XML");
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_lastShown, 0);
  const std::string out = fs::absolute("found.XML").string();
  std::string lint, n;
  EXPECT_EQ(tabletest::RunProgram({"xmllint", "--noout", out}, lint), 0) << lint;
  ASSERT_EQ(tabletest::RunProgram({"xmllint", "--xpath", "count(/*/record)", out}, n), 0) << n;
  EXPECT_EQ(std::stoi(n), hits);
  EXPECT_EQ(Text(w->e_AUText), "found.XML");  // no temporary name: kept
  // The flag holds for the whole run: the next search window starts with it.
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  TMRV2XL *next = SearchAgain(2);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->cbXML->isChecked());
  EXPECT_TRUE(DriveWindow::Click(next->rb_VEList));
  EXPECT_TRUE(DriveWindow::Click(next->cbXML));
  EXPECT_FALSE(next->cbXML->isChecked());
}

// The form and the browse table over the found records; afterwards the search window is
// shown again.
int32_t g_formRecord = 0;
void NoteFormRecord(FormSession &s) {
  g_formRecord = s.record;
  s.CancelClick();
}
size_t g_browseRows = 0;
std::vector<std::string> g_browseItems;
int32_t NoteBrowse(BrowseSession &s) {
  g_browseRows = s.rows.size();
  g_browseItems = s.opt.items;
  return 0;
}

TEST_F(SearchWindowTest, EditAndBrowseOutputs) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  HookFor form(FormWindowHook, NoteFormRecord);
  HookFor browse(BrowseWindowHook, NoteBrowse);
  g_formRecord = 0;
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "SPEC_ID=7"));
  ASSERT_TRUE(w->btAusgabe->isEnabled());
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));  // counts first, then the form
  Flush();
  EXPECT_EQ(w->HitCount(), 1);
  EXPECT_GT(g_formRecord, 0);
  EXPECT_TRUE(w->isVisible());
  const int32_t hits = CountRecentSpecies(w);
  ASSERT_GT(hits, 1);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEBrow));
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_browseRows, static_cast<size_t>(hits));
  EXPECT_TRUE(g_browseItems.empty());  // no field list: every field
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(g_lastShown, 0);
  // Nothing found: the count says so and no output runs.
  g_browseRows = 0;
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "YEAR>3000"));
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_browseRows, 0u);
  EXPECT_FALSE(w->Searched());
  EXPECT_TRUE(w->isVisible());
}

// An action whose program clears the filter it was handed frees the window's condition:
// the window forgets it and counts again. A profile whose program fails shows its error in
// a box and puts nothing on the clipboard, while the temporary count moves on.
TEST_F(SearchWindowTest, ProgramsThatClearTheFilterOrFail) {
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "CHECK.PRF", "CFLT\r\n");
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "SPLIST.PRF", "STRM DEFAULT,O\r\nOUTL 'x'\r\nFILE NOSUCHTABLE\r\n");
  TMRV2XL *w = OpenSearch(3);  // OCCURR
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->cb_VEAction->count(), 1);
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "SPECIMENS>=0"));
  EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
  ASSERT_TRUE(w->Searched());
  ASSERT_NE(w->Condition(), nullptr);
  EXPECT_TRUE(DriveWindow::ChooseLine(w->cb_VEAction, 0));
  EXPECT_TRUE(w->rb_VEAct->isChecked());
  ASSERT_TRUE(w->btAusgabe->isEnabled());
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_boxes, 0);
  EXPECT_FALSE(w->Searched());
  EXPECT_EQ(w->Condition(), nullptr);
  // Output counts again and runs the action once more.
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();

  TMRV2XL *s = SearchAgain(2);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(DriveWindow::Click(s->rb_SMAll));
  ASSERT_GE(ChooseProfile(s, "List of species", true), 0);
  EXPECT_TRUE(DriveWindow::Click(s->rb_AUZW));
  QApplication::clipboard()->setText("before");
  InstallTextEditorHooks();
  const int count = TempFileCount;
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(s->btAusgabe));
  Flush();
  RemoveTextEditorHooks();
  EXPECT_EQ(g_boxes, 1);
  EXPECT_NE(g_boxCaption.find("SPLIST.PRF"), std::string::npos) << g_boxCaption;
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
  EXPECT_EQ(TempFileCount, (count + 1) % 256);
  EXPECT_TRUE(s->isVisible());
}

// Fields chosen in the picker go to the listing and the browse table; a cancelled picker
// means all fields again.
bool g_pickerCancels = false;
bool PickTwoFields(WorkArea *, uint16_t &count, FieldListBuffer &buffer, bool loadAndSave, bool allTypes,
                   bool keyNames, int, int, void *) {
  EXPECT_TRUE(loadAndSave && allTypes && keyNames);
  if (g_pickerCancels) {
    count = 0;
    return false;
  }
  buffer.Clear();
  buffer.names[0] = "SPECIES";
  buffer.names[1] = "YEAR";
  count = 2;
  return true;
}

TEST_F(SearchWindowTest, ChosenFieldsGoToListAndBrowse) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  HookFor picker(FieldPickerHook, PickTwoFields);
  HookFor browse(BrowseWindowHook, NoteBrowse);
  g_pickerCancels = false;
  const int32_t hits = CountRecentSpecies(w);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEList));
  ASSERT_NE(w->FieldList(), nullptr);
  EXPECT_EQ(w->FieldCount(), 2);
  const std::vector<std::string> lines = OutputLines(w);
  std::vector<std::string> header;
  for (const std::string &line : lines) {
    // Record number and the two chosen fields, nothing else.
    std::istringstream words(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(words), {}};
    EXPECT_EQ(parts.size(), 3u) << line;
    if (header.empty()) header = parts;
  }
  EXPECT_EQ(header, (std::vector<std::string>{"RECNO", "SPECIES", "YEAR"}));
  EXPECT_EQ(static_cast<int32_t>(lines.size()), hits + 1);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEBrow));
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_browseItems, (std::vector<std::string>{"SPECIES", "YEAR"}));
  g_pickerCancels = true;
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEBrow));
  EXPECT_EQ(w->FieldList(), nullptr);
  EXPECT_EQ(w->FieldCount(), 0);
}

// The map of a map profile: a window that stands in for the map program's, started only
// through MapPluginHook.
struct FakeMapState {
  int starts = 0, reuses = 0, failWith = 0;
  std::vector<std::string> pointFiles;
  std::vector<std::function<void()>> closers;
} g_map;

// Like the map program's window it calls back as it closes, or stays open when it refuses
// (the user keeps drawn objects that were never exported).
class FakeMapWindow : public QWidget {
 public:
  FakeMapWindow(QWidget *owner, std::function<void()> closed)
      : QWidget(owner, Qt::Window), closed_(std::move(closed)) {
    setAttribute(Qt::WA_DeleteOnClose);
  }
  bool refuses = false;

 protected:
  void closeEvent(QCloseEvent *e) override {
    if (refuses) {
      e->ignore();
      return;
    }
    if (auto closed = std::exchange(closed_, nullptr)) closed();
    e->accept();
  }

 private:
  std::function<void()> closed_;
};

MapPluginResult FakeMapStart(const MapPluginStart &start) {
  g_map.pointFiles.push_back(start.pointFile);
  if (start.reuse) {
    ++g_map.reuses;
    return {0, start.reuse};
  }
  ++g_map.starts;
  if (g_map.failWith) return {g_map.failWith, nullptr};
  auto *w = new FakeMapWindow(static_cast<QWidget *>(start.owner), start.closed);
  g_map.closers.push_back(start.closed);
  w->show();
  return {0, w};
}

// A profile runs its program over the found records into the RTF target's .ASC name; the
// map button runs the map profile and shows its points, twice in one map window; a map
// that cannot start leaves the search window usable.
TEST_F(SearchWindowTest, ProfilesAndTheMapButton) {
  starttest::Spit(dir_ / "config" / "Vendrix" / "MRVMAP.MPT", "map\r\n");
  // A map profile that writes one point line into the file it is handed.
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "LOCMAP.PRF", "STRM DEFAULT,O\r\nOUTL '10.5 47.2 x'\r\n");
  const MapPluginFn savedMap = MapPluginHook;
  MapPluginHook = FakeMapStart;
  g_map = FakeMapState();
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->bt_VEMap->isVisible());
  EXPECT_EQ(Text(w->bt_VEMap), MsgText(708));
  const int mapLine = Tag(w->bt_VEMap);
  ASSERT_GE(mapLine, 0);
  EXPECT_TRUE(w->cb_VEForm->itemText(mapLine).contains("/Map"));
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  EXPECT_EQ(g_lastShown, 0);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(g_map.starts, 1);
  const std::string first = g_map.pointFiles.back();
  EXPECT_NE(first.find(".PTM"), std::string::npos) << first;
  EXPECT_GT(fs::file_size(first), 0u);
  EXPECT_EQ(Text(w->rb_AURtf), MsgText(748));
  EXPECT_TRUE(w->MapLink().IsOpen());
  // A second map output reuses the open window; Output alone asks for no map.
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  EXPECT_EQ(g_map.starts, 1);
  EXPECT_EQ(g_map.reuses, 1);
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_map.reuses, 1);
  // Closed by the user: the next map output starts a new window, which fails here.
  static_cast<QWidget *>(w->MapLink().Window())->close();
  Flush();
  EXPECT_FALSE(w->MapLink().IsOpen());
  g_map.failWith = 9;
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  EXPECT_EQ(g_map.starts, 2);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->BtSuch->isEnabled());
  EXPECT_TRUE(fs::exists(g_map.pointFiles.back()));  // the point file stays on disk
  // Closing the search window closes its open map first.
  g_map.failWith = 0;
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  QPointer<QWidget> map(static_cast<QWidget *>(w->MapLink().Window()));
  ASSERT_FALSE(map.isNull());
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  EXPECT_TRUE(map.isNull() || !map->isVisible());
  MapPluginHook = savedMap;
}

// Lines a python3-dbfread script prints about the tables of the opened base (its folder is
// sys.argv[1] and dbfread is imported); the script writes Latin-1, as unrtf does.
// extra: a second argument for the script (sys.argv[2]).
std::vector<std::string> DbfreadLines(const fs::path &base, const std::string &script, const std::string &extra = "") {
  std::string out;
  EXPECT_EQ(tabletest::RunProgram({"/usr/bin/python3", "-c",
                                   "import sys, dbfread\nd = sys.argv[1]\n"
                                   "def put(*v): sys.stdout.buffer.write((' '.join(map(str, v)) + '\\n').encode('latin-1'))\n" +
                                       script,
                                   base.string(), extra},
                                  out),
            0)
      << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string FileText(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The base's RTF profiles: the found records become an RTF document through the base's style
// sheet, and unrtf reads the heading and every found name back, one paragraph per record.
TEST_F(SearchWindowTest, RtfProfilesReadByUnrtf) {
  HookFor converter(ConvertTextFileHook, ConvertTextFile);
  struct Case {
    int table;
    const char *condition, *profile, *heading, *script;
  };
  const Case cases[] = {
      {2, "YEAR>=1950", "List of species (RTF)", "Species found",
       "g = [r['NAME'] for r in dbfread.DBF(d + '/GENERA.DBF', encoding='cp437')]\n"
       "for r in dbfread.DBF(d + '/SPECIES.DBF', encoding='cp437'):\n"
       "  if r['YEAR'] >= 1950: put(g[r['GENUS'] - 1] + ' ' + r['SPECIES'], r['AUTHOR'] + ',', r['YEAR'],"
       " '(' + r['PERIOD'] + ')')\n"},
      {4, "LAT>=50", "Localities (RTF)", "Localities found",
       "for r in dbfread.DBF(d + '/LOCALITY.DBF', encoding='cp437'):\n"
       "  if r['LAT'] >= 50: put(r['NAME'] + ', ' + r['COUNTRY'] + ': ' + r['FORMATION'])\n"},
  };
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile);
    TMRV2XL *w = SearchOn(c.table);
    ASSERT_NE(w, nullptr);
    const int32_t hits = CountWhere(w, c.condition);
    ASSERT_GT(hits, 1);
    ASSERT_GE(ChooseProfile(w, c.profile, true), 0);
    ASSERT_TRUE(w->rb_AURtf->isChecked());
    const std::string rtf = fs::absolute(Text(w->e_AURtf)).string();
    g_boxes = 0;
    EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
    Flush();
    EXPECT_EQ(g_boxes, 0) << g_boxCaption;
    EXPECT_EQ(g_lastShown, 0);
    ASSERT_EQ(FileText(rtf).rfind("{\\rtf1", 0), 0u) << rtf;
    std::string text;
    ASSERT_EQ(tabletest::RunProgram({"unrtf", "--text", rtf}, text), 0) << text;
    std::vector<std::string> shown;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#' && line.find_first_not_of("- ") != std::string::npos) shown.push_back(line);
    ASSERT_FALSE(shown.empty()) << text;
    EXPECT_EQ(shown[0], c.heading);
    const std::vector<std::string> want = DbfreadLines(base, c.script);
    EXPECT_EQ(static_cast<int32_t>(want.size()), hits);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), want) << text;
    // The program's run leaves the count as it was: a listing of the same records follows.
    EXPECT_TRUE(w->Searched());
    EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
    EXPECT_TRUE(DriveWindow::Click(w->rb_AUText));
    EXPECT_EQ(static_cast<int32_t>(OutputLines(w).size()), hits + 1);  // with the header line
    HookFor browse(BrowseWindowHook, NoteBrowse);
    g_browseRows = 0;
    EXPECT_TRUE(DriveWindow::Click(w->rb_VEBrow));
    EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
    Flush();
    EXPECT_EQ(g_browseRows, static_cast<size_t>(hits));
    EXPECT_EQ(g_lastShown, 0);
    EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
    Flush();
  }
}

// The base's action marks every found find as checked and leaves the others alone; dbfread
// reads the marks back.
TEST_F(SearchWindowTest, ActionMarksEveryFoundFind) {
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  const char *script =
      "for r in dbfread.DBF(d + '/OCCURR.DBF'): put(r['OCC_ID'], r['SPECIMENS'], 'T' if r['CHECKED'] else 'F')\n";
  const std::vector<std::string> before = DbfreadLines(base, script);
  ASSERT_EQ(before.size(), 320u);
  TMRV2XL *w = OpenSearch(3);  // OCCURR
  ASSERT_NE(w, nullptr);
  const int32_t hits = CountWhere(w, "SPECIMENS>=40");
  ASSERT_GT(hits, 1);
  ASSERT_EQ(w->cb_VEAction->count(), 1);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEAct));
  EXPECT_TRUE(DriveWindow::ChooseLine(w->cb_VEAction, 0));
  EXPECT_FALSE(w->GroupBox3->isVisible());  // an action hides the targets
  EXPECT_EQ(Text(w->btAusgabe), MsgText(769));
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_boxes, 0) << g_boxCaption;
  EXPECT_EQ(g_lastShown, 0);
  EXPECT_TRUE(w->isVisible());
  const std::vector<std::string> after = DbfreadLines(base, script);
  ASSERT_EQ(after.size(), before.size());
  int found = 0, marked = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    std::istringstream words(before[i]);
    int id = 0, specimens = 0;
    std::string checked;
    words >> id >> specimens >> checked;
    if (specimens >= 40) {
      ++found;
      marked += checked == "F";
      EXPECT_EQ(after[i], std::to_string(id) + " " + std::to_string(specimens) + " T");
    } else {
      EXPECT_EQ(after[i], before[i]);
    }
  }
  EXPECT_EQ(found, hits);
  EXPECT_GT(marked, 0);  // some finds were not checked before
}

// The map profiles in the map program's own window, started through the map hook: it shows
// one point per found record where its locality lies, and closing the search window closes
// the map.
TEST_F(SearchWindowTest, MapWindowShowsThePointsOfTheFinds) {
  fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "map" / "MRVMAP.MPT", dir_ / "config" / "Vendrix" / "MRVMAP.MPT");
  HookFor map(MapPluginHook, StartMapPlugin);
  HookFor data(MapDataPath, std::string("MAP\\"));  // the default: the map folder beside the program
  struct Case {
    int table;
    const char *condition, *script, *other;
  };
  const Case cases[] = {
      {4, "LAT>=50",
       "for r in dbfread.DBF(d + '/LOCALITY.DBF', encoding='cp437'):\n"
       "  if r['LAT'] >= 50: put(r['LOC_ID'], r['LAT'], r['LON'], r['NAME'])\n",
       "LAT<50"},
      {3, "SPECIMENS>=50",
       "l = list(dbfread.DBF(d + '/LOCALITY.DBF', encoding='cp437'))\n"
       "s = list(dbfread.DBF(d + '/SPECIES.DBF', encoding='cp437'))\n"
       "for r in dbfread.DBF(d + '/OCCURR.DBF'):\n"
       "  p = l[r['LOCALITY'] - 1]\n"
       "  if r['SPECIMENS'] >= 50: put(r['OCC_ID'], p['LAT'], p['LON'], s[r['SPECIES'] - 1]['SPECIES'] + ' @ ' + p['NAME'])\n",
       "SPECIMENS<50"},
  };
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.condition);
    TMRV2XL *w = SearchOn(c.table);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->bt_VEMap->isVisible());
    const int32_t hits = CountWhere(w, c.condition);
    ASSERT_GT(hits, 1);
    EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
    Flush();
    EXPECT_EQ(g_lastShown, 0);
    ASSERT_TRUE(w->MapLink().IsOpen());
    QPointer<TAllMap> shown(static_cast<TAllMap *>(w->MapLink().Window()));
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    // At the top left, as high as setting 133, and not resizable.
    EXPECT_EQ(shown->pos(), QPoint(0, 0));
    EXPECT_EQ(shown->height(), MapYSize);
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    ASSERT_EQ(ListCount(MapObjects), hits);
    std::map<int32_t, MapObject> points;
    for (int32_t i = 1; i <= hits; ++i) {
      const MapObject o = GetMapObject(i);
      EXPECT_EQ(o.TypeNo, 129);
      points[o.Id] = o;
    }
    for (const std::string &line : DbfreadLines(base, c.script)) {
      std::istringstream words(line);
      int32_t id = 0;
      double lat = 0, lon = 0;
      std::string name;
      words >> id >> lat >> lon;
      std::getline(words >> std::ws, name);
      ASSERT_TRUE(points.count(id)) << line;
      EXPECT_EQ(points[id].Name, name);  // Windows-1252, as the map shows it
      EXPECT_NEAR(points[id].Y, 324000 - lat * 3600, 1.0) << line;
      EXPECT_NEAR(points[id].X, 648000 + lon * 3600, 1.0) << line;
    }
    if (c.table == 4) {  // what a user sees: the localities over Europe
      ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.data(), vxtest::kWindowMs));
      shown->RedrawMap();
      EXPECT_TRUE(DriveWindow(shown.data()).Key(Qt::Key_Space));  // past the splash box
      ASSERT_TRUE(shown->grab().toImage().save(QString::fromStdString(ShotPath("TAllMap_search_localities"))));
    }
    // The other records in the same map window: only they are shown now.
    const int32_t others = CountWhere(w, c.other);
    ASSERT_GT(others, 1);
    EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
    Flush();
    EXPECT_EQ(g_lastShown, 0);
    EXPECT_EQ(w->MapLink().Window(), shown.data());
    EXPECT_EQ(ListCount(MapObjects), others);
    EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
    Flush();
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
  }
}

// The screen target: the listing of the found records opens in the text editor, editable,
// under the temporary name; the next temporary name follows.
std::vector<TextFileEditSession> g_edits;
void NoteEdit(const TextFileEditSession &s) { g_edits.push_back(s); }

TEST_F(SearchWindowTest, ScreenTargetOpensTheListingInTheEditor) {
  TMRV2XL *w = OpenSearch(2);
  ASSERT_NE(w, nullptr);
  HookFor editor(TextFileEditorHook, NoteEdit);
  g_edits.clear();
  CountRecentSpecies(w);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  EXPECT_TRUE(DriveWindow::Click(w->rb_AUBs));
  const std::string temp = TempOutputName() + ".TXT";
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  ASSERT_EQ(g_edits.size(), 1u);
  EXPECT_NE(g_edits[0].fileName.find(temp), std::string::npos) << g_edits[0].fileName;
  EXPECT_FALSE(g_edits[0].readOnly);
  EXPECT_FALSE(g_edits[0].clipboard);
  EXPECT_GT(fs::file_size(temp), 0u);
  EXPECT_NE(TempOutputName() + ".TXT", temp);
}

TEST_F(SearchWindowTest, OtherScreen) {
  if (vxtest::InSmallScreenChild()) GTEST_SKIP() << "already the child";
  vxtest::ExpectPassOnScreen("screen-1280x1024.json", "SearchWindowTest.*Seen");
}

// Closing the search window with a map window open: a map that stays open (the user keeps its
// drawn objects) keeps the search window open and shown, also when an output had hidden it.
TEST_F(SearchWindowTest, MapThatStaysOpenKeepsTheSearchWindowOpen) {
  starttest::Spit(dir_ / "config" / "Vendrix" / "MRVMAP.MPT", "map\r\n");
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "LOCMAP.PRF", "STRM DEFAULT,O\r\nOUTL '10.5 47.2 x'\r\n");
  HookFor hook(MapPluginHook, FakeMapStart);
  g_map = FakeMapState();
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  QPointer<FakeMapWindow> map(static_cast<FakeMapWindow *>(w->MapLink().Window()));
  ASSERT_FALSE(map.isNull());
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEBrow));
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  ASSERT_FALSE(map->isVisible());  // hidden by the output
  map->refuses = true;
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  ASSERT_FALSE(search_.isNull());
  EXPECT_TRUE(search_->isVisible());
  ASSERT_FALSE(map.isNull());
  EXPECT_TRUE(map->isVisible());
  EXPECT_TRUE(w->MapLink().IsOpen());
  EXPECT_NE(FindSymbolSlot("MRVCOUNT", nullptr), 0);  // still the window's count symbol
  EXPECT_FALSE(screen_->isVisible());
  map->refuses = false;
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  EXPECT_TRUE(search_.isNull());
  EXPECT_TRUE(map.isNull());
  EXPECT_TRUE(screen_->isVisible());
}

int g_yesBoxes = 0;
int YesBox(const std::string &, const std::string &, int, intptr_t) {
  ++g_yesBoxes;
  return kIdYes;
}

// The same with the map program's own window: with an object drawn and never exported it asks
// before it closes; kept, it stays open with its objects and so does the search window.
TEST_F(SearchWindowTest, MapWindowKeepingDrawnObjectsKeepsTheSearchWindowOpen) {
  fs::copy_file(fs::path(VX_SOURCE_DIR) / "data" / "map" / "MRVMAP.MPT", dir_ / "config" / "Vendrix" / "MRVMAP.MPT");
  starttest::Spit(dir_ / "bases" / "MRVDEMO" / "LOCMAP.PRF",
                  "STRM DEFAULT,O\r\nOUTL '129,1,0#-1#,Somewhere,47,12,0,N,10,30,0,E'\r\n");
  HookFor hook(MapPluginHook, StartMapPlugin);
  HookFor data(MapDataPath, std::string("MAP\\"));  // the map folder beside the program
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->bt_VEMap->isVisible());
  EXPECT_TRUE(DriveWindow::Click(w->rb_SMAll));
  EXPECT_TRUE(DriveWindow::Click(w->bt_VEMap));
  Flush();
  QPointer<TAllMap> map(static_cast<TAllMap *>(w->MapLink().Window()));
  ASSERT_FALSE(map.isNull()) << g_lastShown;
  MapObject drawn;
  drawn.X = 648000;
  drawn.Y = 324000;
  drawn.TypeNo = 129;
  drawn.Name = "drawn";
  drawn.FileIndex = 0;  // drawn in the window
  ASSERT_LT(MapObjects.Count, MapObjects.Capacity);
  PackMapObject(drawn, MapObjects.Record(++MapObjects.Count));
  MapCtx.DrawnUnexported = true;
  const int32_t objects = ListCount(MapObjects);
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));  // the box answers OK, not Yes: the map stays
  Flush();
  EXPECT_EQ(g_boxes, 1);
  ASSERT_FALSE(map.isNull());
  EXPECT_TRUE(map->isVisible());
  EXPECT_GT(map->State().DataState, 0);
  EXPECT_EQ(ListCount(MapObjects), objects);
  ASSERT_FALSE(search_.isNull());
  EXPECT_TRUE(search_->isVisible());
  HookFor yes(MsgBoxHook, YesBox);
  g_yesBoxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
  Flush();
  EXPECT_EQ(g_yesBoxes, 1);
  EXPECT_TRUE(map.isNull());
  EXPECT_TRUE(search_.isNull());
  MapCtx.DrawnUnexported = false;
}

// The map button only where a map window is built into the program and the map's object
// types are in the user-data folder (MRVMap leaves them there when it closes).
TEST_F(SearchWindowTest, MapButtonOnlyWithAMapWindow) {
  const fs::path types = dir_ / "config" / "Vendrix" / "MRVMAP.MPT";
  ASSERT_FALSE(MapPluginInstalled());
  const struct {
    MapPluginFn hook;
    bool types, shown;
  } cases[] = {{MapPluginHook, true, false}, {FakeMapStart, false, false}, {FakeMapStart, true, true}};
  for (const auto &c : cases) {
    if (c.types) starttest::Spit(types, "map\r\n");
    else fs::remove(types);
    HookFor hook(MapPluginHook, c.hook);
    TMRV2XL *w = screen_ ? SearchAgain(4) : OpenSearch(4);  // LOCALITY, with a map profile
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bt_VEMap->isVisible(), c.shown);
    EXPECT_EQ(Tag(w->bt_VEMap) >= 0, c.shown);
    EXPECT_TRUE(DriveWindow::Click(w->BtAbbr));
    Flush();
  }
}

// Where a table has two map profiles, the map button runs the later one.
TEST_F(SearchWindowTest, MapButtonTakesTheLastMapProfile) {
  starttest::Spit(dir_ / "config" / "Vendrix" / "MRVMAP.MPT", "map\r\n");
  const auto defs = dir_ / "bases" / "MRVDEMO" / "PROFILES.DEF";
  ASSERT_TRUE(std::filesystem::exists(defs));
  {
    std::ofstream out(defs, std::ios::binary | std::ios::app);
    out << "LOCALITY|Fundorte fein/Map;Localities in detail/Map|LOCMAP2.PRF\r\n"
        << "LOCALITY|Fundorte (Text);Localities (text)|LOCTXT.PRF\r\n";
  }
  HookFor hook(MapPluginHook, FakeMapStart);
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->bt_VEMap->isVisible());
  const int mapLine = Tag(w->bt_VEMap);
  ASSERT_GE(mapLine, 0);
  ASSERT_LT(mapLine, w->cb_VEForm->count());
  EXPECT_TRUE(w->cb_VEForm->itemText(mapLine).contains("fein/Map") ||
              w->cb_VEForm->itemText(mapLine).contains("in detail/Map"))
      << w->cb_VEForm->itemText(mapLine).toStdString();
  for (int i = mapLine + 1; i < w->cb_VEForm->count(); ++i)
    EXPECT_FALSE(w->cb_VEForm->itemText(i).contains("/Map")) << i;
}

// The target file dialog lists the files of the target's kind, and its overwrite question is
// about the name that will be written, whatever was typed.
TEST_F(SearchWindowTest, TargetDialogListsAndAsksAboutTheWrittenName) {
  TMRV2XL *w = OpenSearch(4);  // LOCALITY
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  const fs::path folder = fs::current_path();
  starttest::Spit(folder / "old.TXT", "old\r\n");
  starttest::Spit(folder / "notes.DAT", "notes\r\n");
  const std::string old = (folder / "old.TXT").string();
  struct AskHook {  // the program's question before an existing file is overwritten
    AskHook() { AskFileHook_Set(&RunFileDialog); }
    ~AskHook() { AskFileHook_Set(nullptr); }
  } ask;
  struct Case {
    const char *typed;  // nullptr: old.TXT picked from the list
    bool yes;           // the answer to the question
    const char *asked;  // "qt": the dialog's own question, "ours": after it; "": none
    bool taken;
  };
  const Case cases[] = {
      {nullptr, true, "qt", true}, {"old", false, "qt", false},   {"old", true, "qt", true},
      {"old.dat", false, "ours", false}, {"old.dat", true, "ours", true}, {"new", true, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "picked");
    EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->e_AUText, "keep") && DriveWindow(w).Key(Qt::Key_Tab));
    const std::string before = Text(w->e_AUText);
    std::vector<std::string> asked;
    QTimer questions;
    questions.setInterval(5);
    QObject::connect(&questions, &QTimer::timeout, [&] {
      QWidget *m = QApplication::activeModalWidget();
      if (!m || !m->isVisible()) return;
      if (auto *box = qobject_cast<QMessageBox *>(m)) {
        asked.push_back("qt");
        EXPECT_TRUE(DriveWindow::Click(box->button(c.yes ? QMessageBox::Yes : QMessageBox::No)));
      } else if (m->objectName() == "TFileDialog") {
        asked.push_back("ours");
        EXPECT_TRUE(DriveWindow::Click(m->findChild<QPushButton *>(c.yes ? "UebBut" : "AbbrBut")));
      }
    });
    questions.start();
    QStringList filters, listed;
    {
      wintest::ModalAnswer answer("TargetSave", [&](QWidget *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        filters = dialog->nameFilters();
        if (c.typed) {
          auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
          EXPECT_TRUE(DriveWindow(dialog).ClickAndReplace(name, QString::fromLatin1(c.typed)));
          // The completion list that typing opened goes with Esc, as a person closes it.
          if (name->completer() && name->completer()->popup()->isVisible()) {
            EXPECT_TRUE(DriveWindow(dialog).Key(Qt::Key_Escape));
            EXPECT_TRUE(wintest::WaitUntil([&] { return !name->completer()->popup()->isVisible(); }));
          }
        } else {
          QAbstractItemView *view = nullptr;
          for (auto *v : dialog->findChildren<QAbstractItemView *>())
            if (v->isVisible() && (v->objectName() == "listView" || v->objectName() == "treeView")) view = v;
          ASSERT_NE(view, nullptr);
          QModelIndex picked;
          (void)QTest::qWaitFor(
              [&] {
                listed.clear();
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
                  const QModelIndex i = view->model()->index(r, 0, view->rootIndex());
                  listed << i.data().toString();
                  if (i.data().toString() == "old.TXT") picked = i;
                }
                return picked.isValid();
              },
              5000);
          if (picked.isValid()) {
            view->scrollTo(picked);
            EXPECT_TRUE(DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(picked).center()));
          }
        }
        // Save: the file dialog's own checks run; a No to its question leaves it open.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QPushButton *save = nullptr, *cancel = buttons->button(QDialogButtonBox::Cancel);
        for (QAbstractButton *b : buttons->buttons())
          if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) save = qobject_cast<QPushButton *>(b);
        EXPECT_TRUE(DriveWindow::Click(save));
        if (dialog->isVisible()) {
          EXPECT_TRUE(DriveWindow::Click(cancel));
        }
      });
      EXPECT_TRUE(DriveWindow::Click(w->bt_ztxt));
      EXPECT_TRUE(answer.Done());
    }
    questions.stop();
    EXPECT_EQ(filters, QStringList{FromWin1252(MsgText(1135)) + " (*.TXT)"});
    if (!c.typed) {
      EXPECT_TRUE(listed.contains("old.TXT")) << listed.join(' ').toStdString();
      EXPECT_FALSE(listed.contains("notes.DAT")) << listed.join(' ').toStdString();
    }
    EXPECT_EQ(asked, c.asked[0] ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    const std::string written = c.typed && std::string(c.typed) == "new" ? (folder / "new.TXT").string() : old;
    EXPECT_EQ(Text(w->e_AUText), c.taken ? written : before);
  }
  EXPECT_EQ(starttest::Slurp(folder / "old.TXT"), "old\r\n");  // the dialog writes nothing
}

// A name typed into a target edit counts when Output is pressed from the keyboard before the
// edit was left (the click into the edit left the condition, which counts it).
TEST_F(SearchWindowTest, TypedTargetNameCountsBeforeTheEditIsLeft) {
  TMRV2XL *w = OpenSearch(2);  // SPECIES
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(DriveWindow::Click(w->rb_VEList));
  EXPECT_TRUE(DriveWindow::Click(w->rb_AUText));
  EXPECT_TRUE(DriveWindow(w).ClickAndReplace(w->m_SMBed, "YEAR>=1950"));  // not counted yet
  ASSERT_FALSE(w->Searched());
  DriveWindow d(w);
  EXPECT_TRUE(d.ClickAndReplace(w->e_AUText, QStringLiteral("typed")));
  ASSERT_TRUE(w->e_AUText->hasFocus());
  ASSERT_EQ(w->btAusgabe->shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_O));
  EXPECT_TRUE(d.Key(Qt::Key_O, Qt::AltModifier));  // &Output
  // A shortcut clicks a moment later.
  (void)wintest::WaitUntil([&] { return Text(w->e_AUText) != "typed"; }, 2000);

  Flush();
  EXPECT_TRUE(w->Searched());
  EXPECT_EQ(g_lastShown, 0);
  EXPECT_TRUE(fs::exists("typed.TXT"));
  EXPECT_EQ(Text(w->e_AUText), "typed.TXT");
}

// A program that runs while its progress label cannot be set up: the output stands, so the
// clipboard gets the profile's list.
TEST_F(SearchWindowTest, ProfileRunsOnWhenItsLabelSymbolFails) {
  TMRV2XL *w = OpenSearch(2);  // SPECIES
  ASSERT_NE(w, nullptr);
  const int32_t hits = CountRecentSpecies(w);
  ASSERT_GT(hits, 1);
  ASSERT_GE(ChooseProfile(w, "List of species", true), 0);
  EXPECT_TRUE(DriveWindow::Click(w->rb_AUZW));
  // Someone else's symbol of that name: defining it again fails.
  ASSERT_EQ(DefineSymbol(nullptr, "MRVLABEL", "I", 0, 0), 0);
  HookFor editor(TextFileEditorHook, NoteEdit);
  g_edits.clear();
  g_boxes = 0;
  EXPECT_TRUE(DriveWindow::Click(w->btAusgabe));
  Flush();
  EXPECT_EQ(g_boxes, 0) << g_boxCaption;
  EXPECT_EQ(g_lastShown, 0);
  ASSERT_EQ(g_edits.size(), 1u);
  EXPECT_TRUE(g_edits[0].clipboard);
  EXPECT_EQ(FindSymbolSlot("MRVLABEL", nullptr), 0);
}


// A condition put together in the builder finds what the same text typed finds, also with
// accented names: the value is turned into the table's code page once, by the search. dbfread
// counts the equal and containing records.
TEST_F(SearchWindowTest, BuilderFindsWhatTheTypedConditionFinds) {
  struct Case {
    const char *field;
    QString value;
  };
  const Case cases[] = {
      {"PERIOD", QStringLiteral("Jurassic")},        {"AUTHOR", QString::fromUtf8("M\u00fcller")},
      {"AUTHOR", QString::fromUtf8("Bergstr\u00f6m")}, {"AUTHOR", QString::fromUtf8("Lef\u00e8vre")},
      {"AUTHOR", QString::fromUtf8("N\u00fa\u00f1ez")}, {"AUTHOR", QString::fromUtf8("Gon\u00e7alves")},
  };
  struct Relation {
    int line;  // in the relation list of a character field
    const char *form, *python;  // the condition with F and V; the record test in Python (f, v)
  };
  const Relation relations[] = {
      {0, "F='V'", "f.rstrip() == v"},
      {4, "('V' IN F)", "v in f"},
      {5, "SIM('V',F)>90", ""},
  };
  const fs::path base = dir_ / "bases" / "MRVDEMO";
  TMRV2XL *w = OpenSearch(2);  // SPECIES
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    for (const Relation &r : relations) {
      QString typed = QString::fromLatin1(r.form);
      typed.replace(QLatin1Char('V'), c.value).replace(QLatin1Char('F'), QString::fromLatin1(c.field));
      SCOPED_TRACE(typed.toStdString());
      ModalAnswer builder("TSearchHelp", [&](QWidget *top) {
        auto *h = qobject_cast<TSearchHelp *>(top);
        ASSERT_NE(h, nullptr);
        DriveWindow d(h);
        EXPECT_TRUE(DriveWindow::ChooseLine(h->Row(1).field, FieldNumber(w->Area(), c.field) - 1));
        EXPECT_TRUE(DriveWindow::ChooseLine(h->Row(1).relation, r.line));
        EXPECT_TRUE(d.ClickAndReplace(h->Row(1).value, c.value) && d.Key(Qt::Key_Tab));
        EXPECT_TRUE(DriveWindow::Click(h->BtOK));
      });
      EXPECT_TRUE(DriveWindow::Click(w->btSHelp));
      Flush();
      ASSERT_TRUE(builder.Done());
      EXPECT_EQ(w->m_SMBed->toPlainText(), typed);
      EXPECT_TRUE(DriveWindow::Click(w->BtSuch));
      const int32_t built = w->HitCount();
      EXPECT_EQ(built, CountWhere(w, typed.toUtf8().constData()));
      EXPECT_GT(built, 0);
      if (*r.python) {
        const std::vector<std::string> lines = DbfreadLines(
            base, "import base64\nv = base64.b64decode(sys.argv[2]).decode('utf-8')\n"
                  "put(sum(1 for r in dbfread.DBF(d + '/SPECIES.DBF', encoding='cp437') if (lambda f: " +
                      std::string(r.python) + ")(r['" + c.field + "'])))\n",
            c.value.toUtf8().toBase64().toStdString());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::to_string(built), lines[0]);
      }
    }
  }
}

}  // namespace
