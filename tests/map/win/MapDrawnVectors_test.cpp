// Vectors drawn on the map window offscreen: the vector switch, the name dialog over the
// map with the red circle of the click, the export dialog and the question at the close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "map/MapContext.h"
#include "map/MapDrawnObjects.h"
#include "map/MapExport.h"
#include "map/MapObjects.h"
#include "map/map_testutil.h"
#include "map/win/MP_start.h"
#include "map/win/MP_vcn.h"
#include "map/win/MP_vec.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"
#include "common/vx_deadlines.h"

namespace {
namespace fs = std::filesystem;
using namespace maptest;

using wintest::DriveWindow;

// Answers the modal dialog of type T (by its object name, the class name) with fn, should
// one come while this lives; answered() tells whether one came.
template <class T>
class ModalAnswer {
 public:
  // The class name from the static meta object is what the dialog is found by, and the static_cast
  // rests on that match: a dialog with the same object name but another type would be cast
  // wrongly. Create the answer before the click that opens the dialog.
  explicit ModalAnswer(std::function<void(T *)> fn)
      : answer_(T::staticMetaObject.className(), [fn = std::move(fn)](QWidget *d) { fn(static_cast<T *>(d)); }) {}
  bool answered() const { return answer_.Done(); }

 private:
  wintest::ModalAnswer answer_;
};

// A click on the map area where a person clicks, at (x, y) of the area.
bool ClickMap(TAllMap *w, int x, int y) { return DriveWindow::Click(w->MapArea(), Qt::LeftButton, {}, QPoint(x, y)); }
// A line of the name dialog's type list, chosen by the type number.
bool ChooseType(TVecName *d, int type) { return DriveWindow::ChooseLine(d->TypeList(), d->TypeList()->findData(type)); }
// Checks (or unchecks) the line of a list of check boxes where it is not so yet: a click
// on it and the space bar.
bool CheckLine(QListWidget *list, int row, bool checked = true) {
  // A line already in the wanted state is left alone, because the space bar toggles and would turn
  // it the wrong way.
  if (list->item(row) && (list->item(row)->checkState() == Qt::Checked) == checked) return true;
  DriveWindow drive(list);
  // The click comes first since the space bar acts on the current line. The state is read back at
  // the end, so true means the check really changed.
  return DriveWindow::ClickRow(list, row) && drive.Key(Qt::Key_Space) &&
         (list->item(row)->checkState() == Qt::Checked) == checked;
}
// File, Write, Objects and vectors.
bool ChooseWriteVec(TAllMap *w) {
  // The submenu's title and the action's text are read from the window itself; the File menu is
  // spelled out, so the window's menus have to be in English here.
  auto *write = w->findChild<QMenu *>(QStringLiteral("MnWrite"));
  if (!write) return false;
  return DriveWindow(w).ChooseMenu({QStringLiteral("File"), write->title(), w->Action("WriteVec")->text()});
}

// Types 140 and 151 are lines, 141 is a point, which decides whether the name dialog lets the
// names be switched off. Their colour 0x00FF00 is green, so what is drawn in it does not count in
// RedRing.
void SetUserTypes() {
  const struct {
    int n;
    uint8_t dataType;
    const char *english, *german;
  } types[] = {{140, 1, "River", "Fluss"}, {141, 2, "Well", "Brunnen"}, {151, 1, "Route", "Route"}};
  for (const auto &t : types) {
    ObjectTypeDef &d = MapCtx.ObjectTypes[t.n];
    d.DataClass = 10, d.DataType = t.dataType, d.EnglishName = t.english, d.GermanName = t.german;
    d.Color = 0x00FF00, d.LabelColor = 0x0000FF, d.Size = 1, d.Show = true;
  }
}

// Fixture for drawing on a started map window. It keeps three global hooks over a test;
// StartDrawing brings the window into vector mode and ClickNamed answers the dialog of one click.
class DrawnVectorsWindow : public MapWindowFixture {
 protected:
  // The hooks are saved after the base set-up and before the export is installed, so that TearDown
  // brings back what stood there before InstallMapObjectExport.
  void SetUp() override {
    MapWindowFixture::SetUp();
    hook_ = MapObjectExportHook;
    props_ = ObjectTypePropertiesHook;
    ask_ = MapFileDialogHook;
    InstallMapObjectExport();
  }
  // A failed ASSERT leaves a test early; putting the hooks back here keeps such a test's answers
  // out of the next one. The base class is torn down last, the reverse of SetUp.
  void TearDown() override {
    MapFileDialogHook = ask_;
    MapObjectExportHook = hook_;
    ObjectTypePropertiesHook = props_;
    MapWindowFixture::TearDown();
  }
  // Returns null if the window did not start, so callers assert on the result first. The checks
  // inside are EXPECTs because gtest's ASSERT needs a function that returns nothing.
  TAllMap *StartDrawing() {
    TAllMap *w = Start();
    if (!w) return nullptr;
    SetUserTypes();
    MapCtx.Language = 1;
    MapCtx.AskForVectorNames = false;
    MapCtx.RecVecType = 140;
    EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
    EXPECT_EQ(w->Vectors().Mode, 1);
    EXPECT_TRUE(VecButton(w)->isChecked());
    return w;
  }
  static QToolButton *VecButton(TAllMap *w) { return w->findChild<QToolButton *>(QStringLiteral("ImgVec")); }
  // A click on the map area answered in the name dialog (type 0: Cancel).
  static bool ClickNamed(TAllMap *w, int x, int y, int type, const char *name) {
    // The result tells whether the dialog came, not whether the name was taken, so a test can also
    // use it to show that a click asked nothing.
    ModalAnswer<TVecName> a([type, name](TVecName *d) {
      if (type == 0) {
        EXPECT_TRUE(DriveWindow::Click(d->CancelButton()));
        return;
      }
      EXPECT_TRUE(ChooseType(d, type));
      EXPECT_TRUE(DriveWindow(d).ClickAndReplace(d->NameEdit(), QString::fromLatin1(name)));
      EXPECT_TRUE(DriveWindow::Click(d->OkButton()));
    });
    EXPECT_TRUE(ClickMap(w, x, y));
    return a.answered();
  }
  MapObjectExportFn hook_;
  MapFileDialogFn ask_;
  ObjectTypePropertiesFn props_ = nullptr;
};

// Pure red pixels at distance lo..hi of (cx, cy).
int RedRing(const QImage &img, int cx, int cy, double lo, double hi) {
  // The square looked at reaches 14 pixels each way, so a hi above 14 would miss part of the ring.
  // Pixels outside the image are skipped by valid() before pixel() reads them.
  int n = 0;
  for (int y = cy - 14; y <= cy + 14; ++y)
    for (int x = cx - 14; x <= cx + 14; ++x) {
      // The offset (6, 8) lies at distance 10 and counts for the band 8..12; (3, 4) lies at 5 and
      // counts for the inner band 0..6. The exact colour match leaves out blended edge pixels.
      const double r = std::hypot(x - cx, y - cy);
      if (r >= lo && r <= hi && img.valid(x, y) && img.pixel(x, y) == qRgb(255, 0, 0)) ++n;
    }
  return n;
}

// Follows one line from the first click to the end: the dialog's place and look, the stored
// points, further vertices without a dialog, and the switch going through modes 1, 2 and 0.
TEST_F(DrawnVectorsWindow, NameDialogOverTheMapWithTheRedCircleOfTheClick) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  TMapArea *area = w->MapArea();
  // Three quarters across and down keeps the click away from the dialog near the area's upper left
  // corner, so that the circle stays in view in the shot.
  const int cx = area->width() * 3 / 4, cy = area->height() * 3 / 4;
  // No red ring before the click: what is counted there later comes from the click.
  ASSERT_EQ(RedRing(w->MapImage(), cx, cy, 8, 12), 0);
  QImage shot;
  QPoint dialogAt, areaAt;
  ModalAnswer<TVecName> a([&](TVecName *d) {
    // A failing ASSERT here leaves just this lambda, not the test. The shot then stays a null
    // image, which the save below reports.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d, vxtest::kWindowMs));
    dialogAt = d->mapToGlobal(QPoint(0, 0));
    areaAt = area->mapToGlobal(QPoint(0, 0));
    // What the user sees: the window with the dialog on top where it stands.
    shot = w->grab().toImage();
    // Grabbing the window renders its own widgets, not a separate top-level dialog, so the dialog
    // is painted in at its offset from the window's corner.
    QPainter p(&shot);
    p.drawImage(dialogAt - w->mapToGlobal(QPoint(0, 0)), d->grab().toImage());
    p.end();
    // Nothing was chosen yet: the line comes from RecVecType 140 set in StartDrawing, and River is
    // the English name given in SetUserTypes.
    EXPECT_EQ(d->TypeList()->currentText(), QStringLiteral("140 River (Line )"));
    EXPECT_FALSE(d->NamesOff()->isEnabled());  // lines are named once
    DriveWindow drive(d);
    EXPECT_TRUE(drive.ClickAndType("Edit1", QStringLiteral("River")));
    EXPECT_TRUE(drive.Key(Qt::Key_Return));  // Enter in the name field confirms
  });
  ASSERT_TRUE(ClickMap(w, cx, cy));
  ASSERT_TRUE(a.answered());
  // The environment variable names a place to keep the picture for a look by eye. The save after
  // it goes to the test's own folder.
  if (const char *keep = std::getenv("VX_KEEP_SHOT")) shot.save(QString::fromLocal8Bit(keep));
  ASSERT_TRUE(shot.save(QString::fromStdString(dir_.Path("vecname.png"))));
  // Both corners are global, so their difference does not depend on where the window stands on the
  // screen.
  EXPECT_EQ(dialogAt - areaAt, QPoint(30, 80));
  // From area to window coordinates, as the shot is of the whole window. With the area at (0, 60)
  // in the window, a click at (600, 450) would be looked for at (600, 510).
  const QPoint click = areaAt - w->mapToGlobal(QPoint(0, 0)) + QPoint(cx, cy);
  // A one-pixel circle of radius 10, the middle of the band, would be about 63 pixels round;
  // asking for more than 40 leaves room for gaps.
  EXPECT_GT(RedRing(shot, click.x(), click.y(), 8, 12), 40) << "the red circle round the click";
  EXPECT_EQ(RedRing(shot, click.x(), click.y(), 0, 6), 0) << "a ring, not a disc";
  // The dialog covers the map where it stands: its own background, not the sea.
  const QPoint inDialog = dialogAt - w->mapToGlobal(QPoint(0, 0)) + QPoint(5, 5);
  // A Colour holds red in its low byte and blue in its third: 0x123456 is red 0x56, green 0x34,
  // blue 0x12. Hence the bytes are taken apart for qRgb.
  const vxgdi::Colour sea = MapCtx.SeaWaterColour;
  EXPECT_NE(shot.pixel(inDialog), qRgb(sea & 0xFF, (sea >> 8) & 0xFF, (sea >> 16) & 0xFF));

