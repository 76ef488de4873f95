#include "dorn/process.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif

namespace dorn {

#if defined(_WIN32)

long current_process_id() { return long(GetCurrentProcessId()); }

bool process_has_ended(long id) {
    HANDLE const process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    // A process that has exited but whose handle someone still holds is ended too.
    bool const ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

#else

long current_process_id() { return long(getpid()); }

bool process_has_ended(long id) { return kill(pid_t(id), 0) != 0 && errno == ESRCH; }

#endif

} // namespace dorn
