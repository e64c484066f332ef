// What the file selection dialog lists: the files of the current folder under one or more
// masks, each with the name the user sees (a caption line, a table alias or the file name),
// sorted by that name; the recent-folder list; the kinds of files the preview knows.
// The window (support/win/HWFileSelect3) only shows what these routines decide.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/HSfil2.h"

constexpr int kFileSelectMax = 1024;       // entries of the file list and of a multi-select result
constexpr int kRecentFolderMax = 16;       // entries AddRecentEntry keeps
constexpr int kRecentFolderLast = 16;      // last index SaveRecentList writes
constexpr int64_t kTextPreviewMax = 63999; // larger text files are not previewed
constexpr int64_t kRtfPreviewMax = 102399;
constexpr int kSmallFileMax = 50;          // files this small carry no caption
extern const char *const kDefaultPickFile; // "DirPick.pck"
extern const char *const kFileTooLarge;    // "(File too large)"

// One line of the file list: the shown name and the file's name without folder.
struct FileSelectEntry {
  std::string shown;
  std::string file;
};

// One entry of a multi-select result: folder (with its trailing separator) and file name.
struct FileSelectPick {
  std::string folder;
  std::string file;
};

// Display options: 0 and 2 file names, 1 captions, 3 table aliases, 4 by the file's kind.
enum : uint8_t { fsoNames = 0, fsoCaptions = 1, fsoNames2 = 2, fsoAliases = 3, fsoByKind = 4 };

enum class FileKind { Other, Text, Table, Picture, Rtf };

// Whether ext (upper case, no dot) is one of the '*'-separated names of list; the whole
// extension must match, so "XT" or "" are not text types.
bool ExtInList(std::string_view ext, std::string_view list);
FileKind FileKindOf(std::string_view fileName);
// Text files of this kind hold code page 437 text, except MVQ and command (HPR) files.
bool PreviewAsOem(std::string_view fileName);

// The shown name of a file with a caption line (options 1 and 4); the file name when it
// has none. path is the file's full name; language 0 German, 1 English, 2 Spanish.
std::string CaptionShownName(const std::string &path, const std::string &fileName, int language,
                             bool showTrueNames);

// The caption and chart kind of a chart data file for file lists: the caption line of the
// user's language (";C: " lines 1 to 3, code page 437), the kind from the first ";D: " line
// among lines 2 to 6. Nothing for files of 50 bytes or less or that cannot be opened.
// mode 1 shows the caption, 2 the file name, " : " and the caption; caption is cut to
// maxLen. A kind that cannot be read stays 0.
void ReadChartCaption(const std::string &fileName, std::string &caption, int maxLen, int &kind, int mode,
                      bool skipCheck);

// The alias of a table by its full name; false when the table cannot be opened (it is then
// left out of the list). Supplied by the caller, since tables live above this library.
using TableAliasFn = std::function<bool(const std::string &path, std::string &alias)>;

struct FileListRequest {
  std::string folder;  // the folder to list, with or without its trailing separator
  std::string mask;    // one or more masks separated by blanks
  uint8_t option = fsoNames;
  int language = 0;
  bool showTrueNames = false;
  bool doubleAmpersands = false;  // owner-drawn lists draw '&' as an accelerator
  TableAliasFn tableAlias;        // empty: tables are shown by file name
};

// Files of the folder that match the masks (neither hidden nor folders), at most
// kFileSelectMax, sorted ascending by shown name (ties keep their listing order).
std::vector<FileSelectEntry> ListSelectableFiles(const FileListRequest &request);

// A typed mask with a folder separator, or an empty one, becomes "*.*".
std::string CleanMask(std::string_view mask);

// Splits a start name at its last separator: the folder part (with the separator) goes to
// folder, the rest stays in name; an empty name becomes "*.*".
void SplitStartName(std::string &name, std::string &folder);

// The current folder with a trailing separator.
std::string CurrentFolderWithSep();
// The entry the recent-folder list receives for a folder: without its trailing separator
// when it is longer than three characters.
std::string RecentFolderEntry(const std::string &folderWithSep);
// Drops the entries that can no longer be made the current folder; the current folder
// stays what it was.
void PruneRecentFolders(PickListBox &list);
