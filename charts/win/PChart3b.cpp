/*
 * RunBarChart builds the window, gives it the file names and the configuration, and shows it
 * modally. The first showEvent loads the data through esfileExit and posts the first drawing,
 * which comes when the window is on the screen. From then on each control's handler checks its
 * entry, stores it in the shared BarChart record or in Model, shows the stored value again and
 * redraws from page 1. DataFileName and the state of the output buttons tell whether there is data
 * to draw. A timer closes the window when AutoClose is set, and FormClose saves the configuration
 * and gives the owner window back.
 */
#include "charts/win/PChart3b.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTimer>
#include <cmath>

#include "chartapp/ChartRun.h"
#include "charts/BarChartParams.h"
#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxPrinter.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
std::string Free(double x) { return RealStr(x, 0, -1); }

constexpr int kRow = 26;
}  // namespace

// Build must run before SetupChartWindow, which is given Label1. File names and configuration are
// set by the caller afterwards, because this constructor clears the target name and puts the
// settings back to their defaults.
TChart3b::TChart3b(QWidget *owner, bool vendrixPlugin) : TForm(owner, "TChart3b") {
  SetKeyPreview(true);
  Build();
  SetupFailed = !SetupChartWindow(this, Label1, vendrixPlugin);
  // The captions take the chart font's size.
  for (QLabel *l : findChildren<QLabel *>())
    if (l != Label23 && l != ekfo && l != elfo) l->adjustSize();
  for (QCheckBox *c : findChildren<QCheckBox *>()) c->adjustSize();
  ResetPageSettings();
  ChartFiles.targetFile.clear();
  ChartParams &params = BarChartParams();
  // BarChart outlives the window, so settings left by an earlier chart are reset before a
  // configuration is read over them. The loop also stops at the end of a shorter list: a Count of
  // 40 resets 1 to 39.
  for (int i = 1; i <= 53 && i < params.Count(); ++i) params.SetParam(i, "default");
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    Model.paintWidth = PaintBox1->width();
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  Model.writeImage = [this](const std::string &name) {
    return SavePaintBoxImage(PaintBox1, name, PaintBox1->width(), PaintBox1->height());
  };
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

// Qt deletes the child controls after this body, when the members of TChart3b are already gone.
// Cutting the connections first keeps a late signal, such as an edit losing its focus, from
// reaching a handler that uses them.
TChart3b::~TChart3b() {
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

// Every control is made here, and two maps are filled on the way: intFields_ ties an edit to its
// setting and range, boxes_ ties a check box to its flag. ParamsToControls, IntExit and
// block6Click work through these maps, so a plain new row needs no further code there.
void TChart3b::Build() {
  auto label = [this](const char *name, int x, int y, const std::string &text) {
    return PanelLabel(this, name, x, y, text);
  };
  auto button = [this](const char *name, int x, int y, int w, const std::string &text) {
    return PanelButton(this, name, x, y, w, text);
  };
  auto edit = [this](const char *name, int x, int y, int w = 60) { return PanelEdit(this, name, x, y, w); };
  MakeChartFrames(this, Bevel2, Bevel1, PaintBox1);
  Label1 = label("Label1", 12, 8, "Bar chart (V.3)");
  int y = 40;
  // files
  label("Label25", 12, y, MsgText(2228));
  y += kRow;
  esfile = edit("esfile", 12, y, 360);
  esfile->setEnabled(false);
  bsfile = button("bsfile", 380, y, 70, "...");
  y += kRow + 2;
  etfile = edit("etfile", 12, y, 360);
  y += kRow + 2;
  erfile = edit("erfile", 12, y, 360);
  erfile->setEnabled(false);
  brfile = button("brfile", 380, y, 70, "...");
  y += kRow + 2;
  Label5 = label("Label5", 12, y + 4, "CFG:");
  ecfile = edit("ecfile", 50, y, 322);
  ecfile->setEnabled(false);
  bcfile = button("bcfile", 380, y, 70, "...");
  y += kRow + 8;

  struct IntRow {
    QLineEdit **edit;
    const char *name;
    const char *labelName;
    int msg;
    int32_t *value;
    int32_t lo, hi;
  };
  BarChartSettings &b = BarChart;
  auto intRow = [&](QLineEdit *&e, const char *name, const char *labelName, int msg, int32_t *value, int32_t lo,
                    int32_t hi) {
    label(labelName, 12, y + 4, MsgText(msg));
    e = edit(name, 250, y);
    // A null value makes the row without an entry in intFields_ and without a handler. The caller
    // then connects its own, as for ekz, whose upper limit depends on another setting.
    if (value) {
      intFields_[e] = {value, lo, hi};
      QLineEdit *ed = e;
      connect(e, &QLineEdit::editingFinished, this, [this, ed] {
        if (!filling_) IntExit(ed);
      });
    }
    y += kRow;
  };
  // Messages 2065 and 2066 name the source and target files of every chart window; these
  // two captions are built here in the three languages (Windows-1252).
  auto byLanguage = [](const char *de, const char *en, const char *es) {
    return std::string(Language == 0 ? de : Language == 2 ? es : en);
  };
  label("Label3", 12, y + 4, byLanguage("Zeilen pro Seite", "Lines per page", "L\xEDneas por p\xE1gina"));
  elpp = edit("elpp", 250, y);
  y += kRow;
  connect(elpp, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) elppExit();
  });
  label("Label4", 12, y + 4,
        byLanguage("Wertebereich (min, max)", "Value range (min, max)", "Rango de valores (m\xEDn, m\xE1x)"));
  ewv = edit("ewv", 250, y, 90);
  ewb = edit("ewb", 350, y, 90);
  // LimitExit tells the two edits apart by this tag: 1 is the lower limit, any other the upper.
  SetTag(ewv, 1);
  SetTag(ewb, 2);
  for (QLineEdit *e : {ewv, ewb})
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) LimitExit(e);
    });
  y += kRow;
  auto colourLabel = [&](TClickLabel *&l, const char *name, int x, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    SetText(l, MsgText(2100));
    l->move(x, yy + 4);
    l->adjustSize();
    TClickLabel *cl = l;
    connect(l, &TClickLabel::clicked, this, [this, cl] { ColourClick(cl); });
  };
  label("Label4b", 12, y + 4, MsgText(2200));
  ecth = edit("ecth", 250, y);
  connect(ecth, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) ecthExit();
  });
  colourLabel(lccol, "lccol", 320, y);
  y += kRow;
  intRow(esth, "esth", "Label7a", 2201, &b.columLineThickness, 0, 100);
  // intRow has already moved y to the next row, so y - kRow puts the label beside the edit just
  // made.
  colourLabel(lscol, "lscol", 320, y - kRow);
  intRow(ekz, "ekz", "Label14", 2203, nullptr, 0, 0);
  connect(ekz, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) ekzExit();
  });
  auto fontLabel = [&](TClickLabel *&l, const char *name, const char *labelName, int msg) {
    label(labelName, 12, y + 4, MsgText(msg));
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(250, y + 4, 200, 20);
    TClickLabel *fl = l;
    connect(l, &TClickLabel::clicked, this, [this, fl] { FontClick(fl); });
    y += kRow;
  };
  fontLabel(ekfo, "ekfo", "Label16", 2204);
  intRow(eleg, "eleg", "Label17", 2205, &b.legend, 0, 80);
  fontLabel(elfo, "elfo", "Label18", 2207);
  intRow(edMa1, "edMa1", "Label20", 2206, &b.innerMarginLeft, 0, 100);
  SetTag(edMa1, 5);
  label("Label19", 320, y - kRow + 4, MsgText(2042));
  intRow(EdMa2, "EdMa2", "Label8", 2221, &b.innerMarginTop, 0, 100);
  SetTag(EdMa2, 6);
  label("Label21", 320, y - kRow + 4, MsgText(2042));
  intRow(EdTO, "EdTO", "Label9", 2222, &b.topOffset, -100, 100);
  intRow(edgr, "edgr", "Label11", 2225, &b.primaNotaFrequ, 0, 10);
  intRow(EdGrTh, "EdGrTh", "Label12", 2226, &b.primaNotaLineTh, 0, 50);
  label("Label13", 12, y + 4, MsgText(2227));
  elth = edit("elth", 250, y);
  connect(elth, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) elthExit();
  });
  colourLabel(llcol, "llcol", 320, y);
  y += kRow + 6;

  label("Label22", 12, y, MsgText(2208));
  y += kRow;
  // One check box and the flag it sets. A text in stored wins over the message number, which is 0
  // in those rows.
  struct BoxRow {
    QCheckBox **box;
    const char *name;
    int tag;
    bool *value;
    int msg;
    const char *stored;
  };
  const BoxRow rows[] = {
      {&xlz, "xlz", 1, &b.separateByBlank, 2209, nullptr},
      {&xtl, "xtl", 2, &b.separateByLine, 2210, nullptr},
      {&xzu, "xzu", 3, &b.textHeadings, 2211, nullptr},
      {&xt1, "xt1", 4, &b.showAlsoPart1, 2212, nullptr},
      {&xmult, "xmult", 5, &b.sumChartLines, 2213, nullptr},
      {&xaw, "xaw", 6, &b.showAllData, 2214, nullptr},
      {&xds, "xds", 7, &b.showAverage, 2215, nullptr},
      {&xnz, "xnz", 8, &b.doNotCenterLines, 2216, nullptr},
      {&xLog, "xLog", 9, &b.log2ChartLines, 2224, nullptr},
      {&xScale, "xScale", 10, &b.lineLegend, 2218, nullptr},
      {&xNoSep, "xNoSep", 12, &b.noSepLine, 2220, nullptr},
      {&xChartNOnTop, "xChartNOnTop", 13, &b.clBelowLegend, 2229, nullptr},
      {&xColAuto, "xColAuto", 14, &b.barColorAuto, 0, "Automatic colours"},
      {&cbxV, "cbxV", 15, &b.verticalHeadLine, 0, "Vertical head texts"},
      {&xOfsPM, "xOfsPM", 16, &b.topOffsetPn, 2185, nullptr},
  };
  int k = 0;
  for (const BoxRow &r : rows) {
    auto *c = MakeControl<QCheckBox>(this, r.name);
    SetText(c, r.stored ? std::string(r.stored) : MsgText(r.msg));
    SetTag(c, r.tag);
    // Even rows go left and odd rows right, and y moves on after a right one. With 15 boxes the
    // last stands alone on the left without a step, so the step after the loop has to clear it.
    c->move(k % 2 == 0 ? 12 : 232, y);
    c->adjustSize();
    boxes_[c] = r.value;
    connect(c, &QCheckBox::clicked, this, [this, c] {
      if (!filling_) block6Click(c);
    });
    *r.box = c;
    if (k % 2 == 1) y += kRow - 2;
    ++k;
  }
  y += kRow + 6;
  BtFormat = button("BtFormat", 12, y, 140, MsgText(2217));
  BtShow = button("BtShow", 160, y, 140, MsgText(2321));
  BtPrint = button("BtPrint", 308, y, 140, MsgText(2324));
  y += kRow + 4;
  BtWrite = button("BtWrite", 12, y, 288, MsgText(2323));
  BtExit = button("BtExit", 308, y, 140, MsgText(2320));
  y += kRow + 4;
  Label23 = label("Label23", 12, y, "");
  // Label23 starts empty and is left out of the constructor's adjustSize. The fixed minimum gives
  // the page text of DrawShownPage its room.
  Label23->setMinimumWidth(300);
  connect(BtFormat, &QPushButton::clicked, this, [this] { BtFormatClick(); });
  connect(BtShow, &QPushButton::clicked, this, [this] { BtShowClick(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { BtPrintClick(); });
  connect(BtWrite, &QPushButton::clicked, this, [this] { BtWriteClick(); });
  connect(BtExit, &QPushButton::clicked, this, [this] { BtExitClick(); });
  connect(bsfile, &QPushButton::clicked, this, [this] { bsfileClick(); });
  connect(brfile, &QPushButton::clicked, this, [this] { brfileClick(); });
  connect(bcfile, &QPushButton::clicked, this, [this] { bcfileClick(); });
  connect(etfile, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) etfileExit();
  });
  // Nothing can be shown, written or printed until esfileExit has loaded the data.
  EnableOutput(false);
}

