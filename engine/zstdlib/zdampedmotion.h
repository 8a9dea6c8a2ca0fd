// Closed-form motion of a point under a constant acceleration and linear drag, started at a time
// and evaluated at any later one. Without drag (k below 0.001) the path is the parabola
// A dt^2 + B dt + C; with drag it is B e^(-k dt) + C + A dt, A being the terminal velocity.
#pragma once

#include "engine/zstdlib/zvec3.h"

class ZLoadGame;
class ZSaveGame;

class ZDampedMotion {
 public:
  static constexpr float MinDrag = 0.001f;

  void Clear();
  // A motion from pStart with velocity vStart under acceleration a and drag k (a negative k is
  // taken as 0) from time t0 (seconds).
  void Start(const ZVec3& pStart, const ZVec3& vStart, const ZVec3& a, float k, float t0);
  void GetPosition(ZVec3* position, float t) const;
  void GetVelocity(ZVec3* velocity, float t) const;
  void GetPosAndVel(ZVec3* position, ZVec3* velocity, float t) const;
  // A, k, C, B, t0.
  void Save(ZSaveGame* stream) const;
  void Load(ZLoadGame* stream);

  const ZVec3& GetA() const { return m_a; }
  float GetDrag() const { return m_k; }
  const ZVec3& GetC() const { return m_c; }
  const ZVec3& GetB() const { return m_b; }
  float GetStartTime() const { return m_t0; }

 private:
  bool HasDrag() const { return m_k >= MinDrag; }

  ZVec3 m_a = {};
  float m_k = 0.0f;
  ZVec3 m_c = {};
  ZVec3 m_b = {};
  float m_t0 = 0.0f;
};
