// Map scripts, export names, registered background pictures and the autorun's steps.
#include "map/MapScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "map/MapAutorun.h"
#include "map/MapContext.h"
#include "map/MapExport.h"
#include "map/MapObjects.h"
#include "map/MapRedraw.h"
#include "map/map_testutil.h"
#include "support/hserr2.h"
#include "tests/common/vx_kill.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

class MapScript : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_EQ(CreateObjectArray(), 0);
    MapCtx.Format = 12;
    SetMapPaper(view_, 12);
    ASSERT_TRUE(SetWorldFrame(view_));
    host_.refresh = [this] { log_ += "refresh;"; };
    host_.reset = [this] {
      log_ += "reset;";
      SetWorldFrame(view_);
    };
    host_.paperChanged = [this] { log_ += "paper " + std::to_string(view_.PaperWidth) + "x" + std::to_string(view_.PaperHeight) + ";"; };
    host_.read = [this](const std::string &f) { log_ += "read " + f + ";"; };
    host_.write = [this](const std::string &f, int format) {
      log_ += "write " + MapExportTarget(f, format) + ";";
    };
  }
  void TearDown() override {
    FreeObjectArray();
    MapTest::TearDown();
  }
  void Run(const std::string &text) { RunMapScriptText(text, view_, host_); }
  MapView view_;
  MapScriptHost host_;
  std::string log_;
};

TEST_F(MapScript, LinesAsTheyChangeTheMap) {
  struct Case {
    const char *name;
    const char *script;
    const char *log;
    int64_t y1, y2, x1, x2;  // the frame after (-1: the world frame)
    int64_t raster;          // both grid steps after (-1: unchanged)
  } cases[] = {
      {"frame in lower case, no redraw", "frame 10,0,0,N,20,0,0,N,5,0,0,E,25,0,0,E", "", Lat(20), Lat(10), Lon(5),
       Lon(25), -1},
      {"frame shown by refresh", "FRAME 10,0,0,N,20,0,0,N,5,0,0,E,25,0,0,E\nREFRESH", "refresh;", Lat(20), Lat(10),
       Lon(5), Lon(25), -1},
      {"write as JPG", "WRITE A,JPG", "write A.JPG;", -1, 0, 0, 0, -1},
      {"write as metafile", "WRITE A", "write A.WMF;", -1, 0, 0, 0, -1},
      {"write as bitmap", "WRITE A.BMP,BMP", "write A.BMP;", -1, 0, 0, 0, -1},
      {"write keeps the name's case", "write maps/Lower,jpg", "write maps/Lower.JPG;", -1, 0, 0, 0, -1},
      {"read keeps the name's case", "read Points/Mixed.PTM", "read Points/Mixed.PTM;", -1, 0, 0, 0, -1},
      {"raster 0", "RASTER 0", "", -1, 0, 0, 0, -1},
      {"raster 200000", "RASTER 200000", "", -1, 0, 0, 0, -1},
      {"raster 7000", "raster 7000", "", -1, 0, 0, 0, 7000},
      {"comments, blanks and unknown lines", "; FRAME 1,0,0,N\n\nZOOM 5\nCLEANUP\nREFRESH now", "", -1, 0, 0, 0, -1},
      {"reset", "RESET", "reset;", -1, 0, 0, 0, -1},
      {"bad frame coordinate ends the script", "FRAME 10,0,0,N,20,0,0,X,5,0,0,E,25,0,0,E\nREFRESH", "", -1, 0, 0, 0,
       -1},
      {"frame missing a field ends the script", "FRAME 10,0,0,N,20,0,0,N,5,0,0,E\nREFRESH", "", -1, 0, 0, 0, -1},
      {"frame the world refuses: nothing set, the script goes on", "FRAME 10,0,0,N,10,0,0,N,5,0,0,E,25,0,0,E\nREFRESH",
       "refresh;", -1, 0, 0, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetWorldFrame(view_));
    const MapView world = view_;
    log_.clear();
    Run(c.script);
    EXPECT_EQ(log_, c.log);
    if (c.y1 < 0) {
      EXPECT_EQ(view_.X1, world.X1);
      EXPECT_EQ(view_.Y1, world.Y1);
      EXPECT_EQ(view_.X2, world.X2);
      EXPECT_EQ(view_.Y2, world.Y2);
    } else {
      EXPECT_EQ(view_.Y1, c.y1);
      EXPECT_EQ(view_.Y2, c.y2);
      EXPECT_EQ(view_.X1, c.x1);
      EXPECT_EQ(view_.X2, c.x2);
    }
    if (c.raster >= 0) {
      EXPECT_EQ(view_.LongGridStep, c.raster);
      EXPECT_EQ(view_.LatGridStep, c.raster);
    } else if (c.y1 < 0) {
      EXPECT_EQ(view_.LongGridStep, world.LongGridStep);
      EXPECT_EQ(view_.LatGridStep, world.LatGridStep);
    }
    EXPECT_EQ(MapCtx.Format, 12);
    ClearErrorStack();
  }
}

