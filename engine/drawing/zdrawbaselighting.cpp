// Object lighting and the shadow pass of the draw base.
#include <algorithm>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zobjectlighting.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zshadowlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlight.h"
#include "engine/system/zsysinterface.h"

namespace {

// A null slot in a light list is refused here, and the draw id must be set because the light's
// record is looked up by it.
bool Lights(ZBaseGeom* node) {
  return node && node->GetDrawId() && !node->Has(ZBaseGeom::Inactive | ZBaseGeom::NoRoomLists);
}

// The kind is tested before the cast; a node with no owner, or with one that is not a light, gives
// 0.
u32 LightFlagsOf(ZBaseGeom* node) {
  ZGEOM* geom = node->GetOwner();
  return geom && geom->IsKindOf(GEOMTYPE_ZLIGHT) ? static_cast<ZLIGHT*>(geom)->GetLightFlags() : 0;
}

}  // namespace

// A node in a dynamic group takes the light group of the first room in its list and never falls
// back to the link; other nodes use the link. Null means no group.
ZBaseGeom* ZDrawBase::LightGroupOf(ZGeomEntry* entry) {
  ZBaseGeom* node = entry->node;
  if (node->Has(ZBaseGeom::InDynamicGroup)) {
    ZBaseGeom* root = node->GetRoomListNode();
    ZRoomList* rooms = root ? root->GetRoomList() : nullptr;
    ZGEOM* room = rooms && rooms->count ? reinterpret_cast<ZGEOM*>(rooms->rooms[0]) : nullptr;
    ZBaseGeom* group = room ? room->GetLightGroupNode() : nullptr;
    return group && !group->Has(ZBaseGeom::NoRoomLists) ? group : nullptr;
  }
  // The link can be of two kinds, so the flag has to be tested before the cast.
  if (!(entry->geomFlags & ZGeomEntry::LightLink) || !entry->link) return nullptr;
  return static_cast<ZLightEntry*>(entry->link)->node;
}

// Fills the light record in the entry's skinning block: the light group gives the direction and
// both ambients, then the lights of the node's list compete for the slots by strength. An entry
// without a node or skinning block is left alone.
void ZDrawBase::ComputeGeomLighting(ZGeomEntry* entry) {
  if (!entry->node || !entry->skin) return;
  ZVec3 direction{0.0f, 1.0f, 0.0f}, ambient{}, secondAmbient{};
  ZBaseGeom* group = LightGroupOf(entry);
  ZLightRecord record;
  if (ZLightEntry* groupEntry = group ? AcquireLight(group) : nullptr) {
    direction = groupEntry->mat.r[0];
    if (ReadNodeLight(group, &record)) {
      ambient = LightColour(record.colour, record.multiplier);
      secondAmbient = LightColour(record.constantWord, record.multiplier);
      // The second ambient is taken out so that the two add up to the group's colour: 0.8 and 0.3
      // leave 0.5. Where the second is larger, as with 0.2 and 0.3, the negative rest is clamped
      // to 0.
      ambient -= secondAmbient;
      for (int i = 0; i < 3; ++i) ambient[i] = std::max(ambient[i], 0.0f);
    }
  }
  ZEngineDataBase* database = EngineDataBase();
  ListUser* store = database ? database->GetListUser() : nullptr;
  int count = 0;
  ZBaseGeom** lights = store && entry->node->GetLightListHandle()
                           ? store->GetList(&count, entry->node->GetLightListHandle())
                           : nullptr;
  // With no list the count must be 0, as both the device call and the loop below rely on it.
  if (!lights) count = 0;
  bool device = (entry->geomFlags & ZGeomEntry::DeviceSkinned) != 0;
  if (device) SetDeviceLights(entry, lights, count, secondAmbient, ambient, direction);
  // Lights are measured from the centre of the node's bounds, carried into the world, not from its
  // origin.
  ZVec3 centre = entry->pos + entry->mat.LocalToParent(entry->node->GetBoundCenter());
  ZLightSlots slots;
  for (int i = 0; i < count; ++i) {
    auto* light =
        Lights(lights[i]) ? static_cast<ZLightEntry*>(GetDrawItem(lights[i]->GetDrawId())) : nullptr;
    // The record variable is reused for each light; the group's values were already copied out of
    // it above.
    if (!light || light->kind != DRAWKIND_LIGHT || !ReadNodeLight(lights[i], &record)) continue;
    ZVec3 toLight = light->pos - centre;
    float distance = toLight.NormalizeUnlessZero();
    float strength = LightStrength(record, toLight, distance, light->mat.r[0]);
    slots.Offer(strength, LightColour(record.colour, record.multiplier) * strength, toLight,
                LightFlagsOf(lights[i]));
  }
  bool skinnedOnDevice = entry->node->GetOwner() && entry->node->GetOwner()->IsSkinnedOnDevice();
  ZLightRecordFloats::Update(entry->skin->light, slots, direction, ambient, secondAmbient, skinnedOnDevice);
  ZGEOM* geom = entry->node->GetOwner();
  if (geom && geom->WantsBrightness())
    geom->SetBrightness(ZLightRecordFloats::Brightness(slots, ambient, secondAmbient));
}

