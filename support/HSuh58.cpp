#include "support/HSuh58.h"

namespace {
ListErrorHookFn g_listErrorHook = nullptr;
}

void ListErrorHook_Set(ListErrorHookFn fn) { g_listErrorHook = fn; }
