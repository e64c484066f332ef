/*
 * Checks that drawn map objects survive the way from mouse click to pending vector store, into the
 * global object list and out to a point file and back. The first group fills MapObjects directly,
 * exports it and compares the file's text or reloads it, then repeats exports and loads with an
 * error injected at successive file operations. The second group drives DrawnVectors through its
 * clicks, answers and toggles. Both work on the globals MapObjects, MapCtx and the error stack, so
 * a test that exports, reloads or fails in several rounds has to reset them in between.
 */
#include "map/MapDrawnObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "map/MapContext.h"
#include "map/map_testutil.h"
#include "tests/common/vx_kill.h"

namespace {
using namespace maptest;
namespace fs = std::filesystem;

// Fixture for the list and file tests. Selections passed to the export are indexed by an object's
// FileIndex: 0 for what was drawn, 1 and up for the loaded files in order.
class DrawnObjects : public MapObjectsTest {
 protected:
  // The count is raised before it is used as the index, so the first object lands in record 1.
  // Nothing here checks the capacity; a test must stay within the array it created.
  static void Add(const MapObject &o) { PackMapObject(o, MapObjects.Record(++MapObjects.Count)); }
  // Splits at LF and drops one CR before it, so files with CR LF ends compare as plain text. A
  // final line end gives no extra empty line, and a last line without an end is still returned.
  static std::vector<std::string> Lines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(path));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    return lines;
  }
  // Entries not named stay false. An index above kMaxLoadedFiles would write past the array, so
  // pass only values from 0 to that limit.
  static std::array<bool, kMaxLoadedFiles + 1> Only(std::initializer_list<int> entries) {
    std::array<bool, kMaxLoadedFiles + 1> s{};
    for (int e : entries) s[e] = true;
    return s;
  }
  using Walk = int (*)(const std::function<void()> &, const std::function<int32_t()> &,
                       const std::function<void(int, int32_t)> &, int, int);
  // Appends the drawn objects to out, which holds old before each run, once for each point of
  // walk failing with err: a run told done leaves whole, one told failed the old file byte for
  // byte with one of ids first. Returns the points; told counts the runs told failed.
  static int WalkAppend(Walk walk, const std::string &out, const std::string &old, const std::string &whole,
                        const std::vector<int32_t> &ids, int err, int maxPoints, int &told) {
    // Reset here because the callback only adds to it; otherwise a second walk with the same
    // variable would count the failures of the first.
    told = 0;
    return walk(
        [&] {
          // Both resets are needed before each run: the previous one may have appended to the
          // file, and an error left on the stack would be taken for this run's.
          WriteAll(out, old);
          ClearErrorStack();
        },
        [&] { return ExportMapObjects(out, Only({0}), true); },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          const std::string now = ReadAll(out);
          if (result == 0) {
            EXPECT_EQ(now, whole);
            return;
          }
          ++told;
          EXPECT_EQ(now, old) << now.size() << " bytes, the old file " << old.size();
          // Guards the front() below against an empty stack. A failed ASSERT leaves only this
          // callback, so the walk goes on to its next point.
          ASSERT_FALSE(StackPassedOn().empty());
          EXPECT_NE(std::find(ids.begin(), ids.end(), StackPassedOn().front()), ids.end()) << StackPassedOn().front();
        },
        err, maxPoints);
  }
};

// The three fields at -1 count as unset and are written as "-1"; everything not assigned here
// keeps the default of MapObject.
MapObject Obj(int type, double x, double y, const std::string &name) {
  MapObject o;
  o.TypeNo = type, o.X = x, o.Y = y, o.Name = name;
  o.Id = o.Ref1 = o.Ref2 = -1;
  return o;
}

