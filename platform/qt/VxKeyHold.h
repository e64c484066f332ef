// Keys typed while a window comes up, and keys typed on after a box.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;
class QWindow;

namespace keyhold {

// Watches the input of the application from the first form on.
void Install();
// Whether key is the keyboard's repeat of a key held down rather than a press of its own. On X
// the server tells (Qt's own mark takes two presses typed in one millisecond for a repeat);
// keys made by the program, and keys of a window system that reports no presses, as marked.
bool Repeated(const QKeyEvent &key);
// The window manager's close key (Alt+F4) reached the program and closed a window: closes the
// window manager asks for on that key's repeats, held down since, are not taken.
void CloseKeyTaken(const QKeyEvent &key);
// Whether the person pressed a mouse button after the time from, at or before to (key times
// of the window system), wherever the pointer was: a click the window manager took for itself
// reaches no window. False where the window system reports no such presses.
bool ButtonPressedBetween(quint64 from, quint64 to);
// A key pressed or released on the keyboard (its key code and time), as the window system
// reports it apart from the windows; no such report comes for a repeat. On X, Install asks
// the server for them.
void FromTheKeyboard(bool released, quint32 keyCode, quint64 time);
// Whether the handling of a key is still going on (its handler has not yet returned
// to the event loop that delivered it): a window opened now is opened by that input.
bool InputInFlight();
// A modal window just shown by such a key: until it is active with the focus in it, the keys
// that the other windows of the program still get are held (those windows take no clicks
// meanwhile), then given to the focus widget in order. No time limit: a window the window
// system leaves inactive is asked again to take the keyboard. keyboardWasWith: the window
// that had the keyboard when the dialog showed (may be none).
void Hold(QWidget *dialog, QWindow *keyboardWasWith);
// The same for a window of the owner chain, however it was opened: the keys typed to the
// window that had the keyboard (the owner, which stays on the screen meanwhile) wait until the
// window has the keyboard, another window is given it or a modal window comes up. The other
// windows keep their keys and clicks.
void HoldChained(QWidget *window, QWindow *keyboardWasWith);
// A window shown first while the handling opens another one (a progress window before the list
// it prepares): while it is up, the keys typed to it or to the window that had the keyboard
// are held; they go to the next window the handling shows, or once the handling is done to
// the focus widget. Windows shown meanwhile count as opened by input.
void HoldForNext(QWidget *interim, QWindow *keyboardWasWith);
// The window shown first was cancelled (Esc), so the next window will not come: the keys held
// for it are dropped with the opening, not given to the window typed in.
void DropHeldForNext();
// Whether keys are held for window now.
bool Holding(const QWidget *window);
// The window that comes up now, opened by a key typed to window (keys typed to window are held
// for it): a modal window, a window of the owner chain, or one shown first while the handling
// opens another; null when none.
QWidget *ComingOver(const QWidget *window);
// The modal run of dialog is over: it blocks as a modal window again when shown next. Keys
// held for a dialog that never took the keyboard go nowhere, not to the window underneath.
void EndHold(QWidget *dialog);
// A modal window in its run stands aside (hidden) while another window is up for it, and comes
// back after it: keys typed as that window goes wait for it, none of them breaks the command.
void StandAside(QWidget *window, bool aside);
// Gives keys still held to the focus widget, in order; while the key that opened the window
// is still being handled, once that is done (or to the next window it opens).
void DeliverHeld();
// While one lives, line is where the person types the next command (the command window's
// input line while a typed line runs): boxes over its window hand typing on to it, and what
// they say is kept by keep (the window's output), so a box closed by typing on is not lost.
// The command runs from then until RunEnded (or its end): an Esc typed meanwhile is for
// stopping it (see EscOfTheRun).
class TypingLine {
 public:
  explicit TypingLine(QWidget *line, std::function<void(const QString &)> keep = {});
  ~TypingLine();
  TypingLine(const TypingLine &) = delete;
  TypingLine &operator=(const TypingLine &) = delete;
};
// A box that handed typing on (or a modal window that had the keyboard) has closed: the window
// of line gets the keyboard at once, unless a modal window other than it rules now. On X
// the input focus is set here, before the window manager gets round to it: keys typed
// meanwhile would go to the root window and be lost.
void KeyboardBackTo(QWidget *line);
// The command typed in a line has ended (window: the window it was typed in). A key the
// person typed while it ran and that is read only now came too late for it: an Esc meant to
// stop it is not one for the window at rest. On X the end is marked with the window system,
// so TypedWhileTheRunWent tells the two apart (elsewhere it is always false).
void RunEnded(QWidget *window);
bool TypedWhileTheRunWent(const QKeyEvent &key);
// Whether an Esc read by the window at rest belongs to the run that ended: typed while it
// went, the keyboard's repeat of an Esc held down since, or the second press of the Esc that
// stopped it (a stop is often asked for twice, and the second press may come after the stop
// was carried out). Once the person typed another key or clicked after that Esc, or pressed
// Esc twice already while the run went, an Esc at rest is the window's own.
bool EscOfTheRun(const QKeyEvent &key);
// Whether the person went to another program: on X, a window of another program has the
// input focus now. Nothing of the program takes the keyboard back from it.
bool OtherProgramHasKeyboard();
// Watches whether a modal window has the keyboard until it goes. When it had it, Back gives
// the keyboard at once to the window the person works in next (KeyboardBackTo): keys typed
// on right after the Enter that closed it are not lost while the window manager gets round
// to it.
class KeyboardWatch : public QObject {
 public:
  explicit KeyboardWatch(QWidget *window);
  // to: where the person typed before the window came up (or its window); none: nothing moves.
  void Back(QWidget *to);

 protected:
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  QWidget *window_;
  bool had_ = false;
};
// A box over window that hands typing on says text: the window's typing line keeps it (see
// TypingLine). Nothing happens where no typing line is over the window.
void KeepWhatTheBoxSays(const QWidget *window, const QString &text);
// Whether typing on into line has begun: keys passed on to it still wait for their place.
bool TypingOnInto(const QWidget *line);
// The typing line a box over window hands typing on to; null when there is none.
QWidget *TypingLineOver(const QWidget *window);
// Typing goes on in line: key, and every key typed after it, go into line once the handling
// that runs now is done and no modal window is up (keys to a modal window that comes up
// meanwhile still reach it). older: the key came before those passed on already. An Enter
// before the first character of the line goes nowhere.
void PassOn(const QKeyEvent &key, QWidget *line, bool older = false);
// The program waits for the user in a loop of its own (not a modal window's): keys that wait
// for the running handling go to the focus widget now.
void UserAwaited();
// Keys still held, waiting for their place (for tests).
int HeldCount();
// On X, after a window of the program went, the keyboard is kept for the keys typed on until
// the window manager has settled the focus, this long at most, or until a mouse button is
// pressed anywhere on the screen.
constexpr int kKeyboardKeptAtMostMs = 4000;

// While one lives, the handling of typed input goes on, as in a flight (also for input that
// did not come from the window system): windows opened meanwhile hold keys, and keys passed
// on wait for its end.
class Handling {
 public:
  Handling();
  ~Handling();
  Handling(const Handling &) = delete;
  Handling &operator=(const Handling &) = delete;
};

}  // namespace keyhold
