// Window placement values and the library's small dialogs as the core sees them.
// The core stays headless: the window library installs the dialogs at program
// start (InstallWindowHooks); without it every dialog answers as a user who cancels.
#pragma once
#include <cstdint>
#include <string>

// An owner window as the window library knows it; nullptr for none.
using WindowHandle = void *;

// Screen pixels per inch / 120, set by the window library at start (96 dpi until then).
extern double DpiFactor;
// Where the input dialog was when it last closed; 0 until then.
extern int32_t LastInputLeft;
extern int32_t LastInputTop;

// Settings read by the placement rules and the dialogs.
extern int32_t OpenWithinFrame;  // 0 centre dialogs on the screen, 1 given positions / centre on owner
extern int32_t ListItemHeight;   // 0 standard list style; only 0..100 is stored
extern std::string SystemFont;   // font of the library's dialogs
extern int32_t SystemFontSize;
extern int32_t SystemButtonPt;   // font size of dialog buttons
extern int32_t SystemBtHeight;   // height of dialog buttons in pixels

// Answer codes of the request box.
constexpr int32_t kReqOK = 1, kReqYes = 2, kReqNo = 4, kReqCancel = 8, kReqCheckBox = 16, kReqEsc = 99;

// Text input dialog: true when confirmed; text carries the initial text in and the
// answer out (cut to textMax); left or top -1 centres on the owner.
bool AskInputText(const std::string &caption, const std::string &labelText, std::string &text,
                  int32_t textMax, WindowHandle owner, int32_t left, int32_t top, bool singleLine,
                  bool selectAll, int32_t maxInputLength, int32_t labelHeight, int32_t width);
// Request box: '~' separates lines; mask bits 1 OK, 2 Yes, 4 No, 8 Cancel, 16 check box.
void ShowRequest(WindowHandle owner, const std::string &caption, const std::string &text,
                 int32_t buttonMask, int32_t &answer, int32_t &ticked);
// Option dialog: message numbers <= 0 leave the element out; true when OK was pressed.
bool AskMoreOptions(int32_t captionMsg, int32_t textMsg, int32_t editLabelMsg, int32_t checkBoxMsg,
                    std::string &editText, int32_t editMax, bool &firstCheck, bool &secondCheck,
                    WindowHandle owner);

using AskInputTextFn = bool (*)(const std::string &caption, const std::string &labelText,
                                std::string &text, int32_t textMax, WindowHandle owner, int32_t left,
                                int32_t top, bool singleLine, bool selectAll, int32_t maxInputLength,
                                int32_t labelHeight, int32_t width);
using ShowRequestFn = void (*)(WindowHandle owner, const std::string &caption, const std::string &text,
                               int32_t buttonMask, int32_t &answer, int32_t &ticked);
using AskMoreOptionsFn = bool (*)(int32_t captionMsg, int32_t textMsg, int32_t editLabelMsg,
                                  int32_t checkBoxMsg, std::string &editText, int32_t editMax,
                                  bool &firstCheck, bool &secondCheck, WindowHandle owner);

// Where a window is on the screen; false (and 0, 0) when unknown, as headless.
bool WindowOrigin(WindowHandle window, int32_t &left, int32_t &top);
using WindowOriginFn = bool (*)(WindowHandle window, int32_t &left, int32_t &top);

// nullptr restores the headless answer.
void WindowOriginHook_Set(WindowOriginFn fn);
void AskInputTextHook_Set(AskInputTextFn fn);
void ShowRequestHook_Set(ShowRequestFn fn);
void AskMoreOptionsHook_Set(AskMoreOptionsFn fn);
