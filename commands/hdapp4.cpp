// APPEND FROM: records of another table or of a text file gathered in a spool and added
// to the end of the target's .DBF file in large blocks.
#include "commands/hdapp4.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "commands/hdapp4text.h"
#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "platform/os/oschange.h"
#include "platform/os/osnames.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

int32_t AppendCdfMarker = 44;

namespace {

constexpr int32_t kTextSpoolBytes = 67098864;
constexpr int kMaxFieldPairs = 245;
// Source bytes read at once where records are copied in file order.
constexpr int32_t kWholeBlockBytes = 256 << 10;
// Written bytes handed to the disk at once, so that the closing sync finds them done.
constexpr int64_t kWriteBackBytes = 1 << 20;

// One pair of fields copied from the source record to the target record.
struct FieldCopy {
  uint16_t source = 0;  // 1-based positions; 1 is the deletion mark
  uint16_t target = 0;
  uint16_t length = 0;
  // Set when the bytes must be converted rather than copied: numbers are re-aligned to
  // the target's width and decimals, and numbers moved into text fields lose their blanks.
  bool convert = false;
  uint8_t sourceType = ftChar, targetType = ftChar;
  uint16_t sourceLength = 0, targetLength = 0;
  uint8_t targetDecimals = 0;
};

// A memo field filled from a source memo field (1-based field numbers).
struct MemoCopy {
  int source = 0;
  int target = 0;
};

bool IsNumericType(uint8_t t) { return t == ftNumeric || t == ftRelate || t == ftPoint; }

std::string_view TrimBytes(const uint8_t *p, size_t n) {
  size_t b = 0, e = n;
  while (b < e && (p[b] == ' ' || p[b] == 0)) ++b;
  while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0)) --e;
  return {reinterpret_cast<const char *>(p) + b, e - b};
}

// Digits after the point of a plain decimal text, -1 when it is not one.
int PlainDecimals(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  int digits = 0, decimals = -1;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (s[i] == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return -1;
    }
  }
  if (digits == 0) return -1;
  return decimals < 0 ? 0 : decimals;
}

void ConvertField(const FieldCopy &m, const uint8_t *src, uint8_t *dst) {
  std::string_view text = TrimBytes(src, m.sourceLength);
  size_t width = m.targetLength;
  if (!IsNumericType(m.targetType)) {
    size_t n = std::min(text.size(), width);
    std::memcpy(dst, text.data(), n);
    return;
  }
  if (text.empty()) return;
  std::string out;
  int decimals = PlainDecimals(text);
  if (decimals == m.targetDecimals) {
    out.assign(text.begin(), text.end());
    if (out[0] == '+') out.erase(0, 1);
  } else {
    double v = 0;
    const char *b = text.data();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, text.data() + text.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || p != text.data() + text.size()) return;  // not a number: blank
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, m.targetDecimals);
    if (res.ec != std::errc()) return;
    out.assign(buf, res.ptr);
    if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  }
  if (out.size() > width) {
    // Too wide for the field: marked as an overflow instead of cut to a wrong value.
    std::memset(dst, '*', width);
    return;
  }
  std::memcpy(dst + (width - out.size()), out.data(), out.size());
}

void BuildSdfRecord(const std::string &line, uint8_t *record, int32_t recordLength) {
  size_t n = std::min<size_t>(line.size(), static_cast<size_t>(recordLength - 1));
  std::memcpy(record + 1, line.data(), n);
}

bool StoreTextValue(const FieldDesc &f, uint8_t *record, std::string_view value);

// Where one value of a text line went: its field and its characters in the line.
struct TextValue {
  const FieldDesc *field = nullptr;
  CdfValue place;
  bool stored = true;  // false: it could not be converted and the field stays blank
};

// Builds the record from a delimited line; values tells where each value went.
void BuildCdfRecord(const std::string &line, const std::vector<FieldDesc> &fields, char delimiter, uint8_t *record,
                    std::vector<TextValue> &values, std::string &scratch) {
  values.clear();
  size_t k = 0;
  ForEachCdfValue(line, delimiter, fields.size(), scratch, [&](const CdfValue &v, std::string_view text) {
    const FieldDesc &f = fields[k++];
    // The whole value is converted: a date written as DD.MM.YYYY is longer than its field.
    values.push_back(TextValue{&f, v, StoreTextValue(f, record, text)});
  });
}

// Fixed columns: each field takes the line's characters that land on its bytes.
void BuildSdfValues(const std::string &line, const std::vector<FieldDesc> &fields, uint8_t *record,
                    std::vector<TextValue> &values) {
  values.clear();
  for (const FieldDesc &f : fields) {
    if (f.offset < 2) continue;
    const std::string raw(reinterpret_cast<const char *>(record) + f.offset - 1, f.length);
    const size_t start = f.offset - 2u;
    const size_t length = start < line.size() ? std::min<size_t>(f.length, line.size() - start) : 0;
    values.push_back(TextValue{&f, CdfValue{start, length, false}, StoreTextValue(f, record, raw)});
  }
}

