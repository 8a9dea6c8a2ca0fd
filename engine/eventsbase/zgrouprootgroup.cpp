/*
 * Gives the root group a set of debugging commands and an on-screen name display. OnInit hands the
 * action table to the input system and OnDeinit releases it; in between, OnFrameUpdate looks the
 * map up, finds the table's actions in it and calls the methods of the commands that fired.
 * Lights, cameras and sounds are switched through SwitchDebugDisplay, while InstantKill, Explode
 * and ShowName aim with PickCentre. The display level is a member bound to a console command,
 * which therefore has to be unregistered before the object goes.
 */
#include "engine/eventsbase/zgrouprootgroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zstring.h"

ZROUT_CLASSINFO(ZGROUP_RootGroup, "RootGroup", "ZGROUP", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_RUNWHILEPAUSED);

namespace {

// The rows stand in the order of Command below, because FindActions takes each name by its command
// number. The row without a name closes the table.
const ZInputActionDesc RootActions[] = {
    {"ToggleTexture", ACTIVATION_TAP, "K_T", "0", nullptr, nullptr, 1},
    {"DisplaySounds", ACTIVATION_TAP, "K_F3+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"DisplayGates", ACTIVATION_TAP, "K_F5+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"DisplayLights", ACTIVATION_TAP, "K_F6+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"DisplayCameras", ACTIVATION_TAP, "K_F7+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"DisplayGrid", ACTIVATION_TAP, "K_F8+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"InstantKill", ACTIVATION_TAP, "K_F11+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"InstantKillR", ACTIVATION_TAP, "K_F11+K_RSHIFT", "0", nullptr, nullptr, 1},
    {"Explode", ACTIVATION_TAP, "K_F12+K_LSHIFT", "0", nullptr, nullptr, 1},
    {"ExplodeR", ACTIVATION_TAP, "K_F12+K_RSHIFT", "0", nullptr, nullptr, 1},
    {"ShootAtEverything", ACTIVATION_TAP, "K_L+K_RSHIFT", "0", nullptr, nullptr, 1},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};
// The rows of the table above.
enum Command {
  ActToggleTexture,
  ActDisplaySounds,
  ActDisplayGates,
  ActDisplayLights,
  ActDisplayCameras,
  ActDisplayGrid,
  ActInstantKill,
  ActInstantKillR,
  ActExplode,
  ActExplodeR,
  ActShootAtEverything,
  Commands
};
// Eleven commands and the closing row make twelve. The check compares counts only: a row placed
// differently from its enum entry would still compile and run another command's method.
static_assert(Commands == ZGROUP_RootGroup::CommandCount && std::size(RootActions) == Commands + 1);

class RootActionProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return RootActions; }
  bool StartsEnabled() override { return true; }
};

// The address of this one object identifies the action map: the map is added, found and released
// by it.
RootActionProvider g_rootActions;

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Tells a character its script event "Msg_InstantDeath".
void SendInstantDeath(ZGEOM* character) { ZScriptEventSender("Msg_InstantDeath").SendTo(character); }

// The name's part after the last '/'.
const char* LastPart(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

}  // namespace

ZGROUP_RootGroup::ZGROUP_RootGroup()
    : m_displayNameCommand(
          std::make_unique<CConsoleCommandFloat>("DisplayName",
                                                 "When set, the name of the object under the mouse is "
                                                 "displayed on screen. Use 'DisplayName 2' to see "
                                                 "the lightlist for the object as well.",
                                                 &m_displayLevel, ZSettingRange{0.0, 2.0})) {
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_displayNameCommand.get());
}

// The command is unregistered while it and m_displayLevel still exist. OnDeinit is called here
// too, for a routine that goes without its deinit event; m_holdsActionMap keeps a second call from
// releasing the map twice.
ZGROUP_RootGroup::~ZGROUP_RootGroup() {
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_displayNameCommand.get());
  OnDeinit();
}

void ZGROUP_RootGroup::OnInit() {
  m_gates = m_lights = m_cameras = m_sounds = m_grid = 0;
  m_displayLevel = 0.0f;
  ZInputActions* actions = EngineInputActions();
  // LoadState runs this method again, so the flag keeps the map from being added a second time.
  if (!actions || m_holdsActionMap) return;
  actions->AddActionMap(&g_rootActions, ActionMapName);
  m_holdsActionMap = true;
}

