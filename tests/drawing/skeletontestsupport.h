// Shared set-up of the bone-modifier and ragdoll tests: a running scene with a floor, a renderer
// module whose pool holds the scene's ragdolls, and a standing human character whose skeleton (22
// bones, the ids the ragdoll maps) is written in code, with an animation set of simple tracks.
#pragma once

#include <map>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zragdoll.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/enginedata/fakecollision.h"

// A skeleton made from model-space bone placements and parents: the bind pose (relative to the
// parents), the default pose, the reference pose, identity rest rotations, unit boxes around each
// bone, the bone records and the bone map.
struct TestSkeleton {
  struct Bone {
    int id;      // skeleton bone id
    int parent;  // bone index, -1 for the root
    ZVec3 pos;   // model space
  };
  // Placements in index order; the chest's frame has its y axis along +x, the others are upright.
  explicit TestSkeleton(const std::vector<Bone>& bones, int chestId = 11);
  // A skeleton of count bones, each below the one before, for bone-count tests.
  static std::vector<Bone> Chain(int count);
  // The standing human of 22 bones: pelvis at 100, head at 175, arms and legs 20 and 10 to the sides.
  static std::vector<Bone> Human();

  ZSkeletonData data;
  std::vector<ZMatPos> bind, model;
  std::vector<ZBoneOffset> reference;
  std::vector<ZMat3> rest;
  std::vector<ZBoneBox> boxes;
  std::vector<u8> records;
  std::vector<u8> map;
};

// A character whose skeleton, player control and player state a test sets.
class TestHuman : public ZLNKOBJ {
 public:
  using ZLNKOBJ::ZLNKOBJ;
  const ZSkeletonData* GetSkeleton() override { return skeleton; }
  bool IsPlayerControlled() override { return player; }
  u32 GetPlayerStateFlags() override { return stateFlags; }

  const ZSkeletonData* skeleton = nullptr;
  bool player = false;
  u32 stateFlags = 0;
};

// Tracks by handle: each turns its bone about y by (base + time) degrees and places it at (time, id, 0).
class TestAnimSet : public ZBoneAnimSet {
 public:
  struct Track {
    int boneId;
    float baseDegrees;
  };
  int GetTrackCount(u32 trackSet) override;
  u32 GetTrack(u32 trackSet, int index) override;
  int GetTrackBoneId(u32 track) override { return tracks.at(track).boneId; }
  void SampleTrack(u32 track, float time, ZQuat* rotation, ZVec3* position) override;
  // A new track set of one track per bone id, each at the base angle; answers the set's handle.
  u32 AddSet(const std::vector<int>& boneIds, float baseDegrees);
  // The rotation a track gives at a time.
  static ZQuat TurnY(float degrees);

  std::map<u32, Track> tracks;
  std::map<u32, std::vector<u32>> sets;
  u32 next = 1;
};

class SkeletonTest : public SceneTest {
 protected:
  SkeletonTest();
  ~SkeletonTest() override;

  // A character with the skeleton and a bone modifier of its bone count, at the position.
  TestHuman* AddHuman(const TestSkeleton& skeleton, const ZVec3& position = {});
  // One frame: the frame counter and the game time move on by the seconds.
  void NextFrame(float seconds = 0.03f);
  // Frames of Update until it reports rest (or the limit); answers how many ran.
  int RunRagdoll(TestHuman* human, int limit);
  ZRagdollPool* Pool() { return renderer->GetRagdollPool(); }
  // Rest rotations that make the bones the ragdoll writes come out in the skeleton's own frames: a
  // ragdoll built on the standing character solves its bones once, and each written bone's rest
  // rotation takes that frame to the bone's model frame.
  void AlignRests(TestHuman* character);

  ZROOM* root;
  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  FakeCollision* collision = new FakeCollision();
  TestSkeleton human{TestSkeleton::Human()};
};
