/*
 * Turns the choices of a search dialog into condition text, compiles that text for a work area and
 * counts the records it selects. Condition text comes from BuildSearchConditionText, one branch
 * per mode, and BuildSearchCondition compiles it; an empty text with a true result means a search
 * without a condition, while false means no search. Past conditions are exchanged with the history
 * program through the symbols MRVCOND and MRVTABLE, which exist just for the duration of one call.
 * A separate builder assembles condition text from rows of field, relation and value. Typed text
 * is in the screen's code page and is converted once, on its way into the condition or the
 * history.
 */
#include "taxonomy/HPSearch3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>

#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "commands/hdseq3.h"
#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "forms/HDSelect3.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"

namespace {

// Indexed by tag - 1: first records, last records, start record, number of records.
// NormaliseRangeEdit falls back on these.
const char *const kRangeDefaults[4] = {"25", "25", "1", "1"};

// The cut comes before the translation, so maxLength counts bytes of the screen's text.
std::string ToTableCodePage(std::string s, size_t maxLength) {
  if (s.size() > maxLength) s.resize(maxLength);
  TranslateStr(s, kAnsiToOem);
  return s;
}

// The range edit's number: the parsed value written back, or its default.
int32_t RangeNumber(const SearchInputs &in, int tag) {
  // The flag is not needed here: for bad input the returned text is already the default, so the
  // parse below gets a positive number either way.
  bool valid = false;
  const std::string t = NormaliseRangeEdit(tag, in.range[static_cast<size_t>(tag - 1)], valid);
  int32_t n = 1;
  ParseInt(t, n);
  return n;
}

// The record count stays an expression and is evaluated by the search. In mode 2, 25 with 100
// records gives RECNO>(RECCOUNT-25), records 76 to 100. In mode 3, start 10 and number 5 give
// (RECNO>=10) AND (RECNO<5+10), records 10 to 14.
std::string RangeCondition(const SearchInputs &in) {
  switch (in.rangeMode) {
    case 1: return "RECNO<=" + std::to_string(RangeNumber(in, 1));
    case 2: return "RECNO>(RECCOUNT-" + std::to_string(RangeNumber(in, 2)) + ")";
    case 3: {
      const std::string from = std::to_string(RangeNumber(in, 3));
      return "(RECNO>=" + from + ") AND (RECNO<" + std::to_string(RangeNumber(in, 4)) + "+" + from + ")";
    }
    default: return "";
  }
}

// Every "?" of the template in one pass, so that a value holding "?" is not scanned again.
std::string FillPlaceholders(const std::string &templ, const std::string &value) {
  std::string out;
  for (char c : templ) {
    if (c == '?') out += value;
    else out += c;
  }
  return out;
}

// A typed value as one string literal of the condition; refused, naming its length, before
// the condition is built when its quotes change too often (kLiteralPiecesMax).
// error ids: 58010501
bool ValueLiteral(const std::string &value, std::string &literal) {
  if (LiteralPieceCount(value) > kLiteralPiecesMax) {
    // Both callers cut the value to 255 bytes first, so the length reported is that of the cut
    // value.
    PushErr(58010501, 0, std::to_string(value.size()) + " characters");
    return false;
  }
  literal = QuoteAsLiteral(value);
  return true;
}

// messages: 418
bool AskSuggestionValue(const DefEntry &e, void *owner, std::string &value) {
  // An unanswered dialog and an empty answer both give false, and no error is pushed here for
  // either.
  value.clear();
  const std::string caption = MsgText(418);
  if (!AskInputText(caption, caption + " : " + e.field2, value, 255, owner, -1, -1, true, false, 255, 0, 0))
    return false;
  return !value.empty();
}

// error ids: 58010201, 58010301
bool PickSuggestionRecord(WorkArea *area, const DefEntry &e, void *owner, std::string &number) {
  // The first character of field1 is the kind letter, the rest names the field, with or without a
  // table. "HITEMS.NAME" looks for NAME in the base area of ITEMS; "HNAME" looks in the searched
  // area itself. The caller has checked that field1 is not empty.
  const std::string link = e.field1.substr(1);
  const size_t dot = link.find('.');
  WorkArea *target = area;
  std::string field = link;
  if (dot != std::string::npos) {
    target = FindBaseArea(link.substr(0, dot));
    field = link.substr(dot + 1, 12);
    if (!target) {
      PushErr(58010201, 0, link.substr(0, dot));
      return false;
    }
  }
  // Without a work area the field number stays 0, so that case ends in the same error as an
  // unknown field.
  const int f = target ? FieldNumber(target, field) : 0;
  if (f <= 0) {
    PushErr(58010301, 0, field);
    return false;
  }
  SelectRequest rq;
  rq.calling = target;
  rq.field = f;
  rq.placement = 1;
  rq.caption = e.field2;
  rq.owner = owner;
  const int32_t record = RunSelection(rq, "", owner);
  // No record chosen ends the search quietly; otherwise the record number, as text, replaces the
  // placeholders of the template.
  if (record <= 0) return false;
  number = std::to_string(record);
  return true;
}

// messages: 426, 652
// error ids: 58010401
bool RunSuggestionProgram(WorkArea *area, const DefEntry &e, void *owner) {
  // The program gets a zeroed record buffer of its own, at least one byte long so that its address
  // is valid even without a work area. The vector must outlive the InterpretProgram call below.
  std::vector<uint8_t> record;
  try {
    record.assign(static_cast<size_t>(area && area->recordLength > 0 ? area->recordLength : 1), 0);
  } catch (const std::bad_alloc &) {
    // Without the buffer nothing was prepared: counting every record would be a wrong answer.
    PushErr(58010401, 0, e.field2);
    return false;
  }
  auto prog = std::make_unique<HProgram>();
  SetRunOptions(*prog, 0, ShowProfilError != 0);
  prog->ownerComponent = owner;
  WorkArea *current = area;
  uint8_t *buffer = record.data();
  NExType *filter = nullptr;
  std::string errorText;
  const uint8_t result = InterpretProgram(*prog, e.field2, current, buffer, filter, "", nullptr, errorText, false,
                                          true, false, false, false);
  // A filter left by the program belongs to this function and is released whatever the result was.
  if (filter) FreeCompiledExpr(filter);
  // Result 1 is reported here in a box and the error stack is then cleared, so the same error is
  // not shown again. With ShowProfilError set and no error text, the box is skipped and the stack
  // is left alone. Any other result than 0 returns false without a message.
  if (result == 1) {
    if (ShowProfilError == 0 || !errorText.empty()) {
      ShowMsgBox(MsgText(426) + " in " + MsgText(652) + " " + e.field2, errorText, kMbOk, 0);
      ClearErrorStack();
    }
    return false;
  }
  return result == 0;
}

// error ids: 58010101
bool SuggestionCondition(WorkArea *area, const DefEntry *e, void *owner, std::string &text) {
  // The caller has cleared the text, so a missing suggestion or an empty field1 leaves it empty:
  // the search then runs without a condition.
  if (!e || e->field1.empty()) return true;
  std::string value;
  switch (e->field1[0]) {
    case 'C': {
      if (!AskSuggestionValue(*e, owner, value)) return false;
      std::string literal;
      if (!ValueLiteral(ToTableCodePage(value, 255), literal)) return false;
      text = FillPlaceholders(e->field3, literal);
      return true;
    }
    case 'N': {
      if (!AskSuggestionValue(*e, owner, value)) return false;
      // Anything but a number would become expression text of its own. A comma is refused:
      // 1,900 may mean 1900 as well as 1.9.
      const std::string v = TrimmedCopy(value);
      double x = 0;
      if (!IsNumberStr(v) || ParseReal(v, x) != 0 || !std::isfinite(x)) {
        PushErr(58010101, 0, value);
        return false;
      }
      // The number as the expression language reads it: "1,5" would be two arguments.
      char digits[400];
      // The fixed form avoids an exponent and uses the fewest digits that read back as the same
      // number. It can be long: the largest double has 309 digits, and very small ones need over
      // 320 characters, which the buffer holds.
      const auto end = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed).ptr;
      const std::string number(digits, end);
      // A negative number is bracketed so that its sign cannot merge with an operator in front of
      // the placeholder: "A-?" with -2 becomes "A-(-2)".
      text = FillPlaceholders(e->field3, x < 0 ? "(" + number + ")" : number);
      return true;
    }
    case 'H':
      if (!PickSuggestionRecord(area, *e, owner, value)) return false;
      text = FillPlaceholders(e->field3, value);
      return true;
    case 'P':
      // The template is released only after the program ended with result 0, and it is taken as it
      // stands, with no placeholder filled.
      if (!RunSuggestionProgram(area, *e, owner)) return false;
      text = e->field3;
      return true;
    case 'V':
      text = e->field3;
      return true;
    default:
      return true;
  }
}

}  // namespace

