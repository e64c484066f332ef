// The map window's exports, scripts, load and register commands and the autorun tour,
// offscreen. Written pictures are read back by identify, metafiles by wmf2svg and
// LibreOffice.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "map/MapContext.h"
#include "map/MapExport.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/map_testutil.h"
#include "map/win/MP_frame.h"
#include "map/win/MP_start.h"
#include "map/win/map_window_fixture.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1_test_run.h"
#include "support/win/HWXSel2.h"
#include "support/win/win_test_util.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

// A clock the test steps by hand; its state outlives the window that owns the clock.
struct ClockState {
  // Stays -1 until Start is called, so the tour's check against kAutorunStepMs also proves that
  // the window used this clock.
  int ms = -1;
  // Holds the step that is due next. Stop empties it, so a test can read it as a plain yes or no
  // to whether a step is pending.
  std::function<void()> fn;
  // Counts the calls of Stop, so a test can compare the number before and after an action.
  int stops = 0;
};
// Start merely stores the step and its delay. No time passes until a test calls the stored
// function itself, which makes one call one step of the tour.
class HandClock : public MapAutorunClock {
 public:
  // The state is shared with the test, which can still read it after the window has destroyed this
  // clock.
  explicit HandClock(std::shared_ptr<ClockState> s) : s_(std::move(s)) {}
  void Start(int ms, std::function<void()> fn) override {
    s_->ms = ms;
    s_->fn = std::move(fn);
  }
  void Stop() override {
    s_->fn = nullptr;
    ++s_->stops;
  }

 private:
  std::shared_ptr<ClockState> s_;
};

// Each test writes into a scratch directory and has the file dialog replaced by a hook. The hook
// records each question in questions_ and replies with answer_, so a test sets answer_ first, runs
// the command, then looks at the questions and the files.
class MapExport : public MapWindowFixture {
 protected:
  void SetUp() override {
    MapWindowFixture::SetUp();
    // The closing slash is needed: tests append file names directly and compare this string with
    // the directories the program remembers.
    out_ = dir_.Path("out") + "/";
    fs::create_directories(out_);
    saved_ = MapFileDialogHook;
    questions_.clear();
    // The lambda captures this fixture, so it must not stay installed after the test; TearDown
    // puts the saved hook back.
    MapFileDialogHook = [this](QWidget *, const MapFileQuestion &q) {
      questions_.push_back(q);
      return answer_;
    };
  }
  void TearDown() override {
    MapFileDialogHook = saved_;
    // A test may have set this hook with references to its own local variables, which are gone by
    // now.
    MapObjectExportHook = nullptr;
    MapWindowFixture::TearDown();
  }
  // Starts the window with a map area of side x side pixels.
  TAllMap *StartSized(int side) {
    TAllMap *w = Start();
    if (!w) return nullptr;
    // At least as wide as the side (the area is the largest square that fits); the tool rows
    // follow the width, so the area's height may move once more after a resize.
    for (int i = 0; i < 3 && w->MapArea()->height() != side; ++i) {
      // Adds the difference between the wanted and the present height of the area. A window 900
      // high with an area of 640 becomes 900 - 640 + 700 = 960 for a side of 700.
      w->resize(std::max(w->width(), side), w->height() - w->MapArea()->height() + side);
      // Lets the layout settle, since the loop reads the area's height again.
      QApplication::processEvents();
    }
    w->RedrawMap();
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(w->MapArea()->width(), side);
    EXPECT_EQ(w->MapArea()->height(), side);
    return w;
  }
  static std::string Run(const std::vector<std::string> &args) {
    std::string out;
    EXPECT_EQ(RunProgram(args, out), 0) << args[0] << " failed (scripts/setup.sh test installs it)";
    return out;
  }
  // The size in mm of a placeable metafile's box.
  static std::pair<double, double> PlaceableMm(const std::string &file) {
    const std::string b = ReadAll(file);
    // A file shorter than the 22-byte placeable header gives a size of zero, which fails the
    // caller's comparison instead of reading past the end.
    if (b.size() < 22) return {0, 0};
    // Reads a little-endian signed 16-bit number. Each byte goes through uint8_t first, as a plain
    // char of 0x80 or more could be negative and spoil the high byte.
    auto i16 = [&](size_t at) { return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8)); };
    // The units per inch are unsigned, unlike the box's corners, so the value is cast back. With
    // 254 units per inch, a box 3000 units wide is 3000 / 254 * 25.4 = 300 mm.
    const double inch = static_cast<uint16_t>(i16(14));
    return {(i16(10) - i16(6)) / inch * 25.4, (i16(12) - i16(8)) / inch * 25.4};
  }
  std::string out_;
  // An empty answer plays the part of a cancelled dialog.
  std::string answer_;
  std::vector<MapFileQuestion> questions_;
  MapFileDialogFn saved_;
};

