// Pictures, the album and charts of running programs with the real windows: IMG.SHOW in a
// form's image box, ALB.* in the album window, GRAPH through the chart dispatcher.
// The engine's headers name members "slots", which Qt defines as a macro: they come first.
#include "tests/commands/HDPrg_testutil.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <optional>

#include "chartapp/ChartRun.h"
#include "commands/HDPrgAlbum.h"
#include "commands/win/HDPrg.h"
#include "forms/HDFrRW2.h"
#include "forms/win/HDForm6.h"
#include "forms/win/HWAlbum3.h"
#include "platform/qt/VxText.h"
#include "support/HWGraph.h"
#include "support/win/HWhooks.h"
#include "support/win/win_drive.h"
#include "support/win/win_test_util.h"

namespace {

namespace fs = std::filesystem;
using wintest::ModalAnswer;

const std::string kPicture = std::string(VX_FIXTURES) + "/pictures/base.jpg";  // 16 x 12

class ProgramWindows : public prgtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InstallWindowHooks();
    keepMemory_ = AlbumMemory;
    keepMess_ = AlbumCacheMess;
    keepPictureSize_ = LastPictureSize;
    AlbumMemory = 512;
    AlbumCacheMess = false;
  }
  void TearDown() override {
    ProgramAlbumHooks_Reset();
    ProgramChartHooks_Reset();
    RemoveProgramWindowHooks();
    RemoveWindowHooks();
    AlbumMemory = keepMemory_;
    AlbumCacheMess = keepMess_;
    LastPictureSize = keepPictureSize_;
    ProgramTest::TearDown();
  }
  uint8_t Run(const std::string &text) {
    ReleaseSymbols(nullptr, false, 1041);
    return RunText(text);
  }
  int32_t keepMemory_ = 0;
  bool keepMess_ = false;
  std::string keepPictureSize_;
};

// A form's image box lent to a program: IMG.SHOW fills it and "ImageInfo", IMG.INFO gives
// the hint the form window shows.
TEST_F(ProgramWindows, PictureShownInAFormsImageBox) {
  InstallFormWindowHooks();
  QLabel label;
  label.resize(80, 60);
  FormSession s;
  s.form = new FormDef();
  s.form->Obj(5).ObjType = fotImage;
  s.form->Obj(5).Control = &label;
  FormControlSpec spec;
  spec.object = 5;
  spec.kind = FormControlKind::Image;
  s.layout.controls.push_back(spec);
  s.layout.controlOf[5] = 1;
  const int32_t ref = s.ControlReference(5);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(Run("DEFINE ImageInfo,C,1041,,''\nDEFINE PIC,C,1041,,'" + kPicture + "'\nIMG.TOC " + std::to_string(ref) +
                "\nIMG.SHOW &PIC\nIMG.INFO 'Abies alba'"),
            0);
  EXPECT_FALSE(label.pixmap().isNull());
  EXPECT_EQ(label.pixmap().width(), 80);  // 16 x 12 scaled into the box
  EXPECT_EQ(Sym("IMAGEINFO"), "x=16 y=12");
  EXPECT_EQ(s.view[5].hint, "Abies alba");
  s.form->Obj(5).Control = nullptr;
  FreeFormDef(s.form);
}

// ALB.CR, ALB.ADD and ALB.SHOW in the album window: a tick chooses, the result comes back;
// the album is shown again by a second ALB.SHOW and goes with the run.
TEST_F(ProgramWindows, AlbumChosenByItsTick) {
  InstallAlbumHooks();
  int shown = 0;
  std::vector<std::string> captions;
  const auto choose = [&](int tick) {
    return [&, tick](QWidget *w) {
      auto *a = static_cast<TAlbum *>(w);
      ++shown;
      captions.clear();
      for (int i = 0; i < static_cast<int>(a->content.pictures.size()); ++i) captions.push_back(GetText(a->Caption(i)));
      EXPECT_EQ(GetText(a->Label1), "Pines of \xe4");
      ASSERT_NE(a->Tick(tick - 1), nullptr);
      if (shown == 1) wintest::SaveShot(w, "program-album");
      a->Tick(tick - 1)->click();
    };
  };
  const std::string program = "DEFINE R,I,1041,,-1\nDEFINE S,I,1041,,-1\nDEFINE TTL,C,1041,,'Pines of \x84'\n"
                              "DEFINE PIC,C,1041,,'" + kPicture + "'\nALB.CR 60,&TTL,1\nALB.ADD &PIC,one\n"
                              "ALB.ADD missing.jpg,gone\nALB.ADD &PIC,two\nALB.SHOW R\n";
  {
    ModalAnswer a("TAlbum", choose(2));
    EXPECT_EQ(Run(program), 0);
    EXPECT_TRUE(a.Done());
  }
  EXPECT_EQ(Sym("R"), "2");
  EXPECT_EQ(captions, (std::vector<std::string>{"ONE", "TWO"}));
  {
    std::optional<ModalAnswer> again;
    ModalAnswer a("TAlbum", [&](QWidget *w) {
      choose(1)(w);
      again.emplace("TAlbum", choose(2));
    });
    EXPECT_EQ(Run(program + "ALB.SHOW S"), 0);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Done());
  }
  EXPECT_EQ(Sym("R"), "1");
  EXPECT_EQ(Sym("S"), "2");
  EXPECT_EQ(shown, 3);
  QApplication::processEvents();
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "TAlbum");
}

