/*
 * Puts a test's damage messages on record and supplies the scene tools that cause them. A routine
 * attached to a geom turns each message it receives into a HeardMessage, copies whichever typed
 * record the data word carries, and appends the result to g_heard, from which HeardOf picks by
 * message name. That list is global, so the fixture empties it when it is built, after each scene
 * load and when it is destroyed. LoadScene comes first in a test, since it resets the clock that
 * Step advances and fetches the game data.
 */
#include "tests/lwbackground/damagetestsupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "LWBackground/hitpointcontrol.h"
#include "LWBackground/zlwitembomb.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"

// The routine asks for EVENT_MESSAGE alone, so it takes no part in frames.
ZROUT_CLASSINFO(DamageLog, "DamageLog", "ZGEOM", 0, EVENT_MESSAGE);
ZGEOM_CLASSINFO(FixedDamageTemplate, "ZItemTemplateWeapon", FixedDamageTemplate::TypeId, 0);
ZGEOM_CLASSINFO(FixedDamageWeapon, "ZItemWeapon", FixedDamageWeapon::TypeId, 0);

ZGEOM_CLASSINFO(TestBox, "ZGEOM", TestBox::TypeId, 0);

std::vector<HeardMessage> g_heard;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

void NoteEvent(const ScriptEventRecord& event, HeardMessage* heard) {
  heard->hasEvent = true;
  const char* name = reinterpret_cast<const char*>(event.words[0]);
  heard->eventName = name ? name : "";
  // The end is exclusive, so words 1 to 3 are copied; eventWords[1] is thus the raw form of
  // words[2], which is read as text below.
  heard->eventWords.assign(event.words + 1, event.words + 4);
  const char* text = ZMsgRecord<const char>::From(event.words[2]);
  heard->eventText = text ? text : "";
}

}  // namespace

std::vector<HeardMessage> HeardOf(const char* message) {
  std::vector<HeardMessage> found;
  for (const HeardMessage& heard : g_heard)
    if (heard.message == Lower(message)) found.push_back(heard);
  return found;
}

int DamageLog::OnMessage(u16 message, uword data) {
  const char* name = EngineDataBase()->GetMessageName(message);
  HeardMessage heard;
  heard.geom = GetAttachedGeom()->GetShownName();
  heard.message = Lower(name ? name : "?");
  heard.data = data;
  // From gives null unless the data is a record of the asked type, so a plain integer leaves every
  // flag false. The contents are copied because the record lives only as long as its sender's
  // scope.
  if (const DamageInfo* damage = ZMsgRecord<DamageInfo>::From(data)) {
    heard.hasDamage = true;
    heard.damage = *damage;
  }
  if (const ScriptEventRecord* event = ZMsgRecord<ScriptEventRecord>::From(data)) NoteEvent(*event, &heard);
  if (const ItemNotifyRecord* notice = ZMsgRecord<ItemNotifyRecord>::From(data)) {
    heard.hasNotice = true;
    heard.noticeName = notice->name ? notice->name : "";
    heard.noticeRef = notice->ref;
  }
  if (const HitpointBreakRecord* broken = ZMsgRecord<HitpointBreakRecord>::From(data)) {
    heard.hasBreak = true;
    heard.breakAttacker = broken->attacker;
    heard.breakReserved = broken->reserved;
  }
  g_heard.push_back(std::move(heard));
  return 0;
}

bool TestBox::ContainsPoint(const ZVec3& point, float margin) {
  const ZVec3 d = point - GetNode()->GetBoundCenter();
  const ZVec3& half = GetNode()->GetBoundSize();
  // A positive margin shrinks the box: with a half-size of 10 and a margin of 2, offsets up to and
  // including 8 are inside.
  return std::fabs(d.x) <= half.x - margin && std::fabs(d.y) <= half.y - margin &&
         std::fabs(d.z) <= half.z - margin;
}

float FixedDamageTemplate::GetDamage(ZGEOM*, float distance) {
  // The member starts at -1, so a test can tell that no distance was asked.
  askedDistance = distance;
  return damage;
}

DamageSceneTest::DamageSceneTest() { g_heard.clear(); }

DamageSceneTest::~DamageSceneTest() {
  // The game data must not keep pointing at a HUD object that belongs to a finished test. It may
  // itself be absent, as when no scene was loaded.
  if (ZLWGameData* current = ZLWGameData::Get())
    for (int player = 0; player < ZLWGameData::Players; player++) current->SetGameOSD(player, nullptr);
  g_heard.clear();
}

void DamageSceneTest::LoadScene(const SceneWriter& scene) {
  now = 0;
  Load(scene);
  data = ZLWGameData::Get();
  // Drops what the geoms heard during loading, so a test sees its own messages only.
  g_heard.clear();
}

void DamageSceneTest::Step(ZTime ticks) {
  // The old time has to be handed over before the clock moves, or previous and current time would
  // be equal.
  system->SetPreviousEngineTime(now);
  now += ticks;
  system->SetEngineTime(now);
  system->SetTimeDelta(ZTimeToSeconds(ticks));
  database->Frame(1);
  system->ClearBusyFlag();
}

void DamageSceneTest::StepSeconds(float seconds, ZTime ticks) {
  // The last frame is cut to fit: with 100 ticks left and frames of 64, the steps are 64 and 36.
  // The ticks must be above zero for the loop to end.
  const ZTime end = now + ZTimeSecondsToTicks(seconds);
  while (now < end) Step(std::min(ticks, ZTime(end - now)));
}

void DamageSceneTest::SetBox(ZGEOM* geom, const ZVec3& centre, const ZVec3& half) {
  geom->GetNode()->SetBox(centre, half);
}

FixedDamageWeapon* DamageSceneTest::MakeWeapon(float damage) {
  GeomBuffer* store = database->GetGeomStore();
  ZBaseGeom* root = database->GetRootGroup()->GetNode();
  // The store returns a node; its owner is the typed geom, found through the class names
  // registered above.
  auto* weaponTemplate = dynamic_cast<FixedDamageTemplate*>(
      store->CreateGeomByClassName("Pistol", "FixedDamageTemplate", root, nullptr)->GetOwner());
  auto* weapon = dynamic_cast<FixedDamageWeapon*>(
      store->CreateGeomByClassName("Gun", "FixedDamageWeapon", root, nullptr)->GetOwner());
  weaponTemplate->damage = damage;
  weapon->weaponTemplate = weaponTemplate;
  return weapon;
}

std::vector<u8> DamageSceneTest::SavedState(ZEventBase* routine) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  EXPECT_TRUE(routine->SaveState(&writer));
  return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
}

bool DamageSceneTest::LoadStateInto(ZEventBase* routine, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  // The bytes go in under the same buffer id that SavedState writes, before that buffer is
  // selected for reading.
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  return routine->LoadState(&reader);
}
