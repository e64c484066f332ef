/*
 * Shows a vector drawing one page at a time and writes or prints its pages. DrawChart reads the
 * source when nothing is loaded or reload_ is set, writes in mode 1, then draws the current page
 * and its log. The page keys and check boxes change the shared state and redraw; reloading goes
 * through Button1Click. Pictures are taken from the paint box, while page files and prints come
 * from Drawing itself. Drawing.currentPage serves both display and printing, so printing puts it
 * back.
 */
#include "charts/win/PVec2.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "charts/HGrafikLib1.h"
#include "charts/win/ChartFormatDialogs.h"
#include "charts/win/HGrafikWin.h"
#include "support/HSmes3.h"
#include "platform/qt/VxPrinter.h"
#include "support/hserr2.h"
#include <QPrinter>
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSstr1.h"

TVec::TVec(QWidget *owner, bool vendrixPlugin)
    : TChartWindowBase(owner, "TVec", VectorParams(), vendrixPlugin), vendrixPlugin_(vendrixPlugin) {
  // After a failed setup the controls below stay null.
  if (SetupFailed) return;
  setMinimumSize(800, 700);
  // setMinimumSize enlarges a smaller window at once, so the size is read after it.
  ChartWindowBounds.formWidth = width();
  ChartWindowBounds.formHeight = height();
  // Page and vector settings are global; both are reset so that an earlier window's values do not
  // carry over.
  ResetPageSettings();
  VectorSettings = {};
  Label2 = MakeLabel("Label2", 330, 12, "Vector (V.2)");
  // Narrowed to leave room for the Edit button at 380.
  esfile->resize(360, esfile->height());
  bsfile = MakeButton("bsfile", 380, 60, 68, "Edit");
  int y = kPanelTop;
  Label6 = MakeLabel("Label6", 12, y, MsgText(2115));
  y += kRow;
  cb1 = MakeControl<QCheckBox>(this, "cb1");
  cb2 = MakeControl<QCheckBox>(this, "cb2");
  SetTag(cb1, 1);
  SetTag(cb2, 2);
  for (QCheckBox *c : {cb1, cb2}) {
    SetText(c, MsgText(c == cb1 ? 2315 : 2316));
    c->move(12, y);
    c->adjustSize();
    y += kRow;
    connect(c, &QCheckBox::clicked, this, [this, c] { cb1Exit(c); });
  }
  Memo1 = MakeControl<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setGeometry(12, y, 436, 200);
  y += 210;
  PlaceButtons(y);
  Button5->hide();  // a drawing has no axes
  BtReload = MakeButton("BtReload", 160, y, 140, MsgText(2322));
  BtPrint = MakeButton("BtPrint", 308, y, 140, MsgText(2324));
  SetText(Button1, MsgText(2321));
  SetText(Button2, MsgText(2323));
  SetText(Button3, MsgText(2320));
  // Comes after BtReload and BtPrint are made, so that they are disabled too.
  EnableOutput(false);
  connect(bsfile, &QPushButton::clicked, this, [this] { bsfileClick(); });
  connect(BtReload, &QPushButton::clicked, this, [this] { BtReloadClick(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { BtPrintClick(); });
}

// Both buttons are tested because they are null until the constructor has made them.
void TVec::EnableOutput(bool on) {
  TChartWindowBase::EnableOutput(on);
  if (BtPrint) BtPrint->setEnabled(on);
  if (BtReload) BtReload->setEnabled(on);
}

bool TVec::PageDialog() {
  PageDialogOptions o;  // no HTML page: a drawing has no table
  o.vendrixPlugin = vendrixPlugin_;
  const bool changed = ShowPageSettingsDialog(this, o);
  // The dialog may have changed the kind of file, so the target name and the write button's
  // caption follow it.
  TargetToFileFormat();
  SetWriteCaption(Button2);
  return changed;
}

void TVec::CheckPaperFormat() { FitPaintBoxToPaper(this, Bevel1, Bevel2, PaintBox1); }

void TVec::TakeTargetName() {
  TakeOutputName();
  SetWriteCaption(Button2);  // the typed kind may be another
}

void TVec::bsfileClick() {
  if (!OpenFileOfEdit(esfile, kVectorOpenPassedOn)) ShowErrors();
}

void TVec::cb1Exit(QCheckBox *box) {
  if (filling_) return;
  if (Tag(box) == 1) VectorSettings.outerLimits = box->isChecked();
  else PageSettings.spaceBox = VectorSettings.spaceBox = box->isChecked();
  RedrawChart();
}

void TVec::ChartParamsToControls() {
  SetOutputExtension(etfile);
  SetWriteCaption(Button2);
  cb1->setChecked(VectorSettings.outerLimits);
  cb2->setChecked(VectorSettings.spaceBox);
  PageSettings.spaceBox = VectorSettings.spaceBox;
}

void TVec::ShowMemo() {
  std::string all;
  for (const std::string &l : Drawing.memo) all += l + "\n";
  Memo1->setPlainText(FromWin1252(all));
  // A single page has a fixed caption. Page 2 of 5 gives text 2109, 2, text 2116, 5 and text 2117.
  SetText(Label6, Drawing.pageCount == 1 ? MsgText(2115)
                                         : MsgText(2109) + IntStr(Drawing.currentPage) + MsgText(2116) +
                                               IntStr(Drawing.pageCount) + MsgText(2117));
  Label6->adjustSize();
}

int32_t TVec::DrawChart(int mode) {
  // Reading may change the paper format. The old one is kept for comparison, so the paint box is
  // refitted before the page is drawn.
  const int32_t format = PageSettings.format;
  if (!Drawing.loaded || reload_) {
    // Cleared before reading, so one request causes one attempt even when it fails.
    reload_ = false;
    const int32_t r = Drawing.Read(SourceFileName);
    if (r != 0) return r;
    if (PageSettings.format != format) CheckPaperFormat();
    if (Drawing.settingsInFile) ParamsToControls();
  }
  int32_t r = 0;
  // Kinds from 2 up go to WriteImages, lower ones are page files. An error is kept in r and
  // returned after the page has been shown.
  if (mode == 1) r = PageSettings.fileFormat >= 2 ? WriteImages() : Drawing.WritePages(ChartFiles.targetFile, static_cast<QWidget *>(this));
  // Drawn again after writing too, since WriteImages leaves its last picture's page in the paint
  // box.
  auto page = std::make_shared<vxgdi::Page>();
  Drawing.DrawPage(*page, false, false, "");
  PaintBox1->SetPage(page);
  PaintBox1->repaint();
  ShowMemo();
  return r;
}

// JPG and BMP are pictures of the shown page: each page is shown, then saved.
int32_t TVec::WriteImages() {
  if (PageSettings.fileFormat > 3) return 0;  // HTML writes nothing
  const std::string target = NameOfKind(ChartFiles.targetFile, PageSettings.fileFormat);
  return Drawing.EachPage(static_cast<QWidget *>(this), [&](int32_t i) {
    auto page = std::make_shared<vxgdi::Page>();
    Drawing.DrawPage(*page, false, false, "");
    PaintBox1->SetPage(page);
    // A single page keeps the target name; several get their page number in it.
    return SavePaintBoxImage(PaintBox1, Drawing.pageCount == 1 ? target : NumberedName(target, i), 0, 0);
  });
}

int32_t TVec::PrintVectorPages(QPrinter &printer) {
  std::vector<std::shared_ptr<const vxgdi::Page>> pages;
  // DrawPage draws the current page, so the loop moves currentPage and the shown page is restored
  // afterwards.
  const int32_t shown = Drawing.currentPage;
  for (int32_t i = 1; i <= Drawing.pageCount; ++i) {
    Drawing.currentPage = i;
    auto page = std::make_shared<vxgdi::Page>();
    Drawing.DrawPage(*page, false, true, "");
    pages.push_back(std::move(page));
  }
  Drawing.currentPage = shown;
  // The job is named after the target without folder and extension: plan.pdf prints as plan.
  const std::string title = FileNamePart(NameWithoutExt(ChartFiles.targetFile));
  if (int32_t r = PrintPages(printer, pages, title)) return PushErr(r, 0, title);
  return 0;
}

void TVec::BtPrintClick() {
  // Ctrl+P arrives here even when the button is disabled, so its state is tested again.
  if (!Button2->isEnabled() || SourceFileName.empty()) return;
  // The print dialog needs the page count, which is known only after reading.
  if (!Drawing.loaded) Button1Click();
  QPrinter printer(QPrinter::HighResolution);
  if (!AskPrinter(this, printer, Drawing.pageCount)) return;
  PrintVectorPages(printer);
  ShowErrors();
}

void TVec::BtReloadClick() {
  if (SourceFileName.empty()) return;
  // Makes DrawChart read the file again although a drawing is loaded.
  reload_ = true;
  Button1Click();
}

bool TVec::FormKey(QKeyEvent *e) {
  // Other modifiers are masked out, so the page keys of the numeric keypad work too.
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::NoModifier && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
    if (Drawing.pageCount > 1) {
      const int32_t p = Drawing.currentPage + (e->key() == Qt::Key_PageDown ? 1 : -1);
      // Page Down on page 5 of 5 gives 6 and is held at 5. With one page the keys are taken but do
      // nothing.
      Drawing.currentPage = std::clamp(p, 1, Drawing.pageCount);
      RedrawChart();
    }
    return true;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_R) {
    // Acts as the reload button, whatever the last drawing left.
    BtReloadClick();
    return true;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_P) {
    BtPrintClick();
    return true;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_W) {
    // The key obeys the write button's state.
    if (Button2->isEnabled()) Button2Click();
    return true;
  }
  return TChartWindowBase::FormKey(e);
}

namespace {
ChartWindow *MakeVector(void *owner) {
  return new ChartFormWindow(new TVec(static_cast<QWidget *>(owner), !ChartRunInMGraph2));
}
}  // namespace

// Only registers the maker; a window is built when the factory is called.
void InstallVectorWindow() { SetChartWindowFactory(cwVec, MakeVector); }
