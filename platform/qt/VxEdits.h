// Edits as a person types into them: values selected whole on entry, the end of editing,
// the focus back where the person was typing.
#pragma once

class QEvent;
class QWidget;

// Edits holding a value the person replaces: a line edit of a form selects its whole text
// when entered by a click as it does when entered by Tab (a drag that selects part of it
// keeps that part). A multi-line edit does so when asked: SelectWholeText at once,
// SelectWholeAtRelease when entered by a press whose release is still to come.
void SelectWholeText(QWidget *edit);
void SelectWholeAtRelease(QWidget *edit);

// A focus-out by which the person moves on in the window, not one by which the window is
// left, hidden or covered by a popup.
bool MovedOn(const QEvent *focusOut);