  // The answer: a label point and the first vertex, both named River.
  const DrawnVectors &v = w->Vectors();
  // The points are counted from 1. A named line takes two entries at its first click, a label
  // point and the first vertex, where a single point takes one.
  ASSERT_EQ(v.Store.Count, 2);
  EXPECT_EQ(v.Store.Points[1].TypeNo, kVectorLabelType);
  EXPECT_EQ(v.Store.Points[2].TypeNo, 140);
  EXPECT_EQ(v.Store.Points[2].Name, "River");
  int64_t mx = 0, my = 0;
  w->PixelToMap(cx, cy, mx, my);
  EXPECT_EQ(v.Store.Points[2].X, mx);
  EXPECT_EQ(v.Store.Points[2].Y, my);
  EXPECT_EQ(w->StatusField(4)->text(), QStringLiteral("Line"));
  // Slot 0 of the file tables stands for objects drawn without a file; the export dialog lists it
  // under this same text.
  EXPECT_EQ(MapCtx.LoadedFiles[0], MsgText(2180));
  EXPECT_TRUE(w->Action("WriteVec")->isEnabled());
  // The redraw draws the pending points, and the circle is painted again over it.
  EXPECT_EQ(w->State().PendingVector.size(), 2u);
  EXPECT_GT(RedRing(w->MapImage(), cx, cy, 8, 12), 40);

