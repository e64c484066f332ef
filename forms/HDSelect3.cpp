// The model of the record selection: checks, selection index, fill, New, close and the
// recent-selection file.
#include "forms/HDSelect3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <filesystem>

#include "commands/HDBrowse.h"
#include "commands/HDPrgSelect.h"
#include "commands/HDSettings.h"
#include "engine/HDIO.h"
#include "engine/HDIndx3.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/HDVX2.h"
#include "engine/NPScan.h"
#include "forms/HDForm6.h"
#include "platform/os/oschange.h"
#include "support/HSmes3.h"
#include "support/HSTxt4.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

int32_t RealToday() {
  int32_t day = 0;
  if (ParseDate(TodayText(), day) != 0) day = 0;
  return day;
}

void NoWindow(SelectionModel &model, void *) { model.Cancel(); }

// Upper case of Windows-1252 text (the case rules are those of the Windows code page).
std::string UpperAnsi(std::string s) {
  TranslateStr(s, kAnsiToOem);
  UpcaseStr(s);
  TranslateStr(s, kOemToAnsi);
  return s;
}

// The seek key of a search text (Windows-1252): plain-ASCII look-alikes, upper case.
std::string SeekKey(std::string s) {
  TranslateStr(s, kAnsiToAscii);
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string FirstUpper(std::string s) {
  if (!s.empty()) s = UpperAnsi(s.substr(0, 1)) + s.substr(1);
  return s;
}

constexpr int32_t kSelectPageKB = 8192;
constexpr size_t kPrefetchDistance = 256;
constexpr size_t kFoldedBytes = 256u << 20;
// Up to this many records holding a containment text are ordered by seeks.
constexpr int32_t kSeekedMarks = 2048;
// Larger tables are read record by record.
constexpr int64_t kSnapshotBytes = 256LL << 20;

int32_t MaxLines() { return std::clamp<int32_t>(MaxSelectShow, 1, kSelectLines); }

// The upper case of each OEM character, as UpcaseStr gives it.
const char *UpperOemTable() {
  static const auto table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = UpperOemChar(static_cast<char>(c));
    return t;
  }();
  return table.data();
}

// Room for a copy of rows, in large pages where the system has them.
uint8_t *MapRows(size_t bytes) {
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, bytes, MADV_HUGEPAGE);
  return static_cast<uint8_t *>(p);
}

void AppendUpper(std::string &out, std::string_view text) {
  const size_t at = out.size();
  out.append(text);
  const char *upper = UpperOemTable();
  for (size_t i = at; i < out.size(); ++i) out[i] = upper[static_cast<uint8_t>(out[i])];
}

}  // namespace

int32_t (*SelectTodayHook)() = RealToday;
void (*SelectWindowHook)(SelectionModel &, void *) = NoWindow;

SelectionModel::~SelectionModel() {
  if (open_) Close();
  DropSnapshot();
}

std::string SelectionModel::Caption() const {
  if (!request_.caption.empty()) return request_.caption;
  WorkArea *c = request_.calling;
  if (!c || !linked_) return "HSelect";
  auto ansi = [](std::string s) {
    TranslateStr(s, kOemToAnsi);
    return s;
  };
  return MsgText(360) + ansi(FieldAlias(c, request_.field)) + " in " + MsgText(264) + ansi(TableAlias(c)) + " " +
         MsgText(361) + ansi(TableAlias(linked_));
}

// error ids: 35010101, 35010201, 35010300, 35010400, 35010601
bool SelectionModel::Open(const SelectRequest &request, const std::string &searchText) {
  request_ = request;
  closedWidth_ = request.width;
  result_ = 0;
  choiceMade_ = false;
  strict_ = StrictSelect;
  int32_t err = 0;
  if (request.direct) {
    linked_ = request.direct;
    buffer_ = request.directBuffer;
    expr_ = request.directExpr;
    if (!buffer_ || !expr_) err = PushErr(35010601);
  } else {
    WorkArea *c = request.calling;
    if (!c || request.field < 1 || request.field > c->fieldCount || c->Field(request.field).linkedArea == 0) {
      err = PushErr(35010101);
    } else {
      const FieldDesc &fd = c->Field(request.field);
      linked_ = WorkAreaTable[fd.linkedArea];
      if (!linked_ || !linked_->HasTableFile()) {
        linked_ = nullptr;
        err = PushErr(35010201);
      } else {
        ownBuffer_.assign(static_cast<size_t>(linked_->recordLength), ' ');
        buffer_ = ownBuffer_.data();
        expr_ = fd.chooseExpr ? PrjExpression(fd.chooseExpr) : nullptr;
        if (!expr_) err = PushErr(35010601);
        if (!request.ignoreRestriction && fd.filterExpr) restriction_ = PrjExpression(fd.filterExpr);
      }
    }
  }
  if (err) {
    ShowError(request.owner, false, false);
    return false;
  }
  open_ = true;
  SetExprRecord(*expr_, linked_, buffer_);
  if (!CheckIndex()) {
    ShowError(request.owner, false, false);
    return false;
  }
  if (restriction_) SetExprRecord(*restriction_, linked_, buffer_);
  PlanLineText();
  TakeSnapshot();
  search_ = FirstUpper(searchText);
  recentOffered_ = request.offerRecent && request.calling && !request.calling->shortListOff;
  if (recentOffered_) {
    boxes_[0] = boxes_[1] = boxes_[2] = false;
    if (RecentFileExists()) {
      const FieldDesc &fd = request.calling->Field(request.field);
      boxes_[0] = fd.recentBoxes[0] != 0;
      boxes_[1] = boxes_[0] && fd.recentBoxes[1] != 0;
      boxes_[2] = !boxes_[1] && fd.recentBoxes[2] != 0;
    }
  }
  if (!Fill(false)) return false;
  if (nothingToShow_) {
    result_ = 0;
    Close();
    return false;
  }
  if (recentOffered_ && boxes_[0]) BuildRecentList(false);
  return true;
}

