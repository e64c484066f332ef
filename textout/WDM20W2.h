// Text converter: marked-up text (the output of programs and analyses) becomes an RTF or
// HTML document through a conversion table.
//
// The markup: "|" followed by two decimal digits ends a run of text with that character
// format; "|" + digit after them ends the paragraph too, with that paragraph format (one
// hexadecimal digit). "||" is one "|". The control characters 1, 2, 4, 19 and 23 switch
// formats on and off. The source is code page 437.
#pragma once
#include <cstdint>
#include <string>

#include "support/HWpos.h"

// Conversion kinds.
enum : int32_t {
  kConvertDoc = 1,         // word-processor document
  kConvertWordStarDoc = 2, // WordStar text to a document
  kConvertDocText = 3,     // document to plain text
  kConvertDocWordStar = 4, // document to WordStar text
  kConvertHtml = 5,
  kConvertRtf = 6,
};

// Existing-target modes: 1 replace, 2 keep the old target as <target>.BAK, 3 cancelled,
// 5 ask the user (the answer becomes the mode). 0 appends (HTML only).
enum : uint8_t { kConvertAppend = 0, kConvertReplace = 1, kConvertBackup = 2, kConvertCancel = 3, kConvertAsk = 5 };

// Own error ids (unit 80); the rest are listed in WDM.ERR.
// error ids: 80040201, 80040301, 80040401, 80040601, 80040701, 80090201, 80100505, 80101700, 80130105
// error ids: 80020701, 80010601
constexpr int32_t kConvErrCharFormat = 80040201;     // character format above 20
constexpr int32_t kConvErrCharVoid = 80040301;       // the character format's entry is VOID
constexpr int32_t kConvErrParagraphFull = 80040401;  // paragraph longer than 40960 bytes
constexpr int32_t kConvErrParaFormat = 80040601;     // paragraph format above 20
constexpr int32_t kConvErrParaVoid = 80040701;       // the paragraph format's entry is VOID
constexpr int32_t kConvErrLineLong = 80090201;       // source line longer than 8192 characters
constexpr int32_t kConvErrCancelled = 80100505;      // Cancel in the progress window (warning)
constexpr int32_t kConvErrMarkup = 80101700;         // invalid markup
constexpr int32_t kConvErrTargetKept = 80130105;     // the user kept the existing target (warning)
constexpr int32_t kConvErrKind = 80130201;           // document kinds are not built yet
constexpr int32_t kConvErrRtfTableLong = 80020701;   // .WDM longer than 41 lines
constexpr int32_t kConvErrHtmlTableLong = 80010601;  // HTML table longer than 31 entries

// Converts Source into Target (empty: Target := Source) with the conversion table Table.
// Kind 6 takes <Table>.FCH and <Table>.WDM, kind 5 the table file as named. The new target
// is written beside the old one and takes its place only when complete. Returns 0 or the
// id of the first failure (also on the error stack). Kinds outside 1..6 do nothing.
int32_t ConvertTextFile(std::string source, std::string target, std::string table, int32_t kind, uint8_t mode,
                        WindowHandle owner, bool quiet, bool longNames);

// Start check 9: loads the converter's error names WDM.ERR; true on success.
bool LoadConverterErrorFile();
