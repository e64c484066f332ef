// The vector name dialog: the type and name of a vector begun with a click on the map.
#pragma once
#include "map/MapDrawnObjects.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct ObjectTypeDef;
// Opens the object-type editor on a copy of entry typeNumber of the type table; true when it
// ended with OK, the edited copy in edited. The vector takes its colours and size from the
// copy; the table never changes. Not set: the properties button is off.
using ObjectTypePropertiesFn = bool (*)(QWidget *owner, int typeNumber, ObjectTypeDef &edited);
extern ObjectTypePropertiesFn ObjectTypePropertiesHook;

class TVecName : public TForm {
  Q_OBJECT
 public:
  // answer belongs to the caller: a type of 0 after the dialog is a cancel.
  TVecName(QWidget *owner, VectorNameAnswer &answer);

  QComboBox *TypeList() const { return ComboBox1; }
  QLineEdit *NameEdit() const { return Edit1; }
  QCheckBox *NamesOff() const { return CheckBox2; }
  QPushButton *OkButton() const { return BtOK; }
  QPushButton *CancelButton() const { return BtAbbr; }
  QPushButton *PropButton() const { return BtProp; }

 private:
  int32_t ChosenType() const;
  void TypeChosen();
  void BtPropClick();
  void BtOKClick();
  void BtAbbrClick();

  VectorNameAnswer &answer_;
  bool propUsed_ = false;
  int32_t color_ = -1, fillColor_ = -1, width_ = -1;
  QLabel *Label1 = nullptr, *Label2 = nullptr;
  QComboBox *ComboBox1 = nullptr;
  QLineEdit *Edit1 = nullptr;
  QCheckBox *CheckBox2 = nullptr;
  QPushButton *BtOK = nullptr, *BtAbbr = nullptr, *BtProp = nullptr;
};
