#include "taxonomy/HPTreeview2.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/HDCmd.h"
#include "engine/HDIO.h"
#include "engine/HDSym.h"
#include "engine/HDUSE.h"
#include "engine/NPScan.h"
#include "forms/HDForm6.h"
#include "platform/os/osmem.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

WorkArea *AreaAt(int n) { return n >= 1 && n <= kWorkAreaSlots ? WorkAreaTable[static_cast<size_t>(n)] : nullptr; }

std::string WithFixExtension(const std::string &name) {
  const size_t dot = name.find_last_of('.');
  const size_t sep = name.find_last_of("\\/");
  const std::string stem = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? name.substr(0, dot) : name;
  return stem + ".FIX";
}

bool FileTime(const std::string &name, std::filesystem::file_time_type &t) {
  std::string native;
  if (OsResolveExisting(name, native) != 0) return false;
  std::error_code ec;
  t = std::filesystem::last_write_time(native, ec);
  return !ec;
}

}  // namespace

// ---- sort orders

std::vector<SortChoice> SortChoices(const WorkArea *area, const SortList &sorts) {
  std::vector<SortChoice> out;
  if (!area) return out;
  const std::string name = BareTableName(area->fileName);
  for (size_t i = 0; i < sorts.entries.size() && i < kSortEntries; ++i) {
    const SortEntry &e = sorts.entries[i];
    if (!e.unopened && UpperCopy(TrimmedCopy(e.table)) == name) out.push_back({e.caption, static_cast<int>(i) + 1});
  }
  return out;
}

bool IndexOlderThanTable(const std::string &indexFile, const WorkArea *area) {
  if (!area) return false;
  std::filesystem::file_time_type index, table;
  if (!FileTime(indexFile, index)) return false;
  if (!FileTime(area->diskName.empty() ? area->fileName : area->diskName, table)) return false;
  return index < table;
}

int32_t ApplySortEntry(WorkArea *area, const SortEntry &entry, void *owner) {
  if (!BuildIndexHook) return PushErr(25020301);
  const std::string file = WithFixExtension(entry.index);
  // An index older than its table may miss records added since: it goes, and is built again.
  if (IndexOlderThanTable(file, area)) EraseFileQuiet(file);
  return BuildIndexHook(area, area->secondIndex, area->secondKey, owner, 5, false, true, entry.keyWidth, file,
                        entry.key, true);
}

int32_t RemoveSortOrder(WorkArea *area) {
  if (!area || !area->secondIndex) return 0;
  return CloseAreaIndex(area, area->secondIndex, area->secondKey, true, false);
}

// ---- tree view

bool TreeSetupFromSection(const TreeSection &s, TreeSetup &setup) {
  setup = TreeSetup{};
  const auto areaOf = [](const std::string &name) {
    const std::string t = TrimmedCopy(name);
    return t.empty() ? 0 : WorkAreaOfTableName(t);
  };
  setup.mainArea = areaOf(s.mainTable);
  setup.recordArea = areaOf(s.recordTable);
  setup.indexFile = WithFixExtension(TrimmedCopy(s.index));
  setup.indexKey = s.indexKey;
  for (size_t j = 0; j < 4; ++j) {
    setup.group[j] = TrimmedCopy(s.levelExprs[j]);
    setup.recordExpr[j] = TrimmedCopy(s.recordExprs[j]);
    setup.levelArea[j] = areaOf(s.levelTables[j]);
  }
  return setup.mainArea > 0 && setup.recordArea > 0;
}

namespace {

// The group value in place: blanks trimmed, code page 437 to Windows-1252; emptied when
// it does not begin with "A".."Z", "1", "2" or "?".
void TakeGroupValue(std::string &v) {
  const size_t first = v.find_first_not_of(' ');
  if (first == std::string::npos) {
    v.clear();
    return;
  }
  v.erase(v.find_last_not_of(' ') + 1);
  v.erase(0, first);
  TranslateStr(v, kOemToAnsi);
  const char c = v[0];
  if (!((c >= 'A' && c <= 'Z') || c == '1' || c == '2' || c == '?')) v.clear();
}

}  // namespace

