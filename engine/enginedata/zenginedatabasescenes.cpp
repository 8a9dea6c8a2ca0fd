// Scene requests and the loading sequence. Any part of the program queues scene changes in the
// scene list; at the end of every frame the pops are carried out, then the pushes, each push by
// resolving the scene's file, mounting its archive, reading its sup part and running AllocSequence,
// which reads every part of the scene and builds it.
//
// While scenes load, the fatal-error hook ends the load with an exception instead of the program;
// the failed scene is taken down where the requests are processed and the error scene requested,
// so nothing carries on with a half-built scene.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedatafactory.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactorlocomotion.h"
#include "engine/system/_wintel/zmovieplayer.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zfatalhooksite.h"
#include "engine/system/zrunexitcode.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

int ZEngineDataBase::s_loadNesting = 0;
void (*ZEngineDataBase::s_hookBeforeLoad)() = nullptr;
bool ZEngineDataBase::s_optionCommandsPending = true;
ZEngineDataBase::Fallback ZEngineDataBase::s_fallback = ZEngineDataBase::Fallback::None;

namespace {

// The failed check that ended a load, for its report: " at the failed check <condition>
// (<file>:<line>)", or nothing when the hook was called without a check.
std::string AtCheck(const ZSceneLoadAborted& aborted) {
  const ZCheckSite& check = aborted.check;
  if (!check.condition) return {};
  return std::string(" at the failed check ") + check.condition + " (" + check.file + ":" +
         std::to_string(check.line) + ")";
}

constexpr s32 SceneGeomStoreReserve = 262144;
constexpr u32 PrimitiveRoom = 393216;
constexpr u32 TextureColour = 0xE0E0;
constexpr u32 PrimitiveColour = 0xE0E000;
constexpr u32 BufColour = 0xFF0080;
constexpr u32 SoundColour = 0xFF7777;
constexpr u32 AnimationColour = 0x808040;
constexpr u32 InitialiseColour = 0xB0B0B0;
constexpr u32 LoadedColour = 0xFFFFFF;
constexpr size_t StreamFilePrefix = 11;
// Compressed parts: no deflate stream expands its input more than about a thousandfold, and no
// scene part needs more than this.
constexpr u64 MaxExpansion = 1032;
constexpr u64 MaxUncompressed = 512u << 20;
const char* const GeomFilesArchive = "GeomFiles";
const char* const IntroMovies[] = {"/Movies/HWK.avi", "/Movies/NVIDIA_TWIMTBP.avi"};

struct EngineFreer {
  void operator()(void* block) const { EngineFree(block); }
};
using EngineBlock = std::unique_ptr<u8, EngineFreer>;

u32 RoundUp16(u64 size) { return u32((size + 15) & ~u64(15)); }

// A compressed part (uncompressed length, stored length, raw flag, payload) decompressed into a
// block of the allocator's; null when the header does not fit the data or the stream is damaged.
template <class Allocate, class Free>
u8* Decompress(const u8* data, u32 size, u32* outSize, Allocate allocate, Free free) {
  if (size < ZCompressedBuffer::HeaderSize) return nullptr;
  u32 length = LoadLE32(data);
  u32 stored = LoadLE32(data + 4);
  if (stored < ZCompressedBuffer::HeaderSize || stored > size || length > MaxUncompressed ||
      length > (stored - ZCompressedBuffer::HeaderSize) * MaxExpansion + 64)
    return nullptr;
  u32 bytes = RoundUp16(length ? length : 1);
  u8* block = allocate(bytes);
  if (!block) return nullptr;
  ZCompressedBuffer buffer;
  buffer.Attach(const_cast<u8*>(data), stored, length, data[8] != 0, 6);
  if (!buffer.Decompress(block, length)) {
    free(block, bytes);
    return nullptr;
  }
  *outSize = length;
  return block;
}

// Whether a scene path's last part carries an extension: the folders above it may hold dots.
bool NamesExtension(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// A path with a drive, or one that starts at the root, is not taken inside the scenes folder.
bool IsRooted(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

}  // namespace

// Load nesting and the fatal-error hook -------------------------------------------------------------

void ZEngineDataBase::LoadFatalErrorHook() { throw ZSceneLoadAborted{CurrentFailedCheck()}; }

void ZEngineDataBase::AbortLoad(const char* what) {
  // The caller has logged the damage: the hook and the exception learn what failed.
  const ZCheckSite site{ZSRC, what};
  CallFatalErrorHookAt(site);
  throw ZSceneLoadAborted{site};
}

void ZEngineDataBase::BeginLoad() {
  if (s_loadNesting++ == 0) s_hookBeforeLoad = FatalErrorHook;
  FatalErrorHook = &ZEngineDataBase::LoadFatalErrorHook;
}

void ZEngineDataBase::EndLoad() {
  if (--s_loadNesting == 0) FatalErrorHook = s_hookBeforeLoad;
}

// Requests ------------------------------------------------------------------------------------------

SceneRecord* ZEngineDataBase::RecordOf(uword* listRecord) {
  return listRecord ? reinterpret_cast<SceneRecord*>(listRecord + 1) : nullptr;
}

SceneRecord* ZEngineDataBase::HeadRecord() {
  REFTABITER it;
  m_sceneList.StartLoop(&it);
  return RecordOf(m_sceneList.GetNextRecordNoCheck(&it));
}

SceneRecord* ZEngineDataBase::PushSceneRequest(const char* name) {
  if (!name || !*name) return nullptr;
  size_t length = strlen(name);
  // A cut name would load another scene than the one asked for.
  if (length >= SceneRecord::NameSize) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Scene name too long: %s", name);
    return nullptr;
  }
  uword* words = m_sceneList.AddFirst(0) + 1;
  memset(words, 0, SceneRecordWords * sizeof(uword));
  auto* record = reinterpret_cast<SceneRecord*>(words);
  record->active = record->push = 1;
  for (size_t i = 0; i <= length; ++i) record->name[i] = name[i] == '/' ? '\\' : name[i];
  m_sceneChangePending = 1;
  return record;
}

void ZEngineDataBase::PopSceneRequest() {
  uword* last = nullptr;
  REFTABITER it;
  m_sceneList.StartLoop(&it);
  while (uword* listRecord = m_sceneList.GetNextRecordNoCheck(&it)) {
    last = listRecord;
    if (RecordOf(listRecord)->push) break;
  }
  if (!last) return;
  SceneRecord* record = RecordOf(last);
  record->name[0] = 0;
  if (record->push && record->active) {
    // A push not carried out yet is simply dropped.
    m_sceneList.RemoveRecord(last);
    return;
  }
  record->push = 0;
  record->active = 1;
  m_sceneChangePending = 1;
}

void ZEngineDataBase::ClearSceneRequests() {
  for (s32 i = m_sceneStackDepth; i > 0; --i) PopSceneRequest();
}

void ZEngineDataBase::ProcessSceneRequests(int) {
  if (!m_sceneChangePending) return;
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window)) {
    window->SceneChangeHook();
    window->RequestFlush();
  }
  m_sceneChangePending = 0;
  BeginLoad();
  struct EndLoadOnExit {
    ZEngineDataBase* database;
    ~EndLoadOnExit() { database->EndLoad(); }
  } end{this};
  try {
    ProcessPopRequests();
  } catch (const ZSceneLoadAborted& aborted) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Fatal error while a scene was popped%s",
                                    AtCheck(aborted).c_str());
  }
  ProcessPushRequests();
}

