// The record selection of a linked table: the model behind the selection dialog. It checks
// the request, keeps the selection index (.SFX) fresh, fills the main list from the search
// text (type-ahead), a containment text or in strict mode, starts new records, and keeps the
// recent-selection file (<table>@<FIELD>.FRC) with its list of frequent choices. The window
// only shows the lines and forwards the user's actions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/HDDEF.h"

struct IndexHandle;
struct NExType;

// Lines of each list; MaxSelectShow is held to this.
constexpr int kSelectLines = 1024;

// Today's day number; tests set a clock of their own.
extern int32_t (*SelectTodayHook)();

// What a caller asks for (the arguments of the selection).
struct SelectRequest {
  WorkArea *calling = nullptr;     // calling area whose field link is followed, or none
  WorkArea *direct = nullptr;      // an area listed directly, or none
  uint8_t *directBuffer = nullptr;
  NExType *directExpr = nullptr;   // line text of the direct area
  int field = 0;                   // field of the calling area, 1..245
  bool newAllowed = false;
  bool offerRecent = false;
  bool ignoreRestriction = false;
  bool multiSelect = false;
  int placement = 1;               // 1..6, see the window library
  void *owner = nullptr;
  std::string caption;             // empty: built from the field and the tables
  int height = 0;                  // pixels, 0 = automatic
  int width = 0;
};

class SelectionModel {
 public:
  SelectionModel() = default;
  ~SelectionModel();
  SelectionModel(const SelectionModel &) = delete;
  SelectionModel &operator=(const SelectionModel &) = delete;

  // Opening checks, the selection index and the first fill. False when there is nothing to
  // show (errors shown, empty table, a choice already made by New): result is final then.
  bool Open(const SelectRequest &request, const std::string &searchText);

  // The typed search text changed (first character upper-cased, Windows rules). False when
  // the dialog must close.
  bool TypeText(const std::string &text);
  // The containment box: acted on above 4 characters, or for any non-empty text when
  // leaving is set (box left or Enter). False when the dialog must close.
  bool ContainText(const std::string &text, bool leaving);
  // A line of the main list (0-based) or of the recent list chosen: result.
  void PickLine(int line);
  void PickRecentLine(int line);
  // OK with the selected lines of the main list (multi-select): record numbers in list order,
  // ended by a 0, at most kSelectLines - 1 numbers.
  void Confirm(const std::vector<int> &selectedLines = {});
  // New: true when the dialog closes (a record was saved, or not).
  bool PressNew();
  void Cancel() { result_ = 0; choiceMade_ = false; }
  // Every way of closing: the .FRC update, StrictSelect, the index closed (file kept).
  void Close();

  // Recent list boxes: shown, checked (show, frequency order, from the search text).
  void SetRecentBoxes(bool show, bool byFrequency, bool fromSearchText);
  bool BuildRecentList(bool rebuild);
  void DeleteRecentFile() { deleteRecent_ = true; }
  bool RecentOffered() const { return recentOffered_; }
  bool RecentFileExists() const;

  const std::vector<std::string> &Lines() const { return lines_; }
  const std::vector<int32_t> &Records() const { return records_; }
  const std::vector<std::string> &RecentLines() const { return recentLines_; }
  const std::vector<int32_t> &RecentRecords() const { return recentRecords_; }
  const std::vector<int32_t> &MultiResult() const { return multi_; }
  const std::string &SearchText() const { return search_; }
  const std::string &ContainmentText() const { return contain_; }
  int32_t Result() const { return result_; }
  bool ClosedByChoice() const { return choiceMade_; }
  bool NewAllowed() const { return request_.newAllowed; }
  bool MultiSelect() const { return request_.multiSelect; }
  int Placement() const { return request_.placement; }
  const SelectRequest &Request() const { return request_; }
  bool IndexUsed() const { return index_ != nullptr; }
  bool Strict() const { return strict_; }
  void SetStrict(bool on) { strict_ = on; }
  WorkArea *Linked() const { return linked_; }
  std::string Caption() const;
  std::string RecentFileName() const;
  bool RecentBoxes(int i) const { return boxes_[static_cast<size_t>(i)]; }
  // The dialog's width when it closed; the requested width while none was shown.
  int ClosedWidth() const { return closedWidth_; }
  void SetClosedWidth(int width) { closedWidth_ = width; }

