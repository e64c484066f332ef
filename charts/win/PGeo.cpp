/*
 * Edits the page, column, object, pattern and symbol settings of a section chart and has Model
 * draw it, with finished pages coming back through the showPage callback. Handlers check the
 * input, store it in the shared GeoSection, PageSettings or SectionObjects and show the stored
 * value again; most then call RedrawSection. That call does nothing until esfileExit has read a
 * source file, so settings can be changed before any data exist. Configuration is read in the
 * constructor and in ecfileExit, and FormClose writes it back under the name in force.
 */
#include "charts/win/PGeo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxSpinButton.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
std::string Free(double x) { return RealStr(x, -1, -1); }

// An integer typed into an edit; false for anything else.
bool IntOf(const std::string &text, int32_t &n) { return ParseInt(TrimmedCopy(text), n) == 0; }

// A real typed into an edit; a decimal comma reads as a point.
bool RealOf(std::string text, double &x) {
  std::replace(text.begin(), text.end(), ',', '.');
  // Infinity and NaN are refused here, so callers can compare and convert the result without
  // testing for them.
  return ParseReal(TrimmedCopy(text), x) == 0 && std::isfinite(x);
}

// Flips the 24 colour bits and clears the byte above them, giving a caption colour that stands out
// on its own field: 0xFF0000 becomes 0x00FFFF, and white becomes black.
int32_t Inverted(int32_t colour) { return 0xFFFFFF & ~colour; }
}  // namespace

TPGeoChart::TPGeoChart(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TPGeoChart", GeoSectionParams(), vendrixPlugin) {
  usesPlacementRows_ = false;  // the table has no placement rows
  setWindowTitle(QStringLiteral("Section"));
  Button4->hide();
  Button5->hide();
  ecfile->setReadOnly(false);
  esfile->setReadOnly(false);
  // The configuration of this window holds its column objects too: its own reading.
  disconnect(bcfile, nullptr, this, nullptr);
  // With the base's connection gone, a click runs this handler alone. A cancelled dialog gives an
  // empty name and changes nothing; otherwise the name takes the same path as a typed one.
  connect(bcfile, &QPushButton::clicked, this, [this] {
    const std::string name = AskChartCfgFile(this);
    if (name.empty()) return;
    Quiet(ecfile, name);
    ecfileExit();
  });
  Build();
  if (SetupFailed) return;
  // Model hands over each page it wants shown through this callback. Qt's repaint paints at once
  // instead of waiting for the event loop, so the page is on screen before the drawing call goes
  // on.
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  CurrentPage = 1;
  PageCount = 0;
  SourceFileName.clear();
  ChartFiles.targetFile.clear();
  CfgFileName.clear();
  // Initial values first, then the configuration file over them, then the controls; CfgFileName
  // records the file that FormClose will write.
  GeoInitialValues();
  GeoReadCfg(kGeoCfgName);
  CfgFileName = kGeoCfgName;
  ParamsToControls();
}

