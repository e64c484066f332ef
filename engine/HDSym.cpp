// Symbol table: definition, release, assignment, lookup, listing and arrays.
#include "engine/HDSym.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>

#include "engine/HDUSE.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Keeps named, typed values in one table of numbered slots and connects it to the expression and
// table layers through hooks that InitSymbolTable installs. InitSymbolTable has to run first:
// without a table, lookups find nothing and definitions fail. A name goes through FindSymbolSlot,
// which picks the first matching slot the given work area may see, and definition, release and
// assignment then act on that slot. Array elements live apart from the slots in g_arrays, linked
// by the entry's array number, so releasing an entry must free its list too. Taking or freeing a
// slot raises SymbolTableGeneration, which tells holders of a remembered slot number to look it up
// again.
std::unique_ptr<SymbolList> DynSymb;
uint32_t SymbolTableGeneration = 1;
OpenIndexFn OpenIndexHook = DefaultOpenIndexHook;
BuildIndexFn BuildIndexHook = DefaultBuildIndexHook;

namespace {

// Element lists of array symbols, numbered 1..256; a list without memory is free.
struct SymbolArray {
  bool used = false;
  // Decides which one of the three vectors below holds the elements; the other two stay empty.
  uint8_t kind = kExReal;
  int32_t capacity = 0;
  int32_t written = 0;  // highest element stored so far
  std::vector<double> reals;
  std::vector<int32_t> integers;
  std::vector<std::string> strings;
};
// Element 0 is a spare, so that array number 0 in a symbol can mean "no array".
std::array<SymbolArray, kMaxSymbolArrays + 1> g_arrays;

// Resetting the whole struct drops the element memory and the written mark together. Number 0 is
// ignored, so callers pass a plain symbol's array number without testing it.
void FreeArray(int32_t n) {
  if (n < 1 || n > kMaxSymbolArrays) return;
  g_arrays[n] = SymbolArray{};
}

bool ArrayHasMemory(int32_t n) { return n >= 1 && n <= kMaxSymbolArrays && g_arrays[n].used; }

void FinishExpr(SymbolEntry &e) {
  if (e.expr) DoneExpr(*e.expr);
}

// Releases the entry in slot n: its expression, text and element list go, the slot becomes free.
void ReleaseSlot(int32_t n) {
  SymbolEntry *e = SymbolSlot(n);
  if (!e) return;
  ++SymbolTableGeneration;
  if (e->value.kind != kExChain) FinishExpr(*e);
  FreeArray(e->arrayNumber);
  *e = SymbolEntry{};
}

// Owner 0 and owners above 1024 (LASTERROR's 1030, for example) are seen from everywhere. An owner
// that is a work-area slot number is seen only from the area now in that slot, so two areas can
// each hold a symbol of the same name. Any other owner matches no area.
bool OwnerVisible(int32_t owner, const WorkArea *area) {
  if (owner == 0 || owner > 1024) return true;
  if (owner >= 1 && owner <= kWorkAreaSlots) return area != nullptr && WorkAreaTable[owner] == area;
  return false;
}

// Gaps left by released symbols are filled first; without a gap the result is one past the count,
// which makes WriteSlot grow the table.
int32_t LowestFreeSlot() {
  for (int32_t i = 1; i <= DynSymb->count; ++i)
    if (DynSymb->slots[i - 1].name.empty()) return i;
  return DynSymb->count + 1;
}

// Growing the vector can move its entries, so a SymbolEntry pointer or reference taken before this
// call must not be used after it.
void WriteSlot(int32_t n, SymbolEntry &&e) {
  ++SymbolTableGeneration;
  if (n > DynSymb->count) {
    DynSymb->slots.resize(static_cast<size_t>(n));
    DynSymb->count = n;
  }
  DynSymb->slots[static_cast<size_t>(n - 1)] = std::move(e);
}

// Rounds halves to the even neighbour; false when the value does not fit.
bool RoundToInt32(double x, int32_t &out) {
  if (!std::isfinite(x)) return false;
  double r = std::nearbyint(x);  // default rounding mode: to nearest, ties to even
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<int32_t>(r);
  return true;
}

const char *const kOperatorNodeNames[18] = {"OR",   "AND",     "EQU", "UNEQU", "BIGEQU", "BIGGER",
                                            "SMEQU", "SMALLER", "SHR", "SHL",   "PLUS",   "MINUS",
                                            "MULT", "DIV",     "RDIV", "MOD",  "SQR",    "IN"};
const char *const kOperatorWords[] = {"+",  "-",  "/",  "*",  "=",   "^",   "$",   "|",   "&",
                                      ">",  "<",  "%",  ">=", "<=",  "<>",  "DIV", "MOD", "AND",
                                      "OR", "SHL", "SHR", "SQR", "IN"};

}  // namespace

