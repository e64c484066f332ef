// The parts of the chart layer that touch windows: chart window setup and placement, the
// file labels, the output-name edit and the export of the shown page as a picture.
#pragma once
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "charts/HGrafikLib1.h"

class QWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class VxPageBox;

// The error boxes of one chart window. A drawing the person asked for (the file opened, show,
// write, a setting changed) shows what it left, warnings too. A drawing the program repeats by
// itself (the window or MGraph2 active again, a resize) reads the file again but shows only
// what the last box did not say: one box per reading the person asked for. While a box of the
// window is up, the window draws nothing by itself (Up).
class ChartBoxes {
 public:
  void Show(QWidget *owner);
  void ShowIfNew(QWidget *owner);
  bool Up() const { return up_ > 0; }

 private:
  void Run(QWidget *owner);
  std::string said_;  // cause and details of the last drawing's box, "" when it said nothing
  int up_ = 0;
};

// The screen the chart windows are fitted to; tests set their own size.
extern QSize (*ChartScreenSizeHook)();

// The chart font (name, size, style and colour of PageSettings) as the form's font.
void ApplyChartFont(QWidget *form);
// False, leaving the form alone, on a screen below 1000 x 800.
bool SetupChartWindow(QWidget *form, QLabel *titleLabel, bool vendrixPlugin);
// Enlarges a small stored size, keeps the window on the screen and applies it.
void FitChartWindow(int32_t &width, int32_t &height, int32_t &left, int32_t &top, QWidget *control);
void LayoutChartPanel(QWidget *form, QWidget *bevel, QWidget *paintBox);
void FitPaintBoxToPaper(QWidget *form, QWidget *chartBevel, QWidget *panelBevel, QWidget *paintBox);
void ShowFileLabels(QLabel *inLabel, QLabel *outLabel, QLabel *cfgLabel, QWidget *focusControl);
// The edit's name as a name of FileFormat's kind (OutputNameFor) as the target file.
void SetOutputExtension(QLineEdit *edit);
// The name the user typed in the edit as the target file (TypedOutputName).
void TakeTypedOutputName(QLineEdit *edit, uint32_t kinds);
// Write asked while the output edit still holds what the person is typing (Ctrl+W, or the
// button's Alt key, leaves the focus there): the name is taken first, as leaving it does.
void TakePendingEdit(QLineEdit *edit, const std::function<void()> &exit);
// The data file's name a person types into its edit. Leaving the edit takes a name that names
// a file; one that does not gives way, without a word, to the file in force. Show, Write or
// Start pressed by its Alt key leaves the focus (and the name) in the edit, a click on one has
// already left it: either way the action must act on the name typed, never on the file before.
// A data file that holds nothing but line breaks and blanks holds no data, as one of 0 bytes;
// false for one that cannot be opened.
bool DataFileHoldsNothing(const std::string &name);
class TypedDataFile {
 public:
  // From the edit's exit handler: the name as typed and whether it was taken.
  void Left(const std::string &typed, bool taken);
  // Before the action: a name still pending is taken by exit. False, with the open error and
  // the typed name pushed, when the name typed was not taken; said once.
  bool Take(QLineEdit *edit, const std::function<void()> &exit, int32_t passedOn = 0);

 private:
  std::string refused_;  // a name typed and not taken, until an action says so
};
// The metafile windows: a name without an extension takes the metafile's (EnhancedWMF), a
// typed one stays; it becomes the target file; an empty edit changes nothing.
void SetWmfTarget(QLineEdit *edit);
// An analysis window's output edit (a metafile name, as SetWmfTarget takes it): a name the
// person typed there is kept for the chart windows it opens, in place of the name each would
// derive from the data file. WatchTypedTarget connects the edit: on leaving it changed, exit
// runs and the name counts as typed; ForgetTypedTarget after the window itself filled it.
void WatchTypedTarget(QLineEdit *edit, const std::function<void()> &exit);
void ForgetTypedTarget(QLineEdit *edit);
// The target of a chart window the analysis window opens: the typed name, else derived.
std::string OpenedChartTarget(const QLineEdit *edit, const std::string &derived);
// Opens the file the edit names with the desktop's program for it (its text editor for a
// text file); when that fails, errorId is pushed with the name and the answer is false.
bool OpenFileOfEdit(const QLineEdit *edit, int32_t errorId);
// The write button names the extension of FileFormat in the user's language.
void SetWriteCaption(QPushButton *button);
// A file to open, chosen in Qt's own dialog ("ChartOpenFile"); its name comes back in the files' encoding,
// "" when cancelled.
std::string AskChartOpenFile(QWidget *owner, const QString &filter, const QString &folder = QString());
// The "..." beside a chart window's configuration file: the open dialog for *.CFG files in
// the user-data folder; "" when cancelled.
std::string AskChartCfgFile(QWidget *owner);
// A time-scale file (.PSC) chosen by the user; empty when cancelled.
std::string AskChartScaleFile(QWidget *owner);
// The shown page as JPG (FileFormat 2) or BMP (3); other formats write nothing. Write
// errors go to the error stack; the id is returned.
int32_t SavePaintBoxImage(const VxPageBox *box, const std::string &fileName, int width, int height);

// Controls of a chart window's panel, each under its object name: a label sized to its
// text, a button that never acts as the default one, a line edit.
QLabel *PanelLabel(QWidget *form, const char *name, int x, int y, const std::string &text);
QPushButton *PanelButton(QWidget *form, const char *name, int x, int y, int width, const std::string &text);
QLineEdit *PanelEdit(QWidget *form, const char *name, int x, int y, int width);
// The panel's bevel, the chart's bevel and the paint box inside it.
void MakeChartFrames(QWidget *form, QFrame *&panelBevel, QFrame *&chartBevel, VxPageBox *&paintBox);