// Places the panel from top to bottom, with y as the top of the current row. The small helpers
// below create a control, give it its tag and connect it, and the tag is how a shared handler
// finds the setting that belongs to it.
void TPGeoChart::Build() {
  bsfile = MakeSourceButton([this] { bsfileClick(); });
  OnEditExit(esfile, [this] { esfileExit(); });
  OnEditExit(ecfile, [this] { ecfileExit(); });
  const int R = 24;  // row pitch of this crowded panel
  int y = kPanelTop;
  // Takes the handler as a member pointer, so RandExit, mxexit and RBereichExit can each serve
  // several fields and receive the edit that was left.
  auto onExit = [this](QLineEdit *e, void (TPGeoChart::*fn)(QLineEdit *)) {
    connect(e, &QLineEdit::editingFinished, this, [this, e, fn] {
      if (!filling_) (this->*fn)(e);
    });
  };
  // Tags have a meaning only within one handler: ero, EdCo and edxm all carry 1 but report to
  // different methods.
  auto edit = [this](const char *name, int x, int yy, int tag, int w = 50) {
    QLineEdit *e = MakeEdit(name, x, yy, w);
    e->resize(w, 22);
    SetTag(e, tag);
    return e;
  };
  // The check boxes share one numbering, 1 to 7 across all groups of the panel, which is the index
  // into the flags table of AnyCBClick.
  auto box = [this](QCheckBox *&b, const char *name, int x, int yy, int tag, const std::string &text) {
    b = MakeControl<QCheckBox>(this, name);
    SetText(b, text);
    b->move(x, yy);
    b->adjustSize();
    SetTag(b, tag);
    QCheckBox *bb = b;
    connect(b, &QCheckBox::clicked, this, [this, bb] {
      if (!filling_) AnyCBClick(bb);
    });
  };
  auto click = [this](TClickLabel *&l, const char *name, int x, int yy, int w) {
    l = MakeControl<TClickLabel>(this, name);
    SetText(l, MsgText(2100));
    l->setGeometry(x, yy + 2, w, 20);
    l->setAutoFillBackground(true);
  };
  // Paper and margins.
  Label6 = MakeLabel("Label6", 12, y + 3, MsgText(2084));
  cbpaper = MakeControl<QComboBox>(this, "cbpaper");
  cbpaper->setGeometry(200, y, 160, 22);
  // The items are added in the order of PaperFormats, so the combo index can be stored directly as
  // PageSettings.format.
  for (const PaperFormat &p : PaperFormats) cbpaper->addItem(QString::fromLatin1(p.name));
  // Unlike clicked on a check box, this signal also fires when code sets the index, so the
  // filling_ test is what keeps a refresh from counting as the user's choice.
  connect(cbpaper, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbpaperChange();
  });
  y += R;
  QLabel **margins[4] = {&Label7, &Label8, &Label9, &Label10};
  QLineEdit **marginEdits[4] = {&ero, &eru, &erl, &err};
  static const char *const kMarginNames[4][2] = {{"Label7", "ero"}, {"Label8", "eru"}, {"Label9", "erl"}, {"Label10", "err"}};
  // Two fields to a row: even i goes left, odd i goes right and ends the row. For i = 2 that is
  // Label9 and erl at x = 12 with tag 3, the left margin in RandExit.
  for (int i = 0; i < 4; ++i) {
    const int x = i % 2 == 0 ? 12 : 236;
    *margins[i] = MakeLabel(kMarginNames[i][0], x, y + 3, MsgText(2086 + i));
    *marginEdits[i] = edit(kMarginNames[i][1], x + 160, y, i + 1);
    onExit(*marginEdits[i], &TPGeoChart::RandExit);
    if (i % 2 == 1) y += R;
  }
  box(xForCorel, "xForCorel", 12, y + 2, 1, MsgText(2093));
  y += R;
  // Columns and scale.
  LabelCo = MakeLabel("LabelCo", 12, y + 3, MsgText(2152));
  EdCo = edit("EdCo", 172, y, 1);
  LabelBo = MakeLabel("LabelBo", 236, y + 3, MsgText(2153));
  EdBo = edit("EdBo", 396, y, 2);
  y += R;
  LabDec = MakeLabel("LabDec", 12, y + 3, MsgText(2158));
  Edob = edit("Edob", 172, y, 3);
  box(xCm, "xCm", 236, y + 2, 2, "");
  Label12 = MakeLabel("Label12", 258, y + 3, MsgText(2157));
  y += R;
  LbMass1 = MakeLabel("LbMass1", 12, y + 3, MsgText(2154));
  EdMa = edit("EdMa", 172, y, 4);
  LbMass2 = MakeLabel("LbMass2", 228, y + 3, MsgText(2155));
  y += R;
  LbTeil = MakeLabel("LbTeil", 12, y + 3, MsgText(2156));
  EdTe = edit("EdTe", 172, y, 5);
  y += R + 4;
  // The column objects.
  LbObjTypes = MakeLabel("LbObjTypes", 12, y + 3, MsgText(2159));
  cbo = MakeControl<QComboBox>(this, "cbo");
  cbo->setGeometry(172, y, 140, 22);
  // Object k sits at combo index k - 1, the same index its entry has in SectionObjects and
  // GeoSection.percent. The list is filled before the signal is connected, so cboChange does not
  // run during the building.
  for (int k = 1; k <= 6; ++k) cbo->addItem(FromWin1252(SectionObjectName(k)));
  cbo->setCurrentIndex(0);
  connect(cbo, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cboChange();
  });
  click(PnObjCol, "PnObjCol", 324, y, 124);
  connect(PnObjCol, &TClickLabel::clicked, this, [this] { PnObjColClick(); });
  y += R;
  LbObjWidth = MakeLabel("LbObjWidth", 12, y + 3, MsgText(2160));
  // Width and line thickness belong to the object selected in cbo, not to a fixed setting, so
  // these two fields have tag 0 and handlers of their own.
  Edow = edit("Edow", 172, y, 0);
  connect(Edow, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) EdowChange();
  });
  LbObjTh = MakeLabel("LbObjTh", 236, y + 3, MsgText(2097));
  EdLT = edit("EdLT", 396, y, 0);
  connect(EdLT, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) EdLTExit();
  });
  y += R;
  Label16 = MakeLabel("Label16", 12, y + 3, "");
  Label16->setFixedWidth(200);
  PnObjFnt = MakeControl<TClickLabel>(this, "PnObjFnt");
  PnObjFnt->setGeometry(236, y + 2, 212, 20);
  connect(PnObjFnt, &TClickLabel::clicked, this, [this] { PnObjFntClick(); });
  y += R + 4;
  // Patterns.
  LbPat = MakeLabel("LbPat", 12, y + 3, MsgText(2163));
  edxm = edit("edxm", 172, y, 1, 44);
  xspin = MakeControl<TSpinButton>(this, "xspin");
  xspin->setGeometry(218, y, 16, 22);
  SetTag(xspin, 1);
  edym = edit("edym", 240, y, 2, 44);
  yspin = MakeControl<TSpinButton>(this, "yspin");
  yspin->setGeometry(286, y, 16, 22);
  SetTag(yspin, 2);
  for (QLineEdit *e : {edxm, edym}) onExit(e, &TPGeoChart::mxexit);
  // The argument names the axis: 1 changes the x size of the pattern, 2 the y size.
  connect(xspin, &TSpinButton::upClicked, this, [this] { PatUClick(1); });
  connect(xspin, &TSpinButton::downClicked, this, [this] { PatDClick(1); });
  connect(yspin, &TSpinButton::upClicked, this, [this] { PatUClick(2); });
  connect(yspin, &TSpinButton::downClicked, this, [this] { PatDClick(2); });
  click(LbPatCol, "LbPatCol", 324, y, 124);
  connect(LbPatCol, &TClickLabel::clicked, this, [this] { LbPatColClick(); });
  y += R;
  LbPatLine = MakeLabel("LbPatLine", 12, y + 3, MsgText(2097));
  edzm = edit("edzm", 172, y, 3, 44);
  onExit(edzm, &TPGeoChart::mxexit);
  box(xbg, "xbg", 236, y + 2, 3, MsgText(2165));
  y += R + 4;
  // Fossil symbols.
  box(xbiosym, "xbiosym", 12, y + 2, 4, MsgText(2167));
  click(PatSymCol, "PatSymCol", 324, y, 124);
  connect(PatSymCol, &TClickLabel::clicked, this, [this] { PatSymColClick(); });
  y += R;
  // Each row holds the addresses of the member pointers, so the loop can store the new controls in
  // the members. Tags 6 to 11 carry on the numbering that EdCo to EdTe begin with 1 to 5, and all
  // of them index the ranges table in RBereichExit.
  struct Row {
    QLabel **label;
    const char *labelName;
    int msg;
    QLineEdit **edit;
    const char *editName;
    int tag;
  } rows[] = {
      {&LbSymSize, "LbSymSize", 2168, &EdSymSize, "EdSymSize", 6},
      {&LbSymThick, "LbSymThick", 2169, &EdSymThick, "EdSymThick", 7},
      {&LbSymAb, "LbSymAb", 2170, &EdSymDst, "EdSymDst", 8},
      {&LbFLine, "LbFLine", 2174, &EdFLine, "EdFLine", 9},
      {&LbAbundSize, "LbAbundSize", 2175, &EdAbundSize, "EdAbundSize", 10},
      {&LbAbundDst, "LbAbundDst", 2176, &EdAbundDst, "EdAbundDst", 11},
  };
  for (int i = 0; i < 6; ++i) {
    const int x = i % 2 == 0 ? 12 : 236;
    *rows[i].label = MakeLabel(rows[i].labelName, x, y + 3, MsgText(rows[i].msg));
    (*rows[i].label)->setFixedWidth(160);
    *rows[i].edit = edit(rows[i].editName, x + 160, y, rows[i].tag);
    if (i % 2 == 1) y += R;
  }
  for (QLineEdit *e : {EdCo, EdBo, Edob, EdMa, EdTe, EdSymSize, EdSymThick, EdSymDst, EdFLine, EdAbundSize, EdAbundDst})
    onExit(e, &TPGeoChart::RBereichExit);
  box(xAdaptWidth, "xAdaptWidth", 12, y + 2, 5, MsgText(2171));
  box(xAdaptHeight, "xAdaptHeight", 236, y + 2, 6, MsgText(2172));
  y += R;
  box(xVertical, "xVertical", 12, y + 2, 7, MsgText(2173));
  LbPage = MakeLabel("LbPage", 236, y + 3, "");
  LbPage->setFixedWidth(212);
  y += R + 4;
  PlaceButtons(y - kRow - 6);  // show, write and end on one row; the page buttons are hidden
}

