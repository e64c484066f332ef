// Memo files: block arithmetic, reading, copies to and from text files, search, editing through
// the editor hook, and memos read back by an outside reader (Debian's python3-dbfread).
#include <cstring>

#include "HDUSE_testutil.h"
#include "engine/HDIbuild.h"
#include "engine/HDMemo.h"
#include "engine/HDSym.h"
#include "platform/os/oschange.h"
#include "platform/os/osnames.h"
#include "support/HSbytes.h"

using namespace tabletest;

namespace {

constexpr int kMemoField = 2;

class MemoTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    MemoEditorHook = [](MemoEditSession &s) { s.saved = false; };
    MemoEditorPlace = MemoEditorPlacement{};
  }
  void TearDown() override {
    MemoEditorHook = [](MemoEditSession &s) { s.saved = false; };
    TextFileEditorHook = [](const TextFileEditSession &) {};
    MemoFileSelectHook = [](const std::string &, std::string &, void *) { return false; };
    TableTest::TearDown();
  }

  // NOTES.DBF: NAME C 8, TEXT M 10, with n records; its memo file holds memoBytes.
  WorkArea *Open(int n, const std::vector<uint8_t> &memoBytes, uint8_t version = 0x03) {
    std::vector<std::string> recs;
    for (int i = 1; i <= n; ++i) recs.push_back(" ROW" + std::to_string(i) + std::string(5 - std::to_string(i).size(), ' ') + std::string(10, ' '));
    WriteBytes(dir_ / "NOTES.DBF", BuildDbf({{"NAME", 'C', 8, 0}, {"TEXT", 'M', 10, 0}}, recs, version));
    WriteBytes(dir_ / "NOTES.DBT", memoBytes);
    WorkArea *a = nullptr;
    EXPECT_EQ(OpenTable("NOTES.DBF", a, false, false, nullptr, 0, 2), 0);
    rec_.assign(static_cast<size_t>(a->recordLength), ' ');
    return a;
  }
  void SetField(WorkArea *a, const std::string &text) {
    ASSERT_EQ(PutFieldText(a, rec_.data(), kMemoField, text, 255), 0);
  }
  std::string FieldText(WorkArea *a) {
    std::string t;
    EXPECT_EQ(GetFieldText(a, rec_.data(), kMemoField, t, 255), 0);
    return t;
  }
  std::string Read(WorkArea *a, int32_t capacity = kMemoBufferSize) {
    std::vector<uint8_t> buf(static_cast<size_t>(capacity));
    int32_t length = capacity;
    int32_t r = ReadMemo(a, rec_.data(), kMemoField, buf.data(), length);
    if (r != 0) return "<error " + std::to_string(r) + ">";
    return {buf.begin(), buf.begin() + length};
  }
  int32_t Store(WorkArea *a, const std::string &text, int mode = 0) {
    WriteBytes(dir_ / "IN.TXT", {text.begin(), text.end()});
    return FileToMemo(a, rec_.data(), kMemoField, Path("IN.TXT"), mode);
  }
  std::vector<uint8_t> Memo() { return ReadBytes(dir_ / "NOTES.DBT"); }

  std::vector<uint8_t> rec_;
};

std::string Text(size_t n, char c = 'x') { return std::string(n, c); }

// Stored from a file: the text, its two end marks and zero filler up to the next block
// boundary; a memo whose marks end exactly on a boundary takes one more block. The header's
// first word names the next free block after each memo.
TEST_F(MemoTest, BlockArithmeticOfStoredMemos) {
  struct Case {
    size_t textBytes;
    int64_t blocks;
  } cases[] = {{0, 1}, {1, 1}, {509, 1}, {510, 2}, {511, 2}, {512, 2}, {1022, 3}, {1023, 3}, {1024, 3}};
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  int64_t expectBlock = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.textBytes);
    std::string text = Text(c.textBytes, 'a' + static_cast<char>(c.textBytes % 26));
    ASSERT_EQ(Store(a, text), 0);
    EXPECT_EQ(FieldText(a), std::to_string(expectBlock));
    auto m = Memo();
    ASSERT_EQ(static_cast<int64_t>(m.size()), (expectBlock + c.blocks) * 512);
    size_t at = static_cast<size_t>(expectBlock * 512);
    EXPECT_EQ(std::string(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + c.textBytes)), text);
    EXPECT_EQ(m[at + c.textBytes], 0x1A);
    EXPECT_EQ(m[at + c.textBytes + 1], 0x1A);
    for (size_t i = at + c.textBytes + 2; i < m.size(); ++i) ASSERT_EQ(m[i], 0) << "filler at " << i;
    EXPECT_EQ(GetLE32(m.data()), static_cast<uint32_t>(expectBlock + c.blocks)) << "next free block";
    EXPECT_EQ(Read(a), text) << "exactly the text bytes come back";
    expectBlock += c.blocks;
  }
}

