// The action control map's class record, life cycle, map binding, frame, modes, messages and saved
// state.
#include "LWBackground/zactioncontrolmap.h"

#include "LWBackground/cmodecontrolingameoptions.h"
#include "LWBackground/cmodecontrolmap.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zdefaultactiontables.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zplayercontrollers.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

// On a menu level Init takes EVENT_FRAME out of the routine's mask again.
ZROUT_CLASSINFO(ZGEOM_ZActionControlMap, "ZActionControlMap", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED);

// The order is bound to the Action values: LookUpActionIds stores the action found for name i in
// m_ids[i], and Fired reads m_ids by Action. "TapUse" stands at index 12 and so fills m_ids[12]. A
// name added or moved here needs the same change in the enumeration.
const char* const ZGEOM_ZActionControlMap::ActionNames[ActionCount] = {
    "HoldMoveForward1",
    "HoldMoveBackward1",
    "HoldMoveLeft1",
    "HoldMoveRight1",
    "HoldMoveForward2",
    "HoldMoveBackward2",
    "HoldMoveLeft2",
    "HoldMoveRight2",
    "WalkModifier",
    "HoldPrecisionAim",
    "HoldFire",
    "TapFire",
    "TapUse",
    "HoldInventoryWheelMode",
    "HoldDefend",
    "HoldAttack",
    "HoldFormFormation",
    "TapActivateMenu",
    "TapActivateMap",
    "TapCloseCombat",
    "PS2_HoldPointerUp",
    "PS2_HoldPointerDown",
    "PS2_HoldPointerLeft",
    "PS2_HoldPointerRight",
    "PS2_HoldL1",
    "PS2_HoldStrafeMode",
    "NGC_HoldSniperZoomIn",
    "NGC_HoldSniperZoomOut",
    "TapJump",
    "HoldJump",
    "HoldCrouch",
    "PC_TapMWheelUp",
    "PC_TapMWheelDown",
    "TapSelectItem0",
    "TapSelectItem1",
    "TapSelectItem2",
    "TapSelectItem3",
    "TapSelectItem4",
    "TapSelectItem5",
    "TapSelectItem6",
    "TapSelectItem7",
    "TapSelectItem8",
    "TapSelectItem9",
    "Resurrect",
    "ToggleTestCam",
    "ToggleAspect",
    "CheatInfo",
    "Rifle",
    "Sniper",
    "HGun",
    "Rocket",
    "ShotGun",
    "SlowMo",
    "FastMo",
    "Blind",
    "Spawn",
    "Ammo",
    "Charisma",
    "NailGun",
    "Flymo",
    "God",
    "TapReload",
};

// Construction ------------------------------------------------------------------------------------

ZGEOM_ZActionControlMap::ZGEOM_ZActionControlMap() {
  RegisterMessages();
  CreateConsoleVariable();
}

ZGEOM_ZActionControlMap::~ZGEOM_ZActionControlMap() {
  // The mode controls were given this routine and the map's name, so they go while both are still
  // there.
  m_mapControl.reset();
  m_menuControl.reset();
  ReleaseConsoleVariable();
  ReleaseActionMaps();
}

// The names are turned into ids once, so OnMessage compares numbers and not strings.
void ZGEOM_ZActionControlMap::RegisterMessages() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  const auto id = [database](const char* name) { return database->RegisterMessageName(name, 0, ZSRC); };
  m_messages.rebelBaseMode = id("RebelBaseMode");
  m_messages.invertVertical = id("Msg_InvertVertical");
  m_messages.invertHorizontal = id("Msg_InvertHorizontal");
  m_messages.refreshActionIds = id("Msg_RefreshActionIds");
  m_messages.makeActionMapForMenus = id("Msg_MakeActionMapForMenus");
  m_messages.disableInGameMenu = id("Msg_DisableInGameMenu");
  m_messages.enableInGameMenu = id("Msg_EnableInGameMenu");
  m_messages.resetControls = id("Msg_ResetControls");
}

