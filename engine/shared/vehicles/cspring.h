// A damped spring between two mass points on one line: it pushes them toward its rest length and
// damps the rate at which its length changes. Apply adds equal and opposite forces to the masses;
// the rate it damps with is the one measured by the previous Apply.
//
// The spring does not own its masses: its owner keeps both and joins them again after loading (the
// saved record holds no pointers). The rest length is never 0 (a 0 given becomes 0.1).
#pragma once

#include "engine/shared/vehicles/cmasspoint.h"

class CSpring {
 public:
  // Stiffness 25000, damping 2000, rest length 80 (PresetB), no masses.
  CSpring() { PresetB(0.0f); }

  // SetParams and the two masses, without a reset of the length state.
  void Setup(float stiffness, float damping, float rest, CMassPoint* a, CMassPoint* b);
  void Attach(CMassPoint* a, CMassPoint* b) {
    first = a;
    second = b;
  }
  // Attach, then Reset.
  void AttachAndReset(CMassPoint* a, CMassPoint* b);
  // Length and previous length from the masses, rate 0.
  void Reset();
  // |first - second|; 0 without both masses.
  float GetLength() const;
  // Adds the spring force to both masses and measures the new rate over dt; returns the force on
  // the first mass's side. A length of 0 or a step of 0 or less applies nothing and keeps the state.
  float Apply(float dt);
  // A rest length of 0 becomes 0.1.
  void SetParams(float k, float d, float rest);
  void SetRestLength(float rest) { SetParams(stiffness, damping, rest); }
  // The stiffness and damping of a mass m oscillating with period T at damping ratio z; a period of
  // 0 gives a slack spring.
  void SetFromPeriod(float period, float mass, float rest, float ratio);
  float GetStiffness() const { return stiffness; }

  // Presets: stiffness and damping, and the rest length given, or the preset's own for 0.
  void PresetA(float rest) { SetParams(25000.0f, 1000.0f, rest != 0.0f ? rest : 50.0f); }
  void PresetB(float rest) { SetParams(25000.0f, 2000.0f, rest != 0.0f ? rest : 80.0f); }
  void PresetC(float rest) { SetParams(12500.0f, 800.0f, rest != 0.0f ? rest : 30.0f); }

  // Length, previous length, rate, stiffness, damping, rest length.
  void Save(ZSaveGame* writer) const;
  void Load(ZLoadGame* reader);

  float length = 0.0f;
  float previousLength = 0.0f;
  float rate = 0.0f;  // length change per second
  float stiffness = 0.0f;
  float damping = 0.0f;
  float restLength = 0.1f;
  CMassPoint* first = nullptr;
  CMassPoint* second = nullptr;
};
