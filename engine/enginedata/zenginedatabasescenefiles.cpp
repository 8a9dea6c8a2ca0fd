// Scene files: the path of each part of the running scene, the size and read of each part, the
// load-progress bar, the preloading of the resources listed in the sup part, and the loaders that
// hand the collision, octree and sound-graph parts to their users.
#include <cstring>
#include <memory>
#include <string>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zcollisionblockcheck.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zprimchaincheck.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr float StageStart[] = {0.0f, 0.2f, 0.4f, 0.8f, 0.9f, 0.95f, 1.0f};
constexpr int NoChangeStage = 6;
constexpr float MinimumStep = 0.002f;
constexpr u32 ProgressColour = 0xFF7F0000;
constexpr int ProgressEndColour = int(ProgressColour);
constexpr u32 CollisionColour = 0x8080FF;
constexpr u32 SoundGraphColour = 0x7777;
constexpr u32 ResourceListTag = 'D' | 'L' << 8 | 'C' << 16 | 'F' << 24;
constexpr u32 ObjectCollisionHeader = 16;
constexpr u32 EndOfOctreeBlocks = 0xFFFFFFFF;

}  // namespace

// Paths and parts ---------------------------------------------------------------------------------

zstring ZEngineDataBase::GetScenePartPath(const char* extension) {
  std::string file = m_sceneName.c_str();
  size_t slash = file.find_last_of('\\');
  std::string last = slash == std::string::npos ? file : file.substr(slash + 1);
  if (!file.empty() && last.find('.') == std::string::npos) file += ".gms";
  std::string path;
  if (SuffixCompareNoCase(file.c_str(), ".gms") == 0) {
    path = file;
  } else if (SuffixCompareNoCase(file.c_str(), ".zip") == 0 && slash != std::string::npos) {
    // A packed scene keeps its parts in a cache folder beside its archive.
    path = file.substr(0, slash) + "\\Cache\\" + file.substr(slash + 1);
  } else {
    return zstring();
  }
  return zstring((path.substr(0, path.find_last_of('.') + 1) + extension).c_str());
}

s32 ZEngineDataBase::GetPartSize(const char* extension) {
  zstring path = GetScenePartPath(extension);
  return SysFile && path.length() ? SysFile->GetSize(path.c_str()) : -1;
}

s32 ZEngineDataBase::ReadPart(const char* extension, void* block, s32 length, float progressAfter) {
  zstring path = GetScenePartPath(extension);
  s32 read = SysFile && path.length() ? SysFile->ReadFile(path.c_str(), block, length) : -1;
  if (progressAfter >= 0.0f) SetLoadProgress(2, extension, progressAfter);
  return read;
}

s32 ZEngineDataBase::ReadTex(void* block, s32 length) {
  SetLoadProgress(2, "tex", 0.0f);
  return ReadPart("tex", block, length, 0.15f);
}

u8* ZEngineDataBase::ReadWholePart(s32 (ZEngineDataBase::*read)(void*, s32), s32 size,
                                   const char* extension) {
  if (size < 0) return nullptr;
  auto* block = static_cast<u8*>(EngineAlloc(size_t(size) ? size_t(size) : 1));
  if (!block) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No memory for %d bytes of %s", size,
                                    GetScenePartPath(extension).c_str());
    AbortLoad("there is memory for the scene part");
  }
  if ((this->*read)(block, size) < size) {
    EngineFree(block);
    SysCom->SetSource(ZSRC)->LogMessage("always: ERROR: Loading file %s",
                                        GetScenePartPath(extension).c_str());
    AbortLoad("the scene part is read whole");
  }
  return block;
}

// Load progress -----------------------------------------------------------------------------------

float ZEngineDataBase::SetLoadProgress(int stage, const char*, float fraction) {
  if (stage == NoChangeStage) return 0.0f;
  if (stage < 0 || stage > NoChangeStage) return m_loadProgress;
  float progress = StageStart[stage] + (StageStart[stage + 1] - StageStart[stage]) * fraction;
  if (m_loadProgress + MinimumStep < progress) {
    m_loadProgress = progress;
    if (ZRenderDraw* window = progress != 0.0f ? FirstRenderWindow() : nullptr) {
      // Twice: the bar shows in both buffers of the swap chain. The bar ends in its own colour: a
      // bar blended toward transparent black fades out as it fills.
      window->DrawProgress(progress, ProgressColour, ProgressEndColour);
      window->DrawProgress(progress, ProgressColour, ProgressEndColour);
    }
  }
  return m_loadProgress;
}

// Resource preloading -----------------------------------------------------------------------------

void ZEngineDataBase::PreloadResources(const u8* supData, u32 supSize) {
  if (const void* list = SupResourceList(supData, supSize)) {
    u32 count = ChunkImageItemCount(list);
    const char* name = reinterpret_cast<const char*>(ChunkImageData(list));
    for (u32 i = 1; i <= count; ++i) {
      SetLoadProgress(1, nullptr, float(i) / float(count));
      if (SuffixCompareNoCase(name, "mbi") != 0 && SuffixCompareNoCase(name, "loc") != 0) PreloadFile(name);
      name += strlen(name) + 1;
    }
  }
  ResolveClassInfos();
}

