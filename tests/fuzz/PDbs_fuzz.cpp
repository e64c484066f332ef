// Fuzz target for the structure file: whatever the bytes, every page of the drawing ends
// without a crash, a refused line leaves an id on the stack, the page count is at least 1,
// the column count never falls, and every box text is a piece of one filtered line of the file.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/PDbs.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <algorithm>
#include <set>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/PDbs.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace pdbs_fuzz {

inline const std::string &Folder() {
  static const std::string dir = VxMakeTempFolder("pdbsfuzz");
  return dir;
}

inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "structure", line); }

inline int StructureFuzzOne(const uint8_t *data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string file = Folder() + "/S.MVQ";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  ClearErrorStack();
  const ChartPageSettings savedPage = PageSettings;
  const StructureSettings savedStructure = Structure;
  const int32_t savedColumns = ColumnCount;
  StructureInitialValues();
  Structure.linesPerPage = 3;  // many pages from small inputs
  ColumnCount = kStructureStartColumns;
  // The box texts a drawing may show: the file's lines (ended by CR, LF or Ctrl+Z, cut to
  // 255 bytes) through the filter.
  std::set<std::string> texts;
  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    const char c = i < size ? static_cast<char>(data[i]) : '\n';
    if (c != '\r' && c != '\n' && c != '\x1a') {
      line += c;
      continue;
    }
    line.resize(std::min<size_t>(line.size(), 255));
    if (ClassifyStructureLine(line) == StructureLine::Box) texts.insert(line);
    line.clear();
  }
  StructureChart m;
  m.sourceFile = file;
  const int32_t r = m.DrawStructurePages(1, false);
  if (r != 0) Check(ErrorPending());
  Check(m.pageCount >= 1 && m.currentPage == 1);
  Check(ColumnCount >= kStructureStartColumns && ColumnCount <= kStructureLevels - 1);
  auto textsKnown = [&] {
    for (const vxgdi::Record &rec : m.lastPage->records)
      if (const auto *t = std::get_if<vxgdi::RecText>(&rec)) {
        // A box shows its text, in lines when it is too narrow, the last shortened with the
        // mark when the box is too small for all of it: each line is a piece of one text.
        std::string piece = t->text;
        if (!piece.empty() && piece.back() == '\x85') piece.pop_back();
        Check(!t->text.empty() && std::any_of(texts.begin(), texts.end(), [&](const std::string &s) {
                return s.find(piece) != std::string::npos;
              }));
      }
  };
  textsKnown();
  const int32_t pages = m.pageCount, columns = ColumnCount;
  for (int32_t page = 2; page <= pages && page <= 6; ++page) {
    ClearErrorStack();
    Check(m.DrawStructurePages(page, false) == r);
    Check(m.pageCount == pages && ColumnCount == columns);
    textsKnown();
  }
  ClearErrorStack();
  PageSettings = savedPage;
  Structure = savedStructure;
  ColumnCount = savedColumns;
  return 0;
}

}  // namespace pdbs_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return pdbs_fuzz::StructureFuzzOne(data, size);
}
#endif
