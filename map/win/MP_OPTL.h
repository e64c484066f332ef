// The layer dialog: which of the map's drawing layers are shown, and in which order.
#pragma once
#include <array>
#include <cstdint>

#include "map/MapOptions.h"
#include "platform/qt/VxForm.h"

class QListWidget;
class QPushButton;

class TSField : public TForm {
  Q_OBJECT
 public:
  // entries: the eight layer entries; written only by OK.
  TSField(QWidget *owner, std::array<int32_t, 8> &entries);
  ~TSField() override;

  QListWidget *Available() const { return ListBox1; }
  QListWidget *Selected() const { return ListBox2; }
  QPushButton *ArrowButton(int tag) const { return arrows_[tag - 1]; }
  QPushButton *AllButton() const { return Button1; }
  QPushButton *NoneButton() const { return Button4; }
  QPushButton *OkButton() const { return Button2; }
  QPushButton *CancelButton() const { return Button3; }

  // The arrow buttons: 1 add, 2 remove, 3 up, 4 down.
  void Btdeladd(int tag);
  void clbclick();
  // A double click: tag 1 (available) adds, tag 2 (selected) removes.
  void clbdclick(int tag);

 private:
  void Refill(int availableRow, int selectedRow);

  std::array<int32_t, 8> &entries_;
  LayerChoice choice_;
  QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
  std::array<QPushButton *, 4> arrows_{};
};

// Shows the layer dialog on the entries; true when the user confirmed with OK (the entries
// are rewritten then, and only then).
bool SelectLayers(std::array<int32_t, 8> &entries, QWidget *owner);
