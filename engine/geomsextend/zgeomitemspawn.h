// The item spawner: a routine on a placeholder item (hidden, its pickup action off) that puts a new
// item of the placeholder's template where the placeholder stands, owned by the placeholder. While an
// item lies ready the spawner takes no frames; once it is taken (the placeholder hears
// "MSG_REMOVEITEMFROMINVENTORY" for it) the spawner counts the spawn time in frames and makes the
// next, unless it spawns once. "Msg_ForceSpawn" spawns at once when nothing lies ready. Spawned items
// enter the game data's list of items lying in the world.
//
// A placeholder that is no item with a template has nothing to spawn: the spawner warns and goes.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZItem;

class ZGEOM_ItemSpawn : public ZRoutineBase {
 public:
  ZGEOM_ItemSpawn();

  // Spawn time (seconds), spawn once, spawn at start.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Hides the placeholder and switches its pickup off; spawns when asked to at start.
  void OnStart() override;
  // Counts the frame's seconds and spawns once the spawn time has passed.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // The item lying ready and the seconds counted; the properties come from the kept section again.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u32 GetSpawnedItem() const { return m_spawned; }
  float GetElapsed() const { return m_elapsed; }

 private:
  void ReadFields(DBREAD* reader);
  ZItem* Placeholder() const;
  // Makes the next item when none lies ready.
  void Spawn();
  // Fills the new item as the placeholder is: a weapon's magazine, ammunition's count.
  void Equip(ZItem* item, ZItem* placeholder);
  void Taken();

  u16 m_msgRemove;
  u16 m_msgForceSpawn;
  float m_spawnTime = 0.0f;
  bool m_once = false;
  bool m_atStart = false;
  u32 m_spawned = 0;
  float m_elapsed = 0.0f;
};
