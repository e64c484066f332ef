// Symbol table: typed named values of every owner, formulas, arrays and chains, and the
// name resolution and field access that expressions, REPLACE and programs use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/NPScan.h"

// Symbol kinds besides the expression types REAL, STRING, INTEGER and CHAIN.
constexpr uint8_t kSymReleasing = 5;

constexpr int32_t kSymbolCodeBase = 0x8000;
constexpr int32_t kFieldCodeBase = 0x10000;
constexpr int kPseudoKey = 246;
constexpr int kPseudoRecCount = 247;
constexpr int kPseudoRecNo = 248;
constexpr int kPseudoFieldCount = 249;
constexpr int kPseudoFileName = 250;
constexpr int kPseudoDeleted = 251;

constexpr int kMaxSymbolArrays = 256;
constexpr int32_t kMaxArrayLength = 1048576;
constexpr int kMaxChainLinks = 63;
constexpr int32_t kDefaultSymbolCapacity = 1024;

// Owners of symbols that are visible everywhere.
constexpr int32_t kOwnerSystem = 1030;
constexpr int32_t kOwnerFormRuntime = 1031;
constexpr int32_t kOwnerLauncher = 1040;
constexpr int32_t kOwnerCommandWindow = 1041;
constexpr int32_t kOwnerBase = 1050;

struct SymbolEntry {
  std::string name;  // upper case; empty = free slot
  ExprValue value;   // kind = the symbol's type; a chain's links live in value.chain
  std::unique_ptr<NExType> expr;  // nil for chains
  uint8_t chainType = 0;          // expression type of a chain's last field
  uint8_t formula = 0;            // 1: FUNCTION, evaluated at each use
  int32_t owner = 0;
  int32_t arrayLength = 0;
  int32_t arrayNumber = 0;  // 1..256, 0 = no array

  // The formula, the chain name, or the text last assigned. A whole number a program loop
  // stores (MOV, INC, DEC) is kept as a number: its digits are written when they are read.
  const std::string &Text() const {
    if (textOwed_) MakeWholeNumberText();
    return text_;
  }
  void SetText(std::string text) {
    text_ = std::move(text);
    textOwed_ = false;
  }
  // The value is a whole number whose text is its digits.
  void OweWholeNumberText() { textOwed_ = true; }

 private:
  void MakeWholeNumberText() const;
  mutable std::string text_;
  mutable bool textOwed_ = false;
};

// The system-wide table; slots are numbered from 1.
struct SymbolList {
  std::string name = "DynSymb";
  int32_t capacity = 0;
  int32_t count = 0;                  // highest slot in use
  std::vector<SymbolEntry> slots;     // slots[n - 1] is slot n; size = count
};
extern std::unique_ptr<SymbolList> DynSymb;
// Raised whenever a slot of the table is taken, freed or the table made anew, so that a slot
// found for a name can be kept while it stays the same.
extern uint32_t SymbolTableGeneration;

// Slot n of the table, or nullptr beyond the count or without a table.
inline SymbolEntry *SymbolSlot(int32_t n) {
  if (!DynSymb || n < 1 || n > DynSymb->count) return nullptr;
  return &DynSymb->slots[static_cast<size_t>(n - 1)];
}

// Index hooks: the index-building module's OpenAreaIndex and BuildIndex once it has started.
using OpenIndexFn = int32_t (*)(WorkArea *area, IndexHandle *&index, NExType *&keyExpr,
                                bool recordCountCheck, bool checkOnly, const std::string &fileName,
                                bool search, bool clearPending);
using BuildIndexFn = int32_t (*)(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner,
                                 int existsMode, bool search, bool reuse, int32_t keyLength,
                                 const std::string &fileName, const std::string &keyText,
                                 bool rawKeys);
extern OpenIndexFn OpenIndexHook;
extern BuildIndexFn BuildIndexHook;
int32_t DefaultOpenIndexHook(WorkArea *area, IndexHandle *&index, NExType *&keyExpr,
                             bool recordCountCheck, bool checkOnly, const std::string &fileName,
                             bool search, bool clearPending);
