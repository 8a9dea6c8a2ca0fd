#include "engine/drawing/_wintel/zdrawx86.h"

#include <new>

#include "engine/drawing/_wintel/zviewx86.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zlnkobj.h"

ZViewBase* ZDrawX86::CreateViewObject(ZRenderDraw* window, int index, int key) {
  return new (std::nothrow) ZViewX86(window, this, u32(index), u32(key), window);
}

void ZDrawX86::SkinMatrix(float out[12], const ZMatPos& world, const ZMatPos& bind) {
  ZMat3 r;
  Mat3MultiplyTo(r, world.mat, bind.mat);
  // Rows in x, y, z order: the engine keeps them z, y, x.
  for (int row = 0; row < 3; ++row) {
    const ZVec3& axis = r.r[2 - row];
    const float t = Vec3Dot(axis, bind.pos);
    out[row * 4 + 0] = axis.x;
    out[row * 4 + 1] = axis.y;
    out[row * 4 + 2] = axis.z;
    out[row * 4 + 3] = world.pos[row] - t;
  }
}

void ZDrawX86::BuildSkinMatrices(ZGeomEntry* entry, const ZMatPos* bind, int boneCount) {
  const ZMatPos* world = entry->skin->GetBoneMatrices();
  auto* out = reinterpret_cast<float*>(entry->skin->GetBoneMatrices2(entry->boneCount));
  for (int i = 0; i < boneCount && i < entry->boneCount; ++i) SkinMatrix(out + i * 12, world[i], bind[i]);
}

void ZDrawX86::UpdateSkinnedItems() {
  ZDrawBaseX86::UpdateSkinnedItems();
  GetFrameList(LIST_SKINNED)
      .Sweep([](ZDrawEntry*) { return true; },
             [](ZDrawEntry* entry) {
               auto* item = static_cast<ZGeomEntry*>(entry);
               ZGEOM* geom = item->node && item->skin ? item->node->GetOwner() : nullptr;
               ZBoneModifyBase* modifier = geom ? geom->GetBoneModifier() : nullptr;
               ZLNKOBJ* character = modifier ? modifier->GetOwner() : nullptr;
               const ZSkeletonData* skeleton = character ? character->GetSkeleton() : nullptr;
               if (skeleton && skeleton->bindBones)
                 BuildSkinMatrices(item, skeleton->bindBones, skeleton->boneCount);
             });
}
