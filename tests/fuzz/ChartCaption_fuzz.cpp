// Fuzz target for reading chart data files: the caption and kind a file list shows, and
// the dispatcher's descriptor reading. Any file gives a caption within its limits and a
// kind that fits a byte; with no chart window linked every run ends in an error id.
//
// libFuzzer build: see cmake/Fuzz.cmake; seeds in tests/fixtures/fuzz/ChartCaption.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "chartapp/ChartRun.h"
#include "support/HSFileList.h"
#include "support/HSstr1.h"
#include "support/hserr2.h"

namespace caption_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline int Run(const uint8_t *data, size_t size) {
  const char *tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/chartcap_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return 0;
  close(fd);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  CreateErrorStack();
  const uint8_t savedLanguage = Language;
  const std::string name = FileNamePart(path);
  for (uint8_t lang = 0; lang < 3; ++lang) {
    Language = lang;
    for (int mode = 1; mode <= 2; ++mode) {
      std::string caption = "old";
      int kind = -1;
      ReadChartCaption(path, caption, 255, kind, mode, true);
      Check(kind >= 0 && kind <= 255);
      Check(caption.size() <= 255);
      if (size <= 50) Check(caption.empty() && kind == 0);
      if (mode == 2 && !caption.empty()) Check(caption.compare(0, name.size() + 3, name + " : ") == 0);
    }
  }
  Language = savedLanguage;
  Check(RunChartFile(nullptr, path, false) != 0);
  ClearErrorStack();
  unlink(path.c_str());
  return 0;
}

}  // namespace caption_fuzz

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return caption_fuzz::Run(data, size); }
#endif
