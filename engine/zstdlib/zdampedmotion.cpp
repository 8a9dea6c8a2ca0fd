/*
 * Start solves the coefficients once, and the getters only evaluate them for the time elapsed
 * since m_t0. The coefficients mean different things with and without drag, so m_k, which picks
 * the form, must stay paired with the ones computed for it.
 */
#include "engine/zstdlib/zdampedmotion.h"

#include <cmath>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace {

// A vector is saved as its three floats.
void SaveVec3(ZSaveGame* stream, const ZVec3& v) {
  stream->Write(v.x);
  stream->Write(v.y);
  stream->Write(v.z);
}

void LoadVec3(ZLoadGame* stream, ZVec3* v) {
  stream->Read(&v->x);
  stream->Read(&v->y);
  stream->Read(&v->z);
}

}  // namespace

void ZDampedMotion::Clear() { *this = ZDampedMotion(); }

void ZDampedMotion::Start(const ZVec3& pStart, const ZVec3& vStart, const ZVec3& a, float k, float t0) {
  m_k = k < 0.0f ? 0.0f : k;
  m_t0 = t0;
  if (!HasDrag()) {
    m_b = vStart;
    m_c = pStart;
    // Stored halved, so GetPosAndVel doubles it again for the velocity.
    m_a = a * 0.5f;
    return;
  }
  // Each step needs the one before. Per axis, a = 10, k = 2, vStart = 1, pStart = 0 give A = 5, B
  // = 2, C = -2; at dt = 0 the position is 2 - 2 = 0 and the velocity 5 - 2 * 2 = 1.
  m_a = a * (1.0f / m_k);
  m_b = (m_a - vStart) * (1.0f / m_k);
  m_c = pStart - m_b;
}

void ZDampedMotion::GetPosition(ZVec3* position, float t) const {
  ZVec3 velocity;
  GetPosAndVel(position, &velocity, t);
}

void ZDampedMotion::GetVelocity(ZVec3* velocity, float t) const {
  ZVec3 position;
  GetPosAndVel(&position, velocity, t);
}

void ZDampedMotion::GetPosAndVel(ZVec3* position, ZVec3* velocity, float t) const {
  float dt = t - m_t0;
  if (HasDrag()) {
    float e = std::exp(-m_k * dt);
    *position = m_b * e + m_c + m_a * dt;
    *velocity = m_a - m_b * (m_k * e);
  } else {
    *position = m_a * (dt * dt) + m_b * dt + m_c;
    *velocity = m_a * (2.0f * dt) + m_b;
  }
}

void ZDampedMotion::Save(ZSaveGame* stream) const {
  SaveVec3(stream, m_a);
  stream->Write(m_k);
  SaveVec3(stream, m_c);
  SaveVec3(stream, m_b);
  stream->Write(m_t0);
}

void ZDampedMotion::Load(ZLoadGame* stream) {
  // The reads must follow the order of the writes in Save.
  LoadVec3(stream, &m_a);
  stream->Read(&m_k);
  LoadVec3(stream, &m_c);
  LoadVec3(stream, &m_b);
  stream->Read(&m_t0);
}
