// The map options dialog and the layer dialog offscreen, over a started map window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "commands/HDCom.h"
#include "map/MapContext.h"
#include "map/MapOptions.h"
#include "map/map_testutil.h"
#include "map/win/MP_OPTL.h"
#include "map/win/MP_opt.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;
using wintest::DriveWindow;
using wintest::ModalAnswer;

// Drives the options dialog with clicks and typed text, then compares MapCtx, the dialog's fields
// and the message boxes with what is expected. The fixture puts a hook in place of the file
// dialog: it records the question in questions_ and returns answer_, so a test sets answer_ before
// pressing a button that asks for a file. Open() keeps the dialog in dialog_, built over the
// window in win_, and the dialog is destroyed first. Colour, layer and menu-opened dialogs are
// handled by a ModalAnswer created before the press that opens them. MapCtx, PoolPath and the
// hooks outlive a single case, so the table test resets them between cases.
class MapOptionsWindow : public MapWindowFixture {
 protected:
  void SetUp() override {
    MapWindowFixture::SetUp();
    savedFile_ = MapFileDialogHook;
    // Only saved here: the folder picker case puts its own hook in, and both the case loop and
    // TearDown put this one back.
    savedFolder_ = SelectFolderHook;
    answer_.clear();
    // The hook holds this fixture's address, so it must not stay installed after the fixture is
    // gone; TearDown restores the old one. It reads answer_ at the time of the call, so one hook
    // serves several files in a row.
    MapFileDialogHook = [this](QWidget *, const MapFileQuestion &q) {
      questions_.push_back(q);
      return answer_;
    };
  }
  void TearDown() override {
    // The dialog was built over win_.get(), so it goes before the base class takes down what it
    // set up.
    dialog_.reset();
    MapFileDialogHook = savedFile_;
    SelectFolderHook = savedFolder_;
    MapWindowFixture::TearDown();
  }
  // Returns a borrowed pointer that is valid until dialog_ is reset or Open() runs again. It is
  // null when the map window did not start, so callers assert on it before use.
  TMapOptions *Open() {
    if (!Start()) return nullptr;
    // Shown beside the map window rather than from its menu, so that the cases can look at
    // it after it closed.
    dialog_ = std::make_unique<TMapOptions>(win_.get(), win_->State().ShowBitmaps);
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get(), vxtest::kWindowMs));
    return dialog_.get();
  }
  static void Reveal(QWidget *control) { RevealPage(control); }
  static void ShowPage(QTabWidget *tabs, int page) { ShowTabPage(tabs, page); }
  static bool Press(QWidget *control) { return PressOnItsPage(control); }
  // Types over the field's text and leaves it with Tab.
  static void Type(QLineEdit *field, const char *text) {
    Reveal(field);
    DriveWindow drive(field);
    // The text must arrive in the field exactly as typed, even "ten" or "95": the cases about bad
    // values rely on the field correcting them on leaving or on Apply, not refusing the keys.
    EXPECT_TRUE(drive.ClickAndReplace(field, QString::fromLatin1(text)));
    EXPECT_EQ(field->text(), QString::fromLatin1(text));
    EXPECT_TRUE(drive.Key(Qt::Key_Tab));  // on to the next field: Enter would be OK
  }
  // Answers Qt's colour dialog with a colour picked there, then its OK or Cancel.
  static void AnswerColour(QWidget *c, int32_t colour, QDialogButtonBox::StandardButton button) {
    // The colour is set before either button is pressed, so with Cancel there is a changed colour
    // for the options dialog to ignore. The cast is unchecked: the widget has to be a
    // QColorDialog.
    static_cast<QColorDialog *>(c)->setCurrentColor(QColorOf(colour));
    auto *box = c->findChild<QDialogButtonBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(DriveWindow::Click(box->button(button)));
  }
  // Reads line edits and buttons only; whatever is not a QLineEdit is cast to a button without a
  // check. The result is in Windows-1252, so that it compares directly with MsgText().
  static std::string Text(const QWidget *w) {
    if (auto *e = qobject_cast<const QLineEdit *>(w)) return ToWin1252(e->text());
    return ToWin1252(static_cast<const QAbstractButton *>(w)->text());
  }
  std::unique_ptr<TMapOptions> dialog_;
  MapFileDialogFn savedFile_;
  SelectFolderFn savedFolder_ = nullptr;
  std::string answer_;
  // Grows through the whole test and is not cleared between the cases of the table, so checks
  // there look at back(), the latest question.
  std::vector<MapFileQuestion> questions_;
};

