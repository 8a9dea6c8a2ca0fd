// Linked objects in a loaded scene: two characters standing in groups of their own (and one directly
// in the root group), each a skinned
// mesh on a skeleton of three bones (pelvis, spine, head), whose scene's animation part is a packed
// directory holding the sets "Walker.anm" (animations of 30 frames at 25 frames a second (1.2 s),
// the pelvis moving 100 forward (z) over "Walk" and over "Stomp", which has sounds) and "Other.anm"
// (two animations with sounds). The
// group "Outfit" holds a mesh "Ground" of two bones (pelvis, spine), "Everywhere" a group of sounds. The
// characters are of a class of the tests that notes the ends it hears, calls back into itself and saves its
// callback by number.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geomsextend/zlnkobj.h"
#include "tests/enginedata/scenefixture.h"

class AnimProbe : public ZLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x2F0C01;
  static constexpr s32 MarkId = 7;

  struct End {
    std::string name;
    s32 id;
  };
  struct Call {
    float frame;
    float current;
    uword user;
  };

  using ZLNKOBJ::ZLNKOBJ;
  void* OnMessage(u32 message, uword data) override;
  void OnAnimEnded(const char* name, u32 flags) override;
  // The callback of the tests: notes the call, then runs onCall (which may do anything); answers
  // answer.
  bool Mark(ZLnkAnimJob* job, float frame, float current, uword user);
  // While soundsPlaying is set every anim sound group counts as still playing, as one whose sound
  // sources have time left.
  bool IsAnimSoundDone(u32 ref) override { return !soundsPlaying && ZLNKOBJ::IsAnimSoundDone(ref); }
  static ZLnkAnimCallback MarkCallback() { return static_cast<ZLnkAnimCallback>(&AnimProbe::Mark); }
  s32 CallbackToId(ZLnkAnimCallback callback) override { return callback == MarkCallback() ? MarkId : 0; }
  ZLnkAnimCallback IdToCallback(s32 id) override { return id == MarkId ? MarkCallback() : nullptr; }

  std::vector<End> ends;
  std::vector<std::string> endedHooks;
  std::vector<Call> calls;
  std::function<void()> onCall;
  // Runs after an end was noted (it may delete the object).
  std::function<void()> onEnd;
  bool answer = true;
  bool soundsPlaying = false;
};

// An animation of "Walker.anm" (on the head) whose name is longer than a job keeps.
inline constexpr const char* LongAnimName = "AnAnimationWhoseNameGoesOnTooLong";

// Bone numbers of the skeleton.
enum : int { PelvisBone = 0, SpineBone = 1, HeadBone = 2 };

class LinkedObjectTest : public SceneLoadTest {
 protected:
  static constexpr ZTime Start = 4096;
  static constexpr float Fps = 25.0f;
  // The ticks of a number of frames at 25 a second, rounded up: the clock reaches the frame then.
  static ZTime TicksOf(float frames);

  LinkedObjectTest();

  // Sets the game clock (ticks after Start) and runs one frame of the character's update.
  void UpdateAt(ZTime ticks, AnimProbe* who = nullptr);
  // The animation of the set by name, started with the flags at the clock's time.
  ZLnkAnimJob* Play(const char* name, u32 flags, AnimProbe* who = nullptr);
  // The world position of the character's group.
  ZVec3 RootPos(AnimProbe* who = nullptr);
  // The job a bone follows; null when it is not driven.
  const ZLnkAnimJob* JobOfBone(int bone, AnimProbe* who = nullptr);

  AnimProbe* walker = nullptr;  // its head falls back to its ancestors' animations
  AnimProbe* guard = nullptr;   // its head is hit zone 3: it never falls back
  AnimProbe* loner = nullptr;   // directly in the root group: it moves itself
  // The anim sound group of "Shout" in the list "AnimSound": a recorder, which notes its messages.
  ZGEOM* shoutGroup = nullptr;
};
