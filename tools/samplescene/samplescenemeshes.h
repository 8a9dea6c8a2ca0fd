// The sample scene's meshes: quads gathered into strips of one mesh record, with the room shells'
// strips kept for the collision octree.
#pragma once

#include <vector>

#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

// A mesh under construction: each quad is one strip of four vertices.
class SampleMesh {
 public:
  // A quad with corner c and edges e1 (to the right as seen from its front) and e2 (up); the
  // texture repeats uRepeat x vRepeat times over it.
  void Quad(ZVec3 c, ZVec3 e1, ZVec3 e2, u32 colour, float uRepeat = 1, float vRepeat = 1);
  // A wall quad with a door cut out: the door spans [doorFrom, doorTo] of e1 and up to doorTop of
  // e2 (fractions); three quads around it.
  void WallWithDoor(ZVec3 c, ZVec3 e1, ZVec3 e2, u32 colour, float doorFrom, float doorTo, float doorTop,
                    float uRepeat, float vRepeat);
  // A box of the half size resting on y = 0, its sides facing out.
  void Box(ZVec3 centre, ZVec3 half, u32 colour);

  // Writes the mesh record with the texture; with collision, its strips go into a block of the
  // octree data and the record names it. Answers the record's offset.
  u32 Write(PrimBufferWriter& prims, u16 texture, ObjectCollisionWriter* collision = nullptr) const;

 private:
  std::vector<PrimVertex> m_vertices;
  std::vector<std::vector<u16>> m_strips;
};

// A pyramid of four vertex-coloured sides on a square base of the half width, height high.
u32 WritePyramid(PrimBufferWriter& prims, float half, float height);
// A skinned figure of two bones (body and arm) and its skeleton block.
u32 WriteSkinnedFigure(PrimBufferWriter& prims, u16 texture);
