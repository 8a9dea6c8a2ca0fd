// The hero's ground locomotion (walking, running, sneaking, wading, swimming) and the base of the
// hero's other movement states. It always wants control and always lets go. The control flag word
// picks an animation set and a direction entry; the wanted velocity is scaled to that entry's
// speed; a smoothed speed of the steps actually made chooses between walk and run animations (a
// slow run shows the walk set) or the standing entry; the distance walked over the entry's stride
// advances the phase and its footsteps, and every stride's worth of distance raises a foot effect
// (dust on dry land, splashes and strokes in water).
//
// The entries are looked up by name when the movements are built and after a load; a missing
// animation leaves its entry empty and an empty entry moves at length 1 and keeps the phase. A step
// whose displacement is not finite changes neither the speed estimate nor the phase.
#pragma once

#include <memory>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/zmovementrun.h"

class ZGEOM;
class ZLIST;
class ZLWHERO;

class ZLWHeroMovement : public ZMovementRun {
 public:
  // The hero's control flag bits the states read.
  static constexpr u32 FlagMove = ControlWalk | ControlRun;
  static constexpr u32 FlagSwimming = ZControl::NoFootsteps;
  static constexpr u32 FlagWading = ZControl::Wading;
  static constexpr u32 FlagCloseCombat = ZControl::Busy;
  // Speeds (smoothed step length x 480) below which the hero shows standing, and walking.
  static constexpr float StandSpeed = 10.0f;
  static constexpr float SneakWalkSpeed = 200.0f;
  static constexpr float WalkSpeed = 400.0f;
  static constexpr float SpeedScale = 480.0f;
  static constexpr float Smoothing = 0.125f;
  // Distance walked between two foot effects, on land and in water.
  static constexpr float LandStride = 150.0f;
  static constexpr float WaterStride = 50.0f;
  // Treading water adds (random + 1) x this per second to the distance.
  static constexpr float TreadPerSecond = 50.0f;

  // One set of four direction entries.
  struct DirectionSet {
    ZMovementAnim forward, backward, left, right;
  };

  explicit ZLWHeroMovement(ZPlayer* owner, s32 type = TypeRun) : ZMovementRun(owner, type) {}

  bool Leave(bool cancel) override;
  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override { return true; }
  void Enter() override { m_isCurrent = true; }
  // The step, the speed estimate and the animation flags, the upright matrix, the foot effects.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  // The engine's entries, then the hero's standing entries and direction sets.
  void FindAnims() override;
  // The picked entry's animation and its phase: by the distance walked over the stride while a
  // move bit is set, else by the animation's own frame rate.
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;
  // The hero's wanted velocity (horizontal) scaled to the entry's speed, and its turn.
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  // Swim set, else the sneak-walk set while sneaking, else the engine's walk set.
  ZAnimPicker* GetAnimSet() override;
  // Swim set, else the sneak-run set while sneaking, else the run set.
  virtual ZAnimPicker* GetRunSet();

  // The entry the flags show (null when its animation is missing).
  const ZMovementAnim* EntryFor(u32 flags);
  // The flags the animation is chosen by at the smoothed speed: below StandSpeed no move bit; a
  // forward or sideways move slower than the walk speed (200 sneaking, else 400) only the walk bit.
  static u32 AnimFlagsAt(u32 flags, float speed);
  // Takes a sub-step's displacement into the speed estimate and picks the entry again.
  void TakeStep(const ZVec3& displacement);
  // Adds the sub-step's distance and emits one foot effect once it exceeds the stride.
  void WalkFootEffects(float distance);

  const ZMovementAnim* GetPicked() const { return m_picked; }
  u32 GetAnimFlags() const { return m_animFlags; }
  float GetSpeed() const { return m_smoothed.Length() * SpeedScale; }
  float GetWalkedDistance() const { return m_walked; }
  bool IsCurrent() const { return m_isCurrent; }
  // Set by states that move the hero themselves.
  void SetNoPropulsion(bool on) { m_noPropulsion = on; }
  void SetNoTurning(bool on) { m_noTurning = on; }
  const ZMovementAnim& GetStandEntry() const { return m_stand; }
  const DirectionSet& GetRunEntries() const { return m_run; }

  // Airborne states ------------------------------------------------------------------------------------
  // The airborne bit of a jump after its take-off.
  static constexpr u32 FlagAirborne = ZControl::Airborne;
  // Less than this above the ground counts as on the ground.
  static constexpr float NearGroundHeight = 5.0f;
  // How far below the feet the ground is looked for.
  static constexpr float GroundSearch = 2000.0f;
  // The height of the feet over the ground below the placement position (the reference point);
  // GroundSearch when nothing is below.
  float HeightAboveGround(const ZVec3& pos);
  // On the ground, or less than NearGroundHeight above it.
  bool IsNearGround(const ZVec3& pos);
  // The ground locomotion's wanted velocity (units per tick, horizontal) at the placement.
  ZVec3 GroundVelocity(const ZMat3& mat, const ZVec3& pos);
  // The ground locomotion's wanted velocity halved plus the carried one, no longer than the carried.
  ZVec3 CarriedVelocity(const ZMat3& mat, const ZVec3& pos, const ZVec3& carried);

