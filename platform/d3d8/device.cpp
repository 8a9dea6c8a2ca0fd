/*
 * Checks the arguments of each device call, keeps the accepted state in m_state and passes frames,
 * clears and draws on to PresentFrame, ClearTarget and DrawPrimitives. Recorded calls go through
 * Record or Intercept before they change any state. Setters for targets, transforms, lights,
 * textures and states also mark dirty bits for what they changed. Bound objects are held by
 * references that UnbindAll gives back, which has to happen before the swap-chain surfaces are
 * replaced or freed. While m_condition is not Operational, or the picture is held, valid clears
 * and draws succeed without doing anything.
 */
#include "platform/d3d8/device.h"

#include <cmath>

#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/object.h"

namespace d3d8 {

namespace {

// Largest buffer or surface a device makes; larger requests fail as out of memory.
constexpr uint64_t kMaxResourceBytes = 1ull << 30;

// Compares the raw number, so a value cast from outside the span is refused too, before
// IndexCountFor sees it.
bool ValidPrimitiveType(PrimitiveType t) {
  return uint32_t(t) >= uint32_t(PrimitiveType::LineList) &&
         uint32_t(t) <= uint32_t(PrimitiveType::TriangleFan);
}

// The range is half open: first 10 and end 14 accept 10 to 13. One index outside it fails the
// whole test.
template <class Index>
bool IndicesInRange(const void* data, uint32_t count, uint32_t first, uint32_t end) {
  const Index* p = static_cast<const Index*>(data);
  for (uint32_t i = 0; i < count; ++i)
    if (p[i] < first || p[i] >= end) return false;
  return true;
}

// Any size other than 4 is read as 16-bit, so callers must pass 2 or 4.
bool IndicesInRange(const void* data, uint32_t indexSize, uint32_t count, uint32_t first, uint32_t end) {
  return indexSize == 4 ? IndicesInRange<uint32_t>(data, count, first, end)
                        : IndicesInRange<uint16_t>(data, count, first, end);
}

// NaN and infinity are refused along with negative numbers; the comparison alone would let
// infinity through.
bool FiniteNonNegative(float f) { return std::isfinite(f) && f >= 0.0f; }

// The light LightEnable puts in a slot that SetLight has not filled: white, directional and
// shining along +z.
Light DefaultLight() {
  Light l{};
  l.type = LightType::Directional;
  l.diffuse = {1, 1, 1, 0};
  l.direction = {0, 0, 1};
  return l;
}

}  // namespace

// In strips and fans each primitive after the first adds a single index. Four triangles take 12
// indices as a list but 6 as a strip or fan.
uint32_t IndexCountFor(PrimitiveType type, uint32_t primitiveCount) {
  switch (type) {
    case PrimitiveType::LineList:
      return primitiveCount * 2;
    case PrimitiveType::LineStrip:
      return primitiveCount + 1;
    case PrimitiveType::TriangleList:
      return primitiveCount * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
      return primitiveCount + 2;
  }
  return 0;
}

Device::Device(Object* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour)
    : m_object(object), m_adapter(adapter), m_focusWindow(focusWindow), m_behaviour(behaviour) {
  // Held for the device's whole life; the destructor gives it back as its last step.
  m_object->AddInternalRef();
  m_caps = m_object->Adapter(adapter).caps;
  m_caps.adapterOrdinal = adapter;
  // Identity ramp. Multiplying by 257 spreads 0 to 255 over the full 16 bits: 128 becomes 32896
  // and 255 becomes 65535.
  for (uint32_t i = 0; i < 256; ++i) m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = uint16_t(i * 257);
}

Device::~Device() {
  // Has to come before the two surfaces are freed, because m_state holds plain pointers to them
  // and UnbindAll calls into whatever is bound.
  UnbindAll();
  m_backBuffer.reset();
  m_autoDepth.reset();
  m_object->ReleaseInternalRef();
}

// Builds the surfaces, then the swap chain, then the default state that points at those surfaces.
// The bindings are overwritten here without being released, so a caller that runs this again, as
// Reset does, must call UnbindAll first.
Result Device::Initialize(const PresentParameters& params) {
  m_params = params;
  BuildSwapChainSurfaces(params);
  Result r = CreateSwapChain(params);
  if (Failed(r)) return r;
  m_state.SetDefaults(params.enableAutoDepthStencil, FullViewport(m_backBuffer.get()));
  m_state.renderTarget = m_backBuffer.get();
  // Null when no automatic depth surface was asked for; Clear and GetDepthStencilSurface test for
  // that.
  m_state.depthStencil = m_autoDepth.get();
  return Result::Ok;
}

// UnbindAll nulls what it releases, so the later call from the destructor finds nothing left to
// drop.
void Device::OnFinalRelease() { UnbindAll(); }

// Resetting the pointers gives up the former surfaces, so no binding may still refer to them.
// Reset makes sure of this by checking for outstanding references and unbinding beforehand.
void Device::BuildSwapChainSurfaces(const PresentParameters& p) {
  m_backBuffer.reset(new Surface(this, Surface::Role::BackBuffer, p.backBufferFormat, p.backBufferWidth,
                                 p.backBufferHeight, Usage::RenderTarget, Pool::Default, false, nullptr, 0));
  // Cleared on its own so that a reset without automatic depth does not keep the former depth
  // surface.
  m_autoDepth.reset();
  if (p.enableAutoDepthStencil)
    m_autoDepth.reset(new Surface(this, Surface::Role::DepthStencil, p.autoDepthStencilFormat,
                                  p.backBufferWidth, p.backBufferHeight, Usage::DepthStencil, Pool::Default,
                                  false, nullptr, 0));
}

// Releases each binding once and nulls it, which makes repeated calls harmless. Textures, streams
// and indices are held by internal references, the two targets by binding references. The vertex
// shader value, base vertex index and other states are left as they are.
void Device::UnbindAll() {
  for (Texture*& t : m_state.textures) {
    if (t) t->ReleaseInternalRef();
    t = nullptr;
  }
  for (StreamBinding& s : m_state.streams) {
    if (s.buffer) s.buffer->ReleaseInternalRef();
    s = StreamBinding();
  }
  if (m_state.indices) m_state.indices->ReleaseInternalRef();
  m_state.indices = nullptr;
  if (m_state.renderTarget) m_state.renderTarget->ReleaseBindingRef();
  if (m_state.depthStencil) m_state.depthStencil->ReleaseBindingRef();
  m_state.renderTarget = nullptr;
  m_state.depthStencil = nullptr;
  m_state.dirty = Dirty::All;
}

// Pushes onto the head of a doubly linked list threaded through the resources themselves. m_prev
// of the new head is not written here, so it must already be null.
void Device::Track(Resource* r) {
  r->m_next = m_resources;
  if (m_resources) m_resources->m_prev = r;
  m_resources = r;
}

// Works from any position in the list. Clearing both links at the end leaves the resource fit to
// be tracked again.
void Device::Untrack(Resource* r) {
  if (r->m_prev) r->m_prev->m_next = r->m_next;
  if (r->m_next) r->m_next->m_prev = r->m_prev;
  if (m_resources == r) m_resources = r->m_next;
  r->m_prev = r->m_next = nullptr;
}

// A default-pool resource counts only while it has public references. One kept alive just by a
// binding does not block, since Reset drops the bindings afterwards. The back buffer must exist
// when this runs; the depth surface may be absent.
bool Device::HasResourcesBlockingReset() const {
  for (const Resource* r = m_resources; r; r = r->m_next)
    if (r->GetPool() == Pool::Default && r->PublicRefs() > 0) return true;
  return m_backBuffer->Outstanding() > 0 || (m_autoDepth && m_autoDepth->Outstanding() > 0);
}

Viewport Device::FullViewport(const Surface* target) const {
  return Viewport{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
}

// --- presentation and the frame

Result Device::TestCooperativeLevel() {
  if (Result r = Record(CallId::TestCooperativeLevel, {}); Failed(r)) return r;
  // DeviceLost means Reset would be refused as well, so the caller has to wait. DeviceNotReset
  // means a Reset can be tried.
  switch (m_condition) {
    case Condition::Lost:
      return Result::DeviceLost;
    case Condition::NotReset:
      return Result::DeviceNotReset;
    default:
      return Result::Ok;
  }
}

// Works on a completed copy of the parameters and touches bindings and surfaces only after that
// copy and the outstanding references have passed. The completed values are written back to the
// caller on success; on failure *params stays as it was.
Result Device::Reset(PresentParameters* params) {
  if (!params) return Result::InvalidCall;
  const PresentParameters& p = *params;
  if (Result r =
          Record(CallId::Reset,
                 {p.backBufferWidth, p.backBufferHeight, uint32_t(p.backBufferFormat), p.backBufferCount,
                  uint32_t(p.multiSampleType), uint32_t(p.swapEffect), p.windowed, p.enableAutoDepthStencil,
                  uint32_t(p.autoDepthStencilFormat), uint32_t(p.presentationInterval)});
      Failed(r))
    return r;
  if (m_condition == Condition::Lost) return Result::DeviceLost;
  PresentParameters completed = p;
  Result r = m_object->CompletePresentParameters(m_adapter, m_focusWindow, &completed);
  // Checked only when the parameters were accepted, so an error from completing them is the one
  // that gets returned.
  if (Succeeded(r) && HasResourcesBlockingReset()) {
    m_object->SetLastError("Reset: default-pool resources or swap-chain surfaces are still held");
    r = Result::InvalidCall;
  }
  // A refused Reset leaves even a working device in NotReset, so Present reports a lost device
  // until a later Reset succeeds.
  if (Failed(r)) {
    m_condition = Condition::NotReset;
    return r;
  }
  // Must precede Initialize, which replaces the surfaces these bindings point to and overwrites
  // the pointers without releasing them.
  UnbindAll();
  // A scene left open does not carry over; BeginScene is needed again before drawing.
  m_inScene = false;
  r = Initialize(completed);
  if (Failed(r)) {
    m_condition = Condition::NotReset;
    return r;
  }
  *params = completed;
  m_condition = Condition::Operational;
  return Result::Ok;
}

Result Device::Present() {
  if (Result r = Record(CallId::Present, {}); Failed(r)) return r;
  // Both Lost and NotReset are reported as DeviceLost here; TestCooperativeLevel tells them apart.
  if (m_condition != Condition::Operational) return Result::DeviceLost;
  // While the picture is held the frame is dropped but the call still succeeds. Clear and
  // SubmitDraw skip their work under the same flag.
  return m_pictureHeld ? Result::Ok : PresentFrame();
}

Result Device::BeginScene() {
  if (Result r = Record(CallId::BeginScene, {}); Failed(r)) return r;
  // Scenes do not nest, and the draw calls refuse to run outside one.
  if (m_inScene) return Result::InvalidCall;
  m_inScene = true;
  return Result::Ok;
}

Result Device::EndScene() {
  if (Result r = Record(CallId::EndScene, {}); Failed(r)) return r;
  if (!m_inScene) return Result::InvalidCall;
  m_inScene = false;
  return Result::Ok;
}

Result Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  if (Result r = Record(CallId::Clear, {flags, color, FloatBits(z), stencil}); Failed(r)) return r;
  constexpr uint32_t kAll = Clear::Target | Clear::ZBuffer | Clear::Stencil;
  // At least one flag is required, and a single unknown bit refuses the whole call.
  if (flags == 0 || (flags & ~kAll)) return Result::InvalidCall;
  const Surface* depth = m_state.depthStencil;
  if ((flags & Clear::ZBuffer) && !depth) return Result::InvalidCall;
  // Stencil needs more than a bound depth surface: its format must have stencil bits.
  if ((flags & Clear::Stencil) && (!depth || !HasStencil(depth->GetFormat()))) return Result::InvalidCall;
  // Written as a negated range so that NaN, which fails every comparison, is refused. The test
  // applies even when depth is not among the flags.
  if (!(z >= 0.0f && z <= 1.0f)) return Result::InvalidCall;
  // Comes after all the checks, so a bad call fails in the same way whether or not the device is
  // operational.
  if (m_condition == Condition::Operational && !m_pictureHeld) ClearTarget(flags, color, z, stencil);
  return Result::Ok;
}

Result Device::SetViewport(const Viewport& v) {
  if (Result r =
          Record(CallId::SetViewport, {v.x, v.y, v.width, v.height, FloatBits(v.minZ), FloatBits(v.maxZ)});
      Failed(r))
    return r;
  const Surface* target = m_state.renderTarget;
  if (v.width == 0 || v.height == 0) return Result::InvalidCall;
  // Added in 64 bits so the sum cannot wrap: x = 0xFFFFFFFF with width 2 gives 4294967297, where
  // 32 bits would give 1 and pass.
  if (uint64_t(v.x) + v.width > target->Width() || uint64_t(v.y) + v.height > target->Height())
    return Result::InvalidCall;
  // NaN in either bound fails this test. Equal bounds are allowed, which puts everything at one
  // depth.
  if (!(v.minZ >= 0.0f && v.minZ <= v.maxZ && v.maxZ <= 1.0f)) return Result::InvalidCall;
  m_state.viewport = v;
  m_state.dirty |= Dirty::Viewport;
  return Result::Ok;
}

Result Device::GetViewport(Viewport* v) const {
  if (!v) return Result::InvalidCall;
  *v = m_state.viewport;
  return Result::Ok;
}

void Device::SetGammaRamp(uint32_t flags, const GammaRamp& ramp) {
  Record(CallId::SetGammaRamp, {flags});
  // Stored before GammaRampChanged runs, so that m_gamma already holds the new ramp when it is
  // called.
  m_gamma = ramp;
  GammaRampChanged();
}

void Device::GetGammaRamp(GammaRamp* ramp) const {
  if (ramp) *ramp = m_gamma;
}

Result Device::GetDeviceCaps(Caps* caps) const {
  if (!caps) return Result::InvalidCall;
  *caps = m_caps;
  return Result::Ok;
}

Result Device::GetDirect3D(Object** out) {
  if (!out) return Result::InvalidCall;
  // The caller receives a reference of its own and has to release it.
  m_object->AddRef();
  *out = m_object;
  return Result::Ok;
}

// --- surfaces and targets

Result Device::GetBackBuffer(uint32_t index, Surface** out) {
  if (Result r = Record(CallId::GetBackBuffer, {index}); Failed(r)) return r;
  // The index is checked against the requested count, but every accepted index returns the same
  // single surface.
  if (!out || index >= m_params.backBufferCount) return Result::InvalidCall;
  m_backBuffer->AddRef();
  *out = m_backBuffer.get();
  return Result::Ok;
}

Result Device::GetRenderTarget(Surface** out) {
  if (Result r = Record(CallId::GetRenderTarget, {}); Failed(r)) return r;
  if (!out) return Result::InvalidCall;
  m_state.renderTarget->AddRef();
  *out = m_state.renderTarget;
  return Result::Ok;
}

Result Device::GetDepthStencilSurface(Surface** out) {
  if (Result r = Record(CallId::GetDepthStencilSurface, {}); Failed(r)) return r;
  if (!out) return Result::InvalidCall;
  *out = m_state.depthStencil;
  // With no depth surface bound, *out has already been set to null and the call reports NotFound.
  if (!*out) return Result::NotFound;
  (*out)->AddRef();
  return Result::Ok;
}

// A null target keeps the current one, whereas a null depth unbinds the depth surface. All checks
// come before any reference changes, so a refused call leaves the bindings and the viewport alone.
Result Device::SetRenderTarget(Surface* target, Surface* depth) {
  if (Result r = Record(CallId::SetRenderTarget, {depth != nullptr}, target); Failed(r)) return r;
  if (!target) target = m_state.renderTarget;
  if (target->GetDevice() != this || !target->IsRenderTarget()) return Result::InvalidCall;
  if (depth) {
    if (depth->GetDevice() != this || depth->GetRole() != Surface::Role::DepthStencil)
      return Result::InvalidCall;
    // The depth surface may be larger than the target but not smaller in either direction.
    if (depth->Width() < target->Width() || depth->Height() < target->Height()) return Result::InvalidCall;
  }
  // New references are taken before the old ones are dropped, because the same surface may be on
  // both sides, as it is when target was null. Releasing first could give up its last reference.
  target->AddBindingRef();
  if (depth) depth->AddBindingRef();
  if (m_state.renderTarget) m_state.renderTarget->ReleaseBindingRef();
  if (m_state.depthStencil) m_state.depthStencil->ReleaseBindingRef();
  m_state.renderTarget = target;
  m_state.depthStencil = depth;
  // The viewport goes back to the full target even if the target did not change, so a custom
  // viewport must be set after this call.
  m_state.viewport = FullViewport(target);
  m_state.dirty |= Dirty::Target | Dirty::Viewport;
  return Result::Ok;
}

Result Device::CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** out) {
  if (Result r = Record(CallId::CreateImageSurface, {width, height, uint32_t(format)}); Failed(r)) return r;
  if (!out || width == 0 || height == 0 || !IsKnownFormat(format) || IsDepthFormat(format))
    return Result::InvalidCall;
  // Multiplied in 64 bits so large sizes do not wrap. A pitch of 65536 bytes and 16384 rows makes
  // exactly 1 << 30 and passes; one more row fails.
  if (uint64_t(FormatPitch(format, width)) * FormatRows(format, height) > kMaxResourceBytes)
    return Result::OutOfMemory;
  auto* surface =
      new Surface(this, Surface::Role::Image, format, width, height, 0, Pool::SystemMem, true, nullptr, 0);
  // A constructor has no result to return, so a failed allocation shows only here. The surface is
  // then given up through its reference count, and *out is not written.
  if (!surface->HasMemory()) {
    surface->Release();
    return Result::OutOfMemory;
  }
  *out = surface;
  return Result::Ok;
}

