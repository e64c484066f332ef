/*
 * Exercises the symbol table by defining names for an owner, looking them up from a work area,
 * assigning and reading them, listing them and releasing them. Owner and work area together decide
 * which symbols a lookup can see, and most cases vary these two. The table is global, but the
 * fixture builds a new one for each test, so slot and array numbers can be expected literally,
 * counting from 1. Within a test the order of definitions and releases therefore matters, since it
 * decides which slot a name gets. The last tests check the hooks and the use of symbols inside
 * expressions.
 */
#include "engine/HDSym.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HDSym_fixture.h"

namespace {

using symtest::SymbolTest;

// The kind travels into the call with v, so a caller that wants to read integerValue passes
// kExInteger. A failed fetch is reported but v is still returned.
ExprValue Fetch(int32_t code, WorkArea *area = nullptr, uint8_t *buf = nullptr, uint8_t kind = kExReal) {
  ExprValue v;
  v.kind = kind;
  EXPECT_EQ(FetchNameValue(code, area, buf, v), 0);
  return v;
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. After a
// failure the test goes on with whatever code was set, 0 at first.
int32_t Code(const std::string &name, WorkArea *area = nullptr) {
  uint8_t type = 0;
  int32_t code = 0;
  EXPECT_EQ(ResolveName(name, area, nullptr, type, code), 0) << name;
  return code;
}

TEST_F(SymbolTest, EveryOwnerDefinedAssignedListedAndReleased) {
  WorkArea *seven = symtest::OpenTestTable(7, dir_ / "SEVEN.DBF", {{"F", ftChar, 4}}, {});
  WorkArea *eight = symtest::OpenTestTable(8, dir_ / "EIGHT.DBF", {{"F", ftChar, 4}}, {});
  // The flags state from where a symbol of that owner can be found. An owner equal to a work-area
  // slot is visible from that area alone, and 300 is accepted by the definition but found from
  // none of the three places.
  struct {
    int32_t owner;
    bool inSeven, inEight, withoutArea;
  } owners[] = {{0, true, true, true},          {7, true, false, false},       {300, false, false, false},
                {kOwnerSystem, true, true, true}, {kOwnerFormRuntime, true, true, true},
                {kOwnerLauncher, true, true, true}, {kOwnerCommandWindow, true, true, true},
                {kOwnerBase, true, true, true},   {20005, true, true, true}};
  for (auto &o : owners) {
    SCOPED_TRACE(o.owner);
    const std::string name = "S" + std::to_string(o.owner);
    ASSERT_EQ(DefineSymbol(seven, name, "N", 0, o.owner), 0);
    EXPECT_EQ(FindSymbolSlot(name, seven) != 0, o.inSeven);
    EXPECT_EQ(FindSymbolSlot(name, eight) != 0, o.inEight);
    EXPECT_EQ(FindSymbolSlot(name, nullptr) != 0, o.withoutArea);
    if (o.inSeven) {
      ASSERT_EQ(AssignSymbol(seven, nullptr, false, "12", name), 0);
      EXPECT_DOUBLE_EQ(Fetch(Code(name, seven), seven).realValue, 12.0);
      std::string line;
      int32_t pos = 0;
      // Owner 0 does not filter the listing, but S0 was defined first and so is still the first
      // line. For the other owners the filter leaves just their own symbol.
      NextSymbolLine(line, 255, pos, o.owner);
      EXPECT_EQ(line, o.owner == 0 ? "S0 = 12" : name + " = 12");
    }
  }
  // Each owner releases only its own.
  for (auto &o : owners) {
    // Owner 0 is left out because releasing it without an area would empty the whole table, and
    // 300 because its symbol cannot be looked up.
    if (o.owner == 0 || o.owner == 300) continue;
    const std::string name = "S" + std::to_string(o.owner);
    // The symbol of owner 7 can be seen only from its area, so its release needs that area; the
    // others go without one.
    EXPECT_EQ(ReleaseSymbols(o.owner == 7 ? seven : nullptr, false, o.owner), 0);
    EXPECT_EQ(FindSymbolSlot(name, seven), 0) << name;
  }
  EXPECT_NE(FindSymbolSlot("S0", nullptr), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "S0", "", 0, 0), 0);
  EXPECT_EQ(FindSymbolSlot("S0", nullptr), 0);
}

TEST_F(SymbolTest, AreaSymbolsFollowTheSlotNotTheName) {
  WorkArea *seven = symtest::OpenTestTable(7, dir_ / "SEVEN.DBF", {{"F", ftChar, 4}}, {});
  WorkArea *other = symtest::OpenTestTable(9, dir_ / "OTHER.DBF", {{"F", ftChar, 4}}, {});
  ASSERT_EQ(DefineSymbol(seven, "X", "I", 0, 7), 0);
  ASSERT_EQ(DefineSymbol(other, "X", "C", 0, 0), 0);  // not visible from area 9, so allowed
  EXPECT_EQ(FindSymbolSlot("X", seven), 1);           // lowest visible slot wins
  EXPECT_EQ(FindSymbolSlot("X", other), 2);
  EXPECT_EQ(FindSymbolSlot("x", nullptr), 2);
  // Seen from area 7 the name is taken by slot 1, so even a global definition with the same type
  // is refused. The error text names the owner of the symbol in the way.
  EXPECT_EQ(DefineSymbol(seven, "X", "I", 0, 0), 22031201);
  EXPECT_EQ(symtest::TopErrorText(), "X - owner is modul 7");
}

TEST_F(SymbolTest, DefinitionErrors) {
  // The rows run in order against one table. The first A succeeds and makes the next two fail,
  // with the same type or another. B fails with type Q and succeeds later, which shows that a
  // refused definition leaves nothing behind. An empty type asks for a release, hence the
  // different error for the unknown NOPE.
  struct {
    const char *name, *type;
    int32_t error;
  } cases[] = {
      {"A", "N", 0},          {"A", "N", 22031201},  {"A", "C", 22031201},  {"", "N", 22031301},
      {"TRIM", "N", 22030801}, {"date", "N", 22030801}, {"OR", "N", 22030801}, {"+", "N", 22030801},
      {"<>", "N", 22030801},  {"MOD", "N", 22030801}, {"1ST", "N", 22031401}, {"_X", "N", 22031401},
      {"B", "Q", 22030301},   {"NOPE", "", 22030201}, {"B", "str", 0},       {"C", "Logical", 0},
      {"D", "real", 0},
  };
  for (auto &c : cases) EXPECT_EQ(DefineSymbol(nullptr, c.name, c.type, 0, 0), c.error) << c.name << " " << c.type;
  // Type words are accepted in either case and in longer forms, and a logical symbol is stored as
  // an integer.
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("B", nullptr))->value.kind, kExString);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("C", nullptr))->value.kind, kExInteger);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("D", nullptr))->value.kind, kExReal);
  // Release and define again to change a type.
  EXPECT_EQ(DefineSymbol(nullptr, "A", "", 0, 0), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "A", "C", 0, 0), 0);
  EXPECT_EQ(FindSymbolSlot("A", nullptr), 1);  // the freed slot is taken again
}

