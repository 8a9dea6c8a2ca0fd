// Particles drawn in the frame of a character's bone: one object per scene serves every character.
// A request binds the object to a (character, bone key) pair by attaching its node to that bone; the
// view then asks the object once a frame, through DrawAttached, to emit, advance and draw the
// binding's particles.
//
// Invariants: the binding records and their particle buffers are made with the object and never
// reallocated; the table lists the records in use first (swap-with-last removal), so a record's
// address, and the draw batch inside it, stays put while the table is reordered. A binding keeps its
// character as a GeomRef and resolves it at each use: a character that is gone is released without
// being called. Particles are not saved; loading repeats the set-up.
#pragma once

#include <memory>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/zmat3.h"

// One particle as the simulation keeps it (48 bytes).
struct BoneParticleSim {
  s32 age;  // updates since emission
  float alpha;
  float growth;
  ZVec3 velocity;
  ZVec3 position;
  ZVec3 emission;  // where it was emitted, in world space
};

// One particle as the primitive draws it (24 bytes).
struct BoneParticleRender {
  ZVec3 position;
  float size;
  float zero;
  u32 colour;  // alpha in the top bits, RGB white
};

// What the draw item receives: the count first (0 draws nothing), then the render records.
struct BoneParticleBatch {
  u32 count = 0;
  const BoneParticleRender* particles = nullptr;
  ZVec3 zero = {};
  float depth = 1e10f;
};

struct BoneBinding {
  ZTime requestTime = 0;  // last request (or emission)
  ZTime secondTime = 0;   // blood: the creation time until the first emission, then 0
  s32 pending = 0;        // puffs or spurts still to emit
  u32 boneKey = 0;        // BoneId on the character
  u32 character = 0;      // GeomRef; 0 when free
  BoneParticleSim* sim = nullptr;
  s32 count = 0;
  BoneParticleRender* render = nullptr;
  // Blood: queued spray directions and the binding's intensity.
  ZVec3 queued[2] = {};
  float intensity = 0.0f;
  BoneParticleBatch batch;
};

class ZBoneParticle : public ZSTDOBJ {
 public:
  static constexpr u32 HeadBone = 23;     // BoneId HEAD
  static constexpr u32 GroundBone = 1;    // BoneId GROUND
  static constexpr int StepScale = 1024;  // the step accumulator's fixed point

  // The class's binding capacity and particles per binding.
  ZBoneParticle(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node, int bindings, int particles);

  // Overrides of ZGEOM ---------------------------------------------------------------------------
  // The base, then the object's own PreInit (the set-up).
  bool Load(ZLoadGame* reader) override;
  void PreInit() override {}
  // PreCalcPrim, then the end of the group.
  void ReadProperties(DBLK* block) override;
  // Runs DrawBinding for the binding of (carrier, bone) when there is one; always answers that the
  // object drew itself (its node is never drawn as a mesh).
  bool DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos,
                    u32 flags) override;

  // Bindings -------------------------------------------------------------------------------------
  // true: every bound character lets go of the node; false: each attaches it to the bone again.
  void SetDetached(bool detached);
  // The index of the binding of (character ref, bone key); -1 when none.
  int FindBinding(u32 character, u32 boneKey) const;
  // Releases the character's bone (when the character still exists), frees the binding and moves the
  // last one into its place.
  void RemoveBinding(int index);
  // A new binding of the character on the bone, attaching the node there; -1 when the table is full
  // or the character refuses.
  int AddBinding(ZGEOM* character, u32 boneKey, ZTime now);
  int GetBindingCount() const { return int(m_bindingCount); }
  BoneBinding& Binding(int index) { return *m_table[index]; }
  // Emits, advances and draws one binding; the bone's world transform is given.
  virtual void DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat,
                           const ZVec3& pos) = 0;

  s32 PreCalcPrim = 0;

 protected:
  // Stores the object under the scene value name and empties every binding.
  void SetUp(const char* sceneName);
  // Whole and fractional 1/30 s steps since the last frame. Every binding drawn in one frame gets the
  // same steps: the accumulator moves once per frame.
  float FrameSteps();
  // Removes the particle, moving the last one into its place.
  static void RemoveParticle(BoneBinding& binding, int i);
  // One draw item of PreCalcPrim with the binding's render records (world space).
  void AddDrawItem(ZViewBase* view, BoneBinding& binding);
  static ZGEOM* CharacterOf(const BoneBinding& binding);
  // The character's bone attachment services: its own when it is a linked object, else its bone
  // modifier's.
  static bool AttachToBone(ZGEOM* character, ZBaseGeom* node, u32 boneKey);
  static void DetachFromBone(ZGEOM* character, ZBaseGeom* node, u32 boneKey);
  static ZVec3 BoneToWorld(const ZMat3& mat, const ZVec3& pos, const ZVec3& point) {
    return mat.LocalToParent(point) + pos;
  }

  int m_capacity;
  int m_particles;
  u32 m_bindingCount = 0;
  BoneBinding* m_table[8] = {};
  s32 m_stepAccumulator = 0;

 private:
  std::unique_ptr<BoneBinding[]> m_records;
  std::unique_ptr<BoneParticleSim[]> m_sim;
  std::unique_ptr<BoneParticleRender[]> m_render;
  // The frame the accumulator last moved in, and the steps it gave.
  ZTime m_stepTime = 0;
  u32 m_stepFrame = 0;
  bool m_stepped = false;
  float m_steps = 0.0f;
};
