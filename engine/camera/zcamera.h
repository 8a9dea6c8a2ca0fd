// The camera: the scene object that looks into the scene. It carries the projection (field of view,
// near and far distance, perspective or orthographic), the back colour, the fog distances, the part
// of the render target it draws into, the clip planes of its frustum in camera space and the room
// drawing starts from. Its node's matrix gives its orientation: row 0 the viewing direction, row 1
// up, row 2 right. Camera space is that frame: x right, y up, z forward.
//
// The render window's views call SetupProjection before they draw a camera and read its clip
// planes; the main camera control copies the selected camera into the main camera every frame;
// game code, menus and sound project points through it and pick along its view.
#pragma once

#include "engine/camera/zcameraplaneset.h"
#include "engine/camera/zscreenprojection.h"
#include "engine/geomsbase/zgeom.h"

class ZRenderDraw;
class ZROOM;

// Camera flag bits.
enum : u32 {
  CAMFLAG_ORTHOGRAPHIC = 0x1,
  CAMFLAG_PROJECTIONCHANGED = 0x2,  // near, far, target length or field of view changed
  CAMFLAG_RENDERING = 0x20,         // the views draw the camera
  CAMFLAG_GATESDISABLED = 0x10000,  // the view draws one room instead of walking gates
  CAMFLAG_FOGDISABLED = 0x80000,
  CAMFLAG_DRAWFLAG = 0x100000,      // read by the drawing core; copied into the main camera
  CAMFLAG_NOCLIPPLANES = 0x200000,  // the view clips nothing for this camera
  CAMFLAG_MAINCAMERA = 0x400000,    // set on the main camera by its control
  CAMFLAG_COPIED = CAMFLAG_GATESDISABLED | CAMFLAG_FOGDISABLED | CAMFLAG_DRAWFLAG,
};

// The Aspect property: how the view rectangle is cut from the render target.
enum : s32 {
  CAMASPECT_NORMAL = 0,
  CAMASPECT_WIDESCREEN = 1,
  CAMASPECT_PANAVISION = 2,
  CAMASPECT_FORCE43 = 3
};

// A view rectangle in fractions of the render target.
struct ZViewRect {
  float x, y, w, h;
};

// What PickAlongView hit: the point, and the GeomRef of the geom hit (0 for none).
struct ZCameraPick {
  ZVec3 point;
  u32 ref;
};

class ZCAMERA : public ZGEOM {
 public:
  static constexpr float DegreesToRadians = 0.017453292f;
  static constexpr float RadiansToDegrees = 57.295776f;
  static constexpr float DefaultFov = 1.2217305f;  // 70 degrees
  static constexpr float WideFov = 1.4137167f;     // 81 degrees
  static constexpr float NarrowFov = 1.1693707f;   // 67 degrees
  static constexpr float MinNear = 1.0f;
  static constexpr float OrthographicFocal = 0.00012207031f;
  static constexpr int MaxAttachedNodes = 2;
  static constexpr float WideScreenFactor = 1.3333334f;
  // The letterbox mode of the cut aspects.
  static constexpr s32 Letterbox = 4;
  // The class's property declaration, read in this order by ReadProperties.
  static const char* const PropertyTemplate;

