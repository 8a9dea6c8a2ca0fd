// Packed scene creation: the scene's objects made from the ready records of its packed geoms, laid
// out in the node pool run by run, linked into their groups, given their routines, properties and
// scripts; then the one initialisation pass over the new objects and routines, and the two objects
// every scene has whatever its data: the root group and the default camera.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zprimchaincheck.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listusercomputed.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zpackedscene.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr u32 CreateColour = 0x808080;
constexpr u32 ScriptColour = 0x8F0FFF;
constexpr u32 LightListColour = 0x20FF7F;
constexpr u32 RootGroupBytes = 96;
constexpr u32 UnknownClassBytes = 24;
constexpr u32 SpareNodes = 274;
constexpr u32 SpareBytes = 30720;
constexpr u32 MaxPropertyBlocks = 8192;
constexpr u32 MaxScripts = 512;
constexpr u32 InitialFlagBits = 0xFFFFF;
constexpr u32 GroupFlagBits = 0xFF000000;
constexpr u32 LightListFlags = ZBaseGeom::HasLightList | 0x80;
constexpr u32 RemappedMark = 0x80000000;
constexpr float DefaultCameraHeight = 50.0f;
constexpr float DefaultCameraDistance = -200.0f;
constexpr float DefaultCameraListPriority = 2.0f;

u32 RoundUp16(u64 size) { return u32((size + 15) & ~u64(15)); }

// A routine's value in the packed data is a float; routines take it as an integer priority.
s32 PriorityOf(float value) {
  if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483647.0f)
    return value < 0.0f ? -1 : 0;
  return s32(value);
}

// A negative primitive number means none: 0, written back into the record, where the renderer
// reads it.
u32 MendScenePrimitive(ZPackedScene& scene, u32 index) {
  s32 primitive = s32(scene.Field(index, ZPackedScene::Primitive));
  if (primitive >= 0) return u32(primitive);
  StoreLE32(scene.Data() + scene.RecordOffset(index) + ZPackedScene::Primitive * 4, 0);
  return 0;
}

// While a record is applied no further object or routine is made; the lock ends on every way out.
class SceneRecordLock {
 public:
  explicit SceneRecordLock(ZEngineDataBase* database) : m_database(database) {
    database->GetGeomStore()->LockCreation();
    database->ForbidEventCreation();
  }
  ~SceneRecordLock() {
    if (GeomBuffer* store = m_database->GetGeomStore()) store->UnlockCreation();
    m_database->AllowEventCreation();
  }

 private:
  ZEngineDataBase* m_database;
};

}  // namespace

// The state of one CreateGeoms call: the checked block, the tables the records build and the
// levels of the scene tree being laid out.
struct PackedSceneWalk {
  struct Level {
    ZGROUP* group;
    ZBaseGeom* cursors[ZPackedScene::Runs];
  };

  PackedSceneWalk(ZPackedScene packed, REFTAB* createdTable, ZDynamicNodeList* dynamicList)
      : scene(std::move(packed)), created(createdTable), dynamic(dynamicList) {}

  ZPackedScene scene;
  REFTAB* created;
  ZDynamicNodeList* dynamic;
  // The engine's message number of each scene message, numbered from 1.
  std::vector<u32> messages{0};
  // The GeomRef of every geom-table entry, in table order.
  std::vector<u32> geomRefs;
  std::vector<Level> levels;
  ZGROUP* pendingGroup = nullptr;
  // (geom-table index, block offset) of the property blocks and script blocks, in table order.
  std::vector<std::pair<u32, u32>> properties;
  std::vector<std::pair<u32, u32>> scripts;
};

void ZEngineDataBase::ComputeGeomBufferSize(u32* nodes, u32* bytes, const u8* classEntries, u32 entryCount) {
  u64 total = *bytes;
  if (!m_rootGroup) {
    *nodes += 1;
    total += RootGroupBytes;
  }
  for (u32 i = 0; i < entryCount; ++i) {
    u32 typeId = LoadLE32(classEntries + i * 12);
    u32 count = LoadLE32(classEntries + i * 12 + 4);
    ZGEOMCLASSINFO* info = FindGeomClassInfoByTypeId(typeId);
    if (!info)
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: The scene has objects of type %x, which this game does not know; the scene will "
          "not work as made",
          typeId);
    *nodes += count;
    total += u64(RoundUp16(info ? info->GetInstanceSize() : UnknownClassBytes)) * count;
  }
  total += SpareBytes;
  *nodes += SpareNodes;
  *bytes = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(total);
}

