/*
 * Runs the dendrogram window: the controls edit the drawing settings, Model lays out and draws a
 * page from them, and its callbacks hand the page and texts back to the window. Build ties the
 * integer fields and most check boxes to their settings through two maps, so one handler serves
 * each kind of control. Handlers store the value, write the one in force back into the control and
 * mostly redraw page 1. While filling_ is set, the connected edit and check box handlers stay
 * idle. The creator sets the file names first, then calls ParamsToControls, then shows the window;
 * closing it saves the settings and writes the selection file.
 */
#include "charts/win/PDendro2.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "charts/win/PDendSub.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
constexpr int kRow = 26;
std::string Free(double x) { return RealStr(x, 0, -1); }

// A colour panel: the colour as background, its caption in the inverse colour.
void ShowPanelColour(TClickLabel *l, int32_t colour) {
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColorOf(colour));
  l->setPalette(p);
  // The exclusive or flips all three colour bytes: 0xFF0000 gives 0x00FFFF, and white gives black.
  l->SetTextColour(QColorOf(colour ^ 0xFFFFFF));
}
}  // namespace

Tdendrogramm::Tdendrogramm(QWidget *owner, bool vendrixPlugin) : TForm(owner, "Tdendrogramm") {
  SetKeyPreview(true);
  Build();
  SetupFailed = !SetupChartWindow(this, Label1, vendrixPlugin);
  // The labels left out keep the size Build gave them, because their text is replaced at run time
  // or they serve as colour panels of fixed size.
  for (QLabel *l : findChildren<QLabel *>())
    if (l != LbValues && l != efo && l != eslfont && l != llcol && l != lslcol) l->adjustSize();
  for (QCheckBox *c : findChildren<QCheckBox *>()) c->adjustSize();
  // The window's own start values.
  ChartPageSettings &p = PageSettings;
  // These values must be set before DendrogramReadCfg below, so that those read from a
  // configuration file replace them and not the reverse.
  p.format = 2;
  p.topMargin = 20;
  p.bottomMargin = 15;
  p.leftMargin = 25;
  p.rightMargin = 15;
  p.frameThickness = 0;
  p.noFillRect = false;
  // This assigns into the existing object, so the pointers to its members that Build stored in
  // intFields_ and boxes_ stay valid.
  Dendrogram = DendrogramSettings{};
  ChartFiles.targetFile.clear();
  SetText(LbValues, MsgText(2063));
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> page) {
    PaintBox1->SetPage(std::move(page));
    // repaint draws before it returns, whereas update would wait for the event loop; the page is
    // thus visible even while the caller is still busy.
    PaintBox1->repaint();
  };
  Model.clearPage = [this] { PaintBox1->SetPage(nullptr); };
  Model.showValues = [this](const std::string &text) { SetText(LbValues, text); };
  Model.paramsToControls = [this] { ParamsToControls(); };
  Model.altLabelsMissing = [this] {
    xAltLabel->setChecked(false);
    xAltLabel->setEnabled(false);
  };
  // If the file cannot be read, CfgName stays empty, and unless a name is set later FormClose
  // saves no settings.
  if (DendrogramReadCfg("PDENDRO.CFG") == 0) CfgName = "PDENDRO.CFG";
  ParamsToControls();
}

