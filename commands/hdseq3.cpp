// Record-scope commands: one walk over the records in scope, with the verb's work per record.
#include "commands/hdseq3.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDIbuild.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// A compiled expression that is finished when it goes.
struct ExprBox {
  NExType e;
  bool live = false;
  ExprBox() = default;
  ExprBox(const ExprBox &) = delete;
  ExprBox &operator=(const ExprBox &) = delete;
  ~ExprBox() {
    if (live) DoneExpr(e);
  }
  int32_t Compile(WorkArea *area, uint8_t *buffer, WindowHandle owner, const std::string &text) {
    InitExpr(e, area, buffer, 0, owner);
    live = true;
    return CompileExpr(e, text);
  }
};
using ExprPtr = std::unique_ptr<ExprBox>;

ExprPtr NewExpr() { return ExprPtr(new (std::nothrow) ExprBox()); }

// messages: 201, 202, 204, 205, 206, 207, 208
int32_t TitleMessage(int verb) {
  switch (verb) {
    case kVerbList: return 201;
    case kVerbForm:
    case kVerbXml: return 202;
    case kVerbCount: return 204;
    case kVerbDelete: return 205;
    case kVerbRecall: return 206;
    case kVerbReplace: return 207;
    case kVerbSum: return 208;
    default: return 0;
  }
}

// messages: 244, 245, 246, 247, 248
int32_t EndMessage(int verb, const std::string &target) {
  switch (verb) {
    case kVerbDelete: return 246;
    case kVerbRecall: return 247;
    case kVerbReplace: return 245;
    case kVerbCount: return target.empty() ? 248 : 0;
    default: return target.empty() ? 0 : 244;
  }
}

}  // namespace

bool ReadsAsWholeNumber(const std::string &s, int32_t &n) {
  if (!IsNumberStr(s)) return false;
  double x = 0;
  if (ParseReal(s, x) != 0) return false;
  x = std::nearbyint(x);
  if (!(x >= -2147483647.0 && x <= 2147483647.0)) return false;
  n = static_cast<int32_t>(x);
  return true;
}

namespace {

// Windows-1252 codes 80h..9Fh as Unicode.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A report form compiled into items and steps.
struct ReportForm {
  std::vector<ExprPtr> items;  // item n is items[n - 1]
  std::vector<uint8_t> steps;  // pairs {kind, item}
};

int32_t LoadReportForm(const std::string &fileName, WorkArea *area, uint8_t *buffer, WindowHandle owner,
                       ReportForm &form) {
  std::string name = fileName;
  if (ExtPart(FileNamePart(name)).empty()) ForceExt(name, "RFM");
  TextFile f;
  if (int32_t r = OpenTextFile(name, f, true, false, 0); r != 0) return PushErr(32010700, r, name);
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(f, line, 255)) {
    if (static_cast<int>(lines.size()) >= kMaxFormLines) {
      CloseFileQuiet(f);
      return PushErr(32010700, 0, name);
    }
    lines.push_back(line);
  }
  // A read that failed is no end of the form: the report would go out without its later lines.
  const int32_t readError = f.readError;
  CloseFileQuiet(f);
  if (readError != 0) {
    LastIOResult = readError;
    // error ids: 2130103
    return PushErr(32010700, 2130103, name);
  }

  auto addStep = [&](uint8_t kind, uint8_t item) -> bool {
    if (static_cast<int>(form.steps.size()) / 2 >= kMaxFormSteps) return false;
    form.steps.push_back(kind);
    form.steps.push_back(item);
    return true;
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string text = lines[i];
    TrimStrRight(text);
    if (!text.empty() && text[0] == ';') continue;
    if (text.empty()) {
      if (!addStep(2, 0)) return PushErr(32011100, 0, name);
      continue;
    }
    bool joins = text.back() == '\\';
    if (joins) text.pop_back();
    CommandObject cmd;
    InitCommand(cmd, area);
    if (int32_t r = ParseCommandLine(cmd, "FRM " + text); r != 0) {
      DoneCommand(cmd);
      return PushErr(32011000, r, ExprShownText(text));
    }
    const int n = CommandArgCount(cmd);
    std::vector<std::string> args;
    for (int k = 1; k <= n; ++k) args.push_back(CommandArg(cmd, k));
    DoneCommand(cmd);
    for (std::string a : args) {
      int32_t whole = 0;
      if (!a.empty() && (a[0] == '#' || a[0] == '^')) a = "(\t," + a.substr(1) + ")";
      else if (ReadsAsWholeNumber(a, whole)) a = "'\t'";
      if (static_cast<int>(form.items.size()) >= kMaxFormItems) return PushErr(32011100, 0, ExprShownText(a));
      ExprPtr e = NewExpr();
      if (!e) return PushErr(32011100, 0, ExprShownText(a));
      if (int32_t r = e->Compile(area, buffer, owner, a); r != 0) return PushErr(32011200, r, ExprShownText(a));
      form.items.push_back(std::move(e));
      if (!addStep(1, static_cast<uint8_t>(form.items.size()))) return PushErr(32011100, 0, ExprShownText(a));
    }
    if (!joins && !addStep(2, 0)) return PushErr(32011100, 0, name);
  }
  return 0;
}


// A FOR condition made only of comparisons between a field of the area and a constant,
// joined by AND and OR, is tested on the record bytes directly. Anything the direct test
// cannot read as the evaluator would (a number field holding no plain number) answers
// "unknown", and the record goes through the evaluator as usual.
// The field's bytes without blanks and NULs at both ends, as the evaluator reads a field.
void TrimmedField(const uint8_t *rec, uint16_t offset, uint16_t length, const char *&p, size_t &len) {
  const char *a = reinterpret_cast<const char *>(rec) + offset;
  const char *b = a + length;
  while (a < b && (*a == ' ' || *a == '\0')) ++a;
  while (b > a && (b[-1] == ' ' || b[-1] == '\0')) --b;
  p = a;
  len = static_cast<size_t>(b - a);
}

// A plain decimal number: [-]digits[.digits]; empty reads as 0.
bool PlainNumber(const char *p, size_t len, bool whole) {
  size_t i = 0;
  if (i < len && p[i] == '-') ++i;
  size_t digits = 0;
  while (i < len && p[i] >= '0' && p[i] <= '9') ++i, ++digits;
  if (i < len && p[i] == '.' && !whole) {
    ++i;
    while (i < len && p[i] >= '0' && p[i] <= '9') ++i;
  }
  return i == len && (digits > 0 || len == 0) && (!whole || digits <= 9);
}

// A plain whole number of at most nine digits, [-]digits; empty reads as 0.
bool ParseWhole(const char *p, size_t len, int32_t &v) {
  size_t i = 0;
  bool negative = false;
  if (len > 0 && p[0] == '-') {
    negative = true;
    i = 1;
    if (len == 1) return false;
  }
  if (len - i > 9) return false;
  int32_t x = 0;
  for (; i < len; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - '0';
    if (d > 9) return false;
    x = x * 10 + static_cast<int32_t>(d);
  }
  v = negative ? -x : x;
  return true;
}

