// Connected records: counting, listing, adding, editing, removing and opening the records
// of a connection table that belong to a form's record.
#include "forms/HDConnect4.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "commands/HDSettings.h"
#include "engine/HDCmd.h"
#include "engine/HDDEF.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "platform/os/osenv.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSstr1.h"
#include "support/HWGraph.h"
#include "support/hserr2.h"

// Shared by all panels. AddChosen and EditLine raise it before a form opens and lower it
// afterwards, so a return added between the two steps would leave the depth too high for the rest
// of the run.
int ConnectionNestingDepth = 0;

namespace {

// A packed value is slot * 65536 + key field * 256 + display field. For example, 131845 is slot 2,
// key field 3 and display field 5. The result is null for a slot out of range, an empty slot or an
// area without a table file.
WorkArea *AreaOf(int32_t packed) {
  const int slot = packed / 65536;
  if (slot < 1 || slot > kWorkAreaSlots) return nullptr;
  WorkArea *a = WorkAreaTable[static_cast<size_t>(slot)];
  return a && a->HasTableFile() ? a : nullptr;
}

// Field numbers start at 1, so the 0 that stands for "no such field" fails here too.
bool FieldOk(const WorkArea *a, int f) { return a && f >= 1 && f <= a->fieldCount; }

// The name of the folder that holds a file (its last folder).
std::string LastFolder(const std::string &path) {
  std::string dir = DirPart(path);
  while (!dir.empty() && IsDirSep(dir.back())) dir.pop_back();
  if (dir.empty()) {
    // A bare name lies in the current folder.
    dir = std::filesystem::current_path().string();
  }
  return FileNamePart(dir);
}

int32_t NoSelection(ConnectionPanel &panel, const std::string &startText) {
  WorkArea *a = panel.Area();
  return SelectReferenceHook(a, panel.DisplayField(), startText, false, panel.Request().ownerWindow);
}
void NoPanel(ConnectionPanel &) {}

// The text of field f in buffer as a record number; false when it is none.
bool FieldNumberValue(const WorkArea *a, const uint8_t *buffer, int f, int32_t &n, int32_t &err) {
  std::string t;
  n = 0;
  // A false result with err at 0 means the text was read but is no whole number; a nonzero err
  // means the field itself could not be read.
  if ((err = GetFieldText(a, buffer, f, t, 255)) != 0) return false;
  return ParseInt(TrimmedCopy(t), n) == 0;
}

// Records in record order: straight from the area's record cache when it holds them,
// else read into the buffer (which also loads the cache's next window).
class RecordWalk {
 public:
  RecordWalk(WorkArea *a, uint8_t *buffer) : a_(a), buffer_(buffer) {}
  // The record's bytes, nullptr when it cannot be read (the error is pushed).
  const uint8_t *At(int32_t r) {
    // The cached window starts at cacheStart and its records count from 1: with cacheStart 101,
    // record 103 is Record(3). The pointer may lead into the cache or into buffer_, so use it
    // before the next call, which can replace either, and do not write through it.
    if (a_->cacheSize > 0 && a_->cacheList && r >= a_->cacheStart && r < a_->cacheStart + a_->cacheList->Count)
      return a_->cacheList->Record(r - a_->cacheStart + 1);
    if ((error = ReadRecord(a_, r, buffer_)) != 0) return nullptr;
    return buffer_;
  }
  int32_t error = 0;  // of the last read that failed