// Const because it runs from Text(): it only fills the mutable text cache. The 64-bit step matters
// for a REAL, whose whole value may lie beyond the INTEGER range. 24 characters hold any 64-bit
// number with its sign.
void SymbolEntry::MakeWholeNumberText() const {
  const int64_t n = value.kind == kExInteger ? value.integerValue : static_cast<int64_t>(value.realValue);
  char digits[24];
  text_.assign(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
  textOwed_ = false;
}

int32_t DefaultOpenIndexHook(WorkArea *, IndexHandle *&, NExType *&, bool, bool, const std::string &,
                             bool, bool) {
  return PushErr(22120101);
}

int32_t DefaultBuildIndexHook(WorkArea *, IndexHandle *&, NExType *&, void *, int, bool, bool, int32_t,
                              const std::string &, const std::string &, bool) {
  return PushErr(22110101);
}

int AreaSlotNumber(const WorkArea *area) {
  if (!area) return 0;
  for (int i = 1; i <= kWorkAreaSlots; ++i)
    if (WorkAreaTable[i] == area) return i;
  return 0;
}

// Returns false only when the table itself cannot be allocated, and then no hook has been set. The
// index hooks go back to their defaults here, so a module that supplies real ones must set them
// after this call.
bool InitSymbolTable(int32_t capacity) {
  try {
    DynSymb = std::make_unique<SymbolList>();
  } catch (const std::bad_alloc &) {
    return false;
  }
  DynSymb->capacity = capacity;
  ++SymbolTableGeneration;
  for (int32_t n = 1; n <= kMaxSymbolArrays; ++n) FreeArray(n);
  ResolveNameHook = ResolveName;
  FetchNameValueHook = FetchNameValue;
  RecordPlaceholderHook = PickRecordPlaceholder;
  ReadArrayElementHook = ReadArrayElement;
  SymbolVisibleHook = [](std::string_view name, WorkArea *area) {
    return FindSymbolSlot(std::string(name), area) != 0;
  };
  OpenIndexHook = DefaultOpenIndexHook;
  BuildIndexHook = DefaultBuildIndexHook;
  // The table layer refuses field names that global symbols hold and releases area symbols.
  GlobalSymbolExistsHook = [](const std::string &name) {
    std::string n = name;
    return ResolveSymbolName(n, kExStringMax);
  };
  // An owner outside the work-area range is passed with no area; its symbols are found by name
  // only if they are visible everywhere. Owner 0 clears the whole table.
  ReleaseOwnerSymbolsHook = [](int owner) {
    return ReleaseSymbols(owner >= 1 && owner <= kWorkAreaSlots ? WorkAreaTable[owner] : nullptr, false, owner);
  };
  // Owner 0 lets ReleaseSymbols take the owner from the area's slot number; only chain symbols go.
  ReleaseChainedFieldSymbolsHook = [](WorkArea *area) { ReleaseSymbols(area, true, 0); };
  return true;
}

void FreeSymbolTable() {
  // Each expression has to pass through DoneExpr before the table's destructor frees its object.
  if (DynSymb) {
    for (auto &e : DynSymb->slots)
      if (e.expr) DoneExpr(*e.expr);
    DynSymb.reset();
    ++SymbolTableGeneration;
  }
  for (int32_t n = 1; n <= kMaxSymbolArrays; ++n) FreeArray(n);
}

int32_t DefineLastErrorSymbol() { return DefineSymbol(nullptr, "LASTERROR", "N", 0, kOwnerSystem); }

// Returns the slot number or 0, and leaves a verdict on the index brackets in the global
// ArraySyntaxStatus, which the next lookup overwrites. "A[3]" is looked up as "A" with status 1,
// plain "A" with status 0.
int32_t FindSymbolSlot(const std::string &rawName, const WorkArea *area) {
  // Names in programs arrive upper-cased already: those are looked up without a copy.
  const bool plain = std::none_of(rawName.begin(), rawName.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 128;
  });
  std::string upper;
  if (!plain) upper = UpperCopy(rawName);
  std::string_view name = plain ? std::string_view(rawName) : std::string_view(upper);
  ArraySyntaxStatus = 0;
  if (!name.empty() && name.back() == ']') {
    ArraySyntaxStatus = 1;
    size_t open = name.find('[');
    size_t close = name.find(']');
    // 2 means a closing bracket without an opening one, 3 an opening one after the first closing
    // one, as in "A][1]". In both cases the name is searched uncut.
    if (open == std::string::npos) ArraySyntaxStatus = 2;
    else if (open < close) name = name.substr(0, open);
    else ArraySyntaxStatus = 3;
  }
  if (!DynSymb) return 0;
  for (int32_t i = 1; i <= DynSymb->count; ++i) {
    const SymbolEntry &e = DynSymb->slots[static_cast<size_t>(i - 1)];
    if (e.name.empty() || e.name != name || !OwnerVisible(e.owner, area)) continue;
    // The syntax is now checked against the symbol found: 5 is an index on a symbol that is no
    // array, 6 an array named without an index, 8 an array whose element list is gone.
    if (e.arrayNumber == 0 && ArraySyntaxStatus == 1) ArraySyntaxStatus = 5;
    else if (e.arrayNumber != 0 && ArraySyntaxStatus == 0) ArraySyntaxStatus = 6;
    else if (e.arrayNumber != 0 && ArraySyntaxStatus == 1 && !ArrayHasMemory(e.arrayNumber))
      ArraySyntaxStatus = 8;
    return i;
  }
  return 0;
}

