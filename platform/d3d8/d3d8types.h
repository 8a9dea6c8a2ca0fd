// Declarations of the Direct3D 8 stand-in: result codes, formats, states and the plain records the
// renderer exchanges with the device. Matrices are row-major and transform row vectors (v * M) in a
// left-handed frame; clip-space depth runs from 0 to 1; colours are 32-bit 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct SDL_Window;

namespace d3d8 {

// The window a device presents into; null means headless (nothing is shown).
using WindowHandle = SDL_Window*;

// The version number the renderer passes when it creates the object.
constexpr uint32_t kSdkVersion = 120;

enum class Result : int32_t {
  Ok = 0,
  InvalidCall,
  NotAvailable,
  NotFound,
  OutOfVideoMemory,
  OutOfMemory,
  DeviceLost,
  DeviceNotReset,
};

inline bool Succeeded(Result r) { return r == Result::Ok; }
inline bool Failed(Result r) { return r != Result::Ok; }
const char* ResultName(Result r);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Format codes keep the numbers of the Direct3D 8 format codes: the texture manager stores and
// compares them (A8R8G8B8 = 21, bump formats 60 to 62, DXT as four-character codes).
enum class Format : uint32_t {
  Unknown = 0,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  P8 = 41,
  V8U8 = 60,
  L6V5U5 = 61,
  X8L8V8U8 = 62,
  D32 = 71,
  D24S8 = 75,
  D24X8 = 77,
  D16 = 80,
  VertexData = 100,
  Index16 = 101,
  Index32 = 102,
  Dxt1 = MakeFourCC('D', 'X', 'T', '1'),
  Dxt2 = MakeFourCC('D', 'X', 'T', '2'),
  Dxt3 = MakeFourCC('D', 'X', 'T', '3'),
  Dxt4 = MakeFourCC('D', 'X', 'T', '4'),
  Dxt5 = MakeFourCC('D', 'X', 'T', '5'),
};

enum class Pool : uint32_t { Default, Managed, SystemMem };

enum class ResourceType : uint32_t { Surface, Texture, VertexBuffer, IndexBuffer };

enum class DeviceType : uint32_t { Hal = 1, Ref, Sw };

// Resource usage bits (write-only is 8, the value the renderer keeps in its usage word).
namespace Usage {
constexpr uint32_t RenderTarget = 0x1;
constexpr uint32_t DepthStencil = 0x2;
constexpr uint32_t WriteOnly = 0x8;
constexpr uint32_t SoftwareProcessing = 0x10;
constexpr uint32_t DoNotClip = 0x20;
constexpr uint32_t Dynamic = 0x200;
constexpr uint32_t All = RenderTarget | DepthStencil | WriteOnly | SoftwareProcessing | DoNotClip | Dynamic;
}  // namespace Usage

namespace Lock {
constexpr uint32_t ReadOnly = 0x10;
constexpr uint32_t NoSysLock = 0x800;
constexpr uint32_t NoOverwrite = 0x1000;
constexpr uint32_t Discard = 0x2000;
constexpr uint32_t NoDirtyUpdate = 0x8000;
constexpr uint32_t All = ReadOnly | NoSysLock | NoOverwrite | Discard | NoDirtyUpdate;
}  // namespace Lock

// Behaviour flags of device creation.
namespace Create {
constexpr uint32_t SoftwareVertexProcessing = 0x20;
constexpr uint32_t HardwareVertexProcessing = 0x40;
constexpr uint32_t MixedVertexProcessing = 0x80;
}  // namespace Create

namespace Clear {
constexpr uint32_t Target = 0x1;
constexpr uint32_t ZBuffer = 0x2;
constexpr uint32_t Stencil = 0x4;
}  // namespace Clear

// Sample count of a multisampled buffer; None is a single sample.
enum class MultiSampleType : uint32_t { None = 0 };
inline MultiSampleType MultiSampleSamples(uint32_t count) { return MultiSampleType(count); }

enum class SwapEffect : uint32_t { Discard = 1, Flip, Copy, CopyVSync };

enum class PresentInterval : uint32_t { Default = 0, One, Immediate };

enum class TransformState : uint32_t {
  View,
  Projection,
  World,
  Texture0,
  Texture1,
  Texture2,
  Texture3,
  Texture4,
  Texture5,
  Texture6,
  Texture7,
  Count
};
inline TransformState TextureTransformState(uint32_t stage) {
  return TransformState(uint32_t(TransformState::Texture0) + stage);
}

enum class PrimitiveType : uint32_t { LineList = 2, LineStrip, TriangleList, TriangleStrip, TriangleFan };

enum class RenderState : uint32_t {
  ZEnable,
  FillMode,
  ZWriteEnable,
  AlphaTestEnable,
  SrcBlend,
  DestBlend,
  CullMode,
  ZFunc,
  AlphaRef,
  AlphaFunc,
  DitherEnable,
  AlphaBlendEnable,
  FogEnable,
  SpecularEnable,
  FogColor,
  FogTableMode,
  FogStart,
  FogEnd,
  ZBias,
  TextureFactor,
  Lighting,
  Ambient,
  FogVertexMode,
  ColorVertex,
  DiffuseMaterialSource,
  AmbientMaterialSource,
  MultisampleAntialias,
  Count
};

enum class Blend : uint32_t { Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha };
enum class CmpFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode : uint32_t { None = 1, CW, CCW };
enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class FogMode : uint32_t { None = 0, Linear = 3 };
enum class MaterialSource : uint32_t { Material = 0, Color1, Color2 };

// Float-valued states (fog start and end) travel as the bits of the float.
inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

enum class TextureStageState : uint32_t {
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  BumpEnvMat00,
  BumpEnvMat01,
  BumpEnvMat10,
  BumpEnvMat11,
  TexCoordIndex,
  AddressU,
  AddressV,
  BorderColor,
  MagFilter,
  MinFilter,
  MipFilter,
  MaxAnisotropy,
  BumpEnvLScale,
  BumpEnvLOffset,
  TextureTransformFlags,
  Count
};

enum class TextureOp : uint32_t {
  Disable = 1,
  SelectArg1,
  SelectArg2,
  Modulate,
  Modulate2x,
  Add,
  BumpEnvMap,
  BumpEnvMapLuminance
};
enum class TextureArg : uint32_t { Diffuse = 0, Current, Texture, TFactor };
enum class TextureAddress : uint32_t { Wrap = 1, Clamp = 3, Border = 4 };
enum class TextureFilter : uint32_t { None = 0, Point, Linear, Anisotropic };

// Texture transform flags: a component count, optionally projected (divided by the last one).
namespace TextureTransform {
constexpr uint32_t Disable = 0;
constexpr uint32_t Count1 = 1;
constexpr uint32_t Count2 = 2;
constexpr uint32_t Count3 = 3;
constexpr uint32_t Count4 = 4;
constexpr uint32_t Projected = 256;
}  // namespace TextureTransform

// Texture coordinate index: a coordinate set of the vertex, or one generated in camera space.
namespace TexCoord {
constexpr uint32_t PassThru = 0;
constexpr uint32_t CameraSpaceNormal = 0x10000;
constexpr uint32_t CameraSpacePosition = 0x20000;
constexpr uint32_t CameraSpaceReflectionVector = 0x30000;
constexpr uint32_t ModeMask = 0xFFFF0000;
}  // namespace TexCoord

constexpr uint32_t kMaxTextureStages = 8;
constexpr uint32_t kMaxStreams = 16;
constexpr uint32_t kVertexShaderConstants = 96;
constexpr uint32_t kMaxLightIndex = 1024;

enum class LightType : uint32_t { Point = 1, Directional = 3 };

struct ColorValue {
  float r, g, b, a;
};

struct Vector3 {
  float x, y, z;
};

// 4 x 4 matrix, m[row][column]; a point is transformed as the row vector (x, y, z, 1) * M.
struct Matrix {
  float m[4][4];
  bool operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
};

struct Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};

