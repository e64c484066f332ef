// Conditions laid out flat: the nodes of a compiled condition in one array in evaluation
// order, table fields read on the record bytes, AND and OR leaving out what cannot change
// their value. The flat form never pushes an error: where it cannot answer exactly as the
// tree walk would (a number field holding no plain number, a date field, a hook that is not
// the standard one), it gives up and the tree walk answers for that record.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/HDDEF.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/NPScan.h"

namespace {

enum class FlatKind : uint8_t { kCompare, kValue, kFullText, kAnd, kOr, kSkipIfZero, kSkipIfPositive };

// One side of a comparison, or a bare integer operand of AND/OR: a literal or a field.
struct FlatOperand {
  int32_t field = -1;  // index into the plan's field codes; -1 a literal
  uint8_t kind = kExInteger;
  std::string text;
  int32_t integer = 0;
  double real = 0.0;
};

struct FlatOp {
  FlatKind kind = FlatKind::kCompare;
  int32_t code = 0;  // operator code of a comparison
  FlatOperand l, r;  // kValue uses l alone
  int32_t jump = 0;  // skips: the op after the join
  // = or <> of a text field and a text literal: the field and literal operand of it.
  bool textEquality = false;
  uint8_t fullTextModes = 0;  // skips: mode classes of FULLTEXT calls in the skipped part
  std::string words;  // FULLTEXT
  int32_t mode = 1, caseFlag = 0;
};

// FullTextIsQuiet depends on the mode only through these three classes.
int ModeClass(int32_t mode) { return mode == 1 ? 0 : mode == 3 ? 1 : 2; }
constexpr int32_t kClassMode[3] = {1, 3, 0};

}  // namespace

struct ExprFlatPlan {
  const ExprNode *root = nullptr;
  int32_t compareMode = 0;
  bool usable = false;
  std::vector<FlatOp> ops;
  std::vector<int32_t> fieldCodes;
  bool hasFullText = false;
};

namespace {

bool IsLiteral(const ExprNode &n) { return n.code == 0 && n.argCount == 0 && !n.child[0]; }
bool IsFieldName(const ExprNode &n) {
  return n.code - kNameCodeBase >= kFieldCodeBase && n.argCount == 0 && !n.child[0];
}
bool IsCompare(int32_t code) { return code >= kOpEqu && code <= kOpSmaller; }

struct PlanBuilder {
  ExprFlatPlan &plan;

  bool Operand(const ExprNode &n, FlatOperand &o) {
    if (n.type != kExString && n.type != kExInteger && n.type != kExReal) return false;
    o.kind = n.type;
    if (IsLiteral(n)) {
      o.text = n.value.stringValue;
      o.integer = n.value.integerValue;
      o.real = n.value.realValue;
      return true;
    }
    if (!IsFieldName(n)) return false;
    const int32_t code = n.code - kNameCodeBase;
    size_t k = 0;
    while (k < plan.fieldCodes.size() && plan.fieldCodes[k] != code) ++k;
    if (k == plan.fieldCodes.size()) plan.fieldCodes.push_back(code);
    o.field = static_cast<int32_t>(k);
    return true;
  }

  // What the tree walk leaves out of an AND whose left side is 0 once the part is quiet:
  // literals, text fields and comparisons, joins and FULLTEXT calls of them. FULLTEXT is
  // quiet only for some tables; mode classes collects whose answer the skip then needs.
  static bool Quiet(const ExprNode &n, uint8_t &modes) {
    if (IsLiteral(n)) return true;
    if (n.code > kNameCodeBase) return n.type == kExString;
    if (n.code == kOpAnd || n.code == kOpOr || IsCompare(n.code))
      return n.argCount == 2 && n.child[0] && n.child[1] && Quiet(*n.child[0], modes) && Quiet(*n.child[1], modes);
    if (n.code == 129 && n.argCount >= 1 && n.child[n.argCount - 1]) {
      modes |= static_cast<uint8_t>(1u << ModeClass(n.argCount >= 2 ? n.child[1]->value.integerValue : 1));
      return true;
    }
    return false;
  }

  // Never below 0: what an OR may take as decided once its left side is above 0.
  static bool NotNegative(const ExprNode &n) {
    return n.code == kOpAnd || n.code == kOpOr || IsCompare(n.code) || n.code == 129;
  }

