/*
 * Replaces the hooks for choosing files, folders, memo texts and style sheets and for previewing
 * pictures with functions that open the dialogs. InstallFileSelectHooks saves the earlier hooks
 * before it sets its own, and RemoveFileSelectHooks puts them back. The functions between them
 * adapt each hook's signature to the dialog call behind it.
 */
#include "support/win/HWFileHooks.h"

#include <QWidget>

#include "commands/HDCom.h"
#include "engine/HDMemo.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWGraph.h"
#include "textout/RTFEdit.h"
#include "support/win/HWPSel.h"

namespace {
// A null here also means that nothing has been saved yet.
SelectFileFn headlessFile = nullptr;
SelectFolderFn headlessFolder = nullptr;
MemoFileSelectFn headlessMemo = nullptr;
FileSelectPictureFn headlessPicture = nullptr;

// Command and program files are shown by their caption lines.
std::string PickCommandFile(const std::string &mask, WindowHandle owner) {
  std::string name = mask;
  // The mask goes in as the start name and the chosen path comes back in the same string;
  // cancelling gives an empty one.
  if (!SelectFilePath(name, kFileNameMax, static_cast<QWidget *>(owner), fsoByKind)) return {};
  return name;
}

std::string PickFolder(const std::string &start, WindowHandle owner) {
  std::string result;
  SelectFolder(static_cast<QWidget *>(owner), true, start, result);
  return result;
}

// The preview shows the picture fitted into the box, without labels.
bool PreviewPicture(QWidget *image, int boxWidth, int boxHeight, const std::string &fileName, QWidget *owner) {
  // The cast is unchecked, so whoever calls the hook must pass a TImage.
  return ShowPictureFile(boxWidth, boxHeight, fileName, static_cast<TImage *>(image), owner, nullptr, std::string(),
                         nullptr, 0, nullptr);
}

// Style sheets are chosen with their own pick list.
bool PickSheetFile(const std::string &mask, const std::string &pickList, std::string &chosen, WindowHandle owner) {
  std::string name, folder, shown;
  if (!ShowFileSelect(name, kFileNameMax, folder, kFileNameMax, shown, kFileNameMax, fsoNames,
                      static_cast<QWidget *>(owner), pickList, false, false, nullptr) ||
      name.empty())
    return false;
  // The folder has to come back with its separator, as the two parts are simply joined.
  chosen = folder + name;
  return true;
}

bool PickTextFile(const std::string &mask, std::string &chosen, void *owner) {
  std::string name = mask;
  if (!SelectFilePath(name, kFileNameMax, static_cast<QWidget *>(owner), fsoNames)) return false;
  chosen = name;
  return true;
}
}  // namespace

void InstallFileSelectHooks() {
  // Saved at the first call alone: a second one would take the dialog functions for the earlier
  // hooks, and removing could no longer restore those.
  if (!headlessFile) {
    headlessFile = SelectFileHook;
    headlessFolder = SelectFolderHook;
    headlessMemo = MemoFileSelectHook;
    headlessPicture = FileSelectPictureHook;
  }
  SelectFileHook = PickCommandFile;
  SelectFolderHook = PickFolder;
  MemoFileSelectHook = PickTextFile;
  FileSelectPictureHook = PreviewPicture;
  SheetSelectFileHook_Set(PickSheetFile);
}

void RemoveFileSelectHooks() {
  // Without an earlier install the saved pointers are null and must not be put into the hooks.
  if (!headlessFile) return;
  SelectFileHook = headlessFile;
  SelectFolderHook = headlessFolder;
  MemoFileSelectHook = headlessMemo;
  FileSelectPictureHook = headlessPicture;
  SheetSelectFileHook_Set(nullptr);
}
