// A list widget as the pick-list routines see it (recent files, folders, programs).
#pragma once
#include <QListWidget>

#include "platform/qt/VxText.h"
#include "support/HSfil2.h"

// Borrows the widget, which must outlive this adapter. Item and SetItem need a row from 0 to
// Count() - 1, since the widget has no item to dereference elsewhere.
class ListWidgetPicks : public PickListBox {
 public:
  explicit ListWidgetPicks(QListWidget *w) : w_(w) {}
  int Count() const override { return w_->count(); }
  std::string Item(int row) const override { return ToWin1252(w_->item(row)->text()); }
  void SetItem(int row, const std::string &text) override { w_->item(row)->setText(FromWin1252(text)); }
  void Insert(int row, const std::string &text) override { w_->insertItem(row, FromWin1252(text)); }
  // takeItem only detaches the item and passes ownership to the caller, so it is deleted here.
  void Remove(int row) override { delete w_->takeItem(row); }
  void Clear() override { w_->clear(); }
  void Select(int row) override { w_->setCurrentRow(row); }

 private:
  QListWidget *w_;
};
