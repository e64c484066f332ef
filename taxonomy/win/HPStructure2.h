// The table structure editor (TMRV8): a table's fields listed with aliases, types and marks;
// new fields added, added ones changed, fields marked for removal, and the change applied.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/qt/VxForm.h"
#include "taxonomy/HPStructure2.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class TMemoLink;

class TMRV8 : public TForm {
  Q_OBJECT
 public:
  explicit TMRV8(QWidget *owner);
  ~TMRV8() override;

  QPushButton *Bt1 = nullptr, *Bt2 = nullptr, *Bt3 = nullptr, *Bt4 = nullptr, *BtGo = nullptr, *BtExit = nullptr;
  QLabel *Lb1 = nullptr, *Lb2 = nullptr, *Lb3 = nullptr, *Lb4 = nullptr;
  QLabel *Label2 = nullptr, *Label2a = nullptr, *Label2b = nullptr;
  QLineEdit *Ed1 = nullptr, *Ed1A = nullptr, *Ed1B = nullptr, *Ed1C = nullptr, *Ed2 = nullptr, *Ed3 = nullptr;
  std::array<QRadioButton *, 8> rb{};  // by type 1..7; rb[0] unused
  QCheckBox *cbx1 = nullptr, *cbx2 = nullptr;
  QListWidget *LBox = nullptr;
  QPlainTextEdit *SMemo = nullptr;

  StructureModel model;

  // A caller with a table ready sets these and loads before showing the window.
  void LoadTable(const std::string &tableFile, const std::string &displayText);

  void Bt1Click();
  void Ed1Exit();
  void RbExit(int type);
  void Ed2Exit();
  void Ed3Exit();
  void Bt2Click();
  void Bt3Click();
  void Bt4Click();
  void LBoxClick();
  void BtGoClick();

 protected:
  void FormClose(CloseAction &action) override;
  bool FormKey(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void FormCreate();
  void ReadInputs();
  void ShowModel();

  std::unique_ptr<TMemoLink> memoLink_;
  bool showing_ = false;
};

// Sets the editor's table chooser (the file selection dialog with its pick list).
void InstallStructureWindows();
// Opens the editor modally on a table (empty: none yet); the options window's button.
void ShowStructureEditor(QWidget *owner, const std::string &tableFile = "", const std::string &displayText = "");
// The structure tools (this editor, the new-table window, the form layout) close every work
// area: while an application base is open they are refused, and the refusal is shown.
bool RefusedWhileBaseOpen(QWidget *owner);
