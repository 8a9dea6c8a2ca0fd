// The device resources of the Direct3D render window: the dynamic buffers the immediate drawers
// append to, the strip and skinning buffers, the two shadow render textures, the built-in textures
// (font, shadow clip, white), the default device states and the vertex programs. The set is made
// and released as a whole (see zrenderd3d.h).
#include <memory>

#include "engine/drawing/_wintel/renderd3d/zd3dfont.h"
#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"

namespace {

constexpr int FontSize = 128;
constexpr int FontCell = 8;
constexpr int FontCellsPerRow = FontSize / FontCell;
constexpr int GlyphColumns = 5;
constexpr int GlyphRows = 6;
constexpr u32 FontBackground = 0x00FFFFFF;
constexpr u32 GlyphSet = 0xFFFFFFFF;
constexpr u32 GlyphClear = 0x00000000;

// Names the backend knows the vertex programs by.
constexpr u32 SkinningProgram = d3d8::MakeFourCC('S', 'K', 'I', 'N');
constexpr u32 SnowProgram = d3d8::MakeFourCC('S', 'N', 'O', 'W');
constexpr u32 RainProgram = d3d8::MakeFourCC('R', 'A', 'I', 'N');

constexpr d3d8::VertexElement SkinningDeclaration[] = {
    {0, 0, d3d8::DeclType::Float3},  // position
    {0, 1, d3d8::DeclType::Float3},  // blend weights
    {0, 2, d3d8::DeclType::Color},   // bone indices
    {0, 3, d3d8::DeclType::Float3},  // normal
    {0, 4, d3d8::DeclType::Color},   // colour
    {0, 5, d3d8::DeclType::Float2},  // texture coordinates
};

constexpr d3d8::VertexElement WeatherDeclaration[] = {
    {0, 0, d3d8::DeclType::Float3}, {0, 1, d3d8::DeclType::Float4}, {0, 2, d3d8::DeclType::Float3},
    {0, 3, d3d8::DeclType::Color},  {0, 4, d3d8::DeclType::Color},  {0, 5, d3d8::DeclType::Color},
    {0, 6, d3d8::DeclType::Color},  {0, 7, d3d8::DeclType::Color},  {0, 8, d3d8::DeclType::Color},
    {0, 9, d3d8::DeclType::Color},
};

// The font image: every cell's glyph on a transparent white ground.
std::unique_ptr<u32[]> BuildFontImage() {
  auto pixels = std::make_unique<u32[]>(size_t(FontSize) * FontSize);
  for (int i = 0; i < FontSize * FontSize; ++i) pixels[size_t(i)] = FontBackground;
  for (int code = 0; code < 256; ++code) {
    const u8* glyph = D3DFontGlyph(u8(code));
    int cellX = (code % FontCellsPerRow) * FontCell, cellY = (code / FontCellsPerRow) * FontCell;
    for (int row = 0; row < GlyphRows; ++row) {
      for (int column = 0; column < GlyphColumns; ++column) {
        bool set = (glyph[row] >> (7 - column)) & 1;
        pixels[size_t(cellY + row) * FontSize + size_t(cellX + column)] = set ? GlyphSet : GlyphClear;
      }
    }
  }
  return pixels;
}

u32 CreateProgram(d3d8::Device* device, std::span<const d3d8::VertexElement> declaration, u32 name) {
  std::vector<u32> tokens = d3d8::NamedProgramTokens(d3d8::ShaderVersion{1, 1}, name);
  u32 handle = 0;
  if (d3d8::Failed(device->CreateVertexShader(declaration, tokens, &handle, 0))) return 0;
  return handle;
}

}  // namespace

void ZRenderD3D::ForgetBuiltInTextures() {
  FontTexture()->Reset();
  ShadowClipTexture()->Reset();
  WhiteTexture()->Reset();
}

// The buffers' and built-in textures' sizes never change, so a scene change keeps them (CreateBuffers
// and CreateBuiltInTextures keep what is there) instead of paying for megabytes of fresh device
// memory. Nothing of the last scene is drawn from them: a range of a strip or skin buffer is written
// by the primitive that reserves it before it is drawn, as when a range is used again within a scene,
// and the dynamic buffers begin again with a discard.
void ZRenderD3D::RecreateDeviceResources() {
  // The cache must not take a new object at a freed address for the old one.
  D3DStateCache().ForgetResources();
  for (ZShadowRenderTexture& shadow : m_shadowTextures) shadow.Release();
  CreateDeviceResources();
}

void ZRenderD3D::CreateDeviceResources() {
  if (!m_device) return;
  CreateBuffers();
  for (ZShadowRenderTexture& shadow : m_shadowTextures)
    shadow.Create(m_device, ShadowTextureSize, ShadowTextureSize, m_params.backBufferFormat);
  CreateBuiltInTextures();
  SetDefaultDeviceStates();
  ZRenderBaseDll* renderer = GetRenderModule();
  if (renderer && renderer->GetAnisotropy()) SetAnisotropy(renderer->GetAnisotropy());
  if (renderer) SetTrilinear(renderer->GetOption(RENDEROPT_TRILINEAR));
  if (renderer && renderer->GetAntialias())
    m_device->SetRenderState(d3d8::RenderState::MultisampleAntialias, 1);
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  if (system && system->GetDisplayMode().colorDepth == 16 && m_caps.dither) {
    if (renderer && renderer->GetOption(RENDEROPT_DEBUG_VIDEO)) ZLOG("Enabling dither in 16bit mode");
    m_device->SetRenderState(d3d8::RenderState::DitherEnable, 1);
  }
  CreateVertexPrograms();
}

