// The pieces of an actor's walk along its path that stand on their own: the process-wide table of
// pathway reservations (a climb is crossed by one actor at a time), rate-limited turning, the choice
// of the turn on the spot and of the pathway animation, the frame window in which a pathway
// animation carries the body, and the foot frames a move animation crosses.
//
// The reservation table holds at most ZPathwayReservations::Capacity entries and is emptied when a
// scene or a saved game loads, never while actors come and go: an actor made later in a running
// scene must not free a pathway another actor is on. A reservation the full table cannot take is
// answered Full with a warning, and the actor waits as for a held pathway.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZActor;

class ZPathwayReservations {
 public:
  static constexpr int Capacity = 10;
  enum class Result { Reserved, Held, Full };

  // Whether any actor holds the pathway.
  static bool IsHeld(s32 pathway);
  // The owner takes the pathway: Held when any actor (the owner too) has it, Full (with a warning)
  // when the table has no room.
  static Result Reserve(ZActor* owner, s32 pathway);
  // Gives the owner's pathway back; a pathway another actor holds, or nobody, is logged as an error
  // and the table is left as it was.
  static void Release(ZActor* owner, s32 pathway);
  // Drops every reservation (a scene or a saved game loads).
  static void Clear();
  static int Count();
  // The holder of the pathway; null when nobody holds it.
  static ZActor* HolderOf(s32 pathway);
};

namespace ActorLocomotion {

// Move-anim columns.
enum Column : s32 {
  Stand = 1,
  Start = 2,
  Stop = 3,
  StopLeftLeg = 4,
  StopRightLeg = 5,
  StairsUp = 6,
  StairsDown = 7,
  Forward = 8,
  ForwardTurnLeft = 9,
  ForwardTurnRight = 10,
  TurnRound = 11,
  Backward = 12,
  TurnLeft45 = 13,
  TurnLeft90 = 14,
  TurnLeft135 = 15,
  TurnRight45 = 16,
  TurnRight90 = 17,
  TurnRight135 = 18,
  PathwayFirst = 20,
  PathwayLast = 26,
};

// A pathway's kind (the low 12 bits of its flag word) that is walked without an animation.
constexpr u32 PathwayKindWalked = 4;

// The pathway animation for a climb of the kind from start to end: kind 3 its own column, kind 4
// none (0), else by the height gained.
s32 PathwayColumn(u32 kind, float heightGain);

// The frames of a pathway animation over which the body travels from the start to the end.
struct FrameWindow {
  float first, last;
};
FrameWindow PathwayWindow(s32 column);
// How far along the crossing the body is at the animation frame: 0 before the window, 1 after.
float PathwayProgress(s32 column, float frame);

// The turn on the spot towards the face direction from the facing: of the 45, 90 and 135 degree
// turns on the side the face direction lies that has reports true, the one closest to the angle
// between them; 0 when none has.
s32 ChooseTurnColumn(const ZVec3& facing, const ZVec3& faceDirection, bool (*has)(void* actor, s32 column),
                     void* actor);

// One step of rate-limited turning. turnRate (-1 .. 1) grows towards the wanted turn by rate x dt
// without passing it, so a turn from rest starts slowly.
struct TurnResult {
  ZVec3 facing;
  float turnRate;
};
TurnResult TurnTowards(const ZVec3& facing, const ZVec3& wanted, float rate, float dt, float turnRate,
                       bool walkBackwards);

// Whether the move animation's frame k was crossed between the stored frame position g and the
// present one f, in a cycle of e frames. Both are taken on the cycle and f at or after g, so a phase
// kept as a fraction crosses frame 0 when it wraps and nothing else; false for an empty cycle.
bool FrameCrossed(float g, float f, float k, float e);

// The frames of a walk cycle at which the feet sound, 7 and 20 (6 and 14 running), and the frame
// besides 0 at which the clothes do, 14 (10 running).
struct FootFrames {
  float right, left, cloth;
};
FootFrames FootFramesFor(bool running);

}  // namespace ActorLocomotion
