// The Windows face names of settings and forms, mapped to installed faces.
#include "platform/qt/VxFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "platform/qt/VxForm.h"

namespace {

TEST(Fonts, WindowsNamesMapToInstalledFaces) {
  const struct {
    const char *name, *face;
  } cases[] = {
      {"Arial", "Liberation Sans"},          {"ARIAL", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {" courier new ", "Liberation Mono"},   {"MS Sans Serif", "Liberation Sans"},
      {"MS LineDraw", "DejaVu Sans Mono"},     {"Liberation Serif", "Liberation Serif"},
      {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(InstalledFace(c.name).toStdString(), c.face) << c.name;
    // The face a widget then really draws with is that one.
    QLabel l;
    SetFontNameSize(&l, c.name, 10);
    EXPECT_EQ(QFontInfo(l.font()).family().toStdString(), c.face) << c.name;
    EXPECT_EQ(l.font().pointSize(), 10);
  }
  // Every face the table names for the common Windows names is installed here.
  const QStringList installed = QFontDatabase::families();
  for (const char *face : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans Mono"})
    EXPECT_TRUE(installed.contains(QString::fromLatin1(face))) << face;
}

TEST(Fonts, AnUnknownNameIsPassedOnAndASizeOfZeroKeepsTheSize) {
  EXPECT_EQ(InstalledFace("Some Face Nobody Has").toStdString(), "Some Face Nobody Has");
  QLabel l;
  QFont f = l.font();
  f.setPointSize(13);
  l.setFont(f);
  SetFontNameSize(&l, "Courier New", 0);
  EXPECT_EQ(l.font().pointSize(), 13);
  EXPECT_TRUE(QFontInfo(l.font()).fixedPitch());
}

// Ten capitals and a tab: the next column starts at the same place as after a short name.
TEST(Fonts, ListingTabStopsHoldAnyFieldName) {
  for (const char *face : {"Arial", "MS Sans Serif", "Courier New", "Times New Roman"}) {
    QPlainTextEdit memo;
    SetFontNameSize(&memo, face, 10);
    SetListingTabStops(&memo);
    const QFontMetricsF m(memo.font());
    EXPECT_GT(memo.tabStopDistance(), m.horizontalAdvance(QStringLiteral("WWWWWWWWWW"))) << face;
    EXPECT_GT(memo.tabStopDistance(), m.horizontalAdvance(QStringLiteral("MMMMMMMMMM"))) << face;
  }
}

}  // namespace
