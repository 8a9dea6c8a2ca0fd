// The attach-geom-to-bone routine: fastens another geom of the level to one bone of its owner, a
// linked object, so that the geom follows that bone's animation. The attachment itself is the
// linked object's (its bone modifier carries the geom's node); this routine chooses the geom and the
// bone from level data, attaches on the first frame, and lets "DetachFromBone" and "AttachToBone"
// take it off and put it on again.
//
// States: properties accepted (frame updates on) -> first frame: attached (frame updates off) ->
// "DetachFromBone": detached -> "AttachToBone": attached again, and so on. The geom is found by its
// GeomRef at every use: one that is gone is left alone.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLNKOBJ;

class ZGEOM_AttachGeomToBone : public ZRoutineBase {
 public:
  // UseOwnerDraw 1 hides the attached geom's tree from its own drawing: only the owner draws it.
  static constexpr s32 OwnerDraws = 1;

  // rGeomToAttach (a GeomRef that must resolve), BoneId, UseOwnerDraw; on a linked object the
  // frame updates and the two messages are registered. Otherwise an error, and the routine goes.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Attaches once, then stops its frame updates.
  void OnFrameUpdate() override;
  // "AttachToBone" attaches, "DetachFromBone" detaches; 0.
  int OnMessage(u16 message, uword data) override;
  // The linked object's GeomRef, attached, the geom, the bone, use owner draw, the two message ids.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Only while detached and on a linked object. (The routine base's Attach and Detach tie a routine
  // to its geom: these are the geom's on the bone.)
  virtual void AttachToBone();
  // Only while attached and on a linked object; a geom use owner draw hid stays hidden.
  virtual void DetachFromBone();

  bool IsAttached() const { return m_attached; }
  u32 GetGeomToAttach() const { return m_geomToAttach; }
  s32 GetBone() const { return m_bone; }

 private:
  // The attach step of both ways in; false when the geom is gone.
  bool FastenGeom();
  ZLNKOBJ* Link() const;

  u16 m_msgAttach = 0;
  u16 m_msgDetach = 0;
  u32 m_geomToAttach = 0;
  s32 m_bone = 0;
  s32 m_useOwnerDraw = 0;
  bool m_attached = false;
  bool m_onLink = false;
};
