// The Direct3D render window: the owner of the device of one window. It decides how the device is
// made from the engine options and what the adapter offers (a missing feature is logged and its
// option switched off, never a failure), begins, ends and presents each frame, survives a lost
// device (BeginFrame answers false until a reset succeeded) and applies anti-aliasing and filter
// changes while the game runs.
//
// Device resources: everything in the device's default pool (the dynamic and strip buffers, the
// shadow render textures, the built-in textures, the vertex programs) is one set, made after the
// device and after every reset and released before every reset, so a reset never finds a resource
// left over. A new scene renews the set without making again what would come back alike. States reach the
// device only through the process's render-state cache.
//
// Shared between windows: one device object of the graphics system (counted; cleared when the last
// window lets it go, so a renderer made again after an engine restart makes a new one) and one draw
// base (counted likewise). The current device is the one a scene is open on, or the one being set
// up; the cache and the drawers draw with it. Main thread only.
//
// The class is defined over nine files, named by the section lines below: zrenderd3d.cpp (the
// window, the frame, lost devices, options), zrenderd3dinit.cpp (making the device),
// zrenderd3dresources.cpp, zrenderd3dstates.cpp, zrenderd3dtransforms.cpp, zrenderd3doverlays.cpp,
// zrenderd3dweather.cpp, zrenderd3dshadows.cpp and zrenderd3dscreenshot.cpp; the Direct3D module
// (zrenderd3ddll.cpp) makes the window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zd3ddynamicbuffer.h"
#include "engine/drawing/_wintel/renderd3d/zd3dstaticbuffer.h"
#include "engine/drawing/_wintel/renderd3d/zshadowrendertexture.h"
#include "engine/drawing/_wintel/screenshot.h"
#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/zstdlib/zmat3.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {
class Device;
class Object;
class Surface;
}  // namespace d3d8

class RANGEALLOC;
class ZSpriteQueue;
struct ZSpriteDraw;
struct ZSpriteQuad;
class ZDrawD3D;
struct ZD3DCameraLens;
class ZTextureBase;
class ZTextureManagerD3D;
class ZWeatherSet;
struct ZTextureEntry;

// A light set of SetLights: records 0 to 2 are directional lights (direction toward the light in
// x, y, z, then colour r, g, b, a); record 3 holds the ambient colour in its first four floats.
struct ZD3DLightSet {
  float record[4][8];
};

class ZRenderD3D : public ZRenderWintel {
 public:
  // Sizes of the device resources.
  static constexpr u32 DynamicVertices = 8192;
  static constexpr u32 QuadIndices = 16384;
  static constexpr u32 SkinVertices = 32768;
  static constexpr u32 StripVertices = 131072;
  static constexpr u32 StripIndices = 229376;
  static constexpr u32 ShadowTextureSize = 128;
  static constexpr int ShadowTextureCount = 2;
  static constexpr u32 UserVertexFvf = 0x152;  // position, normal, colour, one coordinate pair
  static constexpr u32 UserVertexSize = 36;
  static constexpr u32 WeatherVertexSize = 68;
  static constexpr u32 SkinVertexSize = 52;
  static constexpr u32 WhiteTextureId = 2048;  // like 0: untextured drawing
  // Indices 0, 1, 2, ... for user primitives drawn from their first vertex on, in order; the table
  // holds InOrderIndexCount of them.
  static constexpr int InOrderIndexCount = 256;
  static const u16* InOrderIndices();

  // Takes the shared draw base (made by the first window). May throw ZExceptionRender.
  ZRenderD3D(void* instance, PWindow* parentWindow);
  // ReleaseViews when the device is ready, then lets the shared draw base go.
  ~ZRenderD3D() override;

