// The line diagram window: the chart skeleton with the graph lines' widths and colours,
// the scale file of named X positions, the line modes and the titles; it shows and writes
// the page its model draws.
#pragma once
#include "charts/PCurve4.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;

class Tpcurv : public TChartWindowBase {
  Q_OBJECT
 public:
  Tpcurv(QWidget *owner, bool vendrixPlugin);

  LineDiagramModel Model;

  QLabel *LabelR = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label20 = nullptr, *Label21 = nullptr,
         *Label22 = nullptr, *Label23 = nullptr, *LabelStaff = nullptr;
  QLineEdit *erfile = nullptr, *ey1d = nullptr, *eStaff = nullptr, *ehd = nullptr, *ehx = nullptr, *ehy = nullptr;
  QPushButton *brfile = nullptr;
  TClickLabel *ly1col = nullptr, *ly2col = nullptr, *ly3col = nullptr, *lpfo = nullptr, *lhfo = nullptr;
  QCheckBox *xps = nullptr, *xRaster = nullptr, *xBox = nullptr, *xEckig = nullptr, *xEinzug = nullptr,
            *xPolygon = nullptr, *xNoXScale = nullptr;

  // The scale file the "..." button picks (its dialog; empty on Cancel).
  std::function<std::string(QWidget *)> askRasterFile;

  void brfileClick();
  void TakeRasterFile(const std::string &name);
  void GrahpLineExit(QLineEdit *edit);
  void LineColClick(int line);
  void xpsClick();
  void lpfoClick();
  void xForCorelClick(QCheckBox *box);
  void LabExit(QLineEdit *edit);
  void lhfoClick();

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  bool PageDialog() override;
  void AxisDialog() override;
  void TakeTargetName() override;
  uint32_t WrittenKinds() const override { return kWritesPagesAndPictures; }
  void CheckPaperFormat() override;
  void showEvent(QShowEvent *e) override;

 private:
  TitleRows titles_{};
  void Build();
  void ShowTitles();
};

// Chart kind 3 opens the line diagram (MGraph2 and Vendrix call it at start).
void InstallLineDiagramWindow();
