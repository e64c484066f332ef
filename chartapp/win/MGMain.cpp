#include "chartapp/win/MGMain.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "chartapp/ChartRun.h"
#include "charts/HGrafikLib1.h"
#include "commands/HDSettings.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSFileList.h"
#include "support/HSReg1.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/HWpos.h"
#include "support/hserr2.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWListPicks.h"
#include "platform/os/osfile.h"
#include "platform/qt/VxFonts.h"

namespace {
bool SelectChartFile(QWidget *owner, std::string &folder, std::string &file, std::string &shown) {
  file = "*.MVQ";
  folder = SourcePath;
  return ShowFileSelect(file, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoCaptions, owner,
                        kMGraphFolderPicks, false, false, nullptr);
}

void AskFont(QWidget *owner, QFont &font) {
  bool ok = false;
  const QFont chosen = ModalFont(ok, font, owner);
  if (ok) font = chosen;
}

// The program's picture: a small bar chart.
QPixmap ProgramPicture() {
  QPixmap pm(102, 99);
  pm.fill(QColor(0, 96, 0));
  QPainter p(&pm);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(10, 88, 94, 88);
  p.drawLine(10, 88, 10, 8);
  const int heights[] = {30, 55, 42, 70};
  const QColor colours[] = {QColor(255, 220, 0), QColor(255, 120, 0), QColor(0, 200, 255), QColor(240, 240, 240)};
  for (int i = 0; i < 4; ++i) p.fillRect(18 + i * 19, 88 - heights[i], 14, heights[i], colours[i]);
  return pm;
}

// Chart windows whose show button redraws them when the application comes back, in order.
constexpr ChartWindowClass kRedrawOrder[] = {cwChBar, cwPpolygon, cwPcurv, cwPdiagr2,
                                             cwDendrogramm, cwVec, cwChart3b, cwPTabs};
}  // namespace

MGraphFileSelectFn MGraphFileSelectHook = SelectChartFile;
void (*MGraphFontDialogHook)(QWidget *owner, QFont &font) = AskFont;

Tpmainmenu::Tpmainmenu(QWidget *owner, const std::vector<std::string> &args, const MGraphStartEnv *env)
    : TForm(owner, "Tpmainmenu") {
  setWindowFlag(Qt::FramelessWindowHint, true);
  resize(892, 619);
  setFixedSize(892, 619);
  SetCaption("Morvachart 2.0");
  SetKeyPreview(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  setPalette(pal);

  Bevel2 = MakeControl<QFrame>(this, "Bevel2");
  Bevel2->setGeometry(0, 0, 891, 618);
  Bevel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Bevel2->setLineWidth(2);

  Image1 = MakeControl<QLabel>(this, "Image1");
  Image1->setGeometry(16, 12, 102, 99);
  Image1->setScaledContents(true);
  Image1->setPixmap(ProgramPicture());

  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(132, 12, 275, 46);
  QFont title(QStringLiteral("Times New Roman"));
  title.setPixelSize(40);
  title.setBold(true);
  title.setItalic(true);
  Label1->setFont(title);
  SetText(Label1, "Morvanta/Graph");

  Label3 = MakeControl<QLabel>(this, "Label3");
  Label3->setGeometry(132, 63, 755, 53);
  QFont credits(QStringLiteral("Times New Roman"));
  credits.setPixelSize(22);
  Label3->setFont(credits);
  Label3->setWordWrap(true);
  SetText(Label3, "Morvachart ");
  for (QLabel *l : {Label1, Label3}) {
    QPalette lp = l->palette();
    SetEnabledTextColour(lp, QPalette::WindowText, Qt::black);
    l->setPalette(lp);
  }

  Lb1 = MakeControl<QListWidget>(this, "Lb1");
  Lb1->setGeometry(16, 120, 665, 324);
  Lb1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Lb1->setUniformItemSizes(true);
  Lb1->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
  picks_ = std::make_unique<ListWidgetPicks>(Lb1);

  Button3 = MakeControl<QPushButton>(this, "Button3");
  Button1 = MakeControl<QPushButton>(this, "Button1");
  Button4 = MakeControl<QPushButton>(this, "Button4");
  Button2 = MakeControl<QPushButton>(this, "Button2");
  Button3->setGeometry(696, 120, 180, 36);
  Button1->setGeometry(696, 162, 180, 36);
  Button4->setGeometry(696, 205, 180, 36);
  Button2->setGeometry(696, 248, 180, 36);
  SetText(Button3, "&Grafik anzeigen");
  SetText(Button1, "Andere &Datei laden");
  SetText(Button4, "&Options");
  SetText(Button2, "&Beenden");

  lbLang = MakeControl<QLabel>(this, "lbLang");
  lbLang->move(700, 384);
  SetText(lbLang, "lbLang");
  cbLang = MakeControl<QComboBox>(this, "cbLang");
  cbLang->setGeometry(696, 452, 180, cbLang->sizeHint().height());

  lwerte = MakeControl<QLabel>(this, "lwerte");
  lwerte->setGeometry(16, 500, 860, 110);
  lwerte->setWordWrap(true);
  lwerte->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lwerte->setAutoFillBackground(true);
  QPalette wp = lwerte->palette();
  wp.setColor(QPalette::Window, Qt::white);
  SetEnabledTextColour(wp, QPalette::WindowText, Qt::black);
  lwerte->setPalette(wp);
  SetText(lwerte, "[Keine Datei]");

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Lb1, &QListWidget::itemClicked, this, [this] { Lb1Click(); });
  connect(Lb1, &QListWidget::itemDoubleClicked, this, [this] { Lb1DblClick(); });
  Lb1->installEventFilter(this);

  const MGraphStartEnv defaults = DefaultMGraphStartEnv(ScreenWidth(), ScreenHeight());
  FormCreate(args, env ? *env : defaults);
}

