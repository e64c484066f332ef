#include "support/HWpos.h"

// Gives 0.8 at 96 dpi, so 120 dpi counts as 1.0.
double DpiFactor = 96.0 / 120.0;
int32_t LastInputLeft = 0;
int32_t LastInputTop = 0;

int32_t OpenWithinFrame = 0;
int32_t ListItemHeight = 0;
std::string SystemFont = "Arial";
int32_t SystemFontSize = 7;
int32_t SystemButtonPt = 10;
int32_t SystemBtHeight = 36;

namespace {
bool HeadlessInput(const std::string &, const std::string &, std::string &text, int32_t, WindowHandle,
                   int32_t, int32_t, bool, bool, int32_t, int32_t, int32_t) {
  // The caller's initial text is lost here, although the answer is a cancel.
  text.clear();
  return false;
}

void HeadlessRequest(WindowHandle, const std::string &, const std::string &, int32_t, int32_t &answer,
                     int32_t &ticked) {
  // kReqEsc is 99, which has bits 1 and 2 set, so compare answers for equality; a bit test would
  // read it as OK or Yes.
  answer = kReqEsc;
  ticked = 0;
}

bool HeadlessOptions(int32_t, int32_t, int32_t, int32_t, std::string &, int32_t, bool &, bool &,
                     WindowHandle) {
  // The edit text and both checks keep the caller's values.
  return false;
}

bool HeadlessOrigin(WindowHandle, int32_t &left, int32_t &top) {
  left = top = 0;
  return false;
}

// These four are never null, as the setters replace nullptr, so the forwarders call them
// unchecked.
WindowOriginFn g_origin = &HeadlessOrigin;
AskInputTextFn g_input = &HeadlessInput;
ShowRequestFn g_request = &HeadlessRequest;
AskMoreOptionsFn g_options = &HeadlessOptions;
}  // namespace

void WindowOriginHook_Set(WindowOriginFn fn) { g_origin = fn ? fn : &HeadlessOrigin; }
void AskInputTextHook_Set(AskInputTextFn fn) { g_input = fn ? fn : &HeadlessInput; }
void ShowRequestHook_Set(ShowRequestFn fn) { g_request = fn ? fn : &HeadlessRequest; }
void AskMoreOptionsHook_Set(AskMoreOptionsFn fn) { g_options = fn ? fn : &HeadlessOptions; }

bool WindowOrigin(WindowHandle window, int32_t &left, int32_t &top) {
  // Zeroed first because a null window skips the hook.
  left = top = 0;
  return window && g_origin(window, left, top);
}

bool AskInputText(const std::string &caption, const std::string &labelText, std::string &text,
                  int32_t textMax, WindowHandle owner, int32_t left, int32_t top, bool singleLine,
                  bool selectAll, int32_t maxInputLength, int32_t labelHeight, int32_t width) {
  return g_input(caption, labelText, text, textMax, owner, left, top, singleLine, selectAll, maxInputLength,
                 labelHeight, width);
}

void ShowRequest(WindowHandle owner, const std::string &caption, const std::string &text,
                 int32_t buttonMask, int32_t &answer, int32_t &ticked) {
  g_request(owner, caption, text, buttonMask, answer, ticked);
}

bool AskMoreOptions(int32_t captionMsg, int32_t textMsg, int32_t editLabelMsg, int32_t checkBoxMsg,
                    std::string &editText, int32_t editMax, bool &firstCheck, bool &secondCheck,
                    WindowHandle owner) {
  return g_options(captionMsg, textMsg, editLabelMsg, checkBoxMsg, editText, editMax, firstCheck, secondCheck,
                   owner);
}