// A FRAME runs from its west edge eastward to its east edge, in the labels' longitudes, in
// either view. A frame across the seam of the view shown is drawn in the view that shows it
// whole; at the script's end the window's own view comes back, with the frame where that view
// shows it whole and the world otherwise.
TEST_F(MapScript, AFrameDrawsInTheViewThatShowsItAndTheViewComesBack) {
  struct Case {
    const char *name;
    bool pacific;  // the window's view
    const char *frame;
    bool drawnPacific;  // the view at REFRESH
    double west, east;  // the frame as read at REFRESH (degrees east)
    bool keptAfter;     // the frame stays after the script
    int32_t error;      // on the stack, shown at the end
  } cases[] = {
      {"Europe, normal view", false, "36,0,0,N,52,0,0,N,10,0,0,W,20,0,0,E", false, -10, 20, true, 0},
      {"Europe, Pacific view", true, "36,0,0,N,52,0,0,N,10,0,0,W,20,0,0,E", false, -10, 20, false, 0},
      {"across 180, normal view: 30 degrees", false, "10,0,0,S,10,0,0,N,160,0,0,E,170,0,0,W", true, 160, -170,
       false, 0},
      {"across 180, Pacific view", true, "10,0,0,S,10,0,0,N,160,0,0,E,170,0,0,W", true, 160, -170, true, 0},
      {"Australia, normal view", false, "40,0,0,S,10,0,0,S,100,0,0,E,140,0,0,E", false, 100, 140, true, 0},
      {"Australia, Pacific view", true, "40,0,0,S,10,0,0,S,100,0,0,E,140,0,0,E", true, 100, 140, true, 0},
      {"across both, normal view", false, "10,0,0,S,10,0,0,N,10,0,0,E,5,0,0,E", false, -180, 180, true, 60040401},
      {"across both, Pacific view", true, "10,0,0,S,10,0,0,N,10,0,0,E,5,0,0,E", true, 0, 0, true, 60040401},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MapCtx.Center = c.pacific;
    ASSERT_TRUE(SetWorldFrame(view_));
    Shown().clear();
    ShownIds().clear();
    bool drawnPacific = !c.drawnPacific;
    MapFrame drawn;
    host_.refresh = [&] {
      if (!log_.empty()) return;  // the redraw after the view came back
      log_ = "refresh;";
      drawnPacific = MapCtx.Center;
      drawn = FrameAsRead(view_);
    };
    log_.clear();
    Run(std::string("FRAME ") + c.frame + "\nREFRESH");
    EXPECT_EQ(drawnPacific, c.drawnPacific);
    auto same = [](int64_t a, int64_t b) { return (a - b) % kWorldWidth == 0; };
    EXPECT_TRUE(same(drawn.X1, Lon(c.west))) << drawn.X1;
    EXPECT_TRUE(same(drawn.X2, Lon(c.east))) << drawn.X2;
    EXPECT_EQ(MapCtx.Center, c.pacific) << "the window's view is back";
    const MapFrame after = FrameAsRead(view_);
    if (c.keptAfter) {
      EXPECT_EQ(after.X1, drawn.X1);
      EXPECT_EQ(after.Y1, drawn.Y1);
    } else {
      EXPECT_EQ(view_.X1, 0);
      EXPECT_EQ(view_.X2, kWorldWidth);
    }
    if (c.error == 0) {
      EXPECT_TRUE(ShownIds().empty());
    } else {
      ASSERT_EQ(ShownIds().size(), 1u);
      EXPECT_EQ(ShownIds()[0].front(), c.error);
    }
  }
  MapCtx.Center = false;
}