// The lists walk the selection index from many seek positions while the user types: it gets
// a page cache of at least kSelectPageKB.
int32_t SelectionModel::OpenSelectionIndex(const std::string &sfx, bool countCheck) {
  const int32_t keep = PageOpenKB;
  PageOpenKB = std::max(PageOpenKB, kSelectPageKB);
  const int32_t e = OpenIndexHook(linked_, index_, indexKey_, countCheck, false, sfx, false, false);
  PageOpenKB = keep;
  return e;
}

// The .SFX of a table of more than 8 records: opened, or built when missing, unreadable,
// marked for a rebuild or older than the table; older than 15 days it is used once and marked.
bool SelectionModel::CheckIndex() {
  if (linked_->recordCount <= 8) return true;
  std::string sfx = linked_->fileName;
  ForceExt(sfx, "SFX");
  bool rebuild = linked_->keyIndexState == 255;
  if (!rebuild) {
    const std::vector<ErrorEntry> before = PendingErrors();
    // Records another program added, removed or changed since the index was written are
    // listed from a new one: it holds the record count of its last close, and the table
    // file is not written after it by this program (see CloseTableFile).
    const bool outdated = TableWrittenAfter(linked_->tableFile, sfx);
    // Records read before the other program's change are no longer the table's: the build
    // reads them from the file again.
    if (outdated && DropRecordCache(linked_) != 0) return false;
    if (outdated || OpenSelectionIndex(sfx, true) != 0 || !index_) {
      RestoreErrors(before);
      index_ = nullptr;
      rebuild = true;
    } else if (SelectTodayHook() - index_->header.creationDate > 15) {
      linked_->keyIndexState = 255;
    }
  }
  if (!rebuild) return true;
  IndexHandle *built = nullptr;
  NExType *builtKey = nullptr;
  // The dialog comes once the index is built: keys typed while its counter is up are the dialog's.
  const CountBeforeWindow beforeDialog;
  if (int32_t e = BuildIndexHook(linked_, built, builtKey, request_.owner, 1, false, false, MaxKeyWide, sfx,
                                 expr_->text, false)) {
    PushErr(35010300, e, "CHOOSE");
    return false;
  }
  // The build leaves the file closed or open depending on the builder; reopen it ours.
  if (built) CloseAreaIndex(linked_, built, builtKey, true, false);
  linked_->keyIndexState = 1;
  linked_->structureChanged = 1;
  if (int32_t e = OpenSelectionIndex(sfx, false); e || !index_) {
    index_ = nullptr;
    PushErr(35010400, e, linked_->fileName);
    return false;
  }
  return true;
}

// Nothing writes to the linked table while the dialog lists it, except New (which drops the copy).
void SelectionModel::TakeSnapshot() {
  DropSnapshot();
  const int64_t bytes = static_cast<int64_t>(linked_->recordCount) * linked_->recordLength;
  if (linked_->recordCount <= 8 || bytes > kSnapshotBytes || linked_->tableFile < 0) return;
  const std::vector<ErrorEntry> before = PendingErrors();
  if (FlushRecordCache(linked_) != 0) {
    RestoreErrors(before);
    return;
  }
  snapshotCount_ = linked_->recordCount;
  snapshotBytes_ = static_cast<size_t>(bytes);
  snapshot_ = MapRows(snapshotBytes_);
  if (!snapshot_) {
    DropSnapshot();
    return;
  }
  if (!OrderCopy()) {
    order_.clear();
    slotOf_.clear();
    if (!TableFileRead(linked_->tableFile, linked_->headerLength, snapshot_, snapshotBytes_)) DropSnapshot();
    return;
  }
  // Read in pieces, each row put in its slot.
  const auto len = static_cast<size_t>(linked_->recordLength);
  const size_t perPiece = std::max<size_t>(1, (size_t{1} << 20) / len);
  std::vector<uint8_t> piece(perPiece * len);
  for (size_t first = 0; first < static_cast<size_t>(snapshotCount_); first += perPiece) {
    const size_t n = std::min(perPiece, static_cast<size_t>(snapshotCount_) - first);
    if (!TableFileRead(linked_->tableFile, linked_->headerLength + static_cast<int64_t>(first * len), piece.data(),
                       n * len)) {
      DropSnapshot();
      return;
    }
    const int32_t *slot = slotOf_.data() + first + 1;
    for (size_t i = 0; i < n; ++i)
      std::memcpy(snapshot_ + static_cast<size_t>(slot[i]) * len, piece.data() + i * len, len);
  }
}

