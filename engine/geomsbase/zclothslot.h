// A cloth's hold on a simulation slot of its shared mesh block, and its frame: a cloth is simulated
// only while it is drawn, and only while it holds one of the block's slots. The first frame it is
// drawn without a slot it claims a free one and warms up (20 steps from rest); from the next frame on
// it runs the frame's fixed steps and writes its positions into the slot's buffer for the renderer.
//
// A slot's owner word holds the cloth's GeomRef (0 free). Once a frame per block, the first cloth
// without a slot that looks frees the slots whose owner was not drawn in the previous frame, and
// those whose owner no longer exists; the cloth that lost its slot finds out by reading the owner
// word, never through a pointer kept in the block.
#pragma once

#include <functional>
#include <vector>

#include "engine/geomsbase/zclothmesh.h"
#include "engine/geomsbase/zclothsim.h"

class ZClothSlot {
 public:
  // What the frame gives the cloth, everything in the cloth's frame.
  struct Frame {
    s32 previousFrameTicks = 0;  // game time of the previous frame, 1/1024 s
    float nowSeconds = 0.0f;
    float frameSeconds = 0.0f;
    ZVec3 centreMove = {};     // the bound centre's move since the last frame
    bool firstCentre = false;  // no centre was recorded yet: no move
    ZVec3 gravityDir = {0, -1, 0};
    ZVec3 wind = {};
    bool windFromMotion = false;                                // wind mode 3: the wind is the motion x 0.125
    const std::vector<ZClothSim::Capsule>* capsules = nullptr;  // the characters to keep out
    const std::vector<ZClothBox>* boxes = nullptr;
  };
  // Ran: Claimed (the slot was taken and warmed up), Waiting (no free slot), or the step count.
  static constexpr int Claimed = -1;
  static constexpr int Waiting = -2;

  // The owner word this cloth writes (its GeomRef) and whether an owner word still names a live
  // cloth.
  ZClothSlot(u32 owner, std::function<bool(u32)> alive) : m_owner(owner), m_alive(std::move(alive)) {}

  // One drawn frame; answers Claimed, Waiting or the steps run.
  int Update(ZClothMesh& mesh, ZClothSim& sim, const Frame& frame);
  // Gives the slot back (the cloth goes).
  void Release(ZClothMesh& mesh);
  // The slot held, -1 when none (a slot taken away by another cloth counts as none).
  int Held(const ZClothMesh& mesh);

  float accumulator = 0.0f;
  ZVec3 lastMotion = {};
  bool lastReset = false;

 private:
  void Reclaim(ZClothMesh& mesh, const Frame& frame);
  int Claim(ZClothMesh& mesh, ZClothSim& sim, const Frame& frame);
  void Store(ZClothMesh& mesh, const ZClothSim& sim) const;

  u32 m_owner;
  std::function<bool(u32)> m_alive;
  int m_slot = -1;
};
