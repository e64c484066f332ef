// Sort orders and the tree view of the main screen, the part without a window: the sort
// choices of a table and the second index they build, and the tree of a base table grouped
// in up to four levels as a TREEVIEW.DEF section defines it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "taxonomy/HPMain4.h"

struct WorkArea;
struct IndexHandle;
struct NExType;

// ---- sort orders
struct SortChoice {
  std::string caption;
  int entry = 0;  // 1-based entry of SORTED.DEF
};
// The entries of SORTED.DEF for the area's table, in file order.
std::vector<SortChoice> SortChoices(const WorkArea *area, const SortList &sorts);
// Builds the area's second index from the entry. An index file older than its table is
// built again rather than offered for reuse. 0 or the builder's error id.
int32_t ApplySortEntry(WorkArea *area, const SortEntry &entry, void *owner);
// Closes the second index, keeping its file.
int32_t RemoveSortOrder(WorkArea *area);
// True when the index file exists and is older than the table file.
bool IndexOlderThanTable(const std::string &indexFile, const WorkArea *area);

// ---- tree view
constexpr int kTreeLevels = 5;           // level slots; a definition fills 1..4
constexpr int32_t kTreeNodeMax = 65536;  // nodes the node table holds

struct TreeNode {
  int32_t parent = -1;  // index of the parent node; -1 for the root
  std::string text;     // Windows-1252
  int area = 0;         // work area of the level table, 0: the node opens nothing
  int32_t record = 0;
};

struct TreeSetup {
  int mainArea = 0, recordArea = 0;
  std::string indexFile;  // with extension FIX
  std::string indexKey;
  std::array<std::string, kTreeLevels> group{}, recordExpr{};
  std::array<int, kTreeLevels> levelArea{};
};
// The section's tables as work areas; false when the main or the record table is not open.
bool TreeSetupFromSection(const TreeSection &section, TreeSetup &setup);

// Progress of a build: total once, then each record; step answers false to cancel.
struct TreeProgress {
  virtual ~TreeProgress() = default;
  virtual void Start(int32_t total) = 0;
  virtual bool Step(int32_t position) = 0;
};

struct TreeBuildResult {
  bool built = false;      // false after an error or a cancel
  bool cancelled = false;
  bool truncated = false;  // stopped at the node table's end (notice 54011901 pushed)
};
// Builds the nodes: nodes[0] is the root named by the main table's alias. buildMode 5 for
// the first build (an index of the same key may be reused), 0 for a rebuild. The build
// uses an index handle of its own and closes it at the end; the area's indexes stay.
TreeBuildResult BuildTreeNodes(const TreeSetup &setup, int buildMode, void *owner,
                               std::vector<TreeNode> &nodes, TreeProgress *progress);
// A group value as the tree takes it: trimmed, code page 437 to Windows-1252; '' when the
// record adds no node (empty, or not beginning with "A".."Z", "1", "2" or "?").
std::string TreeGroupValue(const std::string &raw);
// One line per node below the root, indented by two blanks per level.
std::string TreeDumpText(const std::vector<TreeNode> &nodes);
// Reads the node's record and edits it in the data-entry form; written back when saved.
// False when the node opens nothing.
bool EditTreeNode(const TreeNode &node, void *owner, const std::string &caption, int left, int top);
