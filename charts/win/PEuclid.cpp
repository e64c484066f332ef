/*
 * Runs a cluster analysis on a chosen data file and offers further output from the data it read.
 * Button1Click is the main path: it reads the file into Data, writes the matrix, runs the engine,
 * shows the dendrogram modally and then writes the similarity table and, if wanted, the report.
 * Button2Click and Button3Click reuse Data and therefore work only while DataRead is true. Taking
 * another source file sets DataRead to false, so a new run must come first. The actions share one
 * error stack, which is emptied at their start and after each display.
 */
#include "charts/win/PEuclid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/AnalysisWindow.h"
#include "charts/win/PDendro2.h"
#include "charts/win/PDia2.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

TEuclid::TEuclid(QWidget *owner) : TForm(owner, "TEuclid") {
  SetCaption("Euclid");
  resize(720, 330);
  // Centred, but at the very top of a 600-pixel screen.
  move((ScreenWidth() - width()) / 2, ScreenHeight() == 600 ? 0 : (ScreenHeight() - height()) / 2);
  auto label = [this](const char *name, const std::string &text, int x, int y) {
    auto *l = new QLabel(this);
    l->setObjectName(name);
    SetText(l, text);
    l->move(x, y);
    return l;
  };
  auto edit = [this](const char *name, int y) {
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(150, y, 480, 24);
    return e;
  };
  auto button = [this](const char *name, const std::string &text, int x, int y, int w) {
    auto *b = new QPushButton(this);
    b->setObjectName(name);
    SetText(b, text);
    b->setGeometry(x, y, w, 28);
    return b;
  };
  // The check box pointer comes in by reference so that the member itself is set. The option is
  // read once for the starting state; later changes reach Options through the click handler.
  auto box = [this](QCheckBox *&c, const char *name, int msg, int x, int y, bool *option, void (TEuclid::*handler)()) {
    c = new QCheckBox(this);
    c->setObjectName(name);
    SetText(c, MsgText(msg));
    c->move(x, y);
    c->adjustSize();
    c->setChecked(*option);
    connect(c, &QCheckBox::clicked, this, handler);
  };
  label("LbTitle", "Morvachart 2.0", 12, 8);
  label("LbEuclid", "Euclid", 300, 8);
  Label3 = label("Label3", MsgText(2065), 12, 44);
  Label4 = label("Label4", MsgText(2066), 12, 74);
  Label5 = label("Label5", MsgText(2067), 12, 104);
  esfile = edit("esfile", 40);
  etfile = edit("etfile", 70);
  ecfgfile = edit("ecfgfile", 100);
  bsfile = button("bsfile", "...", 636, 38, 30);
  bcfgfile = button("bcfgfile", "...", 636, 98, 30);
  box(xcluster, "xcluster", 2232, 12, 140, &Options.cluster, &TEuclid::xclusterClick);
  box(xBezneu, "xBezneu", 2231, 12, 166, &Options.renumber, &TEuclid::xBezneuClick);
  box(xText, "xText", 2233, 12, 192, &Options.text, &TEuclid::xTextClick);
  box(xTextfull, "xTextfull", 2234, 12, 218, &Options.textFull, &TEuclid::xTextfullClick);
  box(xdeltemp, "xdeltemp", 2070, 12, 244, &Options.deleteTemp, &TEuclid::xdeltempClick);
  Label6 = label("Label6", MsgText(2230) + " 1", 300, 144);
  Label7 = label("Label7", MsgText(2230) + " 2", 300, 194);
  cbM1 = new QComboBox(this);
  cbM1->setObjectName("cbM1");
  cbM1->setGeometry(300, 162, 400, 24);
  cbM2 = new QComboBox(this);
  cbM2->setObjectName("cbM2");
  cbM2->setGeometry(300, 212, 400, 24);
  Button1 = button("Button1", MsgText(2235), 12, 286, 160);
  Button2 = button("Button2", MsgText(2236), 188, 286, 160);
  Button3 = button("Button3", MsgText(2237), 364, 286, 160);
  Button4 = button("Button4", MsgText(2238), 540, 286, 160);
  SetDefaultButton(Button1);  // Enter clusters, not the "..." button first in the Tab order
  connect(esfile, &QLineEdit::editingFinished, this, &TEuclid::esfileExit);
  WatchTypedTarget(etfile, [this] { etfileExit(); });
  connect(bsfile, &QPushButton::clicked, this, &TEuclid::bsfileClick);
  connect(Button1, &QPushButton::clicked, this, &TEuclid::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TEuclid::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TEuclid::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TEuclid::Close);
  // SourceFileName is still empty here, so the run button starts disabled. The creator has to call
  // ParamsToControls again after setting the names.
  ParamsToControls();
}