Result Device::GetFrontBuffer(Surface* destination) {
  if (Result r = Record(CallId::GetFrontBuffer, {}, destination); Failed(r)) return r;
  // The destination must be an unlocked A8R8G8B8 surface with the Image role, which is the role
  // CreateImageSurface gives.
  if (!destination || destination->GetDevice() != this || destination->GetRole() != Surface::Role::Image ||
      destination->GetFormat() != Format::A8R8G8B8 || destination->IsLocked())
    return Result::InvalidCall;
  if (m_condition != Condition::Operational) return Result::DeviceLost;
  return ReadFrontBuffer(destination);
}

// --- resources

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                  VertexBuffer** out) {
  if (Result r = Record(CallId::CreateVertexBuffer, {length, usage, fvf, uint32_t(pool)}); Failed(r))
    return r;
  constexpr uint32_t kBufferUsage =
      Usage::WriteOnly | Usage::SoftwareProcessing | Usage::DoNotClip | Usage::Dynamic;
  // An fvf of zero is accepted and ties the buffer to no vertex format; any other value must
  // describe a vertex with a size.
  if (!out || length == 0 || (usage & ~kBufferUsage) || (fvf && FvfVertexSize(fvf) == 0))
    return Result::InvalidCall;
  if (pool == Pool::Managed && (usage & Usage::Dynamic)) return Result::InvalidCall;
  if (length > kMaxResourceBytes) return Result::OutOfMemory;
  *out = new VertexBuffer(this, length, usage, fvf, pool);
  return Result::Ok;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                 IndexBuffer** out) {
  if (Result r = Record(CallId::CreateIndexBuffer, {length, usage, uint32_t(format), uint32_t(pool)});
      Failed(r))
    return r;
  constexpr uint32_t kBufferUsage =
      Usage::WriteOnly | Usage::SoftwareProcessing | Usage::DoNotClip | Usage::Dynamic;
  if (!out || length == 0 || (usage & ~kBufferUsage)) return Result::InvalidCall;
  // These two formats match the 4-byte and 2-byte reads of IndicesInRange.
  if (format != Format::Index16 && format != Format::Index32) return Result::InvalidCall;
  if (pool == Pool::Managed && (usage & Usage::Dynamic)) return Result::InvalidCall;
  if (length > kMaxResourceBytes) return Result::OutOfMemory;
  *out = new IndexBuffer(this, length, usage, format, pool);
  return Result::Ok;
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, Texture** out) {
  if (Result r =
          Record(CallId::CreateTexture, {width, height, levels, usage, uint32_t(format), uint32_t(pool)});
      Failed(r))
    return r;
  if (!out || width == 0 || height == 0) return Result::InvalidCall;
  if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) return Result::InvalidCall;
  // RenderTarget is the only usage bit accepted here, and the next check ties it to the default
  // pool.
  if (usage & ~Usage::RenderTarget) return Result::InvalidCall;
  if ((usage & Usage::RenderTarget) && pool != Pool::Default) return Result::InvalidCall;
  if (!m_object->Adapter(m_adapter).SupportsTexture(format, usage)) return Result::InvalidCall;
  // Zero levels asks for the full chain. If that is 9 levels long, a request for 3 keeps 3 and a
  // request for 10 is refused.
  uint32_t full = FullMipChainLength(width, height);
  if (levels > full) return Result::InvalidCall;
  *out = new Texture(this, width, height, levels ? levels : full, usage, format, pool);
  return Result::Ok;
}

