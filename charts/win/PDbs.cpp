/*
 * Shows a database structure as numbered pages and lets the user edit its settings directly in the
 * panel. The values live in two shared structures, PageSettings and Structure; the exit and click
 * handlers store a value and show it again, but do not redraw. Opening a source goes through
 * esfileExit, after which DrawChart shows the first page or writes the output and StepPage turns
 * pages. A configuration file is read into the settings by ecfileExit, which then refills the
 * controls.
 */
#include "charts/win/PDbs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {
// Texts built in code: German for language 0, English otherwise.
std::string Say(const char *german, const char *english) { return Language == 0 ? german : english; }

// An integer typed into an edit within lo..hi; false for anything else.
bool IntIn(const std::string &text, int32_t lo, int32_t hi, int32_t &n) {
  int32_t v = 0;
  // n is written only on success. Callers rely on this: they ignore the result and show the
  // setting again, so "abc", or 101 where 100 is the limit, brings back the old value.
  if (ParseInt(TrimmedCopy(text), v) != 0 || v < lo || v > hi) return false;
  n = v;
  return true;
}
}  // namespace

// Adjusts the common chart window before Build, because the button row is placed on the assumption
// that Button4 and Button5 are hidden. The names are cleared so that nothing from another chart is
// taken over.
TDBStru::TDBStru(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TDBStru", StructureParams(), vendrixPlugin) {
  usesPlacementRows_ = false;  // the table has no placement rows
  setWindowTitle(QStringLiteral("Database Structure"));
  Button4->hide();  // every setting is edited in the panel
  Button5->hide();
  esfile->setReadOnly(false);
  ecfile->setReadOnly(false);
  PaintBox1->SetKeepAspect(false);  // the page is stretched onto the box
  Build();
  if (SetupFailed) return;
  Model.showPage = [this](std::shared_ptr<const vxgdi::Page> p) {
    PaintBox1->SetPage(std::move(p));
    PaintBox1->repaint();
  };
  Model.showPageCount = [this](int32_t pages) { ShowPageCount(pages); };
  PageCount = 0;
  SourceFileName.clear();
  ChartFiles.targetFile.clear();
  CfgFileName.clear();
  // Initial values come before the configuration file, so there are usable settings even if the
  // file cannot be read.
  StructureInitialValues();
  CfgFileName = kStructureCfgName;  // whatever the reading gives
  StructureLoadCfg(kStructureCfgName);
  ParamsToControls();
}

