/*
 * Keeps a process-wide table of which actor holds which pathway, and does the arithmetic an
 * actor's walk needs from step to step. The table is the only state kept between calls; it has no
 * lock, and an entry stays until its owner releases it or the table is cleared. The rest works on
 * its arguments alone: a climb's kind and height gain pick an animation column, the column picks a
 * frame window, and the window turns the current frame into progress along the crossing. Turning
 * hands back a turn rate that the caller passes in again on the next step.
 */
#include "engine/geomsextend/zactorlocomotion.h"

#include <algorithm>
#include <cmath>

#include "engine/geomsextend/zactor.h"
#include "engine/system/zsyscom.h"

namespace {

struct Reservation {
  ZActor* owner;
  s32 pathway;
};

// Entries 0 to g_reservationCount - 1 are in use and have no gaps. A pathway appears at most once,
// since Reserve looks it up before adding, so the first match in IndexOf is the only one.
Reservation g_reservations[ZPathwayReservations::Capacity];
int g_reservationCount = 0;

int IndexOf(s32 pathway) {
  for (int i = 0; i < g_reservationCount; ++i)
    if (g_reservations[i].pathway == pathway) return i;
  return -1;
}

const char* NameOf(ZActor* actor) { return actor ? actor->GetDisplayName().c_str() : "<NONAME>"; }

constexpr float Pi = 3.14159265f;
constexpr float TwoOverPi = 0.63661975f;
constexpr float StraightEnough = 0.99939083f;  // cos 2 degrees
constexpr float Degrees = Pi / 180.0f;

// A positive angle turns +z towards +x, the same sense in which a cross product with positive y
// points.
ZVec3 RotateAboutVertical(const ZVec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

float MoveTowards(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

// Reservations -------------------------------------------------------------------------------------

bool ZPathwayReservations::IsHeld(s32 pathway) { return IndexOf(pathway) >= 0; }

ZActor* ZPathwayReservations::HolderOf(s32 pathway) {
  const int index = IndexOf(pathway);
  return index >= 0 ? g_reservations[index].owner : nullptr;
}

ZPathwayReservations::Result ZPathwayReservations::Reserve(ZActor* owner, s32 pathway) {
  // Tested before the room check, so a held pathway answers Held without the warning even when the
  // table is full.
  if (IsHeld(pathway)) return Result::Held;
  if (g_reservationCount == Capacity) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s waits for pathway %d: all %d pathway reservations are taken",
                                    NameOf(owner), pathway, Capacity);
    return Result::Full;
  }
  g_reservations[g_reservationCount++] = {owner, pathway};
  return Result::Reserved;
}

void ZPathwayReservations::Release(ZActor* owner, s32 pathway) {
  const int index = IndexOf(pathway);
  if (index < 0) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: %s is trying to release pathway %d it has not previsouly reserved", NameOf(owner), pathway);
    return;
  }
  if (g_reservations[index].owner != owner) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s is trying to release pathway %d that is owned by %s",
                                    NameOf(owner), pathway, NameOf(g_reservations[index].owner));
    return;
  }
  // The last entry fills the hole, so order is not kept and an index is good only until the next
  // release. Releasing index 0 of three moves entry 2 to 0 and blanks slot 2.
  g_reservations[index] = g_reservations[--g_reservationCount];
  g_reservations[g_reservationCount] = {};
}

void ZPathwayReservations::Clear() {
  for (Reservation& entry : g_reservations) entry = {};
  g_reservationCount = 0;
}

int ZPathwayReservations::Count() { return g_reservationCount; }

// Pathways ------------------------------------------------------------------------------------------

