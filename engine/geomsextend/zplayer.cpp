/*
 * Runs a player's frame: characters are pushed apart, the control state is updated, the current
 * movement turns the old placement into a new one, and the animation is fed from both before the
 * new placement is written. Placements inside this code refer to a point m_height above the feet,
 * so GetPlacement lifts and SetPlacement lowers again. The movements are owned by a table indexed
 * by type, and m_currentMovement only points into it. Control locks, collision disables and cut
 * sequences are counted, so nested requests must be paired. Console commands are shared by the
 * players through one table keyed by name.
 */
#include "engine/geomsextend/zplayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovementclimbladder.h"
#include "engine/geomsextend/zmovementclimbon.h"
#include "engine/geomsextend/zmovementrootmotion.h"
#include "engine/geomsextend/zmovementstand.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zconsole.h"

// Abstract: the record has no factory.
extern "C" ZGEOMCLASSINFO ZPlayer_ClassInfo;
ZGEOMCLASSINFO ZPlayer_ClassInfo("ZPlayer", sizeof(ZPlayer), "ZLNKWHANDS", ZPlayer::TypeId, 0, nullptr);

namespace {

// One value for the whole process, not one per player: the God and PlayerCollisionInfo commands
// are built on the addresses of these floats, handed out by GodMode() and CollisionInfo().
float g_godMode = 0.0f;
float g_collisionInfo = 0.0f;
// Must equal the length of both CommandNames and CommandMakers, since CreateConsoleCommands
// indexes the two with one counter.
constexpr int ConsoleCommandCount = 6;

// A console command of the players: it runs its step on the first player (in the order they
// registered) that still exists, or on every one of them.
class PlayerCommand : public CConsoleCommand {
 public:
  using Step = void (*)(ZPlayer* player, const char* text);
  // The list is borrowed from the SharedCommand that owns this command, so players who join or
  // leave later are seen by the next Execute.
  PlayerCommand(const char* name, const char* help, const std::vector<u32>* players, Step step,
                bool everyPlayer)
      : CConsoleCommand(name, help), m_players(players), m_step(step), m_everyPlayer(everyPlayer) {}
  void Execute(const char* text) override {
    // Walks a copy, because a step that creates or deletes a player changes the shared list
    // through JoinCommand or LeaveCommand and would invalidate the iteration.
    for (u32 ref : std::vector<u32>(*m_players)) {
      auto* player = dynamic_cast<ZPlayer*>(ZGEOM::GeomOf(ref));
      if (!player) continue;
      m_step(player, text);
      if (!m_everyPlayer) return;
    }
  }

