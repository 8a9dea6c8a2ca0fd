// The three vertex-lighting kernels (see zvertexlight.h for the model). The float kernel is the
// reference: exact square roots and divisions, one vertex at a time, early-outs. The fixed-point
// kernel computes geometry and intensity in floating point and the colour products in 4.12 fixed
// point, four 16-bit lanes at a time: a product keeps the high half of the 32-bit product shifted
// left by 4, and sums wrap without saturation, as the packed 16-bit instructions do. The vector
// kernel lights four vertices per step with approximate reciprocals and clamps instead of tests.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/zvertexlight.h"
#include "engine/drawing/zprimrecord.h"

namespace {

// Adds the light of a list of records to the accumulators of the current batch, in float,
// fixed-point or four-lane vector arithmetic. Each kernel takes the lights one by one and runs
// over all vertices for each, with separate paths for ambient records and for kinds 0 to 2. The
// float and fixed-point kernels share the scalar intensity functions, while the vector kernel has
// its own branch-free versions fed from the splatted fields. Materials and starting light values
// must be in the batch arrays before a kernel runs, and the sums stay there for the caller to
// read.
struct Vertex {
  ZVec3 position;
  ZVec3 normal;
};

Vertex ReadVertex(const u8* vertices, int index) {
  Vertex v;
  // Only the leading position and normal of the record are copied; the stride steps over the rest.
  // Copying bytes makes no demand on the alignment of the vertex pointer.
  memcpy(&v, vertices + size_t(index) * ZPrimRecord::VertexBytes, sizeof v);
  return v;
}

// Rises from 0 to 1 with zero slope at both ends: 0.25 gives 0.156 and 0.5 gives 0.5. It turns
// back down past 1, so callers must keep s within 0 to 1.
float SoftEdge(float s) { return s * s * (3.0f - 2.0f * s); }

// Whether a light of kind 0 to 2 takes part under the kernel flags.
bool Lights(const ZVertexLight& light, u32 flags) {
  return !(flags & VERTEXLIGHT_ONLY_FLAGGED) || (light.flags & 1);
}

float PointIntensity(const ZVertexLight& light, const Vertex& v) {
  const ZVec3 d = v.position - light.position;
  const float nd = Vec3Dot(v.normal, d);
  // The vector d runs from the light to the vertex, so a surface facing the light has a negative
  // product. A vertex exactly at the light gives 0 and leaves here, before the division by
  // distance.
  if (nd >= 0.0f) return 0.0f;
  const float d2 = Vec3Dot(d, d);
  if (d2 > light.farSquared) return 0.0f;
  const float distance = std::sqrt(d2);
  // With near 10, far 20 and a falloff of 0.1, a vertex 15 away gets (20 - 15) x 0.1 = 0.5. If its
  // normal points straight at the light, -nd / distance is 1 and the result is 0.5.
  const float factor = d2 < light.nearSquared ? 1.0f : (light.farRadius - distance) * light.falloff;
  return -nd / distance * factor;
}

float SpotIntensity(const ZVertexLight& light, const Vertex& v) {
  const ZVec3 d = v.position - light.position;
  const float nd = Vec3Dot(v.normal, d);
  if (nd >= 0.0f) return 0.0f;
  const float d2 = Vec3Dot(d, d);
  if (d2 >= light.farSquared) return 0.0f;
  const float distance = std::sqrt(d2);
  // Dividing by the distance makes this the cosine of the angle off the axis, given a unit-length
  // row 0. A larger value therefore means closer to the axis.
  const float c = Vec3Dot(d, light.orientation.r[0]) / distance;
  if (c < light.outerCos) return 0.0f;
  const float factor = distance <= light.nearRadius ? 1.0f : (light.farRadius - distance) * light.falloff;
  float intensity = -nd / distance * factor;
  // With an outer cosine of 0.8, an inner one of 0.9 and a coneInverse of 10, c = 0.85 gives s =
  // 0.5 and halves the intensity. The outer test above keeps s from going negative.
  if (c < light.innerCos) intensity *= SoftEdge((c - light.outerCos) * light.coneInverse);
  return intensity;
}

// One side of the projector's picture: 1 inside the edge, fading to 0 at the border.
float ProjectorSide(float u, const ZVertexLight& light) {
  // With an edge start of 0.75 and a scale of 4, u = 0.875 gives 0.5 and u = 1 gives 0. The caller
  // has already rejected u above 1, so the result does not drop below 0.
  return u > light.edgeStart ? 1.0f - (u - light.edgeStart) * light.edgeScale : 1.0f;
}

float ProjectorIntensity(const ZVertexLight& light, const Vertex& v) {
  const ZVec3 d = v.position - light.position;
  const float facing = -Vec3Dot(v.normal, d);
  if (facing <= 0.0f) return 0.0f;
  const ZVec3 q = light.orientation.ParentToLocal(d);
  // This must come before the divisions by q.z. The absolute values below discard the sign, so a
  // vertex behind the light would otherwise land in the picture as a mirror image.
  if (q.z <= 0.0f) return 0.0f;
  const float q2 = Vec3Dot(q, q);
  if (q2 > light.farSquared) return 0.0f;
  const float distance = std::sqrt(q2);
  const float u = std::fabs(q.x * light.xScale / q.z);
  const float w = std::fabs(q.y * light.yScale / q.z);
  if (u > 1.0f || w > 1.0f) return 0.0f;
  const float factor = q2 < light.nearSquared ? 1.0f : (light.farRadius - distance) * light.falloff;
  // The sides are multiplied before the curve is applied, so corners fade faster than edges: two
  // sides of 0.5 give 0.25, which the curve turns into 0.156.
  return facing / distance * factor * SoftEdge(ProjectorSide(u, light) * ProjectorSide(w, light));
}

// The intensity of a light of kind 0 to 2 at the vertex; 0 where it does not reach.
float Intensity(const ZVertexLight& light, const Vertex& v) {
  switch (light.kind) {
    case LIGHTKIND_SPOT:
      return SpotIntensity(light, v);
    case LIGHTKIND_POINT:
      return PointIntensity(light, v);
    // The kernels filter out kinds above LIGHTKIND_SPOTEX before calling, so only the projector
    // arrives here.
    default:
      return ProjectorIntensity(light, v);
  }
}

// The hemisphere blend of an ambient light: 0 with the normal along its axis, 1 against it.
float HemisphereBlend(const ZVertexLight& light, const ZVec3& normal) {
  return (1.0f - Vec3Dot(normal, light.orientation.r[0])) * 0.5f;
}

// Float kernel ----------------------------------------------------------------------------------

void AddFloat(float* accumulator, const float* material, const ZVec3& colour, float scale) {
  accumulator[0] += material[0] * colour.x * scale;
  accumulator[1] += material[1] * colour.y * scale;
  accumulator[2] += material[2] * colour.z * scale;
}

void AmbientFloat(const ZVertexLight& light, const u8* vertices, int count, u32 flags) {
  ZLightBatchFloat& batch = LightBatchFloat();
  for (int i = 0; i < count; ++i) {
    float* accumulator = batch.light[i];
    if (flags & VERTEXLIGHT_ONLY_FLAGGED) {
      // A material of 1 leaves the light's colour unmodulated.
      const float ones[3] = {1.0f, 1.0f, 1.0f};
      AddFloat(accumulator, ones, light.colour, 1.0f);
    } else if (flags & VERTEXLIGHT_FLAT_AMBIENT) {
      AddFloat(accumulator, batch.material[i], light.colour, 1.0f);
    } else {
      const float t = HemisphereBlend(light, ReadVertex(vertices, i).normal);
      AddFloat(accumulator, batch.material[i], light.colour + light.difference * t, 1.0f);
    }
  }
}

// Fixed-point kernel -----------------------------------------------------------------------------

s16 MulFixed(s16 a, s16 b) {
  // Multiplying 1.0 by 1.0 is 4096 x 4096 = 2^24, whose high half 256 shifted by 4 is 4096 again.
  // The low four bits of a result are always 0. Products of 8.0 or more wrap: 3.0 x 3.0 comes out
  // as -7.0.
  const s32 high = (s32(a) * s32(b)) >> 16;
  return s16(u16(u32(high) << 4));
}

// The sum is formed unsigned and cut to 16 bits, so 7.0 + 2.0 (28672 + 8192) wraps to -7.0. Totals
// must stay below 8.0 to keep their meaning.
s16 AddWrapping(s16 a, s16 b) { return s16(u16(u16(a) + u16(b))); }

// accumulator += a x b in four lanes.
void AddProduct(s16* accumulator, const s16* a, const s16* b) {
  for (int lane = 0; lane < 4; ++lane)
    accumulator[lane] = AddWrapping(accumulator[lane], MulFixed(a[lane], b[lane]));
}

void AmbientFixed(const ZVertexLight& light, const u8* vertices, int count, u32 flags) {
  ZLightBatchFixed& batch = LightBatchFixed();
  for (int i = 0; i < count; ++i) {
    s16* accumulator = batch.light[i];
    if (flags & VERTEXLIGHT_ONLY_FLAGGED) {
      for (int lane = 0; lane < 4; ++lane)
        accumulator[lane] = AddWrapping(accumulator[lane], light.fixedColour[lane]);
    } else if (flags & VERTEXLIGHT_FLAT_AMBIENT) {
      AddProduct(accumulator, light.fixedColour, batch.material[i]);
    } else {
      // The blend is done before the material product. For t = 0.5 (2048), a difference of 0.8
      // (3276) and a colour of 0.2 (819), the product is 1632 and the sum 2451, just under 0.6.
      const s16 t = VertexLightFixed(HemisphereBlend(light, ReadVertex(vertices, i).normal));
      s16 colour[4];
      for (int lane = 0; lane < 4; ++lane)
        colour[lane] = AddWrapping(light.fixedColour[lane], MulFixed(t, light.fixedDifference[lane]));
      AddProduct(accumulator, colour, batch.material[i]);
    }
  }
}

void DirectFixed(const ZVertexLight& light, const u8* vertices, int count) {
  ZLightBatchFixed& batch = LightBatchFixed();
  for (int i = 0; i < count; ++i) {
    // The intensities of the whole batch are stored first, and the products below read them back.
    // Each light overwrites those of the one before. Vertices out of reach store 0 and so add
    // nothing.
    const s16 intensity = VertexLightFixed(Intensity(light, ReadVertex(vertices, i)));
    for (s16& lane : batch.intensity[i]) lane = intensity;
  }
  // The colour products four vertices per step.
  for (int first = 0; first < count; first += 4) {
    // The last group may be short: a count of 6 gives vertices 0 to 3, then 4 and 5.
    const int end = first + 4 < count ? first + 4 : count;
    for (int i = first; i < end; ++i) {
      s16 lit[4];
      for (int lane = 0; lane < 4; ++lane)
        lit[lane] = MulFixed(batch.intensity[i][lane], light.fixedColour[lane]);
      // Intensity meets the light's colour first and the material second. Each product drops low
      // bits, so another order could change the result slightly.
      AddProduct(batch.light[i], lit, batch.material[i]);
    }
  }
}

// Vector kernel ----------------------------------------------------------------------------------

__m128 Clamp01(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }
// The same curve as SoftEdge, with s + s in place of 2s. It likewise needs s within 0 to 1.
__m128 SoftEdge4(__m128 s) {
  return _mm_mul_ps(_mm_mul_ps(s, s), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(s, s)));
}
__m128 Dot4(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

struct Lanes {
  const ZVertexLight& light;
  // An aligned load faults on an address that is not a multiple of 16. The record's alignas(16),
  // with splat as its first field and 16 bytes per entry, meets that, so splat must stay in front.
  __m128 Splat(int field) const { return _mm_load_ps(light.splat[field]); }
};

// Positions and normals of the batch as structure of arrays, the lanes past count zero.
void LoadVectorInputs(const u8* vertices, int count) {
  ZLightBatchVector& batch = LightBatchVector();
  // Rounds up to whole groups of four: 5 becomes 8, and 32 stays 32, within the arrays. The zero
  // normals of the padding lanes make their facing term 0 in DirectVector.
  const int padded = (count + 3) & ~3;
  for (int i = 0; i < padded; ++i) {
    const Vertex v = i < count ? ReadVertex(vertices, i) : Vertex{};
    batch.input[ZLightBatchVector::PX][i] = v.position.x;
    batch.input[ZLightBatchVector::PY][i] = v.position.y;
    batch.input[ZLightBatchVector::PZ][i] = v.position.z;
    batch.input[ZLightBatchVector::NX][i] = v.normal.x;
    batch.input[ZLightBatchVector::NY][i] = v.normal.y;
    batch.input[ZLightBatchVector::NZ][i] = v.normal.z;
  }
}

// The load is aligned, so first must be a multiple of 4.
__m128 Input(int component, int first) { return _mm_load_ps(&LightBatchVector().input[component][first]); }

void Accumulate(int first, __m128 r, __m128 g, __m128 b) {
  ZLightBatchVector& batch = LightBatchVector();
  float* out[3] = {&batch.light[0][first], &batch.light[1][first], &batch.light[2][first]};
  const __m128 add[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) _mm_store_ps(out[c], _mm_add_ps(_mm_load_ps(out[c]), add[c]));
}

void AmbientVector(const ZVertexLight& light, int steps, u32 flags) {
  const Lanes l{light};
  const __m128 colour[3] = {l.Splat(ZVertexLight::SPLAT_COLOUR_R), l.Splat(ZVertexLight::SPLAT_COLOUR_G),
                            l.Splat(ZVertexLight::SPLAT_COLOUR_B)};
  const __m128 diff[3] = {l.Splat(ZVertexLight::SPLAT_DIFF_R), l.Splat(ZVertexLight::SPLAT_DIFF_G),
                          l.Splat(ZVertexLight::SPLAT_DIFF_B)};
  for (int step = 0; step < steps; ++step) {
    const int first = step * 4;
    __m128 out[3];
    __m128 t = _mm_setzero_ps();
    // Under either flag t stays 0, so the blend below reduces to the plain colour. Only
    // VERTEXLIGHT_ONLY_FLAGGED also leaves out the material.
    if (!(flags & (VERTEXLIGHT_ONLY_FLAGGED | VERTEXLIGHT_FLAT_AMBIENT))) {
      const __m128 axisDot = Dot4(Input(ZLightBatchVector::NX, first), Input(ZLightBatchVector::NY, first),
                                  Input(ZLightBatchVector::NZ, first), l.Splat(ZVertexLight::SPLAT_ROW0_X),
                                  l.Splat(ZVertexLight::SPLAT_ROW0_Y), l.Splat(ZVertexLight::SPLAT_ROW0_Z));
      t = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), axisDot), _mm_set1_ps(0.5f));
    }
    for (int c = 0; c < 3; ++c) {
      const __m128 material = Input(ZLightBatchVector::MR + c, first);
      const __m128 blended = _mm_add_ps(colour[c], _mm_mul_ps(t, diff[c]));
      out[c] = (flags & VERTEXLIGHT_ONLY_FLAGGED) ? colour[c] : _mm_mul_ps(material, blended);
    }
    Accumulate(first, out[0], out[1], out[2]);
  }
}

