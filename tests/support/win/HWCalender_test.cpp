// Date picker, folder picker and program-running window.
#include "support/win/HWCalender.h"
#include "common/vx_tmp.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <QApplication>
#include <filesystem>

#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSRunBreak.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/HWPSel.h"
#include "support/win/HWSMLB.h"
#include "win_paced_keys.h"
#include "win_test_util.h"

namespace fs = std::filesystem;

namespace {
using wintest::ModalAnswer;

TCalender *Cal(QWidget *w) { return static_cast<TCalender *>(w); }
TSelectPath *Picker(QWidget *w) { return static_cast<TSelectPath *>(w); }

// Shows a date picker for day; act works on it; the day number it wrote comes back.
int32_t PickDate(int32_t day, int32_t first, int32_t further, std::function<void(TCalender *)> act) {
  int32_t value = day;
  auto *c = new TCalender(nullptr);
  c->DayNumberVar = &value;
  c->FirstYear = first;
  c->FurtherYears = further;
  ModalAnswer answer("TCalender", [&](QWidget *w) { act(Cal(w)); });
  c->ShowModal();
  EXPECT_TRUE(answer.Done());
  return value;
}

// Clicks the day of the month shown in the calendar's grid (days of the month before it,
// shown first, are all above 20).
bool ClickDay(QCalendarWidget *cal, int day) {
  auto *view = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
  if (!view) return false;
  QAbstractItemModel *m = view->model();
  for (int r = 1; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->data(m->index(r, c)).toInt() == day)
        return wintest::DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(r, c)).center());
  return false;
}

struct LanguageGuard {
  uint8_t saved = Language;
  ~LanguageGuard() { Language = saved; }
};

TEST(DatePicker, DayNumberInAndOut) {
  const int32_t start = DayNumber(15, 3, 2024);
  EXPECT_EQ(PickDate(start, 1900, 150, [](TCalender *c) {
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2024, 3, 15));
              EXPECT_EQ(c->cbMonat->currentIndex(), 2);
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "2024");
              EXPECT_EQ(c->cbJahr->count(), 151);
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(0)), "1900");
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(150)), "2050");
              EXPECT_EQ(c->Cal->firstDayOfWeek(), Qt::Monday);
              wintest::DriveWindow::Click(c->BtOK);
            }),
            start);
}

TEST(DatePicker, MonthAndYearBoxesMoveTheCalendar) {
  EXPECT_EQ(PickDate(DayNumber(31, 1, 2024), 1900, 150, [](TCalender *c) {
              ASSERT_TRUE(wintest::DriveWindow::ChooseLine(c->cbMonat, 1));
              ASSERT_TRUE(wintest::DriveWindow::ChooseLine(c->cbJahr, 123));
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(28, 2, 2023));  // 31 February is the last day of February
}

TEST(DatePicker, CancelWritesZero) {
  EXPECT_EQ(PickDate(DayNumber(1, 6, 2000), 1900, 150, [](TCalender *c) {
              ASSERT_TRUE(ClickDay(c->Cal, 9));
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2000, 6, 9));
              wintest::DriveWindow::Click(c->BtCancel);
            }),
            0);
  EXPECT_EQ(PickDate(DayNumber(1, 6, 2000), 1900, 150, [](TCalender *c) {
              EXPECT_EQ(GetText(c->BtCancel), MsgText(179));
              EXPECT_EQ(GetText(c->BtOK), "OK");
              wintest::DriveWindow(c).Key(Qt::Key_Escape);
            }),
            0);
}

// Leaving the calendar by the window system's close (its frame, Alt+F4) is a cancel as Esc
// is: the program reads 0, not the start day as if it had been chosen.
TEST(DatePicker, TheWindowSystemsCloseIsACancel) {
  for (int32_t start : {DayNumber(12, 5, 1843), DayNumber(1, 6, 2000)}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(PickDate(start, 1900, 150, [](TCalender *c) { c->close(); }), 0);
    EXPECT_EQ(PickDate(start, 1900, 150, [](TCalender *c) {
                ASSERT_TRUE(ClickDay(c->Cal, 9));
                c->close();
              }),
              0);
  }
}

