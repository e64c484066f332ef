#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "HDSym_fixture.h"
#include "engine/HDUSE.h"
#include "engine/HDUSE_testutil.h"
#include "engine/HDSym.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

namespace {

std::string DateTextOf(std::string dbfDate) {
  DbfDateToText(dbfDate);
  return dbfDate;
}

// MAIN (slot 1) points into OTHER (slot 2), which points into THIRD (slot 3).
class NameResolution : public symtest::SymbolTest {
 protected:
  void SetUp() override {
    SymbolTest::SetUp();
    main_ = symtest::OpenTestTable(1, dir_ / "MAIN.DBF",
                                   {{"NAME", ftChar, 10},
                                    {"AGE", ftNumeric, 3},
                                    {"PRICE", ftNumeric, 7, 2},
                                    {"BORN", ftDate, 8},
                                    {"OK", ftLogical, 1},
                                    {"NOTES", ftMemo, 10},
                                    {"LINK", ftPoint, 6, 0, 2},
                                    {"REL", ftRelate, 6, 0, 2},
                                    {"TXT", ftText, 6},
                                    {"PIC", ftGraphic, 12}},
                                   {{"Smith", "42", "3.50", "20240229", "T", "17", "2", "2", "abc", "a.jpg"},
                                    {"Jones", "7", "0.25", "19991231", "F", "", "0", "1", "", ""}});
    other_ = symtest::OpenTestTable(2, dir_ / "OTHER.DBF",
                                    {{"TITLE", ftChar, 8}, {"VAL", ftNumeric, 5, 1}, {"NEXT", ftPoint, 4, 0, 3}},
                                    {{"first", "1.5", "1"}, {"second", "2.5", "2"}, {"third", "3.5", "0"}}, 2,
                                    {false, true, false});
    third_ = symtest::OpenTestTable(3, dir_ / "THIRD.DBF", {{"CODE", ftChar, 4}}, {{"AAAA"}, {"BBBB"}});
    symtest::LoadRecord(main_, 1, main_->buffer1.data());
    buf_ = main_->buffer1.data();
  }

  int32_t Resolve(const std::string &name, uint8_t &type, WorkArea *area = nullptr) {
    int32_t code = 0;
    int32_t r = ResolveName(name, area ? area : main_, buf_, type, code);
    return r != 0 ? -r : code;
  }
  ExprValue Fetch(const std::string &name, int32_t *error = nullptr) {
    uint8_t type = 0;
    int32_t code = Resolve(name, type);
    ExprValue v;
    v.kind = type;
    int32_t r = code > 0 ? FetchNameValue(code, main_, buf_, v) : -code;
    if (error) *error = r;
    else EXPECT_EQ(r, 0) << name;
    return v;
  }
  std::string Field(int f) {
    std::string t;
    EXPECT_EQ(GetFieldText(main_, buf_, f, t, 255), 0);
    return t;
  }

