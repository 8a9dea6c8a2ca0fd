// The box-gate group: a group whose child box-gate groups are sorted onto the six sides of an inner
// box. At its reset it lays a provisional box around its middle, gives every child box-gate group the
// side code of where the child's centre lies against it, and moves each face of the inner box to the
// near edge of the children on that side. Faces with no child stay at +-1e38.
#pragma once

#include "engine/geomsbase/zgroup.h"

enum : u32 { GEOMTYPE_ZBOXGATEGROUP = 0x100028 };

class ZBOXGATEGROUP : public ZGROUP {
 public:
  // Side codes: x at or below the minimum, at or above the maximum; then y, then z.
  enum : u32 {
    SideMinX = 0x1,
    SideMaxX = 0x2,
    SideMinY = 0x4,
    SideMaxY = 0x8,
    SideMinZ = 0x10,
    SideMaxZ = 0x20,
  };

  ZBOXGATEGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  // Sorts the child box-gate groups onto the sides of the inner box; a group without any keeps its
  // inner box and leaves its children's side codes alone.
  void PreInit() override;
  // The sides of the inner box the point lies beyond (on the face counts), one bit per axis.
  virtual u32 GetOutcode(const ZVec3& point);

  const ZVec3& GetInnerMin() const { return m_innerMin; }
  const ZVec3& GetInnerMax() const { return m_innerMax; }
  u32 GetSideCode() const { return m_sideCode; }
  void SetSideCode(u32 code) { m_sideCode = code; }
  bool HasBoxes() const { return m_hasBoxes != 0; }

 private:
  // The child box-gate groups among the leading group children.
  template <class Visit>
  void ForEachChildBox(Visit visit);

  ZVec3 m_innerMin = {};
  ZVec3 m_innerMax = {};
  u32 m_sideCode = 0;
  u8 m_hasBoxes = 0;
};