void ZEngineDataBase::CreateGeoms(REFTAB* created, ZDynamicNodeList* dynamic, u8* packed, u32 packedSize,
                                  u8* buf, u32 bufSize) {
  ZSysMemColour tag(CreateColour);
  if (SysInterface) SysInterface->CreateScriptEngine();
  EndRuntimeCreation();
  PackedSceneWalk walk(ZPackedScene(packed, packedSize, buf, bufSize), created, dynamic);
  ZPackedScene& scene = walk.scene;
  if (!scene.Validate()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged packed scene %s: %s", m_sceneName.c_str(),
                                    scene.GetError().c_str());
    Z_FAIL("the packed scene is whole");
    return;
  }
  CheckScenePrimitives(scene);  // drawing meets no record of the primitive part that does not fit
  u32 nodes = 0, bytes = 0;
  ComputeGeomBufferSize(&nodes, &bytes, scene.ClassEntries(), scene.ClassCount());
  for (u32 i = 0; i < scene.MessageCount(); ++i)
    walk.messages.push_back(RegisterMessageName(scene.MessageName(i), 0, ZSRC) & 0xFFFF);
  if (!m_geomStore) {
    u32 routineBytes = u32(m_geomStoreReserve) + scene.Header(ZPackedScene::RoutineBytes);
    SetGeomStore(
        new GeomBuffer(nodes * GeomBuffer::NodeStride, bytes, GeomBuffer::MemberListBytes, routineBytes));
  }
  if (!m_rootGroup && (m_rootGroup = AllocRootGroup())) m_rootGroup->ActivateRoom(true);

  u32 count = scene.GeomCount();
  walk.geomRefs.assign(count, 0);
  m_nodeTable = walk.geomRefs.data();
  struct ClearNodeTable {
    u32** table;
    ~ClearNodeTable() { *table = nullptr; }
  } clearNodeTable{&m_nodeTable};
  for (u32 i = 0; i < count; ++i) {
    SetLoadProgress(3, nullptr, float(i) / float(count));
    CreateSceneObject(walk, i);
  }
  if (!m_restoringSaveGame) AttachSceneScripts(walk);
  ReadSceneProperties(walk);
  if (!m_restoringSaveGame) ReadSceneDefines(walk);
  if (!(SysInterface && SysInterface->GetSettings().disableLight)) {
    MakeSceneLightLists(walk);
    LinkSceneObjects(walk);
  }
  Z_CHECK(m_geomStore->LoadResourceTables(packed, packedSize));
  // A world file finds the lights of its nodes as they are asked for.
  if (IsWorldFileScene()) RecreateListUser(created);
}

void ZEngineDataBase::CheckScenePrimitives(const ZPackedScene& scene) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  if (!buffer.IsInstalled()) return;
  // Behind the part's bytes lies the room for records made at run time, which the scene has none of.
  ZPrimChainCheck check(buffer.First(m_primitivePartBytes));
  bool fits = true;
  for (u32 i = 0; i < scene.GeomCount() && fits; ++i) {
    // A negative primitive stands for none.
    const s32 primitive = s32(scene.Field(i, ZPackedScene::Primitive));
    fits = primitive <= 0 || check.Chain(u32(primitive));
  }
  if (fits) return CheckSceneTextures(check);
  SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged primitive part %s: the record at byte %u %s",
                                  GetScenePartPath("prm").c_str(), check.GetFailedRecord(),
                                  check.GetFailure().c_str());
  AbortLoad("the primitive part fits its records");
}

void ZEngineDataBase::CheckSceneTextures(const ZPrimChainCheck& check) {
  // An empty part is a scene without textures, which its records then name none of.
  if (m_texturePartBytes != 0 || !check.GetTexturedRecord()) return;
  const std::string record =
      "the primitive part's record at byte " + std::to_string(check.GetTexturedRecord());
  EndLoadWithoutTexture(record.c_str(), check.GetTextureNamed());
}