// The former state of filling_ is put back instead of false, so a call made during a larger
// filling does not end it early.
void TChart3b::Quiet(QLineEdit *e, const std::string &text) {
  const bool was = filling_;
  filling_ = true;
  SetText(e, text);
  filling_ = was;
}

// These buttons also serve as the sign that data is loaded: showEvent, BtPrintClick and FormKey
// ask isEnabled before they draw.
void TChart3b::EnableOutput(bool on) {
  for (QPushButton *b : {BtShow, BtWrite, BtPrint}) b->setEnabled(on);
}

void TChart3b::ShowErrors() { errorBoxes_.Show(this); }

// The :: is needed because the member of the same name hides the free function.
void TChart3b::SetWriteCaption() { ::SetWriteCaption(BtWrite); }

// In style, bit 1 is bold and bit 2 is italic, so 3 gives both.
void TChart3b::ShowFontLabel(TClickLabel *l, const std::string &name, int32_t pt, int32_t colour, int32_t style) {
  SetText(l, name + " / " + IntStr(pt) + " pt");
  QFont f = l->font();
  f.setBold(style & 1);
  f.setItalic(style & 2);
  l->setFont(f);
  l->SetTextColour(QColorOf(colour));
}

// Does not touch CfgFileName. The callers set it after a success, since FormClose writes to that
// file.
bool TChart3b::ReadCFGFile(const std::string &name) {
  std::string n = name;
  return BarChartParams().ReadCFGFile(n);
}

