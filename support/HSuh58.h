// Named record lists.
#pragma once
#include <cstdint>
#include <string>

// Reports an index beyond a list's capacity; the error stack installs itself here.
using ListErrorHookFn = void (*)(int32_t id, int32_t passedOnId, const std::string &extra);
void ListErrorHook_Set(ListErrorHookFn fn);
