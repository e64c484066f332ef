// What the file-type selection dialog lists: the files of the system's own types, each by
// the caption in its first lines (or by its file name), the masks of a type and the
// places offered as drives. The window (support/win/HWXSel2) only shows what these decide.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kFileTypeCount = 22;      // types 0..21
constexpr int kFileTypeOwnMask = 21;    // the caller's own mask
constexpr int kFileTypeBackground = 14; // .BGM background descriptions
constexpr size_t kExtSelResultMax = 255;
constexpr int kExtSelMultiMax = 1024;   // pairs a multiple selection hands back

struct FileTypeDef {
  const char *ext;
  bool caption;  // listed by caption, else by file name
};
extern const FileTypeDef FileTypes[kFileTypeCount];

// The caption of a file of the system's types (code page 437 in the file, Windows-1252
// returned): line 1, or with language 1 or 2 the next caption lines; the file name when
// there is none. With names, "NAME.EXT : " goes before the caption; without, a caption
// holding a drive and folder is cut to the folder. kind: the first number after ";D: ".
void ReadFileCaption(const std::string &fileName, std::string &text, bool names, int &kind);

// The mask the dialog starts with for a start name and type: the name's extension replaced
// by the type's ("*" gives "*.BGM" for type 14); type 21 keeps the name.
std::string FileTypeMask(const std::string &name, int type);

// Masks separated by ";".
std::vector<std::string> SplitMasks(std::string_view masks);

// One line of the list: what is shown, the caption alone (trimmed) and the file name.
struct ExtSelEntry {
  std::string shown;
  std::string caption;
  std::string file;
};

// The files of folder under the masks, not hidden and no folders, by caption or name as
// the type says, sorted by what is shown; entries with an empty text are left out.
std::vector<ExtSelEntry> ListFileTypeEntries(const std::string &folder, std::string_view masks, int type,
                                             bool names);

// The places the drive list offers: the root, the home folder and mounted volumes.
std::vector<std::string> ExtSelDrives();