void ZEngineDataBase::EndLoadWithoutTexture(const char* namer, u32 texture) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged texture part %s: it is empty, but %s names texture %u",
                                  GetScenePartPath("tex").c_str(), namer, texture);
  AbortLoad("the texture part holds the textures the scene names");
}

void ZEngineDataBase::NoteSceneTexture(u32 texture, const char* namer, ...) {
  if (!m_readingSceneProperties || m_texturePartBytes != 0 || texture == 0 || !m_textureNamer.empty()) return;
  char text[256];
  va_list args;
  va_start(args, namer);
  vsnprintf(text, sizeof text, namer, args);
  va_end(args);
  m_textureNamer = text;
  m_textureNamed = texture;
}

void ZEngineDataBase::CreateSceneObject(PackedSceneWalk& walk, u32 index) {
  ZBaseGeom* node = NextSceneNode(walk, index);  // the next node of the record's level and run
  if (!node) return;
  u32 primitive = MendScenePrimitive(walk.scene, index);
  ZGEOM* owner = MakeSceneGeom(walk.scene, index, node);  // the geom of the record's class on it
  SceneRecordLock lock(this);
  walk.created->Add(RefFromNode(node));
  PlaceSceneNode(walk.scene, index, node, primitive);  // primitive, property and light lists, matrix
  SetSceneNodeFlags(walk, index, node);                // its flags, the dynamic list, its parent
  ApplySceneGroup(walk, index, owner);                 // a group's value and flags, the level it opens
  CreateSceneRoutines(walk.scene, index, owner);       // routines the record lists, numbered
  NoteSceneBlocks(walk, index);                        // property and script blocks, read once all exist
  walk.geomRefs[index] = RefFromNode(node);
}

ZBaseGeom* ZEngineDataBase::NextSceneNode(PackedSceneWalk& walk, u32 index) {
  const ZPackedScene::Step& step = walk.scene.GetStep(index);
  for (u32 i = 0; i < step.closes; ++i) walk.levels.pop_back();
  if (step.level >= 0 && !OpenSceneLevel(walk, step.level)) return nullptr;
  if (walk.levels.empty()) return nullptr;
  PackedSceneWalk::Level& level = walk.levels.back();
  ZBaseGeom* node = level.cursors[step.run];
  if (!node) return nullptr;
  level.cursors[step.run] = m_geomStore->NodeFromIndex(m_geomStore->NodeIndex(node) + 1u);
  return node;
}

// A level's nodes are allocated at once, each run of them following the one before.
bool ZEngineDataBase::OpenSceneLevel(PackedSceneWalk& walk, s32 levelIndex) {
  const ZPackedScene::Counts& counts = walk.scene.LevelCounts(levelIndex);
  u32 total = 0;
  for (u32 count : counts) total += count;
  ZBaseGeom* first = m_geomStore->AllocNodes(total);
  if (!first) return false;
  PackedSceneWalk::Level level{walk.levels.empty() ? m_rootGroup : walk.pendingGroup, {}};
  u32 next = m_geomStore->NodeIndex(first);
  for (u32 run = 0; run < ZPackedScene::Runs; ++run) {
    level.cursors[run] = counts[run] ? m_geomStore->NodeFromIndex(next) : nullptr;
    next += counts[run];
  }
  walk.levels.push_back(level);
  walk.pendingGroup = nullptr;
  return true;
}

ZGEOM* ZEngineDataBase::MakeSceneGeom(const ZPackedScene& scene, u32 index, ZBaseGeom* node) {
  m_geomStore->CreateGeomByType(scene.ObjectName(index), scene.Field(index, ZPackedScene::TypeId), node);
  ZGEOM* owner = node->GetOwner();
  if (ZGEOMCLASSINFO* info = owner ? owner->GetClassInfo() : nullptr)
    owner->SetCreationNumber(info->TakeCreationNumber());
  return owner;
}

