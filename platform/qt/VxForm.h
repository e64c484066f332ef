// Form base of every window: an owner, a modal result, close actions and the
// owner chain of modeless windows.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QPushButton>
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

  // Runs a modal loop and returns the modal result. A form whose close action is
  // Free is deleted before this returns: read nothing from it afterwards.
  int ShowModal();
  bool InModalLoop() const { return inModal_; }
  int ModalResultValue() const { return modalResult_; }
  // A non-zero result closes a modal form.
  void SetModalResult(int r);

  // Closes through FormClose; the action decides what happens (Hide by default).
  void Close();
  void SetCloseAction(CloseAction a) { closeAction_ = a; }
  CloseAction DefaultCloseAction() const { return closeAction_; }

  // The modeless chain: hides and disables the owner, shows this form and, when it
  // closes, frees it and shows and re-enables the owner.
  void ShowChained();

  // With key preview the form sees every key of its controls first (FormKey).
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  bool KeyPreview() const { return keyPreview_; }

  // Esc clicks the cancel button; Enter outside a button clicks the default button.
  void SetCancelButton(QPushButton *b) { cancelButton_ = b; }
  void SetDefaultButton(QPushButton *b);
  // Clicking the button sets the form's modal result.
  void SetButtonModalResult(QPushButton *b, int result);

  // Only the system menu in the frame: no close, minimise or maximise buttons.
  void SetSystemMenuOnly();
  void SetNoFrameButtons();

 protected:
  // Called on every close; the handler may change the action.
  virtual void FormClose(CloseAction &action) {}
  // Key preview: return true to consume the key. KeyTarget() is the control it was meant for.
  virtual bool FormKey(QKeyEvent *e) { return false; }
  QWidget *KeyTarget() const { return keyTarget_; }

  void closeEvent(QCloseEvent *e) override;
  void reject() override;
  bool eventFilter(QObject *obj, QEvent *ev) override;

 private:
  void OwnerGone();

  QPointer<QWidget> owner_;
  QPointer<QPushButton> cancelButton_;
  CloseAction closeAction_ = CloseAction::Hide;
  int modalResult_ = mrNone;
  bool inModal_ = false;
  bool closing_ = false;
  bool freeAfterModal_ = false;
  bool chained_ = false;
  bool keyPreview_ = false;
  QWidget *keyTarget_ = nullptr;
};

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
