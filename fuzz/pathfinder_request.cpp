// A pathfinder's DATA entry from outside, read the way the level loads it (ZPathfinder3::SaveLoad),
// then one path request answered to its end: a straight walk at once, or a search over the coarse
// levels and the cells, post-processed. Whatever the bytes hold, the data is refused or every step
// stays inside the octree's arrays, the pool and the traversal table. The input's last 24 bytes
// also give the request's start and goal.
#include <cstring>

#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

ZVec3 VecAt(const u8* at) { return {LoadLEFloat(at), LoadLEFloat(at + 4), LoadLEFloat(at + 8)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size < 29 || size > (1u << 22)) return 0;
  ZPathfinder3 pathfinder(nullptr, "FuzzedPathfinder", nullptr);
  if (!pathfinder.SaveLoad(data, u32(size))) return 0;
  ZPfOctreePacked* octree = pathfinder.GetOctree();
  if (!octree || !octree->IsLoaded()) return 0;
  octree->AllocateSearchPool(ZPathfinder3::DefaultArraySize);

  // Start and goal inside the grid's box by the fractions the tail gives (or as they stand when
  // they are no fractions), so most requests reach the search.
  const ZVec3 low = octree->GetMin(), high = octree->GetMax();
  auto place = [&](const ZVec3& v) {
    ZVec3 p = v;
    for (int axis = 0; axis < 3; ++axis) {
      if (v[axis] >= 0.0f && v[axis] <= 1.0f) p[axis] = low[axis] + (high[axis] - low[axis]) * v[axis];
    }
    return p;
  };
  const ZVec3 start = place(VecAt(data + size - 24));
  const ZVec3 goal = place(VecAt(data + size - 12));
  const u8 options = data[size - 25];
  pathfinder.RequestPath(-1, &start, &goal, 0, (options & 4) ? 50.0f : 0.0f, options & 1, options & 2);
  for (int pass = 0; pass < 4 && !pathfinder.GetRequestQueue()->IsEmpty(); ++pass)
    pathfinder.UpdateRequests(true);
  return 0;
}
