// Windows-1252 texts on Qt widgets: the one place where screen texts meet Unicode.
#pragma once
#include <QString>
#include <string>

class QWidget;

// Every byte maps to one character; the five bytes without a Windows-1252
// character map to the C1 control of the same value, so nothing is lost.
QString FromWin1252(const std::string &text);
// Characters without a Windows-1252 byte become '?'.
std::string ToWin1252(const QString &text);
char16_t Win1252ToUnicode(unsigned char c);

// Caption or text of a window, label, button, check box, line edit or memo.
void SetText(QWidget *w, const std::string &text);
std::string GetText(const QWidget *w);
