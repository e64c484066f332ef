// Settings registry: named, typed values kept in "VendrixRegistry.txt" of the user-data
// folder, held sorted by name at run time and written back only when something changed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/HSfil2.h"
#include "support/HSuh58.h"

constexpr int32_t kRegistryCapacity = 1024;
constexpr const char *kRegistryFileName = "VendrixRegistry.txt";

enum RegistryKind : int32_t { kRegMissing = 0, kRegInt = 1, kRegReal = 2, kRegStr = 3 };

struct RegistryEntry {
  std::string name;  // upper case, at most 255 characters
  int32_t kind = kRegMissing;
  int32_t intValue = 0;
  std::string strValue;  // at most 255 characters
  double realValue = 0.0;
};

// The list "Vendrix Registry", sorted by name in byte order.
extern RecordList SettingsRegistry;
extern bool RegistryChanged;

bool CreateRegistry();
void FreeRegistry();
// 1-based index of the entry with exactly this name, 0 when there is none.
int32_t FindRegistryEntry(std::string_view name);
bool PutRegistryEntry(std::string_view name, const RegistryEntry &entry);
void GetRegistryEntry(std::string_view name, RegistryEntry &entry);
bool GetRegistryInt(std::string_view name, int32_t &n);
bool GetRegistryReal(std::string_view name, double &x);
bool GetRegistryStr(std::string_view name, std::string &text, size_t capacity = 255);
// Convenience forms of PutRegistryEntry.
bool PutRegistryInt(std::string_view name, int32_t n);
bool PutRegistryReal(std::string_view name, double x);
bool PutRegistryStr(std::string_view name, std::string_view text);

// Reads the file of the user-data folder. Names are upper-cased and the list sorted, a
// later line of the same name wins; a malformed line is passed over and makes the
// result false. False when the registry or the file is missing, or the file is there and
// could not be read whole; that last is pushed as well (PushUnreadFile).
bool LoadRegistry();
// After a load that could not read the file that was there: true, and what PushUnreadFile
// needs to tell it again (a load before the error stack was made pushed nothing).
bool RegistryFileUnread(UnreadFile &file);
// Writes the file when something changed (the previous file becomes the .BAK); with
// clear the file is left empty. True when nothing needed writing or the write worked. After
// a load that could not read the file that was there, false without writing (only clear
// writes). A write that failed, and only that, gives failure the error of SaveListFile (pushed);
// else it is 0.
bool SaveRegistry(bool clear = false, int32_t *failure = nullptr);
void MarkRegistryChanged();
// One line per entry: NAME [I] 12, NAME [R] 1.5, NAME [C] text.
void ListRegistry(std::vector<std::string> &lines);
// The file's full name.
std::string RegistryFilePath();
