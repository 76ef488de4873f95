/*
 * Wraps the platform's loader in three functions, with one set of bodies chosen at compile time:
 * Windows, Linux, or a fallback whose open always fails. A failed open returns null and fills
 * `why`; a successful one leaves `why` untouched.
 */
#include "dorn/shared_library.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <dlfcn.h>
#endif

namespace dorn {

#if defined(_WIN32)

bool can_open_shared_libraries() { return true; }

void* open_shared_library(char const* name, std::string& why) {
    HMODULE const handle = LoadLibraryA(name);
    if (handle == nullptr) why = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void* find_symbol(void* library, char const* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

#elif defined(__linux__)

bool can_open_shared_libraries() { return true; }

void* open_shared_library(char const* name, std::string& why) {
    // RTLD_NOW makes unresolved functions fail here, where `why` can report them, not at their
    // first call; RTLD_LOCAL keeps these names from resolving references in libraries opened
    // later.
    void* const handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        char const* reason = dlerror();
        why = reason ? reason : "not found";
    }
    return handle;
}

void* find_symbol(void* library, char const* symbol) { return dlsym(library, symbol); }

#else

bool can_open_shared_libraries() { return false; }

void* open_shared_library(char const*, std::string& why) {
    why = "this build cannot open libraries";
    return nullptr;
}

void* find_symbol(void*, char const*) { return nullptr; }

#endif

} // namespace dorn
