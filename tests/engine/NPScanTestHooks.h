// Scripted name resolution for expression tests: a small table of names with
// values, arrays and failures behind the resolve, fetch and array hooks.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/NPScan.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace npscan_test {

// Lets a test compile and evaluate expression text against names that it makes up. FakeNames puts
// its own functions behind the three name hooks on Install, answers from a list of entries, and
// puts the earlier hooks back on Remove or destruction. Resolve turns a name into a code and a
// type, and Fetch or ReadArray later finds the entry again by that code. The hook functions are
// static and reach the entries through one shared pointer, so one FakeNames answers at a time.
// Names it does not hold go on to the system variables.
struct Outcome {
  int32_t error = 0;
  ExprValue value;
};

// Compiles and evaluates text once.
inline Outcome Eval(const std::string &text, int32_t mode = 0) {
  Outcome o;
  NExType e;
  InitExpr(e, nullptr, nullptr, mode, nullptr);
  o.error = CompileExpr(e, text);
  // Skipped after a failed compile, so error keeps the compile failure and value stays as
  // constructed. DoneExpr runs on both paths.
  if (o.error == 0) o.error = EvaluateExpr(e, o.value);
  DoneExpr(e);
  return o;
}

inline void SetDateType(int type) { DateType = static_cast<uint8_t>(type); }

// Copied during static initialisation, before a test body can replace a hook; ResetFunctionHooks
// depends on these copies.
inline const FieldByNameFn kDefaultFieldOffset = FieldOffsetHook;
inline const FieldByNameFn kDefaultFieldLength = FieldLengthHook;
inline const FieldTextFn kDefaultFieldName = FieldNameHook;
inline const FieldTextFn kDefaultFieldInfo = FieldInfoHook;
inline const FullTextFn kDefaultFullText = FullTextHook;
inline const SymbolVisibleFn kDefaultSymbolVisible = SymbolVisibleHook;

// Leaves the resolve, fetch and array hooks alone; those go back through FakeNames::Remove.
inline void ResetFunctionHooks() {
  FieldOffsetHook = kDefaultFieldOffset;
  FieldLengthHook = kDefaultFieldLength;
  FieldNameHook = kDefaultFieldName;
  FieldInfoHook = kDefaultFieldInfo;
  FullTextHook = kDefaultFullText;
  SymbolVisibleHook = kDefaultSymbolVisible;
}

class FakeNames {
 public:
  using Value = std::variant<int32_t, double, std::string>;

  // Needs a Remove before the next Install, or the fake functions would be saved as the ones to
  // restore.
  void Install() {
    savedResolve_ = ResolveNameHook;
    savedFetch_ = FetchNameValueHook;
    savedArray_ = ReadArrayElementHook;
    Current() = this;
    ResolveNameHook = &Resolve;
    FetchNameValueHook = &Fetch;
    ReadArrayElementHook = &ReadArray;
    installed_ = true;
  }
  void Remove() {
    // Lets the destructor run after an explicit Remove without writing old hooks over newer ones.
    if (!installed_) return;
    ResolveNameHook = savedResolve_;
    FetchNameValueHook = savedFetch_;
    ReadArrayElementHook = savedArray_;
    Current() = nullptr;
    installed_ = false;
  }
  ~FakeNames() { Remove(); }

