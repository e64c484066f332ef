// Name resolution: names in expressions to fields, pseudo fields, symbols and chains; reading
// and storing their values; raw field access.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// Turns names into numeric codes and uses those codes to read and store values. ResolveName tries
// the area's fields, then pseudo fields, then symbols, dotted chains and system variables; the
// code's range tells FetchNameValue and StoreNameValue which of these it means. A chain is built
// once into a symbol slot and then walked record by record on each fetch or store. Field access
// ends in GetFieldText and PutFieldText, or in a direct read of the record bytes where possible.
// Failures push an error number and return it, and outer calls add their own place.
uint8_t QbeActive = 0;

// The default answer 8 is none of the answers the callers accept (1 in StoreChain, 2 or 4 in
// StoreNameValue), so without an installed hook a text too long for its field is refused.
SymbolQuestionFn SymbolQuestionHook = [](const std::string &, const std::string &, bool) { return 8; };
// Record number 0 means nothing was chosen, which PickRecordPlaceholder reports as an error.
SelectLinkedRecordFn SelectLinkedRecordHook = [](WorkArea *, int, const std::string &, void *) -> int32_t {
  return 0;
};

namespace {

// Compiled KEY line of an area's definition file.
NExType *AreaKeyExpr(const WorkArea *area) {
  // keyExpr counts from 1, so key 3 is PrjList[2]; 0 and numbers past the list give null.
  const size_t k = static_cast<size_t>(area->keyExpr);
  return (k >= 1 && k <= PrjList.size()) ? PrjList[k - 1].expr : nullptr;
}

constexpr const char *kPseudoNames[6] = {"KEY", "RECCOUNT", "RECNO", "FIELDCOUNT", "FILENAME", "DELETED"};
// Runs parallel to kPseudoNames, and both are indexed by code minus kPseudoKey, so an entry must
// keep the same place in the two arrays.
constexpr uint8_t kPseudoTypes[6] = {kExString, kExInteger, kExInteger, kExInteger, kExString, kExInteger};

// The name must already be in upper case. The result is kPseudoKey plus the index in the table, so
// the kPseudo constants have to be consecutive and in table order; 0 means no pseudo field.
int PseudoFieldOf(const std::string &upperName) {
  for (int i = 0; i < 6; ++i)
    if (upperName == kPseudoNames[i]) return kPseudoKey + i;
  return 0;
}

// Cuts after the last slash of either kind, so DATA\SUB/A.DBF gives A.DBF and a name without a
// slash comes back whole.
std::string BareFileName(const std::string &path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only blanks and NUL bytes are removed, at both ends; a text made of nothing else becomes empty.
void TrimBoth(std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\0')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\0')) --b;
  s = s.substr(a, b - a);
}

// The kind is left alone on purpose: it carries the type the caller wants, and the conversions
// afterwards depend on it.
void ResetValue(ExprValue &v) {
  v.realValue = 0.0;
  v.integerValue = 0;
  v.stringValue.clear();
}

// Text of the area's KEY line evaluated for a record buffer.
int32_t KeyText(WorkArea *area, uint8_t *buffer, std::string &text, bool &haveKey) {
  // haveKey only says that a key line is set. The placeholder text below stays in place, with
  // success, when its expression is not in the list.
  haveKey = area->keyExpr != 0;
  if (!haveKey) return 0;
  text = "[KEY not yet defined]";
  NExType *key = AreaKeyExpr(area);
  if (key == nullptr) return 0;
  NExType &e = *key;
  // The expression is shared by all users of the area, so it must be bound to this buffer before
  // each evaluation, or it would work on the record bound last.
  SetExprRecord(e, area, buffer);
  return EvaluateExprText(e, text, kExStringMax);
}

// Text of a pseudo field of a table for one of its records.
int32_t PseudoFieldText(WorkArea *t, uint8_t *buffer, int f, std::string &text) {
  switch (f) {
    case kPseudoKey: {
      bool haveKey = false;
      if (int32_t r = KeyText(t, buffer, text, haveKey); r != 0) return r;
      // Within a chain a missing key is an error, while FetchNameValue leaves the value unchanged
      // in that case.
      if (!haveKey) return PushErr(22021100, 0, t->fileName);
      return 0;
    }
    case kPseudoRecCount: text = std::to_string(t->recordCount); return 0;
    case kPseudoRecNo: text = std::to_string(t->currentRecord); return 0;
    case kPseudoFieldCount: text = std::to_string(t->fieldCount); return 0;
    case kPseudoFileName: text = t->fileName; return 0;
    // A missing buffer counts as not deleted here; FetchNameValue reports it as an error instead.
    case kPseudoDeleted: text = (buffer && buffer[0] == '*') ? "1" : "0"; return 0;
    default: text.clear(); return 0;
  }
}

// Walks a chain to the record that holds its last field. On success t is the last link's table,
// buffer its record (the caller's own buffer when the link lies in the caller's area), r its
// record number (0 when a link held no record), and text the field's text when wantText.
struct ChainStep {
  WorkArea *table = nullptr;
  uint8_t *buffer = nullptr;
  int32_t record = 0;
  bool own = false;
  std::vector<uint8_t> storage;
};