// Copies the settings to the controls with filling_ set, so that handlers guarded by it do nothing
// meanwhile. The value limits ewv and ewb are not filled here; they belong to the data, and
// esfileExit sets them after loading.
void TChart3b::ParamsToControls() {
  filling_ = true;
  FitChartWindow(ChartWindowBounds.formWidth, ChartWindowBounds.formHeight, ChartWindowBounds.formX,
                 ChartWindowBounds.formY, this);
  const BarChartSettings &b = BarChart;
  SetText(esfile, DataFileName);
  SetText(erfile, RasterFileName);
  SetText(ecfile, CfgFileName);
  SetText(etfile, ChartFiles.targetFile);
  SetOutputExtension(etfile);
  SetText(elpp, IntStr(b.linesPerPage));
  SetText(ecth, Free(b.chartLineThickness));
  SetText(ekz, IntStr(b.headLines));
  SetText(elth, IntStr(b.divLineThickness));
  for (auto &[e, f] : intFields_) SetText(e, IntStr(*f.value));
  for (auto &[c, v] : boxes_) c->setChecked(*v);
  lccol->SetTextColour(QColorOf(b.chartLineColor));
  lscol->SetTextColour(QColorOf(b.columLineColor));
  llcol->SetTextColour(QColorOf(b.divLineColor));
  ShowFontLabel(ekfo, b.columTextFont, b.columTextPt, b.columTextColor, b.columTextStyle);
  ShowFontLabel(elfo, b.legendTextFont, b.legendTextPt, b.legendTextColor, b.legFontStyle);
  lccol->setEnabled(b.chartLineThickness > 0);
  lscol->setEnabled(b.columLineThickness > 0);
  ekfo->setEnabled(b.headLines > 0);
  elfo->setEnabled(b.legend > 0);
  // These depend on the data and not on the settings, so esfileExit sets them again once the file
  // is read.
  xt1->setEnabled(Model.textColumns == 2);
  xColAuto->setEnabled(Model.textColumns == 2);
  xmult->setEnabled(Model.multipleLines);
  // Has to follow the loop over boxes_, which would tick the box again from its flag.
  if (b.divLineThickness == 0) xtl->setChecked(false);
  SetWriteCaption();
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  filling_ = false;
}

