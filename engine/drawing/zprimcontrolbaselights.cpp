// The light records of the primitive control and its colour helpers. A light record is read and
// written at the size of its own kind, so a setter of a larger kind never writes into the record
// that follows a smaller one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zscalar.h"

using R = ZPrimRecord;

namespace {

// Channel i (0 blue, 1 green, 2 red, 3 alpha) of an A8R8G8B8 colour.
u32 Channel(u32 colour, int i) { return (colour >> (8 * i)) & 0xFF; }

// A float in 0..255 (clamped) truncated to a byte.
u32 ToByte(float value) { return u32(TruncToInt32(std::clamp(value, 0.0f, 255.0f))); }

}  // namespace

// Gives the byte count that every read, write and append of a light record goes by. 0 stands for a
// kind without a record, and callers test for it before they touch the buffer.
u32 ZPrimControlBase::LightSize(u32 kind) {
  switch (kind) {
    case LIGHTKIND_SPOT:
      return GetSpotLightSize();
    case LIGHTKIND_POINT:
      return GetPointLightSize();
    case LIGHTKIND_SPOTEX:
      return GetSpotLightExSize();
    case LIGHTKIND_CONSTANT:
      return GetConstantLightSize();
    default:
      return 0;
  }
}

// Fills light with a full-sized copy of the record, whatever its kind, so callers work on the copy
// and not on the buffer. On false, light is left as it was.
bool ZPrimControlBase::ReadLight(u32 offset, ZLightRecord* light) {
  u8* header = Header(offset);
  if (!header || !Z_CHECK(R::GetType(header) == PRIMTYPE_LIGHT)) return false;
  const u8 kind = header[R::LightKindAt];
  u32 size = LightSize(kind);
  if (!size) {
    // The kind comes from the scene's data: say which record carries it.
    SysCom->SetSource(ZSRC)->Printf("ERROR: Light record %u has kind %u, which no light has", offset, kind);
    return Z_FAIL("a light kind with a record size");
  }
  // The size is known only once the kind has been read from the header, so the whole record is
  // asked for in this second step.
  u8* record = Span(offset, size);
  if (!record) return false;
  *light = ZLightRecord();
  // Only the leading part that this kind uses is copied; the rest keeps the defaults just
  // assigned. A point light fills 36 of the 60 bytes, so its cone fields and aspect read as 0.
  memcpy(light, record, size);
  return true;
}

// The kind inside the copy decides how much goes back. For a point light 36 bytes are written, and
// cone values that a spot setter put into the copy are dropped.
bool ZPrimControlBase::WriteLight(u32 offset, const ZLightRecord& light) {
  u8* record = Span(offset, LightSize(light.kind));
  if (record) memcpy(record, &light, LightSize(light.kind));
  return record != nullptr;
}

// Appends a record that holds only its type and kind; colour, multiplier and ranges stay 0 until a
// setter fills them. Returns 0, the offset that names no record, for a constant or unknown kind.
u32 ZPrimControlBase::CreateLight(u32 kind) {
  // A constant light has no record that could be made here.
  u32 size = kind == LIGHTKIND_CONSTANT ? 0 : LightSize(kind);
  if (!Z_CHECK(size)) return 0;
  ZLightRecord light;
  light.kind = u8(kind);
  return AppendDynamic(&light, size);
}

// Copying out -----------------------------------------------------------------------------------------

void ZPrimControlBase::LoadLightBase(ZLightRecord* dst, const ZLightRecord& record) {
  // The loaders build on each other, from this base up to the extended spot. They leave the
  // header's link, flags and material id in dst alone, so a caller must not expect those to be
  // filled.
  dst->colour = record.colour;
  dst->multiplier = record.multiplier;
  dst->kind = record.kind;
}

void ZPrimControlBase::LoadPointLight(ZLightRecord* dst, const ZLightRecord& record) {
  LoadLightBase(dst, record);
  dst->nearRange = record.nearRange;
  dst->farRange = record.farRange;
  dst->inverse = record.inverse;
}

void ZPrimControlBase::LoadSpotLight(ZLightRecord* dst, const ZLightRecord& record) {
  LoadPointLight(dst, record);
  dst->fallOff = record.fallOff;
  dst->hotSpot = record.hotSpot;
  dst->cosFallOff = record.cosFallOff;
  dst->cosHotSpot = record.cosHotSpot;
  dst->coneInverse = record.coneInverse;
}

