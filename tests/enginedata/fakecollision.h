// Scene collision data in world space for the suites that gather from it: strips handed out the way
// the renderer's collision object does (in the box's frame, every strip whatever the box), and every
// node with a flag of the mask it is asked for. The strips of a primitive are one strip set per list
// of positions the test gives that primitive.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zmalloc.h"

class FakeCollision : public ZCollisionBase {
 public:
  struct Strip {
    u32 node;
    std::vector<ZVec3> vertices;
  };

  int CollectFlaggedNodesInBox(ZBaseGeom** out, int capacity, const ZMat3&, const ZVec3&, const ZVec3&,
                               u32 mask) override {
    int n = 0;
    for (ZBaseGeom* node : nodes) {
      if (node->Has(mask) && n < capacity) out[n++] = node;
    }
    return n;
  }

  bool GatherStripsInBox(s32* count, void* buffer, u32 bytes, const ZMat3& orientation, const ZVec3& centre,
                         const ZVec3& halfSizes, u32 queryValue, int) override {
    ++gathers;
    lastQueryValue = queryValue;
    lastHalfSizes = halfSizes;
    u8* at = static_cast<u8*>(buffer);
    *count = 0;
    for (const Strip& strip : strips) {
      size_t size = sizeof(ZGatheredStrip) + strip.vertices.size() * sizeof(ZVec3);
      if (size_t(static_cast<u8*>(buffer) + bytes - at) < size) return false;
      ZGatheredStrip head = {u32(strip.vertices.size()), 0, 0, 0, strip.node, 0};
      memcpy(at, &head, sizeof head);
      at += sizeof head;
      for (const ZVec3& v : strip.vertices) {
        ZVec3 local = orientation.ParentToLocal(v - centre);
        memcpy(at, &local, sizeof local);
        at += sizeof local;
      }
      ++*count;
    }
    return true;
  }

  // Allocated as the renderer's collision object does, for the caller to free.
  ZStripRefSet* GetPrimitiveStrips(u32 primitive) override {
    auto found = primitiveStrips.find(primitive);
    if (found == primitiveStrips.end()) return nullptr;
    ZStripRefSet* last = nullptr;
    for (const std::vector<ZVec3>& positions : found->second) {
      u32 n = u32(positions.size());
      auto* set = static_cast<ZStripRefSet*>(EngineAlloc(sizeof(ZStripRefSet)));
      *set = {last,
              n,
              1,
              static_cast<ZVec3*>(EngineAlloc(sizeof(ZVec3) * (n ? n : 1))),
              static_cast<u32*>(EngineAlloc(sizeof(u32))),
              static_cast<ZStripRef*>(EngineAlloc(sizeof(ZStripRef) * (n ? n : 1))),
              0};
      for (u32 i = 0; i < n; ++i) set->positions[i] = positions[i];
      set->lengths[0] = n;
      last = set;
    }
    return last;
  }

  std::vector<Strip> strips;
  std::map<u32, std::vector<std::vector<ZVec3>>> primitiveStrips;
  std::vector<ZBaseGeom*> nodes;
  int gathers = 0;
  u32 lastQueryValue = 0;
  ZVec3 lastHalfSizes = {};
};
