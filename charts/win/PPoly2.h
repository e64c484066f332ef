// The polygon chart window: the scale file, the colour list of bands or polygons with
// their colours, the mode boxes, the strip and raster pen widths and the titles; it shows
// and writes the page its model draws.
#pragma once
#include "charts/PPoly2.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QComboBox;

class TPpolygon : public TChartWindowBase {
  Q_OBJECT
 public:
  TPpolygon(QWidget *owner, bool vendrixPlugin);

  PolygonChartModel Model;

  QLabel *LabelR = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label20 = nullptr, *Label21 = nullptr,
         *Label22 = nullptr, *Label23 = nullptr;
  QLineEdit *erfile = nullptr, *edRaster = nullptr, *edBox = nullptr, *ehd = nullptr, *ehx = nullptr,
            *ehy = nullptr;
  QPushButton *brfile = nullptr;
  QComboBox *cbf = nullptr;
  TClickLabel *ly2col = nullptr, *lpfo = nullptr, *lhfo = nullptr;
  QCheckBox *xcbpc = nullptr, *cbEckig = nullptr, *xcbps = nullptr, *xcbRaster = nullptr, *cbLegend = nullptr,
            *cbAutoColor = nullptr, *cbNoXAxis = nullptr, *cbBoxFill = nullptr, *cbBox = nullptr;

  // The scale file the "..." button picks (its dialog; empty on Cancel).
  std::function<std::string(QWidget *)> askScaleFile;

  void brfileClick();
  // The scale file's edit left (or its name chosen): a found name is taken and, with redraw,
  // drawn; otherwise the edit shows the one in use again.
  void erfileChange(bool redraw = true);
  bool TakeTypedSource() override;
  void cbfChange();
  void LineColClick();
  void xcbpcClick(QCheckBox *box);
  void edRasterChange(QLineEdit *edit);
  void LabExit(QLineEdit *edit);
  void lhfoClick();
  void lpfoClick();
  // The colour list as the model holds it, the selected entry kept.
  void ShowColourList();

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
  void EnableColourChoice();
  TypedDataFile typedScale_;
};

// Chart kinds 2 and 20 open the polygon chart (MGraph2 and Vendrix call it at start).
void InstallPolygonWindow();