// Changes the settings only; the controls show them after the next ParamsToControls.
bool TPGeoChart::ReadCFGFile(std::string &name) { return GeoReadCfg(name); }

void TPGeoChart::ShowSum(int sum) { SetText(Label16, MsgText(2166) + IntStr(sum) + " %"); }

void TPGeoChart::ShowObject() {
  // A combo box without a selection reports index -1, which is taken as the first object.
  const int k = std::max(0, cbo->currentIndex()) + 1;
  const SectionObject &o = SectionObjects[k - 1];
  Quiet(Edow, IntStr(GeoSection.percent[k - 1]));
  Quiet(EdLT, IntStr(o.width));
  PnObjCol->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                              .arg(QColorOf(o.color).name(), QColorOf(Inverted(o.color)).name()));
  // An object without a font name has no font to choose, so its font field is hidden.
  if (o.font.empty()) {
    PnObjFnt->hide();
  } else {
    SetText(PnObjFnt, o.font + " " + IntStr(o.pt) + " pt");
    PnObjFnt->SetTextColour(QColorOf(o.color));
    PnObjFnt->show();
  }
  int sum = 0;
  for (int32_t p : GeoSection.percent) sum += p;
  ShowSum(sum);
}

void TPGeoChart::ShowPageLabel() {
  SetText(LbPage, PageCount > 0 ? IntStr(CurrentPage) + " / " + IntStr(PageCount) : std::string());
}