 private:
  WorkArea *a_;
  uint8_t *buffer_;
};

// Whether a key field's bytes may hold owner: a right-aligned whole number ends in the
// owner's last digit; anything else is left to KeyValue.
struct KeyFilter {
  // The remainder is taken before abs, which keeps the most negative owner number in range: both
  // 1234 and -1234 give '4'. The filter holds a reference to the field description, which must
  // outlive it.
  KeyFilter(const FieldDesc &f, int32_t owner) : kf(f), last(static_cast<char>('0' + std::abs(owner % 10))) {}
  bool MayMatch(const uint8_t *record) const {
    if (kf.decimals != 0 || kf.length < 1) return true;
    // Field offsets count from 1. A field at offset 5 with length 4 covers bytes 4 to 7, and this
    // reads byte 7. A blank there passes, since the number may be left-aligned or missing.
    const char c = static_cast<char>(record[kf.offset - 1 + kf.length - 1]);
    return c == ' ' || c == last;
  }
  const FieldDesc &kf;
  char last;
};

// The key field of a record as a number, read straight from its bytes: 1 a number, 0 blank,
// -1 anything else.
int KeyValue(const FieldDesc &kf, const uint8_t *record, int32_t &n) {
  // Blanks are allowed on both sides of the number but not inside it: "  -42 " gives -42, while "4
  // 2", "4.2" and a lone "-" give -1. n is set only when the result is 1.
  const char *p = reinterpret_cast<const char *>(record) + kf.offset - 1;
  const char *end = p + kf.length;
  while (p < end && *p == ' ') ++p;
  if (p == end) return 0;
  const bool negative = *p == '-';
  if (negative) ++p;
  int32_t v = 0;
  // At most nine digits are taken, so v stays within 999999999 and cannot overflow. A tenth digit
  // is left unread and makes the end check below return -1.
  const char *digits = p;
  while (p < end && *p >= '0' && *p <= '9' && p - digits < 9) v = v * 10 + (*p++ - '0');
  if (p == digits) return -1;
  while (p < end && *p == ' ') ++p;
  if (p != end) return -1;
  n = negative ? -v : v;
  return 1;
}

}  // namespace

// Both hooks start with a usable default, so they can be called before anything is installed: the
// selection goes on to SelectReferenceHook, and the panel hook does nothing.
int32_t (*ConnectionSelectHook)(ConnectionPanel &, const std::string &) = NoSelection;
void (*ConnectionPanelHook)(ConnectionPanel &) = NoPanel;

// Without ExtCountMode the walk stops at the first match, so the result only tells 0 from 1; with
// it, the result is the full count. The display part of packedFields is not used. A bad area or
// key field gives 0.
int32_t CountConnectedRecords(int32_t ownerRecord, int32_t packedFields, const std::string &folderName,
                              const std::string &tableName) {
  // Only this count's own errors are dropped.
  const std::vector<ErrorEntry> before = PendingErrors();
  WorkArea *a = AreaOf(packedFields);
  const int key = (packedFields / 256) % 256;
  int32_t count = 0;
  if (a && FieldOk(a, key) && a->recordLength > 0) {
    // The owner text is compared only when a table name is given and the table has an OWNER field;
    // otherwise the key number alone decides.
    const int ownerField = tableName.empty() ? 0 : FieldNumber(a, "OWNER");
    const std::string wanted = folderName + "." + tableName;
    std::vector<uint8_t> buffer(static_cast<size_t>(a->recordLength));
    const FieldDesc &kf = a->Field(key);
    const KeyFilter filter(kf, ownerRecord);
    RecordWalk walk(a, buffer.data());
    std::string t;
    for (int32_t r = 1; r <= a->recordCount; ++r) {
      const uint8_t *rec = walk.At(r);
      // An unreadable record ends the walk, and the matches found so far are returned.
      if (!rec) break;
      int32_t n = 0;
      // The cheap last-digit test runs first and spares most other owners' records the parsing.
      // Blank and malformed keys are both passed over here, whereas Fill stops at a malformed one.
      if (!filter.MayMatch(rec) || KeyValue(kf, rec, n) != 1 || n != ownerRecord) continue;
      if (ownerField > 0) {
        if (GetFieldText(a, rec, ownerField, t, 255) != 0 || TrimmedCopy(t) != wanted) continue;
      }
      ++count;
      if (!ExtCountMode) break;
    }
  }
  RestoreErrors(before);
  return count;
}

// ---------------------------------------------------------------- the panel

ConnectionPanel::~ConnectionPanel() {
  // display_ is freed only if Setup compiled it. An expression obtained through PrjExpression is
  // borrowed from the area or its field.
  if (ownDisplay_) FreeCompiledExpr(display_);
}

