/*
 * Runs a similarity analysis from a modal form. The settings are public fields: the adapter class
 * at the end fills some of them, ParamsToControls copies them to the controls, and the click and
 * exit handlers write changes back. Button1Click packs the fields into a SimilaritySettings and
 * starts the run, passing the form itself as the view through which progress, values and the
 * dendrogram are shown. The name of the written merge list stays in MergeListName until FormClose,
 * which deletes that file if the user wants work files removed.
 */
#include "charts/win/PCorr.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/PDendro2.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// Captions the buttons keep in every language.
const char *const kCoefficientCaptions[7] = {"",
                                             "Simple Correlation - C",
                                             "Simpson - C/N1 (N1<=N2)",
                                             "Correlation Ratio - C*C)/(N1*N2)",
                                             "Jaccard Index - C/(N1+N2-C)",
                                             "Simple matching - (C+A)/(Nt+A)",
                                             "Baroni-Urbani - (SQRT(CA)+C)/(SQRT(CA)+E1+E2)"};
}  // namespace

// Builds the controls and fills them once from the default fields. The creator sets DataFile and
// the other fields only afterwards, so it has to call ParamsToControls again; until then DataFile
// is empty and Button1 stays disabled.
TCorrelation::TCorrelation(QWidget *owner) : TForm(owner, "TCorrelation") {
  SetFontNameSize(this, PageSettings.globalFontName, PageSettings.globalFontSize);
  resize(640, 470);
  move((ScreenWidth() - width()) / 2, (ScreenHeight() - height()) / 2);
  auto label = [this](const char *name, int x, int y, int w) {
    auto *l = MakeControl<QLabel>(this, name);
    l->setGeometry(x, y, w, 22);
    return l;
  };
  auto edit = [this](const char *name, int x, int y, int w) {
    auto *e = MakeControl<QLineEdit>(this, name);
    e->setGeometry(x, y, w, 24);
    return e;
  };
  auto button = [this](const char *name, int x, int y, int w) {
    auto *b = MakeControl<QPushButton>(this, name);
    b->setGeometry(x, y, w, 28);
    return b;
  };
  auto box = [this](const char *name, int x, int y, int w) {
    auto *b = MakeControl<QCheckBox>(this, name);
    b->setGeometry(x, y, w, 22);
    return b;
  };
  LTitle = label("LTitle", 12, 8, 420);
  LHeading = label("LHeading", 440, 8, 190);
  LHeading->setText("Correlation");
  LSource = label("LSource", 12, 40, 110);
  LTarget = label("LTarget", 12, 70, 110);
  LCfg = label("LCfg", 12, 100, 110);
  esfile = edit("esfile", 124, 38, 440);
  etfile = edit("etfile", 124, 68, 440);
  ecfgfile = edit("ecfgfile", 124, 98, 440);
  bsfile = button("bsfile", 570, 36, 30);
  bsfile->setText("...");
  bcfgfile = button("bcfgfile", 570, 96, 30);
  bcfgfile->setText("...");
  LMethod = label("LMethod", 12, 134, 300);
  // The index is the coefficient number, so rv[0] stays null. The rows run from y = 158 for k = 1
  // to y = 278 for k = 6, which ends just above xkorem at 312.
  for (int k = 1; k <= 6; ++k) {
    rv[k] = MakeControl<QRadioButton>(this, ("rv" + std::to_string(k)).c_str());
    rv[k]->setGeometry(24, 134 + 24 * k, 400, 22);
    rv[k]->setText(kCoefficientCaptions[k]);
    SetTag(rv[k], k);
    connect(rv[k], &QRadioButton::clicked, this, [this, k] { rvClick(rv[k]); });
  }
  xkorem = box("xkorem", 12, 312, 440);
  cbASCII = box("cbASCII", 460, 312, 100);
  cbASCII->setText("ASCII");
  LDecimals = label("LDecimals", 12, 340, 200);
  edez = edit("edez", 216, 338, 40);
  xtemp = box("xtemp", 12, 368, 300);
  Button1 = button("Button1", 460, 150, 160);
  BitBtn1 = button("BitBtn1", 460, 186, 160);
  SetDefaultButton(Button1);  // Enter starts, not the "..." button first in the Tab order
  LStatus = label("LStatus", 12, 400, 610);
  LValues = label("LValues", 12, 424, 610);
  Gauge = MakeControl<QProgressBar>(this, "Gauge");
  Gauge->setGeometry(330, 368, 290, 20);
  Gauge->setRange(0, 100);

  connect(esfile, &QLineEdit::editingFinished, this, &TCorrelation::esfileExit);
  WatchTypedTarget(etfile, [this] { etfileExit(); });
  connect(bsfile, &QPushButton::clicked, this, &TCorrelation::bsfileClick);
  connect(edez, &QLineEdit::editingFinished, this, &TCorrelation::edezExit);
  // QCheckBox::clicked comes from the user only, not from setChecked, so ParamsToControls can set
  // the three boxes without writing back into the fields.
  connect(xkorem, &QCheckBox::clicked, this, [this](bool on) { WriteMatrixFile = on; });
  connect(xtemp, &QCheckBox::clicked, this, [this](bool on) { DeleteWorkFiles = on; });
  connect(cbASCII, &QCheckBox::clicked, this, [this](bool on) { AsciiLabels = on; });
  connect(Button1, &QPushButton::clicked, this, &TCorrelation::Button1Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TCorrelation::BitBtn1Click);
  SetKeyPreview(true);

  // ChartFiles is shared by the chart windows. Its target is emptied before ParamsToControls reads
  // it, so the edit does not start with the name left by another chart.
  ChartFiles.targetFile.clear();
  ParamsToControls();
  CommentLines.count = 0;
  const std::string version = VersionText(true).substr(0, 3);
  SetText(LTitle, std::string(ChartTitleText) + " Plugin " + version);
  SetCaption("Morvachart " + version);
  SetText(LSource, MsgText(2065));
  SetText(LTarget, MsgText(2066));
  SetText(LCfg, MsgText(2067));
  SetText(xkorem, MsgText(2068));
  SetText(LDecimals, MsgText(2069));
  SetText(xtemp, MsgText(2070));
  SetText(Button1, MsgText(2077));
  SetText(BitBtn1, MsgText(452));
  SetText(LMethod, MsgText(2076));
}