// The field holds the first block's number as text, left-aligned and padded with blanks.
TEST_F(MemoTest, FieldHoldsTheBlockNumberAsText) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, "hello"), 0);
  const FieldDesc &f = a->Field(kMemoField);
  EXPECT_EQ(std::string(rec_.begin() + f.offset - 1, rec_.begin() + f.offset - 1 + f.length), "2         ");
}

// No memo: nothing, blanks or "0" read as empty without the memo file being opened.
TEST_F(MemoTest, EmptyFieldsReadAsNoMemo) {
  WorkArea *a = Open(1, {});
  std::filesystem::remove(dir_ / "NOTES.DBT");
  for (const char *text : {"", "   ", "0", " 0 "}) {
    SetField(a, text);
    EXPECT_EQ(Read(a), "") << '"' << text << '"';
  }
  EXPECT_FALSE(ErrorPending());
  SetField(a, "2");
  EXPECT_EQ(Read(a), "<error 34070200>") << "a memo without its file fails";
  ClearErrorStack();
  SetField(a, "X1");
  EXPECT_EQ(Read(a), "<error 34070100>");
  ClearErrorStack();
  SetField(a, "-3");
  EXPECT_EQ(Read(a), "<error 34070100>") << "a negative block is no place in the file";
}

// A memo file that ends inside a memo without an end mark fails after the bytes read so far.
TEST_F(MemoTest, MemoFileEndingInsideAMemo) {
  std::vector<uint8_t> m(1024, 0);
  std::string tail = Text(700, 'q');
  m.insert(m.end(), tail.begin(), tail.end());
  WorkArea *a = Open(1, m);
  SetField(a, "2");
  std::vector<uint8_t> buf(kMemoBufferSize);
  int32_t length = kMemoBufferSize;
  EXPECT_EQ(ReadMemo(a, rec_.data(), kMemoField, buf.data(), length), 34070601);
  EXPECT_EQ(length, 700);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, OsShownPaths(MemoFileName(a, kMemoField)));
  EXPECT_EQ(MemoFileName(a, kMemoField), DirPart(a->fileName) + "NOTES.DBT") << "beside the table";
  ClearErrorStack();
  SetField(a, "9");
  length = kMemoBufferSize;
  EXPECT_EQ(ReadMemo(a, rec_.data(), kMemoField, buf.data(), length), 34070601) << "a block past the end";
  EXPECT_EQ(length, 0);
}

// A small buffer cuts a long memo without an error.
TEST_F(MemoTest, ReadStopsAtTheCapacity) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, Text(2000, 'k')), 0);
  EXPECT_EQ(Read(a, 1100), Text(1100, 'k'));
  EXPECT_FALSE(ErrorPending());
}

// Conversion modes of the copies: 1 ANSI to OEM, 2 OEM to ANSI, 3 ANSI to ASCII, 0 none.
TEST_F(MemoTest, ConversionModes) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  const std::string ansi = "Gr\xFC\xDF" "e";  // Grüße in Windows-1252
  const std::string oem = "Gr\x81\xE1" "e";   // and in code page 437
  ASSERT_EQ(Store(a, ansi, 1), 0);
  EXPECT_EQ(Read(a), oem);
  struct Case {
    int mode;
    std::string out;
  } cases[] = {{0, oem}, {2, ansi}};
  for (const Case &c : cases) {
    ASSERT_EQ(MemoToFile(a, rec_.data(), kMemoField, Path("OUT.TXT"), c.mode), 0);
    auto b = ReadBytes(dir_ / "OUT.TXT");
    EXPECT_EQ(std::string(b.begin(), b.end()), c.out) << c.mode;
  }
  ASSERT_EQ(Store(a, ansi, 3), 0);
  EXPECT_EQ(Read(a), "Gruse") << "ASCII look-alikes";
  ASSERT_EQ(Store(a, ansi, 0), 0);
  EXPECT_EQ(Read(a), ansi);
}

