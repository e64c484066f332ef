// Shared pieces of the channel's window tests: the fixture with the message table and
// the window hooks, finding a window, and acting from inside the job's message processing.
#pragma once
#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "support/HSTxt4.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "support/win/HWTxHooks.h"
#include "support/win/HWhooks.h"

namespace txtwin {

struct ChannelWindows : ::testing::Test {
  uint8_t savedLanguage = 0;
  void SetUp() override {
    InstallWindowHooks();
    InstallTextChannelHooks();
    ASSERT_TRUE(CreateErrorStack());
    savedLanguage = Language;
    Language = 1;
    ASSERT_EQ(LoadMessageFile("VENDRIX2", kMessagesReset, PrimaryLanguageLetter()), 0);
    ASSERT_EQ(MsgText(183), "Pause");
  }
  void TearDown() override {
    RemoveTextChannelHooks();
    FreeErrorStack();
    Language = savedLanguage;
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets()) {
      const QString n = w->objectName();
      EXPECT_FALSE(n == "TTextEcho" || n == "TCount" || n == "TECount" || n == "TFileDialog")
          << "left over: " << n.toStdString();
    }
  }
};

// The top-level window with this object name, or nullptr.
template <class T>
T *FindForm(const char *name) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return qobject_cast<T *>(w);
  return nullptr;
}

// Runs fn at the next processing of pending messages (the job's display step).
inline void Post(std::function<void()> fn) { QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection); }
// Runs fn after ms milliseconds of message processing.
inline void Later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, qApp, std::move(fn)); }

// Watches for a modal window with the name; presses act on it when it comes.
class ModalWatch : public QObject {
 public:
  ModalWatch(const char *name, std::function<void(QWidget *)> act) : name_(name), act_(std::move(act)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget *w = QApplication::activeModalWidget();
      if (w && w->objectName() == name_ && w->isVisible()) {
        seen_ = true;
        timer_.stop();
        act_(w);
      }
    });
    timer_.start();
  }
  bool Seen() const { return seen_; }

 private:
  QString name_;
  std::function<void(QWidget *)> act_;
  QTimer timer_;
  bool seen_ = false;
};

}  // namespace txtwin
