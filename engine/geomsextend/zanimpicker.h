// Animation pickers: which of several animations a movement plays. ZAnimPicker picks by key;
// ZAnimPickerRandom picks by weight each time the running animation wraps, taking the first entry
// for four seconds after a reset, so that idle and locomotion loops vary.
//
// An entry holds the address of the movement's variable that holds an animation header, not the
// header: the movement looks its animations up again after a load and the picker follows. The
// address lives in the entry's pointer-width word and is never saved.
#pragma once

#include "engine/zstdlib/ztypes.h"

class REFTAB;
struct ZAnimRecord;

// A movement's animation variable.
using ZAnimVariable = const ZAnimRecord* const;

class ZAnimPicker {
 public:
  ZAnimPicker();
  ZAnimPicker(const ZAnimPicker&) = delete;
  ZAnimPicker& operator=(const ZAnimPicker&) = delete;
  virtual ~ZAnimPicker();

  // Forgets the current entry and sets the re-pick time four seconds ahead, unless a pick happened
  // in this frame.
  virtual void Reset();
  // An entry of the variable, while it holds an animation; otherwise nothing.
  virtual void Add(ZAnimVariable* variable, s32 key, float weight);
  // The phase (0 to 1) one frame step on in the current animation; 0 without one. An animation
  // without frames keeps the phase.
  virtual float NextPhase(float phase);
  // The first entry of the key becomes current; without one the current entry stays. Answers it.
  virtual ZAnimVariable* Pick(s32 key);
  // The first entry of the key; null when the set has none. The current entry stays as it is.
  ZAnimVariable* EntryFor(s32 key) const;

  ZAnimVariable* GetCurrent() const { return m_current; }
  float GetTotalWeight() const { return m_totalWeight; }
  float GetRepickTime() const { return m_repickTime; }
  int GetEntryCount() const;

 protected:
  // Entry records: {variable address, key, weight bits}.
  static ZAnimVariable* VariableOf(const uword* record);
  static float WeightOf(const uword* record);

  ZAnimVariable* m_current = nullptr;
  float m_totalWeight = 0.0f;
  float m_lastPickTime = 0.0f;
  float m_repickTime = 0.0f;
  REFTAB* m_entries;
};

class ZAnimPickerRandom : public ZAnimPicker {
 public:
  ZAnimPickerRandom() = default;
  ~ZAnimPickerRandom() override = default;

  // Keeps the current entry while its cycle has not wrapped in this frame; else a weighted random
  // entry (the first before the re-pick time). Answers the current entry.
  virtual ZAnimVariable* Pick(float phase);
  using ZAnimPicker::Pick;
};
