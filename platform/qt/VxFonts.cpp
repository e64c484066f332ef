#include "platform/qt/VxFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <array>
#include <initializer_list>

#include "platform/qt/VxText.h"

namespace {

struct FaceRow {
  const char *windowsName;
  std::initializer_list<const char *> installed;  // first installed one wins
  QFont::StyleHint hint;
};

// Liberation faces share the metrics of the three Windows faces the settings name most;
// the bitmap faces of old have no twin and take the nearest look.
const std::array<FaceRow, 17> kFaces = {{
    {"Arial", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"Arial Narrow", {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans Condensed"}, QFont::SansSerif},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans"}, QFont::SansSerif},
    {"Verdana", {"DejaVu Sans", "Liberation Sans"}, QFont::SansSerif},
    {"Segoe UI", {"DejaVu Sans", "Liberation Sans"}, QFont::SansSerif},
    {"System", {"DejaVu Sans", "Liberation Sans"}, QFont::SansSerif},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
    {"Times", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
    {"MS Serif", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace},
    {"Lucida Console", {"Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace},
    // The line-drawing face of listings: fixed pitch with the box characters.
    {"MS LineDraw", {"DejaVu Sans Mono", "Liberation Mono"}, QFont::Monospace},
}};

const FaceRow *RowOf(const QString &name) {
  const QString wanted = name.trimmed();
  for (const FaceRow &row : kFaces)
    if (wanted.compare(QLatin1String(row.windowsName), Qt::CaseInsensitive) == 0) return &row;
  return nullptr;
}

}  // namespace

QString InstalledFace(const std::string &faceName) {
  const QString name = FromWin1252(faceName);
  const FaceRow *row = RowOf(name);
  if (!row) return name.trimmed();
  const QStringList families = QFontDatabase::families();
  for (const char *face : row->installed)
    if (families.contains(QLatin1String(face), Qt::CaseInsensitive)) return QLatin1String(face);
  return QLatin1String(*row->installed.begin());
}

QFont FaceFont(const QFont &base, const std::string &faceName, int pointSize) {
  QFont f = base;
  const QString name = FromWin1252(faceName);
  if (const FaceRow *row = RowOf(name)) f.setStyleHint(row->hint);
  f.setFamilies({InstalledFace(faceName)});
  if (pointSize > 0) f.setPointSize(pointSize);
  return f;
}

void SetListingTabStops(QPlainTextEdit *memo) {
  if (!memo) return;
  // Field names have at most ten characters.
  const QFontMetricsF m(memo->font());
  memo->setTabStopDistance(m.horizontalAdvance(QStringLiteral("WWWWWWWWWW ")));
}
