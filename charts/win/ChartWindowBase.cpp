/*
 * Builds the part that chart windows have in common: a column of file fields and buttons on the
 * left and a paper-shaped preview on the right. A source name accepted by AcceptSourceName sets
 * the target name and enables output; Button1Click and Button2Click then go through Draw to
 * DrawChart with mode 0 for the preview and 1 for the file. ParamsToControls must fill the fields
 * before the window shows, because showEvent takes the names from them. The flag filling_
 * separates text set by code from typed text, while drawing_ and lastDrawFailed_ hold back nested
 * and repeated drawings. ChartFormWindow passes its calls on to such a window.
 */
#include "charts/win/ChartWindowBase.h"

#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

#include "charts/ChartParams.h"
#include "charts/HGrafikLib1.h"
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

// When SetupChartWindow fails, the constructor returns with the controls built but the target name
// and output buttons untouched; showEvent then closes the window. The two button rows are created
// at y 0 and get their real place from PlaceButtons.
TChartWindowBase::TChartWindowBase(QWidget *owner, const char *className, ChartParams &params, bool vendrixPlugin)
    : TForm(owner, className), params_(params) {
  SetKeyPreview(true);
  Bevel2 = MakeControl<QFrame>(this, "Bevel2");
  Bevel2->setFrameShape(QFrame::Box);
  Bevel2->setGeometry(4, 4, 456, 1100);
  Bevel1 = MakeControl<QFrame>(this, "Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  PaintBox1 = MakeControl<VxPageBox>(this, "PaintBox1");
  Label1 = MakeLabel("Label1", 12, 8, "");
  Label3 = MakeLabel("Label3", 12, 40, MsgText(2065));
  esfile = MakeEdit("esfile", 12, 60, 436);
  esfile->setReadOnly(true);
  Label4 = MakeLabel("Label4", 12, 92, MsgText(2066));
  etfile = MakeEdit("etfile", 12, 112, 436);
  Label5 = MakeLabel("Label5", 12, 148, "CFG:");
  ecfile = MakeEdit("ecfile", 60, 144, 312);
  ecfile->setReadOnly(true);
  bcfile = MakeButton("bcfile", 380, 144, 68, "...");
  Button4 = MakeButton("Button4", 12, 0, 140, MsgText(2217));
  Button5 = MakeButton("Button5", 160, 0, 140, MsgText(2286));
  Button1 = MakeButton("Button1", 12, 0, 140, MsgText(2107));
  Button2 = MakeButton("Button2", 160, 0, 140, MsgText(2108));
  Button3 = MakeButton("Button3", 308, 0, 140, MsgText(452));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(bcfile, &QPushButton::clicked, this, [this] { bcfileClick(); });
  connect(etfile, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) etfileExit();
  });
  PlaceButtons(kPanelTop);
  SetupFailed = !SetupChartWindow(this, Label1, vendrixPlugin);
  if (SetupFailed) return;  // the window closes as soon as it shows
  for (QLabel *l : {Label1, Label3, Label4, Label5}) l->adjustSize();  // in the chart font
  ChartFiles.targetFile.clear();
  EnableOutput(false);
}

