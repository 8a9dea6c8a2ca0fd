// Stand-in for the named shared counter with which running copies of the program tell each other
// apart: each copy takes a place, 0 for the first, and holds it while it runs. The places are
// record locks on POSIX shared memory of the user's login session (its name carries the user id and
// the session), readable and writable by that user only. A copy takes the lowest place no running
// copy holds, so a copy that ends, even in the middle, frees its place for the next one; the places
// of copies that crashed are free too, as the system drops the locks of a process that ends.
#pragma once

#include <cstdint>

// The number of places; a copy that finds them all taken gets none.
constexpr std::uint32_t SharedPlaceCount = 64;

// Takes the lowest free place of the named counter (made when missing) and holds it for the rest of
// the process; false, with nothing taken, when the counter cannot be opened or every place is held.
// Each call takes another place. The name is a plain word (letters, digits, '_', '-', '.'); other
// characters are dropped.
bool PlatformTakeSharedCounter(const char* name, std::uint32_t* place);
// Removes the named counter of this session (tests clean up with it); places still held stay held
// on the removed block, so the next taker starts on a fresh one.
void PlatformRemoveSharedCounter(const char* name);
