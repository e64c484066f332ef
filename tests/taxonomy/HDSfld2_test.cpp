// The field-list picker without its window: sides, lines, moves, the handed-back list and
// the field-list files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "taxonomy/HDSfld2.h"
#include "tests/common/vx_kill.h"
#include "tests/engine/HDUSE_testutil.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> Fields(const std::vector<FieldPickLine> &lines) {
  std::vector<int> out;
  for (const auto &l : lines) out.push_back(l.field);
  return out;
}

std::vector<std::string> Lines(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

class FieldPicker : public tabletest::TableTest {
 protected:
  // GENERA: 1 GEN_ID N, 2 GENUS C, 3 NOTE C (alias = name), 4 SPECIES C, 5 FOUND D, 6 OK L,
  // 7 TEXT M, 8 FAMILY (POINT), 9 REMARK (TEXT), 10 PIC (GRAPHIC), 11 PARENT (RELATE).
  void SetUp() override {
    TableTest::SetUp();
    area_ = MakeTable("GENERA.DBF", {{"GEN_ID", ftNumeric, 6, 0},
                                     {"GENUS", ftChar, 20, 0},
                                     {"NOTE", ftChar, 10, 0},
                                     {"SPECIES", ftChar, 20, 0},
                                     {"FOUND", ftDate, 8, 0},
                                     {"OK", ftLogical, 1, 0},
                                     {"TEXT", ftMemo, 10, 0},
                                     {"FAMILY", ftNumeric, 6, 0},
                                     {"REMARK", ftChar, 10, 0},
                                     {"PIC", ftChar, 40, 0},
                                     {"PARENT", ftNumeric, 6, 0}});
    ASSERT_NE(area_, nullptr);
    area_->Field(8).type = ftPoint;
    area_->Field(9).type = ftText;
    area_->Field(10).type = ftGraphic;
    area_->Field(11).type = ftRelate;
    // An open table's aliases are Windows-1252 (the definition reader converts them).
    area_->Field(2).alias = {"Gattung", "Genus name", "G\xe9nero"};
    area_->Field(3).alias = {"NOTE", "NOTE", "NOTE"};
    area_->Field(4).alias = {"Art", "Species name", "Especie"};
    Language = 1;
  }
  WorkArea *area_ = nullptr;
};

TEST_F(FieldPicker, LineTexts) {
  struct Case {
    int language, field;
    const char *line;
  } cases[] = {
      {1, 2, "Genus name [GENUS] (2)"},
      {2, 2, "G\xe9nero [GENUS] (2)"},
      {1, 3, "NOTE (3)"},                // alias equal to the name
      {1, 1, "GEN_ID (1)"},              // no alias
  };
  for (const Case &c : cases) {
    Language = c.language;
    EXPECT_EQ(FieldPickLineText(area_, c.field), c.line);
  }
}

TEST_F(FieldPicker, FirstOpeningSidesAndTypes) {
  FieldListBuffer none;
  FieldPickerModel all(area_, none, true, true);
  all.Fill(0);
  EXPECT_EQ(Fields(all.Selected()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(all.Available().empty());
  EXPECT_EQ(all.LineCount(), 11);

  // Without all types: C, N, GRAPHIC and POINT only; D, L, M, TEXT and RELATE not at all.
  FieldPickerModel some(area_, none, false, false);
  some.Fill(1);
  EXPECT_EQ(Fields(some.Available()), (std::vector<int>{1, 2, 3, 4, 8, 10}));
  EXPECT_TRUE(some.Selected().empty());

  // With a previous choice every other field is offered, whatever its type.
  FieldListBuffer previous;
  previous.names[0] = "SPECIES";
  FieldPickerModel again(area_, previous, false, false);
  again.Fill(1);
  EXPECT_EQ(Fields(again.Selected()), (std::vector<int>{4}));
  EXPECT_EQ(Fields(again.Available()), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(FieldPicker, PointFieldKeyNamesComeBack) {
  FieldListBuffer none, out;
  FieldPickerModel m(area_, none, true, true);
  m.Fill(1);
  m.Add(7);  // FAMILY
  m.Add(1);  // GENUS
  ASSERT_EQ(m.Confirm(out), 2);
  EXPECT_EQ(out.names[0], "FAMILY.KEY");
  EXPECT_EQ(out.names[1], "GENUS");
  EXPECT_TRUE(out.names[2].empty());

  FieldPickerModel reopened(area_, out, true, true);
  reopened.Fill(0);
  EXPECT_EQ(Fields(reopened.Selected()), (std::vector<int>{8, 2}));
  // Without key names the same choice hands back the bare name.
  FieldPickerModel plain(area_, out, true, false);
  plain.Fill(0);
  FieldListBuffer bare;
  ASSERT_EQ(plain.Confirm(bare), 2);
  EXPECT_EQ(bare.names[0], "FAMILY");
}

TEST_F(FieldPicker, OnlyATrailingKeyMarkIsDropped) {
  FieldListBuffer previous;
  previous.names = {};
  previous.names[0] = "GENUS.KEY";   // key mark: GENUS
  previous.names[1] = "SPECIES";     // no mark
  previous.names[2] = "NOTE.KEYX";   // no trailing mark: no field of that name
  FieldPickerModel m(area_, previous, true, true);
  m.Fill(0);
  EXPECT_EQ(Fields(m.Selected()), (std::vector<int>{2, 4}));
}

TEST_F(FieldPicker, MovesAndButtons) {
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(0);
  // Removing puts the line at the end of the available list, not at its field position.
  EXPECT_EQ(m.Remove(3), 3);  // SPECIES; the selected list selects the same index again
  EXPECT_EQ(m.Remove(0), 0);  // GEN_ID
  EXPECT_EQ(Fields(m.Available()), (std::vector<int>{4, 1}));
  EXPECT_EQ(m.Remove(8), 7);  // PARENT, the last line: its index is past the end, the new last line
  EXPECT_EQ(Fields(m.Selected()), (std::vector<int>{2, 3, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(m.Remove(7), 6);  // PIC
  EXPECT_EQ(m.Up(0), 0);      // the first line stays
  EXPECT_EQ(m.Up(2), 1);
  EXPECT_EQ(m.Down(1), 2);
  EXPECT_EQ(m.Down(6), 6);    // the last line stays

  struct Case {
    int a, s;
    FieldPickButtons want;
  } cases[] = {
      {0, 0, {true, true, false, true, true, true, true}},
      {-1, 3, {false, true, true, true, true, true, true}},
      {0, 6, {true, true, true, false, true, true, true}},
      {-1, -1, {false, false, false, false, true, true, true}},
  };
  for (const Case &c : cases) {
    const FieldPickButtons b = m.Buttons(c.a, c.s);
    EXPECT_EQ(b.add, c.want.add) << c.a << "," << c.s;
    EXPECT_EQ(b.remove, c.want.remove) << c.a << "," << c.s;
    EXPECT_EQ(b.up, c.want.up) << c.a << "," << c.s;
    EXPECT_EQ(b.down, c.want.down) << c.a << "," << c.s;
    EXPECT_EQ(b.all, c.want.all);
    EXPECT_EQ(b.none, c.want.none);
    EXPECT_EQ(b.ok, c.want.ok);
  }
  m.None();
  EXPECT_TRUE(m.Selected().empty());
  const FieldPickButtons b = m.Buttons(0, -1);
  EXPECT_FALSE(b.ok);
  EXPECT_FALSE(b.none);
  m.All();
  EXPECT_TRUE(m.Available().empty());
  EXPECT_FALSE(m.Buttons(-1, 0).all);
}

TEST_F(FieldPicker, TheFieldTravelsWithItsLine) {
  // An alias that looks like a line number must not decide the field handed back.
  area_->Field(4).alias[1] = "Species (9) [x]";
  FieldListBuffer none, out;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(1);
  EXPECT_EQ(m.Available()[3].text, "Species (9) [x] [SPECIES] (4)");
  m.Add(3);
  ASSERT_EQ(m.Confirm(out), 1);
  EXPECT_EQ(out.names[0], "SPECIES");
}

TEST_F(FieldPicker, SaveNamesAndFirstLine) {
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(1);
  m.Add(1);  // GENUS
  m.Add(2);  // SPECIES (after the move GENUS left, NOTE is at 1, SPECIES at 2)
  ASSERT_EQ(Fields(m.Selected()), (std::vector<int>{2, 4}));
  const std::string folder = dir_.string() + "/";
  struct Case {
    const char *chosen, *file;
  } cases[] = {
      {"short", "GENERA_short.FDL"},
      {"short.FDL", "GENERA_short.FDL"},
      {"GENERA_short", "GENERA_short.FDL"},
      {"genera_short.fdl", "genera_short.FDL"},
  };
  for (const Case &c : cases) EXPECT_EQ(m.SaveName(folder + c.chosen), folder + c.file) << c.chosen;

  const std::string file = m.SaveName(folder + "short");
  ASSERT_EQ(m.Save(file), 0);
  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  // The line is converted to the table's code page, "|" included.
  EXPECT_EQ(lines[0], ";C: short = Genus name \xB3 Species name ");
  EXPECT_EQ(lines[1], "GENUS");
  EXPECT_EQ(lines[2], "SPECIES");
}

TEST_F(FieldPicker, NameWithoutAliasIsWrittenWithABlankAndReadTrimmed) {
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(1);
  m.Add(2);  // NOTE
  m.Add(0);  // GEN_ID
  const std::string file = dir_.string() + "/GENERA_n.FDL";
  ASSERT_EQ(m.Save(file), 0);
  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "NOTE ");
  EXPECT_EQ(lines[2], "GEN_ID ");
  FieldPickerModel other(area_, none, true, false);
  other.Fill(0);
  ASSERT_TRUE(other.Load(file));
  EXPECT_EQ(Fields(other.Selected()), (std::vector<int>{3, 1}));
}

TEST_F(FieldPicker, DescriptionInTheTableCodePageAndSevenNames) {
  Language = 2;
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(0);
  const std::string line = m.DescriptionLine("GENERA_all.FDL");
  // "Género" goes back to code page 437; only the first seven lines are named.
  EXPECT_EQ(TranslatedCopy(line, kOemToAnsi), ";C: all = GEN_ID | G\xe9nero | NOTE | Especie | FOUND | OK | TEXT ");
  EXPECT_NE(line.find("G\x82nero"), std::string::npos);
}

TEST_F(FieldPicker, RoundTripTable) {
  struct Case {
    const char *alias;  // English alias of SPECIES
    std::vector<int> choice;
  } cases[] = {
      {"Species name", {4, 2}},
      {"Art [neu]", {4}},
      {"Length (mm)", {4, 8, 1}},
      {"[x] (y) [z", {11, 4, 9, 7}},
      {"(", {4, 3}},
      {"Esp\xe9" "cie (sp.)", {2, 4, 10}},
  };
  int n = 0;
  for (const Case &c : cases) {
    area_->Field(4).alias[1] = c.alias;
    FieldListBuffer none;
    FieldPickerModel m(area_, none, true, true);
    m.Fill(1);
    for (int f : c.choice) {
      const auto &av = m.Available();
      const auto at = std::find_if(av.begin(), av.end(), [f](const FieldPickLine &l) { return l.field == f; });
      ASSERT_NE(at, av.end());
      m.Add(static_cast<int>(at - av.begin()));
    }
    FieldListBuffer chosen, reloaded;
    const uint16_t count = m.Confirm(chosen);
    const std::string file = m.SaveName(dir_.string() + "/trip" + std::to_string(++n));
    ASSERT_EQ(m.Save(file), 0) << c.alias;
    FieldPickerModel back(area_, none, true, true);
    back.Fill(1);
    ASSERT_TRUE(back.Load(file));
    EXPECT_EQ(Fields(back.Selected()), c.choice) << c.alias;
    EXPECT_EQ(back.Confirm(reloaded), count);
    EXPECT_EQ(reloaded.names, chosen.names) << c.alias;
  }
}

TEST_F(FieldPicker, LoadingSkipsUnknownNamesAndListsRepeats) {
  const std::string file = (dir_ / "GENERA_x.FDL").string();
  {
    std::ofstream out(file, std::ios::binary);
    const char raw[] = ";C: x = whatever\r\nSPECIES\r\n  NOSUCH  \r\n\r\ngenus\r\nSPECIES\0\r\nOK\0\0\r\n";
    out.write(raw, sizeof raw - 1);
  }
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(0);
  ASSERT_TRUE(m.Load(file));
  EXPECT_EQ(Fields(m.Selected()), (std::vector<int>{4, 2, 4, 6}));
  EXPECT_EQ(Fields(m.Available()), (std::vector<int>{1, 3, 5, 7, 8, 9, 10, 11}));

  // A file that cannot be opened changes nothing.
  EXPECT_FALSE(m.Load((dir_ / "GENERA_missing.FDL").string()));
  EXPECT_EQ(Fields(m.Selected()), (std::vector<int>{4, 2, 4, 6}));
}

TEST_F(FieldPicker, AFailedSaveIsReportedAndLeavesNoFile) {
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(0);
  const std::string file = (dir_ / "no-such-folder" / "GENERA_a.FDL").string();
  ClearErrorStack();
  EXPECT_EQ(m.Save(file), kFieldListErrCreate);
  EXPECT_EQ(TopError(), kFieldListErrCreate);
  EXPECT_FALSE(fs::exists(file));
  ClearErrorStack();
}

TEST_F(FieldPicker, EntryWithoutWindowChoosesNothing) {
  FieldListBuffer buffer;
  uint16_t count = 7;
  EXPECT_FALSE(ShowFieldPicker(nullptr, count, buffer, true, true, true, 0, 0, nullptr));
  EXPECT_FALSE(ShowFieldPicker(area_, count, buffer, true, true, true, 0, 0, nullptr));
  EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// A list saved over an older one and killed at any file change: the older list or the new one.
TEST_F(FieldPicker, SaveOverAnOlderListKilledAnywhereLeavesOneOfThem) {
  FieldListBuffer none;
  FieldPickerModel m(area_, none, true, false);
  m.Fill(1);
  m.Add(2);
  m.Add(0);
  const std::string file = dir_.string() + "/GENERA_k.FDL";
  const std::string older = ";C: k = older\r\nNAME\r\n";
  auto reset = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << older; };
  reset();
  ASSERT_EQ(m.Save(file), 0);
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(saved, older);
  const int points = vxkill::KillAtEachFileChange(reset, [&] { m.Save(file); }, [&](int point) {
    std::ifstream now(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(now)), {});
    EXPECT_TRUE(text == older || text == saved) << point << ": " << text;
  });
  EXPECT_GT(points, 2);
}

}  // namespace

namespace {

// A list that is there and cannot be opened or read whole (each open and read of the load
// failing in turn, a failing disk or no rights) is no list: the load says so with the disk's
// answer and the picker's sides stay as they were, since what is then saved would be the list
// cut short. A list that is not there (or whose folder is not) only changes nothing.
TEST_F(FieldPicker, AListThatCannotBeReadIsToldAndTakesNothing) {
  // More lines than one read of the text file takes: a read failing in the middle cuts it.
  std::string text = ";C: r = read\r\n";
  for (int i = 0; i < 400; ++i) text += (i % 2 ? "GENUS\r\n" : "SPECIES\r\n");
  text += "OK\r\n";
  const std::string file = (dir_ / "GENERA_r.FDL").string();
  std::ofstream(file, std::ios::binary) << text;
  FieldListBuffer none;
  FieldPickerModel whole(area_, none, true, false);
  whole.Fill(0);
  ASSERT_TRUE(whole.Load(file));
  ASSERT_EQ(whole.Selected().size(), 401u);
  for (const int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    FieldPickerModel m(area_, none, true, false);
    std::vector<int> selected, available;
    int failed = 0;
    const int points = vxkill::FailAtEachRead(
        [&] {
          m.Fill(0);
          m.Add(3);  // NOTE chosen by hand before the load
          selected = Fields(m.Selected());
          available = Fields(m.Available());
          ClearErrorStack();
        },
        [&]() -> int32_t { return m.Load(file) ? 0 : 1; },
        [&](int point, int32_t result) {
          SCOPED_TRACE(point);
          if (result == 0) {
            EXPECT_EQ(point, 0);
            EXPECT_EQ(Fields(m.Selected()), Fields(whole.Selected()));
            EXPECT_FALSE(ErrorPending());
            return;
          }
          ++failed;
          EXPECT_EQ(Fields(m.Selected()), selected);
          EXPECT_EQ(Fields(m.Available()), available);
          EXPECT_EQ(TopError(), kFieldListErrRead);
          EXPECT_EQ(ErrorSlot(1).extra, file);
          EXPECT_NE(ErrorSlot(1).ioResult, 0);
          ClearErrorStack();
        },
        err);
    EXPECT_GE(points, 3);  // the open and at least two reads
    EXPECT_EQ(failed, points);
  }
  // Not there, or a folder on the way not there: nothing changed, nothing told.
  for (const fs::path &missing : {dir_ / "GENERA_none.FDL", dir_ / "no-such-folder" / "GENERA_r.FDL"}) {
    SCOPED_TRACE(missing.string());
    FieldPickerModel m(area_, none, true, false);
    m.Fill(0);
    m.Add(3);
    const std::vector<int> selected = Fields(m.Selected());
    ClearErrorStack();
    EXPECT_FALSE(m.Load(missing.string()));
    EXPECT_EQ(Fields(m.Selected()), selected);
    EXPECT_FALSE(ErrorPending());
  }
}

}  // namespace
