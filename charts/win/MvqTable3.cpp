/*
 * Shows a table page by page, lets the person change its margins, fonts and column widths, and
 * writes or prints it. The controls edit the shared TableSettings and Table directly; an accepted
 * change calls RedrawChart, which leads to DrawChart and DrawTablePage, and the finished page goes
 * to PaintBox1. Drawing can itself change paper, settings and columns, so DrawTablePage refreshes
 * the controls afterwards. While controls are filled by the program, filling_ keeps their handlers
 * from writing back or drawing again. TableFormWindow at the end connects the window to the chart
 * dispatcher.
 */
#include "charts/win/MvqTable3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <cmath>

#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxAskDialogs.h"
#include "platform/qt/VxClickLabel.h"
#include "platform/qt/VxFonts.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxPrinter.h"
#include "platform/qt/VxText.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace {

// Edits of the settings: tag, object name, label and its message.
// The widest a column may be made with the width button: 90 % of the printable width.
constexpr int32_t kWidestColumn = 900;

// The tag on an edit picks its field and its permitted range in EditExit.
enum EditTag : int { tCo = 1, tBo, tMa, tOb, tHyph, tTL, tCorr, tRiBot };

}  // namespace

TPTabs::TPTabs(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TPTabs", TableParams(), vendrixPlugin), vendrixPlugin_(vendrixPlugin) {
  // On too small a screen none of the table's controls are made, so they must not be touched when
  // SetupFailed is set.
  if (SetupFailed) return;
  ResetPageSettings();
  // The settings are shared and may still hold an earlier table's values, so rows 1 and up go back
  // to their defaults; row 0 is left out.
  for (int row = 1; row < TableParams().Count(); ++row) TableParams().SetParam(row, "default");
  // Whatever the defaults left on the stack is dropped, so that it does not turn up in the box of
  // the first drawing.
  ClearErrorStack();
  Label2 = MakeLabel("Label2", 330, 12, "Table (V.3)");
  esfile->resize(360, esfile->height());
  bsfile = MakeButton("bsfile", 380, 60, 68, "Edit");
  int y = kPanelTop;
  PgLabel = MakeLabel("PgLabel", 12, y, "");
  PgLabel->setStyleSheet("color: green");
  y += kRow;
  // Makes one label and edit pair. An x of 12 means the left column with its edit at 150; another
  // x puts the edit at 388. The label sits 4 lower to line up with the edit's text.
  auto edit = [&](QLabel *&label, const char *labelName, int msg, QLineEdit *&e, const char *name, int tag, int x,
                  int ly) {
    label = MakeLabel(labelName, x, ly + 4, MsgText(msg));
    e = MakeEdit(name, x == 12 ? 150 : 388, ly, 60);
    SetTag(e, tag);
    // e is captured by value, which copies the pointer; the reference parameter itself is gone
    // once the lambda returns.
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (!filling_) EditExit(e);
    });
  };
  edit(LabelCo, "LabelCo", 2153, EdCo, "EdCo", tCo, 12, y);
  edit(Label14, "Label14", 2340, EdBo, "EdBo", tBo, 226, y);
  y += kRow;
  edit(Label15, "Label15", 2341, Edob, "Edob", tOb, 12, y);
  edit(LbMass1, "LbMass1", 2343, EdMa, "EdMa", tMa, 226, y);
  y += kRow;
  edit(LbReBot, "LbReBot", 2344, EdRiBot, "EdRiBot", tRiBot, 12, y);
  edit(LabDec, "LabDec", 2345, PtCorr, "PtCorr", tCorr, 226, y);
  y += kRow;
  edit(Label16, "Label16", 2346, HyphZone, "HyphZone", tHyph, 12, y);
  edit(Label18, "Label18", 2347, EdTL, "EdTL", tTL, 226, y);
  y += kRow;
  xCenter = MakeControl<QCheckBox>(this, "xCenter");
  SetText(xCenter, MsgText(2342));
  xCenter->move(12, y);
  xCenter->adjustSize();
  connect(xCenter, &QCheckBox::clicked, this, [this] {
    if (filling_) return;
    TableSettings.textYCentre = xCenter->isChecked();
    RedrawChart();
  });
  y += kRow;
  Label6 = MakeLabel("Label6", 12, y + 4, MsgText(2348));
  PnObjFnt = MakeControl<TClickLabel>(this, "PnObjFnt");
  PnObjFnt->setGeometry(160, y, 288, 24);
  PnObjFnt->setFrameShape(QFrame::Panel);
  connect(PnObjFnt, &TClickLabel::clicked, this, [this] { PnObjFntClick(); });
  y += kRow + 6;
  Label7 = MakeLabel("Label7", 12, y + 4, MsgText(2349));
  ComboBox1 = MakeControl<QComboBox>(this, "ComboBox1");
  ComboBox1->setGeometry(160, y, 180, 24);
  // This signal also comes when the program fills the list, so without the test each refill would
  // act like a choice by the person.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) ComboBox1Change();
  });
  BTLeft = MakeButton("BTLeft", 350, y, 40, "<");
  BtRight = MakeButton("BtRight", 400, y, 40, ">");
  connect(BTLeft, &QPushButton::clicked, this, [this] { btMove(true); });
  connect(BtRight, &QPushButton::clicked, this, [this] { btMove(false); });
  y += kRow + 4;
  PnColFnt = MakeControl<TClickLabel>(this, "PnColFnt");
  PnColFnt->setGeometry(160, y, 288, 24);
  PnColFnt->setFrameShape(QFrame::Panel);
  connect(PnColFnt, &TClickLabel::clicked, this, [this] { PnColFntClick(); });
  cbvert = MakeControl<QCheckBox>(this, "cbvert");
  SetText(cbvert, MsgText(2173));
  cbvert->move(12, y);
  cbvert->adjustSize();
  connect(cbvert, &QCheckBox::clicked, this, [this] {
    const int32_t c = SelectedColumn();
    if (filling_ || c == 0) return;
    Table.columns[static_cast<size_t>(c)].vertical = cbvert->isChecked() ? 1 : 0;
    RedrawChart();
  });
  // These need a column to act on and stay off until FillColumnList first has a list.
  // SelectedColumn relies on that state of the combo box.
  for (QWidget *wd : std::initializer_list<QWidget *>{cbvert, ComboBox1, PnColFnt, BTLeft, BtRight}) wd->setEnabled(false);
  y += kRow + 10;
  PlaceButtons(y);
  Button5->hide();  // a table has no axes
  BtPrint = MakeButton("BtPrint", 160, y, 140, MsgText(2324));
  SetText(Button1, MsgText(2321));
  SetText(Button2, "WMF " + MsgText(2323));
  SetText(Button3, MsgText(2320));
  SetText(Button4, MsgText(2217));
  EnableOutput(false);
  connect(bsfile, &QPushButton::clicked, this, [this] { bsfileClick(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { BtPrintClick(); });
}

void TPTabs::EnableOutput(bool on) {
  TChartWindowBase::EnableOutput(on);
  // The test allows for a call that comes before the constructor has made this button.
  if (BtPrint) BtPrint->setEnabled(on);
}

bool TPTabs::PageDialog() {
  PageDialogOptions o;
  o.disableHtml = false;
  o.allowFrameColour = false;
  o.vendrixPlugin = vendrixPlugin_;
  const bool changed = ShowPageSettingsDialog(this, o);
  const int32_t f = PageSettings.fileFormat;
  // The name follows the format whether or not the dialog reported a change. An empty name or a
  // format outside 0 to 4 is left alone.
  if (!ChartFiles.targetFile.empty() && f >= 0 && f <= 4) {
    ChartFiles.targetFile = NameOfKind(ChartFiles.targetFile, f);
    // Quiet, since the edit's exit handler would otherwise take this as a name the person entered.
    Quiet(etfile, ChartFiles.targetFile);
  }
  SetText(Label4, FileLabelText("Out", ChartFiles.targetFile));
  SetWriteCaption(Button2);
  return changed;
}

void TPTabs::CheckPaperFormat() { FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1); }