void TPGeoChart::ChartParamsToControls() {
  const GeoSectionSettings &g = GeoSection;
  const ChartPageSettings &p = PageSettings;
  // A format outside the list is brought to the nearest valid entry, so the combo box still has a
  // selection.
  cbpaper->setCurrentIndex(std::clamp(p.format, 0, kPaperFormatCount - 1));
  Quiet(ero, IntStr(p.topMargin));
  Quiet(eru, IntStr(p.bottomMargin));
  Quiet(erl, IntStr(p.leftMargin));
  Quiet(err, IntStr(p.rightMargin));
  xForCorel->setChecked(p.noFillRect);
  Quiet(EdCo, IntStr(g.colums));
  Quiet(EdBo, IntStr(g.columMargin));
  Quiet(Edob, IntStr(g.decimals));
  Quiet(EdMa, Free(g.scale));
  // The division is held in thousandths of the unit shown: 2500 appears as 2.5. RBereichExit does
  // the reverse.
  Quiet(EdTe, Free(g.legende / 1000.0));
  xCm->setChecked(g.scaleCm);
  Quiet(edxm, IntStr(g.patternXSize));
  Quiet(edym, IntStr(g.patternYSize));
  Quiet(edzm, IntStr(g.patternZSize));
  LbPatCol->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                              .arg(QColorOf(g.patternColour).name(), QColorOf(Inverted(g.patternColour)).name()));
  PatSymCol->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                               .arg(QColorOf(g.symbolColor).name(), QColorOf(Inverted(g.symbolColor)).name()));
  xbg->setChecked(g.backGroundColour);
  xbiosym->setChecked(g.symbols);
  Quiet(EdSymSize, IntStr(g.symbolsize));
  Quiet(EdSymThick, IntStr(g.symbolwidth));
  Quiet(EdSymDst, IntStr(g.symbolmargin));
  xAdaptWidth->setChecked(g.controlWidth);
  xAdaptHeight->setChecked(g.controlHeight);
  xVertical->setChecked(g.alignVertical);
  Quiet(EdFLine, IntStr(g.fragmentStrike));
  Quiet(EdAbundSize, IntStr(g.abundanceSize));
  Quiet(EdAbundDst, IntStr(g.abundanceDistance));
  // The texts are replaced in place, which keeps the selected index, so ShowObject goes on showing
  // the same object.
  for (int k = 1; k <= 6; ++k) cbo->setItemText(k - 1, FromWin1252(SectionObjectName(k)));
  ShowObject();
  ShowPageLabel();
}

