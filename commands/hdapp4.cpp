// APPEND FROM: records of another table or of a text file gathered in a spool and added
// to the end of the target's .DBF file in large blocks.
#include "commands/hdapp4.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>
#include <cerrno>

#include "engine/HDIO.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HSuh58.h"
#include "support/hserr2.h"

int32_t AppendCdfMarker = 44;

namespace {

constexpr int32_t kTextReadBuffer = 60000;
constexpr int32_t kTextLineMax = 2048;
constexpr int32_t kTextSpoolBytes = 67098864;
constexpr int kMaxFieldPairs = 245;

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

// The text source reader.
struct TextReader {
  BinFile file;
  std::unique_ptr<uint8_t[]> buffer;
  int32_t fill = 0;
  int32_t position = 1;  // 1-based next byte of the buffer
  int64_t fileSize = 0;
  int64_t filePosition = 0;  // where the last fill started
  int64_t nextRead = 0;
  std::string line;
  bool endOfInput = false;
  int pushedBack = -1;

  // The next byte, -1 at the end, -2 on a read error.
  int ReadTextChar() {
    if (pushedBack >= 0) {
      int c = pushedBack;
      pushedBack = -1;
      return c;
    }
    if (position > fill) {
      int64_t left = fileSize - nextRead;
      if (left <= 0) return -1;
      int32_t want = static_cast<int32_t>(std::min<int64_t>(left, kTextReadBuffer));
      filePosition = nextRead;
      int64_t done = 0;
      if (BlockRead(file, buffer.get(), want, &done) != 0 || done <= 0) {
        PushErr(26010200, LastIOResult, file.name);
        return -2;
      }
      fill = static_cast<int32_t>(done);
      nextRead += done;
      position = 1;
    }
    return buffer[static_cast<size_t>(position++ - 1)];
  }

  // Reads one line into line; 0, or 26020100 on a read error.
  int32_t ReadTextLine() {
    line.clear();
    for (;;) {
      int c = ReadTextChar();
      if (c == -2) return PushErr(26020100, 0, file.name);
      if (c == -1 || c == 26) {
        endOfInput = true;
        return 0;
      }
      if (c == 13) {
        int d = ReadTextChar();
        if (d == -2) return PushErr(26020100, 0, file.name);
        if (d == 10) return 0;
        if (line.size() < static_cast<size_t>(kTextLineMax)) line += '\r';
        if (d >= 0) pushedBack = d;
        continue;
      }
      if (line.size() < static_cast<size_t>(kTextLineMax)) line += static_cast<char>(c);
    }
  }
};

void BuildSdfRecord(const std::string &line, uint8_t *record, int32_t recordLength) {
  size_t n = std::min<size_t>(line.size(), static_cast<size_t>(recordLength - 1));
  std::memcpy(record + 1, line.data(), n);
}

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '$'; }

void BuildCdfRecord(std::string line, const std::vector<FieldDesc> &fields, char delimiter, uint8_t *record) {
  line += delimiter;
  size_t start = 0;
  for (const FieldDesc &f : fields) {
    if (start >= line.size()) break;
    bool quoted = IsQuote(line[start]);
    size_t d = start;
    for (;;) {
      d = line.find(delimiter, d + (d == start && quoted ? 1 : 0));
      if (d == std::string::npos) break;
      if (!quoted || (d > start + 1 && IsQuote(line[d - 1]))) break;
      ++d;
    }
    if (d == std::string::npos) break;
    size_t contentStart = start, contentLength = d - start;
    if (quoted) {
      contentStart = start + 1;
      contentLength = contentLength >= 2 ? contentLength - 2 : 0;
    }
    size_t n = std::min<size_t>(contentLength, f.length);
    std::memcpy(record + f.offset - 1, line.data() + contentStart, n);
    start = d + 1;
  }
}

}  // namespace

