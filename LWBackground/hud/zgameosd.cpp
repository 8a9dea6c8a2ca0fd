// The HUD controller: binding to the player, announcer sounds, notices, prompts, squad icons, map
// markers and the frame update.
#include "LWBackground/zgameosd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zmatchclock.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

namespace {

// The position in this table is the announcer number, so the order must match the numbers callers
// pass. Entry 0 is null because 0 means no sound: ShowNotice skips it, and PlayHudSound refuses it
// before the table is read.
constexpr const char* AnnouncerNames[ZGameOSD::AnnouncerCount] = {nullptr,
                                                                  "*Attention*",
                                                                  "*PrisonersLiberated*",
                                                                  "*ZoneIsSecured*",
                                                                  "*ZoneIsRecaptured*",
                                                                  "*TargetCompleted*",
                                                                  "*Charisma*",
                                                                  "*Startup*",
                                                                  "*1min*",
                                                                  "*30sec*",
                                                                  "*Countdown*",
                                                                  "*BunkerTakeover*",
                                                                  "*Firstblood*",
                                                                  "*Flag_Westland*",
                                                                  "*Flag_Eastland*",
                                                                  "*Win_Westland*",
                                                                  "*Win_Eastland*",
                                                                  "*EnemyGotAway*",
                                                                  "*NoAction*",
                                                                  "*Spawn*"};

constexpr s32 AttentionAnnouncer = 1;
constexpr s32 HudSoundType = 6;
constexpr s32 HudSoundMode = 2;
constexpr u32 HudSoundFlag = 0x80;

// The weapons of the GiveNeeded bands, highest band first.
struct WeaponBand {
  // An exclusive lower bound: a value equal to it falls to the next band.
  float above;
  const char* weapons[2];
};
constexpr WeaponBand WeaponBands[] = {{4.5f, {"RifleFranchiSpas12", "Magnum44"}},
                                      {3.5f, {"Rpg7V", "Magnum44"}},
                                      {2.5f, {"MachineGunPKMSN2_Hand", "Magnum44"}},
                                      {1.5f, {"RifleSniperDragunov", "GunBeretta92"}},
                                      {0.5f, {"SMGBizon", "GunBeretta92"}}};
struct FixedItem {
  const char* name;
  int count;
};
constexpr FixedItem FixedItems[] = {{"Molotov", 4},        {"FragGrenade", 4}, {"BombC4", 3},
                                    {"FirstAid_Large", 8}, {"Binoculars", 1},  {"MonkeyWrench", 1}};

// Squad-bar icon of a follower's squad state; -1 for none.
s32 SquadBarIcon(s32 state) {
  // States without an icon answer -1, and UpdateSquadBar then gives that follower no slot. State 5
  // is also the one CountWoundedFollowers counts.
  switch (state) {
    case 1:
      return 1;
    case 2:
      return 0;
    case 3:
      return 2;
    case 5:
      return 4;
    default:
      return -1;
  }
}
constexpr s32 EmptySlotIcon = 3;
constexpr float StatusIconHeight = 54.0f;
constexpr u32 White = 0xFFFFFFFFu;

// The scene value of that name holds an object reference as a number; 0 stands for nothing
// published and gives null.
ZGEOM* FindPublished(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &ref);
  return ref ? ZGEOM::GeomOf(u32(ref)) : nullptr;
}

}  // namespace

using ZGROUP_GameOSD = ZGameOSD;
ZROUT_CLASSINFO(ZGROUP_GameOSD, "GameOSD", "ZGROUP", 10000, 0x817);

void ZGameOSD::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // The sound set comes before the player number in the stream, so the two reads cannot change
  // places.
  m_soundSet = reader->GetWord();
  const s32 player = reader->GetInt();
  ZLWGameData* data = ZLWGameData::Get();
  // The range is tested before the number is stored or used to register the HUD. Numbers here
  // count from 0, while the hero's own player number, used in SetupForPlayer, counts from 1.
  if (player < 0 || player >= ZLWGameData::Players) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZGameOSD: player number %d is not 0-3; the HUD is not registered\n", player);
    return;
  }
  m_playerNumber = player;
  if (data) data->SetGameOSD(player, this);
}

void ZGameOSD::OnFrameUpdate() {
  // Timed as its own section while the debug options and the timers are on.
  ZProfileScope timed("GameOSD");
  const float delta = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // A negative, infinite or NaN step becomes 0, so that timers and rising notices stand still for
  // that frame instead of running backwards or being spoilt for good.
  Update(std::isfinite(delta) && delta > 0.0f ? delta : 0.0f);
}