class DirectCondition {
 public:
  bool Build(const NExType &e, const WorkArea *area) {
    nodes_.clear();
    leftOnly_ = false;
    if (e.compareMode != 0 || !e.root || !area) return false;
    area_ = area;
    slot_ = AreaSlotNumber(area);
    if (slot_ == 0) return false;
    if (Add(*e.root) >= 0) return true;
    // "left AND right" where right can neither fail nor change anything: a record that left
    // turns down is turned down here; the others go to the evaluator.
    nodes_.clear();
    const ExprNode &r = *e.root;
    if (r.code != kOpAnd || r.argCount != 2 || !r.child[0] || !r.child[1] || !QuietFullText(*r.child[1])) return false;
    if (Add(*r.child[0]) < 0) {
      nodes_.clear();
      return false;
    }
    leftOnly_ = true;
    fullText_.clear();
    AddFullText(*r.child[1]);
    return true;
  }
  // The whole condition is tested on the bytes.
  bool Whole() const { return !nodes_.empty() && !leftOnly_; }
  // 1 holds, 0 does not, -1 unknown.
  int Test(const uint8_t *rec) const {
    if (!leftOnly_) return Eval(0, rec);
    if (FullTextHook != &FullTextMatch) return -1;
    const int l = Eval(0, rec);
    if (l != 1) return l == 0 ? 0 : -1;
    // As the evaluator gives "l AND right": 1 & the full-text value.
    const int r = FullTextValue(0, rec);
    return r < 0 ? -1 : (r & 1);
  }

 private:
  enum Kind : uint8_t { kAnd, kOr, kString, kInteger, kReal };
  struct Node {
    Kind kind = kString;
    int32_t op = 0;
    int left = -1, right = -1;
    uint16_t offset = 0, length = 0;
    bool fieldLeft = true;
    std::string text;
    int32_t integer = 0;
    double real = 0.0;
    bool wholeField = false;
    bool sure = false;  // never answers "unknown": string comparisons and their joins
    // A string field may stand inside UPCASE or SUBSTR with constant arguments: the function
    // is applied to the field bytes as the evaluator would.
    enum Fn : uint8_t { kNoFn, kUpcase, kSubstr } fn = kNoFn;
    uint16_t from = 0, count = 0;  // SUBSTR: 0-based start and length
    // = or <> of the plain field against a text starting with no blank: a first byte that is
    // neither blank nor the text's first decides it.
    bool firstByte = false;
    // A join of two whole-number comparisons of one field (a range): the field is read once.
    bool oneField = false;
    // An AND of two such comparisons, none of them <>: the values that pass, low to high.
    bool interval = false;
    int64_t low = 0, high = 0;
  };

  static bool Constant(const ExprNode &n) { return n.code == 0 && n.argCount == 0 && !n.child[0]; }

  // FULLTEXT with constant whole-number arguments on a table whose full-text test reads only
  // character fields, or AND/OR of such.
  bool QuietFullText(const ExprNode &n) const {
    if ((n.code == kOpAnd || n.code == kOpOr) && n.argCount == 2 && n.child[0] && n.child[1])
      return QuietFullText(*n.child[0]) && QuietFullText(*n.child[1]);
    constexpr int32_t kFullText = 129;
    if (n.code != kFullText || n.argCount < 1 || n.argCount > 3) return false;
    for (int j = 0; j < n.argCount; ++j) {
      const ExprNode *a = n.child[static_cast<size_t>(j)].get();
      if (!a || !Constant(*a) || (j > 0 && (a->type != kExInteger || a->value.integerValue < 0 ||
                                            a->value.integerValue > 255)))
        return false;
    }
    return FullTextHook == &FullTextMatch && FullTextIsQuiet(area_, Mode(n));
  }

  // A right side QuietFullText took, its words made ready once for the walk.
  struct FullTextNode {
    int32_t code = 0;
    int left = -1, right = -1;
    const ExprNode *call = nullptr;
    FullTextWords words;
  };
  int AddFullText(const ExprNode &n) {
    const int at = static_cast<int>(fullText_.size());
    fullText_.emplace_back();
    if (n.code == kOpAnd || n.code == kOpOr) {
      const int l = AddFullText(*n.child[0]);
      const int r = AddFullText(*n.child[1]);
      FullTextNode &j = fullText_[static_cast<size_t>(at)];
      j.code = n.code;
      j.left = l;
      j.right = r;
      return at;
    }
    FullTextNode &leaf = fullText_[static_cast<size_t>(at)];
    leaf.call = &n;
    const ExprNode &words = *n.child[0];
    if (words.type == kExString) leaf.words = PrepareFullTextWords(words.value.stringValue, Mode(n), CaseFlag(n));
    return at;
  }
  static int32_t Mode(const ExprNode &n) { return n.argCount >= 2 ? n.child[1]->value.integerValue : 1; }
  static int32_t CaseFlag(const ExprNode &n) { return n.argCount >= 3 ? n.child[2]->value.integerValue : 0; }

  // The value of the right side as the evaluator computes it; -1 unknown.
  int FullTextValue(int at, const uint8_t *rec) const {
    const FullTextNode &n = fullText_[static_cast<size_t>(at)];
    if (n.code == kOpAnd || n.code == kOpOr) {
      const int l = FullTextValue(n.left, rec);
      const int r = l < 0 ? -1 : FullTextValue(n.right, rec);
      if (r < 0) return -1;
      return n.code == kOpAnd ? (l & r) : (l | r);
    }
    const ExprNode &words = *n.call->child[0];
    if (words.type != kExString) return -1;
    if (const int v = FullTextMatchPrepared(n.words, area_, rec); v >= 0) return v;
    // The full-text test only reads the area and the record.
    return FullTextMatch(words.value.stringValue, const_cast<WorkArea *>(area_), const_cast<uint8_t *>(rec),
                         Mode(*n.call), CaseFlag(*n.call));
  }

  // UPCASE(field) or SUBSTR(field, p[, n]) with constant p and n in range: the field node, or
  // nullptr for any other shape.
  static const ExprNode *StringFunction(const ExprNode &f, Node &node) {
    if (f.type != kExString || !f.child[0]) return nullptr;
    if (f.code == 107 && f.argCount == 1) {
      node.fn = Node::kUpcase;
      return f.child[0].get();
    }
    if (f.code != 102 || f.argCount < 1 || f.argCount > 3) return nullptr;
    int32_t p = 1, n = 1;
    for (int j = 1; j < f.argCount; ++j) {
      const ExprNode *a = f.child[static_cast<size_t>(j)].get();
      if (!a || a->code != 0 || a->type != kExInteger) return nullptr;
      (j == 1 ? p : n) = a->value.integerValue;
    }
    if (p < 1 || p > 255 || n < 1 || n > 255) return nullptr;
    node.fn = Node::kSubstr;
    node.from = static_cast<uint16_t>(p - 1);
    node.count = static_cast<uint16_t>(n);
    return f.child[0].get();
  }

