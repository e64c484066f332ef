/*
 * Ties the controls of the polygon window to the model that draws the page. A handler stores its
 * control's value in the global Polygon settings, in PolygonColours or in Model, and the chart is
 * then drawn again. DrawChart hands the source name and the paint box size to the model, which
 * answers through the callbacks set in the constructor. Model.stale asks for the files to be read
 * again; a new source or scale file sets it. While filling_ is set, changes made by the program
 * are not taken for the user's.
 */
#include "charts/win/PPoly2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/PolygonParams.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"


TPpolygon::TPpolygon(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TPpolygon", PolygonParams(), vendrixPlugin) {
  usesPlacementRows_ = false;
  setWindowTitle(QStringLiteral("Chart"));
  Build();
  if (SetupFailed) return;
  SetText(Label1, "Polygon");
  Label1->adjustSize();
  PolygonInitialValues();
  askScaleFile = AskChartScaleFile;
  // repaint() paints at once instead of waiting for the event loop, so the page is on the screen
  // before the model goes on.
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  Model.paramsRead = [this] { ParamsToControls(); };
  Model.titlesRead = [this] { ShowTitles(); };
  Model.writeImage = [this](const std::string &name) {
    return SavePaintBoxImage(PaintBox1, name, PaintBox1->width(), PaintBox1->height());
  };
}

void TPpolygon::Build() {
  int y = kPanelTop;
  // The handler copies the pointer that b refers to, so b must be set by MakeControl before the
  // connect. The tag chooses the setting in xcbpcClick.
  auto box = [this](QCheckBox *&b, const char *name, int x, int yy, const std::string &text, int tag) {
    b = MakeControl<QCheckBox>(this, name);
    SetText(b, text);
    b->move(x, yy);
    b->adjustSize();
    SetTag(b, tag);
    connect(b, &QCheckBox::clicked, this, [this, b] {
      if (!filling_) xcbpcClick(b);
    });
  };
  // Made without text: ChartParamsToControls fills it through ShowFontLabel.
  auto fontLabel = [this](TClickLabel *&l, const char *name, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(12, yy + 2, 436, 20);
  };
  LabelR = MakeLabel("LabelR", 12, y + 4, MsgText(2120));
  erfile = MakeEdit("erfile", 120, y, 290);
  brfile = MakeButton("brfile", 416, y, 32, "...");
  connect(brfile, &QPushButton::clicked, this, [this] { brfileClick(); });
  // Taken when left, not at every key: a name typed letter by letter names no file until
  // it is whole (and a part of it, "…/TIMESCAL.PSC/", may name one).
  OnEditExit(erfile, [this] { erfileChange(); });
  y += kRow + 2;
  Label20 = MakeLabel("Label20", 12, y + 4, MsgText(2140));
  cbf = MakeControl<QComboBox>(this, "cbf");
  cbf->setGeometry(120, y, 220, 24);
  // This signal also comes when the program fills the list or moves the selection, hence the test
  // of filling_.
  connect(cbf, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbfChange();
  });
  ly2col = MakeControl<TClickLabel>(this, "ly2col");
  SetText(ly2col, MsgText(2141));
  ly2col->move(350, y + 4);
  ly2col->adjustSize();
  connect(ly2col, &TClickLabel::clicked, this, [this] { LineColClick(); });
  y += kRow + 2;
  // The last argument is the case number in xcbpcClick. It does not follow the order on the panel,
  // so a box can be moved but not renumbered alone.
  box(cbAutoColor, "cbAutoColor", 12, y, MsgText(2144), 6);
  box(xcbpc, "xcbpc", 230, y, MsgText(2031), 1);
  y += kRow;
  box(cbEckig, "cbEckig", 12, y, MsgText(2121), 2);
  box(xcbRaster, "xcbRaster", 230, y, MsgText(2129), 4);
  edRaster = MakeEdit("edRaster", 390, y - 2, 58);
  // Tag 1 stands for rasterWidth in edRasterChange; edBox gets tag 2 for boxWidth.
  SetTag(edRaster, 1);
  y += kRow;
  Label6 = MakeLabel("Label6", 12, y + 4, MsgText(2142));
  box(cbLegend, "cbLegend", 120, y, MsgText(2143), 5);
  y += kRow;
  box(xcbps, "xcbps", 12, y, MsgText(2134), 3);
  y += kRow;
  fontLabel(lpfo, "lpfo", y);
  y += kRow + 2;
  Label7 = MakeLabel("Label7", 12, y + 4, MsgText(2145));
  box(cbBox, "cbBox", 120, y, MsgText(2135), 8);
  edBox = MakeEdit("edBox", 390, y - 2, 58);
  SetTag(edBox, 2);
  y += kRow;
  box(cbBoxFill, "cbBoxFill", 120, y, MsgText(2146), 9);
  box(cbNoXAxis, "cbNoXAxis", 290, y, MsgText(2137), 7);
  // textEdited comes for the user's typing only, not for text set by the program, and at each key:
  // both widths are checked and drawn while they are typed.
  for (QLineEdit *e : {edRaster, edBox})
    connect(e, &QLineEdit::textEdited, this, [this, e] {
      if (!filling_) edRasterChange(e);
    });
  y += kRow + 6;
  titles_ = MakeTitleRows(y, [this](QLineEdit *e) { LabExit(e); });
  // The named members point to the same controls as the rows: row 0 is the header, row 1 the x
  // label, row 2 the y label.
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