// Checks only that the chosen mode has its input. Whether the text compiles shows later, in
// BuildSearchCondition.
bool SearchReady(const SearchInputs &in) {
  switch (in.mode) {
    case smQueryMask:
    case smAllRecords: return true;
    case smCondition: return !in.memo.empty();
    case smFullText: return !in.words.empty();
    case smSuggestion: return in.suggestion != nullptr;
    case smRecordRange: return in.rangeMode >= 1 && in.rangeMode <= 3;
    default: return false;
  }
}

// Zero, negative and unreadable input gives the default of the tag: "0" with tag 3 becomes "1",
// while " 7 " becomes "7". A tag outside 1 to 4 uses the first default.
std::string NormaliseRangeEdit(int tag, const std::string &text, bool &valid) {
  int32_t n = 0;
  valid = ParseInt(TrimmedCopy(text), n) == 0 && n > 0;
  if (valid) return std::to_string(n);
  return kRangeDefaults[(tag >= 1 && tag <= 4 ? tag : 1) - 1];
}

bool BuildSearchConditionText(WorkArea *area, const SearchInputs &in, void *owner, std::string &text) {
  text.clear();
  switch (in.mode) {
    case smQueryMask: text = "?"; return true;
    case smCondition: text = ToTableCodePage(in.memo, 255); return true;
    case smFullText: {
      // An unknown text mode counts as 1. Mode 2 with case sensitivity gives
      // FULLTEXT(<literal>,2,1); without it the third argument is left out.
      const int m = in.textMode >= 1 && in.textMode <= 3 ? in.textMode : 1;
      std::string literal;
      if (!ValueLiteral(ToTableCodePage(in.words, 255), literal)) return false;
      text = "FULLTEXT(" + literal + "," + std::to_string(m) + (in.caseSensitive ? ",1)" : ")");
      return true;
    }
    case smAllRecords: return true;
    case smSuggestion: return SuggestionCondition(area, in.suggestion, owner, text);
    case smRecordRange: text = RangeCondition(in); return true;
    default: return true;
  }
}