TEST_F(MapOptionsWindow, OptionsCases) {
  struct Case {
    const char *name;
    // Works the dialog; check then runs while the dialog object still exists, even if act closed
    // it with OK or Cancel.
    std::function<void(MapOptionsWindow &, TMapOptions &)> act;
    std::function<void(MapOptionsWindow &, TMapOptions &)> check;
  };
  // The cases are built inside the test body so that some can capture this and reach answer_,
  // program_ and dir_; the others get the fixture as an argument.
  const Case cases[] = {
      {"quality 42 is stored as 1000 and shown as 40",
       [](MapOptionsWindow &, TMapOptions &d) {
         Type(d.Number(OptionNumber::TopoQuality), "42");
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         // The field shows the stored value divided by 25. 42 would be 1050, but 1000 is stored,
         // and the field then reads 1000 / 25 = 40 instead of the 42 typed.
         EXPECT_EQ(MapCtx.TopographyQuality, 1000);
         EXPECT_EQ(Text(d.Number(OptionNumber::TopoQuality)), "40");
       }},
      {"a history of 0 changes nothing",
       [](MapOptionsWindow &, TMapOptions &d) {
         // The stored history is 1024 times the number shown: 10 stands for 10240. Both 0 and 101
         // are outside what is taken, one tried with OK and the other with Apply.
         Type(d.HistoryField(), "0");
         EXPECT_TRUE(Press(d.OkButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) { EXPECT_EQ(MapCtx.MaxDrawHistory, 10240); }},
      {"a history of 101 changes nothing",
       [](MapOptionsWindow &, TMapOptions &d) {
         Type(d.HistoryField(), "101");
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         EXPECT_EQ(MapCtx.MaxDrawHistory, 10240);
         EXPECT_EQ(Text(d.HistoryField()), "10");
       }},
      {"a history that is no number is restored on leaving",
       [](MapOptionsWindow &, TMapOptions &d) { Type(d.HistoryField(), "ten"); },
       [](MapOptionsWindow &, TMapOptions &d) { EXPECT_EQ(Text(d.HistoryField()), "10"); }},
      {"a number out of range is restored on leaving",
       [](MapOptionsWindow &, TMapOptions &d) { Type(d.Number(OptionNumber::PlusEnlarge), "95"); },
       [](MapOptionsWindow &, TMapOptions &d) { EXPECT_EQ(Text(d.Number(OptionNumber::PlusEnlarge)), "25"); }},
      {"a file from the program folder is listed by name",
       [this](MapOptionsWindow &, TMapOptions &d) {
         // program_ ends in a separator and dir_.Path() does not, hence the slash added by hand
         // for the second file only.
         answer_ = program_ + "CITIES.PTM";
         EXPECT_TRUE(Press(d.AddButton()));
         answer_ = dir_.Path("elsewhere") + "/RIVERS.PTM";
         EXPECT_TRUE(Press(d.AddButton()));
         EXPECT_TRUE(Press(d.OkButton()));
       },
       [this](MapOptionsWindow &, TMapOptions &) {
         // FileList is filled from index 1. The file in the program folder keeps its bare name,
         // the one from elsewhere its full path.
         EXPECT_EQ(MapCtx.FileList[1], "CITIES.PTM");
         EXPECT_EQ(MapCtx.FileList[2], dir_.Path("elsewhere") + "/RIVERS.PTM");
         EXPECT_EQ(MapCtx.LastImportDir, dir_.Path("elsewhere") + "/");
         EXPECT_EQ(questions_.back().filter, "Morvanta / Map files (*.PTM *.TXT *.BGM)");
         // The last question is the one for RIVERS.PTM, asked after CITIES.PTM had been picked
         // from the program folder, so that folder is where it starts. The folder of RIVERS.PTM
         // itself shows up in LastImportDir.
         EXPECT_EQ(questions_.back().startDir, program_);
       }},
      {"Apply then Cancel keeps the applied values",
       [](MapOptionsWindow &, TMapOptions &d) {
         Type(d.Number(OptionNumber::PlusEnlarge), "50");
         EXPECT_TRUE(Press(d.ApplyButton()));
         // After Apply the Cancel button carries message 170. The 60 typed next is dropped by it,
         // while the 50 already applied stays.
         EXPECT_EQ(Text(d.CancelButton()), MsgText(170));
         Type(d.Number(OptionNumber::PlusEnlarge), "60");
         EXPECT_TRUE(Press(d.CancelButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) { EXPECT_EQ(MapCtx.PlusEnlarge, 50); }},
      {"JPEG quality clamps to 1..100",
       [](MapOptionsWindow &, TMapOptions &d) {
         ShowPage(d.Pages(), 2);
         // Unlike the enlarge percentage, which falls back to its old value, this number is pulled
         // to the nearer limit: 250 becomes 100 and -4 becomes 1.
         Type(d.JpegField(), "250");
         EXPECT_TRUE(Press(d.ApplyButton()));
         EXPECT_EQ(MapCtx.JPGQuality, 100);
         Type(d.JpegField(), "-4");
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         EXPECT_EQ(MapCtx.JPGQuality, 1);
         EXPECT_EQ(Text(d.JpegField()), "1");
       }},
      {"the transparent colour is stored with 02000000 added and shown without it",
       [](MapOptionsWindow &, TMapOptions &d) {
         // Has to exist before the press on the next line, since that press opens the colour
         // dialog. Panel 3 is the transparent colour, 1 the background and 2 the sea.
         ModalAnswer a("ColorDialog1", [](QWidget *c) { AnswerColour(c, 0x123456, QDialogButtonBox::Ok); });
         EXPECT_TRUE(Press(d.ColourPanel(3)));
         EXPECT_TRUE(a.Done());
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         // 0x123456 + 0x02000000 = 0x02123456 in MapCtx; ReadMapOptions() takes the addition off
         // again. The sea colour is checked to show that the neighbouring panel's value was not
         // touched.
         EXPECT_EQ(MapCtx.TransparentColor, 0x02123456);
         EXPECT_EQ(ReadMapOptions(true).transparentColour, 0x123456);
         EXPECT_EQ(MapCtx.SeaWaterColour, 16765136);
       }},
      {"a cancelled colour dialog leaves the colour",
       [](MapOptionsWindow &, TMapOptions &d) {
         ModalAnswer a("ColorDialog1", [](QWidget *c) { AnswerColour(c, 0x00FF00, QDialogButtonBox::Cancel); });
         // 16777215 is 0xFFFFFF, the white in use before; the green picked in the dialog must not
         // reach it even though Apply follows.
         EXPECT_TRUE(Press(d.ColourPanel(1)));
         EXPECT_TRUE(a.Done());
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) { EXPECT_EQ(MapCtx.BackGroundColour, 16777215); }},
      {"in the layer dialog none then Cancel leaves the layers",
       [](MapOptionsWindow &, TMapOptions &d) {
         ModalAnswer a("SField", [](QWidget *w) {
           auto *f = static_cast<TSField *>(w);
           EXPECT_TRUE(Press(f->NoneButton()));
           EXPECT_EQ(f->Selected()->count(), 0);
           // Seven and not eight: layer 1 is in neither list and stays first in MapCtx.Layer.
           EXPECT_EQ(f->Available()->count(), 7);
           EXPECT_TRUE(Press(f->CancelButton()));
         });
         EXPECT_TRUE(Press(d.LayersButton()));
         EXPECT_TRUE(a.Done());
         EXPECT_TRUE(Press(d.OkButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) { EXPECT_EQ(MapCtx.Layer, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8})); }},
      {"in the layer dialog a layer removed and OK hides it",
       [](MapOptionsWindow &, TMapOptions &d) {
         ModalAnswer a("SField", [](QWidget *w) {
           auto *f = static_cast<TSField *>(w);
           // Row 0 is layer 2, because layer 1 is not listed, so row 1 is layer 3.
           EXPECT_TRUE(DriveWindow::ClickRow(f->Selected(), 1));  // layer 3
           EXPECT_TRUE(Press(f->ArrowButton(2)));
           EXPECT_EQ(f->Available()->item(0)->data(Qt::UserRole).toInt(), 3);
           EXPECT_TRUE(Press(f->OkButton()));
         });
         EXPECT_TRUE(Press(d.LayersButton()));
         EXPECT_TRUE(a.Done());
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) { EXPECT_EQ(MapCtx.Layer, (std::array<int32_t, 8>{1, 2, 4, 5, 6, 7, 8, -3})); }},
      {"another language reloads the messages",
       [](MapOptionsWindow &, TMapOptions &d) {
         Reveal(d.LanguageList());
         EXPECT_TRUE(DriveWindow::ChooseLine(d.LanguageList(), 0));
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         EXPECT_EQ(MapCtx.Language, 0);
         EXPECT_EQ(MsgText(2066), "&Beenden");
         EXPECT_EQ(d.LanguageList()->currentIndex(), 0);
       }},
      {"a palette is named without its folder",
       [this](MapOptionsWindow &, TMapOptions &d) {
         fs::create_directories(dir_.Path("pal"));
         // copy_file() without options throws when the target exists, so this case can run only
         // once on the same folders. The same name is put both in the picked folder and under MAP,
         // as only the name is stored.
         fs::copy_file(program_ + "MAP/BLUGREEN.PAL", dir_.Path("pal") + "/GREEN2.PAL");
         fs::copy_file(program_ + "MAP/BLUGREEN.PAL", program_ + "MAP/GREEN2.PAL");
         answer_ = dir_.Path("pal") + "/GREEN2.PAL";
         EXPECT_TRUE(Press(d.BrowseButton(11)));
         EXPECT_EQ(questions_.back().filter, "Morvanta / Topo data palette (*.PAL)");
         EXPECT_TRUE(Press(d.OkButton()));
       },
       [](MapOptionsWindow &, TMapOptions &) {
         EXPECT_EQ(MapCtx.TopoPalFile, "GREEN2.PAL");
         EXPECT_GT(MapCtx.TopoBandCount, 1);
       }},
      {"a folder comes from the folder picker",
       [](MapOptionsWindow &, TMapOptions &d) {
         SelectFolderHook = [](const std::string &start, WindowHandle) {
           // The start folder is checked inside the hook, which is the only place that sees it.
           // The hook captures nothing; the loop puts the saved one back after the case.
           EXPECT_EQ(start, "C:\\");
           return std::string("/pool/");
         };
         EXPECT_TRUE(Press(d.BrowseButton(7)));
         EXPECT_TRUE(Press(d.ApplyButton()));
       },
       [](MapOptionsWindow &, TMapOptions &d) {
         EXPECT_EQ(PoolPath, "/pool/");
         EXPECT_EQ(Text(d.PathField(7)), "/pool/");
       }},
  };
  // Each case gets a new window and dialog, so the expected values may assume the built-in
  // settings whatever the case before applied.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMapOptions *d = Open();
    ASSERT_NE(d, nullptr);
    c.act(*this, *d);
    c.check(*this, *d);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    // Dialog first, then the window it was built over, and only then the global tables and MapCtx
    // that both work with. PoolPath is not part of MapCtx and is cleared separately.
    dialog_.reset();
    win_.reset();
    FreeObjectArray();
    FreeErrorNames();
    ResetMapContext();
    PoolPath.clear();
    SelectFolderHook = savedFolder_;
    // The close stored the configuration: the next case starts from the built-in one.
    fs::remove_all(UserDataDir);
    fs::create_directories(UserDataDir);
  }
}

TEST_F(MapOptionsWindow, ANinthFileIsRefusedWithAMessage) {
  TMapOptions *d = Open();
  ASSERT_NE(d, nullptr);
  for (int i = 1; i <= 9; ++i) {
    // Set on the ninth turn too, although no question is asked then; this leaves F9.PTM as the
    // answer for the add at the end of the test.
    answer_ = dir_.Path("f") + "/F" + std::to_string(i) + ".PTM";
    EXPECT_TRUE(Press(d->AddButton()));
  }
  EXPECT_EQ(d->Files()->count(), 8);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], MsgText(2151));
  EXPECT_FALSE(MsgText(2151).empty());
  EXPECT_EQ(questions_.size(), 8u);  // the ninth is refused before a file is asked for
  EXPECT_TRUE(Press(d->OkButton()));
  EXPECT_EQ(FileNamePart(MapCtx.FileList[8]), "F8.PTM");
  // Removing one makes room again.
  EXPECT_TRUE(DriveWindow::ClickRow(d->Files(), 0));
  EXPECT_TRUE(Press(d->RemoveButton()));
  EXPECT_TRUE(Press(d->AddButton()));
  // 8 - 1 + 1: the file added is F9.PTM, still in answer_ from the loop.
  EXPECT_EQ(d->Files()->count(), 8);
}

// The layer dialog's buttons act only where they can, and double clicks move items.
TEST_F(MapTest, LayerDialogButtons) {
  // The negative entry stands in the middle on purpose: a hidden layer is recognised by its sign,
  // not by its place. TSField writes to this array on OK, so it must outlive the dialog.
  std::array<int32_t, 8> entries{1, 2, -3, 4, 5, 6, 7, 8};
  TSField f(nullptr, entries);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, vxtest::kWindowMs));
  // One digit per button: arrows 1 to 4 (add, remove, up, down), then "all" and "none". "110111"
  // therefore means that only up is disabled.
  auto enabled = [&f] {
    std::string e;
    for (int tag = 1; tag <= 4; ++tag) e += f.ArrowButton(tag)->isEnabled() ? '1' : '0';
    e += f.AllButton()->isEnabled() ? '1' : '0';
    e += f.NoneButton()->isEnabled() ? '1' : '0';
    return e;
  };
  auto layers = [](QListWidget *l) {
    std::vector<int> v;
    for (int i = 0; i < l->count(); ++i) v.push_back(l->item(i)->data(Qt::UserRole).toInt());
    return v;
  };
  EXPECT_EQ(layers(f.Available()), (std::vector<int>{3}));
  EXPECT_EQ(f.Available()->item(0)->text(), FromWin1252(MsgText(2203)));
  EXPECT_EQ(enabled(), "110111");  // first selected item: no up
  ASSERT_TRUE(DriveWindow::ClickRow(f.Selected(), 5));
  EXPECT_EQ(enabled(), "111011");  // last: no down
  ASSERT_TRUE(DriveWindow::Click(f.ArrowButton(3)));
  // The selected list was 2, 4, 5, 6, 7, 8 with row 5 (layer 8) current. Up swaps it with layer 7,
  // and the current row follows it to 4.
  EXPECT_EQ(layers(f.Selected()), (std::vector<int>{2, 4, 5, 6, 8, 7}));
  EXPECT_EQ(f.Selected()->currentRow(), 4);
  ASSERT_TRUE(DriveWindow::DoubleClickRow(f.Available(), 0));  // the available 3 goes to the end
  EXPECT_EQ(layers(f.Selected()), (std::vector<int>{2, 4, 5, 6, 8, 7, 3}));
  // Up and down are both enabled because the current row is still 4 of 0 to 6, neither first nor
  // last.
  EXPECT_EQ(enabled(), "011101");  // nothing available: no add, no "all"
  ASSERT_TRUE(DriveWindow::DoubleClickRow(f.Selected(), 0));
  EXPECT_EQ(layers(f.Available()), (std::vector<int>{2}));
  EXPECT_EQ(f.Selected()->currentRow(), 0);  // the list keeps its place
  EXPECT_EQ(entries, (std::array<int32_t, 8>{1, 2, -3, 4, 5, 6, 7, 8}));  // nothing written yet
  ASSERT_TRUE(DriveWindow::Click(f.OkButton()));
  // Layer 1, then the selected list in its new order, then the hidden layer negated. The old -3 is
  // positive again since layer 3 was added back.
  EXPECT_EQ(entries, (std::array<int32_t, 8>{1, 4, 5, 6, 8, 7, 3, -2}));
}