void ZEngineDataBase::PlaceSceneNode(const ZPackedScene& scene, u32 index, ZBaseGeom* node, u32 primitive) {
  node->SetPrimitive(primitive);
  ZGEOM* owner = node->GetOwner();
  if (owner && scene.Field(index, ZPackedScene::PropertyList)) SetPropertyList(owner, scene, index);
  node->SetLightListHandle(scene.LightListHandle(index));
  float mat[9], pos[3];
  scene.ReadMatrix(index, mat);
  scene.ReadPosition(index, pos);
  ZMat3 matrix;
  memcpy(&matrix, mat, sizeof matrix);
  node->SetMatPos(matrix, ZVec3{pos[0], pos[1], pos[2]});
}

// Dynamic nodes are listed and made dynamic once the whole scene exists.
void ZEngineDataBase::SetSceneNodeFlags(PackedSceneWalk& walk, u32 index, ZBaseGeom* node) {
  u32 flags = node->GetFlags() | (walk.scene.Field(index, ZPackedScene::NodeFlags) & InitialFlagBits);
  if (flags & LightListFlags) flags |= LightListFlags;
  if (walk.dynamic && (flags & ZBaseGeom::Dynamic)) {
    if (Z_CHECK(walk.dynamic->count < ZDynamicNodeList::Capacity))
      walk.dynamic->entries[walk.dynamic->count++] = {RefFromNode(node), flags};
    flags &= ~(ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign);
  }
  node->ModifyFlags(flags, ~flags);
  if (ZGROUP* parent = walk.levels.back().group) parent->AddChild(node, false, false);
  // Effects that depend on the parent take place now that it is there.
  node->ModifyFlags(node->GetFlags(), 0);
}

void ZEngineDataBase::ApplySceneGroup(PackedSceneWalk& walk, u32 index, ZGEOM* owner) {
  const ZPackedScene& scene = walk.scene;
  auto* group = owner && owner->IsGroup() ? static_cast<ZGROUP*>(owner) : nullptr;
  // The objects of the level this record opens go into it.
  if (scene.Placement(index) & ZPackedScene::OpensLevel) walk.pendingGroup = group;
  if (!group) return;
  group->SetValueA(s32(scene.Field(index, ZPackedScene::GroupValue)));
  group->ModifyGroupFlags(scene.Field(index, ZPackedScene::NodeFlags) & GroupFlagBits, 0);
}

void ZEngineDataBase::CreateSceneRoutines(const ZPackedScene& scene, u32 index, ZGEOM* owner) {
  if (!owner || !scene.Field(index, ZPackedScene::Routines)) return;
  AllowEventCreation();
  for (u32 i = 0; i < scene.RoutineCount(index); ++i) {
    const char* name = scene.RoutineName(index, i);
    if (!name) continue;
    ZEventBase* routine = owner->CreateEvent(name, PriorityOf(scene.RoutineValue(index, i)));
    if (ZROUTCLASSINFO* info = routine ? routine->GetClassInfo() : nullptr)
      routine->SetCreationNumber(info->TakeCreationNumber());
  }
  ForbidEventCreation();
}

void ZEngineDataBase::NoteSceneBlocks(PackedSceneWalk& walk, u32 index) {
  const ZPackedScene& scene = walk.scene;
  if (u32 block = scene.Field(index, ZPackedScene::Properties)) {
    if (Z_CHECK(walk.properties.size() < MaxPropertyBlocks)) walk.properties.emplace_back(index, block);
  }
  // A restored game brings its scripts' processes back from the save.
  if (u32 block = scene.Field(index, ZPackedScene::Script); block && !m_restoringSaveGame) {
    if (Z_CHECK(walk.scripts.size() < MaxScripts)) walk.scripts.emplace_back(index, block);
  }
}

// The property list lies in the buf data; an object of a scene whose list lies elsewhere keeps a
// copy of its own.
void ZEngineDataBase::SetPropertyList(ZGEOM* owner, const ZPackedScene& scene, u32 index) {
  u32 size = 0;
  const u8* list = scene.PropertyListAt(index, &size);
  owner->GetExtraData();
  if (IsInNamePool(list)) {
    owner->SetPropertyChunk(const_cast<u8*>(list));
    return;
  }
  auto* copy = static_cast<u8*>(EngineAlloc(size));
  if (copy) memcpy(copy, list, size);
  owner->SetPropertyChunk(copy);
}