// error ids: 58020100
bool BuildSearchCondition(WorkArea *area, const SearchInputs &in, void *owner, NExType *&expr, std::string *textOut) {
  // The old expression goes before any question is asked, so a cancelled or failed build does not
  // leave the previous condition in force.
  FreeCompiledExpr(expr);
  std::string text;
  const bool built = BuildSearchConditionText(area, in, owner, text);
  // Handed out before the result is tested, so the caller also gets the text of a condition that
  // does not compile.
  if (textOut) *textOut = text;
  if (!built) return false;
  if (text.empty()) return true;
  // The compare mode counts for the query mask alone; a written condition is compiled with 0.
  const int32_t compareMode = in.mode == smQueryMask ? in.compareMode : 0;
  if (int32_t r = NewCompiledExpr(text, area, owner, compareMode, expr); r != 0) {
    FreeCompiledExpr(expr);
    PushErr(r, 58020100, text.substr(0, 100));
    return false;
  }
  return true;
}

// error ids: 58030100, 58030201
int32_t CountSearchHits(WorkArea *area, NExType *expr, void *owner, int32_t &hits) {
  hits = 0;
  // The count is left in the symbol MRVCOUNT, so it has to be read back below as text and parsed.
  // Until that succeeds, hits stays 0.
  if (int32_t r = ProcessRecordScope(area, kVerbCount, "MRVCOUNT", owner, kTxtProgress, kProgressWindow, expr,
                                     nullptr, 0, 0, 0, "", 0);
      r != 0)
    return PushErr(r, 58030100, "COUNT");
  std::string text;
  if (int32_t r = EvaluateTextOnce(area, nullptr, "MRVCOUNT", text, 255); r != 0) return r;
  int32_t n = 0;
  if (ParseInt(TrimmedCopy(text), n) != 0) return PushErr(58030201, 0, text);
  hits = n;
  return 0;
}