void ZEngineDataBase::ProcessPopRequests() {
  SceneRecord* record = HeadRecord();
  while (record && record->active) {
    uword* listRecord = reinterpret_cast<uword*>(record) - 1;
    SceneRecord* next = RecordOf(m_sceneList.GetNextOf(listRecord));
    if (!record->push) {
      record->active = 0;
      ExecutePopScene(record);
      if (SysInterface) SysInterface->SetBusyFlag();
      m_sceneList.RemoveRecord(listRecord);
      // Popping the last scene ends the program.
      if (m_sceneList.GetCount() == 0 && SysInterface) SysInterface->RequestQuit();
    }
    record = next;
  }
}

bool ZEngineDataBase::ProcessPushRequests() {
  REFTABITER it;
  m_sceneList.StartLoopBack(&it);
  uword* listRecord = m_sceneList.GetPrevRecordNoCheck(&it);
  while (listRecord) {
    SceneRecord* record = RecordOf(listRecord);
    if (record->active) {
      bool pushed = false;
      try {
        // A pop request behind a loaded scene is an internal error.
        if (!Z_CHECK(record->push)) throw ZSceneLoadAborted{};
        record->active = 0;
        pushed = true;
        ExecutePushScene(record);
        if (SysInterface) SysInterface->SetBusyFlag();
        // A saved game that could not be restored leaves no half-restored scene running.
        if (!LoadRequestedScene(record)) {
          AbandonSceneLoad(record, true);
          return false;
        }
        m_errorSceneShown = IsSceneFile(ErrorSceneName);
      } catch (const ZSceneLoadAborted& aborted) {
        SysCom->SetSource(ZSRC)->Printf("ERROR: Fatal error while scene %s was loaded%s", record->name,
                                        AtCheck(aborted).c_str());
        AbandonSceneLoad(record, pushed);
        return true;
      }
    }
    // Read after the load: requests queued meanwhile go to the head and are carried out too.
    listRecord = m_sceneList.GetPrevOf(listRecord);
  }
  return true;
}

