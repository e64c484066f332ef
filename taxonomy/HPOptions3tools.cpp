/*
 * Runs the editors and option programs reached from the options window and finds the documents
 * shipped beside them. Functions that hold a FolderKeeper put the caller's current folder back on
 * each return, early ones included. The table editor works as a chain in which the first failure
 * skips the later steps but still reaches the clean-up and the error box. DocumentationPath makes
 * the choice between PDF and Markdown once, and both the shown name and the opening of a document
 * go through it.
 */
#include "taxonomy/HPOptions3tools.h"

#include <filesystem>

#include "commands/HAMain2.h"
#include "commands/HDPrg.h"
#include "commands/HDSettings.h"
#include "engine/HDMemo.h"
#include "engine/HDStruct.h"
#include "engine/HDUSE.h"
#include "forms/HDForm6edit.h"
#include "platform/os/osenv.h"
#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSfil2.h"
#include "support/HSmes3.h"
#include "support/HSopen.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"
#include "taxonomy/HPOptions3.h"

namespace {

// An empty folder stays empty, so a name joined to it remains relative to the current folder.
// "/base" becomes "/base/", and "/base/" is kept.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !OsIsSeparator(folder.back())) folder += '/';
  return folder;
}

// The folder that was current returns when the tool ends, whatever it changed to.
class FolderKeeper {
 public:
  FolderKeeper() : folder_(OsCurrentFolder()) {}
  ~FolderKeeper() { ChangeDir(folder_); }
  // A copy would change the folder back a second time, at a moment its owner did not choose.
  FolderKeeper(const FolderKeeper &) = delete;
  FolderKeeper &operator=(const FolderKeeper &) = delete;

 private:
  std::string folder_;
};

}  // namespace

std::string FormEditCaption(const std::string &title, const std::string &folder, const std::string &file) {
  return title + " (" + folder + file + ")";
}

// error ids: 55010101, 55010201, 55010301
int32_t EditTableForm(const std::string &chosen, void *owner) {
  if (chosen.empty()) return 0;
  FolderKeeper keep;
  // The table is opened by its bare name, which works because its folder is made current first.
  std::string file = FileNamePart(chosen);
  ForceExt(file, "DBF", 255);
  const std::string folder = FolderOf(chosen);
  int32_t result = 0;
  // A name chosen without a folder is looked for in the current folder.
  if (!folder.empty()) {
    if (int32_t r = ChangeDir(folder)) result = PushErr(55010101, r, folder);
  }
  WorkArea *area = nullptr;
  if (result == 0) {
    if (int32_t r = OpenTable(file, area, true, false, owner, otFormAliases, 0)) result = PushErr(55010201, r, file);
  }
  if (result == 0) {
    // A Language of 3 or more falls back to the alias at index 0.
    const std::string title = area->tableAlias[Language < 3 ? Language : 0];
    FormDef *form = nullptr;
    // Objects 200 and 201 stay where the application put them.
    if (int32_t r = EditFormLayout(area, form, owner, std::string(), false, true, false,
                                   FormEditCaption(title, WithSeparator(OsCurrentFolder()), file)))
      result = PushErr(55010301, r, file);
  }
  WorkArea *none = nullptr;
  CloseAllWorkAreas(none);
  // A layout left without saving is a notice, shown only to those who asked for notices.
  if (ErrorPending()) ShowError(owner, ShowWarningErrors != 0, false);
  return result;
}

bool RunExtendedOptions(void *owner) {
  FolderKeeper keep;
  const std::string program = WithSeparator(WorkingDir) + kExtendedOptionsProgram;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  return RunProgramFile(area, buffer, program, nullptr, owner, true, true, false, "", false, false);
}

bool RunProgramList(const std::string &folder, void *owner) {
  // The check comes first, so a missing list returns false without starting anything.
  if (!ProgramListAvailable(folder)) return false;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  return RunProgramFile(area, buffer, WithSeparator(folder) + kProgramListFile, nullptr, owner, false, true, false,
                        "", false, false);
}

void EditUserDataFile(const std::string &file, void *owner) {
  if (file.empty()) return;
  FolderKeeper keep;
  if (!UserDataDir.empty()) ChangeDir(UserDataDir);
  EditTextFile(file, std::string(), false, owner, false, false);
}

// messages: 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012
const std::vector<DocumentationEntry> &DocumentationEntries() {
  static const std::vector<DocumentationEntry> entries = {
      {"docs/getting-started.pdf", 2005}, {"docs/commands.pdf", 2006}, {"docs/programs.pdf", 2007},
      {"docs/forms.pdf", 2008},           {"docs/morvanta.pdf", 2009}, {"docs/mgraph2.pdf", 2010},
      {"docs/mrvmap.pdf", 2011},          {"docs/demtiler.pdf", 2012}, {"README.md", 2002},
      {"MRVDEMO/README.TXT", 2003},       {"demo/README.TXT", 2004},
  };
  return entries;
}

std::string DocumentationHint(const DocumentationEntry &e) { return MsgText(e.hint); }

std::string DocumentationFolder;

namespace {
// DocumentationShownName cuts off as many characters as this returns, so both functions must build
// on the same base.
std::string DocumentsBase() { return WithSeparator(DocumentationFolder.empty() ? OsProgramFolder() : DocumentationFolder); }
}  // namespace

std::string DocumentationPath(const DocumentationEntry &e) {
  // "docs/forms.pdf" becomes "docs/forms.md" only when the PDF is missing and the source is there.
  // With neither present the PDF path is returned, so the PDF is the file named as missing.
  const std::string path = DocumentsBase() + e.file;
  if (path.ends_with(".pdf") && !std::filesystem::exists(path)) {
    // A build without the PDF tools ships the manuals as their Markdown sources.
    const std::string source = path.substr(0, path.size() - 4) + ".md";
    if (std::filesystem::exists(source)) return source;
  }
  return path;
}

// The name follows the file really chosen: the row shows "docs/forms.md" when the Markdown source
// stands in for the PDF.
std::string DocumentationShownName(const DocumentationEntry &e) { return DocumentationPath(e).substr(DocumentsBase().size()); }

int32_t OpenDocumentation(const DocumentationEntry &e, intptr_t owner) {
  return OpenWithProgram(DocumentationPath(e), owner);
}

// messages: 1495, 1496
std::vector<std::string> AboutLines() {
  return {MsgText(1495), MsgText(1496) + " " + VersionText(true), "", "Vendrix for Linux",
          "Qt 6 draws the windows; the coastlines of the maps are GSHHG data, made with GMT."};
}