// Clicks the last cell of the grid that shows day: a grey day of the month after the one shown.
bool ClickLastDay(QCalendarWidget *cal, int day) {
  auto *view = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
  if (!view) return false;
  QAbstractItemModel *m = view->model();
  for (int r = m->rowCount() - 1; r >= 1; --r)
    for (int c = m->columnCount() - 1; c >= 0; --c)
      if (m->data(m->index(r, c)).toInt() == day)
        return wintest::DriveWindow::Click(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(r, c)).center());
  return false;
}

// The month and year boxes say the month the grid shows, however the day moved there (a
// grey day of the next month clicked, an arrow past the month's end or the year's): what
// the boxes say is the day OK gives, and a month chosen next is one of the year shown.
TEST(DatePicker, TheMonthAndYearBoxesFollowTheDayShown) {
  EXPECT_EQ(PickDate(DayNumber(12, 5, 1843), 1900, 150, [](TCalender *c) {
              ASSERT_TRUE(ClickLastDay(c->Cal, 1));
              EXPECT_EQ(c->Cal->selectedDate(), QDate(1843, 6, 1));
              EXPECT_EQ(c->cbMonat->currentIndex(), 5);
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "1843");
              wintest::DriveWindow(c).Key(Qt::Key_Return);
            }),
            DayNumber(1, 6, 1843));
  EXPECT_EQ(PickDate(DayNumber(31, 12, 2000), 1900, 150, [](TCalender *c) {
              wintest::DriveWindow(c).Key(Qt::Key_Right);
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2001, 1, 1));
              EXPECT_EQ(c->cbMonat->currentIndex(), 0);
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "2001");
              ASSERT_TRUE(wintest::DriveWindow::ChooseLine(c->cbMonat, 2));
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2001, 3, 1));
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(1, 3, 2001));
}

// The mouse wheel over the grid turns its page: the day goes along, so that the day OK and
// Enter give is one of the month the grid and the boxes show.
TEST(DatePicker, TheWheelTurningTheGridTakesTheDayAlong) {
  const auto wheel = [](QCalendarWidget *cal, int notches) {
    auto *view = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
  };
  EXPECT_EQ(PickDate(DayNumber(31, 12, 1999), 1900, 150, [&](TCalender *c) {
              wheel(c->Cal, 1);
              EXPECT_EQ(c->Cal->monthShown(), 1);
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2000, 1, 31));
              wheel(c->Cal, 1);
              EXPECT_EQ(c->cbMonat->currentIndex(), 1);
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "2000");
              EXPECT_EQ(c->Cal->selectedDate(), QDate(2000, 2, 29));
              wintest::DriveWindow(c).Key(Qt::Key_Return);
            }),
            DayNumber(29, 2, 2000));
  EXPECT_EQ(PickDate(DayNumber(15, 1, 2001), 1900, 0, [&](TCalender *c) {
              wheel(c->Cal, -1);
              EXPECT_EQ(c->cbMonat->currentIndex(), 11);
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "2000");
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(15, 12, 2000));
}

TEST(DatePicker, YearBoxOfOneEntryAndDaysOutsideIt) {
  EXPECT_EQ(PickDate(DayNumber(5, 5, 2000), 2000, 0, [](TCalender *c) {
              EXPECT_EQ(c->cbJahr->count(), 1);
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(0)), "2000");
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(5, 5, 2000));
  // A day outside the box widens the box to its year, so OK gives the day back.
  EXPECT_EQ(PickDate(DayNumber(29, 2, 2024), 2000, 0, [](TCalender *c) {
              EXPECT_EQ(c->cbJahr->count(), 25);
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(0)), "2000");
              EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), "2024");
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(29, 2, 2024));
  EXPECT_EQ(PickDate(DayNumber(3, 4, 1850), 1900, 150, [](TCalender *c) {
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(0)), "1850");
              EXPECT_EQ(ToWin1252(c->cbJahr->itemText(c->cbJahr->count() - 1)), "2050");
              wintest::DriveWindow::Click(c->BtOK);
            }),
            DayNumber(3, 4, 1850));
}