  WorkArea *main_ = nullptr, *other_ = nullptr, *third_ = nullptr;
  uint8_t *buf_ = nullptr;
};

TEST_F(NameResolution, NamesToCodesAndTypes) {
  ASSERT_EQ(DefineSymbol(main_, "NAME", "N", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(main_, "SYM", "S", 0, 0), 0);
  struct {
    const char *name;
    int32_t code;
    uint8_t type;
  } cases[] = {
      {"NAME", 0x10000 + 256 + 1, kExString},   {"name", 0x10000 + 256 + 1, kExString},
      {"@NAME", 0x10000 + 256 + 1, kExString},  {"AGE", 0x10000 + 256 + 2, kExInteger},
      {"PRICE", 0x10000 + 256 + 3, kExReal},    {"BORN", 0x10000 + 256 + 4, kExString},
      {"OK", 0x10000 + 256 + 5, kExInteger},    {"NOTES", 0x10000 + 256 + 6, kExInteger},
      {"LINK", 0x10000 + 256 + 7, kExInteger},  {"REL", 0x10000 + 256 + 8, kExInteger},
      {"TXT", 0x10000 + 256 + 9, kExString},    {"PIC", 0x10000 + 256 + 10, kExString},
      {"KEY", 0x10000 + 256 + 246, kExString},  {"RECCOUNT", 0x10000 + 256 + 247, kExInteger},
      {"RECNO", 0x10000 + 256 + 248, kExInteger}, {"FIELDCOUNT", 0x10000 + 256 + 249, kExInteger},
      {"FILENAME", 0x10000 + 256 + 250, kExString}, {"DELETED", 0x10000 + 256 + 251, kExInteger},
      {"SYM", 0x8000 + 2, kExString},
  };
  for (auto &c : cases) {
    uint8_t type = 99;
    EXPECT_EQ(Resolve(c.name, type), c.code) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // Without an area only symbols and system variables are names.
  uint8_t type = 0;
  int32_t code = 0;
  EXPECT_EQ(ResolveName("NAME", nullptr, nullptr, type, code), 0);
  EXPECT_EQ(code, 0x8000 + 1);
  EXPECT_EQ(type, kExReal);
}

TEST_F(NameResolution, NamesThatAreNothing) {
  struct {
    const char *name;
    int32_t error;  // error id on top of the stack
  } cases[] = {{"NOSUCH", 22150300}, {"NOPE.TITLE", 22150201}, {"NAME.TITLE", 22150300},
               {"X]", 22150300},     {"LINK.NOPE", 22150201}, {"LINK.KEY.X", 22150201}};
  for (auto &c : cases) {
    ClearErrorStack();
    uint8_t type = 0;
    EXPECT_LT(Resolve(c.name, type), 0) << c.name;
    int32_t id, passed, io;
    std::string text;
    int32_t last = 0, lastPassed = 0;
    while (NextErrorEntry(id, passed, io, text)) {
      last = id;
      lastPassed = passed;
    }
    EXPECT_TRUE(last == c.error || lastPassed == c.error) << c.name << " " << last << " " << lastPassed;
  }
}

TEST_F(NameResolution, ChainsAreBuiltOncePerArea) {
  uint8_t type = 0;
  int32_t code = Resolve("LINK.TITLE", type);
  ASSERT_GT(code, 0x8000);
  EXPECT_EQ(type, kExString);
  const SymbolEntry *e = SymbolSlot(code - 0x8000);
  EXPECT_EQ(e->value.kind, kExChain);
  EXPECT_EQ(e->name, "LINK.TITLE");
  EXPECT_EQ(e->Text(), "LINK.TITLE");
  EXPECT_EQ(e->owner, 1);
  EXPECT_EQ(e->value.chain.chainMode, 1);
  ASSERT_EQ(e->value.chain.linkCount, 2);
  EXPECT_EQ(e->value.chain.links[0].area, 1);
  EXPECT_EQ(e->value.chain.links[0].field, 7);
  EXPECT_EQ(e->value.chain.links[1].area, 2);
  EXPECT_EQ(e->value.chain.links[1].field, 1);
  EXPECT_EQ(e->chainType, kExString);
  EXPECT_EQ(Resolve("LINK.TITLE", type), code);
  // Another area sees its own chain, not this one.
  uint8_t t2 = 0;
  EXPECT_LT(Resolve("LINK.TITLE", t2, other_), 0);
  EXPECT_EQ(Resolve("REL.VAL", type), code + 1);
  EXPECT_EQ(SymbolSlot(code + 1 - 0x8000)->value.chain.chainMode, 2);
  EXPECT_EQ(type, kExReal);
  // Area release takes the chains along.
  EXPECT_EQ(ReleaseSymbols(main_, true, 0), 0);
  EXPECT_EQ(DynSymb->count, 0);
}

TEST_F(NameResolution, ChainReads) {
  struct {
    const char *name;
    uint8_t kind;
    std::string text;
    double number;
  } cases[] = {
      {"LINK.TITLE", kExString, "second", 0}, {"LINK.VAL", kExReal, "", 2.5},
      {"LINK.NEXT.CODE", kExString, "BBBB", 0}, {"LINK.RECNO", kExInteger, "", 2},
      {"LINK.NEXT.RECNO", kExInteger, "", 2}, {"LINK.DELETED", kExInteger, "", 1},
      {"LINK.RECCOUNT", kExInteger, "", 3},   {"LINK.FIELDCOUNT", kExInteger, "", 3},
      {"LINK.FILENAME", kExString, (dir_ / "OTHER.DBF").string(), 0},
      {"REL.TITLE", kExString, "", 0},  // a RELATE chain reads nothing
  };
  const std::string before = symtest::RecordBytes(other_, 2);
  for (auto &c : cases) {
    ExprValue v = Fetch(c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    if (c.kind == kExString) EXPECT_EQ(v.stringValue, c.text) << c.name;
    else if (c.kind == kExReal) EXPECT_DOUBLE_EQ(v.realValue, c.number) << c.name;
    else EXPECT_EQ(v.integerValue, static_cast<int32_t>(c.number)) << c.name;
  }
  // Reading a deleted linked record leaves it deleted on disk.
  EXPECT_EQ(symtest::RecordBytes(other_, 2), before);
  EXPECT_EQ(before[0], '*');

  // A link that holds 0 gives the empty value.
  symtest::LoadRecord(main_, 2, buf_);
  EXPECT_EQ(Fetch("LINK.TITLE").stringValue, "");
  EXPECT_DOUBLE_EQ(Fetch("LINK.VAL").realValue, 0.0);
  EXPECT_EQ(Fetch("LINK.NEXT.CODE").stringValue, "");
}

TEST_F(NameResolution, ChainFromAnotherArea) {
  uint8_t type = 0;
  int32_t code = Resolve("LINK.TITLE", type);
  ExprValue v;
  v.kind = kExString;
  EXPECT_EQ(FetchNameValue(code, other_, other_->buffer1.data(), v), 22020901);
  EXPECT_EQ(symtest::TopErrorText(), "");  // the place entry that passed it on
  EXPECT_EQ(symtest::TopErrorId(), 22020901);
  EXPECT_EQ(FetchNameValue(code, nullptr, nullptr, v), 22020901);
}

TEST_F(NameResolution, TooManyLinksAreRefused) {
  // OTHER.NEXT leads to THIRD; a self-linked table gives any depth.
  symtest::OpenTestTable(4, dir_ / "LOOP.DBF", {{"UP", ftPoint, 4, 0, 4}, {"V", ftChar, 2}}, {{"1", "ok"}});
  WorkArea *loop = WorkAreaTable[4];
  std::string name;
  for (int i = 0; i < 62; ++i) name += "UP.";
  uint8_t type = 0;
  int32_t code = 0;
  EXPECT_EQ(ResolveName(name + "V", loop, loop->buffer1.data(), type, code), 0);
  EXPECT_EQ(SymbolSlot(code - 0x8000)->value.chain.linkCount, 63);
  EXPECT_EQ(ResolveName("UP." + name + "V", loop, loop->buffer1.data(), type, code), 22150501);
  EXPECT_EQ(code, 0);
}

TEST_F(NameResolution, FieldValuesByKind) {
  EXPECT_EQ(Fetch("NAME").stringValue, "Smith");
  EXPECT_EQ(Fetch("AGE").integerValue, 42);
  EXPECT_DOUBLE_EQ(Fetch("PRICE").realValue, 3.5);
  EXPECT_EQ(Fetch("BORN").stringValue, DateTextOf("20240229"));
  EXPECT_EQ(Fetch("OK").integerValue, 1);
  EXPECT_EQ(Fetch("NOTES").integerValue, 17);
  EXPECT_EQ(Fetch("LINK").integerValue, 2);
  EXPECT_EQ(Fetch("TXT").stringValue, "abc");
  EXPECT_EQ(Fetch("RECCOUNT").integerValue, 2);
  EXPECT_EQ(Fetch("RECNO").integerValue, 1);
  EXPECT_EQ(Fetch("FIELDCOUNT").integerValue, 10);
  EXPECT_EQ(Fetch("DELETED").integerValue, 0);
  buf_[0] = '*';
  EXPECT_EQ(Fetch("DELETED").integerValue, 1);
  // No key line: the value stays as preset.
  uint8_t type = 0;
  ExprValue v;
  v.kind = kExString;
  v.stringValue = "kept";
  EXPECT_EQ(FetchNameValue(Resolve("KEY", type), main_, buf_, v), 0);
  EXPECT_EQ(v.stringValue, "kept");

  symtest::LoadRecord(main_, 2, buf_);
  EXPECT_EQ(Fetch("OK").integerValue, 0);
  EXPECT_EQ(Fetch("NOTES").integerValue, 0);

  // A field read as a kind it cannot give.
  v.kind = kExInteger;
  EXPECT_EQ(FetchNameValue(Resolve("NAME", type), main_, buf_, v), 22070601);
  v.kind = kExReal;
  EXPECT_EQ(FetchNameValue(Resolve("NAME", type), main_, buf_, v), 22070501);
  v.kind = kExChain;
  EXPECT_EQ(FetchNameValue(Resolve("NAME", type), main_, buf_, v), 22070701);
  EXPECT_EQ(FetchNameValue(Resolve("NAME", type), main_, nullptr, v), 22071101);
  EXPECT_EQ(FetchNameValue(Resolve("DELETED", type), main_, nullptr, v), 22071001);
  EXPECT_EQ(FetchNameValue(Resolve("NAME", type), nullptr, buf_, v), 22070201);
  EXPECT_EQ(FetchNameValue(0, main_, buf_, v), 22070100);
}

// Values read in place from the record bytes are those the text parsers give.
TEST_F(NameResolution, FieldValuesReadInPlaceAgreeWithTheParsers) {
  auto put = [&](const char *field, const std::string &bytes) {
    const FieldDesc &fd = main_->Field(FieldNumber(main_, field));
    std::string b = bytes;
    b.resize(fd.length, ' ');
    std::memcpy(buf_ + fd.offset - 1, b.data(), fd.length);
  };
  for (const char *text : {" 42", "-7 ", "  0", " -0", "1,5", "+3", " .5", "3. ", "1e2", "   ", "4 2", "999"}) {
    SCOPED_TRACE(text);
    put("AGE", text);
    int32_t want = 0, err = 0;
    const int32_t wantErr = ParseInt(text, want);
    const ExprValue v = Fetch("AGE", &err);
    EXPECT_EQ(err, wantErr ? 22070601 : 0);
    if (!wantErr) EXPECT_EQ(v.integerValue, want);
  }
  for (const char *text : {"  -3.25", "   3.50", "1234.56", "   .25", "  3.   ", "1,25   ", "       ", "0.10000",
                           "-0.0   ", "  1e-2 ", "  x    "}) {
    SCOPED_TRACE(text);
    put("PRICE", text);
    double want = 0;
    int32_t err = 0;
    const int32_t wantErr = ParseReal(text, want);
    const ExprValue v = Fetch("PRICE", &err);
    EXPECT_EQ(err, wantErr ? 22070501 : 0);
    if (!wantErr) {
      EXPECT_EQ(v.realValue, want);
      EXPECT_EQ(std::signbit(v.realValue), std::signbit(want));
    }
  }
  put("NAME", std::string("\0 Smith \0", 9));
  EXPECT_EQ(Fetch("NAME").stringValue, "Smith");
  put("NAME", "");
  EXPECT_EQ(Fetch("NAME").stringValue, "");
}

TEST_F(NameResolution, GetAndPutForEveryFieldType) {
  struct {
    int field;
    const char *put;
    const char *stored;  // the field's bytes
    const char *got;     // GetFieldText
  } cases[] = {
      {1, "Miller", "Miller    ", "Miller"},
      {1, "a much longer name", "a much lon", "a much lon"},
      {2, "5", "  5", "  5"},
      {2, "5.7", "  5", "  5"},
      {2, "", "  0", "  0"},
      {3, "2.5", "   2.50", "   2.50"},
      {3, "1234.567", "1234.57", "1234.57"},
      {4, "20240101", "20240101", "20240101"},
      {5, "T", "T", "T"},
      {5, "0", "F", "F"},
      {5, "F", "F", "F"},
      {5, "yes", "T", "T"},
      {5, "f", "T", "T"},
      {6, "12", "12        ", "12"},
      {7, "42", "    42", "    42"},
      {8, "3", "     3", "     3"},
      {9, "text", "text  ", "text"},
      {10, "b.png", "b.png       ", "b.png"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.put);
    ASSERT_EQ(PutFieldText(main_, buf_, c.field, c.put, 255), 0);
    const FieldDesc &fd = main_->Field(c.field);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf_) + fd.offset - 1, fd.length), c.stored);
    EXPECT_EQ(Field(c.field), c.got);
  }
  std::string t;
  EXPECT_EQ(GetFieldText(main_, buf_, 0, t, 255), 22170101);
  EXPECT_EQ(GetFieldText(main_, buf_, 11, t, 255), 22170101);
  EXPECT_EQ(symtest::TopErrorText(), "11 in " + main_->fileName);
  EXPECT_EQ(PutFieldText(main_, buf_, 11, "x", 255), 22180101);
  EXPECT_EQ(PutFieldText(main_, nullptr, 1, "x", 255), 22180201);
  EXPECT_EQ(GetFieldText(main_, buf_, 1, t, 3), 0);
  EXPECT_EQ(t, "a m");
  // Trailing NULs go like blanks.
  std::memset(buf_ + 1, 0, 10);
  std::memcpy(buf_ + 1, "ab", 2);
  EXPECT_EQ(Field(1), "ab");
}

TEST_F(NameResolution, NumberTooWideIsRefusedNotCut) {
  const std::string before(reinterpret_cast<char *>(buf_), main_->recordLength);
  EXPECT_EQ(PutFieldText(main_, buf_, 2, "12345", 255), 22180301);
  EXPECT_EQ(PutFieldText(main_, buf_, 3, "123456.5", 255), 22180301);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf_), main_->recordLength), before);
  uint8_t type = 0;
  EXPECT_EQ(StoreNameValue(Resolve("AGE", type), main_, buf_, "1000"), 22180301);
  EXPECT_EQ(Field(2), " 42");
  EXPECT_EQ(StoreNameValue(Resolve("AGE", type), main_, buf_, "999"), 0);
  EXPECT_EQ(Field(2), "999");
  EXPECT_EQ(StoreNameValue(Resolve("PRICE", type), main_, buf_, "12.345678"), 0);
  EXPECT_EQ(Field(3), "  12.35");
}