  int Add(const ExprNode &n) {
    const int at = static_cast<int>(nodes_.size());
    if (n.code == kOpAnd || n.code == kOpOr) {
      if (!n.child[0] || !n.child[1]) return -1;
      Node join;
      join.kind = n.code == kOpAnd ? kAnd : kOr;
      nodes_.push_back(join);
      int l = Add(*n.child[0]);
      if (l < 0) return -1;
      int r = Add(*n.child[1]);
      if (r < 0) return -1;
      Node &j = nodes_[static_cast<size_t>(at)];
      j.left = l;
      j.right = r;
      const Node &a = nodes_[static_cast<size_t>(l)], &b = nodes_[static_cast<size_t>(r)];
      j.sure = a.sure && b.sure;
      j.oneField = a.kind == kInteger && b.kind == kInteger && a.offset == b.offset && a.length == b.length;
      int64_t la = 0, ha = 0, lb = 0, hb = 0;
      if (j.oneField && j.kind == kAnd && Passing(a, la, ha) && Passing(b, lb, hb)) {
        j.interval = true;
        j.low = std::max(la, lb);
        j.high = std::min(ha, hb);
      }
      return at;
    }
    if (n.code < kOpEqu || n.code > kOpSmaller || !n.child[0] || !n.child[1]) return -1;
    const ExprNode *field = n.child[0].get(), *lit = n.child[1].get();
    bool fieldLeft = true;
    if (field->code == 0) {
      std::swap(field, lit);
      fieldLeft = false;
    }
    Node node;
    if (lit->code != 0) return -1;
    if (field->code >= kFirstFunction && field->code <= kLastFunction) {
      field = StringFunction(*field, node);
      if (!field || lit->type != kExString) return -1;
    }
    if (field->code <= kNameCodeBase) return -1;
    const int32_t code = field->code - kNameCodeBase;
    if (code < kFieldCodeBase || ((code - kFieldCodeBase) >> 8) != slot_) return -1;
    const int f = code & 0xFF;
    if (f < 1 || f > area_->fieldCount || static_cast<size_t>(f) > area_->fields.size()) return -1;
    const FieldDesc &fd = area_->Field(f);
    node.kind = kString;
    node.op = n.code;
    node.fieldLeft = fieldLeft;
    node.offset = static_cast<uint16_t>(fd.offset - 1);
    node.length = fd.length;
    if (fd.type == ftChar && field->type == kExString && lit->type == kExString) {
      node.text = lit->value.stringValue;
    } else if (node.fn != Node::kNoFn) {
      return -1;
    } else if (fd.type == ftNumeric && (lit->type == kExInteger || lit->type == kExReal)) {
      node.kind = field->type == kExInteger && lit->type == kExInteger ? kInteger : kReal;
      if (field->type != kExInteger && field->type != kExReal) return -1;
      node.integer = lit->value.integerValue;
      node.real = lit->type == kExInteger ? lit->value.integerValue : lit->value.realValue;
      // An integer field beside a real constant compares as a real, as the evaluator does;
      // its text must then still read as a whole number.
      node.wholeField = field->type == kExInteger;
    } else {
      return -1;
    }
    node.sure = node.kind == kString;
    node.firstByte = node.kind == kString && node.fn == Node::kNoFn && (n.code == kOpEqu || n.code == kOpUnequ) &&
                     node.length > 0 && !node.text.empty() && node.text[0] != ' ' && node.text[0] != '\0';
    nodes_.push_back(node);
    return at;
  }

  static bool Holds(int32_t op, int c) {
    switch (op) {
      case kOpEqu: return c == 0;
      case kOpUnequ: return c != 0;
      case kOpBigEqu: return c >= 0;
      case kOpBigger: return c > 0;
      case kOpSmEqu: return c <= 0;
      case kOpSmaller: return c < 0;
    }
    return false;
  }

  // The whole numbers for which a comparison holds, as one stretch; false for <>.
  static bool Passing(const Node &n, int64_t &low, int64_t &high) {
    int32_t op = n.op;
    if (!n.fieldLeft) {  // k op v is v op' k
      if (op == kOpBigEqu) op = kOpSmEqu;
      else if (op == kOpSmEqu) op = kOpBigEqu;
      else if (op == kOpBigger) op = kOpSmaller;
      else if (op == kOpSmaller) op = kOpBigger;
    }
    const int64_t k = n.integer;
    low = INT64_MIN;
    high = INT64_MAX;
    switch (op) {
      case kOpEqu: low = high = k; return true;
      case kOpBigEqu: low = k; return true;
      case kOpBigger: low = k + 1; return true;
      case kOpSmEqu: high = k; return true;
      case kOpSmaller: high = k - 1; return true;
    }
    return false;
  }

  int Eval(int at, const uint8_t *rec) const {
    const Node &n = nodes_[static_cast<size_t>(at)];
    if (n.kind != kAnd && n.kind != kOr) return Compare(n, rec);
    int32_t v = 0;
    if (n.interval && WrittenWhole(nodes_[static_cast<size_t>(n.left)], rec, v)) return v >= n.low && v <= n.high;
    if (n.oneField && WrittenWhole(nodes_[static_cast<size_t>(n.left)], rec, v)) {
      const int l = WholeHolds(nodes_[static_cast<size_t>(n.left)], v);
      const int r = WholeHolds(nodes_[static_cast<size_t>(n.right)], v);
      return n.kind == kAnd ? (l & r) : (l | r);
    }
    // Comparisons below a join are tested without a call of their own.
    auto side = [&](int i) {
      const Node &c = nodes_[static_cast<size_t>(i)];
      return c.kind == kAnd || c.kind == kOr ? Eval(i, rec) : Compare(c, rec);
    };
    const int l = side(n.left);
    // A right side that is never unknown cannot change what the left side decided.
    if (l == (n.kind == kAnd ? 0 : 1) && nodes_[static_cast<size_t>(n.right)].sure) return l;
    const int r = side(n.right);
    if (l < 0 || r < 0) return -1;
    return n.kind == kAnd ? (l & r) : (l | r);
  }

  // A number field as it is written, blanks and then digits to its end, reads without
  // trimming; false for a field of other bytes, which goes the long way.
  static bool WrittenWhole(const Node &n, const uint8_t *rec, int32_t &v) {
    if (n.length > 9) return false;
    const uint8_t *f = rec + n.offset;
    uint16_t i = 0;
    while (i < n.length && f[i] == ' ') ++i;
    const uint16_t first = i;
    int32_t x = 0;
    for (; i < n.length; ++i) {
      const unsigned d = static_cast<unsigned>(f[i]) - '0';
      if (d > 9) return false;
      x = x * 10 + static_cast<int32_t>(d);
    }
    v = x;
    return i > first;
  }
  static int WholeHolds(const Node &n, int32_t v) {
    const int c = v < n.integer ? -1 : v > n.integer ? 1 : 0;
    return Holds(n.op, n.fieldLeft ? c : -c) ? 1 : 0;
  }

  int Compare(const Node &n, const uint8_t *rec) const {
    if (n.firstByte) {
      const char b = static_cast<char>(rec[n.offset]);
      if (b != n.text[0] && b != ' ' && b != '\0') return n.op == kOpEqu ? 0 : 1;
    }
    if (n.kind == kInteger) {
      int32_t v = 0;
      if (WrittenWhole(n, rec, v)) return WholeHolds(n, v);
    }
    const char *p = nullptr;
    size_t len = 0;
    TrimmedField(rec, n.offset, n.length, p, len);
    int c = 0;
    char upper[256];
    if (n.fn == Node::kSubstr) {
      if (n.from >= len) {
        len = 0;
      } else {
        p += n.from;
        len = std::min<size_t>(len - n.from, n.count);
      }
    } else if (n.fn == Node::kUpcase) {
      len = std::min(len, sizeof upper);
      for (size_t i = 0; i < len; ++i) upper[i] = UpperOemChar(p[i]);
      p = upper;
    }
    if (n.kind == kString && (n.op == kOpEqu || n.op == kOpUnequ)) {
      // Only equality matters: texts of other lengths differ.
      c = len == n.text.size() && (len == 0 || std::memcmp(p, n.text.data(), len) == 0) ? 0 : 1;
    } else if (n.kind == kString) {
      size_t m = std::min(len, n.text.size());
      int k = m ? std::memcmp(p, n.text.data(), m) : 0;
      c = k != 0 ? (k < 0 ? -1 : 1) : (len < n.text.size() ? -1 : len > n.text.size() ? 1 : 0);
    } else if (n.kind == kInteger) {
      int32_t v = 0;
      if (!ParseWhole(p, len, v)) return -1;
      c = v < n.integer ? -1 : v > n.integer ? 1 : 0;
    } else {
      if (!PlainNumber(p, len, n.wholeField)) return -1;
      double v = 0.0;
      if (len > 0) {
        std::string_view sv(p, len);
        if (sv.size() > 1 && sv[0] == '-') {
          if (std::from_chars(p + 1, p + len, v).ec != std::errc()) return -1;
          v = -v;
        } else if (std::from_chars(p, p + len, v).ec != std::errc()) {
          return -1;
        }
      }
      c = v < n.real ? -1 : v > n.real ? 1 : 0;
    }
    if (!n.fieldLeft) c = -c;
    return Holds(n.op, c) ? 1 : 0;
  }