namespace ActorLocomotion {

s32 PathwayColumn(u32 kind, float heightGain) {
  if (kind == 3) return 26;
  if (kind == PathwayKindWalked) return 0;
  // The limits are strict: a gain of 140 still gives 20 and 141 gives 22, while a level crossing
  // and a drop of exactly 140 both give 21.
  const float h = heightGain;
  if (h > 200.0f) return 24;
  if (h > 140.0f) return 22;
  if (h > 0.0f) return 20;
  if (h < -200.0f) return 25;
  if (h < -140.0f) return 23;
  return 21;
}

FrameWindow PathwayWindow(s32 column) {
  switch (column) {
    case 20:
    case 22:
      return {7.0f, 14.0f};
    case 21:
      return {2.0f, 4.0f};
    case 23:
      return {4.0f, 9.0f};
    case 24:
      return {11.0f, 20.0f};
    case 25:
      return {3.0f, 11.0f};
    case 26:
      return {28.0f, 38.0f};
    default:
      return {0.0f, 0.0f};
  }
}

float PathwayProgress(s32 column, float frame) {
  const FrameWindow window = PathwayWindow(column);
  // These two exits also cover the empty 0 to 0 window, so the division never sees a zero width.
  // Column 20 at frame 10.5 gives 3.5 / 7 = 0.5.
  if (frame <= window.first) return 0.0f;
  if (frame >= window.last) return 1.0f;
  return (frame - window.first) / (window.last - window.first);
}

// Turning -------------------------------------------------------------------------------------------

s32 ChooseTurnColumn(const ZVec3& facing, const ZVec3& faceDirection, bool (*has)(void* actor, s32 column),
                     void* actor) {
  // Both vectors must be unit length; the clamp keeps rounding from pushing acos out of its
  // domain.
  const float angle = std::acos(std::clamp(Vec3Dot(facing, faceDirection), -1.0f, 1.0f));
  const s32 first = Vec3Cross(facing, faceDirection).y > 0.0f ? TurnLeft45 : TurnRight45;
  s32 chosen = 0;
  // The best so far starts at a turn of -180 degrees, which every real turn is closer to.
  float best = -180.0f * Degrees;
  for (int i = 0; i < 3; ++i) {
    const float turn = float(45 * (i + 1)) * Degrees;
    // A tie keeps the smaller turn. At 100 degrees the 90 turn wins, being 10 off; without it the
    // 135 turn, 35 off, beats the 45 turn, 55 off.
    if (!has(actor, first + i) || std::fabs(angle - turn) >= std::fabs(angle - best)) continue;
    best = turn;
    chosen = first + i;
  }
  return chosen;
}

TurnResult TurnTowards(const ZVec3& facing, const ZVec3& wanted, float rate, float dt, float turnRate,
                       bool walkBackwards) {
  ZVec3 v{wanted.x, 0.0f, wanted.z};
  if (v.NormalizeUnlessZero() == 0.0f) v = facing;
  if (walkBackwards) v = -v;
  if (v == facing) return {v, MoveTowards(turnRate, 0.0f, rate * dt)};
  const float c = Vec3Dot(facing, v);
  float wantedAngle = 0.0f;
  ZVec3 out = v;
  // Within two degrees the facing snaps to the wanted direction and the turn rate runs down
  // towards 0.
  if (c <= StraightEnough) {
    const float angle = c > 1.0f ? 0.0f : c < -1.0f ? Pi : std::acos(c);
    const float side = Vec3Cross(facing, v).y >= 0.0f ? 1.0f : -1.0f;
    // Uses the rate from the previous step, capped at the remaining angle. From rest with rate 2
    // and dt 0.1, a 90 degree turn moves 0 at first and leaves a turn rate of 0.2; the next step
    // turns 0.04 radians.
    const float turn = std::min(rate * std::fabs(turnRate) * dt, angle);
    out = RotateAboutVertical(facing, side * turn);
    wantedAngle = side * angle;
  }
  // A quarter turn or more asks for the full rate of 1, and smaller angles ask for proportionally
  // less, which eases the turn out.
  const float target = std::clamp(wantedAngle * TwoOverPi, -1.0f, 1.0f);
  return {out, MoveTowards(turnRate, target, rate * dt)};
}

// Step sounds ---------------------------------------------------------------------------------------

bool FrameCrossed(float g, float f, float k, float e) {
  if (e <= 0.0f) return false;
  // Out of view the phase keeps only its fraction: a position behind the stored one went on round
  // the cycle, it did not go back across every frame between them.
  g -= std::floor(g / e) * e;
  f -= std::floor(f / e) * e;
  if (f < g) f += e;
  // Counts passes of k: with e 28, going from 27 to 1 becomes 27 to 29, which crosses frame 0 but
  // not 7. Landing exactly on k counts in that step and not again in the next.
  return std::floor((g - k) / e) != std::floor((f - k) / e);
}

FootFrames FootFramesFor(bool running) {
  return running ? FootFrames{6.0f, 14.0f, 10.0f} : FootFrames{7.0f, 20.0f, 14.0f};
}

}  // namespace ActorLocomotion