  // A symbol with the next free slot code; setting an existing name changes its value.
  void Set(const std::string &name, Value v) {
    // The entry keeps its code, so an expression that already holds the code fetches the new
    // value.
    if (Entry *e = Find(name)) {
      e->value = std::move(v);
      return;
    }
    uint8_t type = std::holds_alternative<int32_t>(v)  ? kExInteger
                   : std::holds_alternative<double>(v) ? kExReal
                                                       : kExString;
    // Codes lie above 0x8000 because Fetch hands lower ones to the system variables. The first
    // entry gets 0x8001, the third 0x8003.
    SetCode(name, 0x8000 + static_cast<int32_t>(entries_.size()) + 1, type, std::move(v));
  }
  void SetCode(const std::string &name, int32_t code, uint8_t type, Value v) {
    entries_.push_back({name, code, type, std::move(v), 0, 0, false});
  }
  void SetFailing(const std::string &name, uint8_t type, int32_t error) {
    // Resolving such a name succeeds; the error appears when Fetch is asked for the value. With
    // two entries present the code is 0x8000 + 502, well away from the 0x8003 that Set would give.
    entries_.push_back({name, 0x8000 + 500 + static_cast<int32_t>(entries_.size()), type, 0, error, 0,
                        false});
  }
  // Element i of an INTEGER array is 10 * i, of a REAL one 1.5 * i, of a STRING one i
  // times "x"; the arrays hold 10 elements.
  void SetArray(const std::string &name, int32_t code, uint8_t elementType) {
    // The stored value is only a filler, since ReadArray works each element out from its index.
    entries_.push_back({name, code, elementType, 0, 0, 0, true});
  }
  void SetStatus(const std::string &name, int32_t status) {
    // Names entered here share one code and the value 0; they differ in the status that Resolve
    // reports.
    entries_.push_back({name, 0x8000 + 700, kExInteger, 0, 0, status, false});
  }

 private:
  struct Entry {
    std::string name;
    int32_t code;
    uint8_t type;
    Value value;
    int32_t error;
    int32_t status;
    bool array;
  };
  // Pointers from Find and FindCode last only until the next push_back, which may move the
  // entries.
  std::vector<Entry> entries_;
  ResolveNameFn savedResolve_ = nullptr;
  FetchNameValueFn savedFetch_ = nullptr;
  ReadArrayElementFn savedArray_ = nullptr;
  bool installed_ = false;

  static FakeNames *&Current() {
    static FakeNames *current = nullptr;
    return current;
  }
  // The first match wins, so a second entry under the same name is not reached by name.
  Entry *Find(std::string_view name) {
    for (Entry &e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }
  Entry *FindCode(int32_t code) {
    for (Entry &e : entries_)
      if (e.code == code) return &e;
    return nullptr;
  }

  static int32_t Resolve(std::string_view name, WorkArea *area, uint8_t *record, uint8_t &type,
                         int32_t &code) {
    FakeNames *self = Current();
    // Only the part before the bracket is looked up: SA[3] finds SA, and the index is not read
    // here.
    size_t open = name.find('[');
    Entry *e = self->Find(open == std::string_view::npos ? name : name.substr(0, open));
    if (e == nullptr) return SystemVariableCode(name, area, record, type, code);
    ArraySyntaxStatus = e->status;
    // For arrays the bracket decides, in place of the entry's own status: 1 with it, 6 for the
    // bare name.
    if (e->array) ArraySyntaxStatus = open == std::string_view::npos ? 6 : 1;
    type = e->type;
    code = e->code;
    return 0;
  }

  static int32_t Fetch(int32_t code, WorkArea *, uint8_t *, ExprValue &value) {
    if (code < 0x8000) return SystemVariableValue(code, value);
    Entry *e = Current()->FindCode(code);
    if (e == nullptr) return PushErr(22021201);
    // Tested before the value is copied, so a failing name leaves the caller's value untouched.
    if (e->error != 0) return PushErr(e->error);
    if (auto *i = std::get_if<int32_t>(&e->value)) value.kind = kExInteger, value.integerValue = *i;
    if (auto *d = std::get_if<double>(&e->value)) value.kind = kExReal, value.realValue = *d;
    if (auto *s = std::get_if<std::string>(&e->value)) value.kind = kExString, value.stringValue = *s;
    return 0;
  }

  static int32_t ReadArray(int32_t code, int32_t index, ExprValue &value) {
    Entry *e = Current()->FindCode(code);
    if (e == nullptr || !e->array) return PushErr(22190101);
    if (index < 1 || index > 10) return PushErr(22190201, 0, std::to_string(index));
    value.kind = e->type;
    // All three members are filled whatever the type, and kind tells which one counts. Index 4
    // gives 40, 6.0 and "xxxx".
    value.integerValue = 10 * index;
    value.realValue = 1.5 * index;
    value.stringValue.assign(static_cast<size_t>(index), 'x');
    return 0;
  }
};

}  // namespace npscan_test
