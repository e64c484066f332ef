/*
 * Builds the place of a fault in a chart data line and pushes it as the extra text of an error.
 */
#include "charts/ChartLineError.h"

#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

std::string ChartLineErrorText(int kind, int32_t lineNo, std::string_view line, std::string_view file) {
  std::string head = MsgText(1892) + " " + IntStr(kind) + ", ";
  if (!file.empty()) head += FileNamePart(file) + " ";
  // The subtraction is unsigned, so a head at or over the limit must give 0 instead of wrapping to
  // a huge room.
  head += MsgText(1893) + " " + IntStr(lineNo) + ": ";
  // The place is what a user needs; the line gives way to it.
  const size_t room = head.size() < kErrorExtraMax ? kErrorExtraMax - head.size() : 0;
  return head + std::string(line.substr(0, room));
}

int32_t PushChartLineError(int32_t cause, int32_t passedOn, int kind, int32_t lineNo, std::string_view line,
                           std::string_view file) {
  return PushErr(cause, passedOn, ChartLineErrorText(kind, lineNo, line, file));
}
