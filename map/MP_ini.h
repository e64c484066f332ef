// The map program's configuration: one parameter table (entries 0..68) bound to the
// settings of MapCtx, the file "MrvMap.cfg" in the user-data folder and the one-time
// import of the older "MRVMAP.INI".
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/ChartParams.h"

constexpr int kMapParamCount = 69;
constexpr int32_t kMapUnitId = 62;
extern const std::array<ChartParamDef, kMapParamCount> MapConfigTable;

// The value of entry index as text, cut to maxLen characters.
int32_t GetParam(int index, std::string &text, size_t maxLen = 255);
// Parses text into entry index. A number entry whose text is no number (or lies outside
// 32 bits) keeps its value and leaves the warning 62010304; the call still succeeds.
int32_t SetParam(int index, std::string_view text);
// "Section.Key" of entry index: 0 done, 1 entry 0 or an unused entry, 2 past the table.
int GetParamLabel(int index, std::string &text, size_t maxLen = 255);

// Mode 0 reads "MrvMap.cfg", any other mode writes it. 0 done, 1 not found, 2 a value
// refused while reading, 3 the file could not be written, 4 no label, 5 no value, 6 the file
// is there and could not be read (told as it is read: in a box, on stderr without a window
// library; the writes after it then leave the file alone and give 6 as well).
// A read shows what it pushed (warnings only when they are switched on) and leaves the
// error stack empty.
int ReadWriteMapConfig(int mode);
// The file name the configuration is written to.
std::string MapConfigFileName();

// Reads an INI file of the older format, taken from the start folder; true when nothing
// had to be shown. found and refused (when given) tell whether the file was there and
// whether an entry was refused. Only a missing file gives the defaults: one that is there
// and cannot be read (no rights, a failing disk, a folder of its name) is told (62050103),
// changes no setting and counts as found, refused and unreadable.
bool ImportMapIni(std::string_view fileName, void *window, bool *found = nullptr, bool *refused = nullptr,
                  bool *unreadable = nullptr);

// The start's choice of the configuration source: the user-data "MrvMap.cfg", else a
// "MRVMAP.INI" in the start folder (deleted after a clean import), else "MrvMap.cfg"
// wherever the lookup finds it.
void ReadStartConfig(void *window);
