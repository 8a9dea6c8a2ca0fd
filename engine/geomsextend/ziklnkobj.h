// The inverse-kinematics character: a linked object that turns towards what it tracks and looks
// at, and asks whether an animation has room to play. Kept to the least the script interfaces ask
// of it until the characters are built.
#pragma once

#include "engine/geomsextend/zlnkobj.h"

class ZIKLNKOBJ : public ZLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x200027;

  ZIKLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKOBJ(info, name, node) {}

  // Tracks (turns towards) the object unless control is locked or it tracks it already.
  virtual void StartTracking(u32 ref);
  // Stops tracking.
  virtual void StopTracking();
  u32 GetTrackedRef() const { return m_trackedRef; }
  void SetControlLocked(bool locked) { m_controlLocked = locked; }

  // Whether the animation has room to play from the world placement: the way along the character's
  // facing over the animation's length, lifted by the first limit, must be free of scene geometry.
  virtual bool CanPlayAnimHere(const ZAnimRecord* record, float firstTime, float lastTime, const ZMat3& mat,
                               const ZVec3& pos, float limit1, float limit2);
  // The bone's position in the object's frame through the object's bone modifier; the position is
  // left as it is for an index outside the skeleton or without a modifier.
  virtual void GetBonePos(int bone, ZVec3* position);
  // Turns the look target to the world position.
  virtual void SetLookAt(const ZVec3& position) { m_lookAt = position; }
  const ZVec3& GetLookAt() const { return m_lookAt; }

  // The flag the move-sound step tests before it plays walking sounds.
  void SetMoveSounds(bool on) { m_moveSounds = on; }
  bool GetMoveSounds() const { return m_moveSounds; }

 private:
  u32 m_trackedRef = 0;
  bool m_controlLocked = false;
  ZVec3 m_lookAt{};
  bool m_moveSounds = true;
};
