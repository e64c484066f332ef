// A new, empty table for an application base: one key field, a form that holds only the
// table's aliases and a definition file. No window here.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr size_t kNewTableNameMax = 8;

// The name box left: the name as it stays in the box ("SPECIES.DBF", or "" when refused).
// typed is the box's text; the alias of the current language takes it when empty. A table
// of the name in the current folder is refused with message 1524 (shown through ShowMsgBox).
std::string NewTableNameExit(const std::string &typed, std::array<std::string, 3> &aliases, void *owner);

// Writes fileName (KEYFLD N 10,0, no records), its form file with the DBALIAS line and its
// definition file. 0 or the first error id (pushed); files already written stay.
int32_t CreateEmptyBaseTable(const std::string &fileName, const std::array<std::string, 3> &aliases, void *owner);
