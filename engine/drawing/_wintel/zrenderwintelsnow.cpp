// Weather particles placed on the processor (DeformSnow).
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/_wintel/zweatherset.h"
#include "engine/system/zsysinterface.h"

namespace {

// The one record array: a frame never allocates for its weather.
float s_records[ZRenderWintel::SnowBatch * ZRenderWintel::StreakRecordFloats];

// The corners go round a square of side 1 centred on the origin, so neighbouring entries share an
// edge and half the side lies on each side of the particle's position.
constexpr float QuadCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

// Takes its argument by value, so the caller's matrix row keeps its length; a zero row stays zero
// instead of being divided by its length.
ZVec3 UnitOrZero(ZVec3 v) {
  v.NormalizeUnlessZero();
  return v;
}

}  // namespace

// Collects records and hands each full batch to DrawSnow.
class ZRenderWintel::SnowBatcher {
 public:
  // A null corners pointer selects the streak layout. The pointer is kept, not the four corners,
  // so the array must outlive the batcher. The shared array is sized by StreakRecordFloats, so the
  // snow stride must not exceed it.
  SnowBatcher(ZRenderWintel* window, const ZVec3* corners, u32 colour)
      : m_window(window),
        m_corners(corners),
        m_colour(colour),
        m_stride(corners ? SnowRecordFloats : StreakRecordFloats) {}

  // Room for the next record.
  float* Next() { return s_records + size_t(m_pending) * size_t(m_stride); }
  // The record written at Next() is complete; a full array is drawn.
  void Commit() {
    // Flushing as soon as the count reaches SnowBatch keeps Next() inside the array: between calls
    // m_pending is below SnowBatch.
    if (++m_pending == SnowBatch) Flush();
  }
  void Flush() {
    if (m_pending == 0) return;
    // The next record overwrites the array from its start, so DrawSnow must have finished with the
    // data when it returns.
    m_window->DrawSnow(s_records, m_pending, m_corners, m_colour);
    m_pending = 0;
  }
  bool HasPending() const { return m_pending != 0; }

 private:
  ZRenderWintel* m_window;
  const ZVec3* m_corners;
  u32 m_colour;
  int m_stride;
  int m_pending = 0;
};

// A factor above 1 (or not a number) must not reach past the set.
int ZRenderWintel::WeatherParticleCount(int count) const {
  // The comparisons come before the conversion to int: not-a-number fails the first and gives 0,
  // and infinity stops at count. A factor of 0.5 with 101 particles gives 50.5, so 50 are placed.
  const float used = m_weatherEffects * float(count);
  if (!(used > 0.0f)) return 0;
  return used >= float(count) ? count : int(used);
}

void ZRenderWintel::SnowCorners(const ZMat3& rotation, ZVec3 out[4]) {
  const ZVec3 n0 = UnitOrZero(rotation.r[0]), n1 = UnitOrZero(rotation.r[1]), n2 = UnitOrZero(rotation.r[2]);
  for (int i = 0; i < 4; ++i) {
    const ZVec3 c = {QuadCorners[i][0], QuadCorners[i][1], 0.0f};
    out[i] = {Vec3Dot(c, n2), Vec3Dot(c, n1), Vec3Dot(c, n0)};
  }
}

// For flakes the rotation enters only through the shared corners and their records hold
// untransformed positions; streaks are rotated and offset one by one. One batcher serves all
// boxes, so a batch can hold records of several boxes.
void ZRenderWintel::DeformSnow(const ZMat3& rotation, const ZVec3& offset, const ZWeatherSet& set) {
  ZProfileScope scope("SnowDeform");
  ZVec3 corners[4];
  SnowCorners(rotation, corners);
  const bool streaks = set.IsStreaks();
  SnowBatcher batcher(this, streaks ? nullptr : corners, set.colour);
  // A set without particles gets a count of 0, so the placing methods never index the null array.
  const int count = set.particles ? WeatherParticleCount(set.count) : 0;
  for (int box = 0; box < set.boxCount; ++box) {
    if (streaks)
      PlaceStreaksInBox(batcher, set, box, count, rotation, offset);
    else if (IsSseInUse())
      PlaceSnowInBoxSse(batcher, set, box, count);
    else
      PlaceSnowInBox(batcher, set, box, 0, count);
    if (m_snowColour != set.colour) {
      m_snowColour = set.colour;
      batcher.Flush();
    }
  }
  // Draws the last, partly filled batch; without it those particles would be missing from the
  // frame.
  batcher.Flush();
}