// An earlier slot of the same name spoils the answer even if its owner is a single area, since a
// lookup from that area would stop there. Arrays are refused because their lookup also has a
// bracket status to report.
bool SymbolSlotFoundEverywhere(int32_t n) {
  const SymbolEntry *e = SymbolSlot(n);
  if (!e || e->name.empty() || e->arrayNumber != 0 || !(e->owner == 0 || e->owner > 1024)) return false;
  for (int32_t i = 1; i < n; ++i)
    if (DynSymb->slots[static_cast<size_t>(i - 1)].name == e->name) return false;
  return true;
}

// On success name becomes the stored upper-case name without any index, cut to maxLength;
// otherwise it is unchanged.
bool ResolveSymbolName(std::string &name, size_t maxLength) {
  int32_t slot = FindSymbolSlot(name, nullptr);
  if (slot == 0) return false;
  name = SymbolSlot(slot)->name.substr(0, maxLength);
  return true;
}

bool IsReservedWord(const std::string &rawName) {
  const std::string name = UpperCopy(rawName);
  for (const char *w : kOperatorNodeNames)
    if (name == w) return true;
  for (const char *w : kOperatorWords)
    if (name == w) return true;
  for (int32_t f = kFirstFunction; f <= kLastFunction; ++f)
    if (name == ExprFunction(f).name) return true;
  for (int32_t v = 1; v <= 26; ++v)
    if (name == SystemVariable(v).name) return true;
  return false;
}

