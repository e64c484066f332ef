// Font faces: the Windows face names that settings, forms and charts carry, mapped to the
// faces installed here.
#pragma once
#include <QFont>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <string>

class QPlainTextEdit;
class QWidget;

// The installed face that stands for a face name (Windows-1252, any case): the first
// installed face of its table row, else the name itself for fontconfig to match.
QString InstalledFace(const std::string &faceName);

// A font of that face and point size (0 keeps the size of base).
QFont FaceFont(const QFont &base, const std::string &faceName, int pointSize);

// A stored font: face, size and style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
QFont StyledFont(const QFont &base, const std::string &faceName, int pointSize, uint8_t styleBits);
// A stored font on a text field, with its colour 00BBGGRR; a negative colour (a system
// colour) keeps the platform's text colour.
// A text colour for the active and inactive look only: a disabled control keeps the grey
// that tells a user it takes no input.
void SetEnabledTextColour(QPalette &p, QPalette::ColorRole role, const QColor &c);

void ApplyStoredFont(QWidget *w, const std::string &faceName, int pointSize, uint8_t styleBits, int32_t colour);

// Tab stops of a listing window: wide enough for any field name and a blank, so that
// columns after tabs line up in a proportional face too.
void SetListingTabStops(QPlainTextEdit *memo);