 private:
  const std::vector<u32>* m_players;
  Step m_step;
  bool m_everyPlayer;
};

// Every player registers the same names: each is registered with the console once, while at least
// one player holds it, and knows its players by GeomRef.
struct SharedCommand {
  std::unique_ptr<CConsoleCommand> command;
  std::vector<u32> players;
  // The console current at the last join, or null when there was none then.
  ZConsole* console = nullptr;
};

// The commands keep a pointer to the players vector of their entry, so the container must not move
// its entries when others are added or erased; std::map guarantees that.
std::map<std::string, SharedCommand>& SharedCommands() {
  static std::map<std::string, SharedCommand> commands;
  return commands;
}

ZConsole* CurrentConsole() { return SysInterface ? SysInterface->GetConsole() : nullptr; }

using CommandMaker = std::unique_ptr<CConsoleCommand> (*)(const std::vector<u32>* players);

// The first player to join builds the command, later ones add their reference to its list. With
// two players and one console, the first join registers the command and the second finds the
// console already recorded and skips that.
void JoinCommand(const char* name, u32 player, CommandMaker make) {
  SharedCommand& shared = SharedCommands()[name];
  if (!shared.command) shared.command = make(&shared.players);
  shared.players.push_back(player);
  ZConsole* console = CurrentConsole();
  if (console && console != shared.console) console->RegisterCommand(shared.command.get());
  // Recorded even when null, so a join that happens once a console exists sees a difference and
  // registers the command then.
  shared.console = console;
}

// Takes the player off the name's list; the command goes with the last of them. An unknown name is
// ignored.
void LeaveCommand(const char* name, u32 player) {
  auto found = SharedCommands().find(name);
  if (found == SharedCommands().end()) return;
  SharedCommand& shared = found->second;
  std::erase(shared.players, player);
  if (!shared.players.empty()) return;
  // A console replaced since the registration no longer holds the command.
  if (shared.console && shared.console == CurrentConsole())
    shared.console->UnregisterCommand(shared.command.get());
  // Destroys the command, so it has to come after the console was handed the raw pointer to
  // unregister.
  SharedCommands().erase(found);
}

// A player's switch as a console variable: a number 0 or 1 sets it, no text prints it.
void SetPlayerSwitch(const char* name, const char* text, bool on, void (ZPlayer::*set)(bool),
                     ZPlayer* player) {
  u8 value = on ? 1 : 0;
  if (IsBlankSetting(text))
    ZLOG("%s = %d", name, int(value));
  else if (ReadSetting(name, text, SwitchRange, &value))
    (player->*set)(value != 0);
}

void SetShowHeroRoom(ZPlayer* player, const char* text) {
  SetPlayerSwitch("ShowHeroRoom", text, player->IsShowingHeroRoom(), &ZPlayer::SetShowingHeroRoom, player);
}

void SetShowCollision(ZPlayer* player, const char* text) {
  SetPlayerSwitch("PlayerDisplayColiBounds", text, player->IsShowingCollision(), &ZPlayer::SetShowCollision,
                  player);
}

// Parallel to CommandMakers by index. These strings are the keys of the shared table, and each
// matches the name its maker gives to the console.
const char* const CommandNames[] = {"Goto",    "PlayerCollisionInfo", "God",
                                    "GiveAll", "ShowHeroRoom",        "PlayerDisplayColiBounds"};

const CommandMaker CommandMakers[] = {
    [](const std::vector<u32>* players) -> std::unique_ptr<CConsoleCommand> {
      return std::make_unique<PlayerCommand>(
          "Goto", "Moves player to position given <x,y,z>", players,
          [](ZPlayer* player, const char* text) { player->Goto(text); }, false);
    },
    [](const std::vector<u32>*) -> std::unique_ptr<CConsoleCommand> {
      // This maker and the one for God ignore the player list, as their value belongs to no single
      // player.
      return std::make_unique<CConsoleCommandFloat>("PlayerCollisionInfo",
                                                    "When set, Hero displays collision ibfo",
                                                    &ZPlayer::CollisionInfo(), SwitchRange);
    },
    [](const std::vector<u32>*) -> std::unique_ptr<CConsoleCommand> {
      return std::make_unique<CConsoleCommandFloat>("God", "When set, Hero is immortal", &ZPlayer::GodMode(),
                                                    SwitchRange);
    },
    [](const std::vector<u32>* players) -> std::unique_ptr<CConsoleCommand> {
      return std::make_unique<PlayerCommand>(
          "GiveAll", "Gives all available items to Hero", players,
          [](ZPlayer* player, const char*) { player->GiveAllItems(); }, false);
    },
    [](const std::vector<u32>* players) -> std::unique_ptr<CConsoleCommand> {
      return std::make_unique<PlayerCommand>(
          "ShowHeroRoom", "When enabled, the name of the Hero's parent room is displayed on screen.", players,
          SetShowHeroRoom, true);
    },
    [](const std::vector<u32>* players) -> std::unique_ptr<CConsoleCommand> {
      return std::make_unique<PlayerCommand>("PlayerDisplayColiBounds", "Display collision Spheres", players,
                                             SetShowCollision, true);
    },
};

// The root travel of an animation over one cycle: the three words every job copies, as floats.
ZVec3 RootTravelOf(const ZAnimRecord* anim) {
  // The words hold the bits of floats, so they are copied bytewise; a cast would convert the
  // number instead. The word 0x3F800000 becomes 1.0 this way, where a cast would give 1065353216.
  float xyz[3];
  for (int i = 0; i < 3; i++) {
    const u32 word = anim->CopiedWord(i);
    memcpy(&xyz[i], &word, sizeof word);
  }
  return {xyz[0], xyz[1], xyz[2]};
}

// An empty hand or a weapon without a template counts as no handgun, so callers may pass whatever
// the hand returns.
bool IsPairedHandgun(ZItemWeapon* weapon) {
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  if (!weaponTemplate) return false;
  const s32 type = weaponTemplate->GetType();
  return type == ZItemTemplateWeapon::Pistol || type == ZItemTemplateWeapon::Revolver;
}

}  // namespace

float& ZPlayer::GodMode() { return g_godMode; }
float& ZPlayer::CollisionInfo() { return g_collisionInfo; }

// Construction ---------------------------------------------------------------------------------------

ZPlayer::ZPlayer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKWHANDS(info, name, node) {
  m_groundMat.SetIdentity();
  m_spareMat.SetIdentity();
  m_cutMat.SetIdentity();
  RegisterMessages();
  CreateConsoleCommands();
  DragStart(nullptr);
  // The player's footsteps sound at its toes and tell the listeners whose they are.
  SetPositionalSounds(true);
  SetFootBones(true);
  // Paired with ForgetInGameData in the destructor; without game data the player is simply not
  // listed.
  if (GameData) GameData->AddPlayer(this);
}

ZPlayer::~ZPlayer() {
  // Every movement's push-apart walks the player list: a deleted player may not stay in it.
  ZGameData::ForgetInGameData(this);
  // Has to happen while RefOf(this) still gives the reference that was joined, since the lists are
  // searched by that value.
  ReleaseConsoleCommands();
}

// Looks the ids up once, so OnMessage can compare numbers for these messages instead of resolving
// a name per message.
void ZPlayer::RegisterMessages() {
  m_msgDragDeadBody = EngineMessageId("DragdeadBody");
  m_msgCarryDeadBody = EngineMessageId("CarryDeadBody");
  m_msgDestroyDrag = EngineMessageId("MSG_DESTROYDRAG");
  m_msgEnableControls = EngineMessageId("msg_EnableControls");
  m_msgDisableControls = EngineMessageId("msg_DisableControls");
  m_msgDropItem = EngineMessageId("MSG_DROPITEM");
  m_msgUseItem = EngineMessageId("MSG_USEITEM");
  m_msgPickupItem = EngineMessageId("MSG_PICKUPITEM");
  m_msgReloadWeapon = EngineMessageId("MSG_RELOADWEAPON");
  m_msgPushButton = EngineMessageId("MSG_PUSHBUTTON");
}

void ZPlayer::CreateConsoleCommands() {
  for (int i = 0; i < ConsoleCommandCount; i++) JoinCommand(CommandNames[i], RefOf(this), CommandMakers[i]);
  // Makes the release run once per join: a second ReleaseConsoleCommands finds zero here and
  // returns.
  m_commandsJoined = 1;
}

