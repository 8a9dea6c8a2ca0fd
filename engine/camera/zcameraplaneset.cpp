/*
 * Holds up to 12 planes in fixed slots and, beside them, a table of slot numbers that decides
 * which planes are in use. Switching a plane on or off edits only the table, so its slot keeps the
 * plane for later. AddPlane fills the slots from 0 after a Reset. Saving and loading move the
 * table and the slots whole, unused entries included.
 */
#include "engine/camera/zcameraplaneset.h"

#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"

void ZCameraPlaneSet::Reset() {
  m_storedCount = 0;
  m_activeCount = 0;
  memset(m_table, 0, sizeof m_table);
  memset(m_planes, 0, sizeof m_planes);
}

// The slot number is written to the table at the position of the same number, so planes have to be
// added before any of them is disabled.
void ZCameraPlaneSet::AddPlane(const ZPlane& plane, int index) {
  if (!Z_CHECK(index == m_storedCount && m_storedCount < MaxPlanes)) return;
  ZPlane& stored = m_planes[m_storedCount];
  stored.n = plane.n;
  float length = stored.n.NormalizeUnlessZero();
  stored.w = length != 0.0f ? plane.w * length : 0.0f;
  m_table[m_storedCount] = m_storedCount;
  ++m_storedCount;
  ++m_activeCount;
}

int ZCameraPlaneSet::GetActivePlanes(ZPlane* out) const {
  for (int i = 0; i < m_activeCount; ++i) out[i] = m_planes[m_table[i]];
  return m_activeCount;
}

void ZCameraPlaneSet::EnablePlane(int index) {
  if (index < 0 || index >= MaxPlanes || m_activeCount >= MaxPlanes) return;
  int at = 0;
  while (at < m_activeCount && m_table[at] < index) ++at;
  if (at < m_activeCount && m_table[at] == index) return;
  // With 0, 1, 3, 4, 5 active, enabling 2 stops at position 2 and shifts three entries up. The
  // check for a full table above keeps the shift inside the array.
  memmove(&m_table[at + 1], &m_table[at], sizeof(s32) * size_t(m_activeCount - at));
  m_table[at] = index;
  ++m_activeCount;
}

void ZCameraPlaneSet::DisablePlane(int index) {
  for (int at = 0; at < m_activeCount; ++at) {
    if (m_table[at] != index) continue;
    memmove(&m_table[at], &m_table[at + 1], sizeof(s32) * size_t(m_activeCount - at - 1));
    m_table[--m_activeCount] = 0;
    return;
  }
}

void ZCameraPlaneSet::Save(ZSaveGame* writer) const {
  writer->Write(m_storedCount)->Write(m_activeCount);
  for (s32 entry : m_table) writer->Write(entry);
  for (const ZPlane& plane : m_planes)
    writer->Write(plane.n.x)->Write(plane.n.y)->Write(plane.n.z)->Write(plane.w);
}

bool ZCameraPlaneSet::Load(ZLoadGame* reader) {
  reader->Read(&m_storedCount);
  reader->Read(&m_activeCount);
  for (s32& entry : m_table) reader->Read(&entry);
  for (ZPlane& plane : m_planes) {
    reader->Read(&plane.n.x);
    reader->Read(&plane.n.y);
    reader->Read(&plane.n.z);
    reader->Read(&plane.w);
  }
  bool sound =
      m_storedCount >= 0 && m_storedCount <= MaxPlanes && m_activeCount >= 0 && m_activeCount <= MaxPlanes;
  // The counts are judged first: a bad active count leaves sound false, so the loop does not run
  // past the table.
  for (int i = 0; sound && i < m_activeCount; ++i) sound = m_table[i] >= 0 && m_table[i] < MaxPlanes;
  if (!sound) {
    ZLOG("ERROR: camera clip planes of a saved game are damaged");
    Reset();
  }
  return sound;
}
