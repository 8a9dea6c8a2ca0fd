/*
 * Draws a skinned mesh whose vertices are blended by a vertex shader. Draw loads the shader's
 * constant registers with the combined matrix, the bone palette, the lights and the fog range,
 * then submits the handler's strips from the window's shared buffers. It changes the texture
 * transform and the vertex fog mode for its own draw and sets both again at the end.
 */
#include "engine/drawing/_wintel/renderd3d/zbonesvsdrawerd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinvshandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/device.h"

using d3d8::RenderState;

namespace {

// The fog range the window's cache holds.
void FogRange(float out[4]) {
  ZD3DStateCache& cache = D3DStateCache();
  u32 startBits = 0, endBits = 0;
  cache.Cached(RenderState::FogStart, &startBits);
  cache.Cached(RenderState::FogEnd, &endBits);
  float start, end;
  memcpy(&start, &startBits, 4);
  memcpy(&end, &endBits, 4);
  out[0] = end;
  // A start of 100 and an end of 300 give 300 and 1 / 200 = 0.005; an empty range would divide by
  // zero and gets 0.
  out[1] = end != start ? 1.0f / (end - start) : 0.0f;
  out[2] = out[3] = 0.0f;
}

}  // namespace

// All registers stay zero for a geom without a skin. Otherwise light i fills registers 2i and 2i +
// 1, its direction turned into the geom's space: light 1 takes its direction from floats 8 to 10
// and its colour from 12 to 15. The four floats from 24 on fill the last register.
void ZBonesVSDrawerD3D::LightRegisters(const ZGeomEntry* geom, float out[9][4]) {
  memset(out, 0, sizeof(float[9][4]));
  if (!geom || !geom->skin) return;
  const float* light = geom->skin->light;
  // Records of eight floats: direction (and a word the record uses otherwise), colour.
  for (int i = 0; i < 3; ++i) {
    const ZVec3 direction = geom->mat.ParentToLocal(ZVec3{light[8 * i], light[8 * i + 1], light[8 * i + 2]});
    const float turned[4] = {direction.x, direction.y, direction.z, 0.0f};
    memcpy(out[2 * i], turned, sizeof turned);
    memcpy(out[2 * i + 1], light + 8 * i + 4, 4 * sizeof(float));
  }
  memcpy(out[8], light + 24, 4 * sizeof(float));
}

void ZBonesVSDrawerD3D::LoadPalette(d3d8::Device* device) {
  ZPrimHandlerD3D::ForEachBoneGroup(
      m_handler->Record(), GetInstance()->geom, [device](u32 at, const float* floats, u32 count) {
        // A register holds four floats, so float offset 60, the start of bone 5, goes 15 registers
        // past PaletteRegister.
        device->SetVertexShaderConstant(PaletteRegister + at / 4, floats, count / 4);
      });
}

void ZBonesVSDrawerD3D::Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) {
  ZProfileScope scope("BonesVS");
  const ZVertexReservation& vertices = m_handler->GetVertices();
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  if (!device || !vertices.start || !ZPrimHandlerD3D::HasRanges(m_handler->GetIndexRanges())) return;
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetVertexShader(device, window->GetSkinningShader());
  cache.SetStageState(device, 0, d3d8::TextureStageState::TextureTransformFlags,
                      d3d8::TextureTransform::Disable);
  cache.SetRenderState(device, RenderState::FogVertexMode, u32(d3d8::FogMode::None));

  const d3d8::Matrix view = record->view ? *record->view : D3DIdentityMatrix;
  const d3d8::Matrix projection = record->projection ? *record->projection : D3DIdentityMatrix;
  // Direct3D matrices multiply row vectors, hence world, view, projection from left to right; the
  // transpose puts each column in one register, ready for a dot product per coordinate.
  const d3d8::Matrix all = d3d8::MatrixTranspose(
      d3d8::MatrixMultiply(d3d8::MatrixMultiply(WorldMatrixOf(record), view), projection));
  device->SetVertexShaderConstant(MatrixRegister, all.m, 4);

  const ZMeshRecordD3D prim = m_handler->Record();
  window->SetMaterialState(prim.GetFlags(), prim.GetTextureFactor(), prim.GetAlphaReference());
  LoadPalette(device);
  float lights[9][4];
  LightRegisters(GetInstance()->geom, lights);
  device->SetVertexShaderConstant(LightsRegister, lights, 9);
  const float constants[4] = {1.0f, -1.0f, 256.0f, 0.0f};
  device->SetVertexShaderConstant(ConstantsRegister, constants, 1);
  float fog[4];
  FogRange(fog);
  device->SetVertexShaderConstant(FogRegister, fog, 1);

  window->SkinVertexBuffer().Unlock();
  cache.SetStreamSource(device, window->SkinVertexBuffer().GetVertexBuffer(), ZRenderD3D::SkinVertexSize);
  window->StripIndexBuffer().Unlock();
  // The device adds the reservation's start to each index, so the strip indices can stay relative
  // to the mesh's first vertex.
  cache.SetIndices(device, window->StripIndexBuffer().GetIndexBuffer(), vertices.start);
  ZPrimHandlerD3D::SubmitStrips(m_handler->GetIndexRanges(), m_handler->GetVertexCount());

  // Both states get fixed values, not the ones found on entry.
  cache.SetStageState(device, 0, d3d8::TextureStageState::TextureTransformFlags,
                      d3d8::TextureTransform::Count2);
  cache.SetRenderState(device, RenderState::FogVertexMode, u32(d3d8::FogMode::Linear));
}