  // Further clicks are vertices without a dialog.
  for (int i = 1; i <= 2; ++i) {
    // No dialog is expected. The Cancel is there so that one coming by mistake is closed and fails
    // the check below instead of holding up the test.
    ModalAnswer<TVecName> none([](TVecName *d) { EXPECT_TRUE(DriveWindow::Click(d->CancelButton())); });
    EXPECT_TRUE(ClickMap(w, cx - 40 * i, cy));
    EXPECT_FALSE(none.answered());
    QApplication::processEvents();
  }
  // Label point, first vertex and the two clicks just made: 4.
  ASSERT_EQ(v.Store.Count, 4);
  EXPECT_EQ(v.Store.Points[4].VertexFlag, kVectorNextVertex);
  // The switch takes the vector over into the objects without a file.
  const int32_t before = ListCount(MapObjects);
  // With points pending, the switch takes them over and stays on in mode 2, where a click on the
  // map can begin the next vector. With nothing pending, the second click on it below leaves
  // vector mode.
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
  EXPECT_EQ(v.Mode, 2);
  EXPECT_EQ(v.Store.Count, 0);
  EXPECT_TRUE(VecButton(w)->isChecked());
  EXPECT_TRUE(w->StatusField(4)->text().isEmpty());
  ASSERT_EQ(ListCount(MapObjects), before + 4);
  // The four points are appended in their order: before + 1 is the label point, before + 2 the
  // first vertex with its name.
  EXPECT_EQ(GetMapObject(before + 2).Name, "River");
  EXPECT_EQ(GetMapObject(before + 2).FileIndex, 0);
  // This mark is what checks the drawn objects' line when the export dialog opens.
  EXPECT_TRUE(MapCtx.FileModified[0]);
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
  EXPECT_EQ(v.Mode, 0);
  EXPECT_FALSE(VecButton(w)->isChecked());
}

