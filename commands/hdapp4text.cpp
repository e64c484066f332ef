// Reading the text sources of APPEND SDF and CDF.
#include "commands/hdapp4text.h"

#include <unistd.h>

#include <string_view>

#include "platform/os/osnames.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Bytes of a line kept to decide its code page and read it: enough for kLineMax characters
// of four bytes each.
constexpr size_t kRawLineMax = TextReader::kLineMax * 4;

// Validity of UTF-8 fed in pieces: no overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Check {
 public:
  void Feed(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(p[i]);
  }
  // cut: a character broken off at the end is no fault.
  bool Valid(bool cut) const { return bad_ == 0 && (need_ == 0 || cut); }
  // UTF-8 with a few bytes of another code page: its letters outnumber the misfits.
  bool Mostly() const { return good_ > bad_ + (need_ > 0 ? 1 : 0); }

 private:
  void Byte(uint8_t b) {
    if (need_ > 0) {
      if (b >= lo_ && b <= hi_) {
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) ++good_;
        return;
      }
      // The sequence broke off: its lead byte was a misfit, this byte starts afresh.
      ++bad_;
      need_ = 0;
    }
    if (b < 0x80) return;
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need_ = 1;
    else if (b >= 0xE0 && b <= 0xEF) need_ = 2;
    else if (b >= 0xF0 && b <= 0xF4) need_ = 3;
    else ++bad_;
    if (b == 0xE0) lo_ = 0xA0;
    else if (b == 0xED) hi_ = 0x9F;
    else if (b == 0xF0) lo_ = 0x90;
    else if (b == 0xF4) hi_ = 0x8F;
  }
  int64_t good_ = 0, bad_ = 0;
  int need_ = 0;
  uint8_t lo_ = 0x80, hi_ = 0xBF;
};

