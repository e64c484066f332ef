// Text, number and date helpers used by the expression module.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace npscan {

// Date text format (1..7) and language (0 German, 1 English, 2 Spanish, 3 French).
extern int StandInDateType;
int DateFormat();
int LanguageSetting();

// A plain char may be signed, so a byte above 127 can arrive as a negative number; convert it to
// unsigned char before using it as an index.
char UpperOem(char c);
char LowerOem(char c);
// A string_view need not end in a zero byte, so these helpers must work from its size.
std::string UpperOemStr(std::string_view s);
std::string LowerOemStr(std::string_view s);
std::string OemToAnsi(std::string_view s);
std::string AnsiToOem(std::string_view s);

bool IsNumberText(std::string_view s);
int32_t ParseIntText(std::string_view s, int32_t &n);
int32_t ParseRealText(std::string_view s, double &x);
bool ParseHexText(std::string_view s, int32_t &n);
std::string HexText(int32_t n);
std::string IntText(int32_t n, int width);
std::string RealText(double x, int width, int decimals);

// All three parts share one type, so swapped arguments still compile; SplitDayNo hands them back
// in the same order: day, month, year.
int32_t DayNo(int32_t day, int32_t month, int32_t year);
void SplitDayNo(int32_t dayNo, int32_t &day, int32_t &month, int32_t &year);
bool DateTextOf(int32_t dayNo, std::string &text);
int32_t ParseDateText(std::string_view text, int32_t &dayNo);
bool IsValidDate(std::string_view text);
bool ParseTimeText(std::string_view text, int32_t &seconds);
bool TimeTextOf(int32_t seconds, std::string &text);
int32_t Similarity(std::string_view a, std::string_view b);
std::string ReleaseText();
std::string MessageText(int32_t n);
char DateSeparator();

}  // namespace npscan