void ZEngineDataBase::AbandonSceneLoad(SceneRecord* record, bool pushed) {
  // A restore that ends here has failed: the error scene loads without it.
  if (m_restoringSaveGame || (SysInterface && SysInterface->GetLoadSlot())) EndFailedRestore();
  // The failed scene goes at once, and the scene below it comes back; then the error scene.
  try {
    if (pushed) ExecutePopScene(record);
  } catch (const ZSceneLoadAborted& aborted) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Fatal error while a failed scene was taken down%s",
                                    AtCheck(aborted).c_str());
  }
  m_sceneList.RemoveRecord(reinterpret_cast<uword*>(record) - 1);
  SwitchToErrorScene();
}

void ZEngineDataBase::SwitchToErrorScene() {
  // Each fallback is tried once, from within the load of the one before it: the player is never
  // left without a scene, and a project without any loadable one ends the program.
  const Fallback failed = NextFallback();
  struct Restore {
    Fallback previous;
    ~Restore() { s_fallback = previous; }
  } restore{s_fallback};
  switch (failed) {
    case Fallback::None:
      GlobalCom.SetTextTyped("strErrorScene", m_sceneName.c_str(), COMTYPE_STRING);
      s_fallback = Fallback::ErrorScene;
      LoadInPlaceOfAll(ErrorSceneName);
      break;
    case Fallback::ErrorScene:
      if (s_fallback == Fallback::None)
        SysCom->SetSource(ZSRC)->Printf(
            "ERROR: The scene %s the error scene led to could not be loaded; back to the loader scene %s",
            m_sceneName.c_str(), LoaderSceneName);
      else
        SysCom->SetSource(ZSRC)->Printf(
            "ERROR: The error scene %s could not be loaded; back to the loader scene %s", ErrorSceneName,
            LoaderSceneName);
      s_fallback = Fallback::Loader;
      LoadInPlaceOfAll(LoaderSceneName);
      break;
    case Fallback::Loader:
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: The loader scene %s could not be loaded either: no scene is left to show, the program ends",
          LoaderSceneName);
      SetRunExitCode(NoSceneExitCode);
      if (SysInterface) SysInterface->RequestQuit();
      break;
  }
}

ZEngineDataBase::Fallback ZEngineDataBase::NextFallback() const {
  if (s_fallback != Fallback::None || !m_errorSceneShown) return s_fallback;
  // The error window led to the scene that failed: showing that window again would loop the player,
  // so the chain goes on below it, and ends when the scene that failed was the loader scene.
  return IsSceneFile(LoaderSceneName) ? Fallback::Loader : Fallback::ErrorScene;
}

bool ZEngineDataBase::IsSceneFile(const char* name) const {
  return StrCmpNoCase(m_sceneName.c_str(), SceneFileOf(name).c_str()) == 0;
}

void ZEngineDataBase::LoadInPlaceOfAll(const char* name) {
  ClearSceneRequests();
  PushSceneRequest(name);
  ProcessSceneRequests(1);
}

// Loading one scene -------------------------------------------------------------------------------

std::string ZEngineDataBase::SceneFileOf(const char* requested) {
  std::string name = requested ? requested : "";
  zstring folder = SysInterface ? SysInterface->GetScenesPath() : zstring();
  std::string scenes = folder.c_str();
  if (!name.empty() && !NamesExtension(name)) {
    const char* last = SysInterface ? SysInterface->GetLastSceneFile().c_str() : "";
    name += SuffixCompareNoCase(last, ".zip") == 0 ? ".zip" : ".gms";
  }
  if (SuffixCompareNoCase(name.c_str(), ".gms") == 0) {
    if (IsRooted(name) || scenes.empty() || StrNCmpNoCase(name.c_str(), scenes.c_str(), scenes.size()) == 0)
      return name;
    return scenes.back() == ':' ? scenes + name : scenes + "\\" + name;
  }
  if (name.empty()) return name;
  return IsRooted(name) ? name : scenes + "\\" + name;
}

void ZEngineDataBase::ResolveSceneFileName(const char* requested) {
  const std::string file = SceneFileOf(requested);
  // An empty name leaves the scene as it is.
  if (file.empty()) return;
  m_sceneName = file.c_str();
  if (SysInterface) SysInterface->SetLastSceneFile(file.c_str());
}

bool ZEngineDataBase::HasScene(const char* name) {
  const std::string file = SceneFileOf(name);
  return SysFile && !file.empty() && SysFile->Exists(file.c_str());
}

