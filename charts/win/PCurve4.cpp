/*
 * Ties the controls of the line diagram window to the shared LineDiagram settings and to the
 * window's own Model. A handler stores the new value in one of the two and then calls RedrawChart.
 * DrawChart lets the model draw, and the finished page comes back through the showPage callback
 * into PaintBox1. ChartParamsToControls goes the other way, from settings to controls, and the
 * filling_ flag keeps handlers quiet meanwhile.
 */
#include "charts/win/PCurve4.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/LineDiagramParams.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"


// The model knows no widgets and reaches the window through callbacks. They are set after Build
// because they use PaintBox1 and the other controls; if the setup failed they stay unset.
Tpcurv::Tpcurv(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "Tpcurv", LineDiagramParams(), vendrixPlugin) {
  Build();
  if (SetupFailed) return;
  LineDiagramInitialValues();
  askRasterFile = AskChartScaleFile;
  // The page is moved into the box, which then holds this reference to it, and repaint draws at
  // once instead of waiting for the event loop.
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  Model.paramsRead = [this] { ParamsToControls(); };
  Model.writeImage = [this](const std::string &name) {
    // The picture takes the present size of the box, so resizing the window changes the size of
    // the written image.
    return SavePaintBoxImage(PaintBox1, name, PaintBox1->width(), PaintBox1->height());
  };
}

// Lays the panel out from top to bottom: y is the running row position, and moving a block moves
// its row. The tags given here are what the shared handlers use to find the setting.
void Tpcurv::Build() {
  int y = kPanelTop;
  // The pointer must be assigned before the connect, since the lambda captures its value. Every
  // box goes to xForCorelClick except xps, which has its own handler.
  auto box = [this](QCheckBox *&b, const char *name, int x, int yy, const std::string &text, int tag) {
    b = MakeControl<QCheckBox>(this, name);
    SetText(b, text);
    b->move(x, yy);
    b->adjustSize();
    SetTag(b, tag);
    connect(b, &QCheckBox::clicked, this, [this, b] {
      if (!filling_) b == xps ? xpsClick() : xForCorelClick(b);
    });
  };
  auto fontLabel = [this](TClickLabel *&l, const char *name, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(12, yy + 2, 436, 20);
  };
  LabelR = MakeLabel("LabelR", 12, y + 4, MsgText(2120));
  erfile = MakeEdit("erfile", 120, y, 290);
  erfile->setReadOnly(true);
  brfile = MakeButton("brfile", 416, y, 32, "...");
  connect(brfile, &QPushButton::clicked, this, [this] { brfileClick(); });
  y += kRow + 2;
  Label20 = MakeLabel("Label20", 12, y + 4, MsgText(2127));
  ey1d = MakeEdit("ey1d", 200, y, 50);
  eStaff = MakeEdit("eStaff", 260, y, 50);
  LabelStaff = MakeLabel("LabelStaff", 316, y + 4, "+/- 0.1mm");
  // GrahpLineExit tells the two edits apart by these tags: 1 is the line thickness, 2 the step.
  SetTag(ey1d, 1);
  SetTag(eStaff, 2);
  for (QLineEdit *e : {ey1d, eStaff})
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) GrahpLineExit(e);
    });
  y += kRow + 2;
  Label7 = MakeLabel("Label7", 12, y + 4, MsgText(2130) + " :");
  int x = 200;
  // The loop holds the addresses of the member pointers so that it can fill them. The labels stand
  // at x = 200, 280 and 360, and line is captured by value, giving each click its own number 1, 2
  // or 3.
  for (TClickLabel **l : {&ly1col, &ly2col, &ly3col}) {
    const int line = l == &ly1col ? 1 : l == &ly2col ? 2 : 3;
    *l = MakeControl<TClickLabel>(this, line == 1 ? "ly1col" : line == 2 ? "ly2col" : "ly3col");
    SetText(*l, MsgText(2100));
    (*l)->move(x, y + 4);
    (*l)->adjustSize();
    SetTag(*l, line);
    connect(*l, &TClickLabel::clicked, this, [this, line] { LineColClick(line); });
    x += 80;
  }
  y += kRow + 2;
  box(xps, "xps", 12, y, MsgText(2128), 1);
  y += kRow;
  fontLabel(lpfo, "lpfo", y);
  y += kRow + 2;
  // The tag, not the place in the panel, selects the setting: xPolygon has 6 although it stands
  // above xEinzug with 5.
  box(xRaster, "xRaster", 12, y, MsgText(2129), 2);
  box(xBox, "xBox", 230, y, MsgText(2135), 3);
  y += kRow;
  box(xEckig, "xEckig", 12, y, MsgText(2121), 4);
  box(xPolygon, "xPolygon", 230, y, "Polygone", 6);
  y += kRow;
  box(xEinzug, "xEinzug", 12, y, MsgText(2136), 5);
  y += kRow;
  box(xNoXScale, "xNoXScale", 12, y, MsgText(2137), 7);
  y += kRow + 6;
  Label8 = MakeLabel("Label8", 12, y, MsgText(2122));
  QFont bold = Label8->font();
  bold.setBold(true);
  Label8->setFont(bold);
  Label8->adjustSize();
  y += kRow;
  // The single members point at the same widgets as titles_. ChartParamsToControls uses the
  // members and ShowTitles uses titles_.
  titles_ = MakeTitleRows(y, [this](QLineEdit *e) { LabExit(e); });
  Label21 = titles_.label[0];
  Label22 = titles_.label[1];
  Label23 = titles_.label[2];
  ehd = titles_.edit[0];
  ehx = titles_.edit[1];
  ehy = titles_.edit[2];
  fontLabel(lhfo, "lhfo", y);
  y += kRow + 12;
  PlaceButtons(y);
  connect(lpfo, &TClickLabel::clicked, this, [this] { lpfoClick(); });
  connect(lhfo, &TClickLabel::clicked, this, [this] { lhfoClick(); });
}