void ZGROUP_RootGroup::OnDeinit() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_holdsActionMap)
    actions->ReleaseActionMap(actions->FindActionMapByReceiver(&g_rootActions));
  m_holdsActionMap = false;
}

bool ZGROUP_RootGroup::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Nothing of this routine's own is read from the save: the switches and the display level start
  // from zero after a load.
  OnInit();
  return true;
}

void ZGROUP_RootGroup::FindActions(const ZActionMap& map) {
  const std::vector<ZInputActionBase*>& list = map.GetActions();
  // The positions found last time are kept as long as the map, its list storage and its size are
  // the same, which saves comparing the names on each frame.
  if (&map == m_foundIn && list.data() == m_foundInList && list.size() == m_foundInCount) return;
  for (int command = 0; command < Commands; ++command) {
    const auto found = std::find_if(list.begin(), list.end(), [command](ZInputActionBase* action) {
      return std::strcmp(action->GetName(), RootActions[command].name) == 0;
    });
    // A duplicate name gives its first position and a missing one gives -1, which ActionOf answers
    // with null.
    m_actionAt[command] = found == list.end() ? -1 : int(found - list.begin());
  }
  m_foundIn = &map;
  m_foundInList = list.data();
  m_foundInCount = list.size();
}

ZInputActionBase* ZGROUP_RootGroup::ActionOf(const ZActionMap& map, int command) const {
  const std::vector<ZInputActionBase*>& list = map.GetActions();
  const int at = m_actionAt[command];
  return at >= 0 && size_t(at) < list.size() ? list[size_t(at)] : nullptr;
}

void ZGROUP_RootGroup::OnFrameUpdate() {
  ZInputActions* actions = EngineInputActions();
  // Without a map no command fires, but the name display at the end still runs.
  ZActionMap* map = actions && m_holdsActionMap ? actions->FindActionMapByReceiver(&g_rootActions) : nullptr;
  if (map) FindActions(*map);
  auto fired = [&](int command) {
    ZInputActionBase* action = map ? ActionOf(*map, command) : nullptr;
    return action && actions->IsActive(action);
  };
  if (fired(ActToggleTexture)) ToggleTextures();
  if (fired(ActDisplayGates)) ToggleGates();
  if (fired(ActDisplayLights)) ToggleLights();
  if (fired(ActDisplayCameras)) ToggleCameras();
  if (fired(ActDisplaySounds)) ToggleSounds();
  if (fired(ActDisplayGrid)) ToggleGrid();
  // The two variants share one call, so both being active in the same frame acts once.
  if (fired(ActInstantKill) || fired(ActInstantKillR)) InstantKill();
  if (fired(ActExplode) || fired(ActExplodeR)) Explode();
  if (fired(ActShootAtEverything)) ShootAtEverything();
  if (m_displayLevel != 0.0f) ShowName();
}

void ZGROUP_RootGroup::ToggleTextures() {
  // Window 1 decides for the rest. If it shows textures the flag comes out as 0 and the windows
  // are switched off, otherwise they are switched on, so windows that differed before agree
  // afterwards.
  ZRenderDraw* first = ZRenderDraw::GetRenderWindow(1);
  if (!first) return;
  // The first window's switch turned over, for every window.
  u32 flag = ~first->GetRenderFlags() & ZRenderDraw::RENDERFLAG_TEXTURES;
  for (int n = 1; ZRenderDraw* window = ZRenderDraw::GetRenderWindow(n); ++n)
    window->SetRenderFlags(flag, ZRenderDraw::RENDERFLAG_TEXTURES);
}

void ZGROUP_RootGroup::ToggleGates() {
  m_gates = !m_gates;
  if (ZROOM* root = RootGroup()) root->SetFlags(m_gates ? GatesFlag : 0, GatesFlag);
}

// Collects references from the root group and sets the debug display of each node whose type
// passes the test. The callers differ in that test: lights and cameras look for a type bit, sounds
// for one exact type.
template <class Matches>
void ZGROUP_RootGroup::SwitchDebugDisplay(Matches matches, bool on) {
  ZROOM* root = RootGroup();
  if (!root) return;
  SMALLREFTAB nodes;
  root->CollectRefs(&nodes, ~0u);
  for (int i = 0; i < nodes.GetCount(); ++i) {
    ZGEOM* geom = GeomOfRef(s32(nodes.GetAt(i)));
    if (geom && geom->GetNode() && matches(geom->GetTypeId())) geom->GetNode()->SetDebugDisplay(on);
  }
}

