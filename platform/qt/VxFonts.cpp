/*
 * Turns a stored face name, size, style bits and colour into a Qt font and text colour.
 * InstalledFace picks the family from the Windows face table, FaceFont adds hint and size,
 * StyledFont the style, and ApplyStoredFont sets the result on a widget. Nothing is kept between
 * calls.
 */
#include "platform/qt/VxFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>

#include "platform/gdi/VxFonts.h"
#include "platform/qt/VxText.h"

namespace {

QFont::StyleHint HintOf(vxgdi::FaceKind kind) {
  switch (kind) {
    case vxgdi::FaceKind::Serif: return QFont::Serif;
    case vxgdi::FaceKind::Mono: return QFont::Monospace;
    default: return QFont::SansSerif;
  }
}

}  // namespace

QString InstalledFace(const std::string &faceName) {
  const vxgdi::WindowsFace *row = vxgdi::FindWindowsFace(faceName);
  if (!row) return FromWin1252(faceName).trimmed();
  const QStringList families = QFontDatabase::families();
  for (const char *face : row->installed)
    if (face && families.contains(QLatin1String(face), Qt::CaseInsensitive)) return QLatin1String(face);
  // No face of the row is installed: its first name still goes out, and Qt substitutes, guided by
  // the hint FaceFont sets.
  return QLatin1String(row->installed[0]);
}

QFont FaceFont(const QFont &base, const std::string &faceName, int pointSize) {
  QFont f = base;
  if (const vxgdi::WindowsFace *row = vxgdi::FindWindowsFace(faceName)) f.setStyleHint(HintOf(row->kind));
  f.setFamilies({InstalledFace(faceName)});
  if (pointSize > 0) f.setPointSize(pointSize);
  return f;
}

QFont StyledFont(const QFont &base, const std::string &faceName, int pointSize, uint8_t styleBits) {
  QFont f = FaceFont(base, faceName, pointSize);
  // Clear bits switch a style of base off: 5 gives bold and underline, without italic or
  // strike-out.
  f.setBold(styleBits & 1);
  f.setItalic(styleBits & 2);
  f.setUnderline(styleBits & 4);
  f.setStrikeOut(styleBits & 8);
  return f;
}

void SetEnabledTextColour(QPalette &p, QPalette::ColorRole role, const QColor &c) {
  p.setColor(QPalette::Active, role, c);
  p.setColor(QPalette::Inactive, role, c);
}

void ApplyStoredFont(QWidget *w, const std::string &faceName, int pointSize, uint8_t styleBits, int32_t colour) {
  w->setFont(StyledFont(w->font(), faceName, pointSize, styleBits));
  if (colour < 0) return;
  QPalette p = w->palette();
  // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
  SetEnabledTextColour(p, QPalette::Text, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  w->setPalette(p);
}

void SetListingTabStops(QPlainTextEdit *memo) {
  if (!memo) return;
  // Field names have at most ten characters.
  const QFontMetricsF m(memo->font());
  // Measured in the memo's present font, so a later font change needs another call.
  memo->setTabStopDistance(m.horizontalAdvance(QStringLiteral("WWWWWWWWWW ")));
}
