// The action control map's reading of the actions into the control state, the item selection by
// keys and mouse wheel, the derived channels (crouch toggle, strafe), the squad keys' taps and holds
// and the shaping before the state is handed over.
#include <cmath>
#include <utility>

#include "LWBackground/cmodecontrolingameoptions.h"
#include "LWBackground/cmodecontrolmap.h"
#include "LWBackground/zactioncontrolmap.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

// The mouse movement of the frame times the mouse speed, scaled to the aiming helper's deltas.
constexpr float MouseScale = 0.01f;
// The mouse-steered wheel moves five times the mouse delta.
constexpr float WheelSteerGain = 5.0f;
constexpr float WheelSteerThreshold = 0.5f;
constexpr float PrecisionJumpSeconds = 0.5f;
constexpr u8 MoveThreshold = 64;
constexpr u8 WalkMask = 31;
constexpr u8 FullMask = 127;

// The ten selection slots: the display's inventory entry of each (-1: none).
constexpr int SlotEntries[10] = {-1, 14, 15, 16, 11, 13, 10, 12, 17, -1};
// Slots 4 and 5 (molotov, grenade) count only while their counts (entries 1 and 3) are not 0.
constexpr int MolotovSlot = 4, MolotovCountEntry = 1;
constexpr int GrenadeSlot = 5, GrenadeCountEntry = 3;

// The hold-over records, by direction.
enum Direction : int { Forward, Backward, Left, Right };

bool Earlier(ZTime a, ZTime b) { return ZTimeSub(a, b) < 0; }

}  // namespace

// Squad keys -----------------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::SquadDetector::Step(u8 input, ZTime now, u8* tap, u8* hold) {
  *tap = *hold = 0;
  const ZTime due = ZTimeAdd(pressTime, holdTime);
  if (input) {
    if (!down) {
      down = 1;
      holdFired = 0;
      pressTime = now;
    } else if (!holdFired && Earlier(due, now)) {
      holdFired = 1;
      *hold = On;
    }
  } else if (down) {
    if (!Earlier(due, now)) *tap = On;
    down = 0;
  }
}

void ZGEOM_ZActionControlMap::DetectSquadCommands() {
  const ZTime now = EngineNow();
  m_formation.Step(m_c.m_cFormFormation, now, &m_c.m_cFormationTap, &m_c.m_cFormationHold);
  m_defend.Step(m_c.m_cDefend, now, &m_c.m_cDefendTap, &m_c.m_cDefendHold);
  m_attack.Step(m_c.m_cAttack, now, &m_c.m_cAttackTap, &m_c.m_cAttackHold);
}

// Reading the actions ---------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::ReadInputs(const Links& links) {
  if (!links.hud || !links.hero) return;
  ZLWHERO* hero = links.hero;
  ReadControllerOrMouse();
  m_c.m_cHoldCrouch = Pressed(HoldCrouch);
  m_c.m_cTapJump = Pressed(TapJump);
  if (!hero->IsMultiplayer() && Fired(Resurrect)) hero->Resurrect();
  ReadModeKeys(links);
  if (!m_rebelBaseMode) {
    m_c.m_cHoldFire = Pressed(HoldFire);
    m_c.m_cTapFire = Pressed(TapFire);
    m_c.m_cHoldPrecisionAim = Pressed(HoldPrecisionAim);
    m_c.m_cUse = Pressed(TapUse);
    if (Fired(TapReload)) hero->ReloadHandWeapon();
  }
  const bool putAway = hero->IsWeaponPutAway();
  m_c.m_cInventoryWheelMode = putAway ? 0 : Pressed(HoldInventoryWheelMode);
  m_c.m_cWalk = Pressed(WalkModifier);
  m_c.m_cDefend = Pressed(HoldDefend);
  m_c.m_cAttack = Pressed(HoldAttack);
  m_c.m_cFormFormation = Pressed(HoldFormFormation);
  m_c.m_cTapCloseCombat = Pressed(TapCloseCombat);
  ReadKeyboardMovement();
  if (!putAway && !m_c.m_cInventoryWheelMode) ReadDirectionPad(hero);
  if (m_c.m_cBlockMoves) m_c.m_cInForward = m_c.m_cInBackward = m_c.m_cInLeft = m_c.m_cInRight = 0;
  m_c.m_cHasRecruits = links.hud->GetFollowerCount() > 0 ? On : 0;
  UpdateRecruitFlags(links.hud);
}

