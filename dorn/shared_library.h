#pragma once
// A shared library opened at run time, and the addresses of what it exports: dlopen on Linux,
// LoadLibrary on Windows (which looks first in the program's own folder). Elsewhere no library can
// be opened, and the reason says so.
#include <string>

namespace dorn {

// Whether this build can open libraries at all.
bool can_open_shared_libraries();

// The library's handle, kept open for the rest of the run; nullptr, with the system's reason in
// `why`, when it cannot be opened.
void* open_shared_library(char const* name, std::string& why);

// The address of an exported function or variable, or nullptr when the library has none by that
// name.
void* find_symbol(void* library, char const* symbol);

} // namespace dorn