struct ScriptedQuestion {
  static inline std::vector<int> answers;
  static inline std::vector<std::string> texts, captions;
  static inline std::vector<bool> yesNo;
  static int Ask(const std::string &text, const std::string &caption, bool yn) {
    texts.push_back(text);
    captions.push_back(caption);
    yesNo.push_back(yn);
    int a = answers.empty() ? 8 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  }
};

class StoreWithQuestions : public NameResolution {
 protected:
  void SetUp() override {
    NameResolution::SetUp();
    ScriptedQuestion::answers.clear();
    ScriptedQuestion::texts.clear();
    ScriptedQuestion::captions.clear();
    ScriptedQuestion::yesNo.clear();
    SymbolQuestionHook = ScriptedQuestion::Ask;
    ASSERT_EQ(LoadMessageFile("VENDRIX2.MSG", kMessagesReset, 'E'), 0);
  }
  void TearDown() override {
    SymbolQuestionHook = [](const std::string &, const std::string &, bool) { return 8; };
    ClearMessageTable();
    NameResolution::TearDown();
  }
};

TEST_F(StoreWithQuestions, LongTextAsksFirst) {
  uint8_t type = 0;
  const int32_t code = Resolve("NAME", type);
  struct {
    int answer;
    int32_t error;
    const char *field;
  } cases[] = {{8, 22091005, "Smith"}, {2, 0, "Bartholome"}, {4, 0, "Bartholome"}, {99, 22091005, "Bartholome"}};
  for (auto &c : cases) {
    ASSERT_EQ(PutFieldText(main_, buf_, 1, "Smith", 255), 0);
    ScriptedQuestion::answers = {c.answer};
    EXPECT_EQ(StoreNameValue(code, main_, buf_, "Bartholomew Smith"), c.error) << c.answer;
    if (c.answer != 8 && c.answer != 99) EXPECT_EQ(Field(1), c.field);
    else EXPECT_EQ(Field(1), "Smith");
  }
  ASSERT_FALSE(ScriptedQuestion::texts.empty());
  EXPECT_EQ(ScriptedQuestion::texts[0], "The text is too long for the field\r\n" + main_->fileName +
                                            "\r\nNAME 10 < 17 characters\r\nCut the text to the field length?");
  EXPECT_EQ(ScriptedQuestion::captions[0], "Question");
  EXPECT_TRUE(ScriptedQuestion::yesNo[0]);
  // A text that fits asks nothing.
  ScriptedQuestion::texts.clear();
  EXPECT_EQ(StoreNameValue(code, main_, buf_, "Short"), 0);
  EXPECT_TRUE(ScriptedQuestion::texts.empty());
}

