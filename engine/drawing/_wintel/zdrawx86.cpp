/*
 * Gives the device layer its views and turns the poses of skinned items into matrices the device's
 * skinning can read. The update lets the base pose the items first, then follows an item's node to
 * its owner, bone modifier, character and skeleton, and builds one record per bone from the posed
 * and the bind placement. An item that lacks a link in that chain is passed over.
 */
#include "engine/drawing/_wintel/zdrawx86.h"

#include <algorithm>
#include <new>

#include "engine/drawing/_wintel/zviewx86.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zlnkobj.h"

ZViewBase* ZDrawX86::CreateViewObject(ZRenderDraw* window, int index, int key) {
  return new (std::nothrow) ZViewX86(window, this, u32(index), u32(key), window);
}

void ZDrawX86::SkinMatrix(float out[12], const ZMatPos& world, const ZMatPos& modelBind) {
  ZMat3 inverse, skin;
  // The transpose stands in for the inverse, which needs the bind matrix to be a pure rotation.
  Mat3Transpose(inverse, modelBind.mat);
  Mat3MultiplyTo(skin, inverse, world.mat);
  const ZVec3 t = world.pos - skin.LocalToParent(modelBind.pos);
  // Component r of S v is the r-th components of S's axes weighted by v.
  for (int row = 0; row < 3; ++row) {
    out[row * 4 + 0] = skin.XAxis()[row];
    out[row * 4 + 1] = skin.YAxis()[row];
    out[row * 4 + 2] = skin.ZAxis()[row];
    out[row * 4 + 3] = t[row];
  }
}

void ZDrawX86::BuildSkinMatrices(ZGeomEntry* entry, const ZSkeletonData& skeleton) {
  const ZMatPos* world = entry->skin->GetBoneMatrices();
  auto* out = reinterpret_cast<float*>(entry->skin->GetBoneMatrices2(entry->boneCount));
  ZMatPos modelBind[ZSkeletonData::MaxBones];
  // The smaller count bounds both the posed bones read and the records written; modelBind has room
  // for MaxBones placements, which this count must not exceed.
  const int count = std::min<int>(skeleton.boneCount, entry->boneCount);
  skeleton.BindToModel(count, modelBind);
  for (int i = 0; i < count; ++i) SkinMatrix(out + i * 12, world[i], modelBind[i]);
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
               if (skeleton && skeleton->bindBones) BuildSkinMatrices(item, *skeleton);
             });
}
