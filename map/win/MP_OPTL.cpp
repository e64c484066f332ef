/*
 * Runs the dialog that moves map layers between a list of available ones and a list of selected
 * ones and reorders the latter. The choice object, made from the caller's entries, holds the
 * state, and the two list widgets are a picture of it. A button changes the choice, then Refill
 * rebuilds both lists and clbclick enables the buttons that fit the new rows. The caller's array
 * is written by OK alone, so leaving in another way drops the changes.
 */
#include "map/win/MP_OPTL.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"
#include "support/win/HWpos.h"

namespace {
QString Q(const std::string &s) { return FromWin1252(s); }

// The layer numbers travel as item data; the texts are only shown.
void Fill(QListWidget *list, const std::vector<int32_t> &layers, int row) {
  list->clear();
  for (int32_t layer : layers) {
    auto *item = new QListWidgetItem(Q(MapMsgText(2200 + layer)), list);
    item->setData(Qt::UserRole, layer);
  }
  // A row of -1 or one past the end selects nothing, which also covers an empty list.
  if (row >= 0 && row < list->count()) list->setCurrentRow(row);
}
}  // namespace

TSField::TSField(QWidget *owner, std::array<int32_t, 8> &entries)
    : TForm(owner, "TSField"), entries_(entries), choice_(entries) {
  setObjectName(QStringLiteral("SField"));
  SetCaption(MapMsgText(2147));
  auto label = [this](int msg, int x, int y, int w) {
    auto *l = new QLabel(Q(MapMsgText(msg)), this);
    l->setGeometry(x, y, w, 20);
    return l;
  };
  label(2148, 12, 8, 400);
  label(2149, 12, 34, 170);
  label(2150, 250, 34, 170);
  ListBox1 = MakeControl<QListWidget>(this, "ListBox1");
  ListBox1->setGeometry(12, 56, 170, 170);
  ListBox2 = MakeControl<QListWidget>(this, "ListBox2");
  ListBox2->setGeometry(250, 56, 170, 170);
  const char *arrowText[4] = {">", "<", "^", "v"};
  const char *arrowName[4] = {"BtAdd", "BtDel", "BtUp", "BtDown"};
  for (int tag = 1; tag <= 4; ++tag) {
    QPushButton *b = MakeControl<QPushButton>(this, arrowName[tag - 1]);
    b->setText(QString::fromLatin1(arrowText[tag - 1]));
    b->setGeometry(196, 66 + (tag - 1) * 38, 40, 30);
    SetTag(b, tag);
    connect(b, &QPushButton::clicked, this, [this, tag] { Btdeladd(tag); });
    arrows_[tag - 1] = b;
  }
  label(2211, 12, 232, 200);
  label(2212, 250, 232, 200);
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button1->setText(Q(MapMsgText(471)));
  Button1->setGeometry(12, 262, 80, 28);
  Button4 = MakeControl<QPushButton>(this, "Button4");
  Button4->setText(Q(MapMsgText(472)));
  Button4->setGeometry(100, 262, 80, 28);
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button2->setText(QStringLiteral("OK"));
  Button2->setGeometry(250, 262, 80, 28);
  Button3 = MakeControl<QPushButton>(this, "Button3");
  Button3->setText(Q(MapMsgText(179)));
  Button3->setGeometry(340, 262, 80, 28);
  connect(Button1, &QPushButton::clicked, this, [this] {
    choice_.All();
    Refill(-1, 0);
  });
  connect(Button4, &QPushButton::clicked, this, [this] {
    choice_.None();
    Refill(0, -1);
  });
  // The entries are written before the modal result is set, so they are complete when SelectLayers
  // returns true.
  connect(Button2, &QPushButton::clicked, this, [this] {
    entries_ = choice_.Entries();
    SetModalResult(1);
  });
  SetButtonModalResult(Button3, 2);
  SetCancelButton(Button3);
  for (QListWidget *l : {ListBox1, ListBox2}) {
    SetTag(l, l == ListBox1 ? 1 : 2);
    connect(l, &QListWidget::currentRowChanged, this, [this] { clbclick(); });
    connect(l, &QListWidget::itemDoubleClicked, this, [this, l] { clbdclick(Tag(l)); });
  }
  resize(432, 302);
  CenterOnScreen(this);
  Refill(0, 0);
}

TSField::~TSField() {
  // The lists are child widgets that the base class deletes after choice_ and arrows_ are gone; a
  // row change during that teardown would run clbclick on dead members.
  for (QListWidget *l : {ListBox1, ListBox2}) disconnect(l, nullptr, this, nullptr);
}

void TSField::Refill(int availableRow, int selectedRow) {
  // Clearing and filling would fire currentRowChanged while the lists are half built, so the
  // signals are blocked and clbclick is called by hand at the end.
  const QSignalBlocker a(ListBox1), s(ListBox2);
  Fill(ListBox1, choice_.Available(), availableRow);
  Fill(ListBox2, choice_.Selected(), selectedRow);
  clbclick();
}

// The rows are read before Refill clears the lists. Add, Remove, Up and Down change the choice
// first and return the row to select in the list they worked on; the other list keeps its row. The
// Can tests are needed here too, because a double click gets here without passing through an arrow
// button.
void TSField::Btdeladd(int tag) {
  const int a = ListBox1->currentRow(), s = ListBox2->currentRow();
  switch (tag) {
    case 1:
      if (!choice_.CanAdd(a)) return;
      Refill(choice_.Add(a), s);
      ListBox1->setFocus();
      break;
    case 2:
      if (!choice_.CanRemove(s)) return;
      Refill(a, choice_.Remove(s));
      ListBox2->setFocus();
      break;
    case 3:
      if (choice_.CanUp(s)) Refill(a, choice_.Up(s));
      break;
    case 4:
      if (choice_.CanDown(s)) Refill(a, choice_.Down(s));
      break;
    default: break;
  }
}

void TSField::clbclick() {
  const int a = ListBox1->currentRow(), s = ListBox2->currentRow();
  arrows_[0]->setEnabled(choice_.CanAdd(a));
  arrows_[1]->setEnabled(choice_.CanRemove(s));
  arrows_[2]->setEnabled(choice_.CanUp(s));
  arrows_[3]->setEnabled(choice_.CanDown(s));
  Button1->setEnabled(choice_.CanAll());
  Button4->setEnabled(choice_.CanNone());
}

void TSField::clbdclick(int tag) { Btdeladd(tag == 1 ? 1 : 2); }

bool SelectLayers(std::array<int32_t, 8> &entries, QWidget *owner) {
  TSField dialog(owner, entries);
  return dialog.ShowModal() == 1;
}
