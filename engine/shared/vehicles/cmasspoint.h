// A one-dimensional mass (a height) integrated with a Verlet step: its speed is the difference of
// its position and its previous position. Springs and the owner add to its force; nothing clears
// the force but SetRest, so the owner sets it afresh before every step.
//
// Invariants: a step never moves the mass more than MaxStep either way, however large the force;
// a mass that ends a step below its floor is put on the floor and keeps half of the penetration as
// upward speed. A plain value of its owner, saved inside the owner's record.
#pragma once

#include "engine/zstdlib/zscalar.h"

class ZLoadGame;
class ZSaveGame;

class CMassPoint {
 public:
  // The largest move of one step.
  static constexpr float MaxStep = 1.5f;

  // Position and previous position p, force 0.
  void SetRest(float p);
  void SetFloor(float f) { floor = f; }
  // As SetFloor, unless f is the "none" value 1e38 below zero.
  void SetFloorIfGiven(float f);
  // One Verlet step of dt seconds; the force is kept.
  void Integrate(float dt);
  // Integrate, then the floor: a mass below it lands on it.
  void IntegrateWithFloor(float dt);
  // Moves the mass keeping its speed (the previous position moves with it).
  void MoveTo(float p);
  // Moves the mass alone; the speed changes.
  void SetPosition(float p) { position = p; }
  // 1e38 makes the mass immovable, 0 makes it weightless (inverse mass 1e38).
  void SetMass(float m);
  // 1e38 for an immovable mass.
  float GetMass() const;
  float GetFloor() const { return floor; }
  // The five floats in field order.
  void Save(ZSaveGame* writer) const;
  void Load(ZLoadGame* reader);

  float position = 0.0f;
  float previous = 0.0f;
  float force = 0.0f;
  float floor = -MathHuge;  // the lowest position allowed; -1e38: none
  float inverseMass = 0.0f;

 private:
  // The Verlet step limited to MaxStep either way; returns the position before it.
  float Step(float dt);
};
