/*
 * Turns edit text between lines in memory and its stored file form, and gives the caret, word and
 * search helpers that work on those lines. Loading reads raw bytes, passes them through
 * ConvertWsText, translates the character set on request and splits the result. Saving has
 * MemoToBuffer join, translate and end the text in one block, which is then written as a whole.
 * Errors are pushed where they occur and shown once by ShowPending, whose result becomes the
 * result of the load or save.
 */
#include "support/HWTEdit2.h"

#include <algorithm>
#include <memory>
#include <new>

#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// error ids: 34030101, 34030200, 34030300, 34030400, 34040100, 34040200, 34100101
namespace {

// A null result, not an exception, reports lack of memory, so each caller must test it and push
// its own error id.
std::unique_ptr<uint8_t[]> NewBlock(size_t n) {
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[n]);
  if (p) std::fill_n(p.get(), n, uint8_t{0});
  return p;
}

// passedOn carries the result code of a failed read or write; what PushError leaves in r is not
// used.
void Push(int32_t id, std::string_view extra, int32_t passedOn = 0) {
  int32_t r = 0;
  PushError(id, passedOn, r, extra);
}

// Shows what was pushed; true when there was nothing to show.
bool ShowPending(void *owner) {
  // This asks for any pending error, not just the caller's own, so one left from before also makes
  // the result false.
  if (!ErrorPending()) return true;
  ShowError(owner, true, false);
  return false;
}

// The case rule exists for OEM characters only, hence the way there and back. The casts to uint8_t
// keep codes above 127 from becoming negative table indexes.
char UpperAnsi(char c) {
  const auto oem = static_cast<char>(AnsiToOemTable[static_cast<uint8_t>(c)]);
  return static_cast<char>(OemToAnsiTable[static_cast<uint8_t>(UpperOemChar(oem))]);
}

// The stored form of the lines before translation: CR LF after each line, trailing line
// ends dropped.
std::string JoinLines(const EditLines &lines) {
  std::string text;
  for (const std::string &l : lines) {
    text += l;
    text += "\r\n";
  }
  while (!text.empty() && text.back() == '\n') text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  return text;
}

}  // namespace

