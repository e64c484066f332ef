/*
 * Moves parameters between bound variables, text and an INI file. Reading passes the rows through
 * SetParam, which checks and stores them, then calls the optional hooks; writing loads the
 * existing file first and replaces the table's keys, so its other lines survive. Row 0 is the
 * identity: a file whose number differs from the unit fails before any other row is stored. A name
 * whose read failed blocks writing until a later read of it succeeds.
 */
#include "support/ChartParams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "support/ChartIni.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

ChartParams::ChartParams(int32_t unitId, std::vector<ChartParamDef> defs,
                         std::vector<ChartParamTarget> targets, ChartParamOptions options)
    : unitId_(unitId), defs_(std::move(defs)), targets_(std::move(targets)), options_(options) {
  // Rows given no target become monostate, so every valid row number can index targets_.
  targets_.resize(defs_.size());
}

int32_t ChartParams::GetParam(int index, std::string &text) const {
  if (index < 0) return Fail(PushErr(GetErrorId(1), 0, "0"));
  if (index >= Count()) return Fail(PushErr(GetErrorId(2), 0, IntStr(index)));
  if (index == 0) {
    text = IntStr(unitId_);
    return 0;
  }
  const ChartParamTarget &t = targets_[index];
  // A monostate row has no variable and answers its default text.
  if (auto p = std::get_if<int32_t *>(&t)) text = IntStr(**p);
  else if (auto p = std::get_if<bool *>(&t)) text = **p ? "1" : "0";
  else if (auto p = std::get_if<double *>(&t)) text = RealStr(**p, -1, -1);
  else if (auto p = std::get_if<std::string *>(&t)) text = **p;
  else if (auto p = std::get_if<const std::string *>(&t)) text = **p;
  else text = defs_[index].def;
  return 0;
}

int32_t ChartParams::SetParam(int index, std::string_view textIn) {
  if (index < 0) return Fail(PushErr(SetErrorId(1), 0, "0"));
  if (index >= Count()) return Fail(PushErr(SetErrorId(2), 0, IntStr(index)));
  const ChartParamDef &d = defs_[index];
  std::string text(textIn);
  if (text == "default") text = d.def;
  const ChartParamTarget &t = targets_[index];
  if (d.kind == 'S') {
    if (auto p = std::get_if<std::string *>(&t)) **p = text;
    return 0;
  }
  double real = 0;
  int32_t value = 0;
  if (options_.hexDollar && !text.empty() && text[0] == '$') {
    if (!ParseHex(text, value)) value = 0;  // a damaged hexadecimal value reads as 0
    real = 0;
  } else {
    if (ParseReal(text, real) != 0) return Fail(PushErr(SetErrorId(3), 0, text));
    // In the usual rounding mode 2.5 gives 2 and 3.5 gives 4; truncate gives 2 and 3.
    double r = options_.truncate ? std::trunc(real) : std::nearbyint(real);
    // Checked before the cast, which is undefined outside int32_t; the negated test also refuses
    // NaN. Real rows pass here too, so they share this limit.
    if (!(std::fabs(r) < 2147483648.0)) return Fail(PushErr(SetErrorId(3), 0, text));
    value = static_cast<int32_t>(r);
  }
  if (index == 0) {
    if (value != unitId_) return Fail(PushErr(SetErrorId(4), 0, text));
    return 0;
  }
  if (d.lo <= d.hi) {
    // Integer rows are checked after rounding: with a range of 1 to 10, 10.4 passes as 10, while a
    // real row refuses it.
    double checked = d.kind == 'R' ? real : value;
    if (checked < d.lo || checked > d.hi) {
      // Out of range: the default, so that no drawer divides by zero or indexes past a table.
      PushErr(SetErrorId(kParamRangePosition, 4), 0, std::string(d.key) + "=" + text);
      // Ends the recursion when the default itself is out of range; the variable then keeps its
      // value. The result stays 0, so a read goes on.
      if (text != d.def) return SetParam(index, "default");
      return 0;
    }
  }
  if (auto p = std::get_if<int32_t *>(&t)) **p = value;
  else if (auto p = std::get_if<bool *>(&t)) **p = value != 0;
  else if (auto p = std::get_if<double *>(&t)) **p = real;
  return 0;
}