void ZGROUP_RootGroup::ToggleLights() {
  m_lights = !m_lights;
  SwitchDebugDisplay([](u32 type) { return (type & ZBaseGeom::TypeLight) != 0; }, m_lights != 0);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetLightDisplay(m_lights != 0);
  SysCom->SetSource(ZSRC)->Printf(m_lights ? "Lights Display On" : "Lights Display Off");
}

void ZGROUP_RootGroup::ToggleCameras() {
  m_cameras = !m_cameras;
  SwitchDebugDisplay([](u32 type) { return (type & GEOMTYPE_CAMERA) != 0; }, m_cameras != 0);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetCameraDisplay(m_cameras != 0);
}

void ZGROUP_RootGroup::ToggleSounds() {
  m_sounds = !m_sounds;
  SwitchDebugDisplay([](u32 type) { return type == SoundObjectType; }, m_sounds != 0);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetSoundDisplay(m_sounds != 0);
}

void ZGROUP_RootGroup::ToggleGrid() {
  m_grid = !m_grid;
  if (auto* group = GetOwnerAs<ZGROUP>()) group->SetGridDisplay(m_grid != 0);
}

// Aims along the view of the camera at the root of window 1. The result is cleared first, so
// without a camera a caller that goes on regardless finds reference 0 and a point at the origin.
bool ZGROUP_RootGroup::PickCentre(ZCameraPick* out) {
  *out = {{0.0f, 0.0f, 0.0f}, 0};
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  auto* camera = window ? dynamic_cast<ZCAMERA*>(GeomOfRef(s32(window->GetRootGeom(0)))) : nullptr;
  return camera && camera->PickAlongView(out, 1, 7, 0.0f);
}

void ZGROUP_RootGroup::InstantKill() {
  ZCameraPick pick;
  if (!PickCentre(&pick)) return;
  ZGEOM* geom = GeomOfRef(s32(pick.ref));
  // Only actors are told; a pick of anything else ends without effect.
  if (geom && geom->IsKindOf(ZActor::TypeId)) SendInstantDeath(geom);
}

void ZGROUP_RootGroup::Explode() {
  ZCameraPick pick;
  PickCentre(&pick);
  ZVec3 centre = pick.point;
  centre.y -= ExplodeDrop;
  ZROOM* root = RootGroup();
  auto* tracked = root ? dynamic_cast<ZLIST*>(root->FindChild("TrackLinkObjects")) : nullptr;
  if (!tracked) return;
  // Receivers may change the list: the members are taken first.
  std::vector<u32> members;
  for (int i = 0; i < tracked->GetMemberCount(); ++i) members.push_back(tracked->GetMember(i));
  for (u32 ref : members) {
    auto* actor = dynamic_cast<ZActor*>(GeomOfRef(s32(ref)));
    // Players and the dead are spared. References are resolved here, one by one, so a member that
    // an earlier message removed is skipped as a null actor.
    if (!actor || actor->IsKindOf(ZPlayer::TypeId) || actor->IsDead()) continue;
    ZMat3 mat;
    ZVec3 pos;
    actor->GetWorldMatPos(&mat, &pos);
    // The distance is taken from the actor's world position to the lowered centre, and an actor at
    // exactly ExplodeRange still counts.
    if ((pos - centre).Length() <= ExplodeRange) SendInstantDeath(actor);
  }
}

void ZGROUP_RootGroup::ShootAtEverything() {
  u16 hitMessage = EngineMessageId("ProjectileHit");
  ZROOM* root = RootGroup();
  if (!root) return;
  REFTAB nodes(10240, 0);
  root->CollectRefs(&nodes, ~0u);
  for (int i = 0; i < nodes.GetCount(); ++i) {
    ZGEOM* geom = GeomOfRef(s32(nodes.GetAt(i)));
    if (!geom) continue;
    // Each geom gets a fresh line and hit record that name the geom itself as the object hit. Both
    // live on the stack for this turn of the loop only, so a receiver must copy what it wants to
    // keep.
    ZColiLine line;
    line.hitObject = geom;
    ZProjectileHitRecord hit;
    hit.query = &line;
    ZMsgRecord<ZProjectileHitRecord> sent(&hit);
    geom->ReceiveMessage(hitMessage, sent.Data(), nullptr);
  }
}