namespace {

// A data block of the packed scene names objects by their geom-table position and messages by
// their scene number; it is turned into live values once, which its first word's top bit records.
// Blocks may share bytes: one is taken only while it still fits the packed block.
u8* RemappedBlock(ZEngineDataBase* database, PackedSceneWalk& walk, u32 offset) {
  u8* block = walk.scene.BlockAt(offset);
  if (!block) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged packed scene: data block at %u changed its size", offset);
    Z_FAIL("the data block keeps its size");
    return nullptr;
  }
  u32 header = LoadLE32(block);
  if (header & RemappedMark) return block;
  StoreLE32(block, header | RemappedMark);
  database->RemapDataBlock(block, walk.geomRefs.data(), int(walk.geomRefs.size()), walk.messages.data(),
                           int(walk.messages.size()), false);
  return walk.scene.BlockAt(offset);
}

}  // namespace

void ZEngineDataBase::AttachSceneScripts(PackedSceneWalk& walk) {
  ZSysMemColour tag(ScriptColour);
  for (auto& [index, offset] : walk.scripts) {
    u8* block = RemappedBlock(this, walk, offset);
    if (!block) continue;
    ZGEOM* owner = GeomFromRef(s32(walk.geomRefs[index]));
    if (!owner || !ScriptEngine) continue;
    DBLK data(block);
    if (data.GetType() != DBLK_STRING) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: The script block of %s names no script", owner->GetShownName());
      Z_FAIL("a script block names a script");
      continue;
    }
    const char* name = data.GetString();
    data.Rewind();
    SkeinHostDataExchange_t* exchange = ScriptEngine->CreateDataExchange();
    ScriptEngine->FillDataExchange(exchange, &data);
    owner->AttachScript(name, exchange);
  }
}

void ZEngineDataBase::ReadSceneProperties(PackedSceneWalk& walk) {
  // Pictures and fonts name their textures as they read their resources (NoteSceneTexture).
  struct NamedTextures {
    ZEngineDataBase* database;
    explicit NamedTextures(ZEngineDataBase* owner) : database(owner) {
      database->m_readingSceneProperties = true;
      database->m_textureNamer.clear();
    }
    ~NamedTextures() { database->m_readingSceneProperties = false; }
  } namedTextures(this);
  for (auto& [index, offset] : walk.properties) {
    u8* block = RemappedBlock(this, walk, offset);
    if (!block) continue;
    ZGEOM* owner = GeomFromRef(s32(walk.geomRefs[index]));
    if (!owner) continue;
    DBLK data(block);
    owner->ReadProperties(&data);
    ReadRoutineProperties(owner, &data);
  }
  if (!m_textureNamer.empty()) EndLoadWithoutTexture(m_textureNamer.c_str(), m_textureNamed);
}

void ZEngineDataBase::ReadRoutineProperties(ZGEOM* object, DBLK* block) {
  if (!object || !object->HasEvents() || !SysMem) return;
  // The handles first: reading may add or remove routines.
  std::vector<uword> handles;
  REFTAB* table = object->PeekExtraData()->eventTable;
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) handles.push_back(record[0]);
  for (uword handle : handles) {
    auto* routine = static_cast<ZEventBase*>(SysMem->RefToPointer(REF(handle)));
    // Class calls of the geom keep no properties in the scene.
    if (!routine || !routine->GetClassInfo()) continue;
    if (block->GetType() == DBLK_END) return;
    u8* entry = block->GetCursor();
    block->NextGroup();
    if (block->GetCursor() == entry) continue;
    KeepPropertySection(routine, entry, block->GetCursor());
    DBREAD reader(entry, block->GetEnd());
    routine->ReadProperties(&reader);
  }
}

// Routines whose class keeps its property section read it again later (after a saved game is
// loaded): the section's bytes are copied into a block the geom store keeps for the scene.
void ZEngineDataBase::KeepPropertySection(ZEventBase* routine, const u8* entry, const u8* end) {
  ZROUTCLASSINFO* info = routine->GetClassInfo();
  if (!info || !(info->GetEventMask() & EVENT_KEEPDATA) || !m_geomStore) return;
  size_t size = size_t(end - entry);
  auto* copy = static_cast<u8*>(EngineAlloc(size));
  if (!copy) return;
  memcpy(copy, entry, size);
  routine->SetDataBlockIndex(m_geomStore->AddLooseBlock(copy, u32(size)));
}

