// Private stand-ins for the string module's routines until it is shared.
#include "engine/NPScanLib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace npscan {
namespace {

// Converts between text and numbers, dates and times, maps case for OEM bytes and scores how alike
// two texts are. Case mapping goes by way of ANSI: this table turns an OEM byte into its ANSI
// byte, and Tables derives the way back and both case tables from it. Numbers pass a syntax check
// before conversion, and the date and time parsers hand their fields to the integer parser, so
// they share its treatment of blanks. Dates travel as day numbers, with one format setting
// deciding field order and separator. Parsers returning int32_t give 0 for success and an error
// code otherwise; those returning bool give true for success.
constexpr std::array<uint8_t, 256> kOemToAnsi = {
    0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,
    0x10,0x11,0x12,0x13,0x14,0xA7,0x16,0x17,0x18,0x19,0x1A,0x1B,0x1C,0x1D,0x1E,0x1F,
    0x20,0x21,0x22,0x23,0x24,0x25,0x26,0x27,0x28,0x29,0x2A,0x2B,0x2C,0x2D,0x2E,0x2F,
    0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,0x3A,0x3B,0x3C,0x3D,0x3E,0x3F,
    0x40,0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0x4C,0x4D,0x4E,0x4F,
    0x50,0x51,0x52,0x53,0x54,0x55,0x56,0x57,0x58,0x59,0x5A,0x5B,0x5C,0x5D,0x5E,0x5F,
    0x60,0x61,0x62,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6A,0x6B,0x6C,0x6D,0x6E,0x6F,
    0x70,0x71,0x72,0x73,0x74,0x75,0x76,0x77,0x78,0x79,0x7A,0x7B,0xA6,0x7D,0x7E,0x7F,
    0xC7,0xFC,0xE9,0xE2,0xE4,0xE0,0xE5,0xE7,0xEA,0xEB,0xE8,0xEF,0xEE,0xEC,0xC4,0xC5,
    0xC9,0xE6,0xC6,0xF4,0xF6,0xF2,0xFB,0xF9,0xFF,0xD6,0xDC,0xA2,0xA3,0xA5,0x91,0x83,
    0xE1,0xED,0xF3,0xFA,0xF1,0xD1,0xAA,0xBA,0xBF,0xD7,0xAC,0xBD,0xBC,0xA1,0xAB,0xBB,
    0xA8,0xA9,0xAE,0x7C,0xB4,0xB8,0xC0,0xC1,0x15,0xB9,0xBE,0xC2,0xC3,0xC8,0xCA,0xCB,
    0xCC,0xCD,0xCE,0xCF,0xD0,0x86,0xD3,0xD4,0xD5,0xD8,0xD9,0xDA,0xDB,0xDD,0x87,0xE3,
    0xF0,0xF5,0xFD,0xFE,0x81,0x82,0x92,0x84,0x99,0xD2,0xDE,0x88,0x89,0x8A,0x8B,0x8C,
    0x8D,0xDF,0x8E,0xB6,0x8F,0x90,0xB5,0x93,0xA4,0x94,0xAD,0x96,0x97,0xF8,0x80,0x98,
    0x85,0xB1,0x9A,0x9B,0x9C,0x9D,0xF7,0xAF,0xB0,0xB7,0x95,0x9E,0xB3,0xB2,0x9F,0xA0};

struct Tables {
  std::array<uint8_t, 256> ansiToOem{};
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
  Tables() {
    // Must be complete before the second loop, which sends its ANSI results back to OEM through
    // this table.
    for (int i = 0; i < 256; ++i) ansiToOem[kOemToAnsi[i]] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; ++i) {
      // The ranges below are ANSI ranges, so the OEM index is translated first. For i = 0x61, a is
      // 0x61, u becomes 0x41 and upper[0x61] is the OEM byte for 0x41. A byte no branch matches
      // keeps u = l = a.
      int a = kOemToAnsi[i];
      int u = a, l = a;
      if (a >= 'a' && a <= 'z') u = a - 32;
      else if (a >= 0xE0 && a <= 0xFE && a != 0xF7) u = a - 32;
      else if (a == 0x9A) u = 0x8A;
      else if (a == 0xFF) u = 0x9F;
      // Mirrors the upper-case branches pair by pair. 0xD7 is left out here just as 0xF7 is above,
      // since the two are 32 apart and would otherwise be turned into each other.
      if (a >= 'A' && a <= 'Z') l = a + 32;
      else if (a >= 0xC0 && a <= 0xDE && a != 0xD7) l = a + 32;
      else if (a == 0x8A) l = 0x9A;
      else if (a == 0x9F) l = 0xFF;
      upper[i] = ansiToOem[u];
      lower[i] = ansiToOem[l];
    }
  }
};
const Tables &T() {
  // Built on the first call, so a caller running during static initialization still finds filled
  // tables.
  static const Tables t;
  return t;
}