Tdendrogramm::~Tdendrogramm() {
  // The child widgets are destroyed by the base class, after this class's maps and flags are gone.
  // A field losing the focus at that moment could still emit editingFinished, and its handler
  // would then use dead members.
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

void Tdendrogramm::Build() {
  auto label = [this](const char *name, int x, int y, const std::string &text) {
    return PanelLabel(this, name, x, y, text);
  };
  auto button = [this](const char *name, int x, int y, int w, const std::string &text) {
    return PanelButton(this, name, x, y, w, text);
  };
  auto edit = [this](const char *name, int x, int y, int w = 60) { return PanelEdit(this, name, x, y, w); };
  MakeChartFrames(this, Bevel2, Bevel1, PaintBox1);
  Label1 = label("Label1", 12, 8, "");
  label("Label2", 300, 8, "Dendrogram");
  // y is the top of the current row. The row helpers below capture it by reference and place their
  // control at its present value, so it is advanced after a row is complete.
  int y = 40;
  label("LbSource", 12, y, MsgText(2065));
  y += kRow - 6;
  esfile = edit("esfile", 12, y, 360);
  bsfile = button("bsfile", 380, y, 70, "...");
  y += kRow + 2;
  label("LbTarget", 12, y, MsgText(2066));
  y += kRow - 6;
  ezfile = edit("ezfile", 12, y, 360);
  y += kRow + 2;
  label("Label5", 12, y + 4, "CFG:");
  ecfile = edit("ecfile", 50, y, 322);
  bcfile = button("bcfile", 380, y, 70, "...");
  y += kRow + 8;

  DendrogramSettings &d = Dendrogram;
  // Creates a number field and records where its value lives and its bounds, which IntExit and
  // ParamsToControls look up by the widget. The connected lambda outlives Build, so it captures a
  // copy of the pointer, not the helper's reference.
  auto intRow = [&](QLineEdit *&e, const char *name, int x, int32_t *value, int32_t lo, int32_t hi) {
    e = edit(name, x, y, 50);
    intFields_[e] = {value, lo, hi};
    QLineEdit *ed = e;
    connect(e, &QLineEdit::editingFinished, this, [this, ed] {
      if (!filling_) IntExit(ed);
    });
  };
  label("LbLines", 12, y + 4, MsgText(2085));
  intRow(elpp, "elpp", 250, &d.linesPerPage, 5, 200);
  y += kRow;
  // Boxes entered in boxes_ are handled by CheckExit, which just stores the state and redraws.
  // xlog is built separately below because switching it on can be refused.
  auto box = [&](QCheckBox *&c, const char *name, int x, int tag, bool *value, int msg) {
    c = MakeControl<QCheckBox>(this, name);
    SetText(c, MsgText(msg));
    SetTag(c, tag);
    c->move(x, y);
    if (value) boxes_[c] = value;
    QCheckBox *cb = c;
    connect(c, &QCheckBox::clicked, this, [this, cb] {
      if (!filling_) CheckExit(cb);
    });
  };
  box(xnum, "xnum", 12, 2, &d.renumLabel, 2091);
  box(xsize, "xsize", 232, 3, &d.dynamicSize, 2092);
  y += kRow - 2;
  box(xAltLabel, "xAltLabel", 12, 7, &d.alternativeLabel, 2110);
  y += kRow - 2;
  xlog = MakeControl<QCheckBox>(this, "xlog");
  SetText(xlog, MsgText(2094));
  xlog->move(12, y);
  connect(xlog, &QCheckBox::clicked, this, [this] {
    if (!filling_) xlogExit(true);
  });
  y += kRow - 2;
  label("LbFrom", 12, y + 4, MsgText(2095));
  ebvf = edit("ebvf", 70, y, 110);
  label("LbTo", 200, y + 4, MsgText(2096));
  ebvt = edit("ebvt", 250, y, 110);
  // ebvExit tells the two range fields apart by these tags: 1 is the lower end, the other the
  // upper.
  SetTag(ebvf, 1);
  SetTag(ebvt, 2);
  for (QLineEdit *e : {ebvf, ebvt})
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) ebvExit(e);
    });
  y += kRow + 4;
  auto colourPanel = [&](TClickLabel *&l, const char *name, int x) {
    l = MakeControl<TClickLabel>(this, name);
    SetText(l, MsgText(2100));
    l->setGeometry(x, y, 90, 24);
    l->setAlignment(Qt::AlignCenter);
    TClickLabel *cl = l;
    connect(l, &TClickLabel::clicked, this, [this, cl] { ColourClick(cl); });
  };
  label("LbWidth", 12, y + 4, MsgText(2097));
  intRow(eld, "eld", 250, &d.lineThick, 0, 50);
  colourPanel(llcol, "llcol", 320);
  y += kRow;
  label("LbShare", 12, y + 4, MsgText(2098));
  intRow(eleg, "eleg", 250, &d.legende, 0, 75);
  label("LbPercent", 305, y + 4, "%");
  y += kRow;
  label("LbSizes", 12, y + 4, MsgText(2099));
  intRow(efs, "efs", 250, &d.textStandPt, 4, 36);
  y += kRow;
  label("LbT1", 12, y + 4, "T1 :");
  intRow(ef1, "ef1", 60, &d.text1Pt, 4, 36);
  label("LbT2", 130, y + 4, "T2 :");
  intRow(ef2, "ef2", 170, &d.text2Pt, 4, 36);
  y += kRow;
  label("LbFont", 12, y + 4, MsgText(2103));
  efo = MakeControl<TClickLabel>(this, "efo");
  efo->setGeometry(120, y + 4, 320, 20);
  connect(efo, &TClickLabel::clicked, this, [this] { efoClick(); });
  y += kRow + 8;
  label("LbGrid", 12, y, MsgText(2104));
  y += kRow;
  label("LbGridLen", 12, y + 4, MsgText(2111));
  intRow(esll, "esll", 250, &d.legendLineLen, 0, 100);
  y += kRow;
  label("LbGridWidth", 12, y + 4, MsgText(2105));
  intRow(esld, "esld", 250, &d.legendLineThick, 0, 50);
  colourPanel(lslcol, "lslcol", 320);
  y += kRow;
  box(xsltext, "xsltext", 12, 6, &d.verticalLabel, 2106);
  y += kRow - 2;
  eslfont = MakeControl<TClickLabel>(this, "eslfont");
  eslfont->setGeometry(12, y + 4, 420, 20);
  connect(eslfont, &TClickLabel::clicked, this, [this] { eslfontClick(); });
  y += kRow + 4;
  box(xtemp, "xtemp", 12, 5, &Model.deleteWorkFiles, 2070);
  y += kRow + 4;
  Button1 = button("Button1", 12, y, 140, MsgText(2107));
  Button2 = button("Button2", 160, y, 140, MsgText(2108));
  Button4 = button("Button4", 308, y, 140, MsgText(2217));
  y += kRow + 4;
  Button3 = button("Button3", 308, y, 140, MsgText(452));
  y += kRow + 4;
  LbValues = label("LbValues", 12, y, "");
  LbValues->setMinimumWidth(430);
  connect(Button1, &QPushButton::clicked, this, [this] { Redraw(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] {
    hide();
    Close();
  });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(bsfile, &QPushButton::clicked, this, [this] { bsfileClick(); });
  connect(bcfile, &QPushButton::clicked, this, [this] { bcfileClick(); });
  connect(esfile, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) esfileExit();
  });
  connect(ezfile, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) ezfileExit();
  });
  connect(ecfile, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) ecfileExit();
  });
}