// --- states

Result Device::SetTexture(uint32_t stage, Texture* texture) {
  if (Result r = Record(CallId::SetTexture, {stage}, texture); Failed(r)) return r;
  if (stage >= kMaxTextureStages) return Result::InvalidCall;
  // A texture from the system memory pool can be created but not bound to a stage.
  if (texture && (texture->GetDevice() != this || texture->GetPool() == Pool::SystemMem))
    return Result::InvalidCall;
  // Taken before the old binding is released, so that setting the texture already on the stage
  // cannot drop its last reference.
  if (texture) texture->AddInternalRef();
  if (m_state.textures[stage]) m_state.textures[stage]->ReleaseInternalRef();
  m_state.textures[stage] = texture;
  m_state.dirty |= Dirty::Stage(stage);
  return Result::Ok;
}

Result Device::GetTexture(uint32_t stage, Texture** out) {
  if (!out || stage >= kMaxTextureStages) return Result::InvalidCall;
  *out = m_state.textures[stage];
  // An empty stage is a success with a null result, unlike an empty depth binding in
  // GetDepthStencilSurface.
  if (*out) (*out)->AddRef();
  return Result::Ok;
}

Result Device::SetTransform(TransformState state, const Matrix& m) {
  // The state and all 16 elements, row by row, go to Intercept as raw bits; i = 6 reads m[1][2].
  uint32_t args[17] = {uint32_t(state)};
  for (int i = 0; i < 16; ++i) args[i + 1] = FloatBits(m.m[i / 4][i % 4]);
  if (Result r = Intercept(CallId::SetTransform, args, nullptr); Failed(r)) return r;
  if (uint32_t(state) >= uint32_t(TransformState::Count)) return Result::InvalidCall;
  m_state.transforms[size_t(state)] = m;
  // Lights are given in world space, so a new view also changes where they lie relative to the
  // eye. States other than view, world and projection dirty one stage, found by their distance
  // from Texture0: two past it is stage 2.
  if (state == TransformState::View)
    m_state.dirty |= Dirty::Transforms | Dirty::Lights;
  else if (state == TransformState::World || state == TransformState::Projection)
    m_state.dirty |= Dirty::Transforms;
  else
    m_state.dirty |= Dirty::Stage(uint32_t(state) - uint32_t(TransformState::Texture0));
  return Result::Ok;
}

