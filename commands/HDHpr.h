// Command files (.HPR): lines of the command language run one after another as if typed.
#pragma once
#include <cstdint>
#include <string>

#include "engine/HDDEF.h"
#include "support/HSTxt4.h"
#include "support/HSfil2.h"
#include "support/HWpos.h"

// How deep command files may call each other (DO inside a command file).
constexpr int kMaxCommandFileDepth = 16;

// Runs the command file name (extension HPR when it has none). With askAfterError a failed
// line shows its error and asks whether to go on.
int32_t RunCommandFile(WorkArea *&area, const std::string &name, bool askAfterError, TextMemoLink *memo,
                       WindowHandle owner);
// The line loop: 0, 1 when a failed line ended the run, 2 when a stop ended it (no later
// line runs; RunCommandFile then returns 0 and the stop state tells its caller).
int32_t RunCommandLines(WorkArea *&area, TextFile &file, bool askAfterError, TextMemoLink *memo,
                        WindowHandle owner);
