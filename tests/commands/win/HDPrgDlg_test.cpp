// The dialogs of running programs as a user meets them: small programs run with the
// windows connected, answered by mouse and keyboard.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/HDPrg_testutil.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "commands/HDPrgAsk.h"
#include "commands/win/HDPrgDlg.h"
#include "platform/qt/VxText.h"
#include "support/HSRunBreak.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWHost.h"
#include "support/win/HWSMLB.h"
#include "support/win/HWhooks.h"
#include "support/win/win_test_util.h"
#include "textout/RTFEdit.h"

namespace {

using prgtest::ProgramTest;
using wintest::ModalAnswer;

// Runs short program texts with the real dialogs connected. A test first arms a ModalAnswer for
// the class name of the dialog it expects, then calls Run, which comes back only after the answer
// has closed the dialog. Results are read afterwards from the program's symbols.
class ProgramDialogs : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InstallWindowHooks();
    InstallProgramDialogHooks();
    // The dialogs remember place and size in globals. They are reset before and after each test,
    // so that no test opens its windows where an earlier one left them.
    LastOptionLeft = LastOptionTop = 0;
    RecListLeft = RecListTop = RecListWidth = RecListHeight = -1;
  }
  void TearDown() override {
    RemoveProgramDialogHooks();
    RemoveWindowHooks();
    LastOptionLeft = LastOptionTop = 0;
    RecListLeft = RecListTop = RecListWidth = RecListHeight = -1;
    ProgramTest::TearDown();
  }
  // Runs the program; 0 ended well, 1 error, 2 user break.
  uint8_t Run(const std::string &text) {
    // The programs here define their symbols with the same 1041. Releasing them first lets a test
    // run the same text twice, while the symbols of the last run stay readable after Run returns.
    ReleaseSymbols(nullptr, false, 1041);
    return RunText(text);
  }
  static std::vector<std::string> Lines(QListWidget *l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(ToWin1252(l->item(i)->text()));
    return out;
  }
  // One character a line, x for ticked and - for not, so "x--" means that only the first of three
  // lines is ticked.
  static std::string Ticks(QListWidget *l) {
    std::string out;
    for (int i = 0; i < l->count(); ++i) out += l->item(i)->checkState() == Qt::Checked ? 'x' : '-';
    return out;
  }
  // A click on the tick mark of line row.
  static void ClickTick(QListWidget *l, int row) {
    const QRect r = l->visualItemRect(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
  }
};

