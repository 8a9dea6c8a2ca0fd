// The common part of the eased camera vectors: a point moved along a straight line (CEasePosition)
// or a direction turned toward another (CEaseDirection), the distance or angle travelled from a
// snapshot eased by one CEaseValue from 0 to the full distance or angle. The owner hands in its
// own copy on every update: a copy more than 0.1 away from the current vector becomes the new
// start, and an end moved by more than 0.1 restarts the ease; smaller changes are ignored.
//
// Record: four vectors (current, end, snapshot and a fourth of the class's own), then the ease's;
// both classes are read back by the same loader.
#pragma once

#include "engine/shared/moveutils/ceasevalue.h"
#include "engine/zstdlib/zvec3.h"

class CEaseVector {
 public:
  // Changes of the start or end up to this distance are ignored.
  static constexpr float MoveThreshold = 0.1f;

  virtual ~CEaseVector() = default;
  // Now at or past the end of the ease.
  virtual bool IsDone() { return m_ease.IsDone(); }

  // Takes the owner's vector as the start when it moved by more than the threshold; writes the eased
  // vector back and returns whether the ease is over.
  bool Update(ZVec3* value);
  // A start or end more than 0.1 from the current one restarts the ease from the current vector.
  void SetStart(const ZVec3& start);
  void SetEnd(const ZVec3& end);
  // A duration (ticks) that differs by at least a tick restarts the ease with it.
  void SetDuration(ZTime ticks);
  // The snapshot becomes the current vector; the ease restarts from there on its next update.
  void Rebase();

  void Save(ZSaveGame* stream);
  // Returns false when the reader ran out of data.
  bool Load(ZLoadGame* stream);

  const ZVec3& GetCurrent() const { return m_current; }
  const ZVec3& GetEnd() const { return m_end; }
  const ZVec3& GetSnapshot() const { return m_snapshot; }
  CEaseValue& GetEase() { return m_ease; }

 protected:
  explicit CEaseVector(const ZVec3& initial)
      : m_current(initial), m_end(initial), m_snapshot(initial), m_fourth(initial) {}

  // Takes the snapshot and the class's way to the end, then restarts the ease toward its length.
  virtual void Restart() = 0;
  // The vector at the eased amount along the way from the snapshot.
  virtual ZVec3 Place(float amount) = 0;
  // Starts the ease at 0 toward the full distance or angle.
  void RestartEase(float full);

  ZVec3 m_current;
  ZVec3 m_end;
  ZVec3 m_snapshot;
  // CEasePosition: the unit vector from the snapshot to the end; CEaseDirection: kept in the record
  // only.
  ZVec3 m_fourth;
  CEaseValue m_ease;
};
