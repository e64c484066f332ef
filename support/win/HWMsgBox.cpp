#include "support/win/HWMsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/qt/VxForm.h"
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
  QPointer<QWidget> back = QApplication::activeWindow();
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
