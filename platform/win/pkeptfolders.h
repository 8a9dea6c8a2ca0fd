// Folder names the system gives (the user's documents folder) kept apart from the engine's paths.
// Engine paths read every '\' as a separator, while on this system a folder's name may hold one: a
// path that begins with a kept folder name takes that part whole, as the system named it, and only
// what follows is the engine's part. Only names that hold a '\' are kept; any thread may ask.
#pragma once

#include <cstddef>
#include <string>

// Keeps the folder name (a closing '/' aside); keeping a name again changes nothing.
void PlatformKeepFolderName(const std::string& folder);

// The length of the kept folder name the path begins with, up to its end or the separator after it;
// 0 when it begins with none.
size_t PlatformKeptFolderLength(const std::string& path);