TEST_F(MemoTest, MemoToFileOfNoMemoWritesAnEmptyFile) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  WriteBytes(dir_ / "OUT.TXT", {'o', 'l', 'd'});
  SetField(a, "0");
  ASSERT_EQ(MemoToFile(a, rec_.data(), kMemoField, Path("OUT.TXT"), 0), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "OUT.TXT"), 0u);
}

// A memo of the largest size: 65,519 text bytes and the end mark take 128 blocks whose filler
// is zeros (no bytes from past the buffer), and read back whole; one byte more is refused.
TEST_F(MemoTest, LongestMemoIsWrittenAndReadWhole) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  std::string text;
  for (int i = 0; i < 65519; ++i) text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(Store(a, text), 0);
  auto m = Memo();
  ASSERT_EQ(m.size(), 1024u + 128u * 512u);
  EXPECT_EQ(m[1024 + 65519], 0x1A);
  EXPECT_EQ(m[1024 + 65520], 0x1A);
  for (size_t i = 1024 + 65521; i < m.size(); ++i) ASSERT_EQ(m[i], 0) << i;
  EXPECT_EQ(Read(a), text);

  ASSERT_EQ(Store(a, text.substr(0, 65100)), 0);
  EXPECT_EQ(Read(a), text.substr(0, 65100)) << "past 127 blocks";

  const auto before = Memo();
  const std::string field = FieldText(a);
  EXPECT_EQ(Store(a, text + "z"), 34060801);
  EXPECT_EQ(Memo(), before);
  EXPECT_EQ(FieldText(a), field);
}

// A file there that cannot be measured is never taken for a missing or an empty one: a memo
// written out whole or not at all (a guessed buffer cut a long memo), a file stored whole or
// not at all (an empty memo took its place).
TEST_F(MemoTest, AFileThatCannotBeMeasuredIsNeverCutOrEmptied) {
  // One memo longer than the least buffer, written as another program writes it.
  std::string longText;
  for (int i = 0; i < 70000; ++i) longText += static_cast<char>('a' + i % 26);
  std::vector<uint8_t> m(1024, 0);
  m.insert(m.end(), longText.begin(), longText.end());
  m.push_back(0x1A);
  m.push_back(0x1A);
  m.resize((m.size() + 511) / 512 * 512, 0);
  PutLE32(m.data(), static_cast<uint32_t>(m.size() / 512));
  WorkArea *a = Open(1, m);
  SetField(a, "2");
  ASSERT_EQ(MemoToFile(a, rec_.data(), kMemoField, Path("OUT.TXT"), 0), 0);
  ASSERT_EQ(ReadBytes(dir_ / "OUT.TXT").size(), longText.size()) << "whole when the size is known";
  WriteBytes(dir_ / "IN.TXT", {'n', 'e', 'w'});
  for (const int err : {EACCES, EIO}) {
    SCOPED_TRACE(err);
    // The first read of each job is the look at the size of the file it reads.
    WriteBytes(dir_ / "OUT.TXT", {'o', 'l', 'd'});
    ClearErrorStack();
    OsFailAtRead(1, err);
    const int32_t out = MemoToFile(a, rec_.data(), kMemoField, Path("OUT.TXT"), 0);
    OsFailAtRead(0, 0);
    EXPECT_EQ(out, 34050402);
    EXPECT_EQ(ErrorSlot(1).extra, OsShownPaths(MemoFileName(a, kMemoField)));
    EXPECT_NE(ErrorSlot(1).ioResult, 0);
    EXPECT_EQ(ReadBytes(dir_ / "OUT.TXT"), (std::vector<uint8_t>{'o', 'l', 'd'}));

    const auto memoBefore = Memo();
    const std::string fieldBefore = FieldText(a);
    ClearErrorStack();
    OsFailAtRead(1, err);
    const int32_t in = FileToMemo(a, rec_.data(), kMemoField, Path("IN.TXT"), 0);
    OsFailAtRead(0, 0);
    EXPECT_EQ(in, 34061002);
    EXPECT_EQ(ErrorSlot(1).extra, Path("IN.TXT"));
    EXPECT_NE(ErrorSlot(1).ioResult, 0);
    EXPECT_EQ(Memo(), memoBefore);
    EXPECT_EQ(FieldText(a), fieldBefore);
    EXPECT_EQ(Read(a, 80000), longText);
  }
  ClearErrorStack();
  // A file to store that is not there is told as before.
  EXPECT_EQ(FileToMemo(a, rec_.data(), kMemoField, Path("NONE.TXT"), 0), 34060200);
  ClearErrorStack();
}