// Reading stops at the end mark or at length, whichever comes first. A line end closes a line and
// opens none: "a" CR LF gives one line, "a" CR LF "b" gives two, and CR LF alone gives one empty
// line.
EditLines SplitEditText(const uint8_t *data, size_t length) {
  EditLines lines;
  std::string cur;
  bool open = false;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = data[i];
    if (c == kEditEndMark) break;
    if (c == '\r' || c == '\n') {
      // CR LF is one line end; a lone LF (Linux files) or a lone CR ends a line too.
      if (c == '\r' && i + 1 < length && data[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
      open = false;
      continue;
    }
    cur += static_cast<char>(c);
    open = true;
  }
  if (open) lines.push_back(cur);
  return lines;
}

bool LoadMemoFile(const std::string &fileName, EditLines &lines, void *owner, bool oemToAnsi) {
  int64_t size = FileSizeOf(fileName, true);
  // Only a missing file is an empty text: one there that cannot be looked at would be saved
  // over as one.
  // error ids: 34030502
  if (size < 0 && LastIOResult != 0 && !NotThereResult(LastIOResult)) {
    Push(34030502, fileName);
    return ShowPending(owner);
  }
  if (size < 0) size = 0;
  if (size > kEditTextMax) {
    Push(34030101, std::to_string(size));
    return ShowPending(owner);
  }
  auto raw = NewBlock(kEditBufferSize);
  if (!raw) {
    Push(34030200, "");
    return ShowPending(owner);
  }
  auto converted = NewBlock(kEditBufferSize);
  if (!converted) {
    Push(34030300, "");
    return ShowPending(owner);
  }
  // Failures up to here leave the caller's lines as they were; a failed read below leaves them
  // empty.
  lines.clear();
  if (size > 0) {
    int64_t offset = 0;
    int32_t records = 0;
    if (int32_t r = ReadFileToBuffer(raw.get(), kEditBufferSize, fileName, 1, 0, offset, records, true); r != 0) {
      Push(34030400, fileName, r);
      return ShowPending(owner);
    }
    int32_t n = static_cast<int32_t>(size);
    // Runs before the translation because it tests the bytes as stored, control codes and codes
    // above 127 included. It also changes n, and the later steps must use the new length.
    ConvertWsText(n, raw.get(), converted.get(), false);
    if (oemToAnsi) TranslateBuf(converted.get(), static_cast<uint16_t>(n), kOemToAnsi);
    lines = SplitEditText(converted.get(), static_cast<size_t>(n));
  }
  return ShowPending(owner);
}

// Must agree with JoinLines, since MemoToBuffer checks this figure before it copies. For "ab" and
// two empty lines, n starts at 4 + 2 + 2 = 8, falls to 2, and the end mark makes 3. With no lines,
// or only empty ones, the result is 1.
int64_t MemoBufferLength(const EditLines &lines) {
  int64_t n = 0;
  for (const std::string &l : lines) n += static_cast<int64_t>(l.size()) + 2;
  // Trailing empty lines and the last line end are not stored.
  for (auto it = lines.rbegin(); it != lines.rend() && n >= 2; ++it) {
    n -= 2;
    if (!it->empty()) break;
  }
  return n + 1;
}

// buffer must hold kEditBufferSize bytes, as all of them are blanked first. A text that is too
// long leaves length at 0 and its error pushed but not shown; that is left to the caller.
int32_t MemoToBuffer(uint8_t *buffer, const EditLines &lines, int32_t &length, bool toOem) {
  length = 0;
  std::fill_n(buffer, kEditBufferSize, uint8_t{' '});
  const int64_t need = MemoBufferLength(lines);
  if (need > kEditTextMax) {
    Push(34100101, std::to_string(need));
    return 34100101;
  }
  const std::string text = JoinLines(lines);
  std::copy(text.begin(), text.end(), buffer);
  if (toOem) TranslateBuf(buffer, static_cast<uint16_t>(text.size()), kAnsiToOem);
  // Set after the translation so that the mark itself is not translated; length counts it.
  buffer[text.size()] = kEditEndMark;
  length = static_cast<int32_t>(text.size()) + 1;
  return 0;
}

bool SaveMemoFile(const std::string &fileName, const EditLines &lines, void *owner, bool toOem) {
  auto buffer = NewBlock(kEditBufferSize);
  if (!buffer) {
    Push(34040100, "");
    return ShowPending(owner);
  }
  int32_t length = 0;
  // A text that does not fit is refused whole: the file keeps its old content.
  if (MemoToBuffer(buffer.get(), lines, length, toOem) == 0) {
    if (int32_t r = WriteBufferToFile(buffer.get(), fileName, length, kWriteBackup, true); r != 0)
      Push(34040200, fileName, r);
  }
  return ShowPending(owner);
}

// Text not starting with ".WS" in either case is copied unchanged, cut to capacity. Otherwise the
// first five bytes are skipped and the rest is rewritten. length goes in as the source size and
// comes out as the bytes written. target must be a separate block, because one source byte can
// become five.
void ConvertWsText(int32_t &length, const uint8_t *source, uint8_t *target, bool lineEnds, size_t capacity) {
  auto up = [](uint8_t c) { return static_cast<uint8_t>(UpperOemChar(static_cast<char>(c))); };
  if (length < 3 || up(source[0]) != '.' || up(source[1]) != 'W' || up(source[2]) != 'S') {
    int32_t n = std::clamp<int32_t>(length, 0, static_cast<int32_t>(capacity));
    std::copy_n(source, n, target);
    length = n;
    return;
  }
  size_t out = 0;
  // Bytes beyond capacity are dropped, so a sequence written by puts can be cut off in its middle.
  auto put = [&](uint8_t c) {
    if (out < capacity) target[out++] = c;
  };
  auto puts = [&](const char *s) {
    while (*s) put(static_cast<uint8_t>(*s++));
  };
  // toggle holds the code that opened a marked stretch, 0 when none is open. escape is 1 after 27
  // or 155, and 2 once a byte above 127 has been kept because of it.
  int toggle = 0, escape = 0;
  // The byte after 138 or 141 is skipped; at the end of the data there is none to skip.
  for (int32_t i = 5; i < length && out < capacity; ++i) {
    const uint8_t c = source[i];
    if (c == kEditEndMark) break;
    switch (c) {
      case 0: break;
      case 1:
        puts("|01|1");
        toggle = 0;
        break;
      case 2: case 4: case 19: case 23:
        if (toggle == 0) {
          puts("|01");
          toggle = c;
        } else {
          // The digit follows the code that opened the stretch, not the one closing it: 2 "A" 4
          // gives "|01A|04", and that 4 opens nothing new.
          put('|');
          put('0');
          put(toggle == 2 ? '4' : toggle == 4 ? '3' : toggle == 19 ? '5' : '2');
          if (lineEnds) put(1);
          toggle = 0;
        }
        break;
      case 10:
        if (lineEnds) puts("|01|1");
        else put(c);
        break;
      case 13:
        if (!lineEnds) put(c);
        break;
      case 27: case 155: escape = 1; break;
      case 28:
        // Drops the 28 that ends an escaped character: 27, 132, 28 leaves just 132.
        if (escape == 2) escape = 0;
        else put(c);
        break;
      case 156: escape = 0; break;
      default:
        if (c < 128) {
          put(c);
        } else if (escape == 1) {
          put(c);
          escape = 2;
        } else if (c == 138 || c == 141) {
          ++i;
        } else if (c != 160) {
          // Outside an escape the top bit is stripped, so 225 becomes 97, the letter "a".
          put(static_cast<uint8_t>(c & 0x7F));
        }
    }
  }
  length = static_cast<int32_t>(out);
}

void MemoCaretPos(const EditLines &lines, int32_t selStart, int32_t &column, int32_t &line) {
  int64_t pos = std::max<int32_t>(selStart, 0);
  line = 1;
  column = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto len = static_cast<int64_t>(lines[i].size());
    line = static_cast<int32_t>(i + 1);
    if (pos <= len || i + 1 == lines.size()) {
      column = static_cast<int32_t>(std::min(pos, len) + 1);
      return;
    }
    pos -= len + 1;
  }
}

