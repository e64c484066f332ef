/*
 * Runs a factor analysis on a data file and lays out its stages in eight grids, one per tab.
 * Button1Click reads the file into Data, lets RunFactorAnalysis fill Passes and has FillGrids
 * write both into the grids. BtDiagrClick then writes the two factors to a diagram file and opens
 * it in the point diagram window. Grids are numbered from 1 but tabs from 0, so grid g sits on tab
 * g - 1. Row 0 and column 0 of each grid hold the captions.
 */
#include "charts/win/PFactor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/AnalysisWindow.h"
#include "charts/win/ChartWindowBase.h"
#include "charts/win/PDia2.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// Indexed by grid number, so entry 0 only fills the place and is not read.
const char *const kTabs[9] = {"",        "Matrix",   "Standard",  "Korrelation",  "Kommun.",
                              "1.Faktor", "Restkorr.", "VZ-Spiegelung", "2.Faktor"};

// A cell beyond the grid is dropped silently, so a grid must have its size before it is filled.
// Only the upper limits are tested; row and column must not be negative. The table owns the item
// and deletes the one it replaces.
void Put(QTableWidget *g, int row, int col, const std::string &text) {
  if (row >= g->rowCount() || col >= g->columnCount()) return;
  g->setItem(row, col, new QTableWidgetItem(FromWin1252(text)));
}

// A square matrix with the names along row 0 and column 0.
void PutSquare(QTableWidget *g, const FaMatrix &m, const std::vector<std::string> &names, bool diagonal) {
  // names needs at least m.rows entries. Cells are shifted by one for the captions: m(0, 1) goes
  // to row 1, column 2. With diagonal false, the cells where i equals j stay blank.
  for (int i = 0; i < m.rows; ++i) {
    Put(g, 0, i + 1, names[i]);
    Put(g, i + 1, 0, names[i]);
    for (int j = 0; j < m.cols; ++j)
      if (diagonal || i != j) Put(g, i + 1, j + 1, FaCellText(m(i, j)));
  }
}

// "Summen" row and column: column sums and their total in the corner.
void PutSums(QTableWidget *g, const FaMatrix &m, bool diagonal) {
  double total = 0;
  // ColumnSums returns the sums and sets total by reference. The diagonal argument should match
  // the one given to PutSquare, or the sums will not fit the cells shown.
  std::vector<double> s = ColumnSums(m, diagonal, total);
  // The first line after the matrix: with 4 variables the cells take 1 to 4 and the sums go to 5.
  const int k = m.rows + 1;
  Put(g, k, 0, "Summen");
  Put(g, 0, k, "Summen");
  // Each column sum is also written as the row sum, which is right only for a symmetric matrix.
  for (int i = 0; i < m.rows; ++i) {
    Put(g, k, i + 1, FaSumText(s[i]));
    Put(g, i + 1, k, FaSumText(s[i]));
  }
  Put(g, k, k, FaCellText(total));
}

void PutRow(QTableWidget *g, int row, const char *label, const std::vector<double> &v) {
  Put(g, row, 0, label);
  for (size_t i = 0; i < v.size(); ++i) Put(g, row, int(i) + 1, FaCellText(v[i]));
}
}  // namespace