int32_t DefaultBuildIndexHook(WorkArea *area, IndexHandle *&index, NExType *&keyExpr, void *owner,
                              int existsMode, bool search, bool reuse, int32_t keyLength,
                              const std::string &fileName, const std::string &keyText, bool rawKeys);

// Start check 7; capacity is numbered setting 8 (MaxDynamicSymbols).
bool InitSymbolTable(int32_t capacity = kDefaultSymbolCapacity);
void FreeSymbolTable();
// Start check 14: the system's LASTERROR symbol.
int32_t DefineLastErrorSymbol();

// Slot number of the area in the work-area table, 0 for nil or an area not in it.
int AreaSlotNumber(const WorkArea *area);

int32_t FindSymbolSlot(const std::string &name, const WorkArea *area);
// True when FindSymbolSlot of its own name finds slot n from every area (the first slot of the
// name, seen everywhere, no array): until the table's generation changes it finds it again.
bool SymbolSlotFoundEverywhere(int32_t n);
bool ResolveSymbolName(std::string &name, size_t maxLength);
int32_t DefineSymbol(WorkArea *area, const std::string &name, const std::string &typeText,
                     int32_t arrayLength, int32_t owner);
int32_t ReleaseSymbols(WorkArea *area, bool chainsOnly, int32_t owner);
int32_t AssignSymbol(WorkArea *area, uint8_t *recordBuffer, bool formula, const std::string &text,
                     const std::string &name);
void NextSymbolLine(std::string &line, size_t maxLength, int32_t &position, int32_t ownerFilter);
int32_t SymbolTableUsage();
int32_t SetArrayElement(int32_t arrayNumber, int32_t index, const ExprValue &value);
int32_t ReadArrayElement(int32_t code, int32_t index, ExprValue &value);
// Highest element number of array n stored so far (0: none, or no such array).
int32_t ArrayElementsWritten(int32_t arrayNumber);
// Elements first..ArrayElementsWritten of array n get the empty value of its type (0 or the
// empty text): a statement that filled fewer elements than last time leaves no old ones.
void EmptyArrayFrom(int32_t arrayNumber, int32_t first);
bool IsReservedWord(const std::string &name);

// --- Name resolution and field access ---

// Set by the query-by-example builder while its dialog is open.
extern uint8_t QbeActive;

int32_t ResolveName(std::string_view name, WorkArea *area, uint8_t *recordBuffer, uint8_t &type,
                    int32_t &code);
int32_t FetchNameValue(int32_t code, WorkArea *area, uint8_t *recordBuffer, ExprValue &value);
// True when FetchNameValue of that field code as a text can neither fail nor change anything.
bool FieldFetchIsQuiet(int32_t code, const WorkArea *area, const uint8_t *recordBuffer, uint8_t kind);
// FetchNameValue of a table field as a text or a plain whole number, straight into the caller's
// value; false (nothing set) where FetchNameValue must run for the value or its error.
bool FetchFieldDirect(int32_t code, const WorkArea *area, const uint8_t *recordBuffer, uint8_t kind,
                      std::string &text, int32_t &number);
int32_t StoreNameValue(int32_t code, WorkArea *area, uint8_t *recordBuffer, const std::string &text);
// A whole number (an integer, or a real without fraction below 2^53, whose text is its digits)
// into a plain number symbol, stored as StoreNameValue stores that text, without the text
// round trip. False, with nothing stored, where StoreNameValue must take the text.
bool StoreSymbolWholeNumber(int32_t code, uint8_t kind, int32_t integer, double real);
bool IsNullMarker(const FieldDesc &fd, std::string_view text);

// --- Fields read in place; inline, since conditions read them once a record ---

// Fields stored as N: numbers and the record numbers of RELATE and POINT links.
inline bool IsNumberField(const FieldDesc &fd) { return fd.type <= ftPoint && FieldTypeLetters[fd.type] == 'N'; }

