// A receiver of triangles: the primitive control hands it the triangles of a mesh's strips, the
// clipper the pieces of triangles cut to a volume. The sender asks for room for one triangle at a
// time and writes its three vertices (x, y, z each) there before asking for the next.
#pragma once

#include "engine/zstdlib/ztypes.h"

// Kinds of triangle a sink is handed.
enum : u32 {
  TRIKIND_STRIP = 0,    // a strip triangle passed through unchanged
  TRIKIND_CLIPPED = 1,  // a piece of a clipped triangle
  // With edge marking, bits 16 to 18 of a clipped triangle's kind mark its edges 0-1, 1-2 and 2-0
  // that do not lie on an edge of the source triangle (the edges the cut made).
  TRIKIND_CUT_EDGE01 = 1u << 16,
  TRIKIND_CUT_EDGE12 = 1u << 17,
  TRIKIND_CUT_EDGE20 = 1u << 18,
};

class ZTriangleSink {
 public:
  virtual ~ZTriangleSink() = default;
  // Room for one triangle of nine floats; null drops the triangle (the sink is full).
  virtual float* AddTriangle(u32 kind) = 0;
};