// The sup part: a chunk image of the part's size whose root is the resource list or holds it, the
// list's items one terminated file name each.
const void* ZEngineDataBase::SupResourceList(const u8* supData, u32 supSize) {
  const void* list = nullptr;
  const char* failure = nullptr;
  if (!supData || supSize == 0) {
    failure = "it is empty";
  } else if (!ChunkImageIsValid(supData, supSize) || (LoadLE32(supData + 4) & CHUNK::SizeMask) != supSize) {
    failure = "its chunks do not fill it";
  } else if (list = LoadLE32(supData) == ResourceListTag ? supData
                                                         : ChunkImageFindChild(supData, ResourceListTag);
             !list) {
    failure = "it has no resource list";
  } else if (!NamesFill(list)) {
    failure = "its resource list does not hold the names it counts";
  }
  if (!failure) return list;
  SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged sup part %s: %s; nothing is loaded ahead",
                                  GetScenePartPath("sup").c_str(), failure);
  return nullptr;
}

bool ZEngineDataBase::NamesFill(const void* list) {
  const char* name = reinterpret_cast<const char*>(ChunkImageData(list));
  const char* end = name + ChunkImageDataSize(list);
  for (u32 i = 0, count = ChunkImageItemCount(list); i < count; ++i) {
    const size_t length = strnlen(name, size_t(end - name));
    if (name + length == end) return false;
    name += length + 1;
  }
  // The data is padded to whole words.
  return end - name < 4;
}

// Loaders -----------------------------------------------------------------------------------------

void ZEngineDataBase::LoadRenderCollision() {
  ZCollisionBase* collision = GetRendererCollisionObject();
  // A scene may come without volumes; one whose volumes are there but damaged goes without them.
  if (s32 size = GetRmcSize(); size != -1 || PartStandsThere("rmc")) {
    ReadVolumePart(m_rmcData, size, &ZEngineDataBase::ReadRmc, "rmc", "collision");
    if (collision) collision->AttachVolumeOctree(m_rmcData, m_rmcData ? size : 0);
  }
  if (s32 size = GetRmiSize(); size != -1 || PartStandsThere("rmi")) {
    ReadVolumePart(m_rmiData, size, &ZEngineDataBase::ReadRmi, "rmi", "room");
    if (collision) collision->AttachRoomOctree(m_rmiData, m_rmiData ? size : 0);
  }
}

void ZEngineDataBase::ReadVolumePart(u8*& data, s32 size, s32 (ZEngineDataBase::*read)(void*, s32),
                                     const char* extension, const char* kind) {
  ZSysMemColour tag(CollisionColour);
  EngineFree(data);
  data = nullptr;
  std::string failure = "it cannot be read";
  if (size >= 0) {
    data = ReadWholePart(read, size, extension);
    failure = ZCollisionBlockCheck::VolumeOctree(data, u32(size));
    if (failure.empty()) return;
    EngineFree(data);
    data = nullptr;
  }
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Damaged %s volume part %s: %s; the scene goes on without %s volumes", kind,
      GetScenePartPath(extension).c_str(), failure.c_str(), kind);
}

void ZEngineDataBase::LoadObjectCollision() {
  ZSysMemColour tag(CollisionColour);
  if (m_octSize == 0) m_octSize = GetOctSize();
  if (m_octSize <= 0) {
    // A scene may come without object collision; a part that stands there but holds none is told of.
    if (PartStandsThere("oct"))
      SayDamagedObjectCollision(m_octSize == 0 ? "it is empty" : "it cannot be read");
    m_octSize = 0;
    return;
  }
  if (!m_octData) m_octData = ReadWholePart(&ZEngineDataBase::ReadOct, m_octSize, "oct");
}

// The oct part: a 16-byte header whose first word is non-zero when the scene has object collision,
// the records of the tree groups that keep some, in the order of the scene tree, the primitive
// octree blocks (each a total size, then the octree) up to the word -1, then the strip data the
// octrees' items point into. The part is checked whole before the collision object sees any of it.
void ZEngineDataBase::AttachObjectCollision() {
  if (!m_octData) return;
  ZSysMemColour tag(CollisionColour);
  const u8* end = m_octData + m_octSize;
  if (m_octSize < s32(ObjectCollisionHeader))
    return SayDamagedObjectCollision("it is shorter than its 16-byte header");
  const u8* blocks = ReadGroupCollisionRecords(m_octData + ObjectCollisionHeader, end);
  if (!blocks) return SayDamagedObjectCollision("the tree groups' records run past its end");
  const std::string failure =
      ZCollisionBlockCheck::ObjectCollision(m_octData, u32(m_octSize), blocks, StripFitsItsMesh());
  if (!failure.empty()) return SayDamagedObjectCollision(failure.c_str());
  if (LoadLE32(m_octData) != 0 && m_rootGroup) m_rootGroup->NoteObjectCollision();
  HandOverObjectCollision(blocks);
}

