#include "engine/HDMemo.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "platform/os/oschange.h"
#include "platform/os/osfile.h"
#include "support/HSDsk17.h"
#include "support/HSbytes.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/HWTEdit2.h"
#include "support/hserr2.h"

std::array<std::string, 17> MemoFontNames = {
    "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw",
    "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw",
    "MS LineDraw", "MS LineDraw", "MS LineDraw", "MS LineDraw", "Times New Roman"};

MemoEditorPlacement MemoEditorPlace;

namespace {

void NoMemoEditor(MemoEditSession &s) {
  s.saved = false;
  s.modified = false;
}
void NoTextFileEditor(const TextFileEditSession &) {}
bool NoFileSelect(const std::string &, std::string &, void *) { return false; }

// A zeroed buffer of n bytes, or nullptr when there is no memory.
std::unique_ptr<uint8_t[]> NewBuffer(size_t n) {
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[n]);
  if (p) std::fill_n(p.get(), n, uint8_t{0});
  return p;
}

// Whole blocks that hold count bytes and at least one byte of filler after them: a memo whose
// length is a multiple of the block size gets one more block.
int64_t BlocksFor(int64_t count) { return count / kMemoBlockSize + 1; }

// First free block of a memo file of this size. Block 0 is never given out (a field holding
// 0 names no memo), and a last memo that another program left without filler is not cut.
int64_t AppendBlock(int64_t size) { return std::max<int64_t>(1, (size + kMemoBlockSize - 1) / kMemoBlockSize); }

// The field's block number: 0 for no memo.
int32_t FieldBlock(const WorkArea *area, const uint8_t *record, int field, int32_t &block, int32_t placeText,
                   int32_t placeNumber, int32_t &res) {
  block = 0;
  std::string text;
  if (int32_t r = GetFieldText(area, record, field, text, 255); r != 0) {
    PushErrFirst(placeText, r, res, std::to_string(field));
    return res;
  }
  TrimStr(text);
  if (text.empty() || text == "0") return 0;
  int32_t n = 0;
  if (int32_t r = ParseInt(text, n); r != 0 || n < 0) {
    PushErrFirst(placeNumber, r, res, text);
    return res;
  }
  block = n;
  return 0;
}

// Block 0 starts with the number of the first free block, so another program appending a
// memo does not overwrite ours.
bool WriteNextFreeBlock(BinFile &file, int64_t next) {
  uint8_t word[4];
  PutLE32(word, static_cast<uint32_t>(next));
  return SeekFile(file, 0) == 0 && BlockWrite(file, word, 4) == 0;
}

void Convert(uint8_t *buffer, int32_t count, int mode) {
  if (mode < 1 || mode > 3 || count <= 0) return;
  TranslateBuf(buffer, static_cast<uint16_t>(std::min<int32_t>(count, 65535)), mode - 1);
}

// The memo's bytes as the editor shows them: lines as a text file's (CR LF, LF or CR end
// one), an empty line shown as one blank.
std::vector<std::string> SplitEditorLines(const uint8_t *text, int32_t length) {
  std::vector<std::string> lines = SplitEditText(text, static_cast<size_t>(std::max(length, 0)));
  for (std::string &l : lines)
    if (l.empty()) l = " ";
  return lines;
}

// Open memo file of a field with its size.
int32_t OpenMemoFile(const WorkArea *area, int field, BinFile &file, int32_t openMode, std::string &name,
                     int64_t &size) {
  name = MemoFileName(area, field);
  int32_t r = OpenBinFile(name, file, true, true, openMode);
  if (r != 0) return r;
  size = BinFileSize(file);
  if (size < 0) {
    CloseFileQuiet(file);
    // error ids: 2040203
    return 2040203;
  }
  return 0;
}

// Reads a memo's blocks from pos into buffer until its end mark or the capacity; the last
// piece may be shorter than a block, so a memo can fill the whole buffer. Result: 0, 1 when
// the file ends before the end mark, 2 on a read error.
int ReadBlocks(BinFile &file, int64_t size, int64_t pos, uint8_t *buffer, int32_t capacity, int32_t &length,
               int64_t &blocksRead, bool &endFound, int32_t &readError) {
  readError = 0;
  length = 0;
  blocksRead = 0;
  endFound = false;
  while (length < capacity) {
    int64_t chunk = std::min<int64_t>({kMemoBlockSize, size - pos, capacity - length});
    if (chunk <= 0) return 1;
    // A read the disk failed (2) keeps its answer.
    if ((readError = BlockRead(file, buffer + length, chunk)) != 0) return 2;
    ++blocksRead;
    pos += chunk;
    const uint8_t *end = std::find(buffer + length, buffer + length + chunk, kMemoEndMark);
    if (end != buffer + length + chunk) {
      length = static_cast<int32_t>(end - buffer);
      endFound = true;
      return 0;
    }
    length += static_cast<int32_t>(chunk);
  }
  return 0;
}

}  // namespace

