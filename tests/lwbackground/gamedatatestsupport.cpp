#include "tests/lwbackground/gamedatatestsupport.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"

ZGEOM_CLASSINFO(SquadActor, "ZActor", SquadActor::TypeId, 0);
ZGEOM_CLASSINFO(SquadHero, "ZPlayer", SquadHero::TypeId, 0);
ZROUT_CLASSINFO(StandInFenceGate, "FenceGate", "ZGEOM", 0, EVENT_INIT);
ZROUT_CLASSINFO(StandInOpenSewer, "OpenSewer", "ZGEOM", 0, EVENT_INIT);

// The actor enters the game data's actor list itself and leaves it when it goes.
SquadActor::SquadActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZLWActor(info, name, node) {}

SquadActor::~SquadActor() = default;

SquadHero::SquadHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPlayer(info, name, node) {
  if (GameData) GameData->AddPlayer(this);
}

SquadHero::~SquadHero() { ZGameData::ForgetInGameData(this); }

void StandInFenceGate::OnInit() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->fenceGates.Append(this);
}

StandInFenceGate::~StandInFenceGate() { ZGameData::ForgetInGameData(this); }

void StandInOpenSewer::OnInit() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->openSewers.Append({this, ZGEOM::RefOf(GetOwner()), 0});
}

StandInOpenSewer::~StandInOpenSewer() { ZGameData::ForgetInGameData(this); }

GameDataTest::GameDataTest() : SceneTest(64, 1u << 20) {
  ZLWGameData::Create();
  data = ZLWGameData::Get();
}

GameDataTest::~GameDataTest() {
  DeleteGeoms();
  ZLWGameData::Destroy();
}

// A null node is passed on as null, so a failed Make reaches the test as a null result of MakeAt.
ZGEOM* GameDataTest::Place(ZBaseGeom* node, const ZVec3& position) {
  if (!node) return nullptr;
  // Groups of the tests stand at the origin: the local position is the world position.
  node->SetPos(position);
  return node->GetOwner();
}

ZEventBase* GameDataTest::Attach(ZGEOM* geom, const char* className) {
  ZEventBase* routine = geom->CreateEvent(className, 0);
  if (routine) routine->OnInit();
  return routine;
}

void GameDataTest::Delete(ZGEOM* geom) {
  ZBaseGeom* node = geom->GetNode();
  node->Delete();
}