void ZPlayer::ReleaseConsoleCommands() {
  if (!m_commandsJoined) return;
  for (const char* name : CommandNames) LeaveCommand(name, RefOf(this));
  m_commandsJoined = 0;
}

void ZPlayer::GiveAllItems() { ReceiveMessage(EngineMessageId("MSG_GIVEALLITEMS"), 0, nullptr); }

// Lifecycle ------------------------------------------------------------------------------------------

void ZPlayer::PreInit() {
  SetControlMode(0);
  CreateMovements();
  ZLNKWHANDS::PreInit();
  // The drawing core adjusts the bones of the player's character its own way.
  if (ZBoneModifyBase* modifier = GetBoneModifier()) modifier->SetPlayerFlag(true);
  m_lastMoveAnim = nullptr;
  AddClassCall(EVENT_FRAME, FrameUpdatePriority);
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  // From here on OnMessage answers and FrameUpdate goes beyond pushing; both turn back early while
  // this is zero.
  m_ready = 1;
  // The world position is that of the feet, which is what PlaceAt expects; GetPlacement's lifted
  // point would raise the player twice.
  PlaceAt(mat, pos);
  JoinActionReceivers();
}

void ZPlayer::PostInit() {
  ZLNKWHANDS::PostInit();
  // Movement indices start at 1, and m_movementCount is the highest index in use rather than a
  // count, so gaps are possible and the null test is needed.
  for (u32 i = 1; i <= m_movementCount; i++)
    if (ZMovement* movement = GetMovement(s32(i))) movement->Init();
}

// The first player creates the list under the root group and later ones find it by name. Without a
// root group, or when the name belongs to something that is no ZLIST, the player is not added.
void ZPlayer::JoinActionReceivers() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!root) return;
  ZGEOM* found = root->FindChild("ActionReceiverList");
  if (!found) found = root->CreateChild("ActionReceiverList", "ZLIST", false, true);
  if (auto* list = dynamic_cast<ZLIST*>(found)) list->AddGeom(this);
}

void ZPlayer::FrameUpdate() {
  // An externally driven player leaves the whole frame to the base class: no control update, no
  // movement step and no placement written here.
  if (m_externallyDriven) {
    ZLNKWHANDS::FrameUpdate();
    return;
  }
  ZGEOM* parent = GetParent();
  const bool hidden = parent && (parent->GetNode()->GetFlags() & ZBaseGeom::Hidden) != 0;
  // Characters pushed earlier keep their placements even while this player stands still.
  if (!m_ready || hidden) {
    PushObjects();
    return;
  }
  // Comes before the placement is read below, so that a jump made by CheatMove is the starting
  // point of this frame's step and is not overwritten at its end.
  RunDebugStep();
  {
    ZProfileScope profile("UpdatePool");
    PushObjects();
  }
  UpdateControl();
  UpdateAnims();
  ZMat3 mat;
  ZVec3 pos{};
  GetPlacement(&mat, &pos);
  // The results start as copies of the old placement, so a Move that leaves them untouched keeps
  // the player where it is.
  ZMat3 newMat = mat;
  ZVec3 newPos = pos;
  Move(mat, pos, &newMat, &newPos);
  // Needs the placements before and after the step, because a movement such as running advances
  // its phase by the distance really covered, not by the speed it wanted.
  ApplyMovementAnim(mat, pos, newMat, newPos);
  SetPlacement(newMat, newPos);
}

// Debug keys and displays ----------------------------------------------------------------------------

bool ZPlayer::IsInputActive(const char* name) {
  ZInputActions* actions = EngineInputActions();
  return actions && actions->IsActiveByName(name);
}

void ZPlayer::RunDebugStep() {
  if (IsInputActive("CheatMove")) CheatMove();
  if (IsInputActive("ToggleDebugDisplay")) ToggleDebugDisplay();
  // m_roomBox is the handle of the box on display. Once the switch goes off, HideHeroRoom clears
  // it, so the hiding is done once and not per frame.
  if (m_showHeroRoom)
    ShowHeroRoom();
  else if (m_roomBox)
    HideHeroRoom();
}

// Puts the player where the first window's camera is looking, provided the collision volume fits
// there. No window, no camera or no hit along the view leaves the player alone.
void ZPlayer::CheatMove() {
  ZRenderDraw* window = FirstRenderWindow();
  auto* camera = window ? dynamic_cast<ZCAMERA*>(GeomOf(window->GetRootGeom(0))) : nullptr;
  ZCameraPick pick{};
  if (!camera || !camera->PickAlongView(&pick, 1, CheatPickMask, 0.0f)) return;
  // The fit is tested around a point above the picked one; centred on the surface itself, the
  // volume would reach down through it.
  const ZVec3 raised = pick.point + ZVec3{0.0f, CheatMoveRaise, 0.0f};
  ZMat3 identity;
  identity.SetIdentity();
  // Debug moves happen on the main thread only, so one buffer of the unit serves them all.
  static u8 strips[CheatStripBytes];
  ZCollisionBox box;
  box.SetStripBuffer(strips, s32(sizeof strips));
  ProbeCollision(&box, nullptr, raised, &raised, nullptr);
  box.BeginGather();
  box.GatherStrips(MovementClassMask);
  const bool blocked = box.HitsOrientedBox(identity, raised, m_radii);
  // Closes the gather before the result is acted on, so the early return for a blocked spot leaves
  // no gather open.
  box.EndGather();
  if (blocked) return;
  // The identity matrix drops the player's old heading, and the picked point serves as the feet.
  PlaceAt(identity, pick.point);
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (ZGEOM* tracked = root ? root->FindChild(TrackListName) : nullptr)
    tracked->ReceiveMessage(EngineMessageId("Msg_ResetTimers"), 0, this);
}