Result Device::GetTransform(TransformState state, Matrix* m) const {
  if (!m || uint32_t(state) >= uint32_t(TransformState::Count)) return Result::InvalidCall;
  *m = m_state.transforms[size_t(state)];
  return Result::Ok;
}

Result Device::SetLight(uint32_t index, const Light& l) {
  if (Result r = Record(CallId::SetLight, {index, uint32_t(l.type)}); Failed(r)) return r;
  if (index >= kMaxLightIndex) return Result::InvalidCall;
  if (l.type != LightType::Point && l.type != LightType::Directional) return Result::InvalidCall;
  // These limits hold for directional lights too, so their unused fields must still be finite and
  // not negative.
  if (!FiniteNonNegative(l.range) || !FiniteNonNegative(l.attenuation0) ||
      !FiniteNonNegative(l.attenuation1) || !FiniteNonNegative(l.attenuation2))
    return Result::InvalidCall;
  const Vector3& d = l.direction;
  // A directional light has nothing but its direction to shine along, so a zero vector is refused.
  // A point light may leave it at zero.
  if (l.type == LightType::Directional && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
    return Result::InvalidCall;
  // Growing to reach index also adds the slots before it. That is why the getters test defined as
  // well as the size.
  if (m_state.lights.size() <= index) m_state.lights.resize(index + 1);
  m_state.lights[index].light = l;
  m_state.lights[index].defined = true;
  m_state.dirty |= Dirty::Lights;
  return Result::Ok;
}

Result Device::GetLight(uint32_t index, Light* l) const {
  if (!l || index >= m_state.lights.size() || !m_state.lights[index].defined) return Result::InvalidCall;
  *l = m_state.lights[index].light;
  return Result::Ok;
}

Result Device::LightEnable(uint32_t index, bool enable) {
  if (Result r = Record(CallId::LightEnable, {index, enable}); Failed(r)) return r;
  if (index >= kMaxLightIndex) return Result::InvalidCall;
  if (m_state.lights.size() <= index) m_state.lights.resize(index + 1);
  LightSlot& slot = m_state.lights[index];
  // The limit matters only when a light goes from off to on, so enabling one that is already on
  // passes even at the limit. The count excludes this light: with a limit of 8, seven active
  // lights pass and eight fail.
  if (enable && !slot.enabled) {
    uint32_t active = 0;
    for (const LightSlot& s : m_state.lights) active += s.enabled;
    if (active >= m_caps.maxActiveLights) return Result::InvalidCall;
  }
  // Disabling an undefined light defines it as well, after which GetLight succeeds for it. A call
  // refused by the limit above leaves before this point.
  if (!slot.defined) {
    slot.light = DefaultLight();
    slot.defined = true;
  }
  slot.enabled = enable;
  m_state.dirty |= Dirty::Lights;
  return Result::Ok;
}

Result Device::GetLightEnable(uint32_t index, bool* enabled) const {
  if (!enabled || index >= m_state.lights.size() || !m_state.lights[index].defined)
    return Result::InvalidCall;
  *enabled = m_state.lights[index].enabled;
  return Result::Ok;
}

Result Device::SetMaterial(const Material& material) {
  if (Result r = Record(CallId::SetMaterial, {}); Failed(r)) return r;
  m_state.material = material;
  m_state.dirty |= Dirty::Lighting;
  return Result::Ok;
}

Result Device::GetMaterial(Material* material) const {
  if (!material) return Result::InvalidCall;
  *material = m_state.material;
  return Result::Ok;
}

Result Device::SetRenderState(RenderState state, uint32_t value) {
  if (Result r = Record(CallId::SetRenderState, {uint32_t(state), value}); Failed(r)) return r;
  // The range test comes first and short-circuits, so the value check is not run for a state past
  // the end, and the array write below stays in bounds.
  if (uint32_t(state) >= uint32_t(RenderState::Count) || !IsValidRenderStateValue(state, value))
    return Result::InvalidCall;
  m_state.renderStates[size_t(state)] = value;
  m_state.dirty |= DirtyGroupOf(state);
  return Result::Ok;
}

Result Device::GetRenderState(RenderState state, uint32_t* value) const {
  if (!value || uint32_t(state) >= uint32_t(RenderState::Count)) return Result::InvalidCall;
  *value = m_state.Get(state);
  return Result::Ok;
}

Result Device::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  if (Result r = Record(CallId::SetTextureStageState, {stage, uint32_t(state), value}); Failed(r)) return r;
  // Stage and state index a two-dimensional array below, so both are bounded before the value is
  // looked at.
  if (stage >= kMaxTextureStages || uint32_t(state) >= uint32_t(TextureStageState::Count) ||
      !IsValidStageStateValue(state, value))
    return Result::InvalidCall;
  m_state.stages[stage][size_t(state)] = value;
  m_state.dirty |= Dirty::Stage(stage);
  return Result::Ok;
}

