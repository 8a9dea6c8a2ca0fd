// The projected shadows of the Direct3D draw base: one caster's silhouette drawn from one light into
// the shadow texture, then handed to the views, which draw the caster's receivers with it.
#include <algorithm>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/d3dxmath.h"

namespace {

enum : u8 { LIGHTKIND_DIRECTIONAL = 3 };

// Answers null for a null node, a zero draw id or an entry that is not a geom, so callers can pass
// nodes they have not checked.
ZGeomEntry* GeomEntryOf(ZDrawBase* drawBase, ZBaseGeom* node) {
  ZDrawEntry* entry = node && node->GetDrawId() ? drawBase->GetDrawItem(node->GetDrawId()) : nullptr;
  return entry && entry->kind == DRAWKIND_GEOM ? static_cast<ZGeomEntry*>(entry) : nullptr;
}

// The caster's box centre in the world: where its shadow is aimed.
ZVec3 ShadowTargetOf(ZBaseGeom* caster) {
  ZMat3 mat;
  ZVec3 pos;
  caster->GetWorldMatPos(&mat, &pos);
  // The box centre is in the caster's own space, so it is turned into world axes before the world
  // position is added.
  return pos + mat.LocalToParent(caster->GetBoundCenter());
}

// The colour the caster is lit with (its first light); black for a caster without a light record.
ZVec3 CasterLightOf(const ZGeomEntry* entry) {
  if (!entry || !entry->skin) return {};
  const float* record = entry->skin->light;
  return {record[4], record[5], record[6]};
}

}  // namespace

bool ZDrawD3D::ShadowLightOf(ZBaseGeom* light, const ZVec3& target, ZShadowLight* out) {
  ZLightRecord record;
  if (!ReadNodeLight(light, &record)) return false;
  ZMat3 mat;
  ZVec3 pos;
  light->GetWorldMatPos(&mat, &pos);
  // The position such a light is given depends on the target: 5000 back along row 0 of its matrix,
  // which is half of the 10000 range it reports.
  if (record.kind == LIGHTKIND_DIRECTIONAL) {
    *out = {target - mat.r[0] * DirectionalDistance, DirectionalRange, 1.0f};
    return true;
  }
  if (record.kind > LIGHTKIND_DIRECTIONAL) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZDrawD3D::ShadowLightOf - light kind %u of record %u casts no shadow", record.kind,
        light->GetPrimitive());
    return Z_FAIL("a light kind up to LIGHTKIND_DIRECTIONAL");
  }
  // The negated comparison refuses a NaN range along with zero and negative ones, before the
  // division by it below.
  if (!(record.farRange > 0.0f)) return false;
  *out = {pos, record.farRange, (record.farRange - (target - pos).Length()) / record.farRange};
  // Fade falls linearly with distance: for range 100, distance 25 gives 0.75, distance 100 gives 0
  // and still passes, and distance 125 gives -0.25 and is refused. The record in out is filled
  // even then.
  return out->fade >= 0.0f;
}

u32 ZDrawD3D::ShadowColour(const ZVec3& casterLight, float fade) {
  auto channel = [fade](float light) {
    // A channel light of 0.5 at fade 1 gives 63.75, cut to 63; a black caster at fade 1 gives the
    // largest value, 127. Light above 1 would go negative, so it is clamped before the unsigned
    // cast.
    return u32(std::clamp((1.0f - light) * fade * 0.5f * 255.0f, 0.0f, 255.0f));
  };
  return 0xFF000000u | channel(casterLight.x) << 16 | channel(casterLight.y) << 8 | channel(casterLight.z);
}

