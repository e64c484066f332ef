// Expression scanner and parser.
#include "engine/NPScan.h"

#include <cstring>
#include <string>

#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// These defaults fill the hook pointers until start-up sets others. Placeholders fail with
// 22160101, and the cleared query condition makes the scanner report 12050805, so neither kind of
// "?" is silently accepted.
int32_t DefaultFetch(int32_t code, WorkArea *, uint8_t *, ExprValue &value) {
  return SystemVariableValue(code, value);
}
int32_t DefaultPlaceholder(WorkArea *, std::string &, void *) { return 22160101; }
int32_t DefaultQbe(WorkArea *, std::string &condition, void *) {
  condition.clear();
  return 0;
}
int32_t NoField(WorkArea *, std::string_view) { return 0; }
std::string NoFieldText(WorkArea *, int32_t) { return std::string(); }
uint8_t NoFullText(std::string_view, WorkArea *, uint8_t *, int32_t, int32_t) { return 0; }
bool NoSymbol(std::string_view, WorkArea *) { return false; }
int32_t NoArray(int32_t, int32_t, ExprValue &) { return 22190101; }
bool NoSystemValue(int32_t, ExprValue &) { return false; }

constexpr const char *kTypeNames[] = {"REAL", "STRING", "INTEGER", "", "[UNDEF]", "NUMERIC", "CHAIN"};

constexpr const char *kNodeNames[] = {"",       "OR",      "AND", "EQU", "UNEQU", "BIGEQU",
                                      "BIGGER", "SMEQU",   "SMALLER", "SHR", "SHL", "PLUS",
                                      "MINUS",  "MULT",    "DIV", "RDIV", "MOD", "SQR", "IN"};

// Written forms of the operators and their codes.
constexpr char kSingleOps[] = "+-/*=^$|&><%";
// Parallel to kSingleOps by index: "$" at index 6 gives 18 and "%" at index 11 gives 16. A
// character added to one list needs its code at the same place in the other.
constexpr int32_t kSingleCodes[] = {11, 12, 15, 13, 3, 17, 18, 1, 2, 6, 8, 16};
constexpr const char *kPairOps[] = {">=", "<=", "<>"};
// Same order as kPairOps, and the values must equal the ExprOperator codes, because the parser
// uses them as binding levels.
constexpr int32_t kPairCodes[] = {5, 7, 4};
constexpr const char *kWordOps[] = {"DIV", "MOD", "AND", "OR", "SHL", "SHR", "SQR", "IN"};
constexpr int32_t kWordCodes[] = {14, 16, 2, 1, 10, 9, 17, 18};

constexpr uint8_t R = kExReal, S = kExString, I = kExInteger, A = kExAny, U = kExUndef,
                  N = kExNumeric;
// The order is fixed: entry i is function 101 + i, and the parser names 113, 120 and 126 directly.
// A new entry goes at the end, together with the array size, the loop in FunctionNumber and
// kLastFunction. With argCount 0 the count is free, and the first U marks where further arguments
// are refused.
const ExprFunctionInfo kFunctions[58] = {
    {"AT", 2, {S, S, U, U}, I},          {"SUBSTR", 0, {S, I, I, U}, S},
    {"STR", 0, {N, I, I, U}, S},         {"VAL", 1, {S, U, U, U}, R},
    {"LEN", 1, {S, U, U, U}, I},         {"LOCASE", 1, {S, U, U, U}, S},
    {"UPCASE", 1, {S, U, U, U}, S},      {"TRIM", 1, {S, U, U, U}, S},
    {"CHR", 1, {I, U, U, U}, S},         {"ORD", 1, {S, U, U, U}, I},
    {"TIMEVAL", 1, {S, U, U, U}, I},     {"REPLSTR", 3, {S, S, S, U}, S},
    {"IFF", 3, {I, A, A, U}, A},         {"ROUND", 0, {N, I, U, U}, R},
    {"DELETE", 3, {S, I, I, U}, S},      {"SIN", 1, {N, U, U, U}, R},
    {"TRUNC", 1, {N, U, U, U}, I},       {"LPOS", 2, {S, S, U, U}, I},
    {"POS", 2, {S, S, U, U}, I},         {"ABS", 1, {N, U, U, U}, N},
    {"LTRIM", 1, {S, U, U, U}, S},       {"RTRIM", 1, {S, U, U, U}, S},
    {"ISNUM", 1, {S, U, U, U}, I},       {"SPACE", 1, {I, U, U, U}, S},
    {"NOT", 1, {I, U, U, U}, I},         {"REAL", 1, {N, U, U, U}, R},
    {"DELINS", 4, {S, I, I, S}, S},      {"INSERT", 3, {S, I, S, U}, S},
    {"FULLTEXT", 0, {S, I, I, U}, I},    {"GETM", 1, {I, U, U, U}, S},
    {"HEX", 1, {I, U, U, U}, S},         {"DECIM", 1, {S, U, U, U}, I},
    {"DATVAL", 1, {S, U, U, U}, I},      {"DATSTR", 1, {I, U, U, U}, S},
    {"FLDPOS", 1, {S, U, U, U}, I},      {"FLDLEN", 1, {S, U, U, U}, I},
    {"GRAW", 2, {I, I, U, U}, S},        {"GETMANSI", 1, {I, U, U, U}, S},
    {"SIM", 2, {S, S, U, U}, I},         {"TIMESTR", 1, {I, U, U, U}, S},
    {"FUNCINFO", 1, {I, U, U, U}, S},    {"MONTH", 1, {I, U, U, U}, I},
    {"DOY", 1, {I, U, U, U}, I},         {"XSTR", 0, {N, I, I, U}, S},
    {"INT", 1, {N, U, U, U}, R},         {"ARRAYI", 2, {I, I, U, U}, I},
    {"ARRAYR", 2, {I, I, U, U}, R},      {"ARRAYS", 2, {I, I, U, U}, S},
    {"DOW", 1, {I, U, U, U}, I},         {"FIELD", 1, {I, U, U, U}, S},
    {"FLDINF", 1, {I, U, U, U}, S},      {"SYMBOL", 1, {S, U, U, U}, I},
    {"ASCII", 1, {S, U, U, U}, S},       {"ANSI", 1, {S, U, U, U}, S},
    {"DYEAR", 1, {I, U, U, U}, I},       {"DDAY", 1, {I, U, U, U}, I},
    {"LOG", 2, {I, N, U, U}, R},         {"ISDATE", 1, {S, U, U, U}, I},
};
const ExprFunctionInfo kNoFunction = {"", 0, {U, U, U, U}, U};

