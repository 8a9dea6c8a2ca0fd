#include "engine/drawing/zprimcontrolbase.h"

#include <cstring>

#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

struct ZPrimControlBase::Primitive {
  bool isLight = false;
  u32 lightKind = 0;
  bool shared = false;
  ZLightRecord light;
  std::vector<ZShapeKey> keys;
};

ZPrimControlBase::ZPrimControlBase() {}

ZPrimControlBase::~ZPrimControlBase() {}

ZPrimControlBase::Primitive* ZPrimControlBase::Find(u32 primitive) {
  return primitive >= 1 && primitive <= m_primitives.size() ? m_primitives[primitive - 1].get() : nullptr;
}

ZPrimControlBase::Primitive* ZPrimControlBase::FindLight(u32 primitive) {
  Primitive* found = Find(primitive);
  return found && found->isLight ? found : nullptr;
}

u32 ZPrimControlBase::Add(std::unique_ptr<Primitive> primitive) {
  m_primitives.push_back(std::move(primitive));
  return u32(m_primitives.size());
}

u32 ZPrimControlBase::CreateLight(u32 kind) {
  if (kind >= LIGHTKIND_CONSTANT) {
    CallFatalErrorHook();
    return 0;
  }
  auto light = std::make_unique<Primitive>();
  light->isLight = true;
  light->lightKind = kind;
  return Add(std::move(light));
}

bool ZPrimControlBase::CopyOut(u32 primitive, ZLightRecord* out, int words) {
  Primitive* light = FindLight(primitive);
  if (!light || !out) return false;
  memcpy(out, &light->light, size_t(words) * sizeof(u32));
  return true;
}

bool ZPrimControlBase::CopyIn(u32 primitive, const ZLightRecord& record, int words) {
  Primitive* light = FindLight(primitive);
  if (!light) return false;
  memcpy(&light->light, &record, size_t(words) * sizeof(u32));
  return true;
}

bool ZPrimControlBase::GetPointLight(u32 primitive, ZLightRecord* out) {
  return CopyOut(primitive, out, ZLightRecord::PointWords);
}

bool ZPrimControlBase::GetSpotLight(u32 primitive, ZLightRecord* out) {
  return CopyOut(primitive, out, ZLightRecord::SpotWords);
}

bool ZPrimControlBase::GetSpotLightEx(u32 primitive, ZLightRecord* out) {
  return CopyOut(primitive, out, ZLightRecord::SpotExWords);
}

bool ZPrimControlBase::SetPointLight(u32 primitive, const ZLightRecord& record) {
  return CopyIn(primitive, record, ZLightRecord::PointWords);
}

bool ZPrimControlBase::SetSpotLight(u32 primitive, const ZLightRecord& record) {
  return CopyIn(primitive, record, ZLightRecord::SpotWords);
}

bool ZPrimControlBase::SetSpotLightEx(u32 primitive, const ZLightRecord& record) {
  return CopyIn(primitive, record, ZLightRecord::SpotExWords);
}

bool ZPrimControlBase::GetPrimBounds(u32 primitive, ZVec3* centre, ZVec3* halfSize) {
  Primitive* found = Find(primitive);
  if (!found) return false;
  if (found->isLight) {
    float range = found->light.farRange;
    centre->Set(0.0f, 0.0f, 0.0f);
    halfSize->Set(range, range, range);
    return true;
  }
  if (found->keys.empty()) return false;
  ZVec3 low = found->keys[0].position, high = low;
  for (const ZShapeKey& key : found->keys) {
    for (const ZVec3& point : {key.position, key.control1, key.control2}) {
      Vec3Min(low, point);
      Vec3Max(high, point);
    }
  }
  *halfSize = (high - low) * 0.5f;
  *centre = high - *halfSize;
  return true;
}

bool ZPrimControlBase::IsPrimShared(u32 primitive) {
  Primitive* found = Find(primitive);
  return found && found->shared;
}

u32 ZPrimControlBase::DuplicatePrim(u32 primitive, u32) {
  Primitive* found = Find(primitive);
  if (!found) return 0;
  auto copy = std::make_unique<Primitive>(*found);
  copy->shared = false;
  return Add(std::move(copy));
}

int ZPrimControlBase::GetShapeKeyCount(u32 primitive) {
  Primitive* found = Find(primitive);
  return found && !found->isLight ? int(found->keys.size()) : 0;
}

ZShapeKey* ZPrimControlBase::GetShapeKeys(u32 primitive) {
  Primitive* found = Find(primitive);
  return found && !found->isLight && !found->keys.empty() ? found->keys.data() : nullptr;
}

bool ZPrimControlBase::GetPrimMaterialIndex(u32 primitive, u32* materialIndex) {
  if (!Find(primitive)) return false;
  *materialIndex = 0;
  return true;
}

u32 ZPrimControlBase::CreateShape(const ZShapeKey* keys, int count) {
  auto shape = std::make_unique<Primitive>();
  if (keys && count > 0) shape->keys.assign(keys, keys + count);
  return Add(std::move(shape));
}

void ZPrimControlBase::SetPrimShared(u32 primitive, bool shared) {
  if (Primitive* found = Find(primitive)) found->shared = shared;
}

ZPrimControlBase* GetRendererPrimControl() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetPrimControl() : nullptr;
}
