// The rules of the program dialogs, kept apart from their windows, and the hooks by which
// the statements reach those windows.
#include <utility>

#include "commands/HDPrgAsk.h"
#include "support/HSstr1.h"

// Holds the dialog rules as plain state changes that work without a window, and the table of hooks
// through which statements open the real dialogs. A statement fills a model, calls the hook for
// it, and reads the model back once the hook returns. Box and entry numbers start at 1 while list
// lines start at 0, so the methods convert between them. The hook table starts with answers that
// cancel, so a caller can call through it without a null check.
int32_t LastOptionLeft = 0;
int32_t LastOptionTop = 0;

// ---- option dialog

void OptionDialogModel::SetCaption(int32_t box, std::string text) {
  if (box < 1 || box > count) return;
  if (!text.empty() && text.front() == '\'') UnquoteLongStr(text);
  TranslateLongStr(text, kOemToAnsi);
  labels[static_cast<size_t>(box - 1)] = std::move(text);
}

void OptionDialogModel::SetEnabled(int32_t box, bool on) {
  if (box >= 1 && box <= count) enabled[static_cast<size_t>(box - 1)] = on;
}

void OptionDialogModel::SetChecked(int32_t box, bool on) {
  if (box < 1 || box > count) return;
  // A reference into the array, so the fill below clears this tick too and it must be set again.
  // Unticking the only ticked box in exclusive mode therefore leaves it ticked.
  bool &tick = checked[static_cast<size_t>(box - 1)];
  if (tick == on) return;  // no change, no click
  tick = on;
  if (exclusive) {
    checked.fill(false);
    tick = true;
  }
}

void OptionDialogModel::ApplyMask(int32_t mask) {
  if (mask < 0) return;
  // In exclusive mode the last box switched on wins: mask 5 on three empty boxes ticks box 1, then
  // box 3 alone.
  for (int32_t i = 1; i <= count; ++i)
    if (enabled[static_cast<size_t>(i - 1)]) SetChecked(i, ((static_cast<uint32_t>(mask) >> (i - 1)) & 1u) != 0);
}

int32_t OptionDialogModel::Mask() const {
  uint32_t m = 0;
  // Disabled boxes count too. With at most 24 bits the result is never negative, so ApplyMask
  // accepts it.
  for (int32_t i = 1; i <= count && i <= kOptionBoxMax; ++i)
    if (checked[static_cast<size_t>(i - 1)]) m |= 1u << (i - 1);
  return static_cast<int32_t>(m);
}

// ---- ordered option list

bool OptionListModel::LineEnabled(int32_t k) const {
  return entries && k >= 0 && k < static_cast<int32_t>(lines.size()) && k + 1 <= kOptionEntryMax &&
         (*entries)[static_cast<size_t>(k + 1)].enabled != 0;
}

// Both lines must be enabled, so a disabled line keeps its place and cannot be passed.
bool OptionListModel::UpAllowed() const { return selected > 0 && LineEnabled(selected - 1) && LineEnabled(selected); }

bool OptionListModel::DownAllowed() const {
  return selected >= 0 && selected < static_cast<int32_t>(lines.size()) - 1 && LineEnabled(selected) &&
         LineEnabled(selected + 1);
}

namespace {
void SwapLines(OptionListModel &m, int32_t a, int32_t b) {
  // Entry and line move together, or line k would no longer show entry k + 1. The order changes in
  // the buffer at once, while ticks wait for Accept.
  std::swap((*m.entries)[static_cast<size_t>(a + 1)], (*m.entries)[static_cast<size_t>(b + 1)]);
  std::swap(m.lines[static_cast<size_t>(a)], m.lines[static_cast<size_t>(b)]);
}
}  // namespace

void OptionListModel::MoveUp() {
  if (!UpAllowed()) return;
  SwapLines(*this, selected - 1, selected);
  --selected;
}

void OptionListModel::MoveDown() {
  if (!DownAllowed()) return;
  SwapLines(*this, selected, selected + 1);
  ++selected;
}

bool OptionListModel::TickChanged(int32_t k, bool ticked) {
  if (k < 0 || k >= static_cast<int32_t>(lines.size())) return ticked;
  Line &line = lines[static_cast<size_t>(k)];
  line.ticked = ticked;
  if (!LineEnabled(k) && entries && k + 1 <= kOptionEntryMax)
    line.ticked = (*entries)[static_cast<size_t>(k + 1)].checked != 0;
  return line.ticked;
}

void OptionListModel::Accept() {
  if (!entries) return;
  for (size_t k = 0; k < lines.size() && k + 1 <= kOptionEntryMax; ++k)
    (*entries)[k + 1].checked = lines[k].ticked ? 1 : 0;
}

// ---- record list

void RecordListModel::TickChanged(int32_t k, bool ticked) {
  // Line k uses element k here, without the offset of the option list, and the tick is stored at
  // once.
  if (choices && k >= 0 && k < kRecordChoiceMax) (*choices)[static_cast<size_t>(k)].checked = ticked ? 1 : 0;
}

// ---- hooks

namespace {
bool NoOptionDialog(OptionDialogModel &, WindowHandle) { return false; }
bool NoOptionList(OptionListModel &, WindowHandle) { return false; }
bool NoChoiceList(ChoiceListModel &list, WindowHandle) {
  list.chosenNumber = 0;
  list.chosenText.clear();
  return false;
}
bool NoRecordList(RecordListModel &, WindowHandle) { return false; }
int32_t NoDate(int32_t, int32_t, int32_t, WindowHandle) { return 0; }
bool NoColour(uint32_t &, WindowHandle) { return false; }
std::string NoFolder(const std::string &, bool, WindowHandle) { return {}; }
bool NoFiles(const FilePickRequest &, std::vector<FileSelectPick> &, WindowHandle) { return false; }

ProgramDialogHooks Headless() {
  return {NoOptionDialog, NoOptionList, NoChoiceList, NoRecordList, NoDate, NoColour, NoFolder, NoFiles};
}
ProgramDialogHooks g_hooks = Headless();
}  // namespace

void ProgramDialogHooks_Set(const ProgramDialogHooks &hooks) {
  // A missing member falls back to the headless answer, not to the hook set before.
  const ProgramDialogHooks h = Headless();
  g_hooks.optionDialog = hooks.optionDialog ? hooks.optionDialog : h.optionDialog;
  g_hooks.optionList = hooks.optionList ? hooks.optionList : h.optionList;
  g_hooks.choiceList = hooks.choiceList ? hooks.choiceList : h.choiceList;
  g_hooks.recordList = hooks.recordList ? hooks.recordList : h.recordList;
  g_hooks.date = hooks.date ? hooks.date : h.date;
  g_hooks.colour = hooks.colour ? hooks.colour : h.colour;
  g_hooks.folder = hooks.folder ? hooks.folder : h.folder;
  g_hooks.files = hooks.files ? hooks.files : h.files;
}

const ProgramDialogHooks &ProgramDialogHooks_Get() { return g_hooks; }
