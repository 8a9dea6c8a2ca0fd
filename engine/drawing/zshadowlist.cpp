/*
 * Tests triangles and planes against a box, and writes nested light, caster and receiver groups
 * into one buffer in a single forward pass. Opening a group reserves its header at the write
 * cursor; closing it either keeps the header or moves the cursor back over it. Calls must nest:
 * SetBuffer, BeginLight, BeginCaster, AddReceiver, EndCaster, EndLight, then FinishBuffer.
 */
#include "engine/drawing/zshadowlist.h"

#include <algorithm>
#include <cmath>

#include "engine/system/zsyscom.h"

namespace {

void WarnOverflow() { SysCom->SetSource(ZSRC)->Printf("WARNING: Shadow buffer overflow!\n"); }

// The triangle's projections onto the axis against the box's projection radius on it.
bool SeparatedOn(const ZVec3& axis, const ZVec3& half, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  float pa = Vec3Dot(axis, a), pb = Vec3Dot(axis, b), pc = Vec3Dot(axis, c);
  float lo = std::min({pa, pb, pc}), hi = std::max({pa, pb, pc});
  float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
  return lo > r || hi < -r;
}

}  // namespace

bool PlaneOverlapsBox(const ZVec3& normal, float distance, const ZVec3& half) {
  // The corners lying furthest against and along the normal. With normal (0,1,0), distance -3 and
  // half height 2 they give -5 and -1: both negative, so no overlap.
  ZVec3 nearest, farthest;
  for (int i = 0; i < 3; ++i) {
    nearest[i] = normal[i] > 0.0f ? -half[i] : half[i];
    farthest[i] = -nearest[i];
  }
  if (Vec3Dot(normal, nearest) + distance > 0.0f) return false;
  return Vec3Dot(normal, farthest) + distance >= 0.0f;
}

bool TriangleOverlapsBox(const ZVec3& half, const ZVec3& a, const ZVec3& b, const ZVec3& c) {
  const ZVec3 edges[3] = {b - a, c - b, a - c};
  const ZVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const ZVec3& e : edges) {
    for (const ZVec3& u : axes) {
      // An edge parallel to the box axis gives a zero vector, which never separates.
      if (SeparatedOn(Vec3Cross(u, e), half, a, b, c)) return false;
    }
  }
  for (const ZVec3& u : axes) {
    if (SeparatedOn(u, half, a, b, c)) return false;
  }
  ZVec3 normal = Vec3Cross(edges[0], edges[1]);
  return PlaneOverlapsBox(normal, -Vec3Dot(normal, a), half);
}

void ZShadowList::SetBuffer(uword* buffer, u32 words) {
  m_start = buffer;
  // Word 0 is kept for the light count, so the buffer needs at least one word.
  m_write = buffer + 1;
  m_end = buffer + words;
  m_lightGroup = m_casterGroup = nullptr;
  m_lightGroups = 0;
}

void ZShadowList::Append(ZBaseGeom** array, int* count, ZBaseGeom* node) {
  array[*count] = node;
  // The count stops at 127; further nodes overwrite the spare slot.
  if (*count < CandidateSlots - 1) ++*count;
}

bool ZShadowList::BeginLight(ZBaseGeom* light) {
  if (Remaining() < LightHeaderWords) {
    WarnOverflow();
    return false;
  }
  m_lightGroup = m_write;
  m_write[0] = uword(light);
  m_write[1] = 0;
  m_write[2] = 0;
  m_write += LightHeaderWords;
  ++m_lightGroups;
  return true;
}

void ZShadowList::EndLight() {
  if (!m_lightGroup) return;
  if (m_lightGroup[2] != 0) {
    // One caster with two receivers in the first group gives 1 + 3 + 2 + 2 = 8, where the next
    // light starts.
    m_lightGroup[1] = uword(m_write - m_start);
  } else {
    m_write -= LightHeaderWords;
    --m_lightGroups;
  }
  m_lightGroup = nullptr;
}

bool ZShadowList::BeginCaster(ZBaseGeom* caster) {
  if (!m_lightGroup) return false;
  if (Remaining() < CasterHeaderWords) {
    WarnOverflow();
    return false;
  }
  ++m_lightGroup[2];
  m_casterGroup = m_write;
  m_write[0] = uword(caster);
  m_write[1] = 0;
  m_write += CasterHeaderWords;
  return true;
}

void ZShadowList::AddReceiver(ZBaseGeom* node) {
  // A receiver that does not fit is dropped without a warning.
  if (!m_casterGroup || Remaining() < 1) return;
  *m_write++ = uword(node);
  ++m_casterGroup[1];
}

void ZShadowList::EndCaster() {
  if (!m_casterGroup) return;
  if (m_casterGroup[1] == 0) {
    m_write -= CasterHeaderWords;
    // Takes back BeginCaster's count, so the light must still be open.
    --m_lightGroup[2];
  }
  m_casterGroup = nullptr;
}

uword* ZShadowList::FinishBuffer() {
  m_start[0] = uword(m_lightGroups);
  return m_start;
}
