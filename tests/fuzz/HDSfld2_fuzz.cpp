// Fuzz target for the field-list file reader of the field picker: whatever the file holds,
// only fields of the table are listed, every field is listed exactly once on the available
// side or at least once on the selected side, and the choice handed back names fields of
// the table.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HDSfld2_fuzz tests/fixtures/fuzz/HDSfld2
// The taxonomy tests run the same entry over the seed corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/vx_fuzz_lines.h"
#include "engine/HDUSE.h"
#include "platform/os/osfile.h"
#include "support/hserr2.h"
#include "taxonomy/HDSfld2.h"

// area: an open table of a few fields (the caller makes it).
inline int FuzzFieldListFile(WorkArea *area, const uint8_t *data, size_t size) {
  const char *name = "FUZZ_list.FDL";
  {
    OsFile f;
    size_t put = 0;
    if (f.Create(name) != 0 || f.Write(reinterpret_cast<const char *>(data), size, put) != 0 || f.Close() != 0)
      return 0;
  }
  FieldListBuffer none;
  FieldPickerModel m(area, none, true, true);
  m.Fill(0);
  VxFuzzCheck(m.Load(name), "HDSfld2", __LINE__);
  const int n = area->fieldCount;
  std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
  for (const FieldPickLine &l : m.Selected()) {
    VxFuzzCheck(l.field >= 1 && l.field <= n, "HDSfld2", __LINE__);
    seen[static_cast<size_t>(l.field)] = 1;
  }
  for (const FieldPickLine &l : m.Available()) {
    VxFuzzCheck(l.field >= 1 && l.field <= n && seen[static_cast<size_t>(l.field)] == 0, "HDSfld2", __LINE__);
    seen[static_cast<size_t>(l.field)] = 2;
  }
  for (int i = 1; i <= n; ++i) VxFuzzCheck(seen[static_cast<size_t>(i)] != 0, "HDSfld2", __LINE__);
  FieldListBuffer out;
  const uint16_t count = m.Confirm(out);
  VxFuzzCheck(count <= kFieldListMax, "HDSfld2", __LINE__);
  for (uint16_t k = 0; k < count; ++k) {
    const std::string e = WithoutKeySuffix(out.names[k]);
    VxFuzzCheck(FieldNumber(area, e) != 0 && e.size() <= kFieldListNameMax, "HDSfld2", __LINE__);
  }
  // The saved choice reads back as the same selected list.
  if (m.Save("FUZZ_back.FDL") == 0) {
    FieldPickerModel back(area, none, true, true);
    back.Fill(1);
    VxFuzzCheck(back.Load("FUZZ_back.FDL"), "HDSfld2", __LINE__);
    VxFuzzCheck(back.Selected().size() == m.Selected().size(), "HDSfld2", __LINE__);
    for (size_t i = 0; i < m.Selected().size(); ++i)
      VxFuzzCheck(back.Selected()[i].field == m.Selected()[i].field, "HDSfld2", __LINE__);
  }
  ClearErrorStack();
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
#include "engine/HDDEF.h"
#include "support/HSstr1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static WorkArea *area = [] {
    CreateErrorStack();
    InitWorkAreaTable();
    AllocTableBuffers();
    std::string tmp;
    GetTempFolder(tmp);
    std::string tmpl = tmp + "vxfuzzfdlXXXXXX";
    if (const char *made = mkdtemp(tmpl.data())) OsChangeFolder(made);
    WorkArea *a = nullptr;
    AllocWorkArea(a, 0);
    const char *names[] = {"GENUS", "SPECIES", "NOTE", "FAMILY"};
    for (const char *n : names) {
      FieldDesc d;
      d.name = n;
      d.type = ftChar;
      d.length = 10;
      a->fields.push_back(d);
    }
    a->fieldCount = 4;
    CreateTableFile(a, "FUZZ.DBF", nullptr, true);
    a->Field(4).type = ftPoint;
    a->Field(2).alias = {"Art [neu]", "Species (sp.)", "Especie"};
    return a;
  }();
  return FuzzFieldListFile(area, data, size);
}
#endif