void ZGEOM_ZActionControlMap::ReadControllerOrMouse() {
  if (UseGameController()) {
    m_c.m_cStickUp = Value(PointerUp);
    m_c.m_cStickDown = Value(PointerDown);
    m_c.m_cStickLeft = Value(PointerLeft);
    m_c.m_cStickRight = Value(PointerRight);
    m_c.m_cL1 = Pressed(HoldL1);
    m_c.m_cStrafeButton = Pressed(HoldStrafeMode);
    return;
  }
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  const float scale = (configuration ? configuration->GetMouseSpeed() : 1.0f) * MouseScale;
  const float* movement = SysInterface ? SysInterface->GetMouseMovement() : nullptr;
  m_mouseDelta[0] = movement ? movement[0] * scale : 0.0f;
  m_mouseDelta[1] = movement ? movement[1] * scale : 0.0f;
  // The first frames carry the jump of the pointer from wherever it was.
  if (m_mouseFrames++ < IgnoredMouseFrames) m_mouseDelta[0] = m_mouseDelta[1] = 0.0f;
  if (m_invertVertical) m_mouseDelta[1] = -m_mouseDelta[1];
  if (m_invertHorizontal) m_mouseDelta[0] = -m_mouseDelta[0];
  m_c.m_cWheelUp = Pressed(WheelUp);
  m_c.m_cWheelDown = Pressed(WheelDown);
}

// A mode is entered only when its window came up: a level without a map or an in-game menu keeps
// the hero playing, where the mode would hold him with no window to leave it by.
void ZGEOM_ZActionControlMap::ReadModeKeys(const Links& links) {
  if (Fired(TapActivateMap) && !m_rebelBaseMode) {
    const bool shown = m_mapControl && m_mapControl->OpenMap();
    if (m_mode == ModeMap) ConsumeMapKeys();
    if (shown) EnterMode(ModeMap);
  }
  if (Fired(TapActivateMenu) && !links.hero->IsDead()) {
    if (m_mode == ModeMap) ConsumeMapKeys();
    if (m_menuControl && m_menuControl->OpenMenu()) EnterMode(ModeMenu);
  }
}

// A key's value while it fires; while the wheel is held by mouse the last direction stays.
void ZGEOM_ZActionControlMap::ReadKeyboardMovement() {
  const bool keep = m_c.m_cWheelPrev && !UseGameController();
  const Action keys[4] = {HoldMoveForward1, HoldMoveBackward1, HoldMoveLeft1, HoldMoveRight1};
  u8* inputs[4] = {&m_c.m_cInForward, &m_c.m_cInBackward, &m_c.m_cInLeft, &m_c.m_cInRight};
  for (int i = 0; i < 4; ++i) {
    if (Fired(keys[i])) {
      *inputs[i] = Value(keys[i]);
    } else if (!keep) {
      *inputs[i] = 0;
    }
  }
}