TEST_F(SymbolTest, ReleaseByAnotherOwnerDoesNothing) {
  ASSERT_EQ(DefineSymbol(nullptr, "R", "N", 0, 20001), 0);
  // The mismatch is not reported as an error: the call returns 0 and only the lookup shows that
  // the symbol is still there. Owner 0 is not bound by this, as the Listing test releases a symbol
  // of owner 1050 with it.
  EXPECT_EQ(DefineSymbol(nullptr, "R", "", 0, 20002), 0);
  EXPECT_NE(FindSymbolSlot("R", nullptr), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "R", "", 0, 20001), 0);
  EXPECT_EQ(FindSymbolSlot("R", nullptr), 0);
}

TEST_F(SymbolTest, CapacityLeavesTheLastSlotUnused) {
  for (int i = 1; i <= 1023; ++i) ASSERT_EQ(DefineSymbol(nullptr, "V" + std::to_string(i), "I", 0, 0), 0) << i;
  EXPECT_EQ(DefineSymbol(nullptr, "V1024", "I", 0, 0), 22030401);
  // Integer division rounds down, so a table that accepts no more symbols reports 99 and not 100.
  EXPECT_EQ(SymbolTableUsage(), 1023 * 100 / 1024);
  EXPECT_EQ(DefineSymbol(nullptr, "V5", "", 0, 0), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "V1024", "I", 0, 0), 0);
  EXPECT_EQ(FindSymbolSlot("V1024", nullptr), 5);
}

TEST_F(SymbolTest, SmallCapacityFromTheSetting) {
  // SetUp has already created a table of the default size, so it is freed before the small one is
  // made. A capacity of 3 holds two symbols.
  FreeSymbolTable();
  ASSERT_TRUE(InitSymbolTable(3));
  EXPECT_EQ(DefineSymbol(nullptr, "A", "I", 0, 0), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "B", "I", 0, 0), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "C", "I", 0, 0), 22030401);
}

