// Temporary folders of the tests go below $TMPDIR (test.sh gives each run its own),
// so a crowded /tmp never slows the case-blind name lookup.
#pragma once
#include <cstdlib>
#include <string>

inline std::string VxTempTemplate(const char *prefix) {
  const char *t = std::getenv("TMPDIR");
  std::string dir = (t && *t) ? t : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + prefix + "XXXXXX";
}

// A new folder below $TMPDIR that lives as long as the process; "" when none could be made.
inline std::string VxMakeTempFolder(const char *prefix) {
  std::string t = VxTempTemplate(prefix);
  return mkdtemp(t.data()) ? t : std::string();
}
