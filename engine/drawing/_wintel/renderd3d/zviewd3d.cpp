/*
 * Turns captured cameras and draw items into Direct3D matrices and draws debug lines, sprites and
 * projected shadows around the base view's passes. Capturing a camera fills its record's view and
 * projections. Adding a draw item stores pointers to those matrices in the instance record, and
 * DrawEntry hands that record to the strip drawer. Debug lines gather under the camera captured
 * last, so a capture has to come before them; they are drawn and dropped after the passes, ahead
 * of the queued sprites. Camera records must stay in place while instance records point into them.
 */
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"

#include <new>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "platform/d3d8/device.h"

namespace {

template <class T>
ZDrawArrayBase* NewRecords(ZDrawBase* drawBase, u8 tag) {
  // The allocation does not throw, so running out of memory gives null here.
  return new (std::nothrow) ZDrawArray<T>(drawBase->GetPagePool(), tag);
}

// The lens of a camera geom as the projections take it.
ZD3DCameraLens LensOf(ZCAMERA* camera) {
  // A scale of 0.5 gives a factor of 1 and 0.25 gives 2; a scale of zero falls back to 1 instead
  // of dividing by zero.
  const float scaleX = camera->GetScaleX(), scaleY = camera->GetScaleY();
  return {camera->GetNear(),
          camera->GetFar(),
          camera->GetFov(),
          (camera->GetCameraFlags() & CAMFLAG_ORTHOGRAPHIC) != 0,
          scaleX != 0.0f ? 0.5f / scaleX : 1.0f,
          scaleY != 0.0f ? 0.5f / scaleY : 1.0f,
          1.0f};
}

// The first 16-bit word of a primitive's header; 0 without one.
u16 HeaderWordOf(const ZPrimEntry* prim) {
  // Both a null entry and a primitive without a header give 0, so callers can test flag bits
  // without checking first.
  const u8* record = prim ? RendererPrimBuffer().Header(prim->primitive) : nullptr;
  return record ? ZPrimRecord::Get<u16>(record, 0) : 0;
}

}  // namespace

ZViewD3D::ZViewD3D(ZRenderD3D* window, ZDrawBase* drawBase, u32 index, u32 key)
    : ZViewX86(window, drawBase, index, key, window), m_d3d(window) {
  // The command is given the address of this view's own flag, so it must not stay registered
  // longer than the view lives.
  m_shadowReceiversCommand.reset(new (std::nothrow) CConsoleCommandBool(
      "r_show_shadow_receivers", "Shows all primitives that receives realtime shadows",
      &m_showShadowReceivers));
  if (m_shadowReceiversCommand && SysInterface)
    SysInterface->RegisterConsoleCommand(m_shadowReceiversCommand.get());
}

ZViewD3D::~ZViewD3D() {
  // This runs before the members are destroyed, so the command is still alive while it is being
  // unregistered.
  if (m_shadowReceiversCommand && SysInterface)
    SysInterface->UnregisterConsoleCommand(m_shadowReceiversCommand.get());
}

void ZViewD3D::CreateDrawLists() {
  ZDrawBase* drawBase = GetDrawBase();
  if (!drawBase) return;
  const u8 tag = u8(GetViewIndex() + 1);
  // The casts to ZViewD3DCamera and ZViewD3DPrimInst elsewhere in this class rely on these two
  // arrays holding the larger records. They are set ahead of the base call, and a list that
  // already exists is kept.
  if (!HasDrawList(VARRAY_CAMERAS)) SetDrawList(VARRAY_CAMERAS, NewRecords<ZViewD3DCamera>(drawBase, tag));
  if (!HasDrawList(VARRAY_PRIMINSTS))
    SetDrawList(VARRAY_PRIMINSTS, NewRecords<ZViewD3DPrimInst>(drawBase, tag));
  ZViewX86::CreateDrawLists();
}

bool ZViewD3D::RenderPass(int pass) {
  ApplyDebugDisplay();
  return ZViewX86::RenderPass(pass);
}

void ZViewD3D::AfterPasses() {
  StampSpriteCameras();
  const ZViewport& port = GetViewport();
  // The viewport is set back to the full view before the lines, for sprites without a camera, and
  // after the queue, since the last sprite camera may have left a smaller rectangle.
  auto wholeView = [this, &port] {
    m_d3d->SetViewport(float(port.left), float(port.top), float(port.right - port.left),
                       float(port.bottom - port.top));
  };
  wholeView();
  DrawDebugLines();
  m_d3d->DrawSpriteQueue(GetSpriteQueue(), [this, &wholeView](const void* camera) -> const d3d8::Matrix* {
    // The queue hands the camera back as an untyped pointer. The result points into the record,
    // not to a copy; null means the sprites have no camera projection.
    auto* record = static_cast<ZViewD3DCamera*>(const_cast<void*>(camera));
    if (!record) {
      wholeView();
      return nullptr;
    }
    // A camera's sprites stand in its own view rectangle, as its primitives do (a scroll area's
    // camera sees a part of the screen); its projection is made for that rectangle.
    PrepareCamera(record);
    return &record->projection;
  });
  wholeView();
  ZViewX86::AfterPasses();
}