// The first memo of an empty memo file goes to block 1: block 0 would read as "no memo".
TEST_F(MemoTest, FirstMemoOfAnEmptyFileIsNotBlockZero) {
  WorkArea *a = Open(1, {});
  ASSERT_EQ(Store(a, "first"), 0);
  EXPECT_EQ(FieldText(a), "1");
  EXPECT_EQ(Read(a), "first");
  EXPECT_EQ(Memo().size(), 1024u);
}

// Another program left the last memo without filler: a new memo starts after it.
TEST_F(MemoTest, NewMemoKeepsAnUnpaddedLastMemo) {
  std::vector<uint8_t> m(512, 0);
  std::string old = Text(188, 'o');
  m.insert(m.end(), old.begin(), old.end());
  m.push_back(0x1A);  // 701 bytes
  WorkArea *a = Open(1, m);
  ASSERT_EQ(Store(a, "new"), 0);
  EXPECT_EQ(FieldText(a), "2");
  EXPECT_EQ(Read(a), "new");
  SetField(a, "1");
  EXPECT_EQ(Read(a), old);
}

// A text holding the end mark would read back cut short at it: it is refused, and neither
// the memo file nor the field changes. A text file's own trailing end marks are dropped.
TEST_F(MemoTest, EndMarkInsideTheText) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  SetField(a, "0");
  const std::string inside = std::string("before") + '\x1A' + "after";
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(inside.data());
  EXPECT_EQ(BufferToMemo(a, rec_.data(), kMemoField, bytes, static_cast<int32_t>(inside.size())), 34091001);
  ClearErrorStack();
  EXPECT_EQ(Memo(), std::vector<uint8_t>(1024, 0)) << "nothing written";
  EXPECT_EQ(FieldText(a), "0") << "the field is unchanged";
  EXPECT_EQ(Store(a, inside), 34060500) << "from a file alike";
  ClearErrorStack();
  EXPECT_EQ(Memo().size(), 1024u);

  ASSERT_EQ(Store(a, std::string("dos text\r\n") + '\x1A'), 0);
  EXPECT_EQ(Read(a), "dos text\r\n");
}

// The next free block in the header: another program appending there cannot overwrite ours,
// and a header naming a block behind the file's end does not move where we append.
TEST_F(MemoTest, NextFreeBlockWord) {
  struct Case {
    const char *what;
    std::vector<uint8_t> start;
    uint32_t firstBlock;
  };
  std::vector<uint8_t> stale(1024, 0);
  stale[0] = 1;  // a writer that never updated the word
  std::vector<uint8_t> ahead(1024, 0);
  ahead[0] = 9;
  const Case cases[] = {{"empty file", {}, 1}, {"two empty blocks", std::vector<uint8_t>(1024, 0), 2},
                        {"stale word", stale, 2}, {"word ahead of the end", ahead, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea *a = Open(1, c.start);
    ASSERT_EQ(Store(a, "one"), 0);
    EXPECT_EQ(FieldText(a), std::to_string(c.firstBlock));
    EXPECT_EQ(GetLE32(Memo().data()), c.firstBlock + 1);
    ASSERT_EQ(Store(a, Text(700)), 0);
    EXPECT_EQ(FieldText(a), std::to_string(c.firstBlock + 1));
    EXPECT_EQ(GetLE32(Memo().data()), c.firstBlock + 3);
    EXPECT_EQ(Memo().size(), (c.firstBlock + 3) * 512u) << "the word names the file's end";
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

TEST_F(MemoTest, Search) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, "Ammonites from the \x9A" "berlingen section\r\n"), 0);  // Ü in code page 437
  struct Case {
    const char *text;
    int caseFlag;
    uint8_t found;
  } cases[] = {
      {"AMMONITES", 0, 1}, {"ammonites", 0, 1}, {"AMMONITES", 1, 0}, {"Ammonites", 1, 1},
      {"\x81" "BERLINGEN", 0, 1},  // ü matches Ü case-blind
      {"section\r\n", 1, 1}, {"sections", 0, 0}, {"Ammonites", 2, 0},
  };
  for (const Case &c : cases) {
    uint8_t found = 9;
    EXPECT_EQ(MemoSearch(a, rec_.data(), kMemoField, c.text, found, c.caseFlag), 0);
    EXPECT_EQ(found, c.found) << c.text << " / " << c.caseFlag;
  }
  uint8_t found = 9;
  EXPECT_EQ(MemoSearch(a, rec_.data(), kMemoField, "", found, 0), 34080401);
  EXPECT_EQ(found, 0);
  ClearErrorStack();
  SetField(a, "0");
  EXPECT_EQ(MemoSearch(a, rec_.data(), kMemoField, "A", found, 0), 0);
  EXPECT_EQ(found, 0);
}

