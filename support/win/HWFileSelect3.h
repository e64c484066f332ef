// The file selection dialog every subsystem asks the user for files with: folders, recent
// folders, the files under one or more masks by their shown names, previews of texts, table
// structures, pictures and RTF documents, and a result of one or several files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/VxForm.h"
#include "support/HSFileList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TImage;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTextEdit;

// Shows a picture file in the preview's image box (sized boxWidth x boxHeight); true when
// shown. The default shows none: the picture display of the library connects here.
using FileSelectPictureFn = bool (*)(QWidget *image, int boxWidth, int boxHeight, const std::string &fileName,
                                     QWidget *owner);
extern FileSelectPictureFn FileSelectPictureHook;

class TFileSelect : public TForm {
  Q_OBJECT
 public:
  explicit TFileSelect(QWidget *owner);

  QComboBox *DriveBox;
  QListWidget *DLB1;       // folders: ".." and the subfolders of the current folder
  QListWidget *Lb2;        // recent folders
  QLineEdit *Edit1;        // mask
  QListWidget *ListBox1;   // files by shown name
  QLabel *eRealName;       // file name of the selected entry
  QCheckBox *cb1;          // file names beside captions
  QCheckBox *cb2;          // preview
  QPushButton *Button1;    // select
  QPushButton *Button2;    // cancel
  QPlainTextEdit *Memo1;   // text and table-structure preview
  TImage *Image1;          // picture preview
  QTextEdit *RText;        // RTF preview

  // Dialog state (set by ShowFileSelect before the dialog is shown).
  std::string Mask = "*.*";
  std::string PickFile = kDefaultPickFile;
  uint8_t Option = fsoNames;
  bool Compact = false;
  bool Preview = false;
  bool Multi = false;
  std::string *FileVar = nullptr, *FolderVar = nullptr, *DisplayVar = nullptr;
  std::vector<FileSelectPick> *MultiList = nullptr;
  std::string StartDir;
  bool Confirmed = false;

  // The list as filled last (shown name and file name of each line).
  const std::vector<FileSelectEntry> &Entries() const { return entries_; }

  void FillFileList();
  void ListBox1Click();
  void Confirm();
  void Cancel();
  void Edit1Exit();
  void Lb2DblClick();
  void cb1Click();
  void cb2Click();
  void DLB1Activate(int row);
  void DoLayout();
  // Moves the folder list to folder (and refills the list); false when it cannot be entered.
  bool SetFolder(const std::string &folder);
  void LoadRecentFolders();

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool FormKey(QKeyEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void FillFolderList();
  void HidePreview();
  std::vector<FileSelectEntry> entries_;
  bool busy_ = false;
  bool shownOnce_ = false;
};

// The folder list of a file dialog: ".." (except at the root) and the visible subfolders of
// the current folder.
void FillFolderListBox(QListWidget *list);
// The recent-folder list from the pick file, without folders that are gone.
void LoadRecentFolderList(QListWidget *list, const std::string &pickFile);
// A recent-folder entry as a folder to enter (with its trailing separator).
std::string RecentEntryFolder(std::string entry);

// While false, changes of the folder list do not refill the file list.
extern bool FileSelectRefreshAllowed;

// Shows the dialog modally. fileName may hold a start name or masks (with or without a
// folder), folder a start folder. On return: file name without folder, folder with its
// trailing separator and the shown name, each cut to its maximum; all empty on cancel.
// True when a file (or, in multi-select, at least one) was confirmed. With multi and a
// list, the list receives one entry per chosen file; it is left as it was on cancel.
bool ShowFileSelect(std::string &fileName, size_t fileMax, std::string &folder, size_t folderMax,
                    std::string &display, size_t displayMax, uint8_t option, QWidget *owner,
                    const std::string &pickFile, bool compact, bool multi, std::vector<FileSelectPick> *multiList);

// The dialog with the default pick file and full layout; fileName receives folder and file
// name (cut to fileMax), or "" on cancel.
bool SelectFilePath(std::string &fileName, size_t fileMax, QWidget *owner, uint8_t option);