// The text of a field (not a date) as expressions see it, read in place from a record.
inline std::string_view FieldTextInPlace(const FieldDesc &fd, const uint8_t *recordBuffer) {
  const char *p = reinterpret_cast<const char *>(recordBuffer) + fd.offset - 1;
  size_t len = fd.length;
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (len > 0 && blank(p[len - 1])) --len;
  if (len > kExStringMax) len = kExStringMax;
  while (len > 0 && blank(p[len - 1])) --len;
  while (len > 0 && blank(*p)) ++p, --len;
  // Other writers' empty markers: a date of zeros, a number of stars.
  if (len > 0 && (*p == '*' || *p == '0') && IsNullMarker(fd, std::string_view(p, len))) len = 0;
  return {p, len};
}

// "-ddd" with at most 9 digits: the number it means, exactly as the parser reads it.
inline bool PlainInt(std::string_view t, int32_t &n) {
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  if (t.empty() || t.size() > 9) return false;
  int32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  n = negative ? -v : v;
  return true;
}
// "-ddd.ddd": read by the same correctly rounded conversion as the parser.
bool PlainReal(std::string_view t, double &x);

// The field FetchNameValue reads straight from the record for that code (a table field of the
// open area, not a date, record bound); nullptr for anything else.
inline const FieldDesc *InPlaceField(int32_t code, const WorkArea *area, const uint8_t *recordBuffer) {
  if (code < kFieldCodeBase || !area || area->fileName.empty() || !recordBuffer) return nullptr;
  const int f = code & 0xFF;
  if (f < 1 || f >= kPseudoKey || f > area->fieldCount || static_cast<size_t>(f) > area->fields.size()) return nullptr;
  const FieldDesc &fd = area->Field(f);
  return fd.type == ftDate ? nullptr : &fd;
}

// That field's value as FetchNameValue reads it, without a copy: text points into the record
// (the trimmed field text in every case), number or real is set by kind. False where only
// FetchNameValue can answer (a number that is no plain "-ddd.ddd", for its value or its error).
inline bool FieldValueDirect(const FieldDesc &fd, const uint8_t *recordBuffer, uint8_t kind, std::string_view &text,
                             int32_t &number, double &real) {
  text = FieldTextInPlace(fd, recordBuffer);
  switch (kind) {
    case kExString: return true;
    case kExInteger:
      if (fd.type == ftLogical) {
        number = (!text.empty() && (text[0] == 'T' || text[0] == '1')) ? 1 : 0;
        return true;
      }
      return PlainInt(text, number);
    case kExReal: return PlainReal(text, real);
    default: return false;
  }
}
int32_t GetFieldText(const WorkArea *area, const uint8_t *recordBuffer, int field, std::string &text,
                     size_t maxLength);
int32_t PutFieldText(const WorkArea *area, uint8_t *recordBuffer, int field, const std::string &text,
                     size_t maxLength);
int32_t EvaluateTextOnce(WorkArea *area, uint8_t *recordBuffer, const std::string &exprText,
                         std::string &result, size_t maxLength);
int32_t PickRecordPlaceholder(WorkArea *area, std::string &text, void *owner);

// Expression type of a field by its internal type.
uint8_t FieldExprType(const FieldDesc &f);

// Upward calls of the resolution, with headless defaults that answer as a user who cancels.
// Question box: Yes (2), No (4) or Cancel (8) when yesNo; else OK (1) or Cancel (8).
using SymbolQuestionFn = int (*)(const std::string &text, const std::string &caption, bool yesNo);
extern SymbolQuestionFn SymbolQuestionHook;
// Record selection for a linked field, without New and recent list, starting on startText
// (type-ahead): the chosen record number, 0 = none.
using SelectLinkedRecordFn = int32_t (*)(WorkArea *area, int field, const std::string &startText, void *owner);
extern SelectLinkedRecordFn SelectLinkedRecordHook;