void ZPlayer::ToggleDebugDisplay() {
  // The state is read from the first bone slot instead of being stored, and both displays are set
  // to its opposite. If they had drifted apart, one press brings them back together. A missing
  // slot counts as not shown.
  const bool shown = GetBoneSlot(0) && (GetBoneSlot(0)->flags & ZLnkBoneSlot::DrawBox) != 0;
  ShowBoneBoxes(!shown);
  SetShowCollision(!shown);
}

namespace {

// The room's name after the last '/', else the whole name.
const char* ShortRoomName(ZROOM* room) {
  // A name such as "City/Street/Bar" gives "Bar"; a room without a node or a name gives an empty
  // text, so the result can go straight to snprintf.
  const char* name = room->GetNode() ? room->GetNode()->GetName() : nullptr;
  if (!name) return "";
  const char* slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// Printed in the rows left over after the rooms, up to RoomDisplayRows, so the block does not
// shrink when the player stands in fewer rooms.
constexpr const char* RoomDashes =
    "-----------------------------------------------------------------------------------";

}  // namespace

void ZPlayer::ShowHeroRoom() {
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = parent ? parent->GetNode() : nullptr;
  ZRenderDraw* window = FirstRenderWindow();
  if (!node) return;
  if (window) {
    // Integer arithmetic on the window height: a height of 600 gives 100 - 10, so the first row is
    // 90.
    const int top = window->GetHeight() / 6 - 10;
    // A node inside a moving group keeps its rooms in the group root's record.
    const ZBaseGeom* holder = node->Has(ZBaseGeom::InDynamicGroup) ? node->GetRoomListNode() : node;
    const ZRoomList* rooms = holder ? holder->GetRoomList() : nullptr;
    int row = 0;
    char line[256];
    // Stops at the list's own count and at MaxRooms, whichever comes first; a node without a room
    // list goes straight to the dashes.
    for (; rooms && row < int(rooms->count) && row < ZRoomList::MaxRooms; row++) {
      snprintf(line, sizeof line, "Hero Room: %s", ShortRoomName(rooms->rooms[row]));
      window->PrintAt(0, top + row, line);
    }
    for (; row < RoomDisplayRows; row++) window->PrintAt(0, top + row, RoomDashes);
  }
  // Done without a window as well, since the box belongs to the root group and not to the text
  // display.
  BoxHeroRoom(node->GetRoom());
}

void ZPlayer::BoxHeroRoom(ZROOM* room) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!room || !root || !room->GetNode()) return;
  ZMat3 mat;
  ZVec3 pos{};
  room->GetWorldMatPos(&mat, &pos);
  // The bound centre is in the room's own space, so it is rotated before the room's position is
  // added. An unrotated room at (100, 0, 0) with its centre at (0, 50, 0) is boxed around (100,
  // 50, 0).
  const ZVec3 centre = pos + mat.LocalToParent(room->GetNode()->GetBoundCenter());
  const ZVec3& half = room->GetNode()->GetBoundSize();
  // One box is kept and moved with the current room; adding a new one per frame would lose the
  // handle needed to remove the old.
  if (m_roomBox)
    root->UpdateDebugBox(m_roomBox, mat, centre, half, RoomBoxColour, 0);
  else
    m_roomBox = root->AddDebugBox(mat, centre, half, RoomBoxColour, 0);
}

void ZPlayer::HideHeroRoom() {
  if (ZRenderDraw* window = FirstRenderWindow()) window->PrintAt(0, window->GetHeight() / 6 - 4, " ");
  ZEngineDataBase* database = EngineDataBase();
  if (ZROOM* root = database ? database->GetRootGroup() : nullptr) root->RemoveDebugBox(m_roomBox);
  m_roomBox = 0;
}

// Properties and copies ------------------------------------------------------------------------------

void ZPlayer::ClearNodeFlag1() {
  // Runs after the base class has read or copied the properties, so that flags set there do not
  // survive. The parent's node is treated alike.
  if (ZBaseGeom* node = GetNode()) node->ModifyFlags(0, 0x1);
  ZGEOM* parent = GetParent();
  if (ZBaseGeom* node = parent ? parent->GetNode() : nullptr) node->ModifyFlags(0, 0x1);
}

void ZPlayer::ReadProperties(DBLK* block) {
  ZLNKWHANDS::ReadProperties(block);
  m_soundRef = 0;
  // Another block type leaves the reference at 0, but NextGroup follows in both cases, so whoever
  // reads the next group starts at the right place.
  if (block->GetType() == DBLK_SNDREF) block->GetInts(&m_soundRef, 1);
  block->NextGroup();
  ClearNodeFlag1();
  GetExtraData();
}

void ZPlayer::CopyFrom(ZGEOM* other) {
  ZLNKWHANDS::CopyFrom(other);
  ClearNodeFlag1();
}

void ZPlayer::SetShowCollision(bool on) {
  m_showCollision = on ? 1 : 0;
  SetDebugDisplay(on);
}

void ZPlayer::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  ZLNKWHANDS::Draw(view, drawList, mat, pos);
  if (!m_showCollision || !view) return;
  ZMat3 placement;
  ZVec3 reference{};
  GetPlacement(&placement, &reference);
  // Undoes the lift of GetPlacement, so the line runs from the reference point down to the feet.
  const ZVec3 foot = reference - placement.YAxis() * m_height;
  view->DrawDebugBox(placement, reference, m_radii);
  view->DrawDebugLine(reference, foot, GetFlags() & 0x8);
}

