// Writing a file that replaces one the user keeps (options, controls): the new contents go to a
// temporary file beside it, which is then renamed over the old one, so a failed write loses
// nothing.
#pragma once

#include <cstddef>

// The path is the engine's (either separator, names matched without regard to case). False when
// the contents could not be written whole; the old file is then left as it was. A name that is no
// regular file (a device, a FIFO, a link) is written in place instead: it is never replaced.
bool ReplaceFileContents(const char* path, const void* data, size_t size);
