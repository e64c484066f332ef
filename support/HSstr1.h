// String module: short strings, code pages, sort keys, numbers, dates and the field reader.
//
// Short strings are std::string holding single-byte text (code page 437 data or Windows-1252
// screen text); at most 255 characters where a routine writes into a caller's variable.
// Positions count from 1, 0 means absent. Nothing here touches the C locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kShortStrMax = 255;

// ---------------------------------------------------------------------------------------------
// Numbered settings of group HSSTR read by this module (start values until the settings file
// sets them).
extern uint8_t Language;     // 26: 0 German, 1 English, 2 Spanish
extern uint8_t DateType;     // 43: date text format 1..7 (see DateText)
extern uint8_t ASCIISort;    // 80: 1 plain byte order for keys, other values CollationTable
extern int32_t DecimalType;  // 158: 1 makes RealStr write "," for "."
constexpr char DecimalSep = '.';

// Module state set by StrLibInit (ProgramName by the program's own start-up).
extern std::string ProgramDir;   // start folder, no trailing separator
extern std::string TempDir;      // temporary folder with trailing "/"
extern std::string ProgramName;  // "Vendrix" in the database program
extern double ScreenFactor;      // screen width / 1200 above 1200 pixels, else 1.0
extern double ScreenHeightFactor;  // map program: screen height / 1024 above 1024, else 1.0
extern uint8_t VersionMajor, VersionMinor, VersionRelease, VersionBuild;
// Version of this build: Linux programs carry no version resource, so it is a build constant.
extern const char *const kProgramVersion;  // "2.6.0.0"

void StrLibInit();
void StrLibDone();
// Screen size for the factors: the window library sets it before StrLibInit (0 = unknown).
extern int StrLibScreenWidth;
extern int StrLibScreenHeight;

// ---------------------------------------------------------------------------------------------
// Case (code page 437, through the Windows-1252 case rules), trimming, padding.
char UpperOemChar(char c);
char LowerOemChar(char c);
void UpcaseStr(std::string &s);
// Appends s upcased as UpcaseStr would.
void AppendUpcased(std::string &to, std::string_view s);
void LowcaseStr(std::string &s);
void UpcaseLongStr(std::string &s);
std::string UpperCopy(std::string_view s);
// A letter of the tables' code page: an ASCII letter, or a byte whose Windows-1252 form is a
// letter (the accented letters, ß, Š, Œ, Ž, Ÿ, ƒ, ª, µ, º), as names are typed and shown.
bool IsOemLetter(char c);

void TrimStr(std::string &s);  // blanks and NULs at both ends
void TrimStrLeft(std::string &s);
void TrimStrRight(std::string &s);
void TrimLongStr(std::string &s);
void TrimLongStrRight(std::string &s);
std::string TrimmedCopy(std::string_view s);

// Appends blanks until the length is at least n, never beyond capacity.
void PadStrRight(std::string &s, int n, int capacity = kShortStrMax);

void UnquoteStr(std::string &s);      // same quote at both ends: both removed
void UnquoteLongStr(std::string &s);  // leading quote: first and last character removed

int CharPos(char c, std::string_view s);      // 1-based, 0 when absent
int LastCharPos(char c, std::string_view s);  // 1-based, 0 when absent
void SwapBytes(void *a, void *b, uint16_t n);

// ---------------------------------------------------------------------------------------------
// File-name parts: '\' and '/' both separate folders. Nothing here touches the disk.
bool IsDirSep(char c);
void StripDir(std::string &s);  // part after the last separator, at most 200 characters
std::string FileNamePart(std::string_view s);
std::string DirPart(std::string_view s);  // up to and including the last separator
void StripExt(std::string &s);            // only an extension of the last component
std::string NameWithoutExt(std::string_view s);
std::string ExtPart(std::string_view s);  // at most 10 characters, last component only
void ForceExt(std::string &s, std::string_view ext, int capacity = kShortStrMax);
int PictureKind(std::string_view name);  // 1 BMP, 2 EMF, 3 GIF, 4 JPG/JPEG, 5 WMF, 0 other

// ---------------------------------------------------------------------------------------------
// Code tables.
extern const uint8_t OemToAnsiTable[256];    // code page 437 -> Windows-1252 (a permutation)
extern const uint8_t AnsiToOemTable[256];    // its exact inverse
extern const uint8_t AnsiToAsciiTable[256];  // Windows-1252 -> 7-bit look-alikes
extern const uint8_t CollationTable[256];    // sort weight of each code page 437 code

enum : int { kAnsiToOem = 0, kOemToAnsi = 1, kAnsiToAscii = 2 };
void TranslateStr(std::string &s, int table);      // other table numbers: unchanged
void TranslateLongStr(std::string &s, int table);
void TranslateBuf(void *buffer, uint16_t n, int table);
std::string TranslatedCopy(std::string_view s, int table);

// Text of files written in Unicode (UTF-8, UTF-16) into code page 437. exact: every code
// page 437 reader sees the same character. Otherwise the byte is a stand-in: for a
// character of Windows-1252 the code the system's own tables give it (so it shows as
// itself on the screen and in Windows-1252 output), for any other character "?".
uint8_t OemFromUnicode(uint32_t codePoint, bool &exact);
// The character of a code page 437 byte as other programs read it (0x00-0x7F as ASCII).
extern const uint16_t OemUnicodeTable[256];

