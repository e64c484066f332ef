// Form base of every window: an owner, a modal result, close actions and the
// owner chain of modeless windows.
#pragma once
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>

class QKeyEvent;

enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

enum class CloseAction { None, Hide, Free, Minimize };

// A top-level window with an owner. The owner is not the Qt parent: disabling
// an owner must not disable the windows it opened. Forms still die with their owner.
// Positions and sizes are the window's own pixels; the platform draws no frame,
// so Width/Height equal ClientWidth/ClientHeight.
class TForm : public QDialog {
  Q_OBJECT
 public:
  TForm(QWidget *owner, const char *className);
  ~TForm() override;

  QWidget *Owner() const { return owner_; }

  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetLeft(int v) { move(v, y()); }
  void SetTop(int v) { move(x(), v); }
  void SetWidth(int v) { resize(v, height()); }
  void SetHeight(int v) { resize(width(), v); }
  void SetBounds(int l, int t, int w, int h) { setGeometry(l, t, w, h); }

  void SetCaption(const std::string &text);
  std::string Caption() const;

  // Runs a modal loop and returns the modal result. The loop ends when a modal result is
  // set, the form closes, its owner goes or the application ends its loops; hiding the form
  // (to run another window meanwhile) does not end it. A form whose close action is Free is
  // deleted before this returns: read nothing from it afterwards. While a stop request holds
  // (platform/os/osend.h) the form does not show: it closes at once as not answered (mrCancel).
  int ShowModal();
  bool InModalLoop() const { return inModal_; }
  int ModalResultValue() const { return modalResult_; }
  // A non-zero result closes a modal form.
  void SetModalResult(int r);

  // Closes through FormClose; the action decides what happens (Hide by default).
  void Close();
  void SetCloseAction(CloseAction a) { closeAction_ = a; }
  CloseAction DefaultCloseAction() const { return closeAction_; }

  // The modeless chain: disables the owner, shows this form and hides the owner once this
  // form has the keyboard (keys typed meanwhile wait for it); when it closes, frees it and
  // shows and re-enables the owner.
  void ShowChained();

  // Shows the form again after it stood aside for another window (hidden while that was up).
  // A modal form typed at asks for the keyboard again, and keys typed while it comes back wait
  // for it (it would else block the window the keyboard was with, which drops them).
  void ShowAgain();
  // Hides the form while another window is up for it (ShowAgain brings it back).
  void StandAside();

  // The control that has the focus when the form is shown and activated (also when the focus
  // was given to the form itself, which leaves no control to type into).
  void SetActiveControl(QWidget *control);
  QWidget *ActiveControl() const { return activeControl_; }

  // A box that hands typing on: over the window where the person types the next command while
  // one runs (keyhold::TypingLine), the first printable key closes it (TypedOn) and goes, with
  // every key typed after it, into that input line once the command is done.
  void SetHandsTypingOn(bool on) { handsTypingOn_ = on; }
  // That input line, when this form stands over its window; null otherwise.
  QWidget *TypingLine() const;
  // What the box says (Windows-1252) is kept in the output of the window the person types in,
  // when it stands over one: typing on may close it before it is read.
  void KeepWhatItSays(const std::string &text) const;

  // While a guard lives, the form is busy in a handler: when its owner goes meanwhile it
  // leaves the screen at once and is freed after the last guard, not under the handler.
  // Key preview (FormKey) and the modal run of a form it owns hold one.
  class Busy {
   public:
    explicit Busy(TForm *f);
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

   private:
    QPointer<TForm> form_;
  };

  // With key preview the form sees every key of its controls first (FormKey). The form
  // watches its own controls (and those added later) with its event filter, never the
  // whole application.
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  bool KeyPreview() const { return keyPreview_; }

  // Runs work once control is back in the event loop, at most one pending call per slot
  // (0..31): work that may open a modal box has no place inside a show, resize or
  // activation event, which must end before the window is on the screen.
  void Soon(int slot, const std::function<void()> &work);

  // Esc clicks the cancel button; Enter outside a button clicks the default button.
  void SetCancelButton(QPushButton *b) { cancelButton_ = b; }
  void SetDefaultButton(QPushButton *b);
  // Enter on a focused button presses it, unless the button takes no Enter of its own: then
  // Enter goes to the default button as from any other control (a dialog whose Enter must
  // never press a harmful answer the keyboard was moved onto).
  static void SetTakesNoEnter(QPushButton *b);
  // Clicking the button sets the form's modal result.
  void SetButtonModalResult(QPushButton *b, int result);

