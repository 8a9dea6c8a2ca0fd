// The hero climbing onto an edge in front of it (index 11) while the climb input is held. Four
// vertical probes 15 apart ahead of the hero measure the obstacle; the first two neighbours within
// 15 of each other make a flat top, whose height picks the climb: up to 90 the 50 class (one
// animation for both sides), up to 140 the 100 class, up to 200 the 150 class, up to 220 the 210
// class, each with a left and a right animation by the side the wall's normal lies on. The way over
// the top and the head room above it must be free and the wall face must be there; a wall triangle
// without area is no wall. The climb itself is the animation's root motion, from a start placement
// the hero is blended to.
#pragma once

#include <vector>

#include "engine/geomsextend/zplayer.h"

class ZLWHeroMovementClimbWall : public ZMovement {
 public:
  static constexpr s32 Index = 11;
  static constexpr u32 FlagClimb = ZControl::Action;
  static constexpr int Probes = 4;
  static constexpr float ProbeSpacing = 15.0f;
  static constexpr float ProbeHeight = 390.0f;
  static constexpr float FlatTop = 15.0f;
  static constexpr float HeadRoom = 180.0f;
  static constexpr float LowestEdge = 25.0f;
  static constexpr float HighestEdge = 220.0f;
  // The weapon's hide reason while climbing.
  static constexpr u32 HideClimbing = 0x2;
  // The animation-end notice the climb waits for.
  static constexpr u32 NotifyAtEnd = 0x1000;

  // The height classes, lowest first.
  enum HeightClass { Class50, Class100, Class150, Class210, ClassCount };
  struct ClassRow {
    float upTo;     // the highest edge of the class
    float inFront;  // the start point's distance from the wall
    float height;   // the class's height
    float blend;    // frames of the blend to the start
  };
  static const ClassRow Classes[ClassCount];

  explicit ZLWHeroMovementClimbWall(ZPlayer* owner) : ZMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  bool Leave(bool cancel) override;
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord**, const ZMat3&, const ZVec3&, const ZMat3&, const ZVec3&) override {
    return 0.0f;
  }
  void OnAnimEnded() override;

  // The class of an edge height; ClassCount outside 25 (exclusive) to 220.
  static HeightClass ClassOf(float height);
  bool IsBusy() const { return m_busy; }
  const ZAnimRecord* GetChosen() const { return m_chosen; }
  const ZVec3& GetStartPosition() const { return m_startPos; }
  const ZMat3& GetStartMatrix() const { return m_startMat; }
  float GetBlendFrames() const { return m_blendFrames; }
  // The last search's obstacle heights.
  const float* GetProbeHeights() const { return m_heights; }

 private:
  // The nearest hit of the world line; false when it meets nothing.
  bool LineHit(const ZVec3& start, const ZVec3& delta, ZVec3* point = nullptr, ZVec3* normal = nullptr);
  bool FindEdge(const ZVec3& feet, const ZVec3& facing, const ZVec3& side, float radius);
  void Emit();

  bool m_busy = false;
  // Left then right of each class.
  const ZAnimRecord* m_anims[ClassCount][2] = {};
  const ZAnimRecord* m_chosen = nullptr;
  float m_blendFrames = 0.0f;
  ZMat3 m_startMat{};
  ZVec3 m_startPos{};
  float m_heights[Probes] = {};
};