  bool Add(const ExprNode &n) {
    if (plan.ops.size() >= static_cast<size_t>(kExprTokenSlots)) return false;
    if (n.type != kExInteger) return false;
    if (n.code == kOpAnd || n.code == kOpOr) {
      if (n.argCount != 2 || !n.child[0] || !n.child[1]) return false;
      if (n.child[0]->type != kExInteger || n.child[1]->type != kExInteger) return false;
      if (!Add(*n.child[0])) return false;
      uint8_t modes = 0;
      const bool and_ = n.code == kOpAnd;
      const bool skip = Quiet(*n.child[1], modes) && (and_ || NotNegative(*n.child[1]));
      const size_t at = plan.ops.size();
      if (skip) {
        FlatOp s;
        s.kind = and_ ? FlatKind::kSkipIfZero : FlatKind::kSkipIfPositive;
        s.fullTextModes = modes;
        plan.ops.push_back(std::move(s));
      }
      if (!Add(*n.child[1])) return false;
      FlatOp j;
      j.kind = and_ ? FlatKind::kAnd : FlatKind::kOr;
      plan.ops.push_back(std::move(j));
      if (skip) plan.ops[at].jump = static_cast<int32_t>(plan.ops.size());
      return true;
    }
    FlatOp op;
    if (IsCompare(n.code)) {
      if (n.argCount != 2 || !n.child[0] || !n.child[1]) return false;
      const ExprNode &l = *n.child[0], &r = *n.child[1];
      const bool text = l.type == kExString;
      if (text != (r.type == kExString)) return false;
      op.kind = FlatKind::kCompare;
      op.code = n.code;
      if (!Operand(l, op.l) || !Operand(r, op.r)) return false;
      if (text && (n.code == kOpEqu || n.code == kOpUnequ) && (op.l.field < 0) != (op.r.field < 0))
        op.textEquality = true;
    } else if (n.code == 129) {
      if (n.argCount < 1 || n.argCount > 3) return false;
      for (int j = 0; j < n.argCount; ++j)
        if (!n.child[j] || !IsLiteral(*n.child[j]) || n.child[j]->type != (j == 0 ? kExString : kExInteger))
          return false;
      op.kind = FlatKind::kFullText;
      op.words = n.child[0]->value.stringValue;
      op.mode = n.argCount >= 2 ? n.child[1]->value.integerValue : 1;
      op.caseFlag = n.argCount >= 3 ? n.child[2]->value.integerValue : 0;
      // Out of range is the tree walk's error.
      if (op.mode < 0 || op.mode > 255 || op.caseFlag < 0 || op.caseFlag > 255) return false;
      plan.hasFullText = true;
    } else {
      op.kind = FlatKind::kValue;
      if (!Operand(n, op.l)) return false;
    }
    plan.ops.push_back(std::move(op));
    return true;
  }
};

// An operand's value; false where the tree walk must answer.
struct Loaded {
  std::string_view text;
  int32_t integer = 0;
  double real = 0.0;
};

inline bool Load(const FlatOperand &o, const FieldDesc *const *fields, const uint8_t *record, Loaded &v) {
  if (o.field < 0) {
    v.text = o.text;
    v.integer = o.integer;
    v.real = o.real;
    return true;
  }
  return FieldValueDirect(*fields[o.field], record, o.kind, v.text, v.integer, v.real);
}

inline double RealOf(const FlatOperand &o, const Loaded &v) {
  return o.kind == kExInteger ? static_cast<double>(v.integer) : v.real;
}

// Whether a text field (no empty markers) reads as literal: the field text is trimmed of
// blanks and NULs at both ends and cut at 255 characters, so it never starts or ends with
// one. Most records differ in their first bytes, so nothing is trimmed before comparing.
inline bool TextFieldEquals(const FieldDesc &fd, const uint8_t *record, std::string_view literal) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  const char *p = reinterpret_cast<const char *>(record) + fd.offset - 1;
  const size_t cap = std::min<size_t>(fd.length, kExStringMax);
  size_t a = 0;
  while (a < cap && blank(p[a])) ++a;
  if (literal.empty()) return a == cap;
  if (blank(literal.front()) || blank(literal.back()) || cap - a < literal.size()) return false;
  if (std::memcmp(p + a, literal.data(), literal.size()) != 0) return false;
  for (size_t k = a + literal.size(); k < cap; ++k)
    if (!blank(p[k])) return false;
  return true;
}

