// The depot's road gate and what opens it, without a script: a yellow pad on the ground south of the
// road is a trigger volume (a box watching the hero's team through the level's character tracker,
// the list "TrackLinkObjects"); the hero stepping on it tells a logic operator, whose result, once
// true, goes to every member of a list: the gate, which slides up out of the road, and the two
// vehicles, whose scripts drive on through it (SampleDepotVehicles).
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotGate {
 public:
  static constexpr const char* GateName = "RoadGate";
  static constexpr const char* PadName = "GateSwitch";
  // The message the logic operator sends when the hero stands on the pad: the gate's lift starts on
  // it, and scripts take it as an event of their own (without arguments).
  static constexpr const char* OpenMessage = "Activate";
  // The gate stands across both lanes at x GateX (the lanes' middle at z RoadZ) and slides Lift up.
  static constexpr float GateX = 900, RoadZ = 650, Lift = 260;
  static constexpr ZVec3 GateHalf = {15, 90, 250};
  // The pad: where it lies on the ground ahead of the hero's start, and its half size.
  static constexpr ZVec3 PadAt = {150, 0, 120};
  static constexpr ZVec3 PadHalf = {100, 100, 70};

  // Writes the meshes into prims and adds the gate below the parent (the depot's room).
  SampleDepotGate(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Adds the pad, the tracker's list (of the hero alone) and the logic operator, whose message goes
  // to the gate and the vehicles given; call it once the hero and the vehicles are in the scene.
  void AddTrigger(SceneWriter& scene, int parent, int hero, const std::vector<int>& vehicles);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_gate = -1, m_pad = -1, m_box = -1, m_tracker = -1, m_logic = -1, m_openers = -1, m_hero = -1;
  std::vector<int> m_vehicles;
  u32 m_open = 0, m_enter = 0, m_padMesh = 0;
};
