/*
 * Holds the running scene's primitive buffer, pack buffer and ragdoll pool, and stacks them when
 * one scene is pushed over another. PushLevel moves the pointers into a record of m_savedBuffers
 * and empties the members; PopLevel frees what the upper scene had and puts the saved pointers
 * back, so a buffer has one owner at a time. Run-time primitives are appended behind the static
 * ones, and Save writes just that part, followed by the pool and the root geoms. Load reads in the
 * same order and needs the scene's primitive buffer in place first.
 */
#include "engine/drawing/zrenderbasedll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr int SavedRecordsPerBlock = 8;

// Options that set their byte to a fixed value when present.
struct FlagOption {
  const char* key;
  RenderOptionByte option;
  u8 value;
};

// Only a key's presence counts, not its text. DisableTrilinearFiltering writes 0 because the
// constructor turned that byte on.
constexpr FlagOption FlagOptions[] = {
    {"StereoView", RENDEROPT_STEREO, 1},
    {"DisableDXT", RENDEROPT_DISABLE_DXT, 1},
    {"DisablePAL", RENDEROPT_DISABLE_PAL, 1},
    {"DisableWBuffer", RENDEROPT_DISABLE_WBUFFER, 1},
    {"DisableMultiTexture", RENDEROPT_DISABLE_MULTITEXTURE, 1},
    {"DisableTrilinearFiltering", RENDEROPT_TRILINEAR, 0},
    {"DisableEMBM", RENDEROPT_DISABLE_EMBM, 1},
    {"EnableTripleBuffering", RENDEROPT_TRIPLE_BUFFERING, 1},
    {"DebugVideo", RENDEROPT_DEBUG_VIDEO, 1},
    {"DisableNVExt", RENDEROPT_DISABLE_NVEXT, 1},
    {"DisableVSync", RENDEROPT_DISABLE_VSYNC, 1},
    {"DisablePolyLimit", RENDEROPT_DISABLE_POLYLIMIT, 1},
    {"ShowFrameRate", RENDEROPT_SHOW_FRAME_RATE, 1},
};

// The option's text when it is present.
bool Option(const char* key, zstring* value) { return SysInterface && SysInterface->GetOption(key, value); }

// "DisableHWTnL" alone, or with a number but 0, switches hardware transform off.
const ZOptionNumber DisableHwTnLOption("DisableHWTnL", AnyNumberRange);
// The device keeps the sample count and the filter level within what it makes.
const ZOptionNumber AntialiasOption("Antialias", AnyNumberRange);
const ZOptionNumber AnisotropyOption("Anisotropy", AnyNumberRange);

// The second and third 32-bit words of a buffer's header; 0 when the buffer is shorter.
u32 HeaderWord(const u8* buffer, u32 bytes, int index) {
  u32 at = u32(index) * 4;
  return buffer && bytes >= at + 4 ? LoadLE32(buffer + at) : 0;
}

}  // namespace

ZRenderBaseDll::ZRenderBaseDll() : m_savedBuffers(new LINKREFTAB(SavedRecordsPerBlock, SAVED_WORDS)) {
  m_options[RENDEROPT_TRILINEAR] = 1;
  SetSceneLevel(0);
}

ZRenderBaseDll::~ZRenderBaseDll() {
  delete m_collision;
  delete m_primControl;
  // The scenes below the running one go too: they were kept for a pop that no longer comes.
  if (m_sceneLevel > 0) SetSceneLevel(0);
  // By now the members hold the bottom scene's pool and buffers, as each PopLevel freed those of
  // the scene above and put the saved ones back.
  DeleteRagdollPool();
  FreePrimBuffer();
  FreePackBuffer();
  // A negative level takes the branch that only clears the table and frees no buffers, so it has
  // to come after the frees.
  SetSceneLevel(-1);
  delete m_savedBuffers;
}

void ZRenderBaseDll::Init() { ReadOptions(); }

// Options --------------------------------------------------------------------------------------------

void ZRenderBaseDll::ReadOptions() {
  zstring value;
  for (const FlagOption& flag : FlagOptions) {
    if (Option(flag.key, &value)) m_options[flag.option] = flag.value;
  }
  bool noHardwareTnL = m_options[RENDEROPT_DISABLE_HWTNL] != 0;
  if (DisableHwTnLOption.ReadPresenceSwitch(&noHardwareTnL))
    m_options[RENDEROPT_DISABLE_HWTNL] = noHardwareTnL ? 1 : 0;
  AntialiasOption.Read(&m_antialias);
  s32 anisotropy = m_anisotropy;
  if (AnisotropyOption.Read(&anisotropy)) {
    // Compared unsigned: a negative level is as far beyond 2 as any.
    u32 level = u32(anisotropy);
    // Leaves only 0 or 2: 1, 2 and 3 all give 2, and -1 becomes 4294967295 unsigned and gives 2 as
    // well.
    m_anisotropy = level > 2 || level == 1 ? 2 : s32(level);
  }
  CConfiguration::GammaValueOption.Read(&m_gammaValue);
}

