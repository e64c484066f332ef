// String module: numbers, numeric keys, byte sizes, day numbers, date and time texts, and the
// field reader of the system's list and data files. Never through the C locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "support/HSstr1.h"

// error ids: 1010101, 1010201, 1020101, 1030101, 1030201, 1030301, 1030401, 1060101
// error ids: 1070101, 1070201, 1070301, 1070401, 1070501, 1070601, 1080101, 1080201
namespace {
// Converts between text and values in layers. Integers, reals, date parts, time parts and numeric
// fields all pass through one number scanner, which wants trimmed text with a point, so the
// parsers trim and exchange commas first. Dates travel as day numbers: parsed parts are checked
// against the calendar before they become a number, and the number is split again for output. The
// int32_t parsers return 0 for success or an error code. DateType and DecimalType are read at each
// call, so a date text must be parsed under the format it was written in.
constexpr int32_t kParseIntNoNumber = 1010101;
constexpr int32_t kParseIntTooBig = 1010201;
constexpr int32_t kParseRealNoNumber = 1020101;
constexpr int32_t kFieldEmptyLine = 1030101;
constexpr int32_t kFieldNoNumber = 1030201;
constexpr int32_t kFieldBadHex = 1030301;
constexpr int32_t kFieldMissing = 1030401;
constexpr int32_t kDbfDateBad = 1060101;
constexpr int32_t kDateNoSep = 1070101;
constexpr int32_t kDateOneSep = 1070201;
constexpr int32_t kDateRange = 1070601;
constexpr int32_t kDbfTextNoNumber = 1080101;
constexpr int32_t kDbfTextNoDate = 1080201;

// Pads on the left only and never cuts: a text longer than width comes back whole, which is how
// MakeNumericKey notices a number that does not fit.
std::string RightAlign(std::string s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// Fixed-point text of x with the given decimals; the point is always ".".
std::string Fixed(double x, int decimals) {
  // The upper limit keeps the result inside buf: the largest double has 309 digits before the
  // point, so sign, point and 100 decimals still fit. A negative count means no decimals.
  decimals = std::clamp(decimals, 0, 100);
  if (x == 0.0) x = 0.0;  // no "-0"
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// Optional sign, digits with at most one point (at least one digit), optional exponent.
bool IsNumberText(std::string_view t) {
  size_t i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  // Stops at the first character that is neither a digit nor the first point. In "1.2.3" that is
  // the second point, and the final test i == n then refuses the text. "5." and ".5" both pass.
  for (; i < n; ++i) {
    if (t[i] >= '0' && t[i] <= '9')
      ++digits;
    else if (t[i] == '.' && !point)
      point = true;
    else
      break;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

// Reads a trimmed number text (point as decimal separator). False when it is none.
bool ReadNumber(std::string_view t, double &x) {
  if (!IsNumberText(t)) return false;
  bool negative = false;
  // std::from_chars takes no leading "+", so the sign is handled here. Reading t[0] needs no
  // length test because IsNumberText has found at least one digit.
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  std::string body(t);
  if (body[0] == '.') body.insert(0, 1, '0');
  double v = 0.0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // A text that is well formed but outside the range of a double is told apart by the sign of its
  // exponent: "1e-400" becomes 0, "1e400" is refused.
  if (r.ec == std::errc::result_out_of_range && r.ptr == body.data() + body.size()) {
    // Too small for a double is zero; too large is no number.
    size_t e = body.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= body.size() || body[e + 1] != '-') return false;
    v = 0.0;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(v)) {
    return false;
  }
  x = negative ? -v : v;
  return true;
}

// Rounds half to even.
double RoundHalfEven(double x) {
  // floor makes diff run from 0 up to 1 for negative numbers too. 2.5 gives 2 and 3.5 gives 4; for
  // -2.5 the floor is -3, which is odd, so the result is -2.
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
std::string IntStr(int32_t n, int width) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return RightAlign(std::string(buf, r.ptr), width);
}

namespace {
// Decimals of the free form: up to 12, but no more than the 15 significant digits a double
// holds, so 123456.78 is not shown with the noise of its binary value.
int FreeDecimals(double x) {
  if (!std::isfinite(x) || x == 0.0) return 12;
  char buf[64];
  // Precision 14 prints 15 significant digits, and the exponent is read from that text, so a value
  // that rounds up to the next power of ten is already counted right.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  if (r.ec != std::errc()) return 12;
  const char *e = std::find(buf, r.ptr, 'e');
  int exponent = 0;
  if (e == r.ptr) return 12;
  const char *digits = e + 1;
  // std::from_chars would stop at a "+" and leave the exponent at 0.
  if (*digits == '+') ++digits;
  std::from_chars(digits, r.ptr, exponent);
  // 123456.78 prints with exponent 5 and gets 9 decimals; 0.001 has exponent -3, and its 17 are
  // limited to 12.
  return std::clamp(14 - exponent, 0, 12);
}

// A positive width gives a right-aligned column, where decimals -1 means the whole part only.
// Otherwise the free form is built: whole numbers start as "5.0", and with decimals of 0 or less
// trailing zeros and a bare point are dropped, so 1234.5 with -1 gives "1234.5".
std::string RealText(double x, int width, int decimals, bool comma) {
  std::string s;
  if (width > 0) {
    if (decimals == -1) {
      double t = std::trunc(x);
      // The cast to int64_t is defined only inside its range. The constant rounds to 2 to the
      // power 63, hence the strict "<"; larger values, infinities and NaN go to Fixed.
      s = std::fabs(t) < 9223372036854775807.0 ? std::to_string(static_cast<int64_t>(t)) : Fixed(t, 0);
    } else {
      s = Fixed(x, decimals);
    }
    s = RightAlign(s, width);
  } else {
    if (std::isfinite(x) && std::fabs(x) < 9223372036854775807.0 && x == std::trunc(x))
      s = std::to_string(static_cast<int64_t>(x)) + ".0";
    else
      s = Fixed(x, decimals < 0 ? FreeDecimals(x) : decimals);
    TrimStr(s);
    // The search for a point protects whole digits: 10.4 with 0 decimals is already "10" here and
    // must not lose its zero.
    if (decimals <= 0 && s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
      if (decimals > 0 && s.size() - dot - 1 > static_cast<size_t>(decimals))
        s.resize(dot + 1 + static_cast<size_t>(decimals));
      else if (decimals == 0)
        s.resize(dot);
    }
  }
  // Must come last, since the steps above look for ".".
  if (comma) std::replace(s.begin(), s.end(), '.', ',');
  return s;
}
}  // namespace

void RealStr(double x, int width, int decimals, std::string &text) {
  text = RealText(x, width, decimals, DecimalType == 1);
}

std::string RealStr(double x, int width, int decimals) { return RealText(x, width, decimals, DecimalType == 1); }

std::string RealStr(double x, int width, int decimals, bool comma) { return RealText(x, width, decimals, comma); }

// Does not exchange a comma, so "1,5" is no number here, although ParseInt and ParseReal accept
// it.
bool IsNumberStr(std::string_view s) { return IsNumberText(TrimmedCopy(s)); }

// Reads through a double, so decimals and exponents are allowed and halves go to the even
// neighbour: "2,5" gives 2, "1e3" gives 1000. Empty or blank text is 0 and a success. On an error
// n keeps its old value.
int32_t ParseInt(std::string_view text, int32_t &n) {
  std::string t = TrimmedCopy(text);
  if (t.empty()) {
    n = 0;
    return 0;
  }
  size_t comma = t.find(',');
  // Only the first comma becomes a point; a second one stays and makes the text no number.
  if (comma != std::string::npos) t[comma] = '.';
  double x = 0.0;
  if (!ReadNumber(t, x)) return kParseIntNoNumber;
  double r = RoundHalfEven(x);
  // The limit is the same on both sides, so -2147483648 is reported as too big as well.
  if (std::fabs(r) > 2147483647.0) return kParseIntTooBig;
  n = static_cast<int32_t>(r);
  return 0;
}

int32_t ParseReal(std::string_view text, double &x) {
  // Unlike ParseInt, a failure leaves 0 in x and not the old value.
  x = 0.0;
  std::string t = TrimmedCopy(text);
  if (t.empty()) return 0;
  // All commas become points, so a thousands separator is not accepted: "1,234.5" ends up with two
  // points and is refused.
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0.0;
  if (!ReadNumber(t, v)) return kParseRealNoNumber;
  x = v;
  return 0;
}

// A readable number with decimals wanted is rounded by Fixed. Everything else is edited as text:
// with decimals 0 the part from the point on is cut, not rounded, so "12.9" becomes "12". Empty
// text counts as "0".
void FormatNumField(std::string &s, int width, int decimals, bool noPad) {
  double x = 0.0;
  if (!s.empty() && s != "0" && decimals != 0 && ParseReal(s, x) == 0) {
    s = Fixed(x, decimals);
    if (!noPad) s = RightAlign(s, width);
    return;
  }
  if (decimals == 0) {
    size_t sep = s.find(DecimalSep);
    if (sep != std::string::npos) s.resize(sep);
  }
  TrimStr(s);
  if (s.empty()) s.assign(1, '0');
  if (decimals > 0) {
    size_t sep = s.find(DecimalSep);
    if (sep == std::string::npos) {
      s += DecimalSep;
      sep = s.size() - 1;
    }
    // Fills with zeros or cuts to exactly the wanted decimals: "0" with 2 decimals becomes "0.00".
    size_t want = sep + 1 + static_cast<size_t>(decimals);
    if (s.size() < want) s.append(want - s.size(), '0');
    s.resize(want);
  }
  if (!noPad) s = RightAlign(s, width);
  size_t sep = s.find(DecimalSep);
  // A point needs a digit before it. "." with width 6 and 2 decimals is "   .00" by now and
  // becomes "  0.00": the zero takes the place of a blank, so the width holds. Only without a
  // blank does the text grow by one.
  if (sep == 0) {
    s.insert(0, 1, '0');
  } else if (sep != std::string::npos && s[sep - 1] == ' ') {
    s[sep - 1] = '0';
  }
}

namespace {
// Exponent and mantissa digits of m (> 0) in `places` characters: three for the exponent,
// the rest for the mantissa; complemented (9 - digit) when `complement` is set.
std::string ScientificKey(double m, int places, bool complement) {
  // A real key has 19 places and so 16 mantissa digits, an integer key 10 places and 7 digits.
  // Numbers that agree in these rounded digits get the same key.
  const int mantissa = places - 3;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, mantissa - 1);
  std::string sci(buf, r.ptr);
  size_t e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  if (sci[e + 1] == '-') exponent = -exponent;
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (sci[i] >= '0' && sci[i] <= '9') digits += complement ? static_cast<char>('9' - (sci[i] - '0')) : sci[i];
  // Complementing reverses the order for negative numbers. The exponent of a double is at most
  // 308, so 999 minus it still has three digits. 12345678901 in 10 places gives "0101234568",
  // complemented "9898765431".
  int ex = complement ? 999 - exponent : exponent;
  std::string exText = std::to_string(ex);
  // The exponent needs a fixed length, or "12" would sort after "100".
  exText.insert(0, 3 - std::min<size_t>(3, exText.size()), '0');
  return exText + digits;
}
}  // namespace

// A number whose text fits the key keeps the stored form "/" + the right-aligned field text,
// so keys written before stay valid. A negative number gets "-" and the complement of its
// magnitude in the same number of places, zero-filled, so that a larger magnitude sorts first.
// Magnitudes too large for those places get exponent and mantissa behind "+" (negative, sorts
// before "-") or "0" (positive, sorts after "/"). Every character used sorts the same in byte
// order and by CollationTable.
bool MakeNumericKey(std::string &s, bool realKey) {
  const int places = realKey ? 19 : 10;  // characters after the first
  if (s.find('-') == std::string::npos) {
    // FormatNumField rewrites s, while the scientific form must be made from the number as it was
    // given.
    std::string original = s;
    if (realKey)
      FormatNumField(s, 19, 10, false);
    else
      FormatNumField(s, 10, 0, false);
    double x = 0.0;
    // A text longer than its column did not fit. "123456789.5" as a real key takes 20 characters
    // with 10 decimals, so it becomes "0", "008" and "1234567895000000", again 20 in all.
    if (static_cast<int>(s.size()) > places && ParseReal(original, x) == 0 && x > 0) {
      s.assign(1, '0');
      s += ScientificKey(realKey ? x : std::trunc(x), places, false);
      return true;
    }
    s.insert(0, 1, '/');
    return true;
  }
  double x = 0.0;
  if (ParseReal(s, x) != 0) return false;
  const int decimals = realKey ? 10 : 0;
  // An integer key drops the decimals, as FormatNumField does by cutting at the point, so both
  // signs are treated alike.
  double m = realKey ? std::fabs(x) : std::fabs(std::trunc(x));
  std::string digits = Fixed(m, decimals);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // Counts digits without the point: 8 before it and 10 after it for a real key.
  const size_t maxDigits = realKey ? 18 : 10;
  // Without this, a value such as -0.00000000001 would get a negative key and sort apart from 0.
  // The call ends at once because "0" holds no "-".
  if (digits.find_first_not_of('0') == std::string::npos) {
    s.assign(1, '0');  // rounds to zero: the key of 0
    return MakeNumericKey(s, realKey);
  }
  if (digits.size() <= maxDigits) {
    digits.insert(0, maxDigits - digits.size(), '0');
    for (char &c : digits) c = static_cast<char>('9' - (c - '0'));
    // Puts the point back in its column. -1.5 becomes "-99999998.4999999999" and -2.5 becomes
    // "-99999997.4999999999", which sorts before it.
    if (realKey) digits.insert(8, 1, '.');
    s.assign(1, '-');
    s += digits;
  } else {
    s.assign(1, '+');
    s += ScientificKey(m, places, true);
  }
  return true;
}

std::string SizeText(int64_t bytes) {
  // Each unit is kept up to 1199 so that small sizes stay precise: 1199 gives "1199 By", 1200
  // gives 1.17 and so "1.2 KB". The decimal sign follows DecimalType through RealStr.
  if (bytes < 1200) return std::to_string(bytes) + " By";
  if ((bytes >> 10) < 1200) return RealStr(static_cast<double>(bytes) / 1024.0, 0, 1) + " KB";
  if ((bytes >> 20) < 1200) return RealStr(static_cast<double>(bytes) / 1048576.0, 0, 1) + " MB";
  return RealStr(static_cast<double>(bytes) / 1073741824.0, 0, 1) + " GB";
}

// ---------------------------------------------------------------------------------------------
int32_t DayNumber(int32_t day, int32_t month, int32_t year) {
  // Counts months from March (March 0, February 11), which puts the leap day at the end of the
  // counted year. The date is not checked: 30 February would yield a day in March, so callers test
  // with IsCalendarDate first.
  int64_t m = (static_cast<int64_t>(month) + 9) % 12;
  // January and February belong to the counted year before. The shift by 400 years keeps the
  // divisions below on positive numbers for years down to -399.
  int64_t y = static_cast<int64_t>(year) + (static_cast<int64_t>(month) + 9) / 12 + 399;
  int64_t days = 365 * y + y / 4 - y / 100 + y / 400;
  // (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92 and so on. 400 years
  // have 146097 days and 1 March of year 0 is day 61, hence 146037 is taken off.
  return static_cast<int32_t>(days + (153 * m + 2) / 5 + day - 146037);
}

void SplitDayNumber(int32_t dayNumber, int32_t &day, int32_t &month, int32_t &year) {
  if (dayNumber < 1) {
    day = month = year = 0;
    return;
  }
  // Days since 1 March of year 0.
  int64_t z = static_cast<int64_t>(dayNumber) - 61;
  // Division in C++ cuts toward zero, so negative z is shifted to round down. Days 1 to 60 need
  // this: day 1 gives z = -60, era -1 and doe 146037, which ends as 1 January of year 0.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so that yoe stays within 0..399 even on the
  // last day of a leap year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March, so 10 and 11 are January and February, which the next line moves into
  // the following calendar year.
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

namespace {
// A setting outside 1..7 counts as 6, day.month.year with points. Formatting, parsing and
// DateSeparator all ask here and so stay in step.
int ActiveDateType() { return (DateType >= 1 && DateType <= 7) ? DateType : 6; }

bool IsLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int DaysInMonth(int32_t month, int32_t year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}
// A real calendar date: month 1..12 and day within that month of that year.
bool IsCalendarDate(int32_t day, int32_t month, int32_t year) {
  // The month test must come first because DaysInMonth uses month - 1 as an index without a check.
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

std::string FormatDate(int32_t day, int32_t month, int32_t year) {
  std::string d = IntStr(day, 2), m = IntStr(month, 2), y = IntStr(year, 4);
  std::string t;
  // Columns, counted from 1, in which a blank becomes "0". Types 4 and 5 begin at 4 and keep the
  // blank before a one-digit day: " 5-03-2024" against "05-03-2024" of type 7. The blanks of a
  // short year are kept too.
  int from = 1, to = 5;
  switch (ActiveDateType()) {
    case 1: t = m + "-" + d + "-" + y; break;
    case 2: t = y + "-" + m + "-" + d; from = 6; to = 10; break;
    case 3: t = d + "/" + m + "/" + y; break;
    case 4: t = d + "-" + m + "-" + y; from = 4; break;
    case 5: t = d + "/" + m + "/" + y; from = 4; break;
    case 7: t = d + "-" + m + "-" + y; break;
    default: t = d + "." + m + "." + y; break;
  }
  for (int p = from; p <= to && p <= static_cast<int>(t.size()); ++p)
    if (t[static_cast<size_t>(p - 1)] == ' ') t[static_cast<size_t>(p - 1)] = '0';
  return t;
}
}  // namespace

char DateSeparator() {
  // Must agree with the separators FormatDate writes, as the parser looks for this character only.
  switch (ActiveDateType()) {
    case 3: case 5: return '/';
    case 6: return '.';
    default: return '-';
  }
}

bool DateText(int32_t dayNumber, std::string &text) {
  int32_t d, m, y;
  SplitDayNumber(dayNumber, d, m, y);
  // Text is written even for a day number below 1: the parts are 0 then, type 6 shows "00.00.
  // 0", and only the result false tells the caller.
  text = FormatDate(d, m, y);
  return dayNumber >= 1;
}

std::string DateText(int32_t dayNumber) {
  std::string t;
  DateText(dayNumber, t);
  return t;
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_mon counts from 0 and tm_year from 1900. The day is that of the local time zone.
  return DateText(DayNumber(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900));
}

// A date that no calendar has (20010231, month 00) is refused rather than shown as another day.
int32_t DbfDateToText(std::string &text) {
  if (text.empty()) return 0;
  std::string_view t(text);
  int32_t y = 0, m = 0, d = 0;
  // Expects year, month and day as 4, 2 and 2 characters. The size tests keep substr from throwing
  // on a short text; a part left out reads as 0 and is refused by the calendar check. Empty text
  // is a success and stays empty, and a failure leaves text as it was.
  if (ParseInt(t.substr(0, 4), y) != 0 || ParseInt(t.size() > 4 ? t.substr(4, 2) : "", m) != 0 ||
      ParseInt(t.size() > 6 ? t.substr(6, 2) : "", d) != 0)
    return kDbfTextNoNumber;
  if (!IsCalendarDate(d, m, y)) return kDbfTextNoDate;
  int32_t dn = DayNumber(d, m, y);
  if (dn < 1) return kDbfTextNoDate;
  DateText(dn, text);
  return 0;
}

// 29 February of a common year is refused like 31 April: it is no date, not 1 March.
namespace {

// The date text aligned to its fixed columns by inserting blanks: day, month and year (or
// year, month and day) in columns 1-2, 4-5 and 7-10 (1-4, 6-7 and 9-10).
int32_t AlignDateColumns(std::string_view text, std::string &t) {
  const int type = ActiveDateType();
  const char sep = DateSeparator();
  t.assign(text);
  size_t first = t.find(sep), last = t.rfind(sep);
  if (first == std::string::npos) return kDateNoSep;
  if (first == last) return kDateOneSep;
  // With type 6, "5.3.2024" first becomes " 5.3.2024" and then " 5. 3.2024". The first separator
  // must be placed first: the last one then stands at or behind the place of the second insertion,
  // so each blank moves it on and the loop ends.
  const size_t firstAfter = type == 2 ? 4 : 2;   // first sep must stand after this position
  const size_t secondAt = type == 2 ? 6 : 4;     // where blanks go before the second part
  const size_t lastAfter = type == 2 ? 7 : 5;
  while (t.find(sep) + 1 <= firstAfter) t.insert(0, 1, ' ');
  while (t.rfind(sep) + 1 <= lastAfter) t.insert(secondAt - 1, 1, ' ');
  return 0;
}

}  // namespace

int32_t ParseDate(std::string_view text, int32_t &dayNumber) {
  const int type = ActiveDateType();
  std::string t;
  if (int32_t e = AlignDateColumns(text, t)) return e;
  auto col = [&](size_t from, size_t to) {  // 1-based, inclusive
    // A column beyond the end gives an empty part, which ParseInt reads as 0; substr alone would
    // throw there.
    return from - 1 < t.size() ? std::string_view(t).substr(from - 1, to - from + 1) : std::string_view();
  };
  int32_t a = 0, b = 0, c = 0;
  int32_t badField = type == 1 ? 1070301 : (type == 2 ? 1070401 : 1070501);
  int32_t day, month, year;
  if (type == 2) {
    if (ParseInt(col(1, 4), a) || ParseInt(col(6, 7), b) || ParseInt(col(9, 10), c)) return badField;
    year = a, month = b, day = c;
  } else {
    // Only the fixed columns are read, so text after column 10 is ignored here; IsValidDateText is
    // the strict test. A year is taken as written: "24" is the year 24.
    if (ParseInt(col(1, 2), a) || ParseInt(col(4, 5), b) || ParseInt(col(7, 10), c)) return badField;
    if (type == 1)
      month = a, day = b;
    else
      day = a, month = b;
    year = c;
  }
  // Year 0 is refused because a year left out, as in "5.3.", reads as 0. dayNumber is set only
  // after this test.
  if (year == 0 || !IsCalendarDate(day, month, year)) return kDateRange;
  dayNumber = DayNumber(day, month, year);
  return 0;
}

int32_t DateValue(std::string_view text) {
  int32_t dn = 0;
  return ParseDate(text, dn) == 0 ? dn : 0;
}

// A text before year 1 has no table form: refused instead of written as 00000000.
int32_t TextToDbfDate(std::string &text) {
  int32_t dn = 0;
  if (ParseDate(text, dn) != 0 || dn < 1) return kDbfDateBad;
  int32_t d, m, y;
  SplitDayNumber(dn, d, m, y);
  std::string t = IntStr(y, 4) + IntStr(m, 2) + IntStr(d, 2);
  // IntStr pads with blanks: 5 March 2024 is "2024 3 5" before this line and "20240305" after it.
  std::replace(t.begin(), t.end(), ' ', '0');
  text = t;
  return 0;
}

int32_t WeekdayIndex(int32_t dayNumber) {
  // Day 1, 1 January of year 0, is a Saturday: (1 + 5) % 7 = 6. The wider type keeps the addition
  // from overflowing.
  return static_cast<int32_t>((static_cast<int64_t>(dayNumber) + 5) % 7);
}

int32_t YearOfDayNo(int32_t dayNumber) {
  // Year 0 is a real year, so a bad day number needs -1 here. Month and day can return 0, which no
  // date has.
  if (dayNumber < 1) return -1;
  int32_t d, m, y;
  SplitDayNumber(dayNumber, d, m, y);
  return y;
}
int32_t MonthOfDayNo(int32_t dayNumber) {
  int32_t d, m, y;
  SplitDayNumber(dayNumber, d, m, y);
  return m;
}
int32_t DayOfDayNo(int32_t dayNumber) {
  int32_t d, m, y;
  SplitDayNumber(dayNumber, d, m, y);
  return d;
}

// Exactly a date: its two separators in their columns and nothing but blanks after the year
// (a date typed into a date that was still there is no date).
bool IsValidDateText(std::string_view text) {
  int32_t dn = 0;
  if (ParseDate(text, dn) != 0) return false;
  std::string t;
  // Cannot fail here, since ParseDate has just aligned the same text under the same format.
  AlignDateColumns(text, t);
  const char sep = DateSeparator();
  const size_t firstAt = ActiveDateType() == 2 ? 4 : 2, secondAt = ActiveDateType() == 2 ? 7 : 5;  // 0-based
  if (t.find(sep) != firstAt || t.find(sep, firstAt + 1) != secondAt || t.find(sep, secondAt + 1) != std::string::npos)
    return false;
  // Index 10 is the first character after the ten date columns: "05.03.20245" passes ParseDate as
  // 2024 but is refused here.
  if (t.find_first_not_of(' ', 10) != std::string::npos) return false;
  int32_t d, m, y;
  SplitDayNumber(dn, d, m, y);
  return DayNumber(d, m, y) == dn;
}

bool ParseTime(std::string_view text, int32_t &seconds) {
  int32_t part[3] = {0, 0, 0};
  int count = 0;
  size_t start = 0;
  while (true) {
    size_t colon = text.find(':', start);
    // Stops a fourth part before it is written past the end of part.
    if (count == 3) return false;
    std::string_view p = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    // ParseInt takes an empty part as 0, so ":30" is half past midnight and an empty text is 0
    // seconds. "8:30" gives 30600.
    if (ParseInt(p, part[count]) != 0) return false;
    ++count;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (part[0] < 0 || part[0] > 23 || part[1] < 0 || part[1] > 59 || part[2] < 0 || part[2] > 59) return false;
  seconds = part[0] * 3600 + part[1] * 60 + part[2];
  return true;
}

bool TimeText(int32_t seconds, std::string &text) {
  if (seconds < 0 || seconds > 86399) {
    text.clear();
    return false;
  }
  text = IntStr(seconds / 3600, 2);
  text += ':';
  text += IntStr(seconds / 60 % 60, 2);
  // Seconds appear only when they are not 0. Parts are padded with blanks: 30600 gives " 8:30" and
  // 30605 gives " 8:30: 5", which ParseTime reads back because ParseInt trims.
  if (seconds % 60 != 0) {
    text += ':';
    text += IntStr(seconds % 60, 2);
  }
  return true;
}

std::string TimeText(int32_t seconds) {
  std::string t;
  TimeText(seconds, t);
  return t;
}

// ---------------------------------------------------------------------------------------------
namespace {
void ZeroFor(char type, LineField &r) {
  r.i = 0;
  r.r = 0.0;
  r.s.clear();
  if (type == 'C') r.s = std::string(1, '\0');
}
}  // namespace

int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      LineField &result, bool allowMissing) {
  if (line.empty()) return kFieldEmptyLine;
  std::string copy(line);
  // Ends the last field like the others, so the searches below always find a separator. A line
  // that already ends in one gets no second, so "a;b;" has two fields, just like "a;b".
  if (copy.back() != separator) copy += separator;
  int skipped = 0;
  while (skipped < fieldNumber - 1 && !copy.empty() && copy != "\t") {
    copy.erase(0, copy.find(separator) + 1);
    // An emptied remainder is not counted as a field. For field 3 of "a;b" skipped stops at 1, and
    // the field is reported as missing.
    if (!copy.empty()) ++skipped;
  }
  if (skipped < fieldNumber - 1) {
    if (!allowMissing) return kFieldMissing;
    ZeroFor(typeLetter, result);
    return 0;
  }
  std::string field = copy.substr(0, copy.find(separator));
  // Empty fields pass and become 0. The test also covers unknown letters, and it accepts only a
  // point as decimal separator.
  if (typeLetter != 'S' && typeLetter != 'H' && typeLetter != 'C' && !field.empty() && !IsNumberStr(field))
    return kFieldNoNumber;
  int32_t n = 0;
  int32_t err = 0;
  switch (typeLetter) {
    case 'B':
    case 'I':
    case 'L':
    case 'W':
    case 'X':
      err = ParseInt(field, n);
      // A number text can still be out of range, so ParseInt's code 1010201 reaches the caller
      // here.
      if (err) return err;
      // B and W keep the low bits without an error: 300 read as B gives 44, and -1 gives 255.
      result.i = typeLetter == 'B' ? (n & 0xFF) : typeLetter == 'W' ? (n & 0xFFFF) : typeLetter == 'X' ? (n != 0) : n;
      return 0;
    case 'C':
      result.s = std::string(1, field.empty() ? '\0' : field[0]);
      return 0;
    case 'H':
      if (!ParseHex(field, n)) return kFieldBadHex;
      result.i = n;
      return 0;
    case 'R': {
      double x = 0.0;
      err = ParseReal(field, x);
      // Reached by a text like "1e400", which has the form of a number but fits no double.
      if (err) return err;
      result.r = x;
      return 0;
    }
    case 'S':
      result.s = field;
      return 0;
    default:
      return 0;
  }
}

namespace {
bool KnownLetter(char t) { return std::string_view("BCHILRSWX").find(t) != std::string_view::npos; }

template <typename T, typename Get>
int32_t ReadTyped(std::string_view line, char sep, char type, int n, T &out, bool allowMissing, Get get) {
  LineField f;
  int32_t err = ReadLineField(line, sep, type, n, f, allowMissing);
  // f starts out fresh and is copied only after success, which is what keeps the caller's variable
  // unchanged on an error or an unknown letter.
  if (err == 0 && KnownLetter(type)) out = get(f);
  return err;
}
}  // namespace

int32_t ReadLineField(std::string_view line, char sep, char type, int n, int32_t &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing, [&](const LineField &f) {
    // A real is rounded half to even, so 2.5 gives 2.
    return type == 'R' ? static_cast<int32_t>(RoundHalfEven(f.r)) : type == 'C' || type == 'S' ? 0 : f.i;
  });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, uint8_t &result, bool allowMissing) {
  // Takes f.i alone, cut to the low 8 bits, so the letters R, S and C store 0 here; the 16-bit
  // form works the same way.
  return ReadTyped(line, sep, type, n, result, allowMissing, [](const LineField &f) { return static_cast<uint8_t>(f.i); });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, uint16_t &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing, [](const LineField &f) { return static_cast<uint16_t>(f.i); });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, double &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing,
                   [&](const LineField &f) { return type == 'R' ? f.r : static_cast<double>(f.i); });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, bool &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing, [](const LineField &f) { return f.i != 0; });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, char &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing,
                   [](const LineField &f) { return f.s.empty() ? '\0' : f.s[0]; });
}
int32_t ReadLineField(std::string_view line, char sep, char type, int n, std::string &result, bool allowMissing) {
  return ReadTyped(line, sep, type, n, result, allowMissing, [](const LineField &f) { return f.s; });
}
