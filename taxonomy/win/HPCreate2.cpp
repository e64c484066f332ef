// The new-table window (TMRV9).
#include "taxonomy/win/HPCreate2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "commands/HDCom.h"
#include "commands/HDSettings.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWpos.h"
#include "taxonomy/HPCreate2.h"
#include "taxonomy/win/HPStructure2.h"

// One string for the whole run, handed out by reference: BtGoClick writes through it and
// FormCreate reads it. It is empty until the first table is attempted.
std::string &TMRV9::RememberedFolder() {
  static std::string folder;
  return folder;
}

TMRV9::TMRV9(QWidget *owner) : TForm(owner, "TMRV9") {
  Label1 = MakeControl<QLabel>(this, "Label1");
  Lb2 = MakeControl<QLabel>(this, "Lb2");
  Lb3 = MakeControl<QLabel>(this, "Lb3");
  Lb4 = MakeControl<QLabel>(this, "Lb4");
  Lb5 = MakeControl<QLabel>(this, "Lb5");
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Ed1 = MakeControl<QLineEdit>(this, "Ed1");
  Ed2 = MakeControl<QLineEdit>(this, "Ed2");
  Ed3 = MakeControl<QLineEdit>(this, "Ed3");
  Ed4 = MakeControl<QLineEdit>(this, "Ed4");
  Bt1 = MakeControl<QPushButton>(this, "Bt1");
  BtGo = MakeControl<QPushButton>(this, "BtGo");
  BtExit = MakeControl<QPushButton>(this, "BtExit");
  for (QPushButton *b : {Bt1, BtGo, BtExit}) b->setAutoDefault(false);
  connect(Bt1, &QPushButton::clicked, this, [this] { Bt1Click(); });
  connect(BtGo, &QPushButton::clicked, this, [this] { BtGoClick(); });
  connect(BtExit, &QPushButton::clicked, this, [this] { Close(); });
  // editingFinished comes with Enter or when the focus leaves the box, so the name is checked
  // then, while textChanged keeps the Create button in step with every keystroke.
  connect(Ed1, &QLineEdit::editingFinished, this, [this] { Ed1Exit(); });
  connect(Ed1, &QLineEdit::textChanged, this, [this] { UpdateStates(); });
  SetKeyPreview(true);
  FormCreate();
}

// messages: 1520, 179, 782, 1521, 1522, 1523, 1526, 1527
void TMRV9::FormCreate() {
  SetFontNameSize(this, SystemFont, SystemFontSize);
  SetSystemMenuOnly();
  for (QPushButton *b : {BtGo, BtExit}) SetFontSize(b, SystemButtonPt);
  const int bh = SystemBtHeight > 0 ? SystemBtHeight : 26;
  std::string folder = RememberedFolder();
  // The test itself makes the remembered folder the current one. If it is gone, or none was
  // remembered yet, the box starts with the working folder.
  if (folder.empty() || ChangeDir(folder) != 0) folder = WorkingDir;
  Edit1->setText(FromWin1252(folder));
  Edit1->setReadOnly(true);
  SetCaption(MsgText(1520));
  const std::pair<QWidget *, int> captions[] = {{BtExit, 179}, {BtGo, 782},  {Label1, 1521}, {Lb2, 1522},
                                                {Lb3, 1523},   {Lb4, 1526}, {Lb5, 1527}};
  for (const auto &[w, msg] : captions) SetText(w, MsgText(msg));
  const int w = 560, h = 330;
  resize(w, h);
  Label1->setGeometry(16, 12, w - 32, 20);
  Edit1->setGeometry(16, 34, w - 32 - 44, 24);
  Bt1->setGeometry(w - 16 - 36, 34, 36, Edit1->height());
  SetText(Bt1, "...");
  Lb2->setGeometry(16, 72, 370, 20);
  Ed1->setGeometry(16, 94, 160, 24);
  Ed1->setMaxLength(12);  // the name keeps its extension once the box was left
  QLabel *labels[] = {Lb3, Lb4, Lb5};
  QLineEdit *edits[] = {Ed2, Ed3, Ed4};
  // Three label and box pairs, 44 apart: labels at 132, 176 and 220, each box 20 below its label,
  // the last ending at 264 above the buttons.
  for (int i = 0; i < 3; ++i) {
    labels[i]->setGeometry(16, 132 + 44 * i, 200, 20);
    edits[i]->setGeometry(16, 152 + 44 * i, w - 32, 24);
  }
  Ed2->setMaxLength(60);
  BtGo->setGeometry(16, h - 12 - bh, 160, bh);
  BtExit->setGeometry(w - 16 - 160, h - 12 - bh, 160, bh);
  BtGo->setEnabled(false);
  CenterOnScreen(this);
  UpdateStates();
}