// Rows met in index order are scattered over the table: a list of 256 lines would read 256
// rows far apart. The index is walked once, and the copy is laid out in its order.
bool SelectionModel::OrderCopy() {
  if (!index_) return false;
  const auto count = static_cast<size_t>(snapshotCount_);
  std::vector<int32_t> order;
  std::vector<int32_t> slotOf(count + 1, -1);
  order.reserve(count);
  // Records met, one bit each: small enough to stay in the cache, unlike the slots.
  std::vector<uint64_t> seen(count / 64 + 1, 0);
  const std::vector<ErrorEntry> before = PendingErrors();
  int32_t r = 0;
  int32_t e = IndexFirst(index_, r);
  while (e == 0 && r > 0) {
    const auto rec = static_cast<size_t>(r);
    if (r > snapshotCount_ || (seen[rec / 64] >> (rec % 64) & 1)) break;
    seen[rec / 64] |= uint64_t{1} << (rec % 64);
    slotOf[rec] = static_cast<int32_t>(order.size());
    order.push_back(r);
    e = IndexNext(index_, r);
  }
  if (e != 0 || r != 0) {
    RestoreErrors(before);
    return false;
  }
  listed_ = order.size();
  for (size_t rec = 1; rec <= count; ++rec)
    if (slotOf[rec] < 0) {
      slotOf[rec] = static_cast<int32_t>(order.size());
      order.push_back(static_cast<int32_t>(rec));
    }
  order_ = std::move(order);
  slotOf_ = std::move(slotOf);
  return true;
}

const uint8_t *SelectionModel::CopiedRow(int32_t record) const {
  if (record < 1 || record > snapshotCount_) return nullptr;
  // The walk's own slot first: the slot table is as scattered as the rows were.
  size_t slot = slot_;
  if (!walkOrdered_ || slot >= order_.size() || order_[slot] != record)
    slot = slotOf_.empty() ? static_cast<size_t>(record - 1) : static_cast<size_t>(slotOf_[static_cast<size_t>(record)]);
  return snapshot_ + slot * static_cast<size_t>(linked_->recordLength);
}

void SelectionModel::DropSnapshot() {
  order_.clear();
  order_.shrink_to_fit();
  slotOf_.clear();
  slotOf_.shrink_to_fit();
  listed_ = 0;
  walkOrdered_ = false;
  hits_.clear();
  folded_.clear();
  folded_.shrink_to_fit();
  foldedAt_.clear();
  foldedAt_.shrink_to_fit();
  marks_.clear();
  marks_.shrink_to_fit();
  if (snapshot_) munmap(snapshot_, snapshotBytes_);
  snapshot_ = nullptr;
  snapshotBytes_ = 0;
  snapshotCount_ = 0;
}

int32_t SelectionModel::ReadListRecord(int32_t record) {
  if (const uint8_t *row = CopiedRow(record)) {
    std::memcpy(buffer_, row, static_cast<size_t>(linked_->recordLength));
    return 0;
  }
  return ReadRecord(linked_, record, buffer_);
}

// The next record in index order (record order without index), 0 after the last. The index's
// own step is used, not the area's, so that a FIND pending on the linked area is not listed.
int32_t SelectionModel::NextListRecord(int32_t &record) {
  if (!index_) {
    record = record >= 1 && record < linked_->recordCount ? record + 1 : 0;
    return 0;
  }
  if (walkOrdered_) {
    record = slot_ + 1 < listed_ ? order_[++slot_] : 0;
    return 0;
  }
  if (aheadAt_ < ahead_.size()) {
    record = ahead_[aheadAt_++];
    PrefetchRow(aheadAt_ + kPrefetchDistance - 1);
    return 0;
  }
  if (aheadError_) return std::exchange(aheadError_, 0);
  // Batches grow, so that a short list reads little ahead.
  const size_t batch = std::clamp<size_t>(ahead_.size() * 2, 16, 256);
  ahead_.clear();
  aheadAt_ = 0;
  int32_t r = record;
  while (ahead_.size() < batch) {
    if (int32_t e = IndexNext(index_, r)) {
      aheadError_ = e;
      break;
    }
    if (r <= 0) break;
    ahead_.push_back(r);
  }
  if (ahead_.empty()) {
    record = 0;
    return std::exchange(aheadError_, 0);
  }
  for (size_t i = 0; i < kPrefetchDistance; ++i) PrefetchRow(i);
  record = ahead_[aheadAt_++];
  return 0;
}

