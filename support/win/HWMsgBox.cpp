#include "support/win/HWMsgBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/qt/VxForm.h"
#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"

namespace {
constexpr int kIconMask = 0xF0, kIconStop = 0x10, kIconQuestion = 0x20, kIconExclamation = 0x30,
              kIconInformation = 0x40;

QMessageBox::StandardButtons ButtonsFor(int flags) {
  switch (flags & 0x0F) {
    case kMbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case kMbAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case kMbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kMbYesNo: return QMessageBox::Yes | QMessageBox::No;
    case kMbRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

// A button's letter presses it at once: Qt's press animation keeps the box up a tenth of a
// second longer, and keys typed on meanwhile would go to the box instead of what comes next.
class LetterClicksAtOnce : public QObject {
 public:
  explicit LetterClicksAtOnce(QMessageBox *box) : QObject(box), box_(box) { box->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *, QEvent *ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto *k = static_cast<QKeyEvent *>(ev);
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
    for (QAbstractButton *b : box_->buttons()) {
      const QKeySequence s = b->shortcut();
      if (!s.isEmpty() && b->isVisible() && b->isEnabled() && s[0].key() == k->key()) {
        b->click();
        return true;
      }
    }
    return false;
  }

 private:
  QMessageBox *box_;
};

QMessageBox::Icon IconFor(int flags) {
  switch (flags & kIconMask) {
    case kIconStop: return QMessageBox::Critical;
    case kIconQuestion: return QMessageBox::Question;
    case kIconExclamation: return QMessageBox::Warning;
    case kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}
}  // namespace

int ShowWindowMsgBox(const std::string &caption, const std::string &text, int flags, intptr_t) {
  QMessageBox box;
  box.setObjectName(QStringLiteral("MsgBox"));
  box.setWindowTitle(FromWin1252(caption));
  box.setText(FromWin1252(text));
  box.setIcon(IconFor(flags));
  box.setStandardButtons(ButtonsFor(flags));
  if (flags & kMbDefButton2) {
    // In the order of the flag's button list, not in the order the style lays them out.
    QList<QPushButton *> ordered;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore,
                                          QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (auto *p = qobject_cast<QPushButton *>(box.button(b))) ordered.push_back(p);
    if (ordered.size() >= 2) box.setDefaultButton(ordered[1]);
  }
  new LetterClicksAtOnce(&box);
  QPointer<QWidget> back = QApplication::activeWindow();
  // A notice that ends a typed command closes on the next line typed, which goes on whole.
  if (ButtonsFor(flags) == QMessageBox::Ok) {
    HandTypingOn(&box, back, [&box] {
      if (QAbstractButton *ok = box.button(QMessageBox::Ok)) ok->click();
    });
    // Read or not, what it says stays in the output of the window typed in.
    keyhold::KeepWhatTheBoxSays(back, box.text());
  }
  StandOver(&box);
  const int answer = RunModal(box);
  if (back && back->isVisible() && back->isEnabled()) back->activateWindow();
  switch (answer) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Abort: return kIdAbort;
    case QMessageBox::Retry: return kIdRetry;
    case QMessageBox::Ignore: return kIdIgnore;
    default: return MsgBoxCancelAnswer(flags);
  }
}