void TDBStru::Build() {
  bsfile = MakeSourceButton([this] { bsfileClick(); });
  OnEditExit(esfile, [this] { esfileExit(); });
  OnEditExit(ecfile, [this] { ecfileExit(); });
  // The configuration file is read by this window's own reader.
  disconnect(bcfile, nullptr, this, nullptr);
  // Qt calls every connected slot, so without the disconnect above a click would run the base
  // window's handler as well as this one.
  connect(bcfile, &QPushButton::clicked, this, [this] { bcfileClick(); });
  Label2 = MakeLabel("Label2", 240, 8, "Database Structure");

  const int R = kRow + 2;
  int y = kPanelTop;
  // Makes an edit whose tag tells the shared handler fn which setting it belongs to. Tags are
  // counted separately for each handler, so RandExit and ThicknessExit both start at 1.
  auto edit = [this](const char *name, int x, int yy, int tag, void (TDBStru::*fn)(QLineEdit *)) {
    QLineEdit *e = MakeEdit(name, x, yy, 50);
    SetTag(e, tag);
    OnEditExit(e, [this, e, fn] { (this->*fn)(e); });
    return e;
  };
  auto colour = [this](TClickLabel *&l, const char *name, int x, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    SetText(l, MsgText(2100));
    l->setGeometry(x, yy + 2, 90, 20);
    // The lambda keeps the label's pointer, by which ColourClick recognises the colour to change.
    TClickLabel *ll = l;
    connect(l, &TClickLabel::clicked, this, [this, ll] { ColourClick(ll); });
  };
  Label6 = MakeLabel("Label6", 12, y + 4, MsgText(2084));
  cbpaper = MakeControl<QComboBox>(this, "cbpaper");
  cbpaper->setGeometry(200, y, 160, 24);
  // The entries follow the order of PaperFormats, since the index in the box is stored directly as
  // the paper format.
  for (const PaperFormat &p : PaperFormats) cbpaper->addItem(QString::fromLatin1(p.name));
  // Unlike clicked, currentIndexChanged also fires when code changes the index. The connect
  // therefore comes after the items are added, and filling_ covers later refills.
  connect(cbpaper, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbpaperChange();
  });
  y += R;
  Label7 = MakeLabel("Label7", 12, y + 4, MsgText(2085));
  elpp = MakeEdit("elpp", 200, y, 50);
  OnEditExit(elpp, [this] { elppExit(); });
  y += R;
  QLabel **margins[4] = {&Label8, &Label9, &Label10, &Label11};
  QLineEdit **marginEdits[4] = {&ero, &eru, &erl, &err};
  static const char *const kNames[4][2] = {{"Label8", "ero"}, {"Label9", "eru"}, {"Label10", "erl"}, {"Label11", "err"}};
  // Two margins share a row: even i stands at x = 12 with its edit at 172, odd i at 236 with its
  // edit at 396, and y advances after the odd one. The tags 1 to 4 mean top, bottom, left and
  // right, as in the table of RandExit.
  for (int i = 0; i < 4; ++i) {
    const int x = i % 2 == 0 ? 12 : 236;
    *margins[i] = MakeLabel(kNames[i][0], x, y + 4, MsgText(2086 + i));
    *marginEdits[i] = edit(kNames[i][1], x + 160, y, i + 1, &TDBStru::RandExit);
    if (i % 2 == 1) y += R;
  }
  Label12 = MakeLabel("Label12", 12, y + 4, MsgText(2090) + " " + MsgText(2042));
  // The thickness edits carry tags 1 to 3 for frame, boxes and connectors; the tables in
  // ThicknessExit depend on that order.
  erth = edit("erth", 200, y, 1, &TDBStru::ThicknessExit);
  colour(lrcol, "lrcol", 260, y);
  y += R;
  xCDR = MakeControl<QCheckBox>(this, "xCDR");
  SetText(xCDR, MsgText(2093));
  xCDR->move(12, y + 2);
  xCDR->adjustSize();
  connect(xCDR, &QCheckBox::clicked, this, [this] {
    if (!filling_) xCDRClick();
  });
  y += R;
  Label13 = MakeLabel("Label13", 12, y + 4, Say("Kästchen (0.1 mm)", "Boxes (0.1 mm)"));
  ecth = edit("ecth", 200, y, 2, &TDBStru::ThicknessExit);
  colour(lccol, "lccol", 260, y);
  y += R;
  Label14 = MakeLabel("Label14", 12, y + 4, Say("Linien (0.1 mm)", "Connectors (0.1 mm)"));
  esth = edit("esth", 200, y, 3, &TDBStru::ThicknessExit);
  colour(lscol, "lscol", 260, y);
  y += R;
  auto font = [this](TClickLabel *&l, const char *name, int yy) {
    l = MakeControl<TClickLabel>(this, name);
    l->setGeometry(200, yy + 2, 248, 20);
  };
  Label15 = MakeLabel("Label15", 12, y + 4, Say("Dateien - Font", "Base font"));
  font(elfo, "elfo", y);
  connect(elfo, &TClickLabel::clicked, this, [this] { elfoClick(); });
  y += R;
  Label16 = MakeLabel("Label16", 12, y + 4, Say("Felder - Font", "Field font"));
  font(ekfo, "ekfo", y);
  connect(ekfo, &TClickLabel::clicked, this, [this] { ekfoClick(); });
  y += R;
  Label23 = MakeLabel("Label23", 12, y + 4, "0" + Say(" Seiten.", " pages."));
  // A fixed width leaves room for longer counts that ShowPageCount writes later, such as "125
  // pages".
  Label23->setFixedWidth(436);
  y += R;
  PlaceButtons(y - kRow - 6);  // the page and axis buttons are hidden: show, write, end on this row
}

void TDBStru::ShowPageCount(int32_t pages) { SetText(Label23, IntStr(pages) + Say(" Seiten", " pages")); }

