// File names on Linux: the system's Windows-style names meet the Linux file system here.
//
// A system name is single-byte Windows-1252 text in which '\' and '/' both separate
// folders and a drive prefix "X:" is dropped (the rest counts from the root). A native
// path is what the kernel gets: UTF-8 with '/' only. Existing files and folders are found
// whatever the case of each component; a new file gets the name as the system spells it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Error codes of this layer follow the codes the system has always shown (0 = success).
enum OsError : int32_t {
  kOsOk = 0,
  kOsFileNotFound = 2,
  kOsPathNotFound = 3,
  kOsTooManyOpenFiles = 4,
  kOsAccessDenied = 5,
  kOsInvalidHandle = 6,
  kOsNotSameDevice = 17,
  kOsGeneralFailure = 31,
  kOsSharingViolation = 32,
  kOsFileExists = 80,
  kOsInvalidParameter = 87,
  kOsDiskFull = 112,
  kOsFolderNotEmpty = 145,
  kOsAlreadyExists = 183,
  kOsNameTooLong = 206,
  kOsReadError = 100,   // fewer bytes read than asked
  kOsWriteError = 101,  // fewer bytes written than asked
  kOsFileNotOpen = 103,
};

// errno to the code above.
int32_t OsErrorFromErrno(int err);

// Windows-1252 <-> UTF-8. ToSystem fails (false) when the text is not valid UTF-8 or holds
// a character that Windows-1252 lacks; out then holds the bytes unchanged.
std::string OsAnsiToUtf8(std::string_view s);
bool OsUtf8ToAnsi(std::string_view s, std::string &out);
// The Unicode code point of one Windows-1252 byte (undefined bytes keep their C1 value).
char16_t OsAnsiToUnicode(unsigned char c);
// The Windows-1252 byte of a code point; false when Windows-1252 lacks it.
bool OsUnicodeToAnsi(uint32_t cp, unsigned char &c);

// A native path back as a system name ('/' kept as separator).
std::string OsToSystemName(std::string_view native);

// Upper case of one Windows-1252 character, for case-blind comparisons of names.
unsigned char OsFoldChar(unsigned char c);
bool OsSameNameCaseBlind(std::string_view a, std::string_view b);

// Case-blind mask match of one name component: '*' any run, '?' one character.
// "X.*" also takes "X" and "*." takes names without a dot, as users of masks expect.
bool OsMaskMatch(std::string_view mask, std::string_view name);
bool OsHasMaskChars(std::string_view s);

// Lexical form only (no disk): drive dropped, separators '/', UTF-8.
std::string OsNativeForm(std::string_view sysName);

enum class OsWant { Any, File, Folder };

// Finds an existing entry whatever the case of its components. Codes: 2 last component
// missing, 3 a folder on the way missing, 5 only a folder was found where a file was wanted
// (native then names that folder). A look on the way that failed otherwise (a folder that
// cannot be read, a disk error) gives its own error (31 for an I/O error, 5 with native empty
// for one without rights), never 2 or 3: the name may be there.
int32_t OsResolveExisting(std::string_view sysName, std::string &native, OsWant want = OsWant::Any);

// Native path for creating or replacing a file: the folders must exist (found case-blind,
// else 3); an existing entry of the last component (of the kind wanted) is taken whatever
// its case, otherwise the name as spelled. A look that failed gives its error: the entry may be
// there in another case.
int32_t OsResolveForCreate(std::string_view sysName, std::string &native, OsWant want = OsWant::Any);

// Text for a person to read: every absolute path in text (after a blank, quote, bracket or
// the like) gets the spelling on disk of the components that exist, so that an upper-cased
// name shows as the file is called; what does not exist stays as written.
std::string OsShownPaths(std::string_view text);

// Whether a file (never a folder) of the name is there: 0 with exists set, or the error of a
// look that failed (exists false). Only a name that is not there is absent: what copies,
// deletes or makes a file by the answer asks this.
int32_t OsFileLookup(std::string_view sysName, bool &exists);
// The same without the error: false also when a look failed.
bool OsFileExists(std::string_view sysName);    // a file, never a folder
bool OsFolderExists(std::string_view sysName);  // a folder

struct OsDirEntry {
  std::string name;  // system name (Windows-1252 where the native name allows it)
  bool isFolder = false;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  int32_t lookError = 0;  // the look at it failed with this error: it may be a file or a folder
};

// Entries of a folder whose names match mask (case-blind; an empty mask takes all),
// sorted by name; "." and ".." are never listed, nor links that lead nowhere and entries gone
// since the folder was read. An entry that could not be looked at is listed with its error.
int32_t OsListFolder(std::string_view sysFolder, std::string_view mask, std::vector<OsDirEntry> &out);

// Splits a system name at its last separator ('\' or '/'): folder part with the separator,
// and the rest.
size_t OsLastSeparator(std::string_view s);  // npos when none
inline bool OsIsSeparator(char c) { return c == '\\' || c == '/'; }
