// The figure composer window: steps through the pictures of a figure file, shows each as a
// framed square figure with its panel letter and scale bar, and writes it as JPG or BMP.
#pragma once
#include "charts/PFig.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;

class Tpfig : public TChartWindowBase {
  Q_OBJECT
 public:
  Tpfig(QWidget *owner, bool vendrixPlugin);

  FigureComposer Composer;
  FigureDrawing Last;  // the figure shown

  QLabel *Label6 = nullptr, *Label8 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label13 = nullptr,
         *Label15 = nullptr, *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr,
         *Label21 = nullptr;
  QPushButton *bsfile = nullptr;
  QCheckBox *cbf = nullptr, *cbx1 = nullptr;
  QLineEdit *Ed[8] = {};  // Ed0..Ed7, Tags 0..7
  TClickLabel *LbBarFont = nullptr, *LbBoxFont = nullptr;

  void esfileExit() override;
  void etfileExit() override;
  uint32_t WrittenKinds() const override { return kWritesJpg | kWritesBmp; }
  void ecfileExit();
  void bsfileClick();
  void RandExit(QLineEdit *edit);
  void LbBarFontClick();
  void LbBoxFontClick();
  void cbx1Click();
  void cbfClick();
  // Page Up / Page Down.
  void StepImage(int delta);

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  void CheckPaperFormat() override;
  bool FormKey(QKeyEvent *e) override;

 private:
  void Build();
  void ShowCounter();
  bool cfgRead_ = false;
};

// Chart kind 30 opens the figure composer (MGraph2 and Vendrix call it at start).
void InstallFigureWindow();
