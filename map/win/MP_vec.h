// The object export dialog: which loaded files' objects go into the point file, and
// whether an existing file is appended to or overwritten.
#pragma once
#include <array>
#include <string>

#include "map/MapContext.h"
#include "platform/qt/VxForm.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;

struct VectorExportChoice {
  bool Write = false;
  std::array<bool, kMaxLoadedFiles + 1> Selected{};  // one per entry of LoadedFiles
};

class TMP_VECTOR : public TForm {
  Q_OBJECT
 public:
  // choice belongs to the caller and is filled by OK.
  TMP_VECTOR(QWidget *owner, const std::string &fileName, VectorExportChoice &choice);

  QGroupBox *FileGroup() const { return GroupBox1; }
  QLabel *FileNameLabel() const { return LbFName; }
  QRadioButton *AppendButton() const { return rbApp; }
  QRadioButton *OverwriteButton() const { return rbOv; }
  QListWidget *FileList() const { return LB1; }
  QPushButton *OkButton() const { return BtOK; }
  QPushButton *CancelButton() const { return BtCancel; }

 private:
  void BtOKClick();

  VectorExportChoice &choice_;
  QGroupBox *GroupBox1 = nullptr;
  QLabel *LbFName = nullptr, *Label1 = nullptr;
  QRadioButton *rbApp = nullptr, *rbOv = nullptr;
  QListWidget *LB1 = nullptr;
  QPushButton *BtOK = nullptr, *BtCancel = nullptr;
};

class TAllMap;
// The export of objects the map window's write command runs: the dialog, the point file,
// the end of vector drawing, the errors and a redraw.
void ExportMapObjectsFromWindow(TAllMap &map, const std::string &fileName);
// Sets MapObjectExportHook to ExportMapObjectsFromWindow.
void InstallMapObjectExport();
