// Screen metrics, message pumping and the clipboard.
#pragma once
#include <string>

int ScreenWidth();
int ScreenHeight();
int ScreenPixelsPerInch();

// Lets a long job keep its windows alive: handles every pending window event.
void ProcessMessages();

// Clipboard texts are Windows-1252 like every screen text.
void ClipboardSetText(const std::string &text);
std::string ClipboardGetText();
