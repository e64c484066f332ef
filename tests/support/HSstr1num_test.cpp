/*
 * Checks the text conversions for numbers, sort keys, sizes, dates, times and separated line
 * fields, mostly by running tables of inputs against expected text, values and error codes, where
 * 0 means success. Many conversions depend on the shared settings DateType, DecimalType and
 * ASCIISort, so a test that changes one first creates a SettingsGuard that puts the old values
 * back. Day numbers are also compared with Python's calendar through RunProgram, and one test
 * repeats the number checks under a German C locale. Result variables often start with an odd
 * value such as 777 or -77, which shows whether a failed call touched them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "support/HSstr1.h"
#include "support/HSstr1_test_run.h"

namespace {
// Copies the three settings when it is created and writes them back in its destructor, so they are
// restored even when an ASSERT or a skip leaves the test early. Create it before the first change
// to a setting, otherwise it saves the changed value.
struct SettingsGuard {
  uint8_t date = DateType;
  int32_t dec = DecimalType;
  uint8_t ascii = ASCIISort;
  ~SettingsGuard() {
    DateType = date;
    DecimalType = dec;
    ASCIISort = ascii;
  }
};

}  // namespace

// ----------------------------------------------------------------------------- numbers
TEST(Numbers, IntStr) {
  // The width is a minimum: 42 in width 5 gets three leading blanks, while 123456 in width 3 keeps
  // its six digits.
  EXPECT_EQ(IntStr(0), "0");
  EXPECT_EQ(IntStr(-42), "-42");
  EXPECT_EQ(IntStr(42, 5), "   42");
  EXPECT_EQ(IntStr(-42, 5), "  -42");
  EXPECT_EQ(IntStr(123456, 3), "123456");
  // INT32_MIN has no positive counterpart in 32 bits, so code that negates the number before
  // taking its digits would overflow here.
  EXPECT_EQ(IntStr(INT32_MIN), "-2147483648");
}

// A fraction is rounded to the nearest integer and a tie goes to the even one: 12.5 gives 12, but
// 13.5 gives 14. A comma works as the decimal sign, so "12,6" gives 13, and blank text counts as
// 0. The accepted range is symmetric, which is why -2147483647 passes and -2147483648 is refused
// with the range code 1010201.
TEST(Numbers, ParseInt) {
  struct Case {
    const char *text;
    int32_t err, n;
  };
  const Case cases[] = {
      {" 12,6 ", 0, 13},   {"12.5", 0, 12},        {"13.5", 0, 14},        {"-12.5", 0, -12},
      {"-13.5", 0, -14},   {"", 0, 0},             {"   ", 0, 0},          {"3000000000", 1010201, 777},
      {"-2147483648", 1010201, 777}, {"2147483647", 0, 2147483647}, {"-2147483647", 0, -2147483647},
      {"abc", 1010101, 777}, {"1,000,5", 1010101, 777}, {"1e3", 0, 1000}, {"+7", 0, 7},
      {"0.49", 0, 0},      {".5", 0, 0},           {"1.5", 0, 2},          {"12x", 1010101, 777},
      {"1 2", 1010101, 777},
  };
  for (const Case &k : cases) {
    // Failing cases expect 777 again, so a refused text must leave the caller's variable alone.
    int32_t n = 777;
    EXPECT_EQ(ParseInt(k.text, n), k.err) << k.text;
    EXPECT_EQ(n, k.n) << k.text;
  }
  int32_t n = 0;
  // The explicit length 5 is needed because a string built from the bare literal would end at its
  // first NUL and be empty, which also parses without error, but as 0.
  EXPECT_EQ(ParseInt(std::string("\0 5 \0", 5), n), 0);  // NULs are trimmed like blanks
  EXPECT_EQ(n, 5);
}

// Unlike ParseInt, a failure here sets the result to 0.0 instead of leaving it. Too large an
// exponent is an error, while too small a one quietly becomes zero. Thousands separators are
// refused, as are hex and "inf", which strtod would accept.
TEST(Numbers, ParseReal) {
  struct Case {
    const char *text;
    int32_t err;
    double x;
  };
  const Case cases[] = {
      {"1,5", 0, 1.5},     {"1.000,5", 1020101, 0.0}, {"", 0, 0.0},       {" -2.25 ", 0, -2.25},
      {"1E3", 0, 1000.0},  {"1.5e-2", 0, 0.015},      {"5.", 0, 5.0},      {".5", 0, 0.5},
      {"-.5", 0, -0.5},    {"x", 1020101, 0.0},       {".", 1020101, 0.0}, {"1e", 1020101, 0.0},
      {"--1", 1020101, 0.0}, {"1e999", 1020101, 0.0}, {"0x10", 1020101, 0.0}, {"inf", 1020101, 0.0},
      {"1e-999", 0, 0.0},  {"-1e-999", 0, 0.0},
  };
  for (const Case &k : cases) {
    double x = 99.0;
    EXPECT_EQ(ParseReal(k.text, x), k.err) << k.text;
    // This comparison treats 0.0 and -0.0 as equal, so the sign of the zero from "-1e-999" is not
    // tested.
    EXPECT_DOUBLE_EQ(x, k.x) << k.text;
  }
}

// Stricter than ParseReal in two points: empty text and a decimal comma are not numbers here,
// although ParseReal reads "" as 0 and "1,5" as 1.5.
TEST(Numbers, IsNumberStr) {
  for (const char *yes : {"1", " -1.5 ", "+2", "1.", ".5", "1e5", "1E+5", "2.5e-3"})
    EXPECT_TRUE(IsNumberStr(yes)) << yes;
  for (const char *no : {"", "  ", "1,5", "a", "1.2.3", "e5", "1e", "- 1", "1 2", "."})
    EXPECT_FALSE(IsNumberStr(no)) << no;
}

TEST(Numbers, RealStr) {
  SettingsGuard g;
  struct Case {
    double x;
    int width, decimals;
    const char *out;
  };
  // Without a width, decimals -1 means the free form: up to 12 decimals with trailing zeros
  // dropped, so 1e-13 prints as 0. A whole number with decimals requested shows just one, 3.0 with
  // 2 giving "3.0". With a width, -1 cuts the fraction off, so 7.9 gives 7, whereas 0 rounds ties
  // to even: 0.5 gives 0 and 1.5 gives 2. A number too wide for its field is not shortened.
  const Case cases[] = {
      {2.50, 0, -1, "2.5"},    {3.0, 0, 2, "3.0"},          {2.345, 0, 0, "2"},
      {3.0, 0, -1, "3"},       {3.0, 0, 0, "3"},            {2.5, 0, 3, "2.500"},
      {1.0 / 3, 0, -1, "0.333333333333"}, {-1.25, 0, 1, "-1.2"}, {100.0, 0, -1, "100"},
      {-7.0, 0, 2, "-7.0"},    {0.0, 0, -1, "0"},           {-0.0, 0, 2, "0.0"},
      {2.75, 8, 2, "    2.75"}, {-2.75, 8, 1, "    -2.8"},  {123.456, 2, 2, "123.46"},
      {7.9, 5, -1, "    7"},   {-7.9, 5, -1, "   -7"},      {1e20, 0, -1, "100000000000000000000"},
      {0.5, 6, 0, "     0"},   {1.5, 6, 0, "     2"},
      // The free form shows at most the 15 significant digits a double holds; forms with a
      // width or with decimals keep every digit asked for.
      {123456.78, 0, -1, "123456.78"},         {-9999999.9, 0, -1, "-9999999.9"},
      {0.1 + 0.2, 0, -1, "0.3"},               {2.08, 0, -1, "2.08"},
      {-2.0 / 3, 0, -1, "-0.666666666667"},    {1234567890.123456, 0, -1, "1234567890.12346"},
      {0.000123456789012345, 0, -1, "0.000123456789"}, {99999999999999.99, 0, -1, "100000000000000"},
      {999999999999999.9, 0, -1, "1000000000000000"}, {1e-13, 0, -1, "0"},
      {61.5, -1, -1, "61.5"},                  {123456.78, 0, 12, "123456.779999999999"},
      {-9999999.9, 0, 12, "-9999999.900000000373"}, {123456.78, 20, 12, " 123456.779999999999"},
  };
  for (const Case &k : cases) EXPECT_EQ(RealStr(k.x, k.width, k.decimals), k.out) << k.x << " " << k.decimals;
  // From here the decimal sign comes from the setting: 1 writes a comma in both the free and the
  // fixed-width form.
  DecimalType = 1;
  EXPECT_EQ(RealStr(2.5, 0, -1), "2,5");
  EXPECT_EQ(RealStr(123456.78, 0, -1), "123456,78");
  EXPECT_EQ(RealStr(2.5, 6, 2), "  2,50");
  std::string t;
  RealStr(3.0, 0, 1, t);
  EXPECT_EQ(t, "3,0");
  // The comma flag of the map program's form overrides the setting either way.
  EXPECT_EQ(RealStr(2.5, 0, -1, false), "2.5");
  // Back to the point, so that the flag true is now the one that differs from the setting.
  // "-1234,50" has 8 characters, which leaves one blank in width 9.
  DecimalType = 0;
  EXPECT_EQ(RealStr(2.5, 0, -1, true), "2,5");
  EXPECT_EQ(RealStr(-1234.5, 9, 2, true), " -1234,50");
}

// Works on the text in place and cuts surplus decimals instead of rounding: "12.7" with 0 decimals
// becomes 12. Text that is no number is still filled up, so "abc" with 2 decimals becomes "abc.00"
// and ".5x" gains a leading 0. Blank input counts as 0, a comma turns into a point, and noPad
// leaves out the leading blanks.
TEST(Numbers, FormatNumField) {
  struct Case {
    const char *in;
    int width, decimals;
    bool noPad;
    const char *out;
  };
  const Case cases[] = {
      {"3.14159", 8, 2, false, "    3.14"}, {"3.14159", 8, 2, true, "3.14"},
      {"-2", 6, 1, false, "  -2.0"},        {"1,5", 6, 2, false, "  1.50"},
      {"12.7", 5, 0, false, "   12"},       {"0", 6, 2, false, "  0.00"},
      {"", 5, 0, false, "    0"},           {"   ", 4, 2, false, "0.00"},
      {"abc", 6, 2, false, "abc.00"},       {".5x", 6, 2, false, "  0.5x"},
      {"7", 4, 0, true, "7"},               {"0", 0, 0, false, "0"},
      {"x.", 5, 3, false, "x.000"},         {"ab.", 6, 1, false, "  ab.0"},
  };
  for (const Case &k : cases) {
    std::string s = k.in;
    FormatNumField(s, k.width, k.decimals, k.noPad);
    EXPECT_EQ(s, k.out) << "'" << k.in << "' " << k.width << " " << k.decimals;
  }
}

TEST(Numbers, SizeText) {
  SettingsGuard g;
  struct Case {
    int64_t bytes;
    const char *out;
  };
  // A unit is kept until its count reaches 1200, not 1024. 1199 stays in bytes and 1200 becomes
  // 1200 / 1024 = 1.17, shown as 1.2 KB. 1228799 is one byte short of 1200 * 1024, so it remains
  // in KB and rounds up to 1200.0. GB is the largest unit tried, even for 5000 of them. The LL
  // suffix makes the products 64 bits wide; the last one would overflow an int.
  const Case cases[] = {{0, "0 By"},          {1199, "1199 By"},        {1200, "1.2 KB"},
                        {1536, "1.5 KB"},     {2048, "2.0 KB"},         {1228799, "1200.0 KB"},
                        {1258291, "1.2 MB"},  {1048576LL * 1200, "1.2 GB"},
                        {1073741824LL * 5000, "5000.0 GB"}};
  for (const Case &k : cases) EXPECT_EQ(SizeText(k.bytes), k.out) << k.bytes;
}

// ----------------------------------------------------------------------------- numeric keys
TEST(NumericKeys, WidthsAndForms) {
  struct Case {
    const char *in;
    bool real;
    const char *key;
  };
  // Keys are compared as text, so a non-negative number is '/' plus the right-aligned digits, and
  // a negative one is '-' plus the nines' complement: -5 gives 9999999999 - 5 = 9999999994. Since
  // '-' comes before '/' in ASCII and a larger magnitude gives a smaller complement, text order
  // follows number order. Integer keys drop the fraction first, so -0.5 becomes 0 and takes the
  // '/' form. Negative zero takes it too.
  const Case cases[] = {
      {"5", false, "/         5"},        {"0", false, "/         0"},
      {"-5", false, "-9999999994"},       {"-1", false, "-9999999998"},
      {"-0.5", false, "/         0"},     {"12.7", false, "/        12"},
      {"5", true, "/       5.0000000000"}, {"-5", true, "-99999994.9999999999"},
      {"-0.25", true, "-99999999.7499999999"}, {"0", true, "/       0.0000000000"},
      {"-0", true, "/       0.0000000000"},
  };
  for (const Case &k : cases) {
    std::string s = k.in;
    EXPECT_TRUE(MakeNumericKey(s, k.real)) << k.in;
    EXPECT_EQ(s, k.key) << k.in;
    EXPECT_EQ(s.size(), k.real ? 20u : 11u) << k.in;
  }
  // Text that is no number is reported by false and left as it was, with no half-built key in its
  // place.
  std::string bad = "-x";
  EXPECT_FALSE(MakeNumericKey(bad, true));
  EXPECT_EQ(bad, "-x");
}

namespace {
// Builds keys for each pair of neighbours and compares their order with that of the numbers. The
// values must be in ascending order: a pair that falls matches neither branch below and would go
// untested.
void ExpectKeysSortLikeNumbers(const std::vector<double> &values, bool realKey) {
  SettingsGuard g;
  // The order has to hold under both collation settings, because KeyLessStr and KeyEqualStr are
  // run with each.
  for (int collation : {1, 0}) {
    ASCIISort = static_cast<uint8_t>(collation);
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      std::string a = RealStr(values[i], 0, -1), b = RealStr(values[i + 1], 0, -1);
      double va = values[i], vb = values[i + 1];
      // Integer keys hold no fraction, so the expected order is that of the truncated values; 1.2
      // and 1.7, for example, must give equal keys.
      if (!realKey) va = std::trunc(va), vb = std::trunc(vb);
      ASSERT_TRUE(MakeNumericKey(a, realKey));
      ASSERT_TRUE(MakeNumericKey(b, realKey));
      if (va < vb) {
        EXPECT_TRUE(KeyLessStr(a, b)) << values[i] << " < " << values[i + 1] << ": " << a << " " << b;
      } else if (va == vb) {
        EXPECT_TRUE(KeyEqualStr(a, b)) << values[i] << " = " << values[i + 1];
      }
    }
  }
}
}  // namespace

TEST(NumericKeys, IntegerKeysSortLikeTheirNumbers) {
  // The fixed values sit around zero and around changes in digit count, such as 999 and 1000,
  // where comparing numbers as text goes wrong most easily.
  std::vector<double> v = {-2147483647, -1000000, -65536, -1001, -1000, -999, -100, -11, -10, -9, -3, -2, -1,
                           0, 1, 2, 9, 10, 11, 100, 999, 1000, 65536, 2147483647};
  // A fixed seed repeats the same generator sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> d(-2000000000, 2000000000);
  for (int i = 0; i < 400; ++i) v.push_back(d(rng));
  // The helper only compares neighbours, so the random values must be sorted in among the fixed
  // ones.
  std::sort(v.begin(), v.end());
  ExpectKeysSortLikeNumbers(v, false);
}

TEST(NumericKeys, RealKeysSortLikeTheirNumbers) {
  std::vector<double> v = {-1e12, -123456789.5, -99999999.9, -1000.5, -2.0, -1.5, -1.0, -0.75, -0.5, -0.0001,
                           0.0, 0.0001, 0.5, 1.0, 1.5, 2.0, 1000.5, 99999999.9, 123456789.5, 1e12};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(-1e7, 1e7);
  // Rounding to three decimals keeps the values within what the free form of RealStr prints and
  // the ten decimals of a real key, so two different numbers cannot collapse into one text.
  for (int i = 0; i < 400; ++i) v.push_back(std::round(d(rng) * 1000) / 1000);
  std::sort(v.begin(), v.end());
  ExpectKeysSortLikeNumbers(v, true);
}

// A real key has room for 8 digits before the point and an integer key for 10. Larger numbers must
// still give distinct keys in the right order, from 99999999.9 to 100000000.0 and on to 1e300.
TEST(NumericKeys, NumbersWiderThanTheKeyKeepTheirOrder) {
  std::vector<double> v = {-1e300, -1e20, -5e19, -1e15, -123456789012.0, -100000000.5, -99999999.0, -5.0,
                           5.0, 99999999.9, 100000000.0, 123456789.5, 1e12, 5e19, 1e20, 1e300};
  ExpectKeysSortLikeNumbers(v, true);
  std::vector<double> w = {-1e20, -123456789012.0, -99999999999.0, -9999999999.0, -5.0,
                           5.0, 9999999999.0, 99999999999.0, 123456789012.0, 1e20};
  ExpectKeysSortLikeNumbers(w, false);
  for (bool real : {true, false}) {
    // The key length must not grow with the number, even when the text is written with an
    // exponent.
    for (const char *text : {"-1e20", "1e20", "123456789012"}) {
      std::string k = text;
      ASSERT_TRUE(MakeNumericKey(k, real));
      EXPECT_EQ(k.size(), real ? 20u : 11u) << text;
    }
  }
}

// A decimal comma, a trailing zero and surrounding blanks must not show in the key. The return
// values need no check: a refused text stays unchanged, and the three texts would then differ.
TEST(NumericKeys, SameNumberSameKeyWhateverItsText) {
  for (bool real : {true, false}) {
    std::string a = "-12,50", b = "-12.5", c = " -12.500 ";
    MakeNumericKey(a, real);
    MakeNumericKey(b, real);
    MakeNumericKey(c, real);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
  }
}

// ----------------------------------------------------------------------------- locale
// Numbers are read and written the same whatever the C locale says.
TEST(Locale, GermanLocaleChangesNothing) {
  // The name is copied into a string because later setlocale calls may overwrite the buffer it
  // points to.
  std::string saved = setlocale(LC_ALL, nullptr);
  bool german = false;
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (setlocale(LC_ALL, name)) {
      german = true;
      break;
    }
  }
  std::string dir;
  // When no German locale is installed, one is built in a temporary directory named after the
  // process id, so parallel runs do not share it. LOCPATH then tells the C library to look there.
  // The exit status of localedef is not used; whether setlocale accepts the result decides.
  if (!german && access("/usr/bin/localedef", X_OK) == 0 &&
      std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
    dir = std::filesystem::temp_directory_path() / ("vx_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string out;
    RunProgram({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"}, out);
    setenv("LOCPATH", dir.c_str(), 1);
    german = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  // A failed setlocale leaves the locale as it was, so only the directory has to be removed before
  // skipping.
  if (!german) {
    if (!dir.empty()) std::filesystem::remove_all(dir);
    GTEST_SKIP() << "no German locale available";
  }
  // Without this check the test could pass while the point was still the decimal sign, and prove
  // nothing.
  EXPECT_STREQ(localeconv()->decimal_point, ",");  // the locale really is in force
  SettingsGuard g;
  EXPECT_EQ(RealStr(2.5, 0, -1), "2.5");
  EXPECT_EQ(RealStr(1234.5, 10, 2), "   1234.50");
  double x = 0;
  EXPECT_EQ(ParseReal("1.5", x), 0);
  EXPECT_DOUBLE_EQ(x, 1.5);
  // The comma is accepted by ParseReal's own rule, as in the Numbers tests, and "1.000,5" stays an
  // error although it is ordinary German notation.
  EXPECT_EQ(ParseReal("1,5", x), 0);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_EQ(ParseReal("1.000,5", x), 1020101);
  int32_t n = 0;
  EXPECT_EQ(ParseInt("12.6", n), 0);
  EXPECT_EQ(n, 13);
  EXPECT_TRUE(IsNumberStr("3.25"));
  std::string f = "3.14159";
  FormatNumField(f, 8, 2, false);
  EXPECT_EQ(f, "    3.14");
  std::string k = "-5";
  MakeNumericKey(k, true);
  EXPECT_EQ(k, "-99999994.9999999999");
  EXPECT_EQ(SizeText(1536), "1.5 KB");
  // The locale belongs to the whole process, so later tests would inherit it. The checks above use
  // EXPECT, which carries on after a failure and reaches this line; an ASSERT would return before
  // it.
  setlocale(LC_ALL, saved.c_str());
  if (!dir.empty()) {
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
  }
}

// ----------------------------------------------------------------------------- day numbers
TEST(DayNumbers, FixedPoints) {
  // Arguments are day, month, year, and counting starts with 1 January of year 0 as day 1.
  EXPECT_EQ(DayNumber(1, 1, 0), 1);
  EXPECT_EQ(DayNumber(1, 1, 1900), 693962);
  EXPECT_EQ(DayNumber(1, 1, 2000), 730486);
  // Values out of range carry over: 32 January is 1 February, and month 0 is December of the year
  // before.
  EXPECT_EQ(DayNumber(32, 1, 2001), DayNumber(1, 2, 2001));  // not range-tested
  EXPECT_EQ(DayNumber(1, 0, 2001), DayNumber(1, 12, 2000));
  EXPECT_EQ(WeekdayIndex(693962), 1);  // Monday
  EXPECT_EQ(WeekdayIndex(DayNumber(12, 12, 2026)), 6);  // Saturday
  // Numbers below 1 are no date: day and month come back as 0, but the year as -1, because 0 is a
  // real year here.
  EXPECT_EQ(YearOfDayNo(0), -1);
  EXPECT_EQ(MonthOfDayNo(0), 0);
  EXPECT_EQ(DayOfDayNo(-5), 0);
  EXPECT_EQ(YearOfDayNo(1), 0);
  EXPECT_EQ(MonthOfDayNo(DayNumber(1, 3, 1902)), 3);
  EXPECT_EQ(DayOfDayNo(DayNumber(1, 3, 1902)), 1);
}

TEST(DayNumbers, EveryDayOfYears0To9999SplitsAndCountsBack) {
  int32_t first = DayNumber(1, 1, 0), last = DayNumber(31, 12, 9999);
  // Starts as 31 December of year -1, so that the first day, 1 January of year 0, passes as an
  // ordinary change of year.
  int32_t pd = 31, pm = 12, py = -1;
  for (int32_t dn = first; dn <= last; ++dn) {
    int32_t d, m, y;
    SplitDayNumber(dn, d, m, y);
    ASSERT_EQ(DayNumber(d, m, y), dn);
    // A day may be followed only by the next day, the first of the next month or the first of the
    // next year. The round trip alone is not enough, since DayNumber takes 32 January for 1
    // February; a split that gave 32 January would go on to 2 February, which is none of these
    // steps.
    bool next = (d == pd + 1 && m == pm && y == py) || (d == 1 && m == pm + 1 && y == py) ||
                (d == 1 && m == 1 && pm == 12 && y == py + 1);
    ASSERT_TRUE(next) << dn;
    pd = d, pm = m, py = y;
  }
}

// Outside oracle: Python's proleptic Gregorian ordinals (toordinal() + 366 = day number).
TEST(DayNumbers, AgreeWithPythonOverYears1To9999) {
  // The offset 366 is the length of year 0, a leap year that Python's calendar does not have.
  // isoweekday() % 7 turns Sunday from 7 into 0 to match WeekdayIndex.
  const char *script =
      "import datetime,calendar\n"
      "for y in range(1,10000):\n"
      "  a=datetime.date(y,1,1); b=datetime.date(y,3,1); c=datetime.date(y,12,31)\n"
      "  print(y,a.toordinal()+366,b.toordinal()+366,c.toordinal()+366,a.isoweekday()%7,int(calendar.isleap(y)))\n";
  std::string out;
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script}, out), 0);
  std::istringstream in(out);
  int32_t y, jan1, mar1, dec31, weekday, leap, lines = 0;
  SettingsGuard g;
  // The 29 February texts built in the loop are in day.month.year form, which is format 6.
  DateType = 6;
  while (in >> y >> jan1 >> mar1 >> dec31 >> weekday >> leap) {
    ++lines;
    ASSERT_EQ(DayNumber(1, 1, y), jan1) << y;
    ASSERT_EQ(DayNumber(1, 3, y), mar1) << y;
    ASSERT_EQ(DayNumber(31, 12, y), dec31) << y;
    ASSERT_EQ(WeekdayIndex(jan1), weekday) << y;
    ASSERT_EQ(YearOfDayNo(mar1), y);
    // The day before 1 March is the last of February, so its day, 28 or 29, tests the leap year
    // rule, including century years such as 1900 and 2000.
    ASSERT_EQ(MonthOfDayNo(mar1 - 1), 2);
    ASSERT_EQ(DayOfDayNo(mar1 - 1), leap ? 29 : 28) << y;
    ASSERT_EQ(DayOfDayNo(dec31), 31);
    ASSERT_EQ(DayOfDayNo(dec31 + 1), 1);
    std::string feb29 = "29.02." + std::to_string(y);
    ASSERT_EQ(IsValidDateText(feb29), leap == 1) << y;
  }
  // The loop ends at the first line it cannot read, so the count is what shows that the output was
  // complete.
  EXPECT_EQ(lines, 9999);
}

// ----------------------------------------------------------------------------- date texts
TEST(DateTexts, TheSevenFormats) {
  SettingsGuard g;
  struct Case {
    int type;
    int32_t day, month, year;
    const char *text;
  };
  // The format decides order, separator and padding: 1 puts the month first, 2 the year, and the
  // others the day. Formats 4 and 5 pad the day with a blank instead of a zero. A year below 1000
  // is filled with blanks, as in "05.03. 999", and ParseDate must read that text back to the same
  // day number.
  const Case cases[] = {
      {1, 1, 1, 1900, "01-01-1900"},  {2, 1, 1, 1900, "1900-01-01"}, {3, 1, 1, 1900, "01/01/1900"},
      {4, 1, 1, 1900, " 1-01-1900"},  {5, 1, 1, 1900, " 1/01/1900"}, {6, 1, 1, 1900, "01.01.1900"},
      {7, 1, 1, 1900, "01-01-1900"},  {1, 24, 12, 2026, "12-24-2026"}, {2, 24, 12, 2026, "2026-12-24"},
      {4, 24, 12, 2026, "24-12-2026"}, {6, 5, 3, 999, "05.03. 999"},  {2, 5, 3, 999, " 999-03-05"},
      {3, 31, 12, 9999, "31/12/9999"},
  };
  for (const Case &k : cases) {
    DateType = static_cast<uint8_t>(k.type);
    std::string t;
    EXPECT_TRUE(DateText(DayNumber(k.day, k.month, k.year), t));
    EXPECT_EQ(t, k.text) << k.type;
    int32_t dn = 0;
    EXPECT_EQ(ParseDate(t, dn), 0) << k.text;
    EXPECT_EQ(dn, DayNumber(k.day, k.month, k.year)) << k.text;
  }
}

TEST(DateTexts, BelowOneIsNoDate) {
  SettingsGuard g;
  DateType = 6;
  std::string t;
  EXPECT_FALSE(DateText(0, t));
  // The text is filled in even though the call returns false, and it keeps the usual ten
  // characters.
  EXPECT_EQ(t, "00.00.   0");
  EXPECT_EQ(DateText(DayNumber(1, 3, 1902)), "01.03.1902");
  DateType = 0;  // not a valid setting: taken as the start value
  EXPECT_EQ(DateText(693962), "01.01.1900");
}

TEST(DateTexts, TodayIsAValidDate) {
  SettingsGuard g;
  DateType = 2;
  std::string t = TodayText();
  EXPECT_EQ(t.size(), 10u);
  EXPECT_TRUE(IsValidDateText(t));
  // Relies on the clock of the machine: one set before 2024 makes this fail.
  EXPECT_GT(DateValue(t), DayNumber(1, 1, 2024));
}

TEST(DateTexts, ParseDate) {
  SettingsGuard g;
  struct Case {
    int type;
    const char *text;
    int32_t err;
    int32_t day, month, year;
  };
  // The code tells what went wrong: 1070101 and 1070201 for a missing first or second separator,
  // 1070301 to 1070501 for a part that is no number, and 1070601 for a date that does not exist.
  // Year 0 is refused here although DayNumber counts it. A short year is taken literally, so
  // "1.2.99" lies in year 99.
  const Case cases[] = {
      {6, "1.3.2001", 0, 1, 3, 2001},      {6, "01.03.2001", 0, 1, 3, 2001},
      {6, "31.4.2001", 1070601, 0, 0, 0},  {6, "29.2.2001", 1070601, 0, 0, 0},
      {6, "29.2.2000", 0, 29, 2, 2000},    {6, "29.2.1900", 1070601, 0, 0, 0},
      {6, "1.3", 1070201, 0, 0, 0},        {6, "1-3-2001", 1070101, 0, 0, 0},
      {6, "-5.3.2001", 1070601, 0, 0, 0},  {6, "1.13.2001", 1070601, 0, 0, 0},
      {6, "1.3.0", 1070601, 0, 0, 0},      {6, "0.3.2001", 1070601, 0, 0, 0},
      {6, "1.2.99", 0, 1, 2, 99},          {6, "a.3.2001", 1070501, 0, 0, 0},
      {6, " 1. 3.2001", 0, 1, 3, 2001},    {1, "3-1-2001", 0, 1, 3, 2001},
      {1, "x-1-2001", 1070301, 0, 0, 0},   {2, "2001-3-1", 0, 1, 3, 2001},
      {2, "2001-x-1", 1070401, 0, 0, 0},   {2, "99-3-1", 0, 1, 3, 99},
      {3, "1/3/2001", 0, 1, 3, 2001},      {4, " 1-03-2001", 0, 1, 3, 2001},
      {5, "1/3/2001", 0, 1, 3, 2001},      {7, "01-03-2001", 0, 1, 3, 2001},
      {3, "1.3.2001", 1070101, 0, 0, 0},   {6, "31.12.9999", 0, 31, 12, 9999},
  };
  for (const Case &k : cases) {
    DateType = static_cast<uint8_t>(k.type);
    int32_t dn = -77;
    EXPECT_EQ(ParseDate(k.text, dn), k.err) << k.type << " " << k.text;
    if (k.err == 0) {
      EXPECT_EQ(dn, DayNumber(k.day, k.month, k.year)) << k.text;
      EXPECT_EQ(DateValue(k.text), dn);
      EXPECT_TRUE(IsValidDateText(k.text)) << k.text;
    } else {
      // A failed ParseDate leaves its result alone, while DateValue reports the same failure as 0,
      // which is no valid day number.
      EXPECT_EQ(dn, -77);
      EXPECT_EQ(DateValue(k.text), 0);
      EXPECT_FALSE(IsValidDateText(k.text)) << k.text;
    }
  }
}

// A date check takes exactly a date: what stands after the year, or a separator out of its
// column, makes the text no date (a date typed into the middle of another one).
TEST(DateTexts, ValidDateIsExactlyADate) {
  SettingsGuard g;
  // Being strict does not mean demanding padding: "6.1.2002" and trailing blanks still pass, while
  // a single extra digit or separator after the year does not.
  const struct {
    int type;
    const char *text;
    bool valid;
  } cases[] = {
      {6, "06.01.2002.0", false},   {6, "06.01.20022", false},  {6, "06.01.2002x", false},
      {6, "06.01.2002", true},      {6, "06.01.2002  ", true},  {6, " 6. 1.2002", true},
      {6, "6.1.2002", true},        {6, "06.0102.02.2002", false}, {6, "1.3.99", true},
      {6, "06.01.02.02.2002", false}, {2, "2002-01-06", true},  {2, "2002-01-061", false},
      {2, "2002-1-6", true},        {2, "2002-01-06-", false},  {1, "01-06-2002", true},
      {1, "01-06-2002-", false},    {3, "06/01/2002", true},    {3, "06/01/200202", false},
  };
  for (const auto &k : cases) {
    DateType = static_cast<uint8_t>(k.type);
    EXPECT_EQ(IsValidDateText(k.text), k.valid) << k.type << " " << k.text;
  }
}

TEST(DateTexts, TableDates) {
  SettingsGuard g;
  DateType = 6;
  struct Case {
    const char *in;
    int32_t err;
    const char *out;
  };
  // The conversion happens in place, from year, month and day without separators to the current
  // format. Empty text stays empty and is no error, but eight blanks are refused. Letters give
  // 1080101 and impossible dates 1080201, and in both cases the text is kept.
  const Case cases[] = {
      {"", 0, ""},                    {"19000101", 0, "01.01.1900"}, {"20010301", 0, "01.03.2001"},
      {"20000229", 0, "29.02.2000"},  {"20010231", 1080201, "20010231"}, {"20010229", 1080201, "20010229"},
      {"20011301", 1080201, "20011301"}, {"20010100", 1080201, "20010100"}, {"00000000", 1080201, "00000000"},
      {"        ", 1080201, "        "}, {"2001ab01", 1080101, "2001ab01"}, {"09990305", 0, "05.03. 999"},
  };
  for (const Case &k : cases) {
    std::string t = k.in;
    EXPECT_EQ(DbfDateToText(t), k.err) << k.in;
    EXPECT_EQ(t, k.out) << k.in;
  }
  DateType = 2;
  std::string t = "20261224";
  EXPECT_EQ(DbfDateToText(t), 0);
  EXPECT_EQ(t, "2026-12-24");
}

TEST(DateTexts, TextToDbfDate) {
  SettingsGuard g;
  DateType = 6;
  struct Case {
    const char *in;
    int32_t err;
    const char *out;
  };
  // The year is padded with zeros to four digits, so 5.3.999 becomes 09990305. The refused texts
  // here share one code, whatever ParseDate would have reported, and stay unchanged.
  const Case cases[] = {{"1.3.2001", 0, "20010301"}, {"24.12.2026", 0, "20261224"}, {"5.3.999", 0, "09990305"},
                        {"1.3", 1060101, "1.3"},      {"29.2.2001", 1060101, "29.2.2001"},
                        {"1.1.-5", 1060101, "1.1.-5"}};
  for (const Case &k : cases) {
    std::string t = k.in;
    EXPECT_EQ(TextToDbfDate(t), k.err) << k.in;
    EXPECT_EQ(t, k.out) << k.in;
  }
}

// ----------------------------------------------------------------------------- times
TEST(Times, TimeText) {
  struct Case {
    int32_t seconds;
    bool ok;
    const char *text;
  };
  // Parts are padded with blanks, and seconds appear only when they are not 0: 3600 gives " 1: 0",
  // while 3661 = 3600 + 60 + 1 gives " 1: 1: 1". The limit is 86399, the last second of a day.
  const Case cases[] = {{3600, true, " 1: 0"},  {3661, true, " 1: 1: 1"}, {0, true, " 0: 0"},
                        {32700, true, " 9: 5"}, {86399, true, "23:59:59"}, {86400, false, ""},
                        {-1, false, ""}};
  for (const Case &k : cases) {
    // The starting "x" shows that a refused value empties the text.
    std::string t = "x";
    EXPECT_EQ(TimeText(k.seconds, t), k.ok) << k.seconds;
    EXPECT_EQ(t, k.text) << k.seconds;
  }
}

TEST(Times, ParseTime) {
  struct Case {
    const char *text;
    bool ok;
    int32_t seconds;
  };
  // Minutes and seconds may be left out, so "12" is 12 * 3600 = 43200. Blank padding is accepted
  // because TimeText writes it.
  const Case cases[] = {{"9:05", true, 32700},     {"09:05:30", true, 32730}, {"23:59:59", true, 86399},
                        {"24:00", false, 0},       {"12", true, 43200},       {"12:60", false, 0},
                        {"12:00:60", false, 0},    {"-1:00", false, 0},       {"a:00", false, 0},
                        {"1:2:3:4", false, 0},     {" 9: 5", true, 32700},    {"0:0", true, 0}};
  for (const Case &k : cases) {
    int32_t s = -1;
    EXPECT_EQ(ParseTime(k.text, s), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(s, k.seconds) << k.text;
    }
  }
  // 37 shares no factor with 60, so the loop meets each seconds value from 0 to 59 without trying
  // all 86400 times.
  for (int32_t s = 0; s < 86400; s += 37) {
    int32_t back = -1;
    ASSERT_TRUE(ParseTime(TimeText(s), back));
    ASSERT_EQ(back, s);
  }
}

// ----------------------------------------------------------------------------- field reader
TEST(FieldReader, Cases) {
  struct Case {
    const char *line;
    char sep, type;
    int n;
    bool allowMissing;
    int32_t err;
    int32_t i;
    double r;
    const char *s;
  };
  // Fields count from 1. A field past the end is error 1030401, or zero and empty text when
  // allowMissing is set; an empty line is an error even then. B and W keep the low 8 or 16 bits:
  // 300 - 256 = 44 and 70000 - 65536 = 4464. X turns a nonzero number into 1, and H reads hex.
  // "a,,c" has an empty second field, but nothing after the last separator of "a,b," counts as
  // missing.
  const Case cases[] = {
      {"a,b", ',', 'S', 1, false, 0, 0, 0, "a"},
      {"a,b", ',', 'S', 2, false, 0, 0, 0, "b"},
      {"a,b", ',', 'S', 3, false, 1030401, 0, 0, ""},
      {"a,b", ',', 'S', 3, true, 0, 0, 0, ""},
      {"a,b", ',', 'I', 3, true, 0, 0, 0, ""},
      {"", ',', 'S', 1, true, 1030101, 0, 0, ""},
      {"x, 12 ,3", ',', 'I', 2, false, 0, 12, 0, ""},
      {"x;12.5;3", ';', 'L', 2, false, 0, 12, 0, ""},
      {"x;13.5;3", ';', 'I', 2, false, 0, 14, 0, ""},
      {"x;abc;3", ';', 'I', 2, false, 1030201, 0, 0, ""},
      {"x;1,5;3", ';', 'R', 2, false, 1030201, 0, 0, ""},
      {"x;2.25", ';', 'R', 2, false, 0, 0, 2.25, ""},
      {"300", ',', 'B', 1, false, 0, 44, 0, ""},
      {"70000", ',', 'W', 1, false, 0, 4464, 0, ""},
      {"0", ',', 'X', 1, false, 0, 0, 0, ""},
      {"-3", ',', 'X', 1, false, 0, 1, 0, ""},
      {"1F,x", ',', 'H', 1, false, 0, 31, 0, ""},
      {"1G,x", ',', 'H', 1, false, 1030301, 0, 0, ""},
      {",x", ',', 'I', 1, false, 0, 0, 0, ""},
      {"3000000000", ',', 'I', 1, false, 1010201, 0, 0, ""},
      {" blanks kept ,x", ',', 'S', 1, false, 0, 0, 0, " blanks kept "},
      {"a,,c", ',', 'S', 2, false, 0, 0, 0, ""},
      {"a,,c", ',', 'S', 3, false, 0, 0, 0, "c"},
      {"a,b,", ',', 'S', 3, false, 1030401, 0, 0, ""},
      {"abc", ',', 'C', 1, false, 0, 0, 0, "a"},
      {"a,b", ',', 'Q', 1, false, 1030201, 0, 0, ""},  // the number check comes first
      {"a,7", ',', 'Q', 2, false, 0, 0, 0, ""},
  };
  for (const Case &k : cases) {
    // A fresh result for each case keeps values of the previous one from hiding a field that was
    // not set.
    LineField f;
    EXPECT_EQ(ReadLineField(k.line, k.sep, k.type, k.n, f, k.allowMissing), k.err)
        << k.line << " " << k.type << k.n;
    if (k.err != 0) continue;
    EXPECT_EQ(f.i, k.i) << k.line << " " << k.type << k.n;
    EXPECT_DOUBLE_EQ(f.r, k.r) << k.line << " " << k.type << k.n;
    // Only S and C are held to the text column; its empty strings in the other rows are fillers.
    if (k.type == 'S' || k.type == 'C') {
      EXPECT_EQ(f.s, k.s) << k.line << " " << k.type << k.n;
    }
  }
}

TEST(FieldReader, TabLineStopsSkippingAtALoneTab) {
  LineField f;
  // "a<TAB><TAB>": after the first field the rest is a single TAB; skipping stops there.
  EXPECT_EQ(ReadLineField("a\t\t", '\t', 'S', 3, f, false), 1030401);
  EXPECT_EQ(ReadLineField("a\t\t", '\t', 'S', 2, f, false), 0);
  EXPECT_EQ(f.s, "");
  EXPECT_EQ(ReadLineField("a\tb\tc", '\t', 'S', 3, f, false), 0);
  EXPECT_EQ(f.s, "c");
  // f.s still holds "c" from the call before, so this also shows that an allowed missing field
  // clears the text.
  EXPECT_EQ(ReadLineField("a\tb\tc", '\t', 'S', 4, f, true), 0);
  EXPECT_EQ(f.s, "");
}

TEST(FieldReader, TypedResults) {
  int32_t i = -1;
  EXPECT_EQ(ReadLineField("a,42", ',', 'I', 2, i, false), 0);
  EXPECT_EQ(i, 42);
  i = -1;
  EXPECT_EQ(ReadLineField("a,x", ',', 'I', 2, i, false), 1030201);
  EXPECT_EQ(i, -1);  // unchanged on failure
  // The narrow types wrap as in the table above: 257 - 256 = 1, and 65537 - 65536 = 1 below.
  uint8_t b = 0;
  EXPECT_EQ(ReadLineField("257", ',', 'B', 1, b, false), 0);
  EXPECT_EQ(b, 1);
  uint16_t w = 0;
  EXPECT_EQ(ReadLineField("65537", ',', 'W', 1, w, false), 0);
  EXPECT_EQ(w, 1);
  double r = 0;
  EXPECT_EQ(ReadLineField("1;-2.5", ';', 'R', 2, r, false), 0);
  EXPECT_DOUBLE_EQ(r, -2.5);
  bool x = false;
  EXPECT_EQ(ReadLineField("1", ',', 'X', 1, x, false), 0);
  EXPECT_TRUE(x);
  // x is true from the previous call, so the allowed missing field has to reset it to false.
  EXPECT_EQ(ReadLineField("1", ',', 'X', 2, x, true), 0);
  EXPECT_FALSE(x);
  char c = 'q';
  EXPECT_EQ(ReadLineField("zeta", ',', 'C', 1, c, false), 0);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(ReadLineField("zeta,", ',', 'C', 2, c, true), 0);
  EXPECT_EQ(c, '\0');
  std::string s = "old";
  EXPECT_EQ(ReadLineField("p|q", '|', 'S', 2, s, false), 0);
  EXPECT_EQ(s, "q");
  s = "old";
  EXPECT_EQ(ReadLineField("p|7", '|', 'Q', 2, s, false), 0);
  EXPECT_EQ(s, "old");  // unknown letter: unchanged
  int32_t h = 0;
  // A hex field may carry a minus sign and a '$' prefix, and lower-case digits count: $ff is 255.
  EXPECT_EQ(ReadLineField("x,-$ff", ',', 'H', 2, h, false), 0);
  EXPECT_EQ(h, -255);
}
