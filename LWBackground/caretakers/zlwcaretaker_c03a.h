// The caretaker of level C03A: a charge placed nearer than CareTakers::BombReach to the bridge
// target tells the bridge "BOMB_WAS_PLACED"; one that goes off there blows the bridge, kills the
// car and stops the train. Its geom is published as the level's "ObjectItemNotify" when it reads
// its data block and again after a load.
//
// Data block: bridge target, train, car (GeomRefs). Saved record: the hero (GeomRef), a byte, a
// spare 32-bit word, then bridge target, train, a second spare word and car, each 32 bits.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLWCareTaker_C03A : public ZRoutineBase {
 public:
  ZLWCareTaker_C03A();
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Finds the hero ("ObjectHero").
  void OnStart() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u32 GetHeroRef() const { return m_hero; }
  u32 GetBridgeRef() const { return m_bridge; }

 private:
  void ChargePlaced(ZGEOM* charge);
  void ChargeBlown(ZGEOM* charge);

  u32 m_hero = 0;
  u32 m_bridge = 0;
  u32 m_train = 0;
  u32 m_car = 0;
  u8 m_flag = 0;
  u32 m_spare[2] = {0, 0};
  u16 m_msgEventStarted = 0;
  u16 m_msgItemNotify = 0;
};
