// The stratigraphic section window: paper, column, pattern and symbol settings beside the
// page; shows a page of the section, steps through the pages and writes them all.
#pragma once
#include "charts/PGeo.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QComboBox;
class TSpinButton;

class TPGeoChart : public TChartWindowBase {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2).
  TPGeoChart(QWidget *owner, bool vendrixPlugin);

  GeoSectionModel Model;
  int &CurrentPage = Model.currentPage;
  int &PageCount = Model.pageCount;

  QPushButton *bsfile = nullptr;
  QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *LabelCo = nullptr, *LabelBo = nullptr, *LabDec = nullptr, *LbMass1 = nullptr, *LbMass2 = nullptr,
         *LbTeil = nullptr, *Label12 = nullptr, *LbObjTypes = nullptr, *LbObjWidth = nullptr, *LbObjTh = nullptr,
         *Label16 = nullptr, *LbPat = nullptr, *LbPatLine = nullptr, *LbSymSize = nullptr, *LbSymThick = nullptr,
         *LbSymAb = nullptr, *LbFLine = nullptr, *LbAbundSize = nullptr, *LbAbundDst = nullptr, *LbPage = nullptr;
  QComboBox *cbpaper = nullptr, *cbo = nullptr;
  QLineEdit *ero = nullptr, *eru = nullptr, *erl = nullptr, *err = nullptr;
  QLineEdit *EdCo = nullptr, *EdBo = nullptr, *Edob = nullptr, *EdMa = nullptr, *EdTe = nullptr;
  QLineEdit *Edow = nullptr, *EdLT = nullptr, *edxm = nullptr, *edym = nullptr, *edzm = nullptr;
  QLineEdit *EdSymSize = nullptr, *EdSymThick = nullptr, *EdSymDst = nullptr, *EdFLine = nullptr,
            *EdAbundSize = nullptr, *EdAbundDst = nullptr;
  QCheckBox *xForCorel = nullptr, *xCm = nullptr, *xbg = nullptr, *xbiosym = nullptr, *xAdaptWidth = nullptr,
            *xAdaptHeight = nullptr, *xVertical = nullptr;
  TClickLabel *PnObjCol = nullptr, *PnObjFnt = nullptr, *LbPatCol = nullptr, *PatSymCol = nullptr;
  TSpinButton *xspin = nullptr, *yspin = nullptr;

  bool ReadCFGFile(std::string &name);
  void esfileExit() override;
  void ecfileExit();
  void bsfileClick();
  void cbpaperChange();
  void RandExit(QLineEdit *edit);
  void AnyCBClick(QCheckBox *box);
  void RBereichExit(QLineEdit *edit);
  void cboChange();
  void EdowChange();
  void mxexit(QLineEdit *edit);
  void PatDClick(int tag);
  void PatUClick(int tag);
  void EdLTExit();
  void PnObjFntClick();
  void PnObjColClick();
  void LbPatColClick();
  void PatSymColClick();
  // Draws the current page again (after a setting changed).
  void RedrawSection();
  // Page Up / Page Down, Space: draws that page.
  void ShowPage(int page);
  bool DataRead() const { return dataRead_; }

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void Build();
  void ShowSum(int sum);
  void ShowObject();
  void ShowPageLabel();
  bool cfgShown_ = false;
  bool dataRead_ = false;
  // The file whose data the model holds: the dispatcher reads it before the window shows,
  // and the show that follows does not read it again (nor says its warnings twice).
  std::string readFile_;
  bool readAgain_ = false;  // a file chosen with "..." is read even when it is the same
};

// Chart kind 7 opens the section window (MGraph2 and Vendrix call it at start).
void InstallGeoSectionWindow();