MemoEditorFn MemoEditorHook = NoMemoEditor;
TextFileEditorFn TextFileEditorHook = NoTextFileEditor;
MemoFileSelectFn MemoFileSelectHook = NoFileSelect;

int32_t CreateEmptyMemoFile(const std::string &name) {
  bool there = false;
  // A memo file that cannot be looked for is never replaced by an empty one.
  if (int32_t r = OsFileLookup(name, there)) return r;
  if (there) return 0;
  uint8_t head[2 * kMemoBlockSize] = {};
  // The first free block, for other programs that append memos.
  PutLE32(head, 2);
  // Written whole beside and then given its name: a memo file is never half there.
  OsFile f;
  int32_t r = f.CreateTempBeside(name);
  if (r != 0) return r;
  const std::string temp = f.NativePath();
  size_t put = 0;
  r = f.Write(head, sizeof head, put);
  if (r == 0 && put != sizeof head) r = kOsWriteError;
  if (r == 0) r = f.Sync();
  const int32_t c = f.Close();
  if (r == 0) r = c;
  if (r == 0) r = OsReplaceWith(temp, name);
  if (r != 0) OsSysUnlink(temp.c_str());
  return r;
}

std::string MemoFileName(const WorkArea *area, int field) {
  if (!area || field < 1 || field > static_cast<int>(area->fields.size())) return {};
  std::string name = area->Field(field).memoFile;
  if (name.empty()) name = BareTableName(area->fileName);
  ForceExt(name, "DBT", 255);
  // A bare name lies beside the table, wherever the table was found.
  if (DirPart(name).empty()) name = DirPart(area->fileName) + name;
  return name;
}

int32_t ReadMemo(const WorkArea *area, const uint8_t *record, int field, uint8_t *buffer, int32_t &length) {
  const int32_t capacity = length;
  length = 0;
  int32_t res = 0;
  int32_t block = 0;
  // error ids: 34070100, 34070500
  if (FieldBlock(area, record, field, block, 34070500, 34070100, res) != 0) return res;
  if (block == 0) return 0;
  if (!buffer || capacity <= 0) {
    PushErrFirst(34070701, 0, res, std::to_string(field));
    return res;
  }
  BinFile file;
  std::string name;
  int64_t size = 0;
  if (int32_t r = OpenMemoFile(area, field, file, 0, name, size); r != 0) {
    PushErrFirst(34070200, r, res, name);
    return res;
  }
  int64_t pos = static_cast<int64_t>(block) * kMemoBlockSize;
  if (int32_t r = SeekFile(file, std::min(pos, std::max<int64_t>(size, 0))); r != 0) {
    PushErrFirst(34070300, r, res, name);
    CloseFileQuiet(file);
    return res;
  }
  int64_t blocks = 0;
  bool endFound = false;
  int32_t readError = 0;
  int got = ReadBlocks(file, size, pos, buffer, capacity, length, blocks, endFound, readError);
  if (got == 1) PushErrFirst(34070601, 0, res, name);
  if (got == 2) PushErrFirst(34070400, readError, res, name);
  CloseFileQuiet(file);
  return res;
}

int32_t WholeMemoCapacity(const WorkArea *area, int field, int64_t &capacity) {
  capacity = kMemoBufferSize;
  const int64_t size = FileSizeOf(MemoFileName(area, field), true);
  if (size < 0) return LastIOResult == 0 || NotThereResult(LastIOResult) ? 0 : LastIOResult;
  capacity = std::max<int64_t>(capacity, size + 1);
  return 0;
}

