// A routine that watches whether an object is inside a container geom and tells a target geom when
// that changes: the entering message when the object comes in, the leaving message when it goes
// out (data: the GeomRef of the geom carrying the routine).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_ChkObjInObj : public ZRoutineBase {
 public:
  // The object is tested this far above its origin, and this far inside the container.
  static constexpr float TestHeight = 100.0f;
  static constexpr float TestMargin = -10.0f;

  // The container, object and target references, then the entering and leaving messages.
  void ReadProperties(DBREAD* reader) override;
  void OnInit() override;
  // The five parameters.
  void CopyFrom(ZEventBase* other) override;
  const char* GetName() override { return "ChkObjInObj"; }
  void OnFrameUpdate() override;
  void OnDeinit() override {}

  bool IsInside() const { return m_inside != 0; }

 private:
  // Whether the object's test point lies in the container; false when either is gone.
  bool ObjectInContainer();

  u8 m_inside = 0;
  u32 m_ownerRef = 0;
  u16 m_enterMessage = 0;
  u16 m_leaveMessage = 0;
  u32 m_container = 0;
  u32 m_target = 0;
  u32 m_object = 0;
};