// ---------------------------------------------------------------------------------------------
// Sort keys. Key types: 0 unsigned byte, 1 unsigned 16-bit, 2 signed 32-bit (little-endian),
// 3 short string (length byte + characters). The selection is module state: one at a time.
bool KeyLessStr(std::string_view a, std::string_view b);
bool KeyEqualStr(std::string_view a, std::string_view b);
// Other key types leave the previous selection in place.
void SelectKeyCompare(const uint8_t *buffer, int recordLength, int keyPosition, int keyType);
// The selected pair applied to two records (pointers to the records' first byte).
bool SelectedKeyLess(const uint8_t *recA, const uint8_t *recB);
bool SelectedKeyEqual(const uint8_t *recA, const uint8_t *recB);
// What the last SelectKeyCompare handed over.
const uint8_t *SelectedKeyBuffer();
int SelectedRecordLength();
int SelectedKeyPosition();
int SelectedKeyType();

// ---------------------------------------------------------------------------------------------
// Markup and hexadecimal text.
std::string HexStr(int32_t n);
bool ParseHex(std::string_view text, int32_t &n);
std::string RtfCharText(uint8_t c);     // c in Windows-1252
std::string RtfOemCharText(uint8_t c);  // c in code page 437
std::string HtmlCharText(uint8_t c, bool lineBreakFlag, bool markupFlag);  // code page 437

// ---------------------------------------------------------------------------------------------
// Others.
int LongStrSimilarity(std::string &a, std::string &b);  // 0..100; upper-cases both
int StrSimilarity(std::string_view a, std::string_view b);

void ReadVersionInfo();
std::string VersionText(bool withBuild);

// Message box answers and button flags (the values of the window system's message box).
enum : int {
  kMbOk = 0, kMbOkCancel = 1, kMbAbortRetryIgnore = 2, kMbYesNoCancel = 3, kMbYesNo = 4,
  kMbRetryCancel = 5
};
// Added to the buttons: the second button is the default.
constexpr int kMbDefButton2 = 0x100;
enum : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };
// The answer a user who cancels gives for these flags (what headless runs return).
int MsgBoxCancelAnswer(int flags);
// Window hooks, set by the window library; the defaults never block.
using MsgBoxHookFn = int (*)(const std::string &caption, const std::string &text, int flags,
                             intptr_t ownerHandle);
extern MsgBoxHookFn MsgBoxHook;      // default: MsgBoxCancelAnswer(flags)
extern void (*HourglassHook)(bool);  // default: nothing
int ShowMsgBox(const std::string &caption, const std::string &text, int flags, intptr_t ownerHandle);
void ShowHourglass();
void HideHourglass();

// The temporary folder with a trailing "/": $TMPDIR when set and not empty, else /tmp/.
// Never fails.
void GetTempFolder(std::string &s);

// ---------------------------------------------------------------------------------------------
// Numbers.
std::string IntStr(int32_t n, int width = 0);
void RealStr(double x, int width, int decimals, std::string &text);
std::string RealStr(double x, int width, int decimals);
// The map program's form: the comma flag instead of DecimalType.
std::string RealStr(double x, int width, int decimals, bool comma);
bool IsNumberStr(std::string_view s);
int32_t ParseInt(std::string_view text, int32_t &n);   // 1010101 no number, 1010201 too big
int32_t ParseReal(std::string_view text, double &x);   // 1020101 no number
void FormatNumField(std::string &s, int width, int decimals, bool noPad);
// Key text that sorts (byte order and collation alike) as the number: real keys 20
// characters, integer keys 11, negatives included.
bool MakeNumericKey(std::string &s, bool realKey);
std::string SizeText(int64_t bytes);

// ---------------------------------------------------------------------------------------------
// Dates (day number 1 = 1 January of year 0, proleptic Gregorian) and times.
int32_t DayNumber(int32_t day, int32_t month, int32_t year);
// Splits a day number of 1 or more; below 1 gives 0, 0, 0.
void SplitDayNumber(int32_t dayNumber, int32_t &day, int32_t &month, int32_t &year);
char DateSeparator();  // of the current DateType
bool DateText(int32_t dayNumber, std::string &text);
std::string DateText(int32_t dayNumber);
std::string TodayText();
int32_t DbfDateToText(std::string &text);  // 1080101, 1080201
int32_t ParseDate(std::string_view text, int32_t &dayNumber);  // 1070101..1070601
int32_t DateValue(std::string_view text);
int32_t TextToDbfDate(std::string &text);  // 1060101
int32_t WeekdayIndex(int32_t dayNumber);   // 0 Sunday .. 6 Saturday
int32_t YearOfDayNo(int32_t dayNumber);
int32_t MonthOfDayNo(int32_t dayNumber);
int32_t DayOfDayNo(int32_t dayNumber);
bool IsValidDateText(std::string_view text);
bool ParseTime(std::string_view text, int32_t &seconds);
bool TimeText(int32_t seconds, std::string &text);
std::string TimeText(int32_t seconds);

// ---------------------------------------------------------------------------------------------
// Field reader: field n (1-based) of a separated line, converted by type letter
// B byte, C character, H hex, I/L 32-bit, R real, S text, W 16-bit, X boolean.
// 1030101 empty line, 1030201 not a number, 1030301 bad hex, 1030401 missing field.
struct LineField {
  int32_t i = 0;   // B, H, I, L, W (low bits), X (0/1)
  double r = 0.0;  // R
  std::string s;   // S; C holds its one character (empty field: NUL)
};
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      LineField &result, bool allowMissing);
// Typed forms: the result variable is left unchanged on failure and for unknown letters.
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      int32_t &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      uint8_t &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      uint16_t &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      double &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      bool &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      char &result, bool allowMissing);
int32_t ReadLineField(std::string_view line, char separator, char typeLetter, int fieldNumber,
                      std::string &result, bool allowMissing);