TEST_F(StoreWithQuestions, HeadlessDefaultCancels) {
  SymbolQuestionHook = [](const std::string &, const std::string &, bool) { return 8; };
  uint8_t type = 0;
  EXPECT_EQ(StoreNameValue(Resolve("NAME", type), main_, buf_, "Bartholomew Smith"), 22091005);
  EXPECT_EQ(Field(1), "Smith");
}

TEST_F(StoreWithQuestions, FieldStores) {
  uint8_t type = 0;
  struct {
    const char *name;
    std::string text;
    int32_t error;
    int field;
    const char *got;
  } cases[] = {
      {"OK", "T", 0, 5, "T"},       {"OK", "0", 0, 5, "F"},       {"OK", "yes", 22091005, 5, "F"},
      {"OK", "f", 0, 5, "T"},       {"OK", " F ", 0, 5, "F"},     {"AGE", "17", 0, 2, " 17"},
      {"BORN", DateTextOf("20230615"), 0, 4, "20230615"},
      {"BORN", "nonsense", 1060101, 4, "20230615"},
      {"RECNO", "5", 22090401, 0, ""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " := " + c.text);
    EXPECT_EQ(StoreNameValue(Resolve(c.name, type), main_, buf_, c.text), c.error);
    if (c.field) EXPECT_EQ(Field(c.field), c.got);
  }
  EXPECT_EQ(StoreNameValue(0, main_, buf_, "x"), 22090100);
  EXPECT_EQ(StoreNameValue(3, main_, buf_, "x"), 0);  // a system variable takes nothing
  main_->fileMode = 0;
  EXPECT_EQ(StoreNameValue(Resolve("AGE", type), main_, buf_, "1"), 22090201);
  EXPECT_EQ(Field(2), " 17");
  EXPECT_EQ(ScriptedQuestion::texts.size(), 1u);  // only "yes" was too long
}

