// Evaluation of compiled expressions, the built-in functions and the system variables.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <malloc.h>
#include <random>
#include <unistd.h>

#include <memory>
#include <vector>

#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"
#include "platform/os/osfile.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// The position in this table is the variable's number: entry 0 is number 1, so DATE is 1 and
// RANDOM is 16. The switch in SystemVariableValue uses the same numbers, and the count 26 is
// repeated in the lookups below, so a new entry in the middle would shift every number after it.
const SystemVariableInfo kSystemVariables[26] = {
    {"DATE", kExString},        {"TIME", kExString},         {"T", kExInteger},
    {"F", kExInteger},          {"TOTALFREE", kExInteger},   {"ALLOCATED", kExInteger},
    {"HEAPSTAT", kExInteger},   {"RELEASE", kExString},      {"LANGUAGE", kExString},
    {"SYMBOLSTATUS", kExInteger}, {"USERPATH", kExString},   {"IDEOUTPUT", kExInteger},
    {"APPPATH", kExString},     {"PROGRAMNAME", kExString},  {"DOCPATH", kExString},
    {"RANDOM", kExReal},        {"CURRDIR", kExString},      {"SCREENWIDTH", kExInteger},
    {"SCREENHEIGHT", kExInteger}, {"ALBUMMAXIMG", kExInteger}, {"REQOK", kExInteger},
    {"REQYES", kExInteger},     {"REQNO", kExInteger},       {"REQCANCEL", kExInteger},
    {"REQOPTION", kExInteger},  {"SCREENRES", kExInteger},
};
// Returned for numbers outside 1..26, so that SystemVariable can hand out a reference in that case
// too.
const SystemVariableInfo kNoVariable = {"", kExUndef};

constexpr int32_t kIntMax = 2147483647;

std::string Num(int64_t n) { return std::to_string(n); }

std::string OemToAnsiCopy(std::string_view s) { return TranslatedCopy(s, 1); }
std::string AnsiToOemCopy(std::string_view s) { return TranslatedCopy(s, 0); }

// Text results of nodes are held to kExStringMax characters; longer text is cut without an error.
void CutString(std::string &s) {
  if (s.size() > kExStringMax) s.resize(kExStringMax);
}

// Saturates instead of failing: a memory figure of 8589934592 bytes is shown as 2147483647.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Free-form text of a REAL.
std::string RealFree(double x) { return RealStr(x, -1, -1); }

// The type decides which member is read; the other members of the scalar may hold leftovers and
// must not be used.
std::string ValueText(const ExprScalar &v, uint8_t type) {
  if (type == kExString) return v.stringValue;
  if (type == kExInteger) return Num(v.integerValue);
  return RealFree(v.realValue);
}

// Letters of the types for FUNCINFO.
char TypeLetter(uint8_t t) {
  // Indexed directly by the type code; codes 3, 4 and anything above 6 give '?'.
  static constexpr char kLetters[] = "RCI??NC";
  return t <= 6 ? kLetters[t] : '?';
}

// Takes the short number 1..58, not the code 101..158 that nodes carry: 1 describes function 101.
// A number out of range yields a text, not an error.
std::string FunctionSignature(int32_t n) {
  if (n < 1 || n > 58) return "invalid function number";
  const ExprFunctionInfo &f = ExprFunction(100 + n);
  std::string s = std::string(f.name) + "(";
  for (int j = 0; j < 4 && f.argTypes[j] != kExUndef; ++j) {
    if (j > 0) s += ",";
    // An argCount of 0 in the function's entry marks a varying number of arguments; all but the
    // first are then shown in brackets. The comma stands before the bracket, as in "(N,[I])".
    bool optional = j > 0 && f.argCount == 0;
    if (optional) s += "[";
    s += TypeLetter(f.argTypes[j]);
    if (optional) s += "]";
  }
  return s + ") = " + TypeLetter(f.resultType);
}

// Inserts thousands separators for XSTR.
void ThousandsSeparators(std::string &s, double x) {
  // The size is judged by the number, the places are found in its text. At most two commas are
  // set: 1234567.5 becomes 1,234,567.5, while 1234567890 becomes 1234,567,890.
  double ax = std::fabs(x);
  if (ax < 1000.0) return;
  size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  // Keeps end - 3 from wrapping around when the text has fewer than three characters before the
  // point.
  if (end < 3) return;
  size_t first = end - 3;
  if (ax >= 1000000.0 && first >= 3) {
    size_t second = first - 3;
    // The right-hand comma goes in first, so the index of the left-hand one is still valid. In
    // "1234567.5" end is 7, first is 4 and second is 1.
    s.insert(first, 1, ',');
    // No comma directly after padding blanks or a minus sign.
    if (second > 0 && s[second - 1] != ' ' && s[second - 1] != '-') s.insert(second, 1, ',');
    return;
  }
  if (first > 0 && s[first - 1] != ' ' && s[first - 1] != '-') s.insert(first, 1, ',');
}

