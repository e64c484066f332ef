/*
 * Builds a browse over one work area's records, makes the cell texts of a row on demand and
 * carries out the actions on a row. BrowseRecords drives it: PrepareBrowse compiles the columns,
 * collects the record numbers in scope and settles the widths, then the window hook runs with the
 * session and asks for row texts, captions and actions. One record buffer in the session serves
 * all of these steps, and the columns, the condition and the table definition's expressions are
 * bound to it by address. Each step therefore reads its own record before using the buffer, and
 * the bindings to expressions the session does not own are undone when the browse ends.
 */
#include "commands/HDBrowse.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "platform/os/osend.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

BrowseMemory LastBrowse;
BrowseWindowFn BrowseWindowHook = nullptr;
BrowseFormFn BrowseFormHook = nullptr;
BrowseSelectFn BrowseSelectHook = nullptr;

namespace {

// Indexed by Language, then 0 for false and 1 for true.
const char *const kLogicalWords[4][2] = {{"NEIN", "JA"}, {"FALSE", "TRUE"}, {"NO", "SI"}, {"NO", "OUI"}};

std::string Trimmed(std::string t) {
  TrimStrRight(t);
  size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b);
}

bool Deleted(const std::vector<uint8_t> &buf) { return !buf.empty() && buf[0] == '*'; }

// DoneExpr must run while the expression still exists, so it comes before the pointer is reset.
void FreeColumnExpr(BrowseColumn &c) {
  if (c.expr) DoneExpr(*c.expr);
  c.expr.reset();
}

}  // namespace

BrowseSession::~BrowseSession() {
  for (BrowseColumn &c : columns) FreeColumnExpr(c);
  // The definition's expressions go back to whoever had them bound, before the buffer goes.
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) SetExprRecord(*it->expr, it->area, it->buffer);
}

namespace {
// A table-definition expression bound to the browse's area and buffer for as long as it lasts.
NExType *BindDefinitionExpr(BrowseSession &s, uint16_t prjNumber) {
  NExType *e = prjNumber != 0 ? PrjExpression(prjNumber) : nullptr;
  if (!e) return nullptr;
  // The former binding has to be noted before SetExprRecord replaces it.
  s.bindings.push_back({e, e->workArea, e->recordBuffer});
  SetExprRecord(*e, s.area, s.buffer.data());
  return e;
}
}  // namespace

