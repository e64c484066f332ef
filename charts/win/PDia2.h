// The point diagram window: the chart skeleton with the point, title and area-label
// settings of the diagram; it shows and writes the page its model draws.
#pragma once
#include "charts/PDia2.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QComboBox;

class Tpdiagr2 : public TChartWindowBase {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2).
  Tpdiagr2(QWidget *owner, bool vendrixPlugin);

  PointDiagramModel Model;

  QLabel *Label6 = nullptr, *Label7 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr,
         *Label23 = nullptr, *Label24 = nullptr, *Label25 = nullptr, *Label28 = nullptr, *Label29 = nullptr;
  QComboBox *cbp = nullptr, *cbb = nullptr;
  QLineEdit *epg = nullptr, *ehd = nullptr, *ehx = nullptr, *ehy = nullptr, *edx = nullptr, *edy = nullptr;
  QCheckBox *xps = nullptr, *xw = nullptr;
  TClickLabel *lpcol = nullptr, *lpfo = nullptr, *lhfo = nullptr, *lbfo = nullptr;

  void cbpChange();
  void epgExit();
  void lpcolClick();
  void xpsClick();
  void lpfoClick();
  void LabExit(QLineEdit *edit);
  void lhfoClick();
  void cbbChange();
  void xwClick();
  void DistExit(QLineEdit *edit);
  void lbfoClick();

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  void AxisDialog() override;

 private:
  TitleRows titles_{};
  void Build();
  void ShowTitles();
};

// Chart kind 6 opens the point diagram (MGraph2 and Vendrix call it at start).
void InstallPointDiagramWindow();