std::string Num(int64_t n) { return std::to_string(n); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Lookup of function names: exact, upper case.
int32_t FunctionNumber(const std::string &name) {
  // Returns 0 for an unknown name, which cannot clash with a real number as those start at 101.
  // The caller has already put the name in upper case.
  for (int i = 0; i < 58; ++i)
    if (name == kFunctions[i].name) return kFirstFunction + i;
  return 0;
}

// Turns e.text into e.tokens. Position p is 1-based, and a successful step leaves it on the last
// character it used, because the loop in ScanExprText adds one afterwards. The text is held by
// reference and can grow or shrink while scanning, so Len() must be asked again after a
// replacement.
struct Scanner {
  NExType &e;
  std::string &text;
  int32_t p = 1;
  int32_t depth = 0;
  int expansions = 0;

  explicit Scanner(NExType &self) : e(self), text(self.text) {}

  int32_t Len() const { return static_cast<int32_t>(text.size()); }
  // Valid for positions 1 to Len() only; callers compare with Len() before they look ahead.
  char At(int32_t pos) const { return text[pos - 1]; }
  std::string PosText() const { return "@ Pos " + Num(p); }

  // Appends one token, or fails with 12062201 once all 256 slots are used, so the parser never
  // sees a cut-off token list.
  int32_t Add(uint8_t kind, uint8_t type, int32_t pos, ExprScalar value = {}) {
    if (e.tokenCount >= kExprTokenSlots)
      return PushErr(12062201, 0, "Tokens > " + Num(kExprTokenSlots) + " " + PosText());
    ExprToken &t = e.tokens[e.tokenCount++];
    t.position = pos;
    t.kind = kind;
    t.type = type;
    t.value = std::move(value);
    return 0;
  }
  int32_t AddCode(uint8_t kind, uint8_t type, int32_t pos, int32_t code) {
    ExprScalar v;
    v.integerValue = code;
    return Add(kind, type, pos, std::move(v));
  }

  // Passes a sub-scanner's error on with the position.
  int32_t PassOn(int32_t err, int32_t as) {
    // The caller gets the original error id back, not the one in as, so the first cause is what
    // reaches ScanExprText.
    if (err != 0) PushErr(err, as, PosText());
    return err;
  }

  // Takes the longest run of characters that could belong to a number, date or time, then decides
  // what it is. The order of the tests matters: if the date separator is ".", then "1.5" must be
  // tried as a number before the text is considered as a date.
  int32_t Number() {
    char sep = DateSeparator();
    int32_t start = p, q = p;
    while (q < Len()) {
      char c = At(q + 1);
      // A minus belongs to the literal after E, as in 1E-5. With a separator other than "-", the
      // text 5-3 therefore stops after the 5 and gives three tokens.
      bool take = IsDigit(c) || c == 'E' || c == 'e' || c == '.' || c == ':' ||
                  (sep != 0 && c == sep) || (c == '-' && (At(q) == 'E' || At(q) == 'e'));
      if (!take) break;
      ++q;
    }
    std::string lit = text.substr(start - 1, q - start + 1);
    p = q;
    if (IsNumberStr(lit)) {
      ExprScalar v;
      // Only a literal without point or exponent can become an INTEGER. 3000000000 does not fit in
      // 32 bits, so it falls through to the REAL branch below instead of failing.
      if (lit.find_first_of(".eE") == std::string::npos) {
        int32_t n = 0;
        if (ParseInt(lit, n) == 0) {
          v.integerValue = n;
          return Add(kTkInteger, kExInteger, start, std::move(v));
        }
        // Beyond 32 bits the literal keeps its value as a REAL.
      }
      double x = 0;
      if (ParseReal(lit, x) == 0) {
        v.realValue = x;
        return Add(kTkReal, kExReal, start, std::move(v));
      }
    }
    if (sep != 0) {
      // A date needs the separator at least twice, so a text with only one is left to the time
      // test or refused with 12010101.
      size_t first = lit.find(sep);
      if (first != std::string::npos && lit.find(sep, first + 1) != std::string::npos &&
          IsValidDateText(lit)) {
        int32_t day = 0;
        ParseDate(lit, day);
        ExprScalar v;
        v.integerValue = day;
        return Add(kTkDate, kExInteger, start, std::move(v));
      }
    }
    int32_t secs = 0;
    if (lit.find(':') != std::string::npos && ParseTime(lit, secs)) {
      ExprScalar v;
      v.integerValue = secs;
      return Add(kTkTime, kExInteger, start, std::move(v));
    }
    return PushErr(12010101, 0, ExprShownText(lit));
  }

  // Called with p on the "$", which stays part of the text given to ParseHex. Only upper case A to
  // F are taken as digits.
  int32_t Hex() {
    int32_t start = p, q = p;
    while (q < Len()) {
      char c = At(q + 1);
      if (!(IsDigit(c) || (c >= 'A' && c <= 'F'))) break;
      ++q;
    }
    std::string lit = text.substr(start - 1, q - start + 1);
    p = q;
    int32_t n = 0;
    if (!ParseHex(lit, n)) return PushErr(12020101, 0, lit);
    ExprScalar v;
    v.integerValue = n;
    return Add(kTkInteger, kExInteger, start, std::move(v));
  }

  int32_t CharCode() {
    int32_t start = p, q = p;
    while (q < Len() && IsDigit(At(q + 1))) ++q;
    // start is the 1-based position of "#", so used as a 0-based index it points at the first
    // digit: for "#65" at the beginning of the text, substr(1, 2) yields "65". The result is a
    // one-character string, and codes from 256 up are refused since they do not fit in a byte.
    std::string digits = text.substr(start, q - start);
    p = q;
    int32_t n = 0;
    if (ParseInt(digits, n) != 0) return PushErr(12030101, 0, digits);
    if (n >= 256) return PushErr(12030201, 0, Num(n));
    ExprScalar v;
    v.stringValue.assign(1, static_cast<char>(n));
    return Add(kTkString, kExString, start, std::move(v));
  }

  int32_t String() {
    char quote = At(p);
    // p used as a 0-based index is the character after the opening quote. There is no escape for a
    // quote inside a string: 'it''s' gives two string tokens side by side, which PairCheck
    // refuses. QuoteAsLiteral builds its pieces to suit this rule.
    size_t close = text.find(quote, p);
    if (close == std::string::npos) return PushErr(12040101, 0, PosText());
    int32_t start = p;
    std::string s = text.substr(p, close - p);
    p = static_cast<int32_t>(close) + 1;
    if (s.size() > kExStringMax) return PushErr(12040201, 0, PosText());
    ExprScalar v;
    v.stringValue = std::move(s);
    return Add(kTkString, kExString, start, std::move(v));
  }

  // Puts replacement in place of the characters from..to and rescans from p.
  int32_t Replace(int32_t from, int32_t to, const std::string &replacement) {
    // The cap ends a replacement that keeps producing further placeholders; otherwise the rescan
    // could go on for ever.
    if (++expansions > kExprTokenSlots) return PushErr(12062201, 0, PosText());
    text.replace(from - 1, to - from + 1, replacement);
    // One before the replacement, because the scan loop adds one and then reads its first
    // character. Tokens already stored lie before from, so their positions stay right.
    p = from - 1;
    return 0;
  }

  // Tries two-character operators, then single ones, then a name. Pairs must come first, or ">="
  // would be split into ">" and "=".
  int32_t OperatorOrName() {
    int32_t start = p;
    if (p < Len()) {
      for (int i = 0; i < 3; ++i) {
        if (At(p) == kPairOps[i][0] && At(p + 1) == kPairOps[i][1]) {
          ++p;
          return AddCode(kTkOperator, kExUndef, start, kPairCodes[i]);
        }
      }
    }
    // strchr also finds the terminating zero of kSingleOps, so a zero character in the text has to
    // be excluded or it would index past the codes.
    if (const char *op = std::strchr(kSingleOps, At(p)); op != nullptr && At(p) != '\0')
      return AddCode(kTkOperator, kExUndef, start, kSingleCodes[op - kSingleOps]);

    // Collects the name from the current character on. Inside square brackets any character is
    // taken, blanks and operators included, so TAB[i + 1] arrives at the resolver as one name.
    int32_t q = p;
    bool inBracket = At(p) == '[';
    while (q < Len()) {
      char c = At(q + 1);
      char u = UpperOemChar(c);
      // Every letter a name can be typed with, Ö and ß as well as A.
      bool nameChar = (u >= '@' && u <= 'Z') || IsOemLetter(c) || IsDigit(c) || c == '.' || c == '_' ||
                      c == '?' || c == '[' || c == ']';
      if (!nameChar && !inBracket) break;
      if (c == '[') inBracket = true;
      else if (c == ']') inBracket = false;
      ++q;
    }
    std::string name = text.substr(start - 1, q - start + 1);
    // Only a to z are raised here. Other letters accepted by the name test keep the case they were
    // typed in when the name goes to the resolver.
    for (char &c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    p = q;

    // The bracket must follow the name directly. This test runs before the word operators, so AND(
    // is looked up as a function and fails with 12050101; AND followed by a blank is the operator.
    if (q + 1 < Len() && At(q + 1) == '(') {
      int32_t number = FunctionNumber(name);
      if (number == 0) return PushErr(12050101, 0, ExprShownText(name));
      return AddCode(kTkFunction, ExprFunction(number).resultType, start, number);
    }
    for (int i = 0; i < 8; ++i)
      if (name == kWordOps[i]) return AddCode(kTkOperator, kExUndef, start, kWordCodes[i]);

    if (name == "?") {
      if (e.owner == nullptr) return PushErr(12050501, 0, PosText());
      std::string condition = "?";
      if (int32_t err = QbeHook(e.workArea, condition, e.owner); err != 0)
        return PushErr(err, 12050700, PosText());
      // An empty answer leaves nothing to scan, and an unchanged "?" would only be found again on
      // the rescan, so both are errors.
      if (condition.empty() || condition == "?") return PushErr(12050805, 0, PosText());
      // Its own "|" must not bind to what stands around the "?".
      return Replace(start, q, "(" + condition + ")");
    }
    if (name.size() > 1 && name[0] == '?') {
      if (e.owner == nullptr) return PushErr(12050601, 0, ExprShownText(name));
      std::string hookText = name.substr(1) + "=??????";
      if (int32_t err = RecordPlaceholderHook(e.workArea, hookText, e.owner); err != 0)
        return PushErr(err, 12050300, ExprShownText(name));
      return Replace(start, q, hookText);
    }

    uint8_t type = kExUndef;
    int32_t code = 0;
    // Reset before the call so that a resolver which does not touch the status means a plain name.
    // A value left from an earlier array element would turn this name into an array call.
    ArraySyntaxStatus = 0;
    if (int32_t err = ResolveNameHook(name, e.workArea, e.recordBuffer, type, code); err != 0)
      return PushErr(err, 12050200, ExprShownText(name));
    if (ArraySyntaxStatus == 0) return AddCode(kTkName, type, start, code);
    if (ArraySyntaxStatus != 1) return PushErr(12051001, 0, "Error " + Num(ArraySyntaxStatus));
    // An array element is rewritten as a function call and scanned again. A REAL array with code
    // 32773 written as T[N+1] becomes ARRAYR(32773,N+1), so the index is an ordinary expression
    // with the usual checks.
    const char *call = type == kExReal      ? "ARRAYR("
                       : type == kExString  ? "ARRAYS("
                       : type == kExInteger ? "ARRAYI("
                                            : nullptr;
    if (call == nullptr) return PushErr(12050901, 0, ExprShownText(name));
    // The name as written runs from start to q; its index lies between the
    // first "[" and the last "]".
    std::string written = text.substr(start - 1, q - start + 1);
    size_t open = written.find('['), close = written.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
      return PushErr(12051001, 0, "Error " + Num(ArraySyntaxStatus));
    std::string index = written.substr(open + 1, close - open - 1);
    return Replace(start, q, std::string(call) + Num(code) + "," + index + ")");
  }

  // Scans one token, blank or placeholder from p and returns 0 or an error id. Text after ";" is
  // skipped by moving p to the end, so it can serve as a remark.
  int32_t Step() {
    char c = UpperOemChar(At(p));
    bool last = p == Len();
    switch (c) {
      case ' ':
        return 0;
      case ';':
        p = Len();
        return 0;
      case '\'':
      case '"':
        return String();
      case '(':
        ++depth;
        return Add(kTkOpen, kExUndef, p);
      case ')':
        --depth;
        return Add(kTkClose, kExUndef, p);
      case ',':
        // Commas only separate arguments, so one outside round brackets is refused here, before
        // the parser would have to make sense of it.
        if (depth == 0) return PushErr(12062001, 0, PosText());
        return Add(kTkComma, kExUndef, p);
      case '#':
        if (last) return PushErr(12060401, 0, PosText());
        // error ids: 12060500, 12060600
        if (IsDigit(At(p + 1))) return PassOn(CharCode(), 12060500);
        return PassOn(OperatorOrName(), 12060600);
      case '$': {
        if (last) return PushErr(12060701, 0, PosText());
        char n = At(p + 1);
        // error ids: 12060800, 12060900
        if (IsDigit(n) || (n >= 'A' && n <= 'F')) return PassOn(Hex(), 12060800);
        return PassOn(OperatorOrName(), 12060900);
      }
      case '-': {
        if (last) return PushErr(12060201, 0, PosText());
        uint8_t prev = e.tokenCount == 0 ? kTkOpen : e.tokens[e.tokenCount - 1].kind;
        // A minus directly before a digit is a sign at the start or after "(", an operator or a
        // comma; elsewhere it is the subtraction. So 2*-3 has a sign and 5-3 an operator. A minus
        // before a name is also an operator, and the parser supplies the missing left side.
        if (IsDigit(At(p + 1)) &&
            (e.tokenCount == 0 || prev == kTkOpen || prev == kTkOperator || prev == kTkComma))
          return Add(kTkSign, kExUndef, p);
        // error ids: 12060300, 12061000, 12061900
        return PassOn(OperatorOrName(), 12060300);
      }
      default:
        if (IsDigit(c)) return PassOn(Number(), 12061000);
        return PassOn(OperatorOrName(), 12061900);
    }
  }

  std::string PairText(int32_t i) const {
    int32_t pos = e.tokens[i].position;
    return " @ pos " + Num(pos) + " : " + ExprShownText(text.substr(pos - 1, 15)) + "...";
  }

  // error ids: 12061201, 12061301, 12061401, 12061501, 12061601, 12061701, 12061801
  int32_t PairCheck() {
    auto operand = [](uint8_t k) {
      return k == kTkReal || k == kTkInteger || k == kTkString || k == kTkName ||
             k == kTkDate || k == kTkTime;
    };
    for (int32_t i = 0; i + 1 < e.tokenCount; ++i) {
      ExprToken &t = e.tokens[i];
      ExprToken &n = e.tokens[i + 1];
      bool opCloseComma = n.kind == kTkOperator || n.kind == kTkClose || n.kind == kTkComma;
      int32_t err = 0;
      if (operand(t.kind)) {
        if (!opCloseComma) err = 12061301;
      } else if (t.kind == kTkOperator) {
        if (opCloseComma) err = 12061201;
      } else if (t.kind == kTkFunction) {
        if (n.kind != kTkOpen) err = 12061801;
      } else if (t.kind == kTkSign) {
        // The sign is folded into the literal here, and the sign token stays in the list for
        // Parser::Range to skip. Running this check twice on the same tokens would undo the
        // negation. As 2147483648 is already a REAL, -2147483648 is one too. Dates, times and
        // names cannot take a sign.
        if (n.kind == kTkReal) n.value.realValue = -n.value.realValue;
        else if (n.kind == kTkInteger) n.value.integerValue = -n.value.integerValue;
        else err = 12061701;
      } else if (t.kind == kTkOpen) {
        // "(-A)" is allowed because the parser reads a missing left operand as zero. After a comma
        // or another operator the same minus is refused, so 2*-A must be written 2*(-A).
        if (!(n.kind == kTkOperator && n.value.integerValue == kOpMinus) && opCloseComma)
          err = 12061601;
      } else if (t.kind == kTkClose) {
        if (!opCloseComma) err = 12061501;
      } else if (t.kind == kTkComma) {
        if (opCloseComma) err = 12061401;
      }
      if (err != 0) return PushErr(err, 0, PairText(i + 1));
    }
    return 0;
  }
};

// --- Parser ---

struct Parser {
  NExType &e;
  int32_t error = 0;
  int32_t lastFirst = 0, lastLast = 0;

  explicit Parser(NExType &self) : e(self) {}

  const ExprToken &Tok(int32_t i) const { return e.tokens[i - 1]; }
  std::string At(int32_t tokenIndex) const { return " @ pos " + Num(Tok(tokenIndex).position); }

  // error ids: 12070101, 12070201, 12070301, 12070401, 12070501, 12070601, 12070701,
  // 12070801, 12070901, 12071001, 12071101, 12071201, 12071301, 12071501
  int32_t PushErrOnce(int32_t id, const std::string &extra) {
    PushErrFirst(id, 0, error, extra);
    return id;
  }

  // Stands for an operand that is not there, as a REAL literal 0.0. "-N" thus becomes 0.0 - N, and
  // its type is REAL even when N is an INTEGER.
  static std::unique_ptr<ExprNode> ZeroNode(int32_t tokenIndex) {
    auto n = std::make_unique<ExprNode>();
    n->tokenIndex = tokenIndex;
    n->type = kExReal;
    return n;
  }

  // Gives the result type and sets err if the operands do not fit; the type returned along with an
  // error is not used. Comparisons yield INTEGER and refuse a string against a number. Plus also
  // joins two strings, and "/" yields REAL even for two INTEGERs, so 6/2 is REAL.
  static uint8_t OperatorType(int32_t code, uint8_t l, uint8_t r, int32_t &err) {
    err = 0;
    switch (code) {
      case kOpOr: case kOpAnd: case kOpShr: case kOpShl: case kOpDiv: case kOpMod:
        if (l != kExInteger || r != kExInteger) err = 12070101;
        return kExInteger;
      case kOpEqu: case kOpUnequ: case kOpBigEqu: case kOpBigger: case kOpSmEqu: case kOpSmaller:
        if ((l == kExString) != (r == kExString)) err = 12070201;
        return kExInteger;
      case kOpPlus:
        if ((l == kExString) != (r == kExString)) err = 12070201;
        if (l == kExString) return kExString;
        return l == kExInteger && r == kExInteger ? kExInteger : kExReal;
      case kOpMinus: case kOpMult: case kOpSqr:
        if (l == kExString || r == kExString) err = 12070401;
        return l == r ? l : kExReal;
      case kOpRDiv:
        if (l == kExString || r == kExString) err = 12070301;
        return kExReal;
      case kOpIn:
        if (l != kExString || r != kExString) err = 12070501;
        return kExInteger;
    }
    return kExReal;
  }

  // Parses a call that must fill the range exactly, from the function token to its closing
  // bracket. Arguments are cut at commas first, then each is parsed as its own range, and last
  // their types are checked against the table.
  std::unique_ptr<ExprNode> Function(int32_t first, int32_t last) {
    const ExprToken &ft = Tok(first);
    int32_t number = ft.value.integerValue;
    const ExprFunctionInfo &info = ExprFunction(number);
    std::string where = std::string(info.name) + At(first);
    if (first + 1 > last || Tok(first + 1).kind != kTkOpen) {
      PushErrOnce(12071301, where);
      return nullptr;
    }
    // Argument ranges between the brackets, split at commas of depth 1.
    int32_t ranges[5][2];
    int count = 0, depth = 0, from = first + 2, close = 0;
    for (int32_t k = first + 1; k <= last; ++k) {
      uint8_t kind = Tok(k).kind;
      if (kind == kTkOpen) {
        ++depth;
      } else if (kind == kTkClose) {
        if (--depth == 0) {
          close = k;
          break;
        }
      } else if (kind == kTkComma && depth == 1) {
        // At most four ranges are stored before the last argument. The fourth comma leaves count
        // at 4, which the test after the loop refuses, so no node gets more than its four
        // children.
        if (count >= 4) {
          PushErrOnce(12071501, where);
          return nullptr;
        }
        ranges[count][0] = from, ranges[count][1] = k - 1;
        ++count;
        from = k + 1;
      }
    }
    if (close != last) {
      PushErrOnce(12071301, where);
      return nullptr;
    }
    if (count >= 4) {
      PushErrOnce(12071501, where);
      return nullptr;
    }
    ranges[count][0] = from, ranges[count][1] = close - 1;
    ++count;
    // An argCount of 0 lets one to four arguments through here; surplus ones are caught by type
    // below.
    if (info.argCount != 0 && info.argCount != count) {
      PushErrOnce(12070601, where);
      return nullptr;
    }
    auto node = std::make_unique<ExprNode>();
    node->tokenIndex = first;
    node->code = number;
    node->argCount = count;
    for (int j = 0; j < count; ++j) {
      node->child[j] = Range(ranges[j][0], ranges[j][1]);
      if (!node->child[j]) return nullptr;
    }
    for (int j = 0; j < count; ++j) {
      ExprNode &arg = *node->child[j];
      uint8_t want = info.argTypes[j];
      int32_t err = 0;
      if (want == kExReal) {
        if (arg.type == kExString) {
          // error ids: 12071201
          err = 12071201;
        } else if (arg.type == kExInteger) {
          if (arg.code == 0) {
            arg.value.realValue = arg.value.integerValue;
            arg.type = kExReal;
          } else {
            auto wrap = std::make_unique<ExprNode>();
            wrap->tokenIndex = arg.tokenIndex;
            wrap->code = 126;  // REAL()
            wrap->argCount = 1;
            wrap->type = kExReal;
            wrap->child[0] = std::move(node->child[j]);
            node->child[j] = std::move(wrap);
          }
        }
      } else if (want == kExString || want == kExInteger) {
        // There is no conversion between number types here: SPACE(2.0) is refused with 12070701,
        // as its argument must be an INTEGER.
        if (arg.type != want) err = 12070701;
      } else if (want == kExNumeric) {
        // error ids: 12070801, 12070901
        if (arg.type == kExString) err = 12070801;
      } else if (want == kExUndef) {
        err = 12070901;
      }
      if (err != 0) {
        PushErrOnce(err, where);
        return nullptr;
      }
    }
    uint8_t result = info.resultType;
    if (result == kExReal || result == kExString || result == kExInteger) {
      node->type = result;
    } else if (number == 113) {  // IFF
      // The result type depends on both branches, as the choice is only known at evaluation.
      // INTEGER with REAL gives REAL, and a string cannot be mixed with a number. The argument
      // count of 3 was checked above, so both children exist.
      uint8_t a = node->child[1]->type, b = node->child[2]->type;
      if (a == kExString && b == kExString) node->type = kExString;
      else if (a == kExString || b == kExString) {
        PushErrOnce(12071001, where);
        return nullptr;
      } else node->type = a == b ? a : kExReal;
    } else if (number == 120) {  // ABS
      node->type = node->child[0]->type;
    } else {
      PushErrOnce(12071101, where);
      return nullptr;
    }
    return node;
  }

  // Parses one range of tokens: removes enclosing brackets, splits at the loosest operator, and
  // otherwise expects a single operand or a call.
  std::unique_ptr<ExprNode> Range(int32_t first, int32_t last) {
    lastFirst = first, lastLast = last;
    while (first < last && Tok(first).kind == kTkOpen && Tok(last).kind == kTkClose) {
      int count = 1;
      int32_t k = last - 1;
      for (; k >= first; --k) {
        if (Tok(k).kind == kTkClose) ++count;
        else if (Tok(k).kind == kTkOpen) --count;
        if (count == 0) break;
      }
      // Brackets are dropped only if the first one is the partner of the last. In (A)+(B) the
      // count reaches 0 at the second "(", which is not first, so both pairs stay.
      if (count == 0 && k == first) {
        ++first;
        --last;
      } else {
        break;
      }
    }
    while (first < last && Tok(first).kind == kTkSign) ++first;
    // An empty range arises left of a leading minus, where it counts as zero.
    if (first > last) return ZeroNode(first);
    if (first != last) {
      // Looks for the loosest level first and from right to left, so the rightmost such operator
      // becomes the top node and equal operators group to the left: 8-3-2 splits at the second
      // minus into (8-3)-2 = 3. Each operator has a level of its own, so 6*4/2 is 6*(4/2).
      for (int32_t level = 1; level <= 18; ++level) {
        int depth = 0;
        for (int32_t k = last; k >= first; --k) {
          const ExprToken &t = Tok(k);
          // Going from right to left, a closing bracket opens a nested part. Operators within
          // brackets, and so within function arguments, are passed over.
          if (t.kind == kTkClose) ++depth;
          else if (t.kind == kTkOpen) --depth;
          else if (depth == 0 && t.kind == kTkOperator && t.value.integerValue == level) {
            std::string where = std::string(kNodeNames[level]) + At(k);
            auto node = std::make_unique<ExprNode>();
            node->tokenIndex = k;
            node->code = level;
            node->argCount = 2;
            node->child[0] = Range(first, k - 1);
            if (!node->child[0]) {
              PushErrOnce(12071301, where);
              return nullptr;
            }
            node->child[1] = Range(k + 1, last);
            if (!node->child[1]) {
              PushErrOnce(12071301, where);
              return nullptr;
            }
            int32_t err = 0;
            node->type = OperatorType(level, node->child[0]->type, node->child[1]->type, err);
            if (err != 0) {
              PushErrOnce(err, where);
              return nullptr;
            }
            return node;
          }
        }
      }
    }
    const ExprToken &t = Tok(first);
    if (first == last) {
      auto node = std::make_unique<ExprNode>();
      node->tokenIndex = first;
      switch (t.kind) {
        case kTkName:
          // The offset keeps names apart from operators and functions: system variable 1 becomes
          // 1025, well above 158.
          node->code = t.value.integerValue + kNameCodeBase;
          node->type = t.type;
          return node;
        case kTkReal: case kTkInteger: case kTkString: case kTkDate: case kTkTime:
          node->type = t.type;
          // The code stays 0, which marks the node as a literal.
          node->value = t.value;
          return node;
        default:
          return ZeroNode(first);
      }
    }
    if (t.kind == kTkFunction) return Function(first, last);
    // Several tokens without an operator or a call, as in (1, 2).
    PushErrOnce(12071301, At(first));
    return nullptr;
  }
};

}  // namespace

// --- Hooks and shared state ---

ResolveNameFn ResolveNameHook = &SystemVariableCode;
FetchNameValueFn FetchNameValueHook = &DefaultFetch;
RecordPlaceholderFn RecordPlaceholderHook = &DefaultPlaceholder;
QbeFn QbeHook = &DefaultQbe;

namespace {
// The longest piece from at on that holds only one kind of quote, and the quote that
// encloses it (the other kind).
size_t QuotePiece(std::string_view text, size_t at, char &quote) {
  quote = 0;
  size_t end = at;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c != '\'' && c != '"') continue;
    const char other = c == '\'' ? '"' : '\'';
    if (quote == 0) quote = other;
    else if (quote != other) break;
  }
  if (quote == 0) quote = '\'';
  return end - at;
}
}  // namespace