// A strip's mesh is one of the scene's primitive records: it is measured against the primitive part
// before the collision object reads the piece from it, so that a strip naming any other byte is
// refused rather than failing a check each time it is collided with.
ZCollisionBlockCheck::StripFits ZEngineDataBase::StripFitsItsMesh() {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return {};
  auto meshes = std::make_shared<ZPrimChainCheck>(RendererPrimBuffer().First(m_primitivePartBytes));
  return [collision, meshes](const ZStripRef& ref) {
    return ref.mesh && meshes->Chain(ref.mesh) && collision->StripRefFits(ref);
  };
}

void ZEngineDataBase::HandOverObjectCollision(const u8* blocks) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return;
  collision->SetObjectCollisionData(m_octData, u32(m_octSize));
  const u8* at = blocks;
  while (LoadLE32(at) != EndOfOctreeBlocks) at = collision->ReadPrimOctreeBlock(at);
  collision->SetStripData(at + 4, u32(m_octData + m_octSize - at - 4));
}

void ZEngineDataBase::SayDamagedObjectCollision(const char* failure) {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Damaged object collision part %s: %s; the scene goes on without object collision",
      GetScenePartPath("oct").c_str(), failure);
}

const u8* ZEngineDataBase::ReadGroupCollisionRecords(const u8* at, const u8* end) {
  ZBaseGeom* root = m_rootGroup ? m_rootGroup->GetNode() : nullptr;
  for (ZBaseGeom* node = root; node && at; m_rootGroup->GetNextChild(&node)) {
    ZGEOM* owner = node->GetOwner();
    if (!owner || !(owner->GetTypeId() & GEOMTYPE_GROUP) || !node->IsKindOf(GEOMTYPE_ZTREEGROUP)) continue;
    auto* group = static_cast<ZTreeGroup*>(owner);
    if (group->TakesCollisionRecords()) at = group->ReadCollisionRecords(at, end);
  }
  return at;
}

void ZEngineDataBase::FreeObjectCollision() {
  EngineFree(m_octData);
  m_octData = nullptr;
  m_octSize = 0;
}

void ZEngineDataBase::LoadCollisionOctree() {
  if (m_colSize == 0) m_colSize = GetColSize();
  if (m_colSize <= 0) {
    m_colSize = 0;
    return;
  }
  if (!m_colData) m_colData = ReadWholePart(&ZEngineDataBase::ReadCol, m_colSize, "col");
}

void ZEngineDataBase::AttachCollisionOctree() {
  if (ZCollisionBase* collision = GetRendererCollisionObject())
    collision->AttachOctreeData(m_colData, m_colSize);
}

void ZEngineDataBase::LoadStripTree() {
  if (m_gstSize == 0) m_gstSize = GetGstSize();
  if (m_gstSize <= 0) {
    m_gstSize = 0;
    return;
  }
  if (!m_gstData) m_gstData = ReadWholePart(&ZEngineDataBase::ReadGst, m_gstSize, "gst");
}

void ZEngineDataBase::AttachStripTree() {
  if (ZCollisionBase* collision = GetRendererCollisionObject())
    collision->AttachStripTreeData(m_gstData, m_gstSize);
}

void ZEngineDataBase::SoundSceneReady() {
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->InitSoundGraph();
}

void ZEngineDataBase::LoadSoundGraph() {
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound) return;
  ZSysMemColour tag(SoundGraphColour);
  s32 size = GetSgpSize();
  if (size >= 1) sound->InstallSoundGraph(ReadWholePart(&ZEngineDataBase::ReadSgp, size, "sgp"), size);
}

bool ZEngineDataBase::PartStandsThere(const char* extension) {
  const zstring path = GetScenePartPath(extension);
  return SysFile && path.length() && SysFile->Exists(path.c_str());
}

void ZEngineDataBase::FreeCollisionParts() {
  EngineFree(m_rmcData);
  EngineFree(m_rmiData);
  EngineFree(m_colData);
  EngineFree(m_gstData);
  m_rmcData = m_rmiData = m_colData = m_gstData = nullptr;
  m_colSize = m_gstSize = 0;
}

// Scene objects ------------------------------------------------------------------------------------

void ZEngineDataBase::FreeSceneGeoms() {
  GeomBuffer* store = m_geomStore;
  ZROOM* root = m_rootGroup;
  m_rootGroup = nullptr;
  if (!store) return;
  if (root && root->GetNode()) root->GetNode()->Delete();
  // Objects outside the tree (made without a group) go too.
  for (u32 i = 1; i <= store->GetNodeCount(); ++i) {
    ZBaseGeom* node = store->NodeFromIndex(i);
    if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
  }
  // Routines and class calls of this scene that no geom took down.
  for (ZEventBase* object = m_objectHead; object;) {
    ZEventBase* next = GetNextUpdateObject(object);
    if (store->IsInEventArea(object)) DeleteEvent(nullptr, object);
    object = next;
  }
  SetGeomStore(nullptr);
}