// The lines whose values were not taken as written, named with their fields in the notice
// that follows the append: as many as its extra text holds, then the number of the others.
class LineNotes {
 public:
  void Add(int64_t line, const std::vector<const FieldDesc *> &fields) {
    ++lines_;
    if (full_) return;
    std::string entry = std::to_string(line) + (fields.empty() ? "" : ":");
    for (size_t i = 0; i < fields.size(); ++i) entry += (i ? ", " : " ") + TrimmedCopy(fields[i]->name);
    const std::string sep = listing_.empty() ? "" : "; ";
    if (listing_.size() + sep.size() + entry.size() <= kListed) {
      listing_ += sep + entry;
      ++listed_;
    } else if (listing_.empty()) {
      listing_ = entry.substr(0, kListed - 3) + "...";
      ++listed_;
      full_ = true;
    } else {
      full_ = true;
    }
  }
  bool Empty() const { return lines_ == 0; }
  std::string Text() const {
    // messages: 1867
    if (lines_ == listed_) return listing_;
    return listing_ + "; +" + std::to_string(lines_ - listed_) + " " + MsgText(1867);
  }

 private:
  // What the notice shows in its two lines; the count of the others follows.
  static constexpr size_t kListed = 80;
  std::string listing_;
  int64_t lines_ = 0, listed_ = 0;
  bool full_ = false;
};

// Logical values as text files write them: the first letter of true/yes/ja or false/no/nein,
// with or without dots.
int LogicalOf(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '.') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t == "T" || t == "TRUE" || t == "Y" || t == "YES" || t == "J" || t == "JA" || t == "1") return 1;
  if (t == "F" || t == "FALSE" || t == "N" || t == "NO" || t == "NEIN" || t == "0") return 0;
  return -1;
}

// A date a spreadsheet writes as YYYY-MM-DD, as YYYYMMDD; empty when the text is no such date.
std::string IsoDate(const std::string &text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return {};
  std::string digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return {};
  std::string probe = digits;
  return DbfDateToText(probe) == 0 ? digits : std::string();
}

// A field of a record read from a text file, stored as REPLACE stores such a value: dates as
// YYYYMMDD (the text file may hold them so, as YYYY-MM-DD or in the date format set), numbers aligned with
// their decimals ("1,5" is 1.5), logicals as T or F. False when the value could not be
// converted: the field is then left blank.
bool StoreTextValue(const FieldDesc &f, uint8_t *record, std::string_view value) {
  uint8_t *p = record + f.offset - 1;
  if (f.type == ftChar) {
    std::memset(p, ' ', f.length);
    std::memcpy(p, value.data(), std::min<size_t>(value.size(), f.length));
    return true;
  }
  const std::string text(TrimBytes(reinterpret_cast<const uint8_t *>(value.data()), value.size()));
  if (text.empty()) {
    std::memset(p, ' ', f.length);
    return true;
  }
  std::string stored;
  bool ok = true;
  bool right = false;
  if (f.type == ftDate) {
    std::string probe = text;
    const bool digits = text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits && text.find_first_not_of('0') == std::string::npos) {
      // other writers' empty date
    } else if (digits && DbfDateToText(probe) == 0) {
      stored = text;
    } else if (std::string iso = IsoDate(text); !iso.empty()) {
      stored = iso;
    } else if (probe = text; TextToDbfDate(probe) == 0) {
      stored = probe;
    } else {
      ok = false;
    }
  } else if (f.type == ftLogical) {
    int v = LogicalOf(text);
    if (v < 0) ok = false;
    else stored = v ? "T" : "F";
  } else if (IsNumericType(f.type)) {
    double x = 0.0;
    right = true;
    if (text.find_first_not_of('*') == std::string::npos) {
      // other writers' empty or overflowing number
    } else if (ParseReal(text, x) != 0) {
      ok = false;
    } else {
      stored = RealStr(x, 0, f.type == ftNumeric ? f.decimals : 0, false);
      if (stored.size() > f.length) ok = false;
    }
  } else if (f.type == ftMemo) {
    // A block number of another memo file would name a stranger's memo.
    ok = false;
  }
  if (!ok) stored.clear();
  std::memset(p, ' ', f.length);
  std::memcpy(p + (right ? f.length - stored.size() : 0), stored.data(), stored.size());
  return ok;
}