// FULLTEXT searches memos case-blind through MemoHoldsWord; mode 1 leaves memos out, mode 3
// searches only them.
TEST_F(MemoTest, FullTextSearchesMemos) {
  FullTextMemoSearchHook = MemoHoldsWord;
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(PutFieldText(a, rec_.data(), 1, "ROW1", 255), 0);
  ASSERT_EQ(Store(a, "Found near the Town hall"), 0);
  struct Case {
    const char *words;
    int mode;
    uint8_t want;
  } cases[] = {{"town", 1, 0}, {"town", 3, 1}, {"town", 0, 1}, {"row1", 3, 0}, {"row1,town", 0, 1}, {"nowhere", 0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(FullTextMatch(c.words, a, rec_.data(), c.mode, 0), c.want) << c.words << " " << c.mode;
}

// ---- editing through the editor hook

struct EditorScript {
  std::vector<std::string> shown;
  bool editableShown = false;
  std::vector<std::string> typed;  // lines the user leaves
  bool save = true;
  std::string fontName;
};
EditorScript *g_script = nullptr;

void ScriptedEditor(MemoEditSession &s) {
  g_script->shown = s.lines;
  g_script->editableShown = s.editable;
  g_script->fontName = s.fontName;
  if (s.placement) *s.placement = MemoEditorPlacement{10, 20, 600, 450};
  if (!g_script->save) return;
  s.lines = g_script->typed;
  s.modified = true;
  s.saved = true;
}

class MemoEditTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    g_script = &script_;
    MemoEditorHook = ScriptedEditor;
  }
  void TearDown() override {
    g_script = nullptr;
    MemoTest::TearDown();
  }
  int32_t Edit(WorkArea *a, bool &editable) {
    return EditMemoField(a, rec_.data(), kMemoField, 16, 10, "NOTES", editable, nullptr);
  }
  EditorScript script_;
};

TEST_F(MemoEditTest, LongerAppendsShorterOverwritesInPlace) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, "one\r\n\r\ntwo"), 0);  // block 2
  ASSERT_EQ(Store(a, "after"), 0);          // block 3, so block 2 is not the last memo
  SetField(a, "2");
  script_.typed = {"one", "two", "three"};
  bool editable = true;
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_EQ(script_.shown, (std::vector<std::string>{"one", " ", "two"})) << "an empty line shows as a blank";
  EXPECT_TRUE(script_.editableShown);
  EXPECT_EQ(script_.fontName, "Times New Roman");
  EXPECT_TRUE(editable);
  EXPECT_EQ(FieldText(a), "2") << "fits its old block";
  EXPECT_EQ(Read(a), "one\r\ntwo\r\nthree");
  auto m = Memo();
  EXPECT_EQ(m[1024 + 15], 0x1A) << "two end marks";
  EXPECT_EQ(m[1024 + 16], 0x1A);
  EXPECT_EQ(m[1024 + 17], ' ') << "blanks behind a memo from the editor";
  EXPECT_EQ(MemoEditorPlace.left, 10) << "the placement is remembered";

  script_.typed = {Text(600, 'L')};
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_EQ(FieldText(a), "4") << "longer than its old block: appended";
  EXPECT_EQ(Read(a), Text(600, 'L'));
  EXPECT_EQ(GetLE32(Memo().data()), 6u) << "the header names the block after the appended memo";
  SetField(a, "3");
  EXPECT_EQ(Read(a), "after") << "the next memo is untouched";
}

TEST_F(MemoEditTest, DeletingAllTextSetsTheFieldToZero) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, "text"), 0);
  script_.typed = {"", ""};
  bool editable = true;
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_TRUE(editable);
  EXPECT_EQ(FieldText(a), "0");
}