TEST_F(SymbolTest, ArraysAndTheirSyntaxStatus) {
  // A length above the limit is cut to kMaxArrayLength without an error.
  ASSERT_EQ(DefineSymbol(nullptr, "BIG", "I", 2000000, 0), 0);
  const SymbolEntry *big = SymbolSlot(FindSymbolSlot("BIG", nullptr));
  EXPECT_EQ(big->arrayLength, kMaxArrayLength);
  EXPECT_EQ(big->arrayNumber, 1);
  ASSERT_EQ(DefineSymbol(nullptr, "NAMES", "C", 3, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "PLAIN", "N", 0, 0), 0);

  // The status describes how the brackets fit the name and is set even when nothing is found: 1
  // for a well-formed index, also on the unknown NONE, 6 for an array without an index, 5 for an
  // index on a plain symbol, 2 for a lone closing bracket and 3 for one that comes before the
  // opening bracket. Each lookup sets it again, so it must be read straight afterwards.
  struct {
    const char *name;
    bool found;
    int32_t status;
  } cases[] = {{"NAMES[2]", true, 1}, {"NAMES", true, 6},   {"PLAIN[1]", true, 5}, {"PLAIN", true, 0},
               {"NAMES]", false, 2}, {"NAMES]X[1]", false, 3}, {"NONE[1]", false, 1}};
  for (auto &c : cases) {
    EXPECT_EQ(FindSymbolSlot(c.name, nullptr) != 0, c.found) << c.name;
    EXPECT_EQ(ArraySyntaxStatus, c.status) << c.name;
  }

  // Reading an element takes the symbol code, the base plus the slot, while writing one takes the
  // array number. The two are not interchangeable.
  const int32_t namesCode = kSymbolCodeBase + FindSymbolSlot("NAMES", nullptr);
  const int32_t namesArray = SymbolSlot(FindSymbolSlot("NAMES", nullptr))->arrayNumber;
  ExprValue v;
  v.kind = kExString;
  v.stringValue = "second";
  EXPECT_EQ(SetArrayElement(namesArray, 2, v), 0);
  // Valid indexes run from 1 to the defined length, so for three elements both 4 and 0 are
  // refused. Array number 0 means no array and has its own error.
  EXPECT_EQ(SetArrayElement(namesArray, 4, v), 22200101);
  EXPECT_EQ(SetArrayElement(namesArray, 0, v), 22200101);
  EXPECT_EQ(SetArrayElement(0, 1, v), 22200201);
  ExprValue out;
  EXPECT_EQ(ReadArrayElement(namesCode, 2, out), 0);
  EXPECT_EQ(out.kind, kExString);
  EXPECT_EQ(out.stringValue, "second");
  EXPECT_EQ(ReadArrayElement(namesCode, 1, out), 0);
  EXPECT_EQ(out.stringValue, "");  // elements start empty
  EXPECT_EQ(ReadArrayElement(namesCode, 4, out), 22190201);
  EXPECT_EQ(ReadArrayElement(0, 1, out), 22190101);
  // A plain symbol gives the same error as an index out of range, not the one for an invalid code.
  EXPECT_EQ(ReadArrayElement(kSymbolCodeBase + FindSymbolSlot("PLAIN", nullptr), 1, out), 22190201);

  const int32_t bigCode = kSymbolCodeBase + FindSymbolSlot("BIG", nullptr);
  ExprValue n;
  n.kind = kExInteger;
  n.integerValue = 77;
  // Array number 1 belongs to BIG, as checked above. The highest index is itself usable.
  EXPECT_EQ(SetArrayElement(1, kMaxArrayLength, n), 0);
  EXPECT_EQ(ReadArrayElement(bigCode, kMaxArrayLength, out), 0);
  EXPECT_EQ(out.integerValue, 77);

  // Releasing frees the element list; a new array takes the lowest free number.
  EXPECT_EQ(DefineSymbol(nullptr, "BIG", "", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "AGAIN", "N", 5, 0), 0);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("AGAIN", nullptr))->arrayNumber, 1);
}