 private:
  bool Fill(bool refresh);
  bool CheckIndex();
  int32_t OpenSelectionIndex(const std::string &sfx, bool countCheck);
  int32_t LineText(int32_t record, std::string &text, char &flag, bool &holds, bool restrict);
  void PlanLineText();
  std::string_view PlannedText(const uint8_t *row);
  void ClearLines();
  std::string &NewLine();
  void TakeSnapshot();
  bool OrderCopy();
  void DropSnapshot();
  const uint8_t *CopiedRow(int32_t record) const;
  int32_t ReadListRecord(int32_t record);
  int32_t NextListRecord(int32_t &record);
  void PrefetchRow(size_t at) const;
  int32_t MarkContained(bool &marked);
  bool SeekMarked(std::vector<int32_t> &sorted);

  SelectRequest request_;
  WorkArea *linked_ = nullptr;
  uint8_t *buffer_ = nullptr;
  std::vector<uint8_t> ownBuffer_;
  NExType *expr_ = nullptr;
  NExType *restriction_ = nullptr;
  IndexHandle *index_ = nullptr;
  NExType *indexKey_ = nullptr;
  std::string search_, previousSearch_, previousFirst_, contain_;
  bool havePrevious_ = false;
  std::vector<std::string> lines_, recentLines_;
  std::vector<int32_t> records_, recentRecords_, multi_;
  int32_t result_ = 0;
  bool choiceMade_ = false;
  bool strict_ = false;
  bool nothingToShow_ = false;
  bool recentOffered_ = false;
  bool deleteRecent_ = false;
  bool boxes_[3] = {false, false, false};
  int lastShown_ = -1;
  int closedWidth_ = 0;
  bool open_ = false;
  // The linked table's records as they were at opening: the lists walk it in index order, which
  // a window cache of the table turns into a window read per line.
  uint8_t *snapshot_ = nullptr;
  size_t snapshotBytes_ = 0;
  int32_t snapshotCount_ = 0;
  // The copy's rows in index order, so that a list reads neighbouring rows: order_[slot] is the
  // record of a slot, slotOf_[record] its slot; the first listed_ slots follow the index, the
  // records it does not hold come after them. Both empty: the copy is in record order.
  std::vector<int32_t> order_, slotOf_;
  size_t listed_ = 0;
  bool walkOrdered_ = false;  // this fill steps the slots instead of the index
  size_t slot_ = 0;
  std::vector<int32_t> hits_;  // records holding the containment text, in index order
  // Record numbers read ahead of the walk, so that their rows are fetched from memory together.
  std::vector<int32_t> ahead_;
  size_t aheadAt_ = 0;
  int32_t aheadError_ = 0;
  bool prefetch_ = true;
  // The upper-cased line texts of the copy in its order, each ended by a 0 byte (empty for
  // records not listed), gathered at the first containment search of an opening.
  std::string folded_;
  std::vector<size_t> foldedAt_;  // [slot] = start of its text; one more at the end
  std::vector<uint8_t> marks_;    // [record] = holds the containment text
  int32_t markCount_ = 0;
  // The line expression as the fields and literals it joins, read straight from a row; empty
  // when it is anything else and the evaluator makes the lines.
  struct LinePiece {
    int field = 0;  // 0: literal
    std::string literal;
  };
  std::vector<LinePiece> linePlan_;
  std::string planned_;
  // Lines of earlier fills, kept so that a refill reuses their room.
  std::vector<std::string> spareLines_;
};

// The counted part of a recent-selection file: (record, times) in order of first appearance,
// from the newest minCheck whole numbers (at most 512), up to the first 0; numbers outside
// 1..recordCount are skipped.
std::vector<std::pair<int32_t, int32_t>> CountRecentChoices(const std::vector<uint8_t> &bytes, int32_t minCheck,
                                                            int32_t recordCount);

// Appends a chosen record to a recent-selection file; creates the file only when absent.
bool AppendRecentChoice(const std::string &fileName, int32_t record);

// The selection of a linked record with a start text, as the form runtime and the engine ask
// for it: the chosen record or 0. The window library installs the dialog behind the hooks.
int32_t SelectLinkedRecord(WorkArea *area, int field, const std::string &startText, bool queryMode, void *owner);
// The selection of the connected-records panel's search box: beside the panel (placement 2),
// without the recent list and its file, New only when the panel may add.
int32_t SelectForConnectionPanel(WorkArea *area, int field, const std::string &startText, bool newAllowed,
                                 void *owner);
// The dialog for a request of the caller's own (caption, placement): the chosen record or 0.
int32_t RunSelection(const SelectRequest &rq, const std::string &startText, void *owner);
// Shows the dialog of a model modally; set by the window library. The headless default
// closes at once as a user who cancels.
extern void (*SelectWindowHook)(SelectionModel &model, void *owner);
// Sets the form runtime's, the engine's and the programs' selection hooks.
void InstallSelectHooks();