void TPTabs::TakeTargetName() {
  TakeOutputName();
  SetWriteCaption(Button2);  // the typed kind may be another
}

void TPTabs::bsfileClick() {
  // Opens the name standing in the edit, which can differ from SourceFileName while it is being
  // typed.
  if (!OpenFileOfEdit(esfile, kTableOpen)) ShowErrors();
}

void TPTabs::ShowSettings() {
  const TableSettingsRec &s = TableSettings;
  // The earlier value is restored rather than set to false, because a caller may still be filling
  // other controls.
  const bool was = filling_;
  filling_ = true;
  SetText(EdCo, IntStr(s.leftInnerMargin));
  SetText(EdBo, IntStr(s.upperInnerMargin));
  SetText(EdMa, IntStr(s.lineThickness));
  SetText(Edob, RealStr(s.lineHeight, 0, -1));
  SetText(HyphZone, IntStr(s.hyphZone));
  SetText(EdTL, IntStr(s.title));
  SetText(PtCorr, RealStr(s.textPtCorrect, 0, -1));
  SetText(EdRiBot, IntStr(s.correctFrameThickness));
  xCenter->setChecked(s.textYCentre);
  SetText(PnObjFnt, s.textFont + " " + IntStr(s.textPt) + " pt");
  // A negative style counts as plain. Cast straight to uint8_t, -1 would become 255 and set each
  // style bit.
  PnObjFnt->setFont(StyledFont(font(), s.textFont, 0, static_cast<uint8_t>(std::max(s.textStyle, 0))));
  PnObjFnt->SetTextColour(QColorOf(s.textColour));
  filling_ = was;
}