TEST_F(StoreWithQuestions, SymbolStores) {
  ASSERT_EQ(DefineSymbol(main_, "S", "C", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(main_, "R", "N", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(main_, "I", "I", 0, 0), 0);
  ASSERT_EQ(DefineSymbol(main_, "ARR", "I", 4, 0), 0);
  uint8_t type = 0;
  EXPECT_EQ(StoreNameValue(Resolve("S", type), main_, buf_, "it's"), 0);
  const SymbolEntry *s = SymbolSlot(FindSymbolSlot("S", main_));
  EXPECT_EQ(s->Text(), "'it's'");
  EXPECT_EQ(s->value.stringValue, "it's");
  EXPECT_EQ(StoreNameValue(Resolve("R", type), main_, buf_, "2,5"), 0);
  EXPECT_DOUBLE_EQ(SymbolSlot(FindSymbolSlot("R", main_))->value.realValue, 2.5);
  EXPECT_EQ(StoreNameValue(Resolve("I", type), main_, buf_, "2.5"), 0);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("I", main_))->value.integerValue, 2);
  // A text that is no number is refused and the symbol keeps its value.
  EXPECT_EQ(StoreNameValue(Resolve("R", type), main_, buf_, "abc"), 22090801);
  EXPECT_EQ(StoreNameValue(Resolve("I", type), main_, buf_, "abc"), 22090801);
  EXPECT_DOUBLE_EQ(SymbolSlot(FindSymbolSlot("R", main_))->value.realValue, 2.5);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("I", main_))->value.integerValue, 2);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("I", main_))->Text(), "2.5");
  // An array symbol is left as it is.
  EXPECT_EQ(StoreNameValue(Resolve("ARR", type), main_, buf_, "9"), 0);
  EXPECT_EQ(SymbolSlot(FindSymbolSlot("ARR", main_))->Text(), "");
}