int32_t MemoToFile(const WorkArea *area, const uint8_t *record, int field, const std::string &fileName,
                   int mode) {
  int32_t res = 0;
  int64_t whole = 0;
  // error ids: 34050402
  if (WholeMemoCapacity(area, field, whole) != 0) {
    PushErrFirst(34050402, 0, res, MemoFileName(area, field));
    return res;
  }
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(whole, 0x7fff0000));
  auto buffer = NewBuffer(static_cast<size_t>(capacity));
  if (!buffer) {
    PushErrFirst(34050100, 0, res, fileName);
    return res;
  }
  int32_t length = capacity;
  if (int32_t r = ReadMemo(area, record, field, buffer.get(), length); r != 0) {
    PushErrFirst(34050200, r, res, fileName);
    return res;
  }
  Convert(buffer.get(), length, mode);
  if (int32_t r = WriteBufferToFile(buffer.get(), fileName, length, kWriteNew, true); r != 0)
    PushErrFirst(34050300, r, res, fileName);
  return res;
}

int32_t BufferToMemo(const WorkArea *area, uint8_t *record, int field, const uint8_t *data, int32_t length) {
  int32_t res = 0;
  if (!area || field < 1 || field > static_cast<int>(area->fields.size())) {
    PushErrFirst(34090901, 0, res, std::to_string(field));
    return res;
  }
  if (length < 0 || length > kMemoBufferSize - 1 || (length > 0 && !data)) {
    PushErrFirst(34090801, 0, res, std::to_string(length));
    return res;
  }
  // The end mark inside the text would cut it short on reading.
  if (length > 0 && std::find(data, data + length, kMemoEndMark) != data + length) {
    PushErrFirst(34091001, 0, res, std::to_string(field));
    return res;
  }
  // The text and its end marks, padded to whole blocks with zeros.
  const int32_t count = length + kMemoEndMarks;
  auto buffer = NewBuffer(static_cast<size_t>(BlocksFor(count) * kMemoBlockSize));
  if (!buffer) {
    PushErrFirst(34090100, 0, res, std::to_string(length));
    return res;
  }
  if (length > 0) std::copy_n(data, length, buffer.get());
  std::fill_n(buffer.get() + length, kMemoEndMarks, kMemoEndMark);

  BinFile file;
  std::string name;
  int64_t memoSize = 0;
  if (int32_t r = OpenMemoFile(area, field, file, 2, name, memoSize); r != 0) {
    PushErrFirst(34090300, r, res, name);
    return res;
  }
  const int64_t block = AppendBlock(memoSize);
  // Filler between the old end of a file without it and the new memo.
  if (memoSize < block * kMemoBlockSize) {
    std::vector<uint8_t> zeros(static_cast<size_t>(block * kMemoBlockSize - memoSize), 0);
    if (SeekFile(file, memoSize) != 0 || BlockWrite(file, zeros.data(), static_cast<int64_t>(zeros.size())) != 0) {
      PushErrFirst(34090500, 0, res, name);
      CloseFileQuiet(file);
      return res;
    }
  }
  if (int32_t r = SeekFile(file, block * kMemoBlockSize); r != 0) {
    PushErrFirst(34090400, r, res, name);
    CloseFileQuiet(file);
    return res;
  }
  if (BlockWrite(file, buffer.get(), BlocksFor(count) * kMemoBlockSize) != 0) {
    PushErrFirst(34090500, 0, res, name);
    CloseFileQuiet(file);
    return res;
  }
  if (!WriteNextFreeBlock(file, block + BlocksFor(count))) {
    PushErrFirst(34091100, 0, res, name);
    CloseFileQuiet(file);
    return res;
  }
  // The field names the memo only once the memo is safely in the file.
  if (CloseFileResult(file) != 0) {
    PushErrFirst(34090500, 0, res, name);
    return res;
  }
  if (int32_t r = PutFieldText(area, record, field, std::to_string(block), 255); r != 0)
    PushErrFirst(34090700, r, res, std::to_string(field));
  return res;
}

int32_t FileToMemo(const WorkArea *area, uint8_t *record, int field, const std::string &fileName, int mode) {
  int32_t res = 0;
  if (!area || field < 1 || field > static_cast<int>(area->fields.size())) {
    PushErrFirst(34060901, 0, res, std::to_string(field));
    return res;
  }
  auto buffer = NewBuffer(kMemoBufferSize);
  if (!buffer) {
    PushErrFirst(34060100, 0, res, fileName);
    return res;
  }
  int64_t size = FileSizeOf(fileName, true);
  // A file there that cannot be measured would be stored as an empty memo.
  // error ids: 34061002
  if (size < 0 && LastIOResult != 0 && !NotThereResult(LastIOResult)) {
    PushErrFirst(34061002, 0, res, fileName);
    return res;
  }
  if (size > kMemoBufferSize - 1) {
    PushErrFirst(34060801, 0, res, fileName + " " + std::to_string(size));
    return res;
  }
  int64_t offset = 0;
  int32_t records = 0;
  if (int32_t r = ReadFileToBuffer(buffer.get(), kMemoBufferSize - 1, fileName, 1, 0, offset, records, true);
      r != 0) {
    PushErrFirst(34060200, r, res, fileName);
    return res;
  }
  int32_t textBytes = static_cast<int32_t>(std::max<int64_t>(size, 0));
  // A text file's own end-of-text marks are not part of the text.
  while (textBytes > 0 && buffer[static_cast<size_t>(textBytes - 1)] == kMemoEndMark) --textBytes;
  Convert(buffer.get(), textBytes, mode);
  if (int32_t r = BufferToMemo(area, record, field, buffer.get(), textBytes); r != 0)
    PushErrFirst(34060500, r, res, fileName);
  return res;
}