TFactor::TFactor(QWidget *owner) : TForm(owner, "TFactor") {
  SetCaption("Factor Analysis");
  resize(900, 640);
  // Centred, but at the very top of a 600-pixel screen, which the window nearly fills.
  move((ScreenWidth() - width()) / 2, ScreenHeight() == 600 ? 0 : (ScreenHeight() - height()) / 2);
  auto label = [this](const char *text, int x, int y) {
    auto *l = new QLabel(QString::fromUtf8(text), this);
    l->move(x, y);
    return l;
  };
  auto edit = [this](const char *name, int x, int y, int w) {
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 24);
    return e;
  };
  auto button = [this](const char *name, const char *text, int x, int y, int w) {
    auto *b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    b->setGeometry(x, y, w, 28);
    return b;
  };
  label("Morvachart 2.1", 12, 8);
  label("Factor Analysis", 200, 8);
  label("Quelldatei :", 12, 40);
  label("Zieldatei :", 12, 70);
  label("CFG-Datei :", 12, 100);
  esfile = edit("esfile", 110, 36, 560);
  etfile = edit("etfile", 110, 66, 560);
  ecfgfile = edit("ecfgfile", 110, 96, 560);
  bsfile = button("bsfile", "...", 676, 34, 30);
  bcfgfile = button("bcfgfile", "...", 676, 94, 30);
  Button1 = button("Button1", "&Start", 720, 34, 160);
  BtDiagr = button("BtDiagr", "&Diagramm", 720, 66, 160);
  Button4 = button("Button4", "&Beenden", 720, 98, 160);
  SetDefaultButton(Button1);  // Enter starts, not the "..." button first in the Tab order
  MPage = new QTabWidget(this);
  MPage->setObjectName("MPage");
  MPage->setGeometry(12, 132, 876, 496);
  // The tabs are added in grid order, which is what makes g - 1 the tab index elsewhere. The whole
  // tab widget stays hidden until the first start.
  for (int g = 1; g <= 8; ++g) {
    Grid[g] = new QTableWidget(MPage);
    Grid[g]->setObjectName(QString("Grid%1").arg(g));
    Grid[g]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MPage->addTab(Grid[g], kTabs[g]);
    MPage->setTabVisible(g - 1, false);
  }
  MPage->setTabVisible(0, true);
  MPage->setCurrentIndex(0);
  MPage->hide();
  BtDiagr->setEnabled(false);
  connect(esfile, &QLineEdit::editingFinished, this, &TFactor::esfileExit);
  WatchTypedTarget(etfile, [this] { etfileExit(); });
  connect(bsfile, &QPushButton::clicked, this, &TFactor::bsfileClick);
  connect(Button1, &QPushButton::clicked, this, &TFactor::Button1Click);
  connect(BtDiagr, &QPushButton::clicked, this, &TFactor::BtDiagrClick);
  connect(Button4, &QPushButton::clicked, this, &TFactor::Close);
  ParamsToControls();
}

void TFactor::ParamsToControls() {
  SetText(esfile, SourceFileName);
  SetText(etfile, ChartFiles.targetFile);
  SetText(ecfgfile, CfgFileName);
  Button1->setEnabled(!SourceFileName.empty());
}

void TFactor::esfileExit() {
  std::string name = GetText(esfile);
  // An empty name, a file without size or one that DataFileHoldsNothing rejects is refused, and
  // the edit shows the previous name again. typedSource_ is told the outcome in both cases.
  const bool taken = !name.empty() && FileSizeOf(name, true) > 0 && !DataFileHoldsNothing(name);
  typedSource_.Left(name, taken);
  if (!taken) {
    SetText(esfile, SourceFileName);
    return;
  }
  SourceFileName = name;
  SetText(etfile, NameWithoutExt(name));
  Button1->setEnabled(true);
  etfileExit();
  // Comes after etfileExit, because the target set here was derived from the source name and not
  // typed by the user.
  ForgetTypedTarget(etfile);
}

void TFactor::etfileExit() { SetWmfTarget(etfile); }

void TFactor::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Daten (*.MVQ)"));
  if (f.empty()) return;
  SetText(esfile, f);
  // Setting the text does not emit editingFinished, so the picked name is sent through the same
  // checks by hand.
  esfileExit();
}

// Takes the grid number, not the tab index: ShowTab(8) shows and selects tab 7.
void TFactor::ShowTab(int grid) {
  MPage->setTabVisible(grid - 1, true);
  MPage->setCurrentIndex(grid - 1);
}

