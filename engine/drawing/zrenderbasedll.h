// The device-independent base of the renderer module. It owns what every renderer shares and what
// other subsystems read directly: the renderer options of the options file, the running scene's
// primitive buffer and packed data buffer, the primitive control and the collision object, the
// ragdoll pool of the running scene, the run-time primitives in a saved game, and the factory of
// bone modifiers. It draws nothing: drawing goes through the render windows.
//
// Primitives are named everywhere by their byte offset from the primitive buffer's start. The
// buffer holds the scene's primitives (its second 32-bit word is their byte count) and room behind
// them where primitives made at run time are appended: start <= current <= end.
//
// Scene levels: the level counts the scenes pushed below the running one (0 for the first scene,
// -1 before construction completes). Pushing a scene keeps the running scene's buffers and ragdoll
// pool in a record of the saved buffer stack and leaves the new scene without any; popping frees the
// running scene's and brings back those of the scene below. The stack holds one record per level
// above 0.
#pragma once

#include "engine/drawing/zprimbufferview.h"
#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/ztypes.h"

class LINKREFTAB;
class ZBoneModifyBase;
class ZCollisionBase;
class ZLNKOBJ;
class ZLoadGame;
class ZPrimControlBase;
class ZRagdollPool;
class ZRenderDraw;
class ZSaveGame;
class ZTextureDirectory;
struct ZTextureEntry;

// The option bytes of the renderer module, in their order; the device layer reads them directly.
enum RenderOptionByte : int {
  RENDEROPT_STEREO = 0,
  RENDEROPT_DISABLE_DXT,
  RENDEROPT_DISABLE_PAL,
  RENDEROPT_DISABLE_WBUFFER,
  RENDEROPT_DISABLE_MULTITEXTURE,
  RENDEROPT_RESERVED5,  // always 0
  RENDEROPT_TRILINEAR,
  RENDEROPT_DISABLE_HWTNL,
  RENDEROPT_DISABLE_EMBM,
  RENDEROPT_TRIPLE_BUFFERING,
  RENDEROPT_DEBUG_VIDEO,
  RENDEROPT_DISABLE_NVEXT,
  RENDEROPT_DISABLE_VSYNC,
  RENDEROPT_DISABLE_POLYLIMIT,
  RENDEROPT_SHOW_FRAME_RATE,  // also the console variable r_show_frame_rate
  RENDEROPT_RESERVED15,
  RENDEROPT_COUNT
};

class ZRenderBaseDll : public ZDllBase {
 public:
  // Ragdolls in the pool of every scene.
  static constexpr int SceneRagdolls = 6;

  // Options at their defaults, scene level 0 with an empty stack.
  ZRenderBaseDll();
  // Deletes the collision object and the primitive control and frees the buffers and ragdoll pools
  // of the running scene and of every scene below it.
  ~ZRenderBaseDll() override;

  // False: the system interface releases the renderer itself, not in its module sweep.
  bool GetDllFlag() override { return false; }
  // Reads the options.
  void Init() override;
  // The module-interface push: a ragdoll pool for the new scene, one level up.
  void PushScene(const char* sceneName) override;
  // Drops the running scene's ragdoll pool and buffers, hands the window its pop-scene values, asks
  // it to redraw, and goes back to the scene below.
  void PopScene() override;
  // The module's part of a saved game (buffer RENDER): the byte count of the run-time primitives,
  // those bytes, the ragdoll pool's record, the first render window's root geoms. Always true.
  virtual bool Save(ZSaveGame* writer);
  // Reads it back; false for a damaged part (run-time primitives that do not fit the room behind
  // the scene's, a ragdoll record or root-geom table that cannot be read).
  virtual bool Load(ZLoadGame* reader);
  // Once the scene's objects are back: the ragdoll pool's step, then the first window's.
  virtual void PostLoad(ZLoadGame* reader);
  // The renderer options of the options file; an absent key keeps its default.
  virtual void ReadOptions();
  // The device module makes its render window here; none in the base.
  virtual ZRenderDraw* CreateRenderWindow(void* parentWindow) {
    (void)parentWindow;
    return nullptr;
  }
  // Stored; nothing reads it back.
  virtual void SetUserValue(s32 value) { m_userValue = value; }
  // Frees the primitive buffer, deletes the primitive control, frees the pack buffer.
  virtual void FreeSceneData();
  // The scene's collision object, made on first use; the device module's layer makes it.
  virtual ZCollisionBase* CreateCollisionObject() = 0;
  virtual void FreePrimBuffer();
  // Takes the primitive buffer (engine memory, capacity bytes): any previous buffer is freed; the
  // run-time primitives are appended behind the scene's (the buffer's second 32-bit word).
  virtual void SetPrimBuffer(u8* buffer, u32 capacity);
  virtual void FreePackBuffer();
  // Takes the pack buffer (engine memory), reading on at readPos, which the scene loader gives as
  // the block's byte count; its end is the third 32-bit word of its header (readPos when the block
  // is shorter than the header).
  // The texture part's header: the offsets of its record and frame tables and its size.
  static constexpr u32 PackHeaderBytes = 12;
  // Whether a texture part of these bytes (as read) is empty or has a header that fits them: its
  // size between the header's and the bytes read, both tables starting inside it.
  static bool PackHeaderFits(const u8* buffer, u32 bytes);
  virtual void SetPackBuffer(u8* buffer, u32 readPos);
  // Takes a scene's texture part read whole (engine memory, bytes long) as the renderer's pack
  // buffer, its textures made, or frees it without a renderer. False, the part freed and the
  // renderer's textures as they were, when its header does not fit its bytes.
  static bool TakeTexturePart(ZRenderBaseDll* renderer, u8* part, u32 bytes);
  // Values handed to the first render window at the next pop; a value of 0 hands none.
  virtual void SetPopSceneWindowValues(float value, s32 number);
  // The texture directory's entry of an id; null (an undefined texture) without a directory.
  virtual ZTextureEntry* GetTexture(u32 id);
  // A run-time texture of the size, as a texture id; the device module makes them, 0 in the base.
  virtual s32 CreateRuntimeTexture(s32 width, s32 height) {
    (void)width, (void)height;
    return 0;
  }
  virtual void UpdateRuntimeTexture(s32 id, const void* textureData) { (void)id, (void)textureData; }
  // A new bone modifier for an animated character of that many bones; the caller owns it.
  virtual ZBoneModifyBase* CreateBoneModifier(ZLNKOBJ* owner, int boneCount = 0);
  // Makes the running scene's ragdoll pool; a second call without PopScene is fatal.
  virtual void PushScene();
  // The running scene's ragdoll pool; null outside a scene, and when it could not be made.
  virtual ZRagdollPool* GetRagdollPool() { return m_ragdollPool; }
  // Moves the saved buffer stack to the level (see the file's model); a negative level, or a
  // negative current one, empties the stack without freeing what it holds.
  virtual void SetSceneLevel(int level);
  // The pack buffer's start plus the offset (not checked against the end); null, with a warning,
  // without a pack buffer.
  virtual u8* GetPackData(u32 offset);