Tpmainmenu::~Tpmainmenu() = default;

void Tpmainmenu::FormCreate(const std::vector<std::string> &args, const MGraphStartEnv &env) {
  MGraphStartValues();
  const std::string startFolder = OsCurrentFolder();
  startError_ = RunMGraphStart(env, picks_.get(), this);
  if (startError_ != 0) {
    noSave_ = true;
    ShowMsgBox("Warning", MGraphStartErrorText(startError_), kMbOk, 0);
    return;
  }
  QSignalBlocker block(cbLang);
  for (const char *lang : {"Deutsch", "English", "Espa\xF1ol"}) cbLang->addItem(FromWin1252(lang));
  cbLang->setCurrentIndex(Language <= 2 ? Language : -1);
  SetText(lbLang, MsgText(2044));
  connect(cbLang, &QComboBox::currentIndexChanged, this, [this](int i) { cbLangChange(i); });

  // A registry there that could not be read is told (and not written over at the end).
  if (CreateRegistry() && !LoadRegistry()) TellSaveError(this);
  move((ScreenWidth() - width()) / 2, (ScreenHeight() - height()) / 2);
  OpenChartWindows.fill(nullptr);
  ProgramName = ChartTitleText;
  ChartRunInMGraph2 = true;
  SetCaptions();

  Button3->setEnabled(false);
  if (Lb1->count() > 0) {
    Lb1->setCurrentRow(0);
    Lb1Click();
    Lb1->item(0)->setSelected(true);
  }
  PlaceLanguageBox();
  SystemFont = PageSettings.globalFontName;
  SystemFontSize = PageSettings.globalFontSize;

  // The file named on the command line runs once this window is on the screen, never from
  // inside its creation: the chart window and its boxes come up over a program that is there.
  if (args.size() > 1 && !args[1].empty()) startEntry_ = ArgumentFromStartFolder(args[1], startFolder);

  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) FormActivate();
  });
}

void Tpmainmenu::PlaceLanguageBox() {
  lwerte->move(lwerte->x(), BottomOf(Lb1) + 12);
  lwerte->resize(lwerte->width(), ClientHeight() - BottomOf(Lb1) - 24);
  cbLang->resize(cbLang->width(), cbLang->sizeHint().height());
  cbLang->move(cbLang->x(), BottomOf(Lb1) - cbLang->height());
  lbLang->adjustSize();
  lbLang->move(lbLang->x(), cbLang->y() - cbLang->height() - 2 * PageSettings.globalFontSize);
}

QFont Tpmainmenu::ChartFont() const {
  QFont f(FromWin1252(PageSettings.globalFontName));
  f.setPointSize(PageSettings.globalFontSize > 0 ? PageSettings.globalFontSize : 10);
  const int32_t style = PageSettings.globalFontStyle;
  f.setBold(style & 1);
  f.setItalic(style & 2);
  f.setUnderline(style & 4);
  f.setStrikeOut(style & 8);
  return f;
}

void Tpmainmenu::SetCaptions() {
  SetText(Label3, MGraphCreditsText());
  SetText(Label1, MGraphTitleText());
  // The title keeps its height and grows with its text.
  Label1->resize(std::max(275, Label1->sizeHint().width()), Label1->height());
  SetText(lwerte, MsgText(2050));
  SetText(Button1, MsgText(2053));
  SetText(Button3, MsgText(2054));
  SetText(Button2, MsgText(452));
  SetText(Button4, MsgText(2057));
  SetText(lbLang, MsgText(2044));
  setFont(ChartFont());
  QPalette pal = palette();
  const vxgdi::Colour c = PageSettings.globalFontColor;  // 0x00BBGGRR
  SetEnabledTextColour(pal, QPalette::WindowText, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  setPalette(pal);
}

void Tpmainmenu::Lb1Click() {
  QListWidgetItem *item = Lb1->currentItem();
  if (!item) return;
  SetText(lwerte, MGraphEntryText(ToWin1252(item->text()), true));
  Button3->setEnabled(true);
}

void Tpmainmenu::RunEntry(const std::string &entry) {
  StandAside();
  if (RunChartFile(this, entry, false) > 0) ShowError(this, false, false);
  ShowAgain();
}

void Tpmainmenu::Button3Click() {
  std::vector<std::string> chosen;
  for (int i = 0; i < Lb1->count(); ++i)
    if (Lb1->item(i)->isSelected()) chosen.push_back(ToWin1252(Lb1->item(i)->text()));
  for (const std::string &entry : chosen) {
    SourcePath = DirPart(entry);
    RunEntry(entry);
  }
}

void Tpmainmenu::Lb1DblClick() {
  QListWidgetItem *item = Lb1->currentItem();
  if (!item) return;
  const std::string entry = ToWin1252(item->text());
  SetText(lwerte, MGraphEntryText(entry, false));
  SourcePath = DirPart(entry);
  RunEntry(entry);
}

void Tpmainmenu::Lb1KeyPress(int key) {
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !Lb1->currentItem()) return;
  RunEntry(ToWin1252(Lb1->currentItem()->text()));
}

