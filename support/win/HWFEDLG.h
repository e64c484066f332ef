// File-exists dialog: append to, overwrite or keep an output file that already exists,
// optionally remembering the answer for the files that follow.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"
#include "support/HSTxt4.h"

class QCheckBox;
class QLabel;

class TFileDialog : public TForm {
  Q_OBJECT
 public:
  explicit TFileDialog(QWidget *owner);

  QLabel *Label1;        // the question
  QPushButton *UABut;    // append (or continue): answer 0
  QPushButton *UebBut;   // overwrite: answer 2
  QPushButton *AbbrBut;  // cancel: answer 3
  QCheckBox *cbx;        // do not ask again

  uint8_t *AnswerVar = nullptr;
  int32_t *RememberVar = nullptr;

  // Both free the dialog before they return.
  void AskExistingFile(const std::string &fileName, int32_t buttonFlags, uint8_t &answer, int32_t textMsg,
                       int32_t *remembered);
  void AskExistingFileText(int32_t buttonFlags, const std::string &question, uint8_t &answer,
                           int32_t *remembered);
  void SetAnswerButtons(int32_t buttonFlags);
  void AnswerClick(uint8_t answer);

 protected:
  void FormClose(CloseAction &action) override;

 private:
  void Ask(const std::string &question, int32_t buttonFlags, uint8_t &answer, int32_t *remembered);
};

// The dialog behind AskExistingFile and AskExistingFileText.
void RunFileDialog(WindowHandle owner, const std::string &fileName, const std::string *question,
                   int32_t buttonFlags, uint8_t &answer, int32_t textMsg, int32_t *remembered);
