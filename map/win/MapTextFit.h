// Labels filled after their dialog was laid out: a path or a name longer than the label was
// made for widens the label and its window rather than losing its end.
#pragma once
#include <QString>

class QWidget;

// Shows text in the label (or as a group box's title) whole: the control, the boxes around
// it and its window grow by what the text needs, up to the screen's width; only a text wider
// than the screen is shortened in its middle, the whole of it in the tooltip.
void ShowWhole(QWidget *control, const QString &text);