// The scale file may have been set in the model after the window was built (SetSecondFile), so the
// edit is filled before the base class handles the showing.
void TPpolygon::showEvent(QShowEvent *e) {
  Quiet(erfile, Model.scaleFile);
  TChartWindowBase::showEvent(e);
}

// Mode 1 writes the target as well. The model reads the files only when stale, so a changed
// setting draws from the data it already holds.
int32_t TPpolygon::DrawChart(int mode) {
  if (Model.dataFile != SourceFileName) {
    Model.dataFile = SourceFileName;
    Model.stale = true;
  }
  Model.paintWidth = PaintBox1->width();
  Model.paintHeight = PaintBox1->height();
  // Kept from before the call: stale going from true to false during the drawing means the files
  // have just been read, and only then is the colour list built anew.
  const bool wasStale = Model.stale;
  if (Model.kind != 20) {
    // Time data has no legend.
    Polygon.leftLegend = false;
    // setChecked does not emit clicked, so no second drawing starts from inside this one.
    cbLegend->setChecked(false);
    cbLegend->setEnabled(false);
  }
  const int32_t r = Model.DrawPolygonChart(mode == 1);
  if (wasStale && !Model.stale) ShowColourList();
  else if (Model.selectedEntry >= 0 && Model.selectedEntry < kPolygonSlots)
    ly2col->SetTextColour(QColorOf(PolygonColours[Model.selectedEntry]));
  if (mode == 1 && !Model.writtenFile.empty()) Quiet(etfile, ChartFiles.targetFile);
  ShowTitles();
  return r;
}

void TPpolygon::ShowTitles() {
  ShowTitleTexts(titles_, Polygon.header, Polygon.xLabel, Polygon.yLabel);
}

// Without filling_ the first addItem would select entry 0 and cbfChange would overwrite
// Model.selectedEntry before it is used: entry 3 would be lost. So the signals are ignored, the
// entry is selected, and cbfChange runs once at the end. If the new list has only 2 entries, the
// box stays at 0 and the model takes 0 too.
void TPpolygon::ShowColourList() {
  const bool was = filling_;
  filling_ = true;
  cbf->clear();
  for (const std::string &s : Model.colourList) cbf->addItem(FromWin1252(s));
  if (Model.selectedEntry < cbf->count()) cbf->setCurrentIndex(Model.selectedEntry);
  filling_ = was;
  cbfChange();
}

// With automatic colours the user can choose neither an entry nor its colour.
void TPpolygon::EnableColourChoice() {
  cbf->setEnabled(!Polygon.autoColor);
  ly2col->setEnabled(!Polygon.autoColor);
}