  // --- the window and its frame (zrenderd3d.cpp; InitDevice in zrenderd3dinit.cpp, SaveScreenshot in
  // zrenderd3dscreenshot.cpp)
  // Adopts the window under the system's window title ("Direct3D" without one), makes the device
  // (may throw ZExceptionRenderD3D) and reads the desktop's refresh rate.
  virtual void AttachWindow(PWindow* window);
  void OnPaint(u32 value) override { (void)value; }
  // The new client size (in full screen the configured resolution); a ready device gets the new
  // back-buffer size at the next present.
  void OnResize(int width, int height) override;
  // Makes the device from the options; see the steps in zrenderd3dinit.cpp. Throws
  // ZExceptionRenderD3D with "Direct3D" and what to try when no device can be made.
  void InitDevice() override;

  // The base's release, then the device resources, the vertex programs, the texture manager, the
  // device and the shared device object.
  void ReleaseViews() override;
  // Lets the device go when it is ready.
  void Release() override;
  // False while the device is lost or the scene cannot begin; the open scene's device becomes the
  // current device.
  bool BeginFrame() override;
  // Ends the scene; the current device is cleared.
  bool EndFrame() override;
  // Presents the back buffer; a lost device is reset here when it can be, and a pending
  // anti-aliasing change is applied.
  void Present() override;
  // Flag 1 clears the picture to the colour, 2 the depth buffer (to 1) and the stencil (to 0).
  void Clear(u32 flags, u32 colour) override;
  void SetViewport(float x, float y, float width, float height) override;
  const char* GetDeviceName() override { return "Direct3D8"; }
  // The stored gamma, then the device's ramp: entry i is (i / 256)^gamma of 65535.
  void SetGamma(float gamma) override;
  // What the device offers (RENDERCAP_ flags) and the multisample counts it takes in full screen.
  void GetCaps(ZRenderCaps* caps) override;
  // Kinds 1 (anisotropy), 2 (anti-aliasing), 3 (DXT), 7 (bump mapping) and 8 (trilinear filtering)
  // change the device's settings (value: an s32); other kinds are the Windows layer's.
  void SetRenderOption(int kind, const void* value) override;
  // Writes what the window shows on the screen (the part on the screen, when the window is partly
  // off it) as a TGA file when the name ends in ".tga", else as a JPEG; failures are logged.
  void SaveScreenshot(const char* fileName) override;

  // --- overlays, drawn in clip space over the scene (zrenderd3doverlays.cpp)
  // The statistics line as the last row, then every character of the grid (columns x rows, row
  // after row) but 0, line feed and blank as a white glyph; rows starting below the window are
  // left out. A null grid draws nothing.
  void DrawTextGrid(const char* grid, int columns, int rows) override;
  // The console's panel at its slide position with its lines from the input line up, and the
  // blinking cursor (half a second on, half off) after the input line.
  void DrawConsole() override;
  // The grid of 1/4 to 1 frame at 60 Hz and, for each timer selection group with timers, the sum
  // of its timers over the last 50 frames in the group's colour.
  void DrawTimerGraph() override;
  // The mouse cursor's texture, 16 x 16 pixels centred on the mouse position.
  void DrawCursor(int mode) override;
  // A frame of its own showing the loading bar in the system's load-bar rectangle, filled to the
  // fraction (limited to 0..1) in a colour between the start and end colours. Nothing when the
  // fraction lies within 0.05 of the last one drawn (0 at program start).
  void DrawProgress(float fraction, u32 startColour, int endColour) override;
  // With DebugVideo: "label bar" at the text position, the bar 64 characters of "x" for the total
  // with "." over the allocator's free pieces. A total below 64 prints nothing.
  void DrawMemoryMap(int x, int y, const RANGEALLOC* allocator, const char* label, u32 total);
  // With ShowFrameRate: records this frame's rate (its low 8 bits) and draws the last 128 rates
  // in the bottom right corner. EndFrame calls it.
  void DrawFrameRateGraph();
  ZTextureManagerD3D* GetTextureManager() const { return m_textureManager.get(); }

