// Expression language: scanner, parser and evaluator of compiled expressions.
//
// Life of an expression: InitExpr, CompileExpr, then any number of SetExprRecord
// plus an evaluation (EvaluateExpr, EvaluateExprText, TestExprCondition), then
// DoneExpr. Every routine returns an error id (0 = success) and pushes it on the
// error stack; nothing is thrown. Error ids carry unit 12.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct WorkArea;  // engine/HDDEF.h
struct ExprFlatPlan;    // engine/NPScanFlat.cpp
struct ExprNumberPlan;  // engine/NPScanEval.cpp

// Expression types, one byte wherever a type is stored.
constexpr uint8_t kExReal = 0;
constexpr uint8_t kExString = 1;
constexpr uint8_t kExInteger = 2;
constexpr uint8_t kExAny = 3;      // signature tables only
constexpr uint8_t kExUndef = 4;    // operators, brackets; "no further argument"
constexpr uint8_t kExNumeric = 5;  // REAL or INTEGER, signature tables only
constexpr uint8_t kExChain = 6;    // kind of a chain symbol only
constexpr size_t kExStringMax = 255;

// Type names ("REAL", "STRING", "INTEGER", "", "[UNDEF]", "NUMERIC", "CHAIN").
std::string_view ExprTypeName(uint8_t type);

// Links of a chain symbol; only the symbol table uses them.
struct ExprChainLink {
  int32_t area = 0;
  int32_t field = 0;
};
struct ExprChain {
  int32_t linkCount = 0;
  int32_t chainMode = 0;
  std::array<ExprChainLink, 63> links{};
};

// Evaluation result; also the value part of a symbol. Only the field named by
// kind is meaningful.
struct ExprValue {
  uint8_t kind = kExReal;
  std::string stringValue;  // at most 255 characters
  int32_t integerValue = 0;
  double realValue = 0.0;
  ExprChain chain;  // symbol table only
};

// Value of a token or a node: a number, a text or a code, by type.
struct ExprScalar {
  double realValue = 0.0;
  int32_t integerValue = 0;
  std::string stringValue;
};

// Token kinds.
constexpr uint8_t kTkReal = 0;
constexpr uint8_t kTkInteger = 1;
constexpr uint8_t kTkString = 2;
constexpr uint8_t kTkOperator = 3;
constexpr uint8_t kTkFunction = 4;
constexpr uint8_t kTkName = 5;
constexpr uint8_t kTkSign = 6;
constexpr uint8_t kTkOpen = 7;
constexpr uint8_t kTkClose = 8;
constexpr uint8_t kTkDate = 9;
constexpr uint8_t kTkComma = 10;
constexpr uint8_t kTkTime = 11;

// Operator codes; the code is also the binding level (1 loosest).
enum ExprOperator : int32_t {
  kOpOr = 1, kOpAnd, kOpEqu, kOpUnequ, kOpBigEqu, kOpBigger, kOpSmEqu, kOpSmaller,
  kOpShr, kOpShl, kOpPlus, kOpMinus, kOpMult, kOpDiv, kOpRDiv, kOpMod, kOpSqr, kOpIn
};
constexpr int32_t kFirstFunction = 101;
constexpr int32_t kLastFunction = 158;
constexpr int32_t kNameCodeBase = 1024;  // node code of a name = resolver code + 1024
constexpr int kExprTokenSlots = 256;

struct ExprToken {
  int32_t position = 0;  // 1-based index of the first character in the text
  uint8_t type = kExUndef;
  uint8_t kind = 0;
  ExprScalar value;  // literal; operator code, function number or resolver code in integerValue
};

struct ExprNode {
  int32_t tokenIndex = 0;  // 1-based
  int32_t code = 0;        // 0 literal, 1..18 operator, 101..158 function, >1024 name
  std::array<std::unique_ptr<ExprNode>, 4> child;
  int32_t argCount = 0;
  uint8_t type = kExReal;
  ExprScalar value;
};

// A compiled expression, bound to one work area and record buffer at a time.
struct NExType {
  std::unique_ptr<ExprToken[]> tokens;  // kExprTokenSlots slots, made by InitExpr
  int32_t tokenCount = 0;
  // 0 exact; 1 a trailing "*" in a right operand compares prefixes; 2 as 1 and
  // case-blind, "=" meaning "left contains right".
  int32_t compareMode = 0;
  uint8_t *recordBuffer = nullptr;
  WorkArea *workArea = nullptr;
  std::unique_ptr<ExprNode> root;
  std::string text;      // as last compiled, placeholders replaced
  void *owner = nullptr;  // window that owns placeholder dialogs; nullptr: none may open
  std::shared_ptr<ExprFlatPlan> flat;  // the condition laid out flat, made at its first test
  std::shared_ptr<ExprNumberPlan> number;  // QuickNumberValue's steps, made at its first use
};

void InitExpr(NExType &self, WorkArea *area, uint8_t *recordBuffer, int32_t compareMode,
              void *owner);
int32_t CompileExpr(NExType &self, std::string_view text);
// Expression text and the strings it makes are in code page 437, as table data; an error's
// extra that quotes them is turned into the error window's code page with this.
std::string ExprShownText(std::string_view text);

// The one way outside text (typed words, answers, stored values) enters expression text:
// a string literal whose value is exactly value, whatever quotes it holds.
std::string QuoteAsLiteral(std::string_view value);
// The strings that literal is made of: 1, or for a value with both kinds of quote one per
// run that holds only one kind; every piece after the first costs two tokens.
int LiteralPieceCount(std::string_view value);
void DoneExpr(NExType &self);
inline void SetExprRecord(NExType &self, WorkArea *area, uint8_t *recordBuffer) {
  self.workArea = area;
  self.recordBuffer = recordBuffer;
}
uint8_t ExprResultKind(const NExType &self);
// 0 no single name, 1 table field, 2 symbol, 3 pseudo field, 4 system variable.
int32_t ExprOperandKind(const NExType &self);
int32_t ExprOperandCode(const NExType &self);