TChartWindowBase::~TChartWindowBase() {
  // Qt deletes the child controls after this class's own members are gone. A line edit that loses
  // the focus then could still emit editingFinished into a lambda that reads filling_, so the
  // connections are cut first.
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

QLabel *TChartWindowBase::MakeLabel(const char *name, int x, int y, const std::string &text) {
  auto *l = MakeControl<QLabel>(this, name);
  SetText(l, text);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit *TChartWindowBase::MakeEdit(const char *name, int x, int y, int w) {
  auto *e = MakeControl<QLineEdit>(this, name);
  e->setGeometry(x, y, w, 24);
  return e;
}

QPushButton *TChartWindowBase::MakeButton(const char *name, int x, int y, int w, const std::string &text) {
  auto *b = MakeControl<QPushButton>(this, name);
  b->setAutoDefault(false);
  SetText(b, text);
  b->setGeometry(x, y, w, 26);
  return b;
}

// The source field shrinks from 436 to 364 pixels and so ends at 12 + 364 = 376, four pixels
// before the button.
QPushButton *TChartWindowBase::MakeSourceButton(const std::function<void()> &click) {
  esfile->resize(364, esfile->height());
  QPushButton *b = MakeButton("bsfile", 380, 60, 68, "...");
  connect(b, &QPushButton::clicked, this, [click] { click(); });
  return b;
}

// The connection keeps its own copy of exit, so whatever that function refers to must live as long
// as this window.
void TChartWindowBase::OnEditExit(QLineEdit *e, const std::function<void()> &exit) {
  connect(e, &QLineEdit::editingFinished, this, [this, exit] {
    if (!filling_) exit();
  });
}

void TChartWindowBase::PlaceButtons(int y) {
  Button4->move(12, y);
  Button5->move(160, y);
  Button1->move(12, y + kRow + 6);
  Button2->move(160, y + kRow + 6);
  Button3->move(308, y + kRow + 6);
}

// Moves y past the three rows, by 3 * (kRow + 2), so the caller can go on placing controls below
// them. The tags 1, 2 and 3 are what TitleExit uses to tell header, x and y label apart.
TChartWindowBase::TitleRows TChartWindowBase::MakeTitleRows(int &y, const std::function<void(QLineEdit *)> &exit) {
  static const char *const kLabels[] = {"Label21", "Label22", "Label23"};
  static const char *const kEdits[] = {"ehd", "ehx", "ehy"};
  TitleRows rows{};
  for (int i = 0; i < 3; ++i) {
    rows.label[i] = MakeLabel(kLabels[i], 12, y + 4, MsgText(2131 + i));
    QLineEdit *e = rows.edit[i] = MakeEdit(kEdits[i], 200, y, 248);
    SetTag(e, i + 1);
    connect(e, &QLineEdit::editingFinished, this, [this, e, exit] {
      if (!filling_) exit(e);
    });
    y += kRow + 2;
  }
  return rows;
}

// A field that already shows its text is left alone, which keeps the cursor and selection of
// someone typing in it.
void TChartWindowBase::ShowTitleTexts(const TitleRows &rows, const std::string &header, const std::string &xLabel,
                                      const std::string &yLabel) {
  const std::string *texts[] = {&header, &xLabel, &yLabel};
  for (int i = 0; i < 3; ++i)
    if (GetText(rows.edit[i]) != *texts[i]) Quiet(rows.edit[i], *texts[i]);
}

void TChartWindowBase::ShowFontLabel(TClickLabel *l, const std::string &name, int32_t pt, int32_t colour) {
  SetText(l, name + " / " + IntStr(pt) + " pt");
  l->SetTextColour(QColorOf(colour));
}

// The references are changed only when the font dialog is confirmed; a cancelled dialog causes no
// redraw either.
void TChartWindowBase::FontClick(TClickLabel *l, std::string &name, int32_t &pt, int32_t &colour) {
  if (!AskChartFont(this, name, pt, colour)) return;
  ShowFontLabel(l, name, pt, colour);
  RedrawChart();
}

void TChartWindowBase::TitleExit(QLineEdit *edit, std::string &header, std::string &xLabel, std::string &yLabel) {
  (Tag(edit) == 1 ? header : Tag(edit) == 2 ? xLabel : yLabel) = GetText(edit);
  RedrawChart();
}

// Puts back the earlier state of filling_ instead of clearing it, so a call from inside
// ParamsToControls does not end the protection early.
void TChartWindowBase::Quiet(QLineEdit *e, const std::string &text) {
  const bool was = filling_;
  filling_ = true;
  SetText(e, text);
  filling_ = was;
}

void TChartWindowBase::EnableOutput(bool on) {
  Button1->setEnabled(on);
  Button2->setEnabled(on);
}

void TChartWindowBase::ShowErrors() { boxes_.Show(this); }

// Reads through a copy, so the caller's name stays as it was; bcfileClick still shows and stores
// that name afterwards.
bool TChartWindowBase::ReadCFGFile(std::string &name) {
  std::string n = name;
  return params_.ReadCFGFile(n);
}

bool TChartWindowBase::WriteCFGFile(const std::string &name) { return params_.WriteCFGFile(name); }

// The whole fill runs under filling_, so no edit handler takes a half-filled window for user
// input. CheckPaperFormat comes last, when the window size and the parameters are in place.
void TChartWindowBase::ParamsToControls() {
  const bool was = filling_;
  filling_ = true;
  ChartWindowBoundsRec &b = ChartWindowBounds;
  if (usesPlacementRows_) FitChartWindow(b.formWidth, b.formHeight, b.formX, b.formY, this);
  SetText(esfile, SourceFileName);
  SetText(etfile, ChartFiles.targetFile);
  SetText(ecfile, CfgFileName);
  EnableOutput(!SourceFileName.empty());
  ChartParamsToControls();
  CheckPaperFormat();
  filling_ = was;
}

// Starts from the full Bevel1 area each time, since the call before may have shrunk the box, then
// cuts the side that is too long for the paper. Paper of 210 x 297 in an area of 600 x 600 gives
// 0.495 >= 0.35, so the height stays and the width becomes 600 * 210 / 297 = 424. Landscape paper
// keeps the width and gets a height of 424.
void TChartWindowBase::CheckPaperFormat() {
  PaintBox1->setGeometry(Bevel1->x() + 4, Bevel1->y() + 4, Bevel1->width() - 8, Bevel1->height() - 8);
  const PaperFormat &paper = CurrentPaper();
  const double w = PaintBox1->width(), h = PaintBox1->height();
  if (w <= 0 || h <= 0) return;
  if (paper.height / h >= paper.width / w)
    PaintBox1->resize(static_cast<int>(std::lround(h * paper.width / paper.height)), PaintBox1->height());
  else
    PaintBox1->resize(PaintBox1->width(), static_cast<int>(std::lround(paper.height * w / paper.width)));
}

// A call made while a drawing runs draws nothing and returns 0, the same value as success. Callers
// take any other value as a failed drawing.
int32_t TChartWindowBase::Draw(int mode) {
  if (drawing_) return 0;
  drawing_ = true;
  const int32_t r = DrawChart(mode);
  drawing_ = false;
  return r;
}

bool TChartWindowBase::TakeTypedSource() {
  if (typedSource_.Take(esfile, [this] { esfileExit(); })) return true;
  ShowErrors();  // the chart of the file before is neither shown nor written as the one typed
  return false;
}

void TChartWindowBase::Button1Click() {
  // The source name is tested again because TakeTypedSource can run esfileExit in between, which
  // may change it.
  if (SourceFileName.empty() || !TakeTypedSource() || SourceFileName.empty()) return;
  drawnOnce_ = true;
  lastDrawFailed_ = Draw(0) != 0;
  ShowErrors();
}

void TChartWindowBase::Button2Click() {
  if (SourceFileName.empty() || !TakeTypedSource() || SourceFileName.empty()) return;
  // A target name still being typed must be taken before the kind is worked out from it. The inner
  // block ends the kind's scope before ShowErrors opens a box. A refused kind leaves
  // lastDrawFailed_ as it was.
  TakePendingEdit(etfile, [this] { etfileExit(); });
  {
    // The typed name's kind is written; a kind the window cannot write is refused.
    OutputKindScope kind(ChartFiles.targetFile, WrittenKinds());
    if (kind.error == 0) lastDrawFailed_ = Draw(1) != 0;
  }
  ShowErrors();
}

void TChartWindowBase::RedrawChart() { Button1Click(); }

// The redraw after activation or resizing. Unlike Button1Click it does not take a typed source
// name, and it does nothing before the first requested drawing. A later successful Button1Click or
// Button2Click clears lastDrawFailed_ and lets these repeats run again.
void TChartWindowBase::RepeatRedraw() {
  // After a failed drawing the error box's close activates the window again: drawing then
  // would show the same error for ever. A drawing that warned draws again, its box once.
  if (!drawnOnce_ || drawing_ || boxes_.Up() || lastDrawFailed_ || SourceFileName.empty()) return;
  lastDrawFailed_ = Draw(0) != 0;
  boxes_.ShowIfNew(this);
}

bool TChartWindowBase::PageDialog() { return ShowPaperFormatDialog(this); }

bool TChartWindowBase::PageDialogKeepingMargins() {
  PageDialogOptions o;
  o.allowNoMargins = false;
  o.vendrixPlugin = !ChartRunInMGraph2;
  const bool changed = ShowPageSettingsDialog(this, o);
  // Runs whatever the dialog returned, because its result tells only of a changed paper, not of a
  // changed file format.
  TargetToFileFormat();
  return changed;
}

// The box is refitted before the redraw so the chart is drawn at the new size. The redraw is
// unconditional, since settings other than the paper may have changed.
void TChartWindowBase::Button4Click() {
  if (PageDialog()) CheckPaperFormat();
  RedrawChart();
}

void TChartWindowBase::Button5Click() {
  AxisDialog();
  RedrawChart();
}

void TChartWindowBase::bcfileClick() {
  std::string name = AskChartCfgFile(this);
  if (name.empty()) return;
  // Choosing the file already in force, compared without regard to case, or one that cannot be
  // read leaves the window as it is.
  if (UpperCopy(name) == UpperCopy(GetText(ecfile)) || !ReadCFGFile(name)) return;
  ParamsToControls();
  // Must follow ParamsToControls, which writes the old CfgFileName into this field.
  Quiet(ecfile, name);
  CfgFileName = name;
  RedrawChart();
}

void TChartWindowBase::TakeTargetName() {
  const std::string t = TypedTargetName(GetText(etfile), MetafileExtension());
  if (!t.empty()) ChartFiles.targetFile = t;
  Quiet(etfile, ChartFiles.targetFile);  // a blank field shows the name in force again
}

void TChartWindowBase::TakeOutputName() {
  TakeTypedOutputName(etfile, WrittenKinds());
}

// An empty target or a format outside 0 to 3 leaves the name alone.
void TChartWindowBase::TargetToFileFormat() {
  const int32_t f = PageSettings.fileFormat;
  if (ChartFiles.targetFile.empty() || f < 0 || f > 3) return;
  ChartFiles.targetFile = NameOfKind(ChartFiles.targetFile, f);
  Quiet(etfile, ChartFiles.targetFile);
}

void TChartWindowBase::etfileExit() { TakeTargetName(); }

// An empty name counts as not found. On failure SourceFileName keeps the last accepted name and
// the field shows it again, so the two agree after either result.
bool TChartWindowBase::AcceptSourceName() {
  std::string name = GetText(esfile);
  const bool found = !name.empty() && FileFound(name, true, true);
  typedSource_.Left(name, found);
  if (!found) {
    Quiet(esfile, SourceFileName);
    return false;
  }
  SourceFileName = name;
  Quiet(esfile, name);
  return true;
}

// A newly accepted source replaces the target name, even a typed one: "run.dat" puts "run" into
// the target field, and etfileExit completes it. A refused source leaves target and buttons
// unchanged.
void TChartWindowBase::esfileExit() {
  if (!AcceptSourceName()) return;
  Quiet(etfile, NameWithoutExt(SourceFileName));  // the target takes the written kind's extension
  etfileExit();
  EnableOutput(true);
}

void TChartWindowBase::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window, and must not repeat the first set-up.
  if (e->spontaneous() || shownOnce_) return;
  shownOnce_ = true;
  if (SetupFailed) {
    // Closing waits for the event loop, so the window is not closed in the middle of its own show.
    QTimer::singleShot(0, this, [this] { Close(); });
    return;
  }
  // A target given beforehand is kept by going round esfileExit, which would replace it with a
  // name made from the source.
  if (TargetTyped && AcceptSourceName()) {
    etfileExit();
    EnableOutput(true);
  } else {
    esfileExit();
  }
  esfile->deselect();
  Button4->setFocus();
  // The first drawing comes once the window is on the screen: an error box it shows must
  // not run its loop inside the show, before the window is there.
  if (Button1->isEnabled()) Soon(0, [this] {
      if (isVisible()) RedrawChart();
    });
}

void TChartWindowBase::resizeEvent(QResizeEvent *e) {
  TForm::resizeEvent(e);
  Bevel2->setGeometry(4, 4, 456, std::max(100, height() - 8));
  // At a width of 1000 the frame runs from 466 to 992, leaving 8 pixels at the right. The minimum
  // of 16 still leaves the paint box 8 pixels inside its margins, so CheckPaperFormat never
  // divides by zero here.
  Bevel1->setGeometry(466, 4, std::max(16, width() - 474), std::max(16, height() - 8));
  CheckPaperFormat();
  // Before the first show nothing is queued; showEvent arranges the first drawing itself.
  if (shownOnce_ && !SetupFailed) QueueRedraw(false);
}

bool TChartWindowBase::event(QEvent *e) {
  const bool r = TForm::event(e);
  if (e->type() == QEvent::WindowActivate) QueueRedraw(true);
  return r;
}

// Visibility is tested when the queued call runs, as the window may have been closed since.
void TChartWindowBase::QueueRedraw(bool activation) {
  Soon(activation ? 1 : 2, [this] {
    if (isVisible()) RepeatRedraw();
  });
}

// Only Shift, Ctrl and Alt count as modifiers, so keypad keys work too. Space returns true even
// while Button1 is disabled.
bool TChartWindowBase::FormKey(QKeyEvent *e) {
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::NoModifier) return false;
  switch (e->key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_Space:
      // A blank typed into an edit stays a blank.
      if (qobject_cast<QLineEdit *>(KeyTarget())) return false;
      if (Button1->isEnabled()) Button1Click();
      return true;
    default:
      return false;
  }
}

