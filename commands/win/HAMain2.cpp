/*
 * Builds the start screen, runs the start sequence while it is constructed, and opens three
 * further windows through hooks that other modules fill in. A failed start leaves the three window
 * buttons disabled, the flags hidden and an error text shown, so Quit is the one button left to
 * press. Each window button sets the current folder, creates its window, records the active shell
 * and passes the window to OpenChained. StopSystem is called on closing, on destruction and on
 * aboutToQuit, so the code relies on repeated calls doing no harm.
 */
#include "commands/win/HAMain2.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "commands/HAMain2.h"
#include "commands/HDSettings.h"
#include "forms/HDForm6.h"
#include "platform/os/osenv.h"
#include "platform/qt/VxScreen.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSstr1.h"
#include "support/win/HWpos.h"
#include "taxonomy/HAMorvanta4.h"
#include "textout/WDM20W2.h"
#include "platform/qt/VxFonts.h"

// The hooks stay null until a module installs its window. FormCreate reads the three window hooks
// once to enable the buttons, so they must be set before a TVX2Base is constructed.
ShellWindowFn CreateCommandWindowHook = nullptr;
ShellWindowFn CreateLauncherHook = nullptr;
IdeWindowFn CreateIdeWindowHook = nullptr;
void (*FirstStartFontDialogHook)(QWidget *owner) = nullptr;
void (*LauncherShownHook)(TForm *launcher) = nullptr;

namespace {

constexpr int kClientWidth = 812, kClientHeight = 600;
const QColor kScreenColour(0, 170, 0);

// These wrappers give the loaders one bool signature for the table of start checks. The first
// result is passed on as it is, while the other two loaders report success as 0.
bool ConverterCheck() { return LoadConverterErrorFile(); }
bool FormSymbolsCheck() { return DefineFormSymbols() == 0; }
bool LauncherCheck() { return LoadLauncherErrorFile() == 0; }

// Flags of the three languages, drawn rather than shipped as pictures.
QPixmap FlagPixmap(int tag, int w, int h) {
  QPixmap pm(w, h);
  QPainter p(&pm);
  switch (tag) {
    case 1:  // German
      p.fillRect(0, 0, w, h / 3, Qt::black);
      // The middle band takes what the division leaves over, so no gap stays open: for h = 28 the
      // bands are 9, 10 and 9 pixels high.
      p.fillRect(0, h / 3, w, h - 2 * (h / 3), QColor(221, 0, 0));
      p.fillRect(0, h - h / 3, w, h / 3, QColor(255, 206, 0));
      break;
    case 2: {  // English
      p.fillRect(0, 0, w, h, Qt::white);
      // One thickness serves both bars, and the lower limit of 2 keeps the cross visible on a very
      // small flag. For h = 28 it is 5.
      const int bar = std::max(2, h / 5);
      p.fillRect(0, (h - bar) / 2, w, bar, QColor(206, 17, 36));
      p.fillRect((w - bar) / 2, 0, bar, h, QColor(206, 17, 36));
      break;
    }
    default:  // Spanish
      p.fillRect(0, 0, w, h, QColor(198, 11, 30));
      p.fillRect(0, h / 4, w, h / 2, QColor(255, 196, 0));
      break;
  }
  p.setPen(QColor(40, 40, 40));
  // A one-pixel outline reaches one pixel beyond the given width and height, so without the - 1
  // its right and bottom edges would fall outside the pixmap.
  p.drawRect(0, 0, w - 1, h - 1);
  return pm;
}

QPixmap LogoPixmap(int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content. Clearing it first lets the screen colour show through at
  // the corners outside the circle.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 110, 0));
  p.setPen(QPen(QColor(230, 240, 230), 3));
  p.drawEllipse(4, 4, size - 8, size - 8);
  // A coiled shell, the library's mark.
  QPainterPath spiral;
  const QPointF c(size / 2.0, size / 2.0 - size / 14.0);
  // The 180 steps of 0.1 radian make 18 radians, a little under three turns. With size 180 the
  // radius grows by 3 pixels per radian, from 2 to 56.
  for (int i = 0; i <= 180; ++i) {
    const double a = i * 0.1;
    const double r = 2.0 + a * size / 60.0;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) spiral.moveTo(pt);
    else spiral.lineTo(pt);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 230, 120), 3));
  p.drawPath(spiral);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(size / 6);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, size * 2 / 3, size, size / 4), Qt::AlignCenter, QStringLiteral("VDX"));
  return pm;
}