// The dispatcher may set Model.rasterFile after construction, so its name is put into the edit
// when the window is shown.
void Tpcurv::showEvent(QShowEvent *e) {
  Quiet(erfile, Model.rasterFile);
  TChartWindowBase::showEvent(e);
}

// Draws in the given mode and passes the model's result on. After a successful mode 1 the edit
// shows the target name as it stands then, and the titles are read again after drawing in case
// they have changed.
int32_t Tpcurv::DrawChart(int mode) {
  if (Model.sourceFile != SourceFileName) {
    // Another data file: the X limits the last one fixed no longer hold.
    Model.fixedXMin.reset();
    Model.fixedXMax.reset();
    Model.sourceFile = SourceFileName;
  }
  const int32_t r = Model.DrawLineDiagram(mode);
  if (mode == 1 && r == 0) Quiet(etfile, ChartFiles.targetFile);
  ShowTitles();
  return r;
}

void Tpcurv::ShowTitles() {
  ShowTitleTexts(titles_, LineDiagram.header, LineDiagram.xLabel, LineDiagram.yLabel);
}

// Shows the settings and has one side effect, noted below. Most flags count as set when nonzero,
// but xEinzug is checked only for exactly 1.
void Tpcurv::ChartParamsToControls() {
  const LineDiagramSettings &d = LineDiagram;
  Quiet(ey1d, IntStr(d.lineThickness));
  Quiet(eStaff, IntStr(Model.thicknessStep));
  ly1col->SetTextColour(QColorOf(d.line1Color));
  ly2col->SetTextColour(QColorOf(d.line2Color));
  ly3col->SetTextColour(QColorOf(d.line3Color));
  xps->setChecked(d.lineLabel != 0);
  ShowFontLabel(lpfo, d.lLabelFont, d.lLabelPoint, d.lLabelColour);
  xRaster->setChecked(d.drawRaster != 0);
  xEckig->setChecked(d.rectangleMode != 0);
  xEinzug->setChecked(d.indention == 1);
  xPolygon->setChecked(d.polygon != 0);
  xBox->setChecked(d.legendBox != 0);
  xNoXScale->setChecked(d.noXScale != 0);
  // Refilling the controls also drops the marks for axis values overridden in the axis dialog, so
  // later drawings no longer see them as overridden.
  for (bool &f : Model.overridden) f = false;
  Quiet(ehx, d.xLabel);
  Quiet(ehy, d.yLabel);
  Quiet(ehd, d.header);
  ShowFontLabel(lhfo, d.labelFont, d.labelPoint, d.labelColour);
}

void Tpcurv::brfileClick() {
  // Calling an empty std::function would throw, so a window without a dialog ignores the button.
  if (!askRasterFile) return;
  const std::string name = askRasterFile(this);
  if (!name.empty()) TakeRasterFile(name);
}

