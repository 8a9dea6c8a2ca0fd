// The view's camera table (see the header's model).
#include "engine/drawing/zviewcameratable.h"

#include "engine/system/zsyscom.h"

bool ZViewCameraTable::Insert(ZViewCamera* camera, s32 renderOrder) {
  if (!Z_CHECK(m_count < Capacity)) return false;
  // Negated, so that the first key smaller than the new one marks the first camera drawn later.
  const s32 key = renderOrder == INT32_MIN ? INT32_MAX : -renderOrder;
  u32 at = 0;
  while (at < m_count && m_keys[at] >= key) ++at;
  for (u32 i = m_count; i > at; --i) {
    m_cameras[i] = m_cameras[i - 1];
    m_keys[i] = m_keys[i - 1];
  }
  m_cameras[at] = camera;
  m_keys[at] = key;
  ++m_count;
  Renumber();
  return true;
}

ZViewCamera* ZViewCameraTable::RemoveAt(u32 index) {
  if (!Z_CHECK(index < m_count)) return nullptr;
  ZViewCamera* removed = m_cameras[index];
  for (u32 i = index + 1; i < m_count; ++i) {
    m_cameras[i - 1] = m_cameras[i];
    m_keys[i - 1] = m_keys[i];
  }
  --m_count;
  m_cameras[m_count] = nullptr;
  Renumber();
  return removed;
}

s32 ZViewCameraTable::Find(const ZGEOM* geom) const {
  for (u32 i = 0; i < m_count; ++i) {
    const ZCameraEntry* shared = m_cameras[i]->shared;
    if (shared && shared->camera == geom) return s32(i);
  }
  return -1;
}

void ZViewCameraTable::Renumber() {
  for (u32 i = 0; i < m_count; ++i) m_cameras[i]->ordinal = u8(i + 1);
}
