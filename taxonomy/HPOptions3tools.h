// The tools the options window reaches, as far as they need no window: a table's form in
// the layout editor, the extended-options program and the program list, a file of the
// user-data folder in the text editor, and the documents that ship with the programs.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kFormPickList = "EditForm.pck";
constexpr const char *kExtendedOptionsProgram = "OPT26.PRF";

// The layout editor's caption for a table: its title, a blank, folder and file name in
// parentheses.
std::string FormEditCaption(const std::string &title, const std::string &folder, const std::string &file);

// The form of the chosen table (folder and file; the extension forced to DBF) in the layout
// editor, the table's folder current meanwhile. Every work area is closed afterwards, a
// failure is shown and the previous folder returns. 0 or the error id.
int32_t EditTableForm(const std::string &chosen, void *owner);

// Runs OPT26.PRF of the working folder (the current folder when none is set) with errors
// reported; the current folder returns afterwards. True when it ran without error.
bool RunExtendedOptions(void *owner);
// Runs the program list of folder when it is there (found whatever its case), its errors
// not reported. True when it ran without error.
bool RunProgramList(const std::string &folder, void *owner);

// A file of the user-data folder in the text editor, that folder current meanwhile. The
// previous folder returns.
void EditUserDataFile(const std::string &file, void *owner);

// A document that ships beside the programs: its file (a manual names its PDF) and the
// message that describes it.
struct DocumentationEntry {
  const char *file;
  int hint;
};
const std::vector<DocumentationEntry> &DocumentationEntries();
// The entry's description in the current language.
std::string DocumentationHint(const DocumentationEntry &e);
// Where the documents lie: "" for the program folder (tests point it elsewhere).
extern std::string DocumentationFolder;
// The entry's file beside the programs; a manual whose PDF was not built is its Markdown
// source when that is there.
std::string DocumentationPath(const DocumentationEntry &e);
// That file as its row names it: relative to the folder of the documents.
std::string DocumentationShownName(const DocumentationEntry &e);
// Opens the entry's file with the desktop's program for it. 0 or the platform's code
// (2 when the file is missing: nothing is started); a failure, at once or later, is told
// in a box that names the file and what is missing.
int32_t OpenDocumentation(const DocumentationEntry &e, intptr_t owner);

// The lines of the about page, centred one under the other.
std::vector<std::string> AboutLines();