// Looks the sounds up ahead of use. Clearing the table first means that without a sound module
// each entry is 0, which PlayHudSound takes as a request to look the sound up itself.
void ZGameOSD::LoadAnnouncers() {
  ZSoundDllBase* module = EngineSoundModule();
  m_announcers.fill(0);
  if (!module) return;
  for (int i = 1; i < AnnouncerCount; ++i)
    m_announcers[size_t(i)] = module->FindInSoundSet(m_soundSet, AnnouncerNames[i]);
}

ZOnScreenDisplay* ZGameOSD::GetDisplay() {
  // The display is kept as a reference and resolved at each call; an object of another type gives
  // null as well, so callers test the result before they use it.
  return dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(m_displayRef));
}

ZGEOM* ZGameOSD::GetHero() { return ZGEOM::GeomOf(m_heroRef); }

s32 ZGameOSD::Now() { return EngineNow(); }

// Binding -----------------------------------------------------------------------------------------

void ZGameOSD::SetupForPlayer(ZGEOM* hero) {
  // Ties the HUD to a hero: the references to hero, camera and display are replaced together. A
  // null hero, or an object that is no ZLWHERO, gives camera 0 and player 0, and so the first
  // display.
  m_heroRef = ZGEOM::RefOf(hero);
  const auto* lwHero = dynamic_cast<ZLWHERO*>(hero);
  m_saved.heroCameraRef = lwHero ? lwHero->GetCameraRef() : 0;
  const s32 player = lwHero ? lwHero->GetPlayerNumber() : 0;
  static constexpr const char* DisplayNames[] = {"ObjectDrawOSD2", "ObjectDrawOSD3", "ObjectDrawOSD4"};
  // Player 3 takes index 1, "ObjectDrawOSD3". The range test guards the index; player 1 and any
  // number outside 2-4 get "ObjectDrawOSD".
  const char* name = player >= 2 && player <= 4 ? DisplayNames[player - 2] : "ObjectDrawOSD";
  m_displayRef = ZGEOM::RefOf(FindPublished(name));
  // A new list drops the icons of the previous binding.
  m_statusList = std::make_unique<OSDStatusList>();
}

// Takes the first published display name whatever player this HUD serves, unlike m_displayRef,
// which depends on the player.
u32 ZGameOSD::DrawObjectRef() { return ZGEOM::RefOf(FindPublished(ZOnScreenDisplay::PublishedNames[0])); }

void ZGameOSD::SetDisplayMode(u32 mode) {
  if (ZOnScreenDisplay* display = GetDisplay()) display->SetMode(mode);
}

// Sounds and texts --------------------------------------------------------------------------------

u32 ZGameOSD::PlayHudSound(s32 index) {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || index <= 0 || index >= AnnouncerCount) return 0;
  // An entry of 0 means not found so far, so the lookup is repeated at each request until it
  // succeeds; after that the cached value is used.
  if (!m_announcers[size_t(index)])
    m_announcers[size_t(index)] = module->FindInSoundSet(m_soundSet, AnnouncerNames[index]);
  if (!m_announcers[size_t(index)]) return 0;
  const u32 id = module->CreateSoundObject(m_announcers[size_t(index)], HudSoundType);
  ZSoundObject* sound = id ? module->GetSoundObject(id) : nullptr;
  if (!sound) return 0;
  // The start left the sound queued (or muted with its group): it keeps that state, since idle (3)
  // is the state of a sound that has ended, which the mixer never plays.
  if (index != AttentionAnnouncer) {
    // These settings are skipped for the attention sound, which keeps what CreateSoundObject gave
    // it.
    sound->priorityClass = HudSoundMode;
    sound->flags |= HudSoundFlag;
  }
  return id;
}

u32 ZGameOSD::PlayAnnouncer(s32 index) {
  // The same range as in PlayHudSound, tested here first so that a bad number leaves a warning;
  // PlayHudSound itself answers 0 without one.
  if (index < 1 || index >= AnnouncerCount) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZGameOSD::PlayAnnouncer: no announcer %d\n", index);
    return 0;
  }
  return PlayHudSound(index);
}

void ZGameOSD::ShowNotice(const char* text, u32 colour, s32 announcer) {
  ZOnScreenDisplay* display = GetDisplay();
  if (!display) return;
  // Comes after the display test, so a HUD without a display is silent too. A negative number is
  // not skipped like 0: it reaches PlayAnnouncer and is logged there.
  if (announcer != 0) PlayAnnouncer(announcer);
  display->ShowNotice(text, colour);
}

