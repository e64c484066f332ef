/*
 * Settings live in the shared PercentBar record and in Model, and the controls are only a view of
 * them. Build lays out the panel and ties each control to its setting, and ChartParamsToControls
 * fills the controls from the settings. An edit or click stores its value first and then calls
 * AnyExit, which asks for a new drawing. DrawChart hands the work to Model, which gives pages and
 * picture files back through the callbacks set in the constructor. The code at the end registers a
 * factory, so that the chart dispatcher can build this window by its kind.
 */
#include "charts/win/PBar3.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"

// Build comes first because the drawing callbacks work on its controls. When SetupFailed is set
// the constructor stops early, and Model keeps no callbacks from this window.
TChBar::TChBar(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TChBar", PercentBarParams(), vendrixPlugin), vendrixPlugin_(vendrixPlugin) {
  Build();
  if (SetupFailed) return;
  PercentBarInitialValues();
  SourceFileName = ChartFiles.sourceFile;
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  Model.writeImage = [this](const std::string &name) { return SavePaintBoxImage(PaintBox1, name, 0, 0); };
  // Model can read settings while it works, so the controls are filled again from here.
  Model.paramsRead = [this] { ParamsToControls(); };
  // Asked to close by a bar without a total: the drawing ends first, and no activation
  // draws (and shows the message) again before the window has closed.
  Model.closeRequested = [this] {
    closing_ = true;
    // A zero timer runs Close from the event loop, after the drawing that asked for it has
    // returned. With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { Close(); });
  };
}

// The handler keeps the pointer value, so it must point to something that lives as long as the
// edit; Build passes fields of PercentBar and Model. The text is written back even after an
// accepted entry, and the chart is redrawn in both cases.
QLineEdit *TChBar::IntEdit(const char *name, int x, int y, int32_t *value, int32_t lo, int32_t hi) {
  QLineEdit *e = MakeEdit(name, x, y, 60);
  connect(e, &QLineEdit::editingFinished, this, [this, e, value, lo, hi] {
    if (filling_) return;
    TakeIntegerIn(GetText(e), lo, hi, *value);
    Quiet(e, IntStr(*value));
    AnyExit();
  });
  return e;
}

// Listens to clicked, which setChecked does not send, so filling the controls from the settings
// does not set off a redraw.
QCheckBox *TChBar::MakeBox(const char *name, int y, int message, std::function<void()> click) {
  auto *b = MakeControl<QCheckBox>(this, name);
  SetText(b, MsgText(message));
  b->move(12, y + 2);
  b->adjustSize();
  connect(b, &QCheckBox::clicked, this, [this, click] {
    if (!filling_) click();
  });
  return b;
}