// Saved games ----------------------------------------------------------------------------------------

bool ZPlayer::Save(ZSaveGame* writer) {
  // The order of these writes is the format: Load reads the same fields in the same order, and a
  // field added to one must be added to the other at the same place.
  if (!ZLNKWHANDS::Save(writer)) return false;
  writer->Write(m_heldBody)->Write(m_controlFlags)->Write(m_onGround)->Write(m_desiredVelocity);
  writer->Write(m_spareFloat)->Write(m_spareMat)->Write(m_spareVec);
  writer->Write(m_groundMat)->Write(m_groundPos);
  writer->Write(m_cutGround)->Write(m_cutMat)->Write(m_cutPos);
  writer->Write(m_externallyDriven)
      ->Write(m_collisionEnabled)
      ->Write(m_showCollision)
      ->Write(m_controlEnabled);
  writer->Write(m_collisionDisables)->Write(m_controlLocks)->Write(m_cutSequences);
  writer->Write(m_soundRef)->Write(m_mass);
  // The movements follow in index order, and an empty slot writes nothing. Load must therefore
  // create the same set before reading. Which movement was current is not written here.
  for (u32 i = 1; i <= m_movementCount; i++) {
    ZMovement* movement = GetMovement(s32(i));
    if (movement && !movement->Save(writer)) return false;
  }
  return true;
}

bool ZPlayer::Load(ZLoadGame* reader) {
  if (!ZLNKWHANDS::Load(reader)) return false;
  reader->Read(&m_heldBody);
  reader->Read(&m_controlFlags);
  reader->Read(&m_onGround);
  reader->Read(&m_desiredVelocity);
  reader->Read(&m_spareFloat);
  reader->Read(&m_spareMat);
  reader->Read(&m_spareVec);
  reader->Read(&m_groundMat);
  reader->Read(&m_groundPos);
  reader->Read(&m_cutGround);
  reader->Read(&m_cutMat);
  reader->Read(&m_cutPos);
  reader->Read(&m_externallyDriven);
  reader->Read(&m_collisionEnabled);
  reader->Read(&m_showCollision);
  reader->Read(&m_controlEnabled);
  reader->Read(&m_collisionDisables);
  reader->Read(&m_controlLocks);
  reader->Read(&m_cutSequences);
  reader->Read(&m_soundRef);
  reader->Read(&m_mass);
  // Not part of the saved data, so it is set here: half sizes, making the volume 70 wide, 200 tall
  // and 70 deep.
  m_radii = {35.0f, 100.0f, 35.0f};
  // Fresh movements are needed before their states can be read into them. This also makes standing
  // the current movement.
  CreateMovements();
  for (u32 i = 1; i <= m_movementCount; i++) {
    ZMovement* movement = GetMovement(s32(i));
    if (movement && !movement->Load(reader)) return false;
  }
  // Forgets the animation shown before loading, so the next one counts as a first animation in
  // ApplyMovementAnim.
  m_lastMoveAnim = nullptr;
  m_ready = 1;
  // The single reads above are not checked one by one; a failure among them shows up here.
  return !reader->HasFailed();
}

// Messages -------------------------------------------------------------------------------------------

void* ZPlayer::OnMessage(u32 message, uword data) {
  if (!m_ready) return nullptr;
  // The mover's record is answered here and goes no further.
  if (message == EngineMessageId("MSG_MOVEMODIFY")) {
    HandleMoveModify(data);
    return nullptr;
  }
  // Each of these makes the player let go of a body it drags or carries before the base class
  // handles the message.
  if (message == m_msgDropItem || message == m_msgUseItem || message == m_msgPickupItem ||
      message == m_msgReloadWeapon || message == m_msgPushButton) {
    DragStart(nullptr);
  } else if (message == m_msgDragDeadBody) {
    // The data is a reference, not a pointer. If its object is gone, GeomOf gives null and the
    // call just releases what was held.
    DragStart(GeomOf(u32(data)));
  } else if (message == m_msgCarryDeadBody) {
    CarryStart(GeomOf(u32(data)));
  } else if (message == m_msgDestroyDrag) {
    // Fetched before DragStart, which clears m_heldBody. What gets deleted afterwards is the
    // body's parent, if it has one.
    ZGEOM* body = GeomOf(m_heldBody);
    DragStart(nullptr);
    if (ZGEOM* parent = body ? body->GetParent() : nullptr) delete parent;
  } else if (message == m_msgEnableControls) {
    UnlockControl();
  } else if (message == m_msgDisableControls) {
    LockControl();
  }
  // The messages handled in the chain above go on to the base class too; MSG_MOVEMODIFY alone
  // returned early.
  return ZLNKWHANDS::OnMessage(message, data);
}

// The receiver is found through a scene value holding its reference. Without a database or without
// that value nothing is sent.
void ZPlayer::SendToSceneValue(const char* valueName, const char* message) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (!database || !database->GetSceneCom()->GetLongValue(valueName, &ref)) return;
  SendMessageToRef(u32(ref), EngineMessageId(message), 0);
}

// Locks ----------------------------------------------------------------------------------------------

void ZPlayer::LockControl() {
  // Tested before the count rises, so the lock message goes out for the outermost lock alone. Two
  // locks followed by two unlocks send one MSG_CUILOCK and, when the count is back at 0, one
  // MSG_CUIUNLOCK.
  if (m_controlLocks == 0) SendToSceneValue("CUI", "MSG_CUILOCK");
  m_controlLocks++;
  m_controlEnabled = 0;
  m_controlFlags |= ControlLocked;
}

