// The menu bar of a window: an item with no menu of its own (Options, Info) that Alt and its
// letter choose is chosen as a click chooses it. While the person is in the bar (a menu of it
// open, the bar in keyboard mode, or an item with no menu lit by the arrows), its keys are the
// bar's: the window's own keys (arrows that move a map) wait until the person left the bar.
#pragma once
#include <QMenuBar>
#include <QPointer>

class QKeyEvent;

class TMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit TMenuBar(QWidget *parent = nullptr);

  // Whether the person is in the bar, so that a key typed in the window is the bar's.
  bool HoldsKeys() const;
  // A key typed in the window while the bar holds the keys: the bar takes it (also a key it
  // does nothing with, as a menu does). True: the key is used up.
  bool TakeKey(QKeyEvent *e);
  // The person went on elsewhere in the window (a click): the bar's highlight goes out and the
  // window has its keys again.
  void LetKeysGo();
  // Alt as the window sees it: pressed, or let go (with the key's time). An Alt held while the
  // window was moved or resized, or while a button was pressed (the window manager's Alt+drag
  // and Alt+click), was no tap of Alt: the bar leaves the keyboard mode it entered at the release.
  void AltPressed(quint64 time);
  void AltReleased(quint64 time);

 protected:
  bool event(QEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

 private:
  bool MenuOpen() const;
  void LeaveKeyboardMode();

  // The item with no menu the arrows lit from a menu opened by a click: Qt gives the keyboard
  // back to the window there, while the item stays lit and the next arrow goes along the bar.
  QPointer<QAction> litByArrows_;
  bool altDown_ = false;
  bool altDragged_ = false;
  quint64 altPressedAt_ = 0;
};