// The projector's picture term of four vertices: soft edges, 0 behind the light.
__m128 ProjectorTerm(const Lanes& l, __m128 lx, __m128 ly, __m128 lz) {
  // Q = orientation x (V - P) with L = P - V.
  const __m128 zero = _mm_setzero_ps();
  // Rows 2, 1 and 0 give x, y and z, so row 0 is the direction of projection. The subtraction from
  // zero undoes the reversed sense of L.
  const __m128 qx =
      _mm_sub_ps(zero, Dot4(lx, ly, lz, l.Splat(ZVertexLight::SPLAT_ROW2_X),
                            l.Splat(ZVertexLight::SPLAT_ROW2_Y), l.Splat(ZVertexLight::SPLAT_ROW2_Z)));
  const __m128 qy =
      _mm_sub_ps(zero, Dot4(lx, ly, lz, l.Splat(ZVertexLight::SPLAT_ROW1_X),
                            l.Splat(ZVertexLight::SPLAT_ROW1_Y), l.Splat(ZVertexLight::SPLAT_ROW1_Z)));
  const __m128 qz =
      _mm_sub_ps(zero, Dot4(lx, ly, lz, l.Splat(ZVertexLight::SPLAT_ROW0_X),
                            l.Splat(ZVertexLight::SPLAT_ROW0_Y), l.Splat(ZVertexLight::SPLAT_ROW0_Z)));
  const __m128 ahead = _mm_cmpgt_ps(qz, zero);
  // Lanes at or behind the light divide by 1 instead of qz, which keeps the division finite. The
  // same mask clears their result at the end.
  const __m128 inverseZ = _mm_div_ps(
      _mm_set1_ps(1.0f), _mm_or_ps(_mm_and_ps(ahead, qz), _mm_andnot_ps(ahead, _mm_set1_ps(1.0f))));
  // Clearing the sign bit gives the absolute value.
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 u =
      _mm_and_ps(absMask, _mm_mul_ps(_mm_mul_ps(qx, l.Splat(ZVertexLight::SPLAT_X_SCALE)), inverseZ));
  const __m128 v =
      _mm_and_ps(absMask, _mm_mul_ps(_mm_mul_ps(qy, l.Splat(ZVertexLight::SPLAT_Y_SCALE)), inverseZ));
  const __m128 edge = l.Splat(ZVertexLight::SPLAT_EDGE_START);
  const __m128 edgeScale = l.Splat(ZVertexLight::SPLAT_EDGE_SCALE);
  const __m128 one = _mm_set1_ps(1.0f);
  // For an edge start below 1 the clamp does the work of the scalar kernel's border test. With an
  // edge of 0.75 and a scale of 4, u = 1.2 gives -0.8 and becomes 0, while u = 0.5 gives 2 and
  // becomes 1.
  const __m128 su = Clamp01(_mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(u, edge), edgeScale)));
  const __m128 sv = Clamp01(_mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(v, edge), edgeScale)));
  return _mm_and_ps(ahead, SoftEdge4(_mm_mul_ps(su, sv)));
}

