/*
 * Prepares chart windows, lays out their frame and paint box, takes file names from edits and
 * shows what the error stack holds. It mostly works on controls the caller passes in and on the
 * shared PageSettings and ChartFiles, so those must be filled before a window is set up or
 * labelled. A failure met while saving or opening is pushed on the error stack and its box comes
 * later, through ChartBoxes, which remembers the last text so that a repeated drawing does not say
 * it again. A typed data file name that was refused waits in TypedDataFile until an action such as
 * Show asks for it. MakeChartFrames builds the frames that the two layout functions then place.
 */
#include "charts/win/HGrafikWin.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "charts/HGrafikLib1.h"
#include "platform/os/osenv.h"
#include "platform/qt/VxForm.h"
#include "platform/qt/VxModal.h"
#include "platform/qt/VxPagePlayer.h"
#include "platform/qt/VxText.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "platform/qt/VxFonts.h"

namespace {
constexpr int32_t kTextFileNotReadable = 2070203;  // OpenTextFile's: not found or not readable
constexpr int32_t kTypedDataFileEmpty = 69010901;  // error ids: 69010901

QSize PrimaryScreenSize() {
  // Without a primary screen a fixed size stands in, so callers need no null check.
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1024, 768);
}
QString Local(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }
}  // namespace

QSize (*ChartScreenSizeHook)() = PrimaryScreenSize;

void ApplyChartFont(QWidget *form) {
  const ChartPageSettings &p = PageSettings;
  QFont font(Local(p.globalFontName));
  // Qt accepts only point sizes above 0, so an unset or negative size becomes 10.
  font.setPointSize(p.globalFontSize > 0 ? p.globalFontSize : 10);
  // The style is a bit set: 1 bold, 2 italic, 4 underlined, 8 struck out, so 5 is bold and
  // underlined. A negative value counts as plain; taken as bits, -1 would switch on all four.
  int style = p.globalFontStyle > 0 ? p.globalFontStyle : 0;
  font.setBold(style & 1);
  font.setItalic(style & 2);
  font.setUnderline(style & 4);
  font.setStrikeOut(style & 8);
  form->setFont(font);
  QPalette pal = form->palette();
  vxgdi::Colour c = p.globalFontColor;
  SetEnabledTextColour(pal, QPalette::WindowText, QColor(vxgdi::RedOf(c), vxgdi::GreenOf(c), vxgdi::BlueOf(c)));
  form->setPalette(pal);
}

bool SetupChartWindow(QWidget *form, QLabel *titleLabel, bool vendrixPlugin) {
  QSize screen = ChartScreenSizeHook();
  // Either side being too small is enough to refuse. The test comes before the first change to the
  // form.
  if (screen.height() < kMinChartScreenHeight || screen.width() < kMinChartScreenWidth) return false;
  ApplyChartFont(form);
  // Small screens are used almost whole, larger ones to three quarters: a height of 1080 gives
  // 1030, 1440 gives 1080. A width of 1366 stays, 1920 gives 1440.
  int h = screen.height() <= 1200 ? screen.height() - 50 : screen.height() / 4 * 3;
  int w = screen.width() <= 1500 ? screen.width() : screen.width() / 4 * 3;
  form->setGeometry(0, 0, w, h);
  // Only the first three characters of the version text appear in the titles; substr takes a
  // shorter text whole.
  std::string version = VersionText(true).substr(0, 3);
  if (vendrixPlugin) {
    if (titleLabel) {
      titleLabel->move(titleLabel->x(), 12);
      QFont tf = titleLabel->font();
      tf.setPointSize(11);
      titleLabel->setFont(tf);
      titleLabel->setText(Local(std::string(ChartTitleText) + " Plugin " + version));
    }
    form->setWindowTitle(Local("Morvachart / Plugin for Vendrix " + version));
  } else {
    form->setWindowTitle(Local("Morvachart " + version));
    if (titleLabel) titleLabel->setText(Local(std::string(ChartTitleText) + " " + version));
  }
  return true;
}