// The direction pad opens the wheel and points it. A released direction counts on for the hold-over
// time, so that two buttons pressed one after the other make a diagonal and the wheel stays open
// until the hold-over of the last direction has run out.
void ZGEOM_ZActionControlMap::ReadDirectionPad(ZLWHERO* hero) {
  (void)hero;
  const ZTime now = EngineNow();
  u8 pressed[4] = {};
  pressed[Forward] = Pressed(HoldMoveForward2);
  pressed[Backward] = pressed[Forward] ? 0 : Pressed(HoldMoveBackward2);
  pressed[Left] = Pressed(HoldMoveLeft2);
  pressed[Right] = pressed[Left] ? 0 : Pressed(HoldMoveRight2);
  constexpr int Opposite[4] = {Backward, Forward, Right, Left};
  for (int i = 0; i < 4; ++i) {
    if (pressed[i]) {
      m_holdOver[i] = {now, On};
      m_holdOver[Opposite[i]].value = 0;
    } else if (m_holdOver[i].value && Earlier(ZTimeAdd(m_holdOver[i].since, PadHoldOverTicks), now)) {
      m_holdOver[i].value = 0;
    }
  }
  const auto held = [this](int i) { return u8(m_holdOver[i].value); };
  const bool anyHeld = held(Forward) || held(Backward) || held(Left) || held(Right);
  const bool anyPressed = pressed[Forward] || pressed[Backward] || pressed[Left] || pressed[Right];
  if (!anyPressed && !anyHeld) {
    for (HoldOver& record : m_holdOver) record.value = 0;
    m_c.m_cInventoryWheelMode = 0;
    return;
  }
  u8 in[4] = {held(Forward), held(Backward), held(Left), held(Right)};
  if (pressed[Left] || pressed[Right]) {
    in[Left] = pressed[Left];
    in[Right] = pressed[Right];
  } else if (anyPressed && !held(Left) && !held(Right)) {
    in[Forward] = pressed[Forward];
    in[Backward] = pressed[Backward];
  }
  if (!in[Forward] && !in[Backward] && !in[Left] && !in[Right]) {
    m_c.m_cInventoryWheelMode = 0;
    return;
  }
  m_c.m_cInventoryWheelMode = On;
  m_c.m_cInForward = in[Forward];
  m_c.m_cInBackward = in[Backward];
  m_c.m_cInLeft = in[Left];
  m_c.m_cInRight = in[Right];
}

// Once a second: whether a recruit stands near enough.
void ZGEOM_ZActionControlMap::UpdateRecruitFlags(ZGameOSD* hud) {
  const ZTime now = EngineNow();
  if (!Earlier(ZTimeSecondsToTicks(m_recruitCheckTime), now)) return;
  m_recruitCheckTime = ZTimeToSeconds(ZTimeAdd(now, 1024));
  m_c.m_cRecruitAvailable = hud->GetRecruitPosition(nullptr) ? On : 0;
}

// Item selection (mouse and keyboard) -------------------------------------------------------------

void ZGEOM_ZActionControlMap::SelectItem(const Links& links) {
  const bool scoped = m_aimStance == 3;
  m_c.m_cZoomInStep = scoped ? m_c.m_cWheelUp : 0;
  m_c.m_cZoomOutStep = scoped ? m_c.m_cWheelDown : 0;
  m_c.m_cJump = m_c.m_cTapJump;
  if (!links.hero || links.hero->IsWeaponPutAway() || m_c.m_cPrecisionAim) return;
  m_c.m_cSelectItem = 0;
  for (int slot = 0; slot < 10; ++slot) {
    if (!Fired(Action(TapSelectItem0 + slot))) continue;
    m_c.m_cSelectItem = On;
    m_c.m_cSelectedSlot = u8(slot);
    break;
  }
  int direction = 0;
  if (!scoped && m_c.m_cWheelUp) {
    m_c.m_cSelectItem = On;
    direction = 1;
  } else if (!scoped && m_c.m_cWheelDown) {
    m_c.m_cSelectItem = On;
    direction = -1;
  }
  if (m_c.m_cSelectItem) EquipSlot(links, direction != 0, direction);
}

