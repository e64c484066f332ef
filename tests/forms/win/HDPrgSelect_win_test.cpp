// Programs pick records in the real selection dialog: RSUB through a linked field, RSEL and
// MSELECT over the current table by its KEY expression; the dialog's width carries over.
#include "tests/forms/win/select_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>

#include "commands/HDPrg.h"
#include "forms/win/HDSelect3.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"
#include "tests/support/win/win_test_util.h"

using namespace selecttest;
using wintest::ModalAnswer;

namespace {

class ProgramSelectWindow : public SelectWindowTest {
 protected:
  void SetUp() override {
    SelectWindowTest::SetUp();
    ForgetSelectWindowPlaces();
    SelectDialogWidth = 0;
    keepHeight_ = StrLibScreenHeight;
    HWposInit();  // the program learns the screen at start
    ASSERT_EQ(StrLibScreenHeight, ScreenHeight());
    ASSERT_EQ(DefineLastErrorSymbol(), 0);
  }
  void TearDown() override {
    SelectDialogWidth = 0;
    ForgetSelectWindowPlaces();
    StrLibScreenHeight = keepHeight_;
    SelectWindowTest::TearDown();
  }
  // Runs the program with current as its table; the error captured (0 when none).
  int32_t Run(WorkArea *current, const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    std::ofstream(Path("T.PRF"), std::ios::binary) << "#ERROR 2\n" << text;
    HProgram prog;
    std::string err;
    uint8_t *buffer = nullptr;
    NExType *filter = nullptr;
    EXPECT_EQ(InterpretProgram(prog, "T.PRF", current, buffer, filter, "", nullptr, err, false, true, false, false,
                               false),
              0)
        << err;
    return std::stoi(Value("LASTERROR"));
  }
  static std::string Value(const std::string &name) {
    const int32_t slot = FindSymbolSlot(name, nullptr);
    if (slot == 0) return "<none>";
    const SymbolEntry &e = *SymbolSlot(slot);
    return e.value.kind == kExString ? e.value.stringValue : std::to_string(e.value.integerValue);
  }
  static int32_t Element(int32_t i) {
    ExprValue v;
    EXPECT_EQ(ReadArrayElement(kSymbolCodeBase + FindSymbolSlot("A", nullptr), i, v), 0);
    return v.integerValue;
  }
  // NAMES gets the KEY expression UPCASE(NAME).
  void KeyNames() { names_->keyExpr = AddPrj("UPCASE(NAME)", kPrjKey); }
  static THSelect *Dialog(QWidget *w) {
    auto *d = qobject_cast<THSelect *>(w);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int keepHeight_ = 0;
};

// RSUB lists the linked table under the program's caption, half the screen high; the width
// the user gave the dialog is where the next selection statement opens it.
TEST_F(ProgramSelectWindow, RsubPicksALinkedRecord) {
  OpenNames(30);
  int width = 0;
  ModalAnswer pick("THSelect", [&width](QWidget *w) {
    THSelect *d = Dialog(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "Pick a name");
    EXPECT_EQ(w->height(), ScreenHeight() / 2);
    EXPECT_FALSE(d->BtNeu->isEnabled());
    EXPECT_FALSE(d->cbx->isVisible());
    ASSERT_GE(d->ListBox1->count(), 2);
    EXPECT_EQ(ToWin1252(d->ListBox1->item(1)->text()), " Abies cephalonica");
    w->resize(w->minimumWidth() + 50, w->height());
    width = w->width();
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, 1));
    wintest::DriveWindow::Click(d->BtOK);
  });
  EXPECT_EQ(Run(area_, "DEFINE S,I,1041,,-1\nRSUB 'Pick a name',REF,S"), 0);
  EXPECT_TRUE(pick.Done());
  EXPECT_EQ(Value("S"), "2");
  EXPECT_EQ(SelectDialogWidth, width);

  ModalAnswer cancel("THSelect", [width](QWidget *w) {
    EXPECT_EQ(w->width(), width);
    EXPECT_TRUE(Dialog(w)->BtNeu->isEnabled());
    wintest::DriveWindow::Click(Dialog(w)->BtAbbr);
  });
  EXPECT_EQ(Run(area_, "DEFINE S,I,1041,,-1\nRSUB 'x',REF,S,1"), 0);
  EXPECT_TRUE(cancel.Done());
  EXPECT_EQ(Value("S"), "0");
}

