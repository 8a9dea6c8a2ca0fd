// Chooses the character the camera follows among the members of its list: first the first player
// character, then whatever a message or the debug keys (Tab, Shift+Tab, H) select. Each new choice
// is announced to every camera control of the scene's "CameraControlList" with "CamFollowGeom".
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLIST;

class ZLIST_SelectNotify : public ZRoutineBase {
 public:
  // The position before any choice: past the end of every list.
  static constexpr s32 NoPosition = 100000;
  // Debug keys (Windows virtual-key codes).
  static constexpr int BackToPlayerKey = 0x48;   // H
  static constexpr int NextKey = 9;              // Tab
  static constexpr int PreviousModifier = 0x10;  // Shift, held with Tab

  void OnInit() override;
  void CopyFrom(ZEventBase* other) override;
  // "MSG_CHOICEMADE" sets the position to its data. Always 0.
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  void OnDeinit() override {}
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Moves the position by n (+1 or -1), wrapping, and drops every member met whose geom is gone;
  // nothing on a list of fewer than two members.
  void Step(int n);

  s32 GetIndex() const { return m_index; }
  u32 GetLastFollowed() const { return m_lastFollowed; }
  u32 GetCameraControlList() const { return m_cameraControlList; }

 private:
  ZLIST* OwnerList() const;
  static bool IsPlayer(u32 ref);
  u32 MemberAt(s32 index) const;
  void MakeFirstChoice();
  void WalkBackToPlayer();
  void Announce();

  u32 m_cameraControlList = 0;
  u16 m_msgCamFollowGeom = 0;
  s32 m_index = NoPosition;
  u16 m_msgChoiceMade = 0;
  u32 m_lastFollowed = 0;
};