bool ZRenderBaseDll::ReadGamma(const char* text, const char* source, float* gamma) {
  return ReadSetting(source, text, CConfiguration::GammaValueOption.Range(), gamma);
}

// Primitive and pack buffers ------------------------------------------------------------------------

u8* ZRenderBaseDll::RuntimePrimStart() const { return m_primStart + GetPrimBufferView().StaticEnd(); }

// Has to follow each change of m_primStart or m_primEnd, since ZSavePointer is given the bounds
// nowhere else here.
void ZRenderBaseDll::NotePrimBuffer() {
  ZSavePointer::SetPrimitiveBuffer(m_primStart, m_primStart ? u32(m_primEnd - m_primStart) : 0);
}

void ZRenderBaseDll::FreePrimBuffer() {
  EngineFree(m_primStart);
  m_primStart = m_primEnd = m_primCurrent = nullptr;
  NotePrimBuffer();
}

void ZRenderBaseDll::SetPrimBuffer(u8* buffer, u32 capacity) {
  // The module owns the buffer it is given. Passing the current one again is allowed, and the test
  // keeps it from being freed while in use.
  if (buffer != m_primStart) EngineFree(m_primStart);
  m_primStart = buffer;
  m_primEnd = buffer ? buffer + capacity : nullptr;
  if (buffer && HeaderWord(buffer, capacity, 1) > capacity) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The scene's primitives claim %u bytes of a %u-byte buffer",
                                    HeaderWord(buffer, capacity, 1), capacity);
  }
  m_primCurrent = buffer ? RuntimePrimStart() : nullptr;
  NotePrimBuffer();
}

u8* ZRenderBaseDll::AppendRuntimePrim(const void* data, u32 size) {
  if (!Z_CHECK(m_primCurrent)) return nullptr;
  // Compares with the room left rather than moving the pointer first, which could pass the end.
  // With 100 bytes left, 100 fit and 101 do not.
  if (size > u32(m_primEnd - m_primCurrent)) {
    // Nothing is written past the end, and the used part stays as it was, should the hook return.
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Dynamic prim buffer too small! (requested datasize: %d, CpB: %p, PbE: %p)\n", int(size),
        static_cast<void*>(m_primCurrent), static_cast<void*>(m_primEnd));
    Z_FAIL("the run-time primitive fits the room left in the buffer");
    return nullptr;
  }
  u8* at = m_primCurrent;
  if (data) memcpy(at, data, size);
  m_primCurrent += size;
  return at;
}

void ZRenderBaseDll::FreePackBuffer() {
  EngineFree(m_packStart);
  m_packStart = m_packCurrent = m_packEnd = nullptr;
}

bool ZRenderBaseDll::PackHeaderFits(const u8* buffer, u32 bytes) {
  if (bytes == 0) return true;
  // The third word is the end of the pack's data: it has to lie between the header's length and
  // the bytes read, and the first two words must fall below it.
  u32 end = HeaderWord(buffer, bytes, 2);
  return bytes >= PackHeaderBytes && end >= PackHeaderBytes && end <= bytes &&
         HeaderWord(buffer, bytes, 0) < end && HeaderWord(buffer, bytes, 1) < end;
}

bool ZRenderBaseDll::TakeTexturePart(ZRenderBaseDll* renderer, u8* part, u32 bytes) {
  // A header that does not fit its bytes is damage the load refuses and names, whatever the readers
  // of the pack would make of it.
  const bool fits = PackHeaderFits(part, bytes);
  if (fits && renderer) {
    // The buffer changes hands whatever happens: the renderer takes it or it is freed below, so
    // the caller must not touch it again.
    renderer->SetPackBuffer(part, bytes);
  } else {
    EngineFree(part);
  }
  return fits;
}

