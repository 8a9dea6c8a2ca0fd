// Light records in the item's frame, the kernels' batch arrays and the lit entry points of the strip
// drawers (see zvertexlight.h). The kernels are in zvertexlightkernels.cpp.
#include "engine/drawing/_wintel/zvertexlight.h"

#include <cmath>
#include <cstring>

#include "engine/drawing/zprimrecord.h"

namespace {

// Turns a light primitive into a record in the item's own frame and runs a batch of vertices
// through one of three lighting kernels. Fill computes the scalars first, and FillSplats then
// copies them into four-lane vectors. A lit draw goes through the three static arrays below: the
// drawer's preparation fills them, the kernel adds light into them and the finishing step reads
// them. As the arrays are shared by every drawer, one draw must finish before the next starts.
ZLightBatchFloat s_floatBatch;
ZLightBatchFixed s_fixedBatch;
ZLightBatchVector s_vectorBatch;

// An A8R8G8B8 word's red, green and blue scaled.
ZVec3 ColourOf(u32 argb, float scale) {
  // The top byte is ignored. With a scale of 1/255, 0xFF804020 gives about (0.50, 0.25, 0.13).
  return {float((argb >> 16) & 0xFF) * scale, float((argb >> 8) & 0xFF) * scale, float(argb & 0xFF) * scale};
}

// Blue, green, red and the fourth value, as the fixed-point kernel reads colours.
void FixedColour(s16 out[4], const ZVec3& colour, s16 fourth) {
  out[0] = VertexLightFixed(colour.z);
  out[1] = VertexLightFixed(colour.y);
  out[2] = VertexLightFixed(colour.x);
  out[3] = fourth;
}

}  // namespace

s16 VertexLightFixed(float value) {
  const float scaled = value * 4096.0f;
  // The negated test also catches NaN, which leaves with -32768 instead of reaching a cast that is
  // undefined for it. Other values are cut toward zero: 0.3 gives 1228, and 8.0 gives 32768, held
  // at 32767.
  if (!(scaled > -32768.0f)) return -32768;
  return scaled < 32767.0f ? s16(scaled) : s16(32767);
}

ZLightBatchFloat& LightBatchFloat() { return s_floatBatch; }
ZLightBatchFixed& LightBatchFixed() { return s_fixedBatch; }
ZLightBatchVector& LightBatchVector() { return s_vectorBatch; }

void ZVertexLight::Fill(const ZLightRecord& data, u32 lightFlags, const ZMatPos& light, const ZMatPos& item) {
  // Fields that the light's kind does not use stay 0, so FillSplats can copy all of them without
  // looking at the kind.
  memset(static_cast<void*>(this), 0, sizeof *this);
  kind = data.kind;
  flags = lightFlags;
  position = item.mat.ParentToLocal(light.pos - item.pos);
  Mat3MultiplyTransposedTo(orientation, light.mat, item.mat);
  const float scale = data.multiplier * (1.0f / 255.0f);
  if (kind == LIGHTKIND_CONSTANT) {
    // The blend runs from this colour at t = 0 to the record's other colour at t = 1. With reds of
    // 51 and 255 and a multiplier of 1, colour is 0.2 and difference 0.8, so t = 0.5 gives 0.6.
    colour = ColourOf(data.constantWord, scale);
    difference = ColourOf(data.colour, scale) - colour;
    FixedColour(fixedDifference, difference, 0);
  } else if (kind <= LIGHTKIND_SPOTEX) {
    colour = ColourOf(data.colour, scale);
    nearRadius = data.nearRange;
    nearSquared = nearRadius * nearRadius;
    farRadius = data.farRange;
    farSquared = farRadius * farRadius;
    // A light without a fall-off band is full or nothing: no division by zero.
    falloff = farRadius > nearRadius ? 1.0f / (farRadius - nearRadius) : 0.0f;
  }
  if (kind == LIGHTKIND_SPOT || kind == LIGHTKIND_SPOTEX) {
    outerCos = data.cosFallOff;
    innerCos = data.cosHotSpot;
    halfAngle = data.fallOff;
    coneInverse = data.coneInverse;
  }
  if (kind == LIGHTKIND_SPOTEX) {
    // The scales map the picture's borders to 1. An aspect of 4 and an outer tangent of 0.5 give
    // xScale 1 and yScale 4, so the picture reaches |x/z| = 1 and |y/z| = 0.25. Both the aspect
    // and the tangent must be above 0, since they are divided by.
    const float tanOuter = std::tan(data.fallOff);
    xScale = 1.0f / (std::sqrt(data.aspect) * tanOuter);
    yScale = xScale * data.aspect;
    edgeStart = std::tan(data.hotSpot) / tanOuter;
    edgeScale = edgeStart < 1.0f ? 1.0f / (1.0f - edgeStart) : 0.0f;
  }
  // The 4096 is 1.0, so the fourth lane carries the material's fourth value scaled by intensity
  // alone. Both branches above must have set colour by now.
  FixedColour(fixedColour, colour, 4096);
  FillSplats();
}

