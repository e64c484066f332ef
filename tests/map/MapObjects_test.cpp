/*
 * Checks how LoadPointFile turns text files into map objects or background pictures, and what it
 * reports when it refuses input. The tests write a small file, load it and read the outcome from
 * shared state: the object array, MapCtx and the logs Shown, ShownIds and ShownPassedOn. Object
 * files, gazetteers and background lists have their own bookkeeping and limits. State and logs add
 * up over the loads of a test, so a check on a count or on a first entry needs a reset or a clear
 * before it. The last tests cover the packed record and compare positions with Python's.
 */
#include "map/MapObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "map/MapContext.h"
#include "map/map_testutil.h"
#include "support/HSmes3.h"
#include "support/HSstr1_test_run.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

// File hands the text on unchanged and returns the full path that the loader takes, so a test
// spells out its own line ends and picks the extension that it wants to try.
class PointFiles : public MapObjectsTest {
 protected:
  std::string File(const std::string &name, const std::string &text) {
    const std::string p = dir_.Path(name);
    WriteAll(p, text);
    return p;
  }
  int32_t Count() { return ListCount(MapObjects); }
};

// Builds one gazetteer line in which the index into f is the column number counted from 1, so slot
// 0 stays unused. The columns that are not set remain empty but keep their tabs, since the fields
// are found by position.
std::string Gaz(const std::string &lat, const std::string &lon, const std::string &cls, const std::string &designation,
                const std::string &place, const std::string &full) {
  std::string f[26];
  f[6] = lat, f[7] = lon, f[10] = cls, f[11] = designation, f[12] = place, f[24] = full;
  std::string line;
  // 25 columns need 24 tabs: the full name in column 24 is followed by a tab and an empty last
  // column.
  for (int i = 1; i <= 25; ++i) line += f[i] + (i < 25 ? "\t" : "");
  return line + "\r\n";
}

// DMS_LAT and DMS_LONG are the sixth and seventh names, which matches the slots f[6] and f[7] that
// Gaz fills.
constexpr char kGazHeader[] = "RC\tUFI\tUNI\tLAT\tLONG\tDMS_LAT\tDMS_LONG\r\n";

