// Fuzz target for the definition files of an application base: the first byte picks the
// reader (application description, .DEF list, SORTED.DEF, TREEVIEW.DEF), the rest is the
// file. Whatever the bytes, nothing is stored past a list or beyond a field's length.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HPMain4_fuzz tests/fixtures/fuzz/HPMain4
// The taxonomy tests run the same entry over the seed corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/HDUSE.h"
#include "platform/os/osfile.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HPMain4.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

inline int FuzzDefinitionFiles(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int mode = (data[0] + 3) % 4;  // "A" description, "B" .DEF, "C" SORTED.DEF, "D" TREEVIEW.DEF
  const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  const char *names[] = {"FUZZ.APP", "DEFINES.DEF", "SORTED.DEF", "TREEVIEW.DEF"};
  // The file goes into the current folder, where the readers look.
  {
    OsFile f;
    size_t put = 0;
    if (f.Create(names[mode]) != 0 || f.Write(text.data(), text.size(), put) != 0 || f.Close() != 0) return 0;
  }
  switch (mode) {
    case 0: {
      AppDescription d;
      int32_t missing = 0;
      ReadAppDescription("FUZZ", d, missing);
      Check(d.tableCount >= 0 && d.tableCount <= kAppTableLines);
      Check(d.mainTable.size() <= 200 && d.picture.size() <= 200 && d.prefix.size() <= 3);
      Check(d.mainSlot >= 0 && d.mainSlot <= kAppSlots);
      for (int i = 0; i < d.tableCount; ++i) {
        Check(d.tables[static_cast<size_t>(i)].size() <= 8 && d.tableSlots[static_cast<size_t>(i)] <= kAppSlots);
        if (d.tableSlots[static_cast<size_t>(i)] > 0) Check(d.grid[d.tableSlots[static_cast<size_t>(i)] - 1u]);
      }
      break;
    }
    case 1: {
      DefList list;
      for (DefKind k : {dkSuggestion, dkProfile, dkAction}) ReadDefFile(names[1], k, list);
      Check(list.count <= 3 * kDefFileEntries);
      for (size_t i = 0; i < list.entries.size(); ++i) {
        const DefEntry &e = list.entries[i];
        if (!e.used) continue;
        Check(i >= e.kind * 64u + 1 && i <= e.kind * 64u + 64);
        Check(e.name.size() <= 30 && e.caption.size() <= 200 && e.field1.size() <= 120 && e.field2.size() <= 120 &&
              e.field3.size() <= 120);
      }
      break;
    }
    case 2: {
      SortList list;
      ReadSortedDef(list, nullptr);
      Check(list.entries.size() <= static_cast<size_t>(kSortEntries));
      for (const SortEntry &e : list.entries) {
        Check(e.table.size() <= 30 && e.caption.size() <= 80 && e.key.size() <= 200 && e.index.size() <= 8);
        if (e.unopened) Check(e.table.empty() && e.key.empty());
      }
      break;
    }
    default: {
      TreeViewDef def;
      ReadTreeViewDef(names[3], def);
      Check(def.count >= 0 && def.count <= kTreeSections);
      for (const TreeSection &s : def.sections) {
        Check(s.recordTable.size() <= 12 && s.mainTable.size() <= 12 && s.index.size() <= 12 && s.indexKey.size() <= 255);
        for (int l = 0; l < 4; ++l)
          Check(s.levelTables[l].size() <= 12 && s.levelExprs[l].size() <= 255 && s.recordExprs[l].size() <= 100);
      }
      break;
    }
  }
  ClearErrorStack();
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    // A folder of its own for the files.
    std::string tmp;
    GetTempFolder(tmp);
    std::string tmpl = tmp + "vxfuzzdefXXXXXX";
    if (const char *made = mkdtemp(tmpl.data())) OsChangeFolder(made);
    return true;
  }();
  (void)ready;
  return FuzzDefinitionFiles(data, size);
}
#endif
