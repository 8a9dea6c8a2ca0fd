// Keeps the computer-controlled characters from walking through each other. Once a frame it gathers
// the actors of the game data's actor list that were drawn last frame and can collide (at most
// MaxActiveActors), sorts them by x and pushes apart, in the horizontal plane, the members of each
// pair whose circles overlap: the one that follows a path gives way, or between two standing ones
// the one whose animation moves faster, or both. A push moves the actor only where it can stand
// (nothing in the way, ground below) and shrinks its radius; the radius grows back every frame it is
// gathered, so two actors that keep meeting in a narrow place end up able to pass.
//
// Pairs are only tested within SweepWindow in x, whatever the radii. The routine keeps nothing
// between frames (what lasts is each actor's radius) and allocates nothing: its records and pair
// stack are fixed storage of the routine.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZActor;

struct ActorCollisionRecord {
  ZVec3 position{};
  ZMat3 orientation{};
  ZActor* actor = nullptr;
  bool collided = false;
};

class ZLIST_ActorCollision : public ZRoutineBase {
 public:
  static constexpr int MAX_ACTIVE_ACTORS = 60;
  static constexpr int PairStackSize = 75;
  static constexpr int MaxResolutionPasses = 9;
  static constexpr float SweepWindow = 60.0f;
  static constexpr float MaxHeightDifference = 200.0f;
  static constexpr float FullRadius = 30.0f;
  static constexpr float GrowthPerSecond = 25.0f;
  static constexpr float ShrinkPerSecond = 30.0f;
  static constexpr float SideStep = 0.3f;

  // No properties, no init work, nothing saved beyond the base.
  void ReadProperties(DBREAD* reader) override { (void)reader; }
  void OnInit() override {}
  void OnDeinit() override {}
  void OnFrameUpdate() override { FrameUpdate(); }

  // One frame: gather, sort, sweep, then at most MaxResolutionPasses passes over the pair stack.
  void FrameUpdate();
  // Whether the actor may be moved between the positions: no line query hit one unit above the
  // ground from one to the other, and ground within a unit above or below the new position.
  virtual bool IsValidMove(ZActor* actor, const ZVec3& from, const ZVec3& to);

  // The records the last frame gathered (sorted by x as they were left).
  int GetRecordCount() const { return m_count; }
  const ActorCollisionRecord& GetRecord(int index) const { return m_records[index]; }
  // The speed of the actor's animation: the length of the three header words of its first job
  // that has not ended and whose words are not zero; 0 without such a job.
  static float GetAnimSpeed(ZActor* actor);

 private:
  void Gather(float growth);
  void SortByX();
  void FirstSweep();
  void ResolutionPasses();
  // Moves the record at the index to its place by x among the records not collided.
  int Resort(int index);
  // Searches from the index in one direction for a pair; pushes it and answers true on one.
  bool SearchFrom(int index, int step);
  bool ResolvePair(ActorCollisionRecord& a, ActorCollisionRecord& b);
  void PushSide(ActorCollisionRecord& side, const ZVec3& centre, float weight);
  void Push(int index);

  ActorCollisionRecord m_records[MAX_ACTIVE_ACTORS];
  int m_count = 0;
  int m_stack[PairStackSize] = {};
  int m_stackSize = 0;
  float m_frameSeconds = 0.0f;
};
