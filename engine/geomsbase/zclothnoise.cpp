/*
 * Hashes the eight corners of the lattice cell around a point to gradients and blends their dot
 * products with the point's distances to those corners. AxisOf splits each coordinate into cell
 * and fractions, the permutation table turns the cell into gradient indices, and Curve weights the
 * blends. All calls share one static table set, which ClothNoise fills if ClothNoiseInit has not
 * run.
 */
#include "engine/geomsbase/zclothnoise.h"

#include <cmath>

#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zrand.h"

namespace {

constexpr int Size = 256;
constexpr int Mask = Size - 1;
constexpr int Entries = Size + Size + 2;
// Keeps moderately negative coordinates positive, so that truncation rounds down: -0.25 becomes
// 4095.75, cell 255 with fraction 0.75 and upper corner 0.
constexpr double Offset = 4096.0;
// Past this a float has no fraction worth blending and the integer part could not be taken.
constexpr double Largest = 1e9;

struct NoiseTables {
  int permutation[Entries];
  ZVec3 gradient[Entries];
  bool made = false;
};

NoiseTables& Tables() {
  static NoiseTables tables;
  return tables;
}

// The lattice cell below the coordinate and the fractions to its two corners.
struct Axis {
  int low, high;
  float r0, r1;
};

Axis AxisOf(float coordinate) {
  double t = double(coordinate) + Offset;
  // Written as a negated comparison so that NaN fails it too; converting such a value to long
  // would be undefined.
  if (!(std::fabs(t) < Largest)) t = 0.0;
  const long whole = long(t);
  const float fraction = float(t - double(whole));
  const int low = int(whole & Mask);
  return {low, (low + 1) & Mask, fraction, fraction - 1.0f};
}

float Curve(float f) { return f * f * (3.0f - 2.0f * f); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }
float At(const ZVec3& g, float x, float y, float z) { return x * g.x + y * g.y + z * g.z; }

}  // namespace

void ClothNoiseInit() {
  NoiseTables& t = Tables();
  for (int i = 0; i < Size; ++i) {
    t.permutation[i] = i;
    ZVec3 g;
    g.x = EngineRandomUnit();
    g.y = EngineRandomUnit();
    g.z = EngineRandomUnit();
    if (!g.IsZero()) g = g * (1.0f / g.Length());
    t.gradient[i] = g;
  }
  // Swapping keeps the values a permutation of 0..255, which bounds the sums ClothNoise uses as
  // indices to 510.
  for (int i = 0; i < Size; ++i) {
    const int j = CRand() & Mask;
    const int kept = t.permutation[i];
    t.permutation[i] = t.permutation[j];
    t.permutation[j] = kept;
  }
  // The last two rounds copy entries 256 and 257, which the first two rounds have already filled.
  for (int i = 0; i < Size + 2; ++i) {
    t.permutation[Size + i] = t.permutation[i];
    t.gradient[Size + i] = t.gradient[i];
  }
  t.made = true;
}

float ClothNoise(const ZVec3& point) {
  NoiseTables& t = Tables();
  if (!t.made) ClothNoiseInit();
  const Axis x = AxisOf(point.x), y = AxisOf(point.y), z = AxisOf(point.z);
  const int* p = t.permutation;
  const int i = p[x.low], j = p[x.high];
  const int b00 = p[i + y.low], b10 = p[j + y.low], b01 = p[i + y.high], b11 = p[j + y.high];
  const float sx = Curve(x.r0), sy = Curve(y.r0), sz = Curve(z.r0);
  const ZVec3* g = t.gradient;
  // Blends the four corners of one z face, along x and then y; the outer blend joins the two
  // faces.
  auto plane = [&](int bz, float rz) {
    const float a = Lerp(sx, At(g[b00 + bz], x.r0, y.r0, rz), At(g[b10 + bz], x.r1, y.r0, rz));
    const float b = Lerp(sx, At(g[b01 + bz], x.r0, y.r1, rz), At(g[b11 + bz], x.r1, y.r1, rz));
    return Lerp(sy, a, b);
  };
  return Lerp(sz, plane(z.low, z.r0), plane(z.high, z.r1));
}