// The length of the UTF-8 character at p[0] and its code point; 0 when p[0] starts none.
size_t Utf8Char(const uint8_t *p, size_t n, uint32_t &cp) {
  const uint8_t b = p[0];
  size_t need = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) need = 1, cp = b & 0x1Fu;
  else if (b >= 0xE0 && b <= 0xEF) need = 2, cp = b & 0x0Fu;
  else if (b >= 0xF0 && b <= 0xF4) need = 3, cp = b & 0x07u;
  else return 0;
  if (b == 0xE0) lo = 0xA0;
  else if (b == 0xED) hi = 0x9F;
  else if (b == 0xF0) lo = 0x90;
  else if (b == 0xF4) hi = 0x8F;
  if (need >= n) return 0;
  for (size_t k = 1; k <= need; ++k) {
    if (p[k] < lo || p[k] > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  return need + 1;
}

bool IsAsciiLetter(uint8_t c) {
  c |= 0x20;
  return c >= 'a' && c <= 'z';
}
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// The accented letters of code page 437 and its ß.
bool IsOemLetter(uint8_t b) { return (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5) || b == 0xE1; }
bool IsAnsiLetter(uint8_t b) {
  return b == 0x83 || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F ||
         (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}
// Punctuation and signs Windows-1252 puts where code page 437 has accented letters: quotes,
// dashes, the ellipsis, the euro. Spreadsheets write them beside words and numbers.
bool IsAnsiMark(uint8_t b) {
  return b == 0x80 || b == 0x82 || (b >= 0x84 && b <= 0x89) || b == 0x8B || (b >= 0x91 && b <= 0x99) || b == 0x9B;
}
// Of those, the ones that have no place inside a word (between two letters), where code page
// 437 has its ö, ä, Ö, ê, ç, é: the apostrophes, dashes, bullet and ellipsis of Windows-1252
// do stand there (d’Orbigny, Nord–Süd), its quotes and signs do not.
bool IsAnsiMarkOutsideWords(uint8_t b) {
  return IsAnsiMark(b) && b != 0x85 && b != 0x91 && b != 0x92 && (b < 0x95 || b > 0x97);
}
// Of those, the ones Windows-1252 writes to open a quote, after a number, before a word or
// not in text at all, never straight after a letter: its low quotes, per mille sign, dagger,
// bullet, the lone accents and the opening angle quote, where code page 437 has é, ä, ë, å,
// ò, ê, ÿ, ï (Fossé, Jyväskylä, Noë, Umeå, Però end words).
bool IsAnsiMarkNeverAfterLetters(uint8_t b) {
  return b == 0x82 || b == 0x84 || b == 0x86 || b == 0x88 || b == 0x89 || b == 0x8B || b == 0x95 || b == 0x98;
}
// A letter whichever of the two code pages reads it: ASCII, and the bytes both read as
// letters (â/ƒ, è/Š, î/Œ, Ä/Ž, Ü/š, ß/á), so that Gößnitz and Größe count as words.
bool IsLetterEitherWay(uint8_t b) {
  return IsAsciiLetter(b) || b == 0x83 || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0xE1;
}
// A closing quote of Windows-1252 (“ or ‘ in German, ” or ’ in English) closes one opened
// before it at a word's start (“ or „, ‘ or ‚); without that, after a letter a closing double
// quote is the ô or ö of code page 437 ending a word (Malmö, allô).
bool ClosesAQuote(const uint8_t *p, size_t i) {
  const bool single = p[i] == 0x91 || p[i] == 0x92;
  for (size_t k = 0; k < i; ++k) {
    const bool opener = single ? p[k] == 0x82 || p[k] == 0x91 : p[k] == 0x84 || p[k] == 0x93;
    if (opener && (k == 0 || !IsLetterEitherWay(p[k - 1])) && k + 1 < i && p[k + 1] != ' ') return true;
  }
  return false;
}
// A Windows-1252 mark ending a word that code page 437 reads as a letter there: its ellipsis,
// quotes closing nothing, dashes, trademark and closing angle quote (Città, Però, Ciù).
bool IsOemLetterEndingAWord(const uint8_t *p, size_t i, size_t n) {
  const uint8_t b = p[i];
  if (i == 0 || !IsLetterEitherWay(p[i - 1]) || (i + 1 < n && IsLetterEitherWay(p[i + 1]))) return false;
  if (b >= 0x91 && b <= 0x94) return !ClosesAQuote(p, i);
  return b == 0x85 || b == 0x96 || b == 0x97 || b == 0x99 || b == 0x9B;
}
bool IsBoxByte(uint8_t b) { return b >= 0xB0 && b <= 0xDF; }
// Signs code page 437 writes beside numbers where Windows-1252 has letters no number takes:
// its µ, ±, °, ² (10µm, ±5, 50°N, 20°C), its µm after a blank (Körner µm), its ² ending a unit
// (m², km², cm², mm², dm²; not the ý ending Známý), and its ½ and ¼ after a number and before
// no further digit (1½ km; Windows-1252's « and ¬ there). A degree sign is followed by its
// scale or a compass point (20°C, 20 °C, Temp °F) or by no letter, never by a small letter,
// as Windows-1252's ø is (25øre).
bool IsOemSignBesideNumber(const uint8_t *p, size_t i, size_t n) {
  const uint8_t b = p[i], before = i > 0 ? p[i - 1] : ' ', after = i + 1 < n ? p[i + 1] : ' ';
  if (b == 0xF8) {
    if (after >= 'a' && after <= 'z') return false;
    return IsDigit(before) || IsDigit(after) || (after >= 'A' && after <= 'Z' && !IsAsciiLetter(i + 2 < n ? p[i + 2] : ' '));
  }
  if (b == 0xE6 || b == 0xF1 || b == 0xFD) {
    if (IsDigit(before) || IsDigit(after)) return true;
    if (b == 0xE6) {
      // µm ending a word after no letter (Körner µm): no word of Windows-1252 starts with æm.
      return !IsAsciiLetter(before) && after == 'm' && !IsAsciiLetter(i + 2 < n ? p[i + 2] : ' ');
    }
    if (b != 0xFD || (before | 0x20) != 'm' || IsAsciiLetter(after)) return false;
    size_t start = i - 1;
    while (start > 0 && IsAsciiLetter(p[start - 1])) --start;
    if (start > 0 && p[start - 1] >= 0x80) return false;  // a word of other letters
    const std::string_view unit(reinterpret_cast<const char *>(p + start), i - start);
    return unit == "m" || unit == "km" || unit == "cm" || unit == "mm" || unit == "dm";
  }
  return (b == 0xAB || b == 0xAC) && IsDigit(before) && !IsDigit(after);
}
// Bytes Windows-1252 leaves unused: a line holding one is not written in it.
bool IsAnsiHole(uint8_t b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// The code page the single-byte lines of the file from `from` on are in: 1 Windows-1252,
// -1 code page 437, 0 neither (none, or as many of each). Lines sure of theirs decide (sure
// says so); only where none is sure do the leaning ones.
int FileLean(int fd, int64_t from, int64_t size, bool &sure) {
  std::vector<uint8_t> block(TextReader::kReadBuffer), line;
  line.reserve(kRawLineMax);
  int64_t oem = 0, ansi = 0, leanOem = 0, leanAnsi = 0;
  bool cut = false;
  const auto take = [&] {
    const LineCode c = ClassifyLine(line.data(), line.size(), cut);
    if (c == LineCode::Oem) ++oem;
    else if (c == LineCode::Ansi) ++ansi;
    else if (c == LineCode::LeanOem) ++leanOem;
    else if (c == LineCode::LeanAnsi) ++leanAnsi;
    line.clear();
    cut = false;
  };
  for (int64_t at = from; at < size;) {
    const ssize_t got = ::pread(fd, block.data(), static_cast<size_t>(std::min<int64_t>(size - at, block.size())), at);
    if (got <= 0) break;  // the reading proper reports it
    for (ssize_t k = 0; k < got; ++k) {
      const uint8_t b = block[static_cast<size_t>(k)];
      if (b == 26) {
        at = size;
        break;
      }
      if (b == 10 || b == 13) take();
      else if (line.size() < kRawLineMax) line.push_back(b);
      else cut = true;
    }
    at += got;
  }
  take();
  sure = ansi != oem;
  if (!sure) ansi = leanAnsi, oem = leanOem;
  return ansi > oem ? 1 : oem > ansi ? -1 : 0;
}

}  // namespace

// Each byte beyond ASCII counts for the single-byte code page that reads it as what stands
// there in text. A letter of Windows-1252 beside a word, or its °, ±, ², ½ beside a word or
// number, is sure: code page 437 draws boxes and writes Greek there. A Windows-1252 gap is
// sure for code page 437 (its ü), as is a run of box drawing. Weaker: a Windows-1252 quote,
// dash or sign (spreadsheets write them beside words and numbers, where code page 437 has
// accented letters; a closing quote only where one was opened, a sign that never follows a
// letter only where none stands before it), the á, í, ó, ú, ñ of code page 437 inside a
// word, and its µ, ±, °, ², ½, ¼ beside a number (where Windows-1252 has æ, ñ, ø, ý, «, ¬,
// letters no number takes).
LineCode ClassifyLine(const uint8_t *p, size_t n, bool cut) {
  size_t first = 0;
  while (first < n && p[first] < 0x80) ++first;
  if (first == n) return LineCode::Ascii;
  Utf8Check check;
  check.Feed(p + first, n - first);
  if (check.Valid(cut) || check.Mostly()) return LineCode::Utf8;
  int sureOem = 0, sureAnsi = 0, oem = 0, ansi = 0;
  for (size_t i = first; i < n; ++i) {
    const uint8_t b = p[i];
    if (b < 0x80) continue;
    if (IsAnsiHole(b)) return LineCode::Oem;
    const uint8_t before = i > 0 ? p[i - 1] : ' ', after = i + 1 < n ? p[i + 1] : ' ';
    const bool letter = IsAsciiLetter(before) || IsAsciiLetter(after);
    const bool digit = IsDigit(before) || IsDigit(after);
    if (IsAnsiMarkOutsideWords(b) && IsLetterEitherWay(before) && IsLetterEitherWay(after)) {
      // Inside a word: a letter of code page 437 (K\x94ln, Hallst\x84tter, G\x94\xE1nitz), no quote.
      ++oem;
    } else if (IsAnsiMarkNeverAfterLetters(b) && IsLetterEitherWay(before)) {
      // Ending a word: a letter of code page 437 (Foss\x82, Jyv\x84skyl\x84), no opening quote.
      ++oem;
    } else if ((b == 0x93 || b == 0x94) && IsLetterEitherWay(before) && !IsLetterEitherWay(after) &&
               !ClosesAQuote(p, i)) {
      // Ending a word with no quote open: code page 437's ô or ö (Malm\x94).
      ++oem;
    } else if (b == 0x99 && IsAsciiLetter(after)) {
      // The trademark sign follows a word, never starts one: the Ö of code page 437.
      ++oem;
    } else if (IsAnsiMark(b)) {
      // Alone too, save the ellipsis: its byte is the French à of code page 437.
      if (letter || digit || b != 0x85) ++ansi;
    } else if (IsOemSignBesideNumber(p, i, n)) {
      ++oem;
    } else if (IsBoxByte(b) && (letter || digit)) {
      ++sureAnsi;
    } else if (IsBoxByte(b) && (IsBoxByte(before) || IsBoxByte(after))) {
      ++sureOem;
    } else if (letter && b >= 0xE0 && b != 0xE1 && b != 0xF7) {
      ++sureAnsi;
    } else if (letter) {
      oem += IsOemLetter(b);
      ansi += IsAnsiLetter(b);
    }
  }
  if (sureAnsi != sureOem) return sureAnsi > sureOem ? LineCode::Ansi : LineCode::Oem;
  if (ansi > oem) return LineCode::LeanAnsi;
  if (oem > ansi) return LineCode::LeanOem;
  return oem == 0 ? LineCode::NoVote : LineCode::Unsure;
}

bool IsCdfQuote(char c) { return c == '"' || c == '\'' || c == '$'; }

uint8_t QuoteState::Step(uint8_t state, char c, bool oldQuotes) const {
  switch (state) {
    case kFieldStart:
      if (c == '"') return kQuoted;
      if (oldQuotes && (c == '\'' || c == '$')) return kOldQuoted;
      return c == delimiter_ ? kFieldStart : kPlain;
    case kPlain:
      return c == delimiter_ ? kFieldStart : kPlain;
    case kQuoted:
      return c == '"' ? kQuoteSeen : kQuoted;
    case kQuoteSeen:
      return c == '"' ? kQuoted : c == delimiter_ ? kFieldStart : kPlain;
  }
  return state;
}

void QuoteState::Feed(char c) {
  if (state_ != kOldQuoted) {
    state_ = Step(state_, c, true);
    previous_ = 0;  // the opening character closes nothing
    return;
  }
  // A value read as plain text ends at the delimiter, so an apostrophe after it opens no
  // old-style quote: one closing there would close the outer value too.
  if (plainOn_) plain_ = Step(plain_, c, false);
  if (c == delimiter_ && IsCdfQuote(previous_)) {
    state_ = kFieldStart;
    plainOn_ = false;
  } else {
    if (c == delimiter_ && !plainOn_) {
      plainOn_ = true;
      plain_ = kFieldStart;
    }
    previous_ = c;
  }
}

void QuoteState::EndOfLine() {
  if (state_ == kOldQuoted) state_ = IsCdfQuote(previous_) ? uint8_t{kFieldStart} : plainOn_ ? plain_ : uint8_t{kPlain};
  plainOn_ = false;
}

bool CdfValueHolds(const std::string &line, const CdfValue &v, size_t p, size_t width) {
  if (p < v.start || p >= v.start + v.length) return false;
  size_t index = p - v.start;
  if (v.unquote) {
    index = 0;
    bool open = true;
    for (size_t j = v.start; j < p; ++j) {
      if (open && line[j] == '"') {
        if (j + 1 < line.size() && line[j + 1] == '"') {
          ++index;
          ++j;
        } else {
          open = false;
        }
      } else {
        ++index;
      }
    }
  }
  return index < width;
}

// The next byte, -1 at the end, -2 on a read error.
int TextReader::ReadByte() {
  if (pushedBackByte_ >= 0) {
    const int c = pushedBackByte_;
    pushedBackByte_ = -1;
    return c;
  }
  if (position_ > fill_) {
    const int64_t left = fileSize - nextRead_;
    if (left <= 0) return -1;
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(left, kReadBuffer));
    filePosition = nextRead_;
    int64_t done = 0;
    int32_t failed = moved_ ? SeekFile(file, nextRead_) : 0;
    if (failed == 0 && BlockRead(file, buffer.get(), want, &done) != 0) failed = OsStepFailed(OsStep::Read, LastIOResult);
    if (failed != 0 || done <= 0) {
      PushErr(26010200, failed, file.name);
      return -2;
    }
    moved_ = false;
    fill_ = static_cast<int32_t>(done);
    nextRead_ += done;
    position_ = 1;
  }
  return buffer[static_cast<size_t>(position_++ - 1)];
}

// Where the next byte read comes from in the file.
int64_t TextReader::Offset() const {
  return nextRead_ - (fill_ - (position_ - 1)) - (pushedBackByte_ >= 0 ? 1 : 0) - (pushedBackUnit_ >= 0 ? 2 : 0);
}

void TextReader::Seek(int64_t offset) {
  nextRead_ = offset;
  moved_ = true;
  fill_ = 0;
  position_ = 1;
  pushedBackByte_ = pushedBackUnit_ = -1;
}

// A byte-order mark at the start of the file chooses the code and is no character.
// -2 on a read error, -1 for an empty file, else 0.
int TextReader::CheckMark() {
  markChecked_ = true;
  if (const int b = ReadByte(); b < 0) return b;
  const uint8_t *b = buffer.get();
  size_t mark = 0;
  if (fill_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    code_ = Code::Utf8Marked;
    mark = 3;
  } else if (fill_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    code_ = Code::Utf16Le;
    mark = 2;
  } else if (fill_ >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    code_ = Code::Utf16Be;
    mark = 2;
  }
  position_ = 1 + static_cast<int32_t>(mark);
  dataStart_ = static_cast<int64_t>(mark);
  return 0;
}

// One UTF-16 unit, -1 at the end (an odd last byte is dropped), -2 on a read error.
int TextReader::ReadUnit() {
  if (pushedBackUnit_ >= 0) {
    const int u = pushedBackUnit_;
    pushedBackUnit_ = -1;
    return u;
  }
  const int a = ReadByte();
  if (a < 0) return a;
  const int b = ReadByte();
  if (b < 0) return b;
  return code_ == Code::Utf16Le ? a | (b << 8) : (a << 8) | b;
}

// The next UTF-16 character: its code point, -1 at the end, -2 on a read error, -3 for a
// surrogate without its partner (the unit after it is read again on its own).
int32_t TextReader::NextCodePoint() {
  const int u = ReadUnit();
  if (u < 0) return u;
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u > 0xDBFF) return -3;
  const int v = ReadUnit();
  if (v == -2) return -2;
  if (v >= 0xDC00 && v <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
  if (v >= 0) pushedBackUnit_ = v;
  return -3;
}

int TextReader::Stored(uint32_t codePoint) {
  bool exact = true;
  const uint8_t c = OemFromUnicode(codePoint, exact);
  standIn_ = !exact;
  return c;
}

// A character of the record; those past kLineMax are dropped, but still open or close quotes.
void TextReader::Put(int c, bool standIn, bool guess) {
  if (joinQuoted) quotes.Feed(static_cast<char>(c));
  if (line.size() >= kLineMax) {
    cut = true;
    return;
  }
  if (standIn) standIns.push_back(line.size());
  if (guess) guessed.push_back(line.size());
  line += static_cast<char>(c);
}

// The bytes of one line into the record, read in the line's code page. Where the line is
// not sure of it, the code page of the file's other single-byte lines decides; where they
// do not, what the line leans to, else code page 437, as such files were always read, and
// the characters are named.
void TextReader::TakeRaw() {
  const uint8_t *p = raw_.data();
  const size_t n = raw_.size();
  LineCode lc = code_ == Code::Utf8Marked ? LineCode::Utf8 : ClassifyLine(p, n, rawCut_);
  bool guess = false, guessAnsi = false;
  if (lc != LineCode::Ascii && lc != LineCode::Utf8 && lc != LineCode::Oem && lc != LineCode::Ansi) {
    if (lean_ == 2) lean_ = FileLean(file.os.Fd(), dataStart_, fileSize, leanSure_);
    const int lean = lean_ != 0 ? lean_ : lc == LineCode::LeanAnsi ? 1 : lc == LineCode::LeanOem ? -1 : 0;
    // Read as code page 437 though the line leans to Windows-1252 and no line of the file is
    // sure of its code page: named too, so that a misread „Kreide“ is told.
    guess = lean == 0 || (lean < 0 && !leanSure_ && lc == LineCode::LeanAnsi);
    // Read as Windows-1252 with no line sure of it: a mark code page 437 would read as a
    // letter ending a word is named, so that a misread Città is told.
    guessAnsi = lean > 0 && !leanSure_;
    lc = lean > 0 ? LineCode::Ansi : LineCode::Oem;
  }
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (b < 0x80 || lc == LineCode::Oem) {
      Put(b, false, guess && b >= 0x80);
      ++i;
      continue;
    }
    if (guessAnsi && line.size() < kLineMax && IsOemLetterEndingAWord(p, i, n)) guessedAnsi.push_back(line.size());
    uint32_t cp = 0;
    const size_t len = lc == LineCode::Utf8 ? Utf8Char(p + i, n - i, cp) : 0;
    if (len > 0) {
      const int c = Stored(cp);
      Put(c, standIn_, false);
      i += len;
      continue;
    }
    // Windows-1252, or a byte that is no UTF-8 in a UTF-8 line: read as Windows-1252, and
    // in a UTF-8 line named with the stand-ins.
    const int c = Stored(OsAnsiToUnicode(b));
    Put(c, standIn_ || lc == LineCode::Utf8, false);
    ++i;
  }
  raw_.clear();
  rawCut_ = false;
}