  // --- the 2D pass (zrenderd3dsprites.cpp)
  // The queue's sprites in its order, each quad two triangles of user vertices in the space of the
  // camera that queued it under the projection cameraOf answers for that camera (null, or no
  // cameraOf: the identity, for screen-space lists). cameraOf is asked for the first sprite and
  // each time the camera changes along the queue (a null camera too), and may set the viewport. The quad
  // colour modulates the texture (no texture: the white one); draw-mode bit 0 blends by source alpha; no
  // depth test or write. Leaves the identity projection.
  using SpriteCameraSetUp = std::function<const d3d8::Matrix*(const void* camera)>;
  void DrawSpriteQueue(const ZSpriteQueue& queue, const SpriteCameraSetUp& cameraOf);
  // The four user vertices of a queued quad (two triangles: 0 1 2 and 0 2 3).
  static void SpriteVertices(const ZSpriteDraw& draw, const ZSpriteQuad& quad, ZUserVertex out[4]);

  // --- the debug line pass (zrenderd3ddebuglines.cpp)
  // World-space lines, two vertices each, in their vertex colours, unlit and untextured, through the
  // view and projection given; depth-tested against the scene drawn, never written, their depth
  // drawn DebugLineDepthLead (of the depth buffer's 0..1) toward the eye. Leaves the identity view
  // and projection.
  void DrawDebugLines(const ZUserVertex* vertices, int vertexCount, const d3d8::Matrix& view,
                      const d3d8::Matrix& projection);
  // A box around a room lies on the room's walls and floor: without the lead its edges fight with
  // them, and the walls' own depth is not exact enough to let a line lying on them through. A line
  // further behind a wall stays hidden.
  static constexpr float DebugLineDepthLead = 1.0e-3f;

  // --- device resources (zrenderd3dresources.cpp)
  // Makes the set: the buffers, the shadow textures, the built-in textures, default states and the
  // vertex programs. A part that cannot be made stays empty; drawers skip it.
  void CreateDeviceResources();
  // Releases the set; a second call releases nothing.
  void ReleaseDeviceResources();
  // The set afresh for a new scene's primitives: what would be made alike (the buffers, the built-in
  // textures) keeps its object, the rest is made again; the dynamic buffers start over.
  void RecreateDeviceResources();

  // --- render states, through the cache (zrenderd3dstates.cpp)
  void ApplyStateCache() override;
  void ResetStateCache() override;
  void SetFog(float start, float end, u32 colour) override;
  using ZRenderX86::SetFog;
  // False holds fog off (whatever the materials ask) until true releases it; answers whether the
  // hold was off before.
  bool SetFog(bool on) override;
  void SetZWrite(bool on) override;
  void SetZTest(bool on) override;
  // Stage 0's colour and alpha operation with their two arguments.
  void SetColorStage(d3d8::TextureOp op, d3d8::TextureArg arg1, d3d8::TextureArg arg2);
  void SetAlphaStage(d3d8::TextureOp op, d3d8::TextureArg arg1, d3d8::TextureArg arg2);
  void SetStageColor(u32 stage, d3d8::TextureOp op, d3d8::TextureArg arg1, d3d8::TextureArg arg2);
  // 0 and 1 switch the bias off; other values pull coplanar geometry forward (the device's ZBIAS,
  // or the world matrix scaled toward the eye when the device has none).
  void SetZBias(float value);
  float GetZBias() const { return m_zBias; }
  // A draw entry's material flags, texture factor and alpha reference as blending, alpha-test,
  // depth, culling, fog and addressing states; nothing when they equal the last material.
  void SetMaterialState(u32 flags, u32 textureFactor, u32 alphaReference);
  // Binds the texture of an id (0 and 2048: the white texture) and frame to stage 0.
  void SetTexture(u32 id, u32 frame, bool modulateTwice);
  // Stage 0's operation for the draw-mode mask, the entry's texture, and its scrolled coordinates.
  void ApplyMaterialTexture(const ZTextureEntry* entry, bool modulateTwice);
  // Caller-supplied 36-byte vertices and 16-bit indices through the dynamic buffers.
  void DrawUserPrimitive(UserPrimitiveKind kind, const ZUserVertex* vertices, int vertexCount,
                         const u16* indices, int indexCount) override;
  // Quads written as four vertices each into stream 0's buffer from vertex `first`.
  void DrawQuads(u32 quadCount, u32 first);
  // Appends the indices of quadCount quads (0, 1, 3, 1, 2, 3 over each quad's four vertices, from
  // vertex `first`) to the quad index buffer and binds it with base 0; the first index, or false
  // when the buffer cannot take them.
  bool AppendQuadIndices(u32 quadCount, u32 first, u32* startIndex);

