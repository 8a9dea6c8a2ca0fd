// Screen-space lens flares, in three routines. A list of flare-casting lights (LensFlareLights, on a
// list geom) announces itself to the flare controller of every view at its start. The controller
// (LensFlareControl, on a window) finds, every frame, the brightest light of that list as its view's
// camera sees it (faded out at the view's edge, nothing from behind a spot light's cone, beyond its
// range or behind an occluder) and hands that light's record to every flare element of its flare
// group. Each element (LensFlare, on a picture) places itself on the line from the view centre
// through the light and fades toward the light's visibility.
//
// Lists, cameras and groups are kept as GeomRefs and resolved at each use. The flare record is sent
// inside a ZMsgRecord scope. Nothing is saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;
class ZGEOM;

// The brightest light of a frame: its visibility, its screen position (view-relative, both scaled by
// the view's width) and the camera's view rectangle. All zero when no light shows.
struct LensFlareRecord {
  float intensity;
  float x, y;
  float rectX, rectY, rectW, rectH;
};
static_assert(sizeof(LensFlareRecord) == 28, "the flare record is seven floats");

// The scene value a view's controller publishes itself under: "rLensFlareController" for view 0,
// "rLensFlareController2" to "rLensFlareController4" for views 1-3; null for other views.
const char* LensFlareControllerName(s32 view);

class LensFlareControl : public ZRoutineBase {
 public:
  // Beyond the view's edge a light fades out over this distance (screen fractions).
  static constexpr float EdgeFade = 0.03f;
  static constexpr u32 OccluderClassMask = 2;

  // Flare template (GeomRef), view index, first-window-camera flag.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // Publishes the controller, registers its messages and makes its flare group.
  void OnInit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  void SetMainCamera(u32 ref) { m_camera = ref; }
  // The light's record as the camera sees it (intensity 0 when it does not show).
  static LensFlareRecord Evaluate(ZCAMERA* camera, ZGEOM* light);
  // The visibility left at the view's edge: 1 inside, falling to 0 over EdgeFade outside.
  static float EdgeIntensity(float x, float y, float w, float h);

  u32 GetLightList() const { return m_lights; }
  u32 GetFlareGroup() const { return m_group; }
  const LensFlareRecord& GetBest() const { return m_best; }
  u32 GetFrameCounter() const { return m_frame; }

 private:
  ZCAMERA* ViewCamera() const;
  static bool SpotHides(ZGEOM* light, const ZVec3& lightPos, const ZVec3& cameraPos);
  static bool Occluded(const ZVec3& from, const ZVec3& to);

  u32 m_template = 0;
  s32 m_view = 0;
  bool m_firstWindowCamera = false;
  u32 m_lights = 0;
  u32 m_camera = 0;
  u32 m_group = 0;
  LensFlareRecord m_best = {};
  u32 m_frame = 0;
  u16 m_update = 0;
  u16 m_setLights = 0;
  u16 m_setCamera = 0;
};
