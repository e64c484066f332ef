// Record-scope commands: one walk over the records in scope, with the verb's work per record.
#include "commands/hdseq3.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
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

bool ReadsAsWholeNumber(const std::string &s, int32_t &n) {
  if (!IsNumberStr(s)) return false;
  double x = 0;
  if (ParseReal(s, x) != 0) return false;
  x = std::nearbyint(x);
  if (!(x >= -2147483647.0 && x <= 2147483647.0)) return false;
  n = static_cast<int32_t>(x);
  return true;
}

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
  CloseFileQuiet(f);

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
      return PushErr(32011000, r, text);
    }
    const int n = CommandArgCount(cmd);
    std::vector<std::string> args;
    for (int k = 1; k <= n; ++k) args.push_back(CommandArg(cmd, k));
    DoneCommand(cmd);
    for (std::string a : args) {
      int32_t whole = 0;
      if (!a.empty() && (a[0] == '#' || a[0] == '^')) a = "(\t," + a.substr(1) + ")";
      else if (ReadsAsWholeNumber(a, whole)) a = "'\t'";
      if (static_cast<int>(form.items.size()) >= kMaxFormItems) return PushErr(32011100, 0, a);
      ExprPtr e = NewExpr();
      if (!e) return PushErr(32011100, 0, a);
      if (int32_t r = e->Compile(area, buffer, owner, a); r != 0) return PushErr(32011200, r, a);
      form.items.push_back(std::move(e));
      if (!addStep(1, static_cast<uint8_t>(form.items.size()))) return PushErr(32011100, 0, a);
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
    if (e.compareMode != 0 || !e.root || !area) return false;
    area_ = area;
    slot_ = AreaSlotNumber(area);
    if (slot_ == 0) return false;
    return Add(*e.root) >= 0;
  }
  // 1 holds, 0 does not, -1 unknown.
  int Test(const uint8_t *rec) const { return Eval(0, rec); }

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
  };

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
      nodes_[static_cast<size_t>(at)].left = l;
      nodes_[static_cast<size_t>(at)].right = r;
      return at;
    }
    if (n.code < kOpEqu || n.code > kOpSmaller || !n.child[0] || !n.child[1]) return -1;
    const ExprNode *field = n.child[0].get(), *lit = n.child[1].get();
    bool fieldLeft = true;
    if (field->code == 0) {
      std::swap(field, lit);
      fieldLeft = false;
    }
    if (lit->code != 0 || field->code <= kNameCodeBase) return -1;
    const int32_t code = field->code - kNameCodeBase;
    if (code < kFieldCodeBase || ((code - kFieldCodeBase) >> 8) != slot_) return -1;
    const int f = code & 0xFF;
    if (f < 1 || f > area_->fieldCount || static_cast<size_t>(f) > area_->fields.size()) return -1;
    const FieldDesc &fd = area_->Field(f);
    Node node;
    node.kind = kString;
    node.op = n.code;
    node.fieldLeft = fieldLeft;
    node.offset = static_cast<uint16_t>(fd.offset - 1);
    node.length = fd.length;
    if (fd.type == ftChar && field->type == kExString && lit->type == kExString) {
      node.text = lit->value.stringValue;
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

  int Eval(int at, const uint8_t *rec) const {
    const Node &n = nodes_[static_cast<size_t>(at)];
    if (n.kind == kAnd || n.kind == kOr) {
      int l = Eval(n.left, rec);
      int r = Eval(n.right, rec);
      if (l < 0 || r < 0) return -1;
      return n.kind == kAnd ? (l & r) : (l | r);
    }
    const char *p = nullptr;
    size_t len = 0;
    TrimmedField(rec, n.offset, n.length, p, len);
    int c = 0;
    if (n.kind == kString) {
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
};

}  // namespace

bool IsDirectCondition(const NExType &condition, const WorkArea *area) {
  DirectCondition d;
  return d.Build(condition, area);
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

// error ids: 32014005
int32_t ProcessRecordScope(WorkArea *area, int verb, const std::string &target, WindowHandle owner,
                           uint8_t displayMode, int progressMode, NExType *forExpr,
                           const CommandFileNames *list, int scopeMode, int32_t scopeRecord,
                           int32_t argCount, const std::string &formFile, uint8_t outputMode) {
  if (!area) return PushErr(32010101);
  if (!area->HasTableFile() || area->fileMode == 255) return PushErr(32010201);
  const bool writes = verb == kVerbDelete || verb == kVerbRecall || verb == kVerbReplace;
  if (writes && area->fileMode != 2) return PushErr(32010301, 0, area->fileName);
  if (area->recordCount <= 0) return PushErr(32010401, 0, area->fileName);

  // The positional arguments; a leading ALL is a scope word only.
  std::vector<std::string> args;
  if (list)
    for (int i = 0; i < argCount && i < kFileNameListSize; ++i) args.push_back((*list)[static_cast<size_t>(i)]);
  // REPLACE's target: the second entry of two (the first is then a scope word or number),
  // else the first.
  const std::string targetText = args.size() == 2 ? args[1] : args.empty() ? std::string() : args[0];
  int32_t n = scopeRecord;
  bool numbered = false;
  if (!args.empty() && args[0] == "ALL") {
    scopeMode = 0;
    scopeRecord = 0;
    n = 0;
    args.erase(args.begin());
  } else if (!args.empty() && (writes || verb == kVerbForm)) {
    int32_t whole = 0;
    if (ReadsAsWholeNumber(args[0], whole)) {
      n = whole;
      numbered = true;
      args.erase(args.begin());
    }
  }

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
  const char d = static_cast<char>(ListDelim);
  // Record 0 or below is no record, as one beyond the last is not: it must not leave the
  // scope at every record.
  if (writes && numbered && n < 1) return PushErr(32012500, ReadRecord(area, n, buf), std::to_string(n));

  // Verb-specific preparation.
  uint8_t mark = ' ';
  ExprPtr withExpr, targetExpr;
  int32_t targetCode = 0;
  std::vector<ExprPtr> slots;           // LIST, XML: slot 0 the record number; SUM: the items
  std::vector<std::string> slotNames;   // column or element names, item texts of SUM
  std::vector<double> sums;
  // LIST, XML: columns read from the record bytes instead of through slots[i].
  enum : uint8_t { kColExpr, kColText, kColWhole, kColReal, kColRecNo };
  struct DirectColumn {
    uint8_t kind = kColExpr;
    uint16_t offset = 0, length = 0;
  };
  std::vector<DirectColumn> direct;
  ReportForm form;
  switch (verb) {
    case kVerbDelete:
    case kVerbRecall:
      mark = verb == kVerbDelete ? '*' : ' ';
      if (n >= 1) {
        scopeRecord = n;
        if (scopeMode == 0) scopeMode = smEqual;
      }
      break;
    case kVerbReplace: {
      if (n >= 1) {
        scopeRecord = n;
        scopeMode = smEqual;
      }
      // The executor has already brought the whole line to code page 437.
      withExpr = NewExpr();
      if (!withExpr) return PushErr(32011300);
      targetExpr = NewExpr();
      if (!targetExpr) return PushErr(32011400);
      if (int32_t r = withExpr->Compile(area, buf, owner, target); r != 0) return PushErr(32011600, r, target);
      if (int32_t r = targetExpr->Compile(area, buf, owner, targetText); r != 0)
        return PushErr(32011800, r, targetText);
      int c = CheckReplaceTarget(targetExpr->e, withExpr->e);
      if (c == 1) return PushErr(32011901, 0, targetText);
      if (c == 2) return PushErr(32012001, 0, targetText);
      targetCode = ExprOperandCode(targetExpr->e);
      break;
    }
    case kVerbSum:
      if (args.empty()) return PushErr(32015801);
      for (size_t i = 0; i < args.size() && static_cast<int>(i) < kMaxSumItems; ++i) {
        ExprPtr e = NewExpr();
        if (!e) return PushErr(32015900, 0, args[i]);
        if (int32_t r = e->Compile(area, buf, owner, "REAL(" + args[i] + ")"); r != 0)
          return PushErr(32016000, r, args[i]);
        uint8_t k = ExprResultKind(e->e);
        if (k != kExReal && k != kExInteger) return PushErr(32016101, 0, args[i]);
        slots.push_back(std::move(e));
        slotNames.push_back(args[i]);
      }
      sums.assign(slots.size(), 0.0);
      break;
    case kVerbList:
    case kVerbXml: {
      const bool fields = args.empty();
      const int columns = fields ? area->fieldCount : static_cast<int>(args.size());
      for (int i = 0; i <= columns; ++i) {
        std::string text, name;
        if (i == 0) {
          text = "STR(RECNO)";
          name = verb == kVerbXml ? "record_number" : "RECNO";
        } else if (fields) {
          const FieldDesc &f = area->Field(i);
          name = text = f.name;
          // A point field listed through the expression its definition gives it.
          if (f.type == ftPoint && f.showExpr != 0 && f.showExpr <= PrjList.size() &&
              PrjList[f.showExpr - 1].expr != nullptr)
            text = PrjList[f.showExpr - 1].expr->text;
        } else {
          name = text = args[static_cast<size_t>(i - 1)];
        }
        ExprPtr e = NewExpr();
        if (!e) return PushErr(32012100, 0, name);
        if (int32_t r = e->Compile(area, buf, owner, text); r != 0) {
          // A field whose name reads as no expression ("1ST", "A&B") is listed as it is stored.
          if (!fields || i == 0 || text != name) return PushErr(32015700, r, name);
          ClearErrorStack();
          e.reset();
        }
        DirectColumn dc;
        const FieldDesc *fd = fields && i > 0 ? &area->Field(i) : nullptr;
        if (i == 0) {
          dc.kind = kColRecNo;
        } else if (!e) {
          dc.kind = kColText;
        } else if (const ExprNode *root = e->e.root.get(); root && root->code > kNameCodeBase) {
          const int32_t code = root->code - kNameCodeBase;
          const int f = code & 0xFF;
          if (code >= kFieldCodeBase && ((code - kFieldCodeBase) >> 8) == AreaSlotNumber(area) && f >= 1 &&
              f <= area->fieldCount) {
            fd = &area->Field(f);
            if (fd->type == ftChar && root->type == kExString) dc.kind = kColText;
            else if (fd->type == ftNumeric && root->type == kExInteger) dc.kind = kColWhole;
            else if (fd->type == ftNumeric && root->type == kExReal) dc.kind = kColReal;
          }
        }
        if (fd) {
          dc.offset = static_cast<uint16_t>(fd->offset - 1);
          dc.length = fd->length;
        }
        direct.push_back(dc);
        slots.push_back(std::move(e));
        slotNames.push_back(verb == kVerbXml ? XmlElementName(name) : name);
      }
      break;
    }
    case kVerbForm:
      if (n >= 1) {
        scopeRecord = n;
        if (scopeMode == 0) scopeMode = smEqual;
      }
      if (int32_t r = LoadReportForm(formFile, area, buf, owner, form); r != 0) return r;
      break;
    case kVerbCount:
      break;
    default:
      return PushErr(32013601, 0, std::to_string(verb));
  }

  // A walk that only reads, over every record in file order, takes the records in blocks
  // straight from the file (after the cache has written its changes there) and copies only
  // those it works on.
  const bool blocks = !writes && !area->masterIndex && scopeMode == 0 && scopeRecord == 0 && area->pendingFind == 0;
  if (blocks) {
    if (int32_t r = FlushRecordCache(area); r != 0) return PushErr(32012400, r, area->fileName);
  }
  const size_t recLen = static_cast<size_t>(area->recordLength);
  std::vector<uint8_t> block;
  int32_t blockFirst = 0, blockLast = -1;
  const int32_t blockRecords = static_cast<int32_t>(std::max<size_t>(1, (1u << 20) / std::max<size_t>(recLen, 1)));

  int32_t rec = 0;
  if (int32_t r = ScopeFirstRecNo(area, buf, area->masterIndex, rec, scopeMode, scopeRecord, area->masterKey); r != 0)
    return PushErr(32012400, r, area->fileName);
  // A walk that writes in index order takes its record numbers first: a record whose key
  // it changes moves in the index, and would be met again or make others be passed over.
  const bool numbersFirst = writes && area->masterIndex;
  std::vector<int32_t> order;
  size_t orderAt = 0;
  if (numbersFirst) {
    try {
      for (int32_t r = rec; r != 0;) {
        order.push_back(r);
        if (int32_t e = ScopeNextRecNo(area, area->masterIndex, 0, r, scopeMode, scopeRecord); e != 0)
          return PushErr(32014100, e, area->fileName);
      }
    } catch (const std::bad_alloc &) {
      return PushErr(32013800);
    }
    rec = order.empty() ? 0 : order[0];
  }

  const bool channelled = verb == kVerbList || verb == kVerbForm || verb == kVerbSum || verb == kVerbXml;
  const bool toScreen = target.empty();
  TextChannel ch;
  // messages: 163, 165
  if (channelled) {
    InitTextChannel(ch, ConvertToANSI ? 1 : 0);
    if (int32_t r = OpenTextChannel(ch, target, TitleMessage(verb), 163, 165, CountStep(area->recordCount),
                                    area->recordCount, outputMode, true, displayMode, owner, nullptr, false,
                                    false);
        r != 0) {
      CloseTextChannel(ch, false, false);
      return PushErr(32012300, r, target);
    }
  }
  // Screen lines reach the window in Windows-1252; the channel converts when it is told to.
  const bool convertPieces = channelled && toScreen && ch.convert != 1;

  int32_t result = 0;
  auto fail = [&](int32_t place, int32_t callee, std::string_view extra) {
    if (result == 0) result = PushErr(place, callee, extra);
  };

  if (verb == kVerbList) {
    std::string head = "RECNO";
    head += d;
    for (size_t i = 1; i < slotNames.size(); ++i) {
      head += slotNames[i];
      head += d;
    }
    if (head.size() > 255) head.resize(255);
    if (convertPieces) TranslateStr(head, kOemToAnsi);
    if (int32_t r = WriteTextChannel(ch, head, 0, 0, true); r != 0) fail(32016700, r, target);
  } else if (verb == kVerbXml) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vendrix>\r\n<title>";
    head += XmlEscapedText(area->fileName);
    head += "</title>";
    if (int32_t r = WriteTextChannel(ch, head, 0, 0, true); r != 0) fail(32016800, r, target);
  }

  // messages: 250
  const bool thirdLabel = forExpr != nullptr || ShowDel != 1;
  std::unique_ptr<CountWindowLink> progress;
  if (result == 0 && progressMode != kProgressNone)
    progress = StartCountWindow(owner, TitleMessage(verb), 165, thirdLabel ? 250 : 0, CountStep(area->recordCount),
                                0, area->recordCount, false, std::string());
  if (forExpr) SetExprRecord(*forExpr, area, buf);
  DirectCondition directFor;
  const bool useDirect = forExpr && directFor.Build(*forExpr, area);

  // The text of column i of the current record, as the evaluator would give it.
  char digits[16];
  auto columnText = [&](size_t i, std::string &text) -> int32_t {
    const DirectColumn &dc = direct[i];
    if (dc.kind == kColRecNo) {
      auto end = std::to_chars(digits, digits + sizeof digits, rec).ptr;
      text.assign(digits, end);
      return 0;
    }
    if (dc.kind != kColExpr) {
      const char *p = nullptr;
      size_t len = 0;
      TrimmedField(buf, dc.offset, dc.length, p, len);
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
        auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        text.assign(digits, end);
        return 0;
      }
    }
    return EvaluateExprText(slots[i]->e, text, 255);
  };

  int32_t readCount = 0, selected = 0;
  std::string value, line;
  while (result == 0 && rec != 0) {
    const uint8_t *src = buf;
    bool copied = true;
    if (blocks) {
      if (rec > blockLast) {
        const int32_t n = std::min(blockRecords, area->recordCount - rec + 1);
        try {
          block.resize(static_cast<size_t>(n) * recLen);
        } catch (const std::bad_alloc &) {
          fail(32012500, 0, std::to_string(rec));
          break;
        }
        const int64_t at = static_cast<int64_t>(rec - 1) * area->recordLength + area->headerLength;
        if (!TableFileRead(area->tableFile, at, block.data(), block.size())) {
          fail(32012500, 0, std::to_string(rec));
          break;
        }
        blockFirst = rec;
        blockLast = rec + n - 1;
      }
      src = block.data() + static_cast<size_t>(rec - blockFirst) * recLen;
      copied = false;
    } else if (int32_t r = ReadRecord(area, rec, buf); r != 0) {
      fail(32012500, r, std::to_string(rec));
      break;
    }
    // The record in the buffer that expressions read, with its number as RECNO.
    auto toBuffer = [&] {
      if (copied) return;
      std::memcpy(buf, src, recLen);
      area->currentRecord = rec;
      copied = true;
    };
    ++readCount;
    bool take = true;
    if (forExpr) {
      int32_t t = useDirect ? directFor.Test(src) : -1;
      if (t >= 0) {
        t = t == 1 ? 0 : 1;
      } else {
        toBuffer();
        t = TestExprCondition(*forExpr);
      }
      if (t == 1) take = false;
      else if (t != 0) {
        fail(32013700, t, forExpr->text);
        break;
      }
    }
    if (take && RecordVisible(src[0])) {
      toBuffer();
      switch (verb) {
        case kVerbDelete:
        case kVerbRecall:
          if (buf[0] != mark) {
            buf[0] = mark;
            if (int32_t r = WriteRecord(area, rec, buf); r != 0) fail(32012600, r, std::to_string(rec));
            ++selected;
          }
          break;
        case kVerbReplace:
          if (int32_t r = EvaluateExprText(withExpr->e, value, 255); r != 0) {
            fail(32013400, r, target);
          } else if (int32_t r2 = StoreNameValue(targetCode, area, buf, value); r2 != 0) {
            fail(32013500, r2, value);
          } else if (int32_t r3 = WriteRecord(area, rec, buf); r3 != 0) {
            fail(32015300, r3, std::to_string(rec));
          } else {
            ++selected;
          }
          break;
        case kVerbCount:
          ++selected;
          break;
        case kVerbSum:
          ++selected;
          for (size_t i = 0; i < slots.size(); ++i) {
            ExprValue v;
            if (int32_t r = EvaluateExpr(slots[i]->e, v); r != 0) {
              fail(32016200, r, slotNames[i]);
              break;
            }
            sums[i] += v.kind == kExInteger ? static_cast<double>(v.integerValue) : v.realValue;
          }
          break;
        case kVerbList:
          // The line is gathered and written once: a write per piece costs a system call each.
          line.clear();
          for (size_t i = 0; i < slots.size(); ++i) {
            if (int32_t r = columnText(i, value); r != 0) {
              fail(32013200, r, slotNames[i]);
              break;
            }
            if (convertPieces) TranslateStr(value, kOemToAnsi);
            if (i == 0) {
              line += value;
              line += buf[0] == '*' ? " *" : "  ";
              line += d;
            } else if (!value.empty()) {
              line += value;
              line += d;
            } else if (d != ' ') {
              line += d;
            }
          }
          if (result != 0) break;
          if (int32_t r = WriteTextChannel(ch, line, readCount, selected, true); r != 0) fail(32013300, r, target);
          ++selected;
          break;
        case kVerbXml:
          if (int32_t r = WriteTextChannel(ch, "<record>", readCount, selected, true); r != 0) {
            fail(32016900, r, target);
            break;
          }
          for (size_t i = 0; i < slots.size(); ++i) {
            if (int32_t r = columnText(i, value); r != 0) {
              fail(32013200, r, slotNames[i]);
              break;
            }
            if (value.empty()) continue;
            line = " <" + slotNames[i] + ">" + XmlEscapedText(value) + "</" + slotNames[i] + ">";
            if (int32_t r = WriteTextChannel(ch, line, readCount, selected, true); r != 0) {
              fail(32013300, r, target);
              break;
            }
          }
          if (result != 0) break;
          if (int32_t r = WriteTextChannel(ch, "</record>", readCount, selected, true); r != 0)
            fail(32017000, r, target);
          ++selected;
          break;
        case kVerbForm:
          for (size_t s = 0; s + 1 < form.steps.size() && result == 0; s += 2) {
            if (form.steps[s] == 1) {
              const NExType &item = form.items[form.steps[s + 1] - 1]->e;
              if (int32_t r = EvaluateExprText(form.items[form.steps[s + 1] - 1]->e, value, 255); r != 0) {
                fail(32012900, r, item.text);
                break;
              }
              if (convertPieces) TranslateStr(value, kOemToAnsi);
              if (int32_t r = WriteTextChannel(ch, value, readCount, selected, false); r != 0)
                fail(32013000, r, target);
            } else {
              if (int32_t r = WriteTextChannel(ch, std::string(), readCount, selected, true); r != 0)
                fail(32013100, r, target);
              else
                ++selected;
            }
          }
          break;
      }
    }
    if (result != 0) break;
    if (progress) {
      int32_t counter = readCount;
      if (!progress->StepCount(counter, thirdLabel ? selected : 0)) {
        fail(32014005, 0, area->fileName);
        break;
      }
    }
    if (blocks) {
      // The area is left on the last record read, as record by record.
      area->currentRecord = rec;
      rec = rec < area->recordCount ? rec + 1 : 0;
    } else if (numbersFirst) {
      rec = ++orderAt < order.size() ? order[orderAt] : 0;
    } else if (int32_t r = ScopeNextRecNo(area, area->masterIndex, 0, rec, scopeMode, scopeRecord); r != 0) {
      fail(32014100, r, area->fileName);
      break;
    }
  }

  if (result == 0 && verb == kVerbSum) {
    for (size_t i = 0; i < slots.size() && result == 0; ++i) {
      std::string text = slotNames[i] + " = " + RealStr(sums[i], -1, -1);
      if (int32_t r = WriteTextChannel(ch, text, readCount, selected, false); r != 0) {
        fail(32016300, r, target);
        break;
      }
      if (selected > 0) {
        // The average sign as the output's code page shows it.
        char avg = static_cast<char>(ch.convert == 1 ? AnsiToOemTable[216] : 216);
        text = std::string(" (") + avg + " " + RealStr(sums[i] / selected, -1, -1) + ") @ " +
               std::to_string(selected) + " record(s).";
        if (int32_t r = WriteTextChannel(ch, text, readCount, selected, true); r != 0) fail(32016500, r, target);
      } else if (int32_t r = WriteTextChannel(ch, " @ 0 records.", readCount, selected, true); r != 0) {
        fail(32016400, r, target);
      }
    }
  }
  if (result == 0 && verb == kVerbXml) {
    if (int32_t r = WriteTextChannel(ch, "</Vendrix>", readCount, selected, true); r != 0) fail(32017000, r, target);
  }

  if (channelled) {
    if (result == 0) {
      if (int32_t r = CloseTextChannel(ch, IsPrinterName(target), true); r != 0) fail(32014200, r, target);
    } else {
      // What was written so far stays in the file.
      CloseTextChannel(ch, false, false);
    }
  }
  // messages: 175
  if (progress) {
    if (progressMode == kProgressWithEnd && result == 0)
      progress->EndCount(EndMessage(verb, verb == kVerbReplace ? std::string() : target), 175, selected, target);
    else
      progress->EndCount(0, 0, 0, std::string());
  }
  if (result == 0 && verb == kVerbCount && !target.empty()) {
    if (int32_t r = AssignSymbol(area, buf, false, std::to_string(selected), target); r != 0)
      fail(32015500, r, target);
  }
  return result;
}

