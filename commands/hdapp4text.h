// The text sources of APPEND SDF and CDF: records read line by line, each line in the code
// page it is written in, stored in code page 437; a delimited record goes on past a line end
// inside double quotes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/HSfil2.h"

// The code page of one line of bytes.
enum class LineCode : uint8_t {
  Ascii,   // nothing beyond ASCII
  Utf8,    // UTF-8, or UTF-8 with a few bytes of another code page (a word pasted in)
  Oem,     // code page 437, surely
  Ansi,    // Windows-1252, surely
  LeanOem,   // rather code page 437: the file's other lines may say otherwise
  LeanAnsi,  // rather Windows-1252
  NoVote,  // beyond ASCII, but no letter inside a word to tell the two single-byte sets apart
  Unsure,  // as many letters of the one set as of the other
};

// What a line of bytes is written in. cut: the line goes on past p + n, so a character
// broken off at the end does not count against UTF-8.
LineCode ClassifyLine(const uint8_t *p, size_t n, bool cut);

// Whether a delimited record is inside double quotes, character by character, as
// ForEachCdfValue reads its values: a line end there belongs to the value.
// An apostrophe or a dollar sign opens an old-style quoted value only when a delimiter after
// one of the quote characters closes it on the same line; until that is known the reading
// as plain text goes on beside it. EndOfLine settles it before Open is asked.
class QuoteState {
 public:
  explicit QuoteState(char delimiter = ',') : delimiter_(delimiter) {}
  void Reset() {
    state_ = kFieldStart;
    plainOn_ = false;
  }
  void Feed(char c);
  void EndOfLine();
  bool Open() const { return state_ == kQuoted; }

 private:
  enum : uint8_t { kFieldStart, kPlain, kQuoted, kQuoteSeen, kOldQuoted };
  uint8_t Step(uint8_t state, char c, bool oldQuotes) const;
  char delimiter_;
  uint8_t state_ = kFieldStart;
  char previous_ = 0;  // in an old-style quoted value: the character before
  // In an old-style quoted value past a delimiter that did not close it: the state of the
  // same characters read with the value as plain text (a quote never closed on the line).
  bool plainOn_ = false;
  uint8_t plain_ = kFieldStart;
};

bool IsCdfQuote(char c);

// One value of a delimited line: its characters in the line (start, length), and whether
// doubled quotes in them stand for one and a closing quote is dropped.
struct CdfValue {
  size_t start = 0, length = 0;
  bool unquote = false;
};

// Whether the character at p of the line falls among the first `width` characters of the
// value, as they are stored.
bool CdfValueHolds(const std::string &line, const CdfValue &v, size_t p, size_t width);

// Calls take(value, text) for at most count values of a delimited line, in order. A value that
// starts with a double quote runs to its closing quote, a doubled quote inside standing for
// one, the delimiter and line ends inside being text; what follows the closing quote up to
// the delimiter is taken as written. A value that starts with an apostrophe or a dollar sign
// ends at the first delimiter after one of the three quote characters and loses its first
// and last character; one that does not end so on its line (a spreadsheet's 's-Hertogenbosch)
// is plain text. Any other value runs to the next delimiter.
template <class Take>
void ForEachCdfValue(const std::string &line, char delimiter, size_t count, std::string &scratch, Take take) {
  const size_t n = line.size();
  size_t i = 0;
  for (size_t k = 0; k < count && i <= n; ++k) {
    CdfValue v;
    std::string_view text;
    if (i < n && line[i] == '"') {
      scratch.clear();
      size_t j = i + 1;
      bool open = true;
      for (; j < n; ++j) {
        const char c = line[j];
        if (open && c == '"') {
          if (j + 1 < n && line[j + 1] == '"') {
            scratch += '"';
            ++j;
          } else {
            open = false;
          }
        } else if (!open && c == delimiter) {
          break;
        } else {
          scratch += c;
        }
      }
      v = CdfValue{i + 1, j - i - 1, true};
      text = scratch;
      i = j + 1;
    } else if (i < n && (line[i] == '\'' || line[i] == '$')) {
      // The end of the line stands for a delimiter.
      const size_t end = std::min(line.find_first_of("\r\n", i + 1), n);
      size_t d = i + 1;
      for (;;) {
        d = std::min(line.find(delimiter, d), end);
        if (d > i + 1 && IsCdfQuote(line[d - 1])) break;
        if (d == end) break;
        ++d;
      }
      if (d < end || (d == n && d > i + 1 && IsCdfQuote(line[d - 1]))) {
        v = CdfValue{i + 1, d - i - 2, false};
      } else {
        d = std::min(line.find(delimiter, i), n);
        v = CdfValue{i, d - i, false};
      }
      text = std::string_view(line).substr(v.start, v.length);
      i = d + 1;
    } else {
      const size_t d = std::min(line.find(delimiter, i), n);
      v = CdfValue{i, d - i, false};
      text = std::string_view(line).substr(v.start, v.length);
      i = d + 1;
    }
    take(v, text);
  }
}