// Each case answers the dialog of one click and then looks at the mode, the points stored and
// whether a second click asks again. The line counts 2 for its label point and vertex, the point
// 1.
TEST_F(DrawnVectorsWindow, VectorCasesOfTheWindow) {
  struct Case {
    const char *name;
    int type;             // the dialog's answer, 0 Cancel
    bool askNames;        // AskForVectorNames before
    int wantMode, wantCount;
    bool secondAsks;      // a second click opens the dialog again
  } cases[] = {
      {"cancel drops the point and leaves vector mode", 0, false, 0, 0, false},
      {"a point without names asked: the second click adds without a dialog", 141, false, 1, 1, false},
      {"a point with names asked: every click asks", 141, true, 1, 1, true},
      {"a line named once", 140, true, 1, 2, false},
  };
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  const int cx = w->MapArea()->width() / 2, cy = w->MapArea()->height() / 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away what the case before left pending, so that wantCount holds for this case's
    // points alone.
    w->EndVectorMode(true);
    // Clicked only while off: on a switch that is on, the click would take over or leave instead
    // of starting.
    if (!VecButton(w)->isChecked()) EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
    ASSERT_EQ(w->Vectors().Mode, 1);
    MapCtx.AskForVectorNames = c.askNames;
    // Both kinds of type are tried before the answer, so the box is looked at in the Cancel case
    // too; the case's own type is chosen last because OK takes what is selected.
    ModalAnswer<TVecName> check([&c](TVecName *d) {
      // Points may be named one by one; the box shows the opposite of AskForVectorNames.
      EXPECT_TRUE(ChooseType(d, 141));
      EXPECT_TRUE(d->NamesOff()->isEnabled());
      EXPECT_EQ(d->NamesOff()->isChecked(), !c.askNames);
      EXPECT_TRUE(ChooseType(d, 140));
      EXPECT_FALSE(d->NamesOff()->isEnabled());
      if (c.type == 0) {
        EXPECT_TRUE(DriveWindow::Click(d->CancelButton()));
        return;
      }
      EXPECT_TRUE(ChooseType(d, c.type));
      EXPECT_TRUE(DriveWindow(d).ClickAndReplace(d->NameEdit(), QStringLiteral("Name")));
      EXPECT_TRUE(DriveWindow::Click(d->OkButton()));
    });
    ASSERT_TRUE(ClickMap(w, cx, cy));
    ASSERT_TRUE(check.answered());
    EXPECT_EQ(w->Vectors().Mode, c.wantMode);
    EXPECT_EQ(VecButton(w)->isChecked(), c.wantMode != 0);
    EXPECT_EQ(w->Vectors().Store.Count, c.wantCount);
    // The box was not touched, so OK must leave the setting as it was, whichever way it stood.
    EXPECT_EQ(MapCtx.AskForVectorNames, c.askNames);
    // After Cancel the window is out of vector mode, and a further click would not be a vector's.
    if (c.wantMode == 0) continue;
    // For the line the answer is no although names are asked: its second click is a vertex, and a
    // line is named once.
    EXPECT_EQ(ClickNamed(w, cx + 30, cy, 141, "Second"), c.secondAsks);
    QApplication::processEvents();
  }
}