// messages: 165, 740
std::string HitLabel(int32_t hits, int32_t recordCount) {
  std::string label = hits == 1 ? "1 " + MsgText(740) : std::to_string(hits) + " " + MsgText(165);
  // 3 hits among 120 records read "3 <text 165> (120)". A message text that already ends in a
  // bracket gets no second one.
  if (!label.empty() && label.back() != ')') label += " (" + std::to_string(recordCount) + ")";
  return label;
}

// messages: 165
std::string RecordCountLabel(int32_t recordCount) {
  std::string label = "(";
  label += std::to_string(recordCount);
  label += ' ';
  label += MsgText(165);
  label += ')';
  return label;
}

// Returns positions in the list, not entries, at most kDefFileEntries of them. The table name must
// match exactly, including case.
std::vector<int> DefinitionLines(const DefList &list, DefKind kind, const std::string &table) {
  std::vector<int> lines;
  for (int i = 0; i < kDefListSize && lines.size() < static_cast<size_t>(kDefFileEntries); ++i) {
    const DefEntry &e = list.entries[static_cast<size_t>(i)];
    if (e.used && e.kind == kind && e.name == table) lines.push_back(i);
  }
  return lines;
}

// Slots count from 1, and the first base area whose bare table name equals the upper-cased name
// wins; areas not marked as base areas are passed over.
WorkArea *FindBaseArea(const std::string &name) {
  const std::string wanted = UpperCopy(name);
  for (int i = 1; i <= kWorkAreaSlots; ++i) {
    WorkArea *a = WorkAreaTable[static_cast<size_t>(i)];
    if (a && a->baseArea && BareTableName(a->fileName) == wanted) return a;
  }
  return nullptr;
}

// ---- history

namespace {

constexpr const char *kHistoryProgram = "CONDIT.PRF";

// Each symbol is looked up first because RunHistory may have stopped after defining only one of
// them.
void ReleaseHistorySymbols() {
  for (const char *n : {"MRVCOND", "MRVTABLE"})
    if (FindSymbolSlot(n, nullptr)) DefineSymbol(nullptr, n, "", 0, kOwnerBase);
}

bool Failed(int32_t r, int32_t place, const char *name) {
  PushErr(r, place, name);
  return false;
}

// error ids: 58040101, 58040201, 58040301
bool RunHistory(WorkArea *area, void *owner, const std::string *condition, bool longNames) {
  for (const char *n : {"MRVCOND", "MRVTABLE"})
    if (int32_t r = DefineSymbol(nullptr, n, "C", 0, kOwnerBase); r != 0) return Failed(r, 58040101, n);
  // Values go in as values: no expression is built from the table name or the condition.
  if (int32_t r = StoreSymbolText("MRVTABLE", BareTableName(area ? area->fileName : std::string())); r != 0)
    return Failed(r, 58040201, "MRVTABLE");
  if (condition) {
    if (int32_t r = StoreSymbolText("MRVCOND", *condition); r != 0) return Failed(r, 58040201, "MRVCOND");
  }
  WorkArea *current = area;
  uint8_t *buffer = nullptr;
  if (RunProgramFile(current, buffer, kHistoryProgram, nullptr, owner, true, true, false, "", longNames, false))
    return true;
  PushErr(58040301, 0, kHistoryProgram);
  return false;
}

}  // namespace