void ZVertexLight::FillSplats() {
  // The order must match the Splat enum entry for entry, since the vector kernel finds each value
  // by that index. A scalar changed after Fill needs another call here.
  const float scalars[SPLAT_COUNT] = {position.x,
                                      position.y,
                                      position.z,
                                      orientation.r[2].x,
                                      orientation.r[2].y,
                                      orientation.r[2].z,
                                      orientation.r[1].x,
                                      orientation.r[1].y,
                                      orientation.r[1].z,
                                      orientation.r[0].x,
                                      orientation.r[0].y,
                                      orientation.r[0].z,
                                      colour.x,
                                      colour.y,
                                      colour.z,
                                      difference.x,
                                      difference.y,
                                      difference.z,
                                      xScale,
                                      yScale,
                                      edgeStart,
                                      edgeScale,
                                      farRadius,
                                      falloff,
                                      outerCos,
                                      coneInverse};
  for (int i = 0; i < SPLAT_COUNT; ++i)
    for (float& lane : splat[i]) lane = scalars[i];
}

// Lit entry points ---------------------------------------------------------------------------------

namespace {

using Prepare = void (ZLitStripDrawer::*)(const u8*, int, u32);
using Finish = u32 (ZLitStripDrawer::*)(void*, const u8*, int);
using Kernel = void (*)(const u8*, int, const ZVertexLight*, int, u32);

// The drawer's preparation, the kernel and the drawer's finishing step; unlit without the lit flag.
u32 DrawLit(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count, const ZVertexLight* lights,
            int lightCount, u32 flags, Prepare prepare, Kernel kernel, Finish finish) {
  // An unlit draw leaves the batch arrays untouched. In a lit one the preparation must also set
  // the accumulators' starting values, because the kernels only add to them.
  if (!(flags & VERTEXLIGHT_LIT)) return drawer->DrawUnlit(target, vertices, count);
  (drawer->*prepare)(vertices, count, flags);
  kernel(vertices, count, lights, lightCount, flags);
  return (drawer->*finish)(target, vertices, count);
}

}  // namespace

u32 DrawLitFloat(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                 const ZVertexLight* lights, int lightCount, u32 flags) {
  // Pointers to virtual methods still dispatch on the object, so the concrete drawer's overrides
  // run.
  return DrawLit(drawer, target, vertices, count, lights, lightCount, flags, &ZLitStripDrawer::PrepareFloat,
                 LightVerticesFloat, &ZLitStripDrawer::FinishFloat);
}

u32 DrawLitFixed(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                 const ZVertexLight* lights, int lightCount, u32 flags) {
  return DrawLit(drawer, target, vertices, count, lights, lightCount, flags, &ZLitStripDrawer::PrepareFixed,
                 LightVerticesFixed, &ZLitStripDrawer::FinishFixed);
}

u32 DrawLitVector(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                  const ZVertexLight* lights, int lightCount, u32 flags) {
  return DrawLit(drawer, target, vertices, count, lights, lightCount, flags, &ZLitStripDrawer::PrepareVector,
                 LightVerticesVector, &ZLitStripDrawer::FinishVector);
}

void DrawLitFloatNoResult(ZLitStripDrawer* drawer, void* target, const u8* vertices, int count,
                          const ZVertexLight* lights, int lightCount, u32 flags) {
  // The steps of DrawLit are written out here because its Finish type must return a u32.
  if (!(flags & VERTEXLIGHT_LIT)) return drawer->DrawUnlitNoResult(target, vertices, count);
  drawer->PrepareFloat(vertices, count, flags);
  LightVerticesFloat(vertices, count, lights, lightCount, flags);
  drawer->FinishFloatNoResult(target, vertices, count);
}