// What one APPEND FROM shares with its source: the target, the spool that gathers the new
// records, and the first failure.
struct AppendJob {
  WorkArea *target = nullptr;
  std::string targetName;
  std::string source;  // the source's name, with the table folder applied
  NExType *condition = nullptr;
  void *owner = nullptr;
  bool progressWanted = false;
  int format = afFields;
  bool copyMemos = false;
  int32_t targetLength = 0;
  int32_t targetCount = 0;             // target records before the append
  std::vector<uint8_t> targetRecord;   // the record being built
  std::unique_ptr<CountWindowLink> progress;
  SpoolFile spool;
  bool spoolOpen = false;
  bool targetClosed = false;  // the target's file is closed while the spool writes behind it
  int32_t written = 0;
  LineNotes blankedLines;  // text values that could not be converted
  LineNotes standInLines;  // letters that code page 437 lacks
  LineNotes guessedLines;  // letters of lines whose code page could not be told
  LineNotes guessedAnsiLines;  // marks read as Windows-1252 where code page 437 has letters
  LineNotes unclosedLines;  // lines with a double quote never closed
  LineNotes cutLines;  // delimited records past the characters a record keeps
  int32_t res = 0;

  // Closes the target's file so that the spool can write behind it; failId on a failure.
  void CloseTarget(int32_t failId) {
    int32_t r = CloseTableFile(target, false);
    targetClosed = true;
    if (r != 0) PushErrFirst(failId, r, res, targetName);
  }
  void OpenSpoolOf(int32_t bytes, int32_t failId) {
    int32_t r = OpenSpool(spool, bytes, targetName, 1, 0, false);
    if (r != 0) PushErrFirst(failId, r, res, targetName);
    else spoolOpen = true;
    // The records are synced when complete (StoreHeaderRecordCount).
    spool.writeBack = true;
  }
  bool WriteFails(int32_t failId) {
    if (!RewriteFaultHook(rpAppendWrite)) return false;
    LastIOResult = kOsWriteError;
    PushErrFirst(failId, kOsWriteError, res, targetName);
    return true;
  }
  // Adds targetRecord behind the target's records; false (with res set) on a failure.
  bool AddRecord(int32_t failId) {
    if (WriteFails(failId)) return false;
    if (int32_t r = SpoolWrite(spool, targetRecord.data(), targetLength, false); r != 0) {
      PushErrFirst(failId, r, res, targetName);
      return false;
    }
    ++written;
    return true;
  }
};

// One kind of source: it is opened and its records copied into the spool, then given back
// once the spool is closed.
class AppendSource {
 public:
  virtual ~AppendSource() = default;
  virtual void Copy(AppendJob &job) = 0;
  virtual void Close(AppendJob &job) {}
};

// SDF and CDF text files: one record per non-empty line.
class TextSource : public AppendSource {
 public:
  void Copy(AppendJob &job) override {
    std::vector<FieldDesc> fields;
    try {
      fields = job.target->fields;
    } catch (const std::bad_alloc &) {
      PushErrFirst(26032000, 0, job.res, job.targetName);
      return;
    }
    in_.buffer.reset(new (std::nothrow) uint8_t[TextReader::kReadBuffer]);
    if (!in_.buffer) {
      PushErrFirst(26032200, 0, job.res, job.source);
      return;
    }
    std::string textName = job.source;
    FileMode = 2;
    if (int32_t r = OpenBinFile(textName, in_.file, true, false, 2); r != 0) {
      PushErrFirst(26032300, r, job.res, job.source);
      return;
    }
    in_.fileSize = BinFileSize(in_.file);
    // error ids: 26032400, 26032500
    job.CloseTarget(26032400);
    if (job.res == 0) job.OpenSpoolOf(kTextSpoolBytes, 26032500);
    if (job.res == 0 && job.progressWanted) {
      // messages: 163, 165, 184
      job.progress = StartCountWindow(
          job.owner, 184, 163, 165, CountStep(static_cast<int32_t>(std::min<int64_t>(in_.fileSize, kMaxTableRecords))),
          0, static_cast<int32_t>(std::min<int64_t>(in_.fileSize, INT32_MAX)), false, "");
    }
    const char delimiter = static_cast<char>(AppendCdfMarker);
    in_.joinQuoted = job.format == afCdf;
    in_.quotes = QuoteState(delimiter);
    while (job.res == 0 && !in_.endOfInput) {
      if (int32_t r = in_.ReadTextLine(); r != 0) {
        PushErrFirst(26031500, r, job.res, std::to_string(job.written + 1));
        break;
      }
      if (in_.line.empty()) continue;
      std::fill(job.targetRecord.begin(), job.targetRecord.end(), ' ');
      if (job.format == afSdf) {
        BuildSdfRecord(in_.line, job.targetRecord.data(), job.targetLength);
        BuildSdfValues(in_.line, fields, job.targetRecord.data(), values_);
      } else {
        BuildCdfRecord(in_.line, fields, delimiter, job.targetRecord.data(), values_, scratch_);
        if (in_.cut) job.cutLines.Add(in_.lineNumber, {});
      }
      NoteLine(job);
      job.targetRecord[0] = ' ';
      // error ids: 26032600
      if (!job.AddRecord(26032600)) break;
      if (static_cast<int64_t>(job.written) + job.targetCount > kMaxTableRecords) {
        PushErrFirst(26032701, 0, job.res, job.targetName);
        break;
      }
      if (job.progress) {
        int32_t pos = static_cast<int32_t>(std::min<int64_t>(in_.filePosition, INT32_MAX));
        if (!job.progress->StepCount(pos, job.written)) {
          PushErrFirst(26032805, 0, job.res, job.targetName);
          break;
        }
      }
    }
    CloseBinFile(in_.file);
    for (int64_t line : in_.unclosed) job.unclosedLines.Add(line, {});
  }

