// A camera box: a routine on an invisible box geom that level designers place where the hero's game
// camera must come closer (a narrow corridor, a low room). While the camera's target stands inside
// one or more boxes the camera rests at the smallest of their distances (LWCamera1's box pass).
//
// At initialisation the box joins the scene list "CameraBoxList" under the root, made there when it
// is missing. The list holds the box geoms' GeomRefs, as every list saved with the scene does; the
// camera reads each box's distance from this routine on the member at every test, so a box whose
// geom or routine has gone is skipped.
//
// A box is its geom's bound box centred on the geom's origin, in the geom's own frame.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZLIST;

class CCameraBox : public ZRoutineBase {
 public:
  static constexpr const char* ShortName = "CCameraBox";
  static constexpr const char* ListName = "CameraBoxList";

  // The camera distance: the next float of the routine's section.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override { Register(); }
  // Joins the box list, made under the root (set up and initialised) when it is missing.
  void Register();

  float GetDistance() const { return m_distance; }
  void SetDistance(float distance) { m_distance = distance; }

  // The box list under the scene root; null without a root or a list.
  static ZLIST* FindList();
  // The box routine of a list member; null when the geom or its routine is gone.
  static CCameraBox* OfMember(u32 member);
  // Whether the world point lies in the box of the geom.
  static bool Holds(ZGEOM* box, const ZVec3& point);

 private:
  static ZLIST* FindOrMakeList();

  float m_distance = 0.0f;
};
