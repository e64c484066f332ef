// Fuzz target for one entry of the launcher's list file MRV2.PCK: its parts, the filter
// that keeps or drops it when the list is loaded, and the application-id suffix, which an
// open replaces: the start file never changes, and opening twice leaves one suffix.
//
// libFuzzer build: see cmake/Fuzz.cmake, then
//   build/fuzz/bin/fuzz_HAMorvanta4_fuzz tests/fixtures/fuzz/HAMorvanta4
// The taxonomy tests run the same entry over the seed corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/hserr2.h"
#include "taxonomy/HAMorvanta4.h"

inline int FuzzLauncherEntry(const uint8_t *data, size_t size) {
  std::string entry(reinterpret_cast<const char *>(data), size);
  // A list file holds one entry a line.
  for (char &c : entry)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  const std::string start = EntryStartFile(entry);
  const std::string once = WithAppSuffix(entry, "Morvanta");
  const std::string twice = WithAppSuffix(once, "Morvanta");
  if (entry.find('|') != std::string::npos) {
    if (EntryStartFile(once) != start) std::abort();
    if (once != twice) std::abort();
    if (AppSuffixAt(once) == std::string::npos) std::abort();
  }
  if (start.size() > entry.size()) std::abort();
  KeepLoadedEntry(entry);
  TemplateLabel(start);
  EntryCaption(entry);
  MakeBaseKey(EntryFolder(entry));
  ClearErrorStack();
  return 0;
}

#ifndef VX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    CreateErrorStack();
    return true;
  }();
  (void)ready;
  return FuzzLauncherEntry(data, size);
}
#endif
