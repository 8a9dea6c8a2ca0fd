/*
 * Makes what the drawing core asks a Direct3D draw base for: views, geom entries and primitive
 * handlers. Handler makers sit in one table shared by the whole program and filled through
 * SetHandlerFactory; CreatePrimHandler picks from it by primitive type and by what the front
 * window can do. The range allocators bracket the drawing core's life, made before its
 * initialisation and dropped after its release.
 */
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"

#include <algorithm>
#include <new>

#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/system/zsyscom.h"

namespace {

// Constant-initialised before dynamic initialisers run, so makers registered from other source
// files at start-up are not wiped afterwards.
ZDrawD3D::HandlerFactory s_factories[ZDrawD3D::HANDLER_COUNT] = {};

}  // namespace

ZDrawD3D::~ZDrawD3D() = default;

void ZDrawD3D::Init() {
  if (IsActive()) return;
  m_stripVertices = std::make_unique<ZRangeAllocator>(StripVertexCapacity);
  m_skinVertices = std::make_unique<ZRangeAllocator>(SkinVertexCapacity);
  m_stripIndices = std::make_unique<ZRangeAllocator>(StripIndexCapacity);
  ZDrawX86::Init();
}

void ZDrawD3D::Release() {
  if (!IsActive()) return;
  // The allocators outlive the core's release, so a handler destroyed during it can still give its
  // ranges back.
  ZDrawX86::Release();
  m_stripVertices.reset();
  m_skinVertices.reset();
  m_stripIndices.reset();
}

void ZDrawD3D::CreateDrawArrays() {
  // Runs before the base so that the geom array holds ZGeomEntryD3D records; PrepareItemMatrix and
  // WorldOf cast to that type without a check.
  if (!GetDrawArray(ARRAY_GEOMS)) {
    auto* geoms = new ZDrawArray<ZGeomEntryD3D>(GetPagePool());
    geoms->Clear();
    SetDrawArray(ARRAY_GEOMS, geoms);
  }
  ZDrawX86::CreateDrawArrays();
}

ZViewBase* ZDrawD3D::CreateViewObject(ZRenderDraw* window, int index, int key) {
  auto* d3d = dynamic_cast<ZRenderD3D*>(window);
  return d3d ? new (std::nothrow) ZViewD3D(d3d, this, u32(index), u32(key)) : nullptr;
}

void ZDrawD3D::PrepareItemMatrix(ZGeomEntry* entry) {
  static_cast<ZGeomEntryD3D*>(entry)->world = D3DMatrixFromMatPos(entry->mat, entry->pos);
}

void ZDrawD3D::AddWindow(ZRenderD3D* window) {
  if (window && std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
    m_windows.push_back(window);
}

size_t ZDrawD3D::RemoveWindow(ZRenderD3D* window) {
  auto at = std::find(m_windows.begin(), m_windows.end(), window);
  bool windowSharesTheDrawBase = at != m_windows.end();
  // Erasing end() is undefined, so an unknown window leaves the list as it was.
  if (Z_CHECK(windowSharesTheDrawBase)) m_windows.erase(at);
  return m_windows.size();
}

ZDrawD3D::HandlerKind ZDrawD3D::HandlerKindOf(u32 type, bool vertexShaders) {
  switch (type) {
    case PRIMTYPE_MESH:
      return HANDLER_MESH;
    case PRIMTYPE_SKINNED:
      return vertexShaders ? HANDLER_SKIN_VS : HANDLER_SKIN_SW;
    case PRIMTYPE_MARKER:
      return HANDLER_SPRITE;
    case PRIMTYPE_LINES:
    case PRIMTYPE_MESHEX:
      return HANDLER_LINE;
    default:
      return HANDLER_COUNT;
  }
}

void ZDrawD3D::SetHandlerFactory(HandlerKind kind, HandlerFactory factory) {
  if (kind >= 0 && kind < HANDLER_COUNT) s_factories[kind] = factory;
}

ZPrimDeviceX86* ZDrawD3D::CreatePrimHandler(ZPrimEntry* entry) {
  ZPrimControlBase* control = GetRendererPrimControl();
  // 0xFFFF matches no case in HandlerKindOf, so an entry without a primitive ends with a null
  // handler.
  const u32 type = control && entry->primitive ? control->GetPrimType(entry->primitive) : 0xFFFF;
  ZRenderD3D* window = GetRenderD3D();
  const HandlerKind kind = HandlerKindOf(type, window && window->CanUseVertexShaders());
  // HANDLER_COUNT is one past the table, so the bound is tested before the lookup.
  return kind < HANDLER_COUNT && s_factories[kind] ? s_factories[kind](entry, this) : nullptr;
}