bool LogicalTextIsTrue(const std::string &text) {
  // The field holds T/Y (or J from German entry) for true; F, N, '?' and blank are false.
  if (text.empty()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c == 'T' || c == 'Y' || c == 'J' || c == '1';
}

// Shows the record number, not the row index: row 0 holding record 17 of 250 gives "alias :
// 17/250". A row out of range leaves the number blank. With a display expression the call
// overwrites the session's buffer with that row's record.
std::string BrowseSession::Caption(int row) {
  if (!opt.title.empty()) return opt.title;
  const bool valid = row >= 0 && row < static_cast<int>(rows.size());
  std::string n = valid ? std::to_string(rows[static_cast<size_t>(row)]) : "";
  std::string caption = TableAlias(area) + " : " + n + "/" + std::to_string(area->recordCount);
  if (display && valid) {
    std::string value;
    // Noted beforehand so that a failure here clears only its own errors and leaves an error that
    // was already waiting.
    const bool pending = ErrorPending();
    if (ReadRecord(area, rows[static_cast<size_t>(row)], buffer.data()) == 0 &&
        EvaluateExprText(*display, value, 255) == 0) {
      TrimStrRight(value);
      TranslateStr(value, kOemToAnsi);
      caption += " : " + value;
    } else if (!pending) {
      ClearErrorStack();  // a caption without its value; the row's cells report the failure
    }
  }
  return caption;
}

// error ids: 38010101, 38010201, 38010301, 38010600, 38010700, 38010800, 38010900, 38011100,
// 38011201, 38011601, 38011801
int32_t PrepareBrowse(BrowseSession &s, WorkArea *area, WindowHandle owner, const BrowseOptions &opt) {
  if (!area) return PushErr(38010101);
  if (!area->HasTableFile()) return PushErr(38010201);
  if (area->recordCount <= 0) return PushErr(38010301, 0, area->fileName);
  // The column-to-field map holds 245 fields: more items would run past it.
  if (opt.items.size() > static_cast<size_t>(kBrowseMaxItems))
    return PushErr(38011801, 0, std::to_string(opt.items.size()));
  s.area = area;
  s.owner = owner;
  s.opt = opt;
  // Sized once for the whole session. The compiled and bound expressions keep the address of this
  // memory, so resizing or replacing the vector later would leave them pointing at freed memory.
  s.buffer.assign(static_cast<size_t>(area->recordLength), ' ');
  if (opt.forExpr) SetExprRecord(*opt.forExpr, area, s.buffer.data());
  const size_t count = opt.items.empty() ? area->fieldCount : opt.items.size();
  s.columns.clear();
  // One more than the fields or items, since column 0 is the record number. Item c - 1 therefore
  // belongs to column c.
  s.columns.resize(count + 1);
  for (size_t c = 0; c <= count; ++c) {
    BrowseColumn &col = s.columns[c];
    std::string text;
    bool keyItem = false;
    if (c == 0) {
      text = "STR(RECNO)";
      col.heading = "Record";
    } else if (opt.items.empty()) {
      text = area->Field(static_cast<int>(c)).name;
      col.heading = ExprShownText(FieldAlias(area, static_cast<int>(c)));
    } else {
      text = opt.items[c - 1];
      // An item may carry its width as three digits after an exclamation mark: "NAME!120" becomes
      // the item NAME with a fixed width of 120. The mark and up to three characters after it are
      // removed even when they are not three digits; the width is then settled like that of other
      // columns.
      if (size_t m = text.find('!'); m != std::string::npos) {
        const std::string digits = text.substr(m + 1, 3);
        text.erase(m, 4);
        if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
          col.width = std::atoi(digits.c_str());
          col.fixedWidth = true;
        }
      }
      const std::string up = UpperCopy(Trimmed(text));
      // "CUSTOMER.KEY" is cut to CUSTOMER, which must be a field of the table. The longer-than-4
      // test keeps a bare ".KEY" from becoming an empty name.
      if (up.size() > 4 && up.compare(up.size() - 4, 4, ".KEY") == 0) {
        text = Trimmed(text).substr(0, up.size() - 4);
        if (FieldNumber(area, text) == 0) return PushErr(38011601, 0, ExprShownText(text));
        keyItem = true;
      }
      col.heading = c - 1 < opt.headers.size() ? opt.headers[c - 1] : ExprShownText(text);
    }
    col.text = text;
    // A POINT field of the table, or named with .KEY, shows through its SHOW expression; a
    // plain item naming it shows the field's own value.
    if (c > 0 && (opt.items.empty() || keyItem)) {
      const int f = FieldNumber(area, Trimmed(text));
      // Without a SHOW expression col.shown stays null and the column falls through to the
      // compiled expression below, so it shows the field's own value.
      if (f > 0 && area->Field(f).type == ftPoint) col.shown = BindDefinitionExpr(s, area->Field(f).showExpr);
      if (col.shown) {
        col.field = f;
        continue;
      }
    }
    col.expr = std::make_unique<NExType>();
    InitExpr(*col.expr, area, s.buffer.data(), 0, owner);
    if (int32_t r = CompileExpr(*col.expr, text); r != 0) return PushErr(38011100, r, ExprShownText(text));
    // An item that is just a field name also gets its field number, which lets FillBrowseRow read
    // the field directly and makes the column open to the row actions. A computed item gets 0.
    if (c > 0) col.field = FieldNumber(area, Trimmed(text));
    if (c > 0 && col.field > 0 && opt.items.empty()) col.heading = ExprShownText(FieldAlias(area, col.field));
  }
  // Rows: the record numbers in scope that meet the condition; their texts come when shown.
  int32_t rec = 0;
  // The walk follows the master index when there is one to follow, and a record number of 0 marks
  // its end.
  if (int32_t r = ScopeFirstRecNo(area, s.buffer.data(), area->masterIndex, rec, opt.scopeMode, opt.scopeRecord,
                                  area->masterKey);
      r != 0)
    return PushErr(38010600, r, area->fileName);
  s.rows.clear();
  while (rec != 0) {
    // A large table takes seconds and no window events run meanwhile: a signal's end request
    // is read here, so the program ends at once.
    if (StopRequested()) return PushErr(38011201, 0, area->fileName);
    // The condition is bound to this buffer, so the record has to be read before it is tested.
    if (int32_t r = ReadRecord(area, rec, s.buffer.data()); r != 0) return PushErr(38010700, r, std::to_string(rec));
    bool take = true;
    if (opt.forExpr) {
      // 0 takes the record, 1 passes over it, and a greater value is a failure that ends the
      // preparation.
      const int32_t t = TestExprCondition(*opt.forExpr);
      if (t > 1) return PushErr(38010800, t, std::to_string(rec));
      take = t == 0;
    }
    if (take) s.rows.push_back(rec);
    if (int32_t r = ScopeNextRecNo(area, area->masterIndex, 0, rec, opt.scopeMode, opt.scopeRecord); r != 0)
      return PushErr(38010900, r, area->fileName);
  }
  // Widths, row height and the display expression stay unset here, so a caller must check for
  // empty rows before showing the session.
  if (s.rows.empty()) return 0;
  s.display = BindDefinitionExpr(s, area->keyExpr);
  // Widths: given ones stay; remembered ones of the same table; else the first ten rows.
  s.rowHeight = static_cast<int>(std::lround(SystemFontSize * YFaktor));
  // With a gridWidth of 800 and a MinXWidth of 60 the limit is 800 - 50 - 60 = 690 pixels. A
  // narrow grid cannot push the limit below MinXWidth.
  const int widest = std::max(MinXWidth, opt.gridWidth - 50 - MinXWidth);
  // Remembered widths go by column position, so they mean nothing for another table and are
  // dropped.
  if (LastBrowse.fileName != area->fileName) LastBrowse.widths.clear();
  for (size_t c = 0; c < s.columns.size(); ++c) {
    BrowseColumn &col = s.columns[c];
    if (col.fixedWidth) continue;
    col.width = MinXWidth;
    if (c > 0 && KeepPosition && c < LastBrowse.widths.size() && LastBrowse.widths[c] > MinXWidth)
      col.width = LastBrowse.widths[c];
  }
  std::vector<std::string> cells;
  const int sample = std::min<int>(kBrowseAutoWidthRows, static_cast<int>(s.rows.size()));
  const int perChar = static_cast<int>(std::lround(SystemFontSize * XFaktor));
  const bool pending = ErrorPending();
  for (int row = 0; row < sample; ++row) {
    // A failing cell is reported when its row is shown, not while measuring.
    if (FillBrowseRow(s, row, cells) != 0 && !pending) ClearErrorStack();
    for (size_t c = 1; c < s.columns.size(); ++c) {
      BrowseColumn &col = s.columns[c];
      // The same test as above: a remembered width was taken there and must not grow with the
      // sampled texts.
      if (col.fixedWidth || (KeepPosition && c < LastBrowse.widths.size() && LastBrowse.widths[c] > MinXWidth))
        continue;
      const double len = static_cast<double>(cells[c].size());
      // At 8 pixels per character a text of 25 characters widens the column to 200, provided it
      // was narrower. A column only grows here, so the longest sampled text decides.
      if (len * XFaktor * SystemFontSize > col.width) col.width = static_cast<int>(cells[c].size()) * perChar;
    }
  }
  // The cap applies to fixed and remembered widths too.
  for (size_t c = 1; c < s.columns.size(); ++c) s.columns[c].width = std::min(s.columns[c].width, widest);
  s.columns[0].width = MinXWidth;
  return 0;
}