TEST_F(SymbolTest, AllArrayNumbersInUse) {
  for (int i = 1; i <= kMaxSymbolArrays; ++i)
    ASSERT_EQ(DefineSymbol(nullptr, "A" + std::to_string(i), "I", 2, 0), 0) << i;
  // The name relies on kMaxSymbolArrays being at most 256; with a larger limit the loop would
  // already have defined A257 and the error would be that of a duplicate.
  EXPECT_EQ(DefineSymbol(nullptr, "A257", "I", 2, 0), 22031101);
  EXPECT_EQ(FindSymbolSlot("A257", nullptr), 0);
  EXPECT_EQ(DefineSymbol(nullptr, "A257", "I", 0, 0), 0);  // a plain symbol needs no list
}

TEST_F(SymbolTest, AssignmentConverts) {
  ASSERT_EQ(DefineSymbol(nullptr, "I", "I", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "R", "R", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "S", "S", 0, 0), 0);
  struct {
    const char *name, *text;
    int32_t error;
    double expect;
  } cases[] = {{"I", "2.5", 0, 2},         {"I", "3.5", 0, 4},         {"I", "-2.5", 0, -2},
               {"I", "7", 0, 7},           {"R", "7", 0, 7},           {"R", "1.25", 0, 1.25},
               {"I", "'x'", 22050801, 7},  {"R", "'x'", 22050801, 1.25}, {"S", "1", 22050801, 0},
               {"I", "3000000000.0", 22050901, 7}, {"NOPE", "1", 22050101, 0}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " := " + c.text);
    EXPECT_EQ(AssignSymbol(nullptr, nullptr, false, c.text, c.name), c.error);
    if (std::string(c.name) == "I") {
      const SymbolEntry *e = SymbolSlot(FindSymbolSlot("I", nullptr));
      EXPECT_EQ(e->value.kind, kExInteger);
      EXPECT_EQ(e->value.integerValue, static_cast<int32_t>(c.expect));
    } else if (std::string(c.name) == "R") {
      EXPECT_DOUBLE_EQ(SymbolSlot(FindSymbolSlot("R", nullptr))->value.realValue, c.expect);
    }
  }
  EXPECT_EQ(AssignSymbol(nullptr, nullptr, false, "'hello'", "s"), 0);
  const SymbolEntry *s = SymbolSlot(FindSymbolSlot("S", nullptr));
  EXPECT_EQ(s->value.stringValue, "hello");
  EXPECT_EQ(s->Text(), "'hello'");
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("I", nullptr))->Text(), "7");
}

TEST_F(SymbolTest, FormulaIsEvaluatedAtEachUse) {
  WorkArea *a = symtest::OpenTestTable(1, dir_ / "T.DBF", {{"QTY", ftNumeric, 4}}, {{"5"}, {"9"}});
  ASSERT_EQ(DefineSymbol(a, "FQ", "I", 0, 0), 0);
  ASSERT_EQ(AssignSymbol(a, a->buffer1.data(), true, "QTY", "FQ"), 0);
  const SymbolEntry *e = SymbolSlot(FindSymbolSlot("FQ", a));
  EXPECT_EQ(e->formula, 1);
  EXPECT_EQ(e->Text(), "QTY");
  EXPECT_EQ(e->value.integerValue, 0);  // a formula stores no value
  const int32_t code = Code("FQ", a);
  // Holds one record: the deletion flag and the four characters of QTY. Passing it to Fetch shows
  // that the formula reads the buffer it is given, not the one it was assigned with.
  uint8_t rec[5];
  std::memcpy(rec, "    5", 5);
  EXPECT_EQ(Fetch(code, a, rec, kExInteger).integerValue, 5);
  std::memcpy(rec, "   42", 5);
  EXPECT_EQ(Fetch(code, a, rec, kExInteger).integerValue, 42);
  // A stored value turns the formula into a plain symbol.
  EXPECT_EQ(StoreNameValue(code, a, rec, "3"), 0);
  EXPECT_EQ(e->formula, 0);
  // The record still says 42, so the 3 proves that the formula is no longer evaluated.
  EXPECT_EQ(Fetch(code, a, rec, kExInteger).integerValue, 3);
}