// A FRAME the check refuses (beyond 80 degrees, or north and south on one parallel) changes
// nothing: the next REFRESH draws the frame and the view of before, also where the refused
// frame lay across the seam of the view shown.
TEST_F(MapScript, ARefusedFrameLeavesViewAndFrameAsTheyWere) {
  struct Case {
    const char *name;
    bool pacific;
    const char *frame;
  } cases[] = {
      {"beyond 80 N across 180, normal view", false, "60,0,0,N,85,0,0,N,160,0,0,E,170,0,0,W"},
      {"one parallel across 180, normal view", false, "10,0,0,N,10,0,0,N,160,0,0,E,170,0,0,W"},
      {"beyond 80 S across 0, Pacific view", true, "85,0,0,S,60,0,0,S,10,0,0,W,20,0,0,E"},
      {"one parallel across 0, Pacific view", true, "10,0,0,S,10,0,0,S,10,0,0,W,20,0,0,E"},
      {"beyond 80 N, neither seam", false, "60,0,0,N,85,0,0,N,100,0,0,E,140,0,0,E"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MapCtx.Center = c.pacific;
    // Australia: one picture in either view.
    MapFrame before{Lon(100), Lat(-10), Lon(140), Lat(-40)};
    ASSERT_EQ(LongitudesToView(before), FrameFit::Here);
    ASSERT_EQ(SetMapFrame(view_, before, false, true, false), 0);
    const MapFrame read = FrameAsRead(view_);
    bool drawnPacific = !c.pacific;
    MapFrame drawn;
    host_.refresh = [&] {
      drawnPacific = MapCtx.Center;
      drawn = FrameAsRead(view_);
    };
    Run(std::string("FRAME ") + c.frame + "\nREFRESH");
    EXPECT_EQ(drawnPacific, c.pacific);
    EXPECT_EQ(drawn.X1, read.X1);
    EXPECT_EQ(drawn.X2, read.X2);
    EXPECT_EQ(drawn.Y1, read.Y1);
    EXPECT_EQ(drawn.Y2, read.Y2);
    EXPECT_EQ(MapCtx.Center, c.pacific);
    EXPECT_EQ(FrameAsRead(view_).X1, read.X1);
    ShownIds().clear();
    Shown().clear();
  }
  MapCtx.Center = false;
}

TEST_F(MapScript, FormatHoldsForTheScriptAndTheOldPaperReturns) {
  int64_t during = 0;
  host_.refresh = [&] { during = view_.PaperWidth * 100000 + view_.PaperHeight; };
  Run("FORMAT 300,200\nREFRESH");
  EXPECT_EQ(during, 3000 * 100000 + 2000);
  EXPECT_EQ(log_, "paper 3000x2000;reset;paper 2000x2000;reset;");
  EXPECT_EQ(MapCtx.Format, 12);
  EXPECT_EQ(view_.PaperWidth, 2000);
  EXPECT_DOUBLE_EQ(view_.Aspect, 1.0);
  EXPECT_DOUBLE_EQ(MapPapers[13].width, 300);  // the row keeps the script's paper
  EXPECT_DOUBLE_EQ(MapPapers[13].height, 200);
}

TEST_F(MapScript, FormatReadsFiveDigitsAndRefusesUnusablePapers) {
  struct Case {
    const char *line;
    double w, h;  // row 13 after; 0: the line was refused
  } cases[] = {
      {"FORMAT 200,123456", 200, 12345},
      {"format 150,90", 150, 90},
      {"FORMAT 0,200", 0, 0},
      {"FORMAT 200,0", 0, 0},
      {"FORMAT 300", 0, 0},
      {"FORMAT -5,100", 0, 0},
      {"FORMAT A,100", 0, 0},
      {"FORMAT 100000,100", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SetUserPaper(100, 100);
    log_.clear();
    int64_t w = 0, h = 0;
    host_.refresh = [&] {
      log_ += "refresh;";
      w = view_.PaperWidth, h = view_.PaperHeight;
    };
    Run(std::string(c.line) + "\nREFRESH");
    if (c.w == 0) {
      EXPECT_EQ(log_, "refresh;");
      EXPECT_EQ(w, 2000);
      EXPECT_DOUBLE_EQ(MapPapers[13].width, 100);
    } else {
      EXPECT_DOUBLE_EQ(MapPapers[13].width, c.w);
      EXPECT_DOUBLE_EQ(MapPapers[13].height, c.h);
      EXPECT_EQ(w, static_cast<int64_t>(c.w * 10));
      EXPECT_EQ(h, static_cast<int64_t>(c.h * 10));
    }
    EXPECT_EQ(MapCtx.Format, 12);
  }
}

TEST_F(MapScript, CleanAndReadThroughTheLoader) {
  const std::string points = dir_.Path("Points.PTM");
  WriteAll(points, "1,,empty,Berlin,52,31,0,N,13,24,0,E\r\n");
  host_.read = nullptr;  // the loader itself
  Run("READ " + points);
  EXPECT_EQ(MapObjects.Count, 1);
  EXPECT_EQ(MapCtx.LoadedFileCount, 1);
  EXPECT_TRUE(Shown().empty());
  MapCtx.FileModified[1] = true;
  Run("CLEAN");
  EXPECT_EQ(MapObjects.Count, 0);
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  EXPECT_TRUE(MapCtx.LoadedFiles[1].empty());
  EXPECT_FALSE(MapCtx.FileModified[1]);
  Run("read " + dir_.Path("missing.ptm"));  // the loader shows its error
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(MapScript, ScriptFile) {
  const std::string script = dir_.Path("tour.msf");
  WriteAll(script, "; a tour\r\nFRAME 10,0,0,N,20,0,0,N,5,0,0,E,25,0,0,E\r\nREFRESH\r\nWRITE out/Tour,JPG\r\n");
  EXPECT_TRUE(RunMapScript(script, view_, host_));
  EXPECT_EQ(log_, "refresh;write " + dir_.Path("out/Tour.JPG") + ";");  // beside the script
  EXPECT_EQ(MapCtx.LastExportDir, dir_.Path("out/"));
  log_.clear();
  EXPECT_FALSE(RunMapScript(dir_.Path("none.msf"), view_, host_));
  EXPECT_EQ(log_, "");
}

// A script whose read fails part-way is not run: its first part alone would draw and write a
// map the whole script does not make. Run, it ran every line.
TEST_F(MapScript, AScriptReadOnlyInPartIsNotRun) {
  const std::string script = dir_.Path("long.msf");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "; a comment line long enough for a script of several reads " + std::to_string(i) + "\r\n";
  text += "REFRESH\r\nWRITE out/Tour,JPG\r\n";
  WriteAll(script, text);
  const std::string whole = "refresh;write " + dir_.Path("out/Tour.JPG") + ";";
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] { log_.clear(); }, [&] { return RunMapScript(script, view_, host_) ? 0 : 1; },
        [&](int point, int32_t r) {
          if (r != 0) {
            ++told;
            EXPECT_EQ(log_, "") << point;
          } else {
            EXPECT_EQ(log_, whole) << point;
          }
        },
        err, 200);
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 2);
  }
}

