/*
 * Runs the figure window: it builds the control panel, keeps it in step with the shared Figure and
 * PageSettings values, and has Composer draw the current picture into PaintBox1. A picture can
 * only be stepped to once esfileExit has read a figure file, because StepImage refuses positions
 * outside the composer's count. Input goes one way: RandExit and cbfClick store the new value,
 * ParamsToControls shows what was stored, and RedrawChart asks for a new drawing. DrawChart serves
 * both preview and output; in mode 1 it also saves the picture and moves on to the next.
 */
#include "charts/win/PFig.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
std::string Free(double x) { return RealStr(x, -1, -1); }
}  // namespace

Tpfig::Tpfig(QWidget *owner, bool vendrixPlugin) : TChartWindowBase(owner, "Tpfig", FigureParams(), vendrixPlugin) {
  // This window fits any screen: it sizes itself by the screen's height.
  SetupFailed = false;
  usesPlacementRows_ = false;
  ApplyChartFont(this);
  // The height alone picks the size and the window is centred sideways at the top edge. A 1920 by
  // 1080 screen gives 1280 by 750 at x = (1920 - 1280) / 2 = 320. On a screen narrower than the
  // window the difference is negative, and the maximum keeps the left edge at 0.
  const QSize screen = ChartScreenSizeHook();
  const QSize size = screen.height() >= 1024 ? QSize(1280, 750) : screen.height() >= 768 ? QSize(1024, 645)
                                                                                          : QSize(800, 565);
  setMinimumSize(800, 565);
  setGeometry(std::max(0, (screen.width() - size.width()) / 2), 0, size.width(), size.height());
  setWindowTitle(QStringLiteral("Figure"));
  SetText(Label1, std::string(ChartTitleText) + " " + VersionText(true).substr(0, 3));
  for (QLabel *l : {Label1, Label3, Label4, Label5}) l->adjustSize();
  Button4->hide();
  Button5->hide();
  ecfile->setReadOnly(false);
  Build();
  // The initial values go in before the configuration file is read over them, and ParamsToControls
  // comes last so that the controls show the result of both.
  FigureInitialValues();
  SourceFileName.clear();
  ChartFiles.targetFile.clear();
  CfgFileName.clear();
  FigureReadCfg(kFigureCfgName);
  CfgFileName = kFigureCfgName;
  ParamsToControls();
}

void Tpfig::Build() {
  bsfile = MakeSourceButton([this] { bsfileClick(); });
  OnEditExit(ecfile, [this] { ecfileExit(); });
  int y = kPanelTop;
  // These three tables run in parallel: entry i gives the text, the member and the object name of
  // the label beside Ed[i]. Ed[7] shares its row with the JPG box and gets Label15 instead.
  static const int kMsg[7] = {2250, 2251, 2252, 2253, 2254, 2255, 2256};
  QLabel **labels[7] = {&Label6, &Label8, &Label10, &Label11, &Label13, &Label19, &Label20};
  static const char *const kLabelNames[7] = {"Label6", "Label8", "Label10", "Label11", "Label13", "Label19", "Label20"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Ed" + IntStr(i);
    Ed[i] = MakeEdit(name.c_str(), 300, 0, 80);
    // The tag is the index in Ed, and RandExit picks the setting by it, so the order here, in
    // ChartParamsToControls and in that switch must stay the same.
    SetTag(Ed[i], i);
    QLineEdit *e = Ed[i];
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) RandExit(e);
    });
  }
  for (int i = 0; i < 7; ++i) {
    *labels[i] = MakeLabel(kLabelNames[i], 12, y + 4, MsgText(kMsg[i]));
    Ed[i]->move(300, y);
    y += kRow + 2;
  }
  Ed[0]->setEnabled(false);  // the frame size of the image, from the figure file
  cbf = MakeControl<QCheckBox>(this, "cbf");
  SetText(cbf, "JPG");
  cbf->move(12, y + 2);
  cbf->adjustSize();
  // Qt sends clicked only for a user's click, not for setChecked, so showing the settings does not
  // run the handler.
  connect(cbf, &QCheckBox::clicked, this, [this] {
    if (!filling_) cbfClick();
  });
  Label15 = MakeLabel("Label15", 120, y + 4, MsgText(2257));
  Ed[7]->move(300, y);
  y += kRow + 2;
  cbx1 = MakeControl<QCheckBox>(this, "cbx1");
  SetText(cbx1, MsgText(2262));
  cbx1->move(12, y + 2);
  cbx1->adjustSize();
  connect(cbx1, &QCheckBox::clicked, this, [this] {
    if (!filling_) cbx1Click();
  });
  y += kRow + 2;
  auto fontLabel = [this](TClickLabel *&l, const char *name, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(12, yy + 2, 436, 20);
  };
  fontLabel(LbBarFont, "LbBarFont", y);
  connect(LbBarFont, &TClickLabel::clicked, this, [this] { LbBarFontClick(); });
  y += kRow;
  fontLabel(LbBoxFont, "LbBoxFont", y);
  connect(LbBoxFont, &TClickLabel::clicked, this, [this] { LbBoxFontClick(); });
  y += kRow + 4;
  Label17 = MakeLabel("Label17", 12, y, "");
  Label17->setFixedWidth(436);
  y += kRow - 4;
  Label18 = MakeLabel("Label18", 12, y, "");
  Label18->setFixedWidth(436);
  y += kRow - 4;
  Label21 = MakeLabel("Label21", 12, y, MsgText(2263));
  y += kRow;
  PlaceButtons(y - kRow - 6);  // the page and axis buttons are hidden: show, write, end on this row
}