// ---------------------------------------------------------------------------------------------
int32_t TPGeoChart::DrawChart(int mode) {
  // Mode 1 writes all pages and leaves the preview call out; any other mode starts again at the
  // first page.
  if (mode == 1) {
    const int32_t r = Model.WriteAllPages();
    ShowPageLabel();
    return r;
  }
  CurrentPage = 1;
  Model.DrawSection("", false, 1);
  // Shown again after the drawing, so that the field agrees with the division now in the settings.
  Quiet(EdTe, Free(GeoSection.legende / 1000.0));
  ShowPageLabel();
  return Model.lastError;
}

// Does not check the page number; FormKey works out one within the page count before calling.
void TPGeoChart::ShowPage(int page) {
  CurrentPage = page;
  Model.DrawSection("", false, page);
  ShowPageLabel();
  ShowErrors();
}

void TPGeoChart::RedrawSection() {
  // Handlers call this after any change, so it must do nothing while no source is named or its
  // reading has failed.
  if (SourceFileName.empty() || !dataRead_) return;
  Model.DrawSection("", false, 1);
  ShowPageLabel();
  ShowErrors();
}

bool TPGeoChart::FormKey(QKeyEvent *e) {
  // Only Shift, Ctrl and Alt are looked at, so the keypad flag that Qt sets for keypad keys does
  // not block paging from there.
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::NoModifier) return false;
  switch (e->key()) {
    case Qt::Key_PageUp:
      // At the first page, or with no pages, the current page is drawn again and the key still
      // counts as handled. Page Down does the same at the end: on page 3 of 3 it asks for page 3.
      ShowPage(PageCount != 0 && CurrentPage >= 2 ? CurrentPage - 1 : CurrentPage);
      return true;
    case Qt::Key_PageDown:
      ShowPage(PageCount != 0 && CurrentPage < PageCount ? CurrentPage + 1 : CurrentPage);
      return true;
    case Qt::Key_Space:
      // In a text field the space is a typed character, so the key is left to the edit.
      if (qobject_cast<QLineEdit *>(KeyTarget())) return false;
      ShowPage(Button1->isEnabled() ? 1 : CurrentPage);
      return true;
    default:
      return TChartWindowBase::FormKey(e);
  }
}