// The variable lives on the game data's byte, which the whole scene shares; without game data the
// routine keeps a byte of its own, so the command never points at nothing.
void ZGEOM_ZActionControlMap::CreateConsoleVariable() {
  if (ZLWGameData* data = ZLWGameData::Get()) m_autoStrafe = &data->gtaAutoStrafeOnFire;
  m_autoStrafeCommand = new CConsoleCommandBool(
      "GtaAutoStrafeOnFire", "Enables/Disables GTA (C-mode) auto move camera to strafe mode ", m_autoStrafe);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_autoStrafeCommand);
}

void ZGEOM_ZActionControlMap::ReleaseConsoleVariable() {
  // Unregistered before it is deleted, so the console is not left with a pointer to a dead
  // command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_autoStrafeCommand);
  delete m_autoStrafeCommand;
  m_autoStrafeCommand = nullptr;
}

void ZGEOM_ZActionControlMap::Reset() { ReadInvertFlags(); }

// Update calls this each time it runs, so a changed option takes effect at the next update.
// Without a configuration the flags keep their last values.
void ZGEOM_ZActionControlMap::ReadInvertFlags() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  if (!configuration) return;
  m_invertVertical = configuration->GetInvertMouse() ? 1 : 0;
  m_invertHorizontal = configuration->GetInvertMouseLeftRight() ? 1 : 0;
}

// Map binding -------------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::Init() {
  ZLWLevelController* level = ZLWLevelController::Running();
  if (level && level->IsMenuLevel()) {
    // The menus of the start-up scene read the single-player map; there is no play to update.
    TakeMap(ZDefaultActionTables::SinglePlayer);
    ClearTimerFlags(EVENT_FRAME, false);
    SetEventMask(GetEventMask() & ~EVENT_FRAME);
    // The action ids stay null on this path, because TakeMap cleared them and they are not looked
    // up; until Msg_RefreshActionIds arrives, Fired answers false.
    return;
  }
  ZLWHERO* hero = GetOwnerAs<ZLWHERO>();
  m_heroRef = ZGEOM::RefOf(hero);
  // TakeMap comes before the look-up: it clears the old ids and sets the map in which the new ones
  // are found.
  TakeMap(TableIndex(hero));
  LookUpActionIds();
}

// In split screen player 3 gets table 3, while player 1, a missing hero or a number such as 5 gets
// table 1. Without split screen the player number plays no part.
int ZGEOM_ZActionControlMap::TableIndex(ZLWHERO* hero) const {
  if (!ZPlayerControllers::SplitScreen()) return ZDefaultActionTables::SinglePlayer;
  const s32 player = hero ? hero->GetPlayerNumber() : 1;
  return player >= 2 && player <= 4 ? player : 1;
}

// A second Init (the activation after a load) gives back the reference the first one took.
void ZGEOM_ZActionControlMap::TakeMap(int index) {
  ReleaseActionMaps();
  ZInputActions* actions = EngineInputActions();
  // The old map has been let go by now, so without an input runtime the routine is left with no
  // map and null ids.
  if (!actions) return;
  m_map = actions->AddActionMap(ZDefaultActionTables::Receiver(index), ZDefaultActionTables::MapName(index));
}

void ZGEOM_ZActionControlMap::ReleaseActionMaps() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_map) {
    // Only a map the runtime still holds: it may have dropped every map meanwhile.
    for (ZActionMap* held : actions->GetMaps()) {
      if (held != m_map) continue;
      actions->ReleaseActionMap(m_map);
      break;
    }
  }
  m_map = nullptr;
  // The ids were found in the map that has just been dropped, so they are cleared even when the
  // runtime no longer held it.
  for (ZInputActionBase*& id : m_ids) id = nullptr;
}

// Without a map each id becomes null, which Fired, Withdrawn and Value read as an action that is
// not pressed.
void ZGEOM_ZActionControlMap::LookUpActionIds() {
  for (int i = 0; i < ActionCount; ++i) m_ids[i] = m_map ? m_map->FindAction(ActionNames[i]) : nullptr;
}

// The frame ---------------------------------------------------------------------------------------