void Tdendrogramm::Quiet(QLineEdit *e, const std::string &text) {
  // The earlier state is restored instead of false, so a call made during a wider fill does not
  // end that fill's protection.
  const bool was = filling_;
  filling_ = true;
  SetText(e, text);
  filling_ = was;
}

void Tdendrogramm::ShowErrors() { errorBoxes_.Show(this); }

void Tdendrogramm::EnableOutput() {
  Button1->setEnabled(!MergeListName.empty());
  Button2->setEnabled(!MergeListName.empty());
}

void Tdendrogramm::ShowFontBoxes() {
  const DendrogramSettings &d = Dendrogram;
  SetText(efo, d.textFont);
  efo->SetTextColour(QColorOf(d.textCol));
  SetText(eslfont, d.legendTextFont + " / " + IntStr(d.legendTextPt) + " pt");
  eslfont->SetTextColour(QColorOf(d.legendTextCol));
}

// Copies the settings into the controls and moves the window to the stored bounds. Text typed but
// not yet taken is overwritten, so pending edits have to be taken before this is called.
void Tdendrogramm::ParamsToControls() {
  const bool was = filling_;
  filling_ = true;
  FitChartWindow(ChartWindowBounds.formWidth, ChartWindowBounds.formHeight, ChartWindowBounds.formX,
                 ChartWindowBounds.formY, this);
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  const DendrogramSettings &d = Dendrogram;
  SetText(esfile, MergeListName);
  SetText(ezfile, ChartFiles.targetFile);
  SetText(ecfile, CfgName);
  EnableOutput();
  SetText(Button4, MsgText(2217));
  for (auto &[e, f] : intFields_) SetText(e, IntStr(*f.value));
  for (auto &[c, v] : boxes_) c->setChecked(*v);
  xlog->setChecked(d.logValue);
  SetText(ebvf, Free(Model.rangeFrom));
  SetText(ebvt, Free(Model.rangeTo));
  ebvf->setEnabled(d.logValue);
  ebvt->setEnabled(d.logValue);
  ShowPanelColour(llcol, d.lineCol);
  ShowPanelColour(lslcol, d.legendLineCol);
  ShowFontBoxes();
  Model.logRangePending = true;
  filling_ = was;
}