TEST_F(DrawnVectorsWindow, OverflowShowsInTheStatusBarAndAddsNothing) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  // A real first click starts the line, so the clicks below are vertices and bring no dialog.
  ASSERT_TRUE(ClickNamed(w, 50, 50, 140, ""));
  DrawnVectors &v = w->Vectors();
  // The count is set by hand instead of by a thousand clicks. Full() holds at 1020, so the click
  // adds nothing; at 1019, set further down, it still adds one and fills the store.
  v.Store.Count = kVectorStoreSize - kVectorStoreReserve + 1;  // 1020 pending
  ASSERT_TRUE(v.Store.Full());
  EXPECT_TRUE(ClickMap(w, 60, 60));
  EXPECT_EQ(v.Store.Count, kVectorStoreSize - kVectorStoreReserve + 1);
  EXPECT_EQ(w->StatusField(4)->text(), QStringLiteral("Vector data overflow"));
  v.Store.Count = kVectorStoreSize - kVectorStoreReserve;  // 1019: one more fits
  EXPECT_TRUE(ClickMap(w, 60, 60));
  EXPECT_EQ(v.Store.Count, kVectorStoreSize - kVectorStoreReserve + 1);
}

TEST_F(DrawnVectorsWindow, EditModeAndVectorModeExcludeEachOther) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ClickNamed(w, 50, 50, 141, "Well"));
  auto *edit = w->findChild<QToolButton *>(QStringLiteral("ImgEdit"));
  // Refused while a vector is being drawn: the button springs back and edit mode stays off.
  EXPECT_TRUE(DriveWindow::Click(edit));
  EXPECT_FALSE(edit->isChecked());
  EXPECT_FALSE(w->State().EditMode);
  // Reset ends vector drawing and keeps the pending point.
  w->ResetMap();
  EXPECT_EQ(w->Vectors().Mode, 0);
  EXPECT_FALSE(VecButton(w)->isChecked());
  EXPECT_EQ(w->Vectors().Store.Count, 1);
  // In edit mode the switch does not start drawing.
  MapObject o;
  o.TypeNo = 141, o.X = static_cast<double>(Lon(1)), o.Y = static_cast<double>(Lat(1)), o.FileIndex = 1;
  // Zeroed first, so the record handed to the list has no undefined bytes whatever the packing
  // fills in.
  uint8_t rec[kMapObjectSize] = {};
  PackMapObject(o, rec);
  // List entries count from 1, so the index one past the count appends.
  ListPut(MapObjects, ListCount(MapObjects) + 1, rec);
  EXPECT_TRUE(DriveWindow::Click(edit));
  ASSERT_TRUE(w->State().EditMode);
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
  EXPECT_EQ(w->Vectors().Mode, 0);
  EXPECT_FALSE(VecButton(w)->isChecked());
}

// The edited type is a copy that goes into the drawn points; the table of types, shared by other
// objects, has to stay as it was.
TEST_F(DrawnVectorsWindow, PropertiesGiveTheVectorTheEditedColoursAndLeaveTheTable) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  // Without a hook there is nobody to edit the properties, so the dialog built next must show its
  // button disabled. It is built directly and not run.
  ObjectTypePropertiesHook = nullptr;
  {
    VectorNameAnswer a;
    TVecName d(w, a);
    EXPECT_FALSE(d.PropButton()->isEnabled());
  }
  // Static, so that the lambda below can set it without a capture.
  static int edited = 0;
  ObjectTypePropertiesHook = [](QWidget *, int type, ObjectTypeDef &copy) {
    edited = type;
    copy.Color = 0x123456;
    copy.LabelColor = 0x654321;
    copy.Size = 4;
    return true;
  };
  const ObjectTypeDef kept = MapCtx.ObjectTypes[140];
  ModalAnswer<TVecName> a([](TVecName *d) {
    ASSERT_TRUE(d->PropButton()->isEnabled());
    // The type is chosen before the properties button is clicked, since the hook is handed the
    // type selected at that moment.
    EXPECT_TRUE(ChooseType(d, 140));
    EXPECT_TRUE(DriveWindow::Click(d->PropButton()));
    EXPECT_TRUE(DriveWindow::Click(d->OkButton()));
  });
  ASSERT_TRUE(ClickMap(w, 70, 70));
  ASSERT_TRUE(a.answered());
  EXPECT_EQ(edited, 140);
  // Counted from 1, the entry at Count is the last point, here the line's first vertex. The label
  // colour arrives as FillColor and the size as Width.
  const VectorPoint &p = w->Vectors().Store.Points[w->Vectors().Store.Count];
  EXPECT_EQ(p.Color, 0x123456);
  EXPECT_EQ(p.FillColor, 0x654321);
  EXPECT_EQ(p.Width, 4);
  EXPECT_EQ(MapCtx.ObjectTypes[140].Color, kept.Color);
  EXPECT_EQ(MapCtx.ObjectTypes[140].Size, kept.Size);
  // Without the properties button the vector takes the type's own.
  w->EndVectorMode(false);
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
  ASSERT_TRUE(ClickNamed(w, 90, 90, 141, "Plain"));
  // The colour -1 means the point has none of its own. It also shows that the colours edited for
  // the line before are not carried over.
  EXPECT_EQ(w->Vectors().Store.Points[w->Vectors().Store.Count].Color, -1);
}