// The text is taken by value because it is edited here. Each pass removes the CR of the first pair
// and keeps the LF, so the loop ends when no pair is left.
void SetLabelText(QLabel *label, std::string text) {
  // Label texts may carry CR LF line breaks.
  for (size_t i; (i = text.find("\r\n")) != std::string::npos;) text.erase(i, 1);
  SetText(label, text);
}

}  // namespace

// Entries are matched by their number, not by their position in the table. Those with other
// numbers keep the routine they already have.
void InstallStartChecks() {
  for (StartCheck &c : StartChecks) {
    if (c.number == 9) c.run = ConverterCheck;
    if (c.number == 11) c.run = FormSymbolsCheck;
    if (c.number == 12) c.run = LauncherCheck;
  }
}

// All controls are made and placed before FormCreate is called at the end, because FormCreate
// fills labels, switches buttons and moves them.
TVX2Base::TVX2Base(QWidget *owner) : TForm(owner, "TVX2Base") {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(kClientWidth, kClientHeight);

  QPalette pal = palette();
  pal.setColor(QPalette::Window, kScreenColour);
  SetEnabledTextColour(pal, QPalette::WindowText, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  Bevel1 = MakeControl<QFrame>(this, "Bevel1");
  Bevel1->setGeometry(8, 8, kClientWidth - 16, kClientHeight - 16);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Bevel1->setLineWidth(2);

  Image2 = MakeControl<QLabel>(this, "Image2");
  Image2->setGeometry(40, 40, 180, 180);
  Image2->setPixmap(LogoPixmap(180));

  Label1 = MakeControl<QLabel>(this, "Label1");
  Label1->setGeometry(260, 48, 520, 110);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(34);
    f.setBold(true);
    Label1->setFont(f);
  }

  Label3 = MakeControl<QLabel>(this, "Label3");
  Label3->setGeometry(260, 190, 520, 60);
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(18);
    f.setBold(true);
    Label3->setFont(f);
    QPalette lp = Label3->palette();
    SetEnabledTextColour(lp, QPalette::WindowText, QColor(255, 240, 80));
    Label3->setPalette(lp);
  }
  Label3->hide();

  Label2 = MakeControl<QLabel>(this, "Label2");
  Label2->setGeometry(40, kClientHeight - 48, 480, 20);

  lbNet = MakeControl<QLabel>(this, "lbNet");
  lbNet->setGeometry(540, kClientHeight - 48, 240, 20);
  lbNet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  {
    QFont f = lbNet->font();
    f.setUnderline(true);
    lbNet->setFont(f);
  }
  lbNet->setCursor(Qt::PointingHandCursor);
  SetText(lbNet, "vendrix.example.org");

  const char *flagNames[] = {"ImGer", "ImEng", "ImSpa"};
  // The addresses of the members let one loop fill all three. The tag i + 1 selects the picture
  // here and the language later in BBgerClick, so the order of both arrays must match FlagPixmap.
  QLabel **flags[] = {&ImGer, &ImEng, &ImSpa};
  for (int i = 0; i < 3; ++i) {
    QLabel *im = MakeControl<QLabel>(this, flagNames[i]);
    im->setGeometry(40 + i * 56, kClientHeight - 96, 42, 28);
    im->setPixmap(FlagPixmap(i + 1, 42, 28));
    im->setCursor(Qt::PointingHandCursor);
    SetTag(im, i + 1);
    *flags[i] = im;
  }

  BT_CL = MakeControl<QPushButton>(this, "BT_CL");
  BT_MRV = MakeControl<QPushButton>(this, "BT_MRV");
  BT_IDE = MakeControl<QPushButton>(this, "BT_IDE");
  BT_QUIT = MakeControl<QPushButton>(this, "BT_QUIT");
  SetText(BT_CL, "&CommandLine");
  SetText(BT_MRV, "&Morvanta");
  SetText(BT_IDE, "&Interpreter");
  SetText(BT_QUIT, "&Quit");
  const int bw = 220;
  BT_CL->setGeometry(560, 290, bw, 36);
  BT_MRV->setGeometry(560, 330, bw, 36);
  BT_IDE->setGeometry(560, 370, bw, 36);
  BT_QUIT->setGeometry(560, 410, bw, 36);
  SetCancelButton(BT_QUIT);
  connect(BT_CL, &QPushButton::clicked, this, [this] { BT_CLClick(); });
  connect(BT_MRV, &QPushButton::clicked, this, [this] { BT_MRVClick(); });
  connect(BT_IDE, &QPushButton::clicked, this, [this] { BT_IDEClick(); });
  connect(BT_QUIT, &QPushButton::clicked, this, [this] { BT_QUITClick(); });

  FormCreate();
}

