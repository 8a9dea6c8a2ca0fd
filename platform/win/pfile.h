// Stand-ins for the Windows file services the engine uses: paths written with '\' and matched
// without regard to case, file handles, file times in 100-nanosecond units since 1601, folders.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// A file time: 100-nanosecond intervals since 1 January 1601 (UTC), in two 32-bit halves.
struct PFileTime {
  u32 low = 0;
  u32 high = 0;
};

inline u64 PFileTimeValue(const PFileTime& time) { return (u64(time.high) << 32) | time.low; }
inline PFileTime PFileTimeFromValue(u64 value) { return {u32(value), u32(value >> 32)}; }

// A calendar time as the engine shows it.
struct PSystemTime {
  u16 year;
  u16 month;      // 1..12
  u16 dayOfWeek;  // 0 = Sunday
  u16 day;
  u16 hour;
  u16 minute;
  u16 second;
  u16 milliseconds;
};

// The file on this machine for a path of the engine: '\' and '/' both separate (but within a folder
// name the system gave, pkeptfolders.h); a drive ("C:") or a network host ("\\host\share") is
// dropped, leaving an absolute path; each part that exists is matched without regard to case, parts
// that do not exist keep their spelling.
std::string PlatformResolvePath(const char* path);

// fopen over a resolved path.
FILE* PlatformFopen(const char* path, const char* mode);

// Open files. A handle is an opaque pointer; null means failure (errno tells why).
struct PFile;
PFile* PlatformFileOpenRead(const char* path);
// Write access; the file is created when missing and the position put at its end.
PFile* PlatformFileOpenAppend(const char* path);
// Write access to a new file; an existing file is emptied.
PFile* PlatformFileCreate(const char* path);
bool PlatformFileClose(PFile* file);
// Waits until what was written to the file is on the disk; false when the disk refuses it.
bool PlatformFileSync(PFile* file);
int PlatformFileNumber(const PFile* file);
// Bytes moved, -1 on failure. Writes go on until everything is written or an error occurs.
s64 PlatformFileRead(PFile* file, void* buffer, size_t size);
s64 PlatformFileWrite(PFile* file, const void* data, size_t size);

// Size of a file in bytes; -1 when it cannot be opened or is not a file.
s64 PlatformFileSize(const char* path);
bool PlatformFileWriteTime(const char* path, PFileTime* time);
// A file or folder of that name; a last part with '*' is a pattern that any entry may match.
bool PlatformPathExists(const char* path);
bool PlatformIsDirectory(const char* path);
bool PlatformMakeDirectory(const char* path);
bool PlatformRemoveDirectory(const char* path);
// Every entry of the folder, "." and ".." included; false when the folder cannot be read.
bool PlatformListDirectory(const char* path, std::vector<std::string>* names);
// Moves a file; an existing target is left alone and the move fails.
bool PlatformMoveFile(const char* from, const char* to);
// Moves a file over an existing target in one step (the target is replaced whole or not at all).
// Only a regular file is replaced: a device, FIFO, link or folder of that name is left alone and the
// move fails.
bool PlatformReplaceFile(const char* from, const char* to);
// True when nothing has the name or it is a regular file (not a link): a file a writer may replace
// by renaming a new one over it.
bool PlatformIsReplaceable(const char* path);
// Writes the data over what the name leads to (a link's target, a device, a FIFO with a reader),
// truncated first, without replacing it; false when it cannot be opened or written whole. Never
// waits for a FIFO's reader.
bool PlatformWriteInPlace(const char* path, const void* data, size_t size);
// The file a path finally stands for on this machine: the path itself (resolved), or for a symbolic
// link the file it leads to through every link. Empty for a link that leads nowhere.
std::string PlatformFinalPath(const char* path);
// Waits until the entries of the folder that holds the file (its renames, its new names) are on
// the disk; false when the folder cannot be opened or synced.
bool PlatformSyncFolderOf(const char* path);
// Copies a file; an existing target is left alone and the copy fails.
bool PlatformCopyFile(const char* from, const char* to);
bool PlatformDeleteFile(const char* path);
bool PlatformChangeDirectory(const char* path);
// Bytes the caller may still write on the folder's file system; 0 on failure.
u64 PlatformDiskFree(const char* path);
// A folder of that name in which the program may make and write files.
bool PlatformIsWritableDirectory(const char* path);
// Text of the last failure of the calls above.
const char* PlatformFileErrorText();

// Clock and calendar.
PFileTime PlatformSystemFileTime();
bool PlatformFileTimeToLocal(const PFileTime& time, PSystemTime* local);
// DOS date and time (local time, two-second steps, years 1980 to 2107); false outside that range.
bool PlatformFileTimeToDos(const PFileTime& time, u16* date, u16* dosTime);
PFileTime PlatformDosToFileTime(u16 date, u16 dosTime);
