// The database-structure window: paper, rows per page, margins, pens and fonts beside the
// page; shows one page of the structure at a time (Page Up/Down) and writes every page.
#pragma once
#include "charts/PDbs.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QComboBox;

class TDBStru : public TChartWindowBase {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2).
  TDBStru(QWidget *owner, bool vendrixPlugin);

  StructureChart Model;
  int32_t &PageCount = Model.pageCount;
  int32_t &CurrentPage = Model.currentPage;

  QLabel *Label2 = nullptr;  // the second title
  QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr,
         *Label16 = nullptr, *Label23 = nullptr;
  QPushButton *bsfile = nullptr;
  QComboBox *cbpaper = nullptr;
  QLineEdit *elpp = nullptr, *ero = nullptr, *eru = nullptr, *erl = nullptr, *err = nullptr;
  QLineEdit *erth = nullptr, *ecth = nullptr, *esth = nullptr;
  TClickLabel *lrcol = nullptr, *lccol = nullptr, *lscol = nullptr;
  TClickLabel *elfo = nullptr, *ekfo = nullptr;
  QCheckBox *xCDR = nullptr;

  void esfileExit() override;
  void ecfileExit();
  void bsfileClick();
  void bcfileClick();
  void cbpaperChange();
  void elppExit();
  void RandExit(QLineEdit *edit);
  // The frame, box and connector pens: erth, ecth, esth.
  void ThicknessExit(QLineEdit *edit);
  // The colour labels lrcol, lccol, lscol.
  void ColourClick(TClickLabel *label);
  void xCDRClick();
  void elfoClick();
  void ekfoClick();
  // Page Up / Page Down.
  void StepPage(int delta);

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  void CheckPaperFormat() override;
  bool FormKey(QKeyEvent *e) override;

 private:
  void Build();
  void ShowPageCount(int32_t pages);
  bool cfgShown_ = false;
};

// Chart kind 10 opens the structure window (MGraph2 and Vendrix call it at start).
void InstallStructureWindow();
