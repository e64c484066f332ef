// The file-type selection dialog: files of one of the system's types listed by the caption
// in their first lines, with a drive list, the folders, the recently used folders (shared
// with the other file choosers in "DirPick.pck"), a mask field and a switch that adds the
// file names to the captions.
#pragma once
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "support/HSFileList.h"
#include "support/HSXSel2.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Kept for the run of the program: the names switch and the dialog's last size.
extern bool ExtSelNames;
extern int ExtSelWidth, ExtSelHeight;

class TFileExtSel : public TForm {
  Q_OBJECT
 public:
  explicit TFileExtSel(QWidget *owner, bool multi);

  QComboBox *DriveComboBox1;
  QListWidget *DLB1;      // ".." and the subfolders of the current folder
  QListWidget *Lb2;       // recent folders
  QLineEdit *Edit1;       // masks separated by ";"
  QListWidget *ListBox1;  // files by caption; the caption and file name are the item's data
  QLabel *Label1;         // file name of the selected entry
  QCheckBox *cb1;         // names switch
  QPushButton *Button1;   // choose
  QPushButton *Button2;   // quit

  int Type = 0;
  std::string PickFile = kDefaultPickFile;
  bool Multi = false;
  std::string StartDir;
  // The caller's result variables (set before the dialog is shown).
  std::string *CaptionVar = nullptr, *FolderVar = nullptr, *FileVar = nullptr;
  std::vector<FileSelectPick> *MultiBuf = nullptr;

  void FillFileList();
  bool SetFolder(const std::string &folder);
  void LoadRecentFolders();
  void ListBox1Click();
  void Button1Click();
  void Button2Click();
  void Edit1Exit();
  void cb1Click();
  void Lb2DblClick();
  void DLB1Click(int row);
  void DriveComboBox1Change(int index);

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void FillFolderList();
  void DoLayout();
  bool shown_ = false;
};

// Shows the dialog modally. folder: start folder or empty; name: start name or mask (a
// folder part becomes the start folder). With multi and multiBuf the chosen (folder, file)
// pairs go to multiBuf (at most 1024; more are refused with a message). caption, folder
// and fileName receive the choice; folder and fileName are empty when the user quits.
void ShowFileExtSel(const std::string &startFolder, const std::string &name, int type,
                    std::vector<FileSelectPick> *multiBuf, bool multi, const std::string &pickFile, QWidget *owner,
                    std::string &caption, std::string &folder, std::string &fileName);

// The map's call: name in, folder and file name of the chosen file out (empty: none).
void SelectMapFile(std::string &name, QWidget *owner, int type);
