// Information listings of the command language: the tables of the current folder (DIR,
// DISPLAY FILES), the program and its work areas (DISPLAY STATUS), the fields of a table
// (DISPLAY STRUCTURE), the symbols (DISPLAY MEMORY) and the chart data file of the
// database-structure chart (DISPLAY BASE). Each writes to a text channel: the screen when
// the TO name is empty, "PRN" the printer, else a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/HDDEF.h"
#include "support/HWpos.h"

// DIR and DISPLAY FILES. From this many tables on, a listing whose channel counts nothing
// (the screen, say) shows a progress window that can cancel it (27010605).
constexpr int32_t kDirCountFrom = 100;
int32_t ListTableFiles(const std::string &toName, uint8_t outputMode, uint8_t displayMode, WindowHandle owner);
// DISPLAY STATUS; with target the lines are added to it instead of a channel.
int32_t ListStatus(WorkArea *current, const std::string &toName, uint8_t outputMode,
                   std::vector<std::string> *target, WindowHandle owner, uint8_t displayMode);
// DISPLAY STRUCTURE; nothing for an area without an open table.
int32_t ListTableStructure(WorkArea *area, const std::string &toName, uint8_t outputMode, WindowHandle owner,
                           uint8_t displayMode);
// DISPLAY MEMORY. To a file (without target) the lines are commands that re-create the
// symbols when the file is run as a command file.
int32_t ListMemoryVariables(const std::string &toName, uint8_t outputMode, uint8_t displayMode,
                            std::vector<std::string> *target, WindowHandle owner);
// DISPLAY BASE: only an open base area writes the file; any other area gives 0.
int32_t ExportBaseStructure(WorkArea *area, const std::string &toName, uint8_t outputMode, WindowHandle owner,
                            uint8_t displayMode);

// Non-empty field values over all open tables (tables of the pool folder only with
// includePool, or when the pool folder is the current folder); 0 on a read failure.
int32_t FilledValueCount(bool includePool);
// Values per millisecond of the last count that took measurable time.
extern double FilledValueRate;

// Heap figures as DISPLAY STATUS shows them: what malloc handed out, what the process holds in
// memory (resident), its address space; in bytes.
void HeapSizes(int64_t &allocated, int64_t &committed, int64_t &total);

// The count as DISPLAY STATUS shows it: 1234567 gives "1.234.567".
std::string GroupedCountText(int32_t n);
// The text of a symbol owner: "LIB " + name for the library owners, else the number.
void OwnerText(int32_t owner, std::string &text);
// One symbol definition as DISPLAY MEMORY TO a file writes it: "DEFINE name,type" and, for
// a symbol with a text, a LET or FUNCTION line after CR LF.
std::string SymbolProgramText(const std::string &name, const std::string &typeName, bool formula,
                              const std::string &text);
