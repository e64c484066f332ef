// The bar and range chart window: the chart beside a panel that edits its parameters;
// it shows, writes and prints the pages its model draws.
#pragma once
#include <QPointer>
#include <map>
#include <string>

#include "charts/PChart3b.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QFrame;
class QPrinter;
class QLabel;
class QLineEdit;
class QTimer;
class TClickLabel;
class VxPageBox;

class TChart3b : public TForm {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2).
  TChart3b(QWidget *owner, bool vendrixPlugin);
  ~TChart3b() override;

  BarChartModel Model;
  std::string &DataFileName = Model.dataFileName;
  std::string &RasterFileName = Model.rasterFileName;
  std::string CfgFileName;
  QPointer<QWidget> OwnerWindow;
  bool AutoClose = false;
  bool DataLoaded = false;
  bool SetupFailed = false;  // the screen is too small

  QFrame *Bevel1 = nullptr, *Bevel2 = nullptr;
  VxPageBox *PaintBox1 = nullptr;
  QLabel *Label1 = nullptr, *Label5 = nullptr, *Label23 = nullptr;
  QLineEdit *esfile = nullptr, *etfile = nullptr, *erfile = nullptr, *ecfile = nullptr;
  QPushButton *bsfile = nullptr, *brfile = nullptr, *bcfile = nullptr;
  QPushButton *BtFormat = nullptr, *BtShow = nullptr, *BtWrite = nullptr, *BtPrint = nullptr,
              *BtExit = nullptr;
  QLineEdit *elpp = nullptr, *ewv = nullptr, *ewb = nullptr, *ecth = nullptr, *esth = nullptr;
  QLineEdit *ekz = nullptr, *eleg = nullptr, *edMa1 = nullptr, *EdMa2 = nullptr, *EdTO = nullptr;
  QLineEdit *edgr = nullptr, *EdGrTh = nullptr, *elth = nullptr;
  TClickLabel *lccol = nullptr, *lscol = nullptr, *llcol = nullptr, *ekfo = nullptr, *elfo = nullptr;
  QCheckBox *xlz = nullptr, *xtl = nullptr, *xzu = nullptr, *xt1 = nullptr, *xmult = nullptr,
            *xaw = nullptr, *xds = nullptr, *xnz = nullptr, *xLog = nullptr, *xScale = nullptr,
            *xNoSep = nullptr, *xChartNOnTop = nullptr, *xColAuto = nullptr, *cbxV = nullptr,
            *xOfsPM = nullptr;
  QTimer *Timer1 = nullptr;

  bool ReadCFGFile(const std::string &name);
  void ParamsToControls();

  void BtShowClick();
  void BtWriteClick();
  void BtPrintClick();
  void BtExitClick() { Close(); }
  void BtFormatClick();
  void esfileExit();
  void etfileExit();
  void erfileExit();
  void bsfileClick();
  void brfileClick();
  void bcfileClick();
  void elppExit();
  void LimitExit(QLineEdit *edit);
  void ecthExit();
  void ekzExit();
  void ColourClick(TClickLabel *label);
  void FontClick(TClickLabel *label);
  void IntExit(QLineEdit *edit);
  void elthExit();
  void block6Click(QCheckBox *box);
  void Timer1Timer();
  void AnyExit();
  // Draws a page, shows it and the errors pending.
  void ShowPage(int page);
  // The window resized: page 1 drawn again, never while a box of the window is up, its box
  // only when it says what the last one did not (ChartBoxes).
  void RepeatShowPage();

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void Build();
  void SetWriteCaption();
  void EnableOutput(bool on);
  void ShowErrors();
  void Quiet(QLineEdit *e, const std::string &text);
  void ShowFontLabel(TClickLabel *l, const std::string &name, int32_t pt, int32_t colour, int32_t style);
  struct IntField {
    int32_t *value;
    int32_t lo, hi;
  };
  std::map<QLineEdit *, IntField> intFields_;
  std::map<QCheckBox *, bool *> boxes_;
  bool filling_ = false;
  bool shownOnce_ = false;
  bool firstDrawn_ = false;  // the drawing after the first show has run
  ChartBoxes errorBoxes_;
  // Draws a page and shows it.
  void DrawShownPage(int page);
};

// Draws every page of the loaded chart for printing and prints those that the printer's
// page range selects, with title as the job's name: 0, or the error of printing (pushed).
int32_t PrintBarChart(BarChartModel &model, QPrinter &printer, const std::string &title);

// Opens the chart window for a kind-1 chart data file (ChartFiles is filled).
int32_t RunBarChart(void *caller, const std::string &fileName, bool batch);
// Kind 1 of the chart dispatcher goes to the bar chart; other kinds keep their window.
void InstallBarChartWindow();