bool IsEditDelimiter(char c) {
  switch (c) {
    case ' ': case '\t': case ',': case '.': case '-': case '+': case '/': case '*': case ';': return true;
    default: return false;
  }
}

// On a blank it removes the run of blanks, else the character at the caret, the rest of the word
// and one delimiter: "ab, cd" at caret 0 becomes " cd". By the rule below, "abc" at caret 0 keeps
// its "c".
void DeleteWordRight(std::string &line, int32_t caret) {
  // c counts from 1 as the rule is stated: the last character of a line is only taken when
  // the caret stands on it.
  const int64_t c = static_cast<int64_t>(caret) + 1;
  auto len = [&] { return static_cast<int64_t>(line.size()); };
  auto at = [&] { return line[static_cast<size_t>(c - 1)]; };
  auto erase = [&] { line.erase(static_cast<size_t>(c - 1), 1); };
  if (caret < 0 || c > len()) return;
  if (at() == ' ') {
    erase();
    while (c < len() && at() == ' ') erase();
    return;
  }
  erase();
  while (c < len() && !IsEditDelimiter(at())) erase();
  if (c <= len() && IsEditDelimiter(at())) erase();
}

// Not the reverse of IsEditDelimiter: ":" is neither a word character here nor a delimiter there.
bool IsEditWordChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if ((c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' || (c >= '`' && c <= 'z')) return true;
  switch (c) {
    case 180: case 196: case 214: case 220: case 223: case 228: case 246: case 252: return true;
    default: return false;
  }
}

// Gives the offset from 0 of the first match at or after from, or -1. With wholeWord, "cat" in
// "concat cat" is refused at 3 because of the "n" before it and found at 7.
int64_t FindEditText(const std::string &text, size_t from, const std::string &what, bool matchCase,
                     bool wholeWord) {
  if (what.empty() || from > text.size()) return -1;
  auto same = [matchCase](char a, char b) { return matchCase ? a == b : UpperAnsi(a) == UpperAnsi(b); };
  auto it = text.begin() + static_cast<std::ptrdiff_t>(from);
  while (true) {
    it = std::search(it, text.end(), what.begin(), what.end(), same);
    if (it == text.end()) return -1;
    const size_t pos = static_cast<size_t>(it - text.begin());
    const size_t end = pos + what.size();
    const bool before = pos > 0 && IsEditWordChar(text[pos - 1]);
    const bool after = end < text.size() && IsEditWordChar(text[end]);
    if (!wholeWord || (!before && !after)) return static_cast<int64_t>(pos);
    // One step, not the length of the match, so that a match overlapping the refused one is still
    // tried.
    ++it;
  }
}
