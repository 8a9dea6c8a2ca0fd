// The records a view keeps of what it draws, next to the draw base's shared ones (zdrawentry.h).
// Each starts with the common ZDrawEntry header; the view finds them by draw id and revives and
// retires them as the scene is seen or lost. So far: the camera record's fields the camera table
// reads, and the primitive instance record's fields its sorting reads.
#pragma once

#include "engine/drawing/zdrawentry.h"

// One of the view's cameras: what it holds of the camera in the frame being drawn.
struct ZViewCamera : ZDrawEntry {
  ZViewCamera() : ZDrawEntry(DRAWKIND_CAMERA) {}

  ZCameraEntry* shared = nullptr;
  ZMat3 viewMat = {};  // transpose of the camera rotation
  ZVec3 viewPos = {};  // minus the view rotation applied to the camera position
  ZMat3 cameraMat = {};
  ZVec3 cameraPos = {};
  u8 ordinal = 0;  // 1..16: the camera's place in drawing order, bits 27-31 of its sort keys
};

// One primitive instance a view draws; it sits in the view's sort table while active.
struct ZViewPrimInst : ZDrawEntry {
  static constexpr u16 NotSorted = 0xFFFF;

  ZViewPrimInst() : ZDrawEntry(DRAWKIND_PRIMINST) {}

  bool IsActive() const { return IsInUse(); }

  u8 drawOrder = 0;           // bits 19-26 of the sort key
  u16 sortIndex = NotSorted;  // index in the view's sort table
};
