// The options window (TMRV6): the look of forms and lists, folders, the font settings and
// the reset of all settings.
#pragma once
#include <functional>
#include <vector>

#include "platform/qt/VxForm.h"
#include "taxonomy/HPOptions3.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

class TMRV6 : public TForm {
  Q_OBJECT
 public:
  explicit TMRV6(QWidget *owner);

  QTabWidget *PageControl = nullptr;
  QListWidget *LbFormSize = nullptr, *LBDateType = nullptr, *LbHints = nullptr;
  QLineEdit *edc = nullptr, *EdColor1 = nullptr, *EdColor2 = nullptr, *EdPoolPath = nullptr, *EdAltPlus = nullptr,
            *EDWDir = nullptr;
  QLineEdit *EdFont[3] = {};
  QLabel *BGPanel = nullptr;
  QComboBox *cbdec = nullptr;
  QCheckBox *Cb1 = nullptr, *Cb3 = nullptr, *Cb4 = nullptr, *Cb5 = nullptr, *Cb6 = nullptr, *Cb7 = nullptr;
  // Colour buttons by tag: 1 sub-field colour, 2 disabled sub-fields, 3 form colour.
  QPushButton *Btc1 = nullptr, *Btc1b = nullptr, *BgColBt = nullptr, *BtP1 = nullptr, *BTSelDir = nullptr;
  QPushButton *Btf[3] = {};
  QPushButton *BtFonts = nullptr, *DelAllButton = nullptr, *BtRtf2 = nullptr, *BtEditPrg = nullptr,
              *BtNewFile = nullptr, *BtNewField = nullptr, *BtOK = nullptr,
              *BtUeb = nullptr, *BtAbbr = nullptr;

  // The controls' values as ApplySettings takes them.
  OptionValues Values() const;
  void OnAnyChange();
  void LbFormSizeChange();
  void edcExit();
  void AltChange();
  void cbdecChange();
  void BtFontsClick();
  void color(int tag);
  void BtfClick(int i);
  void BtP1Click();
  void BTSelDirClick();
  void BtNewFileClick();
  void BtNewFieldClick();
  void DelAllButtonClick();
  void BtOKClick();
  void BtUebClick();
  const OptionButtons &Buttons() const { return buttons_; }
  // Places the controls of a page (an index of PageControl) for the window's size.
  void ArrangeControls(int page);
  static constexpr int kDisplayPage = 0, kControlPage = 1, kToolsPage = 2;

  // The form, style-sheet and program tools, the user-data files, the documentation and
  // about pages (HPOptions3tools.cpp).
  QPushButton *BtEditForm = nullptr, *BtOptions = nullptr, *FeditBt = nullptr;
  QLineEdit *UsrAppEdit = nullptr;
  std::vector<QLabel *> DocLabels;
  QLabel *AboutText = nullptr, *Label5 = nullptr;
  void BtEditFormClick();
  void BtRtf2Click();
  void BtPrgClick();
  void BtEditPrgClick();
  void FeditBtClick();
  void sgPDFClick(int entry);
  void Label5Click();

 protected:
  void FormClose(CloseAction &action) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void FormCreate();
  // Every control from the settings in force.
  void FillControls();
  void ShowButtons();
  void BuildToolsAndPages();
  // Runs a tool with this window hidden meanwhile; Cancel reads its first caption again.
  void RunTool(const std::function<void()> &tool);
  // Changes to the working folder for a tool; false after showing why it could not.
  bool ToWorkingFolder();

  // A display page row: label, control, first row, rows, width (0: to the edit column's end)
  // and the button beside the control.
  struct DisplayRow {
    QWidget *label, *control;
    int first, rows, width;
    QPushButton *side;
  };
  std::vector<DisplayRow> displayRows_;
  OptionButtons buttons_;
  std::vector<FormSizeItem> sizes_;
  int sizeIndex_ = 0;
  int32_t altCode_ = 0;
  bool filling_ = false;
};

// Shows the window modally with owner.
void ShowOptionsWindow(QWidget *owner);
// The launcher's Options button opens the window.
void InstallOptionsWindow();