void ZRenderD3D::CreateBuffers() {
  u32 doNotClip = m_hardwareVertexProcessing ? d3d8::Usage::DoNotClip : 0;
  if (m_vertexShadersUsable) {
    m_skinVertices.CreateVertices(m_device, SkinVertices, SkinVertexSize, 0, m_vertexBufferUsage);
    m_weatherVertices.CreateVertices(m_device, DynamicVertices, WeatherVertexSize, 0);
  }
  m_userVertices.CreateVertices(m_device, DynamicVertices, UserVertexSize, UserVertexFvf);
  m_quadIndices.CreateIndices(m_device, QuadIndices, doNotClip);
  m_stripVertices.CreateVertices(m_device, StripVertices, UserVertexSize, UserVertexFvf, m_vertexBufferUsage);
  m_stripIndices.CreateIndices(m_device, StripIndices,
                               d3d8::Usage::Dynamic | d3d8::Usage::WriteOnly | doNotClip);
}

void ZRenderD3D::CreateBuiltInTextures() {
  if (FontTexture()->texture && ShadowClipTexture()->texture && WhiteTexture()->texture) return;
  std::unique_ptr<u32[]> font = BuildFontImage();
  MakeBuiltInTexture(FontTexture(), font.get(), FontSize, FontSize, "Font8x8");
  for (int code = 0; code < GlyphCount; ++code) {
    GlyphOrigins()[code][0] = float((code % FontCellsPerRow) * FontCell) / float(FontSize);
    GlyphOrigins()[code][1] = float((code / FontCellsPerRow) * FontCell) / float(FontSize);
  }
  static constexpr u32 ShadowClip[2] = {0x00000000, 0xFFFFFFFF};
  MakeBuiltInTexture(ShadowClipTexture(), ShadowClip, 2, 1, "ShadowClip1x2");
  static constexpr u32 White[1] = {0xFFFFFFFF};
  MakeBuiltInTexture(WhiteTexture(), White, 1, 1, "White1x1");
}

void ZRenderD3D::MakeBuiltInTexture(ZTextureEntry* entry, const u32* pixels, int width, int height,
                                    const char* name) {
  if (!m_textureManager) return;
  ZTextureRGBA image(pixels, width, height, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  image.SetName(name);
  m_textureManager->CreateDeviceTexture(&image, entry);
}

void ZRenderD3D::SetDefaultDeviceStates() {
  ZD3DStateCache& cache = D3DStateCache();
  m_device->SetRenderState(d3d8::RenderState::CullMode, d3d8::CullMode::CW);
  m_device->SetRenderState(d3d8::RenderState::SpecularEnable, 0u);
  cache.ForceRenderState(m_device, d3d8::RenderState::AmbientMaterialSource,
                         u32(d3d8::MaterialSource::Color1));
  m_device->SetRenderState(d3d8::RenderState::ZEnable, 1u);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::MinFilter, cache.minFilter);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::MagFilter, cache.magFilter);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::MipFilter, cache.mipFilter);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::MaxAnisotropy, cache.maxAnisotropy);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::TextureTransformFlags,
                                 d3d8::TextureTransform::Count2);
  m_device->SetTextureStageState(0, d3d8::TextureStageState::TexCoordIndex, 0u);
}

void ZRenderD3D::CreateVertexPrograms() {
  if (!m_vertexShadersUsable) return;
  // A reset keeps the programs: they live outside the default pool.
  if (!m_skinningShader) m_skinningShader = CreateProgram(m_device, SkinningDeclaration, SkinningProgram);
  if (!m_snowShader) m_snowShader = CreateProgram(m_device, WeatherDeclaration, SnowProgram);
  if (!m_rainShader) m_rainShader = CreateProgram(m_device, WeatherDeclaration, RainProgram);
}

void ZRenderD3D::DeleteVertexPrograms() {
  for (u32* handle : {&m_skinningShader, &m_snowShader, &m_rainShader}) {
    if (*handle && m_device) m_device->DeleteVertexShader(*handle);
    *handle = 0;
  }
}

void ZRenderD3D::ReleaseDeviceResources() {
  // The cache must not take a new object at a freed address for the old one.
  D3DStateCache().ForgetResources();
  m_userVertices.Release();
  m_stripIndices.Release();
  m_quadIndices.Release();
  m_stripVertices.Release();
  m_skinVertices.Release();
  m_weatherVertices.Release();
  for (ZShadowRenderTexture& shadow : m_shadowTextures) shadow.Release();
  ForgetBuiltInTextures();
}