// A day answered without a change comes back as it was given, by Enter and by OK, also
// at both ends of the usual year box and outside it.
TEST(DatePicker, DayAnsweredUnchangedComesBack) {
  struct Row {
    int d, m, y;
  };
  const Row rows[] = {{31, 12, 1899}, {1, 1, 1900}, {31, 12, 2050}, {12, 5, 1843}, {15, 1, 2060}};
  EXPECT_EQ(DayNumber(12, 5, 1843), 673274);
  EXPECT_EQ(DayNumber(15, 1, 2060), 752415);
  for (const Row &r : rows) {
    for (bool byEnter : {true, false}) {
      SCOPED_TRACE(std::to_string(r.d) + "." + std::to_string(r.m) + "." + std::to_string(r.y) +
                   (byEnter ? " Enter" : " OK"));
      const int32_t start = DayNumber(r.d, r.m, r.y);
      EXPECT_EQ(PickDate(start, 1900, 150, [&](TCalender *c) {
                  EXPECT_EQ(c->Cal->selectedDate(), QDate(r.y, r.m, r.d));
                  EXPECT_EQ(ToWin1252(c->cbJahr->currentText()), std::to_string(r.y));
                  EXPECT_EQ(c->cbMonat->currentIndex(), r.m - 1);
                  if (byEnter)
                    wintest::DriveWindow(c).Key(Qt::Key_Return);
                  else
                    wintest::DriveWindow::Click(c->BtOK);
                }),
                start);
    }
  }
}

TEST(DatePicker, SpanishMonthNames) {
  LanguageGuard keep;
  Language = 2;
  PickDate(DayNumber(12, 10, 2026), 1900, 150, [](TCalender *c) {
    EXPECT_EQ(ToWin1252(c->cbMonat->currentText()), "Octubre");
    EXPECT_EQ(ToWin1252(c->cbMonat->itemText(0)), "Enero");
    EXPECT_EQ(c->cbMonat->count(), 12);
    wintest::SaveShot(c, "TCalender_es");
    wintest::DriveWindow::Click(c->BtOK);
  });
}

// The calendar's grid as Python's calendar.monthcalendar writes it: weeks from Monday,
// 0 for days of other months.
std::string GridOf(QCalendarWidget *cal) {
  auto *view = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
  if (!view) return "no view";
  QAbstractItemModel *m = view->model();
  const QDate page(cal->yearShown(), cal->monthShown(), 1);
  std::vector<int> cells;
  for (int r = 1; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c) cells.push_back(m->data(m->index(r, c)).toInt());
  const auto first = std::find(cells.begin(), cells.end(), 1);
  std::string out = "[";
  bool inMonth = false;
  int expect = 1;
  std::string week;
  bool anyDay = false;
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    if (it == first) inMonth = true;
    int v = 0;
    if (inMonth && *it == expect && expect <= page.daysInMonth()) v = expect++;
    week += (week.empty() ? "[" : ", ") + std::to_string(v);
    anyDay = anyDay || v != 0;
    if ((it - cells.begin()) % 7 == 6) {
      if (anyDay) out += (out.size() > 1 ? ", " : "") + week + "]";
      week.clear();
      anyDay = false;
    }
  }
  return out + "]";
}

TEST(DatePicker, WeeksBeginOnMondayAsPythonCounts) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  const std::pair<int, int> months[] = {{2024, 2}, {2026, 12}, {2000, 1}, {2023, 10}, {1900, 1}};
  for (auto [y, m] : months) {
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", QString("import calendar; print(calendar.monthcalendar(%1, %2))").arg(y).arg(m)});
    ASSERT_TRUE(py.waitForFinished(20000));
    const std::string want = QString::fromLatin1(py.readAllStandardOutput()).trimmed().toStdString();
    PickDate(DayNumber(10, m, y), 1900, 150, [&](TCalender *c) {
      EXPECT_EQ(GridOf(c->Cal), want) << y << "-" << m;
      wintest::DriveWindow::Click(c->BtOK);
    });
  }
}

// ---- folder picker