TEST_F(MapExport, PicturesAtTheMapAreasSizeEvenWhenHiddenOrCovered) {
  TAllMap *w = StartSized(700);
  ASSERT_NE(w, nullptr);
  MapCtx.JPGQuality = 90;
  // The name has no extension, and the export adds it in capitals. Further down, Covered.bmp
  // likewise comes out as Covered.BMP, which matters on a file system that tells case apart.
  w->DoWriteFile(kExportJpg, out_ + "World");
  ASSERT_TRUE(fs::exists(out_ + "World.JPG"));
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%m %w %h %Q", out_ + "World.JPG"}), "JPEG 700 700 90");
  EXPECT_EQ(MapCtx.LastExportDir, out_);

  // A widget over the map area and a hidden window change nothing in the picture.
  auto *cover = new QLabel(w);
  cover->setStyleSheet(QStringLiteral("background: red"));
  cover->setGeometry(w->MapArea()->geometry());
  cover->show();
  w->DoWriteFile(kExportBmp, out_ + "Covered.bmp");
  w->hide();
  w->DoWriteFile(kExportBmp, out_ + "Hidden");
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%w %h", out_ + "Hidden.BMP"}), "700 700");
  // Both pictures are brought to one pixel format, so that the comparison is about their pixels
  // and not how they are stored.
  const QImage shown = w->MapImage().convertToFormat(QImage::Format_RGB32);
  for (const char *f : {"Covered.BMP", "Hidden.BMP"}) {
    SCOPED_TRACE(f);
    const QImage written = QImage(QString::fromStdString(out_ + f)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(written.size(), shown.size());
    EXPECT_TRUE(written == shown) << "the picture is the map as drawn";
  }
  // A name passed in must be used as it is, without opening the dialog.
  EXPECT_TRUE(questions_.empty());
}

TEST_F(MapExport, MetafileAtThePapersSizeReadByWmf2svgAndLibreOffice) {
  TAllMap *w = StartSized(700);
  ASSERT_NE(w, nullptr);
  // The view keeps the paper's size in tenths of a millimetre; the metafile's box is compared in
  // millimetres.
  const double paperW = w->View().PaperWidth / 10.0, paperH = w->View().PaperHeight / 10.0;
  w->DoWriteFile(kExportWmf, out_ + "World.emf");
  const std::string wmf = out_ + "World.WMF";
  ASSERT_TRUE(fs::exists(wmf));
  const auto mm = PlaceableMm(wmf);
  EXPECT_NEAR(mm.first, paperW, 0.5);
  EXPECT_NEAR(mm.second, paperH, 0.5);
  Run({"/usr/bin/wmf2svg", "-o", out_ + "World.svg", wmf});
  const std::string svg = ReadAll(out_ + "World.svg");
  const size_t tag = svg.find("<svg");
  ASSERT_NE(tag, std::string::npos);
  double sw = 0, sh = 0;
  // The searches begin at the svg tag, so text before it cannot match. The offsets 7 and 8 below
  // skip the attribute name, the equals sign and the quote, and atof stops at the first character
  // that is no part of a number.
  const size_t wAt = svg.find("width=\"", tag), hAt = svg.find("height=\"", tag);
  ASSERT_TRUE(wAt != std::string::npos && hAt != std::string::npos);
  sw = std::atof(svg.c_str() + wAt + 7);
  sh = std::atof(svg.c_str() + hAt + 8);
  ASSERT_GT(sh, 0);
  EXPECT_NEAR(sw / sh, paperW / paperH, 0.02) << "the picture has the paper's shape";
  size_t shapes = 0;
  for (const char *kind : {"<path", "<polyline", "<polygon", "<line", "<rect"})
    for (size_t at = 0; (at = svg.find(kind, at)) != std::string::npos; ++at) ++shapes;
  EXPECT_GT(shapes, 50u) << "coastlines and grid come through";
  // LibreOffice puts the picture on a page of its own; the drawn part keeps the paper's shape.
  Run({"/usr/bin/soffice", "-env:UserInstallation=file://" + dir_.Path("profile"), "--headless", "--convert-to",
       "pdf", "--outdir", out_, wmf});
  EXPECT_NE(Run({"/usr/bin/pdfinfo", out_ + "World.pdf"}).find("Pages:           1"), std::string::npos);
  // With -singlefile the picture is named World.png, with no page number added.
  Run({"/usr/bin/pdftoppm", "-r", "72", "-singlefile", "-png", out_ + "World.pdf", out_ + "World"});
  const QImage page(QString::fromStdString(out_ + "World.png"));
  ASSERT_FALSE(page.isNull());
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 250) box |= QRect(x, y, 1, 1);
  // A blank page leaves the box invalid, and the division below would have no meaning.
  ASSERT_TRUE(box.isValid());
  EXPECT_NEAR(static_cast<double>(box.width()) / box.height(), paperW / paperH, 0.05);
}

