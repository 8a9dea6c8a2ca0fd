// The sample scene's meshes: quads gathered into strips of one mesh record, with the room shells'
// strips kept for the collision octree.
#pragma once

#include <vector>

#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

// The collision classes of the scene's solid meshes and of the objects that show them: they stop
// sight and ground lines (class 1), shots and the ground probes (class 2), the camera's view and aim
// lines (class 0x10), walking characters (class 0x20) and the game camera's probes, which keep it
// inside the walls (class 0x40).
constexpr u32 SampleSolidClasses = 0x01 | 0x02 | 0x10 | 0x20 | 0x40;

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
  // Writes the meshes (each with its texture) chained in the order given, their strips in one block
  // of the octree data that every record names: a node finds its collision through its primitive,
  // the chain's first, so strips in a block of their own would never be met. Answers the first.
  struct Textured {
    const SampleMesh* mesh;
    u16 texture;
  };
  static u32 WriteSolid(PrimBufferWriter& prims, ObjectCollisionWriter& collision,
                        const std::vector<Textured>& meshes);

 private:
  // The strips of the mesh record written from this mesh, as its collision block holds them.
  std::vector<ObjectCollisionWriter::Strip> CollisionStrips(u32 mesh) const;

  std::vector<PrimVertex> m_vertices;
  std::vector<std::vector<u16>> m_strips;
};

// A pyramid of four vertex-coloured sides on a square base of the half width, height high.
u32 WritePyramid(PrimBufferWriter& prims, float half, float height);
// The skinned figure's bones: the body (the root) and the arm, turning about the shoulder.
struct SampleFigure {
  static constexpr const char* Path = "Yard\\FigureRoot\\Figure";
  static constexpr const char* Anim = "Wave";  // looped from the start
  static constexpr const char* AnimFile = "Figure.anm";
  static constexpr const char* BodyBone = "Body";
  static constexpr const char* ArmBone = "Arm";
  static constexpr u8 BodyBoneId = 2;  // the pelvis
  static constexpr u8 ArmBoneId = 19;  // the right upper arm
  static constexpr ZVec3 Shoulder = {15, 105, 0};

  // The animation file: the arm waves about the shoulder over two seconds, looping, while the body
  // (the root) stands still.
  static std::vector<u8> AnimationFile();
  // The figure's properties: its animation file, then the start routine's: the animation it loops
  // and no placement marker.
  static std::vector<u8> Properties();
};
// A skinned figure of two bones (body and arm) and its skeleton blocks.
u32 WriteSkinnedFigure(PrimBufferWriter& prims, u16 texture);