bool ZEngineDataBase::LoadRequestedScene(SceneRecord* record) {
  ResolveSceneFileName(record->name);
  bool restoring = SysInterface && SysInterface->GetLoadSlot();
  if (restoring) {
    m_loadFailed = 0;
    LoadGamePart2();
    if (m_loadFailed) return false;
  }
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->PushScene(m_sceneName.c_str());
  if (ScriptEngine) ScriptEngine->PushScene(m_sceneName.c_str());
  DropSceneArchives();
  ResetLoadProgress();
  SetLoadProgress(0, m_sceneName.c_str(), 0.0f);
  MountSceneArchive();
  SetLoadProgress(0, m_sceneName.c_str(), 1.0f);

  zstring path = GetScenePartPath("sup");
  s32 size = SysFile && path.length() ? SysFile->GetSize(path.c_str()) : -1;
  if (size < 0) {
    SysCom->SetSource(ZSRC)->LogMessage("always: ERROR: Unable to find sup file %s", path.c_str());
    AbortLoad("the scene has its sup file");
  }
  EngineBlock sup(static_cast<u8*>(EngineAlloc(size_t(size) ? size_t(size) : 1)));
  if (!sup || SysFile->ReadFile(path.c_str(), sup.get(), size) < size) {
    SysCom->SetSource(ZSRC)->LogMessage("always: ERROR: Loading file %s", path.c_str());
    AbortLoad("the sup file is read whole");
  }
  SetLoadProgress(6, nullptr, 0.0f);
  AllocSequence(sup.get(), u32(size));
  if (restoring && m_loadFailed) return false;
  if (SysInterface) SysInterface->SetLoadSlot(0);
  return true;
}

void ZEngineDataBase::MountSceneArchive() {
  zstring path = GetScenePartPath("zip");
  // A scene without an archive of its own reads its parts from the disk.
  if (!SysFile || !path.length() || !SysFile->Exists(path.c_str(), true)) return;
  if (SysFile->AddPack(path.c_str(), false)) m_sceneArchives.push_back(path.c_str());
}

void ZEngineDataBase::DropSceneArchives() {
  for (const std::string& name : m_sceneArchives) {
    if (SysFile) SysFile->UnmountPack(name.c_str());
  }
  m_sceneArchives.clear();
}

// The loader ----------------------------------------------------------------------------------------

u8* ZEngineDataBase::LoadPackedGeoms(u32* size) {
  s32 stored = GetGmsSize();
  if (stored < 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to find gms file %s", GetScenePartPath("gms").c_str());
    AbortLoad("the scene has its gms file");
  }
  EngineBlock data(static_cast<u8*>(EngineAlloc(RoundUp16(u32(stored) ? u32(stored) : 1))));
  if (!data || ReadGms(data.get(), stored) < stored) {
    SysCom->SetSource(ZSRC)->LogMessage("always: ERROR: Loading file %s", GetScenePartPath("gms").c_str());
    AbortLoad("the gms file is read whole");
  }
  if (IsWorldFileScene()) {
    *size = u32(stored);
    return data.release();
  }
  u8* geoms = Decompress(
      data.get(), u32(stored), size, [](u32 bytes) { return static_cast<u8*>(EngineAlloc(bytes)); },
      [](u8* block, u32) { EngineFree(block); });
  if (!geoms) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged packed geoms in %s", GetScenePartPath("gms").c_str());
    AbortLoad("the packed geoms unpack");
  }
  return geoms;
}

// The load sequence ---------------------------------------------------------------------------------

// The modules a load hands the scene's parts to, and the parts on their way from one step to the next.
// Whatever a step has not handed on when the load ends (or is aborted) is freed here.
struct SceneLoadParts {
  SceneLoadParts(ZRenderBaseDll* renderer, ZSoundDllBase* sound, ZRenderDraw* window)
      : renderer(renderer), sound(sound), window(window) {}
  ZRenderBaseDll* renderer;
  ZSoundDllBase* sound;
  ZRenderDraw* window;
  EngineBlock prm;  // primitives, with room to grow
  s32 prmSize = 0;
  EngineBlock snd;  // the sound bank
  s32 sndSize = -1;
  EngineBlock geoms;  // the packed geoms
  u32 geomsSize = 0;
  // The geometry files live in a block of the draw base, mounted as an archive until the load ends.
  struct GeomFiles {
    ZDrawBase* drawBase = nullptr;
    u8* block = nullptr;
    u32 bytes = 0;  // as allocated, for the draw base to free
    ~GeomFiles() {
      if (!block) return;
      if (SysFile) SysFile->UnmountPack(GeomFilesArchive);
      if (drawBase) {
        drawBase->Free(block, bytes);
      } else {
        EngineFree(block);
      }
    }
  } geomFiles;
  REFTAB created{64, 0};
  std::unique_ptr<ZDynamicNodeList> dynamic = std::make_unique<ZDynamicNodeList>();
};

