// The vector drawing window: the chart skeleton with the drawing's log, the page keys and
// the two box switches; it shows and writes the pages its drawing replays.
#pragma once
#include "charts/PVec2.h"
#include "charts/win/ChartWindowBase.h"

class QCheckBox;
class QPlainTextEdit;
class QPrinter;

class TVec : public TChartWindowBase {
  Q_OBJECT
 public:
  TVec(QWidget *owner, bool vendrixPlugin);
  VectorDrawing Drawing;
  QLabel *Label2 = nullptr;  // the drawing's version
  QLabel *Label6 = nullptr;  // the page
  QPlainTextEdit *Memo1 = nullptr;
  QCheckBox *cb1 = nullptr, *cb2 = nullptr;
  QPushButton *bsfile = nullptr;  // the source in the text editor
  QPushButton *BtReload = nullptr, *BtPrint = nullptr;
  // Reads the file again and draws.
  void BtReloadClick();
  void cb1Exit(QCheckBox *box);
  // The print dialog, then the pages it selects (Ctrl+P).
  void BtPrintClick();
  // Every page drawn for printing and the printer's range printed.
  int32_t PrintVectorPages(QPrinter &printer);
  // Opens the source file in the desktop's editor for text files.
  void bsfileClick();

 protected:
  int32_t DrawChart(int mode) override;
  void ChartParamsToControls() override;
  bool FormKey(QKeyEvent *e) override;
  bool PageDialog() override;
  void CheckPaperFormat() override;
  void TakeTargetName() override;
  uint32_t WrittenKinds() const override { return kWritesPagesAndPictures; }
  void EnableOutput(bool on) override;

 private:
  bool reload_ = false;
  bool vendrixPlugin_ = true;
  void ShowMemo();
  int32_t WriteImages();
};

// Chart kind 33 opens the vector drawing (MGraph2 and Vendrix call it at start).
void InstallVectorWindow();
