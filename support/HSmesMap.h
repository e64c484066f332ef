// The map's texts (MMAP222.MSG) use numbers that the chart texts use too, so they have a
// table of their own: the map's windows read it first (MapMsgText); everybody else reads it
// only for numbers no system file gave (the map's error names point there).
#pragma once
#include <string>
#include <string_view>

#include "support/HSmes3.h"

// Empties the map's table and reads the file into it; errors as LoadMessageFile.
int32_t LoadMapMessageFile(std::string_view name, char primaryLetter);
// The map's text of n, else the system text; "" outside 1..2400.
std::string MapMsgText(int n);
// The raw entry of the map's table; "" outside 1..2400.
const std::string &MapMessageEntry(int n);