// The four numbers are adjusted in place, also without a control, so a caller can correct stored
// values before it has a window to apply them to.
void FitChartWindow(int32_t &width, int32_t &height, int32_t &left, int32_t &top, QWidget *control) {
  QSize screen = ChartScreenSizeHook();
  FitWindowBounds(width, height, left, top, screen.width(), screen.height());
  if (control) control->setGeometry(left, top, width, height);
}

// The 466 follows from MakeChartFrames, whose panel frame ends at 4 + 456 = 460, which leaves a
// gap of 6. A form of 1440 x 1080 gets a frame of 964 x 1034 and a paint box of 956 x 1022 at 470,
// 8. Change the panel's width and this offset together.
void LayoutChartPanel(QWidget *form, QWidget *bevel, QWidget *paintBox) {
  bevel->setGeometry(466, 4, form->width() - 476, form->height() - 46);
  paintBox->setGeometry(bevel->x() + 4, 8, bevel->width() - 8, bevel->height() - 12);
}

void FitPaintBoxToPaper(QWidget *form, QWidget *chartBevel, QWidget *panelBevel, QWidget *paintBox) {
  int left = panelBevel->x() + panelBevel->width() + 10;
  int top = panelBevel->y();
  chartBevel->setGeometry(left, top, form->width() - left - 40, form->height() - top - 8);
  int pw = chartBevel->width() - 16, ph = chartBevel->height() - 16;
  const PaperFormat &paper = CurrentPaper();
  // A form too small to leave room would mean a division by zero or a negative size below, so the
  // proportions are then left alone.
  if (pw > 0 && ph > 0) {
    // The side that runs out first sets the scale. Paper of 210 x 297 in a room of 800 x 600 is
    // limited by its height: the box stays 600 high and becomes 600 * 210 / 297 = 424 wide.
    if (paper.height / ph >= paper.width / pw)
      pw = Nearest(ph * paper.width / paper.height);
    else
      ph = Nearest(pw * paper.height / paper.width);
  }
  paintBox->setGeometry(chartBevel->x() + 8, chartBevel->y() + 8, pw, ph);
}

void ShowFileLabels(QLabel *inLabel, QLabel *outLabel, QLabel *cfgLabel, QWidget *focusControl) {
  // Runs before the labels are set, so that the Out label shows the target as this call leaves it.
  TargetFromSource();
  if (inLabel) inLabel->setText(Local(FileLabelText("In", ChartFiles.sourceFile)));
  if (outLabel) outLabel->setText(Local(FileLabelText("Out", ChartFiles.targetFile)));
  if (cfgLabel) cfgLabel->setText(Local(MsgText(2067) + ChartFiles.cfgFile));
  if (focusControl && focusControl->isEnabled()) focusControl->setFocus();
}

void SetOutputExtension(QLineEdit *edit) {
  const std::string text = GetText(edit);
  // An empty edit stays empty; no name is made up from nothing.
  if (text.empty()) return;
  SetText(edit, OutputNameFor(text));
}

void TakeTypedOutputName(QLineEdit *edit, uint32_t kinds) {
  SetText(edit, TypedOutputName(GetText(edit), kinds));
}

void TakePendingEdit(QLineEdit *edit, const std::function<void()> &exit) {
  // Qt sets the modified flag on typing and drops it when the program sets the text, so only a
  // person's entry counts as pending.
  if (!edit || !edit->isModified()) return;
  // Cleared before exit runs: a call coming back from inside exit, or a second one with no typing
  // in between, does nothing.
  edit->setModified(false);
  exit();
}

bool DataFileHoldsNothing(const std::string &name) {
  TextFile file;
  // OpenTextFile gets a copy, so the caller's name stays as it was given.
  std::string opened = name;
  if (OpenTextFile(opened, file, true, true, 0) != 0) return false;
  std::string line;
  // A file without a single line never enters the loop and so counts as holding nothing. The first
  // line with other content ends the reading.
  bool nothing = true;
  for (bool first = true; nothing && ReadTextLine(file, line, 4096); first = false) {
    // A UTF-8 mark alone is how an editor saves an empty file as UTF-8.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // Spaces, tabs and NUL bytes count as blank. The length 3 is needed because the NUL would
    // otherwise end the character list.
    nothing = line.find_first_not_of(std::string_view(" \t\0", 3)) == std::string::npos;
  }
  CloseFileQuiet(file);
  return nothing;
}