namespace {

// The current folder as table file names hold it: upper case, no separator at the end.
std::string CurrentFolderUpper() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  while (folder.size() > 1 && IsDirSep(folder.back())) folder.pop_back();
  return UpperCopy(folder);
}

// The folder of a table file, without the separator.
std::string TableFolderUpper(const std::string &fileName) {
  std::string folder = DirPart(fileName);
  while (folder.size() > 1 && IsDirSep(folder.back())) folder.pop_back();
  return UpperCopy(folder);
}

}  // namespace

int32_t DeleteFolderTables(WindowHandle owner) {
  const std::string here = CurrentFolderUpper();
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (!a || !a->HasTableFile() || a->recordCount <= 0 || TableFolderUpper(a->fileName) != here) continue;
    int32_t r = ProcessRecordScope(a, kVerbDelete, std::string(), owner, 0, kProgressNone, nullptr, nullptr, 0, 0, 0,
                                   std::string(), 1);
    if (r != 0) return PushErr(27050100, r, a->fileName);
  }
  return 0;
}

int32_t RecallLinkedRecords(WorkArea *base, int32_t &depth) {
  if (!base || !base->HasTableFile() || base->recordCount <= 0) return 0;
  if (TableFolderUpper(base->fileName) != CurrentFolderUpper()) return 0;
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
