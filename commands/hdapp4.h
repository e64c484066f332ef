// Bulk record moves: APPEND FROM tables and text files, COPY STRUCTURE, COPY TO,
// COMPRESS TO and PACK. Every routine returns an error id (0 = success) and pushes its
// failures on the error stack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/HDDEF.h"

struct NExType;

// Format of an append or copy.
enum AppendFormat : int {
  afFields = 1,   // table source, fields matched by name
  afRecords = 2,  // table source of the same record length, records copied whole
  afSdf = 3,      // text, fixed columns
  afCdf = 4,      // text, delimited
};

// Output modes of COPY STRUCTURE TO (the /A /O /B /L /Q suffix).
enum : int { omRefuse = 0, omOverwrite = 1, omBackup = 2, omRefuseQuiet = 3, omAsk = 5 };

// Character code of the CDF delimiter (numbered setting 37; 44 until the settings set it).
extern int32_t AppendCdfMarker;

// copyMemos: the memos of memo fields filled from the source are stored anew in the
// target's memo file (APPEND FROM, ADD RECORDS); without it the block numbers are copied
// as they are, for a target that takes over the source's memo file (COPY, PACK, structure change).
int32_t AppendFromFile(WorkArea *target, const std::string &sourceName, NExType *condition, void *owner,
                       int progressMode, int format, bool copyMemos = false);

int32_t CopyRecordsTo(WorkArea *source, const std::string &targetName, NExType *condition, void *owner,
                      int progressMode, int format, bool copyMemos = false);
int32_t CopyStructure(WorkArea *&area, const std::string &targetName, int outputMode, void *owner);
int32_t CopyTable(WorkArea *area, const std::string &targetName, int outputMode, void *owner, int progressMode,
                  NExType *condition, const std::vector<std::string> &fieldNames, int fieldCount);
int32_t CompressTable(WorkArea *area, const std::string &targetName, int outputMode, void *owner,
                      int progressMode, NExType *condition, const std::vector<std::string> &fieldNames,
                      int fieldCount);
int32_t PackTable(WorkArea *&area, int progressMode, void *owner);

// Lets the structure change of the table layer copy records through AppendFromFile.
void InstallAppendHooks();
