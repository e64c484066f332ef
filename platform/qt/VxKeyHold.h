// Keys typed after the key that opens a modal window, while that window comes up.
#pragma once

class QWidget;
class QWindow;

namespace keyhold {

// Watches the input of the application from the first form on.
void Install();
// Whether the handling of a key is still going on (its handler has not yet returned
// to the event loop that delivered it): a window opened now is opened by that input.
bool InputInFlight();
// A modal window just shown by such a key: until it is active with the focus in it, the keys
// that the window that had the keyboard before (keyboardWasWith) still gets are held (that
// window takes no clicks meanwhile), then given to the focus widget in order.
void Hold(QWidget *dialog, QWindow *keyboardWasWith);
// The modal run of dialog is over: it blocks as a modal window again when shown next.
void EndHold(QWidget *dialog);
// Gives keys still held to the focus widget, in order; while the key that opened the window
// is still being handled, once that is done (or to the next window it opens).
void DeliverHeld();

}  // namespace keyhold
