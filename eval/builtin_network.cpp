#include "eval/builtin_network.h"

// The assembler copies the file in whole (.incbin): quicker to build than a source of its bytes,
// and the same for the ELF and the Windows builds but for the read-only section's name.
#if defined(_WIN32)
#define MORVATH_READ_ONLY_SECTION ".section .rdata,\"dr\"\n"
#else
#define MORVATH_READ_ONLY_SECTION ".section .rodata\n"
#endif

asm(MORVATH_READ_ONLY_SECTION
    ".balign 64\n"
    ".globl morvath_network_begin\n"
    "morvath_network_begin:\n"
    ".incbin \"" MORVATH_NETWORK_FILE "\"\n"
    ".globl morvath_network_end\n"
    "morvath_network_end:\n"
    ".byte 0\n"
    ".text\n");

extern "C" std::uint8_t const morvath_network_begin[];
extern "C" std::uint8_t const morvath_network_end[];

namespace varnel::eval {

std::span<std::uint8_t const> builtin_network_bytes() {
    return {morvath_network_begin, morvath_network_end};
}

} // namespace varnel::eval