void ZEngineDataBase::AllocSequence(const u8* supData, u32 supSize) {
  SceneLoadParts parts{GetRenderModule(), EngineSoundModule(), FirstRenderWindow()};
  PrepareForLoad(parts);               // game data, input actions, configuration, pause
  ReadRequiredParts(parts);            // textures, names and properties, primitives: a scene has them all
  ReadOptionalParts(parts);            // sound bank, animations, collision, strip tree, sound graph
  ReadPackedGeoms(parts);              // the scene's objects, unpacked
  MountGeometryFiles(parts);           // the zgf part, unpacked, readable as an archive while geoms load
  PreloadResources(supData, supSize);  // what the sup part lists, before anything asks for it
  HandOverSound(parts);                // the bank, the stream file, wave headers and waves
  HandOverPrimitives(parts);           // the clock restarts, the renderer takes the primitives
  BuildSceneTree(parts);               // every geom made and placed, its collision attached
  StartScene(parts);                   // routines initialised (or the saved game restored), commands run
}

void ZEngineDataBase::PrepareForLoad(SceneLoadParts& parts) {
  if (GameDataFactory && GameDataFactory->create) GameDataFactory->create();
  // Climbs reserved in the scene before are free again, whether a scene or a saved game loads.
  ZPathwayReservations::Clear();
  SetGeomStoreReserve(SceneGeomStoreReserve);
  // A restored game keeps the pause state it was saved with. A new scene starts running, and so does
  // its sound: the loading screen before it held both, and a held sound would keep the new scene's
  // sounds silent.
  if (!m_restoringSaveGame) {
    SetPaused(false);
    if (parts.sound) parts.sound->Pause(false);
  }
  if (SysInterface) {
    SysInterface->ResetInputState();
    SysInterface->CreateInputActions();
    if (CConfiguration* configuration = SysInterface->GetConfiguration()) configuration->Initialise();
  }
  m_smallTable.Clear();
  if (m_movedNodes) m_movedNodes->SetAccepting(false);
  if (parts.renderer) parts.renderer->CreateCollisionObject();
}

void ZEngineDataBase::ReadRequiredParts(SceneLoadParts& parts) {
  s32 prmSize = GetPrmSize(), texSize = GetTexSize(), bufSize = GetBufSize();
  SetLoadProgress(1, nullptr, 0.0f);
  if (prmSize < 0 || texSize < 0 || bufSize < 0) {
    // Missing, a folder in its place or unreadable: the line names the part, the fatal error the step.
    for (auto [part, size] :
         {std::pair{"prm", prmSize}, std::pair{"tex", texSize}, std::pair{"buf", bufSize}}) {
      if (size < 0)
        SysCom->SetSource(ZSRC)->Printf("ERROR: The scene part %s cannot be read",
                                        GetScenePartPath(part).c_str());
    }
    SysCom->FatalError("%s: %s", "ZEngineDataBase::AllocSequence: Scene packed data undefined",
                       "File does not exist?");
  }
  {
    ZSysMemColour tag(TextureColour);
    u8* tex = ReadWholePart(&ZEngineDataBase::ReadTex, texSize, "tex");
    m_texturePartBytes = u32(texSize);
    if (!ZRenderBaseDll::TakeTexturePart(parts.renderer, tex, u32(texSize))) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged texture part %s: its header does not fit its %d bytes",
                                      GetScenePartPath("tex").c_str(), int(texSize));
      AbortLoad("the texture part's header fits it");
    }
  }
  {
    ZSysMemColour tag(PrimitiveColour);
    parts.prm.reset(static_cast<u8*>(EngineAlloc(size_t(prmSize) + PrimitiveRoom)));
    parts.prmSize = prmSize;
    // The room behind the file is where records made at run time go, and an empty file's header
    // words lie in it: nothing there may be left from an earlier block.
    if (parts.prm) memset(parts.prm.get() + prmSize, 0, PrimitiveRoom);
    ZSysMemColour bufTag(BufColour);
    EngineFree(m_bufData);
    m_bufData = nullptr;
    m_bufData = ReadWholePart(&ZEngineDataBase::ReadBuf, bufSize, "buf");
    m_bufSize = u32(bufSize);
  }
  if (!parts.prm || ReadPrm(parts.prm.get(), prmSize) < prmSize) {
    SysCom->SetSource(ZSRC)->LogMessage("always: ERROR: Loading file %s", GetScenePartPath("prm").c_str());
    AbortLoad("the prm file is read whole");
  }
  CheckPrimitivePartHeader(parts.prm.get(), prmSize);
}

