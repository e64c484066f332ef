// The new-table window's work: the name rules and the three files of an empty table.
#include "taxonomy/HPCreate2.h"

#include <algorithm>

#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "platform/os/osfile.h"
#include "support/HSDsk17.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

bool IsTableNameChar(char c) { return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::string Cut(const std::string &s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

std::string NewTableNameExit(const std::string &typed, std::array<std::string, 3> &aliases, void *owner) {
  std::string name = UpperCopy(TrimmedCopy(typed));
  // The box holds the name with its extension once it was left: that is the same name.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DBF") == 0) name.resize(name.size() - 4);
  if (name.size() > kNewTableNameMax || !std::all_of(name.begin(), name.end(), IsTableNameChar)) name.clear();
  if (name.empty()) return "";
  name += ".DBF";
  bool there = false;
  // A name that cannot be looked for counts as taken: the new table would be written over it.
  if (OsFileLookup(name, there) != 0 || there) {
    // messages: 423, 1524
    ShowMsgBox(MsgText(423), MsgText(1524), kMbOk, reinterpret_cast<intptr_t>(owner));
    return "";
  }
  std::string &alias = aliases[Language < 3 ? Language : 0];
  if (alias.empty()) alias = typed;
  return name;
}

// error ids: 53010100, 53010200, 53010300, 53010400, 53010500, 53010600, 53010700, 53010800
int32_t CreateEmptyBaseTable(const std::string &fileName, const std::array<std::string, 3> &aliases, void *owner) {
  WorkArea *area = nullptr;
  auto fail = [&](int32_t id, int32_t r, const std::string &extra) {
    if (area && IsOpenWorkArea(area)) CloseWorkArea(area, false);
    return PushErr(id, r, extra);
  };
  if (int32_t r = AllocWorkArea(area, 0)) return fail(53010100, r, fileName);
  area->fileName = fileName;
  area->fileMode = 2;
  area->recordLength = 11;
  area->structureChanged = 1;
  FieldDesc f;
  f.name = "KEYFLD";
  f.type = ftNumeric;
  f.length = 10;
  f.decimals = 0;
  f.offset = 2;
  area->fields.push_back(f);
  area->fieldCount = 1;
  if (int32_t r = CreateTableFile(area, fileName, owner, true)) return fail(53010300, r, fileName);
  if (int32_t r = CloseWorkArea(area, true)) return fail(53010400, r, fileName);
  area = nullptr;
  if (int32_t r = OpenTable(fileName, area, false, true, owner, 0, 2)) return fail(53010500, r, fileName);
  for (size_t i = 0; i < 3; ++i) area->tableAlias[i] = Cut(aliases[i], 40);

  std::string frm = fileName;
  ForceExt(frm, "FRM", 255);
  // Form files are read in the DOS code page.
  std::string line = "DBALIAS \"" + aliases[0] + "\",\"" + aliases[1] + "\",\"" + aliases[2] + "\"";
  TranslateStr(line, kAnsiToOem);
  line += "\r\n";
  const int32_t formError = WriteBufferToFile(line.data(), frm, static_cast<int64_t>(line.size()), kWriteNew, true);

  std::string vx2 = fileName;
  ForceExt(vx2, "VX2", 255);
  if (int32_t r = WriteTableDefinition(area, vx2, owner, 1)) return fail(53010600, r, vx2);
  if (int32_t r = CloseWorkArea(area, true)) return PushErr(53010700, r, fileName);
  // Reported, but the table and its definition are usable without the form.
  if (formError != 0) PushErr(53010800, formError, frm);
  return 0;
}