void TPTabs::ChartParamsToControls() {
  SetOutputExtension(etfile);
  SetWriteCaption(Button2);
  // A line height of 10 or less switches the no-margins choice off; 12 leaves it as it is.
  // DrawTablePage comes through here too when the drawing changed the settings.
  if (TableSettings.lineHeight <= 10) PageSettings.noMargins = false;
  ShowSettings();
}

// Checks the entry against the range of its field and stores it only if it fits. Blank text, text
// that is no number, infinity and NaN are refused for every tag. The edits are then filled again
// from the settings, and only an accepted value draws the chart anew.
void TPTabs::EditExit(QLineEdit *e) {
  TableSettingsRec &s = TableSettings;
  const std::string text = GetText(e);
  double v = 0;
  const bool number = ParseReal(text, v) == 0 && std::isfinite(v) && !TrimmedCopy(text).empty();
  // Fractions are cut off before the test: for the range 15 to 98, 15.9 is stored as 15 and 14.9
  // is refused. The range is tested on the double, so a huge entry never reaches the cast to
  // int32_t, where it would overflow.
  auto cut = [&](int32_t lo, int32_t hi, int32_t &target) {
    if (!number || std::trunc(v) < lo || std::trunc(v) > hi) return false;
    target = static_cast<int32_t>(std::trunc(v));
    return true;
  };
  bool ok = false;
  int32_t n = 0;
  switch (Tag(e)) {
    case tCo: case tBo:
      // The inner margins may be negative but must be whole: -20 is taken, 2.5 is refused instead
      // of being cut.
      ok = ParseInt(text, n) == 0 && number && v == std::trunc(v) && n >= -100 && n <= 100;
      if (ok) (Tag(e) == tCo ? s.leftInnerMargin : s.upperInnerMargin) = n;
      break;
    case tMa: ok = cut(0, 49, s.lineThickness); break;
    case tHyph: ok = cut(15, 98, s.hyphZone); break;
    // The limit depends on the frame's thickness: with 5, values 0 to 4 are taken; with 0 the
    // upper limit is -1 and nothing fits.
    case tRiBot: ok = cut(0, PageSettings.frameThickness - 1, s.correctFrameThickness); break;
    case tTL: ok = cut(0, 15, s.title); break;
    case tOb:
      ok = number && v >= 0 && v <= 1000;
      if (ok) s.lineHeight = v;
      break;
    case tCorr:
      ok = number && v >= 0 && v < 10;
      if (ok) s.textPtCorrect = v;
      break;
    default: break;
  }
  ShowSettings();  // an invalid entry shows the value kept
  if (ok) RedrawChart();
}

