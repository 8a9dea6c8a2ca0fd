// Motion-blur trails: copies of a mesh drawn between where it stood last frame and where it stands
// now, one copy per 4 units moved (at most 16). A trail is kept per (key, second key): the object's
// own node, or a character node and a bone key when the object hangs on a bone. A trail not used for
// 256 ticks before the previous frame is dropped when another is looked up; with all 16 in use a new
// one is refused and nothing is drawn for it.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zmat3.h"

class ZMotionBlur : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000F4;
  static constexpr int MaxTrails = 16;
  static constexpr int MaxCopies = 16;
  static constexpr s32 StaleTicks = 256;

  struct Trail {
    uword key = 0;
    uword secondKey = 0;
    ZVec3 previousPos = {};
    ZMat3 previousMat = {};
    ZTime lastUse = 0;
    bool fresh = true;
  };
  // What each drawn copy's item receives: opaque, with the object's bounding centre and extent.
  struct CopyRecord {
    u32 alpha = 255;
    ZVec3 centre = {};
    float extent = 0.0f;
  };

  ZMotionBlur(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  // Overrides of ZGEOM ---------------------------------------------------------------------------
  // Hides the object's tree: it is only drawn through its trails.
  void PreInit() override;
  bool Load(ZLoadGame* reader) override;
  // The 16 primitive ids, then the end of the group.
  void ReadProperties(DBLK* block) override;
  // The copies of the trail of (own node, 0) with the node's primitive.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The copies of the trail of (carrier, bone) with PreCalcPrim[k] for copy k.
  bool DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                    u32 flags) override;

  // The trail of the keys, made when missing; null when all 16 are in use by others.
  Trail* FindTrail(uword key, uword secondKey);
  // The transforms of the copies for the trail moving to (mat, pos), and the trail then stands there.
  // Answers the copy count: 0 for a fresh trail, else trunc(distance / 4 + 1) capped at 16 (1 when
  // the distance is not finite).
  int TrailCopies(Trail& trail, const ZMat3& mat, const ZVec3& pos, ZMatPos* out);
  int GetTrailCount() const { return m_trailCount; }

  s32 PreCalcPrim[MaxCopies] = {};

 protected:
  // Draws one copy: an item of the primitive at the transform; counted for the tests' views.
  virtual void DrawCopy(ZViewBase* view, u32 primitive, int copy, const ZMatPos& at);

 private:
  int DrawTrail(ZViewBase* view, uword key, uword secondKey, const ZMat3& mat, const ZVec3& pos,
                bool bonePrims);

  Trail m_trails[MaxTrails];
  Trail* m_table[MaxTrails] = {};
  int m_trailCount = 0;
  CopyRecord m_copies[MaxCopies];
};