// These tests build the dialog without a map window or parent and show it themselves, so the
// choice can be read after each button.
class ExportDialog : public MapTest {};

// A long file name, new or already there, is shown whole: the dialog grows to hold it.
TEST_F(ExportDialog, LongFileNamesShownWhole) {
  const std::string folder = dir_.Path("Sample sites of the Muschelkalk and the Keuper in Franconia and Thuringia");
  fs::create_directories(folder);
  const std::string existing = folder + "/Localities collected between 1950 and 1990 by the survey.PTM";
  // The temporary stream is closed at the end of the statement, so the file is there when the
  // dialog looks. The other name of the loop is not created, which gives the new-file look.
  std::ofstream(existing) << "; old\n";
  for (const std::string &file : {existing, folder + "/Localities collected after 1990 by the university.PTM"}) {
    SCOPED_TRACE(file);
    VectorExportChoice choice;
    TMP_VECTOR d(nullptr, file, choice);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    const bool exists = fs::exists(file);
    // An existing file is named in the title of the group with the append and overwrite buttons, a
    // new one in a label of its own. The cast gives both branches one pointer type.
    QWidget *shown = exists ? static_cast<QWidget *>(d.FileGroup()) : d.FileNameLabel();
    const QString text = exists ? d.FileGroup()->title() : d.FileNameLabel()->text();
    // The texts and paths are Windows-1252 bytes, so the dialog's text is converted back before
    // comparing.
    EXPECT_EQ(ToWin1252(text), exists ? MsgText(176) + " " + file + " " + MsgText(177) : file);
    // A group's title cannot use the full width of its box; 20 pixels are held back for that.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(text), shown->width() - (exists ? 20 : 0));
    EXPECT_TRUE(d.rect().contains(QRect(shown->mapTo(&d, QPoint(0, 0)), shown->size())));
    EXPECT_TRUE(d.frameGeometry().width() <= d.screen()->availableGeometry().width());
  }
}

TEST_F(ExportDialog, FileStateAndChecks) {
  // Two files and slot 0 for the drawn objects make three lines. Slots 0 and 2 are modified, so
  // the lines must open checked, unchecked, checked.
  MapCtx.LoadedFileCount = 2;
  MapCtx.LoadedFiles = {};
  MapCtx.LoadedFiles[1] = "A.PTM";
  MapCtx.LoadedFiles[2] = "B.PTM";
  MapCtx.FileModified = {};
  MapCtx.FileModified[0] = MapCtx.FileModified[2] = true;
  const std::string existing = dir_.Path("OLD.PTM");
  std::ofstream(existing) << "; old\n";
  struct Case {
    const char *name;
    std::string file;
    bool append;
  } cases[] = {{"a new file", dir_.Path("NEW.PTM"), true}, {"an existing file", existing, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool exists = fs::exists(c.file);
    MapCtx.AppendExportFile = c.append;
    // The dialog writes its answer into this, so it is declared first and outlives the dialog.
    VectorExportChoice choice;
    TMP_VECTOR d(nullptr, c.file, choice);
    EXPECT_EQ(ToWin1252(d.windowTitle()), MsgText(2153));
    EXPECT_EQ(d.AppendButton()->isChecked(), c.append);
    EXPECT_EQ(d.OverwriteButton()->isChecked(), !c.append);
    // The dialog is not shown yet, when isVisible would be false throughout; isVisibleTo tells
    // what would show with it.
    EXPECT_EQ(d.FileNameLabel()->isVisibleTo(&d), !exists);
    EXPECT_EQ(d.AppendButton()->isVisibleTo(&d), exists);
    if (exists)
      EXPECT_EQ(ToWin1252(d.FileGroup()->title()), MsgText(176) + " " + c.file + " " + MsgText(177));
    else
      EXPECT_EQ(ToWin1252(d.FileNameLabel()->text()), c.file);
    ASSERT_EQ(d.FileList()->count(), 3);
    EXPECT_EQ(ToWin1252(d.FileList()->item(0)->text()), MsgText(2180));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d.FileList()->item(i)->checkState() == Qt::Checked, MapCtx.FileModified[i]) << i;
    // Nothing checked: nothing to write.
    // Shown again before each answer, as the menu would open it again.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(CheckLine(d.FileList(), i, false)) << i;
    EXPECT_TRUE(DriveWindow::Click(d.OkButton()));
    EXPECT_FALSE(choice.Write);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    EXPECT_TRUE(CheckLine(d.FileList(), 1));
    // The existing file opened on overwrite, so the click changes the setting; the new file's case
    // began with append on. Both must end with AppendExportFile true.
    if (exists) EXPECT_TRUE(DriveWindow::Click(d.AppendButton()));
    EXPECT_TRUE(DriveWindow::Click(d.OkButton()));
    EXPECT_TRUE(choice.Write);
    EXPECT_TRUE(choice.Selected[1]);
    EXPECT_FALSE(choice.Selected[0]);
    EXPECT_TRUE(MapCtx.AppendExportFile);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, vxtest::kWindowMs));
    // Write is still true from the OK before, so this shows that Cancel takes it back.
    EXPECT_TRUE(DriveWindow::Click(d.CancelButton()));
    EXPECT_FALSE(choice.Write);
  }
}