// Copies fields to controls and changes no field, so it may be called repeatedly. Needed after any
// field is set from outside.
void TCorrelation::ParamsToControls() {
  SetText(esfile, DataFile);
  esfile->setEnabled(false);
  SetText(etfile, ChartFiles.targetFile);
  SetText(ecfgfile, CfgName);
  ecfgfile->setEnabled(false);
  // The check keeps out rv[0], which is null, and indexes past the array. A Coefficient of 0 or 7
  // leaves the present choice standing.
  if (Coefficient >= 1 && Coefficient <= 6) rv[Coefficient]->setChecked(true);
  xkorem->setChecked(WriteMatrixFile);
  SetText(edez, IntStr(Decimals));
  xtemp->setChecked(DeleteWorkFiles);
  cbASCII->setChecked(AsciiLabels);
  SetText(LStatus, MsgText(2064));
  SetText(LValues, MsgText(2063));
  // The matrix file is shown by name only: a data file plants.MVQ gives a caption ending in
  // (plants.TXT).
  std::string txt = FileNamePart(DataFile);
  ForceExt(txt, "TXT");
  SetText(xkorem, MsgText(2068) + "(" + txt + ")");
  Button1->setEnabled(!DataFile.empty());
}

// PairInput is set after construction, so the coefficient choice can only be switched off here,
// when the window appears.
void TCorrelation::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (!PairInput) return;
  // A pair list brings its similarities: no coefficient to choose.
  rv[1]->setAutoExclusive(false);
  // Qt does not let the checked button of an exclusive group be unchecked, hence exclusivity is
  // off around this call. Coefficient keeps its value and still goes into the run's settings next
  // to pairInput.
  rv[1]->setChecked(false);
  rv[1]->setAutoExclusive(true);
  for (int k = 1; k <= 6; ++k) rv[k]->setEnabled(false);
  LMethod->setEnabled(false);
}

// Takes a new data file only if it is found; otherwise the edit shows the previous DataFile again.
// Success also derives the target name from the source without its extension and enables the start
// button.
void TCorrelation::esfileExit() {
  std::string name = GetText(esfile);
  if (!name.empty() && FileFound(name, true, false)) {
    DataFile = name;
    SetText(esfile, name);
    SetText(etfile, NameWithoutExt(name));
    etfileExit();
    ForgetTypedTarget(etfile);
    Button1->setEnabled(true);
  } else {
    SetText(esfile, DataFile);
  }
}

// The edit is normally disabled, so the user picks files here instead of typing. It is enabled
// just while esfileExit checks the name, and Cancel leaves everything as it was.
void TCorrelation::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Daten (*.MVQ)"));
  if (f.empty()) return;
  esfile->setEnabled(true);
  SetText(esfile, f);
  esfileExit();
  esfile->setEnabled(false);
}

void TCorrelation::etfileExit() { SetWmfTarget(etfile); }

void TCorrelation::rvClick(QRadioButton *b) {
  if (b->isChecked()) Coefficient = Tag(b);
}

// Accepts 0 to 7 decimals. The digit test refuses signs and other characters before parsing, so
// "-1" and "12" both bring back the old number, while " 03 " is taken as 3.
void TCorrelation::edezExit() {
  int32_t v = 0;
  const std::string t = TrimmedCopy(GetText(edez));
  if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos && ParseInt(t, v) == 0 && v >= 0 &&
      v <= 7)
    Decimals = v;
  SetText(edez, IntStr(Decimals));
}

