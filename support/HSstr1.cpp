// String module: case, trimming, file-name parts, code tables, sort keys, markup text,
// similarity, version and the module's start-up values.
#include "support/HSstr1.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/HSbytes.h"

uint8_t Language = 0;
uint8_t DateType = 6;
// 1 makes CompareStr compare plain bytes, any other value the weights of CollationTable. Data
// sorted under one setting must not be searched under the other, since the two orders differ.
uint8_t ASCIISort = 1;
int32_t DecimalType = 0;

std::string ProgramDir;
std::string TempDir;
std::string ProgramName;
// Both factors are set by StrLibInit from the screen size below and do not go under 1.0 there.
double ScreenFactor = 1.0;
double ScreenHeightFactor = 1.0;
// These stay 0 until ReadVersionInfo has split kProgramVersion.
uint8_t VersionMajor = 0, VersionMinor = 0, VersionRelease = 0, VersionBuild = 0;
const char *const kProgramVersion = "2.6.0.0";
// The size must be filled in before StrLibInit runs; left at 0 it gives factors of 1.0.
int StrLibScreenWidth = 0;
int StrLibScreenHeight = 0;

// Code page 437 <-> Windows-1252: the published charts, with the box-drawing and Greek codes
// that have no Windows-1252 character placed on the codes no OEM character claims.
const uint8_t OemToAnsiTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0xA7, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0xA6, 0x7D, 0x7E, 0x7F,
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x91, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xD7, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0xA8, 0xA9, 0xAE, 0x7C, 0xB4, 0xB8, 0xC0, 0xC1, 0x15, 0xB9, 0xBE, 0xC2, 0xC3, 0xC8, 0xCA, 0xCB,
    0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0x86, 0xD3, 0xD4, 0xD5, 0xD8, 0xD9, 0xDA, 0xDB, 0xDD, 0x87, 0xE3,
    0xF0, 0xF5, 0xFD, 0xFE, 0x81, 0x82, 0x92, 0x84, 0x99, 0xD2, 0xDE, 0x88, 0x89, 0x8A, 0x8B, 0x8C,
    0x8D, 0xDF, 0x8E, 0xB6, 0x8F, 0x90, 0xB5, 0x93, 0xA4, 0x94, 0xAD, 0x96, 0x97, 0xF8, 0x80, 0x98,
    0x85, 0xB1, 0x9A, 0x9B, 0x9C, 0x9D, 0xF7, 0xAF, 0xB0, 0xB7, 0x95, 0x9E, 0xB3, 0xB2, 0x9F, 0xA0,
};
// The case functions go through OemToAnsiTable and come back through this table, so a character
// without case survives them only while the two tables undo each other. Change them together.
const uint8_t AnsiToOemTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0xB8, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0xB3, 0x7D, 0x7E, 0x7F,
    0xEE, 0xD4, 0xD5, 0x9F, 0xD7, 0xF0, 0xC5, 0xCE, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE2, 0xE4,
    0xE5, 0x9E, 0xD6, 0xE7, 0xE9, 0xFA, 0xEB, 0xEC, 0xEF, 0xD8, 0xF2, 0xF3, 0xF4, 0xF5, 0xFB, 0xFE,
    0xFF, 0xAD, 0x9B, 0x9C, 0xE8, 0x9D, 0x7C, 0x15, 0xB0, 0xB1, 0xA6, 0xAE, 0xAA, 0xEA, 0xB2, 0xF7,
    0xF8, 0xF1, 0xFD, 0xFC, 0xB4, 0xE6, 0xE3, 0xF9, 0xB5, 0xB9, 0xA7, 0xAF, 0xAC, 0xAB, 0xBA, 0xA8,
    0xB6, 0xB7, 0xBB, 0xBC, 0x8E, 0x8F, 0x92, 0x80, 0xBD, 0x90, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
    0xC4, 0xA5, 0xD9, 0xC6, 0xC7, 0xC8, 0x99, 0xA9, 0xC9, 0xCA, 0xCB, 0xCC, 0x9A, 0xCD, 0xDA, 0xE1,
    0x85, 0xA0, 0x83, 0xCF, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xD1, 0x94, 0xF6, 0xED, 0x97, 0xA3, 0x96, 0x81, 0xD2, 0xD3, 0x98,
};
// Several codes share one result here, so the translation loses information and has no table that
// leads back.
const uint8_t AnsiToAsciiTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x45, 0x3F, 0x3F, 0x66, 0x22, 0x2E, 0x7C, 0x7C, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x27, 0x60, 0x22, 0x22, 0x2E, 0x2D, 0x2D, 0x7E, 0x54, 0x73, 0x3E, 0x6F, 0x3F, 0x3F, 0x59,
    0x3F, 0x21, 0x63, 0x4C, 0x6F, 0x59, 0x7C, 0x15, 0x7E, 0x63, 0x61, 0x3C, 0x2C, 0x2D, 0x72, 0x7E,
    0x6F, 0x2B, 0x32, 0x33, 0x27, 0x6D, 0x70, 0x2E, 0x2C, 0x31, 0x6F, 0x3E, 0x31, 0x32, 0x33, 0x3F,
    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x55, 0x59, 0x7C, 0x73,
    0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x69, 0x69,
    0x64, 0x6E, 0x6F, 0x6F, 0x6F, 0x6F, 0x6F, 0x2D, 0x6F, 0x75, 0x75, 0x75, 0x75, 0x79, 0x7C, 0x79,
};
// Holds sort weights, not characters: the values are meant for comparing only. Different bytes may
// share a weight, and CompareStr then treats them as equal.
const uint8_t CollationTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x44, 0x45, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53,
    0x54, 0x56, 0x58, 0x59, 0x5A, 0x5B, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x67, 0x66, 0x62, 0x65, 0x64,
    0x63, 0x68, 0x6E, 0x6F, 0x71, 0x72, 0x77, 0x78, 0x79, 0x7A, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x85,
    0x8A, 0x8B, 0x8C, 0x8D, 0x8F, 0x90, 0x95, 0x96, 0x97, 0x98, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0xA0,
    0x45, 0x90, 0x72, 0x68, 0x68, 0x68, 0x68, 0x6F, 0x72, 0x72, 0x72, 0x7A, 0x7A, 0x7A, 0x41, 0x41,
    0x48, 0x9F, 0xA1, 0x85, 0x85, 0x85, 0x90, 0x90, 0x98, 0x53, 0x5B, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
    0x68, 0x7A, 0x85, 0x90, 0x83, 0x52, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0,
    0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0,
    0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0,
    0xE1, 0x8E, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