TEST(MapScriptFields, ReadDmsFields) {
  EXPECT_EQ(ReadDmsFields("10,0,0,N,20,30,15,E", 1), Lat(10));
  EXPECT_EQ(ReadDmsFields("10,0,0,N,20,30,15,E", 5), 648000 + 20 * 3600 + 30 * 60 + 15);
  EXPECT_EQ(ReadDmsFields("10,0,0,N", 5), -1);
  EXPECT_EQ(ReadDmsFields("10,x,0,N", 1), -1);
  EXPECT_EQ(ReadDmsFields("10,0,0,Q", 1), -1);
  EXPECT_EQ(ReadDmsFields("95,0,0,N", 1), -1);
  ClearErrorStack();
}

TEST_F(MapScript, ExportNames) {
  struct Case {
    const char *name;
    int format;
    const char *target, *dir;
  } cases[] = {
      {"maps/A", kExportWmf, "maps/A.WMF", "maps/"},
      {"maps/A.wmf", kExportJpg, "maps/A.JPG", "maps/"},
      {"B.x.bmp", kExportBmp, "B.x.BMP", ""},
      {"/tmp/c", kExportPtm, "/tmp/c.PTM", "/tmp/"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MapExportTarget(c.name, c.format), c.target);
    EXPECT_EQ(MapCtx.LastExportDir, c.dir);
  }
  EXPECT_STREQ(MapExportExt(0), "");
  EXPECT_STREQ(MapExportExt(4), "PTM");
}

