// The routine that turns a local player's input actions into the hero's controls. One instance sits
// on each local player's hero. It binds the hero to its default action map ("T1Control" in a
// single-player game, "P1Control" to "P4Control" for the split-screen players), and once a frame
// reads the map's actions into a control state of byte channels (127 = on), derives taps, holds,
// the crouch toggle and the direction pad's hold-over from them, and hands the result to the hero,
// its aiming helper (ZCamHelper), its game camera (LWCamera1) and the player's HUD (ZGameOSD). It
// also switches between play, the map screen and the in-game menu through the two mode controls,
// and carries out the single-player cheat sequences.
//
// Hero, aiming helper, camera and HUD are found again at every use, never kept: the hero as a
// GeomRef, the others through the hero. An action is the bound map's action object, looked up by
// name (null when the map has no such action: it never fires) and looked up again on
// "Msg_RefreshActionIds"; the map reference Init took is the one ReleaseActionMaps gives back.
// "Now" is the engine time (1/1024 s ticks; seconds are ticks / 1024).
//
// Files: zactioncontrolmap.cpp (class record, life cycle, map binding, the frame, modes, messages,
// saving), zactioncontrolmapinput.cpp (reading the actions, item selection, the control state, the
// squad detectors and shaping), zactioncontrolmapoutput.cpp (handing the state over, the aim stance
// and the cheats). The tables are in zdefaultactiontables.cpp.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class CConsoleCommandBool;
class CModeControlIngameOptions;
class CModeControlMap;
class LWCamera1;
class ZActionMap;
class ZCamHelper;
class ZGameOSD;
class ZInputActionBase;
class ZInputActions;
class ZLWHERO;
class ZLoadGame;
class ZSaveGame;

class ZGEOM_ZActionControlMap : public ZRoutineBase {
 public:
  static constexpr u8 On = 127;
  // A squad key released within this many ticks gives a tap, held longer a hold.
  static constexpr ZTime SquadHoldTicks = 256;
  // A released direction-pad direction still counts this many ticks (two presses make a diagonal).
  static constexpr ZTime PadHoldOverTicks = 102;
  // A crouch press shorter than this toggles crouching; a longer one crouches while held.
  static constexpr float CrouchToggleSeconds = 0.25f;
  // Movement input is ignored this long after the inventory wheel closed.
  static constexpr float WheelBlockSeconds = 0.3f;
  // The mouse-steered wheel points at a segment only past this length.
  static constexpr float WheelSelectLength = 0.7f;
  // The mouse deltas of this many first frames are ignored.
  static constexpr s32 IgnoredMouseFrames = 2;
  static constexpr u32 ModePlay = 0, ModeMap = 3, ModeMenu = 4;
  static constexpr u32 NoticeColour = 0xFFFFFF00u;
  static constexpr const char* CheatSection = "Menu/Cheats";

  // The actions the routine looks up, in lookup order.
  enum Action : int {
    HoldMoveForward1,
    HoldMoveBackward1,
    HoldMoveLeft1,
    HoldMoveRight1,
    HoldMoveForward2,
    HoldMoveBackward2,
    HoldMoveLeft2,
    HoldMoveRight2,
    WalkModifier,
    HoldPrecisionAim,
    HoldFire,
    TapFire,
    TapUse,
    HoldInventoryWheelMode,
    HoldDefend,
    HoldAttack,
    HoldFormFormation,
    TapActivateMenu,
    TapActivateMap,
    TapCloseCombat,
    PointerUp,
    PointerDown,
    PointerLeft,
    PointerRight,
    HoldL1,
    HoldStrafeMode,
    SniperZoomIn,
    SniperZoomOut,
    TapJump,
    HoldJump,
    HoldCrouch,
    WheelUp,
    WheelDown,
    TapSelectItem0,
    TapSelectItem9 = TapSelectItem0 + 9,
    Resurrect,
    ToggleTestCam,
    ToggleAspect,
    CheatInfo,
    CheatRifle,
    CheatSniper,
    CheatHGun,
    CheatRocket,
    CheatShotGun,
    CheatSlowMo,
    CheatFastMo,
    CheatBlind,
    CheatSpawn,
    CheatAmmo,
    CheatCharisma,
    CheatNailGun,
    CheatFlymo,
    CheatGod,
    TapReload,
    ActionCount
  };
  static const char* const ActionNames[ActionCount];