void ZEngineDataBase::ReadSceneDefines(PackedSceneWalk& walk) {
  if (!walk.scene.Header(ZPackedScene::DefinesText)) return;
  u8* block = walk.scene.DefinesBlock();
  if (!block) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Damaged packed scene: the scene defines changed");
    Z_FAIL("the scene defines keep their size");
    return;
  }
  RemapDataBlock(block, walk.geomRefs.data(), int(walk.geomRefs.size()), walk.messages.data(),
                 int(walk.messages.size()), true);
  // The references turned live may have ended the block's room; its values are read only when it
  // still fits.
  char* names = walk.scene.DefinesNames();
  if ((block = walk.scene.DefinesBlock()) && names) ParseSceneDefines(names, block);
}

void ZEngineDataBase::MakeSceneLightLists(PackedSceneWalk& walk) {
  u32 size = 0;
  const u8* lists = walk.scene.LightLists(&size);
  if (!lists) return;
  ZSysMemColour tag(LightListColour);
  auto* copy = static_cast<u8*>(EngineAlloc(size ? size : 1));
  if (size) memcpy(copy, lists, size);
  DeleteListUser();
  m_listUser = new ListUser(copy, size);
  m_listUser->ResolveRefs();
}

// A link word names a node by its byte offset in the node pool less one node record. One that names
// no node of the pool is passed over.
ZBaseGeom* ZEngineDataBase::LinkedNode(u32 word) {
  u32 offset = word + GeomBuffer::NodeStride;
  if (offset >= GeomBuffer::OffsetRef || offset % GeomBuffer::NodeStride ||
      offset / GeomBuffer::NodeStride >= m_geomStore->GetNodeCount())
    return nullptr;
  return NodeFromRef(offset | GeomBuffer::OffsetRef);
}

// Linked rooms: each pair names a room and the node it is linked with.
void ZEngineDataBase::LinkSceneObjects(PackedSceneWalk& walk) {
  const ZPackedScene& scene = walk.scene;
  for (u32 pair = 0; pair < scene.LinkCount(); ++pair) {
    ZBaseGeom* room = LinkedNode(scene.LinkWord(pair, 0));
    ZBaseGeom* linked = LinkedNode(scene.LinkWord(pair, 1));
    if (room && linked && room->GetOwner() && room->IsKindOf(GEOMTYPE_ZROOM))
      static_cast<ZROOM*>(room->GetOwner())->SetLinkNode(linked);
  }
}

// The computed store keeps no lists of its own: it finds the lights of a node when they are asked for.
ListUser* ZEngineDataBase::RecreateListUser(REFTAB* created) {
  DeleteListUser();
  m_listUser = new ListUserComputed(created);
  return m_listUser;
}

void ZEngineDataBase::MakeListedNodesDynamic(ZDynamicNodeList* list) {
  if (!list || m_restoringSaveGame) return;
  for (u32 i = 0; i < list->count; ++i) {
    if (ZBaseGeom* node = NodeFromRef(list->entries[i].ref)) node->SetDynamic(true);
  }
}

// Initialisation -----------------------------------------------------------------------------------

void ZEngineDataBase::InitialiseScene(REFTAB* created) {
  int total = int(m_objectCount) + 2 * (created ? created->GetCount() : 0);
  int step = 0;
  auto report = [&] { SetLoadProgress(5, nullptr, total ? float(step) / float(total) : 1.0f); };
  std::vector<u32> refs;
  if (created) {
    REFTABITER it;
    created->StartLoop(&it);
    while (uword* record = created->GetNextRecordNoCheck(&it)) refs.push_back(u32(record[0]));
  }
  if (m_rootGroup) m_rootGroup->PreInit();
  for (u32 ref : refs) {
    ++step;
    report();
    if (ZGEOM* owner = GeomFromRef(s32(ref))) owner->PreInit();
  }
  InitialiseRoutines(EVENT_INIT, &step, total);
  InitialiseRoutines(EVENT_START, &step, total);
  if (m_rootGroup) m_rootGroup->PostInit();
  for (u32 ref : refs) {
    ++step;
    report();
    ZBaseGeom* node = NodeFromRef(ref);
    if (!node) continue;
    node->ModifyFlags(ZBaseGeom::Initialised, 0);
    if (ZGEOM* owner = node->GetOwner()) owner->PostInit();
  }
}