namespace {
// Tables are indexed through this cast: where char is signed, a byte from 0x80 up would otherwise
// become a negative index.
inline uint8_t U(char c) { return static_cast<uint8_t>(c); }
inline char C(uint8_t b) { return static_cast<char>(b); }

// In Windows-1252 the small accented letters lie 0x20 above their capitals, so 0xE4 becomes 0xC4.
// 0xF7 is the division sign and must stay; 0x9A and 0xFF have their capitals at other distances.
uint8_t UpperAnsi(uint8_t a) {
  if (a >= 0xE0 && a <= 0xFE && a != 0xF7) return a - 0x20;
  if (a == 0x9A) return 0x8A;
  if (a == 0xFF) return 0x9F;
  if (a >= 'a' && a <= 'z') return a - 0x20;
  return a;
}

// The way back from UpperAnsi: 0xD7, the multiplication sign, is left out of the range, and 0x8A
// and 0x9F are the pairs that don't follow the 0x20 step.
uint8_t LowerAnsi(uint8_t a) {
  if (a >= 'A' && a <= 'Z') return a + 0x20;
  if (a >= 0xC0 && a <= 0xDE && a != 0xD7) return a + 0x20;
  if (a == 0x8A) return 0x9A;
  if (a == 0x9F) return 0xFF;
  return a;
}

// A NUL counts as a blank, so the padding of fixed-size fields goes too; tabs and line ends stay.
inline bool IsTrimChar(char c) { return c == ' ' || c == '\0'; }
}  // namespace

// Takes a code page 437 character but judges it by its Windows-1252 code. There the letters below
// 0xC0 are scattered and listed singly, while from 0xC0 up only the multiplication and division
// signs are not letters.
bool IsOemLetter(char c) {
  const uint8_t a = OemToAnsiTable[U(c)];
  if (a < 0x80) return (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z');
  switch (a) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return a >= 0xC0 && a != 0xD7 && a != 0xF7;
  }
}

