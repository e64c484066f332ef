/*
 * Builds the entries of a file selection, the mask it starts from and the folders offered as
 * drives. The mask string is split at semicolons and the folder listed once per mask; for types
 * flagged in FileTypes an entry's text is read from the file's first lines, otherwise it is the
 * file name. The result is sorted by that text. Caption reading depends on the global Language
 * and, through the text file calls, changes LastIOResult.
 */
#include "support/HSXSel2.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/osnames.h"
#include "support/HSFileList.h"
#include "support/HSfil2.h"
#include "support/HSstr1.h"

// The position is the type number, so the order must stay: 14 has to remain BGM and 21 the entry
// without an extension.
const FileTypeDef FileTypes[kFileTypeCount] = {
    {"*", false},  {"MVQ", true}, {"HPR", true},  {"PRF", true},  {"RFM", true},  {"DBF", false},
    {"HDA", false}, {"FD", true},  {"MRV", false}, {"VX2", true},  {"MSK", false}, {"FRM", true},
    {"TXT", false}, {"PRJ", false}, {"BGM", true}, {"FDL", true},  {"MMP", true},  {"LBA", true},
    {"ENT", true},  {"EXT", true},  {"EVT", true},  {"", false}};

namespace {

constexpr size_t kCaptionTextMax = 250;

bool Begins(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// Gives 0 both without a ";D: " mark and when the field after it does not read as a number.
int KindOf(std::string_view dLine) {
  const size_t at = dLine.find(";D: ");
  if (at == std::string_view::npos) return 0;
  int32_t kind = 0;
  if (ReadLineField(dLine.substr(at + 4), ',', 'I', 1, kind, false) != 0) return 0;
  return kind;
}

// A type outside the table falls back to entry 0, "*" listed by name.
const FileTypeDef &TypeOf(int type) { return FileTypes[type >= 0 && type < kFileTypeCount ? type : 0]; }

}  // namespace

// A file that cannot be opened leaves text empty, which makes ListFileTypeEntries drop it.
void ReadFileCaption(const std::string &fileName, std::string &text, bool names, int &kind) {
  text.clear();
  kind = 0;
  std::string name = fileName;
  TextFile f;
  if (OpenTextFile(name, f, true, true, 0) != 0) return;
  std::string line, next;
  ReadTextLine(f, line, 255);
  // -1 means no ";D: " line seen yet; a line with an unreadable number sets 0 and still ends the
  // search.
  int dKind = -1;
  auto look = [&](const std::string &l) {
    if (dKind < 0 && Begins(l, ";D: ")) dKind = KindOf(l);
  };
  if (Language == 1 || Language == 2) {
    if (ReadTextLine(f, next, 255)) {
      look(next);
      if (Begins(next, ";C: ")) line = next;
    }
    if (Language == 2 && ReadTextLine(f, next, 255)) {
      look(next);
      if (Begins(next, ";C: ")) line = next;
    }
  }
  for (int more = 0; more < 2 && dKind < 0 && ReadTextLine(f, next, 255); ++more) look(next);
  CloseFileQuiet(f);
  kind = std::max(dKind, 0);
  TranslateStr(line, kOemToAnsi);
  // Text before the first semicolon is dropped: "abc;C: Title" becomes ";C: Title".
  if (!line.empty() && line[0] != ';') {
    const size_t semi = line.find(';');
    if (semi != std::string::npos) line.erase(0, semi);
  }
  const std::string file = FileNamePart(fileName);
  if (!Begins(line, ";C: ")) {
    text = file;
    return;
  }
  // Starting at 3 keeps the blank after the colon, so ";C: Title" gives " Title".
  text = line.substr(3, kCaptionTextMax);
  if (names) {
    text = file + " : " + text;
    return;
  }
  // " C:\DATA\X.BGM" has its colon at 2 and last separator at 8, leaving "\DATA"; "C:\X" would
  // leave nothing and stays whole.
  const size_t colon = text.find(':'), firstSep = text.find('\\');
  if (colon != std::string::npos && firstSep != std::string::npos && colon < firstSep) {
    const size_t lastSep = text.rfind('\\');
    const std::string between = text.substr(colon + 1, lastSep - colon - 1);
    if (!between.empty()) text = between;
  }
}

std::string FileTypeMask(const std::string &name, int type) {
  if (type == kFileTypeOwnMask) return name;
  return NameWithoutExt(name) + "." + TypeOf(type).ext;
}

std::vector<std::string> SplitMasks(std::string_view masks) {
  std::vector<std::string> out;
  size_t at = 0;
  // A trailing semicolon yields one last empty piece, which is not stored.
  while (at <= masks.size()) {
    size_t end = masks.find(';', at);
    if (end == std::string_view::npos) end = masks.size();
    const std::string m = TrimmedCopy(masks.substr(at, end - at));
    if (!m.empty()) out.push_back(m);
    at = end + 1;
  }
  return out;
}

std::vector<ExtSelEntry> ListFileTypeEntries(const std::string &folder, std::string_view masks, int type,
                                             bool names) {
  std::vector<ExtSelEntry> out;
  std::string dir = folder;
  if (dir.empty() || !IsDirSep(dir.back())) dir += '/';
  const bool byCaption = TypeOf(type).caption;
  for (const std::string &mask : SplitMasks(masks)) {
    std::vector<OsDirEntry> entries;
    if (OsListFolder(dir, mask, entries) != 0) continue;
    for (const OsDirEntry &d : entries) {
      if (d.isFolder || d.name.empty() || d.name[0] == '.') continue;
      // A file matching several masks is listed once.
      if (std::any_of(out.begin(), out.end(), [&](const ExtSelEntry &e) { return e.file == d.name; })) continue;
      ExtSelEntry e;
      e.file = d.name;
      if (byCaption) {
        int kind = 0;
        ReadFileCaption(dir + d.name, e.shown, names, kind);
        // The caption handed back is the text alone, whatever the names switch shows.
        const bool prefixed = names && Begins(e.shown, d.name + " : ");
        e.caption = TrimmedCopy(prefixed ? std::string_view(e.shown).substr(d.name.size() + 3) : e.shown);
      } else {
        e.shown = d.name;
        e.caption = d.name;
      }
      if (e.shown.empty()) continue;
      out.push_back(std::move(e));
    }
  }
  // Equal captions are ordered by file name, which is unique here.
  std::stable_sort(out.begin(), out.end(), [](const ExtSelEntry &a, const ExtSelEntry &b) {
    if (!KeyEqualStr(a.shown, b.shown)) return KeyLessStr(a.shown, b.shown);
    return a.file < b.file;
  });
  return out;
}

std::vector<std::string> ExtSelDrives() {
  std::vector<std::string> out{"/"};
  if (const char *home = std::getenv("HOME"); home && *home && std::string(home) != "/") out.push_back(home);
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point;
    fields >> device >> point;
    // The mount table writes a blank as \040: "/media/USB\040DISK" becomes "/media/USB DISK".
    for (size_t at; (at = point.find("\\040")) != std::string::npos;) point.replace(at, 4, " ");
    if (!Begins(point, "/media/") && !Begins(point, "/mnt/") && !Begins(point, "/run/media/")) continue;
    if (std::find(out.begin(), out.end(), point) == out.end()) out.push_back(point);
  }
  return out;
}