TEST_F(MapExport, AnEmptyNameAsksAndACancelWritesNothing) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  MapCtx.LastExportDir = out_;
  struct Case {
    const char *action;
    const char *ext;
    bool prompt;
  } cases[] = {{"WriteWMF", "WMF", true}, {"WriteBMP", "BMP", true}, {"WriteJPG", "JPG", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    questions_.clear();
    // First round with an empty answer, then a second with a name, so the file found at the end
    // comes from the second.
    answer_.clear();
    EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action(c.action)));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(questions_[0].save);
    EXPECT_EQ(questions_[0].filter, MsgText(339) + " (*." + c.ext + ")");
    EXPECT_EQ(questions_[0].startDir, out_);
    EXPECT_EQ(questions_[0].overwritePrompt, c.prompt);
    EXPECT_FALSE(fs::exists(out_ + "asked." + c.ext)) << "a cancelled dialog writes nothing";
    answer_ = out_ + "asked";
    EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action(c.action)));
    EXPECT_TRUE(fs::exists(out_ + "asked." + c.ext));
  }
  // Objects go out through the object export; without it nothing is asked or written.
  EXPECT_FALSE(w->Action("WriteVec")->isEnabled());
  questions_.clear();
  w->DoWriteFile(kExportPtm, "");
  EXPECT_TRUE(questions_.empty());
  std::string exported;
  MapObjectExportHook = [&](TAllMap &, const std::string &name) { exported = name; };
  // The extension .txt is replaced too: the hook receives objects.PTM.
  answer_ = out_ + "objects.txt";
  w->DoWriteFile(kExportPtm, "");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(questions_[0].overwritePrompt) << "the object export may append";
  EXPECT_EQ(questions_[0].filter, MsgText(339) + " (*.PTM)");
  EXPECT_EQ(exported, out_ + "objects.PTM");
}