// The comparison as the tree walk makes it with compare mode 0.
inline int32_t Compare(const FlatOp &op, const Loaded &a, const Loaded &b) {
  int c = 0;
  bool equal = false;
  if (op.l.kind == kExString) {
    c = a.text.compare(b.text);
    equal = c == 0;
  } else if (op.l.kind == kExInteger && op.r.kind == kExInteger) {
    c = a.integer < b.integer ? -1 : a.integer > b.integer;
    equal = c == 0;
  } else {
    const double x = RealOf(op.l, a), y = RealOf(op.r, b);
    c = x < y ? -1 : x > y ? 1 : 0;
    equal = x == y;
  }
  switch (op.code) {
    case kOpEqu: return equal;
    case kOpUnequ: return op.l.kind == kExString ? c != 0 : !equal;
    case kOpBigEqu: return c >= 0;
    case kOpBigger: return c > 0;
    case kOpSmEqu: return c <= 0;
    case kOpSmaller: return c < 0;
  }
  return 0;
}

void BuildPlan(NExType &self) {
  if (!self.flat) self.flat = std::make_shared<ExprFlatPlan>();
  ExprFlatPlan &p = *self.flat;
  p = ExprFlatPlan{};
  p.root = self.root.get();
  p.compareMode = self.compareMode;
  if (self.compareMode != 0 || !self.root) return;
  PlanBuilder b{p};
  p.usable = b.Add(*self.root) && p.fieldCodes.size() <= static_cast<size_t>(kExprTokenSlots);
  if (!p.usable) {
    p.ops.clear();
    p.fieldCodes.clear();
  }
}

}  // namespace

void ForgetFlatCondition(NExType &self) {
  self.flat.reset();
  self.number.reset();
}

int32_t TestFlatCondition(NExType &self) {
  if (!self.flat || self.flat->root != self.root.get() || self.flat->compareMode != self.compareMode)
    BuildPlan(self);
  const ExprFlatPlan &p = *self.flat;
  if (!p.usable || FetchNameValueHook != &FetchNameValue) return -1;
  WorkArea *area = self.workArea;
  uint8_t *record = self.recordBuffer;
  std::array<const FieldDesc *, kExprTokenSlots> fields;
  for (size_t k = 0; k < p.fieldCodes.size(); ++k)
    if (!(fields[k] = InPlaceField(p.fieldCodes[k], area, record))) return -1;
  int8_t quiet[3] = {-1, -1, -1};  // FullTextIsQuiet by mode class, asked once a record
  std::array<int32_t, kExprTokenSlots> stack;
  int top = -1;
  const size_t count = p.ops.size();
  for (size_t i = 0; i < count; ++i) {
    const FlatOp &op = p.ops[i];
    switch (op.kind) {
      case FlatKind::kCompare: {
        if (op.textEquality) {
          const bool fieldLeft = op.l.field >= 0;
          const FieldDesc &fd = *fields[(fieldLeft ? op.l : op.r).field];
          if (!IsNumberField(fd)) {  // numbers may hold an empty marker
            const bool equal = TextFieldEquals(fd, record, fieldLeft ? op.r.text : op.l.text);
            stack[++top] = op.code == kOpEqu ? equal : !equal;
            break;
          }
        }
        Loaded a, b;
        if (!Load(op.l, fields.data(), record, a) || !Load(op.r, fields.data(), record, b)) return -1;
        stack[++top] = Compare(op, a, b);
        break;
      }
      case FlatKind::kValue: {
        Loaded a;
        if (!Load(op.l, fields.data(), record, a)) return -1;
        stack[++top] = a.integer;
        break;
      }
      case FlatKind::kFullText:
        stack[++top] = FullTextHook(op.words, area, record, op.mode, op.caseFlag);
        break;
      case FlatKind::kAnd:
        --top;
        stack[top] = (stack[top] & stack[top + 1]) > 0 ? 1 : 0;
        break;
      case FlatKind::kOr:
        --top;
        stack[top] = (stack[top] | stack[top + 1]) > 0 ? 1 : 0;
        break;
      case FlatKind::kSkipIfZero:
      case FlatKind::kSkipIfPositive: {
        const bool decided = op.kind == FlatKind::kSkipIfZero ? stack[top] == 0 : stack[top] > 0;
        if (!decided) break;
        bool canSkip = true;
        for (int m = 0; m < 3 && canSkip; ++m) {
          if (!(op.fullTextModes & (1u << m))) continue;
          if (quiet[m] < 0)
            quiet[m] = FullTextHook == &FullTextMatch && FullTextIsQuiet(area, kClassMode[m]) ? 1 : 0;
          canSkip = quiet[m] == 1;
        }
        if (!canSkip) break;
        if (op.kind == FlatKind::kSkipIfPositive) stack[top] = 1;
        i = static_cast<size_t>(op.jump) - 1;
        break;
      }
    }
  }
  const int32_t result = stack[0];
  self.root->value.integerValue = result;
  return result == 0 ? 1 : 0;
}
