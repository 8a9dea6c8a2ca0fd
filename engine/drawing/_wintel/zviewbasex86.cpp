// The processor-side view: the walk over the sorted draw entries, the camera set-up and clear, and
// the frame statistics (see the header's model).
#include "engine/drawing/_wintel/zviewbasex86.h"

#include <algorithm>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/geomsbase/zclassinfo.h"

namespace {

u32 KindOf(u32 key) { return key & ZViewBaseX86::KindMask; }
u32 GroupOf(u32 key) { return (key >> ZViewBaseX86::GroupShift) & ZViewBaseX86::GroupMask; }

// A packed background colour of 1 stands for black.
u32 BackgroundOf(ZCAMERA* camera) {
  const u32 colour = camera->GetBackColor();
  return colour == 1 ? 0 : colour;
}

}  // namespace

ZViewBaseX86::ZViewBaseX86(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key)
    : ZViewBase(window, drawBase, index, key), m_wintel(dynamic_cast<ZRenderWintel*>(window)) {}

ZCAMERA* ZViewBaseX86::CameraOf(const ZViewCamera* camera) {
  ZGEOM* geom = camera && camera->shared ? camera->shared->camera : nullptr;
  return geom && (geom->GetTypeId() & GEOMTYPE_CAMERA) ? static_cast<ZCAMERA*>(geom) : nullptr;
}

ZTextureEntry* ZViewBaseX86::TextureOf(const ZViewPrimInst* item) {
  const ZPrimEntry* prim = item->shared ? item->shared->prim : nullptr;
  const ZTextureDrawEntry* texture = prim ? prim->textures[0] : nullptr;
  return texture ? texture->texture : nullptr;
}

ZViewRect ZViewBaseX86::ClampedRect(ZCAMERA* camera) {
  ZViewRect rect = camera ? camera->GetViewRect() : ZViewRect{0.0f, 0.0f, 1.0f, 1.0f};
  rect.x = std::max(rect.x, 0.0f);
  rect.y = std::max(rect.y, 0.0f);
  rect.w = std::min(rect.w, 1.0f);
  rect.h = std::min(rect.h, 1.0f);
  return rect;
}

// The walk ---------------------------------------------------------------------------------------

bool ZViewBaseX86::RenderNextEntries() {
  const ZViewSortTable& table = GetSortTable();
  return table.Count() ? WalkEntries(&table.At(0), table.Count()) : false;
}

bool ZViewBaseX86::WalkEntries(const ZViewSortTable::Entry* entries, u32 count) {
  if (m_position >= count) return false;
  u32 previous = 0xFFFFFFFFu;
  u32 state = NoKind;
  u32 at = m_position;
  for (; at < count; ++at) {
    const u32 key = entries[at].key;
    ZViewPrimInst* item = entries[at].inst;
    if (key != previous) {
      if (KindOf(key) == StopKind) {
        ++at;  // the stop entry is not drawn; the next call starts behind it
        break;
      }
      // A hidden entry is never drawn, also where it opens the walk (the starting key has every
      // bit set, so its group reads as hidden too); it does not become the previous key.
      if (GroupOf(key) == HiddenGroup) continue;
      if (GroupOf(key) != GroupOf(previous))
        if (ZViewCamera* camera = item && item->geom ? item->geom->camera : nullptr) StampFrame(camera);
      if (KindOf(key) != state) {
        if (state != NoKind) EndState(state);
        state = KindOf(key);
        BeginState(state);
      }
      if ((key & TextureMask) != (previous & TextureMask))
        if (ZTextureEntry* texture = item ? TextureOf(item) : nullptr) SetTexture(texture, state);
      previous = key;
    }
    DrawEntry(item, state);
  }
  if (state != NoKind) EndState(state);
  m_position = at;
  return m_position < count;
}

void ZViewBaseX86::DrawEntry(ZViewPrimInst* item, u32 state) {
  (void)state;
  void* device = item && item->shared ? item->shared->device : nullptr;
  if (!device || !m_wintel) return;
  const ZGeomEntry* geom = item->geom ? item->geom->shared : nullptr;
  const ZPrimEntry* prim = item->shared->prim;
  GetDrawBase()->GetDrawFaults().Guard(geom ? geom->node : nullptr, prim ? prim->primitive : 0, [&] {
    static_cast<ZPrimInstDrawEntryX86*>(device)->DrawItem(m_wintel, item);
  });
}

// Cameras ----------------------------------------------------------------------------------------

void ZViewBaseX86::SetCameraGeom(ZViewCamera* camera) {
  ZViewBase::SetCameraGeom(camera);
  CaptureCamera(camera);
}

