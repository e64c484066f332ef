/*
 * Builds the point diagram form and ties its controls to the PointDiagram settings and to Model,
 * which does the drawing. Input runs from a control into PointDiagram and on to a new drawing; in
 * the other direction ChartParamsToControls and ShowTitles copy the settings back into the
 * controls. Model reports back through two callbacks, one for a page to show and one for
 * parameters it has read. While filling_ is set, the guarded edit and list signals are ignored, so
 * filling the controls does not count as input.
 */
#include "charts/win/PDia2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/PointDiagramParams.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

// ParamsToControls needs the controls that Build creates, so the callbacks are set after it. If
// setup failed, the constructor stops early: PointDiagram gets no initial values and neither
// callback is set here.
Tpdiagr2::Tpdiagr2(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "Tpdiagr2", PointDiagramParams(), vendrixPlugin) {
  Build();
  if (SetupFailed) return;
  PointDiagramInitialValues();
  // The page is moved into PaintBox1, and repaint() paints at once, where update() would wait for
  // the event loop.
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  // Parameters from the data file's first reading: the controls show them (no new drawing).
  Model.paramsRead = [this] { ParamsToControls(); };
}

void Tpdiagr2::Build() {
  int y = kPanelTop;
  const bool german = Language == 0;
  auto colourLabel = [this](TClickLabel *&l, const char *name, int x, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    SetText(l, MsgText(2100));
    l->move(x, yy + 4);
    l->adjustSize();
  };
  auto fontLabel = [this](TClickLabel *&l, const char *name, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(12, yy + 2, 436, 20);
  };
  // The comparison with epg is made when the signal arrives. epg has its own range in epgExit; the
  // other edits connected here go to DistExit.
  auto rangeEdit = [this](QLineEdit *e) {
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) e == epg ? epgExit() : DistExit(e);
    });
  };
  Label6 = MakeLabel("Label6", 12, y, MsgText(2287));
  QFont bold = Label6->font();
  bold.setBold(true);
  Label6->setFont(bold);
  Label6->adjustSize();
  y += kRow;
  Label20 = MakeLabel("Label20", 12, y + 4, MsgText(2280));
  cbp = MakeControl<QComboBox>(this, "cbp");
  cbp->setGeometry(200, y, 160, 24);
  // The position in the list is the stored value: cbpChange writes the index to pointType, so
  // "Viereck voll" and "Square full" are both 2. Both languages must keep the same order.
  static const char *const kPointTypes[2][4] = {{"Kreis voll", "Kreis leer", "Viereck voll", "Viereck leer"},
                                                {"Circle full", "Circle empty", "Square full", "Square empty"}};
  for (const char *t : kPointTypes[german ? 0 : 1]) cbp->addItem(FromWin1252(t));
  colourLabel(lpcol, "lpcol", 372, y);
  y += kRow + 2;
  Label29 = MakeLabel("Label29", 12, y + 4, MsgText(2281));
  epg = MakeEdit("epg", 200, y, 60);
  rangeEdit(epg);
  xps = MakeControl<QCheckBox>(this, "xps");
  xps->move(280, y + 2);
  xps->adjustSize();
  Label28 = MakeLabel("Label28", 302, y + 4, MsgText(2282));
  y += kRow + 2;
  fontLabel(lpfo, "lpfo", y);
  y += kRow + 8;
  titles_ = MakeTitleRows(y, [this](QLineEdit *e) { LabExit(e); });
  Label21 = titles_.label[0];
  Label22 = titles_.label[1];
  Label23 = titles_.label[2];
  ehd = titles_.edit[0];
  ehx = titles_.edit[1];
  ehy = titles_.edit[2];
  fontLabel(lhfo, "lhfo", y);
  y += kRow + 8;
  Label7 = MakeLabel("Label7", 12, y, MsgText(2288));
  Label7->setFont(bold);
  Label7->adjustSize();
  y += kRow;
  Label24 = MakeLabel("Label24", 12, y + 4, MsgText(2283));
  cbb = MakeControl<QComboBox>(this, "cbb");
  cbb->setGeometry(200, y, 160, 24);
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and the e of "en" is one. The index is stored as arrangeBoxLabel.
  static const char *const kAreaLabels[2][3] = {{"Ohne", "Innen", "Au\xDF" "en"}, {"Without", "Inside", "Outside"}};
  for (const char *t : kAreaLabels[german ? 0 : 1]) cbb->addItem(FromWin1252(t));
  y += kRow + 2;
  xw = MakeControl<QCheckBox>(this, "xw");
  SetText(xw, MsgText(2284));
  xw->move(12, y);
  xw->adjustSize();
  y += kRow;
  Label25 = MakeLabel("Label25", 12, y + 4, MsgText(2285));
  edx = MakeEdit("edx", 200, y, 60);
  edy = MakeEdit("edy", 270, y, 60);
  // DistExit serves both edits and tells them apart by this tag: 1 is the X distance, 2 the Y
  // distance.
  SetTag(edx, 1);
  SetTag(edy, 2);
  rangeEdit(edx);
  rangeEdit(edy);
  y += kRow + 2;
  fontLabel(lbfo, "lbfo", y);
  y += kRow + 12;
  PlaceButtons(y);

  // Adding the first entry moves the index from -1 to 0 and emits this signal, so the lists are
  // connected after they are filled. setCurrentIndex emits it too, hence the filling_ test.
  connect(cbp, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbpChange();
  });
  connect(cbb, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbbChange();
  });
  // setChecked does not emit clicked, so the check boxes need no filling_ test.
  connect(xps, &QCheckBox::clicked, this, [this] { xpsClick(); });
  connect(xw, &QCheckBox::clicked, this, [this] { xwClick(); });
  connect(lpcol, &TClickLabel::clicked, this, [this] { lpcolClick(); });
  connect(lpfo, &TClickLabel::clicked, this, [this] { lpfoClick(); });
  connect(lhfo, &TClickLabel::clicked, this, [this] { lhfoClick(); });
  connect(lbfo, &TClickLabel::clicked, this, [this] { lbfoClick(); });
}