TEST_F(DrawnVectorsWindow, ExportWritesAFileThatReloads) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  // Cutting from entry 1 empties the list, so the 3 expected after the take-over are the line's
  // label point and its two vertices.
  ListTruncate(MapObjects, 1);
  MapCtx.LoadedFileCount = 0;
  MapCtx.FileModified = {};
  ASSERT_TRUE(ClickNamed(w, 100, 100, 140, "River"));
  ASSERT_TRUE(ClickMap(w, 140, 120));
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));  // take-over
  ASSERT_EQ(ListCount(MapObjects), 3);
  ASSERT_TRUE(ClickNamed(w, 200, 200, 141, "Well"));  // pending, not taken over
  ASSERT_TRUE(w->Action("WriteVec")->isEnabled());
  MapCtx.DeleteAfterExport = true;
  MapCtx.AppendExportFile = false;
  const std::string out = dir_.Path("DRAWN.PTM");
  // Stays in place for both menu choices below, the cancelled and the confirmed one.
  MapFileDialogHook = [out](QWidget *, const MapFileQuestion &) { return out; };  // the file dialog's answer
  // Cancel writes nothing and keeps vector drawing.
  {
    ModalAnswer<TMP_VECTOR> a([](TMP_VECTOR *d) { EXPECT_TRUE(DriveWindow::Click(d->CancelButton())); });
    ASSERT_TRUE(ChooseWriteVec(w));
    ASSERT_TRUE(a.answered());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(w->Vectors().Mode, 1);
  }
  ModalAnswer<TMP_VECTOR> a([](TMP_VECTOR *d) {
    // No file is loaded, so the drawn objects' line is the whole list.
    ASSERT_EQ(d->FileList()->count(), 1);
    EXPECT_EQ(d->FileList()->item(0)->checkState(), Qt::Checked);  // drawn since
    EXPECT_TRUE(DriveWindow::Click(d->OkButton()));
  });
  ASSERT_TRUE(ChooseWriteVec(w));
  ASSERT_TRUE(a.answered());
  ASSERT_TRUE(fs::exists(out));
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_FALSE(MapCtx.DrawnUnexported);
  EXPECT_EQ(w->Vectors().Mode, 0);
  EXPECT_EQ(w->Vectors().Store.Count, 0);  // DeleteAfterExport
  EXPECT_FALSE(VecButton(w)->isChecked());
  std::vector<MapObject> drawn;
  // Collected after the export, so this is what the list held once the write was through. It is
  // then emptied, and the objects come back from the file alone.
  for (int32_t i = 1; i <= ListCount(MapObjects); ++i) drawn.push_back(GetMapObject(i));
  ListTruncate(MapObjects, 1);
  ASSERT_TRUE(LoadPointFile(out, w, false));
  ASSERT_EQ(ListCount(MapObjects), static_cast<int32_t>(drawn.size()));
  for (int32_t i = 1; i <= ListCount(MapObjects); ++i) {
    SCOPED_TRACE(i);
    const MapObject o = GetMapObject(i);
    EXPECT_EQ(o.TypeNo, drawn[i - 1].TypeNo);
    EXPECT_EQ(o.Name, drawn[i - 1].Name);
    // Compared exactly, without a tolerance: a position rounded in the text of the file would fail
    // here. The vector counts from 0 and the list from 1, hence i - 1.
    EXPECT_EQ(o.X, drawn[i - 1].X);
    EXPECT_EQ(o.Y, drawn[i - 1].Y);
    EXPECT_EQ(o.Value13, drawn[i - 1].Value13);
  }
}

