// Helpers of the window tests: answering modal windows and saving screenshots.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/qt/VxText.h"
#include "support/hserr2.h"
#include "support/win/HWError3.h"
#include "support/win/win_drive.h"

namespace wintest {

// Ends the modal run of a window that a test gives up on: hiding a form does not end its run.
inline void GiveUp(QWidget *w) {
  if (auto *d = qobject_cast<QDialog *>(w)) d->done(QDialog::Rejected);
  else if (w) w->hide();
}

// Waits for the modal window with the object name to show up, then runs act on it.
// Gives up after the one deadline of the tests and closes whatever modal window is there. besides: a window
// of that name already up (a second one opened from it is answered, never it).
class ModalAnswer : public QObject {
 public:
  ModalAnswer(const char *name, std::function<void(QWidget *)> act, QWidget *besides = nullptr)
      : name_(name), act_(std::move(act)), besides_(besides) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    clock_.start();
    timer_.start();
  }
  bool Done() const { return done_; }
  // Waits until it was answered. The key or click that opens the window may be taken only once
  // the event loop runs: a key typed behind keys the program still holds waits for them.
  bool Answered(int ms = kStateMs) const {
    return WaitUntil([this] { return done_; }, ms);
  }

 private:
  void Poll() {
    QWidget *w = QApplication::activeModalWidget();
    if (w && w->objectName() == name_ && w->isVisible() && w != besides_) {
      timer_.stop();
      done_ = true;
      QPointer<QWidget> answered(w);
      act_(w);
      // An answer stopped by a failed assertion leaves the window: its run must not hang.
      if (::testing::Test::HasFatalFailure() && answered && answered->isVisible() &&
          QApplication::activeModalWidget() == answered)
        GiveUp(answered);
      return;
    }
    if (clock_.elapsed() > kStateMs) {
      timer_.stop();
      ADD_FAILURE() << "no modal window " << name_.toStdString() << (w ? ", only " + w->objectName().toStdString() : std::string());
      GiveUp(w);
    }
  }
  QString name_;
  std::function<void(QWidget *)> act_;
  QPointer<QWidget> besides_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool done_ = false;
};

// Answers a file dialog of Qt's own with the file (a native, UTF-8 path), typed into its name
// field as a user would.
inline void AnswerFileDialog(QWidget *dialog, const std::string &file) {
  auto *d = static_cast<QFileDialog *>(dialog);
  const std::string::size_type slash = file.rfind('/');
  d->setDirectory(QString::fromStdString(file.substr(0, slash)));
  auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
  if (!edit) {
    ADD_FAILURE() << "the file dialog has no name field";
    static_cast<QDialog *>(d)->reject();
    return;
  }
  edit->setText(QString::fromStdString(file.substr(slash + 1)));
  static_cast<QDialog *>(d)->done(QDialog::Accepted);
}

inline std::string ShotPath(const std::string &name) {
  std::string dir = std::string(VX_BIN_DIR) + "/../screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  return dir + "/" + name + ".png";
}

inline void SaveShot(QWidget *w, const std::string &name) {
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString::fromStdString(ShotPath(name))));
}

// Share of the grab's pixels in a rectangle that are dark (text), a rough check that lines
// are drawn there.
inline double DarkShare(const QImage &shot, const QRect &r) {
  int dark = 0, all = 0;
  for (int y = r.top(); y < r.bottom(); y += 2)
    for (int x = r.left(); x < r.right(); x += 2) {
      ++all;
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
    }
  return all ? static_cast<double>(dark) / all : 0;
}

// The program's own error boxes, shown while the object lives: each one read ("message |
// extra") and answered from a timer, as a person does: with OK, or with a key (Enter, Esc)
// to the control that has the focus; closed tells whether the answer closed it.
class ErrorBoxAnswers : public QObject {
 public:
  explicit ErrorBoxAnswers(Qt::Key key = Qt::Key_unknown) : key_(key) {
    saved_ = ErrorDialogHook;
    ErrorDialogHook = &ShowErrorDialog;
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      if (!Settled()) return;  // the answer is on its way
      QWidget *m = QApplication::activeModalWidget();
      if (!m || m->objectName() != QLatin1String("TErrorMes") || !m->isVisible() || m == last_) return;
      last_ = m;
      auto *text = m->findChild<QLabel *>("Label2");
      auto *extra = m->findChild<QLabel *>("Label3");
      shown.push_back((text ? GetText(text) : std::string()) + " | " + (extra ? GetText(extra) : std::string()));
      closed.push_back(false);
      pending_ = true;
      if (key_ != Qt::Key_unknown) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && m->isAncestorOf(focus) ? focus : m, key_);
      } else if (auto *ok = m->findChild<QPushButton *>("OKBut")) {
        DriveWindow::Click(ok);
      }
    });
    timer_.start();
  }
  ~ErrorBoxAnswers() override { ErrorDialogHook = saved_; }
  // Whether the last box answered is gone (hidden or deleted).
  bool Settled() {
    if (pending_ && (!last_ || !last_->isVisible())) {
      closed.back() = true;
      pending_ = false;
    }
    return !pending_;
  }
  std::vector<std::string> shown;
  std::vector<bool> closed;

 private:
  Qt::Key key_;
  bool pending_ = false;
  ErrorDialogFn saved_ = nullptr;
  QTimer timer_;
  QPointer<QWidget> last_;
};

// Whether this process runs on a screen of the given size.
bool ScreenIs(int w, int h);

}  // namespace wintest