void SelectionModel::PrefetchRow(size_t at) const {
  if (!prefetch_ || at >= ahead_.size()) return;
  const uint8_t *row = CopiedRow(ahead_[at]);
  if (!row) return;
  __builtin_prefetch(row);
  __builtin_prefetch(row + linked_->recordLength - 1);
}

// The containment search reads every record: it does so once per opening in the copy's order
// (read straight through), then finds the text in the gathered texts; in a copy in index
// order the holders come in that order (hits_). marked tells whether marks_ holds the result;
// without a copy, or when the texts would take too much room, the walk tests each record.
int32_t SelectionModel::MarkContained(bool &marked) {
  marked = false;
  if (!snapshot_ || contain_.find('\0') != std::string::npos) return 0;
  const auto count = static_cast<size_t>(snapshotCount_);
  if (foldedAt_.size() != count + 1) {
    folded_.clear();
    foldedAt_.clear();
    foldedAt_.reserve(count + 1);
    // Line texts mostly fit their record: room for that, so the texts are not moved as they grow.
    folded_.reserve(std::min(snapshotBytes_ + count, kFoldedBytes));
    std::string text;
    char flag = ' ';
    bool holds = true;
    const bool inPlace = !linePlan_.empty() && !(restriction_ && !request_.ignoreRestriction);
    const auto len = static_cast<size_t>(linked_->recordLength);
    for (size_t slot = 0; slot < count; ++slot) {
      foldedAt_.push_back(folded_.size());
      if (inPlace) {
        const uint8_t *row = snapshot_ + slot * len;
        if (ShowDeletedItems == 1 || row[0] == ' ') AppendUpper(folded_, PlannedText(row));
      } else {
        const int32_t r = order_.empty() ? static_cast<int32_t>(slot + 1) : order_[slot];
        if (int32_t e = LineText(r, text, flag, holds, !request_.ignoreRestriction)) {
          foldedAt_.clear();
          return e;
        }
        if (holds && !(ShowDeletedItems != 1 && flag != ' ')) AppendUpper(folded_, text);
      }
      folded_ += '\0';
      if (folded_.size() > kFoldedBytes) {
        folded_.clear();
        foldedAt_.clear();
        return 0;
      }
    }
    foldedAt_.push_back(folded_.size());
  }
  marks_.assign(count + 1, 0);
  markCount_ = 0;
  hits_.clear();
  const char *base = folded_.data();
  const size_t end = folded_.size();
  size_t at = 0;
  while (at < end) {
    const void *hit = memmem(base + at, end - at, contain_.data(), contain_.size());
    if (!hit) break;
    const size_t off = static_cast<size_t>(static_cast<const char *>(hit) - base);
    // foldedAt_[i] <= off < foldedAt_[i + 1]: slot i.
    const size_t i = static_cast<size_t>(std::upper_bound(foldedAt_.begin(), foldedAt_.end(), off) - foldedAt_.begin()) - 1;
    const int32_t r = order_.empty() ? static_cast<int32_t>(i + 1) : order_[i];
    marks_[static_cast<size_t>(r)] = 1;
    ++markCount_;
    if (i < listed_) hits_.push_back(r);
    at = foldedAt_[i + 1];
  }
  marked = true;
  return 0;
}

// The marked records in index order, found by seeking each one's key with its record number.
// False when a key does not lead to its record (an index older than the texts): the walk
// decides then.
bool SelectionModel::SeekMarked(std::vector<int32_t> &sorted) {
  sorted.clear();
  if (!index_) return false;
  std::vector<uint32_t> rankOf(index_->pages.size(), 0);
  for (size_t i = 0; i < index_->chain.size(); ++i)
    if (index_->chain[i] < rankOf.size()) rankOf[index_->chain[i]] = static_cast<uint32_t>(i);
  std::vector<std::pair<uint64_t, int32_t>> ranked;
  const std::vector<ErrorEntry> before = PendingErrors();
  std::string key;
  for (int32_t r = 1; r <= snapshotCount_; ++r) {
    if (!marks_[static_cast<size_t>(r)]) continue;
    int32_t found = r;
    char flag = ' ';
    bool holds = true;
    if (LineText(r, key, flag, holds, false) != 0) break;
    // The key as the index build makes it.
    TranslateStr(key, kOemToAnsi);
    TranslateStr(key, kAnsiToAscii);
    UpcaseStr(key);
    if (SeekIndexKey(index_, key, true, found) != 0 || found != r) break;
    int32_t cursor = 0;
    uint32_t page = 0;
    GetIndexPosition(index_, cursor, page);
    if (page >= rankOf.size()) break;
    ranked.emplace_back(static_cast<uint64_t>(rankOf[page]) << 32 | static_cast<uint32_t>(cursor), r);
  }
  if (static_cast<int32_t>(ranked.size()) != markCount_) {
    RestoreErrors(before);
    return false;
  }
  std::sort(ranked.begin(), ranked.end());
  for (const auto &[rank, r] : ranked) sorted.push_back(r);
  return true;
}

