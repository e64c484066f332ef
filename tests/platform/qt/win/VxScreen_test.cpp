/*
 * Checks the screen, clipboard, message, timer and text helpers against fixed values. The size
 * test needs a run on a 1600 x 1200 screen at 96 pixels an inch. Program texts are Windows-1252
 * bytes, and the tests follow them into Qt strings and back. Timer ticks and queued work arrive
 * only while events are processed, so those tests wait or pump messages before they look.
 */
#include "platform/qt/VxScreen.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "platform/qt/VxText.h"
#include "platform/qt/VxTimer.h"
#include "support/win/win_test_util.h"

namespace {
TEST(Screen, SizeAndPixelsPerInchOfTheConfiguredScreen) {
  EXPECT_EQ(ScreenWidth(), 1600);
  EXPECT_EQ(ScreenHeight(), 1200);
  EXPECT_EQ(ScreenPixelsPerInch(), 96);
}

TEST(Screen, ClipboardKeepsWindows1252Texts) {
  ClipboardSetText("Caf\xE9 \x80 10\r\nzwei");
  EXPECT_EQ(ClipboardGetText(), "Caf\xE9 \x80 10\r\nzwei");
}

TEST(Screen, ProcessMessagesRunsPendingWork) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST(Timer, FiresWhileEnabledOnly) {
  TTimer t(nullptr, 5);
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  EXPECT_FALSE(t.Enabled());
  t.SetEnabled(true);
  EXPECT_TRUE(t.Enabled());
  // Gives up after about a second, but leaves as soon as two ticks have come.
  for (int i = 0; i < 200 && ticks < 2; ++i) QTest::qWait(5);
  EXPECT_GE(ticks, 2);
  t.SetEnabled(false);
  const int seen = ticks;
  QTest::qWait(30);
  EXPECT_EQ(ticks, seen);
  t.SetInterval(100);
  EXPECT_EQ(t.Interval(), 100);
}

TEST(Text, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const QString q = FromWin1252(all);
  ASSERT_EQ(q.size(), 256);
  EXPECT_EQ(ToWin1252(q), all);
}

TEST(Text, Windows1252Characters) {
  // 0x81 has no printable character and maps to the control code of the same value, so it too
  // survives the way back.
  const struct {
    unsigned char byte;
    char16_t unicode;
  } cases[] = {{0x41, u'A'},     {0x80, 0x20AC}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
               {0x81, 0x0081},   {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const auto &c : cases) {
    EXPECT_EQ(Win1252ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(ToWin1252(QString(QChar(c.unicode))), std::string(1, static_cast<char>(c.byte)));
  }
  EXPECT_EQ(ToWin1252(QString::fromUtf8("a\u4E2Db\u0100")), "a?b?");  // no byte for these
}

TEST(Text, TextsOfControls) {
  QLabel l;
  SetText(&l, "\xC4rger");
  EXPECT_EQ(l.text(), QString::fromUtf8("Ärger"));
  EXPECT_EQ(GetText(&l), "\xC4rger");
}
}  // namespace