TEST_F(DrawnObjects, ObjectLines) {
  // Coordinates are in seconds of arc, x growing to the east and y to the south. So 22 * 60 added
  // to Lon(16) is 16 degrees 22 minutes east, and 750 taken from Lat(48) is 48 degrees 12 minutes
  // 30 seconds north.
  const double x = static_cast<double>(Lon(16) + 22 * 60), y = static_cast<double>(Lat(48) - 12 * 60 - 30);
  struct Case {
    MapObject o;
    std::string line;
  };
  MapObject coloured = Obj(7, x, y, "Line");
  // Id and Ref2 come out in hexadecimal, 0xFF00 as "FF00" and 0xABC as "ABC", with Ref2 between
  // the two # signs.
  coloured.Id = 0xFF00, coloured.Ref1 = 3, coloured.Ref2 = 0xABC, coloured.Value13 = 1;
  MapObject centred = Obj(5, x, y, "C");
  // The last three fields are written only as far as the last one that is not zero. Centred alone
  // therefore needs a 0 in front of it for Value13, giving ",0,1", and Value15 alone gives
  // ",0,0,9".
  centred.Centred = 1;
  MapObject tail = Obj(5, x, y, "T");
  tail.Value15 = 9;
  // South and west of zero the offsets work on the distance from it: 1.5 further south gives 33,0,
  // 1.500,S and 0.25 further west gives 70,0, 0.250,W. Whole seconds are written without decimals,
  // fractions with three.
  MapObject south = Obj(5, static_cast<double>(Lon(-70)) - 0.25, static_cast<double>(Lat(-33)) + 1.5, "S");
  const Case cases[] = {
      {Obj(5, x, y, "Name"), "5,-1,-1#-1#,Name,48,12,30,N,16,22, 0,E"},
      {coloured, "7,FF00,3#ABC#,Line,48,12,30,N,16,22, 0,E,1"},
      {centred, "5,-1,-1#-1#,C,48,12,30,N,16,22, 0,E,0,1"},
      {tail, "5,-1,-1#-1#,T,48,12,30,N,16,22, 0,E,0,0,9"},
      {south, "5,-1,-1#-1#,S,33,0, 1.500,S,70,0, 0.250,W"},
  };
  for (const Case &c : cases) EXPECT_EQ(MapObjectLine(c.o), c.line) << c.o.Name;
  bool changed = false;
  // A comma would split the name into two fields and a line end would split the object into two
  // lines. The comma becomes a semicolon, and CR and LF become one space each, hence the two
  // spaces after Italy.
  EXPECT_EQ(MapObjectLine(Obj(5, x, y, "Rome, Italy\r\n"), &changed), "5,-1,-1#-1#,Rome; Italy  ,48,12,30,N,16,22, 0,E");
  EXPECT_TRUE(changed);
  // The flag is still true from the call before, so this shows that a name needing no change sets
  // it back to false.
  MapObjectLine(Obj(5, x, y, "Rome"), &changed);
  EXPECT_FALSE(changed);
}

// Written and read back by the point-file loader, every field comes back.
TEST_F(DrawnObjects, ExportAndReloadGiveTheSameObjects) {
  std::vector<MapObject> objects;
  // The positions cover all four hemispheres, places close to 0 and to 180 degrees, and fractions
  // of a second that fit into the three decimals written.
  const double xs[] = {Lon(16.5) + 0.125, Lon(-120) - 30.5, Lon(179.99), Lon(0) + 0.001};
  const double ys[] = {Lat(48) - 0.5, Lat(-33.5) + 12.75, Lat(0.001), Lat(-89)};
  for (int i = 0; i < 4; ++i) {
    MapObject o = Obj(100 + i, xs[i], ys[i], "Object " + std::to_string(i));
    o.Id = i == 1 ? 0x12AB : -1;
    o.Ref1 = i == 2 ? 4 : -1;
    o.Ref2 = i == 2 ? 0xFF : -1;
    o.Value13 = i == 3 ? 2 : 0;
    o.Centred = i == 0 ? 1 : 0;
    o.Value15 = i == 1 ? 7 : 0;
    objects.push_back(o);
    Add(o);
  }
  const std::string out = dir_.Path("OUT.PTM");
  int32_t written = 0;
  ASSERT_EQ(ExportMapObjects(out, Only({0}), false, &written), 0);
  EXPECT_EQ(written, 4);
  // Empties the list, so that the four objects counted below can only come from the file.
  ASSERT_EQ(CreateObjectArray(), 0);
  ASSERT_TRUE(LoadPointFile(out, nullptr, false));
  ASSERT_EQ(ListCount(MapObjects), 4);
  for (int i = 0; i < 4; ++i) {
    // The vector counts from 0 and the object list from 1, hence i + 1.
    const MapObject a = objects[i], b = GetMapObject(i + 1);
    EXPECT_NEAR(b.X, a.X, 1e-6) << i;
    EXPECT_NEAR(b.Y, a.Y, 1e-6) << i;
    EXPECT_EQ(b.TypeNo, a.TypeNo);
    EXPECT_EQ(b.Id, a.Id) << i;
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Ref1, a.Ref1) << i;
    EXPECT_EQ(b.Ref2, a.Ref2) << i;
    EXPECT_EQ(b.Value13, a.Value13) << i;
    EXPECT_EQ(b.Centred, a.Centred) << i;
    EXPECT_EQ(b.Value15, a.Value15) << i;
    // The objects were exported as drawn ones; reloaded, they belong to the first loaded file.
    EXPECT_EQ(b.FileIndex, 1);
  }
}

