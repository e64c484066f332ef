// Every test here leaves the hooks, folders and settings as it found them.
#include "common/saved_globals.h"

namespace {
const bool registered = vxtest::RegisterGlobalRestore();
}  // namespace
