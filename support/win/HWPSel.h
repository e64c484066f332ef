// Folder picker: a drive box and a folder tree; SelectFolder is its entry routine.
#pragma once
#include <cstdint>
#include <string>

#include "platform/qt/VxForm.h"

class QComboBox;
class FolderTree;
class QTreeView;

// The picker's size between calls, for the life of the program (500 x 500 at start).
extern int32_t FolderDialogWidth;
extern int32_t FolderDialogHeight;

class TSelectPath : public TForm {
  Q_OBJECT
 public:
  explicit TSelectPath(QWidget *owner);

  QComboBox *DriveComboBox1;
  QTreeView *DirectoryOutline1;
  QPushButton *Button1;  // OK
  QPushButton *Button2;  // cancel

  bool ShowDrives = false;
  std::string *ResultVar = nullptr;

  // The tree's folder (system name), and moving the tree there.
  std::string Directory() const;
  void SetDirectory(const std::string &folder);
  void FormResize();
  void Button1Click();
  void Button2Click();

 protected:
  void resizeEvent(QResizeEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void FormClose(CloseAction &action) override;

 private:
  void ShowWanted();
  FolderTree *model_;
  QString wanted_;  // the folder to show until the person moves in the tree
  bool showing_ = false;
  bool created_ = false;
};

// Shows the picker at start (failing that at the root, failing that where the program
// is); result receives the chosen folder with a trailing separator, or "" on cancel. It is
// left unchanged when no folder could be opened at all.
void SelectFolder(QWidget *owner, bool showDrives, const std::string &start, std::string &result);