  // The control state: byte channels, 127 = on (analogue inputs 0-127).
  struct Controls {
    u8 m_cInventoryWheelMode, m_cHoldFire, m_cTapFire, m_cUse, m_cHoldPrecisionAim, m_cCloseCombat;
    u8 m_cDefend, m_cAttack, m_cFormFormation;
    u8 m_cInForward, m_cInBackward, m_cInLeft, m_cInRight;
    u8 m_cTapJump, m_cHoldCrouch;
    u8 m_cStickUp, m_cStickDown, m_cStickLeft, m_cStickRight, m_cL1, m_cStrafeButton;
    u8 m_cWheelUp, m_cWheelDown, m_cSelectItem, m_cSelectedSlot;
    u8 m_cPointerUp, m_cPointerDown, m_cPointerLeft, m_cPointerRight;
    u8 m_cMoveForward, m_cMoveBackward, m_cMoveLeft, m_cMoveRight;
    u8 m_cPrecisionAim, m_cWalk, m_cZoomIn, m_cZoomOut, m_cZoomInStep, m_cZoomOutStep, m_cStrafe;
    u8 m_cDefendTap, m_cAttackTap, m_cFormationTap, m_cDefendHold, m_cAttackHold, m_cFormationHold;
    u8 m_cJump, m_cCrouch, m_cBCrouch, m_cTapCloseCombat;
    u8 m_cWheelSteering, m_cWheelPrev, m_cBlockMoves;
    u8 m_cRecruitAvailable, m_cHasRecruits, m_cPrecisionAllowed;
  };

  // One squad key's tap and hold: a release within the hold time gives one tap pulse, holding past
  // it one hold pulse.
  struct SquadDetector {
    u8 down = 0, holdFired = 0, released = 0, suppressed = 0, suppressLevel = 0;
    ZTime pressTime = 0;
    ZTime holdTime = SquadHoldTicks;
    // Sets *tap or *hold to 127 in the frame the press gives one; both 0 otherwise.
    void Step(u8 input, ZTime now, u8* tap, u8* hold);
  };

  // A direction-pad direction seen last: when, and 127 while it counts.
  struct HoldOver {
    ZTime since = 0;
    s32 value = 0;
  };

  // Registers the messages and the console variable "GtaAutoStrafeOnFire" (on the game data's byte,
  // else on a byte of the routine's own).
  ZGEOM_ZActionControlMap();
  // Deletes the mode controls, withdraws the console variable and gives back the map.
  ~ZGEOM_ZActionControlMap() override;

  // Engine events: the init event is Reset, the start event Init, the activation Activate, the frame
  // Update; the deinit gives the map back.
  void OnInit() override { Reset(); }
  void OnStart() override { Init(); }
  void OnReset() override { Activate(); }
  // A loaded game made the input actions anew, without the map: the first pass binds it again.
  void PostLoad(int pass) override {
    if (pass == 0) Activate();
  }
  void OnFrameUpdate() override { Update(); }
  void OnDeinit() override { ReleaseActionMaps(); }
  // Always 0.
  int OnMessage(u16 message, uword data) override;
  // Aim stance (s32), hero (geom), recruit check time (float), mode (u32), crouch toggle (s32).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The invert flags from the configuration.
  void Reset();
  // Binds the map: in the start-up menu scene only "T1Control" is taken and the frame update stops.
  void Init();
  // After a load: binds the map again (the aiming helper, HUD and camera are found at each use).
  void Activate() { Init(); }
  void Update();
  // Gives back the one map reference Init took; nothing when it holds none.
  void ReleaseActionMaps();
  void LookUpActionIds();

  // State the tests and the menus read.
  const Controls& GetControls() const { return m_c; }
  u32 GetMode() const { return m_mode; }
  bool HasModeChanged() const { return m_modeChanged != 0; }
  s32 GetAimStance() const { return m_aimStance; }
  float GetRecruitCheckTime() const { return m_recruitCheckTime; }
  ZActionMap* GetActionMap() const { return m_map; }
  ZInputActionBase* GetActionId(Action action) const { return m_ids[action]; }
  const float* GetWheelSteering() const { return m_wheelSteer; }
  const float* GetMouseDelta() const { return m_mouseDelta; }
  bool IsRebelBaseMode() const { return m_rebelBaseMode != 0; }
  bool IsInvertVertical() const { return m_invertVertical != 0; }
  bool IsInvertHorizontal() const { return m_invertHorizontal != 0; }
  CModeControlIngameOptions* GetMenuControl() const { return m_menuControl.get(); }
  CModeControlMap* GetMapControl() const { return m_mapControl.get(); }