void ZPlayer::UnlockControl() {
  if (--m_controlLocks != 0) return;
  SendToSceneValue("CUI", "MSG_CUIUNLOCK");
  m_controlEnabled = 1;
  m_controlFlags &= ~ControlLocked;
}

void ZPlayer::DisableCollision() {
  // Counted like the control locks: with two disables pending, collision comes back at the second
  // EnableCollision.
  m_collisionDisables++;
  m_collisionEnabled = 0;
}

void ZPlayer::EnableCollision() {
  if (--m_collisionDisables == 0) m_collisionEnabled = 1;
}

void ZPlayer::FaceTowards(const ZVec3&) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: %s cannot turn to face a point: players are steered",
                                  GetShownName());
}

// Bodies ---------------------------------------------------------------------------------------------

void ZPlayer::ReleaseHeldBody() {
  // The flags go first because DragStart and CarryStart test them: if the body's answer to
  // MSG_DRAGEND led back there, it would not be released a second time.
  m_controlFlags &= ~(ControlDragging | ControlCarrying);
  if (ZGEOM* held = GeomOf(m_heldBody)) held->ReceiveMessage(EngineMessageId("MSG_DRAGEND"), 0, this);
  m_heldBody = 0;
}

void ZPlayer::DragStart(ZGEOM* body) {
  // Whatever was held is let go before the new body is looked at, so a null body is the way to
  // release.
  if (m_controlFlags & (ControlDragging | ControlCarrying)) ReleaseHeldBody();
  m_heldBody = 0;
  if (!body) return;
  m_controlFlags |= ControlDragging;
  body->ReceiveMessage(EngineMessageId("MSG_DRAGSTART"), uword(RefOf(this)), this);
  // Stored after the message, so while the body handles MSG_DRAGSTART the dragging flag is already
  // set but m_heldBody is still 0.
  m_heldBody = RefOf(body);
}

void ZPlayer::CarryStart(ZGEOM* body) {
  if (m_controlFlags & (ControlDragging | ControlCarrying)) ReleaseHeldBody();
  m_heldBody = 0;
  // Carrying is refused while the second hand holds an item. The previous body has been let go by
  // then, so a refusal leaves the player holding none.
  if (!body || GetSecondHandItemHands() != 0) return;
  m_controlFlags |= ControlCarrying;
  SendMessage(body, EngineMessageId("MSG_DRAGSTART2"), 0);
  m_heldBody = RefOf(body);
}

// Placement ------------------------------------------------------------------------------------------

void ZPlayer::GetPlacement(ZMat3* mat, ZVec3* pos) {
  // The lift follows the placement's own up axis. With a height of 100 and upright feet at (10, 0,
  // 5), the reference point is (10, 100, 5).
  GetWorldMatPos(mat, pos);
  *pos = *pos + mat->YAxis() * m_height;
}

void ZPlayer::GetCollisionPlacement(ZMat3* mat, ZVec3* pos, ZVec3* radii) {
  GetPlacement(mat, pos);
  *radii = m_radii;
}

void ZPlayer::SetPlacement(const ZMat3& mat, const ZVec3& pos) {
  ZGEOM* parent = GetParent();
  if (!parent) return;
  // The parent is what gets moved, and the height is taken off along the new up axis, so the feet
  // match the placement just computed rather than the old one.
  parent->SetRootTM(mat, pos - mat.YAxis() * m_height);
}

void ZPlayer::PlaceAt(const ZMat3& mat, const ZVec3& pos) {
  // Takes the position of the feet and lifts it along the world's vertical, since PlaceOnGround
  // works with the reference point.
  PlaceOnGround(mat, {pos.x, pos.y + m_height, pos.z});
}

void ZPlayer::SetGroundRef(u32 ref) {
  ZGEOM* ground = GeomOf(ref);
  if (!ground) {
    ZLNKWHANDS::SetGroundRef(0);
    return;
  }
  // Moving ground: the placement it had is what carries the player along with it.
  ZBaseGeom* node = ground->GetNode();
  // Refreshed on every call, even when the ground stays the same; the base class below is told
  // only about a change.
  if (node && node->Has(ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup))
    ground->GetWorldMatPos(&m_groundMat, &m_groundPos);
  if (ref != GetGroundRef()) ZLNKWHANDS::SetGroundRef(ref);
}

bool ZPlayer::Goto(const char* text) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (!text || std::sscanf(text, "%f,%f,%f", &x, &y, &z) != 3) return false;
  // sscanf accepts "nan" and "inf" as numbers, and such a position would spread into later
  // placement arithmetic.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  ZGEOM* parent = GetParent();
  if (!parent) return false;
  ZMat3 mat;
  ZVec3 pos;
  parent->GetWorldMatPos(&mat, &pos);
  // The text, such as "10,20,30", is taken as the parent's new position with its heading kept. No
  // height is added and neither ground nor collision is consulted.
  parent->SetRootTM(mat, {x, y, z});
  return true;
}

// Cut sequences --------------------------------------------------------------------------------------

void ZPlayer::StartCutSequence() {
  // Only the outermost start records the placement; a nested one would overwrite it with a
  // position from the middle of the running sequence.
  if (m_cutSequences++ != 0) return;
  OnIKHook();
  // Taken before the base class starts the sequence, then turned into the ground's local space. If
  // a platform rises by 200 meanwhile, the player returns to the same spot on it, 200 higher.
  GetPlacement(&m_cutMat, &m_cutPos);
  m_cutGround = GetGroundRef();
  if (ZGEOM* ground = GeomOf(m_cutGround))
    ground->WorldToLocalMatPos(&m_cutMat, &m_cutPos);
  else
    m_cutGround = 0;
  ZLNKWHANDS::StartCutSequence();
  LockControl();
}