// A new object-type file that cannot be read keeps the table and the file in use.
TEST_F(MapOptionsWindow, AFailingObjectTypeFileKeepsTheTable) {
  TMapOptions *d = Open();
  ASSERT_NE(d, nullptr);
  // A readable file with a comment line but no types, so it is the content that fails and not the
  // opening.
  WriteAll(program_ + "MAP/EMPTY.MPT", "; no types\r\n");
  // A copy taken before Apply, to show afterwards that the table was not emptied or replaced.
  const std::string firstType = MapCtx.ObjectTypes[1].EnglishName;
  answer_ = program_ + "MAP/EMPTY.MPT";
  EXPECT_TRUE(Press(d->BrowseButton(8)));
  EXPECT_EQ(questions_.back().filter, "Morvanta / Map config files (*.MPT)");
  EXPECT_TRUE(Press(d->ApplyButton()));
  // Exactly one message for the failure; the path field then returns to the file in use instead of
  // keeping the refused name.
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(MapCtx.MapConfigFile, "MRVMAP.MPT");
  EXPECT_EQ(Text(d->PathField(8)), "MRVMAP.MPT");
  EXPECT_TRUE(MapCtx.ObjectTypesLoaded);
  EXPECT_EQ(MapCtx.ObjectTypes[1].EnglishName, firstType);
}