TEST_F(DrawnObjects, OnlyTheCheckedEntriesAreWrittenWithACommentEveryTenObjects) {
  // Registers a loaded file by hand, without reading one, so that an object can claim to come from
  // entry 1.
  MapCtx.LoadedFileCount = 1;
  MapCtx.LoadedFiles[1] = dir_.Path("A.PTM");
  for (int q = 1; q <= 21; ++q) {
    MapObject o = Obj(5, Lon(1), Lat(1), "N" + std::to_string(q));
    // N2 alone belongs to the loaded file; the other 20 count as drawn.
    o.FileIndex = q == 2 ? 1 : 0;
    Add(o);
  }
  const std::string out = dir_.Path("OUT.PTM");
  ASSERT_EQ(ExportMapObjects(out, Only({}), true), 0);
  EXPECT_FALSE(fs::exists(out));  // nothing checked: nothing written
  ASSERT_EQ(ExportMapObjects(out, Only({1}), true), 0);
  // No comment line comes first: those go with positions 1, 10, 20 in the whole list, and N2
  // stands at position 2.
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"5,-1,-1#-1#,N2,1,0, 0,N,1,0, 0,E"}));
  int32_t written = 0;
  ASSERT_EQ(ExportMapObjects(out, Only({0}), false, &written), 0);
  EXPECT_EQ(written, 20);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "; 1..10");
  EXPECT_EQ(lines[1].substr(0, 15), "5,-1,-1#-1#,N1,");
  EXPECT_EQ(lines[9], "; 10..19");
  EXPECT_EQ(lines[20], "; 20..29");
}

TEST_F(DrawnObjects, AppendAddsOverwriteReplaces) {
  const std::string out = dir_.Path("OUT.PTM");
  WriteAll(out, "; kept\r\n");
  Add(Obj(5, Lon(2), Lat(3), "P"));
  ASSERT_EQ(ExportMapObjects(out, Only({0}), true), 0);
  // The kept line, the comment line for position 1 and the object.
  EXPECT_EQ(Lines(out).size(), 3u);
  EXPECT_EQ(Lines(out)[0], "; kept");
  ASSERT_EQ(ExportMapObjects(out, Only({0}), false), 0);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"; 1..10", "5,-1,-1#-1#,P,3,0, 0,N,2,0, 0,E"}));
}

// Appending a file's own objects to it would list them twice: it is written new.
TEST_F(DrawnObjects, ExportIntoASelectedSourceFileOverwritesIt) {
  const std::string src = dir_.Path("SRC.PTM");
  WriteAll(src, "5,-1,-1#-1#,A, 1,0, 0,N, 1,0, 0,E\r\n");
  ASSERT_TRUE(LoadPointFile(src, nullptr, false));
  Add(Obj(6, Lon(4), Lat(5), "Drawn"));
  // Append is asked for, but entry 1 is this very file, and that overrules it. The loaded object A
  // comes first as it was first in the list, and is written in the export's own format, without
  // the blanks of the source.
  ASSERT_EQ(ExportMapObjects(src, Only({0, 1}), true), 0);
  EXPECT_EQ(Lines(src), (std::vector<std::string>{"; 1..10", "5,-1,-1#-1#,A,1,0, 0,N,1,0, 0,E",
                                                   "6,-1,-1#-1#,Drawn,5,0, 0,N,4,0, 0,E"}));
}

TEST_F(DrawnObjects, ACommaInANameIsReplacedAndReported) {
  Add(Obj(5, Lon(2), Lat(3), "Rome, Italy"));
  const std::string out = dir_.Path("OUT.PTM");
  // This nonzero result is a warning: the file is written in full all the same, as the reload
  // below shows.
  EXPECT_EQ(ExportMapObjects(out, Only({0}), false), kExportNameChanged);
  EXPECT_EQ(StackIds(), (std::vector<int32_t>{kExportNameChanged}));
  ClearErrorStack();
  ASSERT_EQ(CreateObjectArray(), 0);
  ASSERT_TRUE(LoadPointFile(out, nullptr, false));
  ASSERT_EQ(ListCount(MapObjects), 1);
  EXPECT_EQ(GetMapObject(1).Name, "Rome; Italy");
  // With the comma left in, the fields after the name would shift by one and the position would be
  // read from the wrong ones.
  EXPECT_EQ(GetMapObject(1).X, Lon(2));
}

