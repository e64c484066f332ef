// Fuzz target for the table typesetter's reader: any source reads without a crash, the grid
// stays within its limits, the first pages lay out and the HTML table is written.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/MvqTable3.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "charts/HGrafikLib1.h"
#include "charts/MvqTable3.h"
#include "common/vx_fuzz_lines.h"
#include "common/vx_tmp.h"
#include "support/hserr2.h"

namespace table_fuzz {

// The default argument is evaluated at the call, so a failure reports the line of the failing
// Check, not this one.
inline void Check(bool ok, int line = __builtin_LINE()) { VxFuzzCheck(ok, "table", line); }

inline int TableFuzzOne(const uint8_t *data, size_t size) {
  // Made once per process; later inputs overwrite the same file in it.
  static const std::string dir = VxMakeTempFolder("tabfuzz");
  static const bool stack = CreateErrorStack();
  (void)stack;
  const std::string name = dir + "/fuzz.mvq";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Read opens it.
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  // These settings are global, so without the reset a result could depend on the input before.
  ResetAllPageSettings();
  TableParams().LoadDefaults();
  PageSettings.showComments = false;
  TypesetTable t;
  const int32_t r = t.Read(name);
  // Integer division drops an id's last six digits: 22150300 would give unit 22.
  Check(r == 0 || r / 1000000 == kTableUnit);
  Check(t.RowCount() <= kTableMaxRows && t.columnCount <= kTableMaxColumns);
  // Holds after a failed read too: one page number per row, and at least one page.
  Check(t.rowPage.size() == t.rows.size() && t.pageCount >= 1);
  for (size_t i = 0; i < t.rows.size(); ++i) {
    Check(t.rows[i].size() <= static_cast<size_t>(kTableMaxColumns));
    Check(t.rowPage[i] >= 1 && t.rowPage[i] <= t.pageCount);
    for (const std::string &cell : t.rows[i]) Check(cell.size() <= kTableCellMax);
  }
  ClearErrorStack();
  if (r == 0) {
    // Pages count from 1; stopping at two bounds the time per input.
    for (int32_t p = 1; p <= std::min(t.pageCount, 2); ++p) {
      vxgdi::Page page;
      const TablePageInfo info = t.DrawPage(page, p, false, false);
      Check(info.rows >= 0 && info.textPt >= 0);
      // Columns count from 1; a negative result passes only where the column's own width is
      // negative.
      for (int32_t c = 1; c <= t.columnCount; ++c) Check(t.columnWidth10[static_cast<size_t>(c)] >= 0 || t.columns[static_cast<size_t>(c)].width < 0);
    }
    Check(t.WriteHtml(dir + "/fuzz.htm") == 0);
    std::remove((dir + "/fuzz.htm").c_str());
  }
  ClearErrorStack();
  // Global and outlives t, so it is emptied for the next input.
  CommentLines = CommentLineList{};
  std::remove(name.c_str());
  return 0;
}

}  // namespace table_fuzz

#ifdef VX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return table_fuzz::TableFuzzOne(data, size);
}
#endif
