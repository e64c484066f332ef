// Font faces: the Windows face names that settings, forms and charts carry, mapped to the
// faces installed here.
#pragma once
#include <QFont>
#include <QString>
#include <string>

class QPlainTextEdit;

// The installed face that stands for a face name (Windows-1252, any case): the first
// installed face of its table row, else the name itself for fontconfig to match.
QString InstalledFace(const std::string &faceName);

// A font of that face and point size (0 keeps the size of base).
QFont FaceFont(const QFont &base, const std::string &faceName, int pointSize);

// Tab stops of a listing window: wide enough for any field name and a blank, so that
// columns after tabs line up in a proportional face too.
void SetListingTabStops(QPlainTextEdit *memo);