void Tpfig::ShowCounter() {
  SetText(Label17, MsgText(2258) + " " + IntStr(Composer.current) + "/" + IntStr(Composer.count));
}

void Tpfig::ChartParamsToControls() {
  const FigureSettings &f = Figure;
  cbf->setChecked(PageSettings.fileFormat == 2);
  Ed[7]->setEnabled(cbf->isChecked());
  SetText(Ed[7], cbf->isChecked() ? IntStr(PageSettings.jpgQuality) : "");
  // Composer.current counts from 1, hence the - 1; at 0 no picture is selected and the general
  // setting is shown.
  const double frame = Composer.current > 0 ? Composer.images[Composer.current - 1].frameSize : f.frameSize;
  const double v[7] = {frame, f.frameThick, f.barWidth, double(f.barHeight), double(f.boxHeight),
                       double(f.boxWidth), double(f.barDist)};
  for (int i = 0; i < 7; ++i) SetText(Ed[i], Free(v[i]));
  cbx1->setChecked(f.boxLeft);
  ShowFontLabel(LbBarFont, f.textBarFont, f.textBarPt, f.textBarColour);
  ShowFontLabel(LbBoxFont, f.textBoxFont, f.textBoxPt, f.textBoxColour);
  ShowCounter();
}

void Tpfig::CheckPaperFormat() {
  // The drawing area is the largest square right of the panel. A 1280 by 750 window gives min(804,
  // 700) = 700 for the bevel and 692 for the paint box; the floor of 16 keeps both sizes positive
  // in a tiny window.
  const int side = std::max(16, std::min(width() - 476, height() - 50));
  Bevel1->setGeometry(466, 4, side, side);
  PaintBox1->setGeometry(Bevel1->x() + 4, Bevel1->y() + 4, side - 8, side - 8);
}

int32_t Tpfig::DrawChart(int mode) {
  FigureDrawing d;
  int32_t r = Composer.DrawFigure(PaintBox1->width(), PaintBox1->height(), d);
  // On an error or without a page nothing below runs, so the preview and Last keep the previous
  // figure.
  if (r != 0 || !d.page) return r;
  Last = d;
  Quiet(Ed[0], Free(d.scaled ? d.side : 0));
  SetText(Label18, FigureComposer::PreviewText(PaintBox1->height(), d.side));
  PaintBox1->SetPage(d.page);
  PaintBox1->repaint();
  if (mode != 1) return 0;
  r = SavePaintBoxImage(PaintBox1, GetText(etfile), d.outWidth, d.outHeight);
  if (r != 0) return r;
  // Writing moves on by itself, so repeated writes go through the file picture by picture and stop
  // at the last one. StepImage draws with mode 0, which ends the recursion without a second save.
  if (Composer.current < Composer.count) StepImage(1);
  return 0;
}

void Tpfig::StepImage(int delta) {
  const int n = Composer.current + delta;
  if (n < 1 || n > Composer.count) return;
  // The picture is selected before the controls are filled, since the frame size and the counter
  // are taken from Composer.current.
  Composer.SelectImage(n);
  ParamsToControls();
  DrawChart(0);
}

bool Tpfig::FormKey(QKeyEvent *e) {
  return PageStepKey(e, [this](int delta) {
    StepImage(delta);
    ShowErrors();
  }) || TChartWindowBase::FormKey(e);
}

