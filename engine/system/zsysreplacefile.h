// Writing a file that replaces one the user keeps (options, controls): the new contents go to a
// temporary file beside it, which is then renamed over the old one, so a failed write loses
// nothing.
#pragma once

#include <cstddef>

// The path is the engine's (either separator, names matched without regard to case). False when
// the contents could not be written whole; the old file is then left as it was. A name that is no
// regular file (a device, a FIFO, a link) is written in place instead: it is never replaced.
bool ReplaceFileContents(const char* path, const void* data, size_t size);
// Moves the file (engine paths both) over the target in one step: the target is replaced whole or
// stays as it was. A target that is no regular file is never replaced; the move then fails.
bool ReplaceFileWith(const char* source, const char* target);
