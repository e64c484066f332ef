// The RTF style-sheet editor: general values of the document, the font table and up to
// 40 paragraph and character formats; saving writes <name>.FDN, .FCH and .WDM at once.
#pragma once
#include <string>

#include "platform/qt/VxForm.h"
#include "textout/RTFSheet.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TColorGrid;

class TRTFFmt2 : public TForm {
  Q_OBJECT
 public:
  explicit TRTFFmt2(QWidget *owner);
  ~TRTFFmt2() override;

  // document
  QGroupBox *GroupBox1;
  QLabel *Label1, *LbFileName, *LbTE2, *LbCB3, *LbCB4, *Label37, *LbCB7, *Label32;
  QLabel *LbTML, *LbTMR, *LbTMO, *LbTMU;
  QLineEdit *TE2, *TML, *TMR, *TMO, *TMU;
  QComboBox *CB3, *CB4, *CB7;
  QPushButton *Button1;
  // format
  QGroupBox *GroupBox2;
  QLabel *Label5, *Label6, *Label7, *Label8, *LbTE9, *LbTE31;
  QComboBox *CB5, *CB6;
  QLineEdit *TE7, *TE8, *TE9, *TE31;
  QPushButton *BtNewF;
  // paragraph
  QGroupBox *GroupBox3;
  QLabel *Label10, *Label11, *Label15, *Label30, *Label19;
  QLabel *LbTE17, *LbTE18, *LbTE19, *LbTE21, *LbTE22, *LbTE23, *LbTE24, *LbTE25, *LbTE26;
  QRadioButton *RB12, *RB13, *RB14, *RB15;
  QLineEdit *TE17, *TE18, *TE19, *TE21, *TE22, *TE23, *TE24, *TE25, *TE26, *ZEdit;
  QRadioButton *RBZ1, *RBZ2, *RBZ3, *RBZ4;
  QCheckBox *CH27, *CH28, *CH29;
  QComboBox *CB30;
  // character
  QGroupBox *GroupBox4;
  QLabel *LbCB33, *LbTE34, *Label26, *Label27, *Label28, *Label29;
  QComboBox *CB33;
  QLineEdit *TE34;
  QCheckBox *CH35, *CH36, *CH37, *CH38, *CH39, *ch40, *ch41, *ch42, *ch43, *ch44;
  TColorGrid *TF45;
  // borders
  QGroupBox *GroupBox5;
  QCheckBox *cblines, *cbBox, *cbll, *cblr, *cblo, *cblu;
  QLabel *LbTeAb, *LbTeTh;
  QLineEdit *TeAb, *TeTh;
  // buttons
  QPushButton *BtLoad, *BtSave, *BtSaveAs, *BtNew, *BtQuit;

  StyleSheet Sheet;
  StyleFormat Work;   // the format being edited
  int WorkIndex = 0;  // its place in Sheet.formats
  bool Dirty = false;

  // Everything ShowStyleSheetEditor does before the window is shown.
  void PrepareEditor();
  // Prepares and shows the window modally; it frees itself when closed.
  int ShowStyleSheetEditor();
  void ResetFormat();
  bool LoadFormat();
  bool SaveFormat(bool ask);
  bool CheckSave();
  bool requestfilename(std::string &name);
  void UpdateControls(bool dirty);

  void BtLoadClick();
  void BtNewClick();
  void BtNewFClick();
  void Button1Click();
  void BtQuitClick();
  void CB5Exit(int index);
  void TE7Exit();
  void RBZ1Click(int kind);
  void ZEditExit();

 protected:
  void FormClose(CloseAction &action) override;

 private:
  bool showing_ = false;     // controls being filled: no handler stores
  bool quitAgreed_ = false;  // Quit asked already
  void Build();
  void Connect();
  void FillFontLists();
  void FillFormatList();
  void ShowGeneral();
  void ShowFormat();
  void StoreWork();
  void Edited() { UpdateControls(true); }
};

// Platform dialogs the editor uses; tests replace them. nullptr restores the Qt dialogs.
using SheetFontDialogFn = bool (*)(QWidget *owner, std::string &fontName);
using SheetSaveNameFn = bool (*)(QWidget *owner, const std::string &filter, std::string &name);
void SheetFontDialogHook_Set(SheetFontDialogFn fn);
void SheetSaveNameHook_Set(SheetSaveNameFn fn);

// Opens the editor for an owner window: hidden and disabled while the editor runs (the
// editor is shown only when it fits on the screen).
void OpenStyleSheetEditor(QWidget *owner);