// A chain's kind is taken up by kExChain, so the type of its last field is kept apart in
// chainType.
uint8_t SymbolType(const SymbolEntry &e) { return e.value.kind == kExChain ? e.chainType : e.value.kind; }

// The wanted type comes in as kind, and value.kind is not touched. Strings are cut to
// kExStringMax.
int32_t ConvertChainText(const std::string &text, uint8_t kind, ExprValue &value) {
  if (kind == kExReal) {
    double x = 0;
    if (ParseReal(text, x) != 0) return PushErr(22020500, 0, ExprShownText(text));
    value.realValue = x;
  } else if (kind == kExString) {
    value.stringValue = text.substr(0, kExStringMax);
  } else {
    int32_t n = 0;
    // Logical fields are stored as T or F by PutFieldText, so those two letters are accepted once
    // the number parse has failed.
    if (ParseInt(text, n) == 0) value.integerValue = n;
    else if (text == "T") value.integerValue = 1;
    else if (text == "F") value.integerValue = 0;
    else return PushErr(22020400, 0, ExprShownText(text));
  }
  return 0;
}

// Error places of one chain walk: reading the own record, a linked record, a field of it.
struct ChainPlaces {
  int32_t ownField, readRecord, linkedField;
};
// error ids: 22020100, 22021300, 22021400, 22090600, 22091200, 22091300
constexpr ChainPlaces kFetchPlaces{22021300, 22020100, 22021400};
// Fetching and storing share LinkText, and these sets let its errors still tell which of the two
// was running.
constexpr ChainPlaces kStorePlaces{22091200, 22090600, 22091300};

// A chain is read and written only from the area it was built in.
int32_t CheckChainOwner(const SymbolEntry &e, const WorkArea *area) {
  // The slot must still hold this very area, so a chain is refused once another area has taken its
  // owner's slot. A null area is refused too.
  if (area != nullptr && e.owner >= 1 && e.owner <= kWorkAreaSlots && WorkAreaTable[e.owner] == area) return 0;
  std::string who = area ? BareFileName(area->fileName) : std::string("nil");
  return PushErr(22020901, 0, who + ": " + e.name);
}

// Slots count from 1. Null stands for a bad slot number as well as for an empty slot, and both
// walks report it with the chain's name.
WorkArea *LinkTable(const ExprChainLink &link) {
  return (link.area >= 1 && link.area <= kWorkAreaSlots) ? WorkAreaTable[link.area] : nullptr;
}

// Text of one link's field: the first link reads the caller's record, every later link
// record r of its table ("0" without a record), also when that table is the caller's own:
// a table that links to itself must show the linked record, not the current one.
int32_t LinkText(const ExprChainLink &link, bool first, WorkArea *t, WorkArea *area, uint8_t *recordBuffer,
                 int32_t r, const ChainPlaces &places, std::string &text) {
  if (first && t == area) {
    if (int32_t er = GetFieldText(area, recordBuffer, link.field, text, kExStringMax); er != 0)
      return PushErr(er, places.ownField, std::to_string(link.field));
    return 0;
  }
  // The answer "0" lets StoreChain carry a missing record through the remaining links: it parses
  // to r = 0 again at each step.
  if (r <= 0) {
    text = "0";
    return 0;
  }
  // At least one byte is allocated, so data() points to real storage even when the record length
  // is 0.
  std::vector<uint8_t> buf(static_cast<size_t>(std::max(t->recordLength, 1)));
  const int32_t keep = t->currentRecord;
  const int32_t er = ReadRecord(t, r, buf.data());
  // Done before the error check, so that a failed read restores the position too. Positions of
  // other tables are not restored.
  if (t == area) t->currentRecord = keep;  // the caller's position stays where it was
  if (er != 0) return PushErr(er, places.readRecord, t->fileName + " : " + std::to_string(r));
  // A read leaves the linked record as it is, deletion mark included.
  if (link.field >= 1 && link.field <= kMaxTableFields) {
    if (int32_t e2 = GetFieldText(t, buf.data(), link.field, text, kExStringMax); e2 != 0)
      return PushErr(e2, places.linkedField, std::to_string(link.field));
    return 0;
  }
  // Field numbers outside the table range are pseudo field codes placed there by BuildChain.
  return PseudoFieldText(t, buf.data(), link.field, text);
}

// value.kind must hold the wanted type on entry. Each link but the last yields the record number
// for the next one: if the first field holds 12, the second link is read from record 12 of its
// table; if that holds 5, the third is read from record 5, and its text is converted.
int32_t FetchChainValue(const SymbolEntry &e, WorkArea *area, uint8_t *recordBuffer, ExprValue &value) {
  if (int32_t er = CheckChainOwner(e, area); er != 0) return er;
  ResetValue(value);
  // Any mode but 1 reads as zero or an empty string, without an error.
  if (e.value.chain.chainMode != 1) return 0;
  int32_t r = 0;
  const ExprChain &c = e.value.chain;
  for (int i = 0; i < c.linkCount; ++i) {
    const ExprChainLink &link = c.links[static_cast<size_t>(i)];
    WorkArea *t = LinkTable(link);
    if (!t) return PushErr(22020201, 0, e.name);
    std::string text;
    if (int32_t er = LinkText(link, i == 0, t, area, recordBuffer, r, kFetchPlaces, text); er != 0) return er;
    if (i + 1 == c.linkCount) return ConvertChainText(text, value.kind, value);
    if (ParseInt(text, r) != 0) return PushErr(22020300, 0, ExprShownText(text));
    // A link to record 0 points nowhere, so the walk stops with the zero or empty value set at the
    // start instead of failing.
    if (r == 0) return 0;
  }
  return 0;
}

