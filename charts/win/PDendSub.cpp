/*
 * Splits a dendrogram's leaves between an unmarked and a marked list, writing each change straight
 * into the marks, threshold and confirmation flag that the caller passed by reference.
 * RefreshItemLists rebuilds both lists from the marks; a move or a toggle changes one mark and
 * calls it again, so the lists hold no state of their own. A threshold taken from Edit1 withdraws
 * the confirmation. The referenced data must outlive the dialog, which frees itself on closing.
 */
#include "charts/win/PDendSub.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>

#include "platform/qt/VxText.h"
#include "support/HSstr1.h"

// Entry 0 of marks stands for no leaf, so 11 entries and a leafCount of 20 give 10 leaves. An
// empty vector gives -1, and the loop from 1 then lists nothing.
Tpdendrosub::Tpdendrosub(QWidget *owner, std::vector<uint8_t> &marks, int32_t leafCount, int32_t &threshold,
                         bool &marksConfirmed)
    : TForm(owner, "Tpdendrosub"),
      marks_(marks),
      leafCount_(std::min<int32_t>(leafCount, static_cast<int32_t>(marks.size()) - 1)),
      threshold_(threshold),
      confirmed_(marksConfirmed) {
  SetKeyPreview(true);
  SetCaption("Unterteilung");
  setGeometry(100, 100, 420, 380);
  Lb1 = MakeControl<QListWidget>(this, "Lb1");
  Lb1->setGeometry(10, 10, 150, 250);
  Lb2 = MakeControl<QListWidget>(this, "Lb2");
  Lb2->setGeometry(260, 10, 150, 250);
  auto button = [this](const char *name, int y, const char *text) {
    auto *b = MakeControl<QPushButton>(this, name);
    b->setAutoDefault(false);
    SetText(b, text);
    b->setGeometry(168, y, 84, 26);
    return b;
  };
  BtNeu = button("BtNeu", 60, "Hinzuf\xFCgen");
  BtEx = button("BtEx", 100, "Entfernen");
  BtClose = button("BtClose", 340, "Schlie\xDF" "en");
  MaskEdit1 = MakeControl<QLineEdit>(this, "MaskEdit1");
  MaskEdit1->setGeometry(168, 180, 84, 24);
  MaskEdit1->setMaxLength(5);
  Label1 = MakeControl<QLabel>(this, "Label1");
  SetText(Label1, "Automatische Berechnung - Schwellwert :");
  Label1->setGeometry(10, 272, 300, 24);
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Edit1->setGeometry(310, 272, 100, 24);
  SetText(Edit1, "0");
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(10, 304, 300, 24);
  connect(BtNeu, &QPushButton::clicked, this, [this] { BtNeuClick(); });
  connect(BtEx, &QPushButton::clicked, this, [this] { BtExClick(); });
  connect(BtClose, &QPushButton::clicked, this, [this] { Close(); });
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Change(); });
  SetCloseAction(CloseAction::Free);
}

void Tpdendrosub::RefreshItemLists(bool select) {
  Lb1->clear();
  Lb2->clear();
  for (int32_t k = 1; k <= leafCount_; ++k)
    (marks_[static_cast<size_t>(k)] ? Lb2 : Lb1)->addItem(QString::fromLatin1("Item ") + QString::number(k));
  BtNeu->setEnabled(Lb1->count() > 0);
  BtEx->setEnabled(Lb2->count() > 0);
  // The figure shown is one more than the marks: three marked leaves give 4, none gives 1.
  SetText(Label2, IntStr(Lb2->count() + 1) + " Arten.");
  if (select) {
    if (Lb1->count() > 0) Lb1->setCurrentRow(0);
    if (Lb2->count() > 0) Lb2->setCurrentRow(0);
  }
}

void Tpdendrosub::Move(QListWidget *list, bool mark) {
  const int row = list->currentRow();
  if (row < 0) return;  // nothing selected: nothing to move
  int32_t k = 0;
  // The leaf number is read back from the text after its first five characters, so this offset and
  // the wording in RefreshItemLists must change together.
  if (ParseInt(list->item(row)->text().mid(5).toStdString(), k) != 0 || k < 1 || k > leafCount_) return;
  marks_[static_cast<size_t>(k)] = mark ? 1 : 0;
  RefreshItemLists(false);
  // The refresh has cleared the selection. Moving the last of five entries (row 4) leaves four, so
  // row 3 is taken; further up, the same row now holds the following leaf.
  if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
}

void Tpdendrosub::BtNeuClick() { Move(Lb1, true); }
void Tpdendrosub::BtExClick() { Move(Lb2, false); }

void Tpdendrosub::MaskEdit1Enter() {
  const std::string t = TrimmedCopy(GetText(MaskEdit1));
  int32_t k = 0;
  if (t.empty() || !IsNumberStr(t) || ParseInt(t, k) != 0) return;
  // Only the leaves listed: a number outside them is ignored.
  if (k >= 1 && k <= leafCount_) {
    marks_[static_cast<size_t>(k)] = marks_[static_cast<size_t>(k)] ? 0 : 1;
    RefreshItemLists(true);
  }
  SetText(MaskEdit1, "");
}

void Tpdendrosub::Edit1Change() {
  const std::string t = TrimmedCopy(GetText(Edit1));
  int32_t v = 0;
  if (!t.empty() && IsNumberStr(t) && ParseInt(t, v) == 0) {
    threshold_ = v;
    confirmed_ = false;
  } else {
    SetText(Edit1, "0");
  }
}

void Tpdendrosub::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Spontaneous show events come from the window system, as after minimising; skipping them keeps
  // the current selection.
  if (!e->spontaneous()) RefreshItemLists(true);
}

bool Tpdendrosub::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    QWidget *t = KeyTarget();
    if (t == Lb1) BtNeuClick();
    else if (t == Lb2) BtExClick();
    else if (t == MaskEdit1) MaskEdit1Enter();
    else if (t == Edit1) Edit1Change();
    else return false;
    return true;
  }
  return false;
}

void Tpdendrosub::FormClose(CloseAction &action) {
  // Escape closes without moving the focus, so a threshold still being typed is taken here.
  if (Edit1->hasFocus()) Edit1Change();
  action = CloseAction::Free;
}
