#pragma once
// Whole pages of zeroed memory straight from the operating system, for large blocks: fresh pages
// are zero already, so asking for gigabytes costs nothing until they are touched. On Linux the
// block is asked for huge pages (a hint, fine if refused); on Windows large pages need a
// privilege that ordinary accounts lack, so plain pages are taken there. Kept out of the headers
// so that no system header (windows.h and its macros least of all) reaches the rest of the engine.
#include <cstddef>

namespace dorn {

// A block of `bytes` zeroed bytes, or nullptr when the system refuses.
void* map_zeroed(std::size_t bytes);

// Returns a block from map_zeroed, with the same size.
void unmap(void* block, std::size_t bytes);

} // namespace dorn
