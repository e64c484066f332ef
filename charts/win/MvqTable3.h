// The table typesetter window: the chart skeleton with the table's settings, the column
// list and its width buttons, the fonts, the page keys, writing every page and printing.
#pragma once
#include "charts/MvqTable3.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QComboBox;
class QPrinter;
class TClickLabel;

class TPTabs : public TChartWindowBase {
  Q_OBJECT
 public:
  TPTabs(QWidget *owner, bool vendrixPlugin);
  TypesetTable Table;
  QLabel *Label2 = nullptr;   // "Table (V.3)"
  QLabel *PgLabel = nullptr;  // the page shown
  QLabel *LabelCo = nullptr, *Label14 = nullptr, *Label15 = nullptr, *LbMass1 = nullptr, *LbReBot = nullptr;
  QLabel *LabDec = nullptr, *Label16 = nullptr, *Label18 = nullptr, *Label7 = nullptr, *Label6 = nullptr;
  QLineEdit *EdCo = nullptr, *EdBo = nullptr, *EdMa = nullptr, *Edob = nullptr, *HyphZone = nullptr;
  QLineEdit *EdTL = nullptr, *PtCorr = nullptr, *EdRiBot = nullptr;
  TClickLabel *PnObjFnt = nullptr, *PnColFnt = nullptr;
  QCheckBox *xCenter = nullptr, *cbvert = nullptr;
  QComboBox *ComboBox1 = nullptr;
  QPushButton *BTLeft = nullptr, *BtRight = nullptr, *bsfile = nullptr, *BtPrint = nullptr;
  bool OpenedByDispatcher = false;

  // Reads the source and draws page pageNo on the screen (print: as the printer gets it).
  int32_t DrawTablePage(int32_t pageNo, bool print = false);
  // Every page drawn for printing; the printer's range selects the pages printed.
  int32_t PrintTablePages(QPrinter &printer);
  void BtPrintClick();
  void bsfileClick();
  // The width buttons: left narrows the selected column, right widens it.
  void btMove(bool left);
  void ComboBox1Change();
  void ShowColumnFont(int32_t column);
  void PnObjFntClick();
  void PnColFntClick();
  int32_t PageShown() const { return Table.pageShown; }

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  bool FormKey(QKeyEvent *e) override;
  bool PageDialog() override;
  void CheckPaperFormat() override;
  void TakeTargetName() override;
  uint32_t WrittenKinds() const override { return kWritesPagesAndPictures | kWritesHtml; }
  void EnableOutput(bool on) override;

 private:
  bool vendrixPlugin_ = true;
  bool columnListFilled_ = false;
  int32_t pageToDraw_ = 1;
  void EditExit(QLineEdit *e);
  void ShowSettings();
  void FillColumnList();
  int32_t SelectedColumn() const;
};

// Chart kind 31 opens the table typesetter (MGraph2 and Vendrix call it at start).
void InstallTableWindow();