// An empty typeText releases the symbol instead of defining one. A definition is refused when the
// name is already visible from area. The new entry is built completely on the side and written to
// its slot last, so a failed definition leaves the table as it was.
int32_t DefineSymbol(WorkArea *area, const std::string &rawName, const std::string &typeText,
                     int32_t arrayLength, int32_t owner) {
  if (!DynSymb) return PushErr(22030401, 0, ExprShownText(rawName));
  const std::string name = UpperCopy(rawName);
  if (name.empty()) return PushErr(22031301);
  const bool release = typeText.empty();
  int32_t releasedSlot = 0;
  if (int32_t slot = FindSymbolSlot(name, area); slot != 0) {
    SymbolEntry &e = *SymbolSlot(slot);
    if (!release)
      return PushErr(22031201, 0, ExprShownText(name) + " - owner is modul " + std::to_string(e.owner));
    // A release on behalf of another owner is skipped silently and counts as success.
    if (owner != 0 && owner != e.owner) return 0;
    if (e.value.kind != kExChain) FinishExpr(e);
    e.SetText(std::string());
    e.value.kind = kSymReleasing;
    FreeArray(e.arrayNumber);
    releasedSlot = slot;
  } else if (release) {
    return PushErr(22030201, 0, ExprShownText(name));
  }
  if (!release) {
    if (IsReservedWord(name)) return PushErr(22030801, 0, ExprShownText(name));
    // Tested after upper-casing, so a digit, an underscore or a letter beyond A to Z cannot start
    // a name.
    if (name[0] < 'A' || name[0] > 'Z') return PushErr(22031401, 0, ExprShownText(name));
  }

  SymbolEntry entry;
  if (release) {
    WriteSlot(releasedSlot, std::move(entry));
    return 0;
  }
  switch (UpperOemChar(typeText[0])) {
    case 'C': case 'S': entry.value.kind = kExString; break;
    case 'I': case 'L': entry.value.kind = kExInteger; break;
    case 'N': case 'R': entry.value.kind = kExReal; break;
    default: return PushErr(22030301, 0, ExprShownText(typeText));
  }
  const int32_t slot = LowestFreeSlot();
  if (slot >= DynSymb->capacity) return PushErr(22030401, 0, ExprShownText(name));

  try {
    entry.expr = std::make_unique<NExType>();
  } catch (const std::bad_alloc &) {
    return PushErr(22030500, 0, ExprShownText(name));
  }
  // From here on, each failing exit must call DoneExpr on the new expression.
  InitExpr(*entry.expr, area, nullptr, 0, nullptr);
  if (arrayLength > 0) {
    // A longer request is cut to the maximum without an error; a length of 0 or less defines a
    // plain symbol.
    arrayLength = std::min(arrayLength, kMaxArrayLength);
    int32_t n = 1;
    while (n <= kMaxSymbolArrays && ArrayHasMemory(n)) ++n;
    if (n > kMaxSymbolArrays) {
      DoneExpr(*entry.expr);
      return PushErr(22031101, 0, name);
    }
    SymbolArray &a = g_arrays[n];
    try {
      if (entry.value.kind == kExString) a.strings.assign(static_cast<size_t>(arrayLength), std::string());
      else if (entry.value.kind == kExInteger) a.integers.assign(static_cast<size_t>(arrayLength), 0);
      else a.reals.assign(static_cast<size_t>(arrayLength), 0.0);
    } catch (const std::bad_alloc &) {
      FreeArray(n);
      DoneExpr(*entry.expr);
      return PushErr(22030900, 0, "ARRAY " + ExprShownText(name));
    }
    // Set only once the elements exist, since this flag is what marks the list number as taken.
    a.used = true;
    a.kind = entry.value.kind;
    a.capacity = arrayLength;
    entry.arrayLength = arrayLength;
    entry.arrayNumber = n;
  }
  entry.name = name;
  entry.formula = 0;
  entry.owner = owner > 0 ? owner : 0;
  WriteSlot(slot, std::move(entry));
  return 0;
}