 private:
  // Names the fields of the line whose values were left blank, the text fields that hold
  // stand-ins for letters code page 437 lacks, and those whose letters were read in a code
  // page that could not be told.
  void NoteLine(AppendJob &job) {
    named_.clear();
    for (const TextValue &v : values_)
      if (!v.stored) named_.push_back(v.field);
    if (!named_.empty()) job.blankedLines.Add(in_.lineNumber, named_);
    NoteMarked(in_.standIns, job.standInLines);
    NoteMarked(in_.guessed, job.guessedLines);
    NoteMarked(in_.guessedAnsi, job.guessedAnsiLines);
  }
  void NoteMarked(const std::vector<size_t> &marked, LineNotes &notes) {
    if (marked.empty()) return;
    named_.clear();
    for (const TextValue &v : values_) {
      if (!v.stored || v.field->type != ftChar) continue;
      for (size_t p : marked)
        if (CdfValueHolds(in_.line, v.place, p, v.field->length)) {
          named_.push_back(v.field);
          break;
        }
    }
    if (!named_.empty()) notes.Add(in_.lineNumber, named_);
  }

  TextReader in_;
  std::vector<TextValue> values_;
  std::vector<const FieldDesc *> named_;
  std::string scratch_;
};

// Another table: its fields copied to the target's fields of the same name, or whole
// records of the same length; memos stored anew in the target's memo file.
class TableSource : public AppendSource {
 public:
  void Copy(AppendJob &job) override {
    if (!Open(job)) return;
    Match(job);
    if (job.res == 0 && static_cast<int64_t>(job.targetCount) + src_->recordCount > kMaxTableRecords)
      PushErrFirst(26031101, 0, job.res, srcName_);
    inFileOrder_ = !job.condition && memos_.empty() && !src_->masterIndex && src_->pendingFind == 0;
    Prepare(job);
    CopyRecords(job);
  }

  void Close(AppendJob &job) override {
    if (!opened_ || !src_ || !IsOpenWorkArea(src_) || src_->baseArea == 1 || src_ == job.target) return;
    int32_t r = openedHere_ ? CloseWorkArea(src_, true) : CloseTableFile(src_, false);
    if (r != 0) PushErrFirst(26033800, r, job.res, job.source);
  }

 private:
  // Opens the source table in the mode it is open in already, if it is.
  bool Open(AppendJob &job) {
    srcName_ = job.source;
    if (int32_t r = NormalizeTableName(srcName_); r != 0) {
      PushErrFirst(26030500, r, job.res, job.source);
      return false;
    }
    int already = WorkAreaOfFile(srcName_, true);
    uint8_t mode = already ? WorkAreaTable[static_cast<size_t>(already)]->fileMode : 0;
    if (int32_t r = OpenTable(srcName_, src_, false, true, job.owner, 0, mode); r != 0) {
      PushErrFirst(26030600, r, job.res, srcName_);
      return false;
    }
    opened_ = true;
    openedHere_ = already == 0;
    return true;
  }

