/*
 * Checks the logic behind editing object types: the scale list, the colour text, the sorted type
 * list, the controls for a data type and the editing session. The first four are plain functions
 * tested with fixed inputs. The session works on an array owned by the test, so an edit shows in
 * the working entry at once and in the array after another entry is selected or Commit is called.
 */
#include "map/MapTypeEdit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ObjectTypeDef Type(uint8_t cls, uint8_t dataType, const std::string &english, const std::string &german) {
  ObjectTypeDef t;
  t.DataClass = cls, t.DataType = dataType, t.EnglishName = english, t.GermanName = german;
  return t;
}

TEST(TypeEditor, ScaleListsShowTheStoredValueOrTheFirstStep) {
  const struct {
    int32_t value;
    int index;
  } cases[] = {{200000000, 0}, {123456, 0}, {50000, 14}, {0, 24}, {50, 23}, {-1, 0}};
  // The index is the place of the value in the list, so 50 gives 23 and 0 gives 24; a value not in
  // the list, such as 123456 or -1, gives 0.
  for (const auto &c : cases) EXPECT_EQ(ScaleStepIndex(c.value), c.index) << c.value;
  EXPECT_EQ(ScaleSteps[ScaleStepIndex(123456)], 200000000);
}

TEST(TypeEditor, ColourTexts) {
  EXPECT_EQ(TypeColorText(0), "000000");
  EXPECT_EQ(TypeColorText(0xFF), "FF");
  EXPECT_EQ(TypeColorText(0xFFFFFF), "FFFFFF");
}

TEST(TypeEditor, TypeListSkipsFreeEntriesAndSortsByText) {
  std::vector<ObjectTypeDef> t(4);
  t[0] = Type(2, 1, "River", "Fluss");
  t[1] = Type(0, 2, "Free", "Frei");  // class 0: a free entry
  t[2] = Type(10, 2, "Camp", "Lager");
  t[3] = Type(1, 5, "Land", "Land");
  // Numbers are array places counted from 1, not closed up over free entries: Camp in t[2] stays
  // number 3. The opening bracket sorts before letters in ASCII, which puts (User) first.
  const std::vector<TypeListItem> english = ObjectTypeListItems(t.data(), 4, 1);
  ASSERT_EQ(english.size(), 3u);
  EXPECT_EQ(english[0].Text, "(User): Camp (3)");
  EXPECT_EQ(english[0].Number, 3);
  EXPECT_EQ(english[1].Text, "Continent: Land (4)");
  EXPECT_EQ(english[2].Text, "Rivers: River (1)");
  const std::vector<TypeListItem> german = ObjectTypeListItems(t.data(), 4, 0);
  EXPECT_EQ(german[1].Text, "Fl\xFC" "sse/Seen: Fluss (1)");
  ObjectTypeDef one = Type(10, 2, "Point", "Punkt");
  const std::vector<TypeListItem> single = ObjectTypeListItems(&one, 1, 1);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].Text.substr(single[0].Text.size() - 3), "(1)");
}

// Data type 2 appears twice because symbolNum matters there: 65 (0x41) brings kCtlSymbolChar, 512
// (0x200) does not.
TEST(TypeEditor, ControlsByDataType) {
  const struct {
    int32_t dataType, symbolNum;
    uint32_t controls;
  } cases[] = {
      {0, 0, 0},
      {1, 0, kCtlLine},
      {2, 65, kCtlSymbolHeading | kCtlSymbolKind | kCtlSymbolChar | kCtlTextFont | kCtlLabelShow | kCtlLabelColor},
      {2, 512, kCtlSymbolHeading | kCtlSymbolKind | kCtlTextFont | kCtlLabelShow | kCtlLabelColor},
      {3, 0, 0},
      {4, 0, kCtlTextFont | kCtlLabelColor},
      {5, 0, kCtlLine | kCtlSymbolHeading | kCtlLabelColor},
  };
  for (const auto &c : cases) EXPECT_EQ(TypeEditControls(c.dataType, c.symbolNum), c.controls) << c.dataType;
}

TEST(TypeEditor, SessionEdits) {
  std::vector<ObjectTypeDef> t(3);
  t[0] = Type(4, 4, "Label", "Beschriftung");
  t[0].ShowFrom = 1000000, t[0].ShowTo = 5000, t[0].LabelFrom = 1, t[0].LabelTo = 2;
  t[1] = Type(2, 1, "River", "Fluss");
  t[1].Size = 1, t[1].Attribute = 3;
  t[2] = Type(4, 4, "Other", "Andere");
  t[2].ShowFrom = 500, t[2].LabelFrom = 7;

  ObjectTypeEditSession s(t.data(), 3, 2);
  EXPECT_FALSE(s.Select(4));
  ASSERT_TRUE(s.Select(1));
  EXPECT_EQ(s.SetName("Caption"), "Caption");  // language 2 edits the English name
  // An empty name is refused, and the return value is the name still in force.
  EXPECT_EQ(s.SetName(""), "Caption");
  ASSERT_TRUE(s.Select(2));  // leaving a Text entry copies its scales to the label scales
  EXPECT_EQ(t[0].EnglishName, "Caption");
  EXPECT_EQ(t[0].GermanName, "Beschriftung");
  EXPECT_EQ(t[0].LabelFrom, 1000000);
  EXPECT_EQ(t[0].LabelTo, 5000);
  EXPECT_TRUE(s.StyleEnabled());
  EXPECT_EQ(s.Working().Attribute, 3);
  EXPECT_TRUE(s.SetLineSize("x"));
  EXPECT_FALSE(s.SetLineSize("3"));  // a wide line has no style
  EXPECT_EQ(s.Working().Attribute, 0);
  EXPECT_EQ(s.Working().Size, 3);
  // SetNumber writes into the field passed by reference and returns the text of the stored value;
  // text without a number counts as 0.
  EXPECT_EQ(s.SetNumber(s.Working().ObjectSize, "abc"), "0");
  EXPECT_EQ(s.SetNumber(s.Working().ObjectSize, " 25"), "25");
  ASSERT_TRUE(s.Select(3));
  EXPECT_EQ(t[1].Size, 3);
  EXPECT_EQ(t[1].ObjectSize, 25);
  s.Commit();  // OK on a Text entry keeps its label scales
  EXPECT_EQ(t[2].LabelFrom, 7);

  ObjectTypeEditSession german(t.data(), 3, 0);
  ASSERT_TRUE(german.Select(2));
  EXPECT_FALSE(german.StyleEnabled());  // loaded with size 3
  german.SetName("Strom");
  german.Working().SymbolNum = 0x141;
  german.SetSymbolKind(3);
  // The kind replaces the bits above the low byte, and the low byte 0x41 stays.
  EXPECT_EQ(german.Working().SymbolNum, 0x341);
  german.Commit();
  EXPECT_EQ(t[1].GermanName, "Strom");
  EXPECT_EQ(t[1].EnglishName, "River");
}
}  // namespace