// The value it's "x" holds both quotes and becomes ("it's "+'"x"'). The outer brackets keep the
// sum together beside tighter operators. Lengths are not checked here; the scanner refuses a piece
// of more than 255 characters.
std::string QuoteAsLiteral(std::string_view text) {
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  if (text.find('"') == std::string_view::npos) return '"' + std::string(text) + '"';
  // Both quotes: pieces that each hold one kind, each enclosed in the other, joined.
  std::string out = "(";
  for (size_t at = 0; at < text.size();) {
    char quote = 0;
    const size_t n = QuotePiece(text, at, quote);
    if (at > 0) out += '+';
    out += quote;
    out += text.substr(at, n);
    out += quote;
    at += n;
  }
  return out + ")";
}

// Must cut in the same way as QuoteAsLiteral, which is why both use QuotePiece. An empty value
// counts as one piece, since it is written as ''.
int LiteralPieceCount(std::string_view text) {
  if (text.find('\'') == std::string_view::npos || text.find('"') == std::string_view::npos) return 1;
  int pieces = 0;
  for (size_t at = 0; at < text.size(); ++pieces) {
    char quote = 0;
    at += QuotePiece(text, at, quote);
  }
  return pieces;
}
int32_t ArraySyntaxStatus = 0;
FieldByNameFn FieldOffsetHook = &NoField;
FieldByNameFn FieldLengthHook = &NoField;
FieldTextFn FieldNameHook = &NoFieldText;
FieldTextFn FieldInfoHook = &NoFieldText;
FullTextFn FullTextHook = &NoFullText;
SymbolVisibleFn SymbolVisibleHook = &NoSymbol;
ReadArrayElementFn ReadArrayElementHook = &NoArray;
SystemVariableFn SystemVariableHook = &NoSystemValue;

