/*
 * Builds the sorted list of a folder's files for selection. ListSelectableFiles takes the masks
 * one after the other, drops repeats and shows a caption from CaptionShownName, an alias from the
 * caller's callback or the plain file name; FileKindOf decides between them when the request goes
 * by kind. CaptionShownName and ReadChartCaption both read the first lines of a file and leave the
 * choice of language to CaptionLine. Smaller helpers tidy masks, start names and recent folders;
 * PruneRecentFolders changes the process's current folder while it runs and then sets it back.
 */
#include "support/HSFileList.h"

#include <algorithm>

#include "platform/os/osfile.h"
#include "platform/os/osnames.h"
#include "support/HSstr1.h"

const char *const kDefaultPickFile = "DirPick.pck";
const char *const kFileTooLarge = "(File too large)";

namespace {
constexpr std::string_view kTextTypes = "ASC*BGM*VX2*ENT*EVT*EXT*FD*FDN*FRM*HPR*LBA*LIB*LST*MVQ*MMP*PRF*MRV*RFM*TXT";
constexpr std::string_view kPictureTypes = "BMP*EMF*GIF*JPG*JPEG*WMF";
constexpr size_t kCaptionMax = 250;

std::string UpperExt(std::string_view fileName) { return UpperCopy(ExtPart(FileNamePart(fileName))); }

bool BeginsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

std::string WithSep(std::string folder) {
  if (folder.empty() || !IsDirSep(folder.back())) folder += '/';
  return folder;
}
// The caption line of a language among the first lines (German in line 1, English and
// Spanish in lines 2 and 3 when they hold one), in Windows-1252.
std::string CaptionLine(const std::vector<std::string> &lines, int language) {
  auto captioned = [&](size_t i) { return i < lines.size() && BeginsWith(lines[i], ";C: "); };
  size_t pick = 0;
  if (language == 1 && captioned(1)) pick = 1;
  if (language == 2) pick = captioned(2) ? 2 : captioned(1) ? 1 : 0;
  std::string chosen = lines[pick];
  TranslateStr(chosen, kOemToAnsi);
  return chosen;
}
}  // namespace

bool ExtInList(std::string_view ext, std::string_view list) {
  if (ext.empty()) return false;
  while (!list.empty()) {
    const size_t star = list.find('*');
    if (list.substr(0, star) == ext) return true;
    // The last name has no '*' after it; without this stop npos + 1 would wrap to 0 and the loop
    // would not advance.
    if (star == std::string_view::npos) break;
    list.remove_prefix(star + 1);
  }
  return false;
}

FileKind FileKindOf(std::string_view fileName) {
  const std::string ext = UpperExt(fileName);
  if (ext == "DBF") return FileKind::Table;
  if (ExtInList(ext, kTextTypes)) return FileKind::Text;
  if (ExtInList(ext, kPictureTypes)) return FileKind::Picture;
  if (ext == "RTF") return FileKind::Rtf;
  return FileKind::Other;
}

// A command file holds typed lines, in the code page they are typed in (DO reads it so).
bool PreviewAsOem(std::string_view fileName) {
  const std::string ext = UpperExt(fileName);
  return ext != "MVQ" && ext != "HPR";
}

std::string CaptionShownName(const std::string &path, const std::string &fileName, int language,
                             bool showTrueNames) {
  if (FileSizeOf(path, true) <= kSmallFileMax) return fileName;
  std::string name = path;
  TextFile f;
  if (OpenTextFile(name, f, false, true, 0) != 0) return fileName;
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 3 && ReadTextLine(f, line)) lines.push_back(line);
  CloseFileQuiet(f);
  if (lines.empty() || !BeginsWith(lines[0], ";C:")) return fileName;
  const std::string chosen = CaptionLine(lines, language);
  if (!BeginsWith(chosen, ";C: ")) return fileName;
  const std::string caption = chosen.substr(4, kCaptionMax);
  if (showTrueNames) return fileName + " : " + caption;
  const size_t colon = caption.find(':');
  const size_t firstSep = caption.find('\\');
  // With a colon ahead of the first backslash, the text between that colon and the last backslash
  // is shown: "Plan:2020\old" gives "2020". When nothing lies between them, as in "Plan:\old", the
  // whole caption is shown.
  if (colon != std::string::npos && firstSep != std::string::npos && colon < firstSep) {
    const size_t lastSep = caption.rfind('\\');
    std::string between = caption.substr(colon + 1, lastSep - colon - 1);
    return between.empty() ? caption : between;
  }
  return caption;
}