TEST_F(DrawnObjects, AFileThatCannotBeCreatedIsReported) {
  Add(Obj(5, Lon(2), Lat(3), "P"));
  const std::string out = dir_.Path("missing/OUT.PTM");
  // The export does not create the missing folder, so opening the file fails and no part of it is
  // left.
  EXPECT_NE(ExportMapObjects(out, Only({0}), false), 0);
  EXPECT_EQ(StackPassedOn().front(), kExportCreateFailed);
  EXPECT_FALSE(fs::exists(out));
}

// An export appended to a file on a disk that fills up or fails at any change of the write: a
// failure told leaves the file byte for byte as it was (an old end in Ctrl+Z too), never the
// lines written so far; an export told done appended every object.
TEST_F(DrawnObjects, AnAppendThatFailsLeavesTheFileAsItWas) {
  for (int q = 1; q <= 3000; ++q) Add(Obj(5, Lon(q % 90), Lat(q % 45), "Object number " + std::to_string(q)));
  const std::string out = dir_.Path("OUT.PTM");
  ASSERT_EQ(ExportMapObjects(out, Only({0}), false), 0);
  const std::string lines = ReadAll(out);
  ASSERT_GT(lines.size(), 100000u);  // more than one write
  // Ctrl+Z is the old end-of-file mark in text files. Lines written after it would lie beyond the
  // end, so kept stops at the first one and drops the mark with whatever follows it.
  struct Case {
    const char *what, *old, *kept;  // kept: what the appended lines follow
  };
  const Case cases[] = {
      {"plain", "; kept\r\n5,-1,-1#-1#,K,3,0, 0,N,2,0, 0,E\r\n", "; kept\r\n5,-1,-1#-1#,K,3,0, 0,N,2,0, 0,E\r\n"},
      {"Ctrl+Z at the end", "; kept\r\n\x1a", "; kept\r\n"},
      {"Ctrl+Z with bytes after it", "; kept\r\n\x1a\x1a junk", "; kept\r\n"},
      {"no last line end", "; kept", "; kept"},
  };
  for (const Case &c : cases)
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(err));
      int told = 0;
      const int points = WalkAppend(vxkill::FailAtEachFileChange, out, c.old, std::string(c.kept) + lines,
                                    {kExportWriteFailed, kExportAppendFailed}, err, 200, told);
      // Guards against a walk that passes without testing anything: the error must have struck at
      // several points and been reported at several of them.
      EXPECT_GT(points, 2);
      EXPECT_GT(told, 2);
    }
}

// An export written new over a file, chosen so or into a loaded file its objects came from, on
// a disk that fills up or fails at any change of the write: a failure told leaves the old file
// byte for byte, never emptied or cut short; an export told done wrote every object.
TEST_F(DrawnObjects, AFileWrittenNewThatFailsLeavesTheOldFile) {
  for (int q = 1; q <= 3000; ++q) Add(Obj(5, Lon(q % 90), Lat(q % 45), "Object number " + std::to_string(q)));
  const std::string fresh = dir_.Path("FRESH.PTM");
  ASSERT_EQ(ExportMapObjects(fresh, Only({0}), false), 0);
  const std::string lines = ReadAll(fresh);
  ASSERT_GT(lines.size(), 100000u);  // more than one write
  const std::string src = dir_.Path("SRC.PTM");
  const std::string srcOld = "5,-1,-1#-1#,A,1,0, 0,N,1,0, 0,E\r\n\x1a";
  WriteAll(src, srcOld);
  // Makes the object of SRC.PTM entry 1 of the list. The second case needs this, as only a
  // selected source file turns its append into writing new.
  ASSERT_TRUE(LoadPointFile(src, nullptr, false));
  struct Case {
    const char *what;
    std::string file, old;
    std::array<bool, kMaxLoadedFiles + 1> selected;
    bool append;
  };
  const Case cases[] = {
      {"overwrite chosen", dir_.Path("OUT.PTM"), "; kept\r\n5,-1,-1#-1#,K,3,0, 0,N,2,0, 0,E\r\n", Only({0}), false},
      {"into its loaded source", src, srcOld, Only({0, 1}), true},
  };
  for (const Case &c : cases) {
    WriteAll(c.file, c.old);
    // A run without injected errors gives the text that every successful run of the walk is
    // compared with.
    ASSERT_EQ(ExportMapObjects(c.file, c.selected, c.append), 0) << c.what;
    const std::string whole = ReadAll(c.file);
    // At least as long as the export of the 3000 drawn objects; the second case also holds the
    // loaded one.
    ASSERT_GT(whole.size(), lines.size() - 1) << c.what;
    for (const int err : {ENOSPC, EIO}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(err));
      int told = 0;
      const int points = vxkill::FailAtEachFileChange(
          [&] {
            WriteAll(c.file, c.old);
            ClearErrorStack();
          },
          [&] { return ExportMapObjects(c.file, c.selected, c.append); },
          [&](int point, int32_t result) {
            const std::string now = ReadAll(c.file);
            if (result == 0) {
              // Compared as a bool, so a mismatch reports the sizes instead of printing two files
              // of over 100000 bytes.
              EXPECT_TRUE(now == whole) << point << ": " << now.size() << " bytes";
              return;
            }
            ++told;
            EXPECT_TRUE(now == c.old) << point << ": " << now.size() << " bytes, the old file " << c.old.size();
          },
          err, 200);
      EXPECT_GT(points, 1);
      EXPECT_GT(told, 0);
    }
  }
}