// The part opens with two words: the template table's offset (0: none) and the end of the scene's
// records, which is the part's size. Records made at run time go behind that end: a smaller end
// would have them overwrite the scene's own.
void ZEngineDataBase::CheckPrimitivePartHeader(const u8* prm, s32 size) {
  // An empty part is a scene without primitives.
  if (size == 0) return;
  const char* failure = nullptr;
  char text[128];
  if (u32(size) < 2 * 4) {
    failure = "it is shorter than its two header words";
  } else if (const u32 end = LoadLE32(prm + ZPrimRecord::StaticEndAt); end != u32(size)) {
    snprintf(text, sizeof text, "its header ends its records at byte %u, %s the part's end (%d bytes)", end,
             end > u32(size) ? "past" : "short of", size);
    failure = text;
  } else if (const u32 table = LoadLE32(prm + ZPrimRecord::TemplateTableAt);
             table != 0 && (table < 2 * 4 || u64(table) + 4 > u64(size))) {
    snprintf(text, sizeof text, "its template table at byte %u lies outside it", table);
    failure = text;
  }
  if (!failure) return;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged primitive part %s: %s", GetScenePartPath("prm").c_str(),
                                  failure);
  AbortLoad("the primitive part's header fits it");
}

void ZEngineDataBase::ReadOptionalParts(SceneLoadParts& parts) {
  if (m_localeTree) ReadSceneTexts();
  if (parts.sound && (parts.sndSize = GetSndSize()) != -1) {
    ZSysMemColour tag(SoundColour);
    parts.snd.reset(ReadWholePart(&ZEngineDataBase::ReadSnd, parts.sndSize, "snd"));
  } else if (parts.sound && PartStandsThere("snd")) {
    // A scene may come without sounds; one whose sound bank is there but cannot be read is told of.
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Damaged sound bank part %s: it cannot be read; the scene goes on without its sounds",
        GetScenePartPath("snd").c_str());
  }
  ReadAnimationPart();
  LoadRenderCollision();
  LoadObjectCollision();
  LoadCollisionOctree();
  LoadStripTree();
  LoadSoundGraph();
}

void ZEngineDataBase::ReadSceneTexts() {
  zstring locale = GetScenePartPath("loc");
  if (!locale.length()) return;
  if (!m_localeTree->Load(locale.c_str())) {
    // A scene may come without texts; one whose texts are there but cannot be read is told of.
    if (SysFile && SysFile->Exists(locale.c_str()))
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: The scene's texts %s could not be read; check that the file is readable, or "
          "install the game again",
          locale.c_str());
    return;
  }
  std::string failure;
  // Look-ups stay inside the block whatever it holds: the texts still found are shown.
  if (!m_localeTree->IsWhole(&failure))
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged locale part %s: %s", locale.c_str(), failure.c_str());
}

void ZEngineDataBase::ReadAnimationPart() {
  const s32 anmSize = GetAnmSize();
  std::string failure = "it is empty";
  if (anmSize > 0) {
    ZSysMemColour tag(AnimationColour);
    EngineFree(m_animData);
    m_animData = nullptr;
    m_animData = ReadWholePart(&ZEngineDataBase::ReadAnm, anmSize, "anm");
    m_animSize = u32(anmSize);
    // Sets are checked again as they open: the sets that do still play.
    if (ZAnimFile::IsWholeDirectory(m_animData, m_animSize, &failure)) return;
  } else if (anmSize < 0) {
    // A scene may come without animations; one whose animations are there but cannot be read is told of.
    if (!PartStandsThere("anm")) return;
    failure = "it cannot be read";
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged animation part %s: %s", GetScenePartPath("anm").c_str(),
                                  failure.c_str());
}

void ZEngineDataBase::ReadPackedGeoms(SceneLoadParts& parts) {
  parts.geoms.reset(LoadPackedGeoms(&parts.geomsSize));
}

void ZEngineDataBase::MountGeometryFiles(SceneLoadParts& parts) {
  ZDrawBase* drawBase = parts.window ? parts.window->GetDrawBase() : nullptr;
  SceneLoadParts::GeomFiles& geomFiles = parts.geomFiles;
  geomFiles.drawBase = drawBase;
  s32 zgfSize = GetZgfSize();
  EngineBlock zgf;
  if (zgfSize >= 1) zgf.reset(ReadWholePart(&ZEngineDataBase::ReadZgf, zgfSize, "zgf"));
  // Every part has been read: the scene's own archive is no longer needed.
  DropSceneArchives();
  if (drawBase) drawBase->CreateFrameBuffers();
  if (!zgf) return;
  u32 unpacked = 0;
  geomFiles.block = Decompress(
      zgf.get(), u32(zgfSize), &unpacked,
      [drawBase, &geomFiles](u32 bytes) {
        geomFiles.bytes = bytes;
        if (drawBase) return static_cast<u8*>(drawBase->Alloc(bytes));
        return static_cast<u8*>(EngineAlloc(bytes));
      },
      [drawBase](u8* block, u32 bytes) {
        if (drawBase) {
          drawBase->Free(block, bytes);
        } else {
          EngineFree(block);
        }
      });
  zgf.reset();
  if (!geomFiles.block) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged geometry files in %s", GetScenePartPath("zgf").c_str());
    AbortLoad("the geometry files unpack");
  }
  if (SysFile) SysFile->AddBigFile(geomFiles.block, GeomFilesArchive);
}

