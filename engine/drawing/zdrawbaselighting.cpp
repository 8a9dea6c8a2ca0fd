// Object lighting and the shadow pass of the draw base.
#include <vector>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zshadowlist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

void ZDrawBase::ComputeGeomLighting(ZGeomEntry* entry) { (void)entry; }

namespace {

bool IsLightInUse(ZDrawEntry* entry) { return entry->IsInUse() && static_cast<ZLightEntry*>(entry)->node; }

}  // namespace

void ZDrawBase::UpdateLightList() {
  m_lists[LIST_LIGHTS]->Sweep(IsLightInUse, [](ZDrawEntry*) {});
}

bool ZDrawBase::IsShadowReceiver(ZBaseGeom* node) {
  return node->GetDrawId() != 0 && !node->Has(ZBaseGeom::NoRoomLists);
}

bool ZDrawBase::CanCastShadow(ZBaseGeom* node) {
  if (!IsShadowReceiver(node) || m_shadowBudget <= 0) return false;
  auto* entry = static_cast<ZGeomEntry*>(GetDrawItem(node->GetDrawId()));
  ZBoneModifyBase* bones = nullptr;
  if (entry && entry->kind == DRAWKIND_GEOM && entry->skin && node->GetOwner()) {
    bones = node->GetOwner()->GetBoneModifier();
  }
  float distance = bones ? bones->GetCameraDistance() : GetCameraDistance(node->GetDrawId());
  if (distance > ShadowCasterRange) return false;
  --m_shadowBudget;
  return true;
}

void ZDrawBase::BuildShadows() {
  ZEngineDataBase* database = EngineDataBase();
  ListUser* store = database ? database->GetListUser() : nullptr;
  if (!SysInterface || SysInterface->GetSettings().shadowDetail == 0 || !store) return;
  m_shadowBudget = ShadowCasterLimit;
  m_shadowValue = DefaultShadowValue;
  uword buffer[ShadowBufferWords];
  {
    ZProfileScope scope("ShadowsBuild");
    ZShadowList list(this);
    list.SetBuffer(buffer, ShadowBufferWords);
    m_lists[LIST_LIGHTS]->Sweep(IsLightInUse, [&](ZDrawEntry* entry) {
      list.BuildForLight(store, static_cast<ZLightEntry*>(entry)->node);
    });
    list.FinishBuffer();
  }
  ViewsBeginScene();
  ZShadowResult result(buffer);
  const uword* light = result.FirstLight();
  for (int l = 0; l < result.GetLightCount(); ++l, light = result.NextLight(light)) {
    const uword* caster = ZShadowResult::FirstCaster(light);
    for (int c = 0; c < ZShadowResult::CasterCount(light); ++c, caster = ZShadowResult::NextCaster(caster)) {
      RenderShadowTexture(light[0], caster[0], ZShadowResult::Receivers(caster),
                          ZShadowResult::ReceiverCount(caster));
    }
  }
  ViewsEndScene();
}