  // --- weather (zrenderd3dweather.cpp)
  // Rain or snow through the weather vertex program (the render window must use vertex shaders):
  // the particles the weather factor lets through are written once, then drawn once per box of the
  // set with the box and its mask as constants. orientation and position place the set.
  void DrawWeatherShader(const ZMat3& orientation, const ZVec3& position, const ZWeatherSet& set);
  // DeformSnow's records as quads of the dynamic 36-byte buffer: with corners each record is a
  // centre, size and u range, the corners offsets times the size; without, four corners and the u
  // range. Colours halved, normals (0, 0, 1). Profile scope "SnowDraw".
  void DrawSnow(const float* records, int count, const ZVec3* corners, u32 colour) override;

  // --- transforms and lights (zrenderd3dtransforms.cpp)
  // The device's transforms, sent only when they differ from the last (null: the identity).
  void SetProjection(const d3d8::Matrix* matrix);
  void SetView(const d3d8::Matrix* matrix);
  void SetWorld(const d3d8::Matrix* matrix);
  // Left-handed off-centre perspective; `special` is not supported (a failed check, nothing set).
  void SetPerspectiveOffCenter(float left, float right, float bottom, float top, float nearZ, float farZ,
                               bool special) override;
  // The projection of a camera drawn into the viewport rectangle (pixels) of this window.
  d3d8::Matrix BuildCameraProjection(const ZD3DCameraLens& lens, float left, float top, float right,
                                     float bottom, bool infinite);
  // The view becomes the identity and the world the orientation and position, pulled toward the
  // eye by pullBack; null orientation or position: the identity.
  void SetWorldTransform(const ZMat3* orientation, const ZVec3* position, float pullBack);
  // Lights 0 and 1 (off when black), light 2 always (it carries the ambient colour), light 3 off.
  void SetLights(const ZD3DLightSet& lights);

