// The weapons lying loose in a multiplayer level, each with the time it is to vanish. Characters
// add what they drop and take out what they pick up, through the list's memory handle published
// as "rWeaponRecycleList"; every frame the weapons whose time has passed are taken off the game
// data's loose-weapon list and deleted from the level.
//
// Entries keep the weapon's GeomRef, so that a weapon deleted meanwhile by someone else is
// skipped rather than deleted twice. No saved state of its own: the list starts empty in every
// scene.
#pragma once

#include "LWBackground/zdroppedweapons.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;

class MP_WeaponRecycleList : public ZRoutineBase, public ZDroppedWeapons {
 public:
  static constexpr u32 MaxEntries = 128;
  static constexpr const char* PublishedName = "rWeaponRecycleList";

  struct RecycleEntry {
    u32 weapon = 0;  // GeomRef; 0 marks an entry emptied during an update
    float removalTime = 0.0f;
  };

  MP_WeaponRecycleList();
  ~MP_WeaponRecycleList() override;

  // The recycle delay (seconds).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Publishes the routine's memory handle.
  void OnInit() override;
  void CopyFrom(ZEventBase* other) override;
  // Deletes the weapons whose removal time is earlier than now.
  void OnFrameUpdate() override;

  // Appends the weapon, due the recycle delay (truncated to 1/1024 s) from now. A full list
  // refuses it with a warning and the weapon stays in the level.
  bool Add(ZGEOM* weapon) override;
  // With emptyEntries false: removes the first entry of the weapon (nothing when it is not
  // listed). With emptyEntries true: removes every emptied entry. The others keep their order.
  void Remove(ZGEOM* weapon, bool emptyEntries) override;
  using ZRoutineBase::Remove;

  u32 GetEntryCount() const { return m_entryCount; }
  const RecycleEntry& GetEntry(u32 index) const { return m_entries[index]; }
  float GetRecycleDelay() const { return m_recycleDelay; }

  // The list a published handle names; null when the handle names no live list.
  static MP_WeaponRecycleList* FromHandle(u32 handle);
  // The list published as "rWeaponRecycleList" in the running scene; null while there is none.
  static MP_WeaponRecycleList* Published();

 private:
  void RemoveAt(u32 index);

  u32 m_entryCount = 0;
  RecycleEntry m_entries[MaxEntries] = {};
  float m_recycleDelay = 0.0f;
};
