// The clip planes of a camera's view frustum, in camera space. A point p is inside a plane when
// n . p + w >= 0. Planes are added in order; a table of plane indices says which of them the view
// uses (the active planes), kept ascending.
#pragma once

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/ztypes.h"

class ZLoadGame;
class ZSaveGame;

class ZCameraPlaneSet {
 public:
  static constexpr int MaxPlanes = 12;

  ZCameraPlaneSet() { Reset(); }

  // No planes, none active.
  void Reset();
  // The plane with its normal made unit length (w scaled with it; a zero normal gives w = 0). The
  // index must be the number of planes so far; it becomes active.
  void AddPlane(const ZPlane& plane, int index);
  // The active planes in table order; returns their number.
  int GetActivePlanes(ZPlane* out) const;
  // Makes a plane active, keeping the table ascending; nothing when it is active already.
  void EnablePlane(int index);
  void DisablePlane(int index);

  int GetStoredCount() const { return m_storedCount; }
  int GetActiveCount() const { return m_activeCount; }
  const ZPlane& GetPlane(int index) const { return m_planes[index]; }

  // The header words (stored count, active count, the index table), then every plane slot.
  void Save(ZSaveGame* writer) const;
  // False, with the set emptied, when the saved counts or indices are out of range.
  bool Load(ZLoadGame* reader);

 private:
  s32 m_storedCount;
  s32 m_activeCount;
  s32 m_table[MaxPlanes];
  ZPlane m_planes[MaxPlanes];
};
