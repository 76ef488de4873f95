#pragma once
// A heap array of trivially copyable values whose storage comes zeroed from the system. A large
// block of zeroed memory is almost free to get (fresh pages are zero already), where a vector
// writes every byte of it; so a cache of gigabytes is resized in milliseconds. Large blocks are
// mapped directly (dorn/mapped_memory.h) and, where the system allows, in huge pages: touching
// (or clearing, or returning) gigabytes in 4 KiB pages costs a page fault every 4 KiB, seconds in
// all. Resizing keeps the common prefix of the old contents; an allocation that fails throws
// std::bad_alloc and leaves the array as it was.
#include "dorn/mapped_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace dorn {

template <class T>
class zeroed_array {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    zeroed_array() = default;
    explicit zeroed_array(std::size_t initial_count) { resize(initial_count); }
    zeroed_array(zeroed_array const&) = delete;
    zeroed_array& operator=(zeroed_array const&) = delete;
    zeroed_array(zeroed_array&& other) noexcept
        : elements(std::exchange(other.elements, nullptr)), count(std::exchange(other.count, 0)) {}
    zeroed_array& operator=(zeroed_array&& other) noexcept {
        std::swap(elements, other.elements);
        std::swap(count, other.count);
        return *this;
    }
    ~zeroed_array() { release(elements, count); }

    // New elements are all-zero bytes; the first min(old, new) elements keep their contents.
    void resize(std::size_t new_count) {
        if (new_count == count) return;
        T* fresh = nullptr;
        if (new_count != 0) {
            fresh = obtain(new_count);
            if (count != 0) std::memcpy(fresh, elements, std::min(count, new_count) * sizeof(T));
        }
        release(elements, count);
        elements = fresh;
        count = new_count;
    }

    // Sets every byte to zero, split across the processor's threads when there is enough to
    // share: clearing gigabytes on one core would keep an interface waiting for seconds.
    void zero() {
        std::size_t const bytes = count * sizeof(T);
        std::size_t const threads =
            bytes < (std::size_t(64) << 20) ? 1 : std::max(1u, std::thread::hardware_concurrency());
        if (threads == 1) {
            if (bytes != 0) std::memset(static_cast<void*>(elements), 0, bytes);
            return;
        }
        auto* base = reinterpret_cast<unsigned char*>(elements);
        std::size_t const share = bytes / threads;
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back([=] {
                std::size_t const end = t + 1 == threads ? bytes : (t + 1) * share;
                std::memset(base + t * share, 0, end - t * share);
            });
        std::memset(base, 0, share);
        for (auto& helper : helpers) helper.join();
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return elements[i]; }
    T const& operator[](std::size_t i) const { return elements[i]; }
    T* begin() { return elements; }
    T* end() { return elements + count; }
    T const* begin() const { return elements; }
    T const* end() const { return elements + count; }

  private:
    static constexpr std::size_t huge_page = std::size_t(2) << 20;

    static bool is_mapped(std::size_t n) { return n * sizeof(T) >= huge_page; }
    static std::size_t mapped_bytes(std::size_t n) {
        return (n * sizeof(T) + huge_page - 1) / huge_page * huge_page;
    }

    static T* obtain(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        if (!is_mapped(n)) {
            void* block = std::calloc(n, sizeof(T));
            if (block == nullptr) throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        void* block = map_zeroed(mapped_bytes(n));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    static void release(T* block, std::size_t n) {
        if (block == nullptr) return;
        if (is_mapped(n))
            unmap(block, mapped_bytes(n));
        else
            std::free(block);
    }

    T* elements = nullptr;
    std::size_t count = 0;
};

} // namespace dorn
