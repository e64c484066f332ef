// A program file run to its end without windows, on a run state of its own.
#pragma once
#include <cstdint>
#include <string>

#include "commands/HDPrg.h"

inline uint8_t RunProgramFile(const std::string &file, std::string &err, bool skipNameCheck = false) {
  HProgram prog;
  WorkArea *area = nullptr;
  uint8_t *buffer = nullptr;
  NExType *filter = nullptr;
  return InterpretProgram(prog, file, area, buffer, filter, "", nullptr, err, false, true, false, skipNameCheck,
                          false);
}