  // --- projected shadows and reflection maps (zrenderd3dshadows.cpp); all do nothing while the
  // device is lost.
  // Keeps the device's render target and depth surface, resets the state cache and marks the window
  // as drawing a shadow (materials are left alone meanwhile).
  void BeginShadowTarget();
  // Clears the mark, gives the device its kept surfaces back, the identity view and the z-buffer.
  void EndShadowTarget();
  // BeginShadowTarget, then the shadow's texture becomes the target: cleared to colour 0 with a
  // viewport one texel inside its edge (the edge stays 0, so the clamped projection never smears a
  // shadow over a receiver), the shadow's light projection, no lighting, fog or culling and every
  // pixel drawn in shadowColour (TEXTUREFACTOR). False, with nothing begun, for a shadow without
  // texture.
  bool BeginShadowTexture(ZShadowRenderTexture& shadow, u32 shadowColour);
  // Lets the texture's surface go, then EndShadowTarget.
  void EndShadowTexture();
  // On: stages 0 and 1 project the shadow and the shadow-clip texture from the camera-space
  // position, and light 0 fades the shadow with the target's distance from the camera (full strength
  // up to 700, none from 1000, always full with the full-shadow switch). Off: the stages, lighting
  // and vertex colours as the drawers expect them.
  void SetShadowProjection(bool enable, ZShadowRenderTexture* shadow);
  // A reflection texture on stage 0 from the camera-space reflection vector, its strength in the
  // texture factor's alpha; only while the draw-mode mask allows materials. Ids from 2048 up are
  // tested as id - 2048.
  void SetReflectionMap(bool enable, u32 id, u32 frame, float strength);
  // A bump map on stage 0 and an environment texture on stage 1 from the camera-space normal (with
  // DisableEMBM a luminance-modulated environment only); only while the mask allows materials.
  void SetBumpReflectionMap(bool enable, u32 environmentId, u32 bumpId, float strength, float bumpScale,
                            float luminanceScale, float luminanceOffset, u32 environmentFrame, u32 bumpFrame);
  bool IsDrawingShadow() const { return m_drawingShadow; }
  void SetDrawingShadow(bool on) { m_drawingShadow = on; }
  // The drawing core's switch that keeps shadows at full strength whatever their distance.
  void SetFullShadow(bool on) { m_fullShadow = on; }
  bool IsFullShadow() const { return m_fullShadow; }
  // The shadow record whose receivers are being drawn and the shadow texture's index (-1: none).
  void SetCurrentShadow(const void* record, int textureIndex) {
    m_currentShadow = record;
    m_currentShadowTexture = textureIndex;
  }
  const void* GetCurrentShadow() const { return m_currentShadow; }
  int GetCurrentShadowTexture() const { return m_currentShadowTexture; }
  // The camera the projected textures are placed with (world to camera space; null: the identity).
  // The drawers draw with the identity view and the camera folded into the world matrix, so the
  // device's view transform cannot tell it.
  void SetCameraTransform(const d3d8::Matrix* view) { m_cameraTransform = view ? *view : D3DIdentity(); }
  const d3d8::Matrix& GetCameraTransform() const { return m_cameraTransform; }

  // --- the window's state, inline; the statics of the current device in zrenderd3d.cpp
  // The draw-mode mask: bit 0 allows blending and reflection maps, bit 1 second-stage effects; 0
  // draws plainly (shadow casters). The views set it to 3 for each view.
  static constexpr u32 DrawModeMaterials = 0x1;
  static constexpr u32 DrawModeSecondStage = 0x2;
  u32& DrawModeMask() { return m_drawModeMask; }

  // The debug switches of texturing and lighting (both on unless a view's debug display turns them
  // off for its pass).
  void SetTexturingOn(bool on) { m_texturingOn = on; }
  void SetLightingOn(bool on) { m_lightingOn = on; }
  bool IsTexturingOn() const { return m_texturingOn; }
  bool IsLightingOn() const { return m_lightingOn; }
  bool IsInScene() const { return m_inScene; }
  bool HasStencil() const { return m_stencil; }
  bool UsesHardwareVertexProcessing() const { return m_hardwareVertexProcessing; }
  bool CanUseVertexShaders() const { return m_vertexShadersUsable; }
  bool HasBumpLuminance() const { return m_bumpLuminance; }
  u32 GetAdapter() const { return m_adapter; }
  u32 GetVertexBufferUsage() const { return m_vertexBufferUsage; }
  d3d8::Device* GetDevice() const { return m_device; }
  const d3d8::Caps& GetDeviceCaps() const { return m_caps; }
  const d3d8::PresentParameters& GetPresentParameters() const { return m_params; }
  bool IsResetPending() const { return m_resetPending; }
  ZD3DDynamicBuffer& UserVertices() { return m_userVertices; }
  ZD3DDynamicBuffer& WeatherVertices() { return m_weatherVertices; }
  ZD3DDynamicBuffer& QuadIndexBuffer() { return m_quadIndices; }
  ZD3DStaticBuffer& SkinVertexBuffer() { return m_skinVertices; }
  ZD3DStaticBuffer& StripVertexBuffer() { return m_stripVertices; }
  ZD3DStaticBuffer& StripIndexBuffer() { return m_stripIndices; }
  // Shadow texture n, 0 to ShadowTextureCount - 1. Another n is a failed check and answers a texture
  // that is never made, which begins and projects nothing.
  ZShadowRenderTexture& ShadowTexture(int n);
  u32 GetSkinningShader() const { return m_skinningShader; }
  u32 GetSnowShader() const { return m_snowShader; }
  u32 GetRainShader() const { return m_rainShader; }