// Steps -1 for Page Up and 1 for Page Down. Errors raised by the step are shown before the key is
// reported as handled.
bool TChartWindowBase::PageStepKey(QKeyEvent *e, const std::function<void(int)> &step) {
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::NoModifier || (e->key() != Qt::Key_PageUp && e->key() != Qt::Key_PageDown)) return false;
  step(e->key() == Qt::Key_PageUp ? -1 : 1);
  ShowErrors();
  return true;
}

// The bounds are stored first, as ParamsToControls later places the window from them. Without a
// configuration name neither bounds nor parameters are kept.
void TChartWindowBase::FormClose(CloseAction &action) {
  if (!CfgFileName.empty()) {
    ChartWindowBounds = {width(), height(), x(), y()};
    params_.WriteCFGFile(CfgFileName);
  }
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Hide;  // the creator frees the window after its modal loop
}

bool AskChartFont(QWidget *owner, std::string &name, int32_t &size, int32_t &colour) {
  AskedFont f;
  f.name = name;
  f.size = size;
  f.colour = colour;
  if (!AskFont(owner, f)) return false;
  name = f.name;
  size = f.size;
  colour = f.colour;
  return true;
}

// ---------------------------------------------------------------------------------------------
ChartFormWindow::~ChartFormWindow() { delete form_.data(); }