// Columns count from 1 while the list counts from 0, so index 2 is column 3. A 0 means that no
// column can be chosen, and callers must test for it before they index Table.columns.
int32_t TPTabs::SelectedColumn() const {
  return ComboBox1->isEnabled() && ComboBox1->currentIndex() >= 0 ? ComboBox1->currentIndex() + 1 : 0;
}

void TPTabs::FillColumnList() {
  // With fewer than two columns, or widths given by the file, the list is not touched and stays
  // disabled if it was never filled.
  if (Table.columnCount < 2 || Table.widthsFromFile) return;
  const bool was = filling_;
  filling_ = true;
  // Read before clear(), which resets the index to -1.
  const int keep = ComboBox1->currentIndex();
  ComboBox1->clear();
  for (int32_t c = 1; c <= Table.columnCount; ++c) ComboBox1->addItem(FromWin1252(Table.ColumnEntry(c)));
  if (!columnListFilled_) {
    columnListFilled_ = true;
    // Has to happen before the SelectedColumn call at the end, which answers 0 for a disabled
    // list.
    for (QWidget *wd : std::initializer_list<QWidget *>{cbvert, ComboBox1, PnColFnt, BTLeft, BtRight}) wd->setEnabled(true);
    ComboBox1->setCurrentIndex(0);
  } else {
    // The choice survives a refill as far as the new list reaches: index 4 in a list now holding 3
    // columns becomes 2.
    ComboBox1->setCurrentIndex(std::min(std::max(keep, 0), ComboBox1->count() - 1));
  }
  filling_ = was;
  // ComboBox1Change was held back by filling_, so the font of the chosen column is shown from
  // here.
  ShowColumnFont(SelectedColumn());
}

void TPTabs::ShowColumnFont(int32_t column) {
  if (column < 1 || column > kTableMaxColumns) return;
  const TableColumnStyle &cs = Table.columns[static_cast<size_t>(column)];
  // An empty font name means that the column has no font of its own.
  if (cs.fontName.empty()) {
    SetText(PnColFnt, "(Standardfont)");
    PnColFnt->setFont(font());
    PnColFnt->SetTextColour(QColorOf(0));
  } else {
    SetText(PnColFnt, cs.fontName + " " + RealStr(cs.fontSize, 0, -1) + " pt");
    PnColFnt->setFont(StyledFont(font(), cs.fontName, 0, static_cast<uint8_t>(std::max(cs.fontStyle, 0))));
    PnColFnt->SetTextColour(QColorOf(cs.colour));
  }
  const bool was = filling_;
  filling_ = true;
  cbvert->setChecked(cs.vertical > 0);
  filling_ = was;
}

void TPTabs::ComboBox1Change() {
  const int32_t c = SelectedColumn();
  const bool last = c == Table.columnCount;
  BTLeft->setEnabled(!last);
  BtRight->setEnabled(!last);
  ShowColumnFont(c);
}

// For a column that is not the last, the border to its right neighbour moves by 2 and the sum of
// both widths stays the same: 100 and 200 become 102 and 198 with ">" and 98 and 202 with "<".
// Narrowing stops once the width is 0 or less, widening at kWidestColumn.
void TPTabs::btMove(bool left) {
  const int32_t c = SelectedColumn();
  if (c == 0) return;
  TableColumnStyle *self = &Table.columns[static_cast<size_t>(c)];
  const bool last = c >= Table.columnCount;
  TableColumnStyle *other = &Table.columns[static_cast<size_t>(last ? c - 1 : c + 1)];
  if (left ? self->width <= 0 : self->width >= kWidestColumn) return;
  if (last) {
    self->width += 2;
    other->width -= 2;
  } else if (left) {
    self->width -= 2;
    other->width += 2;
  } else {
    self->width += 2;
    other->width -= 2;
  }
  RedrawChart();
}