// Line expressions mostly name a field, or join fields and literals with "+": their text is
// read straight from the row, as the evaluator would make it, without running it for each line.
void SelectionModel::PlanLineText() {
  linePlan_.clear();
  if (!expr_ || !expr_->root || expr_->workArea != linked_ || FetchNameValueHook != FetchNameValue) return;
  std::vector<LinePiece> plan;
  auto add = [&](auto &self, const ExprNode &n) -> bool {
    if (n.type != kExString) return false;
    if (n.code == 0) {
      if (n.child[0]) return false;
      plan.push_back({0, n.value.stringValue});
      return true;
    }
    if (n.code == kOpPlus)
      return n.argCount == 2 && n.child[0] && n.child[1] && !n.child[2] && self(self, *n.child[0]) &&
             self(self, *n.child[1]);
    if (n.code <= kNameCodeBase || n.child[0]) return false;
    const int32_t code = n.code - kNameCodeBase;
    if (code < kFieldCodeBase || code >= 0x1FFFF) return false;
    const int f = code & 0xFF;
    if (f < 1 || f > linked_->fieldCount || static_cast<size_t>(f) > linked_->fields.size()) return false;
    const FieldDesc &fd = linked_->Field(f);
    if (fd.type == ftDate || FieldExprType(fd) != kExString) return false;
    plan.push_back({f, {}});
    return true;
  };
  if (add(add, *expr_->root)) linePlan_ = std::move(plan);
}

// The planned line text of a row; valid until the next call.
std::string_view SelectionModel::PlannedText(const uint8_t *row) {
  if (linePlan_.size() == 1 && linePlan_[0].field) return FieldTextInPlace(linked_->Field(linePlan_[0].field), row);
  planned_.clear();
  for (const LinePiece &p : linePlan_) {
    if (p.field) planned_ += FieldTextInPlace(linked_->Field(p.field), row);
    else planned_ += p.literal;
  }
  // Each "+" keeps the first kExStringMax characters: the same as one cut at the end.
  if (planned_.size() > kExStringMax) planned_.resize(kExStringMax);
  return planned_;
}

// flag: the row's deletion byte.
int32_t SelectionModel::LineText(int32_t record, std::string &text, char &flag, bool &holds, bool restrict) {
  const bool test = restrict && restriction_;
  const uint8_t *row = buffer_;
  // Rows of the copy are read where they are, unless an expression is to run on the buffer.
  const uint8_t *copied = test || linePlan_.empty() ? nullptr : CopiedRow(record);
  if (copied) {
    row = copied;
  } else if (int32_t e = ReadListRecord(record)) {
    return PushErr(35020200, e, std::to_string(record));
  }
  flag = static_cast<char>(row[0]);
  holds = true;
  if (test) {
    int32_t t = TestExprCondition(*restriction_);
    if (t == 1) holds = false;
    else if (t != 0) return PushErr(35020300, t);
  }
  if (!holds) return 0;
  if (!linePlan_.empty()) {
    text.assign(PlannedText(row));
    return 0;
  }
  if (int32_t e = EvaluateExprText(*expr_, text, 255)) return PushErr(35020500, e);
  return 0;
}

void SelectionModel::ClearLines() {
  for (std::string &l : lines_) spareLines_.push_back(std::move(l));
  lines_.clear();
  records_.clear();
}

std::string &SelectionModel::NewLine() {
  if (spareLines_.empty()) return lines_.emplace_back();
  lines_.push_back(std::move(spareLines_.back()));
  spareLines_.pop_back();
  lines_.back().clear();
  return lines_.back();
}