// Copies both settings structures to the controls without changing them.
void TDBStru::ChartParamsToControls() {
  const StructureSettings &s = Structure;
  const ChartPageSettings &p = PageSettings;
  // A format outside the list is shown as the nearest entry, so -1 shows the first one. The
  // setting itself is not corrected here.
  cbpaper->setCurrentIndex(std::clamp(p.format, 0, kPaperFormatCount - 1));
  Quiet(elpp, IntStr(s.linesPerPage));
  Quiet(ero, IntStr(p.topMargin));
  Quiet(eru, IntStr(p.bottomMargin));
  Quiet(erl, IntStr(p.leftMargin));
  Quiet(err, IntStr(p.rightMargin));
  Quiet(erth, IntStr(p.frameThickness));
  Quiet(ecth, IntStr(s.chartLineThickness));
  Quiet(esth, IntStr(s.columLineThickness));
  // Pairs each colour label with its colour and line thickness. A label can be clicked only while
  // its thickness is above 0, the same rule that ThicknessExit applies after an edit.
  const std::pair<TClickLabel *, std::pair<int32_t, int32_t>> colours[] = {
      {lrcol, {p.frameColour, p.frameThickness}},
      {lccol, {s.chartLineColor, s.chartLineThickness}},
      {lscol, {s.columLineColor, s.columLineThickness}}};
  for (const auto &[label, v] : colours) {
    label->SetTextColour(QColorOf(v.first));
    label->setEnabled(v.second > 0);
  }
  xCDR->setChecked(p.noFillRect);
  ShowFontLabel(ekfo, s.lineTextFont, s.lineTextPt, s.lineTextColor);
  ShowFontLabel(elfo, s.boxTextFont, s.boxTextPt, s.boxTextColor);
}

// A margin of 4 pixels is left on each side, with a lower limit of 8: a frame 300 wide gives a box
// of 292, one only 10 wide gives 8 instead of 2.
void TDBStru::CheckPaperFormat() {
  // Not fitted to the paper: the box fills the chart's frame.
  PaintBox1->setGeometry(Bevel1->x() + 4, Bevel1->y() + 4, std::max(8, Bevel1->width() - 8),
                         std::max(8, Bevel1->height() - 8));
}

// ---------------------------------------------------------------------------------------------
int32_t TDBStru::DrawChart(int mode) {
  Model.sourceFile = SourceFileName;
  // Mode 1 passes -1 in place of a page number and sets the second argument; any other mode draws
  // page 1 for the screen.
  return mode == 1 ? Model.DrawStructurePages(-1, true) : Model.DrawStructurePages(1, false);
}

// Does nothing without pages, before the first page or after the last: on page 3 of 3 a step of +1
// is ignored. The tests look at the current page and not at the target page, so they suit steps of
// one.
void TDBStru::StepPage(int delta) {
  if (PageCount <= 0) return;
  const int32_t page = CurrentPage + delta;
  if (delta < 0 && CurrentPage < 2) return;
  if (delta > 0 && CurrentPage >= PageCount) return;
  Model.sourceFile = SourceFileName;
  Model.DrawStructurePages(page, false);
}

bool TDBStru::FormKey(QKeyEvent *e) {
  // Page keys are tried first; the base window sees a key only if it did not turn a page.
  return PageStepKey(e, [this](int delta) { StepPage(delta); }) || TChartWindowBase::FormKey(e);
}

// ---------------------------------------------------------------------------------------------
void TDBStru::esfileExit() {
  if (!cfgShown_ && isVisible()) {  // the window is being shown: its configuration first
    // Set before the call, so that the configuration is read this way only once in the life of the
    // window.
    cfgShown_ = true;
    ecfileExit();
  }
  if (!AcceptSourceName()) return;
  // The target follows the source: its name without the extension is put into the edit and then
  // checked by the usual exit handler.
  Quiet(etfile, NameWithoutExt(SourceFileName));
  etfileExit();
  Model.sourceFile = SourceFileName;
  // Old pages no longer count. With 0, StepPage stays idle until a page count is known again.
  PageCount = 0;
  // If the source cannot be opened, its name is removed from the window, the model and the edit,
  // and output is disabled, so no later draw uses it. The errors are shown first.
  if (Model.OpenSource() != 0) {
    ShowErrors();
    SourceFileName.clear();
    Model.sourceFile.clear();
    Quiet(esfile, "");
    EnableOutput(false);
    return;
  }
  EnableOutput(true);
  // Shows the beginning of a long path instead of its end.
  esfile->setCursorPosition(0);
}

