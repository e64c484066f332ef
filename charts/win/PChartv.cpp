/*
 * Lets the user set a raster file and an accuracy, runs the bar chart adjustment with them and
 * shows the result in a modal chart window. The dispatcher reaches the form through a wrapper made
 * by a registered factory: it sets the file names and owner, fills the controls with
 * ParamsToControls and calls ShowModal. The write button then leads through Button2Click to
 * Adjust, which packs the settings into a job and reports errors from the shared error stack. The
 * global ChartFiles.targetFile names the output, and Button2Click changes it while the chart is
 * up.
 */
#include "charts/win/PChartv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/PChart3b.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

bool TChartv::UseRasterFile = false;

// The controls have fixed positions and no layout. The three file name fields are read-only, so
// the adjustment takes its names from the members and ChartFiles, not from typed text.
TChartv::TChartv(QWidget *owner) : TForm(owner, "TChartv") {
  SetCaption("Chart Adjust");
  resize(640, 300);
  auto label = [this](const std::string &text, int x, int y) {
    auto *l = new QLabel(FromWin1252(text), this);
    l->move(x, y);
    return l;
  };
  auto edit = [this](const char *name, int x, int y, int w, bool readOnly) {
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 24);
    e->setReadOnly(readOnly);
    return e;
  };
  label("Morvanta/Graph " + VersionText(false).substr(0, 3), 12, 8);
  label("Bar chart adjust", 300, 8);
  Label3 = label(MsgText(2065), 12, 44);
  Label4 = label(MsgText(2066), 12, 74);
  Label5 = label(MsgText(2120), 12, 104);
  esfile = edit("esfile", 150, 40, 430, true);
  etfile = edit("etfile", 150, 70, 430, true);
  erfile = edit("erfile", 150, 100, 430, true);
  brfile = new QPushButton("...", this);
  brfile->setObjectName("brfile");
  brfile->setGeometry(586, 98, 30, 28);
  Label6 = label(MsgText(2199), 12, 136);
  eRaster = edit("eRaster", 150, 132, 100, false);
  label("(in ma)", 256, 136);
  cbx = new QCheckBox(FromWin1252(MsgText(2197)), this);
  cbx->setObjectName("cbx");
  cbx->setGeometry(12, 164, 400, 24);
  Label8 = label("", 12, 196);
  // Without a layout the label keeps its size, so it gets room now for the text that Adjust puts
  // in later.
  Label8->resize(400, 20);
  PGBar = new QProgressBar(this);
  PGBar->setGeometry(12, 222, 604, 18);
  Button2 = new QPushButton(FromWin1252(MsgText(2108)), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(12, 252, 160, 30);
  Button3 = new QPushButton(FromWin1252(MsgText(2198)), this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(456, 252, 160, 30);
  SetDefaultButton(Button2);  // Enter writes, not the "..." button first in the Tab order
  SetCancelButton(Button3);
  connect(brfile, &QPushButton::clicked, this, &TChartv::brfileClick);
  connect(eRaster, &QLineEdit::editingFinished, this, &TChartv::LimitExit);
  connect(cbx, &QCheckBox::clicked, this, &TChartv::cbxClick);
  connect(Button2, &QPushButton::clicked, this, &TChartv::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TChartv::Close);
}

void TChartv::ParamsToControls() {
  SetText(esfile, SourceFileName);
  SetText(etfile, ChartFiles.targetFile);
  SetText(erfile, RasterFileName);
  SetText(eRaster, AccuracyText(Accuracy));
  cbx->setChecked(UseRasterFile);
}

// An empty name and a name that is not found take the same branch, which clears the field and
// locks the check box until a later choice succeeds.
void TChartv::brfileClick() {
  std::string name = AskChartOpenFile(this, QStringLiteral("Morvachart Chart Raster (*.PSC)"));
  if (!name.empty() && FileFound(name, true, false)) {
    RasterFileName = name;
    SetText(erfile, name);
    cbx->setEnabled(true);
    cbx->setChecked(true);
  } else {
    SetText(erfile, "");
    cbx->setChecked(false);
    cbx->setEnabled(false);
  }
  // setChecked does not emit clicked, so the handler is called by hand to carry the new state into
  // UseRasterFile.
  cbxClick();
}

void TChartv::LimitExit() {
  // A refused text shows the accuracy in force with its decimals (not rounded to 0).
  if (!ParseAccuracy(GetText(eRaster), Accuracy)) SetText(eRaster, AccuracyText(Accuracy));
}

void TChartv::cbxClick() { UseRasterFile = cbx->isChecked(); }

bool TChartv::Adjust() {
  if (!CreateErrorStack()) return false;
  // Clearing first makes the ErrorPending test below speak of this run alone.
  ClearErrorStack();
  AdjustJob job;
  job.source = SourceFileName;
  job.raster = RasterFileName;
  job.target = ChartFiles.targetFile;
  job.cfg = CfgFileName;
  job.accuracy = Accuracy;
  job.useRasterFile = UseRasterFile;
  job.progress = [this](int done, int total) {
    // A maximum of 0 would turn the bar into a busy indicator, so a total of 0 gives a range of 0
    // to 1.
    PGBar->setMaximum(std::max(total, 1));
    PGBar->setValue(done);
  };
  job.greatestCount = [this](double g) { SetText(Label8, MsgText(2196) + " " + RealStr(g, 0, 0)); };
  AdjustBarChart(job);
  if (ErrorPending()) {
    ShowError(this, true, false);
    return false;
  }
  return true;
}

void TChartv::Button2Click() {
  if (SourceFileName.empty() || !Adjust()) return;
  // The name is kept because the chart window works with the WMF form of the target. It is put
  // back after ShowModal, or the next press would pass the WMF name to Adjust as the job's target.
  const std::string written = ChartFiles.targetFile;
  auto *w = new TChart3b(this, !ChartRunInMGraph2);
  w->DataFileName = written;
  ChartFiles.targetFile = written;
  ForceExt(ChartFiles.targetFile, "WMF");
  w->RasterFileName = RasterFileName;
  if (w->ReadCFGFile(CfgFileName)) w->ParamsToControls();
  w->CfgFileName = CfgFileName;
  SetText(w->esfile, written);
  w->esfileExit();
  SetText(w->erfile, RasterFileName);
  w->erfileExit();
  w->OwnerWindow = this;
  // This form steps back and is disabled while the chart is up; both are undone after ShowModal
  // returns, when w must no longer be used.
  StandAside();
  setEnabled(false);
  w->ShowModal();  // frees the window
  ChartFiles.targetFile = written;
  setEnabled(true);
  ShowAgain();
  PGBar->setValue(0);
}

void TChartv::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  Button2->setFocus();
}