// Debug shapes ------------------------------------------------------------------------------------------

void ZViewD3D::AddDebugLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  // There is no camera before the first capture or after DrawDebugLines, and lines added then are
  // dropped.
  const auto* camera = static_cast<const ZViewD3DCamera*>(m_debugCamera);
  if (!camera) return;
  // Only the newest batch is compared, so lines for cameras A, B and A again make three batches.
  // The matrices are copied, so a batch keeps those in force when it began.
  if (m_debugLines.empty() || m_debugLines.back().camera != camera)
    m_debugLines.push_back({camera, camera->view, camera->projection, {}});
  std::vector<ZUserVertex>& vertices = m_debugLines.back().vertices;
  vertices.push_back({from.x, from.y, from.z, {}, colour, 0.0f, 0.0f});
  vertices.push_back({to.x, to.y, to.z, {}, colour, 0.0f, 0.0f});
}

void ZViewD3D::DrawDebugLine(const ZVec3& from, const ZVec3& to, u32 debugBit) {
  AddDebugLine(from, to, debugBit ? DebugHighlightColour : DebugColour);
}

void ZViewD3D::DrawDebugColourLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  // Alpha is forced to full: 0x00FF0000 is drawn as 0xFFFF0000.
  AddDebugLine(from, to, colour | OpaqueAlpha);
}

void ZViewD3D::DrawDebugBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize) {
  DrawDebugColourBox(mat, centre, halfSize, DebugColour);
}

void ZViewD3D::DrawDebugColourBox(const ZMat3& mat, const ZVec3& centre, const ZVec3& halfSize, u32 colour) {
  // Corner i lies at +half along axis a when bit a of i is set, else at -half.
  ZVec3 corners[8];
  // For example, i = 5 (binary 101) gives +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    const ZVec3 local{(i & 1) ? halfSize.x : -halfSize.x, (i & 2) ? halfSize.y : -halfSize.y,
                      (i & 4) ? halfSize.z : -halfSize.z};
    corners[i] = centre + mat.LocalToParent(local);
  }
  // An edge joins two corners that differ in one bit.
  for (int i = 0; i < 8; ++i) {
    // Each edge is taken only from the corner whose bit is clear, so it is drawn once: corner 0
    // starts edges to 1, 2 and 4, corner 7 starts none, and 12 lines result.
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (!(i & bit)) AddDebugLine(corners[i], corners[i | bit], colour | OpaqueAlpha);
    }
  }
}

size_t ZViewD3D::GetDebugLineCount() const {
  size_t count = 0;
  // AddDebugLine pushes vertices in pairs, so half the vertex count is the line count.
  for (const DebugLines& lines : m_debugLines) count += lines.vertices.size() / 2;
  return count;
}

void ZViewD3D::DrawDebugLines() {
  for (const DebugLines& lines : m_debugLines)
    m_d3d->DrawDebugLines(lines.vertices.data(), int(lines.vertices.size()), lines.view, lines.projection);
  m_debugLines.clear();
  // The camera records may go before the next frame captures them again.
  m_debugCamera = nullptr;
}

void ZViewD3D::ApplyDebugDisplay() {
  m_d3d->ResetStateCache();
  // Either source can switch a feature off: 0x1 from one and 0x2 from the other turn off both,
  // which also selects the wireframe below.
  const u32 off = m_d3d->GetDebugDisplayBits() | u32(ZRenderX86::GetDrawModeDisplay());
  const bool texturing = !(off & TexturingOff), lighting = !(off & LightingOff);
  m_d3d->SetTexturingOn(texturing);
  m_d3d->SetLightingOn(lighting);
  char line[40];
  snprintf(line, sizeof line, "Textures %3s - Light %3s", texturing ? "On " : "Off",
           lighting ? "On " : "Off");
  m_d3d->PrintAt(0, 1, line);
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  ZD3DStateCache& cache = D3DStateCache();
  if (!texturing && !lighting) {
    // A wireframe in the texture-factor colour.
    m_d3d->SetColorStage(d3d8::TextureOp::SelectArg1, d3d8::TextureArg::TFactor, d3d8::TextureArg::Current);
    m_d3d->SetAlphaStage(d3d8::TextureOp::SelectArg1, d3d8::TextureArg::TFactor, d3d8::TextureArg::Current);
    cache.SetRenderState(device, d3d8::RenderState::FillMode, u32(d3d8::FillMode::Wireframe));
  }
  // Lighting is set to 0 only when the cache holds a nonzero value for it; an unknown state is
  // left alone.
  u32 lightingState = 0;
  if (cache.Cached(d3d8::RenderState::Lighting, &lightingState) && lightingState)
    cache.SetRenderState(device, d3d8::RenderState::Lighting, 0);
}