void Tpfig::esfileExit() {
  if (!cfgRead_) {  // the window is being shown: its configuration file first
    // Raised before the call, so the configuration is read here once only.
    cfgRead_ = true;
    ecfileExit();
  }
  if (!AcceptSourceName()) return;
  Composer.sourceFile = SourceFileName;
  // Output is off during the reading and comes back only after success, so a failed file leaves
  // nothing to write.
  EnableOutput(false);
  if (Composer.ReadFigureFile() != 0) {
    ShowErrors();
    // The close waits for the event loop, so the window does not go away inside the handler that
    // is still running. With this as context the timer is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { Close(); });
    return;
  }
  ParamsToControls();
  EnableOutput(true);
  esfile->setEnabled(false);
}

void Tpfig::etfileExit() {
  // The written name only: the figure file stays the source.
  std::string t = GetText(etfile);
  TrimStr(t);
  if (t.empty()) {
    Quiet(etfile, ChartFiles.targetFile);  // a blank field shows the name in force again
    return;
  }
  if (const int32_t named = OutputFormatOfName(t); named == 2 || named == 3) {  // the typed kind is written
    PageSettings.fileFormat = named;
    cbf->setChecked(named == 2);
  }
  // The format has been settled above, so the extension follows the typed kind: a name of kind 3
  // typed while JPG was chosen gets BMP.
  ChartFiles.targetFile = TypedTargetName(t, PageSettings.fileFormat == 2 ? "JPG" : "BMP");
  Quiet(etfile, ChartFiles.targetFile);
}

void Tpfig::ecfileExit() {
  const std::string n = GetText(ecfile);
  if (n.empty()) return;
  // Result 0 means the file was read. Result 1 leads to writing the present settings under that
  // name, which then becomes the name in force; otherwise the field returns to the old name.
  const int r = FigureReadCfg(n);
  if (r == 0) {
    CfgFileName = n;
    ParamsToControls();
  } else if (r == 1 && WriteCFGFile(n)) {
    CfgFileName = n;
  }
  if (r != 0) Quiet(ecfile, CfgFileName);
  RedrawChart();
}

void Tpfig::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Figures (*.MVQ)"));
  if (f.empty()) return;
  // A successful reading locks this field, so it is opened again before a new name goes in.
  esfile->setEnabled(true);
  Quiet(esfile, f);
  esfileExit();
  RedrawChart();
}

void Tpfig::RandExit(QLineEdit *edit) {
  const int tag = Tag(edit);
  double x = 0;
  FigureSettings &f = Figure;
  const bool ok = ParseReal(GetText(edit), x) == 0;
  if (ok) {
    switch (tag) {
      case 0: f.frameSize = static_cast<int32_t>(x); break;
      case 1: f.frameThick = x; break;
      case 2: f.barWidth = x; break;
      // Clamping comes before the cast because converting a double outside the int32_t range is
      // undefined in C++. The cast drops the fraction, so 12.7 is stored as 12.
      case 3: f.barHeight = static_cast<int32_t>(std::clamp(x, -1e6, 1e6)); break;
      case 4: f.boxHeight = static_cast<int32_t>(std::clamp(x, -1e6, 1e6)); break;
      case 5: f.boxWidth = static_cast<int32_t>(std::clamp(x, -1e6, 1e6)); break;
      case 6: f.barDist = static_cast<int32_t>(std::clamp(x, -1e6, 1e6)); break;
      case 7:
        if (x > 0 && x <= 100) PageSettings.jpgQuality = static_cast<int32_t>(x);
        break;
      default: break;
    }
  }
  ParamsToControls();  // a refused value shows the field's value again
  RedrawChart();
}

void Tpfig::LbBarFontClick() { FontClick(LbBarFont, Figure.textBarFont, Figure.textBarPt, Figure.textBarColour); }

void Tpfig::LbBoxFontClick() { FontClick(LbBoxFont, Figure.textBoxFont, Figure.textBoxPt, Figure.textBoxColour); }

void Tpfig::cbx1Click() {
  Figure.boxLeft = cbx1->isChecked();
  RedrawChart();
}

void Tpfig::cbfClick() {
  PageSettings.fileFormat = cbf->isChecked() ? 2 : 3;
  Composer.SelectImage(Composer.current);  // the target's new extension
  ParamsToControls();
  RedrawChart();
}

// ---------------------------------------------------------------------------------------------
namespace {
ChartWindow *MakeFigure(void *owner) {
  // The second argument is true when the program does not run inside MGraph2.
  return new ChartFormWindow(new Tpfig(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

void InstallFigureWindow() { SetChartWindowFactory(cwPfig, MakeFigure); }