TEST_F(MapScript, RegisteredBitmapDescriptionLoadsBackWithTheSameCorners) {
  fs::create_directories(dir_.Path("pics"));
  const std::string picture = dir_.Path("pics") + "/Alpen.JPG";
  // Corners given the wrong way round are put in order.
  const MapFrame frame{Lon(16), Lat(45), Lon(5), Lat(48)};
  ASSERT_EQ(RegisterBackgroundBitmap(frame, picture, "Alpen \xFC" "ber M\xFCnchen"), 0);
  const std::string bgm = dir_.Path("pics") + "/Alpen.BGM";
  ASSERT_TRUE(fs::exists(bgm)) << "written beside the picture";
  EXPECT_FALSE(fs::exists(ProgramDir + "/Alpen.BGM"));
  const std::string text = ReadAll(bgm);
  const std::string corners = std::to_string(Lon(5)) + "\t" + std::to_string(Lat(48)) + "\t" +
                              std::to_string(Lon(16)) + "\t" + std::to_string(Lat(45));
  // u umlaut is 0x81 in code page 437.
  EXPECT_EQ(text, ";C: Alpen \x81" "ber M\x81nchen\r\n" + picture + "\r\n" + corners + "\r\n");
  ASSERT_EQ(MapCtx.BitmapCount, 1);
  const BackgroundBitmap first = MapCtx.Backgrounds[1];
  EXPECT_EQ(first.FileName, picture);
  ASSERT_TRUE(LoadPointFile(bgm, nullptr, false));
  ASSERT_EQ(MapCtx.BitmapCount, 2);
  const BackgroundBitmap &again = MapCtx.Backgrounds[2];
  EXPECT_EQ(again.X1, Lon(5));
  EXPECT_EQ(again.Y1, Lat(48));
  EXPECT_EQ(again.X2, Lon(16));
  EXPECT_EQ(again.Y2, Lat(45));
  EXPECT_EQ(again.X1, first.X1);
  EXPECT_EQ(again.Y2, first.Y2);
  EXPECT_EQ(again.FileName, picture);
}

TEST_F(MapScript, SeventeenthRegistrationWritesTheDescriptionAndWarns) {
  MapCtx.BitmapCount = kBackgroundMax;
  const std::string picture = dir_.Path("Late.BMP");
  EXPECT_EQ(RegisterBackgroundBitmap(MapFrame{Lon(0), Lat(10), Lon(10), Lat(0)}, picture, "late"),
            kRegisterTableFull);
  EXPECT_TRUE(fs::exists(dir_.Path("Late.BGM")));
  EXPECT_EQ(MapCtx.BitmapCount, kBackgroundMax);
  EXPECT_EQ(StackIds(), std::vector<int32_t>{kRegisterTableFull});
}

TEST_F(MapScript, RegistrationIntoAMissingFolderReportsTheFile) {
  const std::string picture = dir_.Path("gone") + "/X.BMP";
  EXPECT_NE(RegisterBackgroundBitmap(MapFrame{Lon(0), Lat(10), Lon(10), Lat(0)}, picture, "x"), 0);
  EXPECT_EQ(StackPassedOn().front(), kRegisterCreateFailed);
  EXPECT_EQ(MapCtx.BitmapCount, 1) << "added even when the description could not be written";
}

