// The on-screen sight: a group whose children are crosshair pictures. Every frame the sight position
// follows the pointer's movement (or stays centred or fixed, by mode), is held inside the screen
// (x and y from -0.5 to 0.5, 0 the centre) and places the group: on the screen plane when the group
// is a toolkit group, else in the world in front of the camera along the view ray through the sight.
// The picture shown follows the weapon that the current target (as the "CUI" geom answers
// "MSG_GETTARGET") holds in its first hand.
//
// Every geom it refers to (camera, pictures, the "CUI" geom) is a GeomRef resolved at each use, so a
// picture that went is neither shown nor hidden. Records cross messages inside ZMsgRecord scopes: the
// mode record, the position answered by "GETCROSSHAIRPOS2D" and the target word of "MSG_GETTARGET".
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;
class ZGROUP;

// "SigteCon_CrossHairMode": a kind (2 fixed at the position, 4 hide, 5 unhide, else the mode
// itself) and a position for kind 2.
struct ZSigteModeRecord {
  s32 kind = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// "GETCROSSHAIRPOS2D" writes the sight position here.
struct ZSigtePos2D {
  float x = 0.0f, y = 0.0f;
};

class ZGROUP_SigteCon : public ZRoutineBase {
 public:
  static constexpr float PictureScale = 0.015f;
  static constexpr float PointerFactor = 0.002f;
  static constexpr float ScreenLimit = 0.5f;
  // Divided by the camera's field of view (radians): how far in front of it the 3D sight stands.
  static constexpr float WorldDistanceFactor = 11.763519f;
  enum Mode : s32 { ModeCentred = 1, ModeFixed = 2, ModeFollow = 3, ModeHide = 4, ModeUnhide = 5 };

  // Registers the names of the messages it sends and takes before any property.
  ZGROUP_SigteCon();

  // Camera, option, range, default picture and context picture; then Setup and the initial state.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // Leaving the scene stack (false) centres the sight.
  void OnFlag(bool value) override;
  // The fields listed in the .cpp; loading runs Setup again.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Sight operations --------------------------------------------------------------------------------
  // Message names, the scene values "rSigte" and "CrossHair", the camera and the owner's tree
  // classes.
  virtual void Setup();
  // Places the group for the sight position.
  virtual void UpdateCrossHair();
  // Shows the picture of the reference (scaled when it is a picture object) in place of the current.
  virtual void SetCrossHair(u32 ref);

  s32 GetMode() const { return m_mode; }
  s32 GetHideCount() const { return m_hideCount; }
  bool IsEnabled() const { return m_enabled != 0; }
  const ZVec3& GetPosition() const { return m_pos; }
  u32 GetCurrentCrossHair() const { return m_curCrossHair; }

 private:
  ZGEOM* Group() const { return GetAttachedGeom(); }
  ZCAMERA* Camera() const;
  // The initial state at the end of ReadRoutineProperties.
  void StartState();
  // Asks the "CUI" geom for the target and shows the picture of its first hand's weapon.
  void FollowTargetWeapon();
  void FollowPointer();
  void Recentre();
  void ApplyMode(const ZSigteModeRecord& record);
  void Suspend(bool suspended);
  // Shows (and activates) or hides (and deactivates) the group.
  void ShowGroup(bool on);
  void PlaceOnScreen(ZGEOM* group);
  void PlaceInWorld(ZGEOM* group, ZCAMERA* camera);
  static const float* Pointer();

  u16 m_msgSuspend = 0;
  s32 m_enabled = 1;
  u32 m_cameraRef = 0;
  u8 m_reservedByte = 0;
  s32 m_reservedWord = 0;
  s32 m_option = 0;
  float m_rangeSq = 0.0f;
  u16 m_msgCrossHairMode = 0;
  s32 m_mode = ModeFollow;
  s32 m_prevMode = ModeFollow;
  ZVec3 m_fixedPos{};
  u16 m_msgGetCrossHairPos2D = 0;
  ZVec3 m_pos{};
  ZVec3 m_lastPointer{};
  u32 m_curCrossHair = 0;
  u32 m_defCrossHair = 0;
  u32 m_contextPointer = 0;
  u16 m_msgGetTarget = 0;
  u32 m_cui = 0;
  u16 m_msgContextPointer = 0;
  u16 m_msgUpdateCrossHair = 0;
  u8 m_reservedByte2 = 0;
  s32 m_hideCount = 0;
};
