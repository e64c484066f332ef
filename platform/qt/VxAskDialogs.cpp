/*
 * Converts between packed colour integers and QColor, runs the modal colour and font dialogs on a
 * caller's value, and finds a folder for a file dialog to start in. Both dialogs write to the
 * caller's variable only after acceptance, so the preset is built from it and the result replaces
 * it in one go.
 */
#include "platform/qt/VxAskDialogs.h"

#include <QColorDialog>
#include <QFontDialog>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor QColorOf(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

int32_t ColourOf(const QColor &c) { return (c.blue() & 255) << 16 | (c.green() & 255) << 8 | (c.red() & 255); }

bool AskColour(QWidget *owner, int32_t &colour) {
  QColorDialog dialog(QColorOf(colour), owner);
  dialog.setObjectName(QStringLiteral("ColorDialog1"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (RunModal(dialog) != QDialog::Accepted) return false;
  colour = ColourOf(dialog.selectedColor());
  return true;
}

bool AskFont(QWidget *owner, AskedFont &font) {
  // A size of zero or less opens the dialog at 10 points.
  QFont start = FaceFont(QFont(), font.name, font.size > 0 ? font.size : 10);
  start.setBold(font.style & 1);
  start.setItalic(font.style & 2);
  start.setUnderline(font.style & 4);
  start.setStrikeOut(font.style & 8);
  QFontDialog dialog(start, owner);
  dialog.setObjectName(QStringLiteral("FontDialog1"));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (RunModal(dialog) != QDialog::Accepted) return false;
  const QFont f = dialog.selectedFont();
  // The stored face name stays when its stand-in face was kept.
  if (f.family() != InstalledFace(font.name) && f.family() != start.family()) font.name = ToWin1252(f.family());
  // pointSize() is -1 for a font sized in pixels; the old size then stays.
  if (f.pointSize() > 0) font.size = f.pointSize();
  font.style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
  return true;
}

QString ExistingStartFolder(const std::string &start) {
  std::string folder = start;
  while (!folder.empty()) {
    std::string native;
    if (OsResolveExisting(folder, native, OsWant::Folder) == kOsOk) return QString::fromStdString(native);
    const size_t last = folder.find_last_not_of("/\\");
    if (last == std::string::npos) break;  // the root itself is not there
    const size_t cut = folder.find_last_of("/\\", last);
    if (cut == std::string::npos) break;
    // Cuts the last component with its separator: "/a/b/" becomes "/a", then "/", where the
    // separator is kept as the root.
    folder.resize(cut == 0 ? 1 : cut);
  }
  return FromWin1252(OsCurrentFolder());
}
