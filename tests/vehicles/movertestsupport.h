// Shared set-up of the spline-mover and vehicle tests: a running scene with spline shapes, the game
// data, a game clock run frame by frame, movers and vehicles that note the messages they hear, and
// a geom that notes the script events it is sent.
#pragma once

#include <string>
#include <vector>

#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsextend/zactor.h"
#include "engine/shared/vehicles/zvehicle.h"
#include "tests/geomsbase/primtestsupport.h"

class RecordingMover : public ZMoveOnSpline {
 public:
  using ZMoveOnSpline::ZMoveOnSpline;
  void* OnMessage(u32 message, uword data) override;
  std::vector<u32> heard;
};

class RecordingVehicle : public ZVehicle {
 public:
  using ZVehicle::ZVehicle;
  void* OnMessage(u32 message, uword data) override;
  // What goes on to the attached script.
  void SendScriptMessage(u32 message, uword data) override;
  std::vector<u32> heard;
  std::vector<u32> scripted;
  // The damage records the vehicle heard.
  std::vector<DamageInfo> damage;
};

// A character that notes the messages it hears, with their data words.
class ListeningActor : public ZActor {
 public:
  using ZActor::ZActor;
  void* OnMessage(u32 message, uword data) override;
  std::vector<u32> heard;
};

// Notes every "ScriptEvent" it is sent: the event's name and its first two argument words.
class ScriptEventGeom : public ZGEOM {
 public:
  ScriptEventGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  void* OnMessage(u32 message, uword data) override;
  struct Event {
    std::string name;
    u32 first, second;
  };
  std::vector<Event> events;
  // The other messages it heard, with their data words.
  std::vector<std::pair<u32, uword>> messages;
};

// Ticks of one test frame: 1/64 s.
constexpr ZTime MoverFrameTicks = 16;

class MoverTest : public PrimTest {
 protected:
  MoverTest();
  ~MoverTest() override;

  // One frame of the game clock (0 ticks: a paused frame).
  void Frame(ZTime ticks = MoverFrameTicks) {
    system->SetEngineTime(system->GetEngineTime() + ticks);
    system->SetTimeDelta(float(ticks) / 1024.0f);
  }
  // A straight spline of the length along x.
  ZSHAPE* Line(float length, const char* name = "Road");
  // A mover of the class with a "Body" child (box half-size given) below the root, not initialised.
  template <class T>
  T* MakeMover(const char* className, const char* name = "Truck", ZVec3 bodyHalf = {100, 80, 200}) {
    auto* mover = static_cast<T*>(Add(name, className));
    AddBody(mover, "Body", bodyHalf);
    return mover;
  }
  ZGEOM* AddBody(ZGEOM* mover, const char* name, const ZVec3& half);
  // PreInit and PostInit, as the scene load runs them.
  static void Start(ZGEOM* geom) {
    geom->PreInit();
    geom->PostInit();
  }
  u16 Msg(const char* name) { return EngineMessageId(name); }
  static int Count(const std::vector<u32>& heard, u32 message);

  ZGameData gameData;
};
