/*
 * Sets up a bare scene in which a level controller can run, with recorders that note the messages
 * it sends. The fixture's constructor makes the root room and connects the HUD and console. Start
 * then creates a controller under a given scene name and sends it init and start, while Controller
 * stops before those events. Recorders and a hero have to be in place before the step that looks
 * for them. The destructor undoes the connections and resets the cheats, which outlive a test.
 */
#include "tests/lwbackground/levelcontrollertestsupport.h"

#include <cctype>

#include "LWBackground/zlwcheats.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"

ZROUT_CLASSINFO(LevelMessageRecorder, "LevelMessageRecorder", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);
ZROUT_CLASSINFO(LevelSewerRecorder, "LevelSewerRecorder", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

void LevelMessageRecorder::OnInit() {}

int LevelMessageRecorder::OnMessage(u16 message, uword data) {
  // Messages come either with a record or with a bare number. For a record its first 32-bit value
  // is noted, otherwise the number itself.
  const s32* record = ZMsgRecord<s32>::From(data);
  received.push_back(
      MessageText(EngineDataBase()->GetMessageName(message), record ? long(*record) : long(data)));
  return 0;
}

void LevelSewerRecorder::OnInit() {
  // The entry holds a raw pointer to this recorder, so the destructor has to take it out again.
  if (ZLWGameData* data = ZLWGameData::Get())
    data->openSewers.Append({this, ZGEOM::RefOf(GetAttachedGeom()), 0});
}

LevelSewerRecorder::~LevelSewerRecorder() { ZGameData::ForgetInGameData(this); }

LevelControllerTest::LevelControllerTest() {
  // Class infos are resolved before the first geom, because geoms and routines are created by
  // class name.
  ZEngineDataBase::ResolveClassInfos();
  root = static_cast<ZROOM*>(SceneTest::Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
  data->SetGameOSD(0, &hud);
  // The console variables register with the console.
  system->SetConsole(&console);
}

LevelControllerTest::~LevelControllerTest() {
  data->SetGameOSD(0, nullptr);
  // The geoms go while the root group and console are still set, so their destructors can reach
  // both.
  DeleteGeoms();
  database->SetRootGroup(nullptr);
  system->SetConsole(nullptr);
  ZLWCheats::Invisible() = 0.0f;
  ZLWCheats::GodMode() = 0.0f;
}

// Every geom pointer a test still holds, heroPlace included, is invalid after this. The HUD and
// console stay connected.
void LevelControllerTest::ClearScene() {
  DeleteGeoms();
  database->GetSceneCom()->Clear();
  root = static_cast<ZROOM*>(SceneTest::Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
}

ZLWLevelController* LevelControllerTest::Controller(const char* sceneName) {
  // The name is set before the routine is created, so the controller finds it from its first call
  // on.
  database->SetSceneName(sceneName);
  ZGEOM* level = MakeAt("Level", "ZGEOM", {}, root);
  auto* controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
  if (controller) controller->SetUpWithoutProperties();
  return controller;
}

ZLWLevelController* LevelControllerTest::Start(const char* sceneName) {
  ZLWLevelController* controller = Controller(sceneName);
  if (!controller) return nullptr;
  controller->CallTimed(EVENT_INIT, 0, 0);
  controller->CallTimed(EVENT_START, 0, 0);
  return controller;
}

LevelMessageRecorder* LevelControllerTest::Recorder(const char* name, bool sewer, const ZVec3& position) {
  ZGEOM* geom = MakeAt(name, "ZGEOM", position, root);
  auto* recorder = dynamic_cast<LevelMessageRecorder*>(
      geom->CreateEvent(sewer ? "LevelSewerRecorder" : "LevelMessageRecorder", 0));
  // A sewer recorder enters the open-sewer list on this event, so it is listed as soon as this
  // returns.
  if (recorder) recorder->CallTimed(EVENT_INIT, 0, 0);
  return recorder;
}

ZGEOM* LevelControllerTest::AddHero(const ZVec3& position) {
  heroPlace = MakeAt("HeroPlace", "ZGROUP", position, root);
  // The hero stands at the origin of its own group, and the group carries the position.
  ZGEOM* hero = MakeAt("Hero", "SquadHero", {}, heroPlace);
  database->GetSceneCom()->SetLongTyped("VanguardGround", s32(ZGEOM::RefOf(hero)), COMTYPE_GEOMREF);
  return hero;
}

void ReadSinglePlayerHeroProperties(ZLWHERO* hero) {
  DBLKWriter w(nullptr, 0);
  for (int i = 0; i < 3; i++) w.WriteGroup();
  w.WriteLong(0);
  w.WriteGroup();
  w.WriteGroup();
  w.WriteLong(1);
  w.WriteGroup();
  DBLK block(w.GetBlock());
  hero->ReadProperties(&block);
  // The writer's block is the caller's to free, and only once ReadProperties is done with it.
  EngineFree(w.GetBlock());
}

void SetUpSinglePlayerHero(ZLWHERO* hero) {
  // The properties must be read before PreInit and PostInit, which run in that order.
  ReadSinglePlayerHeroProperties(hero);
  hero->PreInit();
  hero->PostInit();
}

ZLWHERO* LevelControllerTest::SinglePlayerHero() {
  auto* hero = MakeAt<ZLWHERO>("Hero", "ZLWHERO", {}, root);
  if (hero) SetUpSinglePlayerHero(hero);
  return hero;
}

void LevelControllerTest::Publish(ZGEOM* geom) {
  database->GetSceneCom()->SetLongTyped(geom->GetName(), s32(ZGEOM::RefOf(geom)), COMTYPE_GEOMREF);
}

std::string MessageText(const char* name, long data) {
  // Message names are one message whatever their case.
  std::string text = name ? name : "?";
  // toupper is undefined for negative values, so the character goes through unsigned char first.
  // "Break" with 3 becomes "BREAK 3", and a null name gives "?".
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text + " " + std::to_string(data);
}
