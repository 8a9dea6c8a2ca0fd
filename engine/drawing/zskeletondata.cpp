#include "engine/drawing/zskeletondata.h"

#include <cstring>

#include "engine/zstdlib/zstring.h"

int ZSkeletonData::BoneNamed(const char* name) const {
  if (!boneRecords || !name) return -1;
  for (int bone = 0; bone < boneCount; ++bone) {
    const char* own = reinterpret_cast<const char*>(boneRecords + size_t(bone) * BoneRecordBytes + NameAt);
    // Compared no further than the field, which need not hold a terminator.
    if (StrNCmpNoCase(own, name, NameSize) == 0 && strnlen(name, NameSize) < NameSize) return bone;
  }
  return -1;
}
