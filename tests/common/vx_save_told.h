// A save of a list or settings file that did not reach the disk is told: the error the safe
// write pushes (no new file in the folder, or the file layer's own) names the file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/hserr2.h"

namespace vxtold {

// Checks the pending error of such a save against the file, then clears the stack.
inline void ExpectSaveToldFor(const std::string &file) {
  const int32_t id = ErrorCauseId();
  EXPECT_TRUE(id == 2180200 || id == 2180103) << id;
  std::string text, extra;
  bool warning = false;
  EXPECT_TRUE(GetErrorCause(text, extra, warning));
  EXPECT_FALSE(warning);
  EXPECT_EQ(extra, file);
  ClearErrorStack();
}

}  // namespace vxtold
