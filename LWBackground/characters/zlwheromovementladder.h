// The hero on a ladder (index 5): a guide of the level's "T1GuideList" whose end the hero comes
// within 50 of is offered as the context action of climbing a ladder; chosen with use pressed, the
// hero is blended onto it (0.24 s), mounts at the bottom or the top, climbs, and gets off at the
// bottom or the top. The guide gives a bottom and a top point with a whole number of 100-unit
// climbing cycles between them; the climbing animation "Climb_Ladder" (54 frames at 25 a second:
// 0-16 mounting, 16-36 the cycle, 36-54 getting off) keeps step with the rungs, one cycle a 100
// units at 125 units a second, a footstep at each quarter and three quarters of it.
//
// Sub-states: 0 and 1 approach, 2 and 3 mount at the bottom and the top, 6 climbs, 4 and 5 get off
// at the bottom and the top. Once on the guide the hero leaves it only by getting off (a cancel
// excepted), so no other state takes it off mid-climb. A guide whose ends coincide is never taken.
#pragma once

#include "LWBackground/zlwheromovement.h"

class ZSHAPE;

class ZLWHeroMovementLadder : public ZLWHeroMovement {
 public:
  enum SubState : s32 {
    Approach = 0,
    ApproachHeld = 1,
    MountBottom = 2,
    MountTop = 3,
    LeaveBottom = 4,
    LeaveTop = 5,
    Climbing = 6
  };
  static constexpr const char* GuideListName = "T1GuideList";
  static constexpr float EntryReach = 50.0f;
  static constexpr float GuideLift = 110.0f;
  static constexpr float Cycle = 100.0f;
  static constexpr float ClimbSpeed = 125.0f;
  static constexpr float TopStepBack = 62.0f;
  static constexpr float ApproachSeconds = 0.24f;
  static constexpr float FrameRate = 25.0f;
  static constexpr float AnimFrames = 54.0f;
  static constexpr float MountFrames = 16.0f;
  static constexpr float CycleEndFrame = 36.0f;
  static constexpr float TopFrames = 18.0f;
  static constexpr float PromptPerUnit = 0.1f;

  explicit ZLWHeroMovementLadder(ZPlayer* owner) : ZLWHeroMovement(owner, TypeClimbLadder) {}

  void Init() override;
  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  bool Leave(bool cancel) override;
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;
  // The phase, then the guide list found again (a loaded hero is not initialised anew).
  bool Load(ZLoadGame* reader) override;
  bool SuppressesSecondaryAnim() override { return true; }
  bool IsGuided() override { return true; }

  // The climbing cycle's position (0..1) at the height below the guide's top.
  static float CyclePosition(float topHeight, float height);
  // The bottom height that leaves a whole number of cycles below the top.
  static float BottomHeight(float topHeight, float lowHeight);
  ZSHAPE* GetGuide() const;
  s32 GetSubState() const { return m_subState; }
  bool IsFromTop() const { return m_fromTop; }
  const ZVec3& GetBottom() const { return m_bottom; }
  const ZVec3& GetTop() const { return m_top; }
  const ZVec3& GetDirection() const { return m_direction; }
  // Where the hero stands after getting off at the top.
  ZVec3 TopExit() const { return m_top - m_direction * TopStepBack; }

 private:
  // Whether the end (0 or 1) of the guide is one the hero may enter at; its distance then.
  bool QualifyingEnd(ZSHAPE* shape, int end, const ZVec3& probe, const ZVec3& velocity, float* distance,
                     bool* upper);
  void SetSubState(s32 state);
  float SubFrames() const;
  void Drop();

  u32 m_guideList = 0;  // GeomRef
  u32 m_guide = 0;      // GeomRef of the guide climbed; 0 when not on a ladder
  s32 m_subState = Approach;
  bool m_fromTop = false;
  ZVec3 m_bottom{}, m_top{}, m_direction{};
  ZVec3 m_storedPos{}, m_start{}, m_leaveFrom{};
  ZMat3 m_storedMat{}, m_targetMat{};
  ZMovementAnim m_climb{};
  float m_ladderPhase = 0.0f;
  float m_cycle = -1.0f;
  ZTime m_subStart = 0;
};