// Strips blanks and NULs at both ends. The result points into the caller's characters and must not
// outlive them.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a complete real number (sign, digits with one point, exponent).
bool ReadReal(std::string_view s, double &x) {
  s = Trim(s);
  // The syntax check comes first because from_chars would also accept words such as "inf" and
  // "nan".
  if (s.empty() || !IsNumberText(s)) return false;
  std::string t(s);
  // from_chars takes a leading minus but no plus, so a plus is stepped over.
  size_t start = (t[0] == '+') ? 1 : 0;
  auto r = std::from_chars(t.data() + start, t.data() + t.size(), x, std::chars_format::general);
  // Fails on a value outside the range of double as well as on characters left unread.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  return std::isfinite(x);
}

// Text already as wide as width, or wider, is left whole and never cut.
void PadLeft(std::string &s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
}

std::string Fixed(double x, int decimals) {
  char buf[512];
  // The largest double needs 309 digits before the point; if a large decimals overruns the buffer,
  // the result is "0".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

}  // namespace

// Selects the format for both writing and reading dates: 1 is month-day-year, 2 year-month-day, 3
// to 7 day-month-year with differing separators. It can be changed at run time, so text written
// under one setting may not parse under another.
int StandInDateType = 6;
int DateFormat() { return StandInDateType; }
int LanguageSetting() { return 0; }

// The cast to uint8_t keeps bytes from 0x80 up from becoming negative indexes where char is
// signed.
char UpperOem(char c) { return static_cast<char>(T().upper[static_cast<uint8_t>(c)]); }
char LowerOem(char c) { return static_cast<char>(T().lower[static_cast<uint8_t>(c)]); }
std::string UpperOemStr(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = UpperOem(c);
  return r;
}
std::string LowerOemStr(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = LowerOem(c);
  return r;
}
std::string OemToAnsi(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = static_cast<char>(kOemToAnsi[static_cast<uint8_t>(c)]);
  return r;
}
std::string AnsiToOem(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = static_cast<char>(T().ansiToOem[static_cast<uint8_t>(c)]);
  return r;
}