void ZPlayer::EndCutSequence() {
  // The test for zero comes first, so an end without a start is ignored instead of taking the
  // count below zero.
  if (m_cutSequences == 0 || --m_cutSequences != 0) return;
  ZLNKWHANDS::EndCutSequence();
  StopAnims(false);
  // Comes before the return for vanished ground, so the lock taken in StartCutSequence is given
  // back on that path as well.
  UnlockControl();
  ZMat3 mat = m_cutMat;
  ZVec3 pos = m_cutPos;
  // Zero means that no ground was found at the start, so the stored placement is in world space
  // and is used as it is.
  if (m_cutGround) {
    ZGEOM* ground = GeomOf(m_cutGround);
    // The ground went away: the player stays where the cut sequence left it.
    if (!ground) return;
    ground->LocalToWorldMatPos(&mat, &pos);
  }
  PlaceOnGround(mat, pos);
}

// Animations and items -------------------------------------------------------------------------------

const char* ZPlayer::HitAnimName(const ZPlayerHitZone& hit) {
  // The front flag is ignored for zones 6 and 9, which have one animation each. A zone outside 0
  // to 9 gives null, so callers must allow for that.
  const bool front = hit.front != 0;
  switch (hit.zone) {
    case 0:
    case 4:
    case 5:
      return front ? "HitShoulderLeftFront" : "HitShoulderLeftBack";
    case 1:
    case 2:
    case 3:
      return front ? "HitTorsoFront" : "HitTorsoBack";
    case 6:
      return "HitLegLeftFront";
    case 7:
    case 8:
      return front ? "HitShoulderRightFront" : "HitShoulderRightBack";
    case 9:
      return "HitLegRightFront";
    default:
      return nullptr;
  }
}

void ZPlayer::GetAnimInfo(ZPlayerAnimInfo* info) {
  // Cleared first, so that a missing header leaves zeros rather than values from an earlier query.
  info->speed = 0.0f;
  info->frameCount = 0;
  info->travel = {};
  if (!info->header) return;
  info->travel = RootTravelOf(info->header);
  // Counts the steps between frames, not the frames. From 10 to 40 gives 30, and with a travel 60
  // long the speed below becomes 2 divided by FramesPerStep.
  info->frameCount = info->header->LastFrame() - info->header->FirstFrame();
  // An animation without frames has no speed.
  if (info->frameCount > 0) info->speed = info->travel.Length() / (float(info->frameCount) * FramesPerStep);
}

void ZPlayer::UpdateItemInfo() {
  SetFirstHandItemState(IS_ACTIVATE);
  // The second hand's item is activated along with the first only when both hands hold a pistol or
  // revolver; in other cases its state is left alone.
  if (IsPairedHandgun(GetFirstHandWeapon()) && IsPairedHandgun(GetSecondHandWeapon()))
    SetSecondHandItemState(IS_ACTIVATE);
  SendToSceneValue("rOSD", "MSG_UPDATEITEMINFO");
  // One entry is used up per call. The test is needed because pop_front on an empty container is
  // undefined.
  if (!m_itemInfo.empty()) m_itemInfo.pop_front();
}

void ZPlayer::CancelAction() {
  CancelHandAction();
  if (m_currentMovement) m_currentMovement->Leave(true);
}

bool ZPlayer::GetRootMotion(ZMat3* mat, ZVec3* pos) {
  // Without a job on the root bone there is no root motion, and the outputs are left unwritten, so
  // callers must check the result.
  if (!IsBoneInUse(0)) return false;
  *mat = GetRootPose().mat;
  *pos = GetRootPose().pos;
  return true;
}

void ZPlayer::ApplyMovementAnim(const ZMat3& mat, const ZVec3& pos, const ZMat3& newMat,
                                const ZVec3& newPos) {
  if (ZBoneModifyBase* modifier = GetBoneModifier()) modifier->ResetFrame();
  // A job of its own drives the root: the movement shows nothing this frame.
  const bool rootFree = !IsBoneInUse(0) || (GetBoneJobFlags(0) & 0x20) != 0;
  // Bone slot 0 is the root here. A job on it blocks the movement's animation unless it carries
  // flag 0x20.
  if (rootFree && m_currentMovement) {
    const ZAnimRecord* anim = nullptr;
    const float phase = m_currentMovement->GetAnim(&anim, mat, pos, newMat, newPos);
    // A phase that falls means the cycle has wrapped, so the sound starts again: 0.95 followed by
    // 0.03 starts it, 0.03 followed by 0.08 does not. The test comes before the fallback below, so
    // a held animation does not restart its sound.
    if (phase < m_lastPhase && anim) StartAnimSound(anim->Name(), anim->Flags());
    m_lastPhase = phase;
    // A movement that names no animation keeps the last one on display, at the phase it returned.
    if (!anim) anim = m_lastMoveAnim;
    if (anim && !(m_controlFlags & ControlDead)) {
      if (anim != m_lastMoveAnim) {
        m_animSwitchTime =
            m_lastMoveAnim && SysInterface ? ZTimeToSeconds(SysInterface->GetEngineTime()) : -1000.0f;
        // Remembered after the switch time was taken, because that depends on whether there was an
        // earlier animation: the first one gets -1000 seconds, far in the past, not the present.
        m_lastMoveAnim = anim;
      }
      AddPoseFrame(anim, phase, m_currentMovement->GetAnimStartOffset(anim), false, nullptr);
      // Added after the movement's own pose, and with the same phase so that the two keep step.
      if (!m_currentMovement->SuppressesSecondaryAnim()) PlayUpperBodyAnim(phase);
    }
  }
  // Outside the conditions above: hand actions go on even when the root is taken or there is no
  // movement.
  UpdateHandAction();
}