namespace {

// Both sweeps below use the node unchecked, so entries whose node went away must be filtered out
// here.
bool IsLightInUse(ZDrawEntry* entry) { return entry->IsInUse() && static_cast<ZLightEntry*>(entry)->node; }

}  // namespace

void ZDrawBase::UpdateLightList() {
  ZProfileScope scope("UpdateLightList");
  ZEngineDataBase* database = EngineDataBase();
  ListUser* store = database ? database->GetListUser() : nullptr;
  m_lists[LIST_LIGHTS]->Sweep(IsLightInUse, [store](ZDrawEntry* entry) {
    ZBaseGeom* node = static_cast<ZLightEntry*>(entry)->node;
    ZGEOM* geom = node->GetOwner();
    auto* light = geom && geom->IsKindOf(GEOMTYPE_ZLIGHT) ? static_cast<ZLIGHT*>(geom) : nullptr;
    // True only when light is set, which is why the branches below can use light without a test.
    const bool marked = light && light->IsChanged();
    if (geom && geom->IsKindOf(GEOMTYPE_ZENVIRONMENT)) {
      if (marked) light->SetChanged(false);
    } else if (node->Has(ZBaseGeom::LightListDirty)) {
      node->ModifyFlags(0, ZBaseGeom::LightListDirty);
      node->UpdateLightList();
      if (light) light->SetChanged(false);
    } else if (marked && store) {
      // Without a store this branch is not taken and the light stays marked, so a later pass can
      // still report it.
      store->MarkListChanged(node);
      light->SetChanged(false);
    }
  });
}

bool ZDrawBase::IsShadowReceiver(ZBaseGeom* node) {
  return node->GetDrawId() != 0 && !node->Has(ZBaseGeom::NoRoomLists);
}

// A true answer uses up one place of the shadow budget, so ask once per caster. Nodes refused,
// also for distance, cost nothing.
bool ZDrawBase::CanCastShadow(ZBaseGeom* node) {
  if (!IsShadowReceiver(node) || m_shadowBudget <= 0) return false;
  auto* entry = static_cast<ZGeomEntry*>(GetDrawItem(node->GetDrawId()));
  ZBoneModifyBase* bones = nullptr;
  if (entry && entry->kind == DRAWKIND_GEOM && entry->skin && node->GetOwner()) {
    bones = node->GetOwner()->GetBoneModifier();
  }
  // A skinned geom with a bone modifier is measured by that modifier, others by their draw id.
  float distance = bones ? bones->GetCameraDistance() : GetCameraDistance(node->GetDrawId());
  if (distance > ShadowCasterRange) return false;
  --m_shadowBudget;
  return true;
}

void ZDrawBase::BuildShadows() {
  ZEngineDataBase* database = EngineDataBase();
  ListUser* store = database ? database->GetListUser() : nullptr;
  // These exits come before the budget is reset, so it keeps its earlier value.
  if (!SysInterface || SysInterface->GetSettings().shadowDetail == 0 || !store) return;
  m_shadowBudget = ShadowCasterLimit;
  m_shadowValue = DefaultShadowValue;
  // The list writes into this stack buffer and the result reads from it, so neither may outlive
  // the call.
  uword buffer[ShadowBufferWords];
  {
    ZProfileScope scope("ShadowsBuild");
    ZShadowList list(this);
    list.SetBuffer(buffer, ShadowBufferWords);
    m_lists[LIST_LIGHTS]->Sweep(IsLightInUse, [&](ZDrawEntry* entry) {
      list.BuildForLight(store, static_cast<ZLightEntry*>(entry)->node);
    });
    list.BuildRoomLightShadows();
    // Must follow the last light added and precede the reading below.
    list.FinishBuffer();
  }
  ViewsBeginScene();
  ZShadowResult result(buffer);
  const uword* light = result.FirstLight();
  // Records vary in length, so each next one is found from the current one, in step with the
  // count.
  for (int l = 0; l < result.GetLightCount(); ++l, light = result.NextLight(light)) {
    const uword* caster = ZShadowResult::FirstCaster(light);
    for (int c = 0; c < ZShadowResult::CasterCount(light); ++c, caster = ZShadowResult::NextCaster(caster)) {
      RenderShadowTexture(light[0], caster[0], ZShadowResult::Receivers(caster),
                          ZShadowResult::ReceiverCount(caster));
    }
  }
  ViewsEndScene();
}