void TPpolygon::ChartParamsToControls() {
  const PolygonSettings &d = Polygon;
  Quiet(erfile, Model.scaleFile);
  xcbpc->setChecked(d.scale100);
  cbEckig->setChecked(d.block);
  cbLegend->setChecked(d.leftLegend);
  xcbps->setChecked(d.lineLabel);
  xcbRaster->setChecked(d.drawRaster);
  cbAutoColor->setChecked(d.autoColor);
  EnableColourChoice();
  cbBox->setChecked(d.box);
  // Axis hiding and box filling exist only with the box. They are cleared before the two check
  // boxes below read them; d refers to Polygon, so it sees the change.
  if (!d.box) Polygon.noXAxis = Polygon.boxFill = false;
  cbNoXAxis->setEnabled(d.box);
  cbBoxFill->setEnabled(d.box);
  cbNoXAxis->setChecked(d.noXAxis);
  cbBoxFill->setChecked(d.boxFill);
  Quiet(edRaster, RealStr(d.rasterWidth, -1, -1));
  Quiet(edBox, RealStr(d.boxWidth, -1, -1));
  Quiet(ehx, d.xLabel);
  Quiet(ehy, d.yLabel);
  Quiet(ehd, d.header);
  ShowFontLabel(lpfo, d.lLabelFont, d.lLabelPoint, d.lLabelColour);
  ShowFontLabel(lhfo, d.labelFont, d.labelPoint, d.labelColour);
  // Clears the flags that go with Model.overrides, which AxisDialog passes on for editing.
  for (bool &f : Model.overridden) f = false;
}

void TPpolygon::brfileClick() {
  if (!askScaleFile) return;
  const std::string name = askScaleFile(this);
  if (name.empty()) return;
  Quiet(erfile, name);
  erfileChange();
}

// A found scale file is taken (and read before the next drawing); otherwise the edit shows
// the one in use again.
void TPpolygon::erfileChange(bool redraw) {
  std::string name = GetText(erfile);
  const bool found = !name.empty() && FileFound(name, true, false);
  // Keeps the name and whether it was found for typedScale_.Take in TakeTypedSource.
  typedScale_.Left(name, found);
  if (found) {
    Model.scaleFile = name;
    ChartFiles.secondFile = name;
    // Set even when the same name is given again, so an edited scale file is read afresh.
    Model.stale = true;
    Quiet(erfile, name);
    // Writing needs both files: a scale file alone does not enable the output.
    if (!SourceFileName.empty()) EnableOutput(true);
    if (redraw) RedrawChart();
    return;
  }
  Quiet(erfile, Model.scaleFile);
}

bool TPpolygon::TakeTypedSource() {
  // The source comes first; if it is refused, the scale file is not looked at.
  if (!TChartWindowBase::TakeTypedSource()) return false;
  // Show or Write draws next: the scale file typed is taken without a drawing of its own.
  if (typedScale_.Take(erfile, [this] { erfileChange(false); })) return true;
  // No drawing follows that could report the refused name, so the errors are shown here.
  ShowErrors();
  return false;
}

// An empty list has index -1; the model then gets entry 0 and the label keeps its colour. An index
// at or past kPolygonSlots is selected but has no colour to show.
void TPpolygon::cbfChange() {
  const int i = cbf->currentIndex();
  Model.selectedEntry = std::max(0, i);
  if (i >= 0 && i < kPolygonSlots) ly2col->SetTextColour(QColorOf(PolygonColours[i]));
}

void TPpolygon::LineColClick() {
  const int i = cbf->currentIndex();
  if (i < 0 || i >= kPolygonSlots) return;
  // The dialog works on a copy, so Cancel leaves the table as it was.
  int32_t colour = PolygonColours[i];
  if (!AskColour(this, colour)) return;
  PolygonColours[i] = colour;
  ly2col->SetTextColour(QColorOf(colour));
  if (i < static_cast<int>(Model.colourList.size())) {
    // The entry's text carries its colour as a suffix, so the model's list and the combo box are
    // both rewritten to agree with the table.
    Model.colourList[i] = WithColourSuffix(Model.colourList[i], colour);
    const bool was = filling_;
    filling_ = true;
    cbf->setItemText(i, FromWin1252(Model.colourList[i]));
    cbf->setCurrentIndex(i);
    filling_ = was;
  }
  RedrawChart();
}