void TFactor::Button1Click() {
  if (!CreateErrorStack()) return;
  ClearErrorStack();
  // Start by its Alt key leaves the focus in a name just typed: the file analysed is that one.
  if (!typedSource_.Take(esfile, [this] { esfileExit(); })) {
    ShowError(this, true, false);  // the grids of the file before stay, not analysed again
    return;
  }
  // Disabled for the length of the run and enabled again only when both reading and analysis
  // return 0.
  BtDiagr->setEnabled(false);
  MPage->show();
  for (int g = 2; g <= 8; ++g) MPage->setTabVisible(g - 1, false);
  // clear() removes the items but keeps the row and column counts; FillGrids sets the new sizes.
  for (int g = 1; g <= 8; ++g) Grid[g]->clear();
  int32_t r = ReadFactorData(SourceFileName, Data);
  // The analysis is skipped when reading failed, yet FillGrids still runs, so the first grid shows
  // what Data holds.
  if (r == 0) r = RunFactorAnalysis(Data, Passes);
  FillGrids();
  if (r == 0) {
    BtDiagr->setEnabled(true);
    ShowTab(8);
  }
  // Tested whatever r is, so messages left by a successful run are shown too, after the grids are
  // filled.
  if (ErrorPending()) ShowError(this, true, false);
}

void TFactor::FillGrids() {
  const int nR = Data.nRows, nV = Data.nVars;
  // Surplus names are cut off: with 6 names and 4 variables the first 4 are used. The loops below
  // index up to nV - 1, so Data.names must hold at least nV entries.
  const std::vector<std::string> names(Data.names.begin(), Data.names.begin() + std::min<size_t>(nV, Data.names.size()));
  Grid[1]->setColumnCount(nV + 1);
  // One row for the names, nR for the data, one blank and three for the statistics. With 10 data
  // rows that makes 15: data in 1 to 10, row 11 blank, "Anzahl" in 12, "DS" in 13 and "s" in 14.
  Grid[1]->setRowCount(nR + 5);
  for (int r = 0; r < nR; ++r) {
    Put(Grid[1], r + 1, 0, IntStr(r + 1));
    for (int c = 0; c < nV; ++c) Put(Grid[1], r + 1, c + 1, FaCellText(Data.raw(r, c)));
  }
  for (int c = 0; c < nV; ++c) Put(Grid[1], 0, c + 1, names[c]);
  const FactorPass &p = Passes[1];
  if (int(p.a.size()) != nV) return;  // the run ended before the loadings
  // The "s" caption is always written, but its values appear only with withS and for columns
  // marked as standardised. The second grid passes false and so keeps that row empty.
  auto stats = [&](QTableWidget *g, const FaColumnStats &st, bool withS) {
    Put(g, nR + 2, 0, "Anzahl");
    Put(g, nR + 3, 0, "DS");
    Put(g, nR + 4, 0, "s");
    for (int c = 0; c < nV; ++c) {
      Put(g, nR + 2, c + 1, IntStr(st.count[c]));
      Put(g, nR + 3, c + 1, FaCellText(st.mean[c]));
      if (withS && st.standardised[c]) Put(g, nR + 4, c + 1, FaCellText(st.sd[c]));
    }
  };
  stats(Grid[1], p.rawStats, true);
  Grid[2]->setColumnCount(nV + 1);
  Grid[2]->setRowCount(nR + 5);
  for (int r = 0; r < nR; ++r) {
    Put(Grid[2], r + 1, 0, IntStr(r + 1));
    for (int c = 0; c < nV; ++c) Put(Grid[2], r + 1, c + 1, FaCellText(p.standard(r, c)));
  }
  for (int c = 0; c < nV; ++c) Put(Grid[2], 0, c + 1, names[c]);
  stats(Grid[2], p.stdStats, false);
  // Captions, nV variables and the sums: with 4 variables this is 6, the sums having index 5. Grid
  // 4 shows no sums and needs one less.
  const int sq = nV + 2;
  for (int g : {3, 4, 6, 7}) {
    Grid[g]->setColumnCount(g == 4 ? nV + 1 : sq);
    Grid[g]->setRowCount(g == 4 ? nV + 1 : sq);
  }
  Grid[5]->setColumnCount(sq);
  // Grid 5 has one row below the sums, for the first factor. Grid 8 has three, for both factors
  // and "Kommun."; with 4 variables its last row is 8, hence 9 rows. A smaller count would make
  // Put drop the last rows.
  Grid[5]->setRowCount(nV + 3);
  Grid[8]->setColumnCount(sq);
  Grid[8]->setRowCount(nV + 5);
  // The diagonal is left blank in this grid and also left out of its sums; the later grids include
  // it in both.
  PutSquare(Grid[3], p.corr, names, false);
  PutSums(Grid[3], p.corr, false);
  PutSquare(Grid[4], p.withDiag, names, true);
  PutSquare(Grid[5], p.withDiag, names, true);
  PutSums(Grid[5], p.withDiag, true);
  PutRow(Grid[5], nV + 2, "1.Faktor", p.a);
  PutSquare(Grid[6], p.residual, names, true);
  PutSums(Grid[6], p.residual, true);
  PutSquare(Grid[7], p.reflectedM, names, true);
  PutSums(Grid[7], p.reflectedM, true);
  PutSquare(Grid[8], p.reflectedM, names, true);
  PutSums(Grid[8], p.reflectedM, true);
  PutRow(Grid[8], nV + 2, "1.Faktor", p.a);
  PutRow(Grid[8], nV + 3, "2.Faktor", p.b);
  PutRow(Grid[8], nV + 4, "Kommun.", p.h);
  // Reached only when the results were laid out; after the early return above, tabs 2 to 8 stay
  // hidden as Button1Click left them.
  for (int g = 1; g <= 8; ++g) MPage->setTabVisible(g - 1, true);
}