struct FolderPicker : ::testing::Test {
  fs::path dir, oldCwd = fs::current_path();
  int32_t savedW = FolderDialogWidth, savedH = FolderDialogHeight;
  void SetUp() override {
    std::string t = VxTempTemplate("vxpsel");
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
    fs::create_directories(dir / "sub" / "deep");
  }
  void TearDown() override {
    FolderDialogWidth = savedW;
    FolderDialogHeight = savedH;
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  std::string Pick(const std::string &start, bool drives, std::function<void(TSelectPath *)> act,
                   std::string result = "unchanged") {
    ModalAnswer answer("TSelectPath", [&](QWidget *w) { act(Picker(w)); });
    SelectFolder(nullptr, drives, start, result);
    EXPECT_TRUE(answer.Done());
    return result;
  }
};

TEST_F(FolderPicker, ChosenFolderGetsItsSeparator) {
  const std::string got = Pick((dir / "sub").string(), true, [&](TSelectPath *p) {
    EXPECT_EQ(p->Directory(), (dir / "sub").string());
    EXPECT_EQ(p->Caption(), (dir / "sub").string());
    EXPECT_TRUE(p->DriveComboBox1->isVisible());
    EXPECT_EQ(GetText(p->Button2), MsgText(179));
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    wintest::SaveShot(p, "TSelectPath");
    p->SetDirectory((dir / "sub" / "deep").string());
    wintest::DriveWindow::Click(p->Button1);
  });
  EXPECT_EQ(got, (dir / "sub" / "deep").string() + "/");
  EXPECT_EQ(fs::current_path(), oldCwd);
}

TEST_F(FolderPicker, CancelReturnsEmpty) {
  EXPECT_EQ(Pick((dir / "sub").string(), true, [](TSelectPath *p) { wintest::DriveWindow::Click(p->Button2); }), "");
  EXPECT_EQ(Pick((dir / "sub").string(), true, [](TSelectPath *p) { wintest::DriveWindow(p).Key(Qt::Key_Escape); }), "");
}

TEST_F(FolderPicker, MissingStartFolderOpensAtTheRoot) {
  EXPECT_EQ(Pick((dir / "none").string(), false, [](TSelectPath *p) {
              EXPECT_EQ(p->Directory(), "/");
              EXPECT_FALSE(p->DriveComboBox1->isVisible());
              EXPECT_EQ(p->DirectoryOutline1->y(), 8);
              wintest::DriveWindow::Click(p->Button1);
            }),
            "/");  // the root keeps its single separator
}

TEST_F(FolderPicker, KeepsItsSizeAndNeverShrinksBelowItsMinimum) {
  Pick(dir.string(), true, [](TSelectPath *p) {
    EXPECT_EQ(p->width(), 500);
    EXPECT_EQ(p->height(), 500);
    p->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(p->Button1->width(), 300);  // wide windows: 300-pixel buttons
    wintest::DriveWindow::Click(p->Button2);
  });
  EXPECT_EQ(FolderDialogWidth, 1000);
  EXPECT_EQ(FolderDialogHeight, 700);
  Pick(dir.string(), true, [](TSelectPath *p) {
    EXPECT_EQ(p->width(), 1000);
    EXPECT_EQ(p->height(), 700);
    p->resize(200, 200);
    QApplication::processEvents();
    EXPECT_GE(p->width(), 500);
    EXPECT_GE(p->height(), 500);
    EXPECT_EQ(p->Button1->width(), (p->width() - 180) / 2);
    wintest::DriveWindow::Click(p->Button2);
  });
  EXPECT_GE(FolderDialogWidth, 500);
}

// A start folder deep in a long list of folders is selected and in view once the tree has
// read the folders on its way; the tree has the keyboard, Enter takes the folder shown, arrows
// move in the tree, Esc cancels.
TEST_F(FolderPicker, OpensAtTheStartFolderInViewWithTheKeyboard) {
  for (int i = 0; i < 80; ++i) fs::create_directories(dir / ("a" + std::to_string(100 + i)));
  const fs::path start = dir / "zz" / "inner" / "start";
  fs::create_directories(start / "below");
  const auto inView = [&](TSelectPath *p) {
    QTreeView *t = p->DirectoryOutline1;
    const QModelIndex i = t->currentIndex();
    return i.isValid() && p->Directory() == start.string() && t->viewport()->rect().contains(t->visualRect(i));
  };
  struct Row {
    const char *name;
    std::vector<int> keys;
    std::string want;
  };
  const Row rows[] = {
      {"Enter", {Qt::Key_Return}, start.string() + "/"},
      {"keypad Enter", {Qt::Key_Enter}, start.string() + "/"},
      {"Up then Enter", {Qt::Key_Up, Qt::Key_Return}, (dir / "zz" / "inner").string() + "/"},
      {"Esc", {Qt::Key_Escape}, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string got = Pick(start.string(), true, [&](TSelectPath *p) {
      EXPECT_TRUE(wintest::WaitUntil([&] { return inView(p) && QApplication::focusWidget() == p->DirectoryOutline1; },
                                     20000))
          << p->Directory();
      for (int k : row.keys) wintest::DriveWindow(p).Key(k);
    });
    EXPECT_EQ(got, row.want);
  }
}

// A start folder the tree does not list on its way (below a hidden folder, or hidden itself)
// is still the folder it opens at: Enter takes it, Up and Left go to the folder it is in. A
// name with blanks and letters beyond ASCII is found as well.
TEST_F(FolderPicker, OpensAtAStartFolderBelowAHiddenFolder) {
  const fs::path hidden = dir / ".kept", data = hidden / "data", spaced = dir / "K\xc3\xa4" "fer Daten" / ".old";
  fs::create_directories(data / "below");
  fs::create_directories(hidden / "beside");
  fs::create_directories(spaced);
  const auto sys = [](const fs::path &p) { return OsToSystemName(p.string()); };
  struct Row {
    const char *name;
    fs::path start;
    std::vector<int> keys;
    std::string want;
  };
  const Row rows[] = {
      {"Enter below a hidden folder", data, {Qt::Key_Return}, sys(data) + "/"},
      {"Enter on the hidden folder", hidden, {Qt::Key_Return}, sys(hidden) + "/"},
      {"Down, Enter: the folder inside", data, {Qt::Key_Down, Qt::Key_Return}, sys(data / "below") + "/"},
      {"Left, Enter: the hidden folder it is in", data / "below", {Qt::Key_Left, Qt::Key_Return}, sys(data) + "/"},
      {"Up, Enter: the folder before", data, {Qt::Key_Up, Qt::Key_Return}, sys(hidden / "beside") + "/"},
      {"Enter, blanks and umlaut on the way", spaced, {Qt::Key_Return}, sys(spaced) + "/"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string got = Pick(sys(row.start), true, [&](TSelectPath *p) {
      EXPECT_TRUE(wintest::WaitUntil(
          [&] { return p->Directory() == sys(row.start) && QApplication::focusWidget() == p->DirectoryOutline1; },
          wintest::kStateMs))
          << p->Directory();
      for (int k : row.keys) wintest::DriveWindow(p).Key(k);
    });
    EXPECT_EQ(got, row.want);
  }
}

// A window whose F4 opens the folder picker at start, as a person opens it from a window
// with a key; the folder chosen lands in got.
class PickerOpener : public TForm {
 public:
  PickerOpener(std::string start, std::string *got) : TForm(nullptr, "PickerOpener"), start_(std::move(start)), got_(got) {
    SetKeyPreview(true);
    resize(300, 200);
  }

 protected:
  bool FormKey(QKeyEvent *e) override {
    if (e->key() != Qt::Key_F4) return false;
    SelectFolder(this, true, start_, *got_);
    return true;
  }

 private:
  std::string start_;
  std::string *got_;
};

// Keys typed at once after the key that opens the picker, while it comes up and reads its
// folders (the desktop gives it the keyboard late or at once): they act on the folder list as
// it is shown once read whole. Up from a folder with folders before it takes the one just
// before it, not the parent shown while its folders are still being read.
TEST_F(FolderPicker, KeysTypedWhileItOpensActOnTheWholeFolderList) {
  for (int i = 0; i < 300; ++i) fs::create_directories(dir / "inner" / ("a" + std::to_string(100 + i)));
  const fs::path start = dir / "inner" / "start";
  fs::create_directories(start / "below");
  fs::create_directories(dir / "lone" / "only");
  struct Row {
    const char *name;
    fs::path start;
    std::vector<wintest::PacedKey> keys;
    std::string want;
  };
  const wintest::PacedKey f4{Qt::Key_F4, QString()}, up{Qt::Key_Up, QString()}, down{Qt::Key_Down, QString()},
      left{Qt::Key_Left, QString()}, enter{Qt::Key_Return, QStringLiteral("\r")};
  const Row rows[] = {
      {"Up, Enter: the folder before", start, {f4, up, enter}, (dir / "inner" / "a399").string() + "/"},
      {"Up, Up, Enter", start, {f4, up, up, enter}, (dir / "inner" / "a398").string() + "/"},
      {"Down, Enter: the folder inside", start, {f4, down, enter}, (start / "below").string() + "/"},
      {"Enter: the start folder", start, {f4, enter}, start.string() + "/"},
      {"Up, Enter: the parent of a lone folder", dir / "lone" / "only", {f4, up, enter}, (dir / "lone").string() + "/"},
      {"Left, Enter: the folder it is in", dir / "lone" / "only", {f4, left, enter}, (dir / "lone").string() + "/"},
      {"Left, Enter: the folder it is in, past the folders before", start / "below", {f4, left, enter}, start.string() + "/"},
  };
  for (int lagMs : {0, 150}) {
    for (int paceMs : {0, 30, 120}) {
      for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", pace " + std::to_string(paceMs) + ", keyboard after " +
                     std::to_string(lagMs));
        std::string got = "unchanged";
        QPointer<PickerOpener> opener(new PickerOpener(row.start.string(), &got));
        opener->show();
        opener->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(opener.data(), wintest::kStateMs));
        wintest::ModalWatchdog watchdog(wintest::kStateMs);
        wintest::KeyboardComesLate desktop("TSelectPath", lagMs);
        wintest::PacedKeys keys(row.keys, 0, paceMs, &desktop);
        EXPECT_TRUE(wintest::WaitUntil([&] { return keys.Done() && got != "unchanged"; }, wintest::kStateMs));
        EXPECT_TRUE(wintest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, wintest::kStateMs));
        EXPECT_EQ(got, row.want);
        EXPECT_EQ(keys.Lost(), 0);
        EXPECT_FALSE(watchdog.Bit());
        delete opener.data();
      }
    }
  }
}

