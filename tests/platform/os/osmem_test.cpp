// Large work blocks: zero-filled, writable from end to end, and given back.
#include "platform/os/osmem.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(OsLargeBlock, ZeroFilledAndWritable) {
  for (size_t count : {size_t(1), size_t(1000), (size_t(3) << 20) / sizeof(double) + 7}) {
    OsLargeArray<double> a(count);
    ASSERT_TRUE(a.Ok()) << count;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % alignof(double), 0u);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(a[i], 0.0);
    for (size_t i = 0; i < count; ++i) a[i] = static_cast<double>(i);
    EXPECT_EQ(a[count - 1], static_cast<double>(count - 1));
  }
}

TEST(OsLargeBlock, RefusedSizeGivesNoBlock) {
  OsLargeArray<char> a(~size_t(0) - 10);  // no system holds this
  EXPECT_FALSE(a.Ok());
}