namespace {

// Fills the six floats of a flake record; the order must agree with what DrawSnow reads and the
// number with SnowRecordFloats.
void WriteSnowRecord(float* out, const ZVec3& p, const ZWeatherParticle& particle) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  out[3] = particle.size;
  out[4] = particle.vStart;
  out[5] = particle.vEnd;
}

}  // namespace

// Handles the half-open range from first to end, so it serves both as the whole scalar path and as
// the tail of the SSE path.
void ZRenderWintel::PlaceSnowInBox(SnowBatcher& batcher, const ZWeatherSet& set, int box, int first,
                                   int end) {
  const ZWeatherBox& shape = set.boxes[box];
  for (int i = first; i < end; ++i) {
    const ZWeatherParticle& particle = set.particles[i];
    if (!shape.Shows(particle.pathMask)) continue;
    const ZVec3 p = shape.PointAt(particle.pos.x, particle.pos.y, particle.pos.z);
    if (!set.Keeps(p)) continue;
    // Next() does not advance; only Commit counts the record, so rejected particles leave no gaps.
    WriteSnowRecord(batcher.Next(), p, particle);
    batcher.Commit();
  }
}

namespace {

// Four particles' fractions, one lane each.
struct FourFractions {
  __m128 a, b, c;
};

FourFractions LoadFractions(const ZWeatherParticle* p) {
  // _mm_setr_ps puts its first argument in lane 0, so lane i belongs to p[i], as the lane bits and
  // stored arrays later assume.
  return {_mm_setr_ps(p[0].pos.x, p[1].pos.x, p[2].pos.x, p[3].pos.x),
          _mm_setr_ps(p[0].pos.y, p[1].pos.y, p[2].pos.y, p[3].pos.y),
          _mm_setr_ps(p[0].pos.z, p[1].pos.z, p[2].pos.z, p[3].pos.z)};
}

// One component of ZWeatherBox::PointAt for four particles, in the same order of operations, so
// both paths write the same numbers.
__m128 PointComponent(const ZWeatherBox& box, int k, const FourFractions& f) {
  __m128 at[4];
  for (int i = 0; i < 4; ++i)
    at[i] = _mm_add_ps(_mm_set1_ps(box.base[i][k]), _mm_mul_ps(f.a, _mm_set1_ps(box.edge[i][k])));
  // Fraction a has moved along the four edges; c now blends 0 to 1 and 2 to 3, then b blends the
  // two results. With at = 0, 10, 20, 30, c = 0.5 and b = 0.25: near is 5, far is 25 and the
  // result 10.
  const __m128 near = _mm_add_ps(at[0], _mm_mul_ps(f.c, _mm_sub_ps(at[1], at[0])));
  const __m128 far = _mm_add_ps(at[2], _mm_mul_ps(f.c, _mm_sub_ps(at[3], at[2])));
  return _mm_add_ps(near, _mm_mul_ps(f.b, _mm_sub_ps(far, near)));
}

// Lane bits of the positions every plane keeps.
int KeptLanes(const ZWeatherSet& set, __m128 x, __m128 y, __m128 z) {
  // Starting with all bits set means a set without planes keeps all four lanes.
  __m128 kept = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (int i = 0; i < set.planeCount; ++i) {
    const ZPlane& plane = set.planes[i];
    __m128 value =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(plane.n.x), x), _mm_mul_ps(_mm_set1_ps(plane.n.y), y)),
                   _mm_mul_ps(_mm_set1_ps(plane.n.z), z));
    value = _mm_add_ps(value, _mm_set1_ps(plane.w));
    // The test is strict: a position exactly on a plane gives 0 and is dropped.
    kept = _mm_and_ps(kept, _mm_cmpgt_ps(value, _mm_setzero_ps()));
  }
  return _mm_movemask_ps(kept);
}

}  // namespace