// error ids: 36010200, 36010500, 36010600
int32_t ConnectionPanel::Setup(const ConnectionRequest &request) {
  request_ = request;
  readOnly_ = request.readOnly;
  area_ = AreaOf(request.packedFields);
  keyField_ = (request.packedFields / 256) % 256;
  displayField_ = request.packedFields % 256;
  if (!area_ || !FieldOk(area_, keyField_) || !FieldOk(area_, displayField_))
    return PushErr(36010600, 0, std::to_string(request.packedFields));
  try {
    // At least one byte is allocated, so buffer_.data() can be handed on even when the record
    // length is 0.
    buffer_.assign(static_cast<size_t>(std::max(area_->recordLength, 1)), ' ');
  } catch (const std::bad_alloc &) {
    return PushErr(36010200);
  }
  const FieldDesc &df = area_->Field(displayField_);
  display_ = nullptr;
  // A POINT field is shown by the table's key expression if there is one, else by the field's own
  // show expression. If neither yields an expression, the field name is compiled below.
  if (df.type == ftPoint) {
    if (area_->keyExpr) display_ = PrjExpression(area_->keyExpr);
    else if (df.showExpr) display_ = PrjExpression(df.showExpr);
  }
  if (!display_) {
    // A value listed as it is; also a POINT field that has nothing to show it by.
    if (int32_t e = NewCompiledExpr(df.name, area_, request.ownerWindow, 0, display_); e || !display_) {
      FreeCompiledExpr(display_);
      return PushErr(36010500, e, df.name);
    }
    ownDisplay_ = true;
    plainMode_ = df.type != ftPoint;
  }
  // The expression is bound to this buffer's address, so buffer_ must not be resized while
  // display_ is in use.
  SetExprRecord(*display_, area_, buffer_.data());
  ownerField_ = 0;
  ownerText_.clear();
  // A mark with a dot is taken as it stands; otherwise the table's folder is put in front, so
  // "members" for a table in /data/club becomes "club.members". CountConnectedRecords compares
  // with the same folder.table form. Without an OWNER field the number is 0 and no owner check is
  // made.
  if (!request.ownerMark.empty()) {
    ownerField_ = FieldNumber(area_, "OWNER");
    ownerText_ = request.ownerMark.find('.') != std::string::npos
                     ? request.ownerMark
                     : LastFolder(area_->fileName) + "." + request.ownerMark;
  }
  return 0;
}

// error ids: 36020100, 36020200, 36020300, 36020400, 36020600
int32_t ConnectionPanel::Fill() {
  // lines and records run in parallel: records[i] is the record shown in lines[i], and every
  // method that takes a line number relies on it. On an error the lines gathered so far remain,
  // not yet sorted.
  lines.clear();
  records.clear();
  if (!area_) return 0;
  if (area_->cacheSize == 0)
    if (int32_t e = SetupRecordCache(area_, 0, 80, 1)) return PushErr(36020400, e, area_->fileName);
  // The record-number array holds kMaxConnectLines lines whatever the setting says.
  const size_t most = std::min<size_t>(MaxConnectShow, kMaxConnectLines);
  std::string t;
  const KeyFilter filter(area_->Field(keyField_), request_.ownerRecord);
  RecordWalk walk(area_, buffer_.data());
  // The limit applies in record order, before sorting, so a full plain list holds the first
  // matches in the table and not the lowest values.
  for (int32_t r = 1; r <= area_->recordCount && lines.size() < most; ++r) {
    const uint8_t *rec = walk.At(r);
    if (!rec) return PushErr(36020100, walk.error, std::to_string(r));
    // Records rejected here are never parsed, so error 36020200 can arise only for a key whose
    // last byte passed the filter.
    if (!filter.MayMatch(rec)) continue;
    int32_t key = 0;
    const int kind = KeyValue(area_->Field(keyField_), rec, key);
    if (kind == 0) continue;  // a removed connection belongs to nobody
    if (kind < 0) {
      GetFieldText(area_, rec, keyField_, t, 255);
      return PushErr(36020200, 0, t);
    }
    if (key != request_.ownerRecord) continue;
    // Both the display expression and the owner check read buffer_, so a record served from the
    // cache has to be copied there first.
    if (rec != buffer_.data()) std::copy(rec, rec + area_->recordLength, buffer_.begin());
    if (ownerField_ > 0) {
      if (int32_t e = GetFieldText(area_, buffer_.data(), ownerField_, t, 255)) return PushErr(36020600, e, std::to_string(r));
      if (TrimmedCopy(t) != ownerText_) continue;
    }
    SetExprRecord(*display_, area_, buffer_.data());
    std::string line;
    if (int32_t e = EvaluateExprText(*display_, line, 255)) return PushErr(36020300, e, std::to_string(r));
    TranslateStr(line, kOemToAnsi);
    TrimStrRight(line);
    // A single '&' in drawn text can be taken as a shortcut mark, so "R&D" is stored as "R&&D".
    // ExecTarget folds the pair back before it uses the line as a file name.
    if (ownerDrawn) {
      std::string doubled;
      for (char c : line) {
        doubled += c;
        if (c == '&') doubled += '&';
      }
      line = doubled;
    }
    lines.push_back(line);
    records.push_back(r);
  }
  if (plainMode_) {
    // Plain mode lists values sorted; the record numbers follow their lines.
    std::vector<size_t> order(lines.size());
    // Indexes are sorted instead of lines so that both lists can be rearranged alike: lines "b",
    // "a" with records 3, 7 give the order 1, 0 and end as "a", "b" with 7, 3. Equal lines stay in
    // record order, and the comparison is by byte, so capitals precede small letters.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a] < lines[b]; });
    std::vector<std::string> l;
    std::vector<int32_t> rs;
    for (size_t i : order) l.push_back(lines[i]), rs.push_back(records[i]);
    lines.swap(l);
    records.swap(rs);
  }
  return 0;
}

