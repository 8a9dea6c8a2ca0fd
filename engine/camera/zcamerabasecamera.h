// The base camera: the routine every camera behaviour of the game derives from. It sits on a
// ZCAMERA, gives it the projection settings of the scene's named values when it is initialised,
// answers the main camera control's messages that switch it on and off, keeps its active and
// enabled state and its control across a saved game, and offers its subclasses the choice of the
// camera's preferred room (UpdatePreferredRoom, called at the end of their update).
//
// The control arrives by address inside a ZMsgRecord scope; the routine keeps it together with its
// geom's GeomRef and answers it only while that geom still carries it.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;
class ZCAMERA_MainCameraControl;
class ZGEOM;
class ZROOM;

// A geom that stands for another object when a camera looks for the room it should count as its
// own (a part of a character, a shell around a model): the object it stands for, or null.
class ZGeomStandIn {
 public:
  virtual ZGEOM* GetStoodFor() = 0;

 protected:
  ~ZGeomStandIn() = default;
};

class ZCAMERA_BaseCamera : public ZRoutineBase {
 public:
  static constexpr float DefaultFovDegrees = 67.4f;
  // Type identifier of the player character, whose rooms the preferred room follows.
  static constexpr u32 PlayerTypeId = 0x80200014;

  ZCAMERA_BaseCamera() = default;

  // Projection from the scene's named values; the state and control start cleared.
  void OnInit() override;
  // Active, enabled (8-bit each) and the control's geom (32-bit GeomRef, 0 without control).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // Always 0.
  int OnMessage(u16 message, uword data) override;

  virtual void RegisterMessages();
  virtual bool UsesFollowGeomRooms() { return true; }
  // Points a camera behaviour gives; the base has none (a condition that must not happen).
  virtual void GetFocusPoint(ZVec3* out);
  virtual void GetTargetPoint(ZVec3* out);
  virtual void GetEyePoint(ZVec3* out);
  virtual float GetQuality() { return 0.0f; }
  virtual void OnActivateCamera(ZCAMERA_MainCameraControl* control);
  // The control stays linked.
  virtual void OnDeactivateCamera() { m_active = 0; }
  virtual void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
  virtual void ResetToBestPosition() {}

  // Gives the owner camera the room it should prefer: the first room of the followed player's
  // parent, or, for subclasses that do not follow its rooms, the room of what stands between the eye
  // and the target. Nothing without a control.
  void UpdatePreferredRoom();

  bool IsActive() const { return m_active != 0; }
  bool IsEnabled() const { return m_enabled != 0; }
  // The control while its geom still carries it; null otherwise.
  ZCAMERA_MainCameraControl* GetControl() const;
  ZCAMERA* GetCamera() const;

 protected:
  // Message numbers, in registration order.
  enum Message {
    MsgRequestQuality,
    MsgSendQuality,
    MsgActivateCamera,
    MsgDeactivateCamera,
    MsgEnableCamera,
    MsgDisableCamera,
    MsgCameraAdd,
    MsgCameraRemove,
    MsgResetToBestPosition,
    MessageCount
  };
  u16 GetMessageNumber(Message message) const { return m_messages[message]; }

 private:
  void ApplySceneProjection(ZCAMERA* camera);
  void SetControl(ZCAMERA_MainCameraControl* control);
  // The first room of the player's parent's room list; null when it has none.
  static ZROOM* FirstRoomOfParent(ZGEOM* player);
  // The room of what the segment from the eye to the target hits; null when nothing answers.
  ZROOM* RoomBetweenEyeAndTarget();

  u16 m_messages[MessageCount] = {};
  u8 m_active = 0;
  u8 m_enabled = 0;
  ZCAMERA_MainCameraControl* m_control = nullptr;
  u32 m_controlGeomRef = 0;
};
