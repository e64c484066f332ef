#include "chartapp/win/PSvg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "chartapp/ChartRun.h"
#include "chartapp/SvgConvert.h"
#include "charts/HGrafikLib1.h"
#include "charts/win/HGrafikWin.h"
#include "platform/os/osend.h"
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
constexpr int kRow = 28;
constexpr int kPanelWidth = 470;

// An integer from lo to hi, else false.
bool IntIn(const std::string &text, int32_t lo, int32_t hi, int32_t &out) {
  std::string t = text;
  TrimStr(t);
  if (t.empty() || t == "-") return false;
  const size_t digits = t.find_first_not_of("0123456789", t[0] == '-' ? 1 : 0);
  int32_t v = 0;
  if (digits != std::string::npos || ParseInt(t, v) != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

int32_t *MarginOf(int tag) {
  ChartPageSettings &p = PageSettings;
  switch (tag) {
    case 1: return &p.topMargin;
    case 2: return &p.bottomMargin;
    case 3: return &p.leftMargin;
    default: return &p.rightMargin;
  }
}
}  // namespace

TSvg::TSvg(QWidget *owner) : TForm(owner, "TSvg") {
  SetKeyPreview(true);
  Build();
  SetupFailed = !SetupChartWindow(this, Label1, false);
  if (SetupFailed) return;
  // The captions take the chart font's size.
  for (QLabel *l : findChildren<QLabel *>())
    if (l != lwerte && l != plcol) l->adjustSize();
  for (QCheckBox *c : findChildren<QCheckBox *>()) c->adjustSize();
  setMinimumSize(1000, 900);
  SourceFile.clear();
  ChartFiles.targetFile.clear();
  for (const PaperFormat &p : PaperFormats) cbpaper->addItem(QString::fromLatin1(p.name));
  ResetSvgSettings();
  CfgFileName = "PSVG.CFG";
  ReadCFGFile(CfgFileName);
  ParamsToControls();
}

TSvg::~TSvg() {
  for (QObject *c : findChildren<QObject *>()) c->disconnect(this);
}

void TSvg::Build() {
  auto label = [this](const char *name, int x, int y, const std::string &text) {
    auto *l = MakeControl<QLabel>(this, name);
    SetText(l, text);
    l->move(x, y + 4);
    l->adjustSize();
    return l;
  };
  auto button = [this](const char *name, int x, int y, int w, const std::string &text) {
    auto *b = MakeControl<QPushButton>(this, name);
    b->setAutoDefault(false);
    SetText(b, text);
    b->setGeometry(x, y, w, 26);
    return b;
  };
  auto edit = [this](const char *name, int x, int y, int w) {
    auto *e = MakeControl<QLineEdit>(this, name);
    e->setGeometry(x, y, w, 24);
    return e;
  };
  auto onExit = [this](QLineEdit *e, auto fn) {
    connect(e, &QLineEdit::editingFinished, this, [this, fn] {
      if (!filling_) fn();
    });
  };
  Label1 = label("Label1", 12, 4, "Morvanta/Graph");
  Label2 = label("Label2", 12, 28, "SVG Converter");
  int y = 64;
  label("Label3", 12, y, MsgText(2065));
  esfile = edit("esfile", 180, y, 210);
  bsfile = button("bsfile", 396, y, 60, "...");
  y += kRow;
  label("Label4", 12, y, MsgText(2066));
  ezfile = edit("ezfile", 180, y, 210);
  y += kRow;
  label("Label5", 12, y, "CFG:");
  ecfile = edit("ecfile", 180, y, 210);
  bcfile = button("bcfile", 396, y, 60, "...");
  y += kRow + 10;
  label("Label6", 12, y, MsgText(2084));
  cbpaper = MakeControl<QComboBox>(this, "cbpaper");
  cbpaper->setGeometry(260, y, 130, 24);
  y += kRow;
  const std::pair<QLineEdit **, const char *> margins[] = {{&ero, "ero"}, {&eru, "eru"}, {&erl, "erl"}, {&err, "err"}};
  const char *labels[] = {"Label7", "Label8", "Label9", "Label10"};
  for (int i = 0; i < 4; ++i) {
    label(labels[i], 12, y, MsgText(2086 + i));
    QLineEdit *e = *margins[i].first = edit(margins[i].second, 260, y, 60);
    SetTag(e, i + 1);
    onExit(e, [this, e] { eroExit(e); });
    y += kRow;
  }
  xframe = MakeControl<QCheckBox>(this, "xframe");
  SetText(xframe, MsgText(2090));
  xframe->move(12, y);
  xframe->adjustSize();
  SetTag(xframe, 1);
  y += kRow;
  label("Label15", 12, y, MsgText(2097));
  eld = edit("eld", 260, y, 60);
  onExit(eld, [this] { eldExit(); });
  plcol = MakeControl<TClickLabel>(this, "plcol");
  plcol->setGeometry(330, y, 120, 24);
  plcol->setAlignment(Qt::AlignCenter);
  plcol->setAutoFillBackground(true);
  SetText(plcol, MsgText(2100));
  y += kRow;
  xForCorel = MakeControl<QCheckBox>(this, "xForCorel");
  SetText(xForCorel, MsgText(2093));
  xForCorel->move(12, y);
  xForCorel->adjustSize();
  SetTag(xForCorel, 2);
  Label11 = label("Label11", 360, y, "CorelDraw");
  y += kRow + 10;
  Button1 = button("Button1", 12, y, 140, MsgText(2107));
  Button2 = button("Button2", 160, y, 140, MsgText(2108));
  Button3 = button("Button3", 308, y, 140, MsgText(452));
  y += kRow + 10;
  lwerte = label("lwerte", 12, y, "");
  lwerte->setGeometry(12, y, kPanelWidth - 24, 24);
  Bevel1 = MakeControl<QFrame>(this, "Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  PaintBox1 = MakeControl<VxPageBox>(this, "PaintBox1");

  onExit(esfile, [this] { esfileExit(); });
  onExit(ezfile, [this] { ezfileExit(); });
  onExit(ecfile, [this] { ecfileExit(); });
  connect(bsfile, &QPushButton::clicked, this, [this] { bsfileClick(); });
  connect(bcfile, &QPushButton::clicked, this, [this] { bcfileClick(); });
  connect(cbpaper, &QComboBox::activated, this, [this] {
    if (!filling_) cbpaperChange();
  });
  for (QCheckBox *b : {xframe, xForCorel})
    connect(b, &QCheckBox::clicked, this, [this, b] {
      if (!filling_) xframeExit(b);
    });
  connect(plcol, &TClickLabel::clicked, this, [this] { llcolClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TSvg::ShowColour() {
  const vxgdi::Colour c = PageSettings.frameColour;
  QPalette p = plcol->palette();
  p.setColor(QPalette::Window, QColor(vxgdi::RedOf(c), vxgdi::GreenOf(c), vxgdi::BlueOf(c)));
  plcol->setPalette(p);
  const vxgdi::Colour inv = c ^ 0xFFFFFF;
  plcol->SetTextColour(QColor(vxgdi::RedOf(inv), vxgdi::GreenOf(inv), vxgdi::BlueOf(inv)));
}

void TSvg::ParamsToControls() {
  const QSize screen = ChartScreenSizeHook();
  ChartWindowBoundsRec &b = ChartWindowBounds;
  if (b.formWidth > 0 && b.formHeight > 0) {
    KeepOnScreen(b.formWidth, b.formHeight, b.formX, b.formY, screen.width(), screen.height());
    setGeometry(b.formX, b.formY, b.formWidth, b.formHeight);  // the minimum size applies
  }
  // The preview fills the room beside the panel.
  Bevel1->setGeometry(kPanelWidth, 8, std::max(100, width() - kPanelWidth - 12), std::max(100, height() - 16));
  PaintBox1->setGeometry(Bevel1->x() + 8, Bevel1->y() + 8, Bevel1->width() - 16, Bevel1->height() - 16);
  previewW0_ = PaintBox1->width();
  previewH0_ = PaintBox1->height();
  filling_ = true;
  SetText(esfile, SourceFile);
  SetText(ezfile, ChartFiles.targetFile);
  SetText(ecfile, CfgFileName);
  Button1->setEnabled(!SourceFile.empty());
  Button2->setEnabled(!SourceFile.empty());
  const ChartPageSettings &p = PageSettings;
  cbpaper->setCurrentIndex(p.format >= 0 && p.format < kPaperFormatCount ? p.format : 0);
  SetText(ero, IntStr(p.topMargin));
  SetText(eru, IntStr(p.bottomMargin));
  SetText(erl, IntStr(p.leftMargin));
  SetText(err, IntStr(p.rightMargin));
  xframe->setChecked(SvgSettings.frameOn);
  SetText(eld, IntStr(p.frameThickness));
  xForCorel->setChecked(p.noFillRect);
  ShowColour();
  filling_ = false;
  cbpaperChange();  // the preview takes the paper's aspect (and draws)
}

bool TSvg::ReadCFGFile(const std::string &name) {
  const bool ok = ReadSvgCfg(name, this);
  if (std::string found = ChartParams::CfgPath(name); FileFound(found, true, true)) ParamsToControls();
  return ok;
}

bool TSvg::Convert(bool write) {
  auto page = std::make_shared<vxgdi::Page>();
  const int32_t r = ::ConvertSvg(SourceFile, write, *page);
  // The program ends: the part read is not shown (painting a large one took seconds).
  if (ProgramEndRequested()) return false;
  PaintBox1->SetPage(r == 0 ? std::shared_ptr<const vxgdi::Page>(page) : nullptr);
  PaintBox1->repaint();
  return r == 0;
}

void TSvg::ConvertSvg(bool write) {
  convertedOnce_ = true;
  lastFailed_ = !Convert(write);
  errorBoxes_.Show(this);
}

void TSvg::QueueRepeat() {
  Soon(1, [this] {
    if (!isVisible() || !convertedOnce_ || errorBoxes_.Up() || lastFailed_ || SourceFile.empty()) return;
    lastFailed_ = !Convert(false);
    errorBoxes_.ShowIfNew(this);
  });
}

bool TSvg::TakeTypedSource() {
  TakePendingEdit(esfile, [this] { esfileExit(); });
  if (refusedSource_.empty()) return true;
  // The drawing shown before is neither shown nor written as the one typed: the converter
  // says the typed name opens no file. (A click on the button took the name already, as the
  // focus left the edit.)
  const std::string refused = std::move(refusedSource_);
  refusedSource_.clear();
  vxgdi::Page none;
  ::ConvertSvg(refused, false, none);
  errorBoxes_.Show(this);
  return false;
}

void TSvg::Button1Click() {
  // Alt+S leaves the focus in a file name just typed: the drawing shown is the one typed.
  if (!TakeTypedSource()) return;
  if (!SourceFile.empty()) ConvertSvg(false);
}

void TSvg::Button2Click() {
  if (!TakeTypedSource() || SourceFile.empty()) return;
  TakePendingEdit(ezfile, [this] { ezfileExit(); });
  OutputKindScope kind(ChartFiles.targetFile, kWritesMetafiles);
  if (kind.error == 0) ConvertSvg(true);
  else errorBoxes_.Show(this);
}

// Before its first show the window draws nothing: the show draws once, after the event.
void TSvg::AnyExit() {
  if (shownOnce_) Button1Click();
}

void TSvg::esfileExit() {
  esfile->setModified(false);  // taken: a later Show leaves the output name typed since
  std::string name = GetText(esfile);
  TrimStr(name);
  refusedSource_ = name;
  if (!name.empty() && FileFound(name, true, true)) {
    refusedSource_.clear();
    SourceFile = name;
    filling_ = true;
    SetText(ezfile, NameWithoutExt(name));
    filling_ = false;
    ezfileExit();
    Button1->setEnabled(true);
    Button2->setEnabled(true);
  } else {
    filling_ = true;
    SetText(esfile, SourceFile);
    filling_ = false;
  }
}

void TSvg::ezfileExit() {
  const std::string name = TypedTargetName(GetText(ezfile), MetafileExtension());
  if (!name.empty()) ChartFiles.targetFile = name;  // a blank field shows the name in force again
  filling_ = true;
  SetText(ezfile, ChartFiles.targetFile);
  filling_ = false;
}

void TSvg::ecfileExit() {
  const std::string name = GetText(ecfile);
  if (!name.empty() && ReadCFGFile(name)) {
    CfgFileName = name;
  } else {
    filling_ = true;
    SetText(ecfile, CfgFileName);
    filling_ = false;
  }
}

void TSvg::bsfileClick() {
  const QString f = ModalOpenFileName(this, QString(), QStringLiteral("Morvachart SVG (*.SVG)"),
                                      QFileDialog::DontUseNativeDialog);
  if (f.isEmpty()) return;
  SetText(esfile, ToWin1252(f));
  esfileExit();
  SetText(lwerte, MsgText(2063));
}

void TSvg::bcfileClick() {
  const QString f = ModalOpenFileName(this, FromWin1252(UserDataDir),
                                      QStringLiteral("Morvachart Konfigurationsdatei (*.CFG)"),
                                      QFileDialog::DontUseNativeDialog);
  if (f.isEmpty()) return;
  SetText(ecfile, ToWin1252(f));
  ecfileExit();
}

void TSvg::cbpaperChange() {
  PageSettings.format = std::max(0, cbpaper->currentIndex());
  const PaperFormat &paper = CurrentPaper();
  const int w0 = previewW0_, h0 = previewH0_;
  if (w0 > 0 && h0 > 0) {
    if (paper.height / h0 >= paper.width / w0)
      PaintBox1->resize(static_cast<int>(h0 * paper.width / paper.height), h0);
    else
      PaintBox1->resize(w0, static_cast<int>(w0 * paper.height / paper.width));
  }
  AnyExit();
}

void TSvg::eroExit(QLineEdit *edit) {
  int32_t *margin = MarginOf(Tag(edit));
  if (IntIn(GetText(edit), 0, 100, *margin)) {
    AnyExit();
    return;
  }
  filling_ = true;
  SetText(edit, IntStr(*margin));
  filling_ = false;
}

void TSvg::xframeExit(QCheckBox *box) {
  if (Tag(box) == 1) SvgSettings.frameOn = box->isChecked();
  else PageSettings.noFillRect = box->isChecked();
  AnyExit();
}

void TSvg::eldExit() {
  if (!IntIn(GetText(eld), 0, 50, PageSettings.frameThickness)) {
    filling_ = true;
    SetText(eld, IntStr(PageSettings.frameThickness));
    filling_ = false;
  }
  AnyExit();
}

void TSvg::llcolClick() {
  int32_t c = PageSettings.frameColour;
  if (AskColour(this, c)) PageSettings.frameColour = c;  // Cancel keeps the colour
  ShowColour();
  AnyExit();
}

void TSvg::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  if (e->spontaneous() || shownOnce_) return;
  ecfileExit();
  shownOnce_ = true;
  Soon(0, [this] { Button1Click(); });  // its error box comes once the window is on the screen
}

bool TSvg::FormKey(QKeyEvent *e) {
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::NoModifier) return false;
  switch (e->key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_Space:
      // A blank typed into a file name stays there.
      if (qobject_cast<QLineEdit *>(KeyTarget())) return false;
      if (Button1->isEnabled()) Button1Click();
      return true;
    default:
      return false;
  }
}

void TSvg::FormClose(CloseAction &action) {
  if (!CfgFileName.empty()) {
    ChartWindowBounds = {width(), height(), x(), y()};
    WriteSvgCfg(CfgFileName);
  }
  if (OwnerWindow) {
    OwnerWindow->setEnabled(true);
    OwnerWindow->show();
  }
  action = CloseAction::Hide;  // the dispatcher frees the window
}

// ---------------------------------------------------------------------------------------------
namespace {

class SvgChartWindow : public ChartWindow {
 public:
  explicit SvgChartWindow(QWidget *owner) : form_(new TSvg(owner)) {}
  ~SvgChartWindow() override { delete form_.data(); }
  void SetOwnerRef(void *caller) override { form_->OwnerWindow = static_cast<QWidget *>(caller); }
  void SetSourceFile(const std::string &name) override { form_->SourceFile = name; }
  void StartStep() override {
    if (form_->SetupFailed) return;
    // The target follows the source at once, so that the write button writes beside it.
    if (!form_->SourceFile.empty() && ChartFiles.targetFile.empty())
      ChartFiles.targetFile = NameWithoutExt(form_->SourceFile) + ".WMF";
    form_->ParamsToControls();
  }
  void ShowModal() override {
    if (form_->SetupFailed) return;
    form_->ShowModal();
  }
  void Redraw() override {
    if (form_) form_->QueueRepeat();
  }
  TSvg *Form() const { return form_; }

 private:
  QPointer<TSvg> form_;
};

}  // namespace

void InstallSvgWindow() {
  SetChartWindowFactory(cwSvg, [](void *owner) -> ChartWindow * {
    return new SvgChartWindow(static_cast<QWidget *>(owner));
  });
}