// The child widgets are destroyed by the QWidget base, after this class's own members are gone, so
// their connections to this window must be cut here.
TEuclid::~TEuclid() {
  // A line edit losing the focus while the window goes would call back into it.
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

void TEuclid::ParamsToControls() {
  SetText(esfile, SourceFileName);
  SetText(etfile, ChartFiles.targetFile);
  SetText(ecfgfile, CfgFileName);
  xcluster->setChecked(Options.cluster);
  xBezneu->setChecked(Options.renumber);
  xText->setChecked(Options.text);
  xTextfull->setChecked(Options.textFull);
  xdeltemp->setChecked(Options.deleteTemp);
  // A run needs both a source file and the cluster option. The text and renumber boxes follow the
  // run button, while the full text box depends on the text option alone.
  Button1->setEnabled(!SourceFileName.empty() && Options.cluster);
  xText->setEnabled(Button1->isEnabled());
  xBezneu->setEnabled(Button1->isEnabled());
  xTextfull->setEnabled(Options.text);
  EnableOutputs();
}

// Must be called whenever DataRead changes, since the buttons do not follow it by themselves. The
// two lists depend on DataRead only; the output buttons also need a source name.
void TEuclid::EnableOutputs() {
  const bool on = !SourceFileName.empty() && DataRead;
  Button2->setEnabled(on);
  Button3->setEnabled(on);
  cbM1->setEnabled(DataRead);
  cbM2->setEnabled(DataRead);
}

void TEuclid::esfileExit() {
  const std::string name = GetText(esfile);
  // A name is taken only if it is not empty, the file has a size above 0 and DataFileHoldsNothing
  // does not reject it. Otherwise the edit returns to the previous name, and that file's data stay
  // valid.
  const bool taken = !name.empty() && FileSizeOf(name, true) > 0 && !DataFileHoldsNothing(name);
  typedSource_.Left(name, taken);
  if (!taken) {
    SetText(esfile, SourceFileName);
    return;
  }
  SourceFileName = name;
  SetText(etfile, NameWithoutExt(name));
  etfileExit();
  // The target was derived from the data file, not typed, so this follows etfileExit, which has
  // just processed it like an entry.
  ForgetTypedTarget(etfile);
  Button1->setEnabled(xcluster->isChecked());
  xText->setEnabled(Button1->isEnabled());
  xBezneu->setEnabled(Button1->isEnabled());
  DataRead = false;  // the data read belong to the file before
  EnableOutputs();
}

void TEuclid::etfileExit() { SetWmfTarget(etfile); }

void TEuclid::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Daten (*.MVQ)"));
  if (f.empty()) return;
  SetText(esfile, f);
  // setText does not emit editingFinished, so the handler is called directly and a picked file
  // passes the same checks as a typed one.
  esfileExit();
}

void TEuclid::xclusterClick() {
  Options.cluster = xcluster->isChecked();
  Button1->setEnabled(!SourceFileName.empty() && Options.cluster);
  xText->setEnabled(Button1->isEnabled());
  xBezneu->setEnabled(Button1->isEnabled());
}

void TEuclid::xTextClick() {
  Options.text = xText->isChecked();
  // Full text is meaningful only with text, so switching text off clears it as well. Switching
  // text on again enables the box but does not restore its tick.
  if (!Options.text) {
    Options.textFull = false;
    xTextfull->setChecked(false);
  }
  xTextfull->setEnabled(Options.text);
}

void TEuclid::xTextfullClick() { Options.textFull = xTextfull->isChecked(); }
void TEuclid::xBezneuClick() { Options.renumber = xBezneu->isChecked(); }
void TEuclid::xdeltempClick() { Options.deleteTemp = xdeltemp->isChecked(); }

// The stack is cleared even if nothing was shown, so a later ErrorPending covers only what
// happened since this call.
void TEuclid::ShowErrors() {
  if (ErrorPending()) ShowError(this, true, false);
  ClearErrorStack();
}

void TEuclid::ShowDendrogram() {
  auto *w = new Tdendrogramm(this, !ChartRunInMGraph2);
  // The form may delete itself on closing. The QPointer then turns null and the delete after
  // ShowModal does nothing; a form that still exists is freed there.
  QPointer<Tdendrogramm> alive(w);
  w->hide();
  w->MergeListName = EuclidFile(SourceFileName, "CLT");
  ChartFiles.targetFile = OpenedChartTarget(etfile, EuclidFile(SourceFileName, "WMF"));
  w->CfgName = CfgFileName;
  // The model gets a raw pointer into this vector, so the vector must have its full size first and
  // must not be resized while the form is open.
  LeafPositions.assign(kEuclidLeafBlock, 0);
  w->Model.leafOrder = LeafPositions.data();
  // The layout file S.TMP stays: the report, the chart and the diagram read the leaf order.
  w->Model.deleteWorkFiles = false;
  // Reset before each showing, so a true value afterwards can only come from this dendrogram,
  // through ResultFlag. Button1Click writes the report only then.
  DendrogramWritten = false;
  w->ResultFlag = &DendrogramWritten;
  w->OwnerWindow = this;
  w->ParamsToControls();
  StandAside();
  setEnabled(false);
  w->ShowModal();  // frees itself when it closes
  delete alive.data();
  setEnabled(true);
  ShowAgain();
}

bool TEuclid::TakeTypedSource() {
  if (typedSource_.Take(esfile, [this] { esfileExit(); })) return true;
  ShowErrors();  // the file before is not taken for the one typed
  return false;
}

