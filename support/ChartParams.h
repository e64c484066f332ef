// Parameter tables of the charts and the map: each has a constant table of parameters (section, key,
// kind, default, range) bound to its variables, turns parameter i into text and back, and
// stores them all in its configuration file. Error ids follow UU PP NN CC with the table's
// unit number and its procedures of setting and getting a value (08 and 09 unless the
// table's options name others).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class ChartIni;

struct ChartParamDef {
  const char *section;
  const char *key;
  char kind;        // 'I' integer, 'B' Boolean, 'R' real, 'S' text
  const char *def;  // default, written as a value in the file would be
  double lo = 1, hi = 0;  // valid range of I and R values; lo > hi accepts any value
};

// Where a parameter lives. A bool* on an 'I' entry stores only whether the value is
// non-zero (written back as 0 or 1); monostate entries are read and checked but not kept.
// A const std::string* is written to the file but never taken from it.
using ChartParamTarget =
    std::variant<std::monostate, int32_t *, bool *, double *, std::string *, const std::string *>;

struct ChartParamOptions {
  bool truncate = false;         // numbers to integers: false nearest (halves to even), true cut
  bool createIfMissing = true;   // a missing file is written from the current values
  bool returnErrorIds = true;    // false: Get/SetParam answer 1 for any failure
  bool hexDollar = true;         // "$" starts a hexadecimal number (else it is no number)
  // Error ids: unit (0 = the table's Unit-ID) and the procedures of setting and getting a
  // value; some tables report under another table's numbers.
  int32_t errorUnit = 0;
  int setProcedure = 8, getProcedure = 9;
};

class ChartParams {
 public:
  ChartParams(int32_t unitId, std::vector<ChartParamDef> defs, std::vector<ChartParamTarget> targets,
              ChartParamOptions options = {});

  int Count() const { return static_cast<int>(defs_.size()); }
  const ChartParamDef &Def(int i) const { return defs_[i]; }
  int32_t UnitId() const { return unitId_; }

  int32_t GetParam(int index, std::string &text) const;
  int32_t SetParam(int index, std::string_view text);
  // Every parameter but the identity to its default.
  void LoadDefaults();

  // The file used for cfgName: under UserDataDir (folder dropped) when that is set.
  static std::string CfgPath(std::string_view cfgName);
  bool WriteCFGFile(std::string_view cfgName);
  bool ReadCFGFile(std::string &cfgName);

  // Checks across entries after a read (such as margins that leave no printable area).
  void (*afterRead)() = nullptr;
  // A table whose files carry sections of their own besides the rows: written before the
  // file is saved, read after every row was read.
  void (*writeExtra)(ChartIni &ini) = nullptr;
  void (*readExtra)(const ChartIni &ini) = nullptr;

  int SetProcedure() const { return options_.setProcedure; }
  int32_t ErrorId(int procedure, int position, int cls = 1) const {
    const int32_t unit = options_.errorUnit != 0 ? options_.errorUnit : unitId_;
    return unit * 1000000 + procedure * 10000 + position * 100 + cls;
  }
  int32_t SetErrorId(int position, int cls = 1) const { return ErrorId(options_.setProcedure, position, cls); }
  int32_t GetErrorId(int position, int cls = 1) const { return ErrorId(options_.getProcedure, position, cls); }
  const ChartParamOptions &Options() const { return options_; }

 private:
  int32_t Fail(int32_t id) const { return options_.returnErrorIds ? id : 1; }
  int32_t unitId_;
  std::vector<ChartParamDef> defs_;
  std::vector<ChartParamTarget> targets_;
  ChartParamOptions options_;
  std::string failedFile_;  // a file whose reading failed: never written over
};

// True for an existing file that is marked read-only or that we may not write; such a
// settings file is read but never written.
bool SettingsFileReadOnly(const std::string &name);

// Warning position of a value outside its range (class 04).
constexpr int kParamRangePosition = 5;

// A data file's parameter line "#KEY<TAB>value" (key in any case, value upper-cased, at
// most 80 characters) set through the table; a wrong value is dropped silently. True when
// a row has that key.
bool ApplyParameterLine(ChartParams &params, const std::string &line);