int32_t FetchSymbolValue(int32_t code, WorkArea *area, uint8_t *recordBuffer, ExprValue &value) {
  SymbolEntry *e = SymbolSlot(code - kSymbolCodeBase);
  // A slot can be freed or be in release while a compiled expression still holds its code, so the
  // entry is checked at every fetch.
  if (!e || e->name.empty() || e->value.kind == kSymReleasing) return PushErr(22021201, 0, std::to_string(code));
  if (e->value.kind == kExChain) return FetchChainValue(*e, area, recordBuffer, value);
  if (!e->formula || !e->expr) {
    // Only the value: the chain part of the entry belongs to the table (and copying it
    // made every name in a loop cost half a kilobyte of copying).
    value.kind = e->value.kind;
    value.integerValue = e->value.integerValue;
    value.realValue = e->value.realValue;
    if (value.kind == kExString) value.stringValue = e->value.stringValue;
    return 0;
  }
  // A formula is evaluated anew on each fetch, against the record passed in, so its result follows
  // the current buffer.
  SetExprRecord(*e->expr, area, recordBuffer);
  ExprValue v;
  if (int32_t r = EvaluateExpr(*e->expr, v); r != 0) return PushErr(r, 22020600, "PR2");
  // A formula answers in its symbol's type.
  const uint8_t want = e->value.kind;
  // Only numbers are converted into each other. A real becomes an integer by nearbyint, so in the
  // default rounding mode 2.5 gives 2 and 3.5 gives 4. Infinities, NaN and magnitudes above
  // 2147483647 are refused, because the cast would be undefined for values outside the integer
  // range.
  if (v.kind != want) {
    if (v.kind == kExInteger && want == kExReal) v.realValue = v.integerValue;
    else if (v.kind == kExReal && want == kExInteger && std::isfinite(v.realValue) &&
             std::abs(v.realValue) <= 2147483647.0)
      v.integerValue = static_cast<int32_t>(std::nearbyint(v.realValue));
    else return PushErr(22020801, 0, e->name);
    v.kind = want;
  }
  value = v;
  return 0;
}

// Builds the chain for a dotted name; 0 with slot 0 when the walk ends without a chain.
int32_t BuildChain(const std::string &name, WorkArea *area, int32_t &slot, uint8_t &type) {
  // Stays 0 until the entry is stored, so an early return leaves the table unchanged and lets
  // ResolveSymbolOrChain go on to system variables.
  slot = 0;
  SymbolEntry entry;
  entry.name = name;
  entry.SetText(name);
  entry.value.kind = kExChain;
  entry.value.chain.chainMode = 0;
  entry.owner = AreaSlotNumber(area);
  ExprChain &c = entry.value.chain;
  // The added dot ends the last part like all the others: A.B becomes A.B. and is taken apart into
  // A and B until nothing is left.
  std::string rest = name + ".";
  WorkArea *current = area;
  while (!rest.empty()) {
    const size_t dot = rest.find('.');
    std::string part = rest.substr(0, dot);
    const int currentSlot = AreaSlotNumber(current);
    // Reached when the previous field has no linked table or its slot is empty, or when something
    // follows RECNO. This is not an error here.
    if (currentSlot == 0) return 0;
    int f = 0;
    WorkArea *next = nullptr;
    // No link is added, since the text of the previous link already is the record number:
    // CUST.RECNO becomes a chain of one link, CUST, with type integer.
    if (part == "RECNO" && c.linkCount > 0) {
      // LINK.RECNO: the record number held in the previous link field.
      type = kExInteger;
      rest.erase(0, dot + 1);
      current = nullptr;
      continue;
    }
    std::string fieldName = (!part.empty() && part[0] == '@') ? part.substr(1) : part;
    f = FieldNumber(current, fieldName);
    if (f > 0) {
      const FieldDesc &fd = current->Field(f);
      type = FieldExprType(fd);
      if (fd.linkedArea != 0) {
        // The first link alone decides the mode. Only a chain that starts at a ftPoint field gets
        // mode 1, which is the mode that FetchChainValue and StoreChain act on.
        if (c.linkCount == 0) c.chainMode = fd.type == ftPoint ? 1 : 2;
        next = WorkAreaTable[fd.linkedArea];
      }
    } else {
      // The whole rest is compared, so a pseudo field is found only as the last part of the name,
      // and only after the table has no field so called.
      for (int k = 0; k < 6; ++k)
        if (rest == std::string(kPseudoNames[k]) + ".") {
          f = kPseudoKey + k;
          type = kPseudoTypes[k];
        }
      if (f == 0) return PushErr(22150201, 0, part);
    }
    if (c.linkCount >= kMaxChainLinks) return PushErr(22150501, 0, name.substr(0, 80));
    // The slot is that of the table holding the field, not of the table it links to; LinkText uses
    // it to find where to read.
    c.links[static_cast<size_t>(c.linkCount)] = {currentSlot, f};
    ++c.linkCount;
    rest.erase(0, dot + 1);
    current = next;
  }
  entry.chainType = type;
  // Reuses the first slot with an empty name before growing the list. Slot numbers count from 1,
  // their entries from 0.
  int32_t s = 1;
  while (s <= DynSymb->count && !DynSymb->slots[static_cast<size_t>(s - 1)].name.empty()) ++s;
  if (s >= DynSymb->capacity) return PushErr(22150101, 0, std::to_string(s));
  if (s > DynSymb->count) {
    DynSymb->slots.resize(static_cast<size_t>(s));
    DynSymb->count = s;
  }
  DynSymb->slots[static_cast<size_t>(s - 1)] = std::move(entry);
  ++SymbolTableGeneration;
  slot = s;
  return 0;
}

