// The error box a person meets for what is pending: its message and extra lines as the box shows
// them and the listing its Details button adds; the stack is cleared as the box clears it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/hserr2.h"

namespace vxbox {

struct Box {
  bool shown = false;
  std::string message, extra, details;
};

// The boxes shown while a Recorder lives, oldest first.
inline std::vector<Box> &Shown() {
  static std::vector<Box> boxes;
  return boxes;
}

// Records every box shown while it lives, for jobs that show their own.
class Recorder {
 public:
  Recorder() : kept_(ErrorDialogHook) {
    Shown().clear();
    ErrorDialogHook = [](void *, const std::string &message, const std::string &extra, bool) {
      Box b{true, message, extra, {}};
      WriteErrorDetails(b.details);
      Shown().push_back(b);
    };
  }
  ~Recorder() { ErrorDialogHook = kept_; }
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

 private:
  ErrorDialogFn kept_;
};

// Shows what is pending as the box does.
inline Box ShowPending() {
  Recorder recorder;
  ShowError(nullptr, true, false);
  return Shown().empty() ? Box{} : Shown().back();
}

// The start of the details' line of the cause: unit, procedure, position and the disk's answer.
inline std::string CausedLine(int32_t id, int32_t ioResult) {
  char line[64];
  std::snprintf(line, sizeof line, "Caused%4d%4d%4d%4d ", id / 1000000 % 100, id / 10000 % 100, id / 100 % 100,
                ioResult);
  return line;
}

}  // namespace vxbox