// Reads one line of the file into the record. end receives its line end ("" at the end of
// the input, which a ^Z also makes). 0, or -2 on a read error.
int TextReader::ReadPhysicalLine(std::string &end) {
  end.clear();
  if (code_ == Code::Utf16Le || code_ == Code::Utf16Be) {
    for (;;) {
      const int32_t cp = NextCodePoint();
      if (cp == -2) return -2;
      if (cp == -1 || cp == 26) {
        endOfInput = true;
        return 0;
      }
      if (cp == 10) {
        end = "\n";
        return 0;
      }
      if (cp == 13) {
        const int u = ReadUnit();
        if (u == -2) return -2;
        if (u == 10) {
          end = "\r\n";
        } else {
          if (u >= 0) pushedBackUnit_ = u;
          end = "\r";
        }
        return 0;
      }
      if (cp == -3) {
        Put('?', true, false);
      } else {
        const int c = Stored(static_cast<uint32_t>(cp));
        Put(c, standIn_, false);
      }
    }
  }
  raw_.clear();
  rawCut_ = false;
  bool spilled = false;  // past the bytes kept: only quotes still count
  for (;;) {
    const int b = ReadByte();
    if (b == -2) return -2;
    if (b == -1 || b == 26) {
      endOfInput = true;
      break;
    }
    if (b == 10) {
      end = "\n";
      break;
    }
    if (b == 13) {
      const int next = ReadByte();
      if (next == -2) return -2;
      if (next == 10) {
        end = "\r\n";
      } else {
        if (next >= 0) pushedBackByte_ = next;
        end = "\r";
      }
      break;
    }
    if (spilled) {
      if (joinQuoted) quotes.Feed(static_cast<char>(b));
      continue;
    }
    raw_.push_back(static_cast<uint8_t>(b));
    if (raw_.size() >= kRawLineMax) {
      rawCut_ = true;
      TakeRaw();
      spilled = true;
      cut = true;
    }
  }
  if (!spilled) TakeRaw();
  return 0;
}

