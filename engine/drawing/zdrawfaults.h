// The objects whose drawing met a failed check. A check that fails while one object is drawn (its
// records, strips, draw entries, textures) is that object's fault, not the program's: Guard runs
// the object's share of a frame's work inside a Record fault boundary (zfaultboundary.h), so the
// failed check answers false to the work, which goes on with that answer; once the work returns the
// object is logged, once, and drawn no more. The frame, the scene and the game go on. A check that
// fails outside every guarded piece of work (the draw base's own bookkeeping) still ends the program.
//
// An object is a scene node with the primitive it is drawn with, or a primitive drawn without a node.
// A node given other primitives, or a node made later in the place of one stopped, with others, is
// drawn. The list belongs to one primitive buffer and starts afresh with the next (another scene).
#pragma once

#include <vector>

#include "engine/drawing/zprimbufferview.h"
#include "engine/system/zfaultboundary.h"

class ZBaseGeom;

class ZDrawFaults {
 public:
  // Runs work() for the object (the node, or the primitive when node is null) unless its drawing
  // was stopped. False when it was, or when a check failed in the work: the object is stopped then,
  // with "ERROR: The drawing of <name> stopped at the failed check <condition> (<file>:<line>)".
  template <class Work>
  bool Guard(const ZBaseGeom* node, u32 primitive, Work work) {
    if (IsStopped(node, primitive)) return false;
    ZFaultBoundary boundary(ZFaultBoundary::Record);
    work();
    if (!boundary.Faulted()) return true;
    Stop(node, primitive, boundary.FirstFault());
    return false;
  }
  // Whether the drawing of the object was stopped.
  bool IsStopped(const ZBaseGeom* node, u32 primitive = 0);

 private:
  struct Object {
    const ZBaseGeom* node;
    u32 primitive;
    bool operator==(const Object& other) const = default;
  };
  static Object ObjectOf(const ZBaseGeom* node, u32 primitive);
  void Stop(const ZBaseGeom* node, u32 primitive, const ZCheckSite& check);
  // Empties the list when the running primitive buffer is not the one it belongs to.
  void FollowBuffer();

  ZPrimBufferView m_buffer;
  std::vector<Object> m_stopped;
};
