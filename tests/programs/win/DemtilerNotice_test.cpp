// demtiler started as its main starts it, a character its files cannot hold typed into the
// input field: the notice says in words that it was not taken, as in the other programs,
// though demtiler reads no message file. A child process runs the program; a timer of its
// own message loop clicks and types through Qt's event loop and writes what the notice says.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "common/vx_deadlines.h"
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
  // The words of the English message file, which the other programs show.
  Language = 1;
  const int32_t loaded = LoadMessageFile(VX_SOURCE_DIR "/data/VENDRIX2.MSG", kMessagesReset, 'E');
  const QString words = FromWin1252(MsgText(2015));
  ClearMessageTable();
  Language = 0;
  ASSERT_EQ(loaded, 0);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_TRUE(out.contains("notice: " + words + QString::fromUtf8(" \xC5\x81\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains("field: a\n")) << out.toStdString();
}

}  // namespace
