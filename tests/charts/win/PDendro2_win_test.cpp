/*
 * Drives the dendrogram window with simulated keys and clicks and checks its model, its drawn page
 * and the files it leaves. A merge list written to a temporary folder goes in through
 * MergeListName, becomes rows and levels in Model and ends as drawing records in PaintBox1. Modal
 * dialogs are answered by a ModalAnswer that must be set up before the key or click that opens
 * them. The window shares global settings such as Dendrogram, PageSettings and ChartFiles with its
 * callers, so names are set before ParamsToControls and results are read after closing. The later
 * tests enter the way the analyses and the chart dispatcher do.
 */
#include "charts/win/PDendro2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "chartapp/ChartRun.h"
#include "chartapp/ClusterRun.h"
#include "charts/ChartIni.h"
#include "charts/HGrafikLib1.h"
#include "charts/dendrogram_test_util.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/PDendSub.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/win_test_util.h"

using wintest::ModalAnswer;
namespace fs = std::filesystem;

namespace {

// A fixed screen size keeps the window layout independent of the machine's display. It is a free
// function because the hook is a plain function pointer.
QSize BigScreen() { return QSize(1600, 1200); }

// Selects the old text first so that typing replaces it: 4 over 50 gives 4, not 504. The signal is
// emitted by hand because neither Return nor a change of focus ends the edit here.
void Type(QLineEdit *e, const char *text) {
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(text));
  emit e->editingFinished();
}

// Binary mode keeps the \r\n that the checks compare. A missing file reads as an empty string.
std::string ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