// A description registered again over an old one, on a disk that fills up or fails at any
// change: told, the old description byte for byte, or the new one whole; nothing left beside it.
TEST_F(MapScript, ADescriptionNotWrittenWholeLeavesTheOldOne) {
  const std::string pics = dir_.Path("pics");
  fs::create_directories(pics);
  const std::string picture = pics + "/Alpen.JPG";
  const std::string bgm = pics + "/Alpen.BGM";
  const std::string old = ";C: old\r\n" + picture + "\r\n1\t2\t3\t4\r\n";
  const MapFrame frame{Lon(5), Lat(48), Lon(16), Lat(45)};
  const std::string corners = std::to_string(Lon(5)) + "\t" + std::to_string(Lat(48)) + "\t" +
                              std::to_string(Lon(16)) + "\t" + std::to_string(Lat(45));
  for (const int err : {ENOSPC, EIO}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachFileChange(
        [&] {
          std::ofstream(bgm, std::ios::binary) << old;
          MapCtx.BitmapCount = 0;
          ClearErrorStack();
        },
        [&] { return RegisterBackgroundBitmap(frame, picture, "new"); },
        [&](int point, int32_t r) {
          SCOPED_TRACE(point);
          if (r == 0) {
            EXPECT_EQ(ReadAll(bgm), ";C: new\r\n" + picture + "\r\n" + corners + "\r\n");
          } else {
            ++told;
            EXPECT_EQ(ReadAll(bgm), old);
            const int32_t place = StackPassedOn().front();
            EXPECT_TRUE(place == kRegisterCreateFailed || place == kRegisterWriteFailed) << place;
          }
          EXPECT_EQ(std::distance(fs::directory_iterator(pics), fs::directory_iterator()), 1);
        },
        err, 100);
    EXPECT_GT(points, 1);
    EXPECT_GT(told, 0);
  }
}

TEST_F(MapScript, AutorunRoundsOfSevenFrames) {
  MapAutorun run;
  run.Start(1234);
  EXPECT_TRUE(run.Active());
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(run.Next(view_), MapAutorun::Step::World);
    EXPECT_EQ(view_.X1, 0);
    const int64_t x = run.CentreX(), y = run.CentreY();
    EXPECT_GE(y, 144000);
    EXPECT_LT(y, 576000);
    EXPECT_GE(x, 180000);
    EXPECT_LE(x, 1080000);
    int64_t previous = 288000 * 2;
    for (int frame = 0; frame < 7; ++frame) {
      SCOPED_TRACE(frame);
      ASSERT_EQ(run.Next(view_), MapAutorun::Step::Frame);
      // Snapping, the aspect and the world's edges change the frame, never leave out the centre.
      EXPECT_LE(view_.Y1, y);
      EXPECT_GE(view_.Y2, y);
      EXPECT_LE(view_.X1, x);
      EXPECT_GE(view_.X2, x);
      EXPECT_LT(view_.DY, previous);
      previous = view_.DY;
    }
    EXPECT_LT(previous, 3 * 2250);  // the last frame about 1.25 degrees high
  }
  run.Stop();
  EXPECT_FALSE(run.Active());
}