// error ids: 38030100, 38030201
int32_t FillBrowseRow(BrowseSession &s, int row, std::vector<std::string> &cells) {
  // Done first so that callers can index every column even when the row is out of range or its
  // record cannot be read.
  cells.assign(s.columns.size(), std::string());
  if (row < 0 || row >= static_cast<int>(s.rows.size())) return 0;
  WorkArea *area = s.area;
  const int32_t rec = s.rows[static_cast<size_t>(row)];
  if (int32_t r = ReadRecord(area, rec, s.buffer.data()); r != 0) return PushErr(38030100, r, std::to_string(rec));
  // The area's current record follows the row being filled, also while PrepareBrowse measures its
  // sample rows.
  area->currentRecord = rec;
  // Holds the first failure only. The remaining cells are still made, so one bad expression does
  // not blank the whole row.
  int32_t first = 0;
  for (size_t c = 0; c < s.columns.size(); ++c) {
    BrowseColumn &col = s.columns[c];
    std::string text;
    bool done = false;
    if (col.shown) {
      if (int32_t r = EvaluateExprText(*col.shown, text, 255); r != 0) {
        if (first == 0) first = PushErr(38030100, r, ExprShownText(col.text));
        text.clear();
      }
      TrimStrRight(text);
      done = true;
    } else if (col.field > 0) {
      const FieldDesc &fd = area->Field(col.field);
      // When the field cannot be read this way, done stays false and the column's expression is
      // tried instead.
      if (GetFieldText(area, s.buffer.data(), col.field, text, 255) == 0) {
        if (fd.type == ftLogical) {
          const bool t = LogicalTextIsTrue(text);
          // Language values above 3 use the last row of the word table.
          const int lang = std::min<int>(Language, 3);
          text = s.opt.inPlace ? kLogicalWords[lang][t ? 1 : 0] : (t ? "<True>" : "<False>");
          done = true;
        } else if (fd.type == ftMemo) {
          text = Trimmed(text);
          // A memo field that is blank or "0" has no text to show; any other value gives a marker
          // in place of the memo itself.
          text = text.empty() || text == "0" ? std::string() : "<" + MsgText(788) + ">";
          done = true;
        } else if (fd.type != ftDate) {
          text = Trimmed(text);
          done = true;
        }
      }
    }
    if (!done) {
      int32_t r = col.expr ? EvaluateExprText(*col.expr, text, 255) : PushErr(38030201);
      if (r != 0) {
        // A failed cell is shown empty, never with another row's text.
        if (first == 0) first = PushErr(38030100, r, ExprShownText(col.text));
        text.clear();
      }
    }
    if (c == 0) {
      text = Trimmed(text);
      // Right-aligned to eight places so that the deletion mark has a place in front: record 42
      // gives six blanks and 42, and when deleted the first blank becomes an asterisk.
      if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
      if (Deleted(s.buffer)) text[0] = '*';
    }
    TranslateStr(text, kOemToAnsi);
    cells[c] = std::move(text);
  }
  return first;
}

