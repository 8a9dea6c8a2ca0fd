// The depot's pen: a fenced square east of the flagpole whose fence gate the hero opens with the use
// key (the routine "FenceGate" on the gate's group; the hero's open-fence state finds it in the game
// data's list and works the gate leaf, which slides aside on "Activate"). The gate starts under
// current: trying it then shocks the hero, and the message "SetElectricityOff" switches it off. The
// pen is a cage (the routine "Cage" on its box): enemies held in it would learn which cage they are
// in. Once open, the gate tells a target it waits for.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotFence {
 public:
  static constexpr const char* GateName = "PenGate";
  static constexpr const char* LeafName = "PenGateLeaf";
  static constexpr const char* CageName = "PenCage";
  // The message that takes the gate's current away.
  static constexpr const char* CurrentOffMessage = "SetElectricityOff";
  // Where the hero takes the gate's handle (on the ground), east of the flagpole; the leaf stands
  // across the way into the pen, east of the handle, and slides Slide toward +z as it opens.
  static constexpr ZVec3 HandleAt = {450, 0, -125};
  static constexpr float Slide = 220;
  // The pen behind the gate: its middle and half size.
  static constexpr ZVec3 PenAt = {700, 0, -125};
  static constexpr ZVec3 PenHalf = {200, 100, 200};
  // The colour of the pen's fence (0xAARRGGBB).
  static constexpr u32 FenceColour = 0xFF708070;

  // Writes the meshes into prims and adds the pen, its cage, the gate and its leaf below the parent
  // (the depot's room).
  SampleDepotFence(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  int Gate() const { return m_gate; }
  // Once the gate is open, the target gets the message.
  void WhenOpened(SceneWriter& scene, int target, const char* message);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_gate = -1, m_leaf = -1, m_cage = -1, m_target = -1;
  u32 m_activate = 0, m_opened = 0;
};