// Model gets the source name anew for each drawing, since SourceFileName may have changed. The
// titles are shown whatever the result, and the caller receives the model's code unchanged.
int32_t Tpdiagr2::DrawChart(int mode) {
  Model.sourceFile = SourceFileName;
  const int32_t r = Model.DrawDiagram(mode);
  ShowTitles();
  return r;
}

// Titles taken from the data file show in their edits.
void Tpdiagr2::ShowTitles() {
  const PointDiagramSettings &d = PointDiagram;
  if (GetText(ehd) != d.header) Quiet(ehd, d.header);
  if (GetText(ehx) != d.xLabel) Quiet(ehx, d.xLabel);
  if (GetText(ehy) != d.yLabel) Quiet(ehy, d.yLabel);
}

void Tpdiagr2::ChartParamsToControls() {
  const PointDiagramSettings &d = PointDiagram;
  lpcol->SetTextColour(QColorOf(d.pointCol));
  cbp->setCurrentIndex(d.pointType);
  xps->setChecked(d.pointLabel);
  ShowFontLabel(lpfo, d.pointFont, d.pointFontSize, d.pointFontColour);
  SetText(epg, IntStr(d.pointSize));
  // Showing the settings also clears the flags that AxisDialog hands on together with
  // Model.overrides.
  for (bool &f : Model.overridden) f = false;
  // Only an empty title edit is filled here, so text already standing in one survives. ShowTitles,
  // after a drawing, replaces any title that differs from the settings.
  if (GetText(ehx).empty()) SetText(ehx, d.xLabel);
  if (GetText(ehy).empty()) SetText(ehy, d.yLabel);
  if (GetText(ehd).empty()) SetText(ehd, d.header);
  ShowFontLabel(lhfo, d.labelFont, d.labelPoint, d.labelColour);
  cbb->setCurrentIndex(d.arrangeBoxLabel);
  xw->setChecked(d.swapBoxLabel);
  SetText(edx, IntStr(d.boxLabelXDistance));
  SetText(edy, IntStr(d.boxLabelYDistance));
  ShowFontLabel(lbfo, d.boxLabelFont, d.boxLabelPoint, d.boxLabelColour);
}

