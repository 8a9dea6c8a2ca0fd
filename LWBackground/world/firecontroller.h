// The level's fire controller: fire sources (permanent fire boxes, molotov blobs) register their
// burning boxes, the fire slots, and the controller watches them. Each frame it looks at one slot:
// characters whose target point lies inside it catch fire, characters near it are warned once per
// whole second ("DangerBox"), fire jumps from a burning character to those within 150 units (single
// player only, never onto the slot's owner), and damageable objects standing in it lose 30 at each
// whole second. Every burning character burns for a limited time and loses 60 at each whole second,
// credited to the fire's owner; a dead one, a lost one or a hero wading or swimming stops burning.
//
// Slots belong to their sources: the controller keeps their addresses only, and a source removes
// its slots before it goes. The lists have fixed room: a 193rd slot or a 65th burning character is
// refused with a warning.
//
// A burning character carries the bank's "*Molotov_Stand" while fewer than 7 others burn; it fades in
// the last 0.2 s and stops when the burning ends. Without a sound module fires burn silently.
// Burning characters are drawn in flames of the flame particle system, in pairs at the left calf
// and the right forearm moving with the character: a pair at every 1/37.5 s of the time owed, the
// debt kept in steps of 1/75 s.
//
// Saved record: the burning count (int32), then per entry its remaining time, character, owner,
// sound id and last seen centre. A count above 64 fails the load; entries whose character no longer
// resolves are dropped, as are sound ids that no longer resolve.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zcastcache.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZCTRLIKLNKOBJ;
class ZGEOM;
class ZLWHERO;
struct DamageInfo;

// A burning box in world space, owned by its source.
struct FireSlot {
  ZVec3 centre = {0.0f, 0.0f, 0.0f};
  ZVec3 halfSize = {0.0f, 0.0f, 0.0f};
  ZMat3 orientation;
  u32 owner = 0;
  float fBurnTime = 0.0f;
};

class FireController : public ZRoutineBase {
 public:
  static constexpr int MaxSlots = 192;
  static constexpr int MaxBurning = 64;
  // Fire jumps from a burning character to one whose target point is this close.
  static constexpr float SpreadRadius = 150.0f;
  // The warning box and the characters looked at are the slot grown this much.
  static constexpr float DangerScale = 2.5f;
  static constexpr float BurnDamage = 60.0f;
  static constexpr float ObjectDamage = 30.0f;
  static constexpr s32 FireDamageKind = 6;
  // Only this many burning characters carry the burning sound.
  static constexpr int MaxBurningSounds = 7;
  // In its last FadeTime seconds a burning sound's volume shrinks by FadeFactor each frame.
  static constexpr float FadeTime = 0.2f;
  static constexpr float FadeFactor = 2.0f / 3.0f;
  // A burning character gets a pair of flames at every FlameStep of the frame; the accumulator is
  // brought back in steps of FlameInterval.
  static constexpr float FlameStep = 1.0f / 37.5f;
  static constexpr float FlameInterval = 1.0f / 75.0f;
  static constexpr float FlameSpread = 20.0f;

  // The frame time of the fire routines; 0 for a frame that takes no time (or is no number).
  static float FrameTime();

  struct Burning {
    u32 character = 0;
    u32 owner = 0;
    ZVec3 lastCentre = {0.0f, 0.0f, 0.0f};
    float remaining = 0.0f;
    u32 sound = 0;
  };

  ~FireController() override;

  // The level's controller from the game data; null without one.
  static FireController* Level();

  // Appends the slot; false (with a warning) when the list is full or the slot is null.
  bool AddFire(FireSlot* slot);
  // Removes the slot when it is listed; nothing otherwise.
  void RemoveFire(FireSlot* slot);
  bool HasFire(const FireSlot* slot) const;

  // The flame particle system.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  const std::vector<Burning>& GetBurning() const { return m_burning; }
  const std::vector<FireSlot*>& GetSlots() const { return m_slots; }
  bool IsBurning(u32 character) const;
  u32 GetFlameSystem() const { return m_flameSystem; }

 private:
  void Register();
  // The damage message and the burning sound.
  void FindAssets();
  // Sets the character alight unless it already burns; false when the list is full.
  bool Ignite(ZGEOM* character, u32 owner, float remaining);
  void CheckSlot(const FireSlot& slot, bool wholeSecond);
  void CheckCharacter(const FireSlot& slot, ZGEOM* character, bool wholeSecond, std::vector<u32>* warned);
  void SpreadTo(ZGEOM* character);
  void WarnCharacters(const FireSlot& slot, const std::vector<u32>& warned);
  void BurnObjects(const FireSlot& slot);
  // Answers whether the controller outlived the damage it dealt.
  bool UpdateBurning(float delta, bool wholeSecond);
  // Estimates each burning character's speed from its last seen centre and draws its flames.
  void EmitFlames(float delta);
  bool BurnEnds(ZGEOM* character, float remaining) const;
  void EndBurning(size_t index);
  void Deliver(ZGEOM* victim, u32 owner, float amount, const ZVec3& direction);

  std::vector<Burning> m_burning;
  std::vector<FireSlot*> m_slots;
  size_t m_cursor = 0;
  u32 m_flameSystem = 0;
  u16 m_msgDamage = 0;
  // The bank's "*Molotov_Stand"; 0 without a sound module.
  u32 m_burnSound = 0;
  // Seconds until the next flames; negative: flames owed.
  float m_flameAccumulator = 0.0f;
  // What kind each character is, asked of every reached and every burning character each frame.
  mutable ZCastCache<ZGEOM, ZCTRLIKLNKOBJ> m_characterKinds;
  mutable ZCastCache<ZGEOM, ZLWHERO> m_heroKinds;
};

// Whether the point, taken into the slot's frame, lies strictly inside the slot's box grown by the
// scale.
bool FireSlotHolds(const FireSlot& slot, const ZVec3& point, float scale = 1.0f);