// error ids: 38020100, 38020200, 38020300, 38011700, 38011900, 38012000, 38012200, 38012300, 38012500,
// 38012601
int32_t BrowseRowAction(BrowseSession &s, int row, int action, int field, const std::string &startText,
                        BrowseActionResult &result) {
  result = {};
  if (row < 0 || row >= static_cast<int>(s.rows.size())) return 0;
  const int32_t rec = s.rows[static_cast<size_t>(row)];
  // In pick mode every action means choosing the row. The record is neither read nor changed.
  if (s.opt.selectionMode == 1) {
    s.pickedRecord = rec;
    s.closeWithOk = true;
    result.close = true;
    return 0;
  }
  WorkArea *area = s.area;
  uint8_t *buf = s.buffer.data();
  // Read again because filling other rows or making a caption has left their records in the shared
  // buffer, and WriteRecord below writes the whole buffer back.
  if (int32_t r = ReadRecord(area, rec, buf); r != 0) return PushErr(38020100, r, std::to_string(rec));
  area->currentRecord = rec;
  // Field 0, a computed column, is not editable. Since editable implies a valid field number, the
  // cases that test it may use fd without a null check.
  const bool editable = field > 0 && field <= area->fieldCount && area->Field(field).formShown == 1;
  const FieldDesc *fd = field > 0 && field <= area->fieldCount ? &area->Field(field) : nullptr;
  int32_t err = 0;
  switch (action) {
    case kBrowseForm: {
      if (!BrowseFormHook) return PushErr(38020200, 0, "form");
      int32_t saved = 0;
      if (int32_t r = BrowseFormHook(area, buf, s.owner, rec, s.opt.selectionMode == 2, saved); r != 0)
        return PushErr(38020200, r, std::to_string(rec));
      // A form that was cancelled leaves changed false, so nothing is written.
      result.changed = saved == 1;
      break;
    }
    case kBrowseLinked: {
      if (!editable) break;
      if (fd->type != ftPoint && fd->type != ftRelate) break;
      // Without a hook, or when the person picks nothing, the link keeps its value.
      const int32_t chosen = BrowseSelectHook ? BrowseSelectHook(area, field, startText, s.owner) : 0;
      if (chosen > 0) {
        if (int32_t r = PutFieldText(area, buf, field, std::to_string(chosen), 255); r != 0)
          return PushErr(38011900, r, fd->name);
        result.changed = true;
      }
      break;
    }
    case kBrowseCopy: {
      if (!editable) break;
      if (fd->type != ftChar && fd->type != ftNumeric && fd->type != ftLogical && fd->type != ftText) break;
      std::string value;
      // The value comes from buffer1, and from buffer2 when the first gave only blanks. The size
      // checks pass over a buffer that is not large enough to hold a record.
      if (area->buffer1.size() >= static_cast<size_t>(area->recordLength) &&
          (err = GetFieldText(area, area->buffer1.data(), field, value, 255)) != 0)
        return PushErr(38012000, err, fd->name);
      if (Trimmed(value).empty() && area->buffer2.size() >= static_cast<size_t>(area->recordLength) &&
          (err = GetFieldText(area, area->buffer2.data(), field, value, 255)) != 0)
        return PushErr(38012100, err, fd->name);
      if (!Trimmed(value).empty()) {
        if (int32_t r = PutFieldText(area, buf, field, value, 255); r != 0) return PushErr(38012200, r, fd->name);
        result.changed = true;
      }
      // Moves on even when there was nothing to copy, so that the key can be repeated down the
      // column.
      result.moveDown = true;
      break;
    }
    case kBrowseClearLink: {
      if (!editable) break;
      std::string value;
      if (int32_t r = GetFieldText(area, buf, field, value, 255); r != 0) return PushErr(38012300, r, fd->name);
      value = Trimmed(value);
      // A link that is already empty causes no write and no move.
      if (!value.empty() && value != "0") {
        if (int32_t r = PutFieldText(area, buf, field, "0", 255); r != 0) return PushErr(38012400, r, fd->name);
        result.changed = true;
        result.moveDown = true;
      }
      break;
    }
    case kBrowseEditValue: {
      if (!editable) break;
      std::string text;
      if (int32_t r = GetFieldText(area, buf, field, text, 255); r != 0) return PushErr(38012500, r, fd->name);
      if (size_t b = text.find_first_not_of(' '); b != std::string::npos) text.erase(0, b); else text.clear();
      TranslateStr(text, kOemToAnsi);
      const bool numeric = fd->type == ftNumeric;
      const std::string label = MsgText(360) + " : " + ExprShownText(FieldAlias(area, field)) + " (" + fd->name + ")";
      // Leaving the dialog without confirming ends the action with the record untouched.
      if (!AskInputText(MsgText(661), label, text, fd->length, s.owner, -1, -1, numeric, true, fd->length, 0, 0))
        break;
      TranslateStr(text, kAnsiToOem);
      if (numeric) {
        // A decimal comma is accepted: "3,5" is read as 3.5. "1.234,5" becomes "1.234.5", where
        // the number ends at the second point, so the entry is dropped. A blank entry skips the
        // conversion and is written as blank.
        std::replace(text.begin(), text.end(), ',', '.');
        const std::string t = Trimmed(text);
        if (!t.empty()) {
          char *end = nullptr;
          const double v = std::strtod(t.c_str(), &end);
          if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) break;  // unreadable: nothing written
          text = RealStr(v, fd->length, fd->decimals);
          // A number too long for the field is refused instead of being cut: 1234.5 with two
          // decimals needs seven characters and does not fit a length of 5.
          if (text.size() > fd->length) return PushErr(38012601, 0, fd->name + " " + t);
        }
      }
      if (int32_t r = PutFieldText(area, buf, field, text, 255); r != 0) return PushErr(38012500, r, fd->name);
      result.changed = true;
      break;
    }
    case kBrowseToggleDeleted:
      // The deletion mark is the first byte of the record, so this needs no field and works from
      // any column.
      buf[0] = buf[0] == '*' ? ' ' : '*';
      result.changed = true;
      break;
    case kBrowseToggleDown:
    case kBrowseToggle: {
      if (!editable || fd->type != ftLogical) break;
      std::string value;
      if (int32_t r = GetFieldText(area, buf, field, value, 255); r != 0) return PushErr(38011700, r, fd->name);
      // Anything that does not count as true, including blank and a question mark, becomes T.
      if (int32_t r = PutFieldText(area, buf, field, LogicalTextIsTrue(value) ? "F" : "T", 255); r != 0)
        return PushErr(38011800, r, fd->name);
      result.changed = true;
      result.moveDown = action == kBrowseToggleDown;
      break;
    }
    default: break;
  }
  // The one place where the record reaches the file. A failure in the cases above returns earlier,
  // so a half-made change stays in the buffer and is overwritten by the next read.
  if (result.changed) {
    if (int32_t r = WriteRecord(area, rec, buf); r != 0) return PushErr(38020300, r, std::to_string(rec));
  }
  // On the last row there is nothing below to move to.
  if (result.moveDown && row + 1 >= static_cast<int>(s.rows.size())) result.moveDown = false;
  return 0;
}