TEST_F(StoreWithQuestions, ChainStoresWriteTheLinkedRecord) {
  uint8_t type = 0;
  EXPECT_EQ(StoreNameValue(Resolve("LINK.TITLE", type), main_, buf_, "changed"), 0);
  std::string rec = symtest::RecordBytes(other_, 2);
  EXPECT_EQ(rec.substr(1, 8), "changed ");
  EXPECT_EQ(rec[0], '*');
  EXPECT_EQ(Fetch("LINK.TITLE").stringValue, "changed");

  EXPECT_EQ(StoreNameValue(Resolve("LINK.NEXT.CODE", type), main_, buf_, "ZZ"), 0);
  EXPECT_EQ(symtest::RecordBytes(third_, 2).substr(1, 4), "ZZ  ");
  EXPECT_EQ(StoreNameValue(Resolve("LINK.VAL", type), main_, buf_, "7.26"), 0);
  EXPECT_DOUBLE_EQ(Fetch("LINK.VAL").realValue, 7.3);

  // Too long: OK cuts, Cancel keeps the record.
  ScriptedQuestion::answers = {1};
  EXPECT_EQ(StoreNameValue(Resolve("LINK.TITLE", type), main_, buf_, "much too long"), 0);
  EXPECT_EQ(Fetch("LINK.TITLE").stringValue, "much too");
  EXPECT_EQ(ScriptedQuestion::texts.back(), "The text is too long for the field much too long");
  EXPECT_EQ(ScriptedQuestion::captions.back(), "Notice");
  EXPECT_FALSE(ScriptedQuestion::yesNo.back());
  ScriptedQuestion::answers = {8};
  EXPECT_EQ(StoreNameValue(Resolve("LINK.TITLE", type), main_, buf_, "again too long"), 22091005);
  EXPECT_EQ(Fetch("LINK.TITLE").stringValue, "much too");
  // A number too wide for the linked field is refused.
  EXPECT_NE(StoreNameValue(Resolve("LINK.VAL", type), main_, buf_, "123456"), 0);
  EXPECT_DOUBLE_EQ(Fetch("LINK.VAL").realValue, 7.3);

  // A link holding 0 stores nothing; a RELATE chain stores nothing.
  const std::string before = symtest::RecordBytes(other_, 1) + symtest::RecordBytes(other_, 3);
  symtest::LoadRecord(main_, 2, buf_);
  EXPECT_EQ(StoreNameValue(Resolve("LINK.TITLE", type), main_, buf_, "none"), 0);
  EXPECT_EQ(StoreNameValue(Resolve("REL.TITLE", type), main_, buf_, "none"), 0);
  EXPECT_EQ(symtest::RecordBytes(other_, 1) + symtest::RecordBytes(other_, 3), before);
  // LINK.RECNO stores into the caller's own buffer.
  EXPECT_EQ(StoreNameValue(Resolve("LINK.RECNO", type), main_, buf_, "3"), 0);
  EXPECT_EQ(Field(7), "     3");
}