// error ids: 35020100, 35020200, 35020300, 35020400, 35020500, 35020700
bool SelectionModel::Fill(bool) {
  nothingToShow_ = false;
  ahead_.clear();
  aheadAt_ = 0;
  aheadError_ = 0;
  const std::string upper = UpperAnsi(search_);
  bool match = true, found = false;
  int32_t err = 0;
  int32_t start = 0;
  if (linked_->recordCount > 0) {
    if (!contain_.empty()) {
      match = false;
      if (index_) {
        if (int32_t e = IndexFirst(index_, start)) err = PushErr(35020700, e);
      } else {
        start = 1;
      }
    } else if (index_) {
      start = 0;
      // Beyond the last key: nothing from here on; only the seek's own error is dropped.
      const std::vector<ErrorEntry> before = PendingErrors();
      if (SeekIndexKey(index_, SeekKey(search_), false, start) != 0) start = 0;
      RestoreErrors(before);
    } else {
      start = 1;
    }
  }
  if (!err && start == 0 && contain_.empty()) {
    if (request_.newAllowed) {
      int answer = ShowMsgBox(MsgText(359), MsgText(358), kMbYesNoCancel, reinterpret_cast<intptr_t>(request_.owner));
      if (answer == kIdYes) {
        PressNew();
        return false;
      }
      if (answer != kIdCancel) return false;
      ClearLines();
    } else if (linked_->recordCount == 0) {
      nothingToShow_ = true;
      return true;
    } else {
      ClearLines();
    }
    return true;
  }
  // A copy in index order is stepped from the start record's slot; records others appended
  // meanwhile send the walk back to the index.
  walkOrdered_ = false;
  if (!err && start > 0 && start <= snapshotCount_ && !order_.empty() && linked_->recordCount == snapshotCount_) {
    slot_ = static_cast<size_t>(slotOf_[static_cast<size_t>(start)]);
    walkOrdered_ = slot_ < listed_;
  }
  bool marked = false;
  if (!err && start > 0 && !contain_.empty()) err = MarkContained(marked);
  // With the marks: in a copy in index order they are found in that order; else few of them
  // are put in index order by seeking their keys, or the walk steps over unmarked records.
  std::vector<int32_t> seeked;
  bool useSeeked = false;
  if (!err && marked && walkOrdered_) {
    seeked = hits_;
    useSeeked = true;
  } else if (!err && marked) {
    useSeeked = markCount_ <= kSeekedMarks && SeekMarked(seeked);
    if (!useSeeked && index_) {
      if (int32_t e = IndexFirst(index_, start)) err = PushErr(35020700, e);
    }
  }
  prefetch_ = !marked;
  bool first = true;
  int32_t r = start;
  size_t seekedAt = 0;
  // Kept across the walk so that their room is reused.
  std::string text, ansi, up;
  auto advance = [&](int32_t &rec) -> int32_t {
    if (useSeeked) {
      rec = seekedAt < seeked.size() ? seeked[seekedAt++] : 0;
      return 0;
    }
    do {
      if (int32_t e = NextListRecord(rec)) return e;
    } while (marked && rec > 0 && rec <= snapshotCount_ && !marks_[static_cast<size_t>(rec)]);
    return 0;
  };
  if (useSeeked) {
    advance(r);
  } else if (marked && r > 0 && r <= snapshotCount_ && !marks_[static_cast<size_t>(r)]) {
    if (int32_t e = advance(r)) err = PushErr(35020400, e);
  }
  while (!err && r > 0) {
    char flag = ' ';
    bool holds = true;
    if ((err = LineText(r, text, flag, holds, !request_.ignoreRestriction)) != 0) break;
    bool skip = (ShowDeletedItems != 1 && flag != ' ') || !holds;
    if (!skip) {
      if (!contain_.empty()) {
        up.assign(text);
        UpcaseStr(up);
        if (up.find(contain_) != std::string::npos) {
          match = found = true;
          if (first) {
            ClearLines();
            first = false;
          }
        } else {
          match = false;
        }
      }
      if (contain_.empty() || match) {
        ansi.assign(text);
        TranslateStr(ansi, kOemToAnsi);
      }
      if (contain_.empty() && first) {
        const size_t n = search_.size();
        if (havePrevious_ && search_.size() >= previousSearch_.size() &&
            previousFirst_.compare(0, n, ansi, 0, n) == 0 && !search_.empty()) {
          previousFirst_ = ansi;
          previousSearch_ = search_;
          return true;
        }
        ClearLines();
        first = false;
        previousFirst_ = ansi;
        previousSearch_ = search_;
        havePrevious_ = true;
      }
      if (strict_ && contain_.empty()) match = UpperAnsi(ansi).compare(0, upper.size(), upper) == 0;
      if (match) {
        std::string &line = NewLine();
        if (ShowDeleteSign == 1) line += flag;
        line += ansi;
        records_.push_back(r);
      }
    }
    if (static_cast<int32_t>(lines_.size()) >= MaxLines() && !first) break;
    if (int32_t e = advance(r)) {
      err = PushErr(35020400, e);
      break;
    }
  }
  if (!contain_.empty()) {
    if (!found) {
      contain_.clear();
    } else {
      search_.clear();
      havePrevious_ = false;
    }
  }
  if (err) {
    ShowError(request_.owner, false, false);
    return false;
  }
  return true;
}

bool SelectionModel::TypeText(const std::string &text) {
  search_ = FirstUpper(text);
  result_ = 0;
  contain_.clear();
  bool goOn = Fill(true);
  if (goOn && boxes_[0] && boxes_[2]) BuildRecentList(true);
  return goOn;
}

bool SelectionModel::ContainText(const std::string &text, bool leaving) {
  if (text.empty()) return true;
  std::string oem = text;
  TranslateStr(oem, kAnsiToOem);
  UpcaseStr(oem);
  if (oem == contain_ || (!leaving && text.size() <= 4)) return true;
  contain_ = oem;
  result_ = 0;
  return Fill(true);
}

void SelectionModel::PickLine(int line) {
  if (line >= 0 && line < static_cast<int>(records_.size())) result_ = records_[static_cast<size_t>(line)];
}