TEST_F(SymbolTest, GroupRelease) {
  ASSERT_EQ(DefineSymbol(nullptr, "A", "N", 0, 20005), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "B", "N", 0, 20006), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "C", "N", 0, 20005), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "D", "N", 0, 0), 0);
  EXPECT_EQ(ReleaseSymbols(nullptr, false, 20005), 0);
  EXPECT_EQ(FindSymbolSlot("A", nullptr), 0);
  EXPECT_EQ(FindSymbolSlot("C", nullptr), 0);
  EXPECT_NE(FindSymbolSlot("B", nullptr), 0);
  EXPECT_NE(FindSymbolSlot("D", nullptr), 0);
  // The count is the highest slot in use, not the number of symbols: D in slot 4 holds it at 4
  // although slots 1 and 3 are free.
  EXPECT_EQ(DynSymb->count, 4);

  // A same-named symbol in an earlier slot hides the group's own one from the release.
  WorkArea *seven = symtest::OpenTestTable(7, dir_ / "SEVEN.DBF", {{"F", ftChar, 4}}, {});
  ASSERT_EQ(DefineSymbol(seven, "B", "N", 0, 7), 22031201);  // B of 20006 is visible
  ASSERT_EQ(DefineSymbol(nullptr, "B", "", 0, 0), 0);
  // HID, X and B refill the three freed slots, which pushes the X of owner 20009 to slot 5, behind
  // the X of area 7.
  ASSERT_EQ(DefineSymbol(nullptr, "HID", "N", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(seven, "X", "N", 0, 7), 0);
  ASSERT_EQ(DefineSymbol(seven, "B", "N", 0, 7), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "X", "I", 0, 20009), 0);  // X of area 7 is not visible here
  ASSERT_EQ(DefineSymbol(seven, "Y", "N", 0, 20009), 0);
  EXPECT_EQ(ReleaseSymbols(seven, false, 20009), 0);
  EXPECT_EQ(FindSymbolSlot("Y", nullptr), 0);
  // X of run 20009 lies after X of area 7, which the lookup from area 7 finds first.
  int32_t slots = 0;
  // Walks the slots directly, since a lookup by name returns just the first visible match and
  // could not show that both are still there.
  for (int32_t i = 1; i <= DynSymb->count; ++i)
    if (SymbolSlot(i)->name == "X") ++slots;
  EXPECT_EQ(slots, 2);

  // Owner 0 without an area releases everything, area symbols included, and trims the list.
  EXPECT_EQ(ReleaseSymbols(nullptr, false, 0), 0);
  EXPECT_EQ(DynSymb->count, 0);
}

TEST_F(SymbolTest, AreaReleaseTakesItsSymbolsAndChains) {
  WorkArea *seven = symtest::OpenTestTable(7, dir_ / "SEVEN.DBF", {{"F", ftChar, 4}}, {});
  ASSERT_EQ(DefineSymbol(seven, "P", "N", 0, 7), 0);
  ASSERT_EQ(DefineSymbol(seven, "G", "N", 0, 0), 0);
  // With an area given, owner 0 releases the symbols owned by that area's slot and keeps global
  // ones, even those defined from the same area. G in slot 2 keeps the count at 2.
  EXPECT_EQ(ReleaseSymbols(seven, false, 0), 0);
  EXPECT_EQ(FindSymbolSlot("P", seven), 0);
  EXPECT_NE(FindSymbolSlot("G", seven), 0);
  EXPECT_EQ(DynSymb->count, 2);
}

TEST_F(SymbolTest, Listing) {
  ASSERT_EQ(DefineSymbol(nullptr, "ONE", "N", 0, 1041), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "TWO", "S", 0, 1050), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "THREE", "I", 0, 1041), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, false, "'abc'", "TWO"), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "TWO", "", 0, 0), 0);
  ASSERT_EQ(AssignSymbol(nullptr, nullptr, false, "1.5", "ONE"), 0);

  std::vector<std::string> lines;
  std::string line;
  int32_t pos = 0;
  do {
    NextSymbolLine(line, 255, pos, 0);
    lines.push_back(line);
  } while (line != "<EOF>");
  // The released TWO still takes up a line, with name and value empty, because slot 3 behind it is
  // in use. THREE was never assigned and so shows no value.
  EXPECT_EQ(lines, (std::vector<std::string>{"ONE = 1.5", " = ", "THREE = ", "<EOF>"}));

  lines.clear();
  pos = 0;
  do {
    // The limit cuts "ONE = 1.5" after the equals sign. The end mark is exactly five characters
    // long and survives the cut, so the loop still ends. The owner filter skips the empty slot.
    NextSymbolLine(line, 5, pos, 1041);
    lines.push_back(line);
  } while (line != "<EOF>");
  EXPECT_EQ(lines, (std::vector<std::string>{"ONE =", "THREE", "<EOF>"}));
}