TEST_F(NameResolution, RecordPlaceholder) {
  static WorkArea *seenArea;
  static int seenField;
  static int32_t answer;
  SelectLinkedRecordHook = [](WorkArea *a, int f, const std::string &, void *) {
    seenArea = a;
    seenField = f;
    return answer;
  };
  int owner = 0;
  // A field named with letters beyond ASCII (LÄNK, in code page 437) is found by its whole
  // name, in a chain too.
  WorkArea *umlaut = symtest::OpenTestTable(4, dir_ / "UML.DBF", {{"L\x8E" "NK", ftPoint, 6, 0, 2}}, {{"2"}});
  struct {
    WorkArea *from;
    const char *text;
    int32_t answer;
    int32_t error;
    const char *result;
    WorkArea *area;
    int field;
  } cases[] = {
      {main_, "LINK=??????", 7, 0, "LINK=000007", main_, 7},
      {main_, "AGE>3 & (LINK.TITLE=??????)", 1234567, 0, "AGE>3 & (LINK.TITLE=1234567)", other_, 1},
      {main_, "LINK=??????", 0, 22160505, "LINK=??????", main_, 7},
      {main_, "NOPE.X=??????", 7, 22160201, "NOPE.X=??????", nullptr, 0},
      {main_, "NAME.X=??????", 7, 22160601, "NAME.X=??????", nullptr, 0},
      {main_, "LINK.NOPE=??????", 7, 22160401, "LINK.NOPE=??????", nullptr, 0},
      {umlaut, "L\x8E" "NK=??????", 5, 0, "L\x8E" "NK=000005", umlaut, 1},
      {umlaut, "AGE>3 & L\x8E" "NK.TITLE=??????", 9, 0, "AGE>3 & L\x8E" "NK.TITLE=000009", other_, 1},
      {umlaut, "\x90T\x90=??????", 9, 22160401, "\x90T\x90=??????", nullptr, 0},
  };
  for (auto &c : cases) {
    seenArea = nullptr;
    seenField = 0;
    answer = c.answer;
    std::string text = c.text;
    EXPECT_EQ(PickRecordPlaceholder(c.from, text, &owner), c.error) << c.text;
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(seenArea, c.area) << c.text;
    EXPECT_EQ(seenField, c.field) << c.text;
  }
  // A name no field has is named as typed.
  ClearErrorStack();
  std::string unknown = "X & \x90T\x90=??????";
  EXPECT_EQ(PickRecordPlaceholder(umlaut, unknown, &owner), 22160401);
  EXPECT_EQ(symtest::TopErrorText(), "\xC9T\xC9");
  std::string text = "LINK=??????";
  EXPECT_EQ(PickRecordPlaceholder(main_, text, nullptr), 22160101);
  EXPECT_EQ(text, "LINK=??????");
  SelectLinkedRecordHook = [](WorkArea *, int, const std::string &, void *) -> int32_t { return 0; };
}

TEST_F(NameResolution, EvaluateTextOnce) {
  std::string out;
  EXPECT_EQ(EvaluateTextOnce(main_, buf_, "NAME", out, 255), 0);
  EXPECT_EQ(out, "Smith");
  EXPECT_EQ(EvaluateTextOnce(main_, buf_, "NAME", out, 3), 0);
  EXPECT_EQ(out, "Smi");
  EXPECT_NE(EvaluateTextOnce(main_, buf_, "NOSUCH", out, 255), 0);
  int32_t id, passed, io;
  std::string text;
  bool sawPlace = false;
  while (NextErrorEntry(id, passed, io, text)) sawPlace |= passed == 22140100 && text == "NOSUCH";
  EXPECT_TRUE(sawPlace);
}

}  // namespace

