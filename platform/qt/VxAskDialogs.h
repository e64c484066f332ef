// The colour and font dialogs every chart uses: opened preset with the value in force;
// Cancel answers false and changes nothing.
#pragma once
#include <QColor>
#include <QString>
#include <cstdint>
#include <string>

class QWidget;

// Windows colour values ($00BBGGRR) and Qt colours.
QColor QColorOf(int32_t colour);
int32_t ColourOf(const QColor &c);

// The dialog's object name is "ColorDialog1".
bool AskColour(QWidget *owner, int32_t &colour);

struct AskedFont {
  std::string name;   // Windows-1252
  int32_t size = 10;  // points
  int32_t colour = 0;
  int32_t style = 0;  // bold 1, italic 2, underline 4, strike-out 8
};
// The dialog's object name is "FontDialog1". The colour is kept: Qt's font dialog has
// no colour of its own.
bool AskFont(QWidget *owner, AskedFont &font);

// The folder a file dialog given start (Windows-1252, any case) opens in: start when it
// exists, else its nearest existing parent, else the current folder. A missing start folder
// handed to the dialog would come up as the file name it proposes.
QString ExistingStartFolder(const std::string &start);
