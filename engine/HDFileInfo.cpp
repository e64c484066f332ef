#include "engine/HDFileInfo.h"

#include "engine/HDUSE.h"
#include "support/hserr2.h"

namespace {

// Runs use on the table at path: the work area that already holds it (left open as it is),
// or the table opened read-only, without its definition file, and closed again. Errors
// pushed on the way are dropped when none were pending before.
template <class Use>
bool WithTable(const std::string &path, Use use) {
  const bool pendingBefore = ErrorPending();
  std::string name = path;
  bool ok = false;
  if (NormalizeTableName(name) == 0) {
    if (const int slot = WorkAreaOfFile(name, false); slot != 0) {
      use(*WorkAreaTable[static_cast<size_t>(slot)]);
      ok = true;
    } else {
      WorkArea *area = nullptr;
      if (OpenTable(path, area, false, false, nullptr, otReadOnly | otNoSearch, 0) == 0 && area) {
        use(*area);
        ok = true;
      }
      if (area) CloseWorkArea(area, false);
    }
  }
  if (!pendingBefore) ClearErrorStack();
  return ok;
}

}  // namespace

bool FileTableAlias(const std::string &path, std::string &alias) {
  return WithTable(path, [&](const WorkArea &a) { alias = TableAlias(&a); });
}

bool TableStructureLines(const std::string &path, std::vector<std::string> &lines) {
  lines.clear();
  return WithTable(path, [&](const WorkArea &a) {
    lines.push_back(ShownFileName(&a));
    lines.push_back(std::to_string(a.recordCount) + " records");
    lines.push_back("---");
    for (const FieldDesc &f : a.fields) {
      std::string l = f.name + "," + FieldTypeLetters[f.type < 9 ? f.type : 0] + "," + std::to_string(f.length);
      if (f.type == ftNumeric && f.decimals > 0) l += "," + std::to_string(f.decimals);
      lines.push_back(l);
    }
  });
}
