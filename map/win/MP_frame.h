// The frame dialog: four edges in degrees, minutes and seconds with their hemispheres; in
// bitmap mode also the picture's file and name.
#pragma once
#include <array>
#include <string>

#include "map/MapCoord.h"
#include "platform/qt/VxForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TMapFrame : public TForm {
  Q_OBJECT
 public:
  // frame (and, in bitmap mode, fileName and name) belong to the caller; the dialog
  // writes into them while the user types. The frame is the view's, as SetMapFrame takes
  // it; in bitmap mode it is in map coordinates (the normal view's).
  TMapFrame(QWidget *owner, MapFrame &frame, std::string *fileName = nullptr, std::string *name = nullptr);

  void SetBitmapMode();
  // Edge 0 north, 1 south, 2 east, 3 west.
  void SetEdge(int edge, int deg, int min, int sec, int hemisphereItem);
  QLineEdit *Field(int edge, int part) const { return fields_[edge][part]; }
  QComboBox *Hemisphere(int edge) const { return hemis_[edge]; }
  QPushButton *OkButton() const { return BtOK; }
  // Which view shows a frame that this one cannot; empty otherwise.
  QLabel *ViewNote() const { return LbView; }
  QPushButton *CancelButton() const { return BtAbbr; }
  QLineEdit *NameEdit() const { return Edit1; }
  // A chosen bitmap file, as the file button's dialog would hand it over.
  void ChooseFile(const std::string &path);
  void anychange();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void BtNameClick();
  void PlaceButtons(int top);

  MapFrame &frame_;
  std::string *fileName_, *name_;
  bool bitmapMode_ = false;
  bool fileChosen_ = false;
  std::array<std::array<QLineEdit *, 3>, 4> fields_{};
  std::array<QComboBox *, 4> hemis_{};
  QPushButton *BtOK = nullptr, *BtAbbr = nullptr, *BtName = nullptr;
  QLabel *LbBitmap = nullptr, *LbFile = nullptr, *LbView = nullptr;
  QLineEdit *Edit1 = nullptr;
};

// Writes the view's frame into the dialog's fields as the map's labels read it.
void FillFrameDialog(const MapView &view, TMapFrame &dialog);