  // The field pairs and memo pairs to copy.
  void Match(AppendJob &job) {
    WorkArea *target = job.target;
    // Whole records only: where fields are converted, stars mark a number too wide.
    if (job.format == afRecords)
      for (const FieldDesc &f : target->fields)
        if (f.type == ftDate || IsNumericType(f.type)) nullable_.push_back(f);
    if (src_ == target) {
      PushErrFirst(26030701, 0, job.res, srcName_);
    } else if (src_->recordCount == 0) {
      PushErrFirst(26030801, 0, job.res, srcName_);
    } else if (job.format == afRecords) {
      if (src_->recordLength != job.targetLength) PushErrFirst(26031001, 0, job.res, srcName_);
      else map_.push_back(FieldCopy{1, 1, static_cast<uint16_t>(job.targetLength)});
      for (size_t i = 0; job.copyMemos && i < target->fields.size() && i < src_->fields.size(); ++i) {
        const FieldDesc &sf = src_->fields[i], &tf = target->fields[i];
        if (tf.type == ftMemo && sf.type == ftMemo && sf.offset == tf.offset && sf.length == tf.length)
          memos_.push_back(MemoCopy{static_cast<int>(i) + 1, static_cast<int>(i) + 1});
      }
    } else {
      for (size_t si = 0; si < src_->fields.size(); ++si)
        for (size_t ti = 0; ti < target->fields.size(); ++ti) {
          const FieldDesc &sf = src_->fields[si], &tf = target->fields[ti];
          if (!SameFieldName(sf.name, tf.name) || map_.size() >= static_cast<size_t>(kMaxFieldPairs)) continue;
          if (job.copyMemos && sf.type == ftMemo && tf.type == ftMemo)
            memos_.push_back(MemoCopy{static_cast<int>(si) + 1, static_cast<int>(ti) + 1});
          FieldCopy m;
          m.source = sf.offset;
          m.target = tf.offset;
          m.length = std::min(sf.length, tf.length);
          m.sourceType = sf.type;
          m.targetType = tf.type;
          m.sourceLength = sf.length;
          m.targetLength = tf.length;
          m.targetDecimals = tf.decimals;
          bool numericTarget = IsNumericType(tf.type);
          bool numericSource = IsNumericType(sf.type);
          m.convert = (numericTarget && (!numericSource || sf.length != tf.length || sf.decimals != tf.decimals)) ||
                      (numericSource && tf.type == ftChar);
          map_.push_back(m);
        }
      if (map_.empty()) PushErrFirst(26030901, 0, job.res, srcName_);
    }
  }

  // Closes the target's file, opens the spool and the memo target.
  void Prepare(AppendJob &job) {
    int32_t spoolBytes = 0, cacheRecords = 0;
    std::vector<FieldDesc> targetFields;
    if (job.res == 0 && !memos_.empty()) {
      try {
        targetFields = job.target->fields;
      } catch (const std::bad_alloc &) {
        PushErrFirst(26034100, 0, job.res, srcName_);
      }
    }
    // error ids: 26031200, 26031300
    if (job.res == 0) job.CloseTarget(26031200);
    if (job.res == 0) {
      RecordCacheLimits(src_, spoolBytes, cacheRecords);
      // Records in file order are written block by block; the spool only takes what the
      // one-by-one walk may add after them.
      if (inFileOrder_) spoolBytes = std::min(spoolBytes, std::max(job.targetLength, kWholeBlockBytes / 4));
      job.OpenSpoolOf(spoolBytes, 26031300);
    }
    if (job.res == 0) {
      try {
        sourceRecord_.assign(static_cast<size_t>(src_->recordLength), ' ');
      } catch (const std::bad_alloc &) {
        PushErrFirst(26033600, 0, job.res, srcName_);
      }
    }
    // The block numbers name blocks of the source's memo file: each memo is stored anew in
    // the target's memo file, before the record that names it. The target's area is emptied
    // while its file is closed: its name and fields are kept here for the memo file.
    if (job.res == 0 && !memos_.empty()) {
      memoText_.reset(new (std::nothrow) uint8_t[kMemoBufferSize]);
      memoTarget_.reset(new (std::nothrow) WorkArea());
      try {
        if (memoTarget_) {
          memoTarget_->fileName = job.targetName;
          memoTarget_->fields = targetFields;
          memoTarget_->fieldCount = static_cast<uint16_t>(targetFields.size());
          memoTarget_->recordLength = job.targetLength;
        }
      } catch (const std::bad_alloc &) {
        memoTarget_.reset();
      }
      if (!memoText_ || !memoTarget_) PushErrFirst(26034100, 0, job.res, srcName_);
    }
    cacheRecords_ = cacheRecords;
  }

  // The source's memos into the target's memo file; false (with res set) on a failure.
  bool CopyMemos(AppendJob &job, int32_t rec) {
    for (const MemoCopy &m : memos_) {
      const FieldDesc &tf = memoTarget_->Field(m.target);
      std::memset(job.targetRecord.data() + tf.offset - 1, ' ', tf.length);
      int32_t length = kMemoBufferSize;
      if (int32_t r = ReadMemo(src_, sourceRecord_.data(), m.source, memoText_.get(), length); r != 0) {
        PushErrFirst(26033900, r, job.res, std::to_string(rec));
        return false;
      }
      if (length == 0) continue;
      if (int32_t r = BufferToMemo(memoTarget_.get(), job.targetRecord.data(), m.target, memoText_.get(), length);
          r != 0) {
        PushErrFirst(26034000, r, job.res, std::to_string(rec));
        return false;
      }
    }
    return true;
  }