void ZEngineDataBase::InitialiseRoutines(u32 eventBit, int* step, int total) {
  if (!SysMem) return;
  // Handles first: a hook may delete routines and make new ones; those made now are not visited.
  std::vector<REF> handles;
  for (ZEventBase* object = m_objectHead; object; object = object->m_next)
    handles.push_back(SysMem->RefOf(object));
  for (REF handle : handles) {
    auto* routine = static_cast<ZEventBase*>(handle ? SysMem->RefToPointer(handle) : nullptr);
    if (!routine) continue;
    ++*step;
    if (!(routine->GetEventMask() & eventBit)) continue;
    SetLoadProgress(5, nullptr, total ? float(*step) / float(total) : 1.0f);
    ZGEOM* owner = routine->GetOwner();
    if (!owner) continue;
    u32 ownerRef = RefFromGeom(owner);
    bool inactive = owner->GetNode() && owner->GetNode()->Has(ZBaseGeom::Inactive);
    if ((routine->GetEventMask() & EVENT_INACTIVEOWNER) || !inactive) {
      if (!(routine->m_flags & ROUTINE_REMOVE)) {
        // The handlers are called directly here: a library routine that had no property section
        // still gets its empty properties first, as every event delivery gives them.
        if (auto* libraryRoutine = dynamic_cast<ZRoutineBase*>(routine))
          libraryRoutine->SetUpWithoutProperties();
      }
      if (!(routine->m_flags & ROUTINE_REMOVE)) {
        if (eventBit == EVENT_INIT) {
          routine->OnInit();
          routine->SetFlagWord(routine->m_flags | ROUTINE_INITIALISED);
        } else {
          routine->OnStart();
          routine->SetFlagWord(routine->m_flags | ROUTINE_STARTED);
        }
      }
      // A routine that asked to go during its initialisation leaves its geom now.
      if (routine->m_flags & ROUTINE_REMOVE) routine->Remove(owner);
    }
    if (eventBit != EVENT_INIT) continue;
    if (ZGEOM* still = GeomFromRef(s32(ownerRef))) still->UpdateInitialised();
  }
}

// The objects of every scene ----------------------------------------------------------------------

ZROOM* ZEngineDataBase::AllocRootGroup() {
  ZBaseGeom* node = nullptr;
  if (m_geomStore) node = m_geomStore->CreateGeomByClassName("ROOT", "ZROOM", nullptr, nullptr);
  ZGEOM* owner = node ? node->GetOwner() : nullptr;
  if (!owner) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: AllocRootGroup: Class ZROOM not found for ZGEOM ROOT\n");
    return nullptr;
  }
  if (ZEventBase* routine = owner->CreateEventMarked("ZGROUP_RootGroup", -1)) routine->OnInit();
  return static_cast<ZROOM*>(owner);
}

ZGEOM* ZEngineDataBase::GetDefaultCamera(ZGEOM* camera) {
  if (!camera && m_rootGroup) camera = m_rootGroup->CreateChild("DefaultCam", "ZCAMERA", false, true);
  if (!camera) return nullptr;
  // The camera that looks through the group tree rather than walking gates; the value after its
  // flags is its place in the render windows' camera lists.
  if (auto* view = dynamic_cast<ZCAMERA*>(camera)) {
    view->SetCameraFlags(CAMFLAG_GATESDISABLED, CAMFLAG_GATESDISABLED);
    view->SetWindowListPriority(DefaultCameraListPriority);
  }
  ZMat3 identity;
  identity.SetIdentity();
  camera->SetMatPos(identity, ZVec3{0.0f, DefaultCameraHeight, DefaultCameraDistance});
  camera->CreateEvent("ZCAMERA_PreviewCamera", -1);
  return camera;
}
