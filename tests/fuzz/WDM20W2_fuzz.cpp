// Fuzz target for the text converter's scanner and the style-sheet readers. The first byte
// picks what the rest is:
//   0  marked-up text converted to RTF with a fixed table;
//   1  the same converted to HTML;
//   2  a .FDN description, read, written and read again;
//   3  an older .FD description, read and written;
//   4  a word-processor document, read back as plain and as WordStar text;
//   5  WordStar text made into a document, which is then read back.
// Nothing may crash; a finished RTF document must have balanced groups (text braces
// escaped), a failed conversion must leave no target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

#include "support/hserr2.h"
#include "textout/RTFSheet.h"
#include "textout/WDM20W2.h"

namespace wdm_fuzz {

namespace fs = std::filesystem;

inline const fs::path &Root() {
  static const fs::path root = fs::temp_directory_path() / ("vx_wdm_fuzz_" + std::to_string(::getpid()));
  return root;
}

inline std::string At(const char *name) { return (Root() / name).string(); }

inline void WriteFile(const std::string &p, const void *data, size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadFile(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tables, written once: RTF entries P1..P3 and C1..C5, the rest VOID; a small HTML table.
inline void Prepare() {
  std::error_code ec;
  if (fs::exists(At("H.TAB"), ec)) return;
  fs::create_directories(Root(), ec);
  std::string wdm;
  for (int slot = 1; slot <= 41; ++slot) {
    if (slot <= 3) wdm += "\\s" + std::to_string(slot) + " ";
    else if (slot >= 21 && slot <= 25) wdm += "\\cs" + std::to_string(slot) + "\\b ";
    else wdm += "VOID";
    wdm += "\r\n";
  }
  WriteFile(At("T.WDM"), wdm.data(), wdm.size());
  WriteFile(At("T.FCH"), "{\\rtf1\\ansi\r\n", 13);
  const char html[] = "a;1;<P>;</P>\r\na;2;<H2>;</H2>\r\nz;2;<B>;</B>\r\n";
  WriteFile(At("H.TAB"), html, sizeof html - 1);
}

// Groups of an RTF document: never closed below the document, all closed at the end.
inline bool Balanced(const std::string &doc) {
  int depth = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\\') ++i;
    else if (doc[i] == '{') ++depth;
    else if (doc[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

inline void Convert(const uint8_t *data, size_t size, bool html) {
  WriteFile(At("SRC.TXT"), data, size);
  const std::string target = At(html ? "OUT.HTM" : "OUT.RTF");
  std::error_code ec;
  fs::remove(target, ec);
  const int32_t r = ConvertTextFile(At("SRC.TXT"), target, At(html ? "H.TAB" : "T"), html ? kConvertHtml : kConvertRtf,
                                    kConvertReplace, nullptr, true, true);
  const bool exists = fs::exists(target);
  if (r != 0 && exists) std::abort();
  if (r == 0 && !html && !Balanced(ReadFile(target))) std::abort();
}

// Any bytes as a document: refused or read, never read past; a refused one leaves no target.
inline void DocBack(const uint8_t *data, size_t size) {
  WriteFile(At("IN.DOC"), data, size);
  for (int32_t kind : {kConvertDocText, kConvertDocWordStar}) {
    std::error_code ec;
    fs::remove(At("BACK.TXT"), ec);
    const int32_t r = ConvertTextFile(At("IN.DOC"), At("BACK.TXT"), "", kind, kConvertReplace, nullptr, true, true);
    if (r != 0 && fs::exists(At("BACK.TXT"))) std::abort();
  }
}

// WordStar text to a document: whole pages, at least nine, and readable again.
inline void WordStar(const uint8_t *data, size_t size) {
  WriteFile(At("WS.TXT"), data, size);
  std::error_code ec;
  fs::remove(At("WS.DOC"), ec);
  const int32_t r = ConvertTextFile(At("WS.TXT"), At("WS.DOC"), "NORMAL.DFV", kConvertWordStarDoc, kConvertReplace,
                                    nullptr, true, true);
  if (r != 0) {
    if (fs::exists(At("WS.DOC"))) std::abort();
    return;
  }
  const std::string doc = ReadFile(At("WS.DOC"));
  if (doc.size() % 128 != 0 || doc.size() < 1152) std::abort();
  if (ConvertTextFile(At("WS.DOC"), At("WS.BACK"), "", kConvertDocWordStar, kConvertReplace, nullptr, true, true))
    std::abort();
}

inline void Sheet(const uint8_t *data, size_t size, bool older) {
  const std::string in = At(older ? "IN.FD" : "IN.FDN");
  WriteFile(in, data, size);
  StyleSheet s;
  NewStyleSheet(s);
  const int32_t r = older ? ReadStyleSheetFd(s, in, true) : ReadStyleSheetFdn(s, in, true);
  if (r != 0) return;
  if (WriteStyleSheetFiles(s, At("OUT"), true) != 0) std::abort();
  if (WdmLines(s).size() != 41) std::abort();
  StyleSheet back;
  if (ReadStyleSheetFdn(back, At("OUT.FDN"), true) != 0) std::abort();
}

}  // namespace wdm_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  if (!ErrorStackExists()) CreateErrorStack();
  wdm_fuzz::Prepare();
  const uint8_t mode = data[0] % 6;
  ++data;
  --size;
  if (mode <= 1) wdm_fuzz::Convert(data, size, mode == 1);
  else if (mode <= 3) wdm_fuzz::Sheet(data, size, mode == 3);
  else if (mode == 4) wdm_fuzz::DocBack(data, size);
  else wdm_fuzz::WordStar(data, size);
  ClearErrorStack();
  return 0;
}