void TPGeoChart::FormClose(CloseAction &action) {
  // The settings are saved before the name is cleared, since the name is what this write needs.
  if (!CfgFileName.empty()) GeoWriteCfg(CfgFileName);
  CfgFileName.clear();  // the base writes nothing more
  TChartWindowBase::FormClose(action);
}

// ---------------------------------------------------------------------------------------------
void TPGeoChart::esfileExit() {
  // The data may be read before the window shows, as GeoChartWindow describes. The visibility test
  // leaves the flag down in that case, so the configuration is read at the first call with the
  // window on screen.
  if (!cfgShown_ && isVisible()) {  // the window is being shown: its configuration first
    cfgShown_ = true;
    ecfileExit();
  }
  TChartWindowBase::esfileExit();  // the name, the target and the buttons
  // Leaving the field without a new name would otherwise read the same file again. The shortcut
  // needs an earlier successful reading of exactly this name, and bsfileClick can overrule it
  // through readAgain_.
  if (dataRead_ && !readAgain_ && SourceFileName == readFile_) {
    esfile->setCursorPosition(0);
    return;
  }
  // Cleared before the reading, so the request holds for one reading whether or not it succeeds.
  readAgain_ = false;
  Model.sourceFile = SourceFileName;
  dataRead_ = Model.ReadChartData() == 0;
  // A failed reading leaves no remembered name, so the next attempt always goes to the file.
  readFile_ = dataRead_ ? SourceFileName : std::string();
  if (!dataRead_) {
    PushErr(kGeoReadFailed, 0, "");
    ShowErrors();
    Quiet(esfile, "");
    // With Button1 off, ShowButtonEnabled of GeoChartWindow answers false, which is how a failed
    // reading can be seen from outside the form.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
  } else {
    ShowErrors();  // warnings of the reading
  }
  esfile->setCursorPosition(0);
}

void TPGeoChart::ecfileExit() {
  std::string n = GetText(ecfile);
  if (n.empty()) return;
  // The result is true on success, unlike FigureReadCfg, where 0 means success. The name is taken
  // over only then, so a mistyped one does not become the file that FormClose writes.
  if (GeoReadCfg(n)) {
    CfgFileName = n;
    ParamsToControls();
  } else {
    Quiet(ecfile, CfgFileName);
  }
}

void TPGeoChart::bsfileClick() {
  const std::string f = AskChartOpenFile(this, QStringLiteral("Morvachart Geo (*.MVQ)"));
  if (f.empty()) return;
  Quiet(esfile, f);
  // A file picked in the dialog is read even if it is the one already loaded, which brings in data
  // changed on disk.
  readAgain_ = true;
  esfileExit();
  RedrawSection();
}

void TPGeoChart::cbpaperChange() {
  PageSettings.format = std::max(0, cbpaper->currentIndex());
  CheckPaperFormat();
  RedrawSection();
}

void TPGeoChart::RandExit(QLineEdit *edit) {
  int32_t v = 0;
  // The slots are indexed by tag, 1 to 4 in the order top, bottom, left, right; slot 0 is a null
  // filler that the tag test keeps out of reach.
  int32_t *slot[5] = {nullptr, &PageSettings.topMargin, &PageSettings.bottomMargin, &PageSettings.leftMargin,
                      &PageSettings.rightMargin};
  const int tag = Tag(edit);
  if (tag >= 1 && tag <= 4) {
    // Only whole numbers from 0 to 100 are stored. Typing 101 or letters leaves the margin alone,
    // and the next line puts the old number back into the field.
    if (IntOf(GetText(edit), v) && v >= 0 && v <= 100) *slot[tag] = v;
    Quiet(edit, IntStr(*slot[tag]));
  }
  RedrawSection();
}

