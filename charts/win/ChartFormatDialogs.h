// The page dialogs of the charts (page settings TFormat2, paper format TFormat) and the
// axis dialog TFormatXY. The page dialogs change PageSettings while the user edits; OK
// and Esc keep the changes, Cancel puts back what the dialog found.
#pragma once
#include <QPointer>
#include <string>

#include "charts/HGrafikFormat.h"
#include "charts/HGrafikLib1.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TClickLabel;

// What both page dialogs share: paper, margins, frame, no-fill, comments and scaling.
class TFormatBase : public TForm {
  Q_OBJECT
 public:
  TFormatBase(QWidget *owner, const char *className, bool chartFont);
  ~TFormatBase() override;

  QLabel *Label1 = nullptr;  // heading: chart title
  QLabel *Label2 = nullptr;
  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label6 = nullptr;
  QLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
  QLabel *Label13 = nullptr, *Label16 = nullptr;
  QComboBox *cbpaper = nullptr;
  QLineEdit *ero = nullptr, *eru = nullptr, *erl = nullptr, *err = nullptr;
  QLineEdit *erth = nullptr, *ersc = nullptr;
  TClickLabel *lrcol = nullptr;
  QCheckBox *xForCorel = nullptr, *cbCom = nullptr;
  QPushButton *Button1 = nullptr, *Button3 = nullptr;

  void cbpaperChange(int index);
  void RandExit(QLineEdit *edit);
  void erthExit();
  void erscExit();
  void lrcolClick(TClickLabel *label);
  void xForCorelClick(QCheckBox *box);
  void Button1Click();
  void Button3Click();

 protected:
  // Each page dialog keeps what Cancel puts back.
  virtual void KeepForCancel() { kept_ = PageSettings; }
  virtual void RestoreKept();
  virtual void FillControls();
  virtual void AfterMarginChange() {}
  virtual void EnableFrameColour();

  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

  QLabel *MakeLabel(const char *name, int x, int y, const std::string &text, bool bold = false);
  QLineEdit *MakeEdit(const char *name, int x, int y, int w = 50);
  QCheckBox *MakeCheck(const char *name, int x, int y, const std::string &text, int tag);
  TClickLabel *MakeColourLabel(const char *name, int x, int y, int tag);
  void SetEditText(QLineEdit *e, const std::string &text);
  void SetColourLabel(TClickLabel *l, int32_t colour);

  ChartPageSettings kept_;
  bool filling_ = false;
};

// Page settings: the chart windows' format button.
class TFormat2 : public TFormatBase {
  Q_OBJECT
 public:
  explicit TFormat2(QWidget *owner);

  bool AllowNoMargins = true;
  bool AllowFrameColour = true;  // the table typesetter disables lrcol
  void SetHeading(bool vendrixPlugin);

  QLabel *Label18 = nullptr, *Label19 = nullptr, *Label21 = nullptr, *Label22 = nullptr;
  QLabel *Label23 = nullptr;
  QCheckBox *cbArea = nullptr, *cbNoMargins = nullptr, *cbStamp = nullptr;
  TClickLabel *lbBgrColor = nullptr;
  QLineEdit *eRaster = nullptr, *eJpg = nullptr;
  QRadioButton *rbEMF = nullptr, *rbWMF = nullptr, *rbJPG = nullptr, *rbBMP = nullptr, *rbHTM = nullptr;

  void RbClick(QRadioButton *button);
  void eJpgExit();
  void eRasterChange();

 protected:
  void RestoreKept() override;
  void FillControls() override;
  void AfterMarginChange() override;
  void EnableFrameColour() override;

 private:
  void ShowFileFormat();
};

// Paper format: the older, smaller page dialog.
class TFormat : public TFormatBase {
  Q_OBJECT
 public:
  explicit TFormat(QWidget *owner);
};

// The axis dialog, editing the copies that EditXYFormat hands it.
class TFormatXY : public TForm {
  Q_OBJECT
 public:
  TFormatXY(QWidget *owner, XYFormatValues &values);
  ~TFormatXY() override;

  QLineEdit *exdivlen = nullptr, *eydivlen = nullptr, *exdivnum = nullptr, *eydivnum = nullptr;
  QLineEdit *exdecim = nullptr, *eydecim = nullptr, *exOfs = nullptr, *eyOfs = nullptr;
  QLineEdit *exmin = nullptr, *eymin = nullptr, *exmax = nullptr, *eymax = nullptr;
  QLineEdit *exdiv = nullptr, *eydiv = nullptr, *eline = nullptr;
  TClickLabel *lrcol = nullptr, *CapFont = nullptr;
  QPushButton *Button1 = nullptr, *Button3 = nullptr;
  bool OkFlag = false;

  void AnyExit(QLineEdit *edit);
  void lrcolClick();
  void CapFontClick();
  void Button1Click();
  void Button3Click();
  QLineEdit *EditOf(const XYFieldRule &rule) const;

 protected:
  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void ShowCapFont();
  XYFormatValues &v_;
};

struct PageDialogOptions {
  bool disableHtml = true;       // every chart but the table typesetter
  bool allowNoMargins = true;    // the line diagram and the polygon chart clear it
  bool allowFrameColour = true;  // the table typesetter clears it
  bool vendrixPlugin = true;     // the heading names the plug-in (MGraph2: false)
};

// Places the dialog 50 pixels right of and below the owner, shows it modally and frees
// it. True when the paper changed (the caller then fits its paint box to the paper).
bool ShowPageSettingsDialog(QWidget *owner, const PageDialogOptions &options = {});
bool ShowPaperFormatDialog(QWidget *owner);

// Sets XYFormatDialogHook to TFormatXY (MGraph2 and Vendrix call it at start).
void InstallChartFormatHooks();