void Tpmainmenu::Button1Click() {
  std::string folder, file, shown;
  if (!MGraphFileSelectHook || !MGraphFileSelectHook(this, folder, file, shown) || file.empty()) return;
  if (folder.empty() || !IsDirSep(folder.back())) folder += '/';
  SourcePath = folder;
  SetText(lwerte, shown);
  const std::string full = folder + file;
  // The chosen file goes on top: the list is the most recent first.
  AddRecentEntry(picks_.get(), kMGraphListMax, full, false, true);
  RunEntry(full);
}

void Tpmainmenu::Button4Click() {
  QFont f = ChartFont();
  if (MGraphFontDialogHook) MGraphFontDialogHook(this, f);
  int32_t style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
  PageSettings.globalFontStyle = style;
  PageSettings.globalFontSize = f.pointSize() > 0 ? f.pointSize() : PageSettings.globalFontSize;
  PageSettings.globalFontName = ToWin1252(f.family());
  SystemFont = PageSettings.globalFontName;
  SystemFontSize = PageSettings.globalFontSize;
  setFont(ChartFont());
  PlaceLanguageBox();
}

void Tpmainmenu::cbLangChange(int index) {
  if (index < 0 || index == Language) return;
  Language = static_cast<uint8_t>(index);
  if (ReloadMGraphMessages(MGraphProgramFolder) != 0) {
    ShowMsgBox(MsgText(172), MsgText(450), kMbOk, 0);
    // Saving now would store a language whose messages cannot be loaded.
    noSave_ = true;
    Close();
    return;
  }
  SetCaptions();
  if (Lb1->count() > 0) {
    Lb1->setCurrentRow(0);
    Lb1Click();
  }
}

void Tpmainmenu::FormActivate() {
  if (redrawPending_ || redrawing_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    RedrawOpenCharts();
  });
}

void Tpmainmenu::RedrawOpenCharts() {
  redrawing_ = true;
  for (ChartWindowClass c : kRedrawOrder)
    if (ChartWindow *w = OpenChartWindows[static_cast<size_t>(c)]) w->Redraw();
  redrawing_ = false;
}

void Tpmainmenu::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  FormShow();
  if (startEntry_.empty()) return;
  Soon(0, [this, entry = std::move(startEntry_)] { RunEntry(entry); });
  startEntry_.clear();
}

void Tpmainmenu::FormShow() {
  if (Lb1->count() == 0) {
    Button1->setFocus();
  } else {
    Lb1->setCurrentRow(0);
    Lb1->setFocus();
  }
}

void Tpmainmenu::changeEvent(QEvent *e) {
  TForm::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

bool Tpmainmenu::eventFilter(QObject *obj, QEvent *ev) {
  if (obj == Lb1 && ev->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(ev)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Lb1KeyPress(key);
      return true;
    }
    // Moving through the list with the keys selects as a click does; a row set by the
    // program does not.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
        key == Qt::Key_Home || key == Qt::Key_End)
      QTimer::singleShot(0, this, [this] { Lb1Click(); });
  }
  // Enter on the language box confirms what the arrows chose: it presses none of the buttons
  // (the window's default one would open a file or the font dialog).
  if (obj == cbLang && ev->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(ev)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return TForm::eventFilter(obj, ev);
}

int Tpmainmenu::ReadIniFile(const std::string &name) { return ReadMGraphIni(name, this); }

bool Tpmainmenu::WriteIniFile(const std::string &name) { return WriteMGraphIni(name, this); }

void Tpmainmenu::SaveAll() {
  if (saved_ || noSave_) return;
  saved_ = true;
  if (SourcePath.empty()) SourcePath = CurrentFolderWithSep();
  WriteIniFile(kMGraphIniName);
  QWidget *owner = this;
  if (SaveRecentList(picks_.get(), kMGraphListName, false, kMGraphListLast) != 0) TellSaveError(owner);
  int32_t failure = 0;
  if (!SaveRegistry(false, &failure) && failure != 0) TellSaveError(owner);
}

void Tpmainmenu::Button2Click() {
  SaveAll();
  Close();
}

void Tpmainmenu::FormClose(CloseAction &action) {
  // Every way out saves, not only the exit button.
  SaveAll();
}