bool ZViewD3D::AddDrawItem(ZViewPrimInst* inst) {
  // A view that could not keep the primitive says so, unlike the matrices, which cannot fail.
  const bool added = ZViewX86::AddDrawItem(inst);
  // The record keeps pointers, so later changes to the geom's or camera's matrices are seen
  // without adding the item again. Without a shared geom or a camera, the matching pointers stay
  // as they were.
  auto* record = static_cast<ZViewD3DPrimInst*>(inst);
  const ZViewGeom* geom = inst->geom;
  if (geom && geom->shared) record->world = &ZDrawD3D::WorldOf(geom->shared);
  if (const auto* camera = geom ? static_cast<const ZViewD3DCamera*>(geom->camera) : nullptr) {
    record->view = &camera->view;
    // A header word of 0x1234 has bit 0x1000 set and so picks the projection without a far plane.
    const bool noFar = HeaderWordOf(inst->shared ? inst->shared->prim : nullptr) & NoFarPlane;
    record->projection = noFar ? &camera->projectionNoFar : &camera->projection;
  }
  record->matrixRecord = inst->matrix ? static_cast<const void*>(inst->matrix)
                         : geom       ? geom->matrix
                                      : nullptr;
  return added;
}

void ZViewD3D::CaptureCamera(ZViewCamera* camera) {
  ZViewX86::CaptureCamera(camera);
  // This is set before the geom check below, so even a camera without a geom can collect debug
  // lines.
  m_debugCamera = camera;
  auto* record = static_cast<ZViewD3DCamera*>(camera);
  record->view = D3DMatrixFromMatPos(camera->viewMat, camera->viewPos);
  ZCAMERA* geom = CameraOf(camera);
  if (!geom) return;
  // The projection is made for the part of the view the camera draws in (PrepareCamera's
  // viewport): a camera that sees a part of the screen keeps its picture's proportions.
  const ZViewport& port = GetViewport();
  // The rectangle is in fractions of the view: with a view 800 wide at left 0, x = 0.5 and w = 0.5
  // give left 400 and right 800.
  const ZViewRect rect = ClampedRect(geom);
  const float width = ViewWidth(), height = ViewHeight();
  const float left = float(port.left) + width * rect.x, top = float(port.top) + height * rect.y;
  const float right = left + width * rect.w, bottom = top + height * rect.h;
  const ZD3DCameraLens lens = LensOf(geom);
  // Both projections share one lens and rectangle, so choosing between them for a primitive
  // changes only the far plane.
  record->projection = m_d3d->BuildCameraProjection(lens, left, top, right, bottom, false);
  record->projectionNoFar = m_d3d->BuildCameraProjection(lens, left, top, right, bottom, true);
}

void ZViewD3D::SetTexture(ZTextureEntry* texture, u32 state) {
  (void)state;
  m_d3d->ApplyMaterialTexture(texture, true);
}

void ZViewD3D::DrawEntry(ZViewPrimInst* item, u32 state) {
  // A missing item or device entry stays null through the dynamic_cast, so it goes to the base
  // like any entry that is not a strip drawer.
  auto* entry = item && item->shared ? static_cast<ZPrimInstDrawEntryX86*>(item->shared->device) : nullptr;
  if (auto* drawer = dynamic_cast<ZStripDrawerD3D*>(entry))
    drawer->Draw(static_cast<ZViewD3DPrimInst*>(item), m_d3d);
  else
    ZViewX86::DrawEntry(item, state);  // sprites and lines take the view item itself
}

// Projected shadows -------------------------------------------------------------------------------