void TypedDataFile::Left(const std::string &typed, bool taken) {
  // A blank edit only shows the file in force again.
  refused_ = taken ? std::string() : TrimmedCopy(typed);
}

// A pending edit is taken first, and its exit handler reports through Left; an empty refused_
// afterwards means there is nothing to object to. Otherwise the refused name is tried once more:
// if it cannot be opened, that error is pushed, and if it can, exit gets a second chance to take
// it.
bool TypedDataFile::Take(QLineEdit *edit, const std::function<void()> &exit, int32_t passedOn) {
  TakePendingEdit(edit, exit);
  if (refused_.empty()) return true;
  std::string name = std::move(refused_);
  // A moved-from string has no guaranteed content, and an empty one is the sign for nothing
  // refused.
  refused_.clear();
  TextFile file;
  std::string opened = name;
  int32_t r = OpenTextFile(opened, file, true, true, 0);
  if (r == 0) {
    // There after all (come since, or refused for what it holds): it is taken as typed now,
    // or refused with the open error of a file that cannot be read as data.
    CloseTextFile(file);
    // The edit may be showing the file in force again by now, so the refused name is put back
    // before exit runs.
    SetText(edit, name);
    exit();
    if (refused_.empty()) return true;
    // The second refusal is forgotten here, so the next Show does not complain about the same name
    // again.
    refused_.clear();
    // One that is there and holds nothing is said so: it is found, only empty.
    r = DataFileHoldsNothing(opened) ? kTypedDataFileEmpty : kTextFileNotReadable;
  }
  PushErr(r, passedOn, name);
  return false;
}

void SetWmfTarget(QLineEdit *edit) {
  const std::string t = TypedTargetName(GetText(edit), MetafileExtension());
  if (!t.empty()) ChartFiles.targetFile = t;
  SetText(edit, ChartFiles.targetFile);  // a blank field shows the name in force again
}

namespace {
constexpr const char *kTypedTarget = "vxTypedTarget";
}

void WatchTypedTarget(QLineEdit *edit, const std::function<void()> &exit) {
  // exit runs first because it may rewrite the text; the name counts as typed only if something is
  // left in the edit afterwards. The mark is a property of the edit itself, so the window needs no
  // member for it.
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, exit] {
    exit();
    edit->setProperty(kTypedTarget, !edit->text().isEmpty());
  });
}

void ForgetTypedTarget(QLineEdit *edit) { edit->setProperty(kTypedTarget, false); }

std::string OpenedChartTarget(const QLineEdit *edit, const std::string &derived) {
  // An edit that was never marked has no such property, which reads as false and gives the derived
  // name.
  if (!edit->property(kTypedTarget).toBool()) return derived;
  const std::string typed = GetText(edit);
  return typed.empty() ? derived : typed;
}

bool OpenFileOfEdit(const QLineEdit *edit, int32_t errorId) {
  const std::string name = GetText(edit);
  // An empty edit is no error: nothing is opened and the answer is true.
  if (name.empty() || OsOpenWithProgram(name) == 0) return true;
  PushErr(errorId, 0, name);
  return false;
}

void SetWriteCaption(QPushButton *button) {
  const int f = PageSettings.fileFormat;
  // A format outside 0 to 4 takes entry 1, so the index stays inside the five formats.
  const std::string ext = OutputExtensions[static_cast<size_t>(f >= 0 && f < 5 ? f : 1)];
  switch (Language) {
    case 0: button->setText(Local(ext + " &schreiben (^W)")); break;
    case 2: button->setText(Local("&Escribir " + ext + " (^W)")); break;
    default: button->setText(Local("&Write " + ext + " file (^W)")); break;
  }
}

namespace {
// What a box would say about the pending errors: "" when nothing is pending.
std::string PendingSaying() {
  std::string text, extra;
  bool warning = false;
  if (!GetErrorCause(text, extra, warning)) return {};
  return text + '\n' + extra;
}
}  // namespace