// These are the fields that tie a record to its owner. The forms receive them as disabled fields;
// unused entries stay 0.
DisabledFields ConnectionPanel::Disabled() const {
  DisabledFields d{};
  d[0] = keyField_;
  if (ownerField_ > 0) d[1] = ownerField_;
  return d;
}

// Only buffer_ is prepared here; nothing reaches the table until the caller writes or hands the
// buffer to a form. The error ids are parameters because each caller reports its own.
int32_t ConnectionPanel::NewConnection(const std::string &display, int32_t keyId, int32_t displayId, int32_t ownerId) {
  std::fill(buffer_.begin(), buffer_.end(), ' ');
  if (int32_t e = PutFieldText(area_, buffer_.data(), keyField_, std::to_string(request_.ownerRecord), 255))
    return PushErr(keyId, e, std::to_string(request_.ownerRecord));
  if (int32_t e = PutFieldText(area_, buffer_.data(), displayField_, display, 255)) return PushErr(displayId, e, display);
  if (ownerField_ > 0)
    if (int32_t e = PutFieldText(area_, buffer_.data(), ownerField_, ownerText_, 255)) return PushErr(ownerId, e, ownerText_);
  return 0;
}

// error ids: 36040200, 36040500, 36040600, 36040700, 36040800
bool ConnectionPanel::AddChosen(int32_t chosenRecord) {
  if (!area_ || chosenRecord <= 0 || !CanAdd()) return false;
  // The display field receives the chosen record's number as text, not its name.
  if (NewConnection(std::to_string(chosenRecord), 36040500, 36040600, 36040700)) return false;
  // Writing one past the last record appends. The edit below takes the new record's number from
  // recordCount, so it depends on this write having raised the count.
  const int32_t at = area_->recordCount + 1;
  if (int32_t e = WriteRecordThrough(area_, at, buffer_.data())) {
    PushErr(36040800, e, std::to_string(at));
    return false;
  }
  if (request_.editAfterAdd && ConnectionNestingDepth <= MaxRecursion) {
    // The form opened here nests like an edit: it counts towards the depth.
    ++ConnectionNestingDepth;
    const DisabledFields d = Disabled();
    int32_t result = 0;
    const int32_t rec = area_->recordCount;
    if (int32_t e = EditRecordWithForm(area_, buffer_.data(), request_.ownerWindow, "", result, rec,
                                       ConnectionNestingDepth < MaxRecursion, false, false, false, false,
                                       request_.ownerTop, request_.ownerLeft, 0, &d))
      PushErr(36040200, e, std::to_string(rec));
    else if (result == 1)
      if (int32_t e = WriteRecordThrough(area_, rec, buffer_.data())) PushErr(36040300, e, std::to_string(rec));
    --ConnectionNestingDepth;
  }
  if (int32_t e = Fill()) PushErr(36040400, e, std::to_string(lines.size()));
  // The new record is already in the table, so a failed edit or refill is reported but does not
  // turn the result to false.
  return true;
}