// The run is synchronous: this handler returns only when the analysis is over. The run works on
// the copy in s, so a field changed meanwhile does not affect it.
void TCorrelation::Button1Click() {
  if (!CreateErrorStack()) return;
  ClearErrorStack();
  SimilaritySettings s;
  s.coefficient = Coefficient;
  s.writeMatrixFile = WriteMatrixFile;
  s.asciiLabels = AsciiLabels;
  s.decimals = Decimals;
  s.pairInput = PairInput;
  s.labelFile = LabelFile;
  std::string written;
  RunSimilarityAnalysis(DataFile, s, this, written);
  // An empty name means no new list to remember, so the name from an earlier run survives for
  // FormClose.
  if (!written.empty()) MergeListName = written;
  ShowError(this, true, false);
}

void TCorrelation::BitBtn1Click() {
  hide();
  Close();
}

// An empty style sheet takes the red of an earlier alert away again. The repaint is immediate
// because the event loop does not turn during a run.
void TCorrelation::ShowStatus(int message, bool alert) {
  SetText(LStatus, MsgText(message));
  LStatus->setStyleSheet(alert ? "color: red" : "");
  LStatus->repaint();
}

void TCorrelation::ShowGauge(int percent) {
  // Repainting is costly compared with the test: a climb from 0 to 100 reported in 10000 small
  // steps paints at most 101 times.
  if (Gauge->value() == percent) return;
  Gauge->setValue(percent);
  Gauge->repaint();  // the run holds the window's thread: paint now
}

void TCorrelation::ShowValues(const std::string &text) { SetText(LValues, text); }

// Opens the dendrogram modally on the merge list and returns whether it set the result flag. The
// flag is a local variable, so the child must be gone before this method returns. The QPointer
// turns null if the child deletes itself, which makes the delete below harmless.
bool TCorrelation::ShowDendrogram(const std::string &mergeList, const std::string &labelFile) {
  bool written = false;
  QPointer<Tdendrogramm> d = new Tdendrogramm(this, !ChartRunInMGraph2);
  d->ResultFlag = &written;
  d->MergeListName = mergeList;
  d->LabelFile = labelFile;
  // With no other target to keep, the picture is named after the data file: plants.MVQ gives
  // plants.WMF.
  std::string derived = DataFile;
  ForceExt(derived, "WMF");
  ChartFiles.targetFile = OpenedChartTarget(etfile, derived);
  d->CfgName = CfgName;
  d->ParamsToControls();
  d->esfile->setEnabled(false);
  d->OwnerWindow = this;
  StandAside();
  setEnabled(false);
  d->ShowModal();
  delete d.data();  // gone already when it freed itself at close
  setEnabled(true);
  ShowAgain();
  return written;
}

// Only a plain Escape closes the window; with Shift, Ctrl or Alt held the key is reported as not
// handled.
bool TCorrelation::FormKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
    Close();
    return true;
  }
  return false;
}

// Deletes the work file first, then gives the owner back. A size of 0 or more counts as present,
// so an empty list is removed too. OwnerWindow is a QPointer and reads null if the owner was
// destroyed meanwhile.
void TCorrelation::FormClose(CloseAction &action) {
  // The merge list goes by the name it was written under, never a namesake found elsewhere.
  if (!MergeListName.empty() && DeleteWorkFiles && FileSizeOf(MergeListName, true) >= 0)
    EraseFileQuiet(MergeListName);
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Hide;  // the dispatcher frees the window after its modal loop
}

// ---------------------------------------------------------------------------------------------
namespace {
// Adapts the form to the dispatcher's ChartWindow interface. The setters just store fields, so
// ParamsToControls has to follow them before ShowModal. They use form_ unchecked and need a living
// form, whereas the destructor copes with one already deleted.
class CorrelationWindow : public ChartWindow {
 public:
  explicit CorrelationWindow(void *owner) : form_(new TCorrelation(static_cast<QWidget *>(owner))) {}
  ~CorrelationWindow() override { delete form_.data(); }
  void SetSourceFile(const std::string &name) override { form_->DataFile = name; }
  void SetCfgFile(const std::string &name) override { form_->CfgName = name; }
  void SetOwnerRef(void *caller) override { form_->OwnerWindow = static_cast<QWidget *>(caller); }
  void SetSecondFile(const std::string &name) override { form_->LabelFile = name; }
  void SetMatrixInput(bool on) override { form_->PairInput = on; }
  void ParamsToControls() override { form_->ParamsToControls(); }
  void ShowModal() override { form_->ShowModal(); }

 private:
  QPointer<TCorrelation> form_;
};
ChartWindow *MakeCorrelationWindow(void *owner) { return new CorrelationWindow(owner); }
}  // namespace

// Registers the factory only; a form is built each time the factory is called.
void InstallCorrelationWindow() { SetChartWindowFactory(cwCorrelation, MakeCorrelationWindow); }