void TPGeoChart::AnyCBClick(QCheckBox *box) {
  GeoSectionSettings &g = GeoSection;
  // The order must match the tags given in Build: for example, xCm has tag 2 and sets scaleCm, and
  // xVertical has tag 7 and sets alignVertical.
  bool *flags[8] = {nullptr, &PageSettings.noFillRect, &g.scaleCm, &g.backGroundColour, &g.symbols,
                    &g.controlWidth, &g.controlHeight, &g.alignVertical};
  const int tag = Tag(box);
  if (tag >= 1 && tag <= 7) *flags[tag] = box->isChecked();
  RedrawSection();
}

void TPGeoChart::RBereichExit(QLineEdit *edit) {
  GeoSectionSettings &g = GeoSection;
  double x = 0;
  // The limit of 1e9 lies inside the int32_t range, so the cast on the next line is always
  // defined.
  const bool ok = RealOf(GetText(edit), x) && std::fabs(x) < 1e9;
  const int32_t v = ok ? static_cast<int32_t>(x) : 0;
  struct Range {
    int32_t *value;
    int32_t lo, hi;
  };
  // Limits are inclusive and indexed by tag. Entries 0, 4 and 5 are empty because no field has tag
  // 0, and the scale and the division accept fractions and are handled separately below.
  const Range ranges[12] = {{nullptr, 0, 0},
                            {&g.colums, 1, 16},
                            {&g.columMargin, 1, 249},
                            {&g.decimals, 0, 3},
                            {nullptr, 0, 0},
                            {nullptr, 0, 0},
                            {&g.symbolsize, 6, 100},
                            {&g.symbolwidth, 1, 9},
                            {&g.symbolmargin, 0, 100},
                            {&g.fragmentStrike, 0, 49},
                            {&g.abundanceSize, 0, 49},
                            {&g.abundanceDistance, 0, 49}};
  const int tag = Tag(edit);
  if (tag == 4) {
    if (ok && x > 0) g.scale = x;
    Quiet(edit, Free(g.scale));
  } else if (tag == 5) {
    // The division in metres, above 1 mm and below 1 km.
    if (ok && x > 0.001 && x < 1000) g.legende = static_cast<int32_t>(x * 1000);
    // Typing 2,5 gives x = 2.5, stores 2500 and shows 2.5 again. Digits below a thousandth are
    // dropped by the cast, and a refused value brings back the stored one.
    Quiet(edit, Free(g.legende / 1000.0));
  } else if (tag >= 1 && tag <= 11) {
    const Range &r = ranges[tag];
    // The check uses the truncated number: 3.9 columns are stored as 3, while 0.9 becomes 0, falls
    // below the minimum of 1 and is refused.
    if (ok && v >= r.lo && v <= r.hi) *r.value = v;
    Quiet(edit, IntStr(*r.value));
  }
  RedrawSection();
}

void TPGeoChart::cboChange() {
  ShowObject();
  RedrawSection();
}

void TPGeoChart::EdowChange() {
  const int k = std::max(0, cbo->currentIndex());
  int sum = 0;
  for (int32_t p : GeoSection.percent) sum += p;
  int32_t v = 0;
  // A reference, so an accepted entry goes straight into the shared settings. With widths of 20,
  // 30 and 50 the sum is 100: for the 30, an entry of 25 is taken, while 40 is refused and the
  // field shows 30 again.
  int32_t &slot = GeoSection.percent[k];
  // Once the widths fill the column, a width may only shrink.
  if (IntOf(GetText(Edow), v) && v >= 0 && v <= 100 && (sum < 100 || v < slot)) slot = v;
  Quiet(Edow, IntStr(slot));
  ShowSum(sum);
  RedrawSection();
}