int32_t MemoSearch(const WorkArea *area, const uint8_t *record, int field, const std::string &text,
                   uint8_t &found, int caseFlag) {
  found = 0;
  int32_t res = 0;
  if (text.empty()) {
    PushErrFirst(34080401, 0, res, std::to_string(field));
    return res;
  }
  auto buffer = NewBuffer(kMemoBufferSize);
  if (!buffer) {
    PushErrFirst(34080100, 0, res, text);
    return res;
  }
  std::string wanted = text;
  if (caseFlag == 0) UpcaseLongStr(wanted);
  int32_t length = kMemoBufferSize;
  if (int32_t r = ReadMemo(area, record, field, buffer.get(), length); r != 0) {
    PushErrFirst(34080200, r, res, text);
    return res;
  }
  if (caseFlag != 0 && caseFlag != 1) return 0;
  const int32_t n = static_cast<int32_t>(wanted.size());
  if (length < n) return 0;
  auto same = [caseFlag](uint8_t m, char w) {
    char c = static_cast<char>(m);
    return (caseFlag == 0 ? UpperOemChar(c) : c) == w;
  };
  const uint8_t *begin = buffer.get();
  const uint8_t *end = begin + length;
  found = std::search(begin, end, wanted.begin(), wanted.end(), same) != end ? 1 : 0;
  return 0;
}

bool MemoHoldsWord(WorkArea *area, const uint8_t *record, int field, const std::string &word) {
  uint8_t found = 0;
  return MemoSearch(area, record, field, word, found, 0) == 0 && found == 1;
}

