// The dendrogram's subdivision dialog: leaves moved between an unmarked and a marked list,
// toggled by their number, or marked later from a threshold. It works on its creator's
// data at once; there is no cancel.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/qt/VxForm.h"

class QLabel;
class QLineEdit;
class QListWidget;

class Tpdendrosub : public TForm {
  Q_OBJECT
 public:
  // marks: entry k for leaf k (1..); leafCount leaves are listed.
  Tpdendrosub(QWidget *owner, std::vector<uint8_t> &marks, int32_t leafCount, int32_t &threshold,
              bool &marksConfirmed);

  QListWidget *Lb1 = nullptr, *Lb2 = nullptr;
  QPushButton *BtNeu = nullptr, *BtEx = nullptr, *BtClose = nullptr;
  QLineEdit *MaskEdit1 = nullptr, *Edit1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr;

  void RefreshItemLists(bool select);
  void BtNeuClick();
  void BtExClick();
  void MaskEdit1Enter();
  void Edit1Change();

 protected:
  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  // Marks (or clears) the leaf of the selected entry of list, then keeps the selection's place.
  void Move(QListWidget *list, bool mark);
  std::vector<uint8_t> &marks_;
  int32_t leafCount_;
  int32_t &threshold_;
  bool &confirmed_;
};
