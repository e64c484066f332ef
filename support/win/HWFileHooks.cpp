#include "support/win/HWFileHooks.h"

#include <QWidget>

#include "commands/HDCom.h"
#include "engine/HDMemo.h"
#include "support/win/HWFileSelect3.h"
#include "support/win/HWPSel.h"

namespace {
SelectFileFn headlessFile = nullptr;
SelectFolderFn headlessFolder = nullptr;
MemoFileSelectFn headlessMemo = nullptr;

// Command and program files are shown by their caption lines.
std::string PickCommandFile(const std::string &mask, WindowHandle owner) {
  std::string name = mask;
  if (!SelectFilePath(name, kFileNameMax, static_cast<QWidget *>(owner), fsoByKind)) return {};
  return name;
}

std::string PickFolder(const std::string &start, WindowHandle owner) {
  std::string result;
  SelectFolder(static_cast<QWidget *>(owner), true, start, result);
  return result;
}

bool PickTextFile(const std::string &mask, std::string &chosen, void *owner) {
  std::string name = mask;
  if (!SelectFilePath(name, kFileNameMax, static_cast<QWidget *>(owner), fsoNames)) return false;
  chosen = name;
  return true;
}
}  // namespace

void InstallFileSelectHooks() {
  if (!headlessFile) {
    headlessFile = SelectFileHook;
    headlessFolder = SelectFolderHook;
    headlessMemo = MemoFileSelectHook;
  }
  SelectFileHook = PickCommandFile;
  SelectFolderHook = PickFolder;
  MemoFileSelectHook = PickTextFile;
}

void RemoveFileSelectHooks() {
  if (!headlessFile) return;
  SelectFileHook = headlessFile;
  SelectFolderHook = headlessFolder;
  MemoFileSelectHook = headlessMemo;
}