void DirectVector(const ZVertexLight& light, int steps) {
  const Lanes l{light};
  for (int step = 0; step < steps; ++step) {
    const int first = step * 4;
    // L runs from the vertex to the light, opposite to d in the scalar functions. The facing
    // product is therefore positive on lit surfaces, and the spot cosine below has to be negated.
    const __m128 lx = _mm_sub_ps(l.Splat(ZVertexLight::SPLAT_POS_X), Input(ZLightBatchVector::PX, first));
    const __m128 ly = _mm_sub_ps(l.Splat(ZVertexLight::SPLAT_POS_Y), Input(ZLightBatchVector::PY, first));
    const __m128 lz = _mm_sub_ps(l.Splat(ZVertexLight::SPLAT_POS_Z), Input(ZLightBatchVector::PZ, first));
    // Both the inverse distance and the distance taken from it are estimates, so results differ
    // slightly from the float kernel's.
    const __m128 inverseDistance = _mm_rsqrt_ps(Dot4(lx, ly, lz, lx, ly, lz));
    const __m128 distance = _mm_rcp_ps(inverseDistance);
    // Zero must stay the second operand. A vertex at the light multiplies 0 by infinity, and
    // _mm_max_ps answers its second operand when the first is NaN, so the lane becomes 0 instead
    // of spoiling the sum.
    const __m128 facing =
        _mm_max_ps(_mm_mul_ps(Dot4(Input(ZLightBatchVector::NX, first), Input(ZLightBatchVector::NY, first),
                                   Input(ZLightBatchVector::NZ, first), lx, ly, lz),
                              inverseDistance),
                   _mm_setzero_ps());
    // One clamp replaces the near and far tests. With far 20 and a falloff of 0.1, distance 5
    // gives 1.5, held at 1, and distance 25 gives -0.5, held at 0.
    const __m128 factor = Clamp01(_mm_mul_ps(_mm_sub_ps(l.Splat(ZVertexLight::SPLAT_FAR), distance),
                                             l.Splat(ZVertexLight::SPLAT_FALLOFF)));
    __m128 intensity = _mm_mul_ps(facing, factor);
    if (light.kind == LIGHTKIND_SPOT) {
      const __m128 c =
          _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), Dot4(lx, ly, lz, l.Splat(ZVertexLight::SPLAT_ROW0_X),
                                                       l.Splat(ZVertexLight::SPLAT_ROW0_Y),
                                                       l.Splat(ZVertexLight::SPLAT_ROW0_Z))),
                     inverseDistance);
      // The clamp covers both cone limits. With an outer cosine of 0.8 and an inverse of 10, c =
      // 0.7 becomes 0 and c = 0.95 becomes 1.
      const __m128 s = Clamp01(_mm_mul_ps(_mm_sub_ps(c, l.Splat(ZVertexLight::SPLAT_OUTER_COS)),
                                          l.Splat(ZVertexLight::SPLAT_CONE_INVERSE)));
      intensity = _mm_mul_ps(intensity, SoftEdge4(s));
    } else if (light.kind == LIGHTKIND_SPOTEX) {
      intensity = _mm_mul_ps(intensity, ProjectorTerm(l, lx, ly, lz));
    }
    __m128 out[3];
    for (int c = 0; c < 3; ++c)
      out[c] = _mm_mul_ps(
          _mm_mul_ps(Input(ZLightBatchVector::MR + c, first), l.Splat(ZVertexLight::SPLAT_COLOUR_R + c)),
          intensity);
    Accumulate(first, out[0], out[1], out[2]);
  }
}

}  // namespace

