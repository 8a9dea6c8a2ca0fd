/*
 * Draws a mesh from vertices shared by its instances and leaves the lighting to the device. The
 * constructor and destructor keep the handler's count of vertex users balanced. Draw sets the
 * material, transforms and lights before it binds the shared buffers and submits the strips.
 * Because nothing is lit on the processor, the inherited UpdateStrip, which does nothing, is
 * enough.
 */
#include "engine/drawing/_wintel/renderd3d/zstripsdyndrawerd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/system/zsysinterface.h"

// The light record's eight-float groups are the light set's records: direction and colour of each
// light, then the second ambient colour where the set keeps its ambient colour.
static_assert(sizeof(ZSkinEntry::light) <= sizeof(ZD3DLightSet), "a light record fits a light set");

ZStripsDynDrawerD3D::ZStripsDynDrawerD3D(ZPrimInstEntry* instance, ZMeshHandlerD3D* handler)
    : ZStripDrawerD3D(instance), m_handler(handler) {
  handler->AddVertexUser();
}

ZStripsDynDrawerD3D::~ZStripsDynDrawerD3D() { m_handler->ReleaseVertexUser(); }

bool ZStripsDynDrawerD3D::HasDynamicLights(const ZPrimInstEntry* instance) {
  return instance && instance->geom && instance->geom->skin;
}

bool ZStripsDynDrawerD3D::LightSetOf(const ZGeomEntry* geom, ZD3DLightSet* out) {
  if (!geom || !geom->skin) return false;
  *out = ZD3DLightSet{};
  // The light record may be smaller than the set, so the set is cleared first and what the copy
  // does not reach keeps its default value.
  memcpy(out->record, geom->skin->light, sizeof geom->skin->light);
  return true;
}

void ZStripsDynDrawerD3D::Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) {
  ZProfileScope scope("StripsDyn");
  const ZVertexReservation& shared = m_handler->GetSharedVertices();
  if (!shared.start || !ZPrimHandlerD3D::HasRanges(m_handler->GetIndexRanges())) return;
  const ZMeshRecordD3D prim = m_handler->Record();
  window->SetMaterialState(prim.GetFlags(), prim.GetTextureFactor(), prim.GetAlphaReference());
  // With a view, world and view go to the device separately; without one, the world is already in
  // the camera's frame and is placed there directly.
  if (record->view) {
    const d3d8::Matrix world = WorldMatrixOf(record);
    window->SetWorld(&world);
    window->SetView(record->view);
  } else {
    PlaceInEyeSpace(EyeMatrixOf(record), window, 0.0f, 0.0f);
  }
  window->SetProjection(record->projection);
  ZD3DLightSet lights;
  if (window->IsLightingOn()) {
    // Drawers of processor-lit vertices switch this state off, so it has to be switched on again
    // here before the strips are drawn.
    D3DStateCache().SetRenderState(ZRenderD3D::CurrentDevice(), d3d8::RenderState::Lighting, 1);
    if (LightSetOf(GetInstance()->geom, &lights)) window->SetLights(lights);
  }
  BindStripBuffers(window, shared.start);
  ZPrimHandlerD3D::SubmitStrips(m_handler->GetIndexRanges(), m_handler->GetVertexCount());
}