// A point file whose read fails part-way is not loaded: loaded in part, an export into it would
// write it back without the objects after the failure. Loaded, it has every object.
TEST_F(DrawnObjects, APointFileReadOnlyInPartIsNotLoaded) {
  for (int q = 1; q <= 3000; ++q) Add(Obj(5, Lon(q % 90), Lat(q % 45), "Object number " + std::to_string(q)));
  const std::string src = dir_.Path("SRC.PTM");
  ASSERT_EQ(ExportMapObjects(src, Only({0}), false), 0);
  const std::string bytes = ReadAll(src);
  ASSERT_GT(bytes.size(), 100000u);  // more than one read
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    int told = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          // A successful run leaves 3000 objects and one loaded file behind. Without both resets
          // the next run would add to them and the counts checked below would be off.
          MapObjects.Count = 0;
          MapCtx.LoadedFileCount = 0;
          ClearErrorStack();
        },
        [&] { return LoadPointFile(src, nullptr, false) ? 0 : 1; },
        [&](int point, int32_t result) {
          if (result == 0) {
            EXPECT_EQ(MapObjects.Count, 3000) << point;
            EXPECT_EQ(MapCtx.LoadedFileCount, 1) << point;
            return;
          }
          ++told;
          // Neither the objects read before the failure nor the entry for the file may stay, since
          // a registered file could be chosen as a source for an export.
          EXPECT_EQ(MapObjects.Count, 0) << point;
          EXPECT_EQ(MapCtx.LoadedFileCount, 0) << point;
        },
        err, 200);
    EXPECT_GT(points, 2);
    EXPECT_GT(told, 2);
  }
  EXPECT_EQ(ReadAll(src), bytes);
}

// An export appended to a file that is there but cannot be looked at or read (a failing disk, no
// rights) is refused and the file kept: never taken for a missing file and written new over it.
TEST_F(DrawnObjects, AnAppendToAFileThatCannotBeReadKeepsIt) {
  for (int q = 1; q <= 30; ++q) Add(Obj(5, Lon(q % 90), Lat(q % 45), "Object number " + std::to_string(q)));
  const std::string out = dir_.Path("OUT.PTM");
  ASSERT_EQ(ExportMapObjects(out, Only({0}), false), 0);
  const std::string lines = ReadAll(out);
  const std::string old = "; kept\r\n\x1a";
  const std::pair<const char *, Walk> walks[] = {{"reads", vxkill::FailAtEachRead},
                                                 {"lookups", vxkill::FailAtEachLookup}};
  for (const auto &[what, walk] : walks)
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(err));
      int told = 0;
      const int points = WalkAppend(walk, out, old, "; kept\r\n" + lines, {kExportOpenFailed, kExportAppendFailed},
                                    err, 2000, told);
      EXPECT_GT(points, 0);
      // Only a failing read has to be reported at least once. A failed lookup may also end in a
      // complete append, which the walk checks against the expected text.
      if (walk == vxkill::FailAtEachRead) EXPECT_GT(told, 0);
    }
}

