/*
 * Translates render states, material, lights, transforms and viewport into OpenGL's fixed-function
 * state. Initialize comes first and sets what later calls leave alone. Apply then sends just the
 * groups whose dirty bits are set and clears those bits, keeping others, such as the target's, for
 * their owners. ApplyVertexSources follows it on each draw, because colour tracking depends on the
 * vertex layout too; it keeps the mode last sent in m_colorMaterial.
 */
#include "platform/d3d8/glfixedfunction.h"

#include <algorithm>

#include "platform/d3d8/d3dxmath.h"

namespace d3d8 {

namespace {

// GL guarantees at least eight lights, so the number needs no query. Enabled lights past the
// eighth are left out.
constexpr int kGlLights = 8;

GLenum GlBlend(uint32_t blend) {
  switch (Blend(blend)) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    // A factor without a case above acts as one.
    default:
      return GL_ONE;
  }
}

void SetEnabled(const GlApi& gl, GLenum cap, bool on) {
  if (on)
    gl.Enable(cap);
  else
    gl.Disable(cap);
}

void Floats(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

}  // namespace

// Splits a packed colour into red, green, blue and alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and
// about 0.5.
void ArgbToFloats(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

GLenum GlCompare(uint32_t cmpFunc) {
  // GL numbers its eight comparisons in a row from GL_NEVER to GL_ALWAYS, and CmpFunc has to keep
  // the same order for the distance from Never to carry over. Clamping turns values below the
  // range into Never and those above it into Always.
  return GL_NEVER + (std::clamp<uint32_t>(cmpFunc, uint32_t(CmpFunc::Never), uint32_t(CmpFunc::Always)) -
                     uint32_t(CmpFunc::Never));
}

void GlFixedFunction::Initialize(const GlApi& gl) {
  gl.FrontFace(GL_CCW);
  gl.ShadeModel(GL_SMOOTH);
  gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  gl.Fogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
  gl.Fogi(GL_FOG_MODE, GL_LINEAR);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  m_colorMaterial = kUnknown;
}

void GlFixedFunction::Apply(const GlApi& gl, DeviceState& state) {
  uint32_t dirty = state.dirty;
  if (dirty & Dirty::Raster) ApplyRaster(gl, state);
  if (dirty & Dirty::Depth) ApplyDepth(gl, state);
  if (dirty & Dirty::Blend) ApplyBlend(gl, state);
  if (dirty & Dirty::AlphaTest) ApplyAlphaTest(gl, state);
  if (dirty & Dirty::Fog) ApplyFog(gl, state);
  if (dirty & Dirty::Lighting) ApplyLighting(gl, state);
  // Lights are placed with the view as modelview, so the transforms always follow them.
  if (dirty & Dirty::Lights) ApplyLights(gl, state);
  // The viewport counts as well, because ProjectionFixup derives its half-pixel shift from the
  // viewport's size.
  if (dirty & (Dirty::Lights | Dirty::Transforms | Dirty::Viewport)) ApplyTransforms(gl, state);
  if (dirty & Dirty::Viewport) ApplyViewport(gl, state);
  state.dirty &= ~(Dirty::Raster | Dirty::Depth | Dirty::Blend | Dirty::AlphaTest | Dirty::Fog |
                   Dirty::Lighting | Dirty::Lights | Dirty::Transforms | Dirty::Viewport);
}

void GlFixedFunction::ApplyRaster(const GlApi& gl, const DeviceState& s) {
  switch (CullMode(s.Get(RenderState::CullMode))) {
    // Targets hold their top row at GL row 0, so a triangle that is clockwise on the screen is
    // counter-clockwise to GL, which makes it front-facing. Culling clockwise ones therefore culls
    // GL's front.
    case CullMode::CW:
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_FRONT);
      break;
    case CullMode::CCW:
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_BACK);
      break;
    default:
      gl.Disable(GL_CULL_FACE);
  }
  FillMode fill = FillMode(s.Get(RenderState::FillMode));
  gl.PolygonMode(GL_FRONT_AND_BACK, fill == FillMode::Point       ? GL_POINT
                                    : fill == FillMode::Wireframe ? GL_LINE
                                                                  : GL_FILL);
  // A bias step moves depth by the smallest resolvable amount, and as much again per unit of slope.
  float bias = float(s.Get(RenderState::ZBias));
  // GL has a separate switch for each polygon mode, so all three follow the bias and it also holds
  // for wireframe and points.
  for (GLenum cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
    SetEnabled(gl, cap, bias > 0.0f);
  // Negative values pull towards the viewer: a ZBias of 3 gives a factor of -1 and -3 units.
  gl.PolygonOffset(bias > 0.0f ? -1.0f : 0.0f, -bias);
  SetEnabled(gl, GL_DITHER, s.IsOn(RenderState::DitherEnable));
  SetEnabled(gl, GL_MULTISAMPLE, s.IsOn(RenderState::MultisampleAntialias));
}

void GlFixedFunction::ApplyDepth(const GlApi& gl, const DeviceState& s) {
  // With this test off GL writes no depth either, whatever the mask says.
  SetEnabled(gl, GL_DEPTH_TEST, s.IsOn(RenderState::ZEnable));
  gl.DepthMask(s.IsOn(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  gl.DepthFunc(GlCompare(s.Get(RenderState::ZFunc)));
}

void GlFixedFunction::ApplyBlend(const GlApi& gl, const DeviceState& s) {
  SetEnabled(gl, GL_BLEND, s.IsOn(RenderState::AlphaBlendEnable));
  gl.BlendFunc(GlBlend(s.Get(RenderState::SrcBlend)), GlBlend(s.Get(RenderState::DestBlend)));
}

void GlFixedFunction::ApplyAlphaTest(const GlApi& gl, const DeviceState& s) {
  SetEnabled(gl, GL_ALPHA_TEST, s.IsOn(RenderState::AlphaTestEnable));
  // The reference counts from 0 to 255 while GL compares from 0 to 1, so 128 becomes about 0.502.
  gl.AlphaFunc(GlCompare(s.Get(RenderState::AlphaFunc)), float(s.Get(RenderState::AlphaRef)) / 255.0f);
}

// Linear fog by camera-space depth, per vertex or per pixel alike.
void GlFixedFunction::ApplyFog(const GlApi& gl, const DeviceState& s) {
  // One of the two modes set to linear is enough; with neither, fog stays off even when enabled.
  bool linear = s.Get(RenderState::FogTableMode) == uint32_t(FogMode::Linear) ||
                s.Get(RenderState::FogVertexMode) == uint32_t(FogMode::Linear);
  SetEnabled(gl, GL_FOG, s.IsOn(RenderState::FogEnable) && linear);
  float color[4];
  ArgbToFloats(s.Get(RenderState::FogColor), color);
  gl.Fogfv(GL_FOG_COLOR, color);
  // The distances are floats stored as their bits in integer states, so they are reinterpreted,
  // not converted: 0x3F800000 means 1.0.
  gl.Fogf(GL_FOG_START, BitsFloat(s.Get(RenderState::FogStart)));
  gl.Fogf(GL_FOG_END, BitsFloat(s.Get(RenderState::FogEnd)));
}

void GlFixedFunction::ApplyLighting(const GlApi& gl, const DeviceState& s) {
  SetEnabled(gl, GL_LIGHTING, s.IsOn(RenderState::Lighting));
  float ambient[4];
  ArgbToFloats(s.Get(RenderState::Ambient), ambient);
  gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Apply has no separate bit for the material, so it goes out with the lighting group.
  ApplyMaterial(gl, s);
}

void GlFixedFunction::ApplyMaterial(const GlApi& gl, const DeviceState& s) {
  const Material& m = s.material;
  float c[4];
  Floats(m.diffuse, c);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  Floats(m.ambient, c);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  Floats(m.emissive, c);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  // Without specular highlights the material reflects none.
  const float none[4] = {0, 0, 0, 0};
  Floats(m.specular, c);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s.IsOn(RenderState::SpecularEnable) ? c : none);
  // GL rejects a shininess outside 0 to 128 and would keep the previous one; a power of 200 is
  // sent as 128.
  gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
}

// GL places lights with the modelview current at the time, so the view goes there first. GL lights
// have no range; a point light lights beyond it, attenuated as given.
void GlFixedFunction::ApplyLights(const GlApi& gl, const DeviceState& s) {
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadMatrixf(GlMatrix::FromRowVectorMatrix(s.Get(TransformState::View)).e);
  int used = 0;
  for (const LightSlot& slot : s.lights) {
    // Enabled lights are packed into GL's lights in order: with just slots 2 and 5 enabled, they
    // become GL_LIGHT0 and GL_LIGHT1.
    if (!slot.enabled || used == kGlLights) continue;
    const Light& l = slot.light;
    GLenum id = GL_LIGHT0 + used++;
    float c[4];
    Floats(l.diffuse, c);
    gl.Lightfv(id, GL_DIFFUSE, c);
    Floats(l.specular, c);
    gl.Lightfv(id, GL_SPECULAR, c);
    Floats(l.ambient, c);
    gl.Lightfv(id, GL_AMBIENT, c);
    bool directional = l.type == LightType::Directional;
    // GL wants the direction towards a directional light; ours is the direction its light travels.
    float position[4] = {directional ? -l.direction.x : l.position.x,
                         directional ? -l.direction.y : l.position.y,
                         directional ? -l.direction.z : l.position.z, directional ? 0.0f : 1.0f};
    gl.Lightfv(id, GL_POSITION, position);
    gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
    gl.Lightf(id, GL_CONSTANT_ATTENUATION, directional ? 1.0f : l.attenuation0);
    gl.Lightf(id, GL_LINEAR_ATTENUATION, directional ? 0.0f : l.attenuation1);
    gl.Lightf(id, GL_QUADRATIC_ATTENUATION, directional ? 0.0f : l.attenuation2);
    gl.Enable(id);
  }
  // An earlier call may have used more lights. Going from three to one switches off GL_LIGHT1 and
  // GL_LIGHT2 here.
  for (int i = used; i < kGlLights; ++i) gl.Disable(GL_LIGHT0 + i);
}

// Adapts clip space to GL. Direct3D 8 puts pixel centres on whole coordinates, GL on halves, so x
// and y move by half a pixel: clip space is 2 wide, which makes that 1/640 at width 640. Negating
// y stores the top row first. Depth goes from 0..1 to -1..1 as 2z - w, so 0.5 becomes 0 when w is
// 1.
GlMatrix GlFixedFunction::ProjectionFixup(const Viewport& v) {
  GlMatrix f;
  f.At(0, 3) = 1.0f / float(v.width);
  f.At(1, 1) = -1.0f;
  f.At(1, 3) = 1.0f / float(v.height);
  f.At(2, 2) = 2.0f;
  f.At(2, 3) = -1.0f;
  return f;
}

void GlFixedFunction::ApplyTransforms(const GlApi& gl, const DeviceState& s) {
  // In GL's column-vector order the step applied last stands on the left, so the fixup works on
  // the projected position. World times view below is in row-vector order, where the first step is
  // on the left.
  GlMatrix projection =
      ProjectionFixup(s.viewport) * GlMatrix::FromRowVectorMatrix(s.Get(TransformState::Projection));
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadMatrixf(projection.e);
  Matrix worldView = MatrixMultiply(s.Get(TransformState::World), s.Get(TransformState::View));
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadMatrixf(GlMatrix::FromRowVectorMatrix(worldView).e);
}

void GlFixedFunction::ApplyViewport(const GlApi& gl, const DeviceState& s) {
  const Viewport& v = s.viewport;
  // The y goes over unturned, because ProjectionFixup has already flipped the picture.
  gl.Viewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  gl.DepthRange(v.minZ, v.maxZ);
}

void GlFixedFunction::ApplyVertexSources(const GlApi& gl, const DeviceState& s, const VertexLayout& layout) {
  GLenum mode = 0;
  if (s.IsOn(RenderState::ColorVertex) && layout.diffuse.present) {
    bool diffuse = s.Get(RenderState::DiffuseMaterialSource) == uint32_t(MaterialSource::Color1);
    bool ambient = s.Get(RenderState::AmbientMaterialSource) == uint32_t(MaterialSource::Color1);
    // Zero means that no property follows the vertex colour and the material alone counts.
    mode = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE : diffuse ? GL_DIFFUSE : ambient ? GL_AMBIENT : 0;
  }
  if (mode != m_colorMaterial) {
    // Colour tracking overwrites the material, so it is sent again whenever tracking changes.
    gl.Disable(GL_COLOR_MATERIAL);
    if (mode) {
      // The mode is chosen before tracking is enabled, since enabling copies the current colour at
      // once into the properties it names.
      gl.ColorMaterial(GL_FRONT_AND_BACK, mode);
      gl.Enable(GL_COLOR_MATERIAL);
    }
    // GL ignores material calls for properties being tracked, so this restores just the others.
    ApplyMaterial(gl, s);
    m_colorMaterial = mode;
  }
  // Without an array GL uses the current colour, which is undefined after a draw with one. White
  // leaves textures unchanged when they are multiplied by it.
  if (!layout.diffuse.present) gl.Color4f(1, 1, 1, 1);
  if (!layout.normal.present) gl.Normal3f(0, 0, 0);
}

}  // namespace d3d8