ZGEOM_ZActionControlMap::Links ZGEOM_ZActionControlMap::FindLinks() {
  // Collected anew for each update and not stored, so a hero that has gone is noticed at once.
  // Without a hero the other links are not looked up.
  Links links;
  links.hero = Hero();
  if (!links.hero) return links;
  links.helper = links.hero->GetCamHelper();
  links.camera = links.hero->GetCamera();
  links.hud = links.hero->GetGameOSD();
  return links;
}

void ZGEOM_ZActionControlMap::Update() {
  const Links links = FindLinks();
  ReadInvertFlags();
  // The mode controls wait for the first update that finds both the hero and its display. The two
  // are made together, so testing the menu control is enough.
  if (!m_menuControl && links.hud && links.hero) CreateModeControls(links);
  // Map and menu mode return before RunPlayFrame, so no play input is read while either is open.
  if (m_mode == ModeMap) {
    if (m_mapControl) m_mapControl->Update();
    return;
  }
  if (m_mode == ModeMenu) {
    if (m_menuControl) m_menuControl->Update();
    // With mouse control the delta is zeroed, so movement left over from play does not stay in the
    // camera helper while the menu is open.
    if (!UseGameController() && links.helper) links.helper->SetMouseDelta(0.0f, 0.0f);
    return;
  }
  RunPlayFrame(links);
}

// Runs once the links are complete, and hands both controls the same hero, this routine and the
// name of the map held at that moment.
void ZGEOM_ZActionControlMap::CreateModeControls(const Links& links) {
  ZInputActions* actions = EngineInputActions();
  const char* mapName = m_map ? m_map->GetName() : "";
  m_menuControl = MakeMenuControl(actions);
  m_menuControl->Init(links.hero, this, mapName);
  m_mapControl = MakeMapControl(actions);
  m_mapControl->Init(links.hero, this, mapName);
}

std::unique_ptr<CModeControlIngameOptions> ZGEOM_ZActionControlMap::MakeMenuControl(ZInputActions* actions) {
  return std::make_unique<CModeControlIngameOptions>(actions);
}

std::unique_ptr<CModeControlMap> ZGEOM_ZActionControlMap::MakeMapControl(ZInputActions* actions) {
  return std::make_unique<CModeControlMap>(actions);
}

void ZGEOM_ZActionControlMap::RunPlayFrame(const Links& links) {
  HandleCheats(links);
  ReadInputs(links);
  if (!UseGameController()) {
    SelectItem(links);
  } else {
    // With a game controller the crouch and L1 values double as zoom in and zoom out in aim stance
    // 3. In the other stances both zooms are set to 0, so none carries over. The stance tested is
    // the one held before this frame's UpdateAimStance, which runs last.
    const bool scoped = m_aimStance == 3;
    m_c.m_cZoomIn = scoped ? m_c.m_cHoldCrouch : 0;
    m_c.m_cZoomOut = scoped ? m_c.m_cL1 : 0;
  }
  // The steps from here work one after the other on this frame's controls: build, detect squad
  // commands, shape, apply. Moving one changes what the next one gets to see.
  BuildControlState(links);
  DetectSquadCommands();
  ShapeControls(links);
  ApplyControlState(links);
  UpdateAimStance(links);
}

// The change is marked even when the mode is the one already held.
void ZGEOM_ZActionControlMap::EnterMode(u32 mode) {
  m_mode = mode;
  m_modeChanged = 1;
}

// Called when map mode is left. These keys also have a use in play, and clearing their state keeps
// a press made on the map from counting again there.
void ZGEOM_ZActionControlMap::ConsumeMapKeys() {
  ZInputActions* actions = EngineInputActions();
  if (!actions) return;
  for (Action action : {TapUse, TapActivateMap, HoldFormFormation, HoldDefend, HoldAttack}) {
    if (m_ids[action]) actions->ClearActionState(m_ids[action]);
  }
}

bool ZGEOM_ZActionControlMap::Fired(Action action) const {
  ZInputActions* actions = EngineInputActions();
  return actions && m_ids[action] && actions->IsActive(m_ids[action]);
}

