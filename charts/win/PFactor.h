// The factor analysis window: eight tabs of grids with every stage of the two centroid
// passes, and the diagram of the two loadings handed on to the point diagram.
#pragma once
#include <QPointer>
#include <string>

#include "charts/PFactor.h"
#include "charts/win/HGrafikWin.h"
#include "platform/qt/VxForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TFactor : public TForm {
  Q_OBJECT
 public:
  explicit TFactor(QWidget *owner);

  std::string SourceFileName, CfgFileName;
  QPointer<QWidget> OwnerWindow;

  QLineEdit *esfile = nullptr, *etfile = nullptr, *ecfgfile = nullptr;
  QPushButton *bsfile = nullptr, *bcfgfile = nullptr, *Button1 = nullptr, *BtDiagr = nullptr, *Button4 = nullptr;
  QTabWidget *MPage = nullptr;
  QTableWidget *Grid[9] = {};  // Grid[1]..Grid[8]

  FactorData Data;
  FactorPass Passes[2];

  void ParamsToControls();
  void esfileExit();
  void etfileExit();
  void bsfileClick();
  void Button1Click();
  // Writes the diagram file; false when it could not be written.
  bool WriteDiagram(std::string &diagramFile);
  void BtDiagrClick();
  // The text of a grid cell ("" when empty).
  std::string Cell(int grid, int row, int col) const;

 protected:
  void FormClose(CloseAction &action) override;

 private:
  void ShowTab(int grid);
  void FillGrids();
  TypedDataFile typedSource_;
};

// Kind 60 of the chart dispatcher.
void InstallFactorWindow();
