/*
 * Asks what to do with an output file that exists and returns the choice as a code in the caller's
 * answer. RunFileDialog takes either a ready question or one built from the file name, and both
 * ways lead to Ask. Ask replies from a remembered answer without showing anything, or shows the
 * dialog modally. AnswerClick then stores the choice, and FormClose packs it into the caller's
 * remembered value if the checkbox is ticked. Both variables are held by pointer and must outlive
 * the dialog.
 */
#include "support/win/HWFEDLG.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/os/osnames.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/win/HWpos.h"

namespace {
constexpr int kFormWidth = 480, kButtonWidth = 120;
}

TFileDialog::TFileDialog(QWidget *owner) : TForm(owner, "TFileDialog") {
  SetCloseAction(CloseAction::Free);
  SetNoFrameButtons();
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(20, 16, kFormWidth - 40, 60);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::PlainText);
  UABut = MakeControl<QPushButton>(this, "UABut");
  UebBut = MakeControl<QPushButton>(this, "UebBut");
  AbbrBut = MakeControl<QPushButton>(this, "AbbrBut");
  cbx = MakeControl<QCheckBox>(this, "cbx");
  ApplyDialogConventions(this, true);
  // Four equal gaps around three buttons: (480 - 360) / 4 is 30, so the buttons start at 30, 180
  // and 330.
  const int gap = (kFormWidth - 3 * kButtonWidth) / 4;
  int x = gap;
  for (QPushButton *b : {UABut, UebBut, AbbrBut}) {
    b->setGeometry(x, 90, kButtonWidth, b->height());
    b->setAutoDefault(false);
    x += kButtonWidth + gap;
  }
  cbx->setGeometry(gap, BottomOf(UABut) + 16, kFormWidth - 2 * gap, 24);
  resize(kFormWidth, BottomOf(cbx) + 16);
  SetCaption(MsgText(182));
  SetText(AbbrBut, MsgText(179));
  SetText(cbx, MsgText(286));
  cbx->setEnabled(false);
  SetCancelButton(AbbrBut);
  // Enter never overwrites: it cancels, also with the focus on another answer (those take
  // no Enter of their own); the keyboard starts on Cancel.
  AbbrBut->setDefault(true);
  SetTakesNoEnter(UABut);
  SetTakesNoEnter(UebBut);
  SetActiveControl(AbbrBut);
  CenterOnScreen(this);
  connect(UABut, &QPushButton::clicked, this, [this] { AnswerClick(kFileAnswerAppend); });
  connect(UebBut, &QPushButton::clicked, this, [this] { AnswerClick(kFileAnswerOverwrite); });
  connect(AbbrBut, &QPushButton::clicked, this, [this] { AnswerClick(kFileAnswerCancel); });
}

// messages: 178, 180, 181, 1362
void TFileDialog::SetAnswerButtons(int32_t buttonFlags) {
  // Bit 1 selects the other text for UABut, bit 2 enables it, and bit 4 selects the other text for
  // UebBut. Flags of 3 show message 181, enabled, beside 178; flags of 0 leave UABut disabled.
  SetText(UABut, MsgText((buttonFlags & 1) ? 181 : 180));
  UABut->setEnabled((buttonFlags & 2) != 0);
  SetText(UebBut, MsgText((buttonFlags & 4) ? 1362 : 178));
}

// messages: 176, 177
void TFileDialog::AskExistingFile(const std::string &fileName, int32_t buttonFlags, uint8_t &answer,
                                  int32_t textMsg, int32_t *remembered) {
  Ask(MsgText(textMsg != 0 ? textMsg : 176) + " " + OsShownPaths(fileName) + " " + MsgText(177), buttonFlags, answer,
      remembered);
}

void TFileDialog::AskExistingFileText(int32_t buttonFlags, const std::string &question, uint8_t &answer,
                                      int32_t *remembered) {
  Ask(question, buttonFlags, answer, remembered);
}

void TFileDialog::Ask(const std::string &question, int32_t buttonFlags, uint8_t &answer, int32_t *remembered) {
  // Bit 0 says that an answer is remembered, and the answer itself starts at bit 4: 33 is odd, and
  // 33 >> 4 gives 2, overwrite.
  if (remembered && (*remembered & 1)) {
    answer = static_cast<uint8_t>(static_cast<uint32_t>(*remembered) >> 4);
    // The dialog has not been shown, so no closing will free it. It must therefore come from new,
    // and no member may be touched after this.
    delete this;
    return;
  }
  SetText(Label1, question);
  SetAnswerButtons(buttonFlags);
  // A dialog that goes away without an answer (its owner closed) cancels.
  answer = kFileAnswerCancel;
  AnswerVar = &answer;
  RememberVar = remembered;
  cbx->setEnabled(remembered != nullptr);
  ShowModal();  // frees the dialog
}

void TFileDialog::AnswerClick(uint8_t answer) {
  // Stored before the modal result is set, so FormClose finds the new answer. The result is mrOk
  // even for cancel; callers go by the answer.
  if (AnswerVar) *AnswerVar = answer;
  SetModalResult(mrOk);
}

void TFileDialog::FormClose(CloseAction &action) {
  // The added 1 tells a remembered answer 0 from nothing remembered: append gives 1, overwrite 33,
  // cancel 49. A ticked box closed without a button remembers cancel, which Ask has put in
  // beforehand.
  if (cbx->isChecked() && RememberVar && AnswerVar) *RememberVar = 1 + 16 * *AnswerVar;
}

void RunFileDialog(WindowHandle owner, const std::string &fileName, const std::string *question,
                   int32_t buttonFlags, uint8_t &answer, int32_t textMsg, int32_t *remembered) {
  auto *d = new TFileDialog(static_cast<QWidget *>(owner));
  if (question) d->AskExistingFileText(buttonFlags, *question, answer, remembered);
  else d->AskExistingFile(fileName, buttonFlags, answer, textMsg, remembered);
}
