// Stand-in for a named shared memory block holding one 32-bit counter, which running copies of the
// program read and raise to tell each other apart. The counter is POSIX shared memory of the user's
// login session (its name carries the user id and the session), readable and writable by that user
// only. It lives while a process holds it: every process that takes a value keeps holding it until
// it ends, and the first process to take a value when no other holds it finds the counter at 0
// again. Nothing is locked around the read and the raise, so two copies starting at the same moment
// may read the same value.
#pragma once

#include <cstdint>

// Reads the named counter (created at 0 when missing), raises it by one and keeps holding it for the
// rest of the process; false, with nothing read, when it cannot be opened. The name is a plain word
// (letters, digits, '_', '-', '.'); other characters are dropped.
bool PlatformTakeSharedCounter(const char* name, std::uint32_t* value);
// Removes the named counter of this session, so the next taker starts it afresh (tests clean up
// with it). Processes still holding it keep their own copy.
void PlatformRemoveSharedCounter(const char* name);
