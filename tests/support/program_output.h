#pragma once
// Runs a shell command and returns what it wrote to standard output, with its exit status.
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace varnel::testing {

inline std::string program_output(std::string const& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int const s = pclose(pipe);
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

} // namespace varnel::testing
