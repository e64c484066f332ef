// The object-type editor: names, visibility, scale ranges, line, symbol, text and label
// appearance of the map object types, on an array of entries its caller hands over.
#pragma once
#include <cstdint>

#include "map/MapContext.h"
#include "map/MapTypeEdit.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TClickLabel;

class TFMP_TYPE : public TForm {
  Q_OBJECT
 public:
  // entries: count entries, entry i has the type number i; the dialog writes into them
  // only. preselect 0: the first item of the list.
  TFMP_TYPE(QWidget *owner, ObjectTypeDef *entries, int32_t count, int32_t preselect, int32_t language);

  ObjectTypeEditSession &Session() { return session_; }
  // The type number an item stands for.
  int32_t ItemNumber(int row) const;

  void LbClick();
  void EdNameExit();
  void EdRSizeExit();
  void EdSymSzExit();
  void LbColorClick(int tag);
  void LbFontClick();
  void LbSymFontClick();
  void BtSymClick();
  void BtOKClick();

  QListWidget *LB = nullptr;
  QLineEdit *EdName = nullptr, *EdLth = nullptr, *EdSymSz = nullptr, *EdRSize = nullptr;
  QLabel *LbNum = nullptr, *LbTypeHead = nullptr, *LbType = nullptr, *LbFrom1 = nullptr, *LbTo1 = nullptr,
         *LbFrom2 = nullptr, *LbTo2 = nullptr, *LbLine = nullptr, *LbLth = nullptr, *LbStyle = nullptr,
         *LbSym = nullptr, *LbSymSz = nullptr, *LbLabel = nullptr, *LbRSize = nullptr;
  QCheckBox *cbShow = nullptr, *cblabelShow = nullptr;
  QComboBox *cob1 = nullptr, *cob2 = nullptr, *cob3 = nullptr, *cob4 = nullptr, *cob5 = nullptr, *cob6 = nullptr;
  TClickLabel *LbColor1 = nullptr, *LbColor2 = nullptr, *LbColor3 = nullptr, *LbFont = nullptr,
              *LbSymFont = nullptr;
  QPushButton *BtSym = nullptr, *BtOK = nullptr, *BtExit = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void LoadCurrent();
  void ShowControls(uint32_t controls);
  void ShowColour(TClickLabel *panel, int32_t colour);
  void ShowFonts();
  void ShowSymbolKind(int32_t kind);
  void FlushFields();

  ObjectTypeEditSession session_;
  int32_t count_, language_;
  bool loading_ = false;
};

// The editor on the caller's entries; true when it ended with OK.
bool ShowObjectTypeEditor(QWidget *owner, ObjectTypeDef *entries, int32_t count, int32_t preselect);
// The editor on a copy of the whole object-type table; OK replaces the table.
bool EditObjectTypeTable(QWidget *owner, int32_t preselect);
// The editor on a copy of one type of the table, shown as its only entry. The table is
// not changed; after OK the edited copy is in edited.
bool EditObjectTypeProperties(QWidget *owner, int typeNumber, ObjectTypeDef &edited);
// The name dialog's properties button reaches the editor through its hook.
void InstallObjectTypeProperties();