// The two compile steps; CompileExpr runs both on self.text.
int32_t ScanExprText(NExType &self);
int32_t ParseExprTokens(NExType &self);

// Evaluation.
int32_t EvaluateRoot(NExType &self);
// Copies the root's kind and value into value (the caller owns it).
int32_t EvaluateExpr(NExType &self, ExprValue &value);
int32_t EvaluateExprText(NExType &self, std::string &text, size_t maxLength);
// After EvaluateRoot: the root's value as EvaluateExprText gives it.
void ExprRootText(const NExType &self, std::string &text, size_t maxLength);
// The value of a number expression made of number literals, plain number symbols and + - *,
// as EvaluateRoot gives it, without walking the tree (nothing is stored or pushed); kind is
// the root's type. False where only EvaluateRoot can answer: any other node, a formula, an
// arithmetic failure.
bool QuickNumberValue(NExType &self, uint8_t &kind, int32_t &integer, double &real);
// True when DoneExpr would find nothing to free.
inline bool ExprIsEmpty(const NExType &self) {
  return !self.tokens && self.tokenCount == 0 && !self.root && !self.flat && !self.number && self.text.empty();
}
// 0 when the condition holds, 1 when its value is 0, 0.0 or empty, else an error id.
int32_t TestExprCondition(NExType &self);
// The same test on the flat form of the condition: 0 or 1 as above, -1 where only the tree
// walk can answer (it never pushes an error). Made on first use, forgotten on compiling.
int32_t TestFlatCondition(NExType &self);
// Forgets the flat forms made from the tree (the condition's and QuickNumberValue's).
void ForgetFlatCondition(NExType &self);

// Error names of this module (NPSCAN.ERR); called at start check 4.
bool LoadScannerErrors();

// Function table (numbers 101..158).
struct ExprFunctionInfo {
  const char *name;
  int32_t argCount;                // 0: one to four, decided by the argument types
  std::array<uint8_t, 4> argTypes;  // kExUndef: no such argument
  uint8_t resultType;
};
const ExprFunctionInfo &ExprFunction(int32_t number);
// Node name of an operator code 1..18 ("OR" .. "IN").
std::string_view ExprOperatorName(int32_t code);

// System variables 1..26.
struct SystemVariableInfo {
  const char *name;
  uint8_t type;
};
const SystemVariableInfo &SystemVariable(int32_t number);
int32_t SystemVariableCode(std::string_view name, WorkArea *area, uint8_t *recordBuffer,
                           uint8_t &type, int32_t &code);
int32_t SystemVariableValue(int32_t number, ExprValue &value);

// --- Hooks (set at start-up; the defaults resolve only system variables) ---

// Resolves a name to a resolver code: 1..26 system variable, 8000h + slot a
// symbol, 10000h + area * 256 + field a table field. After it returns the
// scanner reads ArraySyntaxStatus.
using ResolveNameFn = int32_t (*)(std::string_view name, WorkArea *area, uint8_t *recordBuffer,
                                  uint8_t &type, int32_t &code);
extern ResolveNameFn ResolveNameHook;

// Fills value (its kind preset to the name's type) for a resolver code.
using FetchNameValueFn = int32_t (*)(int32_t code, WorkArea *area, uint8_t *recordBuffer,
                                     ExprValue &value);
extern FetchNameValueFn FetchNameValueHook;

// Record placeholder "?NAME": text is "NAME=??????" and comes back as the
// replacement ("NAME=000042").
using RecordPlaceholderFn = int32_t (*)(WorkArea *area, std::string &text, void *owner);
extern RecordPlaceholderFn RecordPlaceholderHook;

// Query by example for the "?" placeholder: condition receives the condition text, which
// the scanner puts in place of the "?" in parentheses.
using QbeFn = int32_t (*)(WorkArea *area, std::string &condition, void *owner);
extern QbeFn QbeHook;


// Array-syntax status of the last symbol lookup (0 plain name, 1 array element
// "NAME[i]", 2 and above malformed). The symbol lookup sets it; the scanner
// reads it after ResolveNameHook.
extern int32_t ArraySyntaxStatus;

// Field information for FLDPOS, FLDLEN, FIELD, FLDINF, SYMBOL.
using FieldByNameFn = int32_t (*)(WorkArea *area, std::string_view name);
using FieldTextFn = std::string (*)(WorkArea *area, int32_t number);
extern FieldByNameFn FieldOffsetHook;
extern FieldByNameFn FieldLengthHook;
extern FieldTextFn FieldNameHook;
extern FieldTextFn FieldInfoHook;

// Full-text test behind FULLTEXT: 0, 1 or 2.
using FullTextFn = uint8_t (*)(std::string_view words, WorkArea *area, uint8_t *recordBuffer,
                               int32_t mode, int32_t caseFlag);
extern FullTextFn FullTextHook;

// Symbol services for SYMBOL and ARRAYI/ARRAYR/ARRAYS and SYMBOLSTATUS.
using SymbolVisibleFn = bool (*)(std::string_view name, WorkArea *area);
extern SymbolVisibleFn SymbolVisibleHook;
// Copies element index of the array symbol with that resolver code into value.
using ReadArrayElementFn = int32_t (*)(int32_t code, int32_t index, ExprValue &value);
extern ReadArrayElementFn ReadArrayElementHook;

// Values that only the programs know (screen size and resolution, program
// file, output format, symbol-table usage): returns true when it set value.
using SystemVariableFn = bool (*)(int32_t number, ExprValue &value);
extern SystemVariableFn SystemVariableHook;
