// Object lighting and the shadow pass of the draw base. Skinned geoms keep the light record their
// skinning block starts with and no shadows are cast yet; the light list only drops the entries no
// longer used.
#include "engine/drawing/zdrawbase.h"

void ZDrawBase::ComputeGeomLighting(ZGeomEntry* entry) { (void)entry; }

void ZDrawBase::UpdateLightList() {
  m_lists[LIST_LIGHTS]->Sweep(
      [](ZDrawEntry* entry) { return entry->IsInUse() && static_cast<ZLightEntry*>(entry)->node; },
      [](ZDrawEntry*) {});
}

void ZDrawBase::BuildShadows() {}
