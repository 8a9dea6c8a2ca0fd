// The HUD controller's life cycle: construction (console variables and message names), how the
// floors below find it in the game data, the reset, init and activation steps, and the actor records whose
// timed order markers the update runs.
#include <algorithm>
#include <cstdlib>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/entitytracker.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zmatchclock.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Actors of this team get no record in MakeActorRecords.
constexpr s32 EnemyTeam = 1;
constexpr const char* EntityTrackerName = "EntityTracker";
// Dropped items in a multiplayer game: the item icon, above the item, half transparent.
constexpr s32 DroppedItemIcon = 11;
constexpr float DroppedItemHeight = 50.0f;
constexpr float DroppedItemScale = 1.5f;
constexpr u32 DroppedItemColour = 0x80FFFFFFu;

// The charisma level a run starts with.
const ZOptionNumber CharismaOption("charisma", ZGameOSD::CharismaRange);

// The screen's size in pixels; false without a render window.
bool ScreenSize(float (&size)[2]) {
  // On failure the array is left untouched, so callers that pass a stored size keep the former
  // one.
  ZRenderDraw* window = FirstRenderWindow();
  if (!window) return false;
  size[0] = float(window->GetWidth());
  size[1] = float(window->GetHeight());
  return true;
}

}  // namespace

// Construction ------------------------------------------------------------------------------------

ZGameOSD::ZGameOSD() {
  // The console commands are given pointers to this object's own fields, so the HUD must stay at
  // one address while they are registered.
  RegisterConsoleVariables();
  RegisterMessageNames();
  // ActivateRecord stops at the same limit, so the list does not have to grow during play.
  m_activeRecords.reserve(size_t(MaxActiveRecords));
}

ZGameOSD::~ZGameOSD() {
  // The commands are withdrawn while they still exist; the vector that owns them is destroyed
  // after this body.
  for (const auto& variable : m_consoleVariables)
    if (SysInterface) SysInterface->UnregisterConsoleCommand(variable.get());
  ZLWGameData* data = ZLWGameData::Get();
  // The slot is cleared only if it still holds this HUD, so a successor already entered for the
  // same player is left in place.
  if (data && data->GetGameOSD(m_playerNumber) == this) data->SetGameOSD(m_playerNumber, nullptr);
}

ZPlayerHud* ZPlayerHud::OfPlayer(int player) {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(player) : nullptr;
}

// Each HUD binds its own values and withdraws only its own commands; "cpl" and "popstar" share one.
void ZGameOSD::RegisterConsoleVariables() {
  // A row ties a console name to the field it writes and the range it accepts. A new variable
  // needs just a new row, since the loop below registers them all.
  const struct {
    const char* name;
    const char* help;
    float* value;
    ZSettingRange range;
  } variables[] = {
      {"RadarDist", "Set distance of radar ( radius )", &m_saved.radarDist, {0.0, 100000.0}},
      {"HeroCoords", "Shows the Hero's coordinates", &m_saved.heroCoords, SwitchRange},
      {"cpl", "sets the charisma points level (0-12)", &m_saved.cpl, CharismaRange},
      {"popstar", "sets the charisma points level (0-12)", &m_saved.cpl, CharismaRange},
      {"cpe", "sets the charisma points experience (0-100)", &m_saved.cpe, {0.0, 100.0}},
      // The bands of weapons given go up to 5.
      {"GiveNeeded",
       "GiveNeeded will fill inventory with weapons needed for level.",
       &m_giveNeeded,
       {0.0, 5.0}},
      {"Radar", "1 = show, 0 = hide", &m_radar, SwitchRange},
      {"OSD", "1 = visible, 0 = hidden", &m_osdVisible, SwitchRange},
  };
  for (const auto& variable : variables) {
    // The system keeps a raw pointer to the command. Holding each one by unique_ptr keeps its
    // address fixed when the vector grows.
    m_consoleVariables.push_back(
        std::make_unique<CConsoleCommandFloat>(variable.name, variable.help, variable.value, variable.range));
    if (SysInterface) SysInterface->RegisterConsoleCommand(m_consoleVariables.back().get());
  }
}