void ZGameOSD::ShowDialogText(const char* speaker, const char* text, float time) {
  if (ZOnScreenDisplay* display = GetDisplay()) display->ShowDialogText(speaker, text, time);
}

void ZGameOSD::ShowActionPrompt(const char* text, u8 withSound) {
  ZOnScreenDisplay* display = GetDisplay();
  if (!display) return;
  // The text is replaced at each call; the limit below holds back the sound alone.
  display->ShowActionPrompt(text);
  const s32 now = Now();
  // The first prompt sound plays whenever it comes, also within 1.5 s of a level's start or a load.
  if (!withSound ||
      (m_promptSoundPlayed && ZTimeSub(ZTime(now), ZTime(m_lastPromptSound)) <= PromptSoundInterval))
    return;
  PlayHudSound(AttentionAnnouncer);
  // The time moves on only when the sound plays, so suppressed prompts do not lengthen the wait.
  // With prompts every 0.5 s, the sound comes at 0 s and next at 2.0 s, since 1.5 s still counts
  // as within the interval.
  m_lastPromptSound = now;
  m_promptSoundPlayed = true;
}

void ZGameOSD::ClearMessage() {
  if (ZOnScreenDisplay* display = GetDisplay()) display->ClearMessage();
}

void ZGameOSD::SetActionProgress(float value) { m_progress = std::clamp(value, 0.0f, 1.0f); }

// What the display shows and counts -----------------------------------------------------------------

namespace {

// The call on the display, when there is one.
template <class... Params, class... Args>
void OnDisplay(ZOnScreenDisplay* display, void (ZOnScreenDisplay::*call)(Params...), Args... args) {
  // The one null test for the forwarders below. Params and Args are deduced separately, so an
  // argument may differ in type from the parameter and is converted at the call.
  if (display) (display->*call)(args...);
}

}  // namespace

void ZGameOSD::SetFadeValue(float value) { OnDisplay(GetDisplay(), &ZOnScreenDisplay::SetFadeValue, value); }
void ZGameOSD::SetCrossHairMode(s32 kind) {
  OnDisplay(GetDisplay(), &ZOnScreenDisplay::SetCrossHairMode, kind);
}
void ZGameOSD::SetCrossHairOffset(float x, float y) {
  OnDisplay(GetDisplay(), &ZOnScreenDisplay::SetCrossHairOffset, x, y);
}
void ZGameOSD::CountDeathStat1() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountDeathStat1); }
void ZGameOSD::CountDeathStat2() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountDeathStat2); }
void ZGameOSD::CountDeathStat3() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountDeathStat3); }
void ZGameOSD::CountHeroShot() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountHeroShot); }
void ZGameOSD::AddStatValue(s32 value) { OnDisplay(GetDisplay(), &ZOnScreenDisplay::AddStatValue, value); }
void ZGameOSD::CountMedicKitUsed() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountMedicKitUsed); }
void ZGameOSD::CountHeroStat() { OnDisplay(GetDisplay(), &ZOnScreenDisplay::CountHeroStat); }

// Squad, markers, notices -------------------------------------------------------------------------

void ZGameOSD::AddSquadIcon(ZGEOM* character, s32 icon, float time) {
  // The list exists once SetupForPlayer or LoadState has run; before that the request is dropped.
  // It is given a reference, not the pointer, and UpdateStatusIcons resolves that each frame.
  if (m_statusList && character) m_statusList->Add(ZGEOM::RefOf(character), icon, time);
}

void ZGameOSD::RemoveSquadIcon(ZGEOM* character) {
  if (m_statusList && character) m_statusList->Remove(ZGEOM::RefOf(character));
}

void ZGameOSD::AddMapMarker(const ZVec3& position, s32 icon, float scale, u32 colour) {
  // A marker beyond the table is dropped without a message. Markers carry no time, and
  // UpdateMapMarkers draws them again each frame without removing them.
  if (m_markerCount < MaxMapMarkers) m_markers[size_t(m_markerCount++)] = {position, icon, scale, colour};
}

void ZGameOSD::AddFloatingNotice(s32 kind, const ZVec3& position, float duration) {
  // The table is fixed: a notice beyond it is dropped rather than written past the end.
  if (m_noticeCount >= MaxNotices) return;
  // The duration is stored twice: timeLeft is counted down by UpdateNotices, while duration keeps
  // the full length.
  m_notices[size_t(m_noticeCount++)] = {duration, duration, position, kind};
}