void ZGROUP_RootGroup::ShowName() {
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  if (!window) return;
  int columns = window->GetTextColumns(), rows = window->GetTextRows();
  window->PrintAt(columns / 2, rows / 2, "o");
  ZCameraPick pick;
  PickCentre(&pick);
  ZGEOM* geom = GeomOfRef(s32(pick.ref));
  if (!geom) {
    window->PrintAt(0, rows - 1, "no geom");
    return;
  }
  zstring name;
  geom->GetName(&name, false);
  window->PrintAt(0, rows - 1, LastPart(name.c_str()));
  // A level of 1 stops at the name; 2 goes on to the light list, which starts at row 1 while the
  // name stands on the last row.
  if (m_displayLevel <= 1.0f) return;
  int row = 1;
  ShowLightList(geom, window, &row);
}

// Prints the room and the lights of one geom from *row downward and leaves *row on the line after
// the last one printed, so a caller can go on below it.
void ZGROUP_RootGroup::ShowLightList(ZGEOM* geom, ZRenderDraw* window, int* row) {
  char line[128];
  ZBaseGeom* node = geom->GetNode();
  ZEngineDataBase* database = EngineDataBase();
  ListUser* lists = database ? database->GetListUser() : nullptr;
  int count = 0;
  ZBaseGeom** lights = node && lists && node->GetLightListHandle()
                           ? lists->GetList(&count, node->GetLightListHandle())
                           : nullptr;
  // This covers a missing node, database, list user or list handle as well as a missing list, so
  // node is known to be set from here on.
  if (!lights) {
    window->PrintAt(0, (*row)++, "No light list!");
    return;
  }
  // A node without an owner leaves the name as it was, which is empty for the callers below.
  auto nameOf = [](ZBaseGeom* of, zstring* out) {
    if (of && of->GetOwner()) of->GetOwner()->GetName(out, false);
  };
  // A dynamic node has a list of rooms, of which the first is shown on screen; for others a single
  // room node is used. The dynamic case also writes the rooms and lights to the console, and does
  // so on each frame while the display level is above 1.
  if (node->Has(ZBaseGeom::Dynamic)) {
    SysCom->SetSource(ZSRC)->Printf("DynObject: '%s'", geom->GetShownName());
    ZRoomList* rooms = node->GetRoomList();
    int roomCount = rooms ? rooms->count : 0;
    for (int i = 0; i < roomCount; ++i)
      SysCom->SetSource(ZSRC)->Printf("%d %s", i, rooms->rooms[i] ? rooms->rooms[i]->GetShownName() : "");
    for (int i = 0; i < count; ++i) {
      zstring lightName;
      nameOf(lights[i], &lightName);
      SysCom->SetSource(ZSRC)->Printf(" L%d: %s", i, lightName.c_str());
    }
    SysCom->SetSource(ZSRC)->Printf("------");
    // The count is tested before the rooms are read, because a null room list gives a count of 0.
    // Longer text is cut at 127 characters by the buffer's size.
    std::snprintf(line, sizeof line, " Room: (%d) %s", roomCount,
                  roomCount && rooms->rooms[0] ? rooms->rooms[0]->GetShownName() : "");
  } else {
    ZBaseGeom* roomNode = node->GetRoomListNode();
    zstring roomName;
    nameOf(roomNode, &roomName);
    std::snprintf(line, sizeof line, " Room: %s", roomName.c_str());
  }
  window->PrintAt(0, (*row)++, line);
  for (int i = 0; i < count; ++i) {
    zstring lightName;
    nameOf(lights[i], &lightName);
    std::snprintf(line, sizeof line, " %d: %s", i, lightName.c_str());
    window->PrintAt(0, (*row)++, line);
  }
  // Lines of 50 spaces fill up the block: with 3 lights, indices 3 to LightListLines - 1 are
  // printed blank, so short lists take the same number of rows. A list of LightListLines or more
  // gets no padding.
  for (int i = count; i < LightListLines; ++i) {
    std::snprintf(line, sizeof line, "%50s", "");
    window->PrintAt(0, (*row)++, line);
  }
}