// An existing symbol or chain wins over building a new one, so a name resolved again can use its
// earlier slot. Only when no chain comes out are system variables tried.
int32_t ResolveSymbolOrChain(const std::string &name, WorkArea *area, uint8_t *recordBuffer, int32_t &code,
                             uint8_t &type) {
  if (int32_t slot = FindSymbolSlot(name, area); slot != 0) {
    type = SymbolType(*SymbolSlot(slot));
    code = kSymbolCodeBase + slot;
    return 0;
  }
  // Taken after the symbol lookup and kept, because the later branches must judge by the status of
  // this name, and it is put back once a chain is built.
  const int32_t status = ArraySyntaxStatus;
  // Only field names joined by single dots make a chain: ".AND." and "A..B" are unknown names.
  const bool chain = name.find('.') != std::string::npos && name.front() != '.' && name.back() != '.' &&
                     name.find("..") == std::string::npos;
  if (chain && area && (status == 0 || status == 1) && DynSymb) {
    int32_t slot = 0;
    uint8_t t = kExUndef;
    if (int32_t r = BuildChain(name, area, slot, t); r != 0) {
      code = 0;
      return r;
    }
    if (slot != 0) {
      ArraySyntaxStatus = status;
      type = t;
      code = kSymbolCodeBase + slot;
      return 0;
    }
  }
  if (status == 0 || status == 1) {
    if (int32_t r = SystemVariableCode(name, area, recordBuffer, type, code); r != 0) {
      code = 0;
      return PushErr(r, 22150300, ExprShownText(name));
    }
    return 0;
  }
  // Any other status means the array syntax was wrong. Two errors are pushed, first the status and
  // then the name it belongs to.
  code = 0;
  const int32_t r = PushErr(22150401, 0, "Error " + std::to_string(status));
  return PushErr(r, 22150300, ExprShownText(name));
}

// Fits a text to a field before it is put: numbers reformatted, logicals trimmed.
void FitFieldText(const FieldDesc &fd, std::string &text) {
  // Text that already fits is left exactly as it was given, numbers included.
  if (text.size() <= fd.length) return;
  if (IsNumberField(fd)) FormatNumField(text, fd.length, fd.decimals, true);
  else if (fd.type == ftLogical) TrimStr(text);
}

std::string FirstWord(const std::string &s) {
  size_t b = s.find(' ');
  return b == std::string::npos ? s : s.substr(0, b);
}

