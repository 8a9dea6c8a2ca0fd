// Arbitrary bytes as a scene's collision blocks: the input is cut into the volume and room octrees,
// the object collision data (read block by block as the engine database reads it), the collision
// octree and the strip tree. The parts' checks go over each first: a part they pass must be taken
// whole by the collision object. Whatever the collision object accepts, passed or not, must answer
// its queries and name only strip references inside the strip data, and everything is released
// again.
#include <cstring>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionblockcheck.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "fuzz/fuzzenvironment.h"

namespace {

// The next part: a 16-bit length, then that many bytes (as many as are left), in a copy of its
// exact size so that any read past it is caught.
std::vector<u8> NextPart(const u8*& data, size_t& size) {
  if (size < 2) return {};
  size_t length = LoadLE16(data);
  data += 2;
  size -= 2;
  length = length < size ? length : size;
  std::vector<u8> part(data, data + length);
  data += length;
  size -= length;
  return part;
}

const u8* Bytes(const std::vector<u8>& part) { return part.empty() ? nullptr : part.data(); }

// The primitive octree blocks up to the end word, as the engine database walks them. Data the
// checks passed has every block taken and reaches its end word.
void AttachObjectCollision(ZCollisionBase* collision, const std::vector<u8>& oct) {
  const bool passed =
      !oct.empty() && ZCollisionBlockCheck::ObjectCollision(oct.data(), u32(oct.size()), oct.data()).empty();
  collision->SetObjectCollisionData(Bytes(oct), u32(oct.size()));
  const u8* at = oct.data();
  const u8* end = at + oct.size();
  int blocks = 0;
  while (end - at >= 4) {
    u32 size = LoadLE32(at);
    if (size == 0xFFFFFFFF) {
      collision->SetStripData(at + 4, u32(end - at - 4));
      if (passed && collision->GetSceneData().primOctreeBlocks != blocks) __builtin_trap();
      return;
    }
    if (size < 4 || size > u32(end - at)) break;
    at = collision->ReadPrimOctreeBlock(at);
    blocks += collision->FindPrimOctree(u32(at - size - oct.data()) + 1) != nullptr;
  }
  if (passed) __builtin_trap();
}

// A volume block the checks passed is bound whole.
void AttachVolumes(ZCollisionBase* collision, const std::vector<u8>& block, bool rooms) {
  const bool passed = ZCollisionBlockCheck::VolumeOctree(Bytes(block), u32(block.size())).empty();
  if (rooms) {
    collision->AttachRoomOctree(Bytes(block), s32(block.size()));
  } else {
    collision->AttachVolumeOctree(Bytes(block), s32(block.size()));
  }
  if (passed && !(rooms ? collision->GetRoomOctree() : collision->GetVolumeOctree())) __builtin_trap();
}

struct StripRefQuery : ZTreeQuery {
  ZCollisionBase* collision;
  static bool Visit(ZTreeItem* item, ZTreeQuery* query) {
    ZStripRef ref;
    auto* self = static_cast<StripRefQuery*>(query);
    if (self->collision->ReadStripRef(item->word, &ref) &&
        item->word + sizeof ref > self->collision->GetSceneData().stripDataSize)
      __builtin_trap();
    return false;
  }
};

void QueryEverything(ZCollisionBase* collision, const std::vector<u8>& oct) {
  ZMat3 axes;
  axes.SetIdentity();
  ZGEOM* found[8];
  collision->FindGeomVolumesInBox(found, found + 8, axes, {0, 0, 0}, {1e6f, 1e6f, 1e6f});
  collision->FindRoomVolumesInBox(found, found + 8, axes, {0, 0, 0}, {1e6f, 1e6f, 1e6f});
  collision->FindVolumesAtPoint(found, found + 8, collision->GetVolumeOctree(), {0, 0, 0});
  // Every block start the data could name.
  for (u32 word = 1; word <= oct.size(); word += 4) {
    ZPackedOctree* octree = collision->FindPrimOctree(word);
    if (!octree) continue;
    StripRefQuery query;
    query.callback = StripRefQuery::Visit;
    query.collision = collision;
    for (int a = 0; a < 3; ++a) {
      query.box[a] = -0x10000;
      query.box[a + 3] = 0x20000;
    }
    octree->QueryBox(&query);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  std::vector<u8> rmc = NextPart(data, size), rmi = NextPart(data, size), oct = NextPart(data, size);
  std::vector<u8> col = NextPart(data, size), gst = NextPart(data, size);
  ZCollisionBase collision(0);
  AttachVolumes(&collision, rmc, false);
  AttachVolumes(&collision, rmi, true);
  AttachObjectCollision(&collision, oct);
  collision.AttachOctreeData(Bytes(col), s32(col.size()));
  collision.AttachStripTreeData(Bytes(gst), s32(gst.size()));
  QueryEverything(&collision, oct);
  collision.ReleaseSceneData();
  return 0;
}