std::string_view ExprTypeName(uint8_t type) { return type <= 6 ? kTypeNames[type] : ""; }

// A number outside the table yields an entry with an empty name and not an error. The reference
// points to static data and stays valid.
const ExprFunctionInfo &ExprFunction(int32_t number) {
  if (number < kFirstFunction || number > kLastFunction) return kNoFunction;
  return kFunctions[number - kFirstFunction];
}

std::string_view ExprOperatorName(int32_t code) {
  return code >= 1 && code <= 18 ? kNodeNames[code] : "";
}

// --- Life cycle ---

void InitExpr(NExType &self, WorkArea *area, uint8_t *recordBuffer, int32_t compareMode,
              void *owner) {
  self.tokens = std::make_unique<ExprToken[]>(kExprTokenSlots);
  self.tokenCount = 0;
  self.compareMode = compareMode;
  self.recordBuffer = recordBuffer;
  self.workArea = area;
  self.root.reset();
  // The flat forms are made from the tree, so they have to go whenever root is dropped or
  // replaced.
  ForgetFlatCondition(self);
  self.text.clear();
  self.owner = owner;
}

// Frees the slots, the tree and the text but leaves the work area, record buffer, owner and
// compare mode as they are. ScanExprText makes new slots if the expression is compiled again.
void DoneExpr(NExType &self) {
  self.tokens.reset();
  self.tokenCount = 0;
  self.root.reset();
  ForgetFlatCondition(self);
  self.text.clear();
}