// ---- program-running window

TEST(RunningWindow, CancelSetsUserBreakAndStaysOpen) {
  ProgramBreakRequested = false;
  auto *w = new TSmLabel(nullptr);
  SetText(w->LabPrgName, "BIRDS.PRF");
  w->show();
  EXPECT_EQ(w->Caption(), MsgText(741));
  EXPECT_EQ(GetText(w->Label1), MsgText(742));
  EXPECT_EQ(GetText(w->Button1), MsgText(179));
  wintest::DriveWindow::Click(w->Button1);
  wintest::DriveWindow::Click(w->Button1);
  QApplication::processEvents();
  EXPECT_EQ(GetText(w->Label1), "User Break !");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(ProgramBreakRequested);
  wintest::SaveShot(w, "TSmLabel");
  delete w;
  ProgramBreakRequested = false;
}

// Closing the running window by the window system (Alt+F4, the frame) is its Cancel: the run
// is asked to stop and the window stays, saying so, until the run ends and its host closes
// it; it does not vanish leaving the program running with nothing to stop it.
TEST(RunningWindow, TheWindowSystemsCloseIsItsCancel) {
  ProgramBreakRequested = false;
  auto *w = new TSmLabel(nullptr);
  w->SetCloseAction(CloseAction::Free);
  QPointer<QWidget> alive(w);
  SetText(w->LabPrgName, "BIRDS.PRF");
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  EXPECT_TRUE(wintest::DriveWindow(w).CloseByFrame());
  QApplication::processEvents();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(ProgramBreakRequested);
  EXPECT_EQ(GetText(w->Label1), "User Break !");
  // The host's own close, once the run ended, still closes it.
  w->Close();
  EXPECT_TRUE(wintest::WaitGone(alive));
  ProgramBreakRequested = false;
}

// Esc in the running window is its Cancel too: the run is asked to stop, the window stays.
TEST(RunningWindow, EscIsItsCancel) {
  ProgramBreakRequested = false;
  auto *w = new TSmLabel(nullptr);
  w->SetCloseAction(CloseAction::Free);
  QPointer<QWidget> alive(w);
  SetText(w->LabPrgName, "BIRDS.PRF");
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, vxtest::kWindowMs));
  wintest::DriveWindow(w).Key(Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(GetText(w->Label1), "User Break !");
  w->Close();
  EXPECT_TRUE(wintest::WaitGone(alive));
  ProgramBreakRequested = false;
}

}  // namespace
