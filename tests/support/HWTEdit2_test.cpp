// The text editor's core: files to lines and back, the ".WS" conversion, caret position,
// Ctrl+T and the whole-word find.
#include "support/HWTEdit2.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/vx_tmp.h"
#include "platform/os/oschange.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes B(const std::string &s) { return {s.begin(), s.end()}; }

// Errors shown by the routines, with the extra text of the first entry.
struct Shown {
  std::vector<int32_t> ids;
  std::string extra;
};
Shown *g_shown = nullptr;

class EditCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = VxTempTemplate("vx_tedit_");
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir_ = t;
    CreateErrorStack();
    ClearErrorStack();
    g_shown = &shown_;
    saved_ = ErrorDialogHook;
    ErrorDialogHook = [](void *, const std::string &, const std::string &, bool) {
      for (int i = 1; i <= ErrorCursor(); ++i) {
        if (g_shown->ids.empty()) g_shown->extra = ErrorSlot(i).extra;
        g_shown->ids.push_back(ErrorSlot(i).id);
      }
    };
  }
  void TearDown() override {
    ErrorDialogHook = saved_;
    g_shown = nullptr;
    ClearErrorStack();
    fs::remove_all(dir_);
  }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  void Write(const std::string &name, const Bytes &b) const {
    std::ofstream o(dir_ / name, std::ios::binary);
    o.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes Read(const std::string &name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Convert(const std::string &src, bool lineEnds) const {
    Bytes out(kEditBufferSize, 0);
    auto n = static_cast<int32_t>(src.size());
    ConvertWsText(n, reinterpret_cast<const uint8_t *>(src.data()), out.data(), lineEnds);
    return {out.begin(), out.begin() + n};
  }

  fs::path dir_;
  Shown shown_;
  ErrorDialogFn saved_ = nullptr;
};

TEST_F(EditCoreTest, LoadTakesAtMostTheEditorsLimit) {
  Write("FIT.TXT", Bytes(kEditTextMax, 'a'));
  Write("OVER.TXT", Bytes(kEditTextMax + 1, 'a'));
  EditLines lines;
  EXPECT_EQ(kEditTextMax, 64496);
  EXPECT_TRUE(LoadMemoFile(Path("FIT.TXT"), lines, nullptr, false));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 64496u);
  lines = {"keep"};
  EXPECT_FALSE(LoadMemoFile(Path("OVER.TXT"), lines, nullptr, false));
  ASSERT_FALSE(shown_.ids.empty());
  EXPECT_EQ(shown_.ids[0], 34030101);
  EXPECT_EQ(shown_.extra, "64497");
  EXPECT_EQ(lines, EditLines{"keep"});  // nothing loaded
}

TEST_F(EditCoreTest, MissingFileIsAnEmptyText) {
  EditLines lines{"old"};
  EXPECT_TRUE(LoadMemoFile(Path("NEW.TXT"), lines, nullptr, true));
  EXPECT_TRUE(lines.empty());
}

// A file there that cannot be looked at (no read right, a failing disk, a folder in its place)
// is no empty text: the load is refused with the file named, the lines stay as they were.
TEST_F(EditCoreTest, AFileThereThatCannotBeLookedAtIsNoEmptyText) {
  struct Cause {
    const char *what;
    int err;  // the first open for reading failing with it; 0: a folder in the file's place
  };
  for (const Cause &c : {Cause{"no read right", EACCES}, Cause{"a failing disk", EIO}, Cause{"a folder", 0}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "T.TXT");
    if (c.err) Write("T.TXT", Bytes{'o', 'l', 'd'});
    else fs::create_directory(dir_ / "T.TXT");
    shown_ = Shown{};
    EditLines lines{"keep"};
    if (c.err) OsFailAtRead(1, c.err);
    EXPECT_FALSE(LoadMemoFile(Path("T.TXT"), lines, nullptr, false));
    OsFailAtRead(0, 0);
    ASSERT_FALSE(shown_.ids.empty());
    EXPECT_EQ(shown_.ids[0], 34030502);
    EXPECT_EQ(shown_.extra, Path("T.TXT"));
    EXPECT_EQ(lines, EditLines{"keep"});
  }
}