void TPTabs::PnObjFntClick() {
  TableSettingsRec &s = TableSettings;
  // The dialog works on a copy, so Cancel leaves the settings untouched.
  AskedFont f{s.textFont, s.textPt, s.textColour, std::max(s.textStyle, 0)};
  if (!AskFont(this, f)) return;
  s.textFont = f.name;
  s.textPt = f.size;
  s.textColour = f.colour;
  s.textStyle = f.style;
  ShowSettings();
  RedrawChart();
}

void TPTabs::PnColFntClick() {
  const int32_t c = SelectedColumn();
  if (c == 0) return;
  TableColumnStyle &cs = Table.columns[static_cast<size_t>(c)];
  const TableSettingsRec &s = TableSettings;
  AskedFont f;
  // A column without its own font starts from the table's. A stored size is rounded to whole
  // points for the dialog, so 9.5 is offered as 10.
  if (cs.fontName.empty()) f = {s.textFont, s.textPt, s.textColour, std::max(s.textStyle, 0)};
  else f = {cs.fontName, static_cast<int32_t>(std::lround(cs.fontSize)), cs.colour, std::max(cs.fontStyle, 0)};
  if (!AskFont(this, f)) return;
  // From here on the column has its own font, even if the person accepted the proposal unchanged,
  // and no longer shows as "(Standardfont)".
  cs.fontName = f.name;
  cs.fontSize = f.size;
  cs.colour = f.colour;
  cs.fontStyle = f.style;
  ShowColumnFont(c);
  RedrawChart();
}

// Draws into a fresh page and hands it to the paint box only at the end, so after an error, or
// when nothing was drawn, the former page and its label stay on show.
int32_t TPTabs::DrawTablePage(int32_t pageNo, bool print) {
  auto page = std::make_shared<vxgdi::Page>();
  TablePageInfo info;
  Table.paintWidth = PaintBox1->width();
  Table.paintHeight = PaintBox1->height();
  const int32_t r = Table.DrawTablePage(SourceFileName, *page, pageNo, false, print, info);
  if (r != 0) return r;
  // Both flags are looked at after the drawing, since it is the drawing that can change the paper
  // and the settings.
  if (Table.formatChanged) CheckPaperFormat();
  if (Table.paramsChanged) ChartParamsToControls();
  if (!info.drawn) return 0;
  SetText(PgLabel, Table.PageLabel());
  PgLabel->adjustSize();
  // Waits until the drawing has succeeded, because the list is built from the columns Table holds
  // then.
  FillColumnList();
  PaintBox1->SetPage(page);
  PaintBox1->repaint();
  return 0;
}

int32_t TPTabs::DrawChart(int mode) {
  const int32_t pageNo = pageToDraw_;
  // The wish for a page holds for one drawing only. After Page Down has set it to 4, page 4 is
  // drawn, and a later Show starts at page 1 again.
  pageToDraw_ = 1;
  if (mode == 0) return DrawTablePage(pageNo);
  // The picture is saved from the paint box, so a page has to be put there before
  // SavePaintBoxImage can write it.
  auto showImage = [this](const vxgdi::Page &p, const std::string &name) {
    PaintBox1->SetPage(std::make_shared<vxgdi::Page>(p));
    return SavePaintBoxImage(PaintBox1, name, 0, 0);
  };
  auto shown = [this](const vxgdi::Page &) {
    SetText(PgLabel, Table.PageLabel());
    PgLabel->adjustSize();
  };
  const int32_t r = Table.WriteAll(SourceFileName, ChartFiles.targetFile, showImage, shown);
  // The first page shown again as on the screen; not after a failure, as the reading's "#"
  // lines empty the error stack that is still to be shown.
  return r != 0 ? r : DrawTablePage(1);
}