  // The device a scene is open on (or being set up); null otherwise.
  static d3d8::Device* CurrentDevice();
  // Set when a present found the device lost; cleared by a successful reset.
  static bool IsDeviceLost();
  // Texture units and blend stages of the device (1 with DisableMultiTexture).
  static u32 GetTextureUnits();
  static u32 GetTextureStages();
  // The built-in textures: "Font8x8", "ShadowClip1x2", "White1x1".
  static ZTextureEntry* FontTexture();
  static ZTextureEntry* ShadowClipTexture();
  static ZTextureEntry* WhiteTexture();

 protected:
  static d3d8::Matrix D3DIdentity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
  // InitDevice's steps (zrenderd3dinit.cpp).
  void AcquireDeviceObject();
  void SelectAdapter();
  void ReadDeviceCaps();
  void ChooseVertexProcessing();
  void DetectProcessorFeatures();
  void BuildPresentParameters();
  void ChooseMultisampling();
  void ChooseDepthFormat();
  void CreateDevice();
  void CreateTextureManager();
  void ApplyHardwareWorkarounds();
  void ReadTextureUnits();
  void CreateCursorTexture();
  void PresentBlankFrames();
  void FinishDeviceSetup();

  // CreateDeviceResources' steps (zrenderd3dresources.cpp).
  void CreateBuffers();
  void CreateBuiltInTextures();
  void SetDefaultDeviceStates();
  void CreateVertexPrograms();
  void DeleteVertexPrograms();
  // The built-in entries drop their device textures (a new device makes its own).
  static void ForgetBuiltInTextures();
  // The 32-bit image made into a device texture of the built-in entry.
  void MakeBuiltInTexture(ZTextureEntry* entry, const u32* pixels, int width, int height, const char* name);

  // DrawWeatherShader's constants of the set and of one box (zrenderd3dweather.cpp).
  void SetWeatherConstants(const ZWeatherSet& set);
  void SetWeatherBoxConstants(const ZWeatherSet& set, int box);
  // The overlays' common states (zrenderd3doverlays.cpp): a reset cache, the whole window, identity
  // transforms, alpha blending, no depth writes or test, no fog or lighting. DrawConsole's and
  // DrawTimerGraph's end put the depth test back.
  void SetOverlayState();
  // What the overlays and the 2D pass share: identity view and world, solid fill, one texture
  // stage, source-alpha blend factors, no depth writes or test, no fog or lighting.
  void SetFlatPassState();
  // The 2D pass's states: identity view and world, colour modulating the texture, no depth.
  void BeginSpritePass();
  void DisableStageOne();
  // Stage 0 draws the vertex colour only, or the texture's glyphs in the vertex colour.
  void SetVertexColourStage();
  void SetGlyphStage();
  // DrawConsole's text: one console line from x = -1 - 1/W; answers the characters it spanned.
  int DrawConsoleLine(const char* text, float y, float charWidth, float charHeight);
  // DrawTimerGraph's curve of one selection group; false when the group has no timer.
  bool DrawTimerGroup(int group, float cyclesPerFrame);

  // The window's rectangle on the screen: its client area, the whole screen in full screen
  // (zrenderd3dscreenshot.cpp).
  ZScreenArea ScreenshotArea();