void ZGEOM_ZActionControlMap::EquipSlot(const Links& links, bool step, int direction) {
  if (!links.hud) return;
  links.hud->UpdateInventoryCounts();
  ZOnScreenDisplay* display = links.hud->GetDisplay();
  if (!display) return;
  const s32* counts = display->GetInventoryCounts();
  const auto refOf = [counts](int slot) {
    return SlotEntries[slot] < 0 ? 0u : u32(counts[SlotEntries[slot]]);
  };
  const auto usable = [&](int slot) {
    if (!refOf(slot)) return false;
    if (slot == MolotovSlot && counts[MolotovCountEntry] == 0) return false;
    return !(slot == GrenadeSlot && counts[GrenadeCountEntry] == 0);
  };
  int slot = m_c.m_cSelectedSlot;
  for (int tries = 0; step && tries < 10; ++tries) {
    slot = (slot + direction + 10) % 10;
    if (usable(slot)) break;
  }
  m_c.m_cSelectedSlot = u8(slot);
  const u32 ref = refOf(slot);
  if (!ref) return;
  // Taking what is in the hand already re-equips it without the selection sound.
  if (links.hero->GetWeaponKind() != slot) links.hud->PlayGuiSound(ZWinSounds::SOUND_SELECT);
  links.hero->CancelHandAction();
  links.hero->UseItem(ref);
}

// The control state ---------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::BuildControlState(const Links& links) {
  m_c.m_cPointerUp = m_c.m_cStickUp;
  m_c.m_cPointerDown = m_c.m_cStickDown;
  m_c.m_cPointerLeft = m_c.m_cStickLeft;
  m_c.m_cPointerRight = m_c.m_cStickRight;
  const u8 mask = m_c.m_cWheelPrev ? 0 : m_c.m_cWalk ? WalkMask : FullMask;
  m_c.m_cMoveForward = mask & m_c.m_cInForward;
  m_c.m_cMoveBackward = mask & m_c.m_cInBackward;
  m_c.m_cMoveLeft = mask & m_c.m_cInLeft;
  m_c.m_cMoveRight = mask & m_c.m_cInRight;
  if (m_invertVertical) std::swap(m_c.m_cPointerUp, m_c.m_cPointerDown);
  if (m_invertHorizontal) {
    if (!links.helper || links.helper->GetPointerMode() == 0) {
      std::swap(m_c.m_cMoveLeft, m_c.m_cMoveRight);
    } else {
      std::swap(m_c.m_cPointerLeft, m_c.m_cPointerRight);
    }
  }
  const bool autoStrafeMode = links.helper && links.helper->GetControlMode() == 2;
  m_c.m_cCloseCombat = autoStrafeMode ? 0 : m_c.m_cTapCloseCombat;
  m_c.m_cPrecisionAim = m_c.m_cHoldPrecisionAim;
  m_c.m_cBCrouch = m_c.m_cHoldCrouch;
  m_c.m_cJump = m_c.m_cTapJump;
  CrouchToggle();
  m_c.m_cStrafe = m_c.m_cHoldPrecisionAim;
  if (*m_autoStrafe) m_c.m_cStrafe |= m_c.m_cHoldFire;
  if (autoStrafeMode) m_c.m_cStrafe |= m_c.m_cStrafeButton;
}

// A short press toggles crouching; a press held past the toggle time crouches only while held. With
// a game controller in scoped aim the button zooms instead and leaves crouching alone. A press that
// turns out to be held for a shortcut (Control for Ctrl+S) takes its toggle back.
void ZGEOM_ZActionControlMap::CrouchToggle() {
  const bool locked = UseGameController() && m_aimStance == 3;
  if (m_crouchLatch && Withdrawn(HoldCrouch)) {
    m_c.m_cCrouch = m_crouchBefore;
    m_crouchLatch = 0;
    return;
  }
  if (m_c.m_cHoldCrouch && !m_crouchLatch) {
    m_crouchBefore = m_c.m_cCrouch;
    if (m_c.m_cCrouch == 0) {
      if (!locked) m_c.m_cCrouch = On;
      m_crouchTime = NowSeconds();
    } else if (!locked) {
      m_c.m_cCrouch = 0;
    }
    m_crouchLatch = 1;
  } else if (!m_c.m_cHoldCrouch && m_crouchLatch) {
    if (Earlier(ZTimeSecondsToTicks(m_crouchTime + CrouchToggleSeconds), EngineNow()) && !locked)
      m_c.m_cCrouch = 0;
    m_crouchLatch = 0;
  }
}