// Draws or writes through Model and passes its result on; Redraw treats a result other than 0 as
// failure. Errors are left pending, so the caller decides when to show them.
int32_t Tdendrogramm::ShowPage(int page, bool write, bool info, bool allPages) {
  const int32_t r = Model.ShowPage(page, write, info, allPages);
  // The drawing may have refused the log axis or found no alternative labels.
  const bool was = filling_;
  filling_ = true;
  xlog->setChecked(Dendrogram.logValue);
  ebvf->setEnabled(Dendrogram.logValue);
  ebvt->setEnabled(Dendrogram.logValue);
  // With the log axis off the two range fields are left alone, so the range shown last stays
  // readable in the disabled fields.
  if (Dendrogram.logValue) {
    SetText(ebvf, Free(Model.rangeFrom));
    SetText(ebvt, Free(Model.rangeTo));
  }
  filling_ = was;
  return r;
}

bool Tdendrogramm::TakeTypedSource() {
  if (typedSource_.Take(esfile, [this] { esfileExit(); })) return true;
  ShowErrors();  // the dendrogram before is neither drawn nor written as the one typed
  return false;
}

void Tdendrogramm::Redraw() {
  // The name is tested again because taking the typed source can run esfileExit, which may change
  // it.
  if (MergeListName.empty() || !TakeTypedSource() || MergeListName.empty()) return;
  drawnOnce_ = true;
  // A failure recorded here stops the automatic redraws of QueueRedraw until an explicit Redraw
  // succeeds, so resizing does not repeat a drawing that failed.
  lastDrawFailed_ = ShowPage(1, false, true) != 0;
  ShowErrors();
}

void Tdendrogramm::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (e->spontaneous() || shownOnce_) return;
  shownOnce_ = true;
  if (SetupFailed) {
    // The close is queued because the window is still inside its own show event; it runs once
    // control is back in the event loop.
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    return;
  }
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  // Reads the configuration named in the field, not CfgName itself. A creator that sets CfgName
  // must therefore call ParamsToControls before showing the window.
  ecfileExit();
  Soon(0, [this] {  // its error box comes once the window is on the screen
    if (isVisible()) Redraw();
  });
}

void Tdendrogramm::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  Bevel2->setGeometry(4, 4, 456, height() - 8);
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  // Resize events also arrive during construction and before the first show, when there is no
  // drawing to renew.
  if (shownOnce_ && isVisible()) QueueRedraw();
}

void Tdendrogramm::QueueRedraw(bool activation) {
  Soon(activation ? 1 : 2, [this] {
    // The conditions are tested when the delayed call runs, not when it is queued, since the
    // window may have been hidden or an error box opened in between.
    if (!isVisible() || !drawnOnce_ || errorBoxes_.Up() || lastDrawFailed_ || MergeListName.empty()) return;
    lastDrawFailed_ = ShowPage(1, false, true) != 0;
    errorBoxes_.ShowIfNew(this);
  });
}

void Tdendrogramm::ecfileExit() {
  const std::string name = GetText(ecfile);
  if (!name.empty()) {
    // Result 0 adopts the file and refreshes the panel. Result 1 writes the present settings under
    // the typed name, which becomes current if the writing succeeds. Other results change nothing,
    // and the field returns to the name in force.
    switch (DendrogramReadCfg(name)) {
      case 0:
        CfgName = name;
        ParamsToControls();
        break;
      case 1:
        if (DendrogramParams().WriteCFGFile(name)) CfgName = name;
        break;
      default:
        break;
    }
  }
  Quiet(ecfile, CfgName);
}

void Tdendrogramm::bcfileClick() {
  const std::string f = AskChartCfgFile(this);
  if (f.empty()) return;
  Quiet(ecfile, f);
  ecfileExit();
  Redraw();
}

// Takes the typed list if the file exists; otherwise the field shows the earlier name again and
// the model is untouched. typedSource_ is told of both outcomes, which lets TakeTypedSource later
// stop a drawing or a write.
void Tdendrogramm::esfileExit() {
  std::string name = GetText(esfile);
  const bool found = !name.empty() && FileFound(name, true, true);
  typedSource_.Left(name, found);
  if (!found) {
    Quiet(esfile, MergeListName);
    return;
  }
  MergeListName = name;
  Quiet(esfile, name);
  // ezfileExit reads its name from the field, so the field is filled first. A new list thereby
  // replaces the target name chosen before.
  Quiet(ezfile, NameWithoutExt(name));
  ezfileExit();
  EnableOutput();
  // With no pages counted, Page Up and Page Down do nothing until the new list has been drawn.
  Model.pages = 0;
}

