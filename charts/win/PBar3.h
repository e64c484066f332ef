// The percentage-bar window: the chart skeleton with the bar, label, pie and legend
// settings; it shows and writes the bars or pies its model draws.
#pragma once
#include "charts/PBar3.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QRadioButton;

class TChBar : public TChartWindowBase {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2). The data file is the
  // chart run's source file.
  TChBar(QWidget *owner, bool vendrixPlugin);

  PercentChartModel Model;

  QLabel *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr,
         *Label14 = nullptr, *Label15 = nullptr, *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr,
         *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr, *Label23 = nullptr,
         *Label24 = nullptr, *Label25 = nullptr;
  QLineEdit *ebh = nullptr, *ecth = nullptr, *eml = nullptr, *emo = nullptr, *esth = nullptr, *edis = nullptr,
            *epLn = nullptr, *epCo = nullptr, *eppc = nullptr, *epc = nullptr, *eleg = nullptr, *elth = nullptr,
            *elegx = nullptr, *elegy = nullptr;
  TClickLabel *lscol = nullptr, *ekfo = nullptr, *elfo = nullptr, *elegfo = nullptr;
  QRadioButton *rbPercent = nullptr, *rbValue = nullptr, *rbNix = nullptr;
  QCheckBox *xLabel = nullptr, *xPieChart = nullptr;

  // ReadCFGFile without a name: the chart run's configuration file; on success the window
  // writes it back at close.
  bool ReadCFGFile();
  using TChartWindowBase::ReadCFGFile;
  void CheckLabels();
  void CaptionClick(QRadioButton *button);
  void xLabelClick();
  void xPieChartClick();
  void elegExit();
  void lscolClick();
  void AnyExit();

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  bool PageDialog() override;
  void TakeTargetName() override;
  uint32_t WrittenKinds() const override { return kWritesPagesAndPictures; }
  void CheckPaperFormat() override;

 private:
  void Build();
  // An edit of an integer setting in lo..hi: a refused entry shows the value again.
  QLineEdit *IntEdit(const char *name, int x, int y, int32_t *value, int32_t lo, int32_t hi);
  QCheckBox *MakeBox(const char *name, int y, int message, std::function<void()> click);
  bool vendrixPlugin_;
  bool closing_ = false;
};

// Chart kind 8 opens the percentage bars (MGraph2 and Vendrix call it at start).
void InstallPercentBarWindow();
