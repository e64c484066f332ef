/*
 * Defines the shared work area table, with its slots initially free, and the deleted-records
 * setting.
 */
#include "engine/HDDEF.h"

std::array<WorkArea *, kWorkAreaSlots + 1> WorkAreaTable{};
uint8_t ShowDel = 1;