TEST_F(PointFiles, LineCases) {
  struct Case {
    const char *name;
    std::string line;
    // With a null check and passedOn 0, as for the types 0 and 513, the line is refused too, and
    // the report expected is the single id 60072901.
    int32_t passedOn;  // 0: the line loads
    std::function<void(const MapObject &)> check;
  };
  const Case cases[] = {
      {"12 fields", "5,,empty,Locality A,48,12,30,N,16,22,0,E", 0, [](const MapObject &o) {
         EXPECT_EQ(o.TypeNo, 5);
         EXPECT_EQ(o.Id, -1);
         EXPECT_EQ(o.Ref1, -1);
         EXPECT_EQ(o.Ref2, -1);
         EXPECT_EQ(o.Name, "Locality A");
         // Y counts arc-seconds southward from the north pole and X eastward from 180 W. 48
         // degrees 12' 30" N is 173550, so Y is 324000 - 173550 = 150450; 16 degrees 22' E is
         // 58920, so X is 648000 + 58920 = 706920.
         EXPECT_DOUBLE_EQ(o.Y, 324000 - (48 * 3600 + 12 * 60 + 30));
         EXPECT_DOUBLE_EQ(o.X, 648000 + 16 * 3600 + 22 * 60);
         EXPECT_EQ(o.Value13, 0);
         EXPECT_EQ(o.Centred, 0);
         EXPECT_EQ(o.Value15, 0);
       }},
      {"11 fields", "5,,empty,A,48,12,30,N,16,22,0", 60071300, nullptr},
      {"references", "5,1A,3#FF0000#,A,1,0,0,S,1,0,0,W,1,1,250", 0, [](const MapObject &o) {
         // The second field is hexadecimal: 1A gives Id 26. The third holds Ref1 and, between the
         // # signs, Ref2 in hexadecimal: FF0000 is 16711680.
         EXPECT_EQ(o.Ref1, 3);
         EXPECT_EQ(o.Ref2, 16711680);
         EXPECT_EQ(o.Id, 26);
         EXPECT_EQ(o.Value13, 1);
         EXPECT_EQ(o.Centred, 1);
         EXPECT_EQ(o.Value15, 250);
       }},
      {"empty references", "5,-1,,A,1,0,0,S,1,0,0,W,0,2,x", 0, [](const MapObject &o) {
         EXPECT_EQ(o.Ref1, -1);
         EXPECT_EQ(o.Ref2, -1);
         EXPECT_EQ(o.Id, -1);
         // Field 14 counts as centred for 1 but not for 2, and an unreadable field 15 gives 0. An
         // unreadable field 13 is stricter and fails the line, as a later row shows.
         EXPECT_EQ(o.Centred, 0);
         EXPECT_EQ(o.Value15, 0);
       }},
      {"ref2 -1", "5,#ff,7#-1#,A,1,0,0,S,1,0,0,W", 0, [](const MapObject &o) {
         // -1 between the # signs is read as the mark for no second reference, while the id takes
         // a leading # and lower-case digits.
         EXPECT_EQ(o.Ref1, 7);
         EXPECT_EQ(o.Ref2, -1);
         EXPECT_EQ(o.Id, 255);
       }},
      {"id past F", "5,1G,empty,A,1,0,0,S,1,0,0,W", 0, [](const MapObject &o) { EXPECT_EQ(o.Id, -1); }},
      {"long name cut", "5,,empty," + std::string(70, 'n') + ",1,0,0,S,1,0,0,W", 0,
       [](const MapObject &o) { EXPECT_EQ(o.Name, std::string(63, 'n')); }},
      {"type 0", "0,,empty,A,1,0,0,S,1,0,0,W", 0, nullptr},
      {"type 513", "513,,empty,A,1,0,0,S,1,0,0,W", 0, nullptr},
      {"type not a number", "x,,empty,A,1,0,0,S,1,0,0,W", 60070300, nullptr},
      {"latitude past the pole", "5,,empty,A,91,0,0,N,1,0,0,W", 60071400, nullptr},
      {"lower-case hemisphere", "5,,empty,A,1,0,0,S,1,0,0,e", 60071500, nullptr},
      {"field 13 unreadable", "5,,empty,A,1,0,0,S,1,0,0,W,x", 60072300, nullptr},
      {"fraction", "5,,empty,A,48,30,30.75,N,0,0,0.5,W", 0, [](const MapObject &o) {
         // 48 degrees 30' 30.75" is 174630.75, and 324000 - 174630.75 = 149369.25. Half a second
         // west of Greenwich takes 0.5 from 648000.
         EXPECT_DOUBLE_EQ(o.Y, 149369.25);
         EXPECT_DOUBLE_EQ(o.X, 647999.5);
       }},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The file list, the objects and the logs start afresh for each row, because the checks below
    // expect one listed file, one object at most and the row's own report as the first entry.
    ResetMapContext();
    ASSERT_EQ(CreateObjectArray(), 0);
    ShownPassedOn().clear();
    ShownIds().clear();
    const std::string name = File("case" + std::to_string(++n) + ".PTM", "; header\r\n" + c.line + "\r\n");
    const bool ok = LoadPointFile(name, nullptr, true);
    EXPECT_EQ(MapCtx.LoadedFileCount, 1);  // the file is listed even when a line fails
    if (c.check) {
      EXPECT_TRUE(ok);
      ASSERT_EQ(Count(), 1);
      const MapObject o = GetMapObject(1);
      EXPECT_EQ(o.FileIndex, 1);
      c.check(o);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(Count(), 0);
      ASSERT_EQ(ShownIds().size(), 1u);
      if (c.passedOn) {
        // The last id passed on tells which field or rule stopped the line, so the rows compare
        // that one and not the whole chain.
        EXPECT_EQ(ShownPassedOn()[0].back(), c.passedOn);
      } else {
        EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{60072901});
      }
      // The oldest entry is shown: the field reader's, with the error text of the line.
      if (c.passedOn != 60071400 && c.passedOn != 60071500) {
        EXPECT_EQ(Shown().back().substr(0, 8), "Line 2: ");
      }
    }
    // The loader reports its errors itself and leaves none pending for its caller, after a failure
    // as well as after a success.
    EXPECT_FALSE(ErrorPending());
  }
}