TEST_F(DrawnObjects, TakeOverMovesThePendingPointsIntoHistory) {
  VectorStore store;
  // Points count from 1, like the object list. The two River points have the shape a named line
  // gets: a label at the place of the first vertex, then the vertex itself.
  store.Points[1] = {Lon(10), Lat(20), kVectorLabelType, kVectorSinglePoint, -1, -1, -1, "River"};
  store.Points[2] = {Lon(10), Lat(20), 140, kVectorFirstVertex, 0xFF, 0x80, 3, "River"};
  store.Points[3] = {Lon(11), Lat(21), 140, kVectorNextVertex, -1, -1, -1, ""};
  store.Count = 3;
  // Starts as true, so the false below proves that the take-over sets it even when no end type is
  // present.
  bool ends = true;
  ASSERT_EQ(TakeOverVector(store, ends), 0);
  EXPECT_FALSE(ends);
  EXPECT_EQ(store.Count, 0);
  EXPECT_TRUE(MapCtx.FileModified[0]);
  ASSERT_EQ(ListCount(MapObjects), 3);
  const MapObject label = GetMapObject(1), first = GetMapObject(2), next = GetMapObject(3);
  EXPECT_EQ(label.TypeNo, kVectorLabelType);
  EXPECT_EQ(label.Name, "River");
  EXPECT_EQ(first.Name, "River");
  EXPECT_EQ(first.X, Lon(10));
  EXPECT_EQ(first.Y, Lat(20));
  EXPECT_EQ(first.Value13, kVectorFirstVertex);
  EXPECT_EQ(first.Id, 0xFF);
  // The point's width arrives in Ref1 and its colour in Id; the value between them in the point
  // goes to Ref2.
  EXPECT_EQ(first.Ref1, 3);
  EXPECT_EQ(first.Ref2, 0x80);
  EXPECT_EQ(first.FileIndex, 0);
  EXPECT_EQ(next.Value13, kVectorNextVertex);
  EXPECT_EQ(next.Centred, 0) << "drawn in the normal view";

  // Drawn in the Pacific view: the objects record it, so their segments stay straight there.
  MapCtx.Center = true;
  store.Points[1] = {Lon(170), Lat(10), 140, kVectorFirstVertex, -1, -1, -1, ""};
  store.Points[2] = {Lon(-170), Lat(20), 140, kVectorNextVertex, -1, -1, -1, ""};
  store.Count = 2;
  ASSERT_EQ(TakeOverVector(store, ends), 0);
  // Switched back before the check: the view is recorded in the objects at the take-over and does
  // not follow later changes.
  MapCtx.Center = false;
  EXPECT_EQ(GetMapObject(4).Centred, 1);
  EXPECT_EQ(GetMapObject(5).Centred, 1);

  store.Points[1] = {Lon(1), Lat(1), kVectorEndType, kVectorSinglePoint, -1, -1, -1, "End"};
  store.Count = 1;
  ASSERT_EQ(TakeOverVector(store, ends), 0);
  EXPECT_TRUE(ends);
}

TEST_F(DrawnObjects, AFullHistoryKeepsThePendingPoints) {
  FreeObjectArray();
  // The limit is changed between freeing and creating, so that the new array is made with it. One
  // old object and two pending points need 3 places where 2 exist.
  MapCtx.MaxDrawHistory = 2;
  ASSERT_EQ(CreateObjectArray(), 0);
  Add(Obj(5, Lon(1), Lat(1), "Old"));
  VectorStore store;
  store.Count = 2;
  store.Points[1].TypeNo = store.Points[2].TypeNo = 5;
  bool ends = false;
  EXPECT_EQ(TakeOverVector(store, ends), kTakeOverNoRoom);
  // Refused as a whole: the one point that would still fit is not moved either, and the drawn
  // entry is not marked as modified.
  EXPECT_EQ(store.Count, 2);
  EXPECT_EQ(ListCount(MapObjects), 1);
  EXPECT_FALSE(MapCtx.FileModified[0]);
}

TEST_F(DrawnObjects, StorePositionsAndOverflow) {
  MapView view;
  view.X1 = Lon(0), view.Y1 = Lat(50), view.DX = 36000, view.DY = 18000;
  int64_t x = 0, y = 0;
  // The middle of an 800 by 580 window. Half of DX is 18000 seconds or 5 degrees east; half of DY
  // is 9000 or 2.5 degrees south of 50, giving 47.5.
  VectorPositionAt(view, 400, 290, 800, 580, x, y);
  EXPECT_EQ(x, Lon(5));
  EXPECT_EQ(y, Lat(47.5));
  MapCtx.Center = true;  // the view shows x shifted by 180 degrees: stored without it
  VectorPositionAt(view, 400, 290, 800, 580, x, y);
  // 648000 is 180 degrees in seconds.
  EXPECT_EQ(x, Lon(5) - 648000);
  VectorStore store;
  store.Count = 1019;
  EXPECT_FALSE(store.Full());
  store.Count = 1020;
  EXPECT_TRUE(store.Full());
  store.Clear();
  EXPECT_EQ(store.Count, 0);
  EXPECT_EQ(store.Points[1020].TypeNo, 0);
}
}  // namespace

