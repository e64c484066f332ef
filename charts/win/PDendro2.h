// The dendrogram window: a merge list drawn page by page beside a panel of its drawing
// parameters; it writes every page as WMF or EMF and hands the leaf order back to its creator.
#pragma once
#include <QPointer>
#include <map>
#include <string>

#include "charts/PDendro2.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class TClickLabel;
class VxPageBox;

class Tdendrogramm : public TForm {
  Q_OBJECT
 public:
  // vendrixPlugin: the captions name the plug-in (false in MGraph2).
  Tdendrogramm(QWidget *owner, bool vendrixPlugin);
  ~Tdendrogramm() override;

  // What the creators set before the window is shown.
  DendrogramModel Model;
  std::string &MergeListName = Model.mergeListName;
  std::string &LabelFile = Model.labelFile;
  std::string CfgName;
  bool *ResultFlag = nullptr;  // set true after a write without error
  QPointer<QWidget> OwnerWindow;
  bool SetupFailed = false;  // the screen is too small

  QFrame *Bevel1 = nullptr, *Bevel2 = nullptr;
  VxPageBox *PaintBox1 = nullptr;
  QLabel *Label1 = nullptr, *LbValues = nullptr;
  QLineEdit *esfile = nullptr, *ezfile = nullptr, *ecfile = nullptr;
  QPushButton *bsfile = nullptr, *bcfile = nullptr;
  QLineEdit *elpp = nullptr, *eld = nullptr, *eleg = nullptr, *efs = nullptr, *ef1 = nullptr, *ef2 = nullptr;
  QLineEdit *esll = nullptr, *esld = nullptr, *ebvf = nullptr, *ebvt = nullptr;
  QCheckBox *xnum = nullptr, *xsize = nullptr, *xtemp = nullptr, *xsltext = nullptr, *xAltLabel = nullptr,
            *xlog = nullptr;
  TClickLabel *llcol = nullptr, *lslcol = nullptr, *efo = nullptr, *eslfont = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;

  void ParamsToControls();
  void Redraw();  // the show button: page 1 and the errors pending
  // The application came back, or the window was resized: page 1 drawn again after the
  // event, but not after a failed drawing, not while a box of the window is up, and with a
  // box only when it says what the last one did not (ChartBoxes).
  void QueueRedraw(bool activation = false);
  int32_t ShowPage(int page, bool write, bool info, bool allPages = false);
  void ShowSubdivision();

  void ecfileExit();
  void esfileExit();
  void ezfileExit();
  void bsfileClick();
  void bcfileClick();
  void IntExit(QLineEdit *edit);
  void ebvExit(QLineEdit *edit);
  void CheckExit(QCheckBox *box);
  void xlogExit(bool fromBox);
  void ColourClick(TClickLabel *label);
  void efoClick();
  void eslfontClick();
  void Button2Click();
  void Button4Click();

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void Build();
  void ShowErrors();
  void Quiet(QLineEdit *e, const std::string &text);
  void ShowFontBoxes();
  void EnableOutput();
  struct IntField {
    int32_t *value;
    int32_t lo, hi;
  };
  std::map<QLineEdit *, IntField> intFields_;
  std::map<QCheckBox *, bool *> boxes_;
  bool filling_ = false;
  bool shownOnce_ = false;
  bool drawnOnce_ = false;
  bool lastDrawFailed_ = false;
  ChartBoxes errorBoxes_;
  // The list's name typed and not yet taken, taken for Show or Write: false (and said) when
  // it names no file.
  bool TakeTypedSource();
  TypedDataFile typedSource_;
};

// Chart kind 12 of the dispatcher opens this window (its cluster run still needs
// ClusterRunHook); MGraph2 and Vendrix call it at start.
void InstallDendrogramWindow();