  void CopyRecords(AppendJob &job) {
    int32_t rec = 0;
    if (job.res == 0) {
      if (int32_t r = FirstRecNo(src_, src_->masterIndex, rec); r != 0) PushErrFirst(26033500, r, job.res, srcName_);
    }
    if (job.res == 0 && job.progressWanted && src_->recordCount > 1000) {
      // messages: 165, 184
      job.progress = StartCountWindow(job.owner, 184, 165, job.condition ? 165 : 0, CountStep(src_->recordCount), 0,
                                      src_->recordCount, false, "");
    }
    if (job.condition) SetExprRecord(*job.condition, src_, sourceRecord_.data());
    int32_t readCount = 0;
    if (job.res == 0 && rec == 1 && inFileOrder_) CopyWholeBlocks(job, rec, readCount);
    // The one-by-one walk reads through a window of records.
    if (job.res == 0 && rec != 0) {
      if (int32_t r = SetupRecordCache(src_, cacheRecords_, 0, 3); r != 0) PushErrFirst(26031400, r, job.res, srcName_);
    }
    while (job.res == 0 && rec != 0) {
      if (int32_t r = ReadRecord(src_, rec, sourceRecord_.data()); r != 0) {
        PushErrFirst(26031500, r, job.res, std::to_string(rec));
        break;
      }
      ++readCount;
      bool take = true;
      if (job.condition) {
        int32_t r = TestExprCondition(*job.condition);
        if (r == 1) {
          take = false;
        } else if (r != 0) {
          PushErrFirst(26031700, r, job.res, srcName_);
          break;
        }
      }
      if (take && RecordVisible(sourceRecord_[0])) {
        std::fill(job.targetRecord.begin(), job.targetRecord.end(), ' ');
        for (const FieldCopy &m : map_) {
          if (m.convert)
            ConvertField(m, sourceRecord_.data() + m.source - 1, job.targetRecord.data() + m.target - 1);
          else
            std::memcpy(job.targetRecord.data() + m.target - 1, sourceRecord_.data() + m.source - 1, m.length);
        }
        job.targetRecord[0] = sourceRecord_[0];
        BlankNullMarkers(job.targetRecord.data());
        if (!CopyMemos(job, rec)) break;
        // error ids: 26031600
        if (!job.AddRecord(26031600)) break;
      }
      if (job.progress && !job.progress->StepCount(readCount, job.written)) {
        PushErrFirst(26031805, 0, job.res, srcName_);
        break;
      }
      if (int32_t r = NextRecNo(src_, src_->masterIndex, rec); r != 0) {
        PushErrFirst(26031900, r, job.res, srcName_);
        break;
      }
    }
  }

  // One step of building a target record: bytes copied, or a field converted.
  struct RecordStep {
    int32_t source = 0, target = 0, length = 0;  // 0-based offsets
    const FieldCopy *convert = nullptr;
  };