void SelectionModel::PickRecentLine(int line) {
  if (line >= 0 && line < static_cast<int>(recentRecords_.size())) result_ = recentRecords_[static_cast<size_t>(line)];
}

void SelectionModel::Confirm(const std::vector<int> &selectedLines) {
  if (request_.multiSelect) {
    std::vector<int> sorted = selectedLines;
    std::sort(sorted.begin(), sorted.end());
    multi_.clear();
    for (int l : sorted)
      if (l >= 0 && l < static_cast<int>(records_.size()) && static_cast<int>(multi_.size()) < kSelectLines - 1)
        multi_.push_back(records_[static_cast<size_t>(l)]);
    multi_.push_back(0);
    if (!multi_.empty() && multi_[0] != 0) result_ = multi_[0];
  }
  choiceMade_ = true;
}

bool SelectionModel::PressNew() {
  if (!request_.newAllowed) return false;
  result_ = 0;
  DropSnapshot();
  std::memset(buffer_, ' ', static_cast<size_t>(linked_->recordLength));
  const uint8_t state = linked_->keyIndexState;
  int32_t saved = 0, number = 0;
  if (AppendRecordWithForm(linked_, buffer_, index_, true, nullptr, 0, 0, 0, saved, number, true, "",
                           request_.owner, index_ ? expr_ : nullptr)) {
    ShowError(request_.owner, false, false);
    return false;
  }
  // A record window left without a save says so on the stack: no word to show later, where the
  // next window's save would show it as if that save had failed.
  ShowErrorsAfterRecordWindow(request_.owner);
  if (saved == 1 && number > 0) result_ = number;
  linked_->keyIndexState = state;
  choiceMade_ = true;
  return true;
}

std::string SelectionModel::RecentFileName() const {
  WorkArea *c = request_.calling;
  if (!c || request_.field < 1 || request_.field > c->fieldCount) return {};
  std::string name = c->diskName.empty() ? c->fileName : c->diskName;
  StripExt(name);
  std::string field = TrimmedCopy(c->Field(request_.field).name);
  UpcaseStr(field);
  return name + "@" + field + ".FRC";
}

bool SelectionModel::RecentFileExists() const {
  std::error_code ec;
  const std::string n = RecentFileName();
  return !n.empty() && std::filesystem::is_regular_file(n, ec);
}

void SelectionModel::SetRecentBoxes(bool show, bool byFrequency, bool fromSearchText) {
  boxes_[0] = show;
  boxes_[1] = show && byFrequency;
  boxes_[2] = show && fromSearchText;
}

namespace {
struct RecentEntry {
  std::string text;
  int32_t record;
  int32_t weight;
};
}  // namespace

bool SelectionModel::BuildRecentList(bool rebuild) {
  if (!recentOffered_) return false;
  const int shown = boxes_[0] ? 1 : 0;
  if (shown == lastShown_ && !rebuild) return true;
  lastShown_ = shown;
  recentLines_.clear();
  recentRecords_.clear();
  if (!boxes_[0]) {
    boxes_[1] = boxes_[2] = false;
    return true;
  }
  std::string bound;
  if (boxes_[2]) bound = SeekKey(search_);
  const int32_t minCheck = std::min<int32_t>(FrecMinCheck, 512);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(RecentFileName(), std::ios::binary);
    if (!in) {
      boxes_[0] = boxes_[1] = boxes_[2] = false;
      lastShown_ = -1;
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<RecentEntry> list;
  int32_t err = 0;
  for (const auto &[record, count] : CountRecentChoices(bytes, minCheck, linked_->recordCount)) {
    if (count < 2) continue;
    std::string text;
    char flag = ' ';
    bool holds = true;
    if ((err = LineText(record, text, flag, holds, true)) != 0) break;
    if (!holds) continue;
    TranslateStr(text, kOemToAnsi);
    if (!bound.empty() && SeekKey(UpperAnsi(text)) < bound) continue;
    if (ShowDeleteSign == 1) text = std::string(1, flag) + text;
    list.push_back({text, record, 1000 - count});
  }
  if (err) {
    boxes_[0] = boxes_[1] = boxes_[2] = false;
    lastShown_ = -1;
    ShowError(request_.owner, false, false);
    return false;
  }
  // Equal counts keep the order of first appearance.
  std::stable_sort(list.begin(), list.end(), [](const RecentEntry &a, const RecentEntry &b) { return a.weight < b.weight; });
  const size_t keep = std::min(list.size(), static_cast<size_t>(std::max<int32_t>(FrecShow, 0)));
  list.resize(keep);
  if (!boxes_[1])
    std::stable_sort(list.begin(), list.end(), [](const RecentEntry &a, const RecentEntry &b) { return a.text < b.text; });
  for (const RecentEntry &e : list) {
    recentLines_.push_back(e.text);
    recentRecords_.push_back(e.record);
  }
  return true;
}

void SelectionModel::Close() {
  if (!open_) return;
  open_ = false;
  if (index_) CloseAreaIndex(linked_, index_, indexKey_, true, false);
  index_ = nullptr;
  DropSnapshot();
  if (!choiceMade_) result_ = 0;
  if (recentOffered_) {
    FieldDesc &fd = request_.calling->Field(request_.field);
    for (int i = 0; i < 3; ++i) fd.recentBoxes[static_cast<size_t>(i)] = boxes_[i] ? 1 : 0;
    const std::string name = RecentFileName();
    if (deleteRecent_) {
      OsSysUnlink(name.c_str());
    } else if (result_ != 0) {
      AppendRecentChoice(name, result_);
    }
  }
  StrictSelect = strict_;
}

std::vector<std::pair<int32_t, int32_t>> CountRecentChoices(const std::vector<uint8_t> &bytes, int32_t minCheck,
                                                            int32_t recordCount) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  minCheck = std::clamp<int32_t>(minCheck, 0, 512);
  const size_t whole = bytes.size() / 4;
  const size_t from = whole > static_cast<size_t>(minCheck) ? whole - static_cast<size_t>(minCheck) : 0;
  for (size_t i = from; i < whole; ++i) {
    const uint8_t *p = bytes.data() + i * 4;
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    if (n == 0) break;
    if (n < 0 || n > recordCount) continue;
    auto it = std::find_if(pairs.begin(), pairs.end(), [n](const auto &pr) { return pr.first == n; });
    if (it == pairs.end()) pairs.emplace_back(n, 1);
    else ++it->second;
  }
  return pairs;
}