void Tpdiagr2::cbpChange() {
  // currentIndex is -1 when nothing is selected; that is stored as 0, the first point type.
  PointDiagram.pointType = cbp->currentIndex() < 0 ? 0 : cbp->currentIndex();
  RedrawChart();
}

// The limits are 0 and 100: with a size of 8 stored, typing 150 brings back 8. The chart is
// redrawn even when the value was refused.
void Tpdiagr2::epgExit() {
  TakeIntegerIn(GetText(epg), 0, 100, PointDiagram.pointSize);
  Quiet(epg, IntStr(PointDiagram.pointSize));  // a refused value shows the old one again
  RedrawChart();
}

void Tpdiagr2::lpcolClick() {
  // When AskColour returns false, neither the label nor the chart is touched.
  if (!AskColour(this, PointDiagram.pointCol)) return;
  lpcol->SetTextColour(QColorOf(PointDiagram.pointCol));
  RedrawChart();
}

void Tpdiagr2::xpsClick() {
  PointDiagram.pointLabel = xps->isChecked();
  RedrawChart();
}

void Tpdiagr2::lpfoClick() {
  PointDiagramSettings &d = PointDiagram;
  FontClick(lpfo, d.pointFont, d.pointFontSize, d.pointFontColour);
}

void Tpdiagr2::LabExit(QLineEdit *edit) {
  TitleExit(edit, PointDiagram.header, PointDiagram.xLabel, PointDiagram.yLabel);
}

void Tpdiagr2::lhfoClick() {
  PointDiagramSettings &d = PointDiagram;
  FontClick(lhfo, d.labelFont, d.labelPoint, d.labelColour);
}

void Tpdiagr2::cbbChange() {
  PointDiagram.arrangeBoxLabel = cbb->currentIndex() < 0 ? 0 : cbb->currentIndex();
  RedrawChart();
}

void Tpdiagr2::xwClick() {
  PointDiagram.swapBoxLabel = xw->isChecked();
  RedrawChart();
}

void Tpdiagr2::DistExit(QLineEdit *edit) {
  // v refers directly to the setting, so the value taken and the text put back belong to the same
  // field. Any tag other than 1 selects the Y distance.
  int32_t &v = Tag(edit) == 1 ? PointDiagram.boxLabelXDistance : PointDiagram.boxLabelYDistance;
  TakeIntegerIn(GetText(edit), 0, 200, v);
  Quiet(edit, IntStr(v));
  RedrawChart();
}

void Tpdiagr2::lbfoClick() {
  PointDiagramSettings &d = PointDiagram;
  FontClick(lbfo, d.boxLabelFont, d.boxLabelPoint, d.boxLabelColour);
}

void Tpdiagr2::AxisDialog() {
  auto &d = PointDiagram;
  // The order is minimum, maximum, step, first for X and then for Y. These are the model's present
  // axis values, passed beside its overrides and their flags.
  const double drawn[6] = {Model.axes.xMin, Model.axes.xMax, Model.axes.xStep,
                           Model.axes.yMin, Model.axes.yMax, Model.axes.yStep};
  EditDiagramAxes(this, d, d.lineThickness, drawn, Model.overrides, Model.overridden, false);
}

// ---------------------------------------------------------------------------------------------
namespace {
// The factory interface passes the owner as void*, and the cast back is unchecked, so callers must
// hand in a QWidget pointer.
ChartWindow *MakePointDiagram(void *owner) {
  return new ChartFormWindow(new Tpdiagr2(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

// Only opening by chart kind needs this registration; TEuclid and TFactor create Tpdiagr2
// directly.
void InstallPointDiagramWindow() { SetChartWindowFactory(cwPdiagr2, MakePointDiagram); }
