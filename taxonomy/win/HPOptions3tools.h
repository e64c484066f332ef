// What the options window's style-sheet button opens. The editor's library links after
// this one, so the program sets it; while unset the button does nothing.
#pragma once

class QWidget;

extern void (*OptionsStyleSheetHook)(QWidget *owner);