TEST_F(MapExport, ScriptWritesFramesAndPapersAndPutsThePaperBack) {
  TAllMap *w = StartSized(600);
  ASSERT_NE(w, nullptr);
  // Kept to check that FORMAT in the script changes the paper for the script's run alone.
  const int32_t format = MapCtx.Format;
  const int64_t paperW = w->View().PaperWidth;
  const std::string script = dir_.Path("tour.msf");
  // The commands are in mixed case on purpose of coverage, and the second WRITE names no kind, for
  // which a metafile is expected.
  WriteAll(script, "; tour\r\nframe 10,0,0,n,20,0,0,n,5,0,0,e,25,0,0,e\r\nREFRESH\r\nWRITE " + out_ +
                       "Africa,JPG\r\nFORMAT 300,200\r\nWRITE " + out_ + "Wide\r\nraster 7000\r\n");
  answer_ = script;
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("Script")));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].filter, "Morvanta / Script files (*.MSF *.msf)");
  EXPECT_EQ(MapCtx.LastScriptDir, dir_.Path("") );
  EXPECT_EQ(Run({"/usr/bin/identify", "-format", "%m %w %h", out_ + "Africa.JPG"}), "JPEG 600 600");
  const auto mm = PlaceableMm(out_ + "Wide.WMF");
  EXPECT_NEAR(mm.first, 300, 0.5);
  EXPECT_NEAR(mm.second, 200, 0.5);
  EXPECT_EQ(MapCtx.Format, format);
  EXPECT_EQ(w->View().PaperWidth, paperW);
  EXPECT_EQ(w->View().X1, 0) << "the reset at the end shows the world";
}

TEST_F(MapExport, LoadTextAndBackgroundDescriptions) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const std::string points = out_ + "Towns.PTM";
  // One row makes one object, which the count below relies on.
  WriteAll(points, "1,,empty,Berlin,52,31,0,N,13,24,0,E\r\n");
  answer_ = points;
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnLoadText")));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(questions_[0].save);
  EXPECT_EQ(MapObjects.Count, 1);
  EXPECT_EQ(MapCtx.LastImportDir, out_);

  WriteAll(out_ + "ALPS.BGM", ";C: Alps 1:500000\r\nalps.bmp\r\n100\t200\t300\t400\r\n");
  const int before = MapCtx.BitmapCount;
  fs::current_path(out_);
  // Must be set up before the command is chosen, because the modal dialog holds up the test until
  // it is answered. Done() then tells whether the dialog appeared.
  wintest::ModalAnswer pick("TFileExtSel", [](QWidget *d) {
    auto *x = static_cast<TFileExtSel *>(d);
    EXPECT_EQ(ToWin1252(x->ListBox1->item(0)->text()), " Alps 1:500000");
    EXPECT_TRUE(wintest::DriveWindow::Click(x->Button1));
  });
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnLoadBGM")));
  EXPECT_TRUE(pick.Done());
  // An ASSERT, since the next line reads the new entry. Entries count from 1, so the newest is at
  // before + 1.
  ASSERT_EQ(MapCtx.BitmapCount, before + 1);
  EXPECT_EQ(MapCtx.Backgrounds[before + 1].X2, 300);
  // With sixteen registered the command turns itself off.
  MapCtx.BitmapCount = kBackgroundMax;
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnLoadBGM")));
  EXPECT_FALSE(w->Action("MnLoadBGM")->isEnabled());
}

TEST_F(MapExport, RegisterBitmapWritesItsDescriptionBesideThePicture) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  const std::string picture = out_ + "Alps.jpg";
  // The first round registers with room in the table, the second with a full one. The description
  // must be there in both, but the second leaves the count alone and shows a warning.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) MapCtx.BitmapCount = kBackgroundMax;
    const int before = MapCtx.BitmapCount;
    Shown().clear();
    wintest::ModalAnswer a("TMapFrame", [&](QWidget *frame) {
      auto *d = static_cast<TMapFrame *>(frame);
      d->SetEdge(0, 48, 0, 0, 0);
      d->SetEdge(1, 45, 0, 0, 0);
      d->SetEdge(2, 16, 0, 0, 0);
      d->SetEdge(3, 5, 0, 0, 0);
      EXPECT_TRUE(wintest::DriveWindow(d).ClickAndReplace(d->NameEdit(), QStringLiteral("Alpen")));
      d->ChooseFile(picture);
      EXPECT_TRUE(wintest::DriveWindow::Click(d->OkButton()));
    });
    EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnRegisterBitmap")));
    EXPECT_TRUE(a.Done());
    EXPECT_TRUE(fs::exists(out_ + "Alps.BGM"));
    // The description's first line is 11 characters: four for the mark and blank, five for the
    // name and two for the line end.
    EXPECT_EQ(ReadAll(out_ + "Alps.BGM").substr(0, 11), ";C: Alpen\r\n");
    if (round == 0) {
      EXPECT_EQ(MapCtx.BitmapCount, before + 1);
      EXPECT_TRUE(Shown().empty());
    } else {
      EXPECT_EQ(MapCtx.BitmapCount, kBackgroundMax);
      ASSERT_EQ(ShownIds().size(), 1u) << "the 17th warns";
      EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{kRegisterTableFull});
    }
  }
}