int32_t TextReader::ReadTextLine() {
  line.clear();
  standIns.clear();
  guessed.clear();
  guessedAnsi.clear();
  cut = false;
  quotes.Reset();
  lineNumber = physical_ + 1;
  if (!markChecked_) {
    const int r = CheckMark();
    if (r == -2) return PushErr(26020100, 0, file.name);
    if (r == -1) {
      endOfInput = true;
      return 0;
    }
  }
  // Where the record's second line starts, and the record as its first line made it.
  int64_t restart = -1;
  size_t firstLength = 0, firstStandIns = 0, firstGuessed = 0, firstGuessedAnsi = 0;
  std::string end;
  for (;;) {
    ++physical_;
    if (ReadPhysicalLine(end) != 0) return PushErr(26020100, 0, file.name);
    quotes.EndOfLine();
    if (end.empty()) {
      if (restart >= 0 && quotes.Open()) {
        // The quote is never closed: the record is its first line, and from there on every
        // line end ends a record, so that no line of the file is lost in one value.
        line.resize(firstLength);
        standIns.resize(firstStandIns);
        guessed.resize(firstGuessed);
        guessedAnsi.resize(firstGuessedAnsi);
        Seek(restart);
        physical_ = lineNumber;
        endOfInput = false;
        noJoin_ = true;
        unclosed.push_back(lineNumber);
      }
      return 0;
    }
    if (!joinQuoted || noJoin_ || !quotes.Open()) return 0;
    if (restart < 0) {
      restart = Offset();
      firstLength = line.size();
      firstStandIns = standIns.size();
      firstGuessed = guessed.size();
      firstGuessedAnsi = guessedAnsi.size();
    }
    for (char c : end) Put(c, false, false);
  }
}
