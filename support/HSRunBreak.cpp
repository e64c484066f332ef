/*
 * Holds the stop flag, which is false at program start.
 */
#include "support/HSRunBreak.h"

bool ProgramBreakRequested = false;