bool HistoryAvailable() {
  std::string program = kHistoryProgram, table = "MRVCOND.DBF";
  return FileFound(program, false, true) && FileFound(table, true, true);
}

// error ids: 58040401
bool TakeConditionFromHistory(WorkArea *area, void *owner, std::string &memo) {
  // The memo is replaced only when a non-empty condition came back. MRVCOND has to be read before
  // the symbols are released, and the text is turned back into the screen's code page because the
  // memo holds that.
  bool taken = false;
  if (RunHistory(area, owner, nullptr, true)) {
    std::string text;
    if (EvaluateTextOnce(area, nullptr, "MRVCOND", text, 255) == 0 && !text.empty()) {
      TranslateStr(text, kOemToAnsi);
      memo = text;
      taken = true;
    } else {
      PushErr(58040401, 0, "MRVCOND");
    }
  }
  ReleaseHistorySymbols();
  if (!taken) ShowError(owner, true, false);
  return taken;
}

bool StoreConditionInHistory(WorkArea *area, void *owner, const std::string &memo) {
  // A condition over the limit is refused before anything is defined or run, and without a
  // message, rather than stored shortened.
  if (memo.size() > kHistoryTextMax) return false;
  const std::string condition = ToTableCodePage(memo, 255);
  const bool stored = RunHistory(area, owner, &condition, false);
  ReleaseHistorySymbols();
  if (!stored) ShowError(owner, true, false);
  return stored;
}

// ---- search-expression builder

namespace {

// The row is the language, the column the relation number less one, so the order must agree with
// the cases in BuildSearchHelpText. The letters beyond ASCII are single bytes. One German word is
// written as two literals because a hex escape would otherwise take the following "e" as another
// digit.
constexpr const char *kRelationNames[3][7] = {
    {"gleich", "ungleich", "gr\xF6\xDF" "er", "kleiner", "enth\xE4lt", "\xE4hnlich", "(Auswahl)"},
    {"equal", "not equal", "larger", "smaller", "contain", "is similar", "(selection)"},
    {"igaul", "no igual", "m\xE1s grande", "m\xE1s pequeno", "contiene", "similar", "(selecci\xF3n)"},
};

// Fields count from 1. Null marks a row without a usable field, which the builder skips and
// CheckRowValue empties.
const FieldDesc *RowField(const WorkArea *area, const SearchHelpRow &row) {
  if (!area || row.field < 1 || row.field > area->fieldCount ||
      static_cast<size_t>(row.field) > area->fields.size())
    return nullptr;
  return &area->Field(row.field);
}

bool IsLogicalWord(const std::string &v) {
  const std::string u = UpperCopy(v);
  return u == "TRUE" || u == "T" || u == "FALSE" || u == "F";
}

// The value as the expression language reads it for the field. It stays in the screen's code
// page: the finished text goes into the condition box, and the search converts the box once.
std::string RowValueText(const FieldDesc &fd, const SearchHelpRow &row) {
  std::string value = row.value;
  if (value.size() > 255) value.resize(255);
  if (fd.type == ftDate) {
    int32_t day = 0;
    // A readable date is rewritten in the form of DateText; an unreadable one is quoted as typed.
    // The conversion serves the parser only.
    return QuoteAsLiteral(ParseDate(ToTableCodePage(value, 255), day) == 0 ? DateText(day) : value);
  }
  if (fd.type == ftPoint) return QuoteAsLiteral(value);
  // Words become numbers here: "true" and "T" give 1, "false" and "F" give 0. A logical field's
  // other values fall through to the rules below.
  if (fd.type == ftLogical && IsLogicalWord(value)) {
    const char c = static_cast<char>(UpperCopy(value)[0]);
    return c == 'T' ? "1" : "0";
  }
  if (FieldExprType(fd) == kExString) return QuoteAsLiteral(value);
  return value;
}

}  // namespace