 protected:
  // The mode controls, made on the first frame with a hero and a HUD.
  virtual std::unique_ptr<CModeControlIngameOptions> MakeMenuControl(ZInputActions* actions);
  virtual std::unique_ptr<CModeControlMap> MakeMapControl(ZInputActions* actions);

 private:
  // Who the routine works with this frame.
  struct Links {
    ZLWHERO* hero = nullptr;
    ZCamHelper* helper = nullptr;
    LWCamera1* camera = nullptr;
    ZGameOSD* hud = nullptr;
  };

  // Life cycle and frame (zactioncontrolmap.cpp).
  void RegisterMessages();
  void CreateConsoleVariable();
  void ReleaseConsoleVariable();
  void ReadInvertFlags();
  // The map to bind: its table index for the hero's player in a multiplayer game.
  int TableIndex(ZLWHERO* hero) const;
  void TakeMap(int index);
  Links FindLinks();
  void CreateModeControls(const Links& links);
  void RunPlayFrame(const Links& links);
  void EnterMode(u32 mode);
  // The five actions whose press closed the map must not act in play.
  void ConsumeMapKeys();
  bool Fired(Action action) const;
  // Whether the action's press went to a shortcut (Control held for Ctrl+S) and its key is still held.
  bool Withdrawn(Action action) const;
  // The action's analogue value (0-127) while it fires, else 0.
  u8 Value(Action action) const;
  u8 Pressed(Action action) const { return Fired(action) ? On : 0; }
  ZLWHERO* Hero() const;
  // Whether the hero's player steers with a game controller rather than the mouse
  // (ZPlayerControllers): the sticks turn his view, the mouse and its wheel do not.
  bool UseGameController() const;
  static float NowSeconds();

  // Reading and shaping (zactioncontrolmapinput.cpp).
  void ReadInputs(const Links& links);
  void ReadControllerOrMouse();
  void ReadModeKeys(const Links& links);
  void ReadKeyboardMovement();
  void ReadDirectionPad(ZLWHERO* hero);
  void UpdateRecruitFlags(ZGameOSD* hud);
  void SelectItem(const Links& links);
  void EquipSlot(const Links& links, bool step, int direction);
  void BuildControlState(const Links& links);
  void CrouchToggle();
  void DetectSquadCommands();
  void ShapeControls(const Links& links);
  void SteerWheelByMouse();

  // Handing over, aim stance and cheats (zactioncontrolmapoutput.cpp).
  void ApplyControlState(const Links& links);
  void ApplyWheel(ZGameOSD* hud);
  void PointWheel(ZGameOSD* hud);
  void ApplyToHelper(ZCamHelper* helper);
  void ApplyToHero(ZLWHERO* hero);
  void ApplyToCamera(LWCamera1* camera);
  void GiveSquadOrders(ZGameOSD* hud, ZLWHERO* hero);
  void UpdateAimStance(const Links& links);
  void HandleCheats(const Links& links);
  void CheatNotice(ZGameOSD* hud, const char* key);

  struct MessageIds {
    u16 rebelBaseMode = 0, invertVertical = 0, invertHorizontal = 0, refreshActionIds = 0,
        makeActionMapForMenus = 0, disableInGameMenu = 0, enableInGameMenu = 0, resetControls = 0;
  };

  CConsoleCommandBool* m_autoStrafeCommand = nullptr;
  u8 m_ownAutoStrafe = 0;
  u8* m_autoStrafe = &m_ownAutoStrafe;
  u8 m_rebelBaseMode = 0;
  s32 m_aimStance = 0;
  u8 m_invertVertical = 0;
  u8 m_invertHorizontal = 0;
  ZActionMap* m_map = nullptr;
  u32 m_heroRef = 0;
  ZInputActionBase* m_ids[ActionCount] = {};
  Controls m_c{};
  float m_wheelSteer[2] = {};
  float m_mouseDelta[2] = {};
  SquadDetector m_formation, m_defend, m_attack;
  u8 m_crouchLatch = 0;
  float m_crouchTime = 0.0f;
  // Crouching as it was before the held crouch press toggled it.
  u8 m_crouchBefore = 0;
  float m_wheelTime = -1.0f;
  HoldOver m_holdOver[4];
  float m_recruitCheckTime = 0.0f;
  u32 m_mode = ModePlay;
  u8 m_modeChanged = 0;
  MessageIds m_messages;
  std::unique_ptr<CModeControlIngameOptions> m_menuControl;
  std::unique_ptr<CModeControlMap> m_mapControl;
  s32 m_mouseFrames = 0;
};