void ChartParams::LoadDefaults() {
  for (int i = 1; i < Count(); ++i) SetParam(i, "default");
}

std::string ChartParams::CfgPath(std::string_view cfgName) {
  if (UserDataDir.empty()) return std::string(cfgName);
  return UserDataDir + "/" + FileNamePart(cfgName);
}

bool SettingsFileReadOnly(const std::string &name) {
  struct stat st{};
  if (stat(name.c_str(), &st) != 0) return false;  // a missing file is created
  // The write bits count even for root: a file marked read-only stays as it is.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(name.c_str(), W_OK) != 0;
}

bool ChartParams::WriteCFGFile(std::string_view cfgName) {
  if (cfgName.empty()) return false;
  std::string name = CfgPath(cfgName);
  if (SettingsFileReadOnly(name)) return false;
  // What stands in a file that could not be read must not be replaced by defaults.
  if (!failedFile_.empty() && failedFile_ == name) return false;
  ChartIni ini;
  int32_t err = 0;
  // A missing file loads as empty, so a first write succeeds here.
  if (!ini.Load(name)) err = PushErr(ErrorId(10, 1, 3), 0, name);
  for (int i = 0; i < Count() && err == 0; ++i) {
    std::string text;
    err = GetParam(i, text);
    if (err == 0) ini.Set(defs_[i].section, defs_[i].key, text);
  }
  if (err == 0 && writeExtra) writeExtra(ini);
  if (err == 0) {
    if (int32_t r = ini.Save(name); r != 0) err = PushErr(ErrorId(10, 2), r, name);
  }
  if (err != 0) ShowError(nullptr, false, false);
  return err == 0;
}

bool ChartParams::ReadCFGFile(std::string &cfgName) {
  std::string name = CfgPath(cfgName);
  if (name.empty()) return false;
  std::string found = name;
  if (!FileFound(found, true, false)) {
    if (!options_.createIfMissing) return false;
    return WriteCFGFile(cfgName);
  }
  ChartIni ini;
  int32_t err = 0;
  if (!ini.Load(found)) err = PushErr(ErrorId(11, 1), 0, found);
  // A missing key arrives as "default". The first failing row stops the loop, and rows before it
  // keep their new values.
  for (int i = 0; i < Count() && err == 0; ++i)
    err = SetParam(i, ini.Get(defs_[i].section, defs_[i].key, "default"));
  if (err == 0 && afterRead) afterRead();
  if (err == 0 && readExtra) readExtra(ini);
  if (err != 0) {
    // Stores name rather than found, because WriteCFGFile compares against the result of CfgPath.
    failedFile_ = name;
    ShowError(nullptr, false, false);
    return false;
  }
  if (failedFile_ == name) failedFile_.clear();
  ShowError(nullptr, false, false);  // range warnings: shown only when warnings are on
  return true;
}

bool ApplyParameterLine(ChartParams &params, const std::string &line) {
  const std::string upper = UpperCopy(line);
  const size_t tab = upper.find('\t');
  // With the tab at 0 there is no key, and tab - 1 below would wrap around.
  if (tab == std::string::npos || tab == 0) return false;
  const std::string key = upper.substr(1, tab - 1);
  for (int i = 1; i < params.Count(); ++i) {
    if (UpperCopy(params.Def(i).key) != key) continue;
    params.SetParam(i, upper.substr(tab + 1, 80));
    // A number out of range has set the row to its default, an unreadable one has left it
    // unchanged; both still answer true.
    ClearErrorStack();
    return true;
  }
  return false;
}