namespace {
// Fixture that starts in vector mode with five user types to draw with. Clicks go straight to
// DrawnVectors, and Answer plays the part of the name dialog.
class Drawing : public MapObjectsTest {
 protected:
  void SetUp() override {
    MapObjectsTest::SetUp();
    const struct {
      int n;
      uint8_t dataType;
      const char *english, *german;
    } types[] = {{140, 1, "River", "Fluss"}, {141, 2, "Well", "Brunnen"}, {142, 4, "Note", "Notiz"},
                 {151, 1, "Route", "Route"}, {200, 5, "Area", "Gebiet"}};
    // The data type decides how clicks are joined and asked for: 1 is a line, 2 a point, 4 a text
    // and 5 a polygon.
    for (const auto &t : types) {
      ObjectTypeDef &d = MapCtx.ObjectTypes[t.n];
      d.DataClass = 10, d.DataType = t.dataType, d.EnglishName = t.english, d.GermanName = t.german;
    }
    MapCtx.ObjectTypes[130].DataClass = 3;  // not a user type: not offered
    // From the off state this switches to mode 1, where clicks are accepted.
    v.Toggle(false);
  }
  DrawnVectors v;
};

TEST_F(Drawing, ALineAnsweredWithANameGetsALabelPointThenVerticesWithoutADialog) {
  ASSERT_EQ(v.Mode, 1);
  ASSERT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::AskName);
  // The click before only asked; its position enters the store with this answer. The name adds a
  // label point in front, at the same place but without the colour, so one click gives two points.
  v.Answer({140, "River", 0xFF, -1, 2});
  ASSERT_EQ(v.Store.Count, 2);
  const VectorPoint &label = v.Store.Points[1], &first = v.Store.Points[2];
  EXPECT_EQ(label.TypeNo, kVectorLabelType);
  EXPECT_EQ(label.Name, "River");
  EXPECT_EQ(label.VertexFlag, kVectorSinglePoint);
  EXPECT_EQ(label.Color, -1);
  EXPECT_EQ(first.TypeNo, 140);
  EXPECT_EQ(first.Name, "River");
  EXPECT_EQ(first.VertexFlag, kVectorFirstVertex);
  EXPECT_EQ(first.X, label.X);
  EXPECT_EQ(first.Color, 0xFF);
  EXPECT_EQ(first.Width, 2);
  EXPECT_EQ(MapCtx.RecVecType, 140);
  MapCtx.AskForVectorNames = true;  // asked for points and texts only
  // The type of the first answer is kept, so these vertices are added at once, unnamed, in spite
  // of the setting above.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(v.Click(Lon(2 + i), Lat(2)), VectorClick::Added);
  EXPECT_EQ(v.Store.Points[3].VertexFlag, kVectorNextVertex);
  EXPECT_EQ(v.Store.Points[4].Name, "");
  EXPECT_EQ(v.Store.Points[4].TypeNo, 140);
  ASSERT_EQ(v.Toggle(false), 0);  // take-over
  EXPECT_EQ(v.Mode, 2);
  EXPECT_TRUE(MapCtx.DrawnUnexported);
  const std::string out = dir_.Path("OUT.PTM");
  std::array<bool, kMaxLoadedFiles + 1> none{}, drawn{};
  drawn[0] = true;
  // Succeeds without writing the drawn objects, so the mark that they are unexported has to stay.
  ASSERT_EQ(ExportMapObjects(out, none, false), 0);
  EXPECT_TRUE(MapCtx.DrawnUnexported);
  ASSERT_NE(ExportMapObjects(dir_.Path("missing/OUT.PTM"), drawn, false), 0);
  EXPECT_TRUE(MapCtx.DrawnUnexported);  // a failed export still asks at the close
  ClearErrorStack();
  ASSERT_EQ(ExportMapObjects(out, drawn, false), 0);
  EXPECT_FALSE(MapCtx.DrawnUnexported);
  // One label and three vertices.
  EXPECT_EQ(ListCount(MapObjects), 4);
  ASSERT_EQ(v.Click(Lon(5), Lat(5)), VectorClick::AskName);  // a new vector asks again
  v.Answer({200, "", -1, -1, -1});  // no name: no label point
  EXPECT_EQ(v.Store.Count, 1);
  EXPECT_EQ(v.Store.Points[1].VertexFlag, kVectorFirstVertex);
}