// The options from the map window's menu: a change of Center resets the map.
TEST_F(MapOptionsWindow, TheMenuShowsTheDialogAndAdaptsTheMap) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  QAction *item = w->Action("MnOptions2");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ToWin1252(item->text()), MsgText(2070));
  // Makes the map look as if one file were loaded, so that the reset caused by the change of
  // Center can be seen; no file is read for it.
  MapCtx.LoadedFileCount = 1;
  MapCtx.LoadedFiles[1] = "x.ptm";
  ModalAnswer a("MapOptions", [](QWidget *d) {
    auto *o = static_cast<TMapOptions *>(d);
    DriveWindow drive(o);
    for (const char *box : {"CbCenter", "CbBitmaps"}) EXPECT_TRUE(Press(drive.Find<QCheckBox>(QString::fromLatin1(box))));
    EXPECT_TRUE(Press(o->OkButton()));
  });
  // The press on CbBitmaps toggles the box, so the final false means something only if the switch
  // was on before.
  ASSERT_TRUE(w->State().ShowBitmaps);
  EXPECT_TRUE(DriveWindow(w).ChooseMenu({item->text()}));
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(MapCtx.Center);
  EXPECT_FALSE(w->State().ShowBitmaps);  // the redraw's switch, not the configuration
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);  // reset
  EXPECT_TRUE(MapCtx.LoadedFiles[1].empty());
}