void Tdendrogramm::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Dendrogramm (*.CLT)"));
  if (f.empty()) return;
  Quiet(esfile, f);
  // This takes the list but does not draw it; the values belonging to the previous drawing are
  // reset below.
  esfileExit();
  SetText(LbValues, MsgText(2063));
  Model.gridStep = 0;
  Model.decades = 0;
}

void Tdendrogramm::ezfileExit() {
  const std::string t = TypedTargetName(GetText(ezfile), MetafileExtension());
  if (!t.empty()) ChartFiles.targetFile = t;
  Quiet(ezfile, ChartFiles.targetFile);  // a blank field shows the name in force again
}

// The field must have been made by intRow, since at throws for an unknown widget. The stored value
// is written back, so the field shows the number in force whatever was typed.
void Tdendrogramm::IntExit(QLineEdit *edit) {
  const IntField &f = intFields_.at(edit);
  TakeIntegerIn(GetText(edit), f.lo, f.hi, *f.value);
  Quiet(edit, IntStr(*f.value));
  Redraw();
}

// With 0.5 in force, typing 0 or letters leaves 0.5 and shows it again; typing 2 stores 2. The
// page is redrawn in both cases.
void Tdendrogramm::ebvExit(QLineEdit *edit) {
  double &target = Tag(edit) == 1 ? Model.rangeFrom : Model.rangeTo;
  double v = 0;
  const std::string t = TrimmedCopy(GetText(edit));
  // A log axis has no place for 0 or below.
  if (!t.empty() && ParseReal(t, v) == 0 && v > 0) target = v;
  Model.decades = 0;
  Quiet(edit, Free(target));
  Redraw();
}

void Tdendrogramm::CheckExit(QCheckBox *box) {
  *boxes_.at(box) = box->isChecked();
  Redraw();
}

void Tdendrogramm::xlogExit(bool fromBox) {
  DendrogramSettings &d = Dendrogram;
  d.logValue = xlog->isChecked();
  if (d.logValue) {
    // Without nodes there are no levels to test, so the box is accepted and the present range is
    // shown. With nodes, ComputeLogRange decides.
    if (!Model.nodes.empty() && !Model.ComputeLogRange()) {
      // Levels of 0 and below: the box is refused with its message.
      PushErr(kDendroLogRefused, 0, RealStr(Model.minLevel, 0, 3));
      d.logValue = false;
      xlog->setChecked(false);
      ShowErrors();
    } else {
      Model.decades = 0;
      Quiet(ebvf, Free(Model.rangeFrom));
      Quiet(ebvt, Free(Model.rangeTo));
    }
  }
  // This follows the setting, not the click, so the range fields are disabled again after a
  // refusal.
  ebvf->setEnabled(d.logValue);
  ebvt->setEnabled(d.logValue);
  if (fromBox) Redraw();
}

void Tdendrogramm::ColourClick(TClickLabel *label) {
  int32_t &c = label == llcol ? Dendrogram.lineCol : Dendrogram.legendLineCol;
  // c refers to the setting itself, so the dialog's choice is stored directly; a cancelled dialog
  // skips the redraw.
  if (!AskColour(this, c)) return;
  ShowPanelColour(label, c);
  Redraw();
}

void Tdendrogramm::efoClick() {
  DendrogramSettings &d = Dendrogram;
  AskedFont f;
  f.name = d.textFont;
  f.size = d.text1Pt;
  f.colour = d.textCol;
  if (!AskFont(this, f)) return;
  // Just the name and colour are taken back. The sizes belong to the fields efs, ef1 and ef2,
  // unlike in eslfontClick, which also takes the size.
  d.textFont = f.name;
  d.textCol = f.colour;
  ShowFontBoxes();
  Redraw();
}

void Tdendrogramm::eslfontClick() {
  DendrogramSettings &d = Dendrogram;
  AskedFont f;
  f.name = d.legendTextFont;
  f.size = d.legendTextPt;
  f.colour = d.legendTextCol;
  if (!AskFont(this, f)) return;
  d.legendTextFont = f.name;
  d.legendTextPt = f.size;
  d.legendTextCol = f.colour;
  ShowFontBoxes();
  Redraw();
}