// The clamped level is also the number of slots UpdateSquadBar fills up to.
void ZGameOSD::SetCharismaLevel(s32 level) { m_charismaLevel = std::clamp(level, 0, MaxCharismaLevel); }

s32 ZGameOSD::CountWoundedFollowers() {
  s32 count = 0;
  // The list may still hold released characters, since it is purged in UpdateSquadBar; the cast
  // skips those.
  for (u32 ref : m_followers)
    if (auto* actor = dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(ref)); actor && actor->GetSquadStatus() == 5)
      ++count;
  return count;
}

// The frame update --------------------------------------------------------------------------------

std::vector<const char*> ZGameOSD::NeededItems(float value) {
  std::vector<const char*> items;
  for (const WeaponBand& band : WeaponBands) {
    // The bands run from high to low, so the first one exceeded is the right one. A value of 2.0
    // passes over 4.5, 3.5 and 2.5 and stops at 1.5: RifleSniperDragunov and GunBeretta92. At 0.5
    // or below no weapon is chosen.
    if (value <= band.above) continue;
    items.assign(std::begin(band.weapons), std::end(band.weapons));
    break;
  }
  // A name is repeated once per piece, because each entry becomes one give message. The fixed
  // items make 21 entries, so a list with weapons has 23.
  for (const FixedItem& item : FixedItems) items.insert(items.end(), size_t(item.count), item.name);
  return items;
}

void ZGameOSD::SendToHero(ZGEOM* hero, const char* message, uword data) {
  ZEngineDataBase* database = EngineDataBase();
  // Without a database, or when the name yields id 0, nothing is sent. The hero itself is not
  // tested here, so callers must pass one that exists; Update does so.
  const u16 id = database ? database->RegisterMessageName(message, 0, ZSRC) : 0;
  if (id) hero->ReceiveMessage(id, data, GetOwnerGeom());
}

void ZGameOSD::RefillInventory(ZGEOM* hero) {
  // Has to come before the gifts, or it would take them away again.
  SendToHero(hero, "MSG_REMOVEALLFROMINVENTORY", 0);
  for (const char* item : NeededItems(m_giveNeeded)) {
    ZMsgRecord<const char> record(item);
    SendToHero(hero, "MSG_GIVEITEM", record.Data());
  }
  // Clearing the value makes the refill happen once per request, since Update tests for a value
  // above 0.
  m_giveNeeded = 0.0f;
}

void ZGameOSD::Update(float frameTime) {
  ZGEOM* hero = GetHero();
  // Stands before the display test, so a hero gets the items even when the HUD has no display.
  // Without a hero the request stays pending for a later frame.
  if (m_giveNeeded > 0.0f && hero) RefillInventory(hero);
  ZOnScreenDisplay* display = GetDisplay();
  if (!display) return;
  // The icon lists and the squad bar are rebuilt each frame by the steps below. They must be
  // emptied first, or the entries of earlier frames would pile up.
  display->ClearIconLists();
  display->ResetSquadBar();
  UpdateStatusIcons(display, frameTime);
  UpdateViewport();
  UpdateActiveRecords(display, frameTime);
  UpdateSquadBar(display);
  if (m_enabled) ShowHandItem(display);
  // The clocks need a character list as well as an enabled HUD; the steps after this one run in
  // either case.
  if (m_enabled && GetCharacterList()) UpdateClocks(display);
  display->SetCharismaBar(m_charismaExperience);
  UpdateMapMarkers(display);
  AddDroppedItemIcons(display);
  UpdateNotices(display, frameTime);
  UpdateProgress(display);
}

void ZGameOSD::UpdateStatusIcons(ZOnScreenDisplay* display, float frameTime) {
  if (!m_statusList) return;
  m_statusList->Advance(frameTime);
  for (int i = 0; i < m_statusList->Count(); ++i) {
    const OSDStatusList::Entry& entry = m_statusList->At(i);
    ZGEOM* character = ZGEOM::GeomOf(entry.character);
    // A character that no longer resolves is passed over, and its entry is left in the list.
    if (!character) continue;
    const ZGEOM* parent = character->GetParent();
    // The hidden flag is looked up on the parent's node, not the character's own; a character
    // without a parent is drawn.
    if (parent && parent->GetNode() && parent->GetNode()->Has(ZBaseGeom::Hidden)) continue;
    ZVec3 position = StatusIconPoint(character);
    position.y += StatusIconHeight;
    display->AddProjectedIcon(position, entry.icon, 1.0f, White);
  }
}