template <class T>
T *Child(QWidget *w, const char *name) {
  T *c = w->findChild<T *>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// ---- option boxes

TEST_F(ProgramDialogs, OptionBoxesByMouseAndKeyboard) {
  int placeLeft = 0, placeTop = 0;
  // The answer has to be armed before Run, because the dialog is modal and holds the program until
  // it is closed.
  ModalAnswer a("TPrgOptions", [&](QWidget *w) {
    auto *d = static_cast<TPrgOptions *>(w);
    EXPECT_EQ(ToWin1252(w->windowTitle()), "Pick the layers");
    ASSERT_NE(d->Boxes[2], nullptr);
    // OPT.INI 3 makes three boxes, and the entry after the last is null. Boxes counts from 0 while
    // OPT.LBL counts from 1, so 'Rivers' is Boxes[0].
    EXPECT_EQ(d->Boxes[3], nullptr);
    EXPECT_EQ(GetText(d->Boxes[0]), "Rivers");
    // M starts as 5, binary 101: the first and the third box are ticked, the second is not.
    EXPECT_TRUE(d->Boxes[0]->isChecked());
    EXPECT_FALSE(d->Boxes[1]->isChecked());
    EXPECT_TRUE(d->Boxes[2]->isChecked());
    // A click far right in the row ticks, as on the platform; Space clears box 1.
    QTest::mouseClick(d->Boxes[1], Qt::LeftButton, {}, QPoint(d->Boxes[1]->width() - 5, 5));
    EXPECT_TRUE(d->Boxes[1]->isChecked());
    d->Boxes[0]->setFocus();
    QTest::keyClick(d->Boxes[0], Qt::Key_Space);
    EXPECT_FALSE(d->Boxes[0]->isChecked());
    wintest::SaveShot(w, "TPrgOptions");
    w->move(210, 160);
    // The place is read back after the move instead of being taken as 210 and 160, since the
    // window system may put the window elsewhere.
    placeLeft = w->x();
    placeTop = w->y();
    QTest::mouseClick(d->BtOK, Qt::LeftButton);
  });
  EXPECT_EQ(Run("DEFINE M,I,1041,,5\nOPT.INI 3,'Pick the layers'\nOPT.LBL 1,'Rivers'\nOPT.LBL 2,'Roads'\n"
                "OPT.LBL 3,'Towns'\nOPT.EXE M\n"),
            0);
  EXPECT_TRUE(a.Done());
  // The first box was cleared, the second ticked and the third left ticked: 2 + 4 = 6.
  EXPECT_EQ(Sym("M"), "6");
  EXPECT_EQ(LastOptionLeft, placeLeft);
  EXPECT_EQ(LastOptionTop, placeTop);
}

TEST_F(ProgramDialogs, OptionDialogRemembersItsPlaceWithinARun) {
  std::vector<QPoint> places;
  auto answer = [&](QWidget *w) {
    places.push_back(w->pos());
    w->move(300, 200);
    static_cast<TPrgOptions *>(w)->BtOK->click();
  };
  // Two dialogs in one run: the second answer is armed by the first.
  std::unique_ptr<ModalAnswer> second;
  ModalAnswer first("TPrgOptions", [&](QWidget *w) {
    // Arming the second answer inside the first ties it to the second dialog. It must happen
    // before answer clicks OK, since the program then goes straight on to the next OPT.EXE.
    second = std::make_unique<ModalAnswer>("TPrgOptions", answer);
    answer(w);
  });
  EXPECT_EQ(Run("OPT.INI 2,'a'\nOPT.EXE\nOPT.INI 2,'b'\nOPT.EXE\n"), 0);
  ASSERT_EQ(places.size(), 2u);
  // If the first dialog already opened at 300, 200, the check on the second would prove nothing.
  EXPECT_NE(places[0], QPoint(300, 200));
  EXPECT_EQ(places[1], QPoint(300, 200));
}

TEST_F(ProgramDialogs, OneOfManyAndEsc) {
  ModalAnswer a("TPrgOptions", [&](QWidget *w) {
    auto *d = static_cast<TPrgOptions *>(w);
    EXPECT_TRUE(d->Boxes[2]->isChecked());  // mask 7: the last bit stays
    EXPECT_FALSE(d->Boxes[0]->isChecked());
    QTest::mouseClick(d->Boxes[1], Qt::LeftButton, {}, QPoint(8, 8));
    // Each bool counts as 0 or 1, so a sum of 1 means exactly one ticked box: ticking the second
    // has cleared the third.
    EXPECT_EQ(d->Boxes[0]->isChecked() + d->Boxes[1]->isChecked() + d->Boxes[2]->isChecked(), 1);
    QTest::mouseClick(d->Boxes[1], Qt::LeftButton, {}, QPoint(8, 8));  // stays ticked
    EXPECT_TRUE(d->Boxes[1]->isChecked());
    d->BtOK->click();
  });
  // The third argument of OPT.INI, 1, makes the boxes exclude each other. The mask 7 asks for all
  // three, which such a dialog cannot show.
  EXPECT_EQ(Run("DEFINE M,I,1041,,7\nOPT.INI 3,'',1\nOPT.EXE M\n"), 0);
  // Only the second box is ticked, and its bit has the value 2.
  EXPECT_EQ(Sym("M"), "2");

  ModalAnswer esc("TPrgOptions", [&](QWidget *w) {
    // The caption in OPT.INI is empty, so the title falls back to one made with the name of the
    // program.
    EXPECT_EQ(ToWin1252(w->windowTitle()), "Options of T.PRF");
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Esc in the option dialog is a user break, hence 2 and not 0.
  EXPECT_EQ(Run("OPT.INI 2,''\nOPT.EXE\n"), 2);
  EXPECT_TRUE(esc.Done());
}

TEST_F(ProgramDialogs, StyleSheetEditorPicksAFamilyWithTheOptionBoxes) {
  ModalAnswer a("TPrgOptions", [&](QWidget *w) {
    auto *d = static_cast<TPrgOptions *>(w);
    EXPECT_EQ(ToWin1252(w->windowTitle()), MsgText(1688));
    EXPECT_EQ(GetText(d->Boxes[3]), MsgText(1763));
    EXPECT_TRUE(d->Boxes[1]->isChecked());
    QTest::mouseClick(d->Boxes[2], Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(d->Boxes[1]->isChecked());
    d->BtOK->click();
  });
  // The hook is called directly, without a program. box counts from 1: 2 opens with Boxes[1]
  // ticked, and the click on Boxes[2] gives back 3.
  int32_t box = 2;
  EXPECT_TRUE(SheetOptionBoxesHook(1688, {1760, 1761, 1762, 1763}, box, nullptr));
  EXPECT_EQ(box, 3);
  ModalAnswer esc("TPrgOptions", [&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
  // Esc gives false, by which the caller tells a cancelled choice from a made one.
  EXPECT_FALSE(SheetOptionBoxesHook(1688, {1760, 1761, 1762, 1763}, box, nullptr));
}

// ---- ordered check list

TEST_F(ProgramDialogs, OrderedListArrowsTicksAndDisabledLines) {
  ModalAnswer a("TListObjekt", [&](QWidget *w) {
    auto *d = static_cast<TListObjekt *>(w);
    EXPECT_EQ(GetText(d->Label1), "Order of the columns");
    EXPECT_EQ(Lines(d->CBL), (std::vector<std::string>{"Genus", "Species", "Author"}));
    // M starts as 1, so only the first line is ticked.
    EXPECT_EQ(Ticks(d->CBL), "x--");
    EXPECT_EQ(d->CBL->currentRow(), 0);
    // The arrows show only moves that are possible. The first line cannot go up, so BtUp is
    // hidden.
    EXPECT_FALSE(d->BtUp->isVisible());
    EXPECT_TRUE(d->BtDn->isVisible());
    EXPECT_TRUE(d->BtOK->hasFocus());
    wintest::SaveShot(w, "TListObjekt");
    QTest::mouseClick(d->BtDn, Qt::LeftButton);  // Genus below Species
    EXPECT_EQ(Lines(d->CBL), (std::vector<std::string>{"Species", "Genus", "Author"}));
    // The tick moves with its line, and so does the selection, so a second click on an arrow would
    // move the same line again.
    EXPECT_EQ(Ticks(d->CBL), "-x-");
    EXPECT_EQ(d->CBL->currentRow(), 1);
    EXPECT_FALSE(d->BtDn->isVisible());  // Author is disabled: nothing moves past it
    EXPECT_TRUE(d->BtUp->isVisible());
    // The disabled line keeps its tick, by mouse and by keyboard.
    ClickTick(d->CBL, 2);
    EXPECT_EQ(Ticks(d->CBL), "-x-");
    d->CBL->setFocus();
    d->CBL->setCurrentRow(2);
    QTest::keyClick(d->CBL, Qt::Key_Space);
    EXPECT_EQ(Ticks(d->CBL), "-x-");
    EXPECT_FALSE(d->BtUp->isVisible());
    // Keyboard: up to Species, Space ticks it.
    QTest::keyClick(d->CBL, Qt::Key_Up);
    QTest::keyClick(d->CBL, Qt::Key_Up);
    EXPECT_EQ(d->CBL->currentRow(), 0);
    QTest::keyClick(d->CBL, Qt::Key_Space);
    EXPECT_EQ(Ticks(d->CBL), "xx-");
    d->BtOK->click();
  });
  EXPECT_EQ(Run("DEFINE M,I,1041,,1\nDEFINE C,I,1041,,0\nDEFINE P,I,1041,,0\n"
                "OL.INI 3,'Columns','Order of the columns'\nOL.LBL 1,'Genus',0\nOL.LBL 2,'Species',0\n"
                "OL.LBL 3,'Author',0\nOL.ENB 3,0\nOL.EXE M\nOL.RES 1,C,P\n"),
            0);
  EXPECT_TRUE(a.Done());
  // Both lines ticked give 1 + 2 = 3. Genus and Species have changed places, but the sum is the
  // same in either order, so the position is checked separately through OL.RES.
  EXPECT_EQ(Sym("M"), "3");
  EXPECT_EQ(Sym("C"), "1");  // Genus: ticked, now at position 2
  EXPECT_EQ(Sym("P"), "2");

  ModalAnswer esc("TListObjekt", [&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(Run("OL.INI 1,'a','b'\nOL.LBL 1,'x',0\nOL.EXE\n"), 2);
  EXPECT_TRUE(esc.Done());
}

// ---- choice list

TEST_F(ProgramDialogs, ChoiceListEnterDoubleClickAndEsc) {
  ModalAnswer a("TPrgList", [&](QWidget *w) {
    auto *d = static_cast<TPrgList *>(w);
    EXPECT_EQ(Lines(d->ListBox1), (std::vector<std::string>{"Birds", "Fishes", "Mammals"}));
    EXPECT_EQ(d->ListBox1->currentRow(), 0);
    EXPECT_GE(w->width(), ChoiceListMinWidth);
    EXPECT_GE(w->height(), ChoiceListMinHeight);
    // The buttons are placed in sevenths of the width: at a width of 700, OK starts at 100 and
    // Cancel at 400.
    const int u = w->width() / 7;
    EXPECT_EQ(d->BtOK->x(), u);
    EXPECT_EQ(d->BtCancel->x(), 4 * u);
    wintest::SaveShot(w, "TPrgList");
    d->ListBox1->setFocus();
    // One step down from row 0 selects Fishes, and Return accepts it like OK. The program receives
    // the number counted from 1, so N is 2.
    QTest::keyClick(d->ListBox1, Qt::Key_Down);
    QTest::keyClick(d->ListBox1, Qt::Key_Return);
  });
  // N and TX start as 9 and 'x', values no answer below gives, so a result that was not written
  // back is noticed.
  const std::string program =
      "DEFINE N,I,1041,,9\nDEFINE TX,C,1041,,'x'\nLS.INI 'Class'\nLS.ADD 'Birds'\nLS.ADD 'Fishes'\n"
      "LS.ADD 'Mammals'\nLS.EXE N,TX\n";
  EXPECT_EQ(Run(program), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(Sym("N"), "2");
  EXPECT_EQ(Sym("TX"), "Fishes");

  ModalAnswer dbl("TPrgList", [&](QWidget *w) {
    auto *l = static_cast<TPrgList *>(w)->ListBox1;
    const QRect r = l->visualItemRect(l->item(2));
    l->setCurrentRow(2);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());  // a double click follows a press
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
  });
  EXPECT_EQ(Run(program), 0);
  EXPECT_EQ(Sym("N"), "3");

  ModalAnswer esc("TPrgList", [&](QWidget *w) { QTest::keyClick(static_cast<TPrgList *>(w)->ListBox1, Qt::Key_Escape); });
  // Unlike the option boxes and the ordered list, Esc here lets the program run on. It learns of
  // it through N = 0 and an empty TX.
  EXPECT_EQ(Run(program), 0);  // nothing chosen is no break
  EXPECT_EQ(Sym("N"), "0");
  EXPECT_EQ(Sym("TX"), "");
}

// ---- record list

TEST_F(ProgramDialogs, RecordListTicksAndRemembersItsGeometry) {
  ModalAnswer a("TRecList", [&](QWidget *w) {
    auto *d = static_cast<TRecList *>(w);
    EXPECT_EQ(ToWin1252(w->windowTitle()), "Records to mark");
    EXPECT_EQ(Lines(d->CBL), (std::vector<std::string>{"Anna", "Bert", "Cleo"}));
    // The remembered size is still -1 from SetUp, so the window opens at its own size, at least
    // 800 by 600.
    EXPECT_GE(w->width(), 800);
    EXPECT_GE(w->height(), 600);
    ClickTick(d->CBL, 0);  // mouse
    d->CBL->setFocus();
    d->CBL->setCurrentRow(2);
    QTest::keyClick(d->CBL, Qt::Key_Space);  // keyboard
    EXPECT_EQ(Ticks(d->CBL), "x-x");
    wintest::SaveShot(w, "TRecList");
    // Changed before the button closes the dialog, because the geometry is remembered at closing.
    w->setGeometry(40, 50, 900, 700);
    d->Button1->click();
  });
  const std::string program =
      "DEFINE R1,I,1041,,-1\nDEFINE R2,I,1041,,-1\nDEFINE R3,I,1041,,-1\nRL.INI 'Records to mark'\n"
      "RL.ADD 1,'Anna'\nRL.ADD 2,'Bert'\nRL.ADD 3,'Cleo'\nRL.EXE\nRL.RES R1\nRL.RES R2\nRL.RES R3\n";
  EXPECT_EQ(Run(program), 0);
  EXPECT_TRUE(a.Done());
  // Each RL.RES hands out the next ticked record: 1, then 3, then 0 when none is left. The
  // variables start as -1, so the 0 is really written.
  EXPECT_EQ(Sym("R1"), "1");
  EXPECT_EQ(Sym("R2"), "3");
  EXPECT_EQ(Sym("R3"), "0");
  EXPECT_EQ(RecListWidth, 900);
  EXPECT_EQ(RecListHeight, 700);

  QRect seen;
  ModalAnswer again("TRecList", [&](QWidget *w) {
    // Copied while the window is open, since it can no longer be asked once Run has returned.
    seen = w->geometry();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Nothing is reset between the two runs in this test, so the list must open where the first run
  // left it. Esc is a user break here too.
  EXPECT_EQ(Run(program), 2);
  EXPECT_EQ(seen, QRect(40, 50, 900, 700));
}

// ---- controls lent by a host window

TEST_F(ProgramDialogs, HostListBoxAndTheRunningWindowsLabel) {
  QListWidget list;
  // Lends the list to programs under a number. The program text carries that number in LB.TOC, and
  // the engine finds the control by it. Declared after the list, the host is also destroyed before
  // it.
  ListWidgetHost host(&list);
  auto *running = new TSmLabel(nullptr);
  const std::string program = "LB.TOC " + std::to_string(host.Reference()) + "\nLB.ADD 'Parus major'\nLB.SEL 0\n" +
                              "LAB.TOC " + std::to_string(running->LabelRef()) + "\nLAB.CAP 'Counting'\n" +
                              "JNEOF L\n:L\n";
  EXPECT_EQ(Run(program), 0);
  EXPECT_EQ(Lines(&list), (std::vector<std::string>{"Parus major"}));
  // LB.SEL counts from 0, so 0 selects the line just added.
  EXPECT_EQ(list.currentRow(), 0);
  EXPECT_EQ(GetText(running->Label1), "Counting");
  running->Button1->click();
  // The flag is cleared by hand, so the break that ends the next run cannot come from it. That run
  // must learn of the click when it uses the window's label again.
  ProgramBreakRequested = false;
  EXPECT_EQ(Run("LAB.TOC " + std::to_string(running->LabelRef()) + "\nJNEOF L\n:L\n"), 2);
  // The number is taken before the window is deleted. Afterwards it must lead to null and not to a
  // label that is gone.
  const int32_t gone = running->LabelRef();
  delete running;
  EXPECT_EQ(FindHostControl(gone, HostControlKind::Label), nullptr);
}

// ---- file pickers

// MFSEL chosen three files, then one, then cancelled, into an array of three: the one file
// leaves none of the three behind it (MFSEL gives no count), the Cancel is the user break and
// leaves the array as it was.
TEST_F(ProgramDialogs, MfselAfterASmallerChoiceLeavesNoEarlierFiles) {
  for (const char *f : {"ADJUST.MVQ", "BASE.MVQ", "POLYGON.MVQ"}) WriteFile(f, "x");
  // Reads the three elements of FS, counted from 1, straight from the engine. It works while the
  // program waits in a dialog, so the array can be seen between two MFSEL calls.
  auto elements = [] {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= 3; ++i) {
      ExprValue v;
      EXPECT_EQ(ReadArrayElement(kSymbolCodeBase + FindSymbolSlot("FS", nullptr), i, v), 0);
      out.push_back(v.stringValue);
    }
    return out;
  };
  // Finds the line by part of its text, so the line may hold more than the name. A missing file is
  // reported as a failure, and row 0 is returned only so that the test can go on.
  auto row = [](TFileSelect *d, const std::string &name) {
    for (int i = 0; i < d->ListBox1->count(); ++i)
      if (ToWin1252(d->ListBox1->item(i)->text()).find(name) != std::string::npos) return i;
    ADD_FAILURE() << name << " not listed";
    return 0;
  };
  std::vector<std::string> afterThree, afterOne;
  std::unique_ptr<ModalAnswer> second, third;
  ModalAnswer first("TFileSelect", [&](QWidget *w) {
    auto *d = static_cast<TFileSelect *>(w);
    second = std::make_unique<ModalAnswer>("TFileSelect", [&](QWidget *w2) {
      auto *d2 = static_cast<TFileSelect *>(w2);
      // While the second dialog is open the first MFSEL has finished, so this is the array after
      // three files. The third dialog shows in the same way the array after one.
      afterThree = elements();
      third = std::make_unique<ModalAnswer>("TFileSelect", [&](QWidget *w3) {
        afterOne = elements();
        auto *d3 = static_cast<TFileSelect *>(w3);
        ASSERT_TRUE(wintest::DriveWindow::ClickRow(d3->ListBox1, row(d3, "BASE")));
        wintest::DriveWindow::Click(d3->Button2);
      }, w2);
      ASSERT_TRUE(wintest::DriveWindow::ClickRow(d2->ListBox1, row(d2, "POLYGON")));
      wintest::DriveWindow::Click(d2->Button1);
    }, w);
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, row(d, "ADJUST")));
    // The plain click before selects one file. With Ctrl the next clicks add to the selection
    // instead of replacing it.
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, row(d, "BASE"), Qt::ControlModifier));
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, row(d, "POLYGON"), Qt::ControlModifier));
    wintest::DriveWindow::Click(d->Button1);
  });
  // With #ERROR 2 the program goes on after the cancelled third MFSEL and ends with 0. The break
  // is then seen as 99 in LASTERROR.
  EXPECT_EQ(Run("#ERROR 2\nDEFINE FS[3],C,1041\nMFSEL FS,'*.MVQ'\nMFSEL FS,'*.MVQ'\nMFSEL FS,'*.MVQ'\n"), 0);
  ASSERT_TRUE(first.Done() && second && second->Done() && third && third->Done());
  EXPECT_EQ(Sym("LASTERROR"), "99");
  ASSERT_EQ(afterThree.size(), 3u);
  std::vector<std::string> names;
  // The elements hold paths, so each is cut after its last slash or backslash. The names are then
  // sorted, because the order of the chosen files is not part of this check.
  for (const std::string &e : afterThree) names.push_back(e.substr(e.find_last_of("\\/") + 1));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ADJUST.MVQ", "BASE.MVQ", "POLYGON.MVQ"}));
  ASSERT_EQ(afterOne.size(), 3u);
  EXPECT_EQ(afterOne[0].substr(afterOne[0].find_last_of("\\/") + 1), "POLYGON.MVQ");
  EXPECT_EQ(afterOne[1], "");
  EXPECT_EQ(afterOne[2], "");
  // The array is read once more after the run: the cancelled third choice must have left
  // POLYGON.MVQ and the two empty elements untouched.
  EXPECT_EQ(elements(), afterOne);
}

}  // namespace
