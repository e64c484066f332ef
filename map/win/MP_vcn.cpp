/*
 * Asks for the type and name of a new vector and hands them back through a reference to the
 * caller's answer. The constructor empties that answer and fills the controls from MapCtx. The
 * properties button gathers colours and a width in the dialog's own fields, and these reach the
 * answer only with OK. Cancel empties the answer again, so its type of 0 tells the caller to drop
 * the vector.
 */
#include "map/win/MP_vcn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "map/MapContext.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSmesMap.h"

ObjectTypePropertiesFn ObjectTypePropertiesHook = nullptr;

namespace {
QString Q(const std::string &s) { return FromWin1252(s); }
}  // namespace

// messages: 179, 2160, 2161, 2162, 2163
TVecName::TVecName(QWidget *owner, VectorNameAnswer &answer) : TForm(owner, "TVecName"), answer_(answer) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  answer_ = VectorNameAnswer{};
  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setText(Q(MapMsgText(2162)));
  Label2->setGeometry(12, 10, 316, 20);
  ComboBox1 = MakeControl<QComboBox>(this, "ComboBox1");
  ComboBox1->setGeometry(12, 32, 316, 26);
  const std::vector<VectorTypeItem> items = VectorTypeItems(MapCtx.Language);
  // The type number travels as item data, so ChosenType does not depend on the order or wording of
  // the list.
  for (const VectorTypeItem &it : items) ComboBox1->addItem(Q(it.Text), it.Number);
  if (!items.empty()) ComboBox1->setCurrentIndex(VectorTypePreselect(items, MapCtx.RecVecType));
  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setText(Q(MapMsgText(2160)));
  Label1->setGeometry(12, 66, 316, 20);
  Edit1 = MakeControl<QLineEdit>(this, "Edit1");
  Edit1->setMaxLength(kMapObjectNameMax);
  Edit1->setGeometry(12, 88, 316, 26);
  CheckBox2 = MakeControl<QCheckBox>(this, "CheckBox2");
  CheckBox2->setText(Q(MapMsgText(2161)));
  CheckBox2->setGeometry(12, 122, 316, 22);
  // The box is the inverse of AskForVectorNames; OK stores it back, cancel leaves the setting
  // alone.
  CheckBox2->setChecked(!MapCtx.AskForVectorNames);
  BtOK = MakeControl<QPushButton>(this, "BtOK");
  BtOK->setText(QStringLiteral("OK"));
  BtOK->setGeometry(12, 154, 100, 28);
  BtAbbr = MakeControl<QPushButton>(this, "BtAbbr");
  BtAbbr->setText(Q(MapMsgText(179)));
  BtAbbr->setGeometry(120, 154, 100, 28);
  BtProp = MakeControl<QPushButton>(this, "BtProp");
  BtProp->setText(Q(MapMsgText(2163)));
  BtProp->setGeometry(228, 154, 100, 28);
  BtProp->setEnabled(ObjectTypePropertiesHook != nullptr);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { TypeChosen(); });
  connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
  connect(BtAbbr, &QPushButton::clicked, this, [this] { BtAbbrClick(); });
  connect(BtProp, &QPushButton::clicked, this, [this] { BtPropClick(); });
  SetDefaultButton(BtOK);  // Enter in the name field confirms
  SetCancelButton(BtAbbr);
  // A frameless box needs an edge of its own to stand out from the map.
  setStyleSheet(QStringLiteral("TVecName { border: 1px solid #404040; }"));
  resize(340, 194);
  // The preselection ran before the signal was connected, so the check box is brought in line with
  // the type here.
  TypeChosen();
  Edit1->setFocus();
}

int32_t TVecName::ChosenType() const {
  // With an empty list there is no current index, and the type becomes 0, which counts as a cancel
  // even after OK.
  return ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentData().toInt();
}

// Disabling keeps the tick as it is, and BtOKClick still reads it.
void TVecName::TypeChosen() { CheckBox2->setEnabled(VectorTypeNamedSingly(ChosenType())); }

void TVecName::BtPropClick() {
  // Clearing first means that a second visit ended without OK also drops the values of an earlier
  // one.
  color_ = fillColor_ = width_ = -1;
  propUsed_ = true;
  const int32_t type = ChosenType();
  if (type <= 0 || type > kObjectTypeCount || !ObjectTypePropertiesHook) return;
  // The hook edits this local copy; type has been checked to lie in 1 to kObjectTypeCount before
  // it is used as an index.
  ObjectTypeDef edited = MapCtx.ObjectTypes[type];
  if (ObjectTypePropertiesHook(this, type, edited)) {
    color_ = edited.Color;
    fillColor_ = edited.LabelColor;
    width_ = edited.Size;
  }
}

void TVecName::BtOKClick() {
  answer_.Type = ChosenType();
  answer_.Name = ToWin1252(Edit1->text());
  MapCtx.AskForVectorNames = !CheckBox2->isChecked();
  if (!propUsed_) color_ = fillColor_ = width_ = -1;
  answer_.Color = color_;
  answer_.FillColor = fillColor_;
  answer_.Width = width_;
  SetModalResult(mrOk);
}

void TVecName::BtAbbrClick() {
  answer_ = VectorNameAnswer{};
  SetModalResult(mrCancel);
}
