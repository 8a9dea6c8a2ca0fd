// The depot's flag objective: a flagpole ahead of the hero's start flies the enemy's flag. Standing
// at the pole the hero raises his side's flag with the use key (the routine "EnemyFlag" on the pole's
// group, which lists the pole in the level's "FlagList" for the hero's raise-flag state); the raise
// records the flag's mission variable. The flags are children of the group named after the side
// that holds the pole, each shown only while its side holds it; the hero's side's flag gets
// "Activate" as the hero takes the pole, and a logic operator on it turns that into the message
// the next objective waits for. The pole is solid: it stops the hero, shots and the game camera,
// which stays in front of it rather than looking at the hero through it.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ObjectCollisionWriter;
class PrimBufferWriter;
class SceneWriter;

class SampleDepotFlag {
 public:
  static constexpr const char* PoleName = "FlagPole";
  // The mission variable the raise sets (at most 11 characters).
  static constexpr const char* MissionVar = "DepotFlag";
  // The flags of the hero's side, of the enemy's and of nobody, as the routine finds them.
  static constexpr const char* HeroSideFlag = "Flag_Westland";
  static constexpr const char* EnemySideFlag = "Flag_Eastland";
  static constexpr const char* NeutralFlag = "Flag_Neutral";
  // Where the pole stands, a little east of the hero's way north from his start to the road (he
  // passes it within reach of its flag, clear of it), and its height.
  static constexpr ZVec3 PoleAt = {210, 0, -40};
  static constexpr float PoleHeight = 320;

  // Writes the meshes into prims, the pole's collision into collision, and adds the pole with its
  // flags below the parent (the depot's room), flying the enemy's flag.
  SampleDepotFlag(SceneWriter& scene, PrimBufferWriter& prims, ObjectCollisionWriter& collision, int parent);
  // Once the hero's side holds the pole, the target gets the message (a name the scene knows by it).
  void WhenRaised(SceneWriter& scene, int target, const char* message);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The pole's mesh object, a solid one the scene's static query must list.
  int Pole() const { return m_pole; }

 private:
  int m_group = -1, m_pole = -1, m_heroSide = -1, m_target = -1;
  u32 m_message = 0, m_raised = 0;
};
