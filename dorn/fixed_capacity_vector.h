/*
 * Holds a short list inside the object itself, without heap memory. The count alone decides which
 * elements are live: push_back and pop_back move it, and copying, comparing and iterating stop at
 * it, so slots beyond it may hold stale values.
 */
#pragma once
// A vector with its storage inline: N elements followed by a one-byte count. push_back does not
// check the capacity; callers state capacities that legal chess never exceeds.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dorn {

template <class T, std::size_t N>
class fixed_capacity_vector {
    static_assert(N <= 255, "the count is one byte");
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    constexpr fixed_capacity_vector() = default;
    // Copies just the live elements, which is cheaper than the whole array when the list is short.
    // Being user-written, it makes the class itself not trivially copyable.
    constexpr fixed_capacity_vector(fixed_capacity_vector const& other) : count(other.count) {
        for (std::size_t i = 0; i < count; ++i) elements[i] = other.elements[i];
    }
    // Elements past the new count keep their old values. Self-assignment rewrites the same values
    // and is harmless.
    constexpr fixed_capacity_vector& operator=(fixed_capacity_vector const& other) {
        count = other.count;
        for (std::size_t i = 0; i < count; ++i) elements[i] = other.elements[i];
        return *this;
    }

    constexpr void push_back(T value) { elements[count++] = value; }
    // Needs a non-empty vector: at 0 the one-byte count would wrap to 255.
    constexpr void pop_back() { --count; }
    constexpr void clear() { count = 0; }
    constexpr std::size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    static constexpr std::size_t capacity() { return N; }

    constexpr T& operator[](std::size_t i) { return elements[i]; }
    constexpr T const& operator[](std::size_t i) const { return elements[i]; }
    constexpr T& front() { return elements[0]; }
    constexpr T const& front() const { return elements[0]; }
    // Also needs a non-empty vector, as the index is count - 1.
    constexpr T& back() { return elements[count - 1]; }
    constexpr T const& back() const { return elements[count - 1]; }
    constexpr T* begin() { return elements; }
    constexpr T* end() { return elements + count; }
    constexpr T const* begin() const { return elements; }
    constexpr T const* end() const { return elements + count; }
    constexpr T* data() { return elements; }

    // Stale slots are ignored, so two vectors with different pasts can be equal.
    friend constexpr bool operator==(fixed_capacity_vector const& a,
                                     fixed_capacity_vector const& b) {
        if (a.count != b.count) return false;
        for (std::size_t i = 0; i < a.count; ++i)
            if (!(a.elements[i] == b.elements[i])) return false;
        return true;
    }

  private:
    T elements[N]{};
    std::uint8_t count = 0;
};

} // namespace dorn
