// The core's message boxes shown as windows: the program installs this as MsgBoxHook.
#pragma once
#include <cstdint>
#include <string>

// Buttons from the low four flag bits, the icon from the next four (window-system values).
int ShowWindowMsgBox(const std::string &caption, const std::string &text, int flags, intptr_t owner);