// Esc closes without applying what was typed; Enter in a value field is OK: the value is
// taken, not a button of the first page pressed.
TEST_F(MapOptionsWindow, EscClosesWithoutApplyingEnterIsOk) {
  // Esc comes first: both rows share one window and MapCtx, and the Enter row leaves 800 behind,
  // which would break the 400 expected after Esc.
  const struct {
    Qt::Key key;
    int32_t minusReduce;
  } rows[] = {{Qt::Key_Escape, 400}, {Qt::Key_Return, 800}};
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.key);
    bool closed = false;
    ModalAnswer a("MapOptions", [&closed, &r](QWidget *d) {
      auto *o = static_cast<TMapOptions *>(d);
      Type(o->Number(OptionNumber::MinusReduce), "800");
      EXPECT_TRUE(DriveWindow(o).Key(r.key));
      // Read inside the answer, while the dialog is known to exist, and carried out through the
      // captured reference.
      closed = !o->isVisible();
    });
    EXPECT_TRUE(DriveWindow(w).ChooseMenu({w->Action("MnOptions2")->text()}));
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(closed);
    EXPECT_EQ(MapCtx.MinusReduce, r.minusReduce);
  }
}

// What a user sees on the display page: the labelled values of the configuration and the
// colour panels in their colours.
TEST_F(MapOptionsWindow, DisplayPageScreenshot) {
  TMapOptions *d = Open();
  ASSERT_NE(d, nullptr);
  ShowPage(d->Pages(), 1);
  QApplication::processEvents();
  wintest::SaveShot(d, "map_options_display");
  // Taken while the display page is in front; the pixel checks further down read this picture, so
  // later page changes do not affect them.
  const QImage shot = d->grab().toImage();
  EXPECT_EQ(ToWin1252(d->Pages()->tabText(1)), MsgText(2102));
  EXPECT_EQ(d->Caption(), MsgText(2100));
  // The fields show the configuration in their units.
  EXPECT_EQ(Text(d->Number(OptionNumber::PlusEnlarge)), "25");
  EXPECT_EQ(Text(d->Number(OptionNumber::MinusReduce)), "400");
  EXPECT_EQ(Text(d->Number(OptionNumber::AspectLimit)), "30");
  EXPECT_EQ(Text(d->Number(OptionNumber::MaxCellNumber)), "500");
  // Uses the same factor of 25 as the quality case: a stored 1000 is shown as 40.
  EXPECT_EQ(Text(d->Number(OptionNumber::TopoQuality)), std::to_string(MapCtx.TopographyQuality / 25));
  for (OptionNumber f : {OptionNumber::PlusEnlarge, OptionNumber::TopoQuality, OptionNumber::EditPointSize})
    EXPECT_TRUE(d->Number(f)->isVisible());
  // On every page each control lies inside the dialog and is not covered by another.
  QWidget *page = d->Pages()->currentWidget();
  for (int i = 0; i < d->Pages()->count(); ++i) {
    QWidget *p = d->Pages()->widget(i);
    std::vector<QRect> boxes;
    // Direct children only: a control nested in a container would always overlap that container.
    for (QWidget *c : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      const QRect r(c->mapTo(p, QPoint(0, 0)), c->size());
      EXPECT_TRUE(QRect(QPoint(0, 0), d->Pages()->size()).contains(r)) << i << " " << c->objectName().toStdString();
      // boxes holds the controls already seen on this page, so each pair is compared once.
      // Rectangles that merely touch pass: one at x 0 with width 10 covers 0 to 9 and does not
      // intersect one starting at 10.
      for (const QRect &o : boxes) EXPECT_FALSE(o.intersects(r)) << i << " " << c->objectName().toStdString();
      boxes.push_back(r);
    }
  }
  // The colour panels in the background, sea and transparent colours.
  const int32_t colours[3] = {MapCtx.BackGroundColour, MapCtx.SeaWaterColour,
                              TransparentColorShown(MapCtx.TransparentColor)};
  for (int tag = 1; tag <= 3; ++tag) {
    QPushButton *p = d->ColourPanel(tag);
    // mapTo() gives logical coordinates and pixel() reads device pixels; the two agree at a device
    // pixel ratio of 1.
    const QPoint mid = p->mapTo(d, QPoint(p->width() / 2, p->height() / 2));
    // Tags count from 1 and the array from 0. The transparent colour is compared in its shown
    // form, without the 02000000.
    EXPECT_EQ(QColor(shot.pixel(mid)), QColorOf(colours[tag - 1])) << tag;
  }
  // The labels read the message texts, the degree sign included.
  QStringList labels;
  for (QLabel *l : page->findChildren<QLabel *>()) labels << l->text();
  for (int msg : {2114, 2116, 2117, 2124, 2128, 2132, 2133, 2140, 2142})
    EXPECT_TRUE(labels.contains(FromWin1252(MsgText(msg)))) << msg;
  EXPECT_TRUE(labels.contains(QStringLiteral("\u00B0")));
  // Every label in the interface's language, the editing point size too.
  ASSERT_EQ(MapCtx.Language, 1);
  EXPECT_TRUE(labels.contains(QStringLiteral("Point size when editing")));
  EXPECT_FALSE(labels.contains(QStringLiteral("Punktgr\u00F6\u00DFe Editieren")));
  // Only for the second picture; the checks above needed the display page.
  ShowPage(d->Pages(), 0);
  wintest::SaveShot(d, "map_options_data");
}
}  // namespace
