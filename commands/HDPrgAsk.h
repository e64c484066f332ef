// Program statements that ask the user: input and question boxes, the option dialog, the
// ordered option list, the choice list, the record list, the pickers, and the controls a
// host window lends to the program. The rules of the four program dialogs live here as
// models the statements fill; the windows (commands/win/HDPrgDlg) only show a model and
// report the user's changes through it. Without windows every dialog answers as a user
// who cancels.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/HDPrg.h"
#include "support/HSFileList.h"
#include "support/HSHost.h"

constexpr int kOptionBoxMax = 24;
constexpr int kOptionEntryMax = 16;
constexpr int kRecordChoiceMax = 1025;

// Where the option dialog was when it last closed (0, 0 at start); the window sets them.
extern int32_t LastOptionLeft;
extern int32_t LastOptionTop;

// The option dialog: up to 24 check boxes, free or one-of-many. Texts are Windows-1252.
struct OptionDialogModel {
  int32_t count = 0;
  bool exclusive = false;
  int32_t width = 0;      // 0 standard
  int32_t left = -1, top = -1;  // -1: centred on the owner
  std::string caption;
  std::array<std::string, kOptionBoxMax> labels{};
  std::array<bool, kOptionBoxMax> enabled{};
  std::array<bool, kOptionBoxMax> checked{};

  OptionDialogModel() { enabled.fill(true); }
  // Box numbers outside 1..count are ignored.
  void SetCaption(int32_t box, std::string text);  // text in code page 437, maybe quoted
  void SetEnabled(int32_t box, bool on);
  // A change of a tick, by the user or the program; in one-of-many mode every change
  // leaves exactly the changed box ticked.
  void SetChecked(int32_t box, bool on);
  void Click(int32_t box) { SetChecked(box, !IsChecked(box)); }
  bool IsChecked(int32_t box) const { return box >= 1 && box <= count && checked[static_cast<size_t>(box - 1)]; }
  // Bit i-1 to box i, enabled boxes only; a negative mask leaves the boxes alone.
  void ApplyMask(int32_t mask);
  int32_t Mask() const;
};

// One entry of the ordered option list (element 0 of the buffer is not used).
struct OptionListEntry {
  std::string text;  // code page 437 as the program gave it
  int32_t number = 0;
  uint8_t checked = 0;
  uint8_t enabled = 0;
};
using OptionListBuffer = std::array<OptionListEntry, kOptionEntryMax + 1>;

// The ordered check list: line k (from 0) shows entry k + 1.
struct OptionListModel {
  struct Line {
    std::string text;  // Windows-1252
    bool ticked = false;
  };
  std::string caption, label;  // Windows-1252
  OptionListBuffer *entries = nullptr;
  std::vector<Line> lines;
  int32_t selected = -1;
  int32_t left = -1, top = -1;

  bool LineEnabled(int32_t k) const;
  bool UpAllowed() const;
  bool DownAllowed() const;
  void MoveUp();
  void MoveDown();
  // The user changed a line's tick: a line whose entry is disabled takes its entry's
  // tick back. Returns the tick the line keeps.
  bool TickChanged(int32_t k, bool ticked);
  // OK: every entry takes its line's tick.
  void Accept();
};

// The choice list: one line is chosen (number from 1, 0 none).
struct ChoiceListModel {
  std::string caption;  // Windows-1252
  std::vector<std::string> lines;
  int32_t width = -1, height = -1;  // LS.SIZE; -1 the window's own
  int32_t chosenNumber = 0;
  std::string chosenText;
};

// One line's record of the record list.
struct RecordChoice {
  int32_t value = 0;
  uint8_t checked = 0;
};
using RecordChoiceBuffer = std::array<RecordChoice, kRecordChoiceMax>;

struct RecordListModel {
  std::string caption;  // Windows-1252
  int32_t columns = 1;
  std::vector<std::string> lines;
  RecordChoiceBuffer *choices = nullptr;
  int32_t left = -1, top = -1;

  // The tick of line k changed, by mouse or keyboard.
  void TickChanged(int32_t k, bool ticked);
};

// What the file selection dialog is asked for.
struct FilePickRequest {
  std::string fileName;  // name or masks
  std::string folder;    // start folder; empty the current one
  std::string pickFile;  // recent-folder list; empty the default
  uint8_t option = fsoByKind;
  bool compact = false;
  bool multi = false;
};

// ---- hooks (the window library sets them; nullptr restores the headless answer)

// Each shows its model modally and returns true on OK; the model carries the changes.
using RunOptionDialogFn = bool (*)(OptionDialogModel &dialog, WindowHandle owner);
using RunOptionListFn = bool (*)(OptionListModel &list, WindowHandle owner);
using RunChoiceListFn = bool (*)(ChoiceListModel &list, WindowHandle owner);
using RunRecordListFn = bool (*)(RecordListModel &list, WindowHandle owner);
// The calendar: day in (a day number) and out (0 when cancelled). firstYear 0 keeps the
// calendar's own range.
using PickDateFn = int32_t (*)(int32_t day, int32_t firstYear, int32_t years, WindowHandle owner);
// The colour dialog; colour as 0x00BBGGRR in and out.
using PickColourFn = bool (*)(uint32_t &colour, WindowHandle owner);
// The folder picker: the folder with its trailing separator, "" when cancelled.
using PickFolderFn = std::string (*)(const std::string &start, bool showDrives, WindowHandle owner);
// The file selection dialog: the chosen files, in order; false when cancelled.
using PickFilesFn = bool (*)(const FilePickRequest &request, std::vector<FileSelectPick> &picks, WindowHandle owner);

struct ProgramDialogHooks {
  RunOptionDialogFn optionDialog = nullptr;
  RunOptionListFn optionList = nullptr;
  RunChoiceListFn choiceList = nullptr;
  RunRecordListFn recordList = nullptr;
  PickDateFn date = nullptr;
  PickColourFn colour = nullptr;
  PickFolderFn folder = nullptr;
  PickFilesFn files = nullptr;
};
// Missing members take the headless answers.
void ProgramDialogHooks_Set(const ProgramDialogHooks &hooks);
const ProgramDialogHooks &ProgramDialogHooks_Get();

// ---- for the other statement groups

// JNEOF: a label is current and shows the running window's user break.
bool UserBreakOnLabel(const ProgramRun &run);
// The picture control IMG.TOC made current, or nullptr.
HostPicture *CurrentPicture(const ProgramRun &run);

extern const StatementRow kDialogRows[];
extern const size_t kDialogRowCount;