void TPGeoChart::mxexit(QLineEdit *edit) {
  GeoSectionSettings &g = GeoSection;
  int32_t v = 0;
  const bool ok = IntOf(GetText(edit), v);
  // The fields are told apart by their address, not by tag. All three are shown again below, so a
  // refused entry disappears whichever field it was typed in.
  if (edit == edxm && ok && v >= 5 && v <= 200) g.patternXSize = v;
  if (edit == edym && ok && v >= 5 && v <= 200) g.patternYSize = v;
  if (edit == edzm && ok && v <= 200) g.patternZSize = v;
  Quiet(edxm, IntStr(g.patternXSize));
  Quiet(edym, IntStr(g.patternYSize));
  Quiet(edzm, IntStr(g.patternZSize));
  RedrawSection();
}

void TPGeoChart::PatDClick(int tag) {
  int32_t &v = tag == 1 ? GeoSection.patternXSize : GeoSection.patternYSize;
  // The clamp holds the size within the 5 to 200 that mxexit accepts for typed sizes, so a click
  // at 5 leaves it at 5.
  v = std::clamp(v - 1, 5, 200);
  Quiet(edxm, IntStr(GeoSection.patternXSize));
  Quiet(edym, IntStr(GeoSection.patternYSize));
}

void TPGeoChart::PatUClick(int tag) {
  int32_t &v = tag == 1 ? GeoSection.patternXSize : GeoSection.patternYSize;
  v = std::clamp(v + 1, 5, 200);
  Quiet(edxm, IntStr(GeoSection.patternXSize));
  Quiet(edym, IntStr(GeoSection.patternYSize));
}

void TPGeoChart::EdLTExit() {
  SectionObject &o = SectionObjects[std::max(0, cbo->currentIndex())];
  int32_t v = 0;
  if (IntOf(GetText(EdLT), v)) o.width = v;
  Quiet(EdLT, IntStr(o.width));
  RedrawSection();
}

void TPGeoChart::PnObjFntClick() {
  SectionObject &o = SectionObjects[std::max(0, cbo->currentIndex())];
  // The dialog works on copies, so cancelling it leaves the object untouched.
  std::string name = o.font;
  int32_t pt = o.pt, colour = o.color;
  if (!AskChartFont(this, name, pt, colour)) return;
  // At most 30 characters of the font name are kept.
  o.font = name.substr(0, 30);
  o.pt = pt;
  ShowObject();
  RedrawSection();
}

void TPGeoChart::PnObjColClick() {
  SectionObject &o = SectionObjects[std::max(0, cbo->currentIndex())];
  // The dialog gets the stored colour itself; when it is cancelled, neither the panel nor the
  // drawing is renewed.
  if (!AskColour(this, o.color)) return;
  ShowObject();
  RedrawSection();
}

void TPGeoChart::LbPatColClick() {
  // A new pattern colour shows on its field at once and in the chart with the next drawing.
  if (!AskColour(this, GeoSection.patternColour)) return;
  ChartParamsToControls();
}

void TPGeoChart::PatSymColClick() {
  if (!AskColour(this, GeoSection.symbolColor)) return;
  ChartParamsToControls();
  RedrawSection();
}

// ---------------------------------------------------------------------------------------------
namespace {
// The dispatcher's calls of kind 7: the data are read before the window shows, and a
// window whose data cannot be read closes unshown.
class GeoChartWindow : public ChartFormWindow {
 public:
  // The form is also kept as a QPointer, which turns null when the form is destroyed. The
  // overrides test it first, so they answer false or do nothing once the form is gone.
  explicit GeoChartWindow(TPGeoChart *form) : ChartFormWindow(form), geo_(form) {}
  bool ReadCFGFile(std::string &cfgName) override { return geo_ && geo_->ReadCFGFile(cfgName); }
  bool ShowButtonEnabled() override { return geo_ && geo_->Button1->isEnabled(); }
  void CloseUnshown() override {
    if (geo_) geo_->Close();
  }

 private:
  QPointer<TPGeoChart> geo_;
};

ChartWindow *MakeGeoSection(void *owner) {
  return new GeoChartWindow(new TPGeoChart(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

// Only registers the maker; the form itself is built when MakeGeoSection is called for this chart
// kind.
void InstallGeoSectionWindow() { SetChartWindowFactory(cwPGeoChart, MakeGeoSection); }