// The text source reader: one record at a time into line, in code page 437. A file with a
// byte-order mark is UTF-8 or UTF-16 throughout; any other is read line by line, each line
// as what it is (ASCII, UTF-8, code page 437 or Windows-1252). LF, CR LF and a lone CR end
// a line; a delimited record (joinQuoted) goes on past a line end inside double quotes,
// which becomes part of its value.
class TextReader {
 public:
  static constexpr int32_t kReadBuffer = 60000;
  static constexpr size_t kLineMax = 2048;

  BinFile file;
  std::unique_ptr<uint8_t[]> buffer;  // kReadBuffer bytes, given by the caller
  int64_t fileSize = 0;
  int64_t filePosition = 0;  // where the last fill started
  bool joinQuoted = false;
  QuoteState quotes;

  // The record: its characters, the positions of stand-ins for letters code page 437 lacks,
  // of letters whose code page could not be told (read as code page 437) and of marks that
  // code page 437 reads as letters ending a word (read as Windows-1252 where no line of the
  // file was sure of its code page), the number of the file's line it starts on.
  std::string line;
  std::vector<size_t> standIns, guessed, guessedAnsi;
  int64_t lineNumber = 0;
  bool endOfInput = false;
  bool cut = false;  // the record went on past kLineMax characters
  // Lines whose double quote is never closed: from the first on, each line is a record.
  std::vector<int64_t> unclosed;

  // Reads one record into line; 0, or 26020100 on a read error.
  int32_t ReadTextLine();

 private:
  enum class Code : uint8_t { Bytes, Utf8Marked, Utf16Le, Utf16Be };

  int ReadByte();
  int ReadUnit();
  int32_t NextCodePoint();
  int CheckMark();
  int64_t Offset() const;
  void Seek(int64_t offset);
  int Stored(uint32_t codePoint);
  void Put(int c, bool standIn, bool guess);
  void TakeRaw();
  int ReadPhysicalLine(std::string &end);

  int32_t fill_ = 0;
  int32_t position_ = 1;  // 1-based next byte of the buffer
  int64_t nextRead_ = 0;
  bool moved_ = false;  // the file must be positioned at nextRead_ before the next fill
  int64_t dataStart_ = 0;  // after the byte-order mark
  Code code_ = Code::Bytes;
  bool markChecked_ = false;
  int pushedBackByte_ = -1;  // read ahead after a CR
  int pushedBackUnit_ = -1;
  bool standIn_ = false;  // the last character stored is a stand-in
  int64_t physical_ = 0;  // lines of the file read
  std::vector<uint8_t> raw_;
  bool rawCut_ = false;
  int lean_ = 2;  // the code page of the file's single-byte lines; 2 until asked
  bool leanSure_ = false;  // lines sure of their code page decided lean_
  bool noJoin_ = false;
};