void ZGEOM_ZActionControlMap::ShapeControls(const Links& links) {
  if (ZLWHERO* hero = links.hero) {
    const float since = hero->GetPrecisionAimTime();
    if (since == 0.0f || NowSeconds() - since < PrecisionJumpSeconds) {
      // A jump right after aiming would throw the aim away.
      if (m_c.m_cPrecisionAim) m_c.m_cJump = 0;
    } else if (m_c.m_cTapCloseCombat || m_c.m_cBCrouch || m_c.m_cJump || m_c.m_cWheelPrev ||
               m_c.m_cSelectItem || m_c.m_cMoveForward >= MoveThreshold ||
               m_c.m_cMoveBackward >= MoveThreshold || m_c.m_cMoveLeft >= MoveThreshold ||
               m_c.m_cMoveRight >= MoveThreshold) {
      hero->SetPrecisionAimTime(0.0f);
    }
  }
  const bool precision =
      m_c.m_cPrecisionAim && m_c.m_cPrecisionAllowed && !m_c.m_cSelectItem && !m_c.m_cWheelPrev;
  m_c.m_cPrecisionAim = precision ? On : 0;
  if (!UseGameController() && m_aimStance == 3) m_c.m_cInventoryWheelMode = m_c.m_cWheelSteering = 0;
  SteerWheelByMouse();
  if (m_rebelBaseMode) {
    m_c.m_cPrecisionAim = m_c.m_cHoldFire = m_c.m_cTapFire = m_c.m_cCloseCombat = 0;
    m_c.m_cDefendTap = m_c.m_cAttackTap = m_c.m_cFormationTap = 0;
    m_c.m_cDefendHold = m_c.m_cAttackHold = m_c.m_cFormationHold = 0;
    m_c.m_cZoomIn = m_c.m_cZoomOut = m_c.m_cZoomInStep = m_c.m_cZoomOutStep = 0;
  }
}

// While the wheel is held the mouse points it: its movement gathers into a steering vector of at
// most unit length, whose direction becomes the movement inputs the wheel direction is read from.
void ZGEOM_ZActionControlMap::SteerWheelByMouse() {
  if (UseGameController() || !m_c.m_cWheelPrev) {
    m_c.m_cWheelSteering = 0;
    return;
  }
  if (!m_c.m_cWheelSteering) {
    m_wheelSteer[0] = m_wheelSteer[1] = 0.0f;
    m_c.m_cWheelSteering = On;
  }
  m_wheelSteer[0] += WheelSteerGain * (m_invertHorizontal ? -m_mouseDelta[0] : m_mouseDelta[0]);
  m_wheelSteer[1] += WheelSteerGain * (m_invertVertical ? -m_mouseDelta[1] : m_mouseDelta[1]);
  const float length = std::sqrt(m_wheelSteer[0] * m_wheelSteer[0] + m_wheelSteer[1] * m_wheelSteer[1]);
  if (length > 1.0f) {
    m_wheelSteer[0] /= length;
    m_wheelSteer[1] /= length;
  }
  m_c.m_cInForward = m_c.m_cInBackward = m_c.m_cInLeft = m_c.m_cInRight = 0;
  if (m_wheelSteer[0] > WheelSteerThreshold) m_c.m_cInRight = On;
  if (m_wheelSteer[0] < -WheelSteerThreshold) m_c.m_cInLeft = On;
  if (m_wheelSteer[1] > WheelSteerThreshold) m_c.m_cInBackward = On;
  if (m_wheelSteer[1] < -WheelSteerThreshold) m_c.m_cInForward = On;
  m_mouseDelta[0] = m_mouseDelta[1] = 0.0f;
}