void ZRenderWintel::PlaceSnowInBoxSse(SnowBatcher& batcher, const ZWeatherSet& set, int box, int count) {
  const ZWeatherBox& shape = set.boxes[box];
  // Rounds down to a multiple of four: of 10 particles, 8 go through the loop and numbers 8 and 9
  // through the scalar method.
  const int whole = count & ~3;
  for (int first = 0; first < whole; first += 4) {
    const ZWeatherParticle* four = set.particles + first;
    const FourFractions f = LoadFractions(four);
    // _mm_store_ps needs 16-byte aligned addresses, hence the alignas.
    alignas(16) float x[4], y[4], z[4];
    const __m128 px = PointComponent(shape, 0, f), py = PointComponent(shape, 1, f),
                 pz = PointComponent(shape, 2, f);
    _mm_store_ps(x, px);
    _mm_store_ps(y, py);
    _mm_store_ps(z, pz);
    const int kept = KeptLanes(set, px, py, pz);
    // Lanes are written in rising order, so records come out in the same order as on the scalar
    // path.
    for (int lane = 0; lane < 4; ++lane) {
      if (!(kept & (1 << lane)) || !shape.Shows(four[lane].pathMask)) continue;
      WriteSnowRecord(batcher.Next(), {x[lane], y[lane], z[lane]}, four[lane]);
      batcher.Commit();
    }
  }
  // The last particles of a count that is not a multiple of four.
  PlaceSnowInBox(batcher, set, box, whole, count);
}

void ZRenderWintel::PlaceStreaksInBox(SnowBatcher& batcher, const ZWeatherSet& set, int box, int count,
                                      const ZMat3& rotation, const ZVec3& offset) {
  const ZWeatherBox& shape = set.boxes[box];
  for (int i = 0; i < count; ++i) {
    const ZWeatherParticle& particle = set.particles[i];
    if (!shape.Shows(particle.pathMask)) continue;
    const ZVec3& f = particle.pos;
    const ZVec3 p = shape.PointAt(f.x, f.y, f.z);
    // Only the streak's own position is tested against the planes; its other end q may lie beyond
    // them.
    if (!set.Keeps(p)) continue;
    const ZVec3 q = shape.PointAt(f.x + particle.streak.x, f.y + particle.streak.y, f.z + particle.streak.z);
    const ZVec3 at = rotation.LocalToParent(p) + offset;
    // A difference of two points takes the rotation but not the offset.
    const ZVec3 along = rotation.LocalToParent(q - p);
    // The cross product is at right angles to both the streak and the line from the origin to it,
    // so the quad turns its face to the origin. If the two are parallel, side stays zero and the
    // quad has no width.
    ZVec3 side = Vec3Cross(at, along);
    side.NormalizeUnlessZero();
    side *= particle.size;
    // Stepping back half of each edge centres the quad on at. With at (0, 0, 10), along (0, 2, 0)
    // and size 1, the corners lie at x = ±0.5 and y = ±1.
    const ZVec3 base = at - 0.5f * along - 0.5f * side;
    const ZVec3 corners[4] = {base + along, base + along + side, base + side, base};
    float* out = batcher.Next();
    for (int c = 0; c < 4; ++c) {
      out[c * 3 + 0] = corners[c].x;
      out[c * 3 + 1] = corners[c].y;
      out[c * 3 + 2] = corners[c].z;
    }
    // The two v values follow the twelve position floats; size needs no slot because it is already
    // in the quad's width.
    out[12] = particle.vStart;
    out[13] = particle.vEnd;
    batcher.Commit();
  }
}