// The third line cannot be read. The two objects before it stay, and the good line after it is not
// reached, so the count is 2 and not 3.
TEST_F(PointFiles, ErrorsEndTheReadingAndKeepEarlierObjects) {
  const std::string name = File("a.ptm", "1,,empty,A,1,0,0,N,1,0,0,E\r\n2,,empty,B,1,0,0,N,1,0,0,E\r\nbad\r\n3,,empty,C,1,0,0,N,1,0,0,E\r\n");
  EXPECT_FALSE(LoadPointFile(name, nullptr, false));
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(MapCtx.LoadedFiles[1], name);  // its own name, not upper-cased
}

// A file of comments alone still takes a place in the list. Loading a listed file again succeeds
// but adds neither an object nor a second entry.
TEST_F(PointFiles, FilesLoadedOnceAndCounted) {
  const std::string comments = File("Only.ptm", "; nothing\r\n;\r\n");
  EXPECT_TRUE(LoadPointFile(comments, nullptr, true));
  EXPECT_EQ(MapCtx.LoadedFileCount, 1);
  EXPECT_EQ(Count(), 0);
  const std::string one = File("One.PTM", "1,,empty,A,1,0,0,N,1,0,0,E\r\n");
  EXPECT_TRUE(LoadPointFile(one, nullptr, true));
  std::string upper = one;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(LoadPointFile(one, nullptr, true));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(MapCtx.LoadedFileCount, 2);
  // Two files are listed already, so numbers 3 to 64 fill the list exactly. An empty file is
  // accepted here because of its extension; the empty .txt in the next test is refused.
  for (int i = 3; i <= 64; ++i) ASSERT_TRUE(LoadPointFile(File("f" + std::to_string(i) + ".PTM", ""), nullptr, true));
  EXPECT_EQ(MapCtx.LoadedFileCount, 64);
  // The 65th is refused with a notice, shown when warnings are on.
  EXPECT_FALSE(LoadPointFile(File("f65.PTM", ""), nullptr, true));
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(ErrorPending());
  // The refusal itself does not depend on this switch, which decides whether the notice is seen.
  ShowWarningErrors = 1;
  EXPECT_FALSE(LoadPointFile(File("f66.PTM", ""), nullptr, false));
  ASSERT_EQ(ShownIds().size(), 1u);
  EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{60073101});
  EXPECT_EQ(MapCtx.LoadedFileCount, 64);
}

TEST_F(PointFiles, NeitherKind) {
  EXPECT_FALSE(LoadPointFile(File("x.txt", "hello\r\n"), nullptr, true));
  ASSERT_EQ(ShownIds().size(), 1u);
  EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{60070201});
  // The text says what the loader looks for and quotes the line it found instead.
  EXPECT_EQ(Shown()[0], MsgText(1865) + " \"hello\" (x.txt)");
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  Shown().clear();
  ShownIds().clear();
  // The quoted line is cut to 40 characters and followed by three dots, so a long first line
  // cannot swell the message.
  EXPECT_FALSE(LoadPointFile(File("long.txt", std::string(70, 'a') + "\r\n"), nullptr, true));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], MsgText(1865) + " \"" + std::string(40, 'a') + "...\" (long.txt)");
  Shown().clear();
  EXPECT_FALSE(LoadPointFile(File("empty.txt", ""), nullptr, true));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], MsgText(1865) + " \"\" (empty.txt)");
  // Cleared so that entry 0 belongs to the missing file, whose id differs from that of a file of
  // an unknown kind.
  ShownPassedOn().clear();
  EXPECT_FALSE(LoadPointFile(dir_.Path("missing.PTM"), nullptr, true));
  EXPECT_EQ(ShownPassedOn()[0], std::vector<int32_t>{60070100});
}

