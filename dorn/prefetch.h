#pragma once
// Asks the processor to start loading the cache line that holds an object which is read a little
// later, so that the read finds it in the CPU cache instead of waiting for memory. A hint only:
// it never faults, whatever the address, and changes no result.
namespace dorn {

template <class T>
inline void prefetch(T const& object) {
    // For reading (0), kept in every cache level (3): prefetcht0 on x86-64, the nearest hint on
    // other processors.
    __builtin_prefetch(static_cast<void const*>(&object), 0, 3);
}

} // namespace dorn
