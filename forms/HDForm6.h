// Form window of the data-entry forms: what the start-up needs of it so far.
#pragma once
#include <cstdint>

// Start check 11: defines the integer symbols "LBPARAM" and "IMPARAM" (owner 1031), in
// this order; the first failure's error id, 0 on success.
int32_t DefineFormSymbols();
