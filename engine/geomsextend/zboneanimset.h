// What pose composition reads of a character's animation: its animation set, which names track sets
// and tracks by 32-bit handles (0: none; a track's handle never is 0xFFFFFFFF) and samples a track at
// a time, and the character's per-bone animation records of its base animation.
#pragma once

#include "engine/zstdlib/zquat.h"

class ZBoneAnimSet {
 public:
  virtual ~ZBoneAnimSet() = default;
  // The number of tracks of a track set; 0 for none.
  virtual int GetTrackCount(u32 trackSet) = 0;
  // Track index (0..count - 1) of the set; 0 outside.
  virtual u32 GetTrack(u32 trackSet, int index) = 0;
  // The skeleton bone id the track animates.
  virtual int GetTrackBoneId(u32 track) = 0;
  // The track's local rotation and position at the time (in frames).
  virtual void SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) = 0;
};

// One bone's base animation as the character runs it.
struct ZBoneAnimState {
  static constexpr u32 LockMask = 0x3;  // either bit: the bone's time is its looping time, locked
  u32 flags = 0;
  u32 track = 0;  // 0: none
  float currentFrame = 0.0f;
  float loopTime = 0.0f;       // time of a locked bone before it is wrapped into the length
  float length = 0.0f;         // the animation's length in frames
  float crossFade = 0.0f;      // seconds
  bool layerTookOver = false;  // a queued layer drives the bone this frame
};