void ZViewD3D::DrawShadowReceivers(const uword* geoms, int count, ZBaseGeom* owner, ZBaseGeom* light,
                                   int textureIndex) {
  (void)light;
  // The test comes before any state is touched, so a refused call leaves the device and the cache
  // as they were.
  if (!owner || !EntryAt(owner->GetDrawId()) || textureIndex < 0 ||
      textureIndex >= ZRenderD3D::ShadowTextureCount)
    return;
  // The shadows' fade replaces the scene's fog for the pass only: what is drawn after it keeps the
  // camera's fog.
  ZD3DStateCache& cache = D3DStateCache();
  const u32 sceneFog = cache.sceneFogColour;
  u32 fogStart = 0, fogEnd = 0;
  // The fog distances can be put back only if the cache knew both of them.
  const bool fogKnown = cache.Cached(d3d8::RenderState::FogStart, &fogStart) &&
                        cache.Cached(d3d8::RenderState::FogEnd, &fogEnd);
  BeginShadowReceivers();
  ZPrimControlBase* control = GetRendererPrimControl();
  const ZShadowRecord* previous = nullptr;
  for (int n = 0; n < count; ++n) {
    auto* node = reinterpret_cast<ZBaseGeom*>(geoms[n]);
    ZDrawEntry* entry = node ? EntryAt(node->GetDrawId()) : nullptr;
    if (!entry || entry->kind != DRAWKIND_GEOM) continue;
    auto* geom = static_cast<ZViewGeom*>(entry);
    const ZShadowRecord* record = geom->shared ? static_cast<ZGeomEntryD3D*>(geom->shared)->shadow : nullptr;
    if (!record) continue;
    // Neighbouring receivers with the same record share one setup, so a list grouped by record
    // saves state changes; records A, B, A are applied three times.
    if (record != previous) ApplyShadowRecord(record, geom, textureIndex);
    previous = record;
    for (ZViewPrimInst* inst = geom->insts; inst; inst = inst->geomLink) {
      // Primitive number 0 stands for none and is skipped along with anything that is not a
      // shadow-taking mesh.
      const u32 primitive = inst->shared && inst->shared->prim ? inst->shared->prim->primitive : 0;
      if (!control || !primitive || control->GetPrimType(primitive) != PRIMTYPE_MESH ||
          !(control->GetMeshFlags(primitive) & ReceivesShadow))
        continue;
      DrawEntry(inst, 0);
    }
  }
  m_d3d->SetShadowProjection(false, nullptr);
  m_d3d->SetDrawingShadow(false);
  m_d3d->SetCurrentShadow(nullptr, -1);
  // Fog distances change only when a record was applied, so without one there is nothing to
  // restore. The cache holds them as raw float bits, hence BitsFloat; the scene colour is put back
  // either way.
  if (previous && fogKnown) m_d3d->SetFog(d3d8::BitsFloat(fogStart), d3d8::BitsFloat(fogEnd), sceneFog);
  cache.sceneFogColour = sceneFog;
}

void ZViewD3D::BeginShadowReceivers() {
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetRenderState(device, d3d8::RenderState::AlphaBlendEnable, 1);
  // A receiver is drawn again at the depth it already has, so equal depths must pass.
  cache.SetRenderState(device, d3d8::RenderState::ZFunc, u32(d3d8::CmpFunc::LessEqual));
  cache.SetRenderState(device, d3d8::RenderState::ZWriteEnable, 0);
  // The result is the picture times one minus the texture colour: a texel of 0.25 darkens 0.8 to
  // 0.6, and a black texel changes nothing.
  cache.SetRenderState(device, d3d8::RenderState::SrcBlend, u32(d3d8::Blend::Zero));
  cache.SetRenderState(device, d3d8::RenderState::DestBlend, u32(d3d8::Blend::InvSrcColor));
  // Clamping keeps the shadow from repeating across a receiver that reaches past the texture's
  // edge.
  cache.ForceStageState(device, 0, d3d8::TextureStageState::AddressU, u32(d3d8::TextureAddress::Clamp));
  cache.ForceStageState(device, 0, d3d8::TextureStageState::AddressV, u32(d3d8::TextureAddress::Clamp));
  if (!cache.fogLock) cache.SetRenderState(device, d3d8::RenderState::FogEnable, 0);
  cache.SetRenderState(device, d3d8::RenderState::FogColor, cache.sceneFogColour);
  m_d3d->SetDrawingShadow(true);
}

void ZViewD3D::ApplyShadowRecord(const ZShadowRecord* record, ZViewGeom* geom, int textureIndex) {
  LimitViewport(record->rect);
  // The projection is placed with the camera the receiver is seen by.
  if (const auto* camera = static_cast<const ZViewD3DCamera*>(geom->camera))
    m_d3d->SetCameraTransform(&camera->view);
  m_d3d->SetCurrentShadow(record, textureIndex);
  m_d3d->SetShadowProjection(true, &m_d3d->ShadowTexture(textureIndex));
  // The fade bounds are fractions of the range: a range of 20 with 0.5 and 1.0 fades from 10 to
  // 20.
  m_d3d->SetFog(record->range * record->fadeStart, record->range * record->fadeEnd, record->fadeColour);
}