void ZGameOSD::UpdateSquadBar(ZOnScreenDisplay* display) {
  // Dead, released and non-actor references leave the list here. The loop below depends on it: it
  // uses a static_cast and calls the result without a null test.
  std::erase_if(m_followers, [](u32 ref) {
    ZGEOM* geom = ZGEOM::GeomOf(ref);
    auto* actor = dynamic_cast<ZLWActor*>(geom);
    return !actor || actor->IsDead();
  });
  s32 counted = 0;
  for (u32 ref : m_followers) {
    const s32 icon = SquadBarIcon(static_cast<ZLWActor*>(ZGEOM::GeomOf(ref))->GetSquadStatus());
    if (icon < 0) continue;
    display->AddSquadBarIcon(icon);
    ++counted;
  }
  // Empty slots fill the bar up to the charisma level. At level 3, followers in states 1, 5 and 4
  // give icons 1 and 4 and no icon for the third, so counted is 2 and one empty slot follows. With
  // more icons than levels none is added.
  for (s32 i = counted; i < m_charismaLevel; ++i) display->AddSquadBarIcon(EmptySlotIcon);
}

void ZGameOSD::UpdateMapMarkers(ZOnScreenDisplay* display) {
  for (int i = 0; i < m_markerCount; ++i) {
    const OSDMapMarker& marker = m_markers[size_t(i)];
    display->AddProjectedIcon(marker.position, marker.icon, marker.scale, marker.colour);
  }
}

void ZGameOSD::UpdateNotices(ZOnScreenDisplay* display, float frameTime) {
  // The index is advanced in the body, because a removal puts another notice in the current place.
  for (int i = 0; i < m_noticeCount;) {
    OSDFloatingNotice& notice = m_notices[size_t(i)];
    notice.position.y += OSDFloatingNotice::RiseSpeed * frameTime;
    // Drawn before the time is taken off, so a notice still appears in the frame that ends it. A
    // negative icon hides it, but it rises and ages all the same.
    if (const s32 icon = notice.IconKind(); icon >= 0)
      display->AddProjectedIcon(notice.position, icon, 1.0f, notice.Colour());
    notice.timeLeft -= frameTime;
    if (notice.timeLeft < 0.0f) {
      // The last notice fills the gap and is handled next under the same index, so it does not
      // miss its update. The order of the table is therefore not kept.
      notice = m_notices[size_t(--m_noticeCount)];
      continue;
    }
    ++i;
  }
}

void ZGameOSD::UpdateProgress(ZOnScreenDisplay* display) {
  // Hidden first each frame, so the bar disappears as soon as m_progressMode is off.
  display->HideActionProgress();
  if (m_progressMode) display->ShowActionProgress(m_progress);
}

// Saving ------------------------------------------------------------------------------------------

namespace {

// One sequence for both directions: the writer writes each field, the reader reads it in place.
struct OSDSaveIO {
  ZSaveGame* w;
  template <class T>
  void operator()(T& value) {
    w->Write(value);
  }
};
struct OSDLoadIO {
  ZLoadGame* r;
  template <class T>
  void operator()(T& value) {
    r->Read(&value);
  }
};

}  // namespace