// Follows the links as FetchChainValue does, but writes at the last one. The text is passed by
// value because it is reformatted for the target field on the way.
int32_t StoreChain(const SymbolEntry &e, WorkArea *area, uint8_t *recordBuffer, std::string text) {
  // Checked before the owner, so a chain of another mode is ignored with success even when used
  // from a different area.
  if (e.value.chain.chainMode != 1) return 0;
  if (int32_t er = CheckChainOwner(e, area); er != 0) return er;
  const ExprChain &c = e.value.chain;
  int32_t r = 0;
  for (int i = 0; i < c.linkCount; ++i) {
    const ExprChainLink &link = c.links[static_cast<size_t>(i)];
    WorkArea *t = LinkTable(link);
    if (!t) return PushErr(22020201, 0, e.name);
    if (i + 1 < c.linkCount) {
      std::string linkText;
      if (int32_t er = LinkText(link, i == 0, t, area, recordBuffer, r, kStorePlaces, linkText); er != 0) return er;
      if (ParseInt(linkText, r) != 0) return PushErr(22090700, 0, ExprShownText(linkText));
      continue;
    }
    // Keeps pseudo fields from being written, as their codes lie outside the table's field
    // numbers.
    if (link.field < 1 || link.field > t->fieldCount) return PushErr(22090401, 0, e.name);
    const FieldDesc &fd = t->Field(link.field);
    if (IsNumberField(fd)) {
      FormatNumField(text, fd.length, fd.decimals, true);
    } else if (fd.type == ftLogical) {
      // Any number other than zero counts as true, so 5 is stored as 1 and PutFieldText then
      // writes T.
      int32_t n = 0;
      if (ParseInt(text, n) == 0 && n != 0 && !text.empty()) text = "1";
    }
    // A number that is still too wide is not offered for cutting; PutFieldText refuses it.
    if (text.size() > fd.length && !IsNumberField(fd)) {
      int answer = SymbolQuestionHook(MsgText(255) + " " + text, MsgText(423), false);
      if (answer != 1) return PushErr(22091005, 0, e.name);
      text.resize(fd.length);
    }
    // A chain such as CUST.RECNO ends here, since its only link is the CUST field itself: storing
    // 7 puts 7 into that field of the caller's buffer.
    if (t == area && i == 0) {
      // The chain ends in the caller's own record: the caller writes its buffer.
      if (int32_t er = PutFieldText(t, recordBuffer, link.field, text, kExStringMax); er != 0)
        return PushErr(er, 22091400, std::to_string(link.field));
      return 0;
    }
    // A table linked to itself can be read through the chain, but writing another record of the
    // caller's own table is refused.
    if (t == area) return PushErr(22091601, 0, e.name);
    // Without a linked record there is nothing to write to, and the value is dropped without an
    // error.
    if (r <= 0) return 0;
    // The record is read in full, changed in one field and written back, so its other fields keep
    // their contents.
    std::vector<uint8_t> buf(static_cast<size_t>(std::max(t->recordLength, 1)));
    if (int32_t er = ReadRecord(t, r, buf.data()); er != 0)
      return PushErr(er, 22091500, t->fileName + " : " + std::to_string(r));
    if (int32_t er = PutFieldText(t, buf.data(), link.field, text, kExStringMax); er != 0)
      return PushErr(er, 22091400, std::to_string(link.field));
    if (int32_t er = WriteRecord(t, r, buf.data()); er != 0) return PushErr(er, 22090500, std::to_string(r));
  }
  return 0;
}

// A field's value read straight from the record bytes: trimmed as GetFieldText and TrimBoth
// would, without a copy (conditions run this once a record).
int32_t FieldValueInPlace(const FieldDesc &fd, const uint8_t *recordBuffer, ExprValue &value) {
  std::string_view text;
  // When the direct read declines, the text it has filled in goes to the general parsers below.
  // The text is only a view, so a string is copied into the value.
  if (FieldValueDirect(fd, recordBuffer, value.kind, text, value.integerValue, value.realValue)) {
    if (value.kind == kExString) value.stringValue.assign(text.data(), text.size());
    return 0;
  }
  switch (value.kind) {
    case kExInteger:
      if (ParseInt(text, value.integerValue) != 0) return PushErr(22070601, 0, ExprShownText(text));
      return 0;
    case kExReal:
      if (ParseReal(text, value.realValue) != 0) return PushErr(22070501, 0, ExprShownText(text));
      return 0;
    default: return PushErr(22070701, 0, std::to_string(value.kind));
  }
}

}  // namespace

// "-ddd.ddd": read by the same correctly rounded conversion as the parser.
bool PlainReal(std::string_view t, double &x) {
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  // Text that does not begin with a digit after an optional minus is refused, so .5 and -- fail
  // here, as does anything over 40 characters.
  if (t.empty() || t.size() > 40 || t[0] < '0' || t[0] > '9') return false;
  bool point = false;
  for (char c : t) {
    if (c == '.' && !point) point = true;
    else if (c < '0' || c > '9') return false;
  }
  if (t.back() == '.') return false;
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  // The whole text must have been used and the result be finite; until then x keeps its old value.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  x = negative ? -v : v;
  return true;
}

// The type depends on the decimals for numeric fields: with none they are integers, with 1 or more
// reals. Dates fall under the default and are handled as strings.
uint8_t FieldExprType(const FieldDesc &f) {
  switch (f.type) {
    case ftNumeric: return f.decimals > 0 ? kExReal : kExInteger;
    case ftLogical:
    case ftMemo:
    case ftRelate:
    case ftPoint: return kExInteger;
    default: return kExString;
  }
}

// A field hides a pseudo field of the same name, and both hide symbols. Without a valid area only
// the symbol, chain and system variable lookup remains.
int32_t ResolveName(std::string_view rawName, WorkArea *area, uint8_t *recordBuffer, uint8_t &type,
                    int32_t &code) {
  ArraySyntaxStatus = 0;
  type = kExUndef;
  std::string name = UpperCopy(rawName);
  const int n = AreaSlotNumber(area);
  code = n;
  if (n != 0) {
    // Slot and field are packed into one number: field 5 of slot 2 gives 2 * 256 + 5 = 517, to
    // which kFieldCodeBase is added. StoreNameValue takes them apart with a shift by 8 and the
    // mask 0xFF.
    code = n * 256;
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    if (int f = FieldNumber(area, name); f > 0) {
      code += f;
      type = FieldExprType(area->Field(f));
    } else if (int p = PseudoFieldOf(name); p != 0) {
      code += p;
      type = kPseudoTypes[p - kPseudoKey];
    } else {
      // The slot part must go as well, or the check below would take an unknown name for a field.
      code = 0;
    }
    if (code != 0) {
      code += kFieldCodeBase;
      return 0;
    }
  }
  return ResolveSymbolOrChain(name, area, recordBuffer, code, type);
}

