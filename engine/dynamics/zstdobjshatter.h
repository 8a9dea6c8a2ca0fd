// The shatter routine of a standard object: the object breaks into modelled pieces when a projectile
// hits it. The level gives it two groups modelled beside the object: the pieces (each normally with a
// rigid body) and a second group that only has to appear. Both stay hidden until the hit; the hit
// shows them, tells every node of the pieces to fly apart from the point of impact and deactivates
// the intact object. Shots pass through a shattering object (it answers CanPenetrate with yes).
//
// The routine keeps no state of its own besides the references: a further hit repeats the work.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;
struct ZProjectileHitRecord;

class ZSTDOBJ_Shatter : public ZRoutineBase {
 public:
  // Registers ProjectileHit and CanPenetrate; all references 0.
  ZSTDOBJ_Shatter();

  // Pieces group, second group and third reference as integers whatever their entry types; the
  // sound reference only when the next entry is a SNDREF (else 0).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Hides both groups (Reset).
  void OnInit() override { Reset(); }
  // Reset again once the scene is back, for a routine that was initialised.
  void PostLoad(int pass) override;
  // The four references of another shatter routine.
  void CopyFrom(ZEventBase* other) override;
  // The four references as 32-bit integers, only for an initialised routine (flag as loaded).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // ProjectileHit shatters; CanPenetrate is answered yes. Always 0.
  int OnMessage(u16 message, uword data) override;

  // Hides every node of each group and the group itself; a reference that resolves to no group is
  // forgotten (one that does not resolve is kept).
  void Reset();
  // Shows both groups, sends the pieces FastCollide and then ExplodeBomb at the hit point (Activate
  // without a hit) and deactivates the owner. A hit record whose line has no hit object does nothing.
  void Shatter(const ZProjectileHitRecord* hit);

  u32 GetPiecesRef() const { return m_pieces; }
  u32 GetSecondRef() const { return m_second; }
  u32 GetThirdRef() const { return m_third; }
  u32 GetSoundRef() const { return m_sound; }

 private:
  // Hides the group's subtree and the group geom; false when the geom is no group.
  static bool HideGroup(ZGEOM* geom);
  // Shows the group geom and its subtree; with sendMessages every node with a geom is broken off.
  // Static: the receivers may remove this routine.
  static void ShowGroup(ZGEOM* group, const ZProjectileHitRecord* hit, bool sendMessages);
  // FastCollide, then ExplodeBomb at the hit point, or Activate without a hit.
  static void BreakPiece(ZGEOM* piece, const ZProjectileHitRecord* hit);

  u16 m_msgProjectileHit = 0;
  u16 m_msgCanPenetrate = 0;
  u32 m_pieces = 0;  // GeomRef of the group whose nodes are the pieces
  u32 m_second = 0;  // GeomRef of the group that is only shown
  u32 m_third = 0;   // read, copied and saved; no other use
  u32 m_sound = 0;   // SNDREF; read, copied and saved; no other use
};

// Keeps the dynamics library's units in the program. The libraries are linked whole, so it has
// nothing to do; the program's force-link function still calls it.
void LinkDynamicsLibrary();
