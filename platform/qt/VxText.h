// Windows-1252 texts on Qt widgets: the one place where screen texts meet Unicode.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

class QWidget;

// Every byte maps to one character; the five bytes without a Windows-1252
// character map to the C1 control of the same value, so nothing is lost.
QString FromWin1252(const std::string &text);
// Characters without a Windows-1252 byte become '?'.
std::string ToWin1252(const QString &text);
// The characters of text that have no Windows-1252 byte, each once, in the order met.
QStringList MissingFromWin1252(const QString &text);
// Text as typed, with a letter and its combining accents joined into one character where
// Unicode has it (e + U+0301 is é).
QString Composed(const QString &text);
char16_t Win1252ToUnicode(unsigned char c);

// Caption or text of a window, label, button, check box, line edit or memo.
void SetText(QWidget *w, const std::string &text);
std::string GetText(const QWidget *w);

// Text typed, pasted or dropped into a line edit or text edit that holds characters without a
// Windows-1252 byte is not taken, with a short notice naming them (message 2015): the tables
// and program files keep Windows-1252, and nothing may be stored other than what is shown.
// Installed for every program when its QApplication is made.
void KeepInputWin1252();
// The notice of the last refusal (nullptr before one); it hides by itself after a while.
QWidget *Win1252Notice();
