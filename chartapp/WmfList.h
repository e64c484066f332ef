// Lists a placeable Windows metafile as text: its two headers, then one line per record
// with the function number, the record's name and its parameters.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kWmfListSizeBelow3 = 87010101;  // a record smaller than its own header
constexpr int32_t kWmfListPastEnd = 87010201;     // a record runs past the end of the file

// The name of a metafile function, or "[unknown function]".
std::string WmfRecordName(int32_t function);

// Lists fileName (its extension forced to WMF) into the same name with the extension TXT.
// 0 when the end of the metafile was reached, else the error id of what failed; the lines
// written before a bad record stay in the listing.
int32_t WmfToText(const std::string &fileName);

// Sets the chart dispatcher's hook for chart kind 34.
void InstallWmfLister();