TEST_F(MemoEditTest, NewMemoOfAnEmptyField) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  SetField(a, "");
  script_.typed = {"fresh \x84", "line"};  // „ in Windows-1252 becomes code page 437
  bool editable = true;
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_EQ(FieldText(a), "2");
  std::string stored = Read(a);
  EXPECT_EQ(stored.substr(stored.size() - 6), "\r\nline");
}

TEST_F(MemoEditTest, NotSavedOrNotEditableChangesNothing) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, "keep"), 0);
  const auto before = Memo();
  script_.save = false;
  bool editable = true;
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_FALSE(editable);
  script_.save = true;
  script_.typed = {"changed"};
  editable = false;
  ASSERT_EQ(Edit(a, editable), 0);
  EXPECT_FALSE(script_.editableShown);
  EXPECT_FALSE(editable);
  EXPECT_EQ(Memo(), before);
  EXPECT_EQ(FieldText(a), "2");
}

// A memo without an end mark in the editor's buffer, or longer than the editor can save, is
// shown but cannot be saved over the original.
TEST_F(MemoEditTest, OverLongMemoIsShownButNotSaved) {
  struct Case {
    std::vector<uint8_t> memo;
  };
  std::vector<uint8_t> noMark(1024, 0);
  noMark.resize(1024 + 70000, 'n');
  std::vector<uint8_t> tooLong(1024, 0);
  tooLong.resize(1024 + 65000, 'w');
  tooLong.push_back(0x1A);
  for (const auto &m : {noMark, tooLong}) {
    WorkArea *a = Open(1, m);
    SetField(a, "2");
    script_.typed = {"short"};
    bool editable = true;
    ASSERT_EQ(Edit(a, editable), 0);
    EXPECT_FALSE(script_.editableShown);
    ASSERT_FALSE(script_.shown.empty());
    EXPECT_EQ(script_.shown[0].substr(0, 3), std::string(3, static_cast<char>(m[1024])));
    EXPECT_FALSE(editable);
    EXPECT_EQ(Memo(), m) << "the original stays";
    EXPECT_EQ(FieldText(a), "2");
    WorkArea *none = nullptr;
    CloseAllWorkAreas(none);
  }
}

// Text in the old ".WS" form is shown converted to the markup.
TEST_F(MemoEditTest, WsTextIsConverted) {
  WorkArea *a = Open(1, std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(Store(a, std::string(".ws12\x02x\x02 y")), 0);
  script_.save = false;
  bool editable = true;
  ASSERT_EQ(Edit(a, editable), 0);
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0], "\xA6" "01x\xA6" "04 y") << "'|' shows as the broken bar";
}

TEST_F(MemoEditTest, MissingMemoFile) {
  WorkArea *a = Open(1, {});
  std::filesystem::remove(dir_ / "NOTES.DBT");
  SetField(a, "2");
  bool editable = true;
  EXPECT_EQ(Edit(a, editable), 34010100);
  EXPECT_FALSE(editable);
}

// ---- ED

TEST_F(MemoTest, EditTextFileSelectsForAMask) {
  static std::vector<TextFileEditSession> seen;
  seen.clear();
  TextFileEditorHook = [](const TextFileEditSession &s) { seen.push_back(s); };
  EXPECT_EQ(EditTextFile("*.TXT", "", false, nullptr, false, true), 34020805);
  EXPECT_EQ(ErrorSlot(ErrorCursor()).extra, "*.TXT");
  EXPECT_TRUE(seen.empty());
  ClearErrorStack();

  MemoFileSelectHook = [](const std::string &mask, std::string &chosen, void *) {
    chosen = "/data/" + mask.substr(2) + "A.TXT";
    return true;
  };
  EXPECT_EQ(EditTextFile("*.?", "", true, nullptr, false, true), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].fileName, "/data/?A.TXT");
  EXPECT_EQ(seen[0].caption, "/data/?A.TXT") << "no caption: the file name";
  EXPECT_TRUE(seen[0].readOnly);
  EXPECT_TRUE(seen[0].oem);
  EXPECT_EQ(EditTextFile("README.TXT", "Notes", false, nullptr, true, false), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].fileName, "README.TXT");
  EXPECT_EQ(seen[1].caption, "Notes");
  EXPECT_TRUE(seen[1].clipboard);
}