void ZPrimControlBase::LoadSpotLightEx(ZLightRecord* dst, const ZLightRecord& record) {
  LoadSpotLight(dst, record);
  dst->aspect = record.aspect;
}

void ZPrimControlBase::LoadConstantLight(ZLightRecord* dst, const ZLightRecord& record) {
  LoadLightBase(dst, record);
  dst->constantWord = record.constantWord;
}

// Shared path of the four getters: the member function passed as load picks which fields reach
// dst. The record's own kind is not compared with the getter, so dst->kind tells the caller what
// was really there. dst is untouched on failure.
bool ZPrimControlBase::LoadLight(u32 offset, ZLightRecord* dst, LightLoad load) {
  ZLightRecord light;
  if (!ReadLight(offset, &light)) return false;
  (this->*load)(dst, light);
  return true;
}

bool ZPrimControlBase::GetPointLight(u32 offset, ZLightRecord* dst) {
  return LoadLight(offset, dst, &ZPrimControlBase::LoadPointLight);
}

bool ZPrimControlBase::GetSpotLight(u32 offset, ZLightRecord* dst) {
  return LoadLight(offset, dst, &ZPrimControlBase::LoadSpotLight);
}

bool ZPrimControlBase::GetSpotLightEx(u32 offset, ZLightRecord* dst) {
  return LoadLight(offset, dst, &ZPrimControlBase::LoadSpotLightEx);
}

bool ZPrimControlBase::GetConstantLight(u32 offset, ZLightRecord* dst) {
  return LoadLight(offset, dst, &ZPrimControlBase::LoadConstantLight);
}

// Storing -------------------------------------------------------------------------------------------

void ZPrimControlBase::StoreLightBase(ZLightRecord* record, const ZLightRecord& src) {
  // Unlike LoadLightBase this leaves the kind out: src.kind is ignored, because changing it would
  // change the size WriteLight uses for a record whose space is already fixed.
  record->colour = src.colour;
  record->multiplier = src.multiplier;
}

void ZPrimControlBase::StoreConstantLight(ZLightRecord* record, const ZLightRecord& src) {
  StoreLightBase(record, src);
  record->constantWord = src.constantWord;
}

void ZPrimControlBase::StorePointLight(ZLightRecord* record, const ZLightRecord& src) {
  StoreLightBase(record, src);
  // The fall-off starts at least one unit inside the range, so the inverse stays finite.
  record->nearRange = std::min(src.nearRange, src.farRange - 1.0f);
  // The inverse is derived here and src.inverse is ignored. Near 50 and far 150 give 0.01; near
  // 100 and far 100 move near to 99 and give 1.
  record->farRange = src.farRange;
  record->inverse = 1.0f / (record->farRange - record->nearRange);
}

void ZPrimControlBase::StoreSpotLight(ZLightRecord* record, const ZLightRecord& src) {
  StorePointLight(record, src);
  record->fallOff = src.fallOff;
  record->hotSpot = src.hotSpot;
  // The cosines are worked out from the angles in radians, so whatever src holds in its cosine and
  // inverse fields has no effect.
  record->cosFallOff = std::cos(src.fallOff);
  record->cosHotSpot = std::cos(src.hotSpot);
  // Equal angles would divide by zero, hence the fixed 1. With a hot spot of 0 and a fall-off of
  // 60 degrees the result is 1 / (1 - 0.5) = 2.
  record->coneInverse = src.fallOff == src.hotSpot ? 1.0f : 1.0f / (record->cosHotSpot - record->cosFallOff);
}

void ZPrimControlBase::StoreSpotLightEx(ZLightRecord* record, const ZLightRecord& src) {
  StoreSpotLight(record, src);
  record->aspect = src.aspect;
}

// Read, change, write back: starting from the stored record keeps its chain link, kind and flags,
// which the store functions do not set.
bool ZPrimControlBase::StoreLight(u32 offset, const ZLightRecord& src, LightStore store) {
  ZLightRecord light;
  if (!ReadLight(offset, &light)) return false;
  (this->*store)(&light, src);
  return WriteLight(offset, light);
}

