// File layer of the support library.
#pragma once
#include <cstdint>

// I/O result of the file layer's last operation (0 = success).
extern int32_t LastIOResult;