  ZCAMERA(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // A camera attached to a render window stays there: the window drops references that no longer
  // resolve.
  ~ZCAMERA() override = default;

  // The debug frustum's box with the debug display, else no box.
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  // False for a damaged save record.
  bool Load(ZLoadGame* reader) override;
  bool IsExcludedFromBounds() override { return true; }
  // The debug frustum, with the debug display only.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // Distances below MinNear are raised to it. The four setters below mark the projection changed
  // when the value changes.
  virtual void SetNear(float distance);
  virtual void SetFar(float distance);
  // 0x00RRGGBB.
  virtual void SetBackColor(u32 colour) { m_backColour = colour; }
  virtual void SetTargetLength(float length);
  virtual void SetFov(float degrees);
  virtual bool GetRenderShadows() { return m_renderShadows != 0; }
  virtual void CameraHook() {}
  // The camera the "MainCameraControl" routine on this camera selects; null without one.
  virtual ZCAMERA* GetActiveCamera();
  // Hands an animated control value to the "MainCameraControl" routine on this camera, which keeps
  // it; nothing without that routine.
  virtual void SetControlParam(s32 value);
  // Picks the camera's room among the rooms that contain it: the only one, else the preferred room,
  // else the current room, when among them, else the first.
  virtual void SelectRoom(ZROOM** rooms, int count);
  virtual void SetViewportFromWindow(ZRenderDraw* window);
  virtual void SetViewRect(float x, float y, float w, float h);
  virtual ZViewRect GetViewRect() { return m_viewRect; }
  virtual void SetRectAspect(float value) { m_rectAspect = value; }
  virtual float GetRectAspect() { return m_rectAspect; }
  // The room drawn while gates are disabled: the draw-room reference's geom, else the default room.
  virtual ZGEOM* GetDrawRoom();
  // Switching rendering tells the first render window that its camera set changed.
  virtual void EnableRendering();
  virtual void DisableRendering();
  virtual bool IsRendering() { return (m_cameraFlags & CAMFLAG_RENDERING) != 0; }
  // A third attached node is a condition that must not happen.
  virtual void AddAttachedNode(ZBaseGeom* node);
  // The last attached node takes the place of the one removed; false when it was not attached.
  virtual bool RemoveAttachedNode(ZBaseGeom* node);
  virtual void CameraHookWithValue(uword value) { (void)value; }
  // Turns the camera toward a point of its parent's space, keeping it upright.
  virtual void LookAt(const ZVec3& target);
  // The projection for a render target of the size, and the clip planes that go with it.
  virtual void SetupProjection(float fov, float nearDistance, float farDistance, float width, float height,
                               float pixelAspect);
  // A camera-space point on the screen (x right, y down, in fractions around the centre); out.z is
  // the point's depth.
  virtual void ProjectToScreen(ZVec3* out, const ZVec3& point);
  // The camera-space point of a screen point at the depth out->z holds on entry.
  virtual void ScreenToView(ZVec3* out, const ZVec3& screen);
  // A screen point's ray in camera space: its start replaces the point, its direction goes out.
  // The y axis is not turned here.
  virtual void ScreenToRay(ZVec3* point, ZVec3* direction);
  virtual void SetDrawRoomRef(u32 ref) { m_drawRoomRef = ref; }
  // Truncated to an integer; the render windows that draw the camera sort it anew.
  virtual void SetWindowListPriority(float value);
  virtual void SetPreferredRoom(ZROOM* room) { m_preferredRoom = room; }
  virtual ZROOM* GetPreferredRoom() { return m_preferredRoom; }
  // Casts a line from the near distance (plus the offset) to the far distance along the view
  // through the default room. True with the hit; false with the end of the line and no geom.
  virtual bool PickAlongView(ZCameraPick* out, uword ignored, uword kind, float offset);
  virtual void SetWideFov(bool on);

  // The room that holds the camera, else the default room.
  ZROOM* GetRoom();
  // ScreenToView with y scaled by the rectangle aspect, as the window toolkit wants it.
  void ScreenToViewAspect(ZVec3* out, const ZVec3& screen);
  // The view rectangle laid into a base rectangle (x, y, w, h):
  // (x * W + w * X, y * H + h * Y, w * W, h * H).
  static ZViewRect CombineRects(const ZViewRect& rect, const ZViewRect& base);
  // The scene's default room: the root room of the running scene; null without one.
  static ZROOM* GetDefaultRoom();

  // Accessors --------------------------------------------------------------------------------------
  u32 GetCameraFlags() const { return m_cameraFlags; }
  void SetCameraFlags(u32 value, u32 mask) { m_cameraFlags = (m_cameraFlags & ~mask) | (value & mask); }
  float GetNear() const { return m_near; }
  float GetFar() const { return m_far; }
  // Radians.
  float GetFov() const { return m_fov; }
  // The field of view in radians, as game cameras ease it; marks the projection changed when it
  // changes.
  void SetFovRadians(float radians) {
    if (radians == m_fov) return;
    m_fov = radians;
    m_cameraFlags |= CAMFLAG_PROJECTIONCHANGED;
  }
  float GetTargetLength() const { return m_targetLength; }
  float GetFocalFactor() const { return m_focalFactor; }
  // The projection as it stands, to project many points without a call each.
  ZScreenProjection GetScreenProjection() const {
    return {(m_cameraFlags & CAMFLAG_ORTHOGRAPHIC) != 0, m_focalFactor, m_scale.x, m_scale.y};
  }
  float GetScaleX() const { return m_scale.x; }
  float GetScaleY() const { return m_scale.y; }
  float GetProjectionValid() const { return m_scale.z; }
  float GetViewportWidth() const { return m_viewportWidth; }
  float GetViewportHeight() const { return m_viewportHeight; }
  u32 GetBackColor() const { return m_backColour; }
  float GetFogNear() const { return m_fogNear; }
  float GetFogFar() const { return m_fogFar; }
  void SetFog(float nearDistance, float farDistance) {
    m_fogNear = nearDistance;
    m_fogFar = farDistance;
  }
  s32 GetWindowListPriority() const { return m_windowListPriority; }
  s32 GetLetterboxMode() const { return m_letterboxMode; }
  void SetLetterboxMode(s32 mode) { m_letterboxMode = mode; }
  void SetRenderShadows(bool on) { m_renderShadows = on ? 1 : 0; }
  float GetAuxScale() const { return m_auxScale; }
  void SetAuxScale(float value) { m_auxScale = value; }
  u32 GetAuxValue() const { return m_auxValue; }
  void SetAuxValue(u32 value) { m_auxValue = value; }
  u8 GetCutFlag() const { return m_cutFlag; }
  void SetCutFlag(u8 flag) { m_cutFlag = flag; }
  float GetLoadMarker() const { return m_loadMarker; }
  u32 GetDrawRoomRef() const { return m_drawRoomRef; }
  bool GetWideFov() const { return m_wideFov != 0; }
  int GetAttachedCount() const { return m_attachedCount; }
  ZBaseGeom* GetAttachedNode(int index) const { return m_attached[index]; }
  ZCameraPlaneSet* GetPlaneSet() { return &m_planes; }
  void SetRoom(ZROOM* room) { m_room = room; }
  // 0 to 255: how strongly the light overlays in view shine this frame (written by them).
  u8 GetFlareAlpha() const { return m_flareAlpha; }
  void SetFlareAlpha(u8 alpha) { m_flareAlpha = alpha; }

 private:
  // Steps of ReadProperties after the fixed entries.
  void ReadOptionalProperties(DBLK* block);
  void AttachToWindow(int window);
  void ApplyAspect(s32 aspect);
  void SetupOrthographic(float fov, float aspect);
  void SetupPerspective(float fov, float aspect);
  void SaveRefs(ZSaveGame* writer);
  bool LoadRefs(ZLoadGame* reader);
  // The camera's world matrix and position.
  void GetWorldFrame(ZMat3* mat, ZVec3* pos);

  ZROOM* m_room;
  u32 m_drawRoomRef = 0;
  ZBaseGeom* m_attached[MaxAttachedNodes] = {};
  s32 m_attachedCount = 0;
  s32 m_letterboxMode = 0;
  s32 m_reserved[2] = {};
  float m_reservedFloat = 0.0f;
  ZVec3 m_scale = {1.0f, 1.0f, 1.0f};  // scale x, scale y, projection valid
  u32 m_cameraFlags = CAMFLAG_RENDERING;
  s32 m_windowListPriority = 0;
  float m_viewportWidth = 0.0f;
  float m_viewportHeight = 0.0f;
  float m_focalFactor = 1.0f;
  float m_fov = DefaultFov;
  float m_targetLength = 400.0f;
  float m_near = 5.0f;
  float m_far = 20000.0f;
  u32 m_backColour = 0;
  float m_fogNear = 0.0f;
  float m_fogFar = 0.0f;
  ZCameraPlaneSet m_planes;
  u8 m_renderShadows = 0;
  ZViewRect m_viewRect = {0.0f, 0.0f, 1.0f, 1.0f};
  float m_rectAspect = 1.0f;
  float m_auxScale = 1.0f;
  float m_loadMarker = 1.0f;
  u8 m_cutFlag = 0;
  u32 m_auxValue = 0;
  ZROOM* m_preferredRoom = nullptr;
  u8 m_wideFov = 0;
  u8 m_flareAlpha = 0;
};

// The first render window's layout flags: the picture drawn for a wide screen, and three screens
// side by side; both off without a render window.
void GetLayoutFlags(bool* wide, bool* split);
// The "WideScreen" truth value of the global values (a flag, number or option text); a value that
// is none of those counts as off.
bool GlobalWideScreen();
// The horizontal margin (screen fraction, each side) that keeps a 4:3 picture inside the screen:
// 0.333 with three screens side by side, 0.125 in wide-screen mode (the render window's wide flag
// or the global "WideScreen"), else 0.
float Force43Margin();