void ZRenderBaseDll::SetPackBuffer(u8* buffer, u32 readPos) {
  if (buffer != m_packStart) EngineFree(m_packStart);
  m_packStart = buffer;
  // The header's size never takes the end past the bytes read.
  u32 end = readPos >= PackHeaderBytes ? std::min(HeaderWord(buffer, readPos, 2), readPos) : readPos;
  m_packEnd = buffer ? buffer + end : nullptr;
  m_packCurrent = buffer ? buffer + readPos : nullptr;
}

u8* ZRenderBaseDll::GetPackData(u32 offset) {
  if (m_packStart) return m_packStart + offset;
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: Tried to get buffer data pointer from offset %d but packbuffer and pack is zero",
      int(offset));
  return nullptr;
}

// The ragdoll pool and the collision object are left alone; the pool goes with PopScene or
// PopLevel.
void ZRenderBaseDll::FreeSceneData() {
  FreePrimBuffer();
  delete m_primControl;
  m_primControl = nullptr;
  FreePackBuffer();
}

void ZRenderBaseDll::SetPrimControl(ZPrimControlBase* control) {
  // Setting the same object again would otherwise delete it and keep the dead pointer.
  // SetCollisionObject follows the same rule.
  if (control == m_primControl) return;
  delete m_primControl;
  m_primControl = control;
}

void ZRenderBaseDll::SetCollisionObject(ZCollisionBase* collision) {
  if (collision == m_collision) return;
  delete m_collision;
  m_collision = collision;
}

ZTextureEntry* ZRenderBaseDll::GetTexture(u32 id) {
  return m_textureDirectory ? m_textureDirectory->GetEntry(id, 0) : nullptr;
}

ZBoneModifyBase* ZRenderBaseDll::CreateBoneModifier(ZLNKOBJ* owner, int boneCount) {
  return new ZBoneModifyBase(owner, boneCount);
}

// Scenes ---------------------------------------------------------------------------------------------

void ZRenderBaseDll::PushScene(const char*) {
  // The scene below keeps its own pool on the stack, so the new one starts without.
  SetSceneLevel(m_sceneLevel + 1);
  PushScene();
}

void ZRenderBaseDll::PushScene() {
  if (m_ragdollPool) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: PushScene() was called twice without a PopScene() between; the second call is refused");
    // The hook may return, so the pool in use is kept and no second one is made.
    CallFatalErrorHook();
    return;
  }
  // Null when memory for the pool object runs out; the scene then goes on without a pool, and the
  // code here tests for that.
  m_ragdollPool = new (std::nothrow) ZRagdollPool(SceneRagdolls);
}

void ZRenderBaseDll::DeleteRagdollPool() {
  delete m_ragdollPool;
  m_ragdollPool = nullptr;
}

void ZRenderBaseDll::PopScene() {
  // Deleted here and not left to PopLevel, because stepping from level 0 to -1 only clears the
  // table.
  DeleteRagdollPool();
  ZRenderDraw* window = FirstRenderWindow();
  if (window && m_popSceneValuesSet) window->SetPopSceneValues(m_popSceneValue, m_popSceneNumber);
  if (window) window->SetRedrawFlag(1);
  m_popSceneValuesSet = false;
  SetSceneLevel(m_sceneLevel - 1);
}

void ZRenderBaseDll::SetPopSceneWindowValues(float value, s32 number) {
  m_popSceneNumber = number;
  m_popSceneValue = value;
  m_popSceneValuesSet = value != 0.0f;
}

void ZRenderBaseDll::PushLevel() {
  // The scene going below lets the new one have the ragdoll settings of the console.
  if (m_ragdollPool) m_ragdollPool->SetRunning(false);
  // The record's first word is its key, the level going below, so the saved values start one word
  // on.
  uword* saved = m_savedBuffers->AddFirst(uword(m_sceneLevel)) + 1;
  saved[SAVED_RAGDOLLS] = uword(m_ragdollPool);
  saved[SAVED_PACK_START] = uword(m_packStart);
  saved[SAVED_PRIM_START] = uword(m_primStart);
  saved[SAVED_PRIM_END] = uword(m_primEnd);
  saved[SAVED_PRIM_CURRENT] = uword(m_primCurrent);
  saved[SAVED_PACK_CURRENT] = uword(m_packCurrent);
  saved[SAVED_PACK_END] = uword(m_packEnd);
  // The record owns these now. Left in place, they would be freed by the new scene's setters while
  // the scene below still needs them.
  m_ragdollPool = nullptr;
  m_packStart = m_primStart = m_primEnd = m_primCurrent = m_packCurrent = m_packEnd = nullptr;
  ++m_sceneLevel;
  NotePrimBuffer();
}