// error ids: 36050100, 36050200, 36050300, 36050400, 36050500
void ConnectionPanel::AppendThroughForm() {
  if (!area_ || !CanAdd()) return;
  // The new record starts with "0" in the display field. No write follows here, since the append
  // itself is left to AppendRecordWithForm; the list is refilled even if that call fails.
  if (NewConnection("0", 36050300, 36050400, 36050500)) return;
  const DisabledFields d = Disabled();
  int32_t result = 0, added = 0;
  if (int32_t e = AppendRecordWithForm(area_, buffer_.data(), nullptr, false, &d, request_.spare, request_.ownerLeft,
                                       request_.ownerTop, result, added, false, "", request_.ownerWindow, nullptr))
    PushErr(36050100, e, area_->fileName);
  if (int32_t e = Fill()) PushErr(36050200, e, std::to_string(lines.size()));
}

// error ids: 36040100, 36040200, 36040300, 36040400
void ConnectionPanel::EditLine(int line) {
  if (!area_ || line < 0 || line >= static_cast<int>(records.size())) return;
  const int32_t rec = records[static_cast<size_t>(line)];
  ++ConnectionNestingDepth;
  if (rec > 0) {
    // buffer_ still holds whatever was last read or prepared, so the record must be loaded afresh
    // before the form edits it.
    if (int32_t e = ReadRecord(area_, rec, buffer_.data())) {
      PushErr(36040100, e, std::to_string(rec));
    } else {
      const DisabledFields d = Disabled();
      int32_t result = 0;
      // The depth was raised above, so it already includes this form. With MaxRecursion 3, an edit
      // started at depth 2 counts as deep and gets the same flag as a read-only panel.
      const bool deep = ConnectionNestingDepth >= MaxRecursion;
      if (int32_t e = EditRecordWithForm(area_, buffer_.data(), request_.ownerWindow, "", result, rec, !deep,
                                         deep || readOnly_, false, false, false, request_.ownerTop,
                                         request_.ownerLeft, 0, &d))
        PushErr(36040200, e, std::to_string(rec));
      else if (result == 1) {
        if (int32_t w = WriteRecordThrough(area_, rec, buffer_.data())) PushErr(36040300, w, std::to_string(rec));
        else if (int32_t f = Fill()) PushErr(36040400, f, std::to_string(lines.size()));
      }
    }
  }
  --ConnectionNestingDepth;
}

// error ids: 36030100, 36030200, 36030300, 36030400, 36030500
void ConnectionPanel::RemoveLine(int line) {
  // The record is not deleted: its display and key fields are blanked and it keeps its place, so
  // other record numbers stay valid. A blank key makes KeyValue return 0, which drops it from Fill
  // and from the count. Both fields are blanked in the buffer before the single write, so a
  // failure there leaves the table unchanged.
  if (!area_ || readOnly_ || line < 0 || line >= static_cast<int>(records.size())) return;
  const int32_t rec = records[static_cast<size_t>(line)];
  if (rec <= 0) return;
  if (int32_t e = ReadRecord(area_, rec, buffer_.data())) return void(PushErr(36030100, e, std::to_string(rec)));
  if (int32_t e = PutFieldText(area_, buffer_.data(), displayField_, "", 255)) return void(PushErr(36030400, e, ""));
  if (int32_t e = PutFieldText(area_, buffer_.data(), keyField_, "", 255)) return void(PushErr(36030500, e, ""));
  if (int32_t e = WriteRecordThrough(area_, rec, buffer_.data())) return void(PushErr(36030200, e, std::to_string(rec)));
  if (int32_t e = Fill()) PushErr(36030300, e, std::to_string(lines.size()));
}

namespace {

bool HasScheme(const std::string &t) {
  const std::string u = UpperCopy(t.substr(0, 8));
  return u.rfind("HTTPS://", 0) == 0 || u.rfind("HTTP://", 0) == 0;
}

// An existing file of that name, as an absolute path; "" when none.
std::string ExistingFile(const std::string &name) {
  std::string native;
  if (name.empty() || OsResolveExisting(name, native, OsWant::File) != 0) return {};
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(native, ec);
  return ec ? native : p.lexically_normal().string();
}

bool HasDrivePrefix(const std::string &t) {
  return t.size() >= 2 && t[1] == ':' && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}

}  // namespace