void ZDrawD3D::RenderShadowTexture(uword lightWord, uword casterWord, const uword* receivers, int count) {
  auto* light = reinterpret_cast<ZBaseGeom*>(lightWord);
  auto* caster = reinterpret_cast<ZBaseGeom*>(casterWord);
  ZRenderD3D* window = GetRenderD3D();
  ZGEOM* owner = caster ? caster->GetOwner() : nullptr;
  // The kind test is what permits the static_cast to ZLNKOBJ further down.
  if (!window || !light || !owner || !owner->IsKindOf(ZLNKOBJ::TypeId) || ZRenderD3D::IsDeviceLost()) return;
  ZShadowRenderTexture& shadow = window->ShadowTexture(0);
  const ZVec3 target = ShadowTargetOf(caster);
  ZShadowLight source;
  if (!shadow.GetTexture() || !ShadowLightOf(light, target, &source)) return;

  ZMat3 orientation;
  const d3d8::Matrix lightView = ZShadowRenderTexture::LightViewOf(source.position, target, &orientation);
  ZMat3 seenMat;
  ZVec3 seenPos;
  // GetBoundWindow takes a rotation and a position, so the light view is split back into them; the
  // bounds it fills are what Aim frames the caster with.
  D3DMatPosFromMatrix(lightView, &seenMat, &seenPos);
  float bounds[4];
  static_cast<ZLNKOBJ*>(owner)->GetBoundWindow(seenMat, seenPos, bounds);
  shadow.Aim(source.position, target, source.range, orientation, lightView, bounds);

  ZGeomEntry* entry = GeomEntryOf(this, caster);
  // The mask stays zero while the silhouette and its receivers are drawn. Any path added below
  // must still reach the restore at the end, which also runs when the texture cannot be begun.
  const u32 drawMode = window->DrawModeMask();
  window->DrawModeMask() = 0;
  if (window->BeginShadowTexture(shadow, ShadowColour(CasterLightOf(entry), source.fade))) {
    if (entry) DrawCaster(window, entry, orientation, source.position);
    window->EndShadowTexture();
    // The receivers' entries get their shadow record before a view draws them. A caster without an
    // entry still comes this far, with nothing drawn into the texture.
    MarkReceivers(receivers, count);
    for (int n = 0; n < GetViewCount(); ++n)
      if (auto* view = dynamic_cast<ZViewD3D*>(GetViewAt(n)))
        view->DrawShadowReceivers(receivers, count, caster, light, 0);
  }
  window->DrawModeMask() = drawMode;
}

void ZDrawD3D::DrawCaster(ZRenderD3D* window, ZGeomEntry* entry, const ZMat3& orientation,
                          const ZVec3& light) {
  // The matrix holds only the light's rotation and position, so the rigid inverse is enough to
  // take world space to light space.
  const d3d8::Matrix toLight = D3DRigidInverse(D3DMatrixFromMatPos(orientation, light));
  DrawCasterInstances(window, entry, toLight);
  ZGEOM* attached[MaxAttachedCasters];
  // The array size is passed as the limit, so at most eight attached geoms are drawn with the
  // caster.
  const int count = CollectAttachedGeoms(entry, attached, MaxAttachedCasters);
  for (int n = 0; n < count; ++n)
    if (ZGeomEntry* item = GeomEntryOf(this, attached[n]->GetNode()))
      DrawCasterInstances(window, item, toLight);
}

void ZDrawD3D::DrawCasterInstances(ZRenderD3D* window, ZGeomEntry* entry, const d3d8::Matrix& toLight) {
  // The left matrix applies first: geom to world, then world to light. The world part is whatever
  // PrepareItemMatrix last stored in the entry.
  const d3d8::Matrix world = d3d8::MatrixMultiply(WorldOf(entry), toLight);
  for (u32 n = 0; n < entry->primCount; ++n) {
    ZPrimInstEntry* instance = entry->pairs[n].instance;
    if (!instance || !instance->device) continue;
    // Set again for each instance, so a Draw that changes the world transform cannot displace the
    // next one.
    window->SetWorld(&world);
    static_cast<ZPrimInstDrawEntryX86*>(instance->device)->Draw(window);
  }
}

// Marked entries share this draw base's single record and do not own it, so the pointer is good
// only while the draw base lives. Receivers without a geom entry are passed over.
void ZDrawD3D::MarkReceivers(const uword* receivers, int count) {
  for (int n = 0; n < count; ++n)
    if (ZGeomEntry* entry = GeomEntryOf(this, reinterpret_cast<ZBaseGeom*>(receivers[n])))
      static_cast<ZGeomEntryD3D*>(entry)->shadow = &m_shadowRecord;
}