Result Device::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value) const {
  if (!value || stage >= kMaxTextureStages || uint32_t(state) >= uint32_t(TextureStageState::Count))
    return Result::InvalidCall;
  *value = m_state.Get(stage, state);
  return Result::Ok;
}

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  if (Result r = Record(CallId::SetStreamSource, {stream, stride}, buffer); Failed(r)) return r;
  // Two bounds apply: the one the caps report and the size of the bindings array.
  if (stream >= m_caps.maxStreams || stream >= kMaxStreams) return Result::InvalidCall;
  // A zero stride is refused for a real buffer because ValidateStreams divides the buffer length
  // by it. Without a buffer the stride is ignored and stored as 0.
  if (buffer && (buffer->GetDevice() != this || stride == 0)) return Result::InvalidCall;
  // Referenced before the old buffer is released, in case both are the same.
  if (buffer) buffer->AddInternalRef();
  StreamBinding& s = m_state.streams[stream];
  if (s.buffer) s.buffer->ReleaseInternalRef();
  s.buffer = buffer;
  s.stride = buffer ? stride : 0;
  return Result::Ok;
}

Result Device::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
  if (Result r = Record(CallId::SetIndices, {baseVertexIndex}, buffer); Failed(r)) return r;
  if (buffer && buffer->GetDevice() != this) return Result::InvalidCall;
  if (buffer) buffer->AddInternalRef();
  if (m_state.indices) m_state.indices->ReleaseInternalRef();
  m_state.indices = buffer;
  // Stored even when the buffer is null. DrawIndexedPrimitive uses it as the base vertex, while
  // the UP draw passes 0 instead.
  m_state.baseVertexIndex = baseVertexIndex;
  return Result::Ok;
}