// For fields, value.kind must be set beforehand, because it selects the conversion. Codes are told
// apart by range: below kSymbolCodeBase system variables, then symbols and chains, and from
// kFieldCodeBase on fields.
int32_t FetchNameValue(int32_t code, WorkArea *area, uint8_t *recordBuffer, ExprValue &value) {
  if (code == 0) return PushErr(22070100);
  if (code < kSymbolCodeBase) {
    if (int32_t r = SystemVariableValue(code, value); r != 0) return PushErr(r, 22070900, "");
    return 0;
  }
  if (code < kFieldCodeBase) {
    if (int32_t r = FetchSymbolValue(code, area, recordBuffer, value); r != 0) return PushErr(r, 22070800, "");
    return 0;
  }
  if (!area) return PushErr(22070201);
  if (area->fileName.empty()) return PushErr(22070301);
  // Only the field part of the code is used here; the table is the area passed in, whereas
  // StoreNameValue takes the table from the code.
  const int f = code & 0xFF;
  switch (f) {
    case kPseudoKey: {
      std::string text;
      bool haveKey = false;
      if (int32_t r = KeyText(area, recordBuffer, text, haveKey); r != 0) return PushErr(r, 22071200, "");
      if (haveKey) value.stringValue = text.substr(0, kExStringMax);
      return 0;
    }
    case kPseudoRecCount: value.integerValue = area->recordCount; return 0;
    case kPseudoRecNo: value.integerValue = area->currentRecord; return 0;
    case kPseudoFieldCount: value.integerValue = area->fieldCount; return 0;
    case kPseudoFileName: value.stringValue = area->fileName.substr(0, kExStringMax); return 0;
    case kPseudoDeleted:
      if (!recordBuffer) return PushErr(22071001);
      value.integerValue = recordBuffer[0] == '*' ? 1 : 0;
      return 0;
    default: break;
  }
  // Codes above the last pseudo field leave the value as it is and report no error.
  if (f > kPseudoDeleted) return 0;
  if (!recordBuffer) return PushErr(22071101);
  // Dates take the longer way below because their stored form must first pass through
  // DbfDateToText. A field number outside the table also goes on, so that GetFieldText reports it.
  if (f <= area->fieldCount && static_cast<size_t>(f) <= area->fields.size() && area->Field(f).type != ftDate)
    return FieldValueInPlace(area->Field(f), recordBuffer, value);
  std::string text;
  if (int32_t r = GetFieldText(area, recordBuffer, f, text, kExStringMax); r != 0)
    return PushErr(r, 22071300, std::to_string(f));
  TrimBoth(text);
  const FieldDesc &fd = area->Field(f);
  if (fd.type == ftDate) {
    if (int32_t r = DbfDateToText(text); r != 0) return PushErr(r, 22071400, fd.name);
  }
  switch (value.kind) {
    case kExString: value.stringValue = text; return 0;
    case kExInteger:
      if (fd.type == ftLogical) {
        value.integerValue = (!text.empty() && (text[0] == 'T' || text[0] == '1')) ? 1 : 0;
        return 0;
      }
      if (ParseInt(text, value.integerValue) != 0) return PushErr(22070601, 0, ExprShownText(text));
      return 0;
    case kExReal:
      if (ParseReal(text, value.realValue) != 0) return PushErr(22070501, 0, text);
      return 0;
    default: return PushErr(22070701, 0, std::to_string(value.kind));
  }
}

// Limited to strings, since a number field may hold text that does not parse, and
// FieldValueInPlace then pushes an error.
bool FieldFetchIsQuiet(int32_t code, const WorkArea *area, const uint8_t *recordBuffer, uint8_t kind) {
  return kind == kExString && InPlaceField(code, area, recordBuffer);
}

// False pushes no error of its own and tells the caller to use the full fetch. Reals are refused
// because there is no output for them.
bool FetchFieldDirect(int32_t code, const WorkArea *area, const uint8_t *recordBuffer, uint8_t kind,
                      std::string &text, int32_t &number) {
  const FieldDesc *fd = InPlaceField(code, area, recordBuffer);
  if (!fd || (kind != kExString && kind != kExInteger)) return false;
  std::string_view t;
  double unused = 0.0;
  if (!FieldValueDirect(*fd, recordBuffer, kind, t, number, unused)) return false;
  if (kind == kExString) text.assign(t.data(), t.size());
  return true;
}