  // Action states ------------------------------------------------------------------------------------
  // The states that run one action (close combat, flag, gun, gate, manhole, C4) share this shape: a
  // busy flag from the start of the action, kept while it runs (TryEnter answers true, Leave refuses
  // unless forced); a clock from the start; the hero's action time, which the hero clears when it is
  // hit or the player cancels, read as the cancel; the walk-up to the action's spot; and the HUD's
  // action progress.
  // How long the walk-up to an action's spot takes.
  static constexpr float WalkUpSeconds = 0.24f;
  bool IsActionBusy() const { return m_actionBusy; }
  ZTime GetActionStart() const { return m_actionStart; }
  const ZVec3& GetWalkUpTarget() const { return m_walkTargetPos; }
  const ZMat3& GetWalkUpTargetMatrix() const { return m_walkTargetMat; }
  // The frames of the animation between its first and last frame; 0 without one.
  static float AnimFrameSpan(const ZMovementAnim& entry);
  // The animation's frames a second; 0 without one.
  static float AnimFrameRate(const ZMovementAnim& entry);

 protected:
  // Busy from now; a context action also stamps the hero's action time (stampHero).
  void BeginAction(bool stampHero);
  void EndAction() { m_actionBusy = false; }
  // The shared release: a forced one ends the action; the state lets go when it is not busy.
  bool ReleaseAction(bool cancel) {
    if (cancel) m_actionBusy = false;
    return !m_actionBusy;
  }
  // Seconds since the action began.
  float ActionSeconds() const;
  // The entry's frames played since the action began.
  float ActionFrames(const ZMovementAnim& entry) const { return ActionSeconds() * AnimFrameRate(entry); }
  // Whether the hero's action time has been cleared (its hit, or the player's cancel).
  bool IsActionCancelled() const;
  // The shared shape in a saved game: busy, the start and the walk-up, after the phase. A state
  // loaded busy is current again at its next poll and goes on from where it was saved.
  void SaveAction(ZSaveGame* writer) const;
  bool LoadAction(ZLoadGame* reader);
  // The walk-up starts at the placement and ends at the target.
  void BeginWalkUp(const ZMat3& startMat, const ZVec3& startPos, const ZMat3& targetMat,
                   const ZVec3& targetPos);
  // One step of the walk-up: for WalkUpSeconds from the action's start the placement between start
  // and target, collided (a collision logs the text and the walk goes on); after it the hero stays.
  bool WalkUpStep(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity,
                  const char* collisionText);
  // Offers the context action for this frame; answers whether it is the chosen one with use pressed.
  bool OfferAction(s32 kind, float value);
  // While an action runs it offers its cancel; chosen with use pressed, the hero's action time is
  // cleared, which the state takes as the cancel.
  void OfferCancel(s32 kind);
  // Sends the message (by name) from the hero to the geom; nothing for null.
  void SendTo(ZGEOM* target, const char* message, uword data = 0);
  // Where a state keeps the level list it found.
  struct LevelListCell {
    u32 ref = 0;  // GeomRef
    bool searched = false;
  };
  // The level's list of the name, kept in the cell and found again once it no longer resolves: its
  // published reference, else (the first time only, the scene being large) the first geom of the
  // name in the scene. Null when the level has none.
  static ZLIST* FindLevelList(const char* name, LevelListCell* cell);
  // The player's HUD action progress; nothing without a HUD.
  void ShowActionProgress(bool on);
  void SetActionProgress(float value);
  // Whether the HUD shows the action progress; false without a HUD.
  bool IsActionProgressShown() const;

  ZLWHERO* Hero() const;
  // The phase advanced by the horizontal distance over the stride (at most one cycle); footsteps.
  void AdvanceByStride(const ZMovementAnim& entry, const ZMat3& mat, const ZVec3& displacement);
  // The phase advanced by the animation's own frame rate over the frame time.
  void AdvanceByFrames(const ZMovementAnim& entry);

  const ZMovementAnim* m_picked = nullptr;

 private:
  // Looks the four entries up and files them under their keys in a new picker.
  std::unique_ptr<ZAnimPicker> LookUpSet(DirectionSet* set, const char* const patterns[4]);

  ZMovementAnim m_stand{}, m_sneakStand{}, m_swimStand{};
  DirectionSet m_run{}, m_sneakWalk{}, m_sneakRun{}, m_swim{}, m_closeCombat{};
  // Made anew by each FindAnims, so a second lookup does not add its entries twice.
  std::unique_ptr<ZAnimPicker> m_runSet, m_sneakWalkSet, m_sneakRunSet, m_swimSet, m_closeCombatSet;
  ZVec3 m_smoothed{};
  float m_walked = 0.0f;
  u32 m_animFlags = 0;
  bool m_isCurrent = false;
  bool m_noPropulsion = false;
  bool m_noTurning = false;
  // The action states' shape.
  bool m_actionBusy = false;
  ZTime m_actionStart = 0;
  ZMat3 m_walkStartMat{}, m_walkTargetMat{};
  ZVec3 m_walkStartPos{}, m_walkTargetPos{};
};