namespace {

// GDAL reads the tables after chain reads and stores: reads leave a deleted record deleted
// (GDAL skips it), stores land in the linked record.
TEST_F(StoreWithQuestions, TablesAsGdalSeesThem) {
  if (!tabletest::ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  EXPECT_EQ(Fetch("LINK.TITLE").stringValue, "second");
  EXPECT_EQ(Fetch("LINK.DELETED").integerValue, 1);
  uint8_t type = 0;
  ASSERT_EQ(StoreNameValue(Resolve("LINK.NEXT.CODE", type), main_, buf_, "ZZ"), 0);
  std::string out;
  ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-al", "-q", other_->fileName}, out), 0) << out;
  EXPECT_NE(out.find("TITLE (String) = first"), std::string::npos) << out;
  EXPECT_EQ(out.find("TITLE (String) = second"), std::string::npos) << out;
  EXPECT_NE(out.find("TITLE (String) = third"), std::string::npos) << out;
  ASSERT_EQ(tabletest::RunProgram({"ogrinfo", "-ro", "-al", "-q", third_->fileName}, out), 0) << out;
  EXPECT_NE(out.find("OGRFeature(THIRD):1\n  CODE (String) = ZZ"), std::string::npos) << out;
  EXPECT_NE(out.find("CODE (String) = AAAA"), std::string::npos) << out;
}

TEST_F(NameResolution, KeyPseudoFieldFromTheDefinitionFile) {
  ExprValue v;
  v.kind = kExString;
  uint8_t type = 0;
  const int32_t key = Resolve("KEY", type);
  main_->keyExpr = 1;
  PrjList.assign(1, PrjEntry{});
  EXPECT_EQ(FetchNameValue(key, main_, buf_, v), 0);
  EXPECT_EQ(v.stringValue, "[KEY not yet defined]");
  NExType expr;
  InitExpr(expr, main_, buf_, 0, nullptr);
  ASSERT_EQ(CompileExpr(expr, "NAME + '/'"), 0);
  PrjList[0].expr = &expr;
  EXPECT_EQ(FetchNameValue(key, main_, buf_, v), 0);
  EXPECT_EQ(v.stringValue, "Smith/");
  // A linked table without a key line.
  EXPECT_EQ(FetchNameValue(Resolve("LINK.KEY", type), main_, buf_, v), 22021100);
  DoneExpr(expr);
  PrjList.clear();
  main_->keyExpr = 0;
}

TEST_F(NameResolution, TableLayerReachesTheSymbols) {
  EXPECT_FALSE(GlobalSymbolExistsHook("LASTERROR"));
  ASSERT_EQ(DefineLastErrorSymbol(), 0);
  EXPECT_TRUE(GlobalSymbolExistsHook("LASTERROR"));
  ASSERT_EQ(DefineSymbol(other_, "MINE", "N", 0, 2), 0);
  uint8_t type = 0;
  ASSERT_GT(Resolve("LINK.TITLE", type), 0);
  ReleaseChainedFieldSymbolsHook(main_);
  EXPECT_EQ(FindSymbolSlot("LINK.TITLE", main_), 0);
  EXPECT_NE(FindSymbolSlot("MINE", other_), 0);
  EXPECT_EQ(ReleaseOwnerSymbolsHook(2), 0);
  EXPECT_EQ(FindSymbolSlot("MINE", other_), 0);
  EXPECT_NE(FindSymbolSlot("LASTERROR", nullptr), 0);
}

}  // namespace

namespace {

// A table that links to itself: a parent link read through a chain shows the parent.
TEST_F(StoreWithQuestions, SelfLinkedTable) {
  WorkArea *tax = symtest::OpenTestTable(
      4, dir_ / "TAXA.DBF", {{"UP", ftPoint, 4, 0, 4}, {"NAME", ftChar, 8}},
      {{"2", "species"}, {"3", "genus"}, {"0", "family"}});
  symtest::LoadRecord(tax, 1, tax->buffer1.data());
  uint8_t *rec = tax->buffer1.data();
  struct {
    const char *name, *value;
  } cases[] = {{"NAME", "species"}, {"UP.NAME", "genus"}, {"UP.UP.NAME", "family"}, {"UP.UP.UP.NAME", ""}};
  for (auto &c : cases) {
    uint8_t type = 0;
    int32_t code = 0;
    ASSERT_EQ(ResolveName(c.name, tax, rec, type, code), 0) << c.name;
    ExprValue v;
    v.kind = type;
    EXPECT_EQ(FetchNameValue(code, tax, rec, v), 0) << c.name;
    EXPECT_EQ(v.stringValue, c.value) << c.name;
  }
  EXPECT_EQ(tax->currentRecord, 1);  // reading the parents leaves the position alone
  // Storing into another record of the caller's own table is refused: the caller's buffer
  // would write over it.
  const std::string before = symtest::RecordBytes(tax, 2);
  uint8_t type = 0;
  int32_t code = 0;
  ASSERT_EQ(ResolveName("UP.NAME", tax, rec, type, code), 0);
  EXPECT_EQ(StoreNameValue(code, tax, rec, "changed"), 22091601);
  EXPECT_EQ(symtest::RecordBytes(tax, 2), before);
}

}  // namespace