// The variable y runs down the panel, and each row is placed relative to it. A new row needs its
// own step of y, or it covers the next one.
void TChBar::Build() {
  PercentBarSettings &b = PercentBar;
  int y = kPanelTop;
  auto fontLabel = [this](TClickLabel *&l, const char *name, int x, int yy, int w) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(x, yy + 2, w, 20);
  };
  Label9 = MakeLabel("Label9", 12, y + 4, MsgText(2149));
  ebh = IntEdit("ebh", 150, y, &b.barHeight, 5, 500);
  Label16 = MakeLabel("Label16", 230, y + 4, MsgText(2030));
  ecth = IntEdit("ecth", 388, y, &b.barDistance, 10, 500);
  y += kRow + 2;
  Label10 = MakeLabel("Label10", 12, y + 4, MsgText(2295));
  eml = IntEdit("eml", 150, y, &b.innerLeft, 0, 500);
  Label13 = MakeLabel("Label13", 230, y + 4, MsgText(2293));
  emo = IntEdit("emo", 388, y, &b.innerTop, 0, 500);
  y += kRow + 2;
  Label17 = MakeLabel("Label17", 12, y + 4, MsgText(2097));
  esth = IntEdit("esth", 150, y, &b.lineThickness, 1, 100);
  lscol = MakeControl<TClickLabel>(this, "lscol");
  SetText(lscol, MsgText(2100));
  lscol->setGeometry(230, y + 4, 200, 20);
  connect(lscol, &TClickLabel::clicked, this, [this] { lscolClick(); });
  y += kRow + 2;
  Label19 = MakeLabel("Label19", 12, y + 4, MsgText(2019));
  int x = 120;
  for (QRadioButton **r : {&rbPercent, &rbValue, &rbNix}) {
    // The variable r walks over the addresses of the three members, so comparing it with
    // &rbPercent tells which button is being made. The buttons stand at x 120, 230 and 340.
    const char *name = r == &rbPercent ? "rbPercent" : r == &rbValue ? "rbValue" : "rbNix";
    *r = MakeControl<QRadioButton>(this, name);
    SetText(*r, MsgText(r == &rbPercent ? 2040 : r == &rbValue ? 2148 : 2024));
    (*r)->move(x, y + 2);
    (*r)->adjustSize();
    // The handler needs the button itself, because r is gone when a click arrives.
    QRadioButton *button = *r;
    connect(button, &QRadioButton::clicked, this, [this, button] {
      if (!filling_) CaptionClick(button);
    });
    x += 110;
  }
  y += kRow + 2;
  Label18 = MakeLabel("Label18", 12, y + 4, MsgText(2030));
  edis = IntEdit("edis", 150, y, &b.percentDistance, -500, 500);
  fontLabel(ekfo, "ekfo", 230, y, 218);
  connect(ekfo, &TClickLabel::clicked, this, [this] {
    PercentBarSettings &s = PercentBar;
    FontClick(ekfo, s.perTextFont, s.perTextPt, s.perTextColor);
  });
  y += kRow + 2;
  xLabel = MakeBox("xLabel", y, 2041, [this] { xLabelClick(); });
  fontLabel(elfo, "elfo", 230, y, 218);
  connect(elfo, &TClickLabel::clicked, this, [this] {
    PercentBarSettings &s = PercentBar;
    FontClick(elfo, s.legendTextFont, s.legendTextPt, s.legendTextColor);
  });
  y += kRow + 6;
  xPieChart = MakeBox("xPieChart", y, 2036, [this] { xPieChartClick(); });
  y += kRow + 2;
  Label21 = MakeLabel("Label21", 12, y + 4, MsgText(2020));
  // A typed 0 is refused here. PageDialog uses 0 for the automatic grid, and DrawChart then shows
  // the numbers chosen.
  epLn = IntEdit("epLn", 150, y, &Model.pieRows, 1, kPieGridMax);
  Label23 = MakeLabel("Label23", 230, y + 4, MsgText(2021));
  epCo = IntEdit("epCo", 388, y, &Model.pieColumns, 1, kPieGridMax);
  y += kRow + 2;
  Label24 = MakeLabel("Label24", 12, y + 4, MsgText(2022));
  eppc = IntEdit("eppc", 150, y, &b.piePercent, 50, 100);
  Label25 = MakeLabel("Label25", 230, y + 4, MsgText(2023));
  epc = IntEdit("epc", 388, y, &b.pieCorrect, -100, 100);
  y += kRow + 6;
  Label15 = MakeLabel("Label15", 12, y + 4, MsgText(2035));
  eleg = MakeEdit("eleg", 150, y, 60);
  connect(eleg, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) elegExit();
  });
  Label22 = MakeLabel("Label22", 230, y + 4, MsgText(2152));
  elth = IntEdit("elth", 388, y, &b.columns, 1, 5);
  y += kRow + 2;
  Label11 = MakeLabel("Label11", 12, y + 4, MsgText(2033));
  elegx = IntEdit("elegx", 150, y, &b.legXValue, 1, 200);
  Label12 = MakeLabel("Label12", 230, y + 4, MsgText(2034));
  elegy = IntEdit("elegy", 388, y, &b.legYValue, 1, 200);
  y += kRow + 2;
  Label14 = MakeLabel("Label14", 12, y + 4, MsgText(2103));
  fontLabel(elegfo, "elegfo", 150, y, 298);
  connect(elegfo, &TClickLabel::clicked, this, [this] {
    PercentBarSettings &s = PercentBar;
    FontClick(elegfo, s.legend2TextFont, s.legend2TextPt, s.legend2TextColor);
  });
  y += kRow + 2;
  Label20 = MakeLabel("Label20", 12, y + 4, MsgText(2206) + ": " + MsgText(2030));
  y += kRow + 8;
  PlaceButtons(y);
  Button5->hide();  // bars and pies have no axes
}