// CfgFileName changes only after a successful read; otherwise the edit gets the former name back.
// The controls are refilled in both cases, so they match whatever the settings now hold. An empty
// edit is ignored.
void TDBStru::ecfileExit() {
  const std::string n = GetText(ecfile);
  if (n.empty()) return;
  const bool read = StructureLoadCfg(n);
  if (read) CfgFileName = n;
  ParamsToControls();
  if (!read) Quiet(ecfile, CfgFileName);
}

void TDBStru::bsfileClick() {
  const QString f = ModalOpenFileName(this, QString(), QStringLiteral("Morvachart Chart (*.MVQ)"),
                                      QFileDialog::DontUseNativeDialog);
  if (f.isEmpty()) return;
  // Text set by code does not raise editingFinished, so the exit handler is called directly.
  Quiet(esfile, ToWin1252(f));
  esfileExit();
  PageCount = 0;
}

void TDBStru::bcfileClick() {
  const std::string name = AskChartCfgFile(this);
  if (name.empty()) return;
  Quiet(ecfile, name);
  ecfileExit();
}

// Qt reports -1 when nothing is selected; that is stored as 0, the first format. The new format
// takes effect with the next drawing.
void TDBStru::cbpaperChange() { PageSettings.format = std::max(0, cbpaper->currentIndex()); }

// The lower limit is 1, so a page cannot be set to hold no lines.
void TDBStru::elppExit() {
  IntIn(GetText(elpp), 1, kStructureRowsMax, Structure.linesPerPage);
  Quiet(elpp, IntStr(Structure.linesPerPage));
}

// The tag picks the margin: "250" typed into eru, tag 2, is above 100, so bottomMargin stays and
// its value is shown again.
void TDBStru::RandExit(QLineEdit *edit) {
  int32_t *slot[5] = {nullptr, &PageSettings.topMargin, &PageSettings.bottomMargin, &PageSettings.leftMargin,
                      &PageSettings.rightMargin};
  const int tag = Tag(edit);
  if (tag < 1 || tag > 4) return;
  IntIn(GetText(edit), 0, 100, *slot[tag]);
  Quiet(edit, IntStr(*slot[tag]));
}

// Stores a thickness of 0 to 100 and switches the colour label beside it: 0 disables the label and
// 1 enables it. The two tables must keep the same order.
void TDBStru::ThicknessExit(QLineEdit *edit) {
  int32_t *slot[4] = {nullptr, &PageSettings.frameThickness, &Structure.chartLineThickness,
                      &Structure.columLineThickness};
  TClickLabel *label[4] = {nullptr, lrcol, lccol, lscol};
  const int tag = Tag(edit);
  if (tag < 1 || tag > 3) return;
  IntIn(GetText(edit), 0, 100, *slot[tag]);
  Quiet(edit, IntStr(*slot[tag]));
  label[tag]->setEnabled(*slot[tag] > 0);
}

// The label is identified by its pointer, and whatever is neither lrcol nor lccol counts as lscol.
// Another colour label would need its own case here.
void TDBStru::ColourClick(TClickLabel *label) {
  int32_t *slot = label == lrcol ? &PageSettings.frameColour
                  : label == lccol ? &Structure.chartLineColor
                                   : &Structure.columLineColor;
  int32_t c = *slot;
  if (!AskColour(this, c)) return;  // Cancel changes nothing
  *slot = c;
  label->SetTextColour(QColorOf(c));
}

void TDBStru::xCDRClick() { PageSettings.noFillRect = xCDR->isChecked(); }

// The dialog works directly on the three box text settings; the label is rewritten only when it
// returns true.
void TDBStru::elfoClick() {
  StructureSettings &s = Structure;
  if (AskChartFont(this, s.boxTextFont, s.boxTextPt, s.boxTextColor))
    ShowFontLabel(elfo, s.boxTextFont, s.boxTextPt, s.boxTextColor);
}

void TDBStru::ekfoClick() {
  StructureSettings &s = Structure;
  if (AskChartFont(this, s.lineTextFont, s.lineTextPt, s.lineTextColor))
    ShowFontLabel(ekfo, s.lineTextFont, s.lineTextPt, s.lineTextColor);
}

// ---------------------------------------------------------------------------------------------
namespace {
ChartWindow *MakeStructure(void *owner) {
  // The plain ChartFormWindow is enough here, since this chart takes no second file. The window
  // counts as a plugin unless the chart runs inside MGraph2.
  return new ChartFormWindow(new TDBStru(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

void InstallStructureWindow() { SetChartWindowFactory(cwDBStru, MakeStructure); }