void ChartBoxes::Run(QWidget *owner) {
  // Kept before the boxes use up the stack. With nothing pending it becomes empty, so after a
  // clean drawing the same error counts as new.
  said_ = PendingSaying();
  if (said_.empty()) return;
  // Counted up for as long as the boxes run their event loops, so that Up tells the window's own
  // redraws to wait.
  ++up_;
  // Each warning its own box, one after the other (a long notice goes on in warnings of
  // its own).
  const QPointer<QWidget> alive(owner);
  do {
    ShowOneError(owner, true, false);
  } while (ErrorPending() && (!owner || (alive && alive->isVisible())));
  // Drops what is left when the loop ended because the owner was no longer visible.
  ClearErrorStack();
  --up_;
}

void ChartBoxes::Show(QWidget *owner) { Run(owner); }

void ChartBoxes::ShowIfNew(QWidget *owner) {
  const std::string saying = PendingSaying();
  // An empty text goes on to Run, which then forgets the last one.
  if (!saying.empty() && saying == said_) {
    ClearErrorStack();  // said once for this reading already
    return;
  }
  Run(owner);
}

int32_t SavePaintBoxImage(const VxPageBox *box, const std::string &fileName, int width, int height) {
  int format = PageSettings.fileFormat;
  // The 0 here means no error, not that a picture was written.
  if (format != 2 && format != 3) return 0;
  // Checked before the hourglass goes up, so this return has nothing to undo.
  if (int32_t e = CheckOutputFolder(fileName)) return e;
  ShowHourglass();
  int32_t r = box->SaveImage(fileName, width, height,
                             format == 2 ? PageImageKind::Jpeg : PageImageKind::Bmp,
                             PageSettings.jpgQuality);
  HideHourglass();
  if (r != 0) PushErr(r, 0, fileName);  // reported by the caller's error dialog
  return r;
}

std::string AskChartOpenFile(QWidget *owner, const QString &filter, const QString &folder) {
  QFileDialog d(owner, QString(), folder, filter);
  d.setObjectName(QStringLiteral("ChartOpenFile"));
  // Qt wants this option set before the dialog's other properties are changed.
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::string();
  return ToWin1252(d.selectedFiles().first());
}

std::string AskChartCfgFile(QWidget *owner) {
  return AskChartOpenFile(owner, QStringLiteral("Morvachart Konfigurationsdatei (*.CFG)"), FromWin1252(UserDataDir));
}

std::string AskChartScaleFile(QWidget *owner) {
  return AskChartOpenFile(owner, QStringLiteral("Morvachart Raster (*.PSC)"));
}

QLabel *PanelLabel(QWidget *form, const char *name, int x, int y, const std::string &text) {
  auto *l = MakeControl<QLabel>(form, name);
  SetText(l, text);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QPushButton *PanelButton(QWidget *form, const char *name, int x, int y, int width, const std::string &text) {
  auto *b = MakeControl<QPushButton>(form, name);
  // In a QDialog, an auto-default button could be pressed by Enter in a line edit.
  b->setAutoDefault(false);
  SetText(b, text);
  b->setGeometry(x, y, width, 26);
  return b;
}

QLineEdit *PanelEdit(QWidget *form, const char *name, int x, int y, int width) {
  auto *e = MakeControl<QLineEdit>(form, name);
  e->setGeometry(x, y, width, 24);
  return e;
}

// The paint box is made last so that it lies above the frames, as later siblings do in Qt. Only
// the panel frame gets its place here; the chart frame and the paint box wait for LayoutChartPanel
// or FitPaintBoxToPaper.
void MakeChartFrames(QWidget *form, QFrame *&panelBevel, QFrame *&chartBevel, VxPageBox *&paintBox) {
  panelBevel = MakeControl<QFrame>(form, "Bevel2");
  panelBevel->setFrameShape(QFrame::Box);
  panelBevel->setGeometry(4, 4, 456, 1100);
  chartBevel = MakeControl<QFrame>(form, "Bevel1");
  chartBevel->setFrameShape(QFrame::Box);
  paintBox = MakeControl<VxPageBox>(form, "PaintBox1");
}