void Tdendrogramm::Button2Click() {
  if (MergeListName.empty() || !TakeTypedSource()) return;
  // The target is taken after the source because esfileExit derives a new target name from the
  // list.
  TakePendingEdit(ezfile, [this] { ezfileExit(); });
  {
    // The inner block ends the scope object before the errors are examined. If it reports an
    // error, no page is written.
    OutputKindScope kind(ChartFiles.targetFile, kWritesMetafiles);
    if (kind.error == 0) ShowPage(1, true, true, true);
  }
  // Read before ShowErrors, so the result describes the writing and not the state after the box.
  // ResultFlag is not set back here: a later failed write leaves an earlier success standing.
  const bool written = !ErrorPending();
  ShowErrors();
  if (written && ResultFlag) *ResultFlag = true;
}

void Tdendrogramm::Button4Click() {
  if (ShowPaperFormatDialog(this)) FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  Redraw();
}

void Tdendrogramm::ShowSubdivision() {
  if (!Dendrogram.renumLabel) return;
  // The flag is raised before the dialog opens, and the dialog lowers it when a threshold is
  // taken. Marks set by hand survive if it is still up afterwards; otherwise they are cleared.
  Model.marksConfirmed = true;
  auto *d = new Tpdendrosub(this, Model.marks, Model.leafCount, Model.subdivisionThreshold, Model.marksConfirmed);
  d->ShowModal();  // frees the dialog
  if (!Model.marksConfirmed) Model.ClearMarks();
}

bool Tdendrogramm::FormKey(QKeyEvent *e) {
  // Combinations with Shift, Ctrl or Alt are passed on, so they keep their usual meaning in the
  // edit fields.
  if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (e->key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_PageUp:
      // Page 2 is the lowest page with one before it. At either end the key is still consumed, so
      // the focused control does not receive it.
      if (Model.pages > 0 && Model.currentPage >= 2) {
        ShowPage(Model.currentPage - 1, false, true);
        ShowErrors();
      }
      return true;
    case Qt::Key_PageDown:
      if (Model.currentPage < Model.pages) {
        ShowPage(Model.currentPage + 1, false, true);
        ShowErrors();
      }
      return true;
    case Qt::Key_F2:
      if (Button1->isEnabled()) {
        ShowSubdivision();
        ShowPage(std::max(1, Model.currentPage), false, true);
      }
      return true;
    default:
      return false;
  }
}

void Tdendrogramm::FormClose(CloseAction &action) {
  Model.labels.clear();
  Model.altLabels.clear();
  if (Model.deleteWorkFiles) Model.DeleteLayoutFile();
  if (!CfgName.empty()) {
    // The bounds are stored before WriteCFGFile so that the saved file can carry the window's last
    // place and size.
    ChartWindowBounds.formWidth = width();
    ChartWindowBounds.formHeight = height();
    ChartWindowBounds.formX = x();
    ChartWindowBounds.formY = y();
    DendrogramParams().WriteCFGFile(CfgName);
  }
  Model.WriteSelectionFile();
  // OwnerWindow is a QPointer and reads as null if the owner has been destroyed meanwhile.
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Free;
}

// ---------------------------------------------------------------------------------------------
namespace {
// The window as chart kind 12 of the dispatcher drives it.
class DendrogramRun : public ChartWindow {
 public:
  explicit DendrogramRun(QWidget *owner) : w_(new Tdendrogramm(owner, !ChartRunInMGraph2)) {}
  ~DendrogramRun() override { delete w_.data(); }  // already gone once its modal loop closed it
  // Stores the name without the steps of esfileExit: no check that the file exists and no target
  // name derived. The field shows it after ParamsToControls.
  void SetSourceFile(const std::string &name) override { w_->MergeListName = name; }
  void SetCfgFile(const std::string &name) override { w_->CfgName = name; }
  void SetOwnerRef(void *caller) override { w_->OwnerWindow = static_cast<QWidget *>(caller); }
  void SetWrittenFlag(bool *flag) override {
    *flag = false;
    w_->ResultFlag = flag;
  }
  void SetDeleteTempFiles(bool on) override { w_->Model.deleteWorkFiles = on; }
  void ParamsToControls() override { w_->ParamsToControls(); }
  void ShowModal() override { w_->ShowModal(); }
  void Redraw() override {
    // The window frees itself on closing, so a redraw request may arrive when it is gone. The
    // setters above do not test w_ and belong before ShowModal.
    if (w_) w_->QueueRedraw(true);
  }

 private:
  QPointer<Tdendrogramm> w_;
};

ChartWindow *NewDendrogramRun(void *owner) { return new DendrogramRun(static_cast<QWidget *>(owner)); }
}  // namespace

void InstallDendrogramWindow() { SetChartWindowFactory(cwDendrogramm, NewDendrogramRun); }