bool ZPrimControlBase::SetPointLight(u32 offset, const ZLightRecord& src) {
  return StoreLight(offset, src, &ZPrimControlBase::StorePointLight);
}

bool ZPrimControlBase::SetSpotLight(u32 offset, const ZLightRecord& src) {
  return StoreLight(offset, src, &ZPrimControlBase::StoreSpotLight);
}

bool ZPrimControlBase::SetSpotLightEx(u32 offset, const ZLightRecord& src) {
  return StoreLight(offset, src, &ZPrimControlBase::StoreSpotLightEx);
}

bool ZPrimControlBase::SetConstantLight(u32 offset, const ZLightRecord& src) {
  return StoreLight(offset, src, &ZPrimControlBase::StoreConstantLight);
}

// Scales the stored colour once per record. The flag is written back together with the colour, so
// a repeated call returns early instead of scaling again.
void ZPrimControlBase::ScaleLightColour(u32 offset, float factor) {
  ZLightRecord light;
  if (!ReadLight(offset, &light) || (light.lightFlags & R::LightColourScaled)) return;
  light.lightFlags |= R::LightColourScaled;
  u32 scaled = 0;
  // All four channels are scaled, alpha included, and each is clamped by itself: 200 at factor 1.5
  // becomes 255, not 300, so no channel spills into the next.
  for (int i = 0; i < 4; ++i) scaled |= ToByte(float(Channel(light.colour, i)) * factor) << (8 * i);
  light.colour = scaled;
  WriteLight(offset, light);
}

// Questions -------------------------------------------------------------------------------------------

float ZPrimControlBase::GetLightStrength(u32 offset, float distance) {
  ZLightRecord light;
  if (!ReadLight(offset, &light)) return 0.0f;
  float strength = distance;
  if (light.kind <= LIGHTKIND_SPOTEX) {
    // Full strength up to nearRange, then a linear drop to 0 at farRange. With near 50, far 150
    // and distance 100 this is (150 - 100) * 0.01 = 0.5, times the multiplier.
    strength = std::clamp((light.farRange - distance) * light.inverse, 0.0f, 1.0f) * light.multiplier;
  } else if (light.kind == LIGHTKIND_CONSTANT) {
    strength = light.multiplier;
  }
  // The sum of blue, green and red weighs the result, so it runs to 765 for white at strength 1
  // and is not a 0..1 value. Alpha does not count.
  return strength * float(Channel(light.colour, 0) + Channel(light.colour, 1) + Channel(light.colour, 2));
}

// The box is a cube around the light's own origin, so the caller has to place it. A spot gets the
// same cube as a point light of equal range, whatever its cone; a constant light has no range and
// gets an empty box.
bool ZPrimControlBase::GetLightBounds(const ZLightRecord& record, ZVec3* centre, ZVec3* halfSize) {
  float reach = record.kind == LIGHTKIND_CONSTANT ? 0.0f : record.farRange;
  centre->Set(0.0f, 0.0f, 0.0f);
  halfSize->Set(reach, reach, reach);
  return true;
}

// Colours ---------------------------------------------------------------------------------------------

void ZPrimControlBase::ColourFromFloats(u32* out, float r, float g, float b, float a) {
  *out = PackColour(r, g, b, a);
}

u32 ZPrimControlBase::PackColour(float r, float g, float b, float a) {
  // Each channel is clamped and truncated, not rounded: r 1, g 0.5, b 0, a 1 gives 0xFFFF7F00.
  return ToByte(a * 255.0f) << 24 | ToByte(r * 255.0f) << 16 | ToByte(g * 255.0f) << 8 | ToByte(b * 255.0f);
}

void ZPrimControlBase::ColourToFloats(float* rgba, u32 colour) {
  constexpr float Scale = 1.0f / 255.0f;
  // The array runs red, green, blue, alpha, while Channel counts from the low byte, which is blue;
  // hence the order 2, 1, 0, 3.
  rgba[0] = float(Channel(colour, 2)) * Scale;
  rgba[1] = float(Channel(colour, 1)) * Scale;
  rgba[2] = float(Channel(colour, 0)) * Scale;
  rgba[3] = float(Channel(colour, 3)) * Scale;
}
