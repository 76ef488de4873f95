#pragma once
// An array indexed by an enumeration: one slot per enumerator, no heap memory.
#include <array>
#include <cstddef>
#include <type_traits>

namespace dorn {

template <class E, class T, std::size_t N>
struct enum_map {
    std::array<T, N> values{};

    constexpr T& operator[](E e) { return values[static_cast<std::size_t>(e)]; }
    constexpr T const& operator[](E e) const { return values[static_cast<std::size_t>(e)]; }
    constexpr auto begin() { return values.begin(); }
    constexpr auto end() { return values.end(); }
    constexpr auto begin() const { return values.begin(); }
    constexpr auto end() const { return values.end(); }
    static constexpr std::size_t size() { return N; }
    friend constexpr bool operator==(enum_map const&, enum_map const&) = default;
};

} // namespace dorn
