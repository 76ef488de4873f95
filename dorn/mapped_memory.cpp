#include "dorn/mapped_memory.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library may have asked already
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace dorn {

#if defined(_WIN32)

void* map_zeroed(std::size_t bytes) {
    // Committed pages are zero-filled when first touched.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmap(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

#else

void* map_zeroed(std::size_t bytes) {
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    madvise(block, bytes, MADV_HUGEPAGE); // only a hint: fine if refused
    return block;
}

void unmap(void* block, std::size_t bytes) { munmap(block, bytes); }

#endif

} // namespace dorn