// Captions written in quotes show without them, as a person wrote them; the album is closed
// by its button.
TEST_F(ProgramWindows, AlbumCaptionsWithoutTheirQuotes) {
  InstallAlbumHooks();
  std::string title;
  std::vector<std::string> captions;
  ModalAnswer a("TAlbum", [&](QWidget *w) {
    auto *album = static_cast<TAlbum *>(w);
    title = GetText(album->Label1);
    for (int i = 0; i < static_cast<int>(album->content.pictures.size()); ++i)
      captions.push_back(GetText(album->Caption(i)));
    wintest::DriveWindow(w).Click(album->Button1);
  });
  EXPECT_EQ(Run("DEFINE PIC,C,1041,,'" + kPicture + "'\nALB.CR 30,'My album'\nALB.ADD &PIC,'Pic 1'\n"
                "ALB.ADD &PIC,\"Pic 2\"\nALB.ADD &PIC,plain\nALB.SHOW"),
            0);
  EXPECT_TRUE(a.Done());
  EXPECT_EQ(title, "My album");
  EXPECT_EQ(captions, (std::vector<std::string>{"Pic 1", "Pic 2", "PLAIN"}));
}

TEST_F(ProgramWindows, AlbumOfAnOwnerThatWentFirst) {
  InstallAlbumHooks();
  auto *owner = new QWidget;
  void *album = ProgramAlbumHooks.create(owner, 50, "x", false);
  ProgramAlbumHooks.add(album, kPicture, "a");
  EXPECT_EQ(ProgramAlbumHooks.count(album), 1);
  delete owner;  // takes the album window with it
  EXPECT_EQ(ProgramAlbumHooks.count(album), 0);
  ProgramAlbumHooks.release(album);
}

// GRAPH with the real dispatcher: a chart kind it does not know shows the error dialog, and
// the run goes on with the next statement without error.
TEST_F(ProgramWindows, UnknownChartKindShowsTheErrorAndTheRunGoesOn) {
  ProgramChartHooks.run = RunChartFile;
  WriteFile("ODD.CHT", ";D:99,ODD.CFG\n1 2 3\n");
  std::string shownError;
  ModalAnswer a("TErrorMes", [&](QWidget *w) {
    shownError = GetText(w->findChild<QLabel *>(QStringLiteral("Label3")));
    w->findChild<QPushButton *>(QStringLiteral("OKBut"))->click();
  });
  const int keepW = StrLibScreenWidth, keepH = StrLibScreenHeight;
  StrLibScreenWidth = 1600;
  StrLibScreenHeight = 1200;
  EXPECT_EQ(Run("#ERROR 2\nDEFINE N,I,1041,,0\nGRAPH ODD.CHT\nMOV N,5"), 0);
  StrLibScreenWidth = keepW;
  StrLibScreenHeight = keepH;
  EXPECT_TRUE(a.Done());
  EXPECT_NE(shownError.find("ODD.CHT"), std::string::npos) << shownError;
  EXPECT_EQ(Sym("N"), "5");
  EXPECT_EQ(Sym("LASTERROR"), "0");
}

// A program reads the screen the window system reports and its own name and output format.
TEST_F(ProgramWindows, ProgramsReadTheScreenTheirNameAndTheirOutputFormat) {
  InstallProgramWindowHooks();
  fs::create_directories(dir_ / "My Progs");
  WriteFile("My Progs/SysVars.Prf",
            "#FORMAT 3\nDEFINE W,I,1041,,SCREENWIDTH\nDEFINE H,I,1041,,SCREENHEIGHT\n"
            "DEFINE R,I,1041,,SCREENRES\nDEFINE O,I,1041,,IDEOUTPUT\nDEFINE N,S,1041,,PROGRAMNAME\n");
  WorkArea *none = nullptr;
  uint8_t *buffer = nullptr;
  ASSERT_TRUE(RunProgramFile(none, buffer, "MY PROGS/SYSVARS.PRF", nullptr, nullptr, false, true, false, "", false,
                             false));
  const QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Sym("W"), std::to_string(screen->geometry().width()));
  EXPECT_EQ(Sym("H"), std::to_string(screen->geometry().height()));
  EXPECT_EQ(Sym("R"), std::to_string(qRound(screen->logicalDotsPerInchY())));
  EXPECT_EQ(Sym("O"), "3");
  EXPECT_EQ(Sym("N"), (fs::canonical(dir_) / "My Progs" / "SysVars.Prf").string());
  EXPECT_NE(Sym("W"), "0");
  ReleaseSymbols(nullptr, false, 1041);
}

// A chart window that hides the program's status window: it is shown again afterwards.
TEST_F(ProgramWindows, StatusWindowComesBackAfterTheChart) {
  InstallProgramWindowHooks();
  static bool hiddenMeanwhile = false;
  ProgramChartHooks.run = [](void *, const std::string &, bool) -> int32_t {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == "THProgram" && w->isVisible()) {
        w->hide();
        hiddenMeanwhile = true;
      }
    return 0;
  };
  const int keepW = StrLibScreenWidth, keepH = StrLibScreenHeight;
  StrLibScreenWidth = 1600;
  StrLibScreenHeight = 1200;
  const bool keepDebug = DebugAllowed;
  DebugAllowed = true;
  WriteFile("CHART.PRF", "#STATUS\nDEFINE V,I,1041,,0\nGRAPH PIE.CHT\nMOV V,1\n");
  bool visibleAfter = false;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  // The statement after GRAPH finds the status window shown again.
  static bool *seen = &visibleAfter;
  TraceStepHook = [](ProgramRun &run) {
    if (run.prog.Statement(run.index)->opcode == 10)  // MOV
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "THProgram") *seen = w->isVisible();
  };
  EXPECT_TRUE(RunProgramFile(area, buffer, "CHART.PRF", nullptr, nullptr, false, true, true, "", false, false));
  DebugAllowed = keepDebug;
  StrLibScreenWidth = keepW;
  StrLibScreenHeight = keepH;
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(visibleAfter);
}

}  // namespace