std::string TreeGroupValue(const std::string &raw) {
  std::string v = raw;
  TakeGroupValue(v);
  return v;
}

namespace {

struct Level {
  NExType group, record;
  bool groupReady = false, recordReady = false;
  bool active = false;
  std::string current, last = "###";
  int32_t recordNumber = 0;
  int32_t lastNode = 0;
};

class TreeBuild {
 public:
  TreeBuild(const TreeSetup &s, void *owner) : s_(s), owner_(owner) {}
  ~TreeBuild() {
    for (Level &l : levels_) {
      if (l.groupReady) DoneExpr(l.group);
      if (l.recordReady) DoneExpr(l.record);
    }
    // The tree's own index: the area's indexes were never touched.
    if (index_) CloseAreaIndex(area_, index_, key_, true, false);
    else if (key_) FreeCompiledExpr(key_);
  }

  TreeBuildResult Run(int mode, std::vector<TreeNode> &nodes, TreeProgress *progress) {
    TreeBuildResult res;
    area_ = AreaAt(s_.recordArea);
    WorkArea *mainArea = AreaAt(s_.mainArea);
    if (!area_ || !mainArea) return res;
    buffer_.assign(static_cast<size_t>(std::max(area_->recordLength, 1)), 0);
    if (!BuildIndexHook) return PushErr(54011000), res;
    // A rebuild, or an index older than its table, is built anew rather than reused.
    if (mode == 0 || IndexOlderThanTable(s_.indexFile, area_)) EraseFileQuiet(s_.indexFile);
    if (int32_t e = BuildIndexHook(area_, index_, key_, owner_, mode, false, true, 0, s_.indexFile, s_.indexKey, true);
        e != 0 || !index_) {
      PushErr(54011000, e);
      return res;
    }
    if (s_.group[0].empty()) return PushErr(54011101), res;
    for (int j = 0; j < kTreeLevels; ++j)
      if (!Prepare(j)) return res;

    // Records come in key order, scattered over the file: a record window would be read
    // again for almost every record. The window's changes go to the file first; then a
    // table of moderate size is read once, a larger one record by record.
    if (int32_t e = DropRecordCache(area_); e != 0) return PushErr(54011300, e), res;
    LoadWholeTable();
    FindGroupFields();
    int32_t r = 0;
    if (int32_t e = FirstRecNo(area_, index_, r); e != 0) return PushErr(54011200, e), res;
    nodes.clear();
    nodes.push_back(TreeNode{-1, TableAlias(mainArea), 0, 0});
    if (progress) progress->Start(area_->recordCount);
    int32_t position = 0;
    // The record numbers of a stretch are taken from the index first, so that each record
    // is asked for from memory a few records before it is read. A failure of the index
    // step is reported where the walk reaches it.
    std::vector<int32_t> stretch;
    stretch.reserve(kStretch);
    const size_t len = static_cast<size_t>(area_->recordLength);
    while (r > 0 && r <= area_->recordCount) {
      stretch.clear();
      int32_t stepError = 0;
      while (stretch.size() < kStretch && r > 0 && r <= area_->recordCount && stepError == 0) {
        stretch.push_back(r);
        stepError = NextRecNo(area_, index_, r);
      }
      for (size_t k = 0; k < stretch.size(); ++k) {
        if (whole_ && k + kAhead < stretch.size())
          __builtin_prefetch(whole_->data() + static_cast<size_t>(stretch[k + kAhead] - 1) * len);
        const int32_t rec = stretch[k];
        if (int32_t e = Read(rec); e != 0)
          return PushErr(position == 0 ? 54011300 : 54011700, e, IntStr(rec)), res;
        if (!SameGroupsAsBefore()) {
          if (!AddRecord(nodes, res)) return res;
          if (res.truncated) break;
        }
        if (stepError != 0 && k + 1 == stretch.size()) return PushErr(54011600, stepError, IntStr(rec)), res;
        if (progress && !progress->Step(++position)) {
          res.cancelled = true;
          return res;
        }
      }
      if (res.truncated) break;
    }
    res.built = true;
    return res;
  }