int32_t EditMemoField(WorkArea *&area, uint8_t *record, int field, int fontIndex, int fontSize,
                      const std::string &caption, bool &editable, void *owner) {
  int32_t res = 0;
  const bool mayEdit = editable;
  editable = false;
  int32_t block = 0;
  // error ids: 34010200, 34011200
  if (FieldBlock(area, record, field, block, 34011200, 34010200, res) != 0) return res;
  BinFile file;
  std::string name;
  int64_t size = 0;
  if (int32_t r = OpenMemoFile(area, field, file, mayEdit ? 2 : 0, name, size); r != 0) {
    PushErrFirst(34010100, r, res, name);
    return res;
  }
  const size_t roomed = static_cast<size_t>(BlocksFor(kMemoBufferSize) * kMemoBlockSize);
  auto readBuf = NewBuffer(kMemoBufferSize);
  if (!readBuf) {
    PushErrFirst(34010300, 0, res, name);
    CloseFileQuiet(file);
    return res;
  }
  auto writeBuf = NewBuffer(roomed);
  if (!writeBuf) {
    PushErrFirst(34011000, 0, res, name);
    CloseFileQuiet(file);
    return res;
  }

  int32_t length = 0;
  int64_t blocksRead = 0;
  bool endFound = block == 0;
  if (block != 0) {
    int64_t pos = static_cast<int64_t>(block) * kMemoBlockSize;
    if (int32_t r = SeekFile(file, std::min(pos, size)); r != 0) {
      PushErrFirst(34010400, r, res, name);
      CloseFileQuiet(file);
      return res;
    }
    int32_t readError = 0;
    int got = ReadBlocks(file, size, pos, readBuf.get(), kMemoBufferSize, length, blocksRead, endFound, readError);
    if (got != 0) {
      // error ids: 34011401, 34010500
      PushErrFirst(got == 1 ? 34011401 : 34010500, readError, res, name);
      CloseFileQuiet(file);
      return res;
    }
  }
  // A memo the editor could not save whole is shown but not offered for changing, so that a
  // save never replaces it with a shorter text.
  const bool whole = endFound && length < kMemoEditorMax;
  if (mayEdit && !whole) PushAndShowError(34011501, 0, owner, name);

  MemoEditSession s;
  s.owner = owner;
  s.caption = caption;
  s.editable = mayEdit && whole;
  {
    auto shown = NewBuffer(kMemoBufferSize);
    if (!shown) {
      PushErrFirst(34010300, 0, res, name);
      CloseFileQuiet(file);
      return res;
    }
    int32_t n = length;
    ConvertWsText(n, readBuf.get(), shown.get(), false, kMemoBufferSize);
    TranslateBuf(shown.get(), static_cast<uint16_t>(n), kOemToAnsi);
    s.lines = SplitEditorLines(shown.get(), n);
  }
  const int idx = fontIndex >= 0 && fontIndex <= 16 ? fontIndex : 0;
  s.fontName = MemoFontNames[static_cast<size_t>(idx)];
  s.fontSize = fontSize;
  s.placement = &MemoEditorPlace;
  MemoEditorHook(s);
  if (!s.fontName.empty()) MemoFontNames[static_cast<size_t>(idx)] = s.fontName.substr(0, 30);

  if (s.saved && s.modified && s.editable) {
    int32_t newLength = 0;
    // A text that does not fit is refused whole rather than cut.
    if (int32_t r = MemoToBuffer(writeBuf.get(), s.lines, newLength); r != 0) {
      PushErrFirst(34010600, r, res, name);
      CloseFileQuiet(file);
      return res;
    }
    // Other readers expect two end marks.
    if (newLength > 0) writeBuf[static_cast<size_t>(newLength++)] = kMemoEndMark;
    int64_t newBlock = 0;
    if (newLength > 2) {
      // Another program may have stored memos while the editor was open: append behind them.
      if (int64_t now = BinFileSize(file); now > size) size = now;
      newBlock = (block == 0 || BlocksFor(newLength) > blocksRead) ? AppendBlock(size) : block;
      if (newBlock * kMemoBlockSize > size) {
        std::vector<uint8_t> zeros(static_cast<size_t>(newBlock * kMemoBlockSize - size), 0);
        if (SeekFile(file, size) != 0 || BlockWrite(file, zeros.data(), static_cast<int64_t>(zeros.size())) != 0) {
          PushErrFirst(34010600, 0, res, name);
          CloseFileQuiet(file);
          return res;
        }
      }
      if (SeekFile(file, newBlock * kMemoBlockSize) != 0) {
        PushErrFirst(34010500, 0, res, name);
        CloseFileQuiet(file);
        return res;
      }
      if (BlockWrite(file, writeBuf.get(), BlocksFor(newLength) * kMemoBlockSize) != 0) {
        PushErrFirst(34010600, 0, res, name);
        CloseFileQuiet(file);
        return res;
      }
      if (newBlock != block && !WriteNextFreeBlock(file, newBlock + BlocksFor(newLength))) {
        PushErrFirst(34010600, 0, res, name);
        CloseFileQuiet(file);
        return res;
      }
    }
    if (int32_t r = PutFieldText(area, record, field, std::to_string(newBlock), 255); r != 0) {
      PushErrFirst(34011300, r, res, std::to_string(field));
    } else {
      editable = true;
    }
  }
  if (CloseFileResult(file) != 0 && res == 0) PushErrFirst(34010900, 0, res, name);
  return res;
}

int32_t EditTextFile(const std::string &name, const std::string &caption, bool readOnly, void *owner,
                     bool clipboard, bool oem) {
  int32_t res = 0;
  TextFileEditSession s;
  s.fileName = name;
  if (name.find_first_of("*?") != std::string::npos) {
    std::string chosen;
    if (!MemoFileSelectHook(name, chosen, owner) || chosen.empty()) {
      PushErrFirst(34020805, 0, res, name);
      return res;
    }
    s.fileName = chosen;
  }
  s.owner = owner;
  s.caption = caption.empty() ? s.fileName : caption;
  s.readOnly = readOnly;
  s.clipboard = clipboard;
  s.oem = oem;
  // DO reads a command file's lines as typed lines: it is edited and saved in that code page.
  if (UpperCopy(ExtPart(s.fileName)) == "HPR") s.oem = false;
  // Saved in the code page it was loaded in: an edit changes no letter it did not touch.
  s.asShown = !s.oem;
  TextFileEditorHook(s);
  if (ErrorPending()) ShowError(owner, true, false);
  return 0;
}