void LightVerticesFloat(const u8* vertices, int count, const ZVertexLight* lights, int lightCount,
                        u32 flags) {
  ZLightBatchFloat& batch = LightBatchFloat();
  for (int n = 0; n < lightCount; ++n) {
    const ZVertexLight& light = lights[n];
    // Ambient records are handled before the Lights test, so they add their colour whatever their
    // own flag bit 0 says. The next line then skips them, as their kind is above LIGHTKIND_SPOTEX.
    if (light.kind == LIGHTKIND_CONSTANT) AmbientFloat(light, vertices, count, flags);
    if (light.kind > LIGHTKIND_SPOTEX || !Lights(light, flags)) continue;
    for (int i = 0; i < count; ++i) {
      const float intensity = Intensity(light, ReadVertex(vertices, i));
      if (intensity != 0.0f) AddFloat(batch.light[i], batch.material[i], light.colour, intensity);
    }
  }
}

void LightVerticesFixed(const u8* vertices, int count, const ZVertexLight* lights, int lightCount,
                        u32 flags) {
  for (int n = 0; n < lightCount; ++n) {
    const ZVertexLight& light = lights[n];
    if (light.kind == LIGHTKIND_CONSTANT) AmbientFixed(light, vertices, count, flags);
    if (light.kind > LIGHTKIND_SPOTEX || !Lights(light, flags)) continue;
    DirectFixed(light, vertices, count);
  }
}

void LightVerticesVector(const u8* vertices, int count, const ZVertexLight* lights, int lightCount,
                         u32 flags) {
  // One load serves every light, because the records are already in the item's frame. The
  // materials are not loaded here and must have been set by the drawer.
  LoadVectorInputs(vertices, count);
  // Rounded up to match the padding: 5 vertices take 2 steps. The accumulator lanes past count are
  // written too and hold nothing of use.
  const int steps = (count + 3) / 4;
  for (int n = 0; n < lightCount; ++n) {
    const ZVertexLight& light = lights[n];
    if (light.kind == LIGHTKIND_CONSTANT) AmbientVector(light, steps, flags);
    if (light.kind > LIGHTKIND_SPOTEX || !Lights(light, flags)) continue;
    DirectVector(light, steps);
  }
}