void TChart3b::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Spontaneous show events come from the window system, for example after minimizing. Loading and
  // the first drawing belong to the first real show only.
  if (e->spontaneous() || shownOnce_) return;
  shownOnce_ = true;
  if (SetupFailed) {
    // Closing is left to the timer, which accepts SetupFailed in place of a finished first
    // drawing.
    AutoClose = true;
    return;
  }
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  // firstDrawn_ is still false, so this loads the data without drawing it.
  esfileExit();
  BtFormat->setFocus();
  // Drawing and its error box come once the window is on the screen.
  Soon(0, [this] {
    if (BtShow->isEnabled()) ShowPage(1);
    if (!DataLoaded) {
      AutoClose = true;  // the timer closes the window without writing
    } else if (AutoClose) {
      Model.DrawChart(-1, true, false);  // every page
      ShowErrors();
    }
    // Set last, because Timer1Timer waits for it. A batch window therefore cannot close before its
    // pages are written.
    firstDrawn_ = true;
  });
}

void TChart3b::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  // The settings panel keeps its width of 456 and follows the height; the paper is then fitted
  // anew. The redraw is posted instead of done inside the event, and only after the first show.
  Bevel2->setGeometry(4, 4, 456, height() - 8);
  FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  if (shownOnce_) Soon(1, [this] { RepeatShowPage(); });
}

