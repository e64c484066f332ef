#include "support/HSRtf.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMaxDepth = 256;  // deeper groups are read as text of the deepest one
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "fonttbl", "colortbl", "stylesheet", "info",     "pict",     "header",   "footer",  "headerl",
    "headerr", "headerf",  "footerl",    "footerr",  "footerf",  "object",   "listtable", "listoverridetable",
    "rsidtbl", "generator", "xmlnstbl",  "themedata", "colorschememapping", "datastore", "latentstyles", "filetbl"};

// Unicode code points that Windows-1252 places in 80h..9Fh.
constexpr std::array<char16_t, 32> kHighAnsi = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Control words that stand for one character.
struct Symbol {
  std::string_view word;
  char c;
};
constexpr std::array<Symbol, 9> kSymbols = {{{"tab", '\t'},
                                             {"cell", '\t'},
                                             {"emdash", '\x97'},
                                             {"endash", '\x96'},
                                             {"bullet", '\x95'},
                                             {"lquote", '\x91'},
                                             {"rquote", '\x92'},
                                             {"ldblquote", '\x93'},
                                             {"rdblquote", '\x94'}}};

// A result of 0 means no match, so no entry of kSymbols may stand for the character 0.
char SymbolOf(std::string_view word) {
  for (const Symbol &s : kSymbols)
    if (s.word == word) return s.c;
  return 0;
}

// Code points shared with Latin-1 pass through unchanged; the rest are looked up by position. For
// 8212 (2014h) the match is at index 23 of kHighAnsi, which gives 97h.
char AnsiOf(int32_t code) {
  if (code < 0) code += 65536;  // RTF writes code points above 32767 as negative numbers
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (size_t i = 0; i < kHighAnsi.size(); ++i)
    if (kHighAnsi[i] != 0 && kHighAnsi[i] == code) return static_cast<char>(0x80 + i);
  return '?';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// State scoped by braces: '{' copies the top group and '}' returns to the outer one, so nested
// groups inherit a skip and it ends with the group that set it.
struct Group {
  bool skip = false;
  int unicodeSkip = 1;  // \ucN: characters that stand for one \u character
};

class Reader {
 public:
  // This outermost group is never popped, even by surplus '}', so Top always has an element.
  explicit Reader(std::string_view s) : s_(s) { groups_.push_back({}); }

  std::string Run() {
    while (p_ < s_.size()) {
      const char c = s_[p_++];
      switch (c) {
        case '{':
          // Past the limit groups are only counted; each '}' uses up that count before a real
          // group is popped, which keeps the braces paired.
          if (groups_.size() < kMaxDepth) groups_.push_back(groups_.back());
          else ++overflow_;
          break;
        case '}':
          if (overflow_ > 0) --overflow_;
          else if (groups_.size() > 1) groups_.pop_back();
          break;
        case '\\': Control(); break;
        case '\r':
        case '\n': break;  // line ends in the file are no text
        default: Put(c); break;
      }
    }
    return out_;
  }

 private:
  Group &Top() { return groups_.back(); }
  // The pending count is used up before the group is looked at, so fallback characters count down
  // in skipped groups too.
  void Put(char c) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (!Top().skip) out_ += c;
  }

  void Control() {
    if (p_ >= s_.size()) return;
    const char c = s_[p_];
    if (!IsLetter(c)) {
      ++p_;
      switch (c) {
        case '\\':
        case '{':
        case '}': Put(c); break;
        case '~': Put('\xA0'); break;
        case '-': break;  // optional hyphen
        case '_': Put('-'); break;
        case '*': Top().skip = true; break;  // destinations a reader may ignore
        case '\'': {
          int hi = p_ < s_.size() ? HexValue(s_[p_]) : -1;
          int lo = p_ + 1 < s_.size() ? HexValue(s_[p_ + 1]) : -1;
          // For \'e9 this gives 14 * 16 + 9 = 233. Without two hex digits nothing more is
          // consumed, and what follows is read as ordinary input.
          if (hi >= 0 && lo >= 0) {
            p_ += 2;
            Put(static_cast<char>(hi * 16 + lo));
          }
          break;
        }
        case '\r':
        case '\n': Paragraph(); break;  // a backslash before a line end is \par
        default: break;
      }
      return;
    }
    const size_t start = p_;
    while (p_ < s_.size() && IsLetter(s_[p_]) && p_ - start < 32) ++p_;
    const std::string_view word = s_.substr(start, p_ - start);
    bool hasNumber = false;
    int64_t number = 0;
    bool negative = false;
    // A '-' belongs to the word only when a digit follows; otherwise it stays in the input as
    // text.
    if (p_ < s_.size() && s_[p_] == '-' && p_ + 1 < s_.size() && IsDigit(s_[p_ + 1])) {
      negative = true;
      ++p_;
    }
    // Digits after the tenth are consumed but not added, so number cannot overflow.
    for (int digits = 0; p_ < s_.size() && IsDigit(s_[p_]); ++p_, ++digits)
      if (digits < 10) number = number * 10 + (s_[p_] - '0'), hasNumber = true;
    if (negative) number = -number;
    if (p_ < s_.size() && s_[p_] == ' ') ++p_;  // the delimiting blank belongs to the word
    Word(word, hasNumber, number);
  }

  void Paragraph() {
    pendingSkip_ = 0;
    if (!Top().skip) out_ += '\n';
  }

  void Word(std::string_view w, bool hasNumber, int64_t n) {
    for (std::string_view d : kSkippedDestinations)
      if (w == d) {
        Top().skip = true;
        return;
      }
    if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") {
      Paragraph();
    } else if (const char c = SymbolOf(w); c != 0) {
      Put(c);
    } else if (w == "uc" && hasNumber) {
      Top().unicodeSkip = n < 0 ? 0 : n > 8 ? 8 : static_cast<int>(n);
    } else if (w == "u" && hasNumber) {
      pendingSkip_ = 0;
      Put(AnsiOf(static_cast<int32_t>(n)));
      pendingSkip_ = Top().unicodeSkip;
    } else if (w == "bin" && hasNumber) {
      // Binary data: skipped as it stands, within the input.
      const size_t len = n < 0 ? 0 : static_cast<size_t>(n);
      // The length is compared with what is left instead of being added first, so p_ never passes
      // the end.
      p_ = len > s_.size() - p_ ? s_.size() : p_ + len;
    }
  }

  std::string_view s_;
  size_t p_ = 0;
  std::vector<Group> groups_;
  size_t overflow_ = 0;
  int pendingSkip_ = 0;
  std::string out_;
};

}  // namespace

std::string RtfToText(std::string_view rtf) { return Reader(rtf).Run(); }
