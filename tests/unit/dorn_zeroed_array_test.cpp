// The cache's storage: zeroed memory from the system, resized keeping its prefix, cleared on
// every core. The sizes cross the line between small blocks and mapped ones, and between a clear
// on one thread and a shared one.
#include "dorn/zeroed_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct entry {
    std::uint64_t key;
    std::uint64_t value;
};

constexpr std::size_t small = 1000;                          // 16 KB: an ordinary block
constexpr std::size_t mapped = (std::size_t(4) << 20) / 16;  // 4 MiB: mapped
constexpr std::size_t shared = (std::size_t(128) << 20) / 16; // 128 MiB: cleared by every core

bool all_zero(dorn::zeroed_array<entry> const& a) {
    for (auto const& e : a)
        if (e.key != 0 || e.value != 0) return false;
    return true;
}

TEST(ZeroedArray, FreshStorageIsZeroAtEverySize) {
    for (std::size_t n : {std::size_t(1), small, mapped, shared}) {
        dorn::zeroed_array<entry> a(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_TRUE(all_zero(a)) << n;
    }
}

TEST(ZeroedArray, ResizingKeepsThePrefixAndZeroesTheRest) {
    dorn::zeroed_array<entry> a(small);
    a[0] = {1, 2};
    a[small - 1] = {3, 4};
    for (std::size_t n : {mapped, shared, small, std::size_t(10)}) {
        a.resize(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_EQ(a[0].key, 1u) << n;
        if (n >= small) {
            EXPECT_EQ(a[small - 1].value, 4u) << n;
        }
        if (n > small) {
            EXPECT_EQ(a[small].key, 0u) << n;
            EXPECT_EQ(a[n - 1].key, 0u) << n;
            a[n - 1] = {9, 9}; // beyond the next, smaller size: must not come back
        }
    }
    a.resize(mapped);
    EXPECT_EQ(a[small - 1].key, 0u); // lost when the array shrank to 10
    EXPECT_EQ(a[mapped - 1].key, 0u);
    a.resize(0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
}

TEST(ZeroedArray, ZeroClearsEveryByteAtEverySize) {
    for (std::size_t n : {small, mapped, shared}) {
        dorn::zeroed_array<entry> a(n);
        for (std::size_t i = 0; i < n; i += 997) a[i] = {i + 1, i};
        a[n - 1] = {5, 5};
        a.zero();
        EXPECT_TRUE(all_zero(a)) << n;
    }
}

} // namespace