// The size of the paint box goes to Model before each drawing, as it may have changed since the
// last one. The page text is made afterwards, from the numbers the drawing leaves in Model.
void TChart3b::DrawShownPage(int page) {
  Model.paintWidth = PaintBox1->width();
  Model.paintHeight = PaintBox1->height();
  Model.DrawChart(page, false, false);
  SetText(Label23, IntStr(Model.currentPage) + " / " + IntStr(Model.chartPageCount) + " " + MsgText(2083));
}

void TChart3b::ShowPage(int page) {
  // The name is empty when loading has failed, so there is nothing to draw.
  if (DataFileName.empty()) return;
  DrawShownPage(page);
  ShowErrors();
}

void TChart3b::RepeatShowPage() {
  // A resize can come before the first drawing, while an error box is up or when the window is
  // hidden. In these cases the drawing is skipped.
  if (!firstDrawn_ || errorBoxes_.Up() || DataFileName.empty() || !isVisible()) return;
  DrawShownPage(1);
  errorBoxes_.ShowIfNew(this);
}

// A setting such as linesPerPage can change the number of pages, so the page shown before may no
// longer exist. Redrawing starts at page 1 for that reason.
void TChart3b::AnyExit() { ShowPage(1); }

void TChart3b::BtShowClick() { ShowPage(1); }

void TChart3b::BtWriteClick() {
  if (DataFileName.empty()) return;
  // With Ctrl+W the focus can still be in etfile, and its editingFinished has not come yet. The
  // typed name is taken over here before the target is used.
  TakePendingEdit(etfile, [this] { etfileExit(); });
  {
    // The scope object ends with the inner block, before the error box is shown. If it reports an
    // error, nothing is drawn.
    OutputKindScope kind(ChartFiles.targetFile, kWritesPagesAndPictures);
    if (kind.error == 0) Model.DrawChart(-1, true, false);
  }
  ShowErrors();
}

void TChart3b::BtPrintClick() {
  // Ctrl+P comes here without a look at the button, so the test for loaded data has to be made
  // here.
  if (!BtWrite->isEnabled() || Model.chartPageCount < 1) return;
  QPrinter printer;
  if (!AskPrinter(this, printer, Model.chartPageCount)) return;
  PrintBarChart(Model, printer, FileNamePart(NameWithoutExt(ChartFiles.targetFile)));
  ShowErrors();
  // Printing has run Model through the pages, so the screen is drawn afresh. Page 1 is taken if no
  // current page is known.
  ShowPage(Model.currentPage > 0 ? Model.currentPage : 1);
}

// Collects every page first and then prints them as one job. The result is 0, or what PushErr
// returns when PrintPages fails.
int32_t PrintBarChart(BarChartModel &model, QPrinter &printer, const std::string &title) {
  std::vector<std::shared_ptr<const vxgdi::Page>> pages;
  model.printPage = [&pages](std::shared_ptr<const vxgdi::Page> p) { pages.push_back(std::move(p)); };
  // The count is taken once, so a change to it during the drawing does not alter the loop.
  const int count = model.chartPageCount;
  for (int p = 1; p <= count; ++p) model.DrawChart(p, false, true);
  // The callback refers to the local list pages and must be removed before the function returns,
  // or a later drawing would write to a list that no longer exists.
  model.printPage = nullptr;
  // A job that did not start is said, not passed over.
  if (int32_t r = PrintPages(printer, pages, title)) return PushErr(r, 0, title);
  return 0;
}