TVX2Base::~TVX2Base() {
  // Whatever ends the start screen ends the program: the exit procedure runs.
  StopSystem();
}

// Everything that needs a started system is switched off first and switched on only after
// StartSystem has returned 0. A new control that depends on the started system belongs in the same
// two places.
void TVX2Base::FormCreate() {
  move((ScreenWidth() - width()) / 2, (ScreenHeight() - height()) / 2);

  // The start sequence.
  BT_CL->setEnabled(false);
  BT_MRV->setEnabled(false);
  BT_IDE->setEnabled(false);
  for (QLabel *im : {ImGer, ImEng, ImSpa}) im->hide();
  ReadVersionInfo();
  // Both lines are filled before the start so that they also stand beside a start error. A
  // successful start fills them again from the state it has set up.
  SetLabelText(Label1, ProductLineText());
  SetLabelText(Label2, MakerLineText());
  InstallStartChecks();
  StartEnvironment env;
  // The arguments include the program's own name as the first entry. They are handed on as bytes
  // in the local 8-bit encoding.
  for (const QString &a : QCoreApplication::arguments()) env.args.push_back(a.toLocal8Bit().toStdString());
  env.screenWidth = ScreenWidth();
  env.screenHeight = ScreenHeight();
  startError_ = StartSystem(env);
  if (startError_ != 0) {
    SetText(Label3, StartErrorText(startError_));
    Label3->show();
  } else {
    SetStartedCaptions();
    // A window that is not built into this program leaves its button disabled.
    BT_CL->setEnabled(CreateCommandWindowHook != nullptr);
    BT_MRV->setEnabled(CreateLauncherHook != nullptr);
    BT_IDE->setEnabled(CreateIdeWindowHook != nullptr);
    for (QLabel *im : {ImGer, ImEng, ImSpa}) im->show();
    SetLabelText(Label1, ProductLineText());
    SetLabelText(Label2, MakerLineText());
  }

  // The first start ever: sizes from the screen and the font dialog.
  const bool fontsChosen = Run26 == 0 && FirstStartFontDialogHook;
  // This part also runs after a failed start. The window sizes are worked out last, when the font
  // dialog has already returned.
  if (Run26 == 0) {
    FirstStartFontSettings(ScreenHeight(), DpiFactor);
    OpenAddInfo();
    if (FirstStartFontDialogHook) FirstStartFontDialogHook(this);
    FirstStartWindowSettings(ScreenWidth(), ScreenHeight(), DpiFactor);
  }
  // The count goes up whether or not the start succeeded. fontsChosen had to be taken before this
  // line, since Run26 is no longer 0 afterwards.
  ++Run26;
  // The choice is kept at once, not only by an orderly exit.
  if (fontsChosen && ReadWriteSettingsFile(26, 1) == 3) TellSaveError(this);

  // Comes after the first-start settings because it reads the button height and font size.
  PlaceButtons();
  // The exit procedure also runs when the application ends some other way.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [] { StopSystem(); });
}

// Stacks the buttons downwards from the present top of BT_CL. That button is written back to the
// same y, so a second call does not shift the column. With a height of 36 and a scaled gap of 5
// the tops are 290, 331, 372 and 413.
void TVX2Base::PlaceButtons() {
  const int step = SystemBtHeight + ByDpi(5);
  const int top = BT_CL->y();
  int k = 0;
  for (QPushButton *b : {BT_CL, BT_MRV, BT_IDE, BT_QUIT}) {
    SetFontSize(b, SystemButtonPt);
    b->setGeometry(b->x(), top + k * step, b->width(), SystemBtHeight);
    ++k;
  }
}

