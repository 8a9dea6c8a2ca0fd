/*
 * Turns the texture stage states into GL unit state: texture and sampler, combiner, coordinate
 * generation and texture matrix. Apply runs for a draw, counts the stages in use and binds their
 * textures, then sends the rest where a dirty bit, a newly used unit or another vertex coordinate
 * size calls for it. It clears the dirty bits, so the remembered unit count and sizes must match
 * what GL holds. Initialize has to run first on a context, and Invalidate makes the next Apply
 * send everything again.
 */
#include "platform/d3d8/gltexturestages.h"

#include <algorithm>

#include "platform/d3d8/gldevice.h"
#include "platform/d3d8/glfixedfunction.h"
#include "platform/d3d8/gltexturestorage.h"

namespace d3d8 {

namespace {

GLenum CombineSource(uint32_t arg) {
  switch (TextureArg(arg)) {
    case TextureArg::Diffuse:
      return GL_PRIMARY_COLOR;
    case TextureArg::Texture:
      return GL_TEXTURE;
    case TextureArg::TFactor:
      return GL_CONSTANT;
    // On unit 0 GL defines the previous colour as the primary colour, so the first stage starts
    // from the vertex colour.
    default:
      return GL_PREVIOUS;
  }
}

// One combiner setup, used once for colour and once for alpha. GL accepts a scale of 1, 2 or 4.
struct Combine {
  GLenum mode;
  GLenum source0, source1;
  GLfloat scale;
};

// Bump mapping is not offered, so a bump operation passes the previous stage through.
Combine CombineFor(uint32_t op, uint32_t arg1, uint32_t arg2) {
  switch (TextureOp(op)) {
    case TextureOp::SelectArg1:
      // GL_REPLACE reads source 0 alone; source 1 is filled just to hold a valid value.
      return {GL_REPLACE, CombineSource(arg1), CombineSource(arg1), 1.0f};
    case TextureOp::SelectArg2:
      return {GL_REPLACE, CombineSource(arg2), CombineSource(arg2), 1.0f};
    case TextureOp::Modulate:
      return {GL_MODULATE, CombineSource(arg1), CombineSource(arg2), 1.0f};
    case TextureOp::Modulate2x:
      // GL scales after the product and then clamps to 1: 0.5 * 0.5 * 2 gives 0.5, while 0.8 * 0.8
      // * 2 gives 1.
      return {GL_MODULATE, CombineSource(arg1), CombineSource(arg2), 2.0f};
    case TextureOp::Add:
      return {GL_ADD, CombineSource(arg1), CombineSource(arg2), 1.0f};
    default:
      return {GL_REPLACE, GL_PREVIOUS, GL_PREVIOUS, 1.0f};
  }
}

GLint GlAddress(uint32_t address) {
  switch (TextureAddress(address)) {
    case TextureAddress::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

GLint GlMinFilter(uint32_t min, uint32_t mip) {
  // Anything but Point counts as linear, anisotropic included.
  bool linear = TextureFilter(min) != TextureFilter::Point;
  switch (TextureFilter(mip)) {
    case TextureFilter::Point:
      return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::Linear:
      return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // Without a mip filter GL samples the base level alone, even if the texture has more.
    default:
      return linear ? GL_LINEAR : GL_NEAREST;
  }
}

GlSamplerState SamplerFor(const DeviceState& s, uint32_t stage, float maxAnisotropy) {
  GlSamplerState sampler;
  uint32_t min = s.Get(stage, TextureStageState::MinFilter), mag = s.Get(stage, TextureStageState::MagFilter);
  sampler.minFilter = GlMinFilter(min, s.Get(stage, TextureStageState::MipFilter));
  sampler.magFilter = TextureFilter(mag) == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
  sampler.wrapS = GlAddress(s.Get(stage, TextureStageState::AddressU));
  sampler.wrapT = GlAddress(s.Get(stage, TextureStageState::AddressV));
  ArgbToFloats(s.Get(stage, TextureStageState::BorderColor), sampler.border);
  bool anisotropic =
      TextureFilter(min) == TextureFilter::Anisotropic || TextureFilter(mag) == TextureFilter::Anisotropic;
  // The limit must be at least 1, as std::clamp needs ordered bounds. With a limit of 8, a state
  // of 0 gives 1 and a state of 16 gives 8.
  sampler.anisotropy =
      anisotropic ? std::clamp(float(s.Get(stage, TextureStageState::MaxAnisotropy)), 1.0f, maxAnisotropy)
                  : 1.0f;
  return sampler;
}

// Rows that turn the vertex's coordinates, as GL fills them (s, t, r, q with q = 1), into ours.
GlMatrix InputExpansion(uint32_t components) {
  // The default identity serves generated coordinates (0 components) and vertex sets of three or
  // four, which need no rearranging.
  GlMatrix p;
  if (components == 1) {  // (u, 0, 0, 1) -> (u, 1, 0, 0)
    p = GlMatrix::Zero();
    p.At(0, 0) = 1;
    p.At(1, 3) = 1;
  } else if (components == 2) {  // (u, v, 0, 1) -> (u, v, 1, 0)
    p = GlMatrix::Zero();
    p.At(0, 0) = 1;
    p.At(1, 1) = 1;
    // Column 3 picks up GL's q = 1, so the third row of our transform acts as the translation of a
    // pair.
    p.At(2, 3) = 1;
  }
  return p;
}

void CopyRow(GlMatrix* to, int toRow, const GlMatrix& from, int fromRow) {
  for (int c = 0; c < 4; ++c) to->At(toRow, c) = from.At(fromRow, c);
}

}  // namespace

uint32_t StageInputComponents(const DeviceState& state, uint32_t stage, const VertexLayout& layout) {
  uint32_t index = state.Get(stage, TextureStageState::TexCoordIndex);
  // Generated coordinates have no vertex set behind them; otherwise the low 16 bits are the index
  // of the set.
  if (index & TexCoord::ModeMask) return 0;
  const VertexAttribute& a = layout.texCoords[index & 0xFFFF];
  // A set absent from the layout counts as a pair.
  return a.present ? DeclTypeComponents(a.type) : 2;
}

GlMatrix GlTextureStages::TextureMatrix(const Matrix& transform, uint32_t flags, uint32_t inputComponents) {
  if (flags == TextureTransform::Disable) return GlMatrix();
  // GL applies the right-hand factor first, so the coordinates are expanded before our transform
  // sees them.
  GlMatrix g = GlMatrix::FromRowVectorMatrix(transform) * InputExpansion(inputComponents);
  // What remains without the projected bit is the number of outputs in use.
  uint32_t count = flags & ~TextureTransform::Projected;
  GlMatrix out = GlMatrix::Zero();
  if (flags & TextureTransform::Projected) {
    // The last used output becomes GL's divisor q.
    for (uint32_t r = 0; r + 1 < count; ++r) CopyRow(&out, int(r), g, int(r));
    // With a count of 3, outputs (4, 2, 2) become s = 4, t = 2, r = 0, q = 2, which samples at (2,
    // 1).
    CopyRow(&out, 3, g, int(count - 1));
    return out;
  }
  // Row 3 is kept for q, so a fourth output is dropped here.
  for (uint32_t r = 0; r < std::min(count, 3u); ++r) CopyRow(&out, int(r), g, int(r));
  out.At(3, 3) = 1;  // q stays the input's 1
  return out;
}

// The unit count must not exceed kMaxTextureStages, because units index the array of input sizes.
void GlTextureStages::Initialize(const GlApi& gl, uint32_t units) {
  m_units = units;
  // Eye planes are taken relative to the modelview current when they are set: identity here, so the
  // generated position is camera space itself.
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (uint32_t i = 0; i < units; ++i) {
    // Environment and generation state belongs to the active unit, so it is set for each in turn.
    gl.ActiveTexture(GL_TEXTURE0 + i);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.TexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
    gl.TexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
    gl.TexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
    // With this plane the generated q is the vertex's own w, which is 1 for three-component
    // positions. Object-linear planes do not depend on the modelview.
    gl.TexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    gl.TexGenfv(GL_Q, GL_OBJECT_PLANE, planes[3]);
  }
  gl.ActiveTexture(GL_TEXTURE0);
  Invalidate();
}

// Counting all units as enabled gets the unused ones switched off, and a size that no layout
// yields gets the used ones sent again.
void GlTextureStages::Invalidate() {
  m_enabled = m_units;
  m_inputComponents.fill(~0u);
}

uint32_t GlTextureStages::Apply(GlDevice& device, DeviceState& state, const VertexLayout& layout) {
  const GlApi& gl = device.Gl();
  uint32_t active = 0;
  // The first disabled stage ends the chain even if later ones are set up: Modulate, Disable, Add
  // uses one unit. If stage 0 is disabled, the result is 0.
  while (active < m_units && state.Get(active, TextureStageState::ColorOp) != uint32_t(TextureOp::Disable))
    ++active;
  // The constant colour is stored per unit, so a change concerns the combiner of every stage in
  // use.
  bool factorChanged = state.dirty & Dirty::TextureFactor;
  for (uint32_t i = 0; i < m_units; ++i) {
    gl.ActiveTexture(GL_TEXTURE0 + i);
    if (i >= active) {
      // Units from m_enabled up are already off. The old count is needed throughout the loop, so
      // it is replaced after it.
      if (i < m_enabled) DisableUnit(gl);
      continue;
    }
    Texture* texture = state.textures[i];
    // This runs for each draw whatever the dirty bits say, because texture levels may have been
    // written since, and GL keeps the sampling state in the texture object rather than in the
    // unit.
    if (texture)
      GlTextureStorage::Prepare(device, *texture)
          ->ApplySampler(SamplerFor(state, i, device.MaxAnisotropy()), device.HasAnisotropy());
    else
      gl.BindTexture(GL_TEXTURE_2D, device.WhiteTexture());
    uint32_t components = StageInputComponents(state, i, layout);
    // The vertex layout can change without a stage bit being set, so the size is compared as well:
    // moving from pairs to three components needs another matrix.
    bool changed = (state.dirty & Dirty::Stage(i)) || i >= m_enabled || components != m_inputComponents[i];
    if (changed) {
      gl.Enable(GL_TEXTURE_2D);
      ApplyCoordinates(gl, state, i, components);
      m_inputComponents[i] = components;
    }
    if (changed || factorChanged) ApplyCombiner(gl, state, i);
  }
  gl.ActiveTexture(GL_TEXTURE0);
  m_enabled = active;
  // Bits of stages not in use can go too, because such a stage is at or above m_enabled when it
  // comes back and is then sent in full.
  for (uint32_t i = 0; i < kMaxTextureStages; ++i) state.dirty &= ~Dirty::Stage(i);
  state.dirty &= ~Dirty::TextureFactor;
  return active;
}

// Acts on the active unit, which the caller has selected. Combiner and matrix stay as they are,
// since a returning unit gets both anew.
void GlTextureStages::DisableUnit(const GlApi& gl) {
  gl.Disable(GL_TEXTURE_2D);
  for (GLenum c : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) gl.Disable(c);
}

void GlTextureStages::ApplyCombiner(const GlApi& gl, const DeviceState& s, uint32_t i) {
  Combine color = CombineFor(s.Get(i, TextureStageState::ColorOp), s.Get(i, TextureStageState::ColorArg1),
                             s.Get(i, TextureStageState::ColorArg2));
  uint32_t alphaOp = s.Get(i, TextureStageState::AlphaOp);
  // A disabled alpha operation keeps the alpha of the stage before.
  Combine alpha =
      CombineFor(alphaOp, s.Get(i, TextureStageState::AlphaArg1), s.Get(i, TextureStageState::AlphaArg2));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(color.mode));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GLint(color.source0));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GLint(color.source1));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  gl.TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, GLint(color.scale));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(alpha.mode));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GLint(alpha.source0));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GLint(alpha.source1));
  gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
  gl.TexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, GLint(alpha.scale));
  // Sent along with the combiner so that a unit coming into use also has the current factor for
  // GL_CONSTANT.
  float factor[4];
  ArgbToFloats(s.Get(RenderState::TextureFactor), factor);
  gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
}

