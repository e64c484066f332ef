// The similarity analysis window: the data file, one of six coefficients, the matrix file
// settings, Start with its status and gauge; the merge list goes on to the dendrogram.
#pragma once
#include <QPointer>
#include <string>

#include "charts/PCorr.h"
#include "platform/qt/VxForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

class TCorrelation : public TForm, public SimilarityView {
  Q_OBJECT
 public:
  explicit TCorrelation(QWidget *owner);

  // Settings (set by the creator, the controls and the create handler).
  int Coefficient = 1;
  bool WriteMatrixFile = false;
  bool AsciiLabels = false;
  int Decimals = 2;
  bool DeleteWorkFiles = true;
  bool PairInput = false;
  std::string DataFile, CfgName, LabelFile, MergeListName;
  QPointer<QWidget> OwnerWindow;

  QLabel *LTitle = nullptr, *LHeading = nullptr, *LSource = nullptr, *LTarget = nullptr, *LCfg = nullptr,
         *LDecimals = nullptr, *LMethod = nullptr, *LStatus = nullptr, *LValues = nullptr;
  QLineEdit *esfile = nullptr, *etfile = nullptr, *ecfgfile = nullptr, *edez = nullptr;
  QPushButton *bsfile = nullptr, *bcfgfile = nullptr, *Button1 = nullptr, *BitBtn1 = nullptr;
  QRadioButton *rv[7] = {};  // rv[1]..rv[6]
  QCheckBox *xkorem = nullptr, *cbASCII = nullptr, *xtemp = nullptr;
  QProgressBar *Gauge = nullptr;

  void ParamsToControls();
  void esfileExit();
  void bsfileClick();
  void etfileExit();
  void rvClick(QRadioButton *b);
  void edezExit();
  void Button1Click();
  void BitBtn1Click();

  // What a run shows.
  void ShowStatus(int message, bool alert) override;
  void ShowGauge(int percent) override;
  void ShowValues(const std::string &text) override;
  bool ShowDendrogram(const std::string &mergeList, const std::string &labelFile) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;
};

// Chart kinds 4 and 11 of the dispatcher.
void InstallCorrelationWindow();