void TEuclid::Button1Click() {
  if (!CreateErrorStack()) return;
  ClearErrorStack();
  // A refused name ends the action before anything is reset, so the data and lists of the previous
  // run remain.
  if (!TakeTypedSource()) return;
  DataRead = false;
  Data.Reset();
  cbM1->clear();
  cbM2->clear();
  EnableOutputs();
  const int32_t r = ReadEuclidData(SourceFileName, Data);
  // The lists are filled even when reading failed, but they stay disabled because DataRead is
  // still false. With no characteristics the index is set to -1.
  for (const EuclidCharacteristic &c : Data.chars) {
    cbM1->addItem(FromWin1252(c.name));
    cbM2->addItem(FromWin1252(c.name));
  }
  cbM1->setCurrentIndex(cbM1->count() > 0 ? 0 : -1);
  cbM2->setCurrentIndex(cbM2->count() > 0 ? 0 : -1);
  ShowErrors();  // warnings alone do not stop the run
  if (r != 0) return;
  // DataRead stands for reading alone: if the matrix or the engine fails, it stays true and the
  // output buttons are enabled. The engine runs only after the matrix was written with result 0.
  DataRead = true;
  if (WriteEuclidMatrix(Data, SourceFileName) != 0 || RunEuclidEngine(Data, SourceFileName) != 0) {
    ShowErrors();
    EnableOutputs();
    return;
  }
  ShowErrors();
  ShowDendrogram();
  // Needs the LeafPositions that the dendrogram's model was given to fill, so it cannot move ahead
  // of ShowDendrogram.
  WriteEuclidSimilarityTable(SourceFileName, LeafPositions);
  // Runs before the report, so it must leave in place whatever WriteEuclidReport reads. An error
  // here or since the last ShowErrors also prevents the report.
  if (Options.deleteTemp) DeleteEuclidWorkFiles(SourceFileName);
  if (!ErrorPending() && Options.text && DendrogramWritten) WriteEuclidReport(Data, Options, SourceFileName);
  ShowErrors();
  EnableOutputs();
}

void TEuclid::Button2Click() {
  if (!CreateErrorStack()) return;
  ClearErrorStack();
  // A name just typed and taken leaves no data read: the chart of the file before is not
  // written under its name.
  if (!TakeTypedSource() || !DataRead) return;
  WriteEuclidChart(Data, Options, SourceFileName);  // kept: the bar chart window opens it later
  ShowErrors();
}

void TEuclid::Button3Click() {
  if (!CreateErrorStack()) return;
  ClearErrorStack();
  // The order of the tests counts: taking a typed name runs esfileExit, which sets DataRead to
  // false.
  if (!TakeTypedSource() || !DataRead) return;
  // The lists count from 0 and the writer gets numbers from 1: choosing the third and the first
  // entry passes 3 and 1.
  if (WriteEuclidDiagram(Data, Options, SourceFileName, cbM1->currentIndex() + 1, cbM2->currentIndex() + 1) != 0) {
    ShowErrors();
    return;
  }
  const std::string cfg = EuclidSuffixFile(SourceFileName, "_Diagramm.CFG");
  auto *w = new Tpdiagr2(this, !ChartRunInMGraph2);
  w->SourceFileName = EuclidSuffixFile(SourceFileName, "_Diagramm.MVQ");
  const std::string derived = EuclidSuffixFile(SourceFileName, "_Diagramm.WMF");
  ChartFiles.targetFile = OpenedChartTarget(etfile, derived);
  // A target equal to the derived name counts as not typed; any other result of OpenedChartTarget
  // counts as typed.
  w->TargetTyped = ChartFiles.targetFile != derived;
  w->CfgFileName = cfg;
  w->ParamsToControls();
  w->OwnerWindow = this;
  StandAside();
  setEnabled(false);
  w->ShowModal();
  delete w;
  setEnabled(true);
  ShowAgain();
  // Only the configuration file is erased here; the _Diagramm.MVQ and _Diagramm.WMF files are left
  // alone.
  if (Options.deleteTemp) {
    std::string name = cfg;
    if (FileFound(name, false, true)) EraseFileQuiet(name);
  }
}

void TEuclid::FormClose(CloseAction &action) {
  // The creator's flag is optional and is written at closing, so the bool it points to must still
  // exist then.
  if (TempFileFlag) *TempFileFlag = Options.deleteTemp;
  CloseAnalysisWindow(this, OwnerWindow, action);
}

// ---------------------------------------------------------------------------------------------
namespace {
// Adds to the common wrapper only the forwarding of the flag that FormClose writes.
class EuclidWindow : public AnalysisChartWindow<TEuclid> {
 public:
  using AnalysisChartWindow::AnalysisChartWindow;
  void SetTempFileFlag(bool *flag) override { form_->TempFileFlag = flag; }
};
ChartWindow *MakeEuclidWindow(void *owner) { return new EuclidWindow(owner); }
}  // namespace

void InstallEuclidWindow() { SetChartWindowFactory(cwEuclid, MakeEuclidWindow); }