void ZViewBaseX86::PrepareCamera(ZViewCamera* camera) {
  ZCAMERA* geom = CameraOf(camera);
  ZRenderDraw* window = GetRenderWindow();
  if (!geom || !window) return;
  const ZViewRect rect = ClampedRect(geom);
  const float width = ViewWidth(), height = ViewHeight();
  window->SetViewport(float(GetViewport().left) + width * rect.x, float(GetViewport().top) + height * rect.y,
                      width * rect.w, height * rect.h);
  // A camera without fog holds it off for what it draws; the next camera with fog lets the materials
  // switch it on again (else one overlay camera without fog would take the fog from every camera
  // drawn after it, for good).
  const bool fogOff = ZRenderX86::GetFogSwitch() == 0.0f || (geom->GetCameraFlags() & FogOffFlag);
  if (m_wintel) m_wintel->SetFog(!fogOff);
  const float farDistance = geom->GetFar();
  const float start = geom->GetFogNear() * farDistance;
  const float end = geom->GetFogFar() * farDistance;
  window->SetFog(start, end != 0.0f ? end : farDistance, BackgroundOf(geom));
}

void ZViewBaseX86::StampFrame(ZViewCamera* camera) {
  ZViewBase::StampFrame(camera);
  PrepareCamera(camera);
  ZCAMERA* geom = CameraOf(camera);
  const u32 frame = CurrentFrame();
  if (!geom || camera->clearedFrame == frame) return;
  camera->clearedFrame = frame;
  if (!(geom->GetCameraFlags() & NoClearFlag)) ClearCamera(geom);
}

void ZViewBaseX86::StampSpriteCameras() {
  const void* previous = nullptr;
  GetSpriteQueue().ForEach([this, &previous](const ZSpriteDraw& draw, const ZSpriteQuad*) {
    if (!draw.camera || draw.camera == previous) return;
    previous = draw.camera;
    // The queue tags each sprite with this view's own camera record.
    StampFrame(static_cast<ZViewCamera*>(const_cast<void*>(draw.camera)));
  });
}

void ZViewBaseX86::ClearCamera(ZCAMERA* camera) {
  ZRenderDraw* window = GetRenderWindow();
  switch (camera->GetLetterboxMode()) {
    case CLEAR_ALL:
      window->Clear(3, BackgroundOf(camera));
      break;
    case CLEAR_DEPTH:
      window->Clear(2, 0);
      break;
    case CLEAR_LETTERBOX:
      ClearLetterbox(ClampedRect(camera), BackgroundOf(camera));
      break;
    default:
      window->Clear(3, 0);
      break;
  }
}

// The picture's rectangle keeps the background; the strips above and below it are black.
void ZViewBaseX86::ClearLetterbox(const ZViewRect& rect, u32 background) {
  ZRenderDraw* window = GetRenderWindow();
  const float width = ViewWidth(), height = ViewHeight();
  const float x = float(s32(width * rect.x)), y = float(s32(height * rect.y));
  const float w = float(s32(width * rect.w)), h = float(s32(height * rect.h));
  if (background == 0) {
    window->SetViewport(0, 0, width, height);
    window->Clear(3, 0);
    window->SetViewport(x, y, w, h);
    return;
  }
  window->SetViewport(0, 0, width, y);
  window->Clear(3, 0);
  const float below = height - h - y;
  window->SetViewport(0, height - below, width, below);
  window->Clear(3, 0);
  window->SetViewport(x, y, w, h);
  window->Clear(3, background);
}

// Statistics -------------------------------------------------------------------------------------

void ZViewBaseX86::AddFrameStatistics() {
  ZRenderDraw* window = GetRenderWindow();
  if (!window) return;
  s32* stats = window->GetFrameStats();
  const ZViewSortTable& table = GetSortTable();
  stats[FRAMESTAT_ENTRIES] += s32(table.Count());
  stats[FRAMESTAT_PRIMITIVES] += s32(GetArrayCount(VARRAY_PRIMS));
  stats[FRAMESTAT_BONES] += s32(GetArrayCount(VARRAY_GEOMS));
  u32 previous = 0xFFFFFFFFu;
  for (u32 i = 0; i < table.Count(); ++i) {
    const u32 key = table.At(i).key;
    if (GroupOf(key) == HiddenGroup || KindOf(key) == 6) continue;
    if ((key & TextureMask) != (previous & TextureMask)) {
      if (const ZTextureEntry* texture = TextureOf(table.At(i).inst)) {
        stats[FRAMESTAT_TEXTURES] += 1;
        stats[FRAMESTAT_TEXTURE_BYTES] += s32(texture->width) * s32(texture->height) * 4;
      }
    }
    previous = key;
  }
}
