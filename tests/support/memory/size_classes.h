// Whether the memory manager's size classes exist in this build (they are off
// with the system allocator of the sanitizer build), for tests that need them.
#pragma once

#include <gtest/gtest.h>

namespace memtest {

#ifdef FAROLT_SYSTEM_ALLOCATOR
constexpr bool kSizeClasses = false;
#else
constexpr bool kSizeClasses = true;
#endif

} // namespace memtest

#define SKIP_WITHOUT_SIZE_CLASSES()                                                                          \
    if (!memtest::kSizeClasses) GTEST_SKIP() << "size classes are off with the system allocator"