void ReadChartCaption(const std::string &fileName, std::string &caption, int maxLen, int &kind, int mode,
                      bool skipCheck) {
  // Both results are reset before anything can fail, so the early returns leave an empty caption
  // and kind 0.
  caption.clear();
  kind = 0;
  std::string name = fileName;
  TextFile f;
  if (OpenTextFile(name, f, true, skipCheck, 0) != 0) return;
  if (FileSizeOf(name, true) <= kSmallFileMax) {
    CloseFileQuiet(f);
    return;
  }
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 6 && ReadTextLine(f, line)) lines.push_back(line);
  CloseFileQuiet(f);
  if (lines.empty() || !BeginsWith(lines[0], ";C:")) return;
  const std::string chosen = CaptionLine(lines, Language);
  caption = BeginsWith(chosen, ";C: ") ? chosen.substr(4, kCaptionMax) : FileNamePart(fileName);
  if (mode == 2) caption = FileNamePart(fileName) + " : " + caption;
  // The cut comes last, so the file name that mode 2 puts in front counts towards maxLen; a
  // negative maxLen means no cut.
  if (maxLen >= 0 && caption.size() > static_cast<size_t>(maxLen)) caption.resize(static_cast<size_t>(maxLen));
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!BeginsWith(lines[i], ";D: ")) continue;
    uint8_t k = 0;
    // kind changes only when the field is read without error. The first ";D: " line settles the
    // matter either way, as the break follows even a failed read.
    if (ReadLineField(std::string_view(lines[i]).substr(3), ',', 'B', 1, k, false) == 0) kind = k;
    break;
  }
}

std::vector<FileSelectEntry> ListSelectableFiles(const FileListRequest &rq) {
  std::vector<FileSelectEntry> out;
  const std::string folder = WithSep(rq.folder);
  size_t pos = 0;
  const std::string &masks = rq.mask;
  while (pos < masks.size()) {
    const size_t b = masks.find_first_not_of(' ', pos);
    if (b == std::string::npos) break;
    size_t e = masks.find(' ', b);
    if (e == std::string::npos) e = masks.size();
    const std::string mask = masks.substr(b, e - b);
    pos = e;
    std::vector<OsDirEntry> entries;
    // A mask whose listing fails adds nothing, and the remaining masks are still tried.
    if (OsListFolder(folder, mask, entries) != 0) continue;
    for (const OsDirEntry &d : entries) {
      if (d.isFolder || d.name.empty() || d.name[0] == '.') continue;  // folders and hidden files
      // The limit applies before sorting, so in a larger folder the entries kept are the first
      // ones listed, not the first by shown name.
      if (static_cast<int>(out.size()) >= kFileSelectMax) break;
      // Two masks may both match a file; it is listed once.
      if (std::any_of(out.begin(), out.end(), [&](const FileSelectEntry &x) { return x.file == d.name; }))
        continue;
      const std::string path = folder + d.name;
      uint8_t option = rq.option;
      if (option == fsoByKind) {
        const FileKind kind = FileKindOf(d.name);
        // Pictures, RTF files and unknown types go by their file names.
        option = kind == FileKind::Text ? fsoCaptions : kind == FileKind::Table ? fsoAliases : fsoNames;
      }
      std::string shown = d.name;
      if (option == fsoCaptions) {
        shown = CaptionShownName(path, d.name, rq.language, rq.showTrueNames);
      } else if (option == fsoAliases && rq.tableAlias) {
        if (!rq.tableAlias(path, shown)) continue;
      }
      if (rq.doubleAmpersands) {
        std::string doubled;
        for (char c : shown) {
          doubled += c;
          if (c == '&') doubled += '&';
        }
        shown = std::move(doubled);
      }
      // file keeps the name as listed, since shown may by now be a caption, an alias or a name
      // with doubled ampersands.
      out.push_back({std::move(shown), d.name});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const FileSelectEntry &a, const FileSelectEntry &b) { return KeyLessStr(a.shown, b.shown); });
  return out;
}

std::string CleanMask(std::string_view mask) {
  std::string m = TrimmedCopy(mask);
  // Several masks separated by blanks pass unchanged, for ListSelectableFiles to split.
  if (m.empty() || m.find_first_of("\\/") != std::string::npos) return "*.*";
  return m;
}

void SplitStartName(std::string &name, std::string &folder) {
  // Without a separator folder keeps the value it came with. "data\" puts "data\" into folder and
  // leaves an empty name, which then becomes "*.*".
  const size_t sep = OsLastSeparator(name);
  if (sep != std::string::npos) {
    folder = name.substr(0, sep + 1);
    name.erase(0, sep + 1);
  }
  if (TrimmedCopy(name).empty()) name = "*.*";
}

std::string CurrentFolderWithSep() { return WithSep(OsCurrentFolder()); }

std::string RecentFolderEntry(const std::string &folderWithSep) {
  std::string e = folderWithSep;
  // A root such as "C:\" has just three characters and keeps its separator, since "C:" alone would
  // mean the current folder of that drive.
  if (e.size() > 3 && IsDirSep(e.back())) e.pop_back();
  return e;
}

void PruneRecentFolders(PickListBox &list) {
  const std::string here = OsCurrentFolder();
  // Walks from the end so that Remove does not shift entries still to be tested. The test really
  // changes the folder, which is why the starting one is saved before the loop and restored after
  // it.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (OsChangeFolder(list.Item(i)) != 0) list.Remove(i);
  OsChangeFolder(here);
}
