// Screen metrics, message pumping and the clipboard.
#pragma once
#include <string>

int ScreenWidth();
int ScreenHeight();
int ScreenPixelsPerInch();

// Lets a long job keep its windows alive: handles every pending window event.
void ProcessMessages();
// Lets a job wait for the user: sleeps until a window event comes and handles it.
void WaitForMessages();
// How many jobs are pumping messages right now (0 when the message loop runs on its own):
// what runs meanwhile must not free what those jobs work on.
int MessagePumpDepth();

// Clipboard texts are Windows-1252 like every screen text.
void ClipboardSetText(const std::string &text);
std::string ClipboardGetText();
