// Cloth as a level keeps it: the mesh block the cloth objects simulate (its rest shape, constraints,
// triangles for the wind and simulation slots), the mesh each slot's positions are uploaded into,
// and the cloth object with its properties.
//
// The cloth is a grid of columns x rows vertices Spacing apart in the x-y plane, row 0 on top at
// y = 0 and the rows going down, column 0 at x = 0; every vertex is joined to its neighbours across,
// down and along both diagonals, so the cloth keeps its shape while it folds.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

struct ClothWriter {
  struct Grid {
    u32 columns = 2;
    u32 rows = 2;
    float spacing = 10.0f;
    u32 VertexCount() const { return columns * rows; }
  };
  // The cloth object's properties (the engine's defaults for gravity and damping).
  struct Cloth {
    u32 iterations = 4;
    s32 windMode = 1;           // 0 none, 1 constant, 2 turned by noise over the world, 3 from its own motion
    ZVec3 wind = {};            // in the world, a push per 1/60 s
    std::vector<u32> pinBoxes;  // GeomRefs: vertices inside a pin box's node box stay where they are
    float stiffness = 1.0f;
  };

  // The mesh the slot's positions are drawn with: the grid's vertices in the block's order, the
  // texture spread over it once, both faces drawn. Answers its record.
  static u32 Mesh(PrimBufferWriter& prims, const Grid& grid, u16 texture);
  // The mesh block of the grid with its slots, each naming the primitive; answers its offset.
  static u32 Block(PrimBufferWriter& prims, const Grid& grid, u32 slots, u32 primitive);
  // The block's bytes as Block writes them.
  static std::vector<u8> BlockBytes(const Grid& grid, u32 slots, u32 primitive);
  // Adds a cloth object of the name below the parent at the point (its top left corner), drawn with
  // the primitive; its properties follow once the objects it names are in place.
  static int Add(SceneWriter& scene, const char* name, int parent, const ZVec3& at, u32 primitive);
  // The object's property block, its mesh block at the offset.
  static std::vector<u8> Properties(const Cloth& cloth, u32 block);
};
