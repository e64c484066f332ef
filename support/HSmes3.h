// Message table and error names: every user-visible text comes by number from the
// message files (.MSG) in the user's language; error ids are explained through the
// error names read from the .ERR files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "support/HSuh58.h"

constexpr int kMessageCount = 2400;
constexpr size_t kMessageTextMax = 147;
constexpr size_t kErrorNameTextMax = 99;
constexpr int32_t kErrorNameCapacity = 2000;

// LoadMessageFile modes: 1 merges into the table, anything else resets it first.
constexpr int kMessagesMerge = 1;
constexpr int kMessagesReset = 0;

// One error name: the place of an error id and the message that explains it.
struct ErrorNameRecord {
  uint16_t unit = 0;
  uint16_t procedure = 0;
  uint16_t position = 0;
  uint16_t messageNumber = 0;
  std::string text;  // at most 99 characters, Windows-1252
};
// Bytes of one record in SYSErrors: four 16-bit numbers and a string[99].
constexpr int32_t kErrorNameRecordSize = 8 + 1 + static_cast<int32_t>(kErrorNameTextMax);

extern RecordList SYSErrors;

// Language letters: the secondary letter follows the setting Language (0 D, 1 E, 2 S,
// 3 F, other D); the database program's primary letter is "DDEE"[Language].
char SecondaryLanguageLetter();
char PrimaryLanguageLetter();

// Fills the message table from a .MSG file (name without folder: the program folder's;
// "" means VENDRIX2). 5020201 a number above 2400, 5020103 a read error; the open error
// of the file layer is returned as it is.
int32_t LoadMessageFile(std::string_view name, int mode, char primaryLetter);
// The text of message n without trailing blanks; a text holding "~" loses its last
// character. n = 0 or outside the table gives "".
std::string MsgText(int n);
void MsgText(int n, std::string &text);
// The raw table entry (for tests and the loader's users); "" outside 1..2400.
const std::string &MessageEntry(int n);
// Empties every entry (as at program start).
void ClearMessageTable();

// Appends the error names of an .ERR file to SYSErrors (created by the first call).
// 5010103 a read error, 5010201 SYSErrors full; a field error ends the load with it.
int32_t LoadErrorFile(std::string_view name);
// The first error name with these three numbers: its text and message number; none
// gives " [not available]" and 0.
void LookupErrorName(int unit, int procedure, int position, int32_t &messageNumber, std::string &text);
// HSYSTEM.ERR, VENDRIX2.MSG and, with charts, MVQ24.MSG in the current language.
bool LoadSystemMessages(bool withCharts);
void FreeErrorNames();

// Record layout of SYSErrors.
void PackErrorName(const ErrorNameRecord &rec, uint8_t *out);
ErrorNameRecord UnpackErrorName(const uint8_t *in);

// The folder of the running program, with a trailing separator.
std::string ProgramFolder();
