// What the tablebase code asks of the system: libraries opened at run time and their symbols,
// and whether a process by number has ended (the sweep of abandoned link folders relies on it
// never calling a living process ended).
#include "dorn/process.h"
#include "dorn/shared_library.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SharedLibrary, OpensALibraryAndFindsWhatItExportsOnly) {
    ASSERT_TRUE(dorn::can_open_shared_libraries());
    std::string why;
    // The C library is on every Linux machine, under this name since glibc 2.3.
    void* const library = dorn::open_shared_library("libc.so.6", why);
    ASSERT_NE(library, nullptr) << why;
    EXPECT_NE(dorn::find_symbol(library, "strlen"), nullptr);
    EXPECT_EQ(dorn::find_symbol(library, "no_such_symbol_in_libc"), nullptr);
}

TEST(SharedLibrary, AMissingLibrarySaysWhy) {
    std::string why;
    EXPECT_EQ(dorn::open_shared_library("libmorvath-no-such-library.so.1", why), nullptr);
    EXPECT_NE(why.find("libmorvath-no-such-library.so.1"), std::string::npos) << why;
}

TEST(Process, OnlyAnEndedProcessCountsAsEnded) {
    long const self = dorn::current_process_id();
    EXPECT_EQ(self, long(getpid()));
    EXPECT_FALSE(dorn::process_has_ended(self));
    EXPECT_FALSE(dorn::process_has_ended(1)); // init: alive, and another user's when not root

    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child); // reaped: the number is free
    EXPECT_TRUE(dorn::process_has_ended(long(child)));
}

} // namespace