int32_t StoreNameValue(int32_t code, WorkArea *area, uint8_t *recordBuffer, const std::string &textIn) {
  if (code == 0) return PushErr(22090100);
  // System variables cannot be set this way; the call succeeds without doing anything.
  if (code < kSymbolCodeBase) return 0;
  std::string text = textIn;
  if (code >= kFieldCodeBase) {
    // The table comes from the code and not from the area argument, so recordBuffer must be a
    // record of that table.
    const int slot = (code - kFieldCodeBase) >> 8;
    const int f = code & 0xFF;
    WorkArea *t = (slot >= 1 && slot <= kWorkAreaSlots) ? WorkAreaTable[slot] : nullptr;
    if (!t || t->fileMode != 2) return PushErr(22090201, 0, t ? t->fileName : std::string());
    if (f > kMaxTableFields || f < 1) return PushErr(22090401, 0, std::to_string(f));
    if (f > t->fieldCount) return PushErr(22180101, 0, std::to_string(f) + " in " + t->fileName);
    const FieldDesc &fd = t->Field(f);
    // Converted before the length check, which must see the stored form of the date and not the
    // form typed in.
    if (fd.type == ftDate) {
      if (int32_t r = TextToDbfDate(text); r != 0) return PushErr(r, 22091400, textIn);
    }
    FitFieldText(fd, text);
    // A number that does not fit is refused by PutFieldText; cutting it would change its value.
    if (text.size() > fd.length && !IsNumberField(fd)) {
      std::string q = MsgText(255) + "\r\n" + ShownFileName(t) + "\r\n" + fd.name + " " + std::to_string(fd.length) +
                      " < " + std::to_string(text.size()) + " " + FirstWord(MsgText(266)) + "\r\n" + MsgText(269);
      int answer = SymbolQuestionHook(q, MsgText(359), true);
      // Answer 2 cuts the text here, while 4 passes it on whole. PutFieldText then copies only as
      // many characters as the field holds.
      if (answer == 2) text.resize(fd.length);
      else if (answer != 4) return PushErr(22091005, 0, fd.name);
    }
    if (int32_t r = PutFieldText(t, recordBuffer, f, text, kExStringMax); r != 0)
      return PushErr(r, 22091100, std::to_string(f));
    return 0;
  }

  SymbolEntry *e = SymbolSlot(code - kSymbolCodeBase);
  if (!e || e->name.empty() || e->value.kind == kSymReleasing) return PushErr(22091701, 0, std::to_string(code));
  if (e->value.kind == kExChain) return StoreChain(*e, area, recordBuffer, text);
  // Symbols with an array number are not changed here, and the call still reports success.
  if (e->arrayNumber != 0) return 0;
  // Work goes on in a copy, so a text that does not parse leaves the symbol, its formula and its
  // old value as they were.
  ExprValue v = e->value;
  if (v.kind == kExReal) {
    if (ParseReal(text, v.realValue) != 0) return PushErr(22090801, 0, text);
  } else if (v.kind == kExInteger) {
    if (ParseInt(text, v.integerValue) != 0) return PushErr(22090801, 0, text);
  } else {
    v.stringValue = text.substr(0, kExStringMax);
  }
  // From here on the symbol is a plain value. With the formula flag still set, FetchSymbolValue
  // would go on evaluating the old expression.
  if (e->expr) DoneExpr(*e->expr);
  e->formula = 0;
  e->value = v;
  // The symbol's text has the form of an expression, so a string is put in quotes: ABC is kept as
  // 'ABC', while 12 stays 12.
  e->SetText((v.kind == kExString ? "'" + text + "'" : text).substr(0, kExStringMax));
  return 0;
}

// Stores a whole number without going through text. False means that nothing was changed and the
// caller has to take the path through StoreNameValue.
bool StoreSymbolWholeNumber(int32_t code, uint8_t kind, int32_t integer, double real) {
  if (code < kSymbolCodeBase || code >= kFieldCodeBase) return false;
  SymbolEntry *e = SymbolSlot(code - kSymbolCodeBase);
  if (!e || e->name.empty() || e->arrayNumber != 0) return false;
  const uint8_t target = e->value.kind;
  if (target != kExInteger && target != kExReal) return false;
  int64_t n = 0;
  if (kind == kExInteger) n = integer;
  else if (kind == kExReal && real > -9007199254740992.0 && real < 9007199254740992.0 &&
           static_cast<double>(static_cast<int64_t>(real)) == real)
    n = static_cast<int64_t>(real);
  else
    return false;
  if (target == kExInteger && (n < INT32_MIN || n > INT32_MAX)) return false;  // the text path reports it
  if (e->expr && !ExprIsEmpty(*e->expr)) DoneExpr(*e->expr);
  e->formula = 0;
  // A whole real is its own number (no round trip through n, which would make the chain of
  // a summing loop longer); only a negative zero becomes the zero its digits read as.
  if (target == kExInteger) e->value.integerValue = static_cast<int32_t>(n);
  else e->value.realValue = kind == kExReal ? (real == 0.0 ? 0.0 : real) : static_cast<double>(n);
  e->OweWholeNumberText();
  return true;
}

// Other writers mark an empty date with zeros and an empty or overflowing number with
// stars; both read as the blank field they stand for.
bool IsNullMarker(const FieldDesc &fd, std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  // Blank text needs no marker, as it already reads as empty.
  if (t.empty()) return false;
  // Every character has to be the marker, so 00000000 is an empty date but 20000000 is not.
  if (fd.type == ftDate) return t.find_first_not_of('0') == std::string_view::npos;
  if (IsNumberField(fd)) return t.find_first_not_of('*') == std::string_view::npos;
  return false;
}