// The whole table is drawn for printing before the printer gets anything, so an error on page 3 of
// 5 means that no page is printed.
int32_t TPTabs::PrintTablePages(QPrinter &printer) {
  std::vector<std::shared_ptr<const vxgdi::Page>> pages;
  for (int32_t i = 1; i <= Table.pageCount; ++i) {
    auto page = std::make_shared<vxgdi::Page>();
    TablePageInfo info;
    if (int32_t r = Table.DrawTablePage(SourceFileName, *page, i, false, true, info)) return r;
    pages.push_back(std::move(page));
  }
  // The print job is named after the target file without folder and extension: /data/tab.wmf gives
  // tab.
  const std::string title = FileNamePart(NameWithoutExt(ChartFiles.targetFile));
  if (int32_t r = PrintPages(printer, pages, title)) return PushErr(r, 0, title);
  return 0;
}

void TPTabs::BtPrintClick() {
  // Ctrl+P comes here without passing the print button, so the state of the write button decides
  // whether output is possible.
  if (!Button2->isEnabled() || SourceFileName.empty()) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!AskPrinter(this, printer, Table.pageCount)) return;
  PrintTablePages(printer);
  ShowErrors();
}

bool TPTabs::FormKey(QKeyEvent *e) {
  // Other modifier bits are masked out, so an arrow key on the numeric keypad, which Qt marks with
  // its own modifier, still counts as a plain key.
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::NoModifier) {
    int32_t step = 0;
    switch (e->key()) {
      case Qt::Key_PageUp: case Qt::Key_Left: case Qt::Key_Up: step = -1; break;
      case Qt::Key_PageDown: case Qt::Key_Right: case Qt::Key_Down: step = 1; break;
      default: return TChartWindowBase::FormKey(e);
    }
    const int32_t p = Table.pageShown + step;
    // On the first page, Page Up gives 0 and nothing is drawn, yet the key still counts as used.
    if (p >= 1 && p <= Table.pageCount && Button1->isEnabled()) {
      // Set before the click, because DrawChart reads it during that call.
      pageToDraw_ = p;
      Button1Click();
    }
    return true;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_P) {
    BtPrintClick();
    return true;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_W) {
    if (Button2->isEnabled()) Button2Click();
    return true;
  }
  if (mods == Qt::AltModifier && e->key() == Qt::Key_X) {
    Close();
    return true;
  }
  // The base class sees only keys without a modifier; other combinations are reported as not used.
  return false;
}

namespace {

// Kind 31: the dispatcher reads the configuration named in the run and hands over the
// source through the run's file names.
class TableFormWindow : public ChartFormWindow {
 public:
  explicit TableFormWindow(TPTabs *form) : ChartFormWindow(form), tabs_(form) {}
  bool ReadCFGFile(std::string &cfgName) override {
    const bool ok = ChartFormWindow::ReadCFGFile(cfgName);
    // Kept only after a successful read: the window writes this file at close, and one that could
    // not be read must not be overwritten.
    if (ok && tabs_) tabs_->CfgFileName = cfgName;
    return ok;
  }
  void SetOpenedByDispatcher(bool on) override {
    if (!tabs_) return;
    tabs_->OpenedByDispatcher = on;
    // The source has to be in place before ParamsToControls fills the file edits and labels.
    tabs_->SourceFileName = ChartFiles.sourceFile;
    tabs_->ParamsToControls();
  }

 private:
  QPointer<TPTabs> tabs_;
};

ChartWindow *MakeTable(void *owner) {
  // owner must have been passed in as a QWidget pointer, as a cast from void does not adjust the
  // address. The dispatcher frees the returned window, which in turn frees the form.
  return new TableFormWindow(new TPTabs(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}

}  // namespace

// Registers only the function; a window is built when the dispatcher calls it.
void InstallTableWindow() { SetChartWindowFactory(cwPTabs, MakeTable); }