uint8_t ExprResultKind(const NExType &self) { return self.root ? self.root->type : kExReal; }

// Sorts the resolver code by range: 10203h is area 2, field 3 and gives 1, while 102F6h has the
// low byte 246 and counts as a pseudo field, 3. Literals, operators and calls have node codes
// below the base and give 0.
int32_t ExprOperandKind(const NExType &self) {
  if (!self.root || self.root->code <= kNameCodeBase) return 0;
  int32_t code = self.root->code - kNameCodeBase;
  if (code >= 0x1FFFF) return 0;
  if (code < 0x8000) return 4;
  if (code < 0x10000) return 2;
  if ((code & 0xFF) > 245) return 3;
  return 1;
}

int32_t ExprOperandCode(const NExType &self) {
  return self.root && self.root->code > kNameCodeBase ? self.root->code - kNameCodeBase : 0;
}

std::string ExprShownText(std::string_view text) { return TranslatedCopy(text, kOemToAnsi); }

int32_t CompileExpr(NExType &self, std::string_view text) {
  // Dropped before anything can fail, so a failed compile leaves no old tree beside the new text.
  // The result kind is then REAL.
  self.root.reset();
  ForgetFlatCondition(self);
  self.text.assign(text);
  if (self.text.empty()) return PushErr(12060101);
  if (int32_t err = ScanExprText(self); err != 0) return err;
  return ParseExprTokens(self);
}

