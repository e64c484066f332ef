// Text input dialog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HWpos.h"

class QLabel;
class QPlainTextEdit;

class TPrgDlg : public TForm {
  Q_OBJECT
 public:
  explicit TPrgDlg(QWidget *owner);

  QLabel *Label1;
  QPlainTextEdit *Memo1;
  QPushButton *Button1;  // OK
  QPushButton *Button2;  // cancel

  // Where the answer goes; set before the dialog is shown.
  std::string *TextVar = nullptr;
  int32_t TextMax = 255;
  bool *ResultVar = nullptr;
  int32_t MaxInput = 0;

  void Button1Click();
  void Button2Click();

 protected:
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;
};

// The window behind AskInputText.
bool RunInputDialog(const std::string &caption, const std::string &labelText, std::string &text,
                    int32_t textMax, WindowHandle owner, int32_t left, int32_t top, bool singleLine,
                    bool selectAll, int32_t maxInputLength, int32_t labelHeight, int32_t width);
