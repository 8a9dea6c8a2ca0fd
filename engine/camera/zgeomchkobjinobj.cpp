/*
 * Compares, each frame, whether a point above the object lies in the container with the state last
 * reported, and sends a message only on a difference. The state starts as outside, so an object
 * that begins inside is reported as entering.
 */
#include "engine/camera/zgeomchkobjinobj.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_ChkObjInObj, "ChkObjInObj", "ZGEOM", 0, 0x15);

void ZGEOM_ChkObjInObj::ReadProperties(DBREAD* reader) {
  m_container = u32(reader->GetInt());
  m_object = u32(reader->GetInt());
  m_target = u32(reader->GetInt());
  m_enterMessage = reader->GetWord();
  m_leaveMessage = reader->GetWord();
}

void ZGEOM_ChkObjInObj::CopyFrom(ZEventBase* other) {
  auto* routine = dynamic_cast<ZGEOM_ChkObjInObj*>(other);
  if (!routine) return;
  m_container = routine->m_container;
  m_object = routine->m_object;
  m_target = routine->m_target;
  m_enterMessage = routine->m_enterMessage;
  m_leaveMessage = routine->m_leaveMessage;
}

void ZGEOM_ChkObjInObj::OnInit() {
  m_inside = 0;
  m_ownerRef = ZGEOM::RefOf(GetOwner());
}

bool ZGEOM_ChkObjInObj::ObjectInContainer() {
  ZGEOM* object = ZGEOM::RefAlive(m_object) ? ZGEOM::GeomOf(m_object) : nullptr;
  ZGEOM* container = ZGEOM::RefAlive(m_container) ? ZGEOM::GeomOf(m_container) : nullptr;
  if (!object || !container) return false;
  // The height is added in world space, before the conversion to the container's space, so a
  // turned container does not tilt the offset.
  ZVec3 point = object->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  point.y += TestHeight;
  return container->ContainsPoint(container->WorldToLocalPoint(point), TestMargin);
}

void ZGEOM_ChkObjInObj::OnFrameUpdate() {
  bool inside = ObjectInContainer();
  if (inside == (m_inside != 0)) return;
  ZGEOM* target = ZGEOM::RefAlive(m_target) ? ZGEOM::GeomOf(m_target) : nullptr;
  // Leaves m_inside untouched, so a change that happens while the target is gone is still reported
  // once a target is alive, if it still holds then.
  if (!target) return;
  m_inside = inside ? 1 : 0;
  target->ReceiveMessage(inside ? m_enterMessage : m_leaveMessage, m_ownerRef, nullptr);
}
