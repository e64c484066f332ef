// Map objects and the loader of the three kinds of file that bring them: point files
// (.PTM), gazetteer lists (tab-separated, header "RC<tab>UFI") and background picture
// descriptions (.BGM).
#pragma once
#include <cstdint>
#include <string>

#include "support/HSuh58.h"

constexpr int32_t kMapObjectSize = 112;  // bytes of one record of the object array
constexpr size_t kMapObjectNameMax = 63;

struct MapObject {
  double X = 0, Y = 0;  // arc-seconds
  int32_t Id = 0;
  int32_t TypeNo = 0;  // 1..512
  std::string Name;
  int32_t Value13 = 0;
  int32_t FileIndex = 0;  // 1..64 loaded file, -1 gazetteer, 0 drawn in the window
  int32_t Ref1 = 0, Ref2 = 0;
  int32_t Centred = 0;
  int32_t Value15 = 0;
};

// The object array "history", a record list of 112-byte records.
extern RecordList MapObjects;

// Creates the object array with the capacity Data.MaxDrawHistory (a second call empties it).
int32_t CreateObjectArray();
void FreeObjectArray();
void PackMapObject(const MapObject &o, uint8_t *record);
void UnpackMapObject(const uint8_t *record, MapObject &o);
// Object i, 1..count.
MapObject GetMapObject(int32_t i);

// Loads one file. With showErrors the errors are shown and the result is true when nothing
// was shown; without, true when nothing was pushed (the stack is then cleared).
bool LoadPointFile(const std::string &fileName, void *owner, bool showErrors);
