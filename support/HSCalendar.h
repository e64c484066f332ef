// Month names and the year box of the date picker.
#pragma once
#include <cstdint>
#include <string>

// Name of month 1..12 in language 0 German, 1 English, 2 Spanish (others: German).
std::string MonthName(int language, int month);

// The year box's selection for a year: year - firstYear, kept inside 0..furtherYears.
int32_t YearBoxIndex(int32_t year, int32_t firstYear, int32_t furtherYears);
