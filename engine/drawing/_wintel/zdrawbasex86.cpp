// The processor-side draw base: device objects and instance draw entries, the skinned items' poses,
// and the light pass with the collection of an item's lights (see the header's model).
#include "engine/drawing/_wintel/zdrawbasex86.h"

#include <cstring>

#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsysinterface.h"

namespace {

// The filter for both sweeps below: it lets their bodies use the node without a null check. The
// cast holds only for lists of geom entries.
bool InUseWithNode(ZDrawEntry* entry) { return entry->IsInUse() && static_cast<ZGeomEntry*>(entry)->node; }

// The flags of a light geom (bit 0: on); 0 for anything else.
u32 LightFlagsOf(const ZBaseGeom* light) {
  auto* geom = dynamic_cast<ZLIGHT*>(light->GetOwner());
  return geom ? geom->GetLightFlags() : 0;
}

}  // namespace

// One channel array, sized for the largest skeleton, is allocated here and reused for every item
// posed.
ZDrawBaseX86::ZDrawBaseX86()
    : m_ownerWindow(FirstRenderWindow()), m_channels(std::make_unique<ZBoneChannel[]>(MaxBones)) {}

ZDrawBaseX86::~ZDrawBaseX86() = default;

// Resources ----------------------------------------------------------------------------------------

bool ZDrawBaseX86::UploadPrim(ZPrimEntry* entry) {
  // Success is reported even when no device object results; CreateInstanceData checks for one
  // before using it.
  entry->device[0] = CreateDeviceData(entry);
  return true;
}

void ZDrawBaseX86::FreePrimDevice(ZPrimEntry* entry) {
  delete DeviceOf(entry);
  // Clearing the pointer keeps later code from reaching the deleted object.
  entry->device[0] = nullptr;
}

bool ZDrawBaseX86::AcquireResource(ZPrimInstEntry* instance, u32 primitive) {
  // An instance whose primitive could not be had is refused, so no view keeps it half made.
  if (!ZDrawBase::AcquireResource(instance, primitive)) return false;
  CreateInstanceData(instance);
  return true;
}

ZGeomEntry* ZDrawBaseX86::ReleaseResource(ZPrimInstEntry* instance) {
  // The draw entry goes before the base releases the resource, the reverse of the order in
  // AcquireResource.
  ReleaseInstanceData(instance);
  return ZDrawBase::ReleaseResource(instance);
}

void ZDrawBaseX86::CreateInstanceData(ZPrimInstEntry* instance) {
  ZPrimDeviceX86* device = instance->prim ? DeviceOf(instance->prim) : nullptr;
  // An existing draw entry is kept, so a repeated call neither replaces nor leaks it.
  if (device && !instance->device) instance->device = device->CreateDrawEntry(instance, this);
}

void ZDrawBaseX86::ReleaseInstanceData(ZPrimInstEntry* instance) {
  delete DrawEntryOf(instance);
  instance->device = nullptr;
}

// Skinned items ------------------------------------------------------------------------------------

void ZDrawBaseX86::SkinBones(ZGeomEntry* entry, bool first) {
  ZDrawBase::SkinBones(entry, first);
  if (!entry->skin) return;
  memset(entry->skin->deviceRecord, 0, sizeof entry->skin->deviceRecord);
  const u32 unset = 0xFFFFFFFFu;
  // The index counts 32-bit words, so word 3 would start at byte 12. After the clearing above,
  // this word alone holds all ones, which tells a fresh record from one holding 0 there.
  memcpy(entry->skin->deviceRecord + SkinRecordResetWord * 4, &unset, sizeof unset);
}

void ZDrawBaseX86::DrawDeviceFrame() {
  // Poses and skinned lighting are brought up to date before the frame update runs.
  UpdateSkinnedItems();
  UpdateFrame();
}

void ZDrawBaseX86::UpdateSkinnedItems() {
  // Skinned items are lit by their light record (their two strongest lights), eased every frame.
  GetFrameList(LIST_SKINNED).Sweep(InUseWithNode, [this](ZDrawEntry* entry) {
    auto* item = static_cast<ZGeomEntry*>(entry);
    GetDrawFaults().Guard(item->node, 0, [&] {
      // The pose result is not used: an item without a character is still lit.
      PoseItem(item);
      ComputeGeomLighting(item);
    });
  });
}