std::string Unpad(std::string_view s) {
  // Zero bytes count as padding like blanks, but only at the two ends; those inside the text stay.
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// GRAW reads only inside the record of the bound area.
int32_t RecordLength(const NExType &e) {
  // Without a bound area the length is 0, which FnGRAW reports as error 12082701.
  return e.workArea != nullptr ? e.workArea->recordLength : 0;
}

std::mt19937_64 &RandomEngine() {
  // Created and seeded at the first use, then shared by all later draws, so that successive values
  // continue one sequence.
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// Walks the tree and leaves each result in the value of the node itself, so a parent reads its
// operands from its children. Methods return 0 or an error code; after an error the value of the
// node is not to be used. Operator and Function expect their operands to be evaluated already,
// which Node takes care of.
struct Evaluator {
  NExType &e;

  // For number nodes only: integers are widened, anything else is read from realValue.
  static double Real(const ExprNode &n) {
    return n.type == kExInteger ? static_cast<double>(n.value.integerValue) : n.value.realValue;
  }

  // Failures of the arithmetic itself. error ids: 12082900, 12083000, 12083100, 12083200
  static int32_t ArithFail(int32_t id, const ExprNode &n) {
    return PushErr(id, 0, "p^.wp=" + Num(n.argCount));
  }

  static int32_t SetReal(ExprNode &n, double x) {
    // Keeps the rule that a REAL node never receives NaN or infinity from here; each has its own
    // error, and the old value stays in the node.
    if (std::isnan(x)) return ArithFail(12083100, n);
    if (std::isinf(x)) return ArithFail(12083000, n);
    n.value.realValue = x;
    return 0;
  }

  static int32_t SetInt64(ExprNode &n, int64_t v) {
    // Callers compute in 64 bits, so 2147483647 + 1 arrives here as 2147483648 and is reported
    // instead of wrapping around.
    if (v < INT32_MIN || v > INT32_MAX) return ArithFail(12083200, n);
    n.value.integerValue = static_cast<int32_t>(v);
    return 0;
  }

  static void SetString(ExprNode &n, std::string s) {
    CutString(s);
    n.value.stringValue = std::move(s);
  }

  // Puts a number into the node as its type asks.
  static int32_t SetNumber(ExprNode &n, double x) {
    if (n.type == kExInteger) {
      // The test is written as a negated range so that NaN fails it too. It must come before the
      // cast, which is undefined for values out of range. The cast drops the fraction: 2.9 gives 2
      // and -2.9 gives -2.
      if (!(x >= -2147483648.0 && x <= 2147483647.0)) return ArithFail(12083200, n);
      n.value.integerValue = static_cast<int32_t>(x);
      return 0;
    }
    return SetReal(n, x);
  }

  // Values fetched for names are kept from record to record (one a nesting level, since a
  // symbol's formula evaluates names of its own), so that their texts reuse their buffers.
  struct FetchSlot {
    // Takes the next slot of this thread's pool and adds one only when nesting goes deeper than
    // ever before. The pool holds pointers, so a slot still in use by an outer name keeps its
    // address when the vector grows.
    FetchSlot() {
      if (depth == pool.size()) pool.push_back(std::make_unique<ExprValue>());
      v = pool[depth++].get();
    }
    // Slots are given back in reverse order of taking, which holds as long as a FetchSlot lives as
    // a local variable. The value itself stays in the pool with its buffer.
    ~FetchSlot() { --depth; }
    ExprValue *v;
    static inline thread_local std::vector<std::unique_ptr<ExprValue>> pool;
    static inline thread_local size_t depth = 0;
  };

  // Tries two shortcuts before the general fetch: plain number symbols, then fields read directly
  // from the record. Both apply only while FetchNameValueHook is the standard function, because a
  // replaced hook must see every name.
  int32_t Name(ExprNode &n) {
    int32_t code = n.code - kNameCodeBase;
    // Program loops read number symbols at every step: a plain one is read as it stands, as
    // the standard fetch would copy it.
    if (FetchNameValueHook == &FetchNameValue && code >= kSymbolCodeBase && code < kFieldCodeBase &&
        (n.type == kExInteger || n.type == kExReal)) {
      const SymbolEntry *s = SymbolSlot(code - kSymbolCodeBase);
      // A symbol with a compiled formula is left to the general fetch, since its stored value may
      // not be the one the formula gives now. ExprNumberPlan::Leaf tests the same conditions and
      // has to change along with this one.
      if (s && !s->name.empty() && (!s->formula || !s->expr) &&
          (s->value.kind == kExInteger || s->value.kind == kExReal)) {
        if (n.type == kExInteger && s->value.kind == kExInteger) {
          n.value.integerValue = s->value.integerValue;
          return 0;
        }
        // Mixed types go through SetNumber: a real symbol in an integer node is range checked and
        // loses its fraction.
        return SetNumber(n, s->value.kind == kExInteger ? s->value.integerValue : s->value.realValue);
      }
    }
    // Conditions fetch fields once a record: skip the hook's copy when it is the standard one.
    if (FetchNameValueHook == &FetchNameValue && (n.type == kExString || n.type == kExInteger) &&
        FetchFieldDirect(code, e.workArea, e.recordBuffer, n.type, n.value.stringValue, n.value.integerValue))
      return 0;
    FetchSlot slot;
    ExprValue &v = *slot.v;
    // Tells the hook which type is wanted; the hook may answer with another kind, which is sorted
    // out below. The members are reset because the slot still holds the previous name's value.
    v.kind = n.type;
    v.integerValue = 0;
    v.realValue = 0.0;
    v.stringValue.clear();
    if (int32_t err = FetchNameValueHook(code, e.workArea, e.recordBuffer, v); err != 0) {
      // tokenIndex counts from 1; without tokens or an index the position is reported as 0.
      int32_t pos = e.tokens && n.tokenIndex >= 1 ? e.tokens[n.tokenIndex - 1].position : 0;
      // Adds an entry naming the code and place, but the caller still gets the hook's own error
      // code.
      PushErr(err, 12080800, "#" + Num(code) + " @ pos " + Num(pos));
      return err;
    }
    if (v.kind == kExString) {
      // Text and numbers are not converted into each other here; a mismatch in either direction is
      // error 12083200.
      if (n.type != kExString) return ArithFail(12083200, n);
      // A short text is copied (cheaper than swapping two inline buffers), a long one swapped.
      if (v.stringValue.size() <= 15) n.value.stringValue.assign(v.stringValue);
      else n.value.stringValue.swap(v.stringValue);
      // Needed after both ways above, since neither limits the length. After a swap the node's old
      // buffer lies in the slot and serves a later fetch.
      CutString(n.value.stringValue);
      return 0;
    }
    if (n.type == kExString) return ArithFail(12083200, n);
    double x = v.kind == kExInteger ? v.integerValue : v.realValue;
    if (n.type == kExInteger && v.kind == kExInteger) {
      n.value.integerValue = v.integerValue;
      return 0;
    }
    return SetNumber(n, x);
  }

  // Leaves 1 or 0 in the node. Text follows e.compareMode: modes 1 and 2 know a trailing '*' on
  // the right side, mode 2 also ignores case, and otherwise the bytes are compared exactly.
  int32_t Compare(ExprNode &n, const ExprNode &l, const ExprNode &r) {
    int c = 0;
    bool equal = false, adjusted = false;
    if (l.type == kExString) {
      const std::string &ls = l.value.stringValue, &rs = r.value.stringValue;
      if (e.compareMode == 1 || e.compareMode == 2) {
        // If either side is empty, nothing is adjusted and the exact comparison below decides.
        if (!ls.empty() && !rs.empty()) {
          std::string L = ls, Rt = rs;
          // The star turns the comparison into one of beginnings: for "ABCDE" against "AB*" the
          // left side is cut to "AB" and the two are equal. A lone "*" cuts both to nothing and so
          // matches any text that is not empty.
          if (Rt.back() == '*') {
            Rt.pop_back();
            if (L.size() > Rt.size()) L.resize(Rt.size());
            adjusted = true;
          }
          if (e.compareMode == 2) {
            L = UpperCopy(L);
            Rt = UpperCopy(Rt);
            adjusted = true;
          }
          if (adjusted) {
            c = L.compare(Rt);
            // Equality here means that the left side contains the right one: in mode 2 "Hamburg" =
            // "burg" gives 1. With a star the left side is already cut to the pattern's length, so
            // only its beginning can match.
            equal = L.find(Rt) != std::string::npos;
          }
        }
      }
      if (!adjusted) {
        c = ls.compare(rs);
        equal = c == 0;
      }
      if (adjusted && n.code != kOpEqu) equal = c == 0;
    } else if (l.type == kExInteger && r.type == kExInteger) {
      // The second half yields 1 or 0 from the bool, so c ends up as -1, 0 or 1.
      c = l.value.integerValue < r.value.integerValue ? -1 : l.value.integerValue > r.value.integerValue;
      equal = c == 0;
    } else {
      double a = Real(l), b = Real(r);
      c = a < b ? -1 : a > b ? 1 : 0;
      // Reals are compared exactly, without a tolerance: 0.1 + 0.2 = 0.3 gives 0.
      equal = a == b;
    }
    bool result = false;
    switch (n.code) {
      case kOpEqu: result = equal; break;
      // For text this goes by c and not by the containment used for equality. In mode 2 "Hamburg"
      // therefore counts as equal to "burg" and as unequal to it at the same time.
      case kOpUnequ: result = l.type == kExString ? c != 0 : !equal; break;
      case kOpBigEqu: result = c >= 0; break;
      case kOpBigger: result = c > 0; break;
      case kOpSmEqu: result = c <= 0; break;
      case kOpSmaller: result = c < 0; break;
    }
    n.value.integerValue = result ? 1 : 0;
    return 0;
  }

  // Integer nodes multiply in a loop, real nodes use pow. The checks come in a fixed order, which
  // decides the error reported when several apply.
  int32_t Power(ExprNode &n, const ExprNode &l, const ExprNode &r) {
    if (n.type == kExInteger) {
      int64_t base = l.value.integerValue, exponent = r.value.integerValue;
      // Zero to any power is 0 here, also for exponents of zero or below, and must be handled
      // before the logarithm.
      if (base == 0) {
        n.value.integerValue = 0;
        return 0;
      }
      // Estimates the size by the logarithm before any multiplying: for 2 ^ 123 it is about 85.26
      // and passes, for 2 ^ 124 about 85.95 and fails. Large negative exponents also end here
      // rather than at the next check.
      if (std::fabs(std::log(std::fabs(static_cast<double>(base))) * exponent) > 85.4)
        return PushErr(12080601, 0, "p^.wp=" + Num(n.argCount));
      if (exponent < 0) return PushErr(12080501, 0, "p^.wp=" + Num(n.argCount));
      double product = 1.0;
      // With base 1 or -1 the logarithm is 0, so any exponent passes the estimate; the parity
      // gives the result without up to two billion rounds of the loop.
      if (base == 1 || base == -1) {
        product = (base == -1 && (exponent & 1)) ? -1.0 : 1.0;
      } else {
        for (int64_t k = 0; k < exponent; ++k) {
          product *= static_cast<double>(base);
          // From here on the product can only grow in size, so the range check below already has
          // its answer. The limit lets (-2) ^ 31 = -2147483648 through, which still fits, while 2
          // ^ 31 = 2147483648 fails that check.
          if (std::fabs(product) > 2147483648.0) break;
        }
      }
      // Out of range in either direction: the product has no 32-bit value.
      if (product > 2147483647.0 || product < -2147483648.0)
        return PushErr(12080701, 0, "p^.wp=" + Num(n.argCount));
      n.value.integerValue = static_cast<int32_t>(product);
      return 0;
    }
    double base = Real(l), exponent = Real(r);
    if (base == 0.0) return SetReal(n, 0.0);
    double lnBase = std::log(std::fabs(base));
    // Same limit as for integers, but reported as 12080701 instead of 12080601.
    if (std::fabs(lnBase * exponent) > 85.4) return PushErr(12080701, 0, "p^.wp=" + Num(n.argCount));
    // pow rather than exp(exponent * ln) so that whole powers come out exact (2.0 ^ 3.0 = 8).
    double magnitude = std::pow(std::fabs(base), exponent);
    if (base < 0.0) {
      // A negative base has a real power only for a whole exponent; its sign
      // follows the exponent's parity.
      if (exponent != std::trunc(exponent)) return ArithFail(12083100, n);
      // The exponent is taken without its sign because fmod keeps the sign of its first operand.
      // For (-2.0) ^ 3.0 the remainder is 1, so 8 becomes -8.
      if (std::fmod(std::fabs(exponent), 2.0) == 1.0) magnitude = -magnitude;
    }
    if (n.type == kExInteger) return SetNumber(n, magnitude);
    return SetReal(n, magnitude);
  }

  // Both operands must exist and be evaluated. A code the switch does not know returns 0 and
  // leaves the node's value as it was.
  int32_t Operator(ExprNode &n) {
    ExprNode &l = *n.child[0], &r = *n.child[1];
    switch (n.code) {
      case kOpOr:
      case kOpAnd: {
        // Combines the bits first and then tests for a positive result, so the operands are
        // expected to be 0 or 1. With other values 1 AND 2 gives 0, because the two share no bit.
        int32_t v = n.code == kOpOr ? (l.value.integerValue | r.value.integerValue)
                                    : (l.value.integerValue & r.value.integerValue);
        n.value.integerValue = v > 0 ? 1 : 0;
        return 0;
      }
      case kOpShr:
      case kOpShl: {
        // Shifts work on the unsigned pattern, so zeros come in from the left: -1 shifted right by
        // 28 gives 15. Only the low five bits of the count are used, so 33 shifts by 1.
        uint32_t a = static_cast<uint32_t>(l.value.integerValue);
        uint32_t k = static_cast<uint32_t>(r.value.integerValue) & 31u;
        n.value.integerValue = static_cast<int32_t>(n.code == kOpShr ? a >> k : a << k);
        return 0;
      }
      case kOpEqu: case kOpUnequ: case kOpBigEqu: case kOpBigger: case kOpSmEqu: case kOpSmaller:
        return Compare(n, l, r);
      case kOpPlus:
        if (n.type == kExString) {
          // Joined in the node's own buffer, which is kept from record to record.
          std::string &out = n.value.stringValue;
          out.assign(l.value.stringValue);
          // Appends no more than the room left up to kExStringMax; if the left text fills it
          // already, nothing is added.
          out.append(r.value.stringValue, 0, kExStringMax - std::min(out.size(), kExStringMax));
          CutString(out);
          return 0;
        }
        if (n.type == kExInteger)
          return SetInt64(n, int64_t{l.value.integerValue} + r.value.integerValue);
        return SetReal(n, Real(l) + Real(r));
      case kOpMinus:
        if (n.type == kExInteger)
          return SetInt64(n, int64_t{l.value.integerValue} - r.value.integerValue);
        return SetReal(n, Real(l) - Real(r));
      case kOpMult:
        if (n.type == kExInteger)
          return SetInt64(n, int64_t{l.value.integerValue} * r.value.integerValue);
        return SetReal(n, Real(l) * Real(r));
      case kOpDiv:
        if (r.value.integerValue == 0) return PushErr(12080201, 0, "p^.wp=" + Num(n.argCount));
        // Rounds toward zero: -7 by 2 gives -3. The 64-bit quotient turns -2147483648 by -1 into a
        // reported overflow instead of a trap.
        return SetInt64(n, int64_t{l.value.integerValue} / r.value.integerValue);
      case kOpMod:
        if (r.value.integerValue == 0) return PushErr(12080301, 0, "p^.wp=" + Num(n.argCount));
        // The remainder takes the sign of the left operand: -7 and 2 give -1.
        return SetInt64(n, int64_t{l.value.integerValue} % r.value.integerValue);
      case kOpRDiv:
        // Tests the widened value, so an integer 0 is caught like 0.0.
        if (Real(r) == 0.0) return PushErr(12080401, 0, "p^.wp=" + Num(n.argCount));
        return SetReal(n, Real(l) / Real(r));
      case kOpSqr:
        return Power(n, l, r);
      case kOpIn: {
        const std::string &a = l.value.stringValue, &b = r.value.stringValue;
        // True if the left text occurs anywhere in the right one, regardless of case: "bc" in
        // "ABCD" gives 1. An empty text on either side gives 0, although find would report an
        // empty text as found.
        n.value.integerValue =
            !a.empty() && !b.empty() &&
            UpperCopy(b).find(UpperCopy(a)) != std::string::npos;
        return 0;
      }
    }
    return 0;
  }

  // STR and XSTR.
  int32_t NumberText(ExprNode &n, bool separators) {
    const ExprNode &x = *n.child[0];
    std::string s;
    // One argument means free form, a second gives the width and a third the decimals.
    if (n.argCount == 1) {
      s = x.type == kExInteger ? Num(x.value.integerValue) : RealFree(x.value.realValue);
    } else {
      int32_t w = n.child[1]->value.integerValue;
      int32_t d = n.argCount == 3 ? n.child[2]->value.integerValue : -1;
      if (n.argCount == 2 && w > 40) return PushErr(12081201, 0, Num(w));
      // The decimals are checked even for an integer number, whose text then ignores them. A width
      // above 40 is an error, a negative one counts as 0.
      if (n.argCount == 3 && (d < 1 || d > 12 || w > 40))
        return PushErr(12081301, 0, Num(w) + "/" + Num(d));
      int width = std::max(w, 0);
      if (x.type == kExInteger) s = IntStr(x.value.integerValue, width);
      else if (n.argCount == 2) s = RealStr(x.value.realValue, width, -1);
      else s = RealStr(x.value.realValue, width, d);
    }
    // Done after the text has its width, so XSTR can return up to two characters more than the
    // width asked for.
    if (separators) ThousandsSeparators(s, Real(x));
    SetString(n, std::move(s));
    return 0;
  }

  int32_t Round(ExprNode &n) {
    double x = Real(*n.child[0]);
    // Without a second argument it rounds to a whole number; negative places have the same effect,
    // since the scaling loop does not run.
    int32_t d = n.argCount == 2 ? n.child[1]->value.integerValue : 0;
    if (x == 0.0) return SetReal(n, 0.0);
    // Halves round away from zero on both sides of zero.
    bool negative = x < 0.0;
    double a = std::fabs(x);
    int32_t k = 0;
    for (; k < d && std::isfinite(a); ++k) a *= 10.0;
    // Scaling may overflow although x itself is finite; that is reported as error 12083000.
    if (!std::isfinite(a)) return ArithFail(12083000, n);
    // Worked on the absolute value, with the sign put back at the end: 1.25 to one place becomes
    // 12.5, then 13, then 1.3, and -2.5 to no places becomes -3.
    a = std::trunc(a + 0.5);
    for (int32_t j = 0; j < k; ++j) a /= 10.0;
    return SetReal(n, negative ? -a : a);
  }

  // Only declared here: the body needs Call and its table, which are built on this struct and
  // follow below.
  int32_t Function(ExprNode &n);

  // The value of such a node was set before evaluation and is never overwritten by Node.
  static bool Literal(const ExprNode &n) { return n.code == 0 && n.argCount == 0 && !n.child[0]; }

  // True when evaluating n can neither push an error nor change anything: only then may an
  // AND that its left side already decided leave n out.
  bool Quiet(const ExprNode &n) const {
    if (Literal(n)) return true;
    // A name qualifies only under the standard hook, as nothing is known about what a replacement
    // does or reports.
    if (n.code > kNameCodeBase)
      return FetchNameValueHook == &FetchNameValue &&
             FieldFetchIsQuiet(n.code - kNameCodeBase, e.workArea, e.recordBuffer, n.type);
    // Relies on the comparison operators having consecutive codes from kOpEqu to kOpSmaller.
    // Arithmetic is left out on purpose: it can overflow or divide by zero.
    if (n.code == kOpOr || n.code == kOpAnd || (n.code >= kOpEqu && n.code <= kOpSmaller))
      return n.argCount == 2 && Quiet(*n.child[0]) && Quiet(*n.child[1]);
    if (n.code == 129) {  // FULLTEXT with constant arguments
      for (int j = 0; j < n.argCount; ++j)
        if (!n.child[j] || !Literal(*n.child[j])) return false;
      // The defaults and the range 0..255 repeat those of FnFULLTEXT; if they differed, a call
      // that reports an error could be skipped.
      const int32_t mode = n.argCount >= 2 ? n.child[1]->value.integerValue : 1;
      const int32_t caseFlag = n.argCount >= 3 ? n.child[2]->value.integerValue : 0;
      return n.argCount >= 1 && mode >= 0 && mode <= 255 && caseFlag >= 0 && caseFlag <= 255 &&
             FullTextHook == &FullTextMatch && FullTextIsQuiet(e.workArea, mode);
    }
    // Anything not listed counts as not quiet and is evaluated in full, so a new function needs no
    // entry here to work correctly.
    return false;
  }

  // Evaluates children before their parent, except for AND and IFF, which choose what to evaluate.
  // The first error ends the walk and is passed up unchanged.
  int32_t Node(ExprNode &n) {
    if (n.code == kOpAnd && n.argCount == 2) {
      if (int32_t err = Node(*n.child[0]); err != 0) return err;
      // 0 AND anything is 0, so the right side can be left out, but only if it is quiet: an error
      // in it must still reach the user. OR has no such shortcut and always evaluates both sides.
      if (n.child[0]->value.integerValue == 0 && Quiet(*n.child[1])) {
        n.value.integerValue = 0;
        return 0;
      }
      if (int32_t err = Node(*n.child[1]); err != 0) return err;
      return Operator(n);
    }
    if (n.code == 113) {  // IFF evaluates one branch only
      if (int32_t err = Node(*n.child[0]); err != 0) return err;
      const ExprNode &c = *n.child[0];
      bool yes = c.type == kExInteger ? c.value.integerValue != 0
               : c.type == kExReal    ? c.value.realValue != 0.0
                                      : !c.value.stringValue.empty();
      // Child 0 is the condition, 1 the branch for true, 2 the one for false. Because the other
      // branch is not touched, IFF can guard a division by zero.
      ExprNode &branch = *n.child[yes ? 1 : 2];
      if (int32_t err = Node(branch); err != 0) return err;
      // The node's own type decides what is taken over, so an integer branch is widened when the
      // other one made the result REAL.
      if (n.type == kExString) n.value.stringValue = branch.value.stringValue;
      else if (n.type == kExInteger) n.value.integerValue = branch.value.integerValue;
      else n.value.realValue = Real(branch);
      return 0;
    }
    for (auto &c : n.child) {
      // Children are filled from the front; the first empty place ends the list.
      if (!c) break;
      if (int32_t err = Node(*c); err != 0) return err;
    }
    if (n.code > kNameCodeBase) return Name(n);
    // Literals end here with the value they already have.
    if (n.argCount == 0) return 0;
    // Operators occupy codes 1..18, the names lie above kNameCodeBase and the rest goes to the
    // function table. The name test has to come first, since Function would ignore such a code and
    // report success.
    if (n.code >= 1 && n.code <= 18) return Operator(n);
    return Function(n);
  }
};

// One call of a built-in function: each function is one member, reached through the
// table below by its number.
struct Call : Evaluator {
  // The node of the call: its children hold the evaluated arguments, and its value receives the
  // result.
  ExprNode &n;

  const std::string &S(int j) const { return n.child[j]->value.stringValue; }
  int32_t I(int j) const { return n.child[j]->value.integerValue; }
  double Rv(int j) const { return Real(*n.child[j]); }

  // AT
  int32_t FnAT() {
    // Positions count from 1 and 0 means not found: "b" in "abc" gives 2. An empty search text
    // counts as not found.
    size_t k = S(0).empty() ? std::string::npos : S(1).find(S(0));
    n.value.integerValue = k == std::string::npos ? 0 : static_cast<int32_t>(k + 1);
    return 0;
  }

  // SUBSTR
  int32_t FnSUBSTR() {
    const std::string &s = S(0);
    // With the text alone the result is its first character, or empty for an empty text.
    if (n.argCount == 1) {
      SetString(n, s.substr(0, 1));
      return 0;
    }
    int32_t p = I(1);
    if (p < 1 || p > 255) return PushErr(12081001, 0, Num(p));
    // A position without a length gives one character. A length reaching past the end is cut by
    // assign: ("abc", 2, 5) gives "bc".
    int32_t len = 1;
    if (n.argCount == 3) {
      len = I(2);
      if (len < 1 || len > 255) return PushErr(12081101, 0, Num(len));
    }
    // Into the node's own buffer: no new string each record.
    if (static_cast<size_t>(p) <= s.size()) n.value.stringValue.assign(s, static_cast<size_t>(p - 1), static_cast<size_t>(len));
    else n.value.stringValue.clear();
    CutString(n.value.stringValue);
    return 0;
  }

  // STR
  int32_t FnSTR() {
    return NumberText(n, false);
  }

  // XSTR
  int32_t FnXSTR() {
    return NumberText(n, true);
  }

  // VAL
  int32_t FnVAL() {
    double x = 0;
    if (ParseReal(S(0), x) != 0) return PushErr(12081401, 0, ExprShownText(S(0)));
    return SetReal(n, x);
  }

  // LEN
  int32_t FnLEN() {
    n.value.integerValue = static_cast<int32_t>(S(0).size());
    return 0;
  }

  // LOCASE
  int32_t FnLOCASE() {
    n.value.stringValue.assign(S(0));
    LowcaseStr(n.value.stringValue);
    CutString(n.value.stringValue);
    return 0;
  }

  // UPCASE
  int32_t FnUPCASE() {
    n.value.stringValue.assign(S(0));
    UpcaseStr(n.value.stringValue);
    CutString(n.value.stringValue);
    return 0;
  }

  // TRIM
  int32_t FnTRIM() {
    std::string &out = n.value.stringValue;
    out.clear();
    // Removes every blank, also those between words: " a b " becomes "ab". LTRIM and RTRIM are for
    // the ends only.
    for (char c : S(0))
      if (c != ' ') out.push_back(c);
    CutString(out);
    return 0;
  }

  // CHR
  int32_t FnCHR() {
    if (I(0) < 0 || I(0) > 255) return PushErr(12081501, 0, Num(I(0)));
    SetString(n, std::string(1, static_cast<char>(I(0))));
    return 0;
  }

  // ORD
  int32_t FnORD() {
    if (S(0).size() != 1) return PushErr(12081601, 0, ExprShownText(S(0)));
    // Read as unsigned, so characters above 127 give 128..255 and not a negative number.
    n.value.integerValue = static_cast<uint8_t>(S(0)[0]);
    return 0;
  }

  // TIMEVAL
  int32_t FnTIMEVAL() {
    int32_t secs = 0;
    if (!ParseTime(S(0), secs)) return PushErr(12082501, 0, ExprShownText(S(0)));
    n.value.integerValue = secs;
    return 0;
  }

  // REPLSTR
  int32_t FnREPLSTR() {
    std::string out;
    // An empty search text would be found at the very start by find, so it is refused.
    if (S(1).empty()) return PushErr(12081701, 0, ExprShownText(S(0)));
    out = S(0);
    // Replaces the first occurrence only: "aXbX" with "X" and "-" gives "a-bX". If nothing is
    // found, the text is returned as it is.
    if (size_t k = out.find(S(1)); k != std::string::npos) out.replace(k, S(1).size(), S(2));
    SetString(n, std::move(out));
    return 0;
  }

  // ROUND
  int32_t FnROUND() {
    return Round(n);
  }

  // DELETE
  int32_t FnDELETE() {
    std::string out = S(0);
    int32_t p = I(1), len = I(2);
    // A start outside the text or a length below 1 leaves the text unchanged; a length past the
    // end deletes up to the end.
    if (p >= 1 && static_cast<size_t>(p) <= out.size() && len > 0) out.erase(p - 1, len);
    SetString(n, std::move(out));
    return 0;
  }

  // SIN
  int32_t FnSIN() {
    // The argument is in degrees: 90 becomes pi/2 and gives 1. Angles of 2^63 radians or more give
    // 0.
    double angle = Rv(0) / 360.0 * 2.0 * M_PI;
    return SetReal(n, std::fabs(angle) >= 9223372036854775808.0 ? 0.0 : std::sin(angle));
  }

  // TRUNC
  int32_t FnTRUNC() {
    double x = std::trunc(Rv(0));
    // Too large has its own error; the negated test below catches values too small.
    if (x > 2147483647.0) return PushErr(12081801, 0, RealFree(Rv(0)));
    if (!(x >= -2147483648.0)) return ArithFail(12083200, n);
    n.value.integerValue = static_cast<int32_t>(x);
    return 0;
  }

  // LPOS, POS
  int32_t FnPOSITION() {
    // error ids: 12081901, 12082001
    if (S(0).size() != 1) return PushErr(n.code == 118 ? 12081901 : 12082001, 0, ExprShownText(S(0)));
    // Code 118 searches from the right, 119 from the left, yet both count from the left: "b" in
    // "abcb" gives 4 and 2.
    size_t k = n.code == 118 ? S(1).rfind(S(0)[0]) : S(1).find(S(0)[0]);
    n.value.integerValue = k == std::string::npos ? 0 : static_cast<int32_t>(k + 1);
    return 0;
  }

  // ABS
  int32_t FnABS() {
    // Taken in 64 bits, since the absolute value of -2147483648 does not fit into 32; SetInt64
    // then reports it.
    if (n.type == kExInteger) return SetInt64(n, std::abs(int64_t{I(0)}));
    return SetReal(n, std::fabs(Rv(0)));
  }

  // LTRIM
  int32_t FnLTRIM() {
    size_t k = S(0).find_first_not_of(' ');
    // Not found means empty or all blanks, and the result is empty.
    if (k == std::string::npos) n.value.stringValue.clear();
    else n.value.stringValue.assign(S(0), k, std::string::npos);
    CutString(n.value.stringValue);
    return 0;
  }

  // RTRIM
  int32_t FnRTRIM() {
    size_t k = S(0).find_last_not_of(' ');
    if (k == std::string::npos) n.value.stringValue.clear();
    else n.value.stringValue.assign(S(0), 0, k + 1);
    CutString(n.value.stringValue);
    return 0;
  }

  // ISNUM
  int32_t FnISNUM() {
    n.value.integerValue = IsNumberStr(S(0)) ? 1 : 0;
    return 0;
  }

  // SPACE
  int32_t FnSPACE() {
    if (I(0) < 0 || I(0) > 255) return PushErr(12082101, 0, Num(I(0)));
    SetString(n, std::string(I(0), ' '));
    return 0;
  }

  // NOT
  int32_t FnNOT() {
    n.value.integerValue = I(0) == 0 ? 1 : 0;
    return 0;
  }

  // REAL
  int32_t FnREAL() {
    return SetReal(n, Rv(0));
  }

  // DELINS
  int32_t FnDELINS() {
    std::string out;
    // An empty source stays empty, even if there is text to insert.
    if (S(0).empty()) {
      SetString(n, std::string());
      return 0;
    }
    out = S(0);
    int32_t p = I(1), len = I(2);
    if (p >= 1 && static_cast<size_t>(p) <= out.size() && len > 0) out.erase(p - 1, len);
    // The position is fitted to the text as it is after the deletion, from 1 to one past its end.
    // For ("abcdef", 2, 3, "XY") "aef" remains, at is 1 and the result is "aXYef".
    size_t at = static_cast<size_t>(std::clamp<int64_t>(p, 1, int64_t(out.size()) + 1) - 1);
    out.insert(at, S(3));
    SetString(n, std::move(out));
    return 0;
  }

  // INSERT
  int32_t FnINSERT() {
    std::string out = S(0);
    int32_t p = I(1);
    // Unlike DELINS, a position more than one past the end inserts nothing. A position below 1
    // inserts at the front, and an empty source stays empty.
    if (!out.empty() && int64_t{p} <= int64_t(out.size()) + 1)
      out.insert(static_cast<size_t>(std::max(p, 1) - 1), S(2));
    SetString(n, std::move(out));
    return 0;
  }

  // FULLTEXT
  int32_t FnFULLTEXT() {
    int32_t mode = n.argCount >= 2 ? I(1) : 1;
    int32_t caseFlag = n.argCount >= 3 ? I(2) : 0;
    // Quiet tests the same limits to decide whether a call may be skipped, so both must change
    // together.
    if (mode < 0 || mode > 255 || caseFlag < 0 || caseFlag > 255) return ArithFail(12083200, n);
    n.value.integerValue = FullTextHook(S(0), e.workArea, e.recordBuffer, mode, caseFlag);
    return 0;
  }

  // GETM
  int32_t FnGETM() {
    SetString(n, AnsiToOemCopy(MsgText(I(0))));
    return 0;
  }

  // GETMANSI
  int32_t FnGETMANSI() {
    SetString(n, MsgText(I(0)));
    return 0;
  }

  // HEX
  int32_t FnHEX() {
    SetString(n, HexStr(I(0)));
    return 0;
  }

  // DECIM
  int32_t FnDECIM() {
    int32_t v = 0;
    if (!ParseHex(S(0), v)) return PushErr(12083301, 0, ExprShownText(S(0)));
    n.value.integerValue = v;
    return 0;
  }

  // DATVAL
  int32_t FnDATVAL() {
    n.value.integerValue = DateValue(S(0));
    return 0;
  }

  // DATSTR
  int32_t FnDATSTR() {
    std::string out;
    if (I(0) < 1) return PushErr(12082301, 0, Num(I(0)));
    DateText(I(0), out);
    SetString(n, std::move(out));
    return 0;
  }

  // FLDPOS
  int32_t FnFLDPOS() {
    n.value.integerValue = FieldOffsetHook(e.workArea, S(0));
    return 0;
  }

  // FLDLEN
  int32_t FnFLDLEN() {
    n.value.integerValue = FieldLengthHook(e.workArea, S(0));
    return 0;
  }

  // GRAW
  int32_t FnGRAW() {
    int32_t p = I(0), len = I(1);
    if (p <= 0 || len <= 0) return PushErr(12082401, 0, Num(p) + "," + Num(len));
    int64_t size = RecordLength(e);
    if (e.recordBuffer == nullptr || size <= 0) return PushErr(12082701);
    // Turns the position into an offset from 0 and limits the length to 255, then to the rest of
    // the record. With a record of 100 bytes, position 95 and length 20, from is 94 and six bytes
    // are read.
    int64_t from = p - 1, count = std::min<int64_t>(len, 255);
    // A start behind the record gives an empty text, not an error.
    if (from >= size) count = 0;
    else count = std::min(count, size - from);
    SetString(n, Unpad(std::string_view(reinterpret_cast<const char *>(e.recordBuffer) + from,
                                        static_cast<size_t>(std::max<int64_t>(count, 0)))));
    return 0;
  }

  // SIM
  int32_t FnSIM() {
    n.value.integerValue = StrSimilarity(S(0), S(1));
    return 0;
  }

  // TIMESTR
  int32_t FnTIMESTR() {
    std::string out;
    if (!TimeText(I(0), out)) return PushErr(12082601, 0, Num(I(0)));
    SetString(n, std::move(out));
    return 0;
  }

  // FUNCINFO
  int32_t FnFUNCINFO() {
    SetString(n, FunctionSignature(I(0)));
    return 0;
  }

  // MONTH, DOY, DYEAR, DDAY
  int32_t FnDATEPART() {
    int32_t d = 0, m = 0, y = 0;
    // Day numbers start at 1. For anything lower the split below still runs, but its parts are not
    // used: month and day of the month become 0, year and day of the year -1.
    bool valid = I(0) >= 1;
    SplitDayNumber(I(0), d, m, y);
    if (n.code == 142) n.value.integerValue = valid ? m : 0;
    else if (n.code == 155) n.value.integerValue = valid ? y : -1;
    else if (n.code == 156) n.value.integerValue = valid ? d : 0;
    else n.value.integerValue = valid ? I(0) - DayNumber(1, 1, y) + 1 : -1;
    return 0;
  }

  // INT
  int32_t FnINT() {
    return SetReal(n, std::trunc(Rv(0)));
  }

  // ARRAYI, ARRAYR, ARRAYS
  int32_t FnARRAY() {
    ExprValue v;
    // Tells the hook which type is wanted. The result is then taken by the node's type, without
    // another look at v.kind.
    v.kind = n.type;
    if (int32_t err = ReadArrayElementHook(I(0), I(1), v); err != 0) {
      PushErr(err, 12082800, Num(I(0)) + "[" + Num(I(1)) + "]");
      return err;
    }
    if (n.type == kExString) SetString(n, std::move(v.stringValue));
    else if (n.type == kExInteger) n.value.integerValue = v.integerValue;
    else return SetReal(n, v.realValue);
    return 0;
  }

  // DOW
  int32_t FnDOW() {
    // Day number 1 gives 6 and day number 2 gives 0. The sum is taken in 64 bits so that it cannot
    // overflow.
    n.value.integerValue = static_cast<int32_t>((int64_t{I(0)} + 5) % 7);
    return 0;
  }

  // FIELD
  int32_t FnFIELD() {
    SetString(n, FieldNameHook(e.workArea, I(0)));
    return 0;
  }

  // FLDINF
  int32_t FnFLDINF() {
    SetString(n, FieldInfoHook(e.workArea, I(0)));
    return 0;
  }

  // SYMBOL
  int32_t FnSYMBOL() {
    // A visible symbol wins with 1; otherwise the field lookup by that name decides, so a field of
    // length 1 gives the same answer as a symbol.
    n.value.integerValue =
        SymbolVisibleHook(S(0), e.workArea) ? 1 : FieldLengthHook(e.workArea, S(0));
    return 0;
  }

  // ASCII
  int32_t FnASCII() {
    SetString(n, AnsiToOemCopy(S(0)));
    return 0;
  }

  // ANSI
  int32_t FnANSI() {
    SetString(n, OemToAnsiCopy(S(0)));
    return 0;
  }

  // LOG
  int32_t FnLOG() {
    int32_t base = I(0);
    double x = Rv(1);
    // The base is the first argument and must be 2 or 10: base 2 with 8 gives 3. Zero and negative
    // numbers are refused before the logarithm, each with its own error.
    if (base != 2 && base != 10) return PushErr(12083400, 0, "Basis = " + Num(base));
    if (x == 0.0) return ArithFail(12082900, n);
    if (x < 0.0) return ArithFail(12083100, n);
    return SetReal(n, base == 2 ? std::log2(x) : std::log10(x));
  }

  // ISDATE
  int32_t FnISDATE() {
    n.value.integerValue = IsValidDateText(S(0)) ? 1 : 0;
    return 0;
  }
};

struct FunctionRow {
  // Serves only the check at compile time below; calls find their row by position.
  int32_t code;
  int32_t (Call::*run)();
};

// Functions 101..158 by number.
constexpr FunctionRow kFunctionRows[] = {
    {101, &Call::FnAT},
    {102, &Call::FnSUBSTR},
    {103, &Call::FnSTR},
    {104, &Call::FnVAL},
    {105, &Call::FnLEN},
    {106, &Call::FnLOCASE},
    {107, &Call::FnUPCASE},
    {108, &Call::FnTRIM},
    {109, &Call::FnCHR},
    {110, &Call::FnORD},
    {111, &Call::FnTIMEVAL},
    {112, &Call::FnREPLSTR},
    {113, nullptr},  // IFF: Node evaluates one branch only
    {114, &Call::FnROUND},
    {115, &Call::FnDELETE},
    {116, &Call::FnSIN},
    {117, &Call::FnTRUNC},
    {118, &Call::FnPOSITION},
    {119, &Call::FnPOSITION},
    {120, &Call::FnABS},
    {121, &Call::FnLTRIM},
    {122, &Call::FnRTRIM},
    {123, &Call::FnISNUM},
    {124, &Call::FnSPACE},
    {125, &Call::FnNOT},
    {126, &Call::FnREAL},
    {127, &Call::FnDELINS},
    {128, &Call::FnINSERT},
    {129, &Call::FnFULLTEXT},
    {130, &Call::FnGETM},
    {131, &Call::FnHEX},
    {132, &Call::FnDECIM},
    {133, &Call::FnDATVAL},
    {134, &Call::FnDATSTR},
    {135, &Call::FnFLDPOS},
    {136, &Call::FnFLDLEN},
    {137, &Call::FnGRAW},
    {138, &Call::FnGETMANSI},
    {139, &Call::FnSIM},
    {140, &Call::FnTIMESTR},
    {141, &Call::FnFUNCINFO},
    {142, &Call::FnDATEPART},
    {143, &Call::FnDATEPART},
    {144, &Call::FnXSTR},
    {145, &Call::FnINT},
    {146, &Call::FnARRAY},
    {147, &Call::FnARRAY},
    {148, &Call::FnARRAY},
    {149, &Call::FnDOW},
    {150, &Call::FnFIELD},
    {151, &Call::FnFLDINF},
    {152, &Call::FnSYMBOL},
    {153, &Call::FnASCII},
    {154, &Call::FnANSI},
    {155, &Call::FnDATEPART},
    {156, &Call::FnDATEPART},
    {157, &Call::FnLOG},
    {158, &Call::FnISDATE},
};
constexpr int32_t kFirstFunctionRow = 101;

// Evaluator::Function uses code - 101 as the index, so a row out of place would run the wrong
// function. This lets the build stop instead.
constexpr bool RowsInNumberOrder() {
  for (size_t i = 0; i < std::size(kFunctionRows); ++i)
    if (kFunctionRows[i].code != kFirstFunctionRow + static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(RowsInNumberOrder() && std::size(kFunctionRows) == 58, "one row a function, in number order");

int32_t Evaluator::Function(ExprNode &n) {
  const int32_t i = n.code - kFirstFunctionRow;
  // A code outside the table, or a row without a member such as IFF, returns 0 and leaves the
  // node's value alone.
  if (i < 0 || i >= static_cast<int32_t>(std::size(kFunctionRows)) || !kFunctionRows[i].run) return 0;
  // Builds the Evaluator base on the same NExType, so the call sees the same work area and record
  // buffer.
  Call c{{e}, n};
  return (c.*kFunctionRows[i].run)();
}

}  // namespace

int32_t EvaluateRoot(NExType &self) {
  // Afterwards the result lies in the root node; the functions below read it from there and must
  // call this first.
  if (!self.root) return PushErr(12080101);
  Evaluator ev{self};
  return ev.Node(*self.root);
}

int32_t EvaluateExpr(NExType &self, ExprValue &value) {
  if (int32_t err = EvaluateRoot(self); err != 0) {
    // Adds an entry with the expression's text on top of the original one; the code returned is
    // still the original.
    PushErr(err, 12120100, ExprShownText(self.text));
    return err;
  }
  const ExprNode &r = *self.root;
  value.kind = r.type;
  // The text is copied only for a string result, and emptied otherwise. Both numbers are always
  // copied, but only the one named by kind has a meaning.
  value.stringValue = r.type == kExString ? r.value.stringValue : std::string();
  value.integerValue = r.value.integerValue;
  value.realValue = r.value.realValue;
  return 0;
}

int32_t EvaluateExprText(NExType &self, std::string &text, size_t maxLength) {
  if (int32_t err = EvaluateRoot(self); err != 0) {
    PushErr(err, 12110100, ExprShownText(self.text));
    return err;
  }
  // Reached only on success, so after an error the caller's text is unchanged.
  ExprRootText(self, text, maxLength);
  return 0;
}

// A number expression of literals, symbols and + - * laid out in evaluation order (children
// before their operator), each step with the types of its node.
struct ExprNumberPlan {
  // The order matters: the two leaf kinds come before the operators, and Run tests for an operator
  // with kind >= kPlus.
  enum Kind : uint8_t { kLiteral, kSymbol, kPlus, kMinus, kMult };
  struct Step {
    Kind kind = kLiteral;
    uint8_t type = kExReal;            // the node's type
    uint8_t leftType = 0, rightType = 0;  // an operator's operands
    int32_t slot = 0;                  // a symbol's slot
    int32_t integer = 0;
    double real = 0.0;
  };
  // Bounds the steps and with them the stacks in RunStack. A larger expression gets no usable plan
  // and goes the normal way.
  static constexpr int kMaxSteps = 15;
  // Compared by QuickNumberValue with the present root to notice a new tree. Never dereferenced
  // through this pointer.
  const ExprNode *root = nullptr;
  // False is remembered as well, so an unsuitable tree is examined only once.
  bool usable = false;
  int count = 0;
  Step steps[kMaxSteps];

  // Appends the steps of n's subtree in evaluation order: a + b * 2 is stored as a, b, 2, *, +. On
  // false the steps added so far remain, so they may be used only if the outermost call succeeded.
  bool Add(const ExprNode &n) {
    if (count == kMaxSteps || (n.type != kExInteger && n.type != kExReal)) return false;
    Step st;
    st.type = n.type;
    if (n.code == 0 && n.argCount == 0 && !n.child[0]) {
      st.integer = n.value.integerValue;
      st.real = n.value.realValue;
    } else if (n.code > kNameCodeBase) {
      const int32_t code = n.code - kNameCodeBase;
      // Only symbols fit a plan; fields depend on the record and are left to Evaluator::Name.
      if (n.child[0] || code < kSymbolCodeBase || code >= kFieldCodeBase) return false;
      st.kind = kSymbol;
      st.slot = code - kSymbolCodeBase;
    } else {
      if ((n.code != kOpPlus && n.code != kOpMinus && n.code != kOpMult) || n.argCount != 2 || !n.child[0] ||
          !n.child[1] || n.child[2])
        return false;
      if (!Add(*n.child[0]) || !Add(*n.child[1])) return false;
      st.kind = n.code == kOpPlus ? kPlus : n.code == kOpMinus ? kMinus : kMult;
      st.leftType = n.child[0]->type;
      st.rightType = n.child[1]->type;
      // Tested again because the children may have used up the remaining places since the check at
      // the top.
      if (count == kMaxSteps) return false;
    }
    steps[count++] = st;
    return true;
  }

  // A literal or symbol step: its value as an integer (i) and as a real (x), as
  // Evaluator::Name reads a plain number symbol.
  [[gnu::always_inline]] static bool Leaf(const Step &st, int32_t &i, double &x) {
    // Literal values were copied when the plan was made, while symbols are looked up anew in each
    // run. False is no error here: it leaves the case to the full evaluation, which reports
    // whatever is wrong.
    if (st.kind == kLiteral) {
      i = st.integer;
      x = st.real;
      return true;
    }
    const SymbolEntry *s = SymbolSlot(st.slot);
    if (!s || s->name.empty() || (s->formula && s->expr)) return false;
    if (s->value.kind == kExInteger) {
      i = s->value.integerValue;
      x = s->value.integerValue;
      return true;
    }
    if (s->value.kind != kExReal) return false;
    const double v = s->value.realValue;
    if (st.type == kExInteger) {
      // The same range and truncation as Evaluator::SetNumber, so both ways give the same integer.
      if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
      i = static_cast<int32_t>(v);
    } else if (!std::isfinite(v)) {
      return false;
    }
    x = v;
    return true;
  }

  // An operator step on its two operands (a and b), as Evaluator::Operator adds, subtracts
  // and multiplies; the result goes into ai or ax.
  [[gnu::always_inline]] static bool Apply(const Step &st, int32_t &ai, double &ax, int32_t bi, double bx) {
    if (st.type == kExInteger) {
      const int64_t a = ai, b = bi;
      const int64_t v = st.kind == kPlus ? a + b : st.kind == kMinus ? a - b : a * b;
      // An overflow is not reported here; the full evaluation repeats the step and pushes the
      // error.
      if (v < INT32_MIN || v > INT32_MAX) return false;
      ai = static_cast<int32_t>(v);
      return true;
    }
    // Each operand is read from the member its own type fills: an integer result is left in ai
    // only, so ax would be stale for it.
    const double a = st.leftType == kExInteger ? static_cast<double>(ai) : ax;
    const double b = st.rightType == kExInteger ? static_cast<double>(bi) : bx;
    const double v = st.kind == kPlus ? a + b : st.kind == kMinus ? a - b : a * b;
    if (!std::isfinite(v)) return false;
    ax = v;
    return true;
  }

  // As Evaluator::Node computes the tree: false at anything it would do otherwise. A
  // single name or literal and one operator on two of them, the shapes of program loops,
  // go without the stack.
  [[gnu::always_inline]] bool Run(int32_t &i, double &x) const {
    if (count == 1) return Leaf(steps[0], i, x);
    // Three steps ending in an operator can only be two leaves and that operator, since operands
    // are stored first.
    if (count == 3 && steps[2].kind >= kPlus) {
      int32_t ai = 0, bi = 0;
      double ax = 0.0, bx = 0.0;
      if (!Leaf(steps[0], ai, ax) || !Leaf(steps[1], bi, bx) || !Apply(steps[2], ai, ax, bi, bx)) return false;
      i = ai;
      x = ax;
      return true;
    }
    return RunStack(i, x);
  }

  [[gnu::noinline]] bool RunStack(int32_t &i, double &x) const {
    // Two stacks in parallel, one for integers and one for reals; the types in the steps tell
    // which entry counts. For 2 + 3 * 4 three values are pushed, * leaves 12 in place 1, and +
    // leaves 14 in place 0.
    int32_t si[kMaxSteps];
    double sx[kMaxSteps];
    int top = -1;
    for (int k = 0; k < count; ++k) {
      const Step &st = steps[k];
      if (st.kind == kLiteral || st.kind == kSymbol) {
        ++top;
        if (!Leaf(st, si[top], sx[top])) return false;
      } else {
        // The operator's left operand becomes the new top and takes the result; the right one lies
        // just above it.
        --top;
        if (!Apply(st, si[top], sx[top], si[top + 1], sx[top + 1])) return false;
      }
    }
    i = si[0];
    x = sx[0];
    return true;
  }
};

namespace {
// The plan for the expression's present tree, made at its first use (kept out of line, so
// that the use itself stays small).
[[gnu::noinline]] const ExprNumberPlan &MakeNumberPlan(NExType &self) {
  if (!self.number) self.number = std::make_shared<ExprNumberPlan>();
  ExprNumberPlan &p = *self.number;
  // Only the address of the root is kept, so code that changes a tree in place must also drop its
  // plan.
  p.root = self.root.get();
  // The plan object is reused for a new tree, and Add appends at count.
  p.count = 0;
  p.usable = p.Add(*self.root);
  return p;
}
}  // namespace

// The fast way for number expressions. False means that the caller must evaluate normally; no
// error has been pushed. On true, kind tells which of integer and real holds the result.
bool QuickNumberValue(NExType &self, uint8_t &kind, int32_t &integer, double &real) {
  const ExprNode *root = self.root.get();
  // A replaced hook may supply other values than the symbol table, which the plan reads directly.
  if (!root || FetchNameValueHook != &FetchNameValue) return false;
  const ExprNumberPlan *p = self.number.get();
  if (!p || p->root != root) p = &MakeNumberPlan(self);
  kind = root->type;
  return p->usable && p->Run(integer, real);
}

void ExprRootText(const NExType &self, std::string &text, size_t maxLength) {
  // Reads what the last evaluation left in the root, so the tree must exist and have been
  // evaluated.
  if (self.root->type == kExString) text.assign(self.root->value.stringValue, 0, maxLength);
  else text = ValueText(self.root->value, self.root->type);
  if (text.size() > maxLength) text.resize(maxLength);
}

int32_t TestExprCondition(NExType &self) {
  // A negative result means that the condition has no flat form and needs the tree; 0 and above is
  // already the final answer.
  if (const int32_t flat = TestFlatCondition(self); flat >= 0) return flat;
  if (int32_t err = EvaluateRoot(self); err != 0) {
    PushErr(err, 12130100, ExprShownText(self.text));
    return err;
  }
  const ExprNode &r = *self.root;
  bool empty = r.type == kExInteger ? r.value.integerValue == 0
             : r.type == kExReal    ? r.value.realValue == 0.0
                                    : r.value.stringValue.empty();
  // 0 stands for a condition that holds, 1 for one that does not, and other values are error
  // codes. Zero and empty text count as not fulfilled.
  return empty ? 1 : 0;
}

const SystemVariableInfo &SystemVariable(int32_t number) {
  return number >= 1 && number <= 26 ? kSystemVariables[number - 1] : kNoVariable;
}

int32_t SystemVariableCode(std::string_view name, WorkArea *, uint8_t *, uint8_t &type,
                           int32_t &code) {
  // The table's names are in upper case, so raising the given name makes the lookup ignore case.
  // On failure type and code stay as they were.
  std::string upper = UpperCopy(name);
  for (int i = 0; i < 26; ++i) {
    if (upper == kSystemVariables[i].name) {
      code = i + 1;
      type = kSystemVariables[i].type;
      return 0;
    }
  }
  return PushErr(12090101, 0, ExprShownText(name));
}

int32_t SystemVariableValue(int32_t number, ExprValue &value) {
  if (number < 1 || number > 26) return PushErr(12100101, 0, Num(number));
  value.kind = kSystemVariables[number - 1].type;
  // The hook is asked first for every valid number, so a program can override any variable,
  // including those computed below.
  if (SystemVariableHook(number, value)) {
    // Sets the kind again in case the hook changed it, so that it always matches the table.
    value.kind = kSystemVariables[number - 1].type;
    return 0;
  }
  switch (number) {
    case 1: value.stringValue = TodayText(); break;
    case 2: {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
      value.stringValue = buf;
      break;
    }
    case 3: value.integerValue = 1; break;
    case 4: value.integerValue = 0; break;
    case 5: {
      int64_t pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
      // sysconf gives -1 for an unknown value, which becomes 0 here. The product is formed in 64
      // bits and then limited to the largest integer.
      value.integerValue = Clamp32(pages > 0 && size > 0 ? pages * size : 0);
      break;
    }
    case 6: value.integerValue = Clamp32(static_cast<int64_t>(mallinfo2().uordblks)); break;
    case 7: value.integerValue = 0; break;
    case 8: value.stringValue = VersionText(true); break;
    case 9: {
      static constexpr const char *kLang[] = {"GER", "ENG", "SPA", "FRE"};
      int l = Language;
      // A language number outside 0..3 gives an empty text instead of reading past the table.
      value.stringValue = l >= 0 && l <= 3 ? kLang[l] : "";
      break;
    }
    case 10: value.integerValue = SymbolTableUsage(); break;
    // Folders as expression text (code page 437), as names typed or read from tables are.
    case 11:
    case 15: value.stringValue = TextFromFileName(DocumentsDir); break;
    case 13: value.stringValue = TextFromFileName(UserDataDir); break;
    case 16: {
      // Draws from 0 inclusive to 1 exclusive.
      std::uniform_real_distribution<double> d(0.0, 1.0);
      value.realValue = d(RandomEngine());
      break;
    }
    case 17:
      value.stringValue = TextFromFileName(OsCurrentFolder());
      CutString(value.stringValue);
      break;
    case 20: value.integerValue = 60; break;
    // The five answers from here on are single bits, so a sum of them stays unambiguous: 5 can
    // only be 1 and 4.
    case 21: value.integerValue = 1; break;
    case 22: value.integerValue = 2; break;
    case 23: value.integerValue = 4; break;
    case 24: value.integerValue = 8; break;
    case 25: value.integerValue = 16; break;
    default:  // known only to the programs: empty until they set the hook
      // Numbers 12, 14, 18, 19 and 26 end here. All members are reset, since the caller may pass a
      // value that was used before.
      value.stringValue.clear();
      value.integerValue = 0;
      value.realValue = 0.0;
      break;
  }
  return 0;
}

// Turns the loader's 0 for success into true.
bool LoadScannerErrors() { return LoadErrorFile("NPSCAN") == 0; }