  // Present's recovery of a lost device and its pending reset (zrenderd3d.cpp).
  void RecoverLostDevice();
  void ApplyPendingReset();
  // The SetRenderOption kinds the device handles.
  void SetAnisotropy(s32 value);
  void SetAntialias(s32 value);
  void SetTextureCompression(s32 value);
  void SetBumpMapping(s32 value);
  void SetTrilinear(s32 value);
  bool DebugVideo() const;
  static void SetCurrentDevice(d3d8::Device* device);
  static void SetDeviceLost(bool lost);
  static void SetTextureCounts(u32 units, u32 stages);
  // The shared device object, made on first use; false when the system gives none.
  static d3d8::Object* TakeSharedObject();
  // Drops one reference; the last one clears the shared pointer.
  static void DropSharedObject();
  // The material's states (zrenderd3dstates.cpp).
  void SetMaterialBlending(u32 flags, u32 alphaReference);
  // The fog state the material asks for, held off by the fog lock.
  void SetMaterialFog(bool on);
  // The texture entry of an id and frame (0 and 2048: the white texture); null without one.
  const ZTextureEntry* TextureEntryOf(u32 id, u32 frame) const;
  // The scrolled offset of one texture coordinate at the engine time.
  static float ScrolledOffset(float offset, float speed);
  // One cached transform (zrenderd3dtransforms.cpp); known is false until the first set.
  void SetTransformCached(d3d8::TransformState state, d3d8::Matrix* cache, bool* known,
                          const d3d8::Matrix* matrix);
  // The reflection texture matrix of a stage (zrenderd3dshadows.cpp): camera-space vectors to
  // texture space, scrolled.
  void SetReflectionMatrix(u32 stage, const ZTextureEntry* entry);

  d3d8::Caps m_caps{};
  d3d8::Device* m_device = nullptr;
  d3d8::Object* m_object = nullptr;  // the shared object, while this window holds a reference
  d3d8::PresentParameters m_params{};
  d3d8::PresentParameters m_pendingParams{};
  u32 m_adapter = 0;
  std::unique_ptr<ZTextureManagerD3D> m_textureManager;
  ZTextureEntry* m_cursorTexture = nullptr;
  bool m_inScene = false;
  bool m_hardwareVertexProcessing = false;
  bool m_vertexShadersUsable = false;
  bool m_stencil = false;
  bool m_bumpLuminance = true;
  bool m_resetPending = false;
  u32 m_vertexBufferUsage = d3d8::Usage::WriteOnly;
  d3d8::Format m_displayFormat = d3d8::Format::Unknown;
  u32 m_behaviour = 0;
  u32 m_drawModeMask = 3;
  bool m_texturingOn = true;
  bool m_lightingOn = true;

  std::vector<ZUserVertex> m_spriteVertices;  // one batch of the 2D pass, kept between frames
  ZD3DDynamicBuffer m_userVertices;
  ZD3DDynamicBuffer m_weatherVertices;
  ZD3DDynamicBuffer m_quadIndices;
  ZD3DStaticBuffer m_skinVertices;
  ZD3DStaticBuffer m_stripVertices;
  ZD3DStaticBuffer m_stripIndices;
  ZShadowRenderTexture m_shadowTextures[ShadowTextureCount];
  ZShadowRenderTexture m_noShadowTexture;
  u32 m_skinningShader = 0;
  u32 m_snowShader = 0;
  u32 m_rainShader = 0;

  d3d8::Matrix m_projection{};
  d3d8::Matrix m_view{};
  d3d8::Matrix m_world{};
  bool m_projectionKnown = false;
  bool m_viewKnown = false;
  bool m_worldKnown = false;
  u32 m_materialFlags = 0xFFFFFFFF;
  u32 m_materialFactor = 0;
  u32 m_materialAlphaRef = 0;
  float m_zBias = 0.0f;
  // Set by the shadow code while it draws into a shadow texture: materials are left alone.
  bool m_drawingShadow = false;
  bool m_fullShadow = false;
  d3d8::Matrix m_cameraTransform = D3DIdentity();
  const void* m_currentShadow = nullptr;
  int m_currentShadowTexture = -1;
  // Kept while drawing into a shadow texture.
  d3d8::Surface* m_savedTarget = nullptr;
  d3d8::Surface* m_savedDepth = nullptr;
  d3d8::Surface* m_shadowSurface = nullptr;
  ZDrawD3D* m_drawD3D = nullptr;
};