TEST_F(DrawnVectorsWindow, WriteCommandAsksForTheNameAndKeepsPendingPointsWhenTheWriteFails) {
  struct Case {
    const char *name;
    std::string chosen, written;  // the name given in the file dialog, the file expected
    bool fails;
  } cases[] = {
      {"a name without extension gets .PTM", dir_.Path("Drawn"), dir_.Path("Drawn.PTM"), false},
      {"a folder that does not exist", dir_.Path("missing") + "/Drawn", "", true},
  };
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  MapCtx.DeleteAfterExport = true;
  MapCtx.AppendExportFile = false;
  ASSERT_TRUE(ClickNamed(w, 100, 100, 141, "Well"));
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));  // taken over: something to write
  const MapFileDialogFn ask = MapFileDialogHook;
  // Static, so that the hook without a capture sees the name set for each case.
  static std::string chosen;
  MapFileDialogHook = [](QWidget *, const MapFileQuestion &q) {
    EXPECT_TRUE(q.save);
    EXPECT_NE(q.filter.find("*.PTM"), std::string::npos);
    return chosen;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Messages are gathered over the whole test; cleared here, the count below is this case's own.
    Shown().clear();
    w->EndVectorMode(false);
    EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
    ASSERT_TRUE(ClickNamed(w, 120, 120, 141, "Pending"));
    ASSERT_EQ(w->Vectors().Store.Count, 1);
    chosen = c.chosen;
    ModalAnswer<TMP_VECTOR> a([](TMP_VECTOR *d) {
      // Works from either state of the line: the second case follows an export, after which it
      // need not open checked.
      EXPECT_TRUE(CheckLine(d->FileList(), 0));
      EXPECT_EQ(d->FileList()->item(0)->checkState(), Qt::Checked);
      EXPECT_TRUE(DriveWindow::Click(d->OkButton()));
    });
    ASSERT_TRUE(ChooseWriteVec(w));
    ASSERT_TRUE(a.answered());
    // Drawing ends whether or not the write works; the outcomes differ in what becomes of the
    // pending point.
    EXPECT_EQ(w->Vectors().Mode, 0);
    if (c.fails) {
      EXPECT_EQ(Shown().size(), 1u) << "the error is shown";
      EXPECT_EQ(w->Vectors().Store.Count, 1) << "a failed write discards nothing";
    } else {
      EXPECT_TRUE(Shown().empty());
      EXPECT_TRUE(fs::exists(c.written));
      EXPECT_EQ(w->Vectors().Store.Count, 0);
    }
  }
  MapFileDialogHook = ask;
}

TEST_F(DrawnVectorsWindow, CloseAsksWhileDrawnObjectsWereNeverExported) {
  TAllMap *w = StartDrawing();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ClickNamed(w, 100, 100, 141, "Well"));
  EXPECT_TRUE(DriveWindow::Click(VecButton(w)));
  ASSERT_TRUE(MapCtx.DrawnUnexported);
  // No must leave the window open with its data loaded; Yes, set further down, lets the same Close
  // go through.
  MsgBoxHook = CatchBoxAnswer<kIdNo>;
  Boxes().clear();
  w->Close();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], MsgText(2186));
  EXPECT_TRUE(w->isVisible());
  EXPECT_GT(w->State().DataState, 0);
  MsgBoxHook = CatchBoxAnswer<kIdYes>;
  w->Close();
  EXPECT_EQ(w->State().DataState, 0);
  // The close frees the window itself.
  QPointer<TAllMap> gone(win_.release());
  // A deleteLater waits for the event loop, so it is carried out here by hand. The fixture gave up
  // its pointer just before, or it would delete the window a second time.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}
}  // namespace
