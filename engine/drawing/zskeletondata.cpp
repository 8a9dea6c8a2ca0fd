/*
 * Finds a bone by the name in its raw record, and chains parent-relative bind poses into model
 * space in one ascending pass.
 */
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

void ZSkeletonData::BindToModel(int count, ZMatPos* out) const {
  for (int i = 0; i < count && i < boneCount && bindBones; ++i) {
    const ZMatPos& bind = bindBones[i];
    const int parent = ParentOf(i);
    // The pass needs out[parent] finished already. Bone 5 with parent 7 would read a slot not yet
    // written, so it is treated like a root.
    if (parent < 0 || parent >= i) {
      out[i] = bind;
      continue;
    }
    Mat3MultiplyTo(out[i].mat, bind.mat, out[parent].mat);
    out[i].pos = out[parent].mat.LocalToParent(bind.pos) + out[parent].pos;
  }
}