// The order, types and number of these calls are the save format. A change here alters writing and
// reading together, and states saved before it no longer line up.
template <class IO>
bool ZGameOSD::Transfer(IO& io) {
  SavedWords& s = m_saved;
  const auto fits = [](s32 count, int capacity) { return count >= 0 && count <= capacity; };
  // A constant with a place in the stream: a load reads it into this local and drops it.
  s32 maxLevel = MaxCharismaLevel;
  io(m_charismaExperience), io(m_charismaLevel), io(maxLevel);
  // Marker, notice and follower counts pass through locals, so that on a load a bad number is
  // refused below before it can become a loop bound or a size.
  s32 markers = m_markerCount, notices = m_noticeCount;
  io(markers), io(notices), io(m_progressMode), io(m_progress);
  s32 followers = s32(m_followers.size());
  io(s.followerIndex), io(followers);
  io(s.commandStyle), io(s.itemDisplayTime), io(s.reservedVector), io(s.reservedInt), io(s.lastWheelSegment);
  io(m_health), io(s.reservedByte), io(s.selectionIndex), io(s.selectionCount);
  io(s.radarDist), io(s.cpl), io(s.cpe), io(s.excludedCount);
  if (!fits(markers, MaxMapMarkers) || !fits(notices, MaxNotices) || !fits(followers, MaxFollowers) ||
      !fits(s.selectionCount, MaxFollowers) || !fits(s.excludedCount, MaxFollowers))
    return false;
  m_markerCount = markers, m_noticeCount = notices;
  // The tables go through whole, unused entries included, so the length of this part does not
  // depend on the counts.
  for (OSDFloatingNotice& n : m_notices) io(n.duration), io(n.timeLeft), io(n.position), io(n.kind);
  for (OSDMapMarker& m : m_markers) io(m.position), io(m.icon), io(m.scale), io(m.colour);
  for (u32& ref : s.excluded) io(ref);
  for (u32& ref : s.selection) io(ref);
  // The list is stretched to its full capacity for the same reason: with 2 followers the rest is
  // written as zeros, then the list is cut back to 2. On a load the true count from the stream
  // does the cutting.
  m_followers.resize(size_t(MaxFollowers));
  for (u32& ref : m_followers) io(ref);
  m_followers.resize(size_t(followers));
  // radarDist goes through a second time here, so on a load this later value is the one that
  // stays.
  io(s.heroCoords), io(s.radarDist), io(s.viewportScale[0]), io(s.viewportScale[1]), io(s.viewportSize[0]),
      io(s.viewportSize[1]);
  io(m_heroRef), io(s.heroCameraRef), io(s.characterListRef), io(s.reservedAfterLists), io(m_bombTimer);
  for (s32& word : s.reservedAfterBomb) io(word);
  io(m_multiplayer), io(m_enabled), io(s.heroPosition);
  for (ZVec3& vector : s.reservedVectors) io(vector);
  for (s32& word : s.reservedMinusOne) io(word);
  io(s.itemViewFlag), io(s.itemViewRef);
  io(m_displayRef);
  s32 records = s32(m_actorRecords.size());
  io(records);
  // Tested before the count decides how many records are allocated; a refusal leaves the rest of
  // the stream unread.
  if (!fits(records, MaxActorRecords)) return false;
  // A load makes every record anew: the active list named the old ones.
  if (size_t(records) != m_actorRecords.size()) {
    m_activeRecords.clear();
    m_actorRecords.clear();
    for (s32 i = 0; i < records; ++i) m_actorRecords.push_back(std::make_unique<OSDActorRecord>());
  }
  for (const auto& record : m_actorRecords) {
    ZOSDDrawTarget& target = record->drawTarget;
    io(record->character), io(target.character), io(target.distance), io(target.value), io(target.drawObject);
    for (OSDTimedElement& e : record->elements)
      io(e.timeLeft), io(e.duration), io(e.position), io(e.direction), io(e.restart), io(e.handle),
          io(e.kind);
  }
  io(s.orderListener);
  return true;
}

bool ZGameOSD::SaveState(ZSaveGame* writer) {
  // The base class's part comes first in the stream, in saving as in loading.
  if (!ZRoutineBase::SaveState(writer)) return false;
  OSDSaveIO io{writer};
  return Transfer(io);
}

bool ZGameOSD::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  OSDLoadIO io{reader};
  // Every record is made anew from the stream, none of them running.
  m_activeRecords.clear();
  // Transfer rebuilds the records when the count differs from the present one. Starting from none
  // makes that true for any count but 0, so no old record is reused.
  m_actorRecords.clear();
  // A refused count and a failed read both make the answer false, yet the steps below still run,
  // so the HUD is registered and has a status list either way.
  const bool loaded = Transfer(io) && !reader->HasFailed();
  if (!loaded)
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZGameOSD::Load: a count of the HUD's record is out of range\n");
  ZLWGameData* data = ZLWGameData::Get();
  if (data && m_playerNumber >= 0) data->SetGameOSD(m_playerNumber, this);
  // Status icons are not part of the stream, so the list starts empty after a load.
  m_statusList = std::make_unique<OSDStatusList>();
  // The controller's handle is not saved: the HUD finds it where the controller published it.
  ZEngineDataBase* database = EngineDataBase();
  s32 handle = 0;
  if (database) database->GetSceneCom()->GetLongValue(ZMatchClock::PublishedName, &handle);
  // Stays 0 when there is no database to ask.
  m_gameControllerHandle = u32(handle);
  return loaded;
}