int32_t ScanExprText(NExType &self) {
  // Slots beyond the last count are still as InitExpr made them.
  if (!self.tokens) self.tokens = std::make_unique<ExprToken[]>(kExprTokenSlots);
  // Clears just the slots in use, which also frees their strings.
  for (int i = 0; i < self.tokenCount; ++i) self.tokens[i] = ExprToken{};
  self.tokenCount = 0;
  Scanner s(self);
  int32_t err = 0;
  // Len() is asked on each round because placeholders and array elements change the text. The
  // increment also runs after the last step, so p ends beyond the text and is brought back below
  // for the message.
  for (s.p = 1; s.p <= s.Len() && err == 0; ++s.p) err = s.Step();
  // An error that ended the scan early is the cause, not the brackets it left open.
  if (err == 0 && s.depth != 0) {
    s.p = std::min<int32_t>(s.p, s.Len());
    err = PushErr(12061101, 0, s.PosText());
  }
  if (err != 0) return err;
  // Text made only of blanks, or starting with ";", gives no tokens and is treated like empty
  // text. The access to the last token below depends on this.
  if (self.tokenCount == 0) return PushErr(12060101);
  err = s.PairCheck();
  uint8_t lastKind = self.tokens[self.tokenCount - 1].kind;
  // PairCheck cannot see that something is missing after the last token. If both checks fail, both
  // errors are pushed but the one from PairCheck is returned.
  if (lastKind == kTkOperator || lastKind == kTkSign || lastKind == kTkOpen ||
      lastKind == kTkComma) {
    int32_t e2 = PushErr(12062101, 0, s.PairText(self.tokenCount - 1));
    if (err == 0) err = e2;
  }
  return err;
}

int32_t ParseExprTokens(NExType &self) {
  self.root.reset();
  ForgetFlatCondition(self);
  if (self.tokenCount <= 0) return PushErr(12060101);
  Parser parser(self);
  auto root = parser.Range(1, self.tokenCount);
  // A null root with no recorded error still has to fail, hence the fallback to 12071301. The tree
  // is stored only on full success, so root is either complete or empty.
  if (!root || parser.error != 0) {
    int32_t err = parser.error != 0 ? parser.error : 12071301;
    PushErr(err, 12071400,
            "Objects " + Num(parser.lastFirst) + " - " + Num(parser.lastLast));
    return err;
  }
  self.root = std::move(root);
  return 0;
}