  const WorkArea *area_ = nullptr;
  int slot_ = 0;
  std::vector<Node> nodes_;
  bool leftOnly_ = false;  // a top AND: its left side on the bytes, then its full-text right side
  std::vector<FullTextNode> fullText_;
};

}  // namespace

bool IsDirectCondition(const NExType &condition, const WorkArea *area) {
  DirectCondition d;
  return d.Build(condition, area) && d.Whole();
}

std::string XmlEscapedText(const std::string &value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (unsigned char c : value) {
    if (c == '\n') continue;
    if (c == '\r') {
      out += "\r\n";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&#60;";
    } else if (c == '>') {
      out += "&#62;";
    } else if (c >= 128) {
      // The Windows-1252 character of the code page 437 one, as its Unicode number.
      uint8_t a = OemToAnsiTable[c];
      uint32_t u = a >= 0x80 && a <= 0x9F ? kCp1252High[a - 0x80] : a;
      out += "&#" + std::to_string(u) + ";";
    } else if (c < 32 && c != '\t') {
      // No XML 1.0 document may hold other control characters, not even as references.
      continue;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string XmlElementName(const std::string &name) {
  std::string out;
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    out += ok ? static_cast<char>(c) : '_';
  }
  if (out.empty() || !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z') || out[0] == '_'))
    out.insert(out.begin(), '_');
  return out;
}

int CheckReplaceTarget(const NExType &target, const NExType &value) {
  int32_t kind = ExprOperandKind(target);
  if (kind != 1 && kind != 2) return 1;
  uint8_t t = ExprResultKind(target);
  uint8_t v = ExprResultKind(value);
  if (v == kExString && t != kExString) return 2;
  if (v == kExInteger && t != kExInteger && t != kExReal) return 2;
  if (v == kExReal && t != kExReal) return 2;
  return 0;
}

namespace {

// What one record walk covers: the area, the scope and the command's arguments.
struct RecordScope {
  WorkArea *area = nullptr;
  int verb = 0;
  std::string target;  // the TO name, COUNT's symbol or REPLACE's WITH text
  WindowHandle owner = nullptr;
  uint8_t displayMode = 0;
  int progressMode = kProgressNone;
  NExType *forExpr = nullptr;  // the FOR condition, or nullptr
  int scopeMode = 0;           // as ScopeFirstRecNo takes them
  int32_t scopeRecord = 0;
  std::vector<std::string> args;  // positional arguments after a leading ALL or record number
  std::string targetText;         // REPLACE's target
  size_t targetWords = 0;         // the arguments it is made of
  int32_t number = 0;             // the record a leading number (or the scope) names
  bool numbered = false;          // a leading number named it
  std::string formFile;
  uint8_t outputMode = 0;
};

// What the walk shares with the verb while it runs.
struct Walk {
  RecordScope &scope;
  uint8_t *buf;  // the current record, as expressions read it
  TextChannel ch;
  bool convertPieces = false;  // screen lines reach the window in Windows-1252
  int32_t rec = 0;
  int32_t readCount = 0, selected = 0;
  int32_t result = 0;  // the first failure

  Walk(RecordScope &s, uint8_t *b) : scope(s), buf(b) {}
};

// One verb's work: settled before the walk, then called at its head, on each record in
// scope that passes FOR and is visible, and at its end.
class VerbWork {
 public:
  VerbWork(bool writes, bool channelled, bool leadingNumber)
      : writes(writes), channelled(channelled), leadingNumber(leadingNumber) {}
  virtual ~VerbWork() = default;
  // Compiles what the verb needs and settles the scope; an error id, or 0.
  virtual int32_t Prepare(RecordScope &s, uint8_t *buf) { return 0; }
  // The lines before the first record.
  virtual void Head(Walk &w) {}
  virtual void Each(Walk &w) = 0;
  // The lines after the last record, while the channel is still open.
  virtual void End(Walk &w) {}
  // After the channel and the progress window are closed.
  virtual void Finish(Walk &w) {}

  const bool writes;         // changes records: the table must be open for writing
  const bool channelled;     // writes its lines through a text channel
  const bool leadingNumber;  // a leading whole number is the record to work on
};

// A leading record number narrows the scope to that record; scopeAlways makes it the only
// scope even when one was given.
void ScopeToNumber(RecordScope &s, bool scopeAlways) {
  if (s.number < 1) return;
  s.scopeRecord = s.number;
  if (scopeAlways || s.scopeMode == 0) s.scopeMode = smEqual;
}

// DELETE and RECALL: the deletion mark set or cleared.
class MarkWork : public VerbWork {
 public:
  explicit MarkWork(uint8_t mark) : VerbWork(true, false, true), mark_(mark) {}
  int32_t Prepare(RecordScope &s, uint8_t *) override {
    ScopeToNumber(s, false);
    return 0;
  }
  void Each(Walk &w) override {
    if (w.buf[0] == mark_) return;
    w.buf[0] = mark_;
    if (int32_t r = WriteRecord(w.scope.area, w.rec, w.buf); r != 0)
      PushErrFirst(32012600, r, w.result, std::to_string(w.rec));
    ++w.selected;
  }

 private:
  const uint8_t mark_;
};

// REPLACE: the WITH value stored into the target field or symbol.
class ReplaceWork : public VerbWork {
 public:
  ReplaceWork() : VerbWork(true, false, true) {}
  int32_t Prepare(RecordScope &s, uint8_t *buf) override {
    ScopeToNumber(s, true);
    // The executor has already brought the whole line to code page 437; errors quote it as typed.
    withExpr_ = NewExpr();
    if (!withExpr_) return PushErr(32011300);
    targetExpr_ = NewExpr();
    if (!targetExpr_) return PushErr(32011400);
    if (int32_t r = withExpr_->Compile(s.area, buf, s.owner, s.target); r != 0) return PushErr(32011600, r, ExprShownText(s.target));
    // A target typed with blanks came as several words; none of them alone is the target.
    if (s.targetWords > 1) return PushErr(32011901, 0, ExprShownText(s.targetText));
    if (int32_t r = targetExpr_->Compile(s.area, buf, s.owner, s.targetText); r != 0)
      return PushErr(32011800, r, ExprShownText(s.targetText));
    int c = CheckReplaceTarget(targetExpr_->e, withExpr_->e);
    if (c == 1) return PushErr(32011901, 0, ExprShownText(s.targetText));
    if (c == 2) return PushErr(32012001, 0, ExprShownText(s.targetText));
    targetCode_ = ExprOperandCode(targetExpr_->e);
    return 0;
  }
  void Each(Walk &w) override {
    if (int32_t r = EvaluateExprText(withExpr_->e, value_, 255); r != 0) {
      PushErrFirst(32013400, r, w.result, ExprShownText(w.scope.target));
    } else if (int32_t r2 = StoreNameValue(targetCode_, w.scope.area, w.buf, value_); r2 != 0) {
      PushErrFirst(32013500, r2, w.result, ExprShownText(value_));
    } else if (int32_t r3 = WriteRecord(w.scope.area, w.rec, w.buf); r3 != 0) {
      PushErrFirst(32015300, r3, w.result, std::to_string(w.rec));
    } else {
      ++w.selected;
    }
  }

 private:
  ExprPtr withExpr_, targetExpr_;
  int32_t targetCode_ = 0;
  std::string value_;
};

// COUNT: the records counted, into a symbol when one is named.
class CountWork : public VerbWork {
 public:
  CountWork() : VerbWork(false, false, false) {}
  void Each(Walk &w) override { ++w.selected; }
  void Finish(Walk &w) override {
    if (w.result != 0 || w.scope.target.empty()) return;
    if (int32_t r = AssignSymbol(w.scope.area, w.buf, false, std::to_string(w.selected), w.scope.target); r != 0)
      PushErrFirst(32015500, r, w.result, ExprShownText(w.scope.target));
  }
};

// SUM: totals and averages of numeric expressions.
class SumWork : public VerbWork {
 public:
  SumWork() : VerbWork(false, true, false) {}
  int32_t Prepare(RecordScope &s, uint8_t *buf) override {
    if (s.args.empty()) return PushErr(32015801);
    for (size_t i = 0; i < s.args.size() && static_cast<int>(i) < kMaxSumItems; ++i) {
      ExprPtr e = NewExpr();
      if (!e) return PushErr(32015900, 0, ExprShownText(s.args[i]));
      if (int32_t r = e->Compile(s.area, buf, s.owner, "REAL(" + s.args[i] + ")"); r != 0)
        return PushErr(32016000, r, ExprShownText(s.args[i]));
      uint8_t k = ExprResultKind(e->e);
      if (k != kExReal && k != kExInteger) return PushErr(32016101, 0, ExprShownText(s.args[i]));
      items_.push_back(std::move(e));
      names_.push_back(s.args[i]);
    }
    sums_.assign(items_.size(), 0.0);
    return 0;
  }
  void Each(Walk &w) override {
    ++w.selected;
    for (size_t i = 0; i < items_.size(); ++i) {
      ExprValue v;
      if (int32_t r = EvaluateExpr(items_[i]->e, v); r != 0) {
        PushErrFirst(32016200, r, w.result, ExprShownText(names_[i]));
        break;
      }
      sums_[i] += v.kind == kExInteger ? static_cast<double>(v.integerValue) : v.realValue;
    }
  }
  void End(Walk &w) override {
    const std::string &target = w.scope.target;
    for (size_t i = 0; i < items_.size() && w.result == 0; ++i) {
      std::string text = names_[i] + " = " + RealStr(sums_[i], -1, -1);
      if (int32_t r = WriteTextChannel(w.ch, text, w.readCount, w.selected, false); r != 0) {
        PushErrFirst(32016300, r, w.result, target);
        break;
      }
      if (w.selected > 0) {
        // The average sign as the output's code page shows it.
        char avg = static_cast<char>(w.ch.convert == 1 ? AnsiToOemTable[216] : 216);
        text = std::string(" (") + avg + " " + RealStr(sums_[i] / w.selected, -1, -1) + ") @ " +
               std::to_string(w.selected) + " record(s).";
        if (int32_t r = WriteTextChannel(w.ch, text, w.readCount, w.selected, true); r != 0)
          PushErrFirst(32016500, r, w.result, target);
      } else if (int32_t r = WriteTextChannel(w.ch, " @ 0 records.", w.readCount, w.selected, true); r != 0) {
        PushErrFirst(32016400, r, w.result, target);
      }
    }
  }

 private:
  std::vector<ExprPtr> items_;
  std::vector<std::string> names_;  // the item texts
  std::vector<double> sums_;
};

// LIST and XML: one column per field, or per listed expression, after the record number.
// A column that is a plain field is read from the record bytes instead of the evaluator.
class ColumnWork : public VerbWork {
 public:
  explicit ColumnWork(bool xml) : VerbWork(false, true, false), xml_(xml) {}
  int32_t Prepare(RecordScope &s, uint8_t *buf) override {
    WorkArea *area = s.area;
    const bool fields = s.args.empty();
    const int columns = fields ? area->fieldCount : static_cast<int>(s.args.size());
    for (int i = 0; i <= columns; ++i) {
      std::string text, name;
      if (i == 0) {
        text = "STR(RECNO)";
        name = xml_ ? "record_number" : "RECNO";
      } else if (fields) {
        const FieldDesc &f = area->Field(i);
        name = text = f.name;
        // A point field listed through the expression its definition gives it.
        if (f.type == ftPoint && f.showExpr != 0 && f.showExpr <= PrjList.size() &&
            PrjList[f.showExpr - 1].expr != nullptr)
          text = PrjList[f.showExpr - 1].expr->text;
      } else {
        name = text = s.args[static_cast<size_t>(i - 1)];
      }
      ExprPtr e = NewExpr();
      if (!e) return PushErr(32012100, 0, ExprShownText(name));
      if (int32_t r = e->Compile(area, buf, s.owner, text); r != 0) {
        // A field whose name reads as no expression ("1ST", "A&B") is listed as it is stored.
        if (!fields || i == 0 || text != name) return PushErr(32015700, r, ExprShownText(name));
        ClearErrorStack();
        e.reset();
      }
      columns_.push_back(DirectColumnOf(area, e.get(), fields && i > 0 ? &area->Field(i) : nullptr, i == 0));
      exprs_.push_back(std::move(e));
      names_.push_back(xml_ ? XmlElementName(name) : name);
    }
    return 0;
  }

 protected:
  // The text of column i of the current record, as the evaluator would give it.
  int32_t ColumnText(const Walk &w, size_t i, std::string &text) {
    const Column &dc = columns_[i];
    if (dc.kind == kColRecNo) {
      auto end = std::to_chars(digits_, digits_ + sizeof digits_, w.rec).ptr;
      text.assign(digits_, end);
      return 0;
    }
    if (dc.kind != kColExpr) {
      const char *p = nullptr;
      size_t len = 0;
      TrimmedField(w.buf, dc.offset, dc.length, p, len);
      if (dc.kind == kColText) {
        text.assign(p, std::min<size_t>(len, 255));
        return 0;
      }
      if (dc.kind == kColReal) {
        if (PlainNumber(p, len, false)) {
          double v = 0.0;
          bool negative = len > 0 && p[0] == '-';
          if (len == 0 || std::from_chars(p + (negative ? 1 : 0), p + len, v).ec == std::errc()) {
            RealStr(negative ? -v : v, -1, -1, text);
            if (text.size() > 255) text.resize(255);
            return 0;
          }
        }
      } else if (PlainNumber(p, len, true)) {
        int32_t v = 0;
        if (len > 0) std::from_chars(p, p + len, v);
        auto end = std::to_chars(digits_, digits_ + sizeof digits_, v).ptr;
        text.assign(digits_, end);
        return 0;
      }
    }
    return EvaluateExprText(exprs_[i]->e, text, 255);
  }

  std::vector<std::string> names_;  // column names (XML: element names)
  std::string value_, line_;

 private:
  enum : uint8_t { kColExpr, kColText, kColWhole, kColReal, kColRecNo };
  struct Column {
    uint8_t kind = kColExpr;
    uint16_t offset = 0, length = 0;
  };

  // How column text is read: fd is the listed field, e its compiled expression (nullptr
  // when the field's name reads as none).
  static Column DirectColumnOf(WorkArea *area, const ExprBox *e, const FieldDesc *fd, bool recordNumber) {
    Column dc;
    if (recordNumber) {
      dc.kind = kColRecNo;
    } else if (!e) {
      dc.kind = kColText;
    } else if (const ExprNode *root = e->e.root.get(); root && root->code > kNameCodeBase) {
      const int32_t code = root->code - kNameCodeBase;
      const int f = code & 0xFF;
      if (code >= kFieldCodeBase && ((code - kFieldCodeBase) >> 8) == AreaSlotNumber(area) && f >= 1 &&
          f <= area->fieldCount) {
        fd = &area->Field(f);
        if (fd->type == ftChar && root->type == kExString)
          dc.kind = kColText;
        else if (fd->type == ftNumeric && root->type == kExInteger)
          dc.kind = kColWhole;
        else if (fd->type == ftNumeric && root->type == kExReal)
          dc.kind = kColReal;
      }
    }
    if (fd) {
      dc.offset = static_cast<uint16_t>(fd->offset - 1);
      dc.length = fd->length;
    }
    return dc;
  }

  const bool xml_;
  std::vector<ExprPtr> exprs_;  // nullptr for a field listed as it is stored
  std::vector<Column> columns_;
  char digits_[16];
};

// LIST: a head line of column names, then one delimited line per record.
class ListWork : public ColumnWork {
 public:
  ListWork() : ColumnWork(false) {}
  int32_t Prepare(RecordScope &s, uint8_t *buf) override {
    delim_ = static_cast<char>(ListDelim);
    return ColumnWork::Prepare(s, buf);
  }
  void Head(Walk &w) override {
    std::string head = "RECNO";
    head += delim_;
    for (size_t i = 1; i < names_.size(); ++i) {
      head += names_[i];
      head += delim_;
    }
    if (head.size() > 255) head.resize(255);
    if (w.convertPieces) TranslateStr(head, kOemToAnsi);
    if (int32_t r = WriteTextChannel(w.ch, head, 0, 0, true); r != 0)
      PushErrFirst(32016700, r, w.result, w.scope.target);
  }
  void Each(Walk &w) override {
    // The line is gathered and written once: a write per piece costs a system call each.
    line_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
      if (int32_t r = ColumnText(w, i, value_); r != 0) {
        PushErrFirst(32013200, r, w.result, ExprShownText(names_[i]));
        return;
      }
      if (w.convertPieces) TranslateStr(value_, kOemToAnsi);
      if (i == 0) {
        line_ += value_;
        line_ += w.buf[0] == '*' ? " *" : "  ";
        line_ += delim_;
      } else if (!value_.empty()) {
        line_ += value_;
        line_ += delim_;
      } else if (delim_ != ' ') {
        line_ += delim_;
      }
    }
    if (int32_t r = WriteTextChannel(w.ch, line_, w.readCount, w.selected, true); r != 0)
      PushErrFirst(32013300, r, w.result, w.scope.target);
    ++w.selected;
  }

 private:
  char delim_ = ' ';
};

// XML: a document with one element per record and one per non-empty column.
class XmlWork : public ColumnWork {
 public:
  XmlWork() : ColumnWork(true) {}
  void Head(Walk &w) override {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vendrix>\r\n<title>";
    head += XmlEscapedText(ShownFileName(w.scope.area));
    head += "</title>";
    if (int32_t r = WriteTextChannel(w.ch, head, 0, 0, true); r != 0)
      PushErrFirst(32016800, r, w.result, w.scope.target);
  }
  void Each(Walk &w) override {
    const std::string &target = w.scope.target;
    if (int32_t r = WriteTextChannel(w.ch, "<record>", w.readCount, w.selected, true); r != 0) {
      PushErrFirst(32016900, r, w.result, target);
      return;
    }
    for (size_t i = 0; i < names_.size(); ++i) {
      if (int32_t r = ColumnText(w, i, value_); r != 0) {
        PushErrFirst(32013200, r, w.result, ExprShownText(names_[i]));
        return;
      }
      if (value_.empty()) continue;
      line_ = " <" + names_[i] + ">" + XmlEscapedText(value_) + "</" + names_[i] + ">";
      if (int32_t r = WriteTextChannel(w.ch, line_, w.readCount, w.selected, true); r != 0) {
        PushErrFirst(32013300, r, w.result, target);
        return;
      }
    }
    if (int32_t r = WriteTextChannel(w.ch, "</record>", w.readCount, w.selected, true); r != 0)
      PushErrFirst(32017000, r, w.result, target);
    ++w.selected;
  }
  void End(Walk &w) override {
    if (w.result != 0) return;
    if (int32_t r = WriteTextChannel(w.ch, "</Vendrix>", w.readCount, w.selected, true); r != 0)
      PushErrFirst(32017000, r, w.result, w.scope.target);
  }
};

// FORM: the report form's items and line ends, once per record.
class FormWork : public VerbWork {
 public:
  FormWork() : VerbWork(false, true, true) {}
  int32_t Prepare(RecordScope &s, uint8_t *buf) override {
    ScopeToNumber(s, false);
    return LoadReportForm(s.formFile, s.area, buf, s.owner, form_);
  }
  void Each(Walk &w) override {
    for (size_t i = 0; i + 1 < form_.steps.size() && w.result == 0; i += 2) {
      if (form_.steps[i] == 1) {
        const NExType &item = form_.items[form_.steps[i + 1] - 1]->e;
        if (int32_t r = EvaluateExprText(form_.items[form_.steps[i + 1] - 1]->e, value_, 255); r != 0) {
          PushErrFirst(32012900, r, w.result, ExprShownText(item.text));
          break;
        }
        if (w.convertPieces) TranslateStr(value_, kOemToAnsi);
        if (int32_t r = WriteTextChannel(w.ch, value_, w.readCount, w.selected, false); r != 0)
          PushErrFirst(32013000, r, w.result, w.scope.target);
      } else {
        if (int32_t r = WriteTextChannel(w.ch, std::string(), w.readCount, w.selected, true); r != 0)
          PushErrFirst(32013100, r, w.result, w.scope.target);
        else
          ++w.selected;
      }
    }
  }

 private:
  ReportForm form_;
  std::string value_;
};

// The work of a verb; nullptr for a verb that walks no records.
std::unique_ptr<VerbWork> WorkOfVerb(int verb) {
  switch (verb) {
    case kVerbDelete: return std::make_unique<MarkWork>('*');
    case kVerbRecall: return std::make_unique<MarkWork>(' ');
    case kVerbReplace: return std::make_unique<ReplaceWork>();
    case kVerbCount: return std::make_unique<CountWork>();
    case kVerbSum: return std::make_unique<SumWork>();
    case kVerbList: return std::make_unique<ListWork>();
    case kVerbXml: return std::make_unique<XmlWork>();
    case kVerbForm: return std::make_unique<FormWork>();
    default: return nullptr;
  }
}

// Hands out the records of the scope in order. A walk that only reads, over every record
// in file order, takes the records in blocks straight from the file (after the cache has
// written its changes there) and copies only those it works on. A walk that writes in
// index order takes its record numbers first: a record whose key it changes moves in the
// index, and would be met again or make others be passed over.
class ScopeRecords {
 public:
  ScopeRecords(RecordScope &s, bool writes)
      : s_(s),
        area_(s.area),
        blocks_(!writes && !s.area->masterIndex && s.scopeMode == 0 && s.scopeRecord == 0 && s.area->pendingFind == 0),
        numbersFirst_(writes && s.area->masterIndex),
        recLen_(static_cast<size_t>(s.area->recordLength)),
        blockRecords_(static_cast<int32_t>(std::max<size_t>(1, (1u << 20) / std::max<size_t>(recLen_, 1)))) {}

  // The first record in scope (0: none); an error id, or 0.
  int32_t First(uint8_t *buf, int32_t &rec) {
    if (blocks_) {
      if (int32_t r = FlushRecordCache(area_); r != 0) return PushErr(32012400, r, area_->fileName);
    }
    if (int32_t r =
            ScopeFirstRecNo(area_, buf, area_->masterIndex, rec, s_.scopeMode, s_.scopeRecord, area_->masterKey);
        r != 0)
      return PushErr(32012400, r, area_->fileName);
    if (!numbersFirst_) return 0;
    try {
      for (int32_t r = rec; r != 0;) {
        order_.push_back(r);
        if (int32_t e = ScopeNextRecNo(area_, area_->masterIndex, 0, r, s_.scopeMode, s_.scopeRecord); e != 0)
          return PushErr(32014100, e, area_->fileName);
      }
    } catch (const std::bad_alloc &) {
      return PushErr(32013800);
    }
    rec = order_.empty() ? 0 : order_[0];
    return 0;
  }

  // Reads record rec: src points at its bytes, copied says whether they are in buf.
  bool Read(Walk &w, uint8_t *&src, bool &copied) {
    const int32_t rec = w.rec;
    if (!blocks_) {
      src = w.buf;
      copied = true;
      if (int32_t r = ReadRecord(area_, rec, w.buf); r != 0) {
        PushErrFirst(32012500, r, w.result, std::to_string(rec));
        return false;
      }
      return true;
    }
    if (rec > blockLast_) {
      Settle(w);
      const int32_t n = std::min(blockRecords_, area_->recordCount - rec + 1);
      const size_t bytes = static_cast<size_t>(n) * recLen_;
      try {
        // One byte more, zero as behind the record buffer, for a record read in place.
        block_.resize(bytes + 1);
      } catch (const std::bad_alloc &) {
        PushErrFirst(32012500, 0, w.result, std::to_string(rec));
        return false;
      }
      block_[bytes] = 0;
      const int64_t at = static_cast<int64_t>(rec - 1) * area_->recordLength + area_->headerLength;
      if (!TableFileRead(area_->tableFile, at, block_.data(), bytes)) {
        PushErrFirst(32012500, 0, w.result, std::to_string(rec));
        return false;
      }
      blockFirst_ = rec;
      blockLast_ = rec + n - 1;
    }
    src = block_.data() + static_cast<size_t>(rec - blockFirst_) * recLen_;
    copied = false;
    return true;
  }

  // The record in the buffer that expressions read, with its number as RECNO.
  void ToBuffer(Walk &w, const uint8_t *src, bool &copied) {
    if (copied) return;
    std::memcpy(w.buf, src, recLen_);
    area_->currentRecord = w.rec;
    copied = true;
    tested_ = nullptr;
  }

  // Tests the FOR condition on the record where it lies in the block, with its number as
  // RECNO; the buffer gets it later, when the verb works on it, or at Settle.
  int32_t TestInPlace(Walk &w, uint8_t *src) {
    NExType &e = *w.scope.forExpr;
    area_->currentRecord = w.rec;
    SetExprRecord(e, area_, src);
    tested_ = src;
    const int32_t t = TestExprCondition(e);
    SetExprRecord(e, area_, w.buf);
    return t;
  }

  // The buffer ends up with the last record tested or worked on, as when every tested
  // record was copied into it; before the block is read again and after the walk.
  void Settle(Walk &w) {
    if (!tested_) return;
    std::memcpy(w.buf, tested_, recLen_);
    tested_ = nullptr;
  }

  // Steps w.rec to the next record in scope (0: the end); false on a failure.
  bool Next(Walk &w) {
    if (blocks_) {
      // The area is left on the last record read, as record by record.
      area_->currentRecord = w.rec;
      w.rec = w.rec < area_->recordCount ? w.rec + 1 : 0;
    } else if (numbersFirst_) {
      w.rec = ++orderAt_ < order_.size() ? order_[orderAt_] : 0;
    } else if (int32_t r = ScopeNextRecNo(area_, area_->masterIndex, 0, w.rec, s_.scopeMode, s_.scopeRecord); r != 0) {
      PushErrFirst(32014100, r, w.result, area_->fileName);
      return false;
    }
    return true;
  }

 private:
  RecordScope &s_;
  WorkArea *area_;
  const bool blocks_, numbersFirst_;
  const size_t recLen_;
  const int32_t blockRecords_;
  std::vector<uint8_t> block_;
  int32_t blockFirst_ = 0, blockLast_ = -1;
  const uint8_t *tested_ = nullptr;  // the last record tested in place, not yet in the buffer
  std::vector<int32_t> order_;
  size_t orderAt_ = 0;
};

// With the standard fetches of names and full-text words a condition only reads the record
// it is bound to; another hook may write it, and then gets a copy.
bool ConditionOnlyReadsRecord() { return FetchNameValueHook == &FetchNameValue && FullTextHook == &FullTextMatch; }

// Tests the FOR condition on the record: 0 take it, 1 pass it over, else an error id.
// The direct test on the record bytes answers when it can; otherwise the evaluator reads the
// record in the block, or its copy in the buffer.
int32_t TestFor(Walk &w, const DirectCondition *direct, ScopeRecords &records, uint8_t *src, bool &copied) {
  int32_t t = direct ? direct->Test(src) : -1;
  if (t >= 0) return t == 1 ? 0 : 1;
  if (!copied && ConditionOnlyReadsRecord()) return records.TestInPlace(w, src);
  records.ToBuffer(w, src, copied);
  return TestExprCondition(*w.scope.forExpr);
}

// The one loop over the scope: every record in scope that passes FOR and is visible gets
// the verb's work, between its head and end lines.
int32_t WalkScope(RecordScope &s, VerbWork &work, uint8_t *buf) {
  WorkArea *area = s.area;
  Walk w(s, buf);
  ScopeRecords records(s, work.writes);
  if (int32_t r = records.First(buf, w.rec); r != 0) return r;

  const bool toScreen = s.target.empty();
  // messages: 163, 165
  if (work.channelled) {
    InitTextChannel(w.ch, ConvertToANSI ? 1 : 0);
    if (int32_t r =
            OpenTextChannel(w.ch, s.target, TitleMessage(s.verb), 163, 165, CountStep(area->recordCount),
                            area->recordCount, s.outputMode, true, s.displayMode, s.owner, nullptr, false, false);
        r != 0) {
      CloseTextChannel(w.ch, false, false);
      return PushErr(32012300, r, s.target);
    }
  }
  // The channel converts when it is told to.
  w.convertPieces = work.channelled && toScreen && w.ch.convert != 1;
  work.Head(w);

  // messages: 250
  const bool thirdLabel = s.forExpr != nullptr || ShowDel != 1;
  std::unique_ptr<CountWindowLink> progress;
  if (w.result == 0 && s.progressMode != kProgressNone)
    progress = StartCountWindow(s.owner, TitleMessage(s.verb), 165, thirdLabel ? 250 : 0, CountStep(area->recordCount),
                                0, area->recordCount, false, std::string());
  if (s.forExpr) SetExprRecord(*s.forExpr, area, buf);
  DirectCondition directFor;
  const bool useDirect = s.forExpr && directFor.Build(*s.forExpr, area);

  while (w.result == 0 && w.rec != 0) {
    uint8_t *src = nullptr;
    bool copied = true;
    if (!records.Read(w, src, copied)) break;
    ++w.readCount;
    bool take = true;
    if (s.forExpr) {
      const int32_t t = TestFor(w, useDirect ? &directFor : nullptr, records, src, copied);
      if (t == 1)
        take = false;
      else if (t != 0) {
        PushErrFirst(32013700, t, w.result, ExprShownText(s.forExpr->text));
        break;
      }
    }
    if (take && RecordVisible(src[0])) {
      records.ToBuffer(w, src, copied);
      work.Each(w);
    }
    if (w.result != 0) break;
    if (progress) {
      int32_t counter = w.readCount;
      if (!progress->StepCount(counter, thirdLabel ? w.selected : 0)) {
        PushErrFirst(32014005, 0, w.result, area->fileName);
        break;
      }
    }
    if (!records.Next(w)) break;
  }
  records.Settle(w);

  if (w.result == 0) work.End(w);
  // The count reached stays in view while the echo waits for its reader.
  if (progress && w.result == 0) progress->ShowCount(w.readCount, thirdLabel ? w.selected : 0);
  if (work.channelled) {
    if (w.result == 0) {
      if (int32_t r = CloseTextChannel(w.ch, IsPrinterName(s.target), true); r != 0)
        PushErrFirst(32014200, r, w.result, s.target);
    } else {
      // What was written so far stays in the file.
      CloseTextChannel(w.ch, false, false);
    }
  }
  // messages: 175
  if (progress) {
    if (s.progressMode == kProgressWithEnd && w.result == 0)
      // REPLACE's target is the WITH text of the line, in code page 437 as the executor gave it;
      // the report shows it as the window shows text
      progress->EndCount(EndMessage(s.verb, s.verb == kVerbReplace ? std::string() : s.target), 175, w.selected,
                         s.verb == kVerbReplace ? TranslatedCopy(s.target, kOemToAnsi) : s.target);
    else
      progress->EndCount(0, 0, 0, std::string());
  }
  work.Finish(w);
  return w.result;
}

// The positional arguments; a leading ALL is a scope word only, and for verbs that take
// one a leading whole number is the record to work on.
void GatherArguments(RecordScope &s, const VerbWork &work, const CommandFileNames *list, int32_t argCount) {
  if (list)
    for (int i = 0; i < argCount && i < kFileNameListSize; ++i) s.args.push_back((*list)[static_cast<size_t>(i)]);
  const std::string first = s.args.empty() ? std::string() : s.args[0];
  s.number = s.scopeRecord;
  if (!s.args.empty() && s.args[0] == "ALL") {
    s.scopeMode = 0;
    s.scopeRecord = 0;
    s.number = 0;
    s.args.erase(s.args.begin());
  } else if (!s.args.empty() && work.leadingNumber) {
    int32_t whole = 0;
    if (ReadsAsWholeNumber(s.args[0], whole)) {
      s.number = whole;
      s.numbered = true;
      s.args.erase(s.args.begin());
    }
  }
  // REPLACE's target: what follows a leading ALL or record number (the entry itself when
  // nothing follows), kept whole with the blanks that parted it.
  s.targetText = s.args.empty() ? first : s.args[0];
  for (size_t i = 1; i < s.args.size(); ++i) s.targetText += " " + s.args[i];
  s.targetWords = std::max<size_t>(s.args.size(), 1);
}

}  // namespace

int32_t ProcessRecordScope(WorkArea *area, int verb, const std::string &target, WindowHandle owner, uint8_t displayMode,
                           int progressMode, NExType *forExpr, const CommandFileNames *list, int scopeMode,
                           int32_t scopeRecord, int32_t argCount, const std::string &formFile, uint8_t outputMode) {
  if (!area) return PushErr(32010101);
  if (!area->HasTableFile() || area->fileMode == 255) return PushErr(32010201);
  std::unique_ptr<VerbWork> work;
  try {
    work = WorkOfVerb(verb);
  } catch (const std::bad_alloc &) {
    return PushErr(32013800);
  }
  if (work && work->writes && area->fileMode != 2) return PushErr(32010301, 0, area->fileName);
  if (area->recordCount <= 0) return PushErr(32010401, 0, area->fileName);

  RecordScope s;
  s.area = area;
  s.verb = verb;
  s.target = target;
  s.owner = owner;
  s.displayMode = displayMode;
  s.progressMode = progressMode;
  s.forExpr = forExpr;
  s.scopeMode = scopeMode;
  s.scopeRecord = scopeRecord;
  s.formFile = formFile;
  s.outputMode = outputMode;
  if (work) GatherArguments(s, *work, list, argCount);

  std::vector<uint8_t> buffer;
  try {
    buffer.assign(static_cast<size_t>(area->recordLength) + 1, 0);
  } catch (const std::bad_alloc &) {
    return PushErr(32013800);
  }
  if (area->cacheSize == 0) {
    if (int32_t r = SetupRecordCache(area, 0, 80, 1); r != 0) return PushErr(32010500, r, area->fileName);
  }
  uint8_t *buf = buffer.data();
  // Record 0 or below is no record, as one beyond the last is not: it must not leave the
  // scope at every record.
  if (work && work->writes && s.numbered && s.number < 1)
    return PushErr(32012500, ReadRecord(area, s.number, buf), std::to_string(s.number));
  if (!work) return PushErr(32013601, 0, std::to_string(verb));
  if (int32_t r = work->Prepare(s, buf); r != 0) return r;
  return WalkScope(s, *work, buf);
}

namespace {

std::string WithoutEndSeparator(std::string folder) {
  while (folder.size() > 1 && IsDirSep(folder.back())) folder.pop_back();
  return folder;
}

// Whether a table file lies in the current folder; both are names of the file layer, compared
// as it finds names.
bool InCurrentFolder(const std::string &fileName) {
  return OsSameNameCaseBlind(WithoutEndSeparator(DirPart(fileName)), WithoutEndSeparator(OsCurrentFolder()));
}

}  // namespace

int32_t DeleteFolderTables(WindowHandle owner) {
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->HasTableFile() || a->recordCount <= 0 || !InCurrentFolder(a->fileName)) continue;
    int32_t r = ProcessRecordScope(a, kVerbDelete, std::string(), owner, 0, kProgressNone, nullptr, nullptr, 0, 0, 0,
                                   std::string(), 1);
    if (r != 0) return PushErr(27050100, r, a->fileName);
  }
  return 0;
}

