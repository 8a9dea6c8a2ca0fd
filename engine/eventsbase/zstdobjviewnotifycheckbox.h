// Turns its object's bounding box and the bounding boxes of a list of geoms into one block of
// world-space boxes and hands the block to the camera's view-notify routine, which owns it then.
//
// Block layout (32-bit little-endian fields, floats in world units): n, the parameter, the own
// box's minimum and maximum corners, then n pairs of corners, one per listed geom that resolved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;
struct ZVec3;

class ZSTDOBJ_ViewNotifyCheckBox : public ZRoutineBase {
 public:
  static constexpr u32 HeaderSize = 32;
  static constexpr u32 BoxSize = 24;

  ~ZSTDOBJ_ViewNotifyCheckBox() override;

  // The parameter and the geom reference table; builds the block.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Hands the block to the published view-notify routine; without one the block is freed.
  void OnStart() override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The block for the owner and the listed geoms (engine memory, held until handed over); a
  // reference that does not resolve is left out with a warning.
  void BuildBoxes(REFTAB* table);

  // The world box enclosing the geom's rotated bounding box.
  static void WorldBox(ZGEOM* geom, ZVec3* minimum, ZVec3* maximum);

  const u8* GetBoxes() const { return m_boxes; }
  s32 GetParam() const { return m_param; }

 private:
  void FreeBoxes();

  u8* m_boxes = nullptr;
  s32 m_param = 0;
};
