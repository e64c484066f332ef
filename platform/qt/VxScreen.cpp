/*
 * Reads the primary screen's metrics, handles window events on request and moves Windows-1252 text
 * to and from the clipboard. Both ways of handling events go through one counter, which tells a
 * handler whether a job further up the stack is still pumping.
 */
#include "platform/qt/VxScreen.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/VxKeyHold.h"
#include "platform/qt/VxText.h"

namespace {
// Null without a GUI application; sizes then read 0 and the resolution 96.
QScreen *Primary() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr; }
}  // namespace

int ScreenWidth() {
  QScreen *s = Primary();
  return s ? s->geometry().width() : 0;
}

int ScreenHeight() {
  QScreen *s = Primary();
  return s ? s->geometry().height() : 0;
}

int ScreenPixelsPerInch() {
  QScreen *s = Primary();
  return s ? static_cast<int>(s->logicalDotsPerInchY() + 0.5) : 96;
}

namespace {
int pumpDepth = 0;

void Pump(QEventLoop::ProcessEventsFlags flags) {
  if (!QCoreApplication::instance()) return;
  // A handler may pump again, so this is a count: a nested call makes it 2, and only the outermost
  // return brings it to 0.
  ++pumpDepth;
  QCoreApplication::processEvents(flags);
  --pumpDepth;
}
}  // namespace

void ProcessMessages() { Pump(QEventLoop::AllEvents); }
void WaitForMessages() {
  // The program waits for the user: keys typed on for it go to the focus now.
  keyhold::UserAwaited();
  Pump(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
int MessagePumpDepth() { return pumpDepth; }

void ClipboardSetText(const std::string &text) {
  if (QClipboard *c = QGuiApplication::clipboard()) c->setText(FromWin1252(text));
}

std::string ClipboardGetText() {
  QClipboard *c = QGuiApplication::clipboard();
  return c ? ToWin1252(c->text()) : std::string();
}