// Runs after the start and again after a language switch. BT_IDE keeps the caption from the
// constructor, and Label3 gets its text without being shown.
void TVX2Base::SetStartedCaptions() {
  SetText(BT_CL, MsgText(451));
  SetText(BT_QUIT, MsgText(452));
  SetText(BT_MRV, "&" + MsgText(600));
  SetText(Label3, MsgText(453));
}

void TVX2Base::showEvent(QShowEvent *e) {
  TForm::showEvent(e);
  FormShow();
}

// Called on every show event, so also when the screen comes back after a window opened from it.
// The zero timer puts the closing off until the event loop runs, so the form is not closed inside
// its own show event.
void TVX2Base::FormShow() {
  // A TERM statement of a program run ends the program once control is back here.
  if (TerminateRequested) QTimer::singleShot(0, this, [this] { Close(); });
}

// The window takes the keyboard where the person types: its own active control, never the
// form itself (which leaves no control to type into).
void TVX2Base::OpenChained(TForm *window) {
  // A hook may return no window; the start screen then simply stays as it is.
  if (!window) return;
  window->ShowChained();
}

// The folder is changed before the window is created, so relative names used during its creation
// are looked up in WorkingDir. The other two buttons use ProgramDir.
void TVX2Base::BT_CLClick() {
  if (!CreateCommandWindowHook) return;
  ChangeDir(WorkingDir);
  TForm *w = CreateCommandWindowHook(this);
  ActiveShell = 2;
  // Opening the command window first discards the program named on the command line.
  PendingProgramArg.clear();
  OpenChained(w);
}

void TVX2Base::BT_MRVClick() {
  if (!CreateLauncherHook) return;
  ChangeDir(ProgramDir);
  TForm *w = CreateLauncherHook(this);
  ActiveShell = 1;
  OpenChained(w);
  // The bases are loaded before LauncherShownHook is called, because that hook works on the loaded
  // list. Loading does not depend on w, but the two steps after it do.
  LoadBasesFile();
  if (w && LauncherShownHook) LauncherShownHook(w);
  if (w) w->activateWindow();
}

void TVX2Base::BT_IDEClick() {
  if (!CreateIdeWindowHook) return;
  ChangeDir(ProgramDir);
  // The argument is copied and cleared before the window is created, so it is handed over once and
  // a later opening gets an empty string.
  const std::string pending = PendingProgramArg;
  PendingProgramArg.clear();
  TForm *w = CreateIdeWindowHook(this, pending);
  ActiveShell = 3;
  OpenChained(w);
}

void TVX2Base::BT_QUITClick() { Close(); }

void TVX2Base::BBgerClick(QObject *sender) {
  // Tags 1 to 3 become languages 0 to 2, so the middle flag with tag 2 asks for language 1.
  // Senders with other tags are ignored.
  const int tag = Tag(sender);
  if (tag < 1 || tag > 3) return;
  std::string failure;
  // A result above 0 means failure, with the text to show in failure. The captions are renewed
  // only after a successful switch.
  if (SwitchLanguage(tag - 1, failure) > 0) {
    ShowMsgBox("Ooops!", failure, kMbOk, reinterpret_cast<intptr_t>(this));
    // Without its messages the program cannot go on; it still ends through the exit
    // procedure, so the settings are written.
    Close();
    return;
  }
  BT_CL->setFocus();
  SetStartedCaptions();
}

void TVX2Base::lbNetClick() { OpenWithProgram(kMakerWebAddress, reinterpret_cast<intptr_t>(this)); }

void TVX2Base::FormClose(CloseAction &action) {
  StopSystem();
  action = CloseAction::Free;
}

// The form sees every event of the application first (its key preview), clicks on the
// flags and the link label among them.
bool TVX2Base::eventFilter(QObject *obj, QEvent *ev) {
  // The type is tested before the cast, which is valid only for mouse events. Acting on the
  // release and returning true ends the click here; labels have no click signal of their own.
  if (ev->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(ev)->button() == Qt::LeftButton) {
    if (obj == ImGer || obj == ImEng || obj == ImSpa) {
      BBgerClick(obj);
      return true;
    }
    if (obj == lbNet) {
      lbNetClick();
      return true;
    }
  }
  return TForm::eventFilter(obj, ev);
}