void TChart3b::BtFormatClick() {
  PageDialogOptions o;
  o.vendrixPlugin = !ChartRunInMGraph2;
  if (ShowPageSettingsDialog(this, o)) FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1);
  // Done after a cancelled dialog too: the target name follows the file format in PageSettings
  // each time.
  if (!ChartFiles.targetFile.empty()) {
    ChartFiles.targetFile = NameOfKind(ChartFiles.targetFile, PageSettings.fileFormat);
    Quiet(etfile, ChartFiles.targetFile);
  }
  AnyExit();
  SetWriteCaption();
}

// Loads the data file named in esfile. A name that is empty or not found falls back to
// DataFileName; if that cannot be found either, nothing is changed but the edit's text. The target
// name is made anew from the source name, with the extension set by SetOutputExtension.
void TChart3b::esfileExit() {
  std::string name = GetText(esfile);
  if (name.empty() || !FileFound(name, true, true)) {
    Quiet(esfile, DataFileName);
    if (DataFileName.empty()) return;
    name = DataFileName;
    if (!FileFound(name, true, true)) return;
  }
  DataFileName = name;
  Quiet(esfile, name);
  Quiet(etfile, name);
  SetOutputExtension(etfile);
  ChartFiles.targetFile = GetText(etfile);
  const int32_t r = Model.LoadChartData();
  if (r != 0) {
    PushErr(kBarDataOpen, r, DataFileName);
    ShowErrors();
    // With the name cleared, ShowPage and BtWriteClick return at once, and showEvent sees
    // DataLoaded false and lets the window close.
    DataFileName.clear();
    Quiet(esfile, "");
    EnableOutput(false);
    DataLoaded = false;
    return;
  }
  ShowErrors();  // warnings of the reading
  EnableOutput(true);
  // Directives in the data file have changed settings, so the controls no longer match them.
  if (Model.directivesRead) ParamsToControls();
  Quiet(ewv, Free(Model.valueMin));
  Quiet(ewb, Free(Model.valueMax));
  xt1->setEnabled(Model.textColumns == 2);
  xColAuto->setEnabled(Model.textColumns == 2);
  xmult->setEnabled(Model.multipleLines);
  DataLoaded = true;
  // The window's first drawing comes after its show; drawing here too would say its
  // warnings twice.
  if (firstDrawn_) AnyExit();
}

void TChart3b::etfileExit() {
  TakeTypedOutputName(etfile, kWritesPagesAndPictures);
  SetWriteCaption();  // the typed kind may be another
}

// Reads the scale file named in erfile. A name that is empty or not found brings back the former
// one, and the chart is still redrawn. If reading fails the window closes, and the return keeps it
// from drawing again.
void TChart3b::erfileExit() {
  std::string name = GetText(erfile);
  if (!name.empty() && FileFound(name, true, true)) {
    RasterFileName = name;
    const int32_t r = Model.ReadRasterFile();
    if (r != 0) {
      PushErr(kBarRasterFailed, r, DataFileName);
      ShowErrors();
      RasterFileName.clear();
      Close();
      return;
    }
  } else {
    Quiet(erfile, RasterFileName);
  }
  AnyExit();
}

void TChart3b::bsfileClick() {
  if (!OpenFileOfEdit(esfile, kBarOpenEditor)) ShowErrors();
}

void TChart3b::brfileClick() {
  const std::string f = AskChartScaleFile(this);
  if (f.empty()) return;
  Quiet(erfile, f);
  // erfile is disabled and filled by Quiet, so no editingFinished follows; the handler is called
  // directly.
  erfileExit();
}

void TChart3b::bcfileClick() {
  const std::string name = AskChartCfgFile(this);
  if (name.empty()) return;
  // The same file is not read twice, and upper and lower case count as equal. After a failed read
  // CfgFileName stays as it was, so closing still writes to the former file.
  if (UpperCopy(name) == UpperCopy(GetText(ecfile)) || !ReadCFGFile(name)) return;
  ParamsToControls();
  // ParamsToControls puts the old CfgFileName into ecfile, so the new name has to be shown after
  // it.
  CfgFileName = name;
  Quiet(ecfile, name);
  AnyExit();
}

void TChart3b::elppExit() {
  int32_t &lpp = BarChart.linesPerPage;
  // At least one line must remain below the head lines: with 3 head lines the range is 4 to 511.
  // ekzExit keeps the same rule from the other side.
  TakeIntegerIn(GetText(elpp), BarChart.headLines + 1, 511, lpp);
  Quiet(elpp, IntStr(lpp));
  AnyExit();
}