// --- vertex shaders

Result Device::CreateVertexShader(std::span<const VertexElement> declaration,
                                  std::span<const uint32_t> function, uint32_t* handle, uint32_t usage) {
  if (Result r = Record(CallId::CreateVertexShader,
                        {uint32_t(declaration.size()), uint32_t(function.size()), usage});
      Failed(r))
    return r;
  if (!handle || (usage & ~Usage::SoftwareProcessing)) return Result::InvalidCall;
  VertexShader shader;
  if (!LayoutFromDeclaration(declaration, &shader.layout)) return Result::InvalidCall;
  // An empty function is allowed: the handle then carries only a declaration, and the vertex
  // shader version in the caps is not consulted.
  if (!function.empty()) {
    if (m_caps.vertexShaderVersion.major == 0) return Result::NotAvailable;
    if (!IsValidShaderFunction(function, m_caps.vertexShaderVersion)) return Result::InvalidCall;
  }
  // The spans refer to the caller's memory, so their contents are copied. The shader enters the
  // table only after all checks, so a refused call leaves no handle behind.
  shader.declaration.assign(declaration.begin(), declaration.end());
  shader.function.assign(function.begin(), function.end());
  shader.usage = usage;
  *handle = m_shaders.Add(std::move(shader));
  return Result::Ok;
}