int32_t AppendFromFile(WorkArea *target, const std::string &sourceName, NExType *condition, void *owner,
                       int progressMode, int format, bool copyMemos) {
  if (!target || !IsOpenWorkArea(target) || !target->HasTableFile() || target->fileMode != 2)
    return PushErr(26030101, 0, target ? target->fileName : std::string());
  int32_t res = 0, r = 0;
  std::string targetName = target->fileName;
  r = OpenTable(targetName, target, false, true, owner, 0, 2);
  if (r != 0) {
    PushErrFirst(26030200, r, res, targetName);
    return res;
  }
  std::string source = sourceName;
  ExpandTablePath(source);

  // An end-of-file mark, or the torn rest of a record, after the last whole record goes:
  // records follow it now, and each must start on a record boundary.
  int64_t size = TableFileSize(target->tableFile);
  int64_t expected = static_cast<int64_t>(target->recordCount) * target->recordLength + target->headerLength;
  int64_t whole = size;
  if (size > expected && target->recordLength > 0)
    whole = expected + (size - expected) / target->recordLength * target->recordLength;
  if (whole != size) {
    if (::ftruncate(target->tableFile, whole) != 0) {
      LastIOResult = OsErrorFromErrno(errno);
      PushErrFirst(26030400, LastIOResult, res, targetName);
      return res;
    }
  }
  const int32_t targetLength = target->recordLength;
  const int32_t targetCount = target->recordCount;
  std::vector<uint8_t> targetRecord;
  try {
    targetRecord.assign(static_cast<size_t>(targetLength), ' ');
  } catch (const std::bad_alloc &) {
    PushErrFirst(26030400, 0, res, targetName);
    return res;
  }
  std::unique_ptr<CountWindowLink> progress;
  bool progressWanted = progressMode != 0;

  SpoolFile spool;
  bool spoolOpen = false;
  bool targetClosed = false;
  int32_t written = 0;
  WorkArea *src = nullptr;
  bool srcOpenedHere = false;

  if (format == afSdf || format == afCdf) {
    // ---- text path
    std::vector<FieldDesc> fields;
    try {
      if (format == afCdf) fields = target->fields;
    } catch (const std::bad_alloc &) {
      PushErrFirst(26032000, 0, res, targetName);
      return res;
    }
    TextReader in;
    in.buffer.reset(new (std::nothrow) uint8_t[kTextReadBuffer]);
    if (!in.buffer) {
      PushErrFirst(26032200, 0, res, source);
      return res;
    }
    std::string textName = source;
    FileMode = 2;
    r = OpenBinFile(textName, in.file, true, false, 2);
    if (r != 0) {
      PushErrFirst(26032300, r, res, source);
      return res;
    }
    in.fileSize = BinFileSize(in.file);
    r = CloseTableFile(target, false);
    targetClosed = true;
    if (r != 0) PushErrFirst(26032400, r, res, targetName);
    if (res == 0) {
      r = OpenSpool(spool, kTextSpoolBytes, targetName, 1, 0, false);
      if (r != 0) PushErrFirst(26032500, r, res, targetName);
      else spoolOpen = true;
    }
    if (res == 0 && progressWanted) {
      // messages: 163, 165, 184
      progress = StartCountWindow(owner, 184, 163, 165, CountStep(static_cast<int32_t>(
                                                            std::min<int64_t>(in.fileSize, kMaxTableRecords))),
                                  0, static_cast<int32_t>(std::min<int64_t>(in.fileSize, INT32_MAX)), false, "");
    }
    const char delimiter = static_cast<char>(AppendCdfMarker);
    while (res == 0 && !in.endOfInput) {
      r = in.ReadTextLine();
      if (r != 0) {
        PushErrFirst(26031500, r, res, std::to_string(written + 1));
        break;
      }
      if (in.line.empty()) continue;
      std::fill(targetRecord.begin(), targetRecord.end(), ' ');
      if (format == afSdf) BuildSdfRecord(in.line, targetRecord.data(), targetLength);
      else BuildCdfRecord(in.line, fields, delimiter, targetRecord.data());
      targetRecord[0] = ' ';
      if (RewriteFaultHook(rpAppendWrite)) {
        LastIOResult = kOsWriteError;
        PushErrFirst(26032600, kOsWriteError, res, targetName);
        break;
      }
      r = SpoolWrite(spool, targetRecord.data(), targetLength, false);
      if (r != 0) {
        PushErrFirst(26032600, r, res, targetName);
        break;
      }
      ++written;
      if (static_cast<int64_t>(written) + targetCount > kMaxTableRecords) {
        PushErrFirst(26032701, 0, res, targetName);
        break;
      }
      if (progress) {
        int32_t pos = static_cast<int32_t>(std::min<int64_t>(in.filePosition, INT32_MAX));
        if (!progress->StepCount(pos, written)) {
          PushErrFirst(26032805, 0, res, targetName);
          break;
        }
      }
    }
    CloseBinFile(in.file);
  } else {
    // ---- table path
    std::string srcName = source;
    r = NormalizeTableName(srcName);
    if (r != 0) {
      PushErrFirst(26030500, r, res, source);
      return res;
    }
    int already = WorkAreaOfFile(srcName, true);
    uint8_t mode = already ? WorkAreaTable[static_cast<size_t>(already)]->fileMode : 0;
    r = OpenTable(srcName, src, false, true, owner, 0, mode);
    if (r != 0) {
      PushErrFirst(26030600, r, res, srcName);
      return res;
    }
    srcOpenedHere = already == 0;
    std::vector<FieldCopy> map;
    std::vector<MemoCopy> memos;
    if (src == target) {
      PushErrFirst(26030701, 0, res, srcName);
    } else if (src->recordCount == 0) {
      PushErrFirst(26030801, 0, res, srcName);
    } else if (format == afRecords) {
      if (src->recordLength != targetLength) PushErrFirst(26031001, 0, res, srcName);
      else map.push_back(FieldCopy{1, 1, static_cast<uint16_t>(targetLength)});
      for (size_t i = 0; copyMemos && i < target->fields.size() && i < src->fields.size(); ++i) {
        const FieldDesc &sf = src->fields[i], &tf = target->fields[i];
        if (tf.type == ftMemo && sf.type == ftMemo && sf.offset == tf.offset && sf.length == tf.length)
          memos.push_back(MemoCopy{static_cast<int>(i) + 1, static_cast<int>(i) + 1});
      }
    } else {
      for (size_t si = 0; si < src->fields.size(); ++si)
        for (size_t ti = 0; ti < target->fields.size(); ++ti) {
          const FieldDesc &sf = src->fields[si], &tf = target->fields[ti];
          if (sf.name != tf.name || map.size() >= static_cast<size_t>(kMaxFieldPairs)) continue;
          if (copyMemos && sf.type == ftMemo && tf.type == ftMemo)
            memos.push_back(MemoCopy{static_cast<int>(si) + 1, static_cast<int>(ti) + 1});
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
          map.push_back(m);
        }
      if (map.empty()) PushErrFirst(26030901, 0, res, srcName);
    }
    if (res == 0 && static_cast<int64_t>(targetCount) + src->recordCount > kMaxTableRecords)
      PushErrFirst(26031101, 0, res, srcName);
    int32_t spoolBytes = 0, cacheRecords = 0;
    std::vector<FieldDesc> targetFields;
    if (res == 0 && !memos.empty()) {
      try {
        targetFields = target->fields;
      } catch (const std::bad_alloc &) {
        PushErrFirst(26034100, 0, res, srcName);
      }
    }
    if (res == 0) {
      r = CloseTableFile(target, false);
      targetClosed = true;
      if (r != 0) PushErrFirst(26031200, r, res, targetName);
    }
    if (res == 0) {
      RecordCacheLimits(src, spoolBytes, cacheRecords);
      r = OpenSpool(spool, spoolBytes, targetName, 1, 0, false);
      if (r != 0) PushErrFirst(26031300, r, res, targetName);
      else spoolOpen = true;
    }
    std::vector<uint8_t> sourceRecord;
    if (res == 0) {
      try {
        sourceRecord.assign(static_cast<size_t>(src->recordLength), ' ');
      } catch (const std::bad_alloc &) {
        PushErrFirst(26033600, 0, res, srcName);
      }
    }
    // The block numbers name blocks of the source's memo file: each memo is stored anew in the
    // target's memo file, before the record that names it.
    // The target's area is emptied while its file is closed: its name and fields are kept
    // here for the memo file.
    std::unique_ptr<uint8_t[]> memoText;
    std::unique_ptr<WorkArea> memoTarget;
    if (res == 0 && !memos.empty()) {
      memoText.reset(new (std::nothrow) uint8_t[kMemoBufferSize]);
      memoTarget.reset(new (std::nothrow) WorkArea());
      try {
        if (memoTarget) {
          memoTarget->fileName = targetName;
          memoTarget->fields = targetFields;
          memoTarget->fieldCount = static_cast<uint16_t>(targetFields.size());
          memoTarget->recordLength = targetLength;
        }
      } catch (const std::bad_alloc &) {
        memoTarget.reset();
      }
      if (!memoText || !memoTarget) PushErrFirst(26034100, 0, res, srcName);
    }
    if (res == 0) {
      r = SetupRecordCache(src, cacheRecords, 0, 3);
      if (r != 0) PushErrFirst(26031400, r, res, srcName);
    }
    int32_t rec = 0;
    if (res == 0) {
      r = FirstRecNo(src, src->masterIndex, rec);
      if (r != 0) PushErrFirst(26033500, r, res, srcName);
    }
    if (res == 0 && progressWanted && src->recordCount > 1000) {
      // messages: 165, 184
      progress = StartCountWindow(owner, 184, 165, condition ? 165 : 0, CountStep(src->recordCount), 0,
                                  src->recordCount, false, "");
    }
    if (condition) SetExprRecord(*condition, src, sourceRecord.data());
    int32_t readCount = 0;
    while (res == 0 && rec != 0) {
      r = ReadRecord(src, rec, sourceRecord.data());
      if (r != 0) {
        PushErrFirst(26031500, r, res, std::to_string(rec));
        break;
      }
      ++readCount;
      bool take = true;
      if (condition) {
        r = TestExprCondition(*condition);
        if (r == 1) {
          take = false;
        } else if (r != 0) {
          PushErrFirst(26031700, r, res, srcName);
          break;
        }
      }
      if (take && RecordVisible(sourceRecord[0])) {
        std::fill(targetRecord.begin(), targetRecord.end(), ' ');
        for (const FieldCopy &m : map) {
          if (m.convert) ConvertField(m, sourceRecord.data() + m.source - 1, targetRecord.data() + m.target - 1);
          else std::memcpy(targetRecord.data() + m.target - 1, sourceRecord.data() + m.source - 1, m.length);
        }
        targetRecord[0] = sourceRecord[0];
        for (const MemoCopy &m : memos) {
          const FieldDesc &tf = memoTarget->Field(m.target);
          std::memset(targetRecord.data() + tf.offset - 1, ' ', tf.length);
          int32_t length = kMemoBufferSize;
          r = ReadMemo(src, sourceRecord.data(), m.source, memoText.get(), length);
          if (r != 0) {
            PushErrFirst(26033900, r, res, std::to_string(rec));
            break;
          }
          if (length == 0) continue;
          r = BufferToMemo(memoTarget.get(), targetRecord.data(), m.target, memoText.get(), length);
          if (r != 0) {
            PushErrFirst(26034000, r, res, std::to_string(rec));
            break;
          }
        }
        if (res != 0) break;
        if (RewriteFaultHook(rpAppendWrite)) {
          LastIOResult = kOsWriteError;
          PushErrFirst(26031600, kOsWriteError, res, targetName);
          break;
        }
        r = SpoolWrite(spool, targetRecord.data(), targetLength, false);
        if (r != 0) {
          PushErrFirst(26031600, r, res, targetName);
          break;
        }
        ++written;
      }
      if (progress && !progress->StepCount(readCount, written)) {
        PushErrFirst(26031805, 0, res, srcName);
        break;
      }
      r = NextRecNo(src, src->masterIndex, rec);
      if (r != 0) {
        PushErrFirst(26031900, r, res, srcName);
        break;
      }
    }
  }

  // ---- end
  if (spoolOpen) {
    if (res != 0) {
      // The pending block is dropped; blocks written before the error stay in the file.
      FreeRecordList(spool.buffer);
    } else {
      r = CloseSpool(spool, false);
      if (r != 0) PushErrFirst(26032900, r, res, targetName);
    }
  }
  if (targetClosed) {
    // The header's record count must match the records in the file, or other readers
    // stop early.
    r = StoreHeaderRecordCount(targetName);
    if (r != 0) {
      LastIOResult = r;
      PushErrFirst(26032900, r, res, targetName);
    }
  }
  if (src && IsOpenWorkArea(src) && src->baseArea != 1 && src != target) {
    r = srcOpenedHere ? CloseWorkArea(src, true) : CloseTableFile(src, false);
    if (r != 0) PushErrFirst(26033800, r, res, source);
  }
  if (targetClosed) {
    r = OpenTable(targetName, target, false, true, owner, 0, 2);
    if (r != 0) PushErrFirst(26033400, r, res, targetName);
  }
  if (progress) {
    // messages: 175, 185
    if (res == 0 && progressMode == 2) progress->EndCount(185, 175, written, "");
    else progress->EndCount(0, 0, written, "");
  }
  return res;
}

namespace {
int32_t AppendForStructureChange(WorkArea *target, const std::string &sourceName, void *owner) {
  return AppendFromFile(target, sourceName, nullptr, owner, 1, afFields);
}
}  // namespace

void InstallAppendHooks() { StructureAppendHook = AppendForStructureChange; }
