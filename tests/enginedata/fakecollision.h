// Scene collision data in world space for the suites that gather from it: strips handed out the way
// the renderer's collision object does (in the box's frame, every strip whatever the box), and every
// node with a flag of the mask it is asked for.
#pragma once

#include <cstring>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"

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

  std::vector<Strip> strips;
  std::vector<ZBaseGeom*> nodes;
  int gathers = 0;
  u32 lastQueryValue = 0;
  ZVec3 lastHalfSizes = {};
};