void TChart3b::LimitExit(QLineEdit *edit) {
  const double oldMin = Model.valueMin, oldMax = Model.valueMax;
  double v = 0;
  const std::string t = GetText(edit);
  if (!TrimmedCopy(t).empty() && ParseReal(t, v) == 0) (Tag(edit) == 1 ? Model.valueMin : Model.valueMax) = v;
  // The lower limit must stay below the upper. With 0 and 100, typing 150 as the lower limit
  // brings 0 back, and equal limits are refused too. Written with !(a < b), the test also refuses
  // a value that is not a number.
  if (!(Model.valueMin < Model.valueMax)) {
    Model.valueMin = oldMin;
    Model.valueMax = oldMax;
  }
  Quiet(ewv, Free(Model.valueMin));
  Quiet(ewb, Free(Model.valueMax));
  AnyExit();
}

// The thickness is a real number, so this edit is not in intFields_ and checks its range of 0 to
// 100 itself.
void TChart3b::ecthExit() {
  double v = 0;
  const std::string t = GetText(ecth);
  if (!TrimmedCopy(t).empty() && ParseReal(t, v) == 0 && v >= 0 && v <= 100) BarChart.chartLineThickness = v;
  Quiet(ecth, Free(BarChart.chartLineThickness));
  lccol->setEnabled(BarChart.chartLineThickness > 0);
  AnyExit();
}

void TChart3b::ekzExit() {
  // The upper limit is 15 or one less than the lines per page, whichever is smaller: 10 lines
  // allow 9 head lines, 40 lines allow 15.
  TakeIntegerIn(GetText(ekz), 0, std::min(15, BarChart.linesPerPage - 1), BarChart.headLines);
  Quiet(ekz, IntStr(BarChart.headLines));
  ekfo->setEnabled(BarChart.headLines > 0);
  AnyExit();
}

// Serves every edit entered in intFields_; at() throws for one that is not there. The two labels
// are set whichever field was left, which saves asking which one it was.
void TChart3b::IntExit(QLineEdit *edit) {
  const IntField &f = intFields_.at(edit);
  TakeIntegerIn(GetText(edit), f.lo, f.hi, *f.value);
  Quiet(edit, IntStr(*f.value));
  lscol->setEnabled(BarChart.columLineThickness > 0);
  elfo->setEnabled(BarChart.legend > 0);
  AnyExit();
}

void TChart3b::elthExit() {
  TakeIntegerIn(GetText(elth), 0, 5, BarChart.divLineThickness);
  Quiet(elth, IntStr(BarChart.divLineThickness));
  // A separating line of thickness 0 cannot be drawn, so the option goes off with it. setChecked
  // sends no clicked, hence the flag is cleared by hand. A later thickness of 3 does not tick the
  // box again.
  if (BarChart.divLineThickness == 0) {
    xtl->setChecked(false);
    BarChart.separateByLine = false;
  }
  AnyExit();
}

void TChart3b::ColourClick(TClickLabel *label) {
  // A reference to the chosen setting, so AskColour changes it in place. Any label other than
  // lccol and lscol means the dividing line.
  int32_t &c = label == lccol ? BarChart.chartLineColor : label == lscol ? BarChart.columLineColor : BarChart.divLineColor;
  if (!AskColour(this, c)) return;
  label->SetTextColour(QColorOf(c));
  AnyExit();
}

void TChart3b::FontClick(TClickLabel *label) {
  BarChartSettings &b = BarChart;
  const bool head = label == ekfo;
  // The dialog works on this copy, so cancelling it leaves BarChart as it was.
  AskedFont f;
  f.name = head ? b.columTextFont : b.legendTextFont;
  f.size = head ? b.columTextPt : b.legendTextPt;
  f.colour = head ? b.columTextColor : b.legendTextColor;
  f.style = head ? b.columTextStyle : b.legFontStyle;
  if (!AskFont(this, f)) return;
  (head ? b.columTextFont : b.legendTextFont) = f.name;
  (head ? b.columTextPt : b.legendTextPt) = f.size;
  (head ? b.columTextStyle : b.legFontStyle) = f.style;
  ShowFontLabel(label, f.name, f.size, f.colour, f.style);
  AnyExit();
}

