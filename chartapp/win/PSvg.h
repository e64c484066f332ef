// The SVG converter's window (chart kind 32, MGraph2 only): source, target and settings
// file, paper, margins and frame, a preview of the converted page and the write button.
#pragma once
#include <QPointer>
#include <string>

#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class TClickLabel;
class VxPageBox;

class TSvg : public TForm {
  Q_OBJECT
 public:
  explicit TSvg(QWidget *owner);
  ~TSvg() override;

  std::string SourceFile;
  std::string CfgFileName;
  QPointer<QWidget> OwnerWindow;
  bool SetupFailed = false;  // the screen is too small

  QLabel *Label1 = nullptr, *Label2 = nullptr, *lwerte = nullptr, *Label11 = nullptr;
  QLineEdit *esfile = nullptr, *ezfile = nullptr, *ecfile = nullptr;
  QPushButton *bsfile = nullptr, *bcfile = nullptr;
  QComboBox *cbpaper = nullptr;
  QLineEdit *ero = nullptr, *eru = nullptr, *erl = nullptr, *err = nullptr, *eld = nullptr;
  QCheckBox *xframe = nullptr, *xForCorel = nullptr;
  TClickLabel *plcol = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  QFrame *Bevel1 = nullptr;
  VxPageBox *PaintBox1 = nullptr;

  // Converts the source file and shows the page and what the conversion said; with write
  // set it is also written.
  void ConvertSvg(bool write);
  // MGraph2 active again: the page converted again after the event, but not after a failed
  // conversion, not while a box of the window is up, and with a box only when it says what
  // the last one did not (ChartBoxes).
  void QueueRepeat();
  void ParamsToControls();
  bool ReadCFGFile(const std::string &name);

  void Button1Click();
  void Button2Click();
  void Button3Click() { Close(); }
  void esfileExit();
  void ezfileExit();
  void ecfileExit();
  void bsfileClick();
  void bcfileClick();
  void cbpaperChange();
  void eroExit(QLineEdit *edit);
  void xframeExit(QCheckBox *box);
  void eldExit();
  void llcolClick();
  void AnyExit();

 protected:
  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void Build();
  void ShowColour();
  // The page converted and shown (written too with write): false when the file could not
  // be read.
  bool Convert(bool write);
  // The file name typed and not yet taken, taken for Show or Write: false (and said) when it
  // names no file.
  bool TakeTypedSource();
  std::string refusedSource_;  // a name typed that named no file, until Show or Write says so
  int previewW0_ = 0, previewH0_ = 0;  // the preview's size when the settings were shown
  bool filling_ = false;
  bool shownOnce_ = false;
  bool convertedOnce_ = false;
  bool lastFailed_ = false;
  ChartBoxes errorBoxes_;
};

// Registers the window of chart kind 32 with the chart dispatcher.
void InstallSvgWindow();
