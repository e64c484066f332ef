// What the style-sheet editor asks of the rest of the program: the option boxes that pick
// the RTF family of a new font, and the file selection with its pick list. Without a
// window library both answer as a user who cancels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/HWpos.h"

// Exclusive option boxes: caption and box texts by message number; checked carries the
// preset box in (1-based) and the checked one out (0 none). False when cancelled.
using SheetOptionBoxesFn = bool (*)(int32_t captionMsg, const std::vector<int32_t> &boxMsgs, int32_t &checked,
                                    WindowHandle owner);
// File selection: mask ("*.FDN *.FD") and pick list name; chosen receives folder and file
// name. False when cancelled.
using SheetSelectFileFn = bool (*)(const std::string &mask, const std::string &pickList, std::string &chosen,
                                   WindowHandle owner);

extern SheetOptionBoxesFn SheetOptionBoxesHook;
extern SheetSelectFileFn SheetSelectFileHook;
// nullptr restores the headless answer.
void SheetOptionBoxesHook_Set(SheetOptionBoxesFn fn);
void SheetSelectFileHook_Set(SheetSelectFileFn fn);

// The family a new font gets from the option box checked (1..4; none is 4).
std::string FontFamilyOfBox(int32_t box);