// False also when there is no runtime or no id, so it does not mean that the action is still
// active.
bool ZGEOM_ZActionControlMap::Withdrawn(Action action) const {
  ZInputActions* actions = EngineInputActions();
  return actions && m_ids[action] && actions->IsWithdrawn(m_ids[action]);
}

u8 ZGEOM_ZActionControlMap::Value(Action action) const {
  if (!Fired(action)) return 0;
  // Fired has already tested the runtime and the id, so both are used here without a check.
  const s32 value = EngineInputActions()->GetActionValue(m_ids[action]);
  // Clamped before the cast, because u8 keeps only the low eight bits: 300 would turn into 44 and
  // -1 into 255.
  return u8(value < 0 ? 0 : value > On ? On : value);
}

// Resolved from the reference at each call; null when the geom is gone or is not a hero, which
// callers have to test.
ZLWHERO* ZGEOM_ZActionControlMap::Hero() const { return dynamic_cast<ZLWHERO*>(ZGEOM::GeomOf(m_heroRef)); }

bool ZGEOM_ZActionControlMap::UseGameController() const {
  const ZLWHERO* hero = Hero();
  // Without a hero the question is put for player 1, the same default as in TableIndex.
  return ZPlayerControllers::UsesGameController(hero ? hero->GetPlayerNumber() : 1);
}

float ZGEOM_ZActionControlMap::NowSeconds() { return ZTimeToSeconds(EngineNow()); }

// Messages ----------------------------------------------------------------------------------------

int ZGEOM_ZActionControlMap::OnMessage(u16 message, uword data) {
  // Refused before the comparisons, so message 0 cannot match an id field that holds 0.
  if (message == 0) return 0;
  if (message == m_messages.rebelBaseMode) {
    m_rebelBaseMode = 1;
  } else if (message == m_messages.invertVertical) {
    // A message without a record leaves the flag as it is; a value other than 0 counts as 1.
    if (const s32* value = ZMsgRecord<s32>::From(data)) m_invertVertical = *value != 0 ? 1 : 0;
  } else if (message == m_messages.invertHorizontal) {
    if (const s32* value = ZMsgRecord<s32>::From(data)) m_invertHorizontal = *value != 0 ? 1 : 0;
  } else if (message == m_messages.refreshActionIds) {
    // Looks the names up again in the map already held; the map itself is not taken anew.
    LookUpActionIds();
  } else if (message == m_messages.disableInGameMenu) {
    // Tested before EnterMode overwrites the mode, since the keys are consumed only when the map
    // is what is being left.
    if (m_mode == ModeMap) ConsumeMapKeys();
    EnterMode(ModePlay);
  } else if (message == m_messages.enableInGameMenu) {
    if (m_mode == ModeMap) ConsumeMapKeys();
    EnterMode(ModeMenu);
  } else if (message == m_messages.resetControls) {
    // Crouch is cleared alone; the other control values are left untouched.
    m_c.m_cCrouch = 0;
  }
  return 0;
}

// Saved state -------------------------------------------------------------------------------------

bool ZGEOM_ZActionControlMap::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState has to read the same fields in the same order and widths. The hero goes out as a
  // geom and is read back as a reference. The action map and the ids are not written, since Init
  // takes them again.
  writer->Write(m_aimStance)->Write(ZGEOM::GeomOf(m_heroRef))->Write(m_recruitCheckTime)->Write(m_mode);
  writer->Write(s32(m_c.m_cCrouch));
  return true;
}

bool ZGEOM_ZActionControlMap::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 crouch = 0;
  reader->Read(&m_aimStance);
  reader->Read(&m_heroRef);
  reader->Read(&m_recruitCheckTime);
  reader->Read(&m_mode);
  reader->Read(&crouch);
  // The record holds crouch as an s32, so it is read into a local of that size and then narrowed;
  // reading it straight into the u8 field would write past it.
  m_c.m_cCrouch = u8(crouch);
  // The reader is asked once, after the last field, so a failure in an earlier read is reported
  // here and does not stop the reads that follow.
  return !reader->HasFailed();
}
