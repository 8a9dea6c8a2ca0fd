// The controllable IK linked object: the character a controller drives, the player or the computer.
// It adds the control mode (1: the computer; the player sets 0), the geom it stands on, the light
// level the renderer writes, the fire effects the game attaches, and the character queries that the
// hand, actor and player classes and the game's characters answer. The base of every character.
#pragma once

#include "engine/geomsextend/ziklnkobj.h"

// The game's record of fire effects on a character; the game defines it. The engine only asks it to
// clear its live references.
class FireRefs {
 public:
  virtual ~FireRefs() = default;
  virtual void ClearLive() = 0;
};

class ZCTRLIKLNKOBJ : public ZIKLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x200074;
  static constexpr s32 ComputerControl = 1;

  ZCTRLIKLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZIKLNKOBJ(info, name, node) {}

  // The IK object's, then control mode (4 raw bytes), ground reference, light level. The fire
  // references are not saved.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void ReadProperties(DBLK* block) override;

  virtual void SetControlMode(s32 mode) { m_controlMode = mode; }
  virtual s32 GetControlMode() { return m_controlMode; }
  virtual void SetGroundRef(u32 ref) { m_groundRef = ref; }
  virtual u32 GetGroundRef() { return m_groundRef; }
  // Called by an action routine whose target is this character; nothing here.
  virtual void OnAction(ZEventBase* action) { (void)action; }
  virtual bool IsNoticedNear() { return false; }
  virtual bool IsUnnoticedNear() { return false; }
  virtual bool IsDead() { return false; }
  virtual void SetLightLevel(float level) { m_lightLevel = level; }
  virtual float GetLightLevel() { return m_lightLevel; }
  // Whether a seer's visibility check halves its range for this character.
  virtual bool IsSightHalvedFor(u32 seer) { return (void)seer, false; }

  // Clears the attached fire effects' live references and drops them, and forgets the molotov
  // burning on the character.
  void ReleaseFromBlast();
  // The game's fire effects (not owned, never saved); null for none.
  FireRefs* GetFireRefs() const { return m_fireRefs; }
  void SetFireRefs(FireRefs* refs) { m_fireRefs = refs; }
  // The GeomRef of the molotov whose fire landed on the character (0: none); not saved.
  u32 GetBurningMolotov() const { return m_burningMolotov; }
  void SetBurningMolotov(u32 ref) { m_burningMolotov = ref; }

 private:
  s32 m_controlMode = ComputerControl;
  u32 m_groundRef = 0;
  float m_lightLevel = 1.0f;
  FireRefs* m_fireRefs = nullptr;
  u32 m_burningMolotov = 0;
};
