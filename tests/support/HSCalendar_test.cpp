// Month names of the date picker and its year box.
#include "support/HSCalendar.h"

#include <gtest/gtest.h>

namespace {

// Checks month names by language number and by month from 1 to 12, and the index a year gets in a
// box of years. Months 0 and 13 give an empty string, and the umlaut in the German March is
// expected as the single byte E4.
TEST(Calendar, MonthNames) {
  EXPECT_EQ(MonthName(0, 3), "M\xE4rz");
  EXPECT_EQ(MonthName(1, 12), "December");
  EXPECT_EQ(MonthName(2, 10), "Octubre");
  EXPECT_EQ(MonthName(2, 9), "Septiembre");
  EXPECT_EQ(MonthName(7, 1), "Januar");  // other languages: German
  EXPECT_EQ(MonthName(0, 0), "");
  EXPECT_EQ(MonthName(0, 13), "");
  for (int lang = 0; lang < 3; ++lang)
    for (int m = 1; m <= 12; ++m) EXPECT_LE(MonthName(lang, m).size(), 20u);
}

TEST(Calendar, YearBoxIndexKeepsInsideTheBox) {
  struct Case {
    // The index is year minus first, held between 0 and further: 2024 - 1900 gives 124, while 2051
    // gives 151 and is held at 150.
    int32_t year, first, further, index;
  } cases[] = {{1900, 1900, 150, 0}, {2024, 1900, 150, 124}, {2050, 1900, 150, 150}, {2051, 1900, 150, 150},
               {1899, 1900, 150, 0}, {2000, 2000, 0, 0},     {2024, 2000, 0, 0},     {1, 2000, 0, 0}};
  for (const auto &c : cases) EXPECT_EQ(YearBoxIndex(c.year, c.first, c.further), c.index) << c.year;
}

}  // namespace