void TPpolygon::xcbpcClick(QCheckBox *box) {
  PolygonSettings &d = Polygon;
  const bool on = box->isChecked();
  switch (Tag(box)) {
    case 1: d.scale100 = on; break;
    case 2: d.block = on; break;
    case 3: d.lineLabel = on; break;
    case 4: d.drawRaster = on; break;
    case 5: d.leftLegend = on; break;
    case 6:
      d.autoColor = on;
      EnableColourChoice();
      break;
    case 7: d.noXAxis = on; break;
    case 8:
      d.box = on;
      // The same rule as in ChartParamsToControls: without the box its two dependent settings are
      // off and their check boxes disabled.
      if (!on) {
        d.boxFill = d.noXAxis = false;
        cbBoxFill->setChecked(false);
        cbNoXAxis->setChecked(false);
      }
      cbBoxFill->setEnabled(on);
      cbNoXAxis->setEnabled(on);
      break;
    case 9: d.boxFill = on; break;
    // An unknown tag changes nothing and draws nothing.
    default: return;
  }
  RedrawChart();
}

void TPpolygon::edRasterChange(QLineEdit *edit) {
  double &target = Tag(edit) == 1 ? Polygon.rasterWidth : Polygon.boxWidth;
  double v = 0;
  // Values from -1000 to 1000 are taken. Typing 1001 sets 1, 10 and 100 in turn; the last key is
  // refused and the edit shows 100 again.
  if (ParseReal(GetText(edit), v) == 0 && std::isfinite(v) && std::fabs(v) <= 1000) target = v;
  else Quiet(edit, RealStr(target, -1, -1));  // a refused value shows the one in use
  RedrawChart();
}

// Tag 1 is the header, 2 the x label and any other the y label. The conditional yields a
// reference, so the text goes straight into the chosen setting.
void TPpolygon::LabExit(QLineEdit *edit) {
  PolygonSettings &d = Polygon;
  (Tag(edit) == 1 ? d.header : Tag(edit) == 2 ? d.xLabel : d.yLabel) = GetText(edit);
  RedrawChart();
}

// Cancel leaves label and drawing untouched; otherwise the label shows the new font before the
// chart is drawn with it.
void TPpolygon::lhfoClick() {
  PolygonSettings &d = Polygon;
  if (!AskChartFont(this, d.labelFont, d.labelPoint, d.labelColour)) return;
  ShowFontLabel(lhfo, d.labelFont, d.labelPoint, d.labelColour);
  RedrawChart();
}

// As lhfoClick, but for the font of the line labels.
void TPpolygon::lpfoClick() {
  PolygonSettings &d = Polygon;
  if (!AskChartFont(this, d.lLabelFont, d.lLabelPoint, d.lLabelColour)) return;
  ShowFontLabel(lpfo, d.lLabelFont, d.lLabelPoint, d.lLabelColour);
  RedrawChart();
}

bool TPpolygon::PageDialog() { return PageDialogKeepingMargins(); }

void TPpolygon::CheckPaperFormat() { FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1); }

void TPpolygon::TakeTargetName() { TakeOutputName(); }

void TPpolygon::AxisDialog() {
  PolygonSettings &d = Polygon;
  // The order counts: left, right and step of x, then bottom, top and step of y, as last drawn.
  const double drawn[6] = {Model.left, Model.right, Model.xStep, Model.bottom, Model.top, Model.yStep};
  EditDiagramAxes(this, d, d.lineThickness, drawn, Model.overrides, Model.overridden, false);
}

// ---------------------------------------------------------------------------------------------
namespace {
// The dispatcher hands over the kind, the scale file and the first-reading flag.
class PolygonChartWindow : public ChartFormWindow {
 public:
  explicit PolygonChartWindow(TPpolygon *form) : ChartFormWindow(form), polygon_(form) {}
  // Sets the model only; showEvent brings the name into the edit.
  void SetSecondFile(const std::string &name) override {
    if (polygon_) polygon_->Model.scaleFile = name;
  }
  void SetPolygonKind(int kind) override {
    if (polygon_) polygon_->Model.kind = kind;
  }
  void SetHonourHashLines(bool on) override {
    if (polygon_) polygon_->Model.firstReading = on;
  }

 private:
  // Becomes null when the form is deleted, so the setters above then do nothing.
  QPointer<TPpolygon> polygon_;
};

// The owner must be a QWidget or null, since the cast does not check it.
ChartWindow *MakePolygonChart(void *owner) {
  return new PolygonChartWindow(new TPpolygon(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

void InstallPolygonWindow() { SetChartWindowFactory(cwPpolygon, MakePolygonChart); }