// Web addresses are returned without a file check. Other names are tried as stored, then with the
// drive letter replaced, then by bare file name in DocFolder. The result is "" when nothing is
// found, after a message, or when the line number is out of range, without one.
std::string ConnectionPanel::ExecTarget(int line) const {
  if (line < 0 || line >= static_cast<int>(lines.size())) return {};
  std::string target;
  const std::string &text = lines[static_cast<size_t>(line)];
  for (size_t i = 0; i < text.size(); ++i) {
    target += text[i];
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') ++i;
  }
  if (HasScheme(target)) return target;
  std::string found = ExistingFile(target);
  // The drive letter of a stored name may differ from where the files are now; only a name
  // that has one is retried.
  if (found.empty() && HasDrivePrefix(target) && GraphDrive > 0 && GraphDrive < 27) {
    std::string other = target;
    // Drive numbers count from 1 for A, so GraphDrive 3 gives 67, the letter C.
    other[0] = static_cast<char>(GraphDrive + 64);
    found = ExistingFile(other);
  }
  if (found.empty() && !TrimmedCopy(DocFolder).empty()) {
    std::string folder = DocFolder;
    if (!IsDirSep(folder.back())) folder += '/';
    found = ExistingFile(folder + FileNamePart(target));
  }
  if (found.empty())
    ShowMsgBox(MsgText(423), MsgText(153) + "\r\n" + target, kMbOk, reinterpret_cast<intptr_t>(request_.ownerWindow));
  return found;
}

void ConnectionPanel::Execute(int line) const {
  const std::string target = ExecTarget(line);
  if (target.empty()) return;
  // Codes are compared case-blind: most names on this system are in lower case.
  const std::string ext = UpperCopy(ExtPart(target));
  const ProgramEntry *entry = nullptr;
  if (!ext.empty())
    for (const ProgramEntry &p : ProgramList) {
      // The first entry with an empty code ends the list; entries after it are not looked at.
      if (p.code.empty()) break;
      if (UpperCopy(p.code) == ext) {
        entry = &p;
        break;
      }
    }
  const intptr_t owner = reinterpret_cast<intptr_t>(request_.ownerWindow);
  if (!entry) {
    OpenWithProgram(target, owner);  // says itself why the file did not open
    return;
  }
  std::string program;
  // If the program path does not resolve to an existing file, it is passed on as written, and a
  // failed start is reported below.
  if (OsResolveExisting(entry->path, program, OsWant::File) != 0) program = entry->path;
  if (int32_t r = OsStartProgram(program, {target}); r != 0)
    ShowMsgBox(MsgText(172), MsgText(456) + std::to_string(r), kMbOk, owner);
}

void ConnectionPanel::PictureCaption(int line, std::string &caption, int32_t &resolution) const {
  caption.clear();
  resolution = 0;
  if (!area_ || line < 0 || line >= static_cast<int>(records.size()) || !ShowGraphHint) return;
  // This is an optional hint, so its errors are dropped: every return after this snapshot must go
  // through drop, which puts the earlier pending errors back.
  const std::vector<ErrorEntry> before = PendingErrors();
  auto drop = [&] { RestoreErrors(before); };
  // The record is read into a local buffer, so the contents of buffer_, to which display_ is
  // bound, are left alone.
  std::vector<uint8_t> rec(static_cast<size_t>(std::max(area_->recordLength, 1)));
  const int pc = FieldNumber(area_, "PCRECORD");
  int32_t number = 0, err = 0;
  // PCRECORD holds a record number in the PICTURES table; a missing field, blank text or a number
  // below 1 leaves the caption empty.
  if (pc == 0 || ReadRecord(area_, records[static_cast<size_t>(line)], rec.data()) != 0 ||
      !FieldNumberValue(area_, rec.data(), pc, number, err) || number <= 0)
    return drop();
  WorkArea *pictures = nullptr;
  if (OpenTable("PICTURES", pictures, true, true, nullptr, 0, 0) != 0 || !pictures) return drop();
  std::vector<uint8_t> p(static_cast<size_t>(std::max(pictures->recordLength, 1)));
  const int ft = FieldNumber(pictures, "PTEXT"), fr = FieldNumber(pictures, "PRESOL");
  std::string text;
  if (ft && fr && ReadRecord(pictures, number, p.data()) == 0 && GetFieldText(pictures, p.data(), ft, text, 255) == 0 &&
      FieldNumberValue(pictures, p.data(), fr, resolution, err)) {
    TranslateStr(text, kOemToAnsi);
    caption = TrimmedCopy(text);
  }
  drop();
}
