/*
 * Looks up month names in a fixed table and turns a year into a list position; both functions
 * answer out-of-range input with a default or a clamped value instead of an error.
 */
#include "support/HSCalendar.h"

namespace {
// Windows-1252 texts.
const char *const kMonths[3][12] = {
    {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre", "Noviembre",
     "Diciembre"}};
}  // namespace

std::string MonthName(int language, int month) {
  if (month < 1 || month > 12) return {};
  if (language < 0 || language > 2) language = 0;
  return kMonths[language][month - 1];
}

int32_t YearBoxIndex(int32_t year, int32_t firstYear, int32_t furtherYears) {
  // Widened first, since the difference of two int32_t values can overflow. With firstYear 1990
  // and furtherYears 20, year 2015 gives 25 and is cut to 20.
  const int64_t i = static_cast<int64_t>(year) - firstYear;
  if (i < 0) return 0;
  if (furtherYears < 0) return 0;
  return i > furtherYears ? furtherYears : static_cast<int32_t>(i);
}