int32_t GetFieldText(const WorkArea *area, const uint8_t *recordBuffer, int f, std::string &text,
                     size_t maxLength) {
  if (!area || f < 1 || f > area->fieldCount || static_cast<size_t>(f) > area->fields.size())
    return PushErr(22170101, 0, std::to_string(f) + " in " + (area ? area->fileName : std::string()));
  if (!recordBuffer) return PushErr(22170201, 0, std::to_string(f));
  const FieldDesc &fd = area->Field(f);
  // Offsets count from 1 while byte 0 holds the deletion mark, so a field with offset 2 starts at
  // byte 1.
  text.assign(reinterpret_cast<const char *>(recordBuffer) + fd.offset - 1, fd.length);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  // Has to follow the trimming and come before the cut to maxLength, so the marker is judged on
  // the complete field.
  if (IsNullMarker(fd, text)) text.clear();
  if (text.size() > maxLength) text.resize(maxLength);
  return 0;
}

// Converts the text to the field's stored form and always fills the full field width. The buffer
// is changed only in the last step, so an error leaves the record untouched.
int32_t PutFieldText(const WorkArea *area, uint8_t *recordBuffer, int f, const std::string &textIn,
                     size_t maxLength) {
  if (!area || f < 1 || f > area->fieldCount || static_cast<size_t>(f) > area->fields.size())
    return PushErr(22180101, 0, std::to_string(f) + " in " + (area ? area->fileName : std::string()));
  const FieldDesc &fd = area->Field(f);
  std::string text = textIn;
  if (IsNumberField(fd)) {
    FormatNumField(text, fd.length, fd.decimals, false);
    // The first characters of a wider number would store another number.
    if (text.size() > fd.length) return PushErr(22180301, 0, fd.name + " " + textIn.substr(0, 40));
  } else if (fd.type == ftLogical) {
    // Everything except exactly 0 or F is stored as T, an empty text included.
    text = (text == "0" || text == "F") ? "F" : "T";
  }
  // Padding with blanks overwrites what is left of a longer earlier value.
  if (text.size() < fd.length) text.append(fd.length - text.size(), ' ');
  if (!recordBuffer) return PushErr(22180201, 0, std::to_string(f));
  std::copy_n(text.begin(), fd.length, recordBuffer + fd.offset - 1);
  return 0;
}

int32_t EvaluateTextOnce(WorkArea *area, uint8_t *recordBuffer, const std::string &exprText,
                         std::string &result, size_t maxLength) {
  NExType e;
  InitExpr(e, area, recordBuffer, 0, nullptr);
  if (int32_t r = CompileExpr(e, exprText); r != 0) {
    // The expression is released on the failing path as well as after evaluation, and result is
    // assigned only on success.
    DoneExpr(e);
    return PushErr(r, 22140100, ExprShownText(exprText));
  }
  std::string text;
  int32_t r = EvaluateExprText(e, text, maxLength);
  DoneExpr(e);
  if (r != 0) return PushErr(r, 22140200, ExprShownText(exprText));
  result = text.substr(0, maxLength);
  return 0;
}

int32_t PickRecordPlaceholder(WorkArea *area, std::string &text, void *owner) {
  if (!owner) return PushErr(22160101);
  const size_t mark = text.find("??????");
  if (mark == std::string::npos || mark == 0) return PushErr(22160401, 0, ExprShownText(text.substr(0, 60)));
  const size_t eq = text.rfind('=', mark - 1);
  std::string name = UpperCopy(text.substr(0, eq == std::string::npos ? 0 : eq));
  size_t start = name.size();
  // Walks back from the equals sign over letters, digits, dots and underscores, so X>1 AND CUST
  // leaves CUST. Any other character, a blank included, ends the name.
  while (start > 0) {
    char c = name[start - 1];
    if (IsOemLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_') --start;
    else break;
  }
  name.erase(0, start);
  WorkArea *current = area;
  // Each part before a dot must be a field with a linked table, and the next part is looked up in
  // that table. The last part stays in name.
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.')) {
    const std::string part = name.substr(0, dot);
    const int f = current ? FieldNumber(current, part) : 0;
    if (f <= 0) return PushErr(22160201, 0, ExprShownText(part));
    const FieldDesc &fd = current->Field(f);
    if (fd.linkedArea == 0) return PushErr(22160601, 0, ExprShownText(part));
    current = WorkAreaTable[fd.linkedArea];
    if (!current) return PushErr(22160301, 0, ExprShownText(part));
    name.erase(0, dot + 1);
  }
  const int f = current ? FieldNumber(current, name) : 0;
  if (f <= 0) return PushErr(22160401, 0, ExprShownText(name));
  const int32_t chosen = SelectLinkedRecordHook(current, f, "", owner);
  if (chosen <= 0) return PushErr(22160505, 0, ExprShownText(name));
  char digits[16];
  // Padded with zeros to six digits, the width of the placeholder. A larger number such as 1234567
  // keeps all its digits and makes the text longer.
  std::snprintf(digits, sizeof digits, "%06d", chosen);
  text.replace(mark, 6, digits);
  return 0;
}
