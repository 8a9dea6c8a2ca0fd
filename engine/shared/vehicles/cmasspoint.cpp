/*
 * Advances a height by Verlet steps, holding speed as position minus previous, so whatever changes
 * one of the two without the other changes the speed.
 */
#include "engine/shared/vehicles/cmasspoint.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

void CMassPoint::SetRest(float p) {
  position = previous = p;
  force = 0.0f;
}

void CMassPoint::SetFloorIfGiven(float f) {
  if (f != -MathHuge) floor = f;
}

void CMassPoint::MoveTo(float p) {
  previous += p - position;
  position = p;
}

void CMassPoint::SetMass(float m) {
  // Inverse mass 0 removes the force from Step, but speed already held still carries the mass on.
  if (m == MathHuge)
    inverseMass = 0.0f;
  else if (m == 0.0f)
    inverseMass = MathHuge;
  else
    inverseMass = 1.0f / m;
}

float CMassPoint::GetMass() const { return inverseMass > 0.0f ? 1.0f / inverseMass : MathHuge; }

float CMassPoint::Step(float dt) {
  float x = position;
  // From rest with dt 0.005, inverse mass 0.005 and force -200000 the move is -0.025.
  float candidate = dt * dt * inverseMass * force + 2.0f * x - previous;
  previous = x;
  if (candidate - x > MaxStep)
    position = x + MaxStep;
  else
    position = candidate < x - MaxStep ? x - MaxStep : candidate;
  return x;
}

void CMassPoint::Integrate(float dt) { Step(dt); }

void CMassPoint::IntegrateWithFloor(float dt) {
  float x = Step(dt);
  float penetration = floor - position;
  // Without a floor the difference is hugely negative, so this test covers that case too.
  if (penetration < MathTooSmall) return;
  position = floor;
  previous = x + penetration * 0.5f;
}

void CMassPoint::Save(ZSaveGame* writer) const {
  writer->Write(position)->Write(previous)->Write(force)->Write(floor)->Write(inverseMass);
}

void CMassPoint::Load(ZLoadGame* reader) {
  for (float* value : {&position, &previous, &force, &floor, &inverseMass}) reader->Read(value);
}
