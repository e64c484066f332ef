// Fuzz target for the reader of APPEND's text sources. The first byte picks the reading:
// bit 0 delimited records (a line end inside double quotes goes on), bit 1 the tab as the
// delimiter instead of the comma; the rest is the file. Every record is read to the end of
// the input and split into its values: nothing may read outside its buffers, a record keeps
// at most 2048 characters, the marked positions lie in it, and the values in their line.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/hdapp4text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/hdapp4text.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace text_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline const std::string &File() {
  static const std::string name = [] {
    std::string t = VxTempTemplate("vx_text_fuzz_");
    if (!mkdtemp(t.data())) t = "/tmp";
    return t + "/FUZZ.TXT";
  }();
  return name;
}

inline int Run(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  CreateErrorStack();
  {
    std::ofstream o(File(), std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const char delimiter = (data[0] & 2) ? '\t' : ',';
  TextReader in;
  in.buffer.reset(new uint8_t[TextReader::kReadBuffer]);
  in.joinQuoted = (data[0] & 1) != 0;
  in.quotes = QuoteState(delimiter);
  std::string name = File();
  if (OpenBinFile(name, in.file, false, true, 0) != 0) return 0;
  in.fileSize = BinFileSize(in.file);
  int64_t records = 0, lastLine = 0;
  std::string scratch;
  while (!in.endOfInput) {
    if (in.ReadTextLine() != 0) break;
    Check(in.line.size() <= TextReader::kLineMax);
    for (size_t p : in.standIns) Check(p < in.line.size());
    for (size_t p : in.guessed) Check(p < in.line.size());
    // Lines are counted onward; a record never starts before the one read last.
    Check(in.lineNumber > lastLine || in.line.empty());
    if (!in.line.empty()) lastLine = in.lineNumber;
    // Each record takes at least one byte of the file, or ends it (a quote never closed
    // makes the reader read its lines once more).
    Check(++records <= 2 * static_cast<int64_t>(size) + 2);
    size_t values = 0;
    ForEachCdfValue(in.line, delimiter, 300, scratch, [&](const CdfValue &v, std::string_view text) {
      Check(v.start + v.length <= in.line.size());
      Check(text.size() <= v.length);
      for (size_t p : in.standIns) CdfValueHolds(in.line, v, p, 254);
      ++values;
    });
    Check(values <= in.line.size() + 1);
  }
  for (int64_t line : in.unclosed) Check(line >= 1);
  CloseBinFile(in.file);
  ClearErrorStack();
  return 0;
}

}  // namespace text_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return text_fuzz::Run(data, size); }
#endif
