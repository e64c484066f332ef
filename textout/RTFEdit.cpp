/*
 * Stores the hooks for option boxes and file selection. A null passed to a setter is replaced by a
 * function that reports a cancel, so callers can use the hooks without testing them first.
 */
#include "textout/RTFEdit.h"

namespace {
bool NoOptionBoxes(int32_t, const std::vector<int32_t> &, int32_t &, WindowHandle) { return false; }
bool NoFileSelected(const std::string &, const std::string &, std::string &, WindowHandle) { return false; }
}  // namespace

SheetOptionBoxesFn SheetOptionBoxesHook = NoOptionBoxes;
SheetSelectFileFn SheetSelectFileHook = NoFileSelected;

void SheetOptionBoxesHook_Set(SheetOptionBoxesFn fn) { SheetOptionBoxesHook = fn ? fn : NoOptionBoxes; }
void SheetSelectFileHook_Set(SheetSelectFileFn fn) { SheetSelectFileHook = fn ? fn : NoFileSelected; }

std::string FontFamilyOfBox(int32_t box) {
  switch (box) {
    case 1: return "froman";
    case 2: return "fswiss";
    case 3: return "fmodern";
    default: return "fnil";
  }
}