Result Device::DeleteVertexShader(uint32_t handle) {
  if (Result r = Record(CallId::DeleteVertexShader, {handle}); Failed(r)) return r;
  // The same kind of value can also be a vertex format code, so anything that is not a handle is
  // turned away before the table is asked.
  if (!VertexShaderTable::IsHandle(handle) || !m_shaders.Remove(handle)) return Result::InvalidCall;
  return Result::Ok;
}

Result Device::SetVertexShader(uint32_t value) {
  if (Result r = Record(CallId::SetVertexShader, {value}); Failed(r)) return r;
  // A value is either a handle from CreateVertexShader or a vertex format code. The layout of a
  // code is built now into m_fvfLayout, where ResolveLayout finds it at draw time.
  if (VertexShaderTable::IsHandle(value)) {
    if (!m_shaders.Find(value)) return Result::InvalidCall;
  } else if (!LayoutFromFvf(value, &m_fvfLayout)) {
    return Result::InvalidCall;
  }
  m_state.vertexShader = value;
  return Result::Ok;
}

Result Device::GetVertexShader(uint32_t* value) const {
  if (!value) return Result::InvalidCall;
  *value = m_state.vertexShader;
  return Result::Ok;
}

Result Device::SetVertexShaderConstant(uint32_t first, const void* data, uint32_t count) {
  if (Result r = Record(CallId::SetVertexShaderConstant, {first, count}); Failed(r)) return r;
  // Summed in 64 bits so that a huge first or count cannot wrap back into range.
  if (!data || uint64_t(first) + count > kVertexShaderConstants) return Result::InvalidCall;
  // count is in registers of four floats, so a count of 3 copies 48 bytes.
  std::memcpy(&m_state.constants[first], data, size_t(count) * 4 * sizeof(float));
  return Result::Ok;
}

Result Device::GetVertexShaderConstant(uint32_t first, void* data, uint32_t count) const {
  if (!data || uint64_t(first) + count > kVertexShaderConstants) return Result::InvalidCall;
  std::memcpy(data, &m_state.constants[first], size_t(count) * 4 * sizeof(float));
  return Result::Ok;
}

Result Device::SetPixelShader(uint32_t handle) {
  if (Result r = Record(CallId::SetPixelShader, {handle}); Failed(r)) return r;
  // Zero, for no pixel shader, is the only value accepted.
  return handle == 0 ? Result::Ok : Result::InvalidCall;
}

// --- drawing

Result Device::ResolveLayout(const VertexLayout** layout) const {
  // The layout handed back is not a copy: it lies in the shader table or in m_fvfLayout. It must
  // be used before the shader is deleted or another format is set, as the draw calls do.
  uint32_t v = m_state.vertexShader;
  if (VertexShaderTable::IsHandle(v)) {
    const VertexShader* shader = m_shaders.Find(v);
    // Happens when the selected shader was deleted, since DeleteVertexShader leaves
    // m_state.vertexShader alone.
    if (!shader) return Result::InvalidCall;
    *layout = &shader->layout;
    return Result::Ok;
  }
  // A format code is only ever stored after its layout was built.
  if (v == 0) return Result::InvalidCall;
  *layout = &m_fvfLayout;
  return Result::Ok;
}

