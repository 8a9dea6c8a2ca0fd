// A view's cameras in drawing order: ascending render order, a camera of a render order equal to
// held ones going after them. Each is keyed by its negated render order, kept parallel to the
// records, and numbered 1, 2, ... in table order after every change; the number becomes the top
// bits of every sort key of what the camera sees. At most 16 cameras.
#pragma once

#include "engine/drawing/zviewrecords.h"

class ZViewCameraTable {
 public:
  static constexpr u32 Capacity = 16;

  // Inserts the record at its place for the render order and renumbers; a 17th camera fails the
  // check and is not inserted. Answers whether it was.
  bool Insert(ZViewCamera* camera, s32 renderOrder);
  // Removes the camera at the index (0..count-1), closes the gap and renumbers; answers the record.
  ZViewCamera* RemoveAt(u32 index);
  // Index of the camera whose shared item's geom is the geom; -1 when none is.
  s32 Find(const ZGEOM* geom) const;

  u32 Count() const { return m_count; }
  ZViewCamera* At(u32 index) const { return m_cameras[index]; }

 private:
  void Renumber();

  u32 m_count = 0;
  ZViewCamera* m_cameras[Capacity] = {};
  s32 m_keys[Capacity] = {};
};