  // The field pairs as steps, neighbours copied as one: a target keeping the source's
  // layout takes its whole old record in one copy. Bytes no copy fills are blanked.
  void PlanSteps(const AppendJob &job) {
    const bool markCopied = std::any_of(map_.begin(), map_.end(), [](const FieldCopy &m) { return m.target <= 1; });
    std::vector<RecordStep> steps;
    const RecordStep mark{0, 0, 1, nullptr};
    // The deletion mark: where no field covers it, first, to join the first field's copy;
    // else last, as one by one.
    if (!markCopied) steps.push_back(mark);
    for (const FieldCopy &m : map_)
      steps.push_back(RecordStep{m.source - 1, m.target - 1, m.convert ? 0 : m.length, m.convert ? &m : nullptr});
    if (markCopied) steps.push_back(mark);
    std::vector<bool> filled(static_cast<size_t>(job.targetLength), false);
    steps_.clear();
    for (const RecordStep &s : steps) {
      if (!s.convert)
        for (int32_t i = 0; i < s.length && s.target + i < job.targetLength; ++i)
          filled[static_cast<size_t>(s.target + i)] = true;
      if (!steps_.empty() && !s.convert && !steps_.back().convert &&
          steps_.back().source + steps_.back().length == s.source &&
          steps_.back().target + steps_.back().length == s.target)
        steps_.back().length += s.length;
      else
        steps_.push_back(s);
    }
    blanks_.clear();
    for (int32_t i = 0; i < job.targetLength;) {
      if (filled[static_cast<size_t>(i)]) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j < job.targetLength && !filled[static_cast<size_t>(j)]) ++j;
      blanks_.push_back(RecordStep{0, i, j - i, nullptr});
      i = j;
    }
  }

  // The same record as the one-by-one walk builds: a converted field writes only its
  // value, over blanks; a copy writes all its bytes, so what it covers needs no blanks.
  void BuildRecord(const uint8_t *source, uint8_t *target) const {
    for (const RecordStep &b : blanks_) std::memset(target + b.target, ' ', static_cast<size_t>(b.length));
    for (const RecordStep &s : steps_) {
      if (s.convert) ConvertField(*s.convert, source + s.source, target + s.target);
      else std::memcpy(target + s.target, source + s.source, static_cast<size_t>(s.length));
    }
    BlankNullMarkers(target);
  }

  // Records in file order: the source read a block at a time, each block's records built
  // and written behind the target's with one write, the disk started on them at once.
  // Where the file holds fewer records than its header says, rec is left at the first
  // missing one: the one-by-one walk reports it as before.
  void CopyWholeBlocks(AppendJob &job, int32_t &rec, int32_t &readCount) {
    const int32_t length = src_->recordLength;
    const int64_t size = TableFileSize(src_->tableFile);
    if (length <= 0 || size < src_->headerLength) return;
    const int32_t inFile =
        static_cast<int32_t>(std::min<int64_t>(src_->recordCount, (size - src_->headerLength) / length));
    const int32_t perBlock = std::max<int32_t>(1, kWholeBlockBytes / std::max(length, job.targetLength));
    const size_t outLength = static_cast<size_t>(job.targetLength);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(perBlock) * length]);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(perBlock) * outLength]);
    BinFile target;
    int64_t end = 0;
    if (!block || !out || target.os.Open(job.targetName, kOsWrite) != kOsOk || target.os.Size(end) != kOsOk ||
        target.os.Seek(end) != kOsOk)
      return;
    PlanSteps(job);
    ::posix_fadvise(src_->tableFile, 0, 0, POSIX_FADV_SEQUENTIAL);
    int64_t handedToDisk = end;
    while (job.res == 0 && rec <= inFile) {
      const int32_t n = std::min(perBlock, inFile - rec + 1);
      const int64_t offset = static_cast<int64_t>(rec - 1) * length + src_->headerLength;
      if (!TableFileRead(src_->tableFile, offset, block.get(), static_cast<size_t>(n) * length)) return;
      size_t built = 0;
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t *record = block.get() + static_cast<size_t>(i) * length;
        src_->currentRecord = rec++;
        ++readCount;
        if (RecordVisible(record[0])) {
          // error ids: 26031600
          if (job.WriteFails(26031600)) return;
          BuildRecord(record, out.get() + built);
          built += outLength;
          ++job.written;
        }
        // A stop drops the records of the block not yet written, as the spool does.
        if (job.progress && !job.progress->StepCount(readCount, job.written)) {
          PushErrFirst(26031805, 0, job.res, srcName_);
          return;
        }
      }
      if (int32_t r = TransferBlock(out.get(), static_cast<int64_t>(built), target, true); r != 0) {
        // A torn block would shift every record after it: back to the last whole block.
        const int32_t io = LastIOResult;
        if (target.os.Seek(end) == kOsOk) target.os.Truncate();
        LastIOResult = io;
        PushErrFirst(26031600, r, job.res, job.targetName);
        return;
      }
      end += static_cast<int64_t>(built);
      if (end - handedToDisk >= kWriteBackBytes) {
        ::sync_file_range(target.os.Fd(), handedToDisk, end - handedToDisk, SYNC_FILE_RANGE_WRITE);
        handedToDisk = end;
      }
    }
    if (rec > src_->recordCount) rec = 0;
  }

  std::vector<RecordStep> steps_, blanks_;
  int32_t cacheRecords_ = 0;
  bool inFileOrder_ = false;  // records read in file order, all of them copied
  std::string srcName_;
  WorkArea *src_ = nullptr;
  bool opened_ = false;      // the walk gives it back
  bool openedHere_ = false;  // it was not open before: it is closed again
  // Other writers' empty markers (a zero date, a number of stars) are written as the
  // blanks every reader takes for empty; some readers stop on the markers.
  void BlankNullMarkers(uint8_t *record) const {
    for (const FieldDesc &f : nullable_) {
      uint8_t *p = record + f.offset - 1;
      if (IsNullMarker(f, std::string_view(reinterpret_cast<const char *>(p), f.length)))
        std::memset(p, ' ', f.length);
    }
  }

  std::vector<FieldCopy> map_;
  std::vector<FieldDesc> nullable_;  // target fields that may hold another writer's empty marker
  std::vector<MemoCopy> memos_;
  std::vector<uint8_t> sourceRecord_;
  std::unique_ptr<uint8_t[]> memoText_;
  std::unique_ptr<WorkArea> memoTarget_;
};

