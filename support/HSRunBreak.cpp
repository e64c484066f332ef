#include "support/HSRunBreak.h"

#include "platform/os/osend.h"

bool ProgramBreakRequested = false;
bool (*RunBreakHook)() = [] { return false; };

bool JobStopRequested() { return ProgramEndRequested() || RunBreakHook(); }