// ---- an outside reader

// dBASE III memos (table version 83h) written here, read by python3-dbfread.
TEST_F(MemoTest, DbfreadReadsMemosWrittenHere) {
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  WorkArea *a = Open(4, std::vector<uint8_t>(512, 0), 0x83);
  const std::vector<std::string> texts = {"short", Text(511, 'b'), "line one\r\nline two", Text(3000, 'd')};
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(ReadRecord(a, i, rec_.data()), 0);
    ASSERT_EQ(Store(a, texts[static_cast<size_t>(i - 1)]), 0);
    ASSERT_EQ(WriteRecord(a, i, rec_.data()), 0);
  }
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  const char *script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
      "for r in t:\n"
      "    m = r['TEXT']\n"
      "    print(r['NAME'], len(m), m[:20].replace('\\r\\n', '|'))\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, Path("NOTES.DBF")}, out), 0) << out;
  EXPECT_EQ(out,
            "ROW1 5 short\n"
            "ROW2 511 bbbbbbbbbbbbbbbbbbbb\n"
            "ROW3 18 line one|line two\n"
            "ROW4 3000 dddddddddddddddddddd\n");
}

// A new table with memo fields comes with its memo file; both memo fields keep their memos
// in it, and dbfread, which reads a table's memos from the table's own .DBT, finds each one.
TEST_F(MemoTest, NewTableGetsItsMemoFileWhichEveryMemoFieldShares) {
  std::string out;
  if (RunProgram({"/usr/bin/python3", "-c", "import dbfread"}, out) != 0)
    GTEST_SKIP() << "python3-dbfread missing (scripts/setup.sh test)";
  WorkArea *a = MakeTable("FOSSILS.DBF", {{"NAME", ftChar, 8, 0}, {"NOTES", ftMemo, 10, 0}, {"NOTES2", ftMemo, 10, 0}});
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "FOSSILS.DBT"));
  EXPECT_EQ(ReadBytes(dir_ / "FOSSILS.DBT").size(), 1024u);
  // A memo file already there is not made anew.
  const std::vector<uint8_t> kept = {7, 7, 7};
  WriteBytes(dir_ / "OTHER.DBT", kept);
  ASSERT_NE(MakeTable("OTHER.DBF", {{"M", ftMemo, 10, 0}}), nullptr);
  EXPECT_EQ(ReadBytes(dir_ / "OTHER.DBT"), kept);

  rec_.assign(static_cast<size_t>(a->recordLength), ' ');
  std::memcpy(rec_.data() + 1, "AMMONITE", 8);
  const std::string first = "found in the quarry", second = "second note of the same record";
  const std::string in = Path("IN.TXT");
  WriteBytes(dir_ / "IN.TXT", {first.begin(), first.end()});
  ASSERT_EQ(FileToMemo(a, rec_.data(), 2, in, 0), 0);
  WriteBytes(dir_ / "IN.TXT", {second.begin(), second.end()});
  ASSERT_EQ(FileToMemo(a, rec_.data(), 3, in, 0), 0);
  ASSERT_EQ(WriteRecord(a, 1, rec_.data()), 0);
  EXPECT_EQ(MemoFileName(a, 2), MemoFileName(a, 3));
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  const char *script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
      "for r in t: print(r['NAME'], '|', r['NOTES'], '|', r['NOTES2'])\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, Path("FOSSILS.DBF")}, out), 0) << out;
  EXPECT_EQ(out, "AMMONITE | " + first + " | " + second + "\n");
}

// GDAL reads no memos, but it shows the field's block number as the text it is.
TEST_F(MemoTest, OgrinfoSeesTheBlockNumbers) {
  if (!ProgramAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) missing";
  WorkArea *a = Open(2, std::vector<uint8_t>(1024, 0));
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(ReadRecord(a, i, rec_.data()), 0);
    ASSERT_EQ(Store(a, Text(600 * static_cast<size_t>(i))), 0);
    ASSERT_EQ(WriteRecord(a, i, rec_.data()), 0);
  }
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  std::string out;
  ASSERT_EQ(RunProgram({"ogrinfo", "-ro", "-al", "-q", Path("NOTES.DBF")}, out), 0) << out;
  EXPECT_NE(out.find("TEXT (String) = 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("TEXT (String) = 4\n"), std::string::npos) << out;
}

}  // namespace