// With owner 0 the area's slot number is used. If that is 0 as well, symbols of every owner are
// released. With chainsOnly, other kinds stay in either case.
int32_t ReleaseSymbols(WorkArea *area, bool chainsOnly, int32_t owner) {
  if (!DynSymb) return 0;
  if (owner == 0) owner = AreaSlotNumber(area);
  for (int32_t i = 1; i <= DynSymb->count; ++i) {
    const SymbolEntry &e = DynSymb->slots[static_cast<size_t>(i - 1)];
    if (e.name.empty()) continue;
    if (owner != 0 && owner != e.owner) continue;
    if (chainsOnly && e.value.kind != kExChain) continue;
    if (owner == 0) {
      // Nothing to find by name without an area: every symbol goes.
      ReleaseSlot(i);
      continue;
    }
    // Copied because the release empties the entry that e refers to, while the error report still
    // needs the name.
    const std::string name = e.name;
    if (int32_t r = DefineSymbol(area, name, "", 0, owner); r != 0) return PushErr(r, 22040100, name);
  }
  // Only free slots at the end are cut off, so that the others keep their numbers. With slots 2, 4
  // and 5 of 5 freed, the count becomes 3 and slot 2 waits for the next definition.
  while (DynSymb->count > 0 && DynSymb->slots[static_cast<size_t>(DynSymb->count - 1)].name.empty())
    --DynSymb->count;
  DynSymb->slots.resize(static_cast<size_t>(DynSymb->count));
  return 0;
}

// A formula keeps its compiled expression and is evaluated at each use; otherwise the text is
// evaluated once, here, and the result converted to the symbol's type. The symbol is changed only
// after every check has passed.
int32_t AssignSymbol(WorkArea *area, uint8_t *recordBuffer, bool formula, const std::string &text,
                     const std::string &rawName) {
  const std::string name = UpperCopy(rawName);
  const int32_t slot = FindSymbolSlot(name, area);
  if (slot == 0) return PushErr(22050101, 0, ExprShownText(name));
  SymbolEntry &e = *SymbolSlot(slot);

  // The new text is compiled on the side so that a failure leaves the symbol as it was.
  auto fresh = std::make_unique<NExType>();
  InitExpr(*fresh, area, recordBuffer, 0, nullptr);
  if (int32_t r = CompileExpr(*fresh, text); r != 0) {
    DoneExpr(*fresh);
    return PushErr(r, 22050200, ExprShownText(text));
  }
  if (formula) {
    if (e.value.kind == kExChain) {
      DoneExpr(*fresh);
      return PushErr(22050801, 0, "qds.rt.kind vs. pr^.kind");
    }
    // The old expression must be finished before the move, which destroys its object. The new one
    // now belongs to the symbol and is not finished here.
    FinishExpr(e);
    e.expr = std::move(fresh);
    e.formula = 1;
    e.SetText(text.substr(0, kExStringMax));
    return 0;
  }

  ExprValue v;
  if (int32_t r = EvaluateExpr(*fresh, v); r != 0) {
    DoneExpr(*fresh);
    return PushErr(r, 22050300, "PR");
  }
  DoneExpr(*fresh);
  // Only numbers convert: an INTEGER widens exactly to REAL, a REAL is rounded to INTEGER (2.5
  // gives 2). A text for a number symbol, or the reverse, is an error.
  if (v.kind != e.value.kind) {
    if (v.kind == kExInteger && e.value.kind == kExReal) {
      v.realValue = v.integerValue;
    } else if (v.kind == kExReal && e.value.kind == kExInteger) {
      // A number beyond the INTEGER range has no rounded value.
      if (!RoundToInt32(v.realValue, v.integerValue)) return PushErr(22050901, 0, ExprShownText(text.substr(0, 60)));
    } else {
      return PushErr(22050801, 0, "qds.rt.kind vs. pr^.kind");
    }
    v.kind = e.value.kind;
  }
  e.value = v;
  e.SetText(text.substr(0, kExStringMax));
  e.formula = 0;
  // A former formula's expression is finished, but its object stays with the entry, so a later
  // assignment or release passes it to DoneExpr again.
  FinishExpr(e);
  return 0;
}