// Three of the six lines give objects. The unreadable latitude, the class Q and the place value
// 300 are passed over without failing the file, unlike a bad line in an object file.
TEST_F(PointFiles, Gazetteer) {
  const std::string text = std::string(kGazHeader) + Gaz("481230", "-0162200", "P", "PPLA", "3", "Wien") +
                           Gaz("-100000", "1000000", "H", "LK", "", "") + Gaz("x", "1", "P", "PPL", "1", "Bad") +
                           Gaz("1", "1", "Q", "X", "", "Unknown") + Gaz("1", "1", "P", "PPL", "300", "Too big") +
                           Gaz("0", "0", "S", "BLDG", "", "Hut");
  const std::string name = File("places.txt", text);
  ShowWarningErrors = 1;
  EXPECT_TRUE(LoadPointFile(name, nullptr, true));
  ASSERT_EQ(Shown().size(), 1u);  // the notice, shown at once
  EXPECT_EQ(Shown()[0], name + " / 3 lines");
  ASSERT_EQ(Count(), 3);
  MapObject o = GetMapObject(1);
  // Class P with place 3 gives type 223, and the designation goes in brackets behind the full
  // name. The next object has no full name and takes the designation alone.
  EXPECT_EQ(o.TypeNo, 223);
  EXPECT_EQ(o.Name, "Wien [PPLA]");
  EXPECT_DOUBLE_EQ(o.Y, 324000 - (48 * 3600 + 12 * 60 + 30));
  // The last four digits are minutes and seconds and the sign gives the hemisphere: -0162200 is 16
  // degrees 22' W, so X is 648000 - 58920 = 589080.
  EXPECT_DOUBLE_EQ(o.X, 648000 - (16 * 3600 + 22 * 60));
  EXPECT_EQ(o.FileIndex, -1);
  EXPECT_EQ(o.Id, 0);
  o = GetMapObject(2);
  EXPECT_EQ(o.TypeNo, 231);
  EXPECT_EQ(o.Name, "LK");
  EXPECT_DOUBLE_EQ(o.Y, 324000 + 10 * 3600);
  EXPECT_DOUBLE_EQ(o.X, 648000 + 100 * 3600);
  EXPECT_EQ(GetMapObject(3).TypeNo, 233);
  // Gazetteers are not entered in the list of loaded files, so nothing stops a second load and the
  // three objects become six.
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  // Loaded again: added again.
  ShowWarningErrors = 0;
  EXPECT_TRUE(LoadPointFile(name, nullptr, true));
  EXPECT_EQ(Count(), 6);
}

// One line more than the array holds. The load fails, but the 10240 objects stored before that
// remain; names count from P0, so the last one is P10239.
TEST_F(PointFiles, ObjectArrayFull) {
  std::string text;
  for (int i = 0; i < 10241; ++i) text += "1,,empty,P" + std::to_string(i) + ",1,0,0,N,1,0,0,E\r\n";
  EXPECT_FALSE(LoadPointFile(File("big.PTM", text), nullptr, true));
  EXPECT_EQ(Count(), 10240);
  ASSERT_EQ(ShownIds().size(), 1u);
  EXPECT_EQ(ShownIds()[0], std::vector<int32_t>{60071601});
  EXPECT_EQ(GetMapObject(10240).Name, "P10239");
}

// A background file has a comment line, the picture's path and four tab-separated coordinates. It
// fills MapCtx.Backgrounds from index 1 and leaves the list of loaded files alone.
TEST_F(PointFiles, Backgrounds) {
  const std::string good = File("pic.bgm", ";C:\\old\r\nC:\\PICS\\WORLD.JPG\r\n0\t36000\t1296000\t612000\r\n");
  EXPECT_TRUE(LoadPointFile(good, nullptr, true));
  ASSERT_EQ(MapCtx.BitmapCount, 1);
  EXPECT_EQ(MapCtx.Backgrounds[1].FileName, "C:\\PICS\\WORLD.JPG");
  EXPECT_EQ(MapCtx.Backgrounds[1].Y2, 612000);
  EXPECT_EQ(MapCtx.LoadedFileCount, 0);
  // The third coordinate is unreadable. The report quotes the whole line, and no half-filled entry
  // is counted.
  EXPECT_FALSE(LoadPointFile(File("bad.BGM", ";\r\nX.JPG\r\n0\t1\tx\t3\r\n"), nullptr, true));
  EXPECT_EQ(ShownIds().back(), std::vector<int32_t>{60072700});
  EXPECT_EQ(Shown().back(), "0\t1\tx\t3");
  EXPECT_EQ(MapCtx.BitmapCount, 1);
  EXPECT_FALSE(LoadPointFile(File("short.BGM", ";\r\nX.JPG\r\n0\t1\t2\r\n"), nullptr, true));
  EXPECT_EQ(MapCtx.BitmapCount, 1);
  // The same file may be loaded repeatedly, as backgrounds are not checked for duplicates. Fifteen
  // more loads fill the 16 places and the next one is refused.
  for (int i = 2; i <= 16; ++i) ASSERT_TRUE(LoadPointFile(good, nullptr, true));
  EXPECT_FALSE(LoadPointFile(good, nullptr, true));
  EXPECT_EQ(ShownIds().back(), std::vector<int32_t>{60073001});
  EXPECT_EQ(MapCtx.BitmapCount, 16);
}

