// The map options dialog: the map configuration on four pages (data, display, export,
// system), written when the user applies it.
#pragma once
#include <array>
#include <string>

#include "map/MapOptions.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class TMapOptions : public TForm {
  Q_OBJECT
 public:
  // showBitmaps: the redraw's background-picture switch, written with the rest.
  TMapOptions(QWidget *owner, bool &showBitmaps);
  ~TMapOptions() override;

  QTabWidget *Pages() const { return PageControl1; }
  QListWidget *Files() const { return ListBox1; }
  QPushButton *AddButton() const { return Button2; }
  QPushButton *RemoveButton() const { return Button3; }
  QPushButton *ApplyButton() const { return Button4; }
  QPushButton *OkButton() const { return Button5; }
  QPushButton *CancelButton() const { return Button1; }
  QPushButton *LayersButton() const { return Button12; }
  QLineEdit *Number(OptionNumber field) const { return numbers_[static_cast<int>(field)]; }
  QLineEdit *HistoryField() const { return Edit5; }
  QLineEdit *JpegField() const { return EdJpeg; }
  QComboBox *LanguageList() const { return CbLanguage; }
  // The "..." buttons 6..11: source, pool, object types, point files, pictures, palette.
  QPushButton *BrowseButton(int n) const { return browse_[n - 6]; }
  QLineEdit *PathField(int n) const { return paths_[n - 6]; }
  QPushButton *ColourPanel(int tag) const { return colours_[tag - 1]; }

  void Button2Click();
  void Button3Click();
  void ListBox1Click();
  void Button4Click();
  void Button5Click();
  void BrowseClick(int n);
  void ColLblClick(int tag);
  void NumExit(QLineEdit *field);
  void Edit5Exit();
  void Button12Click();

 private:
  void Fill(const MapOptionsForm &f);
  MapOptionsForm Form() const;
  void ShowColour(int tag);
  void ApplyValues();

  bool &showBitmaps_;
  MapOptionsForm form_;  // values not held by a control: the layer copy, the colours
  QTabWidget *PageControl1 = nullptr;
  QListWidget *ListBox1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
              *Button12 = nullptr;
  std::array<QPushButton *, 6> browse_{};
  std::array<QLineEdit *, 6> paths_{};
  std::array<QPushButton *, 3> colours_{};
  std::array<QLineEdit *, kOptionNumberCount> numbers_{};
  QLineEdit *Edit5 = nullptr, *EdJpeg = nullptr;
  QComboBox *CbLanguage = nullptr, *CbAspect = nullptr;
  QCheckBox *CbSnap = nullptr, *CbTopo = nullptr, *CbFinest = nullptr, *CbBitmaps = nullptr,
            *CbTransparent = nullptr, *CbAdaptLines = nullptr, *CbSet4 = nullptr, *CbCenter = nullptr,
            *CbCdr = nullptr, *CbAskNames = nullptr, *CbAdaptSize = nullptr, *CbWarnings = nullptr;
};