bool TChBar::ReadCFGFile() {
  std::string name = ChartFiles.cfgFile;
  if (!TChartWindowBase::ReadCFGFile(name)) return false;
  // Set after a successful read only, so a file that could not be read does not become the one
  // written at close.
  CfgFileName = ChartFiles.cfgFile;
  return true;
}

// Caption 1 shows percentages, 2 shows values and 0 shows neither. Distance and font matter only
// with a caption, so edis and ekfo are off at 0.
void TChBar::CheckLabels() {
  const int32_t c = PercentBar.caption;
  rbPercent->setChecked(c == 1);
  rbValue->setChecked(c == 2);
  rbNix->setChecked(c == 0);
  edis->setEnabled(c > 0);
  ekfo->setEnabled(c > 0);
}

void TChBar::ChartParamsToControls() {
  PercentBarSettings &b = PercentBar;
  Quiet(eml, IntStr(b.innerLeft));
  Quiet(emo, IntStr(b.innerTop));
  Quiet(ebh, IntStr(b.barHeight));
  Quiet(ecth, IntStr(b.barDistance));
  Quiet(esth, IntStr(b.lineThickness));
  lscol->SetTextColour(QColorOf(b.lineColor));
  // Must come before CheckLabels. A stored 3 would otherwise leave all three buttons unchecked and
  // still enable edis and ekfo.
  if (b.caption > 2) b.caption = 0;
  CheckLabels();
  ShowFontLabel(ekfo, b.perTextFont, b.perTextPt, b.perTextColor);
  xLabel->setChecked(b.showLabel != 0);
  elfo->setEnabled(b.showLabel != 0);
  xPieChart->setChecked(b.pieChart != 0);
  epc->setEnabled(b.pieChart != 0);
  eppc->setEnabled(b.pieChart != 0);
  ShowFontLabel(elfo, b.legendTextFont, b.legendTextPt, b.legendTextColor);
  Quiet(edis, IntStr(b.percentDistance));
  Quiet(epc, IntStr(b.pieCorrect));
  Quiet(eppc, IntStr(b.piePercent));
  Quiet(epLn, IntStr(Model.pieRows));
  Quiet(epCo, IntStr(Model.pieColumns));
  Quiet(eleg, RealStr(b.legend, 0, -1));
  elegfo->setEnabled(b.legend > 0);
  Quiet(elth, IntStr(b.columns));
  Quiet(elegx, IntStr(b.legXValue));
  Quiet(elegy, IntStr(b.legYValue));
  ShowFontLabel(elegfo, b.legend2TextFont, b.legend2TextPt, b.legend2TextColor);
}

void TChBar::CheckPaperFormat() { FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1); }

void TChBar::TakeTargetName() { TakeOutputName(); }

// Mode 1 writes the target file. Once closing_ is set nothing is drawn, and 0 is returned as for a
// success.
int32_t TChBar::DrawChart(int mode) {
  if (closing_) return 0;
  // ChartFiles is shared with other chart windows, so this window's source is set again before
  // each drawing.
  ChartFiles.sourceFile = SourceFileName;
  const int32_t r = Model.DrawPercentChart(mode == 1);
  if (mode == 1 && r == 0) Quiet(etfile, ChartFiles.targetFile);
  // The grid the drawing chose.
  Quiet(epLn, IntStr(Model.pieRows));
  Quiet(epCo, IntStr(Model.pieColumns));
  return r;
}