int32_t RecallLinkedRecords(WorkArea *base, int32_t &depth) {
  if (!base || !base->HasTableFile() || base->recordCount <= 0) return 0;
  if (!InCurrentFolder(base->fileName)) return 0;
  std::vector<uint8_t> buf, linked;
  try {
    buf.assign(static_cast<size_t>(base->recordLength) + 1, 0);
  } catch (const std::bad_alloc &) {
    return PushErr(27060700);
  }
  std::vector<bool> followed(static_cast<size_t>(base->fieldCount) + 1, false);
  for (int32_t n = 1; n <= base->recordCount; ++n) {
    if (int32_t r = ReadRecord(base, n, buf.data()); r != 0) return PushErr(27060100, r, std::to_string(n));
    // Below the first table only records that are still in use lead further.
    if (depth > 0 && buf[0] == '*') continue;
    for (int f = 1; f <= base->fieldCount; ++f) {
      const FieldDesc &fd = base->Field(f);
      if (fd.type != ftPoint || fd.linkedArea == 0) continue;
      WorkArea *target = WorkAreaTable[fd.linkedArea];
      if (!target || !target->HasTableFile()) continue;
      std::string text;
      if (int32_t r = GetFieldText(base, buf.data(), f, text, 255); r != 0) return PushErr(27060600, r, fd.name);
      int32_t link = 0;
      if (int32_t r = ParseInt(text, link); r != 0) return PushErr(27060200, r, text);
      if (link <= 0) continue;
      try {
        linked.assign(static_cast<size_t>(target->recordLength) + 1, 0);
      } catch (const std::bad_alloc &) {
        return PushErr(27060800, 0, target->fileName);
      }
      if (int32_t r = ReadRecord(target, link, linked.data()); r != 0) return PushErr(27060300, r, std::to_string(link));
      if (linked[0] == '*') {
        linked[0] = ' ';
        if (int32_t r = WriteRecord(target, link, linked.data()); r != 0)
          return PushErr(27060400, r, std::to_string(link));
        followed[static_cast<size_t>(f)] = true;
      }
    }
    if (buf[0] != ' ') {
      buf[0] = ' ';
      if (int32_t r = WriteRecord(base, n, buf.data()); r != 0) return PushErr(27060500, r, std::to_string(n));
    }
  }
  // Each step down needs a newly recalled record, so links that go round end.
  for (int f = 1; f <= base->fieldCount; ++f) {
    if (!followed[static_cast<size_t>(f)]) continue;
    ++depth;
    int32_t r = RecallLinkedRecords(WorkAreaTable[base->Field(f).linkedArea], depth);
    --depth;
    if (r != 0) return r;
  }
  return 0;
}