// Case is changed in Windows-1252, where it follows simple rules, and the result translated back:
// 0x81 becomes 0xFC, then 0xDC, then 0x9A.
char UpperOemChar(char c) { return C(AnsiToOemTable[UpperAnsi(OemToAnsiTable[U(c)])]); }
char LowerOemChar(char c) { return C(AnsiToOemTable[LowerAnsi(OemToAnsiTable[U(c)])]); }

namespace {
// One lookup a character: full-text search upcases a record's whole text.
const std::array<char, 256> &UpperTable() {
  // Filled from UpperOemChar on the first use, so the quick lookup and the single-character
  // function cannot disagree.
  static const std::array<char, 256> upper = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = UpperOemChar(C(static_cast<uint8_t>(i)));
    return t;
  }();
  return upper;
}
}  // namespace

void UpcaseStr(std::string &s) {
  const std::array<char, 256> &upper = UpperTable();
  for (char &c : s) c = upper[U(c)];
}
// s must not point into to: the resize may move the buffer, and the view would then read freed
// memory.
void AppendUpcased(std::string &to, std::string_view s) {
  const std::array<char, 256> &upper = UpperTable();
  const size_t at = to.size();
  to.resize(at + s.size());
  char *d = to.data() + at;
  for (char c : s) *d++ = upper[U(c)];
}
void LowcaseStr(std::string &s) {
  for (char &c : s) c = LowerOemChar(c);
}
void UpcaseLongStr(std::string &s) { UpcaseStr(s); }
std::string UpperCopy(std::string_view s) {
  std::string r(s);
  UpcaseStr(r);
  return r;
}

void TrimStrLeft(std::string &s) {
  size_t i = 0;
  while (i < s.size() && IsTrimChar(s[i])) ++i;
  s.erase(0, i);
}
void TrimStrRight(std::string &s) {
  size_t n = s.size();
  while (n > 0 && IsTrimChar(s[n - 1])) --n;
  s.resize(n);
}
void TrimStr(std::string &s) {
  // The right end goes first, so that erasing at the left has fewer characters to move.
  TrimStrRight(s);
  TrimStrLeft(s);
}
void TrimLongStr(std::string &s) { TrimStr(s); }
void TrimLongStrRight(std::string &s) { TrimStrRight(s); }
std::string TrimmedCopy(std::string_view s) {
  std::string r(s);
  TrimStr(r);
  return r;
}

// Fills up to the smaller of n and capacity: "AB" with n 10 and capacity 8 gets six blanks. A
// longer text is not cut, and a negative target adds nothing because the comparison is made in
// signed numbers.
void PadStrRight(std::string &s, int n, int capacity) {
  int target = std::min(n, capacity);
  if (target > static_cast<int>(s.size())) s.append(static_cast<size_t>(target) - s.size(), ' ');
}

void UnquoteStr(std::string &s) {
  // Both ends must carry the same quote. The size test keeps a lone quote, which is its own first
  // and last character, as it is.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
}
void UnquoteLongStr(std::string &s) {
  if (!s.empty() && (s.front() == '"' || s.front() == '\'')) {
    if (s.size() <= 2)
      s.clear();
    else
      s = s.substr(1, s.size() - 2);
  }
}