void ZRenderBaseDll::PopLevel() {
  uword* record = m_savedBuffers->GetRecordAt(0);
  if (!Z_CHECK(record)) return;
  const uword* saved = record + 1;
  // Comes before the members are overwritten, which would lose the upper scene's memory. Deleting
  // its pool first also lets go of the console names that SetRunning(true) registers again further
  // down.
  DeleteRagdollPool();
  FreePackBuffer();
  FreePrimBuffer();
  m_ragdollPool = reinterpret_cast<ZRagdollPool*>(saved[SAVED_RAGDOLLS]);
  m_packStart = reinterpret_cast<u8*>(saved[SAVED_PACK_START]);
  m_primStart = reinterpret_cast<u8*>(saved[SAVED_PRIM_START]);
  m_primEnd = reinterpret_cast<u8*>(saved[SAVED_PRIM_END]);
  m_primCurrent = reinterpret_cast<u8*>(saved[SAVED_PRIM_CURRENT]);
  m_packCurrent = reinterpret_cast<u8*>(saved[SAVED_PACK_CURRENT]);
  m_packEnd = reinterpret_cast<u8*>(saved[SAVED_PACK_END]);
  if (m_ragdollPool) m_ragdollPool->SetRunning(true);
  // Only now may the record go, as saved points into it. Its key is one below the current level:
  // the push from level 0 to 1 stored key 0.
  m_savedBuffers->Remove(uword(m_sceneLevel - 1));
  --m_sceneLevel;
  NotePrimBuffer();
}

void ZRenderBaseDll::SetSceneLevel(int level) {
  if (m_sceneLevel < 0 || level < 0) {
    m_savedBuffers->Clear();
    m_sceneLevel = level;
    return;
  }
  while (m_sceneLevel < level) PushLevel();
  while (m_sceneLevel > level) PopLevel();
}

// Saved games ----------------------------------------------------------------------------------------

bool ZRenderBaseDll::Save(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_RENDER);
  u8* runtime = m_primStart ? RuntimePrimStart() : nullptr;
  u32 bytes = runtime ? u32(m_primCurrent - runtime) : 0;
  // Written even when 0, as Load always reads a size first.
  writer->WriteInt32(s32(bytes));
  if (bytes) {
    SysCom->SetSource(ZSRC)->Printf("ZRenderBaseDll::Save Prims Save Size %.2fKb", double(bytes) / 1024.0);
    writer->WriteBytes(runtime, bytes);
  }
  // Nothing records whether there was a pool, so Load must find the same situation or its reads go
  // out of step.
  if (m_ragdollPool) m_ragdollPool->Save(writer);
  if (ZRenderDraw* window = FirstRenderWindow()) {
    window->SaveRootGeoms(writer);
  } else {
    writer->WriteInt32(0);  // an empty root-geom table
  }
  return true;
}

bool ZRenderBaseDll::Load(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_RENDER);
  s32 bytes = 0;
  reader->Read(&bytes);
  if (bytes) {
    u8* runtime = m_primStart ? RuntimePrimStart() : nullptr;
    // The room runs from the end of the static primitives to the end of the buffer; the sign is
    // tested before the cast would turn a negative size into a huge one.
    if (!runtime || bytes < 0 || u32(bytes) > u32(m_primEnd - runtime)) {
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: The saved game's %d bytes of run-time primitives do not fit the scene's buffer", bytes);
      return false;
    }
    SysCom->SetSource(ZSRC)->Printf("ZRenderBaseDll::Load Prims Load Size %.2fKb", double(bytes) / 1024.0);
    reader->ReadBytes(runtime, u32(bytes));
    m_primCurrent = runtime + bytes;
  }
  if (m_ragdollPool && !m_ragdollPool->Load(reader)) return false;
  ZRenderDraw* window = FirstRenderWindow();
  return window ? window->LoadRootGeoms(reader) : !reader->HasFailed();
}

void ZRenderBaseDll::PostLoad(ZLoadGame* reader) {
  // Can run before the buffer is selected because the pool's PostLoad does not use the reader.
  if (m_ragdollPool) m_ragdollPool->PostLoad(reader);
  reader->SelectBuffer(SAVEBUFFER_RENDER);
  if (ZRenderDraw* window = FirstRenderWindow()) window->PostLoad(reader);
}

// Null for a renderer of another class too, so callers have to test the result.
ZRenderBaseDll* GetRenderModule() {
  return SysInterface ? dynamic_cast<ZRenderBaseDll*>(SysInterface->GetRenderer()) : nullptr;
}
