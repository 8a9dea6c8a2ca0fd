// A mounted machine gun on a group: the routine owns the gun item, keeps it inside its firing arc,
// seats the character who operates it and arbitrates between the characters who want it. A
// character first reserves the gun ("MakeReservation"), then owns it ("SetOwner"); a reservation
// lapses two seconds after it was made unless its holder renews it when asked ("RenewMachinegun"),
// and an owner whose locked target leaves the arc is thrown off and told ("MachineGunNoGood").
// Every gun enters itself into the scene's list "MachinegunList", through which characters find it.
//
// The group's frame has +z ahead and +y up. Holder, owner and target are kept as GeomRefs: one that
// no longer resolves counts as none.
#pragma once

#include "LWBackground/zmannedgunarc.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZGROUP;
class ZItem;

class CMachinegunControlGroup : public ZRoutineBase, public ZMannedGunArc {
 public:
  static constexpr const char* ListName = "MachinegunList";
  // The creation word of the gun item.
  static constexpr u32 ItemTag = 0x4D414755;
  static constexpr float ReservationSeconds = 2.0f;
  // A half-arc below this many radians is taken as DefaultHalfArc.
  static constexpr float MinHalfArc = 1.0f / 8192.0f;
  static constexpr float DefaultHalfArc = 0.78539816f;
  static constexpr float VerticalHalfArc = 0.52359878f;
  // The strict test narrows both arcs by this many radians (5 degrees).
  static constexpr float StrictMargin = 0.087266463f;
  // Geoms are aimed at this far above their position.
  static constexpr float AimLift = 100.0f;
  // Without a target a new owner points the gun this far ahead.
  static constexpr float AheadDistance = 1000.0f;
  // The spray at a friendly target: sideways span, drop and decay per second.
  static constexpr float SpraySpan = 300.0f;
  static constexpr float SprayDrop = 200.0f;
  static constexpr float SprayDecay = 0.25f;
  // Per second of frame time, the chance that a friendly target restarts the spray.
  static constexpr float SprayRestartRate = 0.1f;
  // Where the owner stands against the centre box's rows 1, 3 and 2.
  static constexpr float SeatRow1 = 58.65f;
  static constexpr float SeatRow3 = 106.0f;
  static constexpr float SeatRow2 = 3.66f;

  // The gun item template, the mount geom and the horizontal half-arc in degrees.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Joins the scene's gun list (made when missing) and records it in the game data.
  void OnInit() override;
  // Creates the gun item, hides the position boxes and finds the centre and hand boxes.
  void OnStart() override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  // The arcs, their sines and cosines, the references, the list, the target, holder and expiry.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The direction (in the group's frame) clamped into the arc; false when it had to be clamped.
  // The strict test narrows both arcs by StrictMargin but clamps to the full arc.
  bool FitIntoArc(const ZVec3& direction, bool strict, ZVec3* clamped) const;
  // Points the gun at the world point; false when the direction had to be clamped.
  bool AimAt(const ZVec3& world);
  // Points the gun at the geom, with the spray at a friendly target; false when clamped.
  bool AimAtGeom(ZGEOM* target);
  // Whether the geom lies inside the narrowed arc.
  bool CanAimAt(ZGEOM* target);
  // The change of owner (0: none).
  void ChangeOwner(u32 ownerRef);

  float GetHalfArc() const override { return m_halfArc; }
  float GetSprayFactor() const { return m_spray; }
  u32 GetHolder() const;
  u32 GetLockedTarget() const;
  float GetExpiry() const { return m_expiry; }
  ZItem* GetGunItem() const;
  u32 GetOwnerRef() const;

 private:
  void RegisterMessages();
  void DeriveArcs();
  void JoinList();
  void HidePositionBoxes(ZGROUP* group);
  ZGEOM* CentreBox() const;
  ZGEOM* HandBox() const;
  void OnMakeReservation(u32 claimant);
  void OnLockTarget(u32 target);
  void OnCanAim(uword data);
  // Drops the target and the owner and puts the item back under the group.
  void Release();
  void SeatOwner(ZGEOM* owner);
  static float NowSeconds();

  u32 m_template = 0;
  u32 m_mount = 0;
  float m_halfArc = DefaultHalfArc;
  float m_verticalArc = VerticalHalfArc;
  float m_sinH = 0.0f, m_cosH = 1.0f, m_sinV = 0.0f, m_cosV = 1.0f;
  float m_cosHStrict = 1.0f, m_sinVStrict = 0.0f;
  u32 m_item = 0;
  u32 m_centre = 0;
  u32 m_hand = 0;
  u32 m_list = 0;
  u32 m_target = 0;
  float m_spray = 0.0f;
  u32 m_holder = 0;
  float m_expiry = 0.0f;
  u16 m_msgGetItem = 0, m_msgAimAt = 0, m_msgAimRef = 0, m_msgCanAim = 0, m_msgSetOwner = 0;
  u16 m_msgGetOwner = 0, m_msgGetCenter = 0, m_msgLock = 0, m_msgGetTaken = 0, m_msgReserve = 0;
  u16 m_msgGetReservedBy = 0, m_msgRenew = 0;
};