void ZEngineDataBase::HandOverSound(SceneLoadParts& parts) {
  ZSoundDllBase* sound = parts.sound;
  if (!sound) return;
  sound->SetBankData(parts.snd.release(), parts.sndSize);
  if (sound->FindWave("*")) {
    std::string stream = SysInterface ? SysInterface->GetStreamFile().c_str() : "";
    if (StrNCmpNoCase(stream.c_str(), "streams.wav", StreamFilePrefix) == 0 && SysInterface)
      stream = std::string(SysInterface->GetStreamIdxPath().c_str()) + stream;
    sound->SetStreamFileName(0, stream.c_str());
  }
  sound->LoadWaveHeaders(GetWhdSize(), GetScenePartPath("whd").c_str());
  sound->LoadWaveBank(GetWavSize(), GetScenePartPath("wav").c_str());
}

void ZEngineDataBase::HandOverPrimitives(SceneLoadParts& parts) {
  if (!m_restoringSaveGame) {
    if (SysInterface) SysInterface->ResetTime();
    m_pauseStart = 0;
  }
  m_primitivePartBytes = u32(parts.prmSize);
  if (parts.renderer) {
    parts.renderer->SetPrimBuffer(parts.prm.release(), u32(parts.prmSize) + PrimitiveRoom);
  } else {
    parts.prm.reset();
  }
  LockGeomAllocation();
  if (SysInterface) SysInterface->ClearBusyFlag();
}

void ZEngineDataBase::BuildSceneTree(SceneLoadParts& parts) {
  // Static bounds stay as they are while the geoms are made; the whole scene's are worked out after.
  FreezeStaticBounds();
  CreateGeoms(&parts.created, parts.dynamic.get(), parts.geoms.get(), parts.geomsSize, m_bufData, m_bufSize);
  parts.geoms.reset();
  if (parts.window && parts.window->GetRootGeom(0) == 0) {
    if (ZGEOM* camera = GetDefaultCamera(nullptr)) parts.window->AddRootGeom(camera, 0);
  }
  ThawStaticBounds();
  RecalcSceneBounds();
  if (!m_restoringSaveGame) MakeListedNodesDynamic(parts.dynamic.get());
  if (!IsWorldFileScene()) {
    AttachObjectCollision();
    if (m_rootGroup) {
      m_rootGroup->NoteCollisionAttached();
      // The root keeps the scene's moving geoms in its spatial tree, where the line and box queries
      // of the collision object find them; the tree is made once the dynamic nodes are known.
      m_rootGroup->SetFlagB(true);
      m_rootGroup->BuildTree();
    }
    AttachCollisionOctree();
    AttachStripTree();
  }
  ZBaseGeom* root = m_rootGroup ? m_rootGroup->GetNode() : nullptr;
  for (ZBaseGeom* node = root; node; m_rootGroup->GetNextChild(&node)) {
    if (node->IsKindOf(GEOMTYPE_ZGATE) && node->GetOwner()) node->GetOwner()->PostLoad();
  }
  if (!m_restoringSaveGame) AssignRoomsOfDynamicNodes(*parts.dynamic);
  SoundSceneReady();
  for (ZBaseGeom* node = root; node; m_rootGroup->GetNextChild(&node)) node->ModifyFlags(0, ZBaseGeom::Moved);
}

void ZEngineDataBase::AssignRoomsOfDynamicNodes(const ZDynamicNodeList& dynamic) {
  for (u32 i = 0; i < dynamic.count; ++i) {
    if (!(dynamic.entries[i].flags & ZBaseGeom::RoomAssign)) continue;
    if (ZBaseGeom* node = NodeFromRef(dynamic.entries[i].ref)) node->SetRoomAssign(true);
  }
}