bool AppendRecentChoice(const std::string &fileName, int32_t record) {
  const uint32_t v = static_cast<uint32_t>(record);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                         static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24 & 0xFF)};
  // Opened for appending: an existing file is only extended, never re-created.
  const int fd = OsSysOpen(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = OsSysWrite(fd, bytes, 4) == 4;
  return ::close(fd) == 0 && ok;
}

int32_t RunSelection(SelectionModel &model, const SelectRequest &rq, const std::string &startText, void *owner) {
  if (model.Open(rq, startText)) SelectWindowHook(model, owner);
  model.Close();
  return model.Result();
}

int32_t RunSelection(const SelectRequest &rq, const std::string &startText, void *owner) {
  SelectionModel model;
  return RunSelection(model, rq, startText, owner);
}

namespace {

// The "?" of a condition (centred on its window) and a key typed in the browse window (at its
// right edge): no New, no recent list.
int32_t LinkSelect(WorkArea *area, int field, const std::string &startText, void *owner, int placement) {
  SelectRequest rq;
  rq.calling = area;
  rq.field = field;
  rq.owner = owner;
  rq.placement = placement;
  SelectionModel model;
  return RunSelection(model, rq, startText, owner);
}
int32_t EngineSelect(WorkArea *area, int field, const std::string &startText, void *owner) {
  return LinkSelect(area, field, startText, owner, 5);
}
int32_t BrowseSelect(WorkArea *area, int field, const std::string &startText, WindowHandle owner) {
  return LinkSelect(area, field, startText, owner, 1);
}

// RSUB follows a field's link; RSEL and MSELECT list the program's table by its KEY
// expression. No recent list.
int32_t ProgramSelect(ProgramSelection &s) {
  SelectRequest rq;
  if (s.field > 0) {
    rq.calling = s.area;
    rq.field = s.field;
  } else {
    rq.direct = s.area;
    rq.directBuffer = s.buffer;
    rq.directExpr = s.lineExpr;
  }
  rq.newAllowed = s.newAllowed;
  rq.multiSelect = s.multi;
  rq.placement = 5;
  rq.owner = s.owner;
  rq.caption = s.caption;
  rq.height = s.height;
  rq.width = s.width;
  SelectionModel model;
  const int32_t chosen = RunSelection(model, rq, s.searchText, s.owner);
  s.width = model.ClosedWidth();
  s.chosen = model.MultiResult();
  return chosen;
}
}  // namespace

int32_t SelectLinkedRecord(WorkArea *area, int field, const std::string &startText, bool queryMode, void *owner) {
  SelectRequest rq;
  rq.calling = area;
  rq.field = field;
  rq.newAllowed = !queryMode;
  rq.ignoreRestriction = queryMode;
  rq.offerRecent = true;
  rq.owner = owner;
  SelectionModel model;
  return RunSelection(model, rq, startText, owner);
}

int32_t SelectForConnectionPanel(WorkArea *area, int field, const std::string &startText, bool newAllowed,
                                 void *owner) {
  SelectRequest rq;
  rq.calling = area;
  rq.field = field;
  rq.newAllowed = newAllowed;
  rq.placement = 2;
  rq.owner = owner;
  SelectionModel model;
  return RunSelection(model, rq, startText, owner);
}

void InstallSelectHooks() {
  SelectReferenceHook = SelectLinkedRecord;
  SelectLinkedRecordHook = EngineSelect;
  BrowseSelectHook = BrowseSelect;
  ProgramSelectHook = ProgramSelect;
}