struct Light {
  LightType type;
  ColorValue diffuse, specular, ambient;
  Vector3 position;
  Vector3 direction;
  float range;
  float falloff;
  float attenuation0, attenuation1, attenuation2;
  float theta, phi;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power;
};

struct Rect {
  int32_t left, top, right, bottom;
};

struct LockedRect {
  int32_t pitch;
  void* bits;
};

struct DisplayMode {
  uint32_t width, height, refreshRate;
  Format format;
};

struct PresentParameters {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::Unknown;
  uint32_t backBufferCount = 0;
  MultiSampleType multiSampleType = MultiSampleType::None;
  SwapEffect swapEffect = SwapEffect::Discard;
  WindowHandle deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  Format autoDepthStencilFormat = Format::Unknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  PresentInterval presentationInterval = PresentInterval::Default;
};

struct GammaRamp {
  uint16_t red[256], green[256], blue[256];
};

struct SurfaceDesc {
  Format format;
  ResourceType type;
  uint32_t usage;
  Pool pool;
  uint32_t size;
  MultiSampleType multiSampleType;
  uint32_t width, height;
};

struct VertexBufferDesc {
  Format format;
  ResourceType type;
  uint32_t usage;
  Pool pool;
  uint32_t size;
  uint32_t fvf;
};

struct IndexBufferDesc {
  Format format;
  ResourceType type;
  uint32_t usage;
  Pool pool;
  uint32_t size;
};

struct AdapterIdentifier {
  std::string driver;
  std::string description;
  uint64_t driverVersion = 0;  // four 16-bit parts, most significant first
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
};

struct ShaderVersion {
  uint32_t major = 0, minor = 0;
  bool AtLeast(uint32_t ma, uint32_t mi) const { return major > ma || (major == ma && minor >= mi); }
};

// The capabilities the renderer reads.
struct Caps {
  DeviceType deviceType = DeviceType::Hal;
  uint32_t adapterOrdinal = 0;
  bool hardwareTransformAndLight = false;
  bool nPatches = false;
  bool zBias = false;
  bool anisotropy = false;
  bool dither = false;
  bool mipFilterLinear = false;
  bool borderAddress = false;
  bool destBlendSrcAlpha = false;
  uint32_t maxAnisotropy = 1;
  ShaderVersion vertexShaderVersion;
  ShaderVersion pixelShaderVersion;
  uint32_t maxSimultaneousTextures = 1;
  uint32_t maxTextureBlendStages = 1;
  uint32_t maxTextureWidth = 256;
  uint32_t maxTextureHeight = 256;
  uint32_t maxVertexBlendMatrixIndex = 0;
  uint32_t maxVertexIndex = 0xFFFF;
  uint32_t maxStreams = 1;
  uint32_t maxActiveLights = 8;
  uint32_t maxVertexShaderConst = 0;
};

// One element of a vertex shader declaration: an input register fed from a stream.
enum class DeclType : uint32_t { Float1, Float2, Float3, Float4, Color, UByte4 };

struct VertexElement {
  uint32_t stream;
  uint32_t reg;
  DeclType type;
};

}  // namespace d3d8
