/*
 * Turns the distance between two masses into a push or pull toward the rest length, less a damping
 * share. Apply adds to the masses' forces, so the owner sets those before it and integrates after
 * it. Length and rate carry over between calls; Reset measures them afresh after the masses are
 * placed anew.
 */
#include "engine/shared/vehicles/cspring.h"

#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

void CSpring::Setup(float k, float d, float rest, CMassPoint* a, CMassPoint* b) {
  SetParams(k, d, rest);
  Attach(a, b);
}

void CSpring::AttachAndReset(CMassPoint* a, CMassPoint* b) {
  Attach(a, b);
  Reset();
}

void CSpring::Reset() {
  length = previousLength = GetLength();
  rate = 0.0f;
}

float CSpring::GetLength() const {
  return first && second ? std::fabs(first->position - second->position) : 0.0f;
}

float CSpring::Apply(float dt) {
  float current = GetLength();
  // Nothing to push along at length 0, and no rate to measure over a step of no time.
  if (current == 0.0f || !(dt > 0.0f)) return 0.0f;
  length = current;
  float side = first->position < second->position ? -1.0f : 1.0f;
  // Stiffness 25000, rest length 80, length 72 and rate 0 give 200000; with the first mass lower,
  // side is -1, so it is pushed down and the second up.
  float force = -(length - restLength) * stiffness - damping * rate;
  first->force += side * force;
  second->force -= side * force;
  rate = (length - previousLength) / dt;
  previousLength = length;
  return force;
}

void CSpring::SetParams(float k, float d, float rest) {
  stiffness = k;
  damping = d;
  restLength = rest != 0.0f ? rest : 0.1f;
}

void CSpring::SetFromPeriod(float period, float mass, float rest, float ratio) {
  if (period == 0.0f) {
    SetParams(0.0f, 0.0f, 0.0f);
    return;
  }
  float w = MathTwoPi / period;
  // A period of 0.628 makes w about 10: mass 200 and ratio 0.5 then give stiffness 20000 and
  // damping 2000.
  SetParams(w * w * mass, 2.0f * w * mass * ratio, rest);
}

void CSpring::Save(ZSaveGame* writer) const {
  writer->Write(length)
      ->Write(previousLength)
      ->Write(rate)
      ->Write(stiffness)
      ->Write(damping)
      ->Write(restLength);
}

void CSpring::Load(ZLoadGame* reader) {
  for (float* value : {&length, &previousLength, &rate, &stiffness, &damping, &restLength})
    reader->Read(value);
}
