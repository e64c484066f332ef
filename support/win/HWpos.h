// Placement and scaling of windows on the screen, and the look all library dialogs share.
#pragma once
#include <cstdint>

#include "support/HWpos.h"

class QWidget;
class QListView;
class TForm;

// Fixes DpiFactor and ScreenFactor from the screen; the program calls it once at start.
void HWposInit();

// Products with the factors, taken to the nearest integer (halves to even).
int32_t ByDpi(double v);
int32_t ByScreen(double v);

// The widget's frame position on the screen (WindowOrigin of the core).
bool WidgetOrigin(WindowHandle window, int32_t &left, int32_t &top);
void PlaceForm(QWidget *form, int32_t left, int32_t top, int32_t bottomReserve);
void CenterOnOwner(QWidget *owner, QWidget *form);
void CenterOnScreen(QWidget *form);
void SetListItemHeight(QListView *list, int32_t extra);
void FitFormToScreen(QWidget *form, int32_t minWidth, int32_t minHeight, int32_t width, int32_t height,
                     bool centre);

// Form font SystemFont at SystemFontSize, button fonts SystemButtonPt and, with
// buttonHeights, button heights SystemBtHeight.
void ApplyDialogConventions(TForm *form, bool buttonHeights);