// An end-of-file mark, or the torn rest of a record, after the last whole record goes:
// records follow it now, and each must start on a record boundary.
int32_t CutToWholeRecords(WorkArea *target, const std::string &targetName, int32_t &res) {
  int64_t size = TableFileSize(target->tableFile);
  int64_t expected = static_cast<int64_t>(target->recordCount) * target->recordLength + target->headerLength;
  int64_t whole = size;
  if (size > expected && target->recordLength > 0)
    whole = expected + (size - expected) / target->recordLength * target->recordLength;
  if (whole != size && OsSysFtruncate(target->tableFile, whole) != 0) {
    PushErrFirst(26030400, OsStepFailed(OsStep::Truncate, OsErrorFromErrno(errno)), res, targetName);
  }
  return res;
}

// The new records put behind the target's, its header count made right, the source given
// back and the target opened again.
void FinishAppend(AppendJob &job, AppendSource &source, int progressMode) {
  if (job.spoolOpen) {
    if (job.res != 0) {
      // The pending block is dropped; blocks written before the error stay in the file.
      FreeRecordList(job.spool.buffer);
    } else if (int32_t r = CloseSpool(job.spool, false); r != 0) {
      PushErrFirst(26032902, r, job.res, job.targetName);
    }
  }
  if (job.targetClosed) {
    // The header's record count must match the records in the file, or other readers
    // stop early.
    if (int32_t r = StoreHeaderRecordCount(job.targetName); r != 0) {
      LastIOResult = r;
      PushErrFirst(26032902, r, job.res, job.targetName);
    }
  }
  source.Close(job);
  if (job.targetClosed) {
    if (int32_t r = OpenTable(job.targetName, job.target, false, true, job.owner, 0, 2); r != 0)
      PushErrFirst(26033400, r, job.res, job.targetName);
  }
  if (job.progress) {
    // messages: 175, 185
    if (job.res == 0 && progressMode == 2) job.progress->EndCount(185, 175, job.written, "");
    else job.progress->EndCount(0, 0, job.written, "");
  }
}

}  // namespace

int32_t AppendFromFile(WorkArea *target, const std::string &sourceName, NExType *condition, void *owner,
                       int progressMode, int format, bool copyMemos) {
  // An area without a table is no read-only table: the person is told to open one.
  if (!target || !IsOpenWorkArea(target) || !target->HasTableFile()) return PushErr(26034701, 0, "");
  if (target->fileMode != 2) return PushErr(26030101, 0, target->fileName);
  AppendJob job;
  job.target = target;
  job.targetName = target->fileName;
  if (int32_t r = OpenTable(job.targetName, job.target, false, true, owner, 0, 2); r != 0) {
    PushErrFirst(26030200, r, job.res, job.targetName);
    return job.res;
  }
  job.source = sourceName;
  ExpandTablePath(job.source);
  if (CutToWholeRecords(job.target, job.targetName, job.res) != 0) return job.res;
  job.condition = condition;
  job.owner = owner;
  job.progressWanted = progressMode != 0;
  job.format = format;
  job.copyMemos = copyMemos;
  job.targetLength = job.target->recordLength;
  job.targetCount = job.target->recordCount;
  try {
    job.targetRecord.assign(static_cast<size_t>(job.targetLength), ' ');
  } catch (const std::bad_alloc &) {
    PushErrFirst(26030400, 0, job.res, job.targetName);
    return job.res;
  }

  std::unique_ptr<AppendSource> source;
  if (format == afSdf || format == afCdf) source = std::make_unique<TextSource>();
  else source = std::make_unique<TableSource>();
  source->Copy(job);
  FinishAppend(job, *source, progressMode);
  // The records are in. Values not taken as written are told by line and field: a typed
  // command always shows the notice, other callers as the warning setting says.
  if (job.res == 0) {
    // error ids: 26034201, 26034301, 26034401, 26034801, 26034501, 26034601
    for (const auto &[id, notes] : {std::pair{26034201, &job.blankedLines}, std::pair{26034301, &job.standInLines},
                                    std::pair{26034401, &job.guessedLines}, std::pair{26034801, &job.guessedAnsiLines},
                                    std::pair{26034501, &job.unclosedLines}, std::pair{26034601, &job.cutLines}}) {
      if (notes->Empty()) continue;
      if (progressMode == 2) {
        int32_t r = 0;
        ClearErrorStack();
        PushError(id, 0, r, notes->Text());
        ShowError(owner, true, true);
      } else {
        PushAndShowError(id, 0, owner, notes->Text());
      }
    }
  }
  return job.res;
}

namespace {
int32_t AppendForStructureChange(WorkArea *target, const std::string &sourceName, void *owner) {
  return AppendFromFile(target, sourceName, nullptr, owner, 1, afFields);
}
}  // namespace

void InstallAppendHooks() { StructureAppendHook = AppendForStructureChange; }