// Positions count from 1 and 0 means not found, here and in LastCharPos; subtract 1 before using
// the answer as an index.
int CharPos(char c, std::string_view s) {
  size_t p = s.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
int LastCharPos(char c, std::string_view s) {
  size_t p = s.rfind(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

void SwapBytes(void *a, void *b, uint16_t n) {
  auto *pa = static_cast<uint8_t *>(a);
  auto *pb = static_cast<uint8_t *>(b);
  for (uint16_t i = 0; i < n; ++i) std::swap(pa[i], pb[i]);
}

// ---------------------------------------------------------------------------------------------
bool IsDirSep(char c) { return c == '\\' || c == '/'; }

namespace {
// Index of the last separator, npos when none.
size_t LastSep(std::string_view s) {
  // i runs one above the index it looks at, because a size_t cannot go below zero to end the loop;
  // an empty text skips it.
  for (size_t i = s.size(); i > 0; --i)
    if (IsDirSep(s[i - 1])) return i - 1;
  return std::string_view::npos;
}
// Index of the extension's point within the last component, npos when none.
size_t ExtDot(std::string_view s) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return dot;
  size_t sep = LastSep(s);
  // A point before the last separator belongs to a folder. A name that begins with its only point,
  // such as ".profile", counts as all extension.
  if (sep != std::string_view::npos && sep > dot) return std::string_view::npos;
  return dot;
}
}  // namespace

void StripDir(std::string &s) {
  size_t sep = LastSep(s);
  if (sep == std::string::npos) return;
  // At most 200 characters of the name are kept; a text that ends in a separator becomes empty.
  s = s.substr(sep + 1, 200);
}
std::string FileNamePart(std::string_view s) {
  std::string r(s);
  StripDir(r);
  return r;
}
std::string DirPart(std::string_view s) {
  size_t sep = LastSep(s);
  // The separator stays on the folder, so a file name can be appended directly.
  return sep == std::string_view::npos ? std::string() : std::string(s.substr(0, sep + 1));
}
void StripExt(std::string &s) {
  size_t dot = ExtDot(s);
  if (dot != std::string::npos) s.resize(dot);
}
std::string NameWithoutExt(std::string_view s) {
  std::string r(s);
  StripExt(r);
  return r;
}
// A point in a folder name is no extension: C:\DIR.X\NAME has none.
std::string ExtPart(std::string_view s) {
  size_t dot = ExtDot(s);
  if (dot == std::string_view::npos || dot + 1 >= s.size()) return {};
  // The extension comes without its point and is cut to 10 characters; a point at the very end
  // gives an empty one.
  return std::string(s.substr(dot + 1, 10));
}
// Replaces the extension or adds one: "DATA.TXT" with "MSG" becomes "DATA.MSG", and so does
// "DATA". A capacity of 0 or more cuts the finished name from the end, extension first; a negative
// one sets no limit.
void ForceExt(std::string &s, std::string_view ext, int capacity) {
  std::string e(ext);  // s and ext may be the same variable
  StripExt(s);
  s += '.';
  s += e;
  if (capacity >= 0 && static_cast<int>(s.size()) > capacity) s.resize(static_cast<size_t>(capacity));
}
int PictureKind(std::string_view name) {
  std::string e = UpperCopy(ExtPart(name));
  if (e == "BMP") return 1;
  if (e == "EMF") return 2;
  if (e == "GIF") return 3;
  if (e == "JPG" || e == "JPEG") return 4;
  if (e == "WMF") return 5;
  return 0;
}

// ---------------------------------------------------------------------------------------------
namespace {
// A null answer for an unknown table number makes the translating functions leave their text
// unchanged.
const uint8_t *TableOf(int table) {
  switch (table) {
    case kAnsiToOem: return AnsiToOemTable;
    case kOemToAnsi: return OemToAnsiTable;
    case kAnsiToAscii: return AnsiToAsciiTable;
    default: return nullptr;
  }
}
}  // namespace

void TranslateStr(std::string &s, int table) {
  const uint8_t *t = TableOf(table);
  if (!t) return;
  // One byte gives one byte, so the length stays and the work can be done in place.
  for (char &c : s) c = C(t[U(c)]);
}
void TranslateLongStr(std::string &s, int table) { TranslateStr(s, table); }
void TranslateBuf(void *buffer, uint16_t n, int table) {
  const uint8_t *t = TableOf(table);
  if (!t || !buffer) return;
  auto *p = static_cast<uint8_t *>(buffer);
  for (uint16_t i = 0; i < n; ++i) p[i] = t[p[i]];
}
std::string TranslatedCopy(std::string_view s, int table) {
  std::string r(s);
  TranslateStr(r, table);
  return r;
}

// ---------------------------------------------------------------------------------------------
namespace {
// The first difference decides; when the common part is equal, the shorter text comes first, so
// "AB" sorts before "ABC". The bytes are unsigned, which puts codes from 0x80 up behind ASCII in
// the plain order.
int CompareStr(const uint8_t *a, size_t la, const uint8_t *b, size_t lb) {
  size_t n = std::min(la, lb);
  if (ASCIISort == 1) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  } else {
    for (size_t i = 0; i < n; ++i) {
      uint8_t wa = CollationTable[a[i]], wb = CollationTable[b[i]];
      if (wa != wb) return wa < wb ? -1 : 1;
    }
  }
  return la < lb ? -1 : (la > lb ? 1 : 0);
}
const uint8_t *AsBytes(std::string_view s) { return reinterpret_cast<const uint8_t *>(s.data()); }

struct KeySelection {
  const uint8_t *buffer = nullptr;
  int recordLength = 0;
  int keyPosition = 1;
  int keyType = 3;
};
// The one selection that the key functions share: a new SelectKeyCompare changes the order for
// everybody, so it must not happen in the middle of a sort or search that uses another key.
KeySelection gKey;

int CompareKeys(const uint8_t *recA, const uint8_t *recB) {
  // Key positions count from 1, so position 1 is the record's first byte.
  const uint8_t *a = recA + (gKey.keyPosition - 1);
  const uint8_t *b = recB + (gKey.keyPosition - 1);
  // Type 0 is one unsigned byte, 1 an unsigned 16-bit number, 2 a signed 32-bit number, and 3 a
  // text.
  switch (gKey.keyType) {
    case 0: return a[0] < b[0] ? -1 : (a[0] > b[0] ? 1 : 0);
    case 1: {
      uint16_t x = GetLE16(a), y = GetLE16(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
      int32_t x = GetLEI32(a), y = GetLEI32(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A text key starts with its length byte, and the characters follow it; bytes behind the
    // counted ones play no part.
    default: return CompareStr(a + 1, a[0], b + 1, b[0]);
  }
}
}  // namespace

bool KeyLessStr(std::string_view a, std::string_view b) {
  return CompareStr(AsBytes(a), a.size(), AsBytes(b), b.size()) < 0;
}
bool KeyEqualStr(std::string_view a, std::string_view b) {
  return CompareStr(AsBytes(a), a.size(), AsBytes(b), b.size()) == 0;
}
void SelectKeyCompare(const uint8_t *buffer, int recordLength, int keyPosition, int keyType) {
  // An unknown type leaves the earlier selection in force.
  if (keyType < 0 || keyType > 3) return;
  // Only the buffer's address is kept, so the buffer must live as long as callers of
  // SelectedKeyBuffer use it.
  gKey = KeySelection{buffer, recordLength, keyPosition < 1 ? 1 : keyPosition, keyType};
}
bool SelectedKeyLess(const uint8_t *recA, const uint8_t *recB) { return CompareKeys(recA, recB) < 0; }
bool SelectedKeyEqual(const uint8_t *recA, const uint8_t *recB) { return CompareKeys(recA, recB) == 0; }
const uint8_t *SelectedKeyBuffer() { return gKey.buffer; }
int SelectedRecordLength() { return gKey.recordLength; }
int SelectedKeyPosition() { return gKey.keyPosition; }
int SelectedKeyType() { return gKey.keyType; }

// ---------------------------------------------------------------------------------------------
std::string HexStr(int32_t n) {
  static const char digits[] = "0123456789ABCDEF";
  // Widened to 64 bits before the sign is turned, because the smallest int32_t has no positive
  // partner: it gives "-80000000". A plain case is -26, which gives "-1A".
  uint32_t m = n < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(n)) : static_cast<uint32_t>(n);
  std::string r;
  // The body runs at least once, so 0 gives "0" and not an empty text.
  do {
    r.insert(r.begin(), digits[m & 15]);
    m >>= 4;
  } while (m != 0);
  if (n < 0) r.insert(r.begin(), '-');
  return r;
}

bool ParseHex(std::string_view text, int32_t &n) {
  std::string t = UpperCopy(text);
  bool negative = !t.empty() && t[0] == '-';
  uint32_t v = 0;
  bool ok = true;
  for (char c : t) {
    // These marks are skipped wherever they stand, but a minus counts as a sign only in first
    // place. An empty text gives 0 and true.
    if (c == '#' || c == '$' || c == '-') continue;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      ok = false;
      break;
    }
    // Digits beyond eight push the first ones out at the top: "123456789" leaves 0x23456789.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // n is set even when a bad character ended the loop: "1G" gives 1 and false. Negating in
  // unsigned arithmetic avoids a signed overflow.
  n = static_cast<int32_t>(negative ? 0u - v : v);
  return ok;
}

namespace {
bool RtfPassThrough(uint8_t c) {
  switch (c) {
    case 1: case 2: case 4: case 9: case 10: case 13: case 19: case 23: case 124: case 126:
    case 127:
      return true;
    default:
      // The gaps are the backslash (92) and the braces (123 and 125), which have a meaning in RTF
      // and are left to RtfEscape.
      return (c >= 32 && c <= 91) || (c >= 93 && c <= 122);
  }
}
const char *RtfEscape(uint8_t c) {
  switch (c) {
    case '\\': return "\\\\";
    case '{': return "\\{";
    case '}': return "\\}";
    default: return nullptr;
  }
}
std::string RtfHex(uint8_t code) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("\\'") + digits[code >> 4] + digits[code & 15];
}
}  // namespace

std::string RtfCharText(uint8_t c) {
  if (RtfPassThrough(c)) return std::string(1, C(c));
  if (const char *e = RtfEscape(c)) return e;
  // The code is written untranslated, unlike in RtfOemCharText. What is left after this, 128 and
  // the remaining control codes, gives an empty text.
  if (c >= 129) return RtfHex(c);
  return {};
}

// Always two hex digits: "\'5" would swallow the next character as a hex digit.
std::string RtfOemCharText(uint8_t c) {
  if (RtfPassThrough(c)) return std::string(1, C(c));
  if (const char *e = RtfEscape(c)) return e;
  // Whatever has not been handled above is translated first: 0x84 becomes 0xE4 and is written as
  // "\'E4".
  return RtfHex(OemToAnsiTable[c]);
}

std::string HtmlCharText(uint8_t c, bool lineBreakFlag, bool markupFlag) {
  switch (c) {
    // The line feed is dropped because the carriage return alone makes the break; a CR LF pair
    // would otherwise give two.
    case 10: return {};
    case 13: return lineBreakFlag ? "<BR>" : "\r\n";
    // Without markupFlag these three characters go out bare, so tags already in the text keep
    // working as tags.
    case '&': return markupFlag ? "&amp;" : "&";
    case '<': return markupFlag ? "&#60;" : "<";
    case '>': return markupFlag ? "&#62;" : ">";
    default: break;
  }
  // The number is the translated code in decimal: 0x84 becomes 0xE4 and gives "&#228;".
  if (c == 0 || c >= 128) return "&#" + std::to_string(OemToAnsiTable[c]) + ";";
  return std::string(1, C(c));
}

// ---------------------------------------------------------------------------------------------
// 64-bit sums: T(total) of two long texts passes 2^31 at a few hundred characters.
int LongStrSimilarity(std::string &a, std::string &b) {
  // Besides giving empty texts no likeness, this keeps the divisor at the end above zero.
  if (a.empty() || b.empty()) return 0;
  // The caller's own strings are changed to capitals; StrSimilarity works on copies for that
  // reason.
  UpcaseLongStr(a);
  UpcaseLongStr(b);
  const int64_t la = static_cast<int64_t>(a.size()), lb = static_cast<int64_t>(b.size());
  int64_t total = 0, longest = 0;
  // Lays one text over the other from the given starts, adds each equal pair to total and
  // remembers the longest unbroken run over all placements.
  auto align = [&](int64_t ia, int64_t ib) {  // 0-based starts
    int64_t n = std::min(la - ia, lb - ib), run = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (a[static_cast<size_t>(ia + i)] == b[static_cast<size_t>(ib + i)]) {
        ++total;
        if (++run > longest) longest = run;
      } else {
        run = 0;
      }
    }
  };
  // First a's later starts are laid on b's beginning, then a's beginning on each start of b.
  // Stopping at 2 keeps the placement with both at their beginning from counting twice. The work
  // grows with the product of the two lengths.
  for (int64_t k = la; k >= 2; --k) align(k - 1, 0);
  for (int64_t i = 1; i <= lb; ++i) align(0, i - 1);
  if (longest == 0) return 0;
  // Repeated letters match in many placements: "AAA" against itself counts 9 pairs. The cut to 3
  // keeps the result from passing 100.
  if (total > la && total > lb) total = std::min(la, lb);
  auto T = [](int64_t n) { return n * (n + 1) / 2; };
  // Run and total weigh half each, measured against the longer text: "ABC" and "ABD" have a run of
  // 2 and a total of 2, so (3 + 3) * 50 / 6 gives 50.
  return static_cast<int>((T(longest) + T(total)) * 50 / T(std::max(la, lb)));
}

int StrSimilarity(std::string_view a, std::string_view b) {
  std::string x(a), y(b);
  return LongStrSimilarity(x, y);
}

// ---------------------------------------------------------------------------------------------
void ReadVersionInfo() {
  uint8_t parts[4] = {0, 0, 0, 0};
  const char *p = kProgramVersion;
  for (int i = 0; i < 4 && *p; ++i) {
    unsigned v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned>(*p++ - '0');
    // Each part is held to 255 to fit its byte; parts absent from the text stay 0.
    parts[i] = static_cast<uint8_t>(std::min(v, 255u));
    if (*p == '.') ++p;
  }
  VersionMajor = parts[0];
  VersionMinor = parts[1];
  VersionRelease = parts[2];
  VersionBuild = parts[3];
}

std::string VersionText(bool withBuild) {
  ReadVersionInfo();
  std::string r = std::to_string(VersionMajor);
  for (int part : {int{VersionMinor}, int{VersionRelease}, withBuild ? int{VersionBuild} : -1}) {
    if (part < 0) break;
    r += '.';
    r += std::to_string(part);
  }
  return r;
}

// The answer when nobody can be asked. The low four bits of flags name the set of buttons, and the
// cautious button of that set is chosen, such as No for Yes/No.
int MsgBoxCancelAnswer(int flags) {
  switch (flags & 0x0F) {
    case kMbOk: return kIdOk;
    case kMbAbortRetryIgnore: return kIdAbort;
    case kMbYesNo: return kIdNo;
    default: return kIdCancel;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}

namespace {
int DefaultMsgBox(const std::string &, const std::string &, int flags, intptr_t) {
  return MsgBoxCancelAnswer(flags);
}
void DefaultHourglass(bool) {}
}  // namespace

// Both hooks start with stand-alone defaults, so code that shows boxes also runs without a window
// layer. They may be set to null; the functions below check before calling.
MsgBoxHookFn MsgBoxHook = DefaultMsgBox;
void (*HourglassHook)(bool) = DefaultHourglass;

int ShowMsgBox(const std::string &caption, const std::string &text, int flags, intptr_t ownerHandle) {
  if (!MsgBoxHook) return MsgBoxCancelAnswer(flags);
  return MsgBoxHook(caption, text, flags, ownerHandle);
}
void ShowHourglass() {
  if (HourglassHook) HourglassHook(true);
}
void HideHourglass() {
  if (HourglassHook) HourglassHook(false);
}

void GetTempFolder(std::string &s) {
  const char *env = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives "/tmp", so s is not empty when its last character is read.
  s = (env && *env) ? env : "/tmp";
  if (!IsDirSep(s.back())) s += '/';
}

void StrLibInit() {
  // A width of 1800 gives 1.5; up to 1200 the factor stays 1.0.
  ScreenFactor = StrLibScreenWidth > 1200 ? StrLibScreenWidth / 1200.0 : 1.0;
  ScreenHeightFactor = StrLibScreenHeight > 1024 ? StrLibScreenHeight / 1024.0 : 1.0;
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // This is the current folder at the time of the call, so a change of folder before StrLibInit
  // shows here. The error-code form does not throw when the folder cannot be read; ProgramDir is
  // then empty. Unlike TempDir it ends without a separator, except for the root.
  ProgramDir = ec ? std::string() : cwd.string();
  while (ProgramDir.size() > 1 && IsDirSep(ProgramDir.back())) ProgramDir.pop_back();
  ReadVersionInfo();
  GetTempFolder(TempDir);
}

void StrLibDone() {}