  // A window shown while its owner runs modally stands over the owner and takes input.
  void setVisible(bool visible) override;
  // In a modal run, ends the run with the result (as a modal result does, without FormClose).
  void done(int r) override;

  // Only the system menu in the frame: no close, minimise or maximise buttons.
  void SetSystemMenuOnly();
  void SetNoFrameButtons();

 protected:
  // Called on every close; the handler may change the action.
  virtual void FormClose(CloseAction &action) {}
  // Key preview: return true to consume the key. KeyTarget() is the control it was meant for.
  virtual bool FormKey(QKeyEvent *e) { return false; }
  QWidget *KeyTarget() const { return keyTarget_; }
  // A box that hands typing on: the printable key is passed on already; by default the box
  // closes through its close.
  virtual void TypedOn() { Close(); }

  bool event(QEvent *e) override;

  void closeEvent(QCloseEvent *e) override;
  void reject() override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void OwnerGone();
  void EndModal();
  void HideChainOwner();
  int ClosedByStop();
  void Watch(QWidget *w);
  // Keys and clicks while the person is in the window's menu bar: none of the bar's, the bar's
  // (no key preview, no form key), or used up.
  enum class MenuBarKey { None, Bars, UsedUp };
  MenuBarKey InMenuBar(QObject *obj, QEvent *ev);

  QPointer<QWidget> owner_;
  QPointer<QEventLoop> modalLoop_;
  bool modalEnded_ = false;
  bool ownTransient_ = false;
  int busy_ = 0;
  bool freeWhenIdle_ = false;  // the owner went while the form was busy
  uint32_t soonPending_ = 0;
  const QEvent *previewedKey_ = nullptr;  // a key press passed up to the parents is seen once
  QPointer<QObject> previewedAt_;
  QPointer<QPushButton> cancelButton_;
  CloseAction closeAction_ = CloseAction::Hide;
  int modalResult_ = mrNone;
  bool inModal_ = false;
  bool closing_ = false;
  bool freeAfterModal_ = false;
  bool chained_ = false;
  bool keyPreview_ = false;
  bool handsTypingOn_ = false;
  bool hideOwnerWhenActive_ = false;
  QPointer<QWidget> activeControl_;
  QWidget *keyTarget_ = nullptr;
};

// A dialog without a default button gets its one OK button as the default (Enter presses it,
// as on any desktop); a dialog that names its default, or has no or several OK buttons, is
// left as it is.
void ChooseDefaultButton(QWidget *dialog);

// A key that types a character: printable text, no Ctrl, Alt or Meta.
bool TypesCharacter(const QKeyEvent *e);

// A box that is no form (a message box with only OK) hands typing on as a form does
// (TForm::SetHandsTypingOn) while it stands over the window over: close runs once the first
// character went on.
void HandTypingOn(QWidget *box, QWidget *over, const std::function<void()> &close);

// The control takes the keyboard: its window comes to the front and is activated, and the
// control gets the focus (what focusing a control of another window means to a person).
void TakeKeyboard(QWidget *control);

// Shrinks and moves a top-level window so that it lies inside its screen's free area; the
// form base does it for every form it shows.
void FitWindowToScreen(QWidget *w);

// A box or modal window stands over the window given, else over the modal window or the
// window the user works in, so that the window system keeps it on top of that one.
void StandOver(QWidget *box, QWidget *over = nullptr);

// Tag of a control (the windows use it to tell buttons and labels apart).
void SetTag(QObject *o, int tag);
int Tag(const QObject *o);

// Font of a window or control by name and point size (name in Windows-1252).
void SetFontNameSize(QWidget *w, const std::string &name, int pointSize);
void SetFontSize(QWidget *w, int pointSize);

// Creates a control with its object name, as child of parent.
template <class T>
T *MakeControl(QWidget *parent, const char *name) {
  T *c = new T(parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// Bottom and right edge as the windows count them: top + height, left + width.
inline int BottomOf(const QWidget *w) { return w->y() + w->height(); }
inline int RightOf(const QWidget *w) { return w->x() + w->width(); }
