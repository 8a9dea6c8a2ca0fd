// The main camera control: the routine on the scene's main camera (the camera a render window
// draws). Each frame it selects the camera to show, the first force camera or else the camera of
// highest priority in the active camera list, and copies that camera's place, view rectangle,
// projection, fog and flags into the main camera. It also flies the free debug camera, switches
// the gates, tells the crosshair which mode to show and keeps the scene's camera settings.
//
// The camera list is a ZLIST carrying a ZLIST_SortCameraControls routine. The control asks the list
// for that routine with the list request message (data: the main camera's GeomRef); the routine
// answers with the list reply message sent to the main camera (data: the routine). Every record that
// goes by address (the routine, the crosshair mode, the follow-geom answer cell) travels inside a
// ZMsgRecord scope and is taken back only through it (engine/geomsbase/zmsgrecord.h).
#pragma once

#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/reftab.h"

class ZLIST_SortCameraControls;

// The record of the crosshair-mode message.
struct ZCrossHairModeRecord {
  s32 mode;
  ZVec3 vector;
};

class ZCAMERA_MainCameraControl : public ZRoutineBase {
 public:
  // Crosshair modes this control asks for.
  static constexpr s32 CrossHairFree = 1;
  static constexpr s32 CrossHairForced = 4;
  static constexpr s32 CrossHairUnforced = 5;
  static constexpr float DefaultFogBegin = 0.65f;
  static constexpr float DefaultFogFull = 0.95f;
  static constexpr float MainFovDegrees = 67.4f;
  static constexpr const char* ActionMapName = "MainCameraControl";

  ZCAMERA_MainCameraControl() = default;
  ~ZCAMERA_MainCameraControl() override = default;

  // The camera list reference, four list message ids (the third the list request, the fourth the
  // list reply) and the crosshair geom.
  void ReadProperties(DBREAD* reader) override;
  void OnInit() override;
  void OnStart() override;
  // The parameters.
  void CopyFrom(ZEventBase* other) override;
  const char* GetName() override { return "MainCameraControl"; }
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  void OnReset() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  void OnDeinit() override;

  // Sends the crosshair geom the mode and the vector (zeros without one).
  virtual void SetCrossHairMode(s32 mode, const ZVec3* vector = nullptr);
  virtual u32 GetCurrentCameraRef() { return m_currentCamera; }
  // The camera to show now; null when there is none. Tells the cameras when the choice changes.
  virtual ZCAMERA* SelectActiveCamera();
  virtual void SetBaseRect(float x, float y, float w, float h) { m_baseRect = {x, y, w, h}; }
  virtual ZViewRect GetBaseRect() { return m_baseRect; }
  // The next frame switches the free camera.
  virtual void RequestFreeCamToggle() { m_freeCamToggleRequest = 1; }
  // Keeps the control value that the camera's parameter animation hands over.
  virtual void SetControlParam(s32 value) { m_controlParam = value; }
  s32 GetControlParam() const { return m_controlParam; }

  u32 GetFollowGeom() const { return m_followGeom; }
  // As the message "CamFollowGeom" sets it; 0 follows nothing.
  void SetFollowGeom(u32 ref) { m_followGeom = ref; }
  bool GetGatesToggle() const { return m_gatesToggle != 0; }
  bool GetMainFlagRequest() const { return m_mainFlagRequest != 0; }
  void SetMainFlagRequest(bool on) { m_mainFlagRequest = on ? 1 : 0; }
  float GetDrawDistance() const { return m_drawDistance; }
  bool IsFreeCameraOn() const { return m_freeCamera != 0; }
  u32 GetCrossHairGeom() const { return m_crossHairGeom; }
  u32 GetCameraList() const { return m_cameraList; }
  u32 GetSceneBackColor() const { return m_sceneBackColour; }
  // The back colour (0xRRGGBB) the main camera takes each frame unless the shown camera has its own.
  void SetSceneBackColor(u32 colour) { m_sceneBackColour = colour; }
  u32 GetCutSequenceObject() const { return m_cutSequenceObject; }
  SMALLREFTAB* GetForceCameras() { return &m_forceCameras; }
  ZLIST_SortCameraControls* GetListRoutine() const { return m_listRoutine; }

 private:
  // The camera the control sits on.
  ZCAMERA* MainCamera() const;
  void RegisterMessageNames();
  void ActivateActionMap();
  void DeactivateActionMap();
  bool ActionFired(const char* name);
  // The factor on the far distance from the configuration's "DrawDistance"; 1.0 without one, and
  // in place of a value that is no positive finite number (the options file is the user's).
  void ReadDrawDistance();
  void RefreshFogFromScene();
  void RequestList();
  // The list routine while its list geom exists.
  ZLIST_SortCameraControls* ListRoutine();
  // The camera of the list's head, dropping entries whose cameras are gone.
  u32 ListHeadCamera();
  void ForwardToListCameras(u16 message, uword data);
  // The frame's steps once a camera is selected.
  void FollowCamera(ZCAMERA* main, ZCAMERA* shown, bool* gatesDisabled);
  // The far distance of the shown camera before the draw distance scales it.
  static float OwnFar(ZCAMERA* main, ZCAMERA* shown);
  void TakeBackColourAndFog(ZCAMERA* main, ZCAMERA* shown);
  void SetMainFlags(ZCAMERA* main, bool gatesDisabled);
  // The free camera (engine/camera/zcamerafreecamera.cpp): true while it is on.
  bool UpdateFreeCamera(ZCAMERA* main);
  void ToggleFreeCamera();
  void FlyByKeyboard(ZCAMERA* main);
  void TurnByMouse(ZCAMERA* main, const float* mouse);
  void DrawGroundLine(ZCAMERA* main);

  u32 m_followGeom = 0;
  u8 m_gatesToggle = 0;
  u8 m_mainFlagRequest = 0;
  ZViewRect m_baseRect = {0.0f, 0.0f, 1.0f, 1.0f};
  float m_drawDistance = 1.0f;
  u16 m_msgActivateCamera = 0;
  u16 m_msgDeactivateCamera = 0;
  u16 m_msgCrossHairMode = 0;
  u8 m_freeCamera = 0;
  u8 m_freeCamToggleRequest = 0;
  s32 m_storedCrossHairMode = 0;
  u32 m_crossHairGeom = 0;
  u16 m_msgCamFollowGeom = 0;
  u32 m_currentCamera = 0;
  u32 m_cameraList = 0;
  u16 m_listMessages[4] = {};
  ZLIST_SortCameraControls* m_listRoutine = nullptr;
  u16 m_msgUpdateCrossHair = 0;
  u16 m_msgCameraPlaneStart = 0;
  u16 m_msgCameraPlaneEnd = 0;
  u16 m_msgGetFollowGeom = 0;
  u16 m_msgAddForceCamera = 0;
  u16 m_msgRemoveForceCamera = 0;
  u16 m_msgResetCamToBestPos = 0;
  u16 m_msgUpdateConfiguration = 0;
  SMALLREFTAB m_forceCameras;
  s32 m_switchValue = 0;
  s32 m_secondValue = 0;
  u16 m_msgOutOfCutSequence = 0;
  u32 m_cutSequenceObject = 0;
  u32 m_sceneBackColour = 0;
  s32 m_reserved = 0;
  // This control holds a reference on the "MainCameraControl" action map.
  bool m_holdsActionMap = false;
  s32 m_controlParam = 0;
};