// RSEL lists the current table by its KEY expression from the search text; the program's
// record is the one it was on.
TEST_F(ProgramSelectWindow, RselPicksARecordOfTheCurrentTable) {
  OpenNames(30);
  KeyNames();
  ModalAnswer pick("THSelect", [](QWidget *w) {
    THSelect *d = Dialog(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "Wer?");
    EXPECT_EQ(d->Edit1->text().toStdString(), "Mu");
    ASSERT_GE(d->ListBox1->count(), 1);
    EXPECT_EQ(ToWin1252(d->ListBox1->item(0)->text()), " MUELLER");
    EXPECT_EQ(d->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    ASSERT_TRUE(wintest::DriveWindow::DoubleClickRow(d->ListBox1, 0));
  });
  EXPECT_EQ(Run(names_, "DEFINE S,I,1041,,-1\nDEFINE N,C,1041,,''\nGO 3\nRSEL 'Wer?',S,0,'Mu'\nMOV N,NAME"), 0);
  EXPECT_TRUE(pick.Done());
  EXPECT_EQ(Value("S"), "21");
  EXPECT_EQ(TrimmedCopy(Value("N")), "Abies grandis");
}

// MSELECT: the lines selected, in list order, then the record returned.
TEST_F(ProgramSelectWindow, MselectPicksSeveralRecords) {
  OpenNames(30);
  KeyNames();
  ModalAnswer pick("THSelect", [](QWidget *w) {
    THSelect *d = Dialog(w);
    EXPECT_EQ(d->ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_GE(d->ListBox1->count(), 3);
    EXPECT_EQ(ToWin1252(d->ListBox1->item(2)->text()), " ABIES GRANDIS");
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, 0));
    ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, 2, Qt::ControlModifier));
    wintest::DriveWindow::Click(d->BtOK);
  });
  EXPECT_EQ(Run(names_, "DEFINE A[5],I,1041\nMSELECT 'Welche?',A,0"), 0);
  EXPECT_TRUE(pick.Done());
  EXPECT_EQ(Element(1), 1);
  EXPECT_EQ(Element(2), 3);
  EXPECT_EQ(Element(3), 1);
  EXPECT_EQ(ArrayElementsWritten(SymbolSlot(FindSymbolSlot("A", nullptr))->arrayNumber), 3);
}

// MSELECT chosen from three lines, then from one, then cancelled, into one array: the second
// choice leaves none of the first behind it, the Cancel is the user break and leaves the array
// as it was. (Three lines fill four elements: the records chosen, then the one returned.)
TEST_F(ProgramSelectWindow, MselectAfterASmallerChoiceLeavesNoEarlierRecords) {
  OpenNames(30);
  KeyNames();
  auto choose = [](std::vector<int> rows) {
    return [rows](QWidget *w) {
      THSelect *d = Dialog(w);
      ASSERT_GE(d->ListBox1->count(), 3);
      for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(wintest::DriveWindow::ClickRow(d->ListBox1, rows[i], i ? Qt::ControlModifier : Qt::NoModifier));
      wintest::DriveWindow::Click(d->BtOK);
    };
  };
  auto elements = [] {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= 4; ++i) out.push_back(Element(i));
    return out;
  };
  std::vector<int32_t> afterThree, afterOne;
  std::unique_ptr<ModalAnswer> second, third;
  ModalAnswer first("THSelect", [&](QWidget *w) {
    second = std::make_unique<ModalAnswer>("THSelect", [&](QWidget *w2) {
      afterThree = elements();
      third = std::make_unique<ModalAnswer>("THSelect", [&](QWidget *w3) {
        afterOne = elements();
        wintest::DriveWindow::Click(Dialog(w3)->BtAbbr);
      }, w2);
      choose({2})(w2);
    }, w);
    choose({0, 1, 2})(w);
  });
  EXPECT_EQ(Run(names_, "DEFINE A[4],I,1041\nMSELECT 'x',A,0\nMSELECT 'x',A,0\nMSELECT 'x',A,0"), 99);
  ASSERT_TRUE(first.Done() && second && second->Done() && third && third->Done());
  ASSERT_EQ(afterThree.size(), 4u);
  EXPECT_NE(afterThree[0], 0);
  EXPECT_NE(afterThree[1], 0);
  EXPECT_NE(afterThree[2], 0);
  EXPECT_NE(afterThree[3], 0);
  ASSERT_EQ(afterOne.size(), 4u);
  EXPECT_NE(afterOne[0], 0);
  EXPECT_EQ(afterOne[1], afterOne[0]);  // the record chosen, then the one returned: the same
  EXPECT_EQ(afterOne[2], 0);
  EXPECT_EQ(afterOne[3], 0);
  EXPECT_EQ(elements(), afterOne);
}

}  // namespace
