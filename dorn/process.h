#pragma once
// Processes by number: this one's, and whether another has ended (POSIX and Windows).

namespace dorn {

long current_process_id();

// True only when the system says no process has that number any more; a process that exists but
// cannot be looked at (another user's) counts as alive.
bool process_has_ended(long id);

} // namespace dorn