void TChartv::FormClose(CloseAction &action) {
  // OwnerWindow is a QPointer, so an owner destroyed in the meantime reads as null and is skipped.
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Free;
}

// ---------------------------------------------------------------------------------------------
namespace {
// Adapts the form to the ChartWindow interface by passing names and settings on to its members. It
// lives on the heap and deletes itself at the end of ShowModal, so the caller must not touch it
// afterwards.
class BarAdjustWindow : public ChartWindow {
 public:
  explicit BarAdjustWindow(void *owner) : form_(new TChartv(static_cast<QWidget *>(owner))) {}
  // Once the form has freed itself the QPointer is null and this delete does nothing; a form never
  // shown is deleted here.
  ~BarAdjustWindow() override { delete form_.data(); }
  void SetSourceFile(const std::string &name) override { form_->SourceFileName = name; }
  void SetSecondFile(const std::string &name) override { form_->RasterFileName = name; }
  void SetCfgFile(const std::string &name) override { form_->CfgFileName = name; }
  void SetOwnerRef(void *caller) override { form_->OwnerWindow = static_cast<QWidget *>(caller); }
  // The setting is static, so it holds for later windows too, not just this form.
  void SetRasterPattern(bool on) override { TChartv::UseRasterFile = on; }
  void ParamsToControls() override { form_->ParamsToControls(); }
  // The form frees itself at close and the dispatcher leaves this wrapper alone: it goes too.
  void ShowModal() override {
    form_->ShowModal();
    delete this;
  }
  bool FreesItself() const override { return true; }

 private:
  QPointer<TChartv> form_;
};
ChartWindow *MakeBarAdjustWindow(void *owner) { return new BarAdjustWindow(owner); }
}  // namespace

void InstallBarAdjustWindow() { SetChartWindowFactory(cwChartv, MakeBarAdjustWindow); }
