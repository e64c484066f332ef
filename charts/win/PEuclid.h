// The Euclidean analysis window: reads a characteristic file, clusters its items and shows
// the dendrogram; from the leaf order it writes the report, the bar chart file and the
// point diagram of two characteristics, which it shows in the point diagram window.
#pragma once
#include <QPointer>
#include <string>
#include <vector>

#include "charts/PEuclid.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEuclid : public TForm {
  Q_OBJECT
 public:
  explicit TEuclid(QWidget *owner);
  ~TEuclid() override;

  // What the creator sets before showing the window.
  std::string SourceFileName, CfgFileName;
  QPointer<QWidget> OwnerWindow;
  bool *TempFileFlag = nullptr;  // takes the option to delete temporary files at closing

  EuclidOptions Options;
  EuclidData Data;
  bool DataRead = false;
  bool DendrogramWritten = false;
  std::vector<int32_t> LeafPositions;  // per item, its place in the dendrogram's leaf order

  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
  QLineEdit *esfile = nullptr, *etfile = nullptr, *ecfgfile = nullptr;
  QPushButton *bsfile = nullptr, *bcfgfile = nullptr;
  QCheckBox *xBezneu = nullptr, *xcluster = nullptr, *xdeltemp = nullptr, *xText = nullptr, *xTextfull = nullptr;
  QComboBox *cbM1 = nullptr, *cbM2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;

  void ParamsToControls();
  void esfileExit();
  void etfileExit();
  void bsfileClick();
  void xclusterClick();
  void xTextClick();
  void xTextfullClick();
  void xBezneuClick();
  void xdeltempClick();
  void Button1Click();  // cluster run
  void Button2Click();  // bar chart file
  void Button3Click();  // point diagram

 protected:
  void FormClose(CloseAction &action) override;

 private:
  void EnableOutputs();
  void ShowDendrogram();
  void ShowErrors();
  // The data file's name typed and not yet taken, taken for an action: false (and said) when
  // it names no file.
  bool TakeTypedSource();
  TypedDataFile typedSource_;
};

// Kind 80 of the chart dispatcher.
void InstallEuclidWindow();