// The name is kept in both Model and ChartFiles, and the two must stay equal.
void Tpcurv::TakeRasterFile(const std::string &name) {
  Model.rasterFile = name;
  ChartFiles.secondFile = name;
  Quiet(erfile, name);
  RedrawChart();
}

// One handler for two values kept in different places, LineDiagram and Model. Both accept 0 to
// 100; "150" leaves v alone. The chart is redrawn in either case.
void Tpcurv::GrahpLineExit(QLineEdit *edit) {
  int32_t &v = Tag(edit) == 1 ? LineDiagram.lineThickness : Model.thicknessStep;
  TakeIntegerIn(GetText(edit), 0, 100, v);
  Quiet(edit, IntStr(v));  // a refused value shows the old one again
  RedrawChart();
}

// c refers to the setting itself, so an accepted colour is already stored when the label is
// recoloured. Cancel returns before the redraw.
void Tpcurv::LineColClick(int line) {
  LineDiagramSettings &d = LineDiagram;
  int32_t &c = line == 1 ? d.line1Color : line == 2 ? d.line2Color : d.line3Color;
  if (!AskColour(this, c)) return;
  (line == 1 ? ly1col : line == 2 ? ly2col : ly3col)->SetTextColour(QColorOf(c));
  RedrawChart();
}

void Tpcurv::xpsClick() {
  LineDiagram.lineLabel = xps->isChecked() ? 1 : 0;
  RedrawChart();
}

void Tpcurv::lpfoClick() {
  LineDiagramSettings &d = LineDiagram;
  FontClick(lpfo, d.lLabelFont, d.lLabelPoint, d.lLabelColour);
}

// The table is indexed by tag: xBox with tag 3 reaches legendBox. Slots 0 and 1 are empty because
// xps, tag 1, is handled elsewhere. A new box needs a tag, an entry at that index and a wider
// range check.
void Tpcurv::xForCorelClick(QCheckBox *box) {
  LineDiagramSettings &d = LineDiagram;
  int32_t *flags[] = {nullptr, nullptr, &d.drawRaster, &d.legendBox, &d.rectangleMode,
                      &d.indention, &d.polygon, &d.noXScale};
  const int tag = Tag(box);
  if (tag < 2 || tag > 7) return;
  const int32_t v = box->isChecked() ? 1 : 0;
  if (*flags[tag] == v) return;  // redraw only on a change
  *flags[tag] = v;
  RedrawChart();
}

void Tpcurv::LabExit(QLineEdit *edit) { TitleExit(edit, LineDiagram.header, LineDiagram.xLabel, LineDiagram.yLabel); }

void Tpcurv::lhfoClick() {
  LineDiagramSettings &d = LineDiagram;
  FontClick(lhfo, d.labelFont, d.labelPoint, d.labelColour);
}

bool Tpcurv::PageDialog() { return PageDialogKeepingMargins(); }

void Tpcurv::CheckPaperFormat() { FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1); }

void Tpcurv::TakeTargetName() { TakeOutputName(); }

// Hands over the limits of the axes as last drawn, in the order minimum, maximum, step, first X
// and then Y. The dialog gets the model's overrides together with the marks saying which of them
// apply.
void Tpcurv::AxisDialog() {
  auto &d = LineDiagram;
  const double drawn[6] = {Model.axes.xMin, Model.axes.xMax, Model.axes.xStep,
                           Model.axes.yMin, Model.axes.yMax, Model.axes.yStep};
  EditDiagramAxes(this, d, d.legLineThickness, drawn, Model.overrides, Model.overridden, true);
}

// ---------------------------------------------------------------------------------------------
namespace {
// The dispatcher hands the scale file over before the window is shown.
class LineDiagramChartWindow : public ChartFormWindow {
 public:
  explicit LineDiagramChartWindow(Tpcurv *form) : ChartFormWindow(form), curve_(form) {}
  void SetSecondFile(const std::string &name) override {
    // Only stores the name; showEvent puts it into the edit. The QPointer makes the call do
    // nothing once the form is gone.
    if (curve_) curve_->Model.rasterFile = name;
  }

 private:
  QPointer<Tpcurv> curve_;
};

ChartWindow *MakeLineDiagram(void *owner) {
  return new LineDiagramChartWindow(new Tpcurv(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

// Has to run before chart kind cwPcurv is asked for, as it tells the dispatcher how to build the
// window.
void InstallLineDiagramWindow() { SetChartWindowFactory(cwPcurv, MakeLineDiagram); }