 private:
  static constexpr int64_t kWholeTableMax = 256LL << 20;
  static constexpr size_t kStretch = 4096, kAhead = 8;

  // When every level groups by a plain field of the record table, a record whose group
  // fields hold the bytes of the record before it adds no node (the levels' last values are
  // its values): it is passed over without evaluating anything.
  void FindGroupFields() {
    groupSpans_.clear();
    previousGroups_.clear();
    if (FetchNameValueHook != &FetchNameValue) return;
    const int slot = AreaSlotNumber(area_);
    for (const Level &l : levels_) {
      if (!l.active) continue;
      const ExprNode *n = l.group.root.get();
      const int32_t code = n ? n->code - kNameCodeBase : 0;
      const int f = code & 0xFF;
      if (!n || n->child[0] || code < kFieldCodeBase || ((code - kFieldCodeBase) >> 8) != slot || f < 1 ||
          f > area_->fieldCount || static_cast<size_t>(f) > area_->fields.size()) {
        groupSpans_.clear();
        return;
      }
      const FieldDesc &fd = area_->Field(f);
      groupSpans_.emplace_back(static_cast<size_t>(fd.offset - 1), static_cast<size_t>(fd.length));
    }
  }
  // True when the record in the buffer is to be passed over; otherwise its group bytes are
  // kept for the next record.
  bool SameGroupsAsBefore() {
    if (groupSpans_.empty()) return false;
    const bool known = !previousGroups_.empty();
    size_t at = 0;
    bool same = known;
    for (const auto &[offset, length] : groupSpans_) {
      if (same && std::memcmp(previousGroups_.data() + at, buffer_.data() + offset, length) != 0) same = false;
      at += length;
    }
    if (same) return true;
    previousGroups_.clear();
    for (const auto &[offset, length] : groupSpans_)
      previousGroups_.append(reinterpret_cast<const char *>(buffer_.data()) + offset, length);
    return false;
  }

  // In huge pages where the system has them: records are taken in key order, all over the
  // block, and small pages would cost an address-translation miss for nearly every record.
  void LoadWholeTable() {
    whole_.reset();
    const int64_t bytes = static_cast<int64_t>(area_->recordCount) * area_->recordLength;
    if (bytes <= 0 || bytes > kWholeTableMax) return;
    auto block = std::make_unique<OsLargeArray<uint8_t>>(static_cast<size_t>(bytes));
    if (!block->Ok() || !TableFileRead(area_->tableFile, area_->headerLength, block->data(), static_cast<size_t>(bytes)))
      return;
    whole_ = std::move(block);
  }
  int32_t Read(int32_t r) {
    if (!whole_) return ReadRecord(area_, r, buffer_.data());
    const size_t len = static_cast<size_t>(area_->recordLength);
    std::memcpy(buffer_.data(), whole_->data() + static_cast<size_t>(r - 1) * len, len);
    return 0;
  }

  bool Prepare(int j) {
    Level &l = levels_[static_cast<size_t>(j)];
    if (s_.group[static_cast<size_t>(j)].empty()) return true;
    InitExpr(l.group, area_, buffer_.data(), 0, owner_);
    l.groupReady = true;
    if (int32_t e = CompileExpr(l.group, s_.group[static_cast<size_t>(j)]); e != 0) {
      PushErr(54010300, e, s_.group[static_cast<size_t>(j)]);
      return false;
    }
    InitExpr(l.record, area_, buffer_.data(), 0, owner_);
    l.recordReady = true;
    const std::string &rt = s_.recordExpr[static_cast<size_t>(j)];
    if (int32_t e = CompileExpr(l.record, rt.empty() ? "0" : rt); e != 0) {
      PushErr(54010600, e, rt);
      return false;
    }
    l.active = true;
    return true;
  }