// Finds how many whole vertices every stream used by the layout can supply, then checks that the
// requested range fits. With 1200 bytes at stride 24 and 640 bytes at stride 16 the streams hold
// 50 and 40, so the limit is 40; base 10, minIndex 5 and 25 vertices just fit, and 26 do not.
Result Device::ValidateStreams(const VertexLayout& layout, uint32_t baseVertex, uint32_t minIndex,
                               uint32_t numVertices, uint32_t* vertexLimit) const {
  uint64_t limit = UINT64_MAX;
  for (uint32_t s = 0; s < kMaxStreams; ++s) {
    // Only streams the layout reads are checked; others may be empty or locked.
    if (!(layout.streamMask & (1u << s))) continue;
    const StreamBinding& b = m_state.streams[s];
    // The stride may be larger than the layout needs, which leaves gaps between vertices, but
    // never smaller.
    if (!b.buffer || b.buffer->IsLocked() || b.stride < layout.streamSize[s]) return Result::InvalidCall;
    uint64_t count = b.buffer->Length() / b.stride;
    if (count < limit) limit = count;
  }
  if (uint64_t(baseVertex) + minIndex + numVertices > limit) return Result::InvalidCall;
  *vertexLimit = uint32_t(limit);
  return Result::Ok;
}

Result Device::SubmitDraw(DrawRequest& request) {
  // A draw that has passed its checks is dropped quietly when the device is not operational or the
  // picture is held. The caller still gets Ok and learns of a lost device from Present.
  if (m_condition == Condition::Operational && !m_pictureHeld) DrawPrimitives(request);
  return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t primitiveCount) {
  if (Result r = Record(CallId::DrawIndexedPrimitive,
                        {uint32_t(type), minIndex, numVertices, startIndex, primitiveCount});
      Failed(r))
    return r;
  if (!m_inScene || !ValidPrimitiveType(type) || primitiveCount == 0 || numVertices == 0)
    return Result::InvalidCall;
  IndexBuffer* ib = m_state.indices;
  if (!ib || ib->IsLocked()) return Result::InvalidCall;
  const VertexLayout* layout = nullptr;
  if (Result r = ResolveLayout(&layout); Failed(r)) return r;
  uint32_t indexCount = IndexCountFor(type, primitiveCount);
  // Computed in 64 bits as the byte where the last index ends: start 6 with 12 indices of 2 bytes
  // needs 36 bytes.
  if ((uint64_t(startIndex) + indexCount) * ib->IndexSize() > ib->Length()) return Result::InvalidCall;
  uint32_t limit = 0;
  uint32_t base = m_state.baseVertexIndex;
  if (Result r = ValidateStreams(*layout, base, minIndex, numVertices, &limit); Failed(r)) return r;
  const uint8_t* indices = ib->Data() + size_t(startIndex) * ib->IndexSize();
  // Scans the index data on every draw. Indices are compared before the base vertex is added,
  // because minIndex does not include it either. An index outside the range would reach vertices
  // that ValidateStreams did not check.
  if (!IndicesInRange(indices, ib->IndexSize(), indexCount, minIndex, minIndex + numVertices))
    return Result::InvalidCall;
  // Carries the index buffer and its start, with the user-memory pointers null; the vertices come
  // from the bound streams.
  DrawRequest request{type, primitiveCount, indexCount,  ib,      startIndex, nullptr, ib->IndexSize(),
                      base, minIndex,       numVertices, nullptr, 0,          layout};
  return SubmitDraw(request);
}

// Draws from the caller's own memory. No lengths are passed, so the caller must supply as many
// indices and vertices as the arguments describe.
Result Device::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                      const void* vertexData, uint32_t stride) {
  if (Result r = Record(CallId::DrawIndexedPrimitiveUP, {uint32_t(type), minIndex, numVertices,
                                                         primitiveCount, uint32_t(indexFormat), stride});
      Failed(r))
    return r;
  if (!m_inScene || !ValidPrimitiveType(type) || primitiveCount == 0 || numVertices == 0 || !indexData ||
      !vertexData)
    return Result::InvalidCall;
  if (indexFormat != Format::Index16 && indexFormat != Format::Index32) return Result::InvalidCall;
  const VertexLayout* layout = nullptr;
  if (Result r = ResolveLayout(&layout); Failed(r)) return r;
  // A single vertex pointer can feed only stream 0, so a layout that reads any other stream is
  // refused.
  if (layout->streamMask != 1 || stride < layout->streamSize[0]) return Result::InvalidCall;
  uint32_t indexSize = indexFormat == Format::Index32 ? 4 : 2;
  uint32_t indexCount = IndexCountFor(type, primitiveCount);
  if (!IndicesInRange(indexData, indexSize, indexCount, minIndex, minIndex + numVertices))
    return Result::InvalidCall;
  DrawRequest request{type, primitiveCount, indexCount,  nullptr,    0,      indexData, indexSize,
                      0,    minIndex,       numVertices, vertexData, stride, layout};
  Result r = SubmitDraw(request);
  // Runs after the draw even if SubmitDraw skipped it, so the bindings left behind do not depend
  // on the device's condition. A call refused earlier keeps its bindings.
  UnbindStreamZeroAndIndices();
  return r;
}

// Streams other than 0 stay bound. After this, DrawIndexedPrimitive fails until SetIndices
// supplies a buffer again.
void Device::UnbindStreamZeroAndIndices() {
  StreamBinding& s = m_state.streams[0];
  if (s.buffer) s.buffer->ReleaseInternalRef();
  s = StreamBinding();
  if (m_state.indices) m_state.indices->ReleaseInternalRef();
  m_state.indices = nullptr;
  m_state.baseVertexIndex = 0;
}

}  // namespace d3d8