void GlTextureStages::ApplyCoordinates(const GlApi& gl, const DeviceState& s, uint32_t i,
                                       uint32_t components) {
  uint32_t mode = s.Get(i, TextureStageState::TexCoordIndex) & TexCoord::ModeMask;
  GLint gen = mode == TexCoord::CameraSpaceNormal             ? GL_NORMAL_MAP
              : mode == TexCoord::CameraSpaceReflectionVector ? GL_REFLECTION_MAP
                                                              : GL_EYE_LINEAR;
  // GL has no normal or reflection mapping for q, which keeps the object-linear mode from
  // Initialize.
  for (GLenum c : {GL_S, GL_T, GL_R}) gl.TexGeni(c, GL_TEXTURE_GEN_MODE, gen);
  for (GLenum c : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) {
    if (mode == TexCoord::PassThru)
      gl.Disable(c);
    else
      gl.Enable(c);
  }
  // Generated coordinates come with a size of 0, so the transform takes GL's (x, y, z, 1)
  // directly.
  GlMatrix m = TextureMatrix(s.Get(TextureTransformState(i)),
                             s.Get(i, TextureStageState::TextureTransformFlags), components);
  gl.MatrixMode(GL_TEXTURE);
  gl.LoadMatrixf(m.e);
  gl.MatrixMode(GL_MODELVIEW);
}

}  // namespace d3d8