void ZGameOSD::RegisterMessageNames() {
  ZEngineDataBase* database = EngineDataBase();
  // Without a database the ids keep the values they had.
  if (!database) return;
  const auto id = [database](const char* name) { return database->RegisterMessageName(name, 0, ZSRC); };
  m_messageIds.getInventoryList = id("MSG_GETINVENTORYLIST");
  m_messageIds.scriptEvent = id("ScriptEvent");
  m_messageIds.formFormationAll = id("FormFormationAll");
  m_messageIds.friendlyDefend = id("Friendly_Defend");
  m_messageIds.friendlyStay = id("Friendly_Stay");
  m_messageIds.friendlyCheck = id("Friendly_Check");
  m_messageIds.friendlyAttack = id("Friendly_Attack");
  m_messageIds.friendlyForm = id("Friendly_Form");
}

// Reset, init, activation ---------------------------------------------------------------------------

void ZGameOSD::OnInit() { Reset(); }

void ZGameOSD::OnStart() { Init(); }

void ZGameOSD::Reset() {
  m_saved.viewportScale[0] = m_saved.viewportScale[1] = 1.0f;
  // Without a render window the size stays as it was; UpdateViewport tries again later.
  ScreenSize(m_saved.viewportSize);
  m_health = 1.0f;
  m_heroRef = 0;
  m_saved.heroCameraRef = 0;
  // The handle stays zero until Init reads the published one.
  m_gameControllerHandle = 0;
  LoadAnnouncers();
}

void ZGameOSD::Init() {
  // The current level is the starting value, and the setter is called only when the option was
  // read.
  s32 charisma = m_charismaLevel;
  if (CharismaOption.Read(&charisma)) SetCharismaLevel(charisma);
  ZLWGameData* data = ZLWGameData::Get();
  // The character list supplies both the saved ref and the actor records. Without it, neither is
  // changed here.
  if (ZGEOM* list = data ? data->trackLinkList : nullptr) {
    m_saved.characterListRef = ZGEOM::RefOf(list);
    MakeActorRecords(list);
  }
  // Any nonzero profile value counts as multiplayer and is stored as 1.
  m_multiplayer = CProfileStore::GetLong("Multiplayer", 0) ? 1 : 0;
  ZEngineDataBase* database = EngineDataBase();
  s32 handle = 0;
  // The handle starts at 0 and is looked up under the name the match clock publishes.
  // GetGameController turns it into an object at each use, so no pointer is kept.
  if (database) database->GetSceneCom()->GetLongValue(ZMatchClock::PublishedName, &handle);
  m_gameControllerHandle = u32(handle);
  // This is a warning, not a stop: UpdateClocks leaves out the match line while no controller is
  // found.
  if (m_multiplayer && !GetGameController())
    SysCom->SetSource(ZSRC)->Printf("ZGameOSD::Init no GameController found!\n");
}

void ZGameOSD::Activate() {
  ZLWGameData* data = ZLWGameData::Get();
  // The list's ref is taken afresh, but the actor records are not rebuilt, so running order
  // markers carry on.
  if (data && data->trackLinkList) m_saved.characterListRef = ZGEOM::RefOf(data->trackLinkList);
  LoadAnnouncers();
}

// The camera helper and the entity tracker are found at each use: the hero keeps the one, the
// character list the other.
ZCamHelper* ZGameOSD::GetCamHelper() {
  // A hero of another class gives null, as does no hero at all.
  auto* hero = dynamic_cast<ZLWHERO*>(GetHero());
  return hero ? hero->GetCamHelper() : nullptr;
}

ZGEOM* ZGameOSD::GetHeroCamera() { return ZGEOM::GeomOf(m_saved.heroCameraRef); }

ZGEOM* ZGameOSD::GetCharacterList() { return ZGEOM::GeomOf(m_saved.characterListRef); }

EntityTracker* ZGameOSD::GetEntityTracker() {
  ZGEOM* list = GetCharacterList();
  // The tracker attached to the character list comes first; the one in the game data is the
  // fallback.
  if (auto* tracker = list ? dynamic_cast<EntityTracker*>(list->FindEvent(EntityTrackerName)) : nullptr)
    return tracker;
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->entityTracker : nullptr;
}

ZMatchClock* ZGameOSD::GetGameController() { return ZMatchClock::FromHandle(m_gameControllerHandle); }

// Actor records -------------------------------------------------------------------------------------

