// Shared set-up of the game data suites: a scene store with the game data of a running scene, and
// stand-ins for the characters and routines that register in it (an actor that enters the actor
// list and sees what it is told to, a player character, a fence gate and a sewer opener that enter
// their lists when they start).
#pragma once

#include <set>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsextend/zplayer.h"
#include "tests/enginedata/enginetestsupport.h"

class SquadActor : public ZLWActor {
 public:
  static constexpr u32 TypeId = 0x2F0E01;
  SquadActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~SquadActor() override;
  bool CanSee(ZGEOM* target) override { return seen.count(target) > 0; }
  std::set<ZGEOM*> seen;
};

class SquadHero : public ZPlayer {
 public:
  static constexpr u32 TypeId = 0x2F0E02;
  SquadHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~SquadHero() override;
  void UpdateControl() override {}
  void ControlHook(uword, uword, uword, uword) override {}
};

// Enters the game data's fence-gate list when it starts.
class StandInFenceGate : public ZRoutineBase {
 public:
  void OnInit() override;
  ~StandInFenceGate() override;
};

// Enters one open-sewer record for its geom when it starts.
class StandInOpenSewer : public ZRoutineBase {
 public:
  void OnInit() override;
  ~StandInOpenSewer() override;
};

class GameDataTest : public SceneTest {
 protected:
  GameDataTest();
  ~GameDataTest() override;

  // A new object of the class at the world position, below the parent when one is given.
  template <class T = ZGEOM>
  T* MakeAt(const char* name, const char* className, const ZVec3& position, ZGEOM* parent = nullptr) {
    return dynamic_cast<T*>(Place(Make(name, className, parent ? parent->GetNode() : nullptr), position));
  }
  SquadActor* Actor(const char* name, const ZVec3& position = {}, ZGEOM* parent = nullptr) {
    return MakeAt<SquadActor>(name, "SquadActor", position, parent);
  }
  // A routine of the class attached to the geom and started.
  ZEventBase* Attach(ZGEOM* geom, const char* className);
  // Deletes the geom through its node, as the scene does.
  static void Delete(ZGEOM* geom);

  ZLWGameData* data = nullptr;

 private:
  static ZGEOM* Place(ZBaseGeom* node, const ZVec3& position);
};
