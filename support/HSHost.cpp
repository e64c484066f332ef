/*
 * Hands out integers from 1 up for borrowed control pointers kept in one shared map; a null
 * control gets 0, which is never stored, and a lookup must match number and kind.
 */
#include "support/HSHost.h"

#include <map>

namespace {
std::map<int32_t, HostControl *> &Table() {
  static std::map<int32_t, HostControl *> table;
  return table;
}
int32_t lastReference = 0;
}  // namespace

int32_t PublishHostControl(HostControl *control) {
  if (!control) return 0;
  const int32_t ref = ++lastReference;
  Table()[ref] = control;
  return ref;
}

void WithdrawHostControl(int32_t reference) { Table().erase(reference); }

HostControl *FindHostControl(int32_t reference, HostControlKind kind) {
  auto it = Table().find(reference);
  if (it == Table().end() || it->second->Kind() != kind) return nullptr;
  return it->second;
}
