// Record selection for programs (RSUB, RSEL, MSELECT): what the statements ask of the record
// selection dialog and what they take back from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WorkArea;
struct NExType;

struct ProgramSelection {
  WorkArea *area = nullptr;     // the calling table, or the table listed itself
  int field = 0;                // field whose link is followed; 0: area is listed itself
  uint8_t *buffer = nullptr;    // area listed itself: its record buffer
  NExType *lineExpr = nullptr;  // area listed itself: the expression of each line
  std::string caption;          // Windows code page; empty: the dialog builds one
  std::string searchText;       // Windows code page
  bool newAllowed = false;
  bool multi = false;
  int height = 0;               // pixels, 0 = automatic
  int width = 0;                // in: width to open with (0 = automatic); out: width at close
  void *owner = nullptr;
  std::vector<int32_t> chosen;  // multi: the chosen records in list order, ended by a 0
};

// The chosen record number, 0 for none. The forms library sets it to the selection dialog;
// the default chooses nothing, as a user who cancels.
extern int32_t (*ProgramSelectHook)(ProgramSelection &selection);
void ProgramSelectHook_Reset();

// The dialog's width when a selection statement last closed it (0: none yet).
extern int SelectDialogWidth;