// Start with position 0 and pass it back unchanged: each call moves on to the next slot whose
// owner fits the filter (0 takes all) and returns "<EOF>" past the end. The cut applies to that
// marker too, so maxLength must be at least 5 for a caller to recognise it.
void NextSymbolLine(std::string &line, size_t maxLength, int32_t &position, int32_t ownerFilter) {
  line = "<nil>";
  const int32_t count = DynSymb ? DynSymb->count : 0;
  while (line == "<nil>") {
    ++position;
    if (position > count) {
      line = "<EOF>";
    } else {
      const SymbolEntry &e = DynSymb->slots[static_cast<size_t>(position - 1)];
      if (ownerFilter == 0 || ownerFilter == e.owner) line = e.name + " = " + e.Text();
    }
  }
  if (line.size() > maxLength) line.resize(maxLength);
}

// A percentage rounded down, from the highest slot in use: gaps below it count as used. 300 of
// 1024 gives 29.
int32_t SymbolTableUsage() {
  if (!DynSymb || DynSymb->capacity <= 0) return 0;
  return DynSymb->count * 100 / DynSymb->capacity;
}

int32_t SetArrayElement(int32_t n, int32_t i, const ExprValue &value) {
  if (n < 1 || n > kMaxSymbolArrays) return PushErr(22200201);
  SymbolArray &a = g_arrays[n];
  if (!a.used || i < 1 || i > a.capacity) return PushErr(22200101, 0, std::to_string(i));
  const size_t k = static_cast<size_t>(i - 1);
  // Only a value of the array's own type is written; the caller converts first.
  if (value.kind != a.kind) return 0;
  a.written = std::max(a.written, i);
  if (a.kind == kExReal) a.reals[k] = value.realValue;
  else if (a.kind == kExInteger) a.integers[k] = value.integerValue;
  else a.strings[k] = value.stringValue.substr(0, kExStringMax);
  return 0;
}

int32_t ArrayElementsWritten(int32_t n) {
  return n >= 1 && n <= kMaxSymbolArrays && g_arrays[n].used ? g_arrays[n].written : 0;
}

// The written mark is not lowered. With 5 elements written and first = 4, elements 4 and 5 are
// emptied and ArrayElementsWritten still gives 5.
void EmptyArrayFrom(int32_t n, int32_t first) {
  if (n < 1 || n > kMaxSymbolArrays || !g_arrays[n].used) return;
  SymbolArray &a = g_arrays[n];
  for (int32_t i = std::max(first, 1); i <= a.written; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    if (a.kind == kExReal) a.reals[k] = 0;
    else if (a.kind == kExInteger) a.integers[k] = 0;
    else a.strings[k].clear();
  }
}

// The code is kSymbolCodeBase plus the slot number, so 0x8003 reads from slot 3. An element within
// the length that was not yet stored gives 0 or the empty text, because the definition fills the
// whole list. The value takes the array's type; converting it is left to the caller.
int32_t ReadArrayElement(int32_t code, int32_t i, ExprValue &value) {
  if (code == 0) return PushErr(22190101);
  const SymbolEntry *e = SymbolSlot(code - kSymbolCodeBase);
  if (!e || e->arrayNumber == 0 || !ArrayHasMemory(e->arrayNumber) || i < 1 || i > e->arrayLength)
    return PushErr(22190201, 0, std::to_string(i));
  const SymbolArray &a = g_arrays[e->arrayNumber];
  const size_t k = static_cast<size_t>(i - 1);
  value.kind = a.kind;
  if (a.kind == kExReal) value.realValue = a.reals[k];
  else if (a.kind == kExInteger) value.integerValue = a.integers[k];
  else value.stringValue = a.strings[k];
  return 0;
}
