// The bar chart adjustment window: source, raster file and accuracy; Write counts the
// ranges on the raster and opens the bar chart on the file it wrote.
#pragma once
#include <QPointer>
#include <string>

#include "charts/PChartv.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TChartv : public TForm {
  Q_OBJECT
 public:
  explicit TChartv(QWidget *owner);

  std::string SourceFileName, RasterFileName, CfgFileName;
  double Accuracy = kAdAccuracyDefault;
  QPointer<QWidget> OwnerWindow;
  // The raster file as pattern: one setting for every window of this kind in a run.
  static bool UseRasterFile;

  QLineEdit *esfile = nullptr, *etfile = nullptr, *erfile = nullptr, *eRaster = nullptr;
  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label8 = nullptr;
  QPushButton *brfile = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  QCheckBox *cbx = nullptr;
  QProgressBar *PGBar = nullptr;

  void ParamsToControls();
  void brfileClick();
  void LimitExit();
  void cbxClick();
  // Runs the adjustment; false (errors shown) when it failed.
  bool Adjust();
  void Button2Click();

 protected:
  void FormClose(CloseAction &action) override;
  void showEvent(QShowEvent *e) override;
};

// Kind 5 of the chart dispatcher.
void InstallBarAdjustWindow();