// Pins byte positions in the packed record: the type at 20, low byte first, so 512 is stored as 0
// and 2, and the name's length at 24. The name is cut from 70 to 63 characters.
TEST_F(PointFiles, RecordLayout) {
  MapObject o;
  o.X = 1.5, o.Y = -2.25, o.Id = -1, o.TypeNo = 512, o.Name = std::string(70, 'z');
  o.Value13 = 1, o.FileIndex = 64, o.Ref1 = 3, o.Ref2 = 0xFF0000, o.Centred = 1, o.Value15 = 9;
  uint8_t r[kMapObjectSize];
  PackMapObject(o, r);
  EXPECT_EQ(r[24], 63);
  EXPECT_EQ(r[20], 0);
  EXPECT_EQ(r[21], 2);
  MapObject b;
  UnpackMapObject(r, b);
  EXPECT_EQ(b.Name, std::string(63, 'z'));
  EXPECT_EQ(b.X, 1.5);
  EXPECT_EQ(b.Y, -2.25);
  EXPECT_EQ(b.Value15, 9);
  EXPECT_EQ(b.Ref2, 0xFF0000);
  EXPECT_EQ(b.FileIndex, 64);
}

TEST_F(PointFiles, PositionsAgreeWithPython) {
  // Python writes lines of random positions in all four hemispheres and their arc-seconds.
  const std::string script = dir_.Path("gen.py");
  // The fixed seed repeats the same points in every run. Seconds are whole thousandths, which
  // Python prints without an exponent, and newline='' keeps the written CR LF as it is.
  WriteAll(script,
           "import random, sys\n"
           "random.seed(7)\n"
           "pts = open(sys.argv[1], 'w', newline='')\n"
           "exp = open(sys.argv[2], 'w')\n"
           "for i in range(200):\n"
           "    ns = random.choice('NS'); ew = random.choice('EW')\n"
           "    ld, lm = random.randint(0, 89), random.randint(0, 59)\n"
           "    od, om = random.randint(0, 179), random.randint(0, 59)\n"
           "    ls = random.randint(0, 59999) / 1000; os_ = random.randint(0, 59999) / 1000\n"
           "    t = ld * 3600 + lm * 60 + ls\n"
           "    y = 324000 - t if ns == 'N' else 324000 + t\n"
           "    u = od * 3600 + om * 60 + os_\n"
           "    x = 648000 + u if ew == 'E' else 648000 - u\n"
           "    pts.write(f'1,,empty,P{i},{ld},{lm},{ls},{ns},{od},{om},{os_},{ew}\\r\\n')\n"
           "    exp.write(f'{x!r} {y!r}\\n')\n");
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/python3", script, dir_.Path("p.PTM"), dir_.Path("exp.txt")}, out), 0);
  ASSERT_TRUE(LoadPointFile(dir_.Path("p.PTM"), nullptr, true));
  ASSERT_EQ(Count(), 200);
  std::stringstream s(ReadAll(dir_.Path("exp.txt")));
  // Both files are written in one loop, so line i of the expected values belongs to object i.
  for (int i = 1; i <= 200; ++i) {
    double x = 0, y = 0;
    ASSERT_TRUE(s >> x >> y);
    const MapObject o = GetMapObject(i);
    EXPECT_NEAR(o.X, x, 1e-6) << i;
    EXPECT_NEAR(o.Y, y, 1e-6) << i;
  }
}

}  // namespace