TEST_F(Drawing, PointsAreAskedWhileNamesAreAsked) {
  const struct {
    bool ask;
    VectorClick second;
  } cases[] = {{true, VectorClick::AskName}, {false, VectorClick::Added}};
  for (const auto &c : cases) {
    MapCtx.AskForVectorNames = c.ask;
    v.EndMode(true);
    v.Toggle(false);
    ASSERT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::AskName);
    // A point carries its name itself: no label is put in front, and it is stored as point 1.
    v.Answer({141, "Well 1"});
    EXPECT_EQ(v.Store.Points[1].VertexFlag, kVectorSinglePoint);
    EXPECT_EQ(v.Click(Lon(2), Lat(1)), c.second) << c.ask;
    if (c.second == VectorClick::AskName) v.Answer({141, "Well 2"});
    // Without the question the second point still takes over the type, but not the name of the
    // first.
    EXPECT_EQ(v.Store.Points[2].Name, c.ask ? "Well 2" : "");
    EXPECT_EQ(v.Store.Points[2].TypeNo, 141);
  }
}

TEST_F(Drawing, CancelDropsThePointAndEndsVectorMode) {
  ASSERT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::AskName);
  v.Answer({141, "Kept"});
  ASSERT_EQ(v.Click(Lon(2), Lat(2)), VectorClick::Added);
  MapCtx.AskForVectorNames = true;
  ASSERT_EQ(v.Click(Lon(3), Lat(3)), VectorClick::AskName);
  // An empty answer, with type 0, stands for the cancelled dialog. The two earlier points stay
  // pending; only the third is lost.
  v.Answer({});
  EXPECT_EQ(v.Store.Count, 2);
  EXPECT_EQ(v.Mode, 0);
  EXPECT_EQ(v.Type, 0);
}

TEST_F(Drawing, TheEndTypeEndsVectorModeAtTheTakeOver) {
  ASSERT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::AskName);
  v.Answer({151, ""});
  ASSERT_EQ(v.Toggle(false), 0);
  // After the end type the toggle goes to 0 instead of 2, so no further vector can be started by a
  // click.
  EXPECT_EQ(v.Mode, 0);
  EXPECT_EQ(v.Store.Count, 0);
  EXPECT_EQ(GetMapObject(1).TypeNo, 151);
  v.Toggle(true);  // edit mode on: no vector mode
  EXPECT_EQ(v.Mode, 0);
}

TEST_F(Drawing, MoreThan1019PendingPointsOverflow) {
  v.Store.Count = 1019;
  // Set by hand so that the click adds a line vertex without asking. The 1019 points counted above
  // are left empty; only their number matters here.
  v.Mode = 1, v.Type = 140, v.Kind = 1;
  EXPECT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::Added);
  // The store holds 1020 points. The one too many is refused and the pending ones are kept for the
  // take-over.
  EXPECT_EQ(v.Click(Lon(1), Lat(1)), VectorClick::Overflow);
  EXPECT_EQ(v.Store.Count, 1020);
  ASSERT_EQ(v.Toggle(false), 0);
  v.Toggle(false);  // switched off from "taken over": nothing pending
  EXPECT_EQ(v.Mode, 0);
  EXPECT_EQ(ListCount(MapObjects), 1020);
}

TEST_F(Drawing, TypeListOffersUserTypesAndPreselectsTheLastChosen) {
  const std::vector<VectorTypeItem> english = VectorTypeItems(1);
  // Type 130 is left out because its data class is not 10. The argument picks the language of the
  // names, 1 for English and 0 for German.
  ASSERT_EQ(english.size(), 5u);
  EXPECT_EQ(english[0].Text, "140 River (Line )");
  EXPECT_EQ(english[0].Number, 140);
  EXPECT_EQ(VectorTypeItems(0)[4].Text, "200 Gebiet (Polygon )");
  // Gives a position in the list, counted from 0, not a type number: 142 is the third entry. A
  // number that is not listed falls back to the first.
  EXPECT_EQ(VectorTypePreselect(english, 142), 2);
  EXPECT_EQ(VectorTypePreselect(english, 1), 0);
  EXPECT_TRUE(VectorTypeNamedSingly(141));
  EXPECT_TRUE(VectorTypeNamedSingly(142));
  EXPECT_FALSE(VectorTypeNamedSingly(140));
  EXPECT_FALSE(VectorTypeNamedSingly(0));
}
}  // namespace
