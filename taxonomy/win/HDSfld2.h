// The field-list picker of the taxonomy windows: two lists, "available" and "selected",
// and field-list files beside the table. The map program has a layer dialog of the same
// class name; this one lives in its own namespace.
#pragma once
#include <string>

#include "platform/qt/VxForm.h"
#include "taxonomy/HDSfld2.h"

class QLabel;
class QListWidget;
class QResizeEvent;

namespace morvanta {

class TSField : public TForm {
  Q_OBJECT
 public:
  TSField(QWidget *owner, WorkArea *area, FieldListBuffer &buffer, bool allTypes, bool keyNames, int startSide);

  QLabel *Label1 = nullptr, *LbV = nullptr, *LbB = nullptr;
  QListWidget *clbv = nullptr, *clbb = nullptr;
  QPushButton *Button1 = nullptr, *Button4 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  QPushButton *BtAdd2 = nullptr, *BtDel2 = nullptr, *BtUp = nullptr, *BtDn = nullptr;
  QPushButton *LoadBt = nullptr, *SaveBt = nullptr;

  FieldPickerModel &Model() { return model_; }
  bool Chosen() const { return chosen_; }
  uint16_t Count() const { return count_; }

  void Button1Click();
  void Button4Click();
  void Button2Click();
  void Button3Click();
  void Btdeladd(int tag);
  void clbdclick(int tag);
  void clbclick();
  void LoadBtClick();
  void SaveBtClick();
  // The file steps behind the two buttons, once the dialogs gave a name.
  void LoadFile(const std::string &fileName);
  void SaveToFile(const std::string &chosenName);

 protected:
  void FormClose(CloseAction &action) override;
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
  void FormResize();
  void ShowLists(int availableRow, int selectedRow);
  void FocusAfterLoad();

  FieldPickerModel model_;
  FieldListBuffer &buffer_;
  bool chosen_ = false, resizing_ = false;
  uint16_t count_ = 0;
};

}  // namespace morvanta

// Sets FieldPickerHook to the window.
void InstallFieldPicker();
