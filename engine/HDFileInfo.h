// What the file selection dialog shows of a table: its alias as the list's name and its
// structure as the preview. Neither changes an open work area, reads a table-definition
// file or leaves errors behind.
#pragma once
#include <string>
#include <vector>

// The alias of the table at path: that of the work area holding it, else the table is opened
// read-only for a moment. False when it cannot be opened.
bool FileTableAlias(const std::string &path, std::string &alias);

// The table's file name, its record count followed by " records", "---", and one line per
// field: name, type letter, length and, for numeric fields with decimals, the decimals.
// False (and no lines) when the table cannot be opened.
bool TableStructureLines(const std::string &path, std::vector<std::string> &lines);
