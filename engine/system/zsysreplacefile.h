// Files the user keeps (options, controls): the name of such a file on this machine, and writing
// one anew. The new contents go to a temporary file beside the old one, which is then renamed over
// it, so a failed write loses nothing.
#pragma once

#include <cstddef>
#include <string>

// The file on this machine for a path as the engine writes it: '\' separates folders as '/' does.
std::string HostFilePath(const char* path);

// False when the contents could not be written whole; the old file is then left as it was.
bool ReplaceFileContents(const char* path, const void* data, size_t size);
