/*
 * Lets tests see which messages reach a geom while the geom goes on behaving as its engine class
 * does: each override notes the message and then passes it to the base class. The classes are
 * registered by name, so a scene can create them like engine classes. MoverTest installs its own
 * game data for the life of a test and builds straight splines and boxed bodies for movers.
 */
#include "tests/vehicles/movertestsupport.h"

#include <algorithm>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"

ZGEOM_CLASSINFO(RecordingMover, "ZMoveOnSpline", 0x2F7B01, 0);
ZGEOM_CLASSINFO(RecordingVehicle, "ZVehicle", 0x2F7B02, 0);
ZGEOM_CLASSINFO(ScriptEventGeom, "ZGEOM", 0x2F7B03, 0);
ZGEOM_CLASSINFO(ListeningActor, "ZActor", 0x2F7B04, 0);

void* RecordingMover::OnMessage(u32 message, uword data) {
  heard.push_back(message);
  return ZMoveOnSpline::OnMessage(message, data);
}

void* RecordingVehicle::OnMessage(u32 message, uword data) {
  heard.push_back(message);
  // The record is copied, so a test can read it after the sender's own is gone.
  if (message == EngineMessageId("DamageInfo"))
    if (const DamageInfo* record = ZMsgRecord<DamageInfo>::From(data)) damage.push_back(*record);
  return ZVehicle::OnMessage(message, data);
}

void RecordingVehicle::SendScriptMessage(u32 message, uword data) {
  scripted.push_back(message);
  ZVehicle::SendScriptMessage(message, data);
}

void* ListeningActor::OnMessage(u32 message, uword data) {
  heard.push_back(message);
  return ZActor::OnMessage(message, data);
}

void* ScriptEventGeom::OnMessage(u32 message, uword data) {
  // The data, not the message id, decides what counts as a script event; the name is copied out
  // through the record's first word.
  if (const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data)) {
    events.push_back(
        {reinterpret_cast<const char*>(record->words[0]), u32(record->words[1]), u32(record->words[2])});
  } else {
    messages.push_back({message, data});
  }
  return ZGEOM::OnMessage(message, data);
}

MoverTest::MoverTest() {
  GameData = &gameData;
  // The clock starts at 10 s, at 1024 ticks a second.
  system->SetEngineTime(10 * 1024);
}

MoverTest::~MoverTest() { GameData = nullptr; }

ZSHAPE* MoverTest::Line(float length, const char* name) {
  return AddShape(
      name, {{0, 0, 0}, {length / 4, 0, 0}, {length / 2, 0, 0}, {length * 3 / 4, 0, 0}, {length, 0, 0}});
}

ZGEOM* MoverTest::AddBody(ZGEOM* mover, const char* name, const ZVec3& half) {
  ZGEOM* body = Add(name, "ZSTDOBJ", mover);
  body->GetNode()->SetBox({0, 0, 0}, half);
  return body;
}

int MoverTest::Count(const std::vector<u32>& heard, u32 message) {
  return int(std::count(heard.begin(), heard.end(), message));
}