// Without an existing folder neither name nor aliases can be typed. The Create button depends on
// the name alone.
void TMRV9::UpdateStates() {
  const bool folder = !Edit1->text().isEmpty() && OsFolderExists(ToWin1252(Edit1->text()));
  for (QLineEdit *e : {Ed1, Ed2, Ed3, Ed4}) e->setEnabled(folder);
  BtGo->setEnabled(!Ed1->text().isEmpty());
}

void TMRV9::Bt1Click() {
  const std::string start = ToWin1252(Edit1->text());
  // An empty answer means no folder was chosen and the box stays as it is. If the chosen folder
  // cannot be entered, the window goes back to the starting one and shows where it really is.
  const std::string chosen = SelectFolderHook(start, static_cast<QWidget *>(this));
  if (!chosen.empty()) {
    if (ChangeDir(chosen) == 0) {
      Edit1->setText(FromWin1252(chosen));
    } else if (ChangeDir(start) == 0) {
      Edit1->setText(FromWin1252(OsCurrentFolder()));
    }
  }
  UpdateStates();
}

// The aliases travel in both directions: NewTableNameExit gets the typed ones and may change them.
// They are written back only with an accepted name; a refused name comes back empty, clears the
// box and so disables Create.
void TMRV9::Ed1Exit() {
  std::array<std::string, 3> aliases = {ToWin1252(Ed2->text()), ToWin1252(Ed3->text()), ToWin1252(Ed4->text())};
  const std::string name = NewTableNameExit(ToWin1252(Ed1->text()), aliases, static_cast<QWidget *>(this));
  if (!name.empty()) {
    Ed2->setText(FromWin1252(aliases[0]));
    Ed3->setText(FromWin1252(aliases[1]));
    Ed4->setText(FromWin1252(aliases[2]));
  }
  Ed1->setText(FromWin1252(name));
  UpdateStates();
}

void TMRV9::BtGoClick() {
  const std::string fileName = ToWin1252(Ed1->text());
  if (fileName.empty()) return;
  RememberedFolder() = ToWin1252(Edit1->text());
  const std::array<std::string, 3> aliases = {ToWin1252(Ed2->text()), ToWin1252(Ed3->text()),
                                              ToWin1252(Ed4->text())};
  // Messages and the modal editor run their own event loops, in which this window can be
  // destroyed. The guarded pointer then turns null, and no member may be touched any more.
  QPointer<TMRV9> self(this);
  const int32_t made = CreateEmptyBaseTable(fileName, aliases, static_cast<QWidget *>(this));
  // A form file that could not be made is told before the editor opens on the table.
  if (made == 0) ShowError(static_cast<QWidget *>(this), true, false);
  if (made == 0 && self) {
    auto *editor = new TMRV8(this);
    // After its modal run the editor frees itself, so only the branch that never shows it deletes
    // it by hand.
    editor->SetCloseAction(CloseAction::Free);
    editor->LoadTable(fileName, aliases[0]);
    if (ShowError(static_cast<QWidget *>(this), true, false) == 0 && editor->model.area) {
      // Steps back while the editor is open and returns afterwards, unless the window has gone
      // meanwhile.
      StandAside();
      editor->ShowModal();
      if (self) ShowAgain();
    } else {
      delete editor;
    }
  }
  if (!self) return;
  // A failed creation arrives here directly: its error is shown and the window closes as after a
  // success.
  ShowError(static_cast<QWidget *>(this), true, false);
  Close();
}

void TMRV9::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (Ed1->isEnabled()) Ed1->setFocus();
}

void TMRV9::FormClose(CloseAction &action) {
  (void)action;
  // Choosing a folder changed the current folder of the whole process, so the working folder is
  // set again for the rest of the program.
  if (!WorkingDir.empty()) ChangeDir(WorkingDir);
}

bool TMRV9::FormKey(QKeyEvent *e) {
  if (e->key() != Qt::Key_Escape) return false;
  Close();
  // Escape counts as used; other keys return false above and go on as usual.
  return true;
}
