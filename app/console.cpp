/*
 * Switches both output streams to binary mode on Windows and does nothing on other systems.
 */
#include "app/console.h"

#if defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

namespace varnel::app {

void write_bare_line_ends() {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

} // namespace varnel::app