TEST_F(EditCoreTest, LinesOfFilesLoadAndSave) {
  struct Case {
    std::string file;
    EditLines lines;
  };
  const Case cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},        // Linux line ends
      {"a\rb\r\n", {"a", "b"}},            // a lone CR ends a line too
      {"one\r\ntwo\x1A" "after", {"one", "two"}},  // Ctrl-Z ends the text
      {"", {}},
  };
  for (const Case &c : cases) {
    Write("T.TXT", B(c.file));
    EditLines lines;
    EXPECT_TRUE(LoadMemoFile(Path("T.TXT"), lines, nullptr, false)) << c.file;
    EXPECT_EQ(lines, c.lines) << c.file;
  }
  Write("T.TXT", B("before"));
  EXPECT_TRUE(SaveMemoFile(Path("T.TXT"), {"a", "", "b"}, nullptr));
  EXPECT_EQ(Read("T.TXT"), B("a\r\n\r\nb\x1A"));
  // The previous content is kept as the .BAK file.
  EXPECT_EQ(Read("T.BAK"), B("before"));
}

TEST_F(EditCoreTest, BufferDropsTrailingEmptyLinesAndKeepsLongLineEnds) {
  struct Case {
    EditLines lines;
    std::string stored;
  };
  const std::string longLine(1500, 'x');
  const Case cases[] = {
      {{"a", "b", "", ""}, "a\r\nb\x1A"},
      {{"", ""}, "\x1A"},
      {{}, "\x1A"},
      {{longLine, "next"}, longLine + "\r\nnext\x1A"},  // no line end is lost
  };
  for (const Case &c : cases) {
    Bytes buf(kEditBufferSize, 0);
    int32_t length = -1;
    ASSERT_EQ(MemoToBuffer(buf.data(), c.lines, length), 0);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + length), c.stored);
    EXPECT_EQ(MemoBufferLength(c.lines), static_cast<int64_t>(c.stored.size()));
    EXPECT_EQ(buf[static_cast<size_t>(length)], ' ');  // blanks behind
  }
}

TEST_F(EditCoreTest, BufferTranslatesToTheStoredCodePage) {
  Bytes buf(kEditBufferSize, 0);
  int32_t length = 0;
  ASSERT_EQ(MemoToBuffer(buf.data(), {"M\xFCller \xA6"}, length), 0);
  EXPECT_EQ(buf[1], AnsiToOemTable[0xFC]);
  EXPECT_EQ(buf[1], 0x81);  // u umlaut in code page 437
  EXPECT_EQ(buf[7], AnsiToOemTable[0xA6]);
  EXPECT_EQ(buf[static_cast<size_t>(length - 1)], kEditEndMark);
}

TEST_F(EditCoreTest, TextTooLongIsRefusedWholeAndTheFileKept) {
  // 64,494 bytes of text, its line end dropped, and the end mark: exactly the limit.
  EditLines fits{std::string(64494, 'x')};
  EditLines over{std::string(64494, 'x'), "y"};
  EXPECT_EQ(MemoBufferLength(fits), kEditTextMax - 1);
  Bytes buf(kEditBufferSize, 0);
  int32_t length = 0;
  EXPECT_EQ(MemoToBuffer(buf.data(), {std::string(64495, 'x')}, length), 0);
  EXPECT_EQ(length, kEditTextMax);
  EXPECT_EQ(MemoToBuffer(buf.data(), over, length), 34100101);
  EXPECT_EQ(length, 0);
  ClearErrorStack();
  // Many short lines: the old routine would have dropped those past the buffer silently.
  EditLines many(30000, "abc");
  EXPECT_EQ(MemoToBuffer(buf.data(), many, length), 34100101);
  ClearErrorStack();

  Write("KEEP.TXT", B("old text"));
  EXPECT_FALSE(SaveMemoFile(Path("KEEP.TXT"), many, nullptr));
  ASSERT_FALSE(shown_.ids.empty());
  EXPECT_EQ(shown_.ids[0], 34100101);
  EXPECT_EQ(Read("KEEP.TXT"), B("old text"));
}

TEST_F(EditCoreTest, WsTextConversion) {
  struct Case {
    std::string source;
    bool lineEnds;
    std::string converted;
  };
  const Case cases[] = {
      {".WS\x01\x01" "\x02x\x02", false, "|01x|04"},
      {".WS\x01\x01" "\x02x\x02", true, std::string("|01x|04") + '\x01'},
      {".ws\x01\x01" "\x13y\x13", false, "|01y|05"},  // lower case is converted too
      {".WS\x01\x01" "a\r\nb", false, "a\r\nb"},
      {".WS\x01\x01" "a\r\nb", true, "a|01|1b"},
      {".WS\x01\x01" "\x01z", false, "|01|1z"},
      {".WS\x01\x01" "\xE1\xA0" "b", false, "ab"},     // high bit cleared, 160 dropped
      {".WS\x01\x01" "\x8A" "Xc", false, "c"},          // 138 skips the next byte
      {".WS\x01\x01" "c\x8D", false, "c"},              // ... and at the end reads nothing more
      {".WS\x01\x01" "\x1B\xE1\x1C" "d", false, "\xE1" "d"},  // escaped byte kept
      {".WS\x01\x01" "e\x1A" "f", false, "e"},
      {"plain \xE1", false, "plain \xE1"},
      {".W", false, ".W"},
  };
  for (const Case &c : cases) EXPECT_EQ(Convert(c.source, c.lineEnds), c.converted) << c.source;
}

