// Program output and files: the output writer with its nine formats, memo output, the
// run's own text file and file search, and the hook that reaches the text converter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/HDPrg.h"

// The text as OutputFormat writes it (0..8: P W R H S N A L C).
std::string ConvertOutputText(const std::string &text, uint8_t format);

// Writes text through the run's output channel (and the memo when echoing or without a
// file). error is preset by the caller; 0 on success, 99 when the user stopped the output.
void WriteOutput(ProgramRun &run, const std::string &text, bool newLine, int32_t &error);

// Memo of field spec ("a.b" through a RELATE link): kind 0 printed with WriteOutput, kind 1
// written to fileName, kind 2 read from fileName. 0 or base + code.
int32_t WriteMemoText(ProgramRun &run, WorkArea *area, uint8_t *buffer, const std::string &fieldSpec,
                      const std::string &memoPath, uint8_t mode, int kind, int32_t base,
                      const std::string &fileName);

// The text converter as CVT calls it (source, target, table, kind, exists mode, owner, quiet,
// skip name check). The program sets it at start; headless it fails with its own error.
using ConvertTextFileFn = int32_t (*)(std::string source, std::string target, std::string table, int32_t kind,
                                      uint8_t mode, WindowHandle owner, bool quiet, bool longNames);
extern ConvertTextFileFn ConvertTextFileHook;

extern const StatementRow kOutputRows[];
extern const size_t kOutputRowCount;
extern const StatementRow kFileRows[];
extern const size_t kFileRowCount;