QStringList Entries(const QListWidget *l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// Fixture that fixes screen size, language, data folder and messages, and saves the replaceable
// hooks so that a test may install its own.
class DendrogramWindow : public DendrogramFixture {
 protected:
  void SetUp() override {
    DendrogramFixture::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so it has to be asked for here
    // before going on.
    if (HasFatalFailure()) return;
    savedHook_ = ChartScreenSizeHook;
    ChartScreenSizeHook = BigScreen;
    savedLanguage_ = Language;
    Language = 1;
    savedCluster_ = ClusterRunHook;
    savedFactory_ = GetChartWindowFactory(cwDendrogramm);
    // Names without a folder, such as BAD.CFG or names.txt, are then looked up in the test's
    // temporary folder.
    UserDataDir = dir_.Path();
    ASSERT_EQ(LoadMessageFile("VENDRIX2.MSG", kMessagesReset, 'E'), 0);
    // Merged into the table, so it has to follow the load that resets it.
    ASSERT_EQ(LoadMessageFile("MVQ24.MSG", kMessagesMerge, 'E'), 0);
  }
  void TearDown() override {
    // A window that has already freed itself has cleared the QPointer, and deleting null does
    // nothing. This comes first, while the hooks and messages the window was made with are still
    // in place.
    delete w_.data();
    ChartScreenSizeHook = savedHook_;
    Language = savedLanguage_;
    ClusterRunHook = savedCluster_;
    SetChartWindowFactory(cwDendrogramm, savedFactory_);
    ClearMessageTable();
    DendrogramFixture::TearDown();
  }
  // A window on a merge list as the chart dispatcher sets it up, shown without its modal loop.
  Tdendrogramm *Open(const std::string &body) {
    const std::string clt = Write("t.CLT", body);
    w_ = new Tdendrogramm(nullptr, true);
    w_->MergeListName = clt;
    ChartFiles.targetFile = dir_.Path("t.WMF");
    w_->CfgName = dir_.Path("t.CFG");
    // Keeps t.TMP after closing, so that tests can look for it; a test that wants it deleted
    // clicks xtemp.
    w_->Model.deleteWorkFiles = false;
    w_->ParamsToControls();
    w_->show();
    // Lets the first drawing take place, so that callers find a page and a filled model.
    QApplication::processEvents();
    return w_;
  }
  QSize (*savedHook_)() = nullptr;
  uint8_t savedLanguage_ = 1;
  int32_t (*savedCluster_)(const std::string &) = nullptr;
  ChartWindowFactory savedFactory_ = nullptr;
  QPointer<Tdendrogramm> w_;
};

TEST_F(DendrogramWindow, ShowsPageOneAndPagesThroughWithinItsLimits) {
  Tdendrogramm *w = Open(Balanced(120));
  EXPECT_TRUE(w->Button1->isEnabled());
  // Takes effect at once, without the draw button: 120 items at 50 lines make pages of 50, 50 and
  // 20.
  Type(w->elpp, "50");
  EXPECT_EQ(Dendrogram.linesPerPage, 50);
  EXPECT_EQ(w->Model.pages, 3);
  EXPECT_EQ(w->Model.currentPage, 1);
  ASSERT_NE(w->PaintBox1->page(), nullptr);
  EXPECT_EQ(GetText(w->LbValues), "Levels " + RealStr(w->Model.minLevel, 0, 3) + " to 0.990 - 120 items, 3 page(s)");
  QTest::keyClick(w->Button1, Qt::Key_PageUp);
  EXPECT_EQ(w->Model.currentPage, 1);
  QTest::keyClick(w->Button1, Qt::Key_PageDown);
  QTest::keyClick(w->Button1, Qt::Key_PageDown);
  EXPECT_EQ(w->Model.currentPage, 3);
  QTest::keyClick(w->Button1, Qt::Key_PageDown);
  EXPECT_EQ(w->Model.currentPage, 3);
  // Edits outside their ranges show the value in force again.
  Type(w->elpp, "4");
  EXPECT_EQ(GetText(w->elpp), "50");
  // 76 is refused and leaves the 20 in force, while 0 below is a valid value and not treated as
  // missing.
  Type(w->eleg, "76");
  EXPECT_EQ(Dendrogram.legende, 20);
  Type(w->eleg, "0");
  EXPECT_EQ(Dendrogram.legende, 0);
}

TEST_F(DendrogramWindow, F2OpensTheSubdivisionDialogWithNumberedLabels) {
  Tdendrogramm *w = Open(Balanced(12));
  // Without numbered labels F2 opens nothing.
  QTest::keyClick(w->Button1, Qt::Key_F2);
  // Clicked rather than set in the struct, so that the window's own handler switches the numbered
  // labels on.
  QTest::mouseClick(w->xnum, Qt::LeftButton);
  ASSERT_TRUE(Dendrogram.renumLabel);
  // Marks are indexed by item number starting at 1, so these are Item 4 and Item 9 in the dialog.
  w->Model.marks[4] = w->Model.marks[9] = 1;
  ModalAnswer a("Tpdendrosub", [](QWidget *d) {
    auto *s = static_cast<Tpdendrosub *>(d);
    EXPECT_EQ(Entries(s->Lb1), QStringList({"Item 1", "Item 2", "Item 3", "Item 5", "Item 6", "Item 7", "Item 8",
                                            "Item 10", "Item 11", "Item 12"}));
    EXPECT_EQ(Entries(s->Lb2), QStringList({"Item 4", "Item 9"}));
    // The label counts the groups, one more than the marks: two marks cut the tree into three, and
    // with no marks it reads 1.
    EXPECT_EQ(GetText(s->Label2), "3 Arten.");
    // Typing 4 removes its mark, typing 5 adds one; 13 and 0 are no leaves.
    for (const char *n : {"4", "5", "13", "0"}) {
      Type(s->MaskEdit1, n);
      QTest::keyClick(s->MaskEdit1, Qt::Key_Return);
    }
    EXPECT_EQ(Entries(s->Lb2), QStringList({"Item 5", "Item 9"}));
    // Removing every marked leaf disables the remove button.
    QTest::mouseClick(s->BtEx, Qt::LeftButton);
    // No row is chosen in between, so the first removal must leave a current row for the second to
    // act on.
    QTest::mouseClick(s->BtEx, Qt::LeftButton);
    EXPECT_FALSE(s->BtEx->isEnabled());
    EXPECT_EQ(GetText(s->Label2), "1 Arten.");
    // Adding every leaf disables the add button; Enter in the list adds too.
    s->Lb1->setCurrentRow(0);
    // Eleven of the twelve leaves go over by button; the last is left for the Enter key.
    for (int i = 0; i < 11; ++i) QTest::mouseClick(s->BtNeu, Qt::LeftButton);
    s->Lb1->setFocus();
    QTest::keyClick(s->Lb1, Qt::Key_Return);
    EXPECT_FALSE(s->BtNeu->isEnabled());
    EXPECT_EQ(s->Lb2->count(), 12);
    // Leave the marks 3 and 7.
    for (int i = 0; i < 12; ++i) {
      // The list shrinks with each removal, so taking row 0 twelve times empties it.
      s->Lb2->setCurrentRow(0);
      QTest::mouseClick(s->BtEx, Qt::LeftButton);
    }
    // Typed in descending order on purpose: the selection file must still come out as 3, then 7.
    for (const char *n : {"7", "3"}) {
      Type(s->MaskEdit1, n);
      QTest::keyClick(s->MaskEdit1, Qt::Key_Return);
    }
    QTest::keyClick(s->Lb1, Qt::Key_Escape);
  });
  QTest::keyClick(w->Button1, Qt::Key_F2);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(w->Model.marks[3] && w->Model.marks[7]);
  EXPECT_FALSE(w->Model.marks[4] || w->Model.marks[9]);
  // The separating lines are drawn at once.
  int red = 0;
  // Looks for the pen in the page's records instead of in pixels, so scaling and smoothing play no
  // part.
  for (const vxgdi::Record &r : w->PaintBox1->page()->records)
    if (auto p = std::get_if<vxgdi::RecPen>(&r)) red += p->pen.colour == vxgdi::Rgb(255, 0, 0) && p->pen.width == 2;
  EXPECT_GE(red, 1);
  // Closing writes the marks ascending, the configuration, and keeps the layout file
  // (the creator reads it) unless the work files are to be deleted.
  w->Close();
  QApplication::processEvents();
  EXPECT_EQ(ReadAll(dir_.Path("t.SEL")), "3\r\n7\r\n");
  ChartIni ini;
  // Fatal, since the lookup below means nothing without a loaded file.
  ASSERT_TRUE(ini.Load(dir_.Path("t.CFG")));
  EXPECT_EQ(ini.Get("Block 2", "RenumLabel", ""), "1");
  EXPECT_TRUE(fs::exists(dir_.Path("t.TMP")));
}

TEST_F(DendrogramWindow, AThresholdMarksAtTheNextDrawing) {
  Tdendrogramm *w = Open(Balanced(12));
  QTest::mouseClick(w->xnum, Qt::LeftButton);
  QTest::mouseClick(w->xtemp, Qt::LeftButton);  // delete the work files at close
  ASSERT_TRUE(w->Model.deleteWorkFiles);
  // Set by hand to prove that the threshold replaces earlier marks and does not add to them.
  w->Model.marks[2] = 1;
  ModalAnswer a("Tpdendrosub", [](QWidget *d) {
    auto *s = static_cast<Tpdendrosub *>(d);
    EXPECT_EQ(GetText(s->Edit1), "0");
    // Text that is no number is refused, and the edit returns to the 0 in force.
    Type(s->Edit1, "x");
    EXPECT_EQ(GetText(s->Edit1), "0");
    Type(s->Edit1, "3");
    QTest::mouseClick(s->BtClose, Qt::LeftButton);
  });
  QTest::keyClick(w->Button1, Qt::Key_F2);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(w->Model.subdivisionThreshold, 3);
  EXPECT_FALSE(w->Model.marks[2]);  // cleared, then marked from the threshold
  EXPECT_TRUE(w->Model.AnyMark());
  w->Close();
  QApplication::processEvents();
  EXPECT_FALSE(fs::exists(dir_.Path("t.TMP")));
  // The selection is a result and not a work file, so it stays although deletion is switched on.
  EXPECT_TRUE(fs::exists(dir_.Path("t.SEL")));
}

TEST_F(DendrogramWindow, PaperButtonColourCancelAndLogRefusal) {
  Tdendrogramm *w = Open(Balanced(8));
  ModalAnswer a("TFormat", [](QWidget *d) {
    auto *f = static_cast<TFormat *>(d);
    f->cbpaperChange(4);  // A3
    QTest::mouseClick(f->Button1, Qt::LeftButton);
  });
  QTest::mouseClick(w->Button4, Qt::LeftButton);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(PageSettings.format, 4);
  // Page units are tenths of a millimetre: the 297 mm width of A3 gives 2970.
  EXPECT_EQ(w->PaintBox1->page()->width, 2970);
  ModalAnswer c("ColorDialog1", [](QWidget *d) {
    static_cast<QColorDialog *>(d)->setCurrentColor(Qt::red);
    static_cast<QColorDialog *>(d)->reject();
  });
  QTest::mouseClick(w->llcol, Qt::LeftButton);
  EXPECT_TRUE(c.Done());
  EXPECT_EQ(Dendrogram.lineCol, 0);
  // A log axis: range edits enabled; refused for a level of 0.
  QTest::mouseClick(w->xlog, Qt::LeftButton);
  EXPECT_TRUE(Dendrogram.logValue);
  EXPECT_TRUE(w->ebvf->isEnabled());
  // The first window is closed before Open points w_ at a second one. From here on w_ must be
  // used, as w still refers to the first.
  w->Close();
  QApplication::processEvents();
  // The last merge joins item 5 at level 0, which has no logarithm. After the click both the
  // setting and the check box must be off.
  Open(Balanced(4) + MergeLine(1, 5, 0));
  QTest::mouseClick(w_->xlog, Qt::LeftButton);
  EXPECT_FALSE(Dendrogram.logValue);
  EXPECT_FALSE(w_->xlog->isChecked());
}

TEST_F(DendrogramWindow, AConfigurationThatFailedToReadStaysAsItWasAndFontCancelKeepsTheFont) {
  const std::string bad = "[ID]\nUnit-ID=74\n[Block 4]\nLegende=10\n";
  Write("BAD.CFG", bad);
  const std::string clt = Write("t.CLT", Balanced(6));
  // Built by hand because Open would name t.CFG instead of the unreadable file.
  w_ = new Tdendrogramm(nullptr, true);
  w_->MergeListName = clt;
  w_->CfgName = "BAD.CFG";
  w_->ParamsToControls();
  w_->show();  // reads the configuration named in its edit
  QApplication::processEvents();
  EXPECT_EQ(GetText(w_->ecfile), "BAD.CFG");
  ModalAnswer f("FontDialog1", [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
  QTest::mouseClick(w_->efo, Qt::LeftButton);
  EXPECT_TRUE(f.Done());
  EXPECT_EQ(Dendrogram.textFont, "Arial");
  w_->Close();
  QApplication::processEvents();
  // Closing normally writes the configuration; after a failed read the user's file must keep every
  // byte.
  EXPECT_EQ(ReadAll(dir_.Path("BAD.CFG")), bad);
}

TEST_F(DendrogramWindow, ScreenshotShowsATreeWithItsLabels) {
  // Found by its name beside t.CLT. The $00FFFF after Trilobites is blue 00, green FF, red FF,
  // which is the yellow band checked below on row 4.
  Write("t.LST", "Ammonites\nBelemnites;Jurassic\nCrinoids\nTrilobites$00FFFF\nBrachiopods\nCorals\n");
  // A group is named by one of its items: 1 and 3 at 0.5 join {1, 2} with {3, 4}, and 1 and 5 at
  // 0.3 add {5, 6}. Six items need five merges, and 0.3 is the level of the stem.
  Tdendrogramm *w = Open(MergeLine(1, 2, 0.9) + MergeLine(3, 4, 0.75) + MergeLine(5, 6, 0.7) + MergeLine(1, 3, 0.5) +
                         MergeLine(1, 5, 0.3));
  Type(w->elpp, "12");
  Type(w->eld, "8");
  QApplication::processEvents();
  wintest::SaveShot(w, "dendrogram_window");
  const QImage img = w->PaintBox1->grab().toImage();
  const QRect r = w->PaintBox1->PageRect();
  const vxgdi::Page &p = *w->PaintBox1->page();
  const double sx = double(r.width()) / p.width, sy = double(r.height()) / p.height;
  auto at = [&](int32_t x, int32_t y) { return img.pixelColor(r.x() + int(x * sx), r.y() + int(y * sy)); };
  const DendrogramModel &m = w->Model;
  // The stem of the tree at its lowest level, black, in the middle of the rows.
  const int32_t vx = m.LevelX(0.3);
  int dark = 0;
  // Samples every fifth unit from one to six row heights below rowsTop; more than ten dark hits
  // mean a continuous line and not a stray crossing.
  for (int32_t y = m.rowsTop + m.rowHeight; y < m.rowsTop + 6 * m.rowHeight; y += 5) dark += at(vx, y).lightness() < 100;
  EXPECT_GT(dark, 10);
  // The yellow band of item 4's row, and dark label text right of the axis.
  ASSERT_EQ(m.labels.size(), 6u);
  const QColor band = at((m.x0 + m.LevelX(0.75)) / 2, 4 * m.rowHeight + m.rowsTop - m.rowHeight / 3);
  EXPECT_GT(band.red(), 200);
  EXPECT_GT(band.green(), 200);
  EXPECT_LT(band.blue(), 80);
  int ink = 0;
  // Probes 75 points along the first row to the right of labelX, enough to strike some letters
  // whatever the font.
  for (int32_t x = m.labelX; x < m.labelX + 300; x += 4) ink += at(x, m.rowsTop + m.rowHeight).lightness() < 128;
  EXPECT_GT(ink, 3);
}

// A creator's protocol: it sets up the hidden window, shows it modally and reads back what
// the window handed over.
struct CreatorRun {
  // The window receives a bare pointer to this storage, so the vector must neither shrink, grow
  // nor die before the window closes. Zeros mark unused places: five leaves leave the sixth entry
  // at 0.
  std::vector<int32_t> leafOrder = std::vector<int32_t>(10240, 0);
  bool written = false;
};

TEST_F(DendrogramWindow, TheCreatorsProtocols) {
  const std::string clt = Write("e.CLT", MergeLine(2, 3, 0.9) + MergeLine(1, 2, 0.4) + MergeLine(4, 5, 0.6) + MergeLine(1, 4, 0.2));
  // The Euclidean analysis: a zeroed leaf order, read after the window closed.
  CreatorRun e;
  {
    // Held by a plain pointer and not in w_, because ShowModal frees the window; w must not be
    // touched after that call.
    auto *w = new Tdendrogramm(nullptr, true);
    w->Model.leafOrder = e.leafOrder.data();
    w->MergeListName = clt;
    ChartFiles.targetFile = dir_.Path("e.WMF");
    w->CfgName = dir_.Path("E.CFG");
    w->Model.deleteWorkFiles = false;
    w->ResultFlag = &e.written;
    w->ParamsToControls();
    ModalAnswer a("Tdendrogramm", [](QWidget *d) {
      auto *t = static_cast<Tdendrogramm *>(d);
      // Writing is what sets the result flag; the second button then closes the window and ends
      // the modal loop.
      QTest::mouseClick(t->Button2, Qt::LeftButton);
      QTest::mouseClick(t->Button3, Qt::LeftButton);
    });
    w->ShowModal();  // frees the window
    EXPECT_TRUE(a.Done());
  }
  EXPECT_TRUE(e.written);
  EXPECT_EQ(std::vector<int32_t>(e.leafOrder.begin(), e.leafOrder.begin() + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 0}));
  EXPECT_TRUE(fs::exists(dir_.Path("e.WMF")));
  EXPECT_TRUE(fs::exists(dir_.Path("e.TMP")));  // the analysis reads it
  // The similarity analysis: its label list, the source edit disabled, comment line 1.
  Write("names.txt", "one\ntwo\nthree\nfour\nfive\n");
  CommentLines = CommentLineList{};
  CommentLines.count = 2;
  CommentLines.lines[0] = "Jaccard";
  {
    // Starts false and must stay so, since this run leaves by Escape without writing.
    bool written = false;
    auto *w = new Tdendrogramm(nullptr, true);
    w->MergeListName = clt;
    // Labels come from this list instead of one beside the merge list, which is why the text three
    // must appear on the page.
    w->LabelFile = "names.txt";
    ChartFiles.targetFile = dir_.Path("s.WMF");
    w->CfgName = dir_.Path("S.CFG");
    w->ResultFlag = &written;
    w->ParamsToControls();
    w->esfile->setEnabled(false);
    ModalAnswer a("Tdendrogramm", [](QWidget *d) {
      auto *t = static_cast<Tdendrogramm *>(d);
      const vxgdi::Page &p = *t->PaintBox1->page();
      bool three = false;
      for (const vxgdi::Record &r : p.records)
        if (auto x = std::get_if<vxgdi::RecText>(&r)) three |= x->text == "three";
      EXPECT_TRUE(three);
      QTest::keyClick(t->Button1, Qt::Key_Escape);
    });
    w->ShowModal();
    EXPECT_TRUE(a.Done());
    EXPECT_FALSE(written);  // closed without writing
  }
  EXPECT_EQ(CommentLines.lines[0], "Jaccard");
  // Both runs use e.CLT and so share e.TMP. This one did not switch deletion off, so it removes
  // the file the first run kept.
  EXPECT_FALSE(fs::exists(dir_.Path("e.TMP")));  // deleted at close this time
  EXPECT_TRUE(fs::exists(dir_.Path("S.CFG")));
}

TEST_F(DendrogramWindow, ChartKindTwelveOpensTheDendrogramAfterTheClusterRun) {
  InstallDendrogramWindow();
  const std::string data = Write("x.MVQ", ";D:12,ignored.CFG\n;C:cluster run\n");
  // Without the cluster engine the kind answers its error.
  ClusterRunHook = nullptr;
  EXPECT_EQ(RunChartFile(nullptr, data, false), kChartRunNoWindow);
  // Drops the error left by the refused run, so that the next one starts with an empty stack.
  ClearErrorStack();
  static std::string folder;
  // Static so that the lambda can use it without a capture, and assigned separately because a
  // static is initialised once, while a repeated test gets a new folder.
  folder = dir_.Path();
  // Stands in for the cluster engine by writing the merge list next to the data file. It captures
  // nothing, as the hook is a plain function pointer.
  ClusterRunHook = [](const std::string &name) -> int32_t {
    std::string clt = name;
    ForceExt(clt, "CLT");
    // The temporary stream closes at the end of this statement, so the list is complete before the
    // window reads it.
    std::ofstream(clt, std::ios::binary) << MergeLine(1, 2, 0.8) + MergeLine(3, 1, 0.5);
    return 0;
  };
  ModalAnswer a("Tdendrogramm", [](QWidget *d) {
    auto *t = static_cast<Tdendrogramm *>(d);
    EXPECT_EQ(t->MergeListName, folder + "/x.CLT");
    EXPECT_EQ(GetText(t->ezfile), folder + "/x.WMF");
    // Unchecked means the work files are kept, so x.TMP must still exist after closing.
    EXPECT_FALSE(t->xtemp->isChecked());
    QTest::mouseClick(t->Button2, Qt::LeftButton);
    t->Close();
  });
  EXPECT_EQ(RunChartFile(nullptr, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(fs::exists(dir_.Path("x.WMF")));
  EXPECT_TRUE(fs::exists(dir_.Path("x.CFG")));  // the data file's name, not the descriptor's
  EXPECT_FALSE(fs::exists(dir_.Path("ignored.CFG")));
  EXPECT_TRUE(fs::exists(dir_.Path("x.TMP")));
  // A cluster run that fails opens no window.
  ClusterRunHook = [](const std::string &) -> int32_t { return PushErr(71011001); };
  // The hook's code must come back unchanged. No answer is set up for a window here, because none
  // may open.
  EXPECT_EQ(RunChartFile(nullptr, data, false), 71011001);
}

TEST_F(DendrogramWindow, ChartKindTwelveWithTheClusterEngine) {
  InstallDendrogramWindow();
  InstallClusterRun();
  // The chart data file is its own value matrix: 54 characteristics of 55 items.
  std::string m = ";D:12\r\n;C:cluster run\r\n";
  // Writes 55 x 54 = 2970 value lines in a fixed pattern from 1 to 23: characteristic 2 of item 3
  // gets 1 + (10 + 9) % 23 = 20. Without random numbers every run clusters the same data.
  for (int j = 1; j <= 55; ++j)
    for (int i = 1; i <= 54; ++i) m += IntStr(i) + ";" + IntStr(j) + ";" + IntStr(1 + (i * 5 + j * j) % 23) + "\r\n";
  const std::string data = Write("X.MVQ", m);
  static int leaves;
  leaves = 0;
  ModalAnswer a("Tdendrogramm", [](QWidget *d) {
    auto *t = static_cast<Tdendrogramm *>(d);
    // Copied out while the window exists; it is gone when RunChartFile returns.
    leaves = t->Model.leafCount;
    QTest::mouseClick(t->Button2, Qt::LeftButton);
    t->Close();
  });
  EXPECT_EQ(RunChartFile(nullptr, data, false), 0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(leaves, 55);
  for (const char *ext : {"DIS", "MDS", "CLT", "CFG"}) EXPECT_TRUE(fs::exists(dir_.Path(std::string("X.") + ext))) << ext;
  // 55 rows that hold their labels take more than one page: one file a page.
  EXPECT_TRUE(fs::exists(dir_.Path("X.WMF")) || fs::exists(dir_.Path("X_1.WMF")));
  std::ifstream clt(dir_.Path("X.CLT"));
  int lines = 0;
  for (std::string l; std::getline(clt, l);) ++lines;
  // Each merge joins two groups into one, so 55 items take 54 lines to become a single tree.
  EXPECT_EQ(lines, 54);
  // A characteristic nobody knows ends the run before any window.
  ClearErrorStack();
  const std::string bad = Write("Y.MVQ", ";D:12\r\n1;1;3\r\n");
  EXPECT_EQ(RunChartFile(nullptr, bad, false), 71011001);
}

}  // namespace