TEST_F(EditCoreTest, WsTextStopsWhenTheTargetIsFull) {
  const std::string src = ".WS\x01\x01" + std::string(100, '\x01');
  Bytes out(16, 0);
  auto n = static_cast<int32_t>(src.size());
  ConvertWsText(n, reinterpret_cast<const uint8_t *>(src.data()), out.data(), false, out.size());
  EXPECT_EQ(n, 16);
}

TEST_F(EditCoreTest, LoadConvertsWsTextAndCodePage) {
  Write("OLD.WS", B(".WS\x01\x01" "\x02" "Bold\x02\r\n\x81"));
  EditLines lines;
  ASSERT_TRUE(LoadMemoFile(Path("OLD.WS"), lines, nullptr, false));
  EXPECT_EQ(lines, (EditLines{"|01Bold|04", "\x01"}));
  Write("DOS.TXT", B("M\x81ller\r\n"));
  ASSERT_TRUE(LoadMemoFile(Path("DOS.TXT"), lines, nullptr, true));
  EXPECT_EQ(lines, EditLines{"M\xFCller"});
  ASSERT_TRUE(LoadMemoFile(Path("DOS.TXT"), lines, nullptr, false));
  EXPECT_EQ(lines, EditLines{"M\x81ller"});
}

TEST_F(EditCoreTest, CaretPosition) {
  const EditLines lines{"abc", "", "de"};
  struct Case {
    int32_t sel, column, line;
  };
  const Case cases[] = {{0, 1, 1}, {3, 4, 1}, {4, 1, 2}, {5, 1, 3}, {7, 3, 3}, {99, 3, 3}};
  for (const Case &c : cases) {
    int32_t column = 0, line = 0;
    MemoCaretPos(lines, c.sel, column, line);
    EXPECT_EQ(line, c.line) << c.sel;
    EXPECT_EQ(column, c.column) << c.sel;
  }
  int32_t column = 0, line = 0;
  MemoCaretPos({}, 0, column, line);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 1);
}

TEST_F(EditCoreTest, CtrlTDeletes) {
  struct Case {
    std::string line;
    int32_t caret;
    std::string after;
  };
  const Case cases[] = {
      {"abc,def", 0, "def"},
      {"abcd", 2, "abd"},
      {"a   b", 1, "ab"},       // a run of blanks
      {"x+y", 0, "y"},
      {"abc", 3, "abc"},        // past the end: nothing
      {"abc", 5, "abc"},
      {"ab cd", 0, "cd"},
      {"ab", 1, "a"},
  };
  for (const Case &c : cases) {
    std::string s = c.line;
    DeleteWordRight(s, c.caret);
    EXPECT_EQ(s, c.after) << c.line << " @" << c.caret;
  }
}

TEST_F(EditCoreTest, FindWholeWordsAndCase) {
  const std::string text = "Zeile M\xFCller Mull mull_x M\xFC";
  struct Case {
    std::string what;
    size_t from;
    bool matchCase, wholeWord;
    int64_t at;
  };
  const Case cases[] = {
      {"mull", 0, false, false, 13},
      {"mull", 0, true, false, 18},
      {"mull", 0, false, true, 13},
      {"mull", 15, false, true, -1},     // "mull_x": '_' continues the word
      {"M", 0, true, true, -1},          // every M stands in a word
      {"m\xDC", 0, false, true, 25},     // upper case of the Windows code page
      {"ller", 0, false, true, -1},      // u umlaut is a word character
      {"", 0, false, false, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindEditText(text, c.from, c.what, c.matchCase, c.wholeWord), c.at) << c.what;
  EXPECT_TRUE(IsEditWordChar('@'));
  EXPECT_TRUE(IsEditWordChar('`'));
  EXPECT_TRUE(IsEditWordChar('\xB4'));
  EXPECT_FALSE(IsEditWordChar('\xE9'));  // not in the list
  EXPECT_FALSE(IsEditWordChar('-'));
}

}  // namespace
