// Numbered settings and the settings registry read and written by programs: GSYS, SSYS,
// NSYS and the REG statements.
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDSym.h"
#include "support/HSReg1.h"
#include "support/HSstr1.h"

namespace {

bool Fail(ProgramRun &run, int32_t err) {
  run.errorCode = err;
  return false;
}

// Operand 1 of GSYS, SSYS, NSYS: an expression (with the current table) giving the setting
// number. A value that is no whole number is refused rather than read as some number.
bool SettingNumber(ProgramRun &run, const ProgramStatement &st, int &n, int32_t evalErr, int32_t intErr) {
  std::string v;
  if (EvaluateTextOnce(run.currentArea, run.recordBuffer, OperandAt(st, 1), v, 255) != 0)
    return Fail(run, evalErr);
  int32_t k = 0;
  if (ParseInt(TrimmedCopy(v), k) != 0) return Fail(run, intErr);
  n = k;
  return true;
}

std::string Target(const ProgramStatement &st, int i) { return TrimmedCopy(OperandAt(st, i)); }

// GSYS and NSYS: a text of setting n into operand 2's symbol; errors base + 1..3.
void SettingTextToSymbol(ProgramRun &run, const ProgramStatement &st, int32_t (*get)(int, std::string &, size_t),
                         int32_t base) {
  int n = 0;
  if (!SettingNumber(run, st, n, base + 1, base + 2)) return;
  std::string text;
  if (get(n, text, 255) != 0) return void(Fail(run, base + 2));
  // Settings hold folders and fonts as the system names them; a program keeps program text.
  if (StoreSymbolText(Target(st, 2), TextFromFileName(text)) != 0) Fail(run, base + 3);
}

void DoGetSetting(ProgramRun &run, ProgramStatement &st) { SettingTextToSymbol(run, st, GetSettingText, 10900); }
void DoSettingLabel(ProgramRun &run, ProgramStatement &st) { SettingTextToSymbol(run, st, SettingLabel, 16100); }

void DoSetSetting(ProgramRun &run, ProgramStatement &st) {
  int n = 0;
  if (!SettingNumber(run, st, n, 11001, 11002)) return;
  std::string value;
  if (!run.OperandValue(OperandAt(st, 2), value)) return void(Fail(run, 11003));
  if (SetSettingText(n, FileNameFromText(value)) != 0) Fail(run, 11004);
}

bool EntryName(ProgramRun &run, const ProgramStatement &st, std::string &name, int32_t err) {
  return run.OperandValue(OperandAt(st, 1), name) || Fail(run, err);
}

void DoRegReadInt(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!EntryName(run, st, name, 17701)) return;
  int32_t n = 0;
  if (!GetRegistryInt(name, n)) n = 0;
  if (StoreSymbolInt(Target(st, 2), n, run.currentArea) != 0) Fail(run, 17702);
}

void DoRegReadReal(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!EntryName(run, st, name, 17801)) return;
  ExprValue v;
  v.kind = kExReal;
  if (!GetRegistryReal(name, v.realValue)) v.realValue = 0.0;
  if (StoreSymbolValue(Target(st, 2), v, run.currentArea) != 0) Fail(run, 17802);
}

// REG.WRITE keeps strings in double quotes. The stored text comes from a file the user may
// edit, so it is never evaluated: the string is what lies between the first and the last
// double quote, or the whole text when it has no such pair.
std::string StoredString(const std::string &stored) {
  const size_t first = stored.find('"');
  const size_t last = stored.rfind('"');
  if (first == std::string::npos || last == first) return stored;
  return stored.substr(first + 1, last - first - 1);
}

void DoRegReadStr(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!EntryName(run, st, name, 17901)) return;
  std::string stored;
  const std::string text = GetRegistryStr(name, stored) ? StoredString(stored) : std::string();
  if (StoreSymbolText(Target(st, 2), text, run.currentArea) != 0) Fail(run, 17902);
}

void DoRegWrite(ProgramRun &run, ProgramStatement &st) {
  std::string name;
  if (!EntryName(run, st, name, 18001)) return;
  uint8_t type = 0;
  int32_t code = 0;
  if (ResolveName(Target(st, 2), run.currentArea, run.recordBuffer, type, code) != 0) return void(Fail(run, 18002));
  ExprValue v;
  if (FetchNameValue(code, run.currentArea, run.recordBuffer, v) != 0) return void(Fail(run, 18003));
  RegistryEntry e;
  switch (v.kind) {
    case kExReal:
      e.kind = kRegReal;
      e.realValue = v.realValue;
      break;
    case kExInteger:
      e.kind = kRegInt;
      e.intValue = v.integerValue;
      break;
    case kExString:
      e.kind = kRegStr;
      e.strValue = "\"" + v.stringValue.substr(0, 253) + "\"";  // both quotes fit the entry
      break;
    default:
      return void(Fail(run, 18004));
  }
  if (!PutRegistryEntry(name, e)) Fail(run, 18005);
}

}  // namespace

const StatementRow kSystemRows[] = {
    {109, DoGetSetting}, {110, DoSetSetting},  {161, DoSettingLabel}, {177, DoRegReadInt},
    {178, DoRegReadReal}, {179, DoRegReadStr}, {180, DoRegWrite},
};
const size_t kSystemRowCount = std::size(kSystemRows);