  // Appends a run-time primitive of size bytes (copied when data is not null) and returns its
  // address in the buffer. Without a buffer (a failed check), and when the bytes do not fit (logged,
  // then the fatal-error hook), nothing is written and the answer is null.
  u8* AppendRuntimePrim(const void* data, u32 size);

  u8 GetOption(RenderOptionByte option) const { return m_options[option]; }
  void SetOption(RenderOptionByte option, u8 value) { m_options[option] = value; }
  // The byte itself, for console variables and the device layer.
  u8* OptionByte(RenderOptionByte option) { return &m_options[option]; }
  s32 GetAntialias() const { return m_antialias; }
  void SetAntialias(s32 samples) { m_antialias = samples; }
  s32 GetAnisotropy() const { return m_anisotropy; }
  void SetAnisotropy(s32 value) { m_anisotropy = value; }
  float GetGammaValue() const { return m_gammaValue; }
  // The gamma a text names, from the "GammaValue" option or the console; false, with an error line
  // naming the source, when it is no finite number within the option's range.
  static bool ReadGamma(const char* text, const char* source, float* gamma);
  void SetGammaValue(float gamma) { m_gammaValue = gamma; }

  // The owned primitive control (null until the device module makes one); the module deletes a
  // control it is given in place of another.
  ZPrimControlBase* GetPrimControl() const { return m_primControl; }
  void SetPrimControl(ZPrimControlBase* control);
  // The owned collision object (null until made); likewise.
  ZCollisionBase* GetCollisionObject() const { return m_collision; }
  void SetCollisionObject(ZCollisionBase* collision);
  ZTextureDirectory* GetTextureDirectory() const { return m_textureDirectory; }
  void SetTextureDirectory(ZTextureDirectory* directory) { m_textureDirectory = directory; }

  // The checked view every reader of primitive records goes through (zprimbufferview.h).
  ZPrimBufferView GetPrimBufferView() const { return {m_primStart, u32(m_primEnd - m_primStart)}; }
  u8* GetPrimBuffer() const { return m_primStart; }
  u8* GetPrimBufferEnd() const { return m_primEnd; }
  u8* GetPrimBufferCurrent() const { return m_primCurrent; }
  u8* GetPackBuffer() const { return m_packStart; }
  u8* GetPackBufferCurrent() const { return m_packCurrent; }
  u8* GetPackBufferEnd() const { return m_packEnd; }
  int GetSceneLevel() const { return m_sceneLevel; }
  s32 GetUserValue() const { return m_userValue; }

 private:
  // The buffers and ragdoll pool of one scene level, as a record of the saved buffer stack keeps
  // them.
  enum SavedWord : int {
    SAVED_RAGDOLLS = 0,
    SAVED_PACK_START,
    SAVED_PRIM_START,
    SAVED_PRIM_END,
    SAVED_PRIM_CURRENT,
    SAVED_PACK_CURRENT,
    SAVED_PACK_END,
    SAVED_WORDS
  };

  // Where the run-time primitives start: behind the scene's, within the buffer.
  u8* RuntimePrimStart() const;
  // Tells saved games where the primitive buffer lies.
  void NotePrimBuffer();
  void PushLevel();
  void PopLevel();
  void DeleteRagdollPool();

  s32 m_userValue = 0;
  ZTextureDirectory* m_textureDirectory = nullptr;
  ZPrimControlBase* m_primControl = nullptr;
  ZCollisionBase* m_collision = nullptr;
  u8* m_primStart = nullptr;
  u8* m_primEnd = nullptr;
  u8* m_primCurrent = nullptr;
  u8* m_packStart = nullptr;
  u8* m_packCurrent = nullptr;
  u8* m_packEnd = nullptr;
  ZRagdollPool* m_ragdollPool = nullptr;
  int m_sceneLevel = -1;
  LINKREFTAB* m_savedBuffers = nullptr;
  u8 m_options[RENDEROPT_COUNT] = {};
  s32 m_popSceneNumber = 0;
  float m_popSceneValue = 0.0f;
  bool m_popSceneValuesSet = false;
  s32 m_antialias = 0;
  s32 m_anisotropy = 0;
  float m_gammaValue = 1.0f;
};

// The renderer module of the system interface; null without one.
ZRenderBaseDll* GetRenderModule();