TEST(MapAutorunCentre, PickedInsideTheLimits) {
  struct Case {
    uint32_t ry, rx;
    int64_t x, y;
  } cases[] = {
      {0, 0, 180000, 144000},
      {575999, 1295999, 1079999, 575999},
      {143999, 36000 + 144000 - 1, 180000 + 3600 - 1, 143999 + 3600},
  };
  for (const Case &c : cases) {
    int64_t x = 0, y = 0;
    MapAutorun::PickCentre(c.ry, c.rx, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

}  // namespace

namespace {

// The script and the point file that ship as samples: the script frames western and
// central Europe, the loader reads all four localities, and the map is written as JPG.
TEST_F(MapScript, TheShippedSampleScriptRuns) {
  const fs::path samples = fs::path(VX_SOURCE_DIR) / "data" / "samples";
  for (const char *f : {"SITES.MSF", "SITES.PTM"}) fs::copy_file(samples / f, fs::path(dir_.Path(f)));
  fs::current_path(dir_.Path());
  host_.read = [this](const std::string &f) {
    log_ += "read " + f + ";";
    EXPECT_TRUE(LoadPointFile(f, nullptr, true));
  };
  EXPECT_TRUE(RunMapScript(dir_.Path("SITES.MSF"), view_, host_));
  EXPECT_EQ(log_, "read " + dir_.Path("SITES.PTM") + ";refresh;write " + dir_.Path("SITESMAP.JPG") + ";");
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  ASSERT_EQ(MapObjects.Count, 4);
  EXPECT_EQ(GetMapObject(1).TypeNo, 129);
  EXPECT_EQ(GetMapObject(4).TypeNo, 128);
  EXPECT_EQ(view_.Y1, Lat(52));
  EXPECT_EQ(view_.Y2, Lat(36));
  EXPECT_EQ(view_.LatGridStep, 18000);
}

}  // namespace

namespace {

// A relative name in a script is the script's neighbour: read from beside the script when it is
// there, else from the working folder; written beside the script. Whole paths stay as they are.
TEST_F(MapScript, RelativeNamesBesideTheScriptElseTheWorkingFolder) {
  const std::string scripts = dir_.Path("scripts") + "/", work = dir_.Path("work") + "/";
  fs::create_directories(scripts);
  fs::create_directories(work);
  WriteAll(scripts + "BOTH.PTM", "");
  WriteAll(work + "BOTH.PTM", "");
  WriteAll(scripts + "Beside.ptm", "");
  WriteAll(work + "WORK.PTM", "");
  fs::current_path(work);
  struct Case {
    const char *line, *log;
  } cases[] = {
      {"READ Beside.ptm", "read {s}Beside.ptm;"},
      {"READ BOTH.PTM", "read {s}BOTH.PTM;"},
      {"READ WORK.PTM", "read {w}WORK.PTM;"},
      {"READ NONE.PTM", "read {w}NONE.PTM;"},
      {"READ {w}BOTH.PTM", "read {w}BOTH.PTM;"},
      {"WRITE Map,JPG", "write {s}Map.JPG;"},
      {"WRITE sub/Map,BMP", "write {s}sub/Map.BMP;"},
      {"WRITE {w}Map", "write {w}Map.WMF;"},
  };
  auto fill = [&](std::string t) {
    for (const auto &[key, value] : {std::pair<std::string, std::string>{"{s}", scripts}, {"{w}", work}})
      for (size_t at; (at = t.find(key)) != std::string::npos;) t.replace(at, key.size(), value);
    return t;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    log_.clear();
    WriteAll(scripts + "RUN.MSF", fill(c.line) + "\r\n");
    ASSERT_TRUE(RunMapScript(scripts + "RUN.MSF", view_, host_));
    EXPECT_EQ(log_, fill(c.log));
  }
}

// A script's errors are shown when it ends: a frame the map refuses is told then, and the next
// box (a point file that fails to load) names only its own cause. A READ that fails ends the
// script with the box that names the file: no map is written without its points.
TEST_F(MapScript, ErrorsShownAtTheEndAndAFailedReadEndsTheScript) {
  Run("FRAME 85,0,0,N,60,0,0,N,10,0,0,W,20,0,0,E\nREFRESH");
  EXPECT_EQ(log_, "refresh;");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_FALSE(ErrorPending());
  const int32_t frameError = ShownIds()[0].front();
  EXPECT_FALSE(LoadPointFile(dir_.Path("missing.ptm"), nullptr, true));
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(std::count(ShownIds()[1].begin(), ShownIds()[1].end(), frameError), 0);

  host_.read = nullptr;  // the loader itself
  log_.clear();
  const std::string script = dir_.Path("NOPOINTS.MSF");
  WriteAll(script, "READ NOPOINTS.PTM\r\nREFRESH\r\nWRITE NOPOINTS,JPG\r\n");
  ASSERT_TRUE(RunMapScript(script, view_, host_));
  EXPECT_EQ(log_, "");
  ASSERT_EQ(Shown().size(), 3u);
  EXPECT_NE(Shown()[2].find("NOPOINTS.PTM"), std::string::npos) << Shown()[2];
  EXPECT_FALSE(ErrorPending());
}

// A line of a point file written in UTF-8 is quoted in the screen's code page.
TEST_F(MapScript, ALineInUtf8IsQuotedAsWritten) {
  const std::string points = dir_.Path("UMLAUT.PTM");
  WriteAll(points, "101,\"H\xC3\xB6hlenstein\",x\r\n");
  host_.read = nullptr;
  Run("READ " + points);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("H\xF6hlenstein"), std::string::npos) << Shown()[0];
  EXPECT_EQ(Shown()[0].find("\xC3"), std::string::npos) << Shown()[0];
}

}  // namespace