  bool AddRecord(std::vector<TreeNode> &nodes, TreeBuildResult &res) {
    // Every level's value first: a record with one unusable value adds no node at all.
    std::array<std::string, kTreeLevels> &values = values_;
    for (int j = 0; j < kTreeLevels; ++j) {
      Level &l = levels_[static_cast<size_t>(j)];
      if (!l.active) continue;
      std::string &v = values[static_cast<size_t>(j)];
      if (int32_t e = EvaluateExprText(l.group, v, 255); e != 0) return PushErr(54011400, e), false;
      TakeGroupValue(v);
      if (v.empty()) return true;
    }
    for (int j = 0; j < kTreeLevels; ++j) {
      Level &l = levels_[static_cast<size_t>(j)];
      if (!l.active) continue;
      if (values[static_cast<size_t>(j)] == l.last) {
        l.current.clear();
        continue;
      }
      l.current = values[static_cast<size_t>(j)];
      ExprValue v;
      if (int32_t e = EvaluateExpr(l.record, v); e != 0) return PushErr(54011500, e), false;
      l.recordNumber = v.kind == kExInteger ? v.integerValue
                       : v.kind == kExReal  ? static_cast<int32_t>(v.realValue)
                                            : 0;
      if (v.kind == kExString && ParseInt(TrimmedCopy(v.stringValue), l.recordNumber) != 0) l.recordNumber = 0;
      for (int k = j + 1; k < kTreeLevels; ++k) levels_[static_cast<size_t>(k)].last = "###";
    }
    for (int j = 0; j < kTreeLevels; ++j) {
      Level &l = levels_[static_cast<size_t>(j)];
      if (!l.active || l.current.empty()) continue;
      if (static_cast<int32_t>(nodes.size()) > kTreeNodeMax) {
        // The node table ends here: the tree shows what it holds and says so.
        PushErr(54011901, 0, IntStr(kTreeNodeMax));
        res.truncated = true;
        return true;
      }
      const int32_t parent = j == 0 ? 0 : levels_[static_cast<size_t>(j - 1)].lastNode;
      nodes.push_back(TreeNode{parent, l.current, s_.levelArea[static_cast<size_t>(j)], l.recordNumber});
      l.lastNode = static_cast<int32_t>(nodes.size()) - 1;
      l.last = l.current;
    }
    return true;
  }

  const TreeSetup &s_;
  void *owner_;
  WorkArea *area_ = nullptr;
  IndexHandle *index_ = nullptr;
  NExType *key_ = nullptr;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<OsLargeArray<uint8_t>> whole_;  // the table's records when read at once
  std::array<std::string, kTreeLevels> values_;  // kept from record to record: no allocation each
  std::array<Level, kTreeLevels> levels_;
  std::vector<std::pair<size_t, size_t>> groupSpans_;  // offset and length of each level's field
  std::string previousGroups_;                          // their bytes in the record before
};

}  // namespace

TreeBuildResult BuildTreeNodes(const TreeSetup &setup, int buildMode, void *owner,
                               std::vector<TreeNode> &nodes, TreeProgress *progress) {
  TreeBuild build(setup, owner);
  return build.Run(buildMode, nodes, progress);
}

std::string TreeDumpText(const std::vector<TreeNode> &nodes) {
  std::vector<int> depth(nodes.size(), 0);
  std::string out;
  for (size_t i = 1; i < nodes.size(); ++i) {
    const int32_t p = nodes[i].parent;
    depth[i] = p > 0 ? depth[static_cast<size_t>(p)] + 1 : 0;
    out += std::string(static_cast<size_t>(depth[i]) * 2, ' ') + nodes[i].text + "\n";
  }
  return out;
}

bool EditTreeNode(const TreeNode &node, void *owner, const std::string &caption, int left, int top) {
  WorkArea *area = AreaAt(node.area);
  if (!area || node.record <= 0) return false;
  if (node.record > area->recordCount) {
    PushErr(54011301, 0, IntStr(node.record));
    return true;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(area->recordLength, 1)));
  int32_t result = 0;
  if (ReadRecord(area, node.record, buffer.data()) != 0) return true;
  if (EditRecordWithForm(area, buffer.data(), owner, caption, result, node.record, true, false, false, false, false,
                         top, left, 0, nullptr) == 0 &&
      result == 1)
    WriteRecord(area, node.record, buffer.data());
  return true;
}