void TChart3b::block6Click(QCheckBox *box) {
  *boxes_.at(box) = box->isChecked();
  AnyExit();
}

void TChart3b::Timer1Timer() {
  // AutoClose is polled here, so code that sets it need not close the window from inside its own
  // event. Both conditions hold the closing back until the first drawing is done or the setup has
  // failed.
  if (AutoClose && (firstDrawn_ || SetupFailed) && isVisible()) Close();
}

bool TChart3b::FormKey(QKeyEvent *e) {
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (e->key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_Space:
      // In an edit the space is text and must get through to it.
      if (mods != Qt::NoModifier || qobject_cast<QLineEdit *>(KeyTarget())) return false;
      if (BtShow->isEnabled()) ShowPage(1);
      return true;
    case Qt::Key_PageUp:
      if (Model.currentPage > 1) ShowPage(Model.currentPage - 1);
      return true;
    case Qt::Key_PageDown:
      if (Model.currentPage >= 1 && Model.currentPage < Model.chartPageCount) ShowPage(Model.currentPage + 1);
      return true;
    case Qt::Key_P:
      if (mods != Qt::ControlModifier) return false;
      BtPrintClick();
      return true;
    case Qt::Key_W:
      if (mods != Qt::ControlModifier) return false;
      // BtWriteClick itself looks only at DataFileName, so the state of the button is asked here.
      if (BtWrite->isEnabled()) BtWriteClick();
      return true;
    case Qt::Key_X:
      if (mods != Qt::AltModifier) return false;
      Close();
      return true;
    default:
      return false;
  }
}

void TChart3b::FormClose(CloseAction &action) {
  // Stopped first, so the timer cannot ask for another close while this one runs.
  Timer1->stop();
  // The name is empty if no configuration was read, and then no file is written. The window's size
  // and place are put into the shared bounds before the write.
  if (!CfgFileName.empty()) {
    ChartWindowBounds.formWidth = width();
    ChartWindowBounds.formHeight = height();
    ChartWindowBounds.formX = x();
    ChartWindowBounds.formY = y();
    BarChartParams().WriteCFGFile(CfgFileName);
  }
  Model.lines.clear();
  Model.raster.clear();
  // The owner is enabled and shown again before this window goes. CloseAction::Free then has the
  // window deleted, so no caller may use its pointer afterwards.
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Free;
}

// ---------------------------------------------------------------------------------------------
int32_t RunBarChart(void *caller, const std::string &fileName, bool batch) {
  auto *owner = static_cast<QWidget *>(caller);
  auto *w = new TChart3b(owner, !ChartRunInMGraph2);
  w->DataFileName = fileName;
  ChartFiles.targetFile = fileName;
  ForceExt(ChartFiles.targetFile, "WMF");
  w->RasterFileName = ChartFiles.secondFile;
  // Read after the constructor has set the defaults, so the file's values win. CfgFileName stays
  // empty if reading fails.
  if (w->ReadCFGFile(ChartFiles.cfgFile)) w->CfgFileName = ChartFiles.cfgFile;
  // Has to follow the file names: it copies DataFileName into esfile, where esfileExit looks for
  // it at the first show.
  w->ParamsToControls();
  w->AutoClose = batch;
  w->OwnerWindow = owner;
  w->ShowModal();  // frees the window
  // The result is 0 in every case; errors have been shown by the window itself.
  return 0;
}

namespace {
// The handler that was in the hook before. It gets every kind but 1, so it must be in place when
// InstallBarChartWindow runs.
ChartWindowFn g_otherKinds = nullptr;
int32_t BarChartOrOther(int kind, void *caller, const std::string &fileName, bool batch) {
  if (kind == 1) return RunBarChart(caller, fileName, batch);
  return g_otherKinds(kind, caller, fileName, batch);
}
}  // namespace

void InstallBarChartWindow() {
  // A second call must change nothing. It would store BarChartOrOther as its own successor, and
  // any other kind would then call itself without end.
  if (ChartWindowHook == BarChartOrOther) return;
  g_otherKinds = ChartWindowHook;
  ChartWindowHook = BarChartOrOther;
}