// The numbers are relation numbers as in kRelationNames. Logical and memo fields know only equal
// and not equal, numeric fields lack containment and similarity, and the selection relation, 7, is
// for ftPoint alone.
std::vector<int> RelationsForType(uint8_t type) {
  switch (type) {
    case ftNumeric: return {1, 2, 3, 4};
    case ftLogical:
    case ftMemo: return {1, 2};
    case ftPoint: return {1, 2, 3, 4, 5, 6, 7};
    default: return {1, 2, 3, 4, 5, 6};
  }
}

std::string RelationName(int language, int entry) {
  if (language < 0 || language > 2) language = 1;
  if (entry < 1 || entry > 7) return "";
  return kRelationNames[language][entry - 1];
}

std::string FieldChoiceText(const WorkArea *area, int field, int language) {
  if (!area || field < 1 || field > area->fieldCount) return "";
  const FieldDesc &fd = area->Field(field);
  const std::string &alias = fd.alias[static_cast<size_t>(language >= 0 && language <= 2 ? language : 1)];
  // An alias "Price" of the field PRC shows as "Price [PRC]". An empty alias, or one equal to the
  // name, shows the plain name.
  if (!alias.empty() && alias != fd.name) return alias + " [" + fd.name + "]";
  return fd.name;
}

// One or two brackets of the right kind are kept, anything else is emptied. Balance across rows is
// not looked at.
std::string CheckBracket(const std::string &text, bool open) {
  if (open) return text == "(" || text == "((" ? text : "";
  return text == ")" || text == "))" ? text : "";
}

// Gives back the value as typed when it suits the field, and an empty text when it does not; an
// emptied row drops out of the condition.
std::string CheckRowValue(const WorkArea *area, const SearchHelpRow &row) {
  if (row.value.empty()) return row.value;
  const FieldDesc *fd = RowField(area, row);
  if (!fd) return "";
  switch (fd->type) {
    case ftNumeric:
    case ftRelate:
      return IsNumberStr(TrimmedCopy(row.value)) ? row.value : "";
    case ftLogical:
    case ftMemo:
      return IsLogicalWord(row.value) || IsNumberStr(TrimmedCopy(row.value)) ? row.value : "";
    case ftDate: {
      int32_t day = 0;
      return ParseDate(ToTableCodePage(row.value, 255), day) == 0 ? row.value : "";
    }
    case ftPoint:
      // The selection relation needs no value, but the builder skips rows without one, so "?"
      // stands in to keep the row.
      return row.relation == 7 ? "?" : row.value;
    default:
      return row.value;
  }
}

std::string BuildSearchHelpText(const WorkArea *area, const std::vector<SearchHelpRow> &rows) {
  std::string text;
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(kHelpRowsMax); ++i) {
    const SearchHelpRow &row = rows[i];
    const FieldDesc *fd = RowField(area, row);
    // A skipped row loses its brackets and its connective too. With numeric fields, PRICE larger
    // 10, an empty row, then AND QTY smaller 5 give "PRICE>10 AND QTY<5".
    if (row.value.empty() || !fd) continue;
    // A connective joins two parts: never before the first that contributes.
    if (!text.empty()) text += " " + row.connective + " ";
    text += row.open;
    std::string field = fd->name;
    // Comparisons on such a field go against its KEY part; the selection relation names the field
    // itself, as in "?FIELD".
    if (fd->type == ftPoint && row.relation != 7) field += ".KEY";
    const std::string value = RowValueText(*fd, row);
    switch (row.relation) {
      case 1: text += field + "=" + value; break;
      case 2: text += field + "<>" + value; break;
      case 3: text += field + ">" + value; break;
      case 4: text += field + "<" + value; break;
      // Containment and similarity take the value first and the field second. Similarity holds
      // when SIM yields more than 90.
      case 5: text += "(" + value + " IN " + field + ")"; break;
      case 6: text += "SIM(" + value + "," + field + ")>90"; break;
      case 7: text += "?" + field; break;
      default: break;
    }
    text += row.close;
  }
  return text;
}