// Accepts "5.", ".5" and "-1e3"; rejects empty text, a lone sign or point, an exponent without
// digits and blanks inside the number. A comma is not a decimal point here, so the parsers replace
// it beforehand.
bool IsNumberText(std::string_view s) {
  s = Trim(s);
  size_t i = 0, n = s.size();
  auto digit = [&](size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (digit(i)) ++i, digits = true;
  if (i < n && s[i] == '.') {
    ++i;
    while (digit(i)) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

// Empty or blank text counts as 0 and succeeds, which the date and time parsers inherit for their
// fields. On an error n keeps its old value.
int32_t ParseIntText(std::string_view s, int32_t &n) {
  std::string t(Trim(s));
  if (t.empty()) {
    n = 0;
    return 0;
  }
  if (auto k = t.find(','); k != std::string::npos) t[k] = '.';
  double x = 0;
  if (!ReadReal(t, x)) return 1010101;
  // In the default rounding mode "2,5" gives 2 and "3,5" gives 4. The range is tested after
  // rounding and before the cast, as converting an out-of-range double to int32_t is undefined.
  double r = std::nearbyint(x);  // halves to even
  if (std::fabs(r) > 2147483647.0) return 1010201;
  n = static_cast<int32_t>(r);
  return 0;
}

// Unlike ParseIntText, this sets the output to 0 on failure too.
int32_t ParseRealText(std::string_view s, double &x) {
  x = 0.0;
  std::string t(Trim(s));
  if (t.empty()) return 0;
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  if (!ReadReal(t, v)) return 1020101;
  x = v;
  return 0;
}

// "$1F" gives 31 and "-10" gives -16. Only a leading minus negates; '#', '$' and later minus signs
// are skipped. At a bad character n still receives the digits read so far: "12G" stores 18 and
// returns false.
bool ParseHexText(std::string_view s, int32_t &n) {
  std::string t = UpperOemStr(s);
  bool negative = !t.empty() && t[0] == '-';
  uint32_t v = 0;
  bool ok = true;
  for (char c : t) {
    if (c == '#' || c == '$' || c == '-') continue;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else {
      ok = false;
      break;
    }
    // With more than eight digits the highest ones are shifted out, leaving the low 32 bits.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // Negated as unsigned, where wrapping is defined for every value.
  if (negative) v = 0u - v;
  n = static_cast<int32_t>(v);
  return ok;
}

std::string HexText(int32_t n) {
  // Widened to 64 bits so that the smallest int32_t can be negated. Negative numbers come out as
  // sign and magnitude: -255 gives "-FF".
  int64_t v = n;
  std::string sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, r.ptr);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return sign + s;
}

std::string IntText(int32_t n, int width) {
  std::string s = std::to_string(n);
  PadLeft(s, width);
  return s;
}

// A positive width gives a padded column with fixed decimals; otherwise the text is as short as
// decimals allows. With width 0 and decimals -1, 2.5 is first "2.500000000000", then "2.5".
std::string RealText(double x, int width, int decimals) {
  std::string s;
  if (width > 0) {
    // Exactly -1 cuts the fraction off, so 2.7 gives "2"; 0 and other negative values round to a
    // whole number, giving "3".
    if (decimals == -1) s = Fixed(std::trunc(x), 0);
    else s = Fixed(x, std::max(decimals, 0));
    if (s == "-0") s = "0";
    PadLeft(s, width);
  } else {
    if (std::fabs(x) < 9223372036854775807.0 && x == std::trunc(x)) {
      // The ".0" survives when decimals is positive, so 5 with two decimals gives "5.0". Otherwise
      // the steps below strip the zero and then the point, leaving "5".
      s = Fixed(x, 0) + ".0";
      if (s == "-0.0") s = "0.0";
    } else {
      s = Fixed(x, decimals < 0 ? 12 : decimals);
    }
    // The search for a point protects whole numbers: without it "100" would shrink to "1".
    if (decimals <= 0 && s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
    }
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (auto dot = s.find('.'); dot != std::string::npos) {
      if (decimals > 0 && s.size() - dot - 1 > static_cast<size_t>(decimals))
        s.resize(dot + 1 + decimals);
      else if (decimals == 0)
        s.resize(dot);
    }
  }
  return s;
}

// Counts from 1 January of year 0 as day 1, so 1 January of year 1 is 367. Years are taken to
// start in March, which puts the leap day last and lets (153 * m + 2) / 5 give the days before
// month m.
int32_t DayNo(int32_t day, int32_t month, int32_t year) {
  int64_t m = (static_cast<int64_t>(month) + 9) % 12;
  int64_t y = static_cast<int64_t>(year) + (static_cast<int64_t>(month) + 9) / 12 + 399;
  int64_t days = 365 * y + y / 4 - y / 100 + y / 400;
  int64_t r = days + (153 * m + 2) / 5 + day - 146037;
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

void SplitDayNo(int32_t dayNo, int32_t &day, int32_t &month, int32_t &year) {
  // Day numbers below 1 stand for no date and give 0 in all three parts.
  if (dayNo < 1) {
    day = month = year = 0;
    return;
  }
  // Undoes DayNo by 400-year blocks of 146097 days. For day 1, z is 146037, yoe 399, doy 306 and
  // mp 10, which gives day 1, month 1, year 0.
  int64_t z = static_cast<int64_t>(dayNo) + 146036;
  int64_t era = z / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  int64_t Y = yoe + era * 400;
  year = static_cast<int32_t>(month >= 3 ? Y - 400 : Y - 399);
}

char DateSeparator() {
  switch (DateFormat()) {
    case 3: case 5: return '/';
    case 6: return '.';
    case 1: case 2: case 4: case 7: return '-';
    default: return 0;
  }
}

bool DateTextOf(int32_t dayNo, std::string &text) {
  int32_t d = 0, m = 0, y = 0;
  SplitDayNo(dayNo, d, m, y);
  int f = DateFormat();
  if (f < 1 || f > 7) f = 6;
  char sep = f == 3 || f == 5 ? '/' : f == 6 ? '.' : '-';
  std::string ds = IntText(d, 2), ms = IntText(m, 2), ys = IntText(y, 4);
  int from = 1, to = 5;
  if (f == 1) text = ms + sep + ds + sep + ys;
  else if (f == 2) text = ys + sep + ms + sep + ds, from = 6, to = 10;
  else text = ds + sep + ms + sep + ys;
  // Formats 4 and 5 start after the day, which therefore keeps its blank: 5 March 2024 is "
  // 5/03/2024" in format 5 but "05.03.2024" in format 6.
  if (f == 4 || f == 5) from = 4;
  for (int i = from; i <= to && i <= static_cast<int>(text.size()); ++i)
    if (text[i - 1] == ' ') text[i - 1] = '0';
  // The text is filled in even for a day number below 1; only the return value tells that it is no
  // date.
  return dayNo >= 1;
}

int32_t ParseDateText(std::string_view text, int32_t &dayNo) {
  int f = DateFormat();
  char sep = DateSeparator();
  std::string t(text);
  size_t first = sep ? t.find(sep) : std::string::npos;
  if (first == std::string::npos) return 1070101;
  if (first == t.rfind(sep)) return 1070201;
  // Pushes a separator right by inserting blanks before it: "5.3.2024" becomes " 5.3.2024", then "
  // 5. 3.2024". The first separator must be placed before the second, since its blanks move both.
  // The fixed columns read below depend on this.
  auto alignTo = [&](size_t insertAt, size_t afterPos, bool last) {
    for (int guard = 0; guard < 300 && insertAt <= t.size(); ++guard) {
      size_t at = last ? t.rfind(sep) : t.find(sep);
      if (at + 1 > afterPos) break;
      t.insert(insertAt, 1, ' ');
    }
  };
  // Separators are made to stand after column 2 and 5 (or 4 and 7).
  if (f == 2) {
    alignTo(0, 4, false);
    alignTo(5, 7, true);
  } else {
    alignTo(0, 2, false);
    alignTo(3, 5, true);
  }
  auto field = [&](size_t from, size_t len) {
    return from - 1 < t.size() ? t.substr(from - 1, len) : std::string();
  };
  int32_t a = 0, b = 0, c = 0;
  int32_t bad = f == 1 ? 1070301 : f == 2 ? 1070401 : 1070501;
  int32_t day, month, year;
  if (f == 2) {
    if (ParseIntText(field(1, 4), a) || ParseIntText(field(6, 2), b) ||
        ParseIntText(field(9, 2), c))
      return bad;
    year = a, month = b, day = c;
  } else {
    if (ParseIntText(field(1, 2), a) || ParseIntText(field(4, 2), b) ||
        ParseIntText(field(7, 4), c))
      return bad;
    if (f == 1) month = a, day = b;
    else day = a, month = b;
    year = c;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || year == 0) return 1070601;
  dayNo = DayNo(day, month, year);
  return 0;
}

bool IsValidDate(std::string_view text) {
  int32_t n = 0;
  if (ParseDateText(text, n) != 0 || n < 1) return false;
  int32_t d, m, y;
  SplitDayNo(n, d, m, y);
  return DayNo(d, m, y) == n;
}

// Missing or empty parts count as 0, so "12" and "12:" both give 43200. The output is written only
// on success.
bool ParseTimeText(std::string_view text, int32_t &seconds) {
  std::string t(text);
  int32_t part[3] = {0, 0, 0};
  int count = 0;
  size_t from = 0;
  while (count < 3) {
    size_t colon = t.find(':', from);
    std::string p = t.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (ParseIntText(p, part[count]) != 0) return false;
    ++count;
    if (colon == std::string::npos) break;
    from = colon + 1;
    if (count == 3) return false;
  }
  if (part[0] < 0 || part[0] > 23 || part[1] < 0 || part[1] > 59 || part[2] < 0 || part[2] > 59)
    return false;
  seconds = part[0] * 3600 + part[1] * 60 + part[2];
  return true;
}

// Parts are padded with blanks, not zeros, and seconds appear only when not 0: 32700 gives " 9:
// 5".
bool TimeTextOf(int32_t seconds, std::string &text) {
  if (seconds < 0 || seconds > 86399) return false;
  text = IntText(seconds / 3600, 2) + ":" + IntText(seconds / 60 % 60, 2);
  if (seconds % 60 != 0) text += ":" + IntText(seconds % 60, 2);
  return true;
}

// Scores from 0 to 100, ignoring case. Two equal two-letter texts such as "AB" give (3 + 3) * 50 /
// 3 = 100; "AB" against "AC" has one match and a longest run of 1, giving (1 + 1) * 50 / 3 = 33.
int32_t Similarity(std::string_view a0, std::string_view b0) {
  if (a0.empty() || b0.empty()) return 0;
  std::string a = UpperOemStr(a0), b = UpperOemStr(b0);
  int64_t la = static_cast<int64_t>(a.size()), lb = static_cast<int64_t>(b.size());
  int64_t total = 0, longest = 0;
  auto compare = [&](int64_t ia, int64_t ib) {
    int64_t n = std::min(la - ia, lb - ib), run = 0;
    for (int64_t k = 0; k < n; ++k) {
      if (a[ia + k] == b[ib + k]) {
        ++total;
        longest = std::max(longest, ++run);
      } else {
        run = 0;
      }
    }
  };
  // Together the two loops lay the texts over each other at every offset once; stopping at k = 2
  // leaves the unshifted position to the second loop.
  for (int64_t k = la; k >= 2; --k) compare(k - 1, 0);
  for (int64_t i = 1; i <= lb; ++i) compare(0, i - 1);
  if (longest == 0) return 0;
  // Repeated letters match at several offsets, so total can exceed both lengths. The cap keeps the
  // score from passing 100.
  if (total > la && total > lb) total = std::min(la, lb);
  auto tri = [](int64_t n) { return n * (n + 1) / 2; };
  return static_cast<int32_t>((tri(longest) + tri(total)) * 50 / tri(std::max(la, lb)));
}

std::string ReleaseText() { return "0.0.0.0"; }
std::string MessageText(int32_t) { return std::string(); }

}  // namespace npscan