// error ids: 38011300
int32_t BrowseRecords(WorkArea *area, WindowHandle owner, int32_t &record, const BrowseOptions &opt) {
  BrowseSession s;
  BrowseOptions o = opt;
  // Without a scope record of its own the scope takes the caller's record.
  if (o.scopeRecord == 0) o.scopeRecord = record;
  // The condition goes back to the caller's buffer when the browse's own one is freed.
  struct Rebind {
    NExType *e;
    WorkArea *area;
    uint8_t *buffer;
    ~Rebind() {
      if (e) SetExprRecord(*e, area, buffer);
    }
  } rebind{o.forExpr, o.forExpr ? o.forExpr->workArea : nullptr, o.forExpr ? o.forExpr->recordBuffer : nullptr};
  // PrepareBrowse points the condition at the session's buffer, so the former binding has to be
  // held in rebind before this call. Being declared after the session, rebind is destroyed first,
  // on the early returns as well.
  if (int32_t r = PrepareBrowse(s, area, owner, o); r != 0) return r;
  if (s.rows.empty()) return 0;  // nothing in scope: no window, no error
  if (!BrowseWindowHook) return PushErr(33015801, 0, "BROWSE");
  const int32_t r = BrowseWindowHook(s);
  // The caller's record changes only after a real pick; closing the window otherwise leaves it as
  // it was.
  if (s.opt.selectionMode == 1 && s.closeWithOk) record = s.pickedRecord;
  return r;
}
