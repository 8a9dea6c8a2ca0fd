// Climbing a ladder: a guide spline of the scene's "T1GuideList" that the player follows by its
// parameter, with no collision sweep while on it. On the spline's vertical parts the player climbs
// with the climbing animation, whose phase follows the height still to climb; off them it moves as
// the run movement does, carried along the spline even without input once it entered sideways or
// from the top. Reaching either end of the spline leaves the ladder.
#pragma once

#include "engine/geomsextend/zmovementrun.h"

class ZSHAPE;

class ZMovementClimbLadder : public ZMovementRun {
 public:
  static constexpr const char* GuideListName = "T1GuideList";
  // The spline runs this far above the player's feet.
  static constexpr float SplineLift = 105.0f;
  // How near a spline end the player must come to take the ladder.
  static constexpr float EntryReach = 50.0f;
  // The entry offset closes by this much per step.
  static constexpr float EntryPull = 2.0f;
  // The climbing pace on the vertical parts, per tick.
  static constexpr float ClimbSpeed = 6.6666665f;
  // The last stretch below the top, climbed with the getting-off part of the animation.
  static constexpr float LastStretch = 169.0f;
  static constexpr float RungCycle = 100.0f;
  // At most 10 degrees of turn per step.
  static constexpr float TurnLimit = 0.17453294f;

  explicit ZMovementClimbLadder(ZPlayer* owner) : ZMovementRun(owner, TypeClimbLadder) {}

  // Finds the scene's guide list.
  void Init() override;
  // Lets go of the spline and clears the on-ladder flag.
  bool Leave(bool cancel) override;
  // True while on a spline; else takes a guide spline whose end is near and approached.
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& desired) override;
  // Sets the on-ladder flag.
  void Enter() override;
  // Follows the spline by the step's displacement; no sweep. Answers false.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  void FindAnims() override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  bool SuppressesSecondaryAnim() override { return true; }
  bool IsGuided() override { return true; }
  // The phase, then the guide list's GeomRef.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;

  ZSHAPE* GetSpline() const;
  float GetParameter() const { return m_parameter; }
  ZGEOM* GetGuideList() const;
  bool IsVertical() const { return m_vertical; }
  bool IsFromTop() const { return m_fromTop; }
  const ZVec3& GetDirection() const { return m_direction; }
  float GetLadderPhase() const { return m_ladderPhase; }
  const ZVec3& GetTopPoint() const { return m_top; }

 private:
  // Takes the spline at its near end u when the approach allows; answers whether it did.
  bool TryEnd(ZSHAPE* shape, int u, bool top, const ZMat3& mat, const ZVec3& probe, const ZVec3& endPoint,
              const ZVec3& desired);
  void Take(ZSHAPE* shape, const ZVec3& probe);
  void FollowSpline(const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, const ZVec3& displacement);
  // On a vertical part: the top point, and the facing turned toward the climbing direction.
  void FaceVerticalPart(ZSHAPE* shape, ZMat3* newMat);
  // The climbing animation's phase from the height still to climb, with its footsteps.
  float ClimbPhase(const ZVec3& newPos);
  void ClimbFootstep(int foot);

  u32 m_spline = 0;  // GeomRef of the spline climbed; 0 when not on a ladder
  float m_parameter = 0.0f;
  u32 m_guideList = 0;  // GeomRef
  ZVec3 m_top{};
  ZVec3 m_entryOffset{};
  ZMovementAnim m_climb{};
  // -1 until the first climbing step, which plays no footstep.
  float m_ladderPhase = -1.0f;
  bool m_vertical = false;
  bool m_turning = false;
  ZVec3 m_direction{};
  bool m_strafeLeft = false;
  bool m_strafeRight = false;
  bool m_fromTop = false;
};
