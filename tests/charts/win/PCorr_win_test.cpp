// The similarity analysis window opened by the dispatcher (kinds 4 and 11), offscreen: the
// coefficient buttons, the decimals edit, Start with its status and gauge, the dendrogram
// opened modally on the merge list, and the merge list deleted at close.
#include "charts/win/PCorr.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/dendrogram_test_util.h"
#include "charts/similarity_test_util.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/PDendro2.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/win_test_util.h"

using wintest::DriveWindow;
using wintest::ModalAnswer;
namespace fs = std::filesystem;

namespace {

QSize BigScreen() { return QSize(1600, 1200); }
// Counts the error dialogs. CountDialog is hooked in for the real one, which would wait for a
// person and block the test; a test can then demand that none came up, or exactly one.
int dialogs = 0;
void CountDialog(void *, const std::string &, const std::string &, bool) { ++dialogs; }

// Check boxes and radio buttons take a click on their mark only.
void ClickMark(QWidget *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Replaces the whole text and sends the finishing signal by hand, since no focus change does it
// here.
void Type(QLineEdit *e, const char *text) {
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(text));
  emit e->editingFinished();
}

// Fixture on top of the dendrogram's, because the analysis opens that window on its result. Both
// windows are registered with the dispatcher, so the tests start from a data file through
// RunChartFile and act inside ModalAnswer.
class CorrelationWindow : public DendrogramFixture {
 protected:
  void SetUp() override {
    DendrogramFixture::SetUp();
    if (HasFatalFailure()) return;
    savedHook_ = ChartScreenSizeHook;
    ChartScreenSizeHook = BigScreen;
    savedDialog_ = ErrorDialogHook;
    ErrorDialogHook = CountDialog;
    dialogs = 0;
    // The registered factories are fetched before the Install calls below replace them.
    savedCorr_ = GetChartWindowFactory(cwCorrelation);
    savedDendro_ = GetChartWindowFactory(cwDendrogramm);
    savedDimension_ = SimilarityMatrixDimension;
    UserDataDir = dir_.Path();
    // The order matters: the first file resets the message table and the second is added to it.
    // The other way round the second file's texts would be lost.
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    ASSERT_EQ(LoadMessageFile(std::string(VX_BIN_DIR) + "/MVQ24.MSG", kMessagesMerge, 'E'), 0);
    InstallCorrelationWindow();
    InstallDendrogramWindow();
  }
  void TearDown() override {
    // The reverse of SetUp: this class puts its own globals back before the base takes down what
    // lies beneath.
    ChartScreenSizeHook = savedHook_;
    ErrorDialogHook = savedDialog_;
    SetChartWindowFactory(cwCorrelation, savedCorr_);
    SetChartWindowFactory(cwDendrogramm, savedDendro_);
    SimilarityMatrixDimension = savedDimension_;
    ClearMessageTable();
    DendrogramFixture::TearDown();
  }
  // The descriptor gives the kind, a settings file in the temporary folder and the label list. The
  // output names S.WMF, S.TXT and S.CLT checked below follow the data file's name.
  std::string Data(const std::string &name, int kind, const std::string &body) {
    return Write(name, ";C: Probe\r\n;D: " + std::to_string(kind) + "," + dir_.Path("S.CFG") + ",L.LST,0,0,0\r\n" + body);
  }
  QSize (*savedHook_)() = nullptr;
  decltype(ErrorDialogHook) savedDialog_ = nullptr;
  ChartWindowFactory savedCorr_ = nullptr, savedDendro_ = nullptr;
  int32_t savedDimension_ = 0;
};

TEST_F(CorrelationWindow, PresenceListRunsAndOpensTheDendrogram) {
  Write("L.LST", "Kalkberg\r\nMoor\r\nHeide\r\nAue\r\n");
  // Four objects with three entries each. Objects 1 and 2 share entries 2 and 3, which gives the
  // number checked in the matrix file at the end.
  const std::string data =
      Data("S.MVQ", 4, PresenceList({{1, {1, 2, 3}}, {2, {2, 3, 4}}, {3, {1, 4, 5}}, {4, {5, 6, 2}}}));
  QWidget owner;
  std::string firstClt, secondClt;
  bool dendrogramSeen = false;
  ModalAnswer a("TCorrelation", [&](QWidget *d) {
    auto *w = static_cast<TCorrelation *>(d);
    EXPECT_EQ(GetText(w->esfile), data);
    EXPECT_FALSE(w->esfile->isEnabled());
    EXPECT_FALSE(w->ecfgfile->isEnabled());
    EXPECT_EQ(GetText(w->ecfgfile), dir_.Path("S.CFG"));
    EXPECT_EQ(GetText(w->etfile), dir_.Path("S.WMF"));
    EXPECT_EQ(GetText(w->xkorem), MsgText(2068) + "(S.TXT)");
    EXPECT_EQ(GetText(w->LStatus), MsgText(2064));
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(w->rv[k]->isEnabled());
    EXPECT_TRUE(w->rv[1]->isChecked());
    // 9 and "x" are refused and the 2 from before returns; 0 and 7 are taken. The 7 is left
    // standing, so the matrix file is written with seven decimals.
    Type(w->edez, "9");
    EXPECT_EQ(w->Decimals, 2);
    EXPECT_EQ(GetText(w->edez), "2");
    Type(w->edez, "x");
    EXPECT_EQ(w->Decimals, 2);
    Type(w->edez, "0");
    EXPECT_EQ(w->Decimals, 0);
    Type(w->edez, "7");
    EXPECT_EQ(w->Decimals, 7);
    ClickMark(w->rv[4]);
    EXPECT_EQ(w->Coefficient, 4);
    ClickMark(w->xkorem);
    EXPECT_TRUE(w->WriteMatrixFile);
    // The dendrogram writes its pages: message 2074.
    {
      // Set up before the click, because the click on Start returns only after the dendrogram has
      // closed. While that is open, the analysis window must be hidden and disabled.
      ModalAnswer b("Tdendrogramm", [&](QWidget *p) {
        auto *t = static_cast<Tdendrogramm *>(p);
        dendrogramSeen = true;
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(t->MergeListName, dir_.Path("S.CLT"));
        EXPECT_FALSE(t->esfile->isEnabled());
        EXPECT_EQ(CommentLines.lines[0], "Jaccard Index [C/(N1+N2-C)]");
        EXPECT_EQ(ChartFiles.targetFile, dir_.Path("S.WMF"));
        // Writing before closing is what leads to message 2074 afterwards; a close without writing
        // gives 2075.
        QTest::mouseClick(t->Button2, Qt::LeftButton);
        t->Close();
      });
      QTest::mouseClick(w->Button1, Qt::LeftButton);
      EXPECT_TRUE(b.Done());
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(GetText(w->LStatus), MsgText(2074));
    EXPECT_EQ(w->Gauge->value(), 100);
    // Four objects make 4 * 3 / 2 = 6 pairs.
    EXPECT_EQ(GetText(w->LValues), "4 " + MsgText(2061) + " / 6 " + MsgText(2062));
    // Read now, because the file is deleted when this window closes. The second run must produce
    // the same bytes.
    firstClt = VxReadFile(dir_.Path("S.CLT"));
    wintest::SaveShot(w, "similarity_analysis_after_run");
    // Start again, the dendrogram closed without writing: message 2075, the same merge list.
    {
      ModalAnswer b("Tdendrogramm", [](QWidget *p) { QTest::keyClick(p, Qt::Key_Escape); });
      QTest::mouseClick(w->Button1, Qt::LeftButton);
      EXPECT_TRUE(b.Done());
    }
    EXPECT_EQ(GetText(w->LStatus), MsgText(2075));
    secondClt = VxReadFile(dir_.Path("S.CLT"));
    EXPECT_EQ(w->MergeListName, dir_.Path("S.CLT"));
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(dendrogramSeen);
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(firstClt.empty());
  EXPECT_EQ(firstClt, secondClt);
  EXPECT_TRUE(fs::exists(dir_.Path("S.WMF")));
  const std::string txt = VxReadFile(dir_.Path("S.TXT"));
  // Jaccard for objects 1 and 2: C = 2, N1 = N2 = 3, so 2 / (3 + 3 - 2) = 0.5. The diagonal shows
  // 0.0.
  EXPECT_NE(txt.find("Kalkberg\t0.0\t0.5000000\t"), std::string::npos) << txt;
  EXPECT_FALSE(fs::exists(dir_.Path("S.CLT")));  // a work file, deleted at close
  EXPECT_EQ(OpenChartWindows[cwCorrelation], nullptr);
}

// As a person runs it: Start, Quit on the dendrogram, and the similarity window is back in
// its run, ready to start again; its Quit deletes the merge list.
TEST_F(CorrelationWindow, ComesBackAfterTheDendrogramAndDeletesTheMergeListAtQuit) {
  Write("L.LST", "Kalkberg\r\nMoor\r\nHeide\r\nAue\r\n");
  const std::string data =
      Data("Q.MVQ", 4, PresenceList({{1, {1, 2, 3}}, {2, {2, 3, 4}}, {3, {1, 4, 5}}, {4, {5, 6, 2}}}));
  QWidget owner;
  int back = 0;
  bool mergeListBeforeQuit = false;
  ModalAnswer a("TCorrelation", [&](QWidget *d) {
    auto *w = static_cast<TCorrelation *>(d);
    DriveWindow drive(w);
    // Two rounds, because coming back once does not prove that the window can start again.
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      ModalAnswer quit("Tdendrogramm", [](QWidget *p) { DriveWindow(p).Click("Button3"); });
      ASSERT_TRUE(drive.Click("Button1"));
      EXPECT_TRUE(quit.Done());
      // Being visible is not enough: the window must also take input and still be inside the modal
      // loop that RunChartFile waits for.
      if (w->isVisible() && w->isEnabled() && w->InModalLoop()) ++back;
    }
    // Noted before Quit, as a missing file afterwards could otherwise mean that it had not been
    // written at all.
    mergeListBeforeQuit = fs::exists(dir_.Path("Q.CLT"));
    drive.Click("BitBtn1");
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(back, 2);
  EXPECT_TRUE(mergeListBeforeQuit);
  EXPECT_FALSE(fs::exists(dir_.Path("Q.CLT")));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(OpenChartWindows[cwCorrelation], nullptr);
}

TEST_F(CorrelationWindow, PairListDisablesTheCoefficientsAndKeepsTheMergeList) {
  const std::string data = Data("P.MVQ", 11, PairLine(1, 2, "0.8") + PairLine(1, 3, "0.5") + PairLine(2, 3, "0.3"));
  QWidget owner;
  ModalAnswer a("TCorrelation", [&](QWidget *d) {
    auto *w = static_cast<TCorrelation *>(d);
    EXPECT_TRUE(w->PairInput);
    // The pairs arrive with finished coefficients, so there is nothing to choose: all six buttons
    // are disabled and none is marked.
    for (int k = 1; k <= 6; ++k) {
      EXPECT_FALSE(w->rv[k]->isEnabled());
      EXPECT_FALSE(w->rv[k]->isChecked());
    }
    EXPECT_FALSE(w->LMethod->isEnabled());
    // Takes the mark off, so that the merge list outlives the window and can be compared below.
    ClickMark(w->xtemp);
    EXPECT_FALSE(w->DeleteWorkFiles);
    std::string comment;
    ModalAnswer b("Tdendrogramm", [&](QWidget *p) {
      comment = CommentLines.lines[0];
      QTest::keyClick(p, Qt::Key_Escape);
    });
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_TRUE(b.Done());
    EXPECT_EQ(comment, "Simple Correlation [C]");
    EXPECT_EQ(GetText(w->LStatus), MsgText(2075));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  // Objects 1 and 2 join first at 0.8. Object 3 then joins them at 0.4, the mean of its 0.5 to
  // object 1 and 0.3 to object 2. The columns have fixed widths, so the blanks count.
  EXPECT_EQ(VxReadFile(dir_.Path("P.CLT")), "    1    2   0.8000000    1\r\n    1    3   0.4000000    1\r\n");
}

TEST_F(CorrelationWindow, AnErrorIsShownAndNoDendrogramOpens) {
  // Two objects without a common entry. The run ends in an error, and no answer for a dendrogram
  // is set up, since none may open.
  const std::string data = Data("N.MVQ", 4, PresenceList({{1, {1}}, {2, {2}}}));
  QWidget owner;
  ModalAnswer a("TCorrelation", [&](QWidget *d) {
    auto *w = static_cast<TCorrelation *>(d);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_EQ(GetText(w->LStatus), MsgText(172));
    EXPECT_TRUE(w->MergeListName.empty());
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
  });
  // The error was reported inside the window, so the run itself still ends with 0.
  EXPECT_EQ(RunChartFile(&owner, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(fs::exists(dir_.Path("N.CLT")));
}

// Kinds 4 and 11 need the label list in the descriptor.
TEST_F(CorrelationWindow, NoLabelListNoWindow) {
  // The field for the label list, between the two commas, is empty. The run is turned down before
  // any window opens, so there is neither an owner nor an answer here.
  const std::string data = Write("E.MVQ", ";D: 11,S.CFG,,0,0,0\r\n1\t2\t0.5\r\n");
  EXPECT_EQ(RunChartFile(nullptr, data, false), kChartRunNoMatrixFile);
}

}  // namespace