std::string TFactor::Cell(int grid, int row, int col) const {
  // item() returns null for a cell that was never filled, which gives an empty string. The text
  // comes back as UTF-8, although Put takes Windows-1252.
  QTableWidgetItem *it = Grid[grid]->item(row, col);
  return it ? it->text().toStdString() : std::string();
}

bool TFactor::WriteDiagram(std::string &diagramFile) {
  // The name is set before anything can fail, so the caller has it even when the result is false.
  diagramFile = FactorDiagramName(SourceFileName);
  std::vector<std::string> names(Data.names.begin(), Data.names.begin() + std::min<size_t>(Data.nVars, Data.names.size()));
  if (!CreateErrorStack()) return false;
  ClearErrorStack();
  // Uses pass 1, the same one whose factors FillGrids shows.
  if (WriteFactorDiagram(SourceFileName, diagramFile, names, Passes[1].a, Passes[1].b) != 0) {
    ShowError(this, true, false);
    return false;
  }
  return true;
}

void TFactor::BtDiagrClick() {
  std::string dia;
  if (!WriteDiagram(dia)) return;
  auto *w = new Tpdiagr2(this, !ChartRunInMGraph2);
  w->SourceFileName = dia;
  // The picture name is the diagram file's with its extension changed to WMF. TargetTyped is set
  // when OpenedChartTarget returns anything else.
  std::string derived = dia;
  ForceExt(derived, "WMF");
  ChartFiles.targetFile = OpenedChartTarget(etfile, derived);
  w->TargetTyped = ChartFiles.targetFile != derived;
  std::string cfg = "ES63DIA.CFG";
  // Read before ParamsToControls, so that the controls are filled after the configuration has been
  // read.
  w->ReadCFGFile(cfg);
  w->CfgFileName = cfg;
  w->ParamsToControls();
  w->OwnerWindow = this;
  StandAside();
  setEnabled(false);
  w->ShowModal();
  // The form is freed here once ShowModal returns, before this window is enabled and shown again.
  delete w;
  setEnabled(true);
  ShowAgain();
}

void TFactor::FormClose(CloseAction &action) { CloseAnalysisWindow(this, OwnerWindow, action); }

// ---------------------------------------------------------------------------------------------
namespace {
// The common wrapper is enough here, as this form has no flag for temporary files to pass on.
ChartWindow *MakeFactorWindow(void *owner) { return new AnalysisChartWindow<TFactor>(owner); }
}  // namespace

void InstallFactorWindow() { SetChartWindowFactory(cwFactor, MakeFactorWindow); }