TEST_F(MapExport, AutorunStepsOnItsClockAndStops) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  auto clock = std::make_shared<ClockState>();
  w->SetAutorunClock(std::make_unique<HandClock>(clock));
  w->AutorunSeed = 99;
  QAction *item = w->Action("MnAutorun");
  ASSERT_TRUE(item->isCheckable());
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(item));
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(w->AutorunActive());
  EXPECT_EQ(clock->ms, kAutorunStepMs);
  EXPECT_EQ(w->View().X1, 0);
  // DY shrinks with each of the seven steps that follow, so each frame must be closer than the one
  // before. The eighth step returns to the world.
  int64_t previous = w->View().DY;
  for (int frame = 0; frame < 7; ++frame) {
    SCOPED_TRACE(frame);
    // Calling an empty std::function throws, so the test ends here if no step is pending.
    ASSERT_TRUE(clock->fn);
    clock->fn();
    EXPECT_LT(w->View().DY, previous);
    previous = w->View().DY;
  }
  clock->fn();
  EXPECT_EQ(w->View().X1, 0) << "the round ends on the world";
  EXPECT_EQ(w->View().X2, 1296000);

  struct Stopper {
    const char *name;
    std::function<void()> stop;
  } stoppers[] = {
      {"click in the map area", [w] { EXPECT_TRUE(wintest::DriveWindow::Click(w->MapArea(), Qt::LeftButton, {}, QPoint(50, 50))); }},
      {"world command", [w] { EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnWorld"))); }},
      {"the autorun item", [w] { EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnAutorun"))); }},
  };
  for (const Stopper &s : stoppers) {
    SCOPED_TRACE(s.name);
    // After a stopper the tour has to be started again. Either way the world is showing here, so a
    // single step leads into a zoomed frame.
    if (!w->AutorunActive()) EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(item));
    clock->fn();  // into the first zoomed frame
    EXPECT_GT(w->View().X1, 0);
    s.stop();
    EXPECT_FALSE(w->AutorunActive());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(clock->fn) << "no step pending";
    EXPECT_EQ(w->View().X1, 0);
  }
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(item));
  EXPECT_TRUE(clock->fn);
  // The stoppers above have already raised the count, so closing the window is measured against
  // this value.
  const int stops = clock->stops;
  // The test's own pointer keeps the clock's state alive, so it can be read after the window is
  // gone; w must not be used from here on.
  win_.reset();  // closing the window stops the tour
  EXPECT_FALSE(clock->fn);
  EXPECT_GT(clock->stops, stops);
}

TEST_F(MapExport, AutorunOnItsTimerEndsWithTheWindow) {
  TAllMap *w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(wintest::DriveWindow(w).ChooseAction(w->Action("MnAutorun")));
  EXPECT_TRUE(w->AutorunActive());
  // The extra 300 ms leave the timer room to fire late.
  QTest::qWait(kAutorunStepMs + 300);  // one step on the real timer
  EXPECT_GT(w->View().X1, 0);
  win_->Close();
  // Gives up ownership without deleting; otherwise the fixture would delete the window a second
  // time.
  win_.release();  // the close frees the window
  QTest::qWait(kAutorunStepMs + 300);  // a step due now would touch the freed window
  QApplication::processEvents();
}

}  // namespace
