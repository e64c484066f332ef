// The modal text editor in which memos, text files and field lists are edited. The caller
// fills it (SetLines), may centre it on its own bounds (Addjust), shows it (ShowEditor),
// reads the lines afterwards and then deletes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HWTEdit2.h"

class QDialog;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QTimer;

class TEditText : public TForm {
  Q_OBJECT
 public:
  explicit TEditText(QWidget *owner);

  QPlainTextEdit *MemPrg;
  QPushButton *Button1;  // save
  QPushButton *Button2;  // close, after the first key cancel
  QPushButton *Button3;  // font
  QWidget *StatusBar;
  QLabel *Panels[4];
  QTimer *Timer1;
  QDialog *FindDialog1 = nullptr;  // made on first use

  // Close reasons: crClosed is OK (Button2, or F10/F12 with nothing to save), crEscape is Esc.
  enum : int { crNone = 0, crSaved = 1, crClosed = 2, crFrame = 5, crSavedByKey = 10, crEscape = 20 };

  bool editable = false;
  bool *resultFlag = nullptr;
  int closeReason = crNone;
  int pendingKey = 0;  // 1 after Ctrl+Q
  bool touched = false;
  std::string *fontNameVar = nullptr;
  size_t fontNameMax = 255;
  int32_t *fontSizeVar = nullptr;
  int32_t ownerLeft = 0, ownerTop = 0, ownerWidth = 0, ownerHeight = 0;
  // A save that would not fit in a memo buffer is refused and the window stays open.
  bool checkFit = true;

  // Shows the window modally. editable goes in as whether the text may change and comes
  // back true when the user saved. A non-empty font name and a non-zero size set the text
  // field's font; the font button writes the user's choice back into them.
  void ShowEditor(int32_t captionMsg, bool &editableResult, const std::string &caption, std::string *fontName,
                  int32_t *fontSize, size_t fontNameMaxLength = 255);
  // Centres the window on the owner bounds when windows open within their frame.
  void Addjust();
  // The owner's bounds as Addjust uses them (nothing for no owner).
  void TakeOwnerBounds(QWidget *owner);

  void SetLines(const EditLines &lines);
  EditLines Lines() const;
  bool Modified() const;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void UpdateStatus();
  // Searches forward from the end of the selection; false when nothing was found.
  bool FindNext(const std::string &what, bool matchCase, bool wholeWord);

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  bool Save(int reason);
  // Closes without saving, for the reason given.
  void CloseUnsaved(int reason);
  void EscapeKey();
  bool TextKey(QKeyEvent *e);
  bool CtrlKey(int key);
  void SecondKey(int key);
  void OpenFind();
  void CharMap();
  void Layout();
  bool loading_ = false;
};

// Selects the first occurrence after the memo's selection (the whole-word and case rules of
// the editors); false when there is none.
bool FindInMemo(QPlainTextEdit *memo, const std::string &what, bool matchCase, bool wholeWord);
// The editors' find dialog, a child of parent; findNext gets the text and the two options
// and returns false when nothing was found, which closes the dialog.
QDialog *CreateFindDialog(QWidget *parent, std::function<bool(const std::string &, bool, bool)> findNext);
void ShowFindDialog(QDialog *dialog);
// Keys of the editors: Ctrl alone among the modifiers; a key that is only a modifier.
bool IsCtrlOnly(const QKeyEvent *e);
bool IsModifierKey(int key);
// Ctrl+Y of the editors: the caret line goes, line end included.
void DeleteCaretLine(QPlainTextEdit *memo);