// Changes only the stored name; the field shows it after ParamsToControls. Like the other calls
// here, it does nothing when there is no form.
void ChartFormWindow::SetSourceFile(const std::string &name) {
  if (form_) form_->SourceFileName = name;
}

void ChartFormWindow::SetCfgFile(const std::string &name) {
  if (form_) form_->CfgFileName = name;
}

// The caller must have converted the pointer to QWidget* before it became void*, because the cast
// back cannot adjust the address of another base or derived type.
void ChartFormWindow::SetOwnerRef(void *caller) {
  if (form_) form_->OwnerWindow = static_cast<QWidget *>(caller);
}

bool ChartFormWindow::ReadCFGFile(std::string &cfgName) { return form_ && form_->ReadCFGFile(cfgName); }

void ChartFormWindow::ParamsToControls() {
  if (form_) form_->ParamsToControls();
}

// Works from the text in the source field, so a name given to SetSourceFile needs ParamsToControls
// before this call.
void ChartFormWindow::EsfileExit() {
  if (form_) form_->esfileExit();
}

void ChartFormWindow::ShowModal() {
  if (form_) form_->ShowModal();
}

// Takes the queued path of an activation, so RepeatRedraw's conditions apply and the drawing does
// not happen inside this call's own checks.
void ChartFormWindow::Redraw() {
  if (form_) form_->QueueRedraw(true);
}