void ZEngineDataBase::StartScene(SceneLoadParts& parts) {
  BeginRuntimeCreation();
  if (m_movedNodes) {
    m_movedNodes->Clear();
    m_movedNodes->SetAccepting(true);
  }
  {
    ZSysMemColour tag(InitialiseColour);
    if (m_restoringSaveGame && SysInterface && SysInterface->GetLoadSlot()) {
      LoadGamePart3();
      // A restore that failed leaves the scene as it is, for the caller to take down.
      if (m_loadFailed) return;
    } else if (!m_restoringSaveGame) {
      InitialiseScene(&parts.created);
    }
  }
  for (ZRenderDraw* each = FirstRenderWindow(); each; each = NextRenderWindow(each)) each->RestoreDrawBase();
  BuildRoomPortals();
  FreezeStaticBounds();
  UpdateProfiler::Get().Register();
  if (SysInterface) SysInterface->SetBusyFlag();
  RunOptionCommands();
  if (SysMem) SysMem->SetColour(LoadedColour);
}

void ZEngineDataBase::RunOptionCommands() {
  if (!s_optionCommandsPending) return;
  s_optionCommandsPending = false;
  if (!SysInterface) return;
  // Each command ends with a line break; text after the last one is not a command.
  std::string text = SysInterface->GetConsoleCommandText().c_str();
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    SysInterface->ExecuteConsoleLine(text.substr(start, end - start).c_str());
}

// First start, restart and teardown -------------------------------------------------------------------

void ZEngineDataBase::PlayIntroMovies() {
  if (WildcardCompare(m_sceneName.c_str(), "*LW-Intro*") != 0 || !SysInterface) return;
  ZMoviePlayer player(SysInterface->GetMainWindow());
  for (const char* movie : IntroMovies) player.Play((SysInterface->GetDataPath() + movie).c_str());
}

void ZEngineDataBase::StartFirstScene() {
  if (ZRenderBaseDll* renderer = GetRenderModule())
    renderer->CreateRenderWindow(SysInterface ? SysInterface->GetMainWindow() : nullptr);
  PlayIntroMovies();
  // "A;B" loads A first; B stands as the scene name until the load replaces it.
  std::string name = m_sceneName.c_str();
  if (size_t semicolon = name.find(';'); semicolon != std::string::npos) {
    m_sceneName = name.substr(semicolon + 1).c_str();
    name = name.substr(0, semicolon);
  }
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Initialize();
  m_loadFailed = 0;
  // Without a scene the window stays black: say why.
  if (name.empty())
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: No scene to start with: name one with -o \"DefaultScene <name>\"");
  PushSceneRequest(name.c_str());
  ProcessSceneRequests(1);
  if (m_loadFailed) RestartFromLoader(0);
  RegisterConsoleCommands();
}

s32 ZEngineDataBase::GetStartupParam() {
  // The options give it as text; the windows and the loader write it as a number.
  s32 value = 0;
  return GlobalCom.GetInteger("StartupParam", &value) ? value : 0;
}

void ZEngineDataBase::SetStartupParam(s32 value) {
  GlobalCom.SetLongTyped("StartupParam", value, COMTYPE_LONG);
}

void ZEngineDataBase::RestartFromLoader(int value) {
  if (GetStartupParam() != 2) SetStartupParam(2);
  m_restoringSaveGame = 0;
  m_loadFailed = 0;
  if (SysInterface) {
    SysInterface->SetLoadSlot(0);
    SysInterface->ResetStartupValues();
  }
  ClearSceneRequests();
  PushSceneRequest(LoaderSceneName);
  ProcessSceneRequests(value);
}

void ZEngineDataBase::UnloadScene() {
  if (SysInterface) SysInterface->ClearBusyFlag();
  FreeUpdateLists();
  if (ZCollisionBase* collision = GetRendererCollisionObject()) collision->ReleaseSceneData();
  // The strip tree goes with the scene too: a later scene must not run on this one's.
  FreeCollisionParts();
  FreeObjectCollision();
  FreeSceneGeoms();
  if (SysInterface) SysInterface->ReleaseScriptEngine();
  if (m_movedNodes) m_movedNodes->Clear();
  DeleteListUser();
  m_sceneCom.Clear();
  EngineFree(m_bufData);
  EngineFree(m_animData);
  m_bufData = m_animData = nullptr;
  m_bufSize = 0;
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window)) {
    window->SceneChangeHook();
    window->ReleaseDrawBase();
  }
  if (SysInterface) SysInterface->DeleteInputActions();
  ClearMessageNames();
  ThawStaticBounds();
  delete m_deletedObjects;
  m_deletedObjects = nullptr;
  UnlockGeomAllocation();
  EndRuntimeCreation();
  if (SysInterface) SysInterface->SetBusyFlag();
  if (GameDataFactory && GameDataFactory->destroy) GameDataFactory->destroy();
}

void ZEngineDataBase::Shutdown() {
  UnregisterConsoleCommands();
  FreeObjectCollision();
  if (ScriptEngine) ScriptEngine->PopScene();
  UnloadScene();
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->PopScene();
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->PopScene();
  // Scenes left below the running one go as well.
  UnloadStackedScenes();
}