void TChBar::AnyExit() { RedrawChart(); }

// The setting is stored before CheckLabels, which sets the buttons from it. A click on rbValue
// stores 2, and edis and ekfo become usable.
void TChBar::CaptionClick(QRadioButton *button) {
  int32_t &c = PercentBar.caption;
  if (button == rbPercent) c = rbPercent->isChecked() ? 1 : 0;
  else if (button == rbValue) c = rbValue->isChecked() ? 2 : 0;
  else c = 0;
  CheckLabels();
  AnyExit();
}

void TChBar::xLabelClick() {
  PercentBar.showLabel = xLabel->isChecked() ? 1 : 0;
  elfo->setEnabled(xLabel->isChecked());
  AnyExit();
}

void TChBar::xPieChartClick() {
  PercentBar.pieChart = xPieChart->isChecked() ? 1 : 0;
  epc->setEnabled(xPieChart->isChecked());
  eppc->setEnabled(xPieChart->isChecked());
  AnyExit();
}

// Accepts a real number from 0 to 95. With a legend of 20, an empty text, a word or 96 is refused
// and 20 is shown again. At 0 the legend font label is switched off.
void TChBar::elegExit() {
  double v = 0;
  const std::string text = GetText(eleg);
  if (!TrimmedCopy(text).empty() && ParseReal(text, v) == 0 && v >= 0 && v <= 95) PercentBar.legend = v;
  Quiet(eleg, RealStr(PercentBar.legend, 0, -1));
  elegfo->setEnabled(PercentBar.legend > 0);
  AnyExit();
}

void TChBar::lscolClick() {
  if (!AskColour(this, PercentBar.lineColor)) return;
  lscol->SetTextColour(QColorOf(PercentBar.lineColor));
  AnyExit();
}

// The grid is reset before the dialog opens, so this holds even if nothing is changed there. The
// result reports a change made in the dialog.
bool TChBar::PageDialog() {
  // A new paper or legend may want another grid: back to the automatic one.
  Model.pieRows = Model.pieColumns = 0;
  Quiet(epLn, "0");
  Quiet(epCo, "0");
  PageDialogOptions o;
  o.vendrixPlugin = vendrixPlugin_;
  const bool changed = ShowPageSettingsDialog(this, o);
  TargetToFileFormat();
  const std::string out = "Out: " + ChartFiles.targetFile;
  const std::string t = ChartFiles.targetFile;
  // "Out: " takes 5 characters, so a target name of up to 30 is shown whole. Of a longer name the
  // last 30 remain: with 40 characters the first 10 are replaced by dots, which keeps the file
  // name itself in view.
  SetText(Label4, out.size() < 36 ? out : "Out: ..." + t.substr(t.size() > 30 ? t.size() - 30 : 0));
  Label4->adjustSize();
  return changed;
}

// ---------------------------------------------------------------------------------------------
namespace {
// The dispatcher reads the run's configuration file through the window's own reader.
class PercentBarChartWindow : public ChartFormWindow {
 public:
  explicit PercentBarChartWindow(TChBar *form) : ChartFormWindow(form), bar_(form) {}
  // The name passed in is not used, because the form takes ChartFiles.cfgFile. Once the form is
  // gone the answer is false.
  bool ReadCFGFile(std::string &) override { return bar_ && bar_->ReadCFGFile(); }

 private:
  // A QPointer turns null when the form is deleted, which the test in ReadCFGFile relies on.
  QPointer<TChBar> bar_;
};

// The owner must have been a QWidget pointer when it was turned into void*, since the cast back
// cannot check or adjust it.
ChartWindow *MakePercentBar(void *owner) {
  return new PercentBarChartWindow(new TChBar(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

void InstallPercentBarWindow() { SetChartWindowFactory(cwChBar, MakePercentBar); }
