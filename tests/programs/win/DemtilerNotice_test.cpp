// demtiler started as its main starts it, a character its files cannot hold typed into the
// input field: the notice says in words that it was not taken, as in the other programs,
// though demtiler reads no message file. A child process runs the program; a timer of its
// own message loop clicks and types (through Qt's event loop, or on a desktop of Xvfb and
// openbox through the X server) and writes what the notice says.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "common/vx_deadlines.h"
#include "desktop/drag_on_desktop.h"
#include "common/vx_typed_chars.h"
#include "programs/demtiler/DemtilerProgram.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/win/win_drive.h"

namespace {

using wintest::DriveWindow;
using wintest::TopLevel;

TEST(DemtilerNoticeChild, Run) {
  if (!qEnvironmentVariableIsSet("VX_DEMTILER_NOTICE")) GTEST_SKIP() << "the program of DemtilerNotice, in its child";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int step = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget *form = TopLevel(QStringLiteral("TForm1"));
    auto *edit = form ? form->findChild<QLineEdit *>(QStringLiteral("Edit1")) : nullptr;
    if (!edit || !form->isVisible()) return;
    if (step == 0) {
      if (DriveWindow::Click(edit)) step = 1;
    } else if (step == 1 && QApplication::focusWidget() == edit) {
      vxtyped::TypeChars(form->windowHandle(), QString::fromUtf8("a\xC5\x81"));  // aŁ
      step = 2;
    } else if (step == 2 && Win1252Notice() && Win1252Notice()->isVisible()) {
      std::printf("notice: %s\n", Win1252Notice()->property("text").toString().toUtf8().constData());
      std::printf("field: %s\n", edit->text().toUtf8().constData());
      step = 3;
      form->close();
    }
  });
  driver.start(20);
  EXPECT_EQ(RunDemtiler(), 0);
  EXPECT_EQ(step, 3);
}

// The words of the English message file, which the other programs show.
QString EnglishWords() {
  Language = 1;
  const int32_t loaded = LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E');
  const QString words = FromWin1252(MsgText(2015));
  ClearMessageTable();
  Language = 0;
  EXPECT_EQ(loaded, 0);
  return words;
}

TEST(DemtilerNotice, SaysInWordsThatTheTypedCharacterWasNotTaken) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VX_DEMTILER_NOTICE", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DemtilerNoticeChild.Run"});
  ASSERT_TRUE(child.waitForStarted());
  const bool ended = child.waitForFinished(vxtest::kStateMs);
  const QString out = QString::fromUtf8(child.readAll());
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  ASSERT_TRUE(ended) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  const QString words = EnglishWords();
  ASSERT_FALSE(words.isEmpty());
  EXPECT_TRUE(out.contains("notice: " + words + QString::fromUtf8(" \xC5\x81\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains("field: a\n")) << out.toStdString();
}

// What a person meets: the field clicked and the keys typed through the X server at a
// person's pace, on the smallest screen the program is made for.
TEST(DemtilerNotice, OnA1024x768Desktop) {
  if (!dragtest::OnDesktop()) return dragtest::ExpectPassOnDesktop(1024, 768, "DemtilerNotice.OnA1024x768Desktop");
  int step = 0;
  bool busy = false;  // a tool runs; the timer fires again inside its wait
  QString notice, field;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget *form = TopLevel(QStringLiteral("TForm1"));
    auto *edit = form ? form->findChild<QLineEdit *>(QStringLiteral("Edit1")) : nullptr;
    if (busy || !edit || QApplication::activeWindow() != form) return;
    busy = true;
    if (step == 0) {
      const QPoint at = edit->mapToGlobal(edit->rect().center());
      dragtest::Tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
      step = 1;
    } else if (step == 1 && QApplication::focusWidget() == edit) {
      dragtest::Tool("xdotool", {"type", "--delay", "150", "b"});
      dragtest::Tool("xdotool", {"type", "--delay", "150", QString::fromUtf8("\xC5\x81")});  // Ł
      step = 2;
    } else if (step == 2 && Win1252Notice() && Win1252Notice()->isVisible()) {
      notice = Win1252Notice()->property("text").toString();
      field = edit->text();
      step = 3;
      form->close();
    }
    busy = false;
  });
  driver.start(50);
  EXPECT_EQ(RunDemtiler(), 0);
  ASSERT_EQ(step, 3);
  EXPECT_EQ(notice.toStdString(), (EnglishWords() + QString::fromUtf8(" \xC5\x81")).toStdString());
  EXPECT_EQ(field.toStdString(), "b");
}

}  // namespace