void ZGameOSD::MakeActorRecords(ZGEOM* characterList) {
  // The active list holds raw pointers into the actor records, so it must be emptied before they
  // are destroyed.
  m_activeRecords.clear();
  m_actorRecords.clear();
  auto* list = dynamic_cast<ZLIST*>(characterList);
  if (!list) return;
  // The ref is fetched once and shared by all the records made here.
  const u32 drawObject = DrawObjectRef();
  m_actorRecords.reserve(size_t(list->GetMemberCount()));
  for (int i = 0; i < list->GetMemberCount(); ++i) {
    auto* actor = dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(list->GetMember(i)));
    // Members that are not actors, enemies and whatever exceeds MaxActorRecords are passed over.
    // The size is tested per member, so the list's first eligible characters win.
    if (!actor || actor->GetTeamId() == EnemyTeam || m_actorRecords.size() >= size_t(MaxActorRecords))
      continue;
    // The record lives on the heap, so pointers from FindActorRecord and the active list survive
    // growth of the vector. They end with the next MakeActorRecords.
    auto record = std::make_unique<OSDActorRecord>(ZGEOM::RefOf(actor));
    record->drawTarget.drawObject = drawObject;
    m_actorRecords.push_back(std::move(record));
  }
}

// A ref of 0 matches no record, not even one whose own character is 0.
OSDActorRecord* ZGameOSD::FindActorRecord(ZGEOM* character) {
  const u32 ref = ZGEOM::RefOf(character);
  for (const auto& record : m_actorRecords)
    if (ref && record->character == ref) return record.get();
  return nullptr;
}

void ZGameOSD::ActivateRecord(OSDActorRecord* record) {
  // A full list ignores the record; its markers then do not run until it is activated again with
  // room.
  if (!record || m_activeRecords.size() >= size_t(MaxActiveRecords)) return;
  // A record entered twice would be updated twice a frame and lose its time at double speed.
  if (std::find(m_activeRecords.begin(), m_activeRecords.end(), record) == m_activeRecords.end())
    m_activeRecords.push_back(record);
}

void ZGameOSD::UpdateActiveRecords(ZOnScreenDisplay* display, float frameTime) {
  // The predicate does the work as well as the test: it updates each active record once and drops
  // those with no running element. The records themselves stay in m_actorRecords and can be
  // activated again.
  std::erase_if(m_activeRecords,
                [display, frameTime](OSDActorRecord* record) { return !record->Update(display, frameTime); });
}

// Per-frame steps -------------------------------------------------------------------------------------

// The hero camera's view rectangle scales the screen; without a hero camera the HUD has it whole.
void ZGameOSD::UpdateViewport() {
  // Without a hero the last known position is kept.
  if (ZGEOM* hero = GetHero()) m_saved.heroPosition = WorldPositionOf(hero);
  float scale[2] = {1.0f, 1.0f};
  if (auto* camera = dynamic_cast<ZCAMERA*>(GetHeroCamera())) {
    const ZViewRect rect = camera->GetViewRect();
    scale[0] = rect.w, scale[1] = rect.h;
  }
  float screen[2] = {};
  // The scale is stored before the window test, so it is current even when the pixel size cannot
  // be read.
  m_saved.viewportScale[0] = scale[0], m_saved.viewportScale[1] = scale[1];
  if (!ScreenSize(screen)) return;
  // A camera rectangle of 0.5 by 1 on an 800 by 600 screen gives a viewport of 400 by 600.
  m_saved.viewportSize[0] = screen[0] * scale[0];
  m_saved.viewportSize[1] = screen[1] * scale[1];
}

void ZGameOSD::AddDroppedItemIcons(ZOnScreenDisplay* display) {
  ZLWGameData* data = ZLWGameData::Get();
  // The engine's multiplayer switch decides here, not m_multiplayer, which Init reads from the
  // profile.
  if (!data || !SysInterface || !SysInterface->MultiplayerMode) return;
  for (int i = 0; i < data->droppedItems.count; ++i) {
    ZItem* item = data->droppedItems.entries[size_t(i)];
    // Entries within the count may be empty.
    if (!item) continue;
    ZVec3 position = WorldPositionOf(item);
    position.y += DroppedItemHeight;
    display->AddProjectedIcon(position, DroppedItemIcon, DroppedItemScale, DroppedItemColour);
  }
}

ZVec3 ZGameOSD::StatusIconPoint(ZGEOM* character) {
  auto* body = dynamic_cast<ZIKLNKOBJ*>(character);
  const int bone = body ? body->GetHeadBone() : -1;
  // Characters without a skeleton or a head bone have the icon at their own position.
  if (bone < 0) return WorldPositionOf(character);
  ZVec3 local{};
  body->GetBonePosition(bone, &local);
  // The bone position is in the character's space and must be converted before it can be compared
  // with world positions.
  return character->LocalToWorldPoint(local);
}