bool ZDrawBaseX86::PoseItem(ZGeomEntry* entry) {
  ZGEOM* geom = entry->node->GetOwner();
  ZBoneModifyBase* modifier = geom ? geom->GetBoneModifier() : nullptr;
  ZLNKOBJ* character = modifier ? modifier->GetOwner() : nullptr;
  static_assert(MaxBones > 255, "every bone count of an entry fits the channels");
  // Nothing has been written at this point, so an item that cannot be posed keeps its bone
  // matrices.
  if (!character || !entry->skin) return false;
  modifier->SetCameraDistance(GetCameraDistance(entry->node->GetDrawId()));
  // The channels are shared between items, so the previous item's values must be cleared; only the
  // first boneCount entries are needed.
  memset(static_cast<void*>(m_channels.get()), 0, sizeof(ZBoneChannel) * entry->boneCount);
  modifier->ComposePose(character, entry->skin->GetBoneMatrices(),
                        entry->skin->GetBoneHistory(entry->boneCount), m_channels.get());
  return true;
}

// Lighting ----------------------------------------------------------------------------------------

void ZDrawBaseX86::UpdateLight() {
  ZProfileScope scope("UpdateLight");
  GetFrameList(LIST_GEOMS).Sweep(InUseWithNode, [this](ZDrawEntry* entry) {
    auto* item = static_cast<ZGeomEntry*>(entry);
    ZBaseGeom* node = item->node;
    // Items whose lights have not changed cost no more than this test.
    if (!node->Has(LightChangedFlag)) return;
    GetDrawFaults().Guard(node, 0, [&] {
      // The list is refreshed first because RelightItem collects its lights from it.
      if (node->GetLightListHandle()) RefreshLightList(node);
      // Skinned items are lit on their own by the skinning code.
      if (!item->skin && !RelightItem(item)) node->ModifyFlags(0, LightChangedFlag);
    });
  });
}

void ZDrawBaseX86::RefreshLightList(ZBaseGeom* node) {
  // The lit nodes are updated before the dirty test, so a list marked dirty by then is
  // recalculated in the same pass.
  if (node->GetLightByte() != 0) node->UpdateLitNodes();
  if (node->Has(ZBaseGeom::LightListDirty)) node->CalcLightList();
}

// The lights are collected once and shared by all the item's instances. A single instance wanting
// another round makes the result true, but the rest are still relit.
bool ZDrawBaseX86::RelightItem(ZGeomEntry* item) {
  alignas(16) ZVertexLight lights[VERTEXLIGHT_MAX_LIGHTS];
  const int count = CollectLights(lights, item);
  bool again = false;
  for (u32 i = 0; i < item->primCount; ++i) {
    ZPrimInstEntry* instance = item->pairs[i].instance;
    ZPrimInstDrawEntryX86* drawEntry = instance ? DrawEntryOf(instance) : nullptr;
    if (drawEntry && drawEntry->Relight(this, lights, count)) again = true;
  }
  return again;
}

bool ZDrawBaseX86::AddLight(ZVertexLight* out, ZBaseGeom* light, const ZGeomEntry* item) {
  ZDrawEntry* entry = light->GetDrawId() ? GetDrawItem(light->GetDrawId()) : nullptr;
  ZLightRecord data;
  // On failure the output slot is not filled, and CollectLights offers the same slot to the next
  // light.
  if (!entry || entry->kind != DRAWKIND_LIGHT || !ReadNodeLight(light, &data)) return false;
  const auto* placed = static_cast<ZLightEntry*>(entry);
  // Both placements are passed, the light's from its draw entry and the item's from its own.
  out->Fill(data, LightFlagsOf(light), ZMatPos{placed->mat, placed->pos}, ZMatPos{item->mat, item->pos});
  return true;
}

int ZDrawBaseX86::CollectLights(ZVertexLight* out, ZGeomEntry* item) {
  ZBaseGeom* node = item->node;
  ZEngineDataBase* database = EngineDataBase();
  ListUser* lists = database ? database->GetListUser() : nullptr;
  // Without a light list handle the count is 0, even if the item has a group light.
  if (!node || !node->GetLightListHandle() || !lists) return 0;
  int count = 0;
  // The light of the item's light group comes first.
  auto* group = item->geomFlags & ZGeomEntry::LightLink ? static_cast<ZLightEntry*>(item->link) : nullptr;
  // A group light that is accepted takes slot 0, so a long list cannot crowd it out.
  if (group && group->node && group->node->GetDrawId() && AddLight(&out[count], group->node, item)) ++count;
  int listed = 0;
  ZBaseGeom** lights = lists->GetList(&listed, node->GetLightListHandle());
  // Only accepted lights use up slots. Once VERTEXLIGHT_MAX_LIGHTS are filled, the rest of the
  // list is ignored, so list order decides which lights count.
  for (int i = 0; i < listed && count < VERTEXLIGHT_MAX_LIGHTS; ++i) {
    ZBaseGeom* light = lights[i];
    if (!light || !light->GetDrawId() || light->Has(ZBaseGeom::NoRoomLists | ZBaseGeom::Inactive)) continue;
    if (AddLight(&out[count], light, item)) ++count;
  }
  return count;
}