void ZPlayer::PlayUpperBodyAnim(float phase) {
  // Unless the player moves forward or runs, the upper body is held at the start of its animation.
  if (!(m_controlFlags & (ControlForward | ControlRun))) phase = 0.0f;
  if (const ZAnimRecord* anim = GetUpperBodyAnim()) AddPoseFrame(anim, phase, 0.0f, false, nullptr);
}

// Hand items -----------------------------------------------------------------------------------------

bool ZPlayer::PutAwayFirst(s32 hands, bool immediate, s32 oneHandAction, s32 otherAction) {
  // True means that a put-away action was started and the caller must stop: the new item is not
  // attached by this call. An empty hand or an immediate change gives false, and the caller goes
  // on.
  if (immediate || hands == 0) return false;
  DoHandAction(hands == 1 ? oneHandAction : otherAction, 0);
  return true;
}

void ZPlayer::SetOtherHandItem(ZItem* item, bool immediate) {
  // Action 5 puts away an item that takes one hand, 9 the others; for the first hand in
  // SetHandItem these are 6 and 10.
  if (PutAwayFirst(GetSecondHandItemHands(), immediate, 5, 9)) return;
  AttachSecondHand(item ? RefOf(item) : 0);
  if (item) item->SetState(IS_NORMAL, nullptr);
}

void ZPlayer::SetHandItem(ZItem* item, bool immediate) {
  // What is in the hand already stays there: putting it away first would take it out of the hand.
  if (item && item == GetFirstHandItem()) return;
  if (PutAwayFirst(GetFirstHandItemHands(), immediate, 6, 10)) return;
  AttachFirstHand(item ? RefOf(item) : 0);
  if (item) item->SetState(IS_NORMAL, nullptr);
}

void ZPlayer::SetNoSneakAnims(bool on) {
  // Tested before the base class changes the setting, so the animations are stopped only when it
  // really goes from on to off.
  if (!on && GetNoSneakAnims()) StopAnims(false);
  ZLNKWHANDS::SetNoSneakAnims(on);
}

// Movements ------------------------------------------------------------------------------------------

ZMovement* ZPlayer::CreateMovementRun() { return new (std::nothrow) ZMovementRun(this); }
ZMovement* ZPlayer::CreateMovementStand() { return new (std::nothrow) ZMovementStand(this); }
ZMovement* ZPlayer::CreateMovementClimbLadder() { return new (std::nothrow) ZMovementClimbLadder(this); }
ZMovement* ZPlayer::CreateMovementClimbOn() { return new (std::nothrow) ZMovementClimbOn(this); }
ZMovement* ZPlayer::CreateMovementRootMotion() { return new (std::nothrow) ZMovementRootMotion(this); }

void ZPlayer::AddMovement(ZMovement* movement) {
  // Takes ownership at once, so a movement refused below is deleted on return. Null, which the
  // nothrow factories can give, leaves the slot as it was.
  std::unique_ptr<ZMovement> owned(movement);
  if (!owned) return;
  const s32 index = owned->GetType();
  if (index < 1 || index >= MovementSlots) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s cannot file a movement of type %d", GetShownName(),
                                    int(index));
    return;
  }
  // The assignment below deletes the slot's old movement; if that is the current one, the pointer
  // would dangle.
  if (m_currentMovement == m_movements[size_t(index)].get()) m_currentMovement = nullptr;
  m_movements[size_t(index)] = std::move(owned);
  if (u32(index) > m_movementCount) m_movementCount = u32(index);
}

void ZPlayer::CreateMovements() {
  // Cleared before the slots are emptied, for the same reason. SetMovement at the end needs the
  // stand movement to be filed already.
  m_currentMovement = nullptr;
  for (auto& movement : m_movements) movement.reset();
  AddMovement(CreateMovementRootMotion());
  AddMovement(CreateMovementRun());
  AddMovement(CreateMovementStand());
  AddMovement(CreateMovementClimbLadder());
  AddMovement(CreateMovementClimbOn());
  SetMovement(ZMovement::TypeStand);
}

ZMovement* ZPlayer::GetMovement(s32 index) {
  if (index < 0 || index >= MovementSlots) return nullptr;
  return m_movements[size_t(index)].get();
}

// Returns the current movement, which is not the requested one when that slot is empty.
ZMovement* ZPlayer::SetMovement(s32 index) {
  // A null current movement would be driven every frame: an empty index changes nothing.
  if (ZMovement* movement = GetMovement(index)) m_currentMovement = movement;
  return m_currentMovement;
}

s32 ZPlayer::GetMovementIndex() { return m_currentMovement ? m_currentMovement->GetType() : 0; }

void ZPlayer::FindHandAnims() {
  ZLNKWHANDS::FindHandAnims();
  // Counts down and ends at 1, so the unsigned index does not wrap.
  for (u32 i = m_movementCount; i >= 1; i--)
    if (ZMovement* movement = GetMovement(s32(i))) movement->FindAnims();
}

void ZPlayer::OnAnimEnded(const char* name, u32 flags) {
  ZLNKWHANDS::OnAnimEnded(name, flags);
  if ((flags & 0x1000) && m_currentMovement) m_currentMovement->OnAnimEnded();
}