TEST_F(SymbolTest, StartChecksAndHooks) {
  EXPECT_EQ(ResolveNameHook, &ResolveName);
  EXPECT_EQ(FetchNameValueHook, &FetchNameValue);
  EXPECT_EQ(RecordPlaceholderHook, &PickRecordPlaceholder);
  EXPECT_EQ(DefineLastErrorSymbol(), 0);
  const SymbolEntry *e = SymbolSlot(FindSymbolSlot("LASTERROR", nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->owner, kOwnerSystem);
  EXPECT_EQ(e->value.kind, kExReal);
  std::string name = "lasterror";
  // The name is rewritten in place with the upper-case spelling of the symbol.
  EXPECT_TRUE(ResolveSymbolName(name, 255));
  EXPECT_EQ(name, "LASTERROR");
  EXPECT_TRUE(SymbolVisibleHook("LASTERROR", nullptr));

  IndexHandle *ix = nullptr;
  NExType *key = nullptr;
  // Called with null as their first argument, both index hooks return an error code of their own.
  EXPECT_EQ(OpenIndexHook(nullptr, ix, key, true, false, "X.FIX", false, true), 22120101);
  EXPECT_EQ(BuildIndexHook(nullptr, ix, key, nullptr, 1, false, true, 0, "X.FIX", "NAME", true), 22110101);
}

}  // namespace

namespace {

// Symbols, formulas and array elements as the expression language sees them.
TEST_F(SymbolTest, ExpressionsReadSymbolsAndArrays) {
  WorkArea *a = symtest::OpenTestTable(3, dir_ / "T.DBF", {{"QTY", ftNumeric, 4}}, {{"6"}});
  symtest::LoadRecord(a, 1, a->buffer1.data());
  uint8_t *rec = a->buffer1.data();
  ASSERT_EQ(DefineSymbol(nullptr, "ARR", "I", 3, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "NAMES", "C", 2, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "RATE", "N", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(nullptr, "TOTAL", "N", 0, 0), 0);
  // Owner 3 is the slot of the table opened above, so LOCAL can be used only in expressions
  // evaluated with that area.
  ASSERT_EQ(DefineSymbol(a, "LOCAL", "I", 0, 3), 0);
  ExprValue v;
  v.kind = kExInteger;
  v.integerValue = 40;
  ASSERT_EQ(SetArrayElement(SymbolSlot(FindSymbolSlot("ARR", nullptr))->arrayNumber, 2, v), 0);
  v.kind = kExString;
  v.stringValue = "abc";
  ASSERT_EQ(SetArrayElement(SymbolSlot(FindSymbolSlot("NAMES", nullptr))->arrayNumber, 1, v), 0);
  ASSERT_EQ(AssignSymbol(a, rec, false, "0.5", "RATE"), 0);
  ASSERT_EQ(AssignSymbol(a, rec, true, "QTY * RATE", "TOTAL"), 0);
  ASSERT_EQ(AssignSymbol(a, rec, false, "7", "LOCAL"), 0);

  // QTY is 6 in the loaded record, so the formula TOTAL gives 6 * 0.5 = 3 and LOCAL + QTY gives 7
  // + 6 = 13. ARR[1] was never set and reads as 0.
  struct {
    const char *expr, *result;
  } cases[] = {{"ARR[2] + 2", "42"},       {"ARR[1]", "0"},        {"NAMES[1] + 'd'", "abcd"},
               {"RATE * 4", "2"},           {"TOTAL", "3"},         {"LOCAL + QTY", "13"},
               {"SYMBOL('RATE')", "1"},     {"SYMBOL('NOPE')", "0"}};
  for (auto &c : cases) {
    std::string out;
    EXPECT_EQ(EvaluateTextOnce(a, rec, c.expr, out, 255), 0) << c.expr;
    EXPECT_EQ(out, c.result) << c.expr;
  }
  // The formula follows the record.
  std::memcpy(rec + 1, "  10", 4);
  std::string out;
  EXPECT_EQ(EvaluateTextOnce(a, rec, "TOTAL", out, 255), 0);
  EXPECT_EQ(out, "5");
  // These fail for four different reasons: an index beyond the length of 3, an index on a plain
  // symbol, an array without an index, and an area symbol used without its area. The std::string
  // makes the test for LOCAL compare text and not pointers.
  for (const char *bad : {"ARR[4]", "RATE[1]", "ARR", "LOCAL"}) {
    ClearErrorStack();
    EXPECT_NE(EvaluateTextOnce(bad == std::string("LOCAL") ? nullptr : a, rec, bad, out, 255), 0) << bad;
  }
}

}  // namespace
