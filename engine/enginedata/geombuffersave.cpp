// The GeomBuffer in saved games. Objects that came with the scene file keep their pool slots and
// are only updated; objects made at run time are made again in their old slots with their old
// references; deleted scene objects are deleted again; the group hierarchy comes back from a
// compact table of child runs; routines are matched by their serial numbers or made again by class.
//
// What is read comes from outside: every index, run and reference is checked against the pool
// before it is used, and a save that does not fit the scene fails the load.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zpackedscene.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

// A node's size in memory; saved offsets use the stored stride.
constexpr u32 NodeSize = sizeof(ZBaseGeom);
constexpr u32 GeomMarker = SaveMarker("GEOM");
// Each routine's record opens with this tag, written and checked (bytes "TNVE").
constexpr u32 RoutineTag = 0x45564E54;
constexpr u32 RefsMarker = SaveMarker("LOR3");
constexpr s32 EndOfList = -1;
constexpr u16 EndOfTable = 0xFFFF;
constexpr u32 RuntimeEvent = 0x80000000;
// Routine flag: the routine's whole state is saved whatever its kind.
constexpr u32 RoutineFullSave = 0x2;
// Routine-class mask bit: the routine keeps its own copy of its property group.
constexpr u32 ClassKeepsData = 0x800;
constexpr size_t MaxSavedName = 0xFFFF;
constexpr int FirstGeomBuffer = SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS;
constexpr int LastGeomBuffer = SAVEBUFFER_EVENTSDATA;

const char* ClassNameOf(ZEventBase* routine) {
  return routine->GetClassInfo() ? routine->GetClassInfo()->GetName() : "ZEventBase";
}

// Routines that keep their state beyond the base record: none that waits for its init (it has no
// state yet); then routine-library routines and those flagged for it, and the scene's own unless
// their class keeps its property data itself.
bool SavesState(ZEventBase* routine) {
  u32 flags = routine->GetFlags();
  if ((routine->GetEventMask() & EVENT_INIT) && !(flags & ROUTINE_INITIALISED)) return false;
  ZROUTCLASSINFO* info = routine->GetClassInfo();
  bool keepsData = info && (info->GetEventMask() & ClassKeepsData);
  return (flags & (RoutineFullSave | ROUTINE_LIBRARY)) || (!(flags & ROUTINE_RUNTIME) && !keepsData);
}

// The class-chain save and load must reach the base, which clears the mark.
bool ReachedBase(ZEventBase* routine, const char* what) {
  if (!(routine->GetFlags() & ROUTINE_SAVEMARK)) return true;
  ZLOG("ERROR: ZEventBase class not reached for event %s when %s!", ClassNameOf(routine), what);
  CallFatalErrorHook();
  return false;
}

// The geom's class properties: the property chunk of its extra data.
const u8* PropertyBlockOf(ZGEOM* owner) {
  ZGeomExtraData* extra = owner ? owner->PeekExtraData() : nullptr;
  return extra ? extra->propertyChunk : nullptr;
}

// The routines and class call attached to the geom, in attachment order.
std::vector<ZEventBase*> RoutinesOf(ZGEOM* owner) {
  std::vector<ZEventBase*> routines;
  owner->ForEachEvent([&](ZEventBase* routine) {
    routines.push_back(routine);
    return true;
  });
  return routines;
}

// Deletes the node's object, with the routines attached to it, and gives the slot back.
void DeleteNode(ZBaseGeom* node) {
  node->Delete();
  node->Release();
}

// Whether a 0-based index of the save names a slot of the pool.
template <class Index>
bool InPool(Index index, u32 count) {
  return index >= 0 && u64(index) < count;
}

}  // namespace

struct GeomBuffer::SaveContext {
  ZSaveGame* writer;
  std::vector<u8> taken;
  std::vector<ZBaseGeom*> order;
  bool saved = true;
};

struct GeomBuffer::SceneRoutines {
  std::unordered_map<u32, ZEventBase*> bySerial;
};

struct GeomBuffer::LoadedCounts {
  std::vector<u32> available;
  u32 serialCounter = 0;
  u32 highWater = 0;
  u32 loadTimeArea = 0;
  s32 activeRefs = 0;
  u8 creationLock = 0;
};

// Saving -------------------------------------------------------------------------------------------

bool GeomBuffer::SaveGeoms(ZSaveGame* writer) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return false;
  SaveContext context = {writer, TakenSlots(), {}};
  writer->SelectBuffer(SAVEBUFFER_RESOURCEINFO);
  for (u32 i = 0; i < m_typeCount; ++i) writer->Write(m_types[i].available);
  writer->SelectBuffer(SAVEBUFFER_EVENTSINFO);
  writer->Write(database->GetObjectCounter());
  writer->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEEVENTS);
  if (REFTAB* deleted = database->GetDeletedObjects()) {
    REFTABITER it;
    deleted->StartLoop(&it);
    while (uword* record = deleted->GetNextRecordNoCheck(&it)) writer->Write(u32(record[0]));
  }
  writer->WriteInt32(EndOfList);
  writer->SelectBuffer(SAVEBUFFER_GEOMREFS);
  writer->WriteInt32(RefBits)->WriteInt32(RefSlots);
  writer->SelectBuffer(SAVEBUFFER_BASEGEOMS);
  writer->Write(m_highWater / NodeSize * NodeStride)->Write(m_loadTimeArea / NodeSize * NodeStride);
  writer->WriteInt32(m_activeRefs)
      ->Write(m_creationLock)
      ->Write(m_nodeCount)
      ->Write(m_nodeCount * NodeStride);
  writer->SelectBuffer(SAVEBUFFER_EXTRAGEOMS);
  writer->Write(m_extra.GetSize());

  // The root group's tree first, then the tree of every slot not yet written.
  ZROOM* root = database->GetRootGroup();
  if (root && IsInNodePool(root->GetNode())) SaveGeomTree(&context, root->GetNode());
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    if (!context.taken[slot]) continue;
    ZBaseGeom* node = NodeAtSlot(slot);
    if (node->Has(ZBaseGeom::Free)) {
      // A scene object deleted during play.
      context.taken[slot] = 0;
      writer->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS);
      writer->Write(slot);
      continue;
    }
    while (node->GetParent() && IsInNodePool(node->GetParent())) node = node->GetParent();
    SaveGeomTree(&context, node);
    context.taken[slot] = 0;  // also when its parents do not lead back to it
  }
  writer->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS);
  writer->WriteInt32(EndOfList);
  writer->SelectBuffer(SAVEBUFFER_NEWGEOMS);
  writer->WriteInt32(EndOfList);
  writer->SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  writer->Write(EndOfTable);
  writer->SelectBuffer(SAVEBUFFER_GEOMSDATAINFO);
  writer->WriteInt32(EndOfList);

  // The routine buffers are in the part also when no geom has routines: a reader finds every
  // buffer of the store.
  writer->SelectBuffer(SAVEBUFFER_EVENTSDATA);
  writer->SelectBuffer(SAVEBUFFER_NEWRUNTIMEEVENTS);
  for (ZBaseGeom* node : context.order) SaveEvents(&context, node);
  writer->SelectBuffer(SAVEBUFFER_EVENTSINFO);
  writer->WriteInt32(EndOfList);
  WriteRefTable(writer);
  return context.saved && !writer->HasFailed();
}

void GeomBuffer::SaveGeomTree(SaveContext* context, ZBaseGeom* node) {
  u32 slot = SlotOf(node);
  if (!context->taken[slot]) return;
  context->taken[slot] = 0;
  context->order.push_back(node);
  ZSaveGame* writer = context->writer;
  writer->SelectBuffer(SAVEBUFFER_GEOMSDATA);
  writer->WriteMarker(GeomMarker);
  u32 start = writer->GetPosition();
  if (!node->Save(writer)) {
    ZLOG("ERROR: Geom %s could not be saved", node->GetName());
    context->saved = false;
  }
  ZGEOM* owner = node->GetOwner();
  if (owner && owner->GetClassInfo())
    writer->AddClassSaveSize(owner->GetClassInfo(), writer->GetPosition() - start);
  writer->SelectBuffer(SAVEBUFFER_GEOMSDATAINFO);
  writer->Write(slot);
  if (!node->Has(ZBaseGeom::SceneNode)) WriteNewGeom(writer, node);
  if (node->GetFirstChild()) WriteAttachTable(writer, node);
  for (ZBaseGeom* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    SaveGeomTree(context, child);
}

void GeomBuffer::WriteNewGeom(ZSaveGame* writer, ZBaseGeom* node) {
  writer->SelectBuffer(SAVEBUFFER_NEWGEOMS);
  writer->Write(SlotOf(node));
  uword* cached = CacheWord(node);
  writer->Write(u32(cached ? *cached : 0));
  ZGEOM* owner = node->GetOwner();
  const char* name = owner ? owner->GetName() : nullptr;
  s32 kind;
  u32 offset;
  ZSavePointer::Encode(name, &kind, &offset);
  if (kind == ZSavePointer::NameBlock) {
    writer->Write(offset);
  } else {
    writer->WriteInt32(EndOfList);
    if (!name || StrCmpNoCase(name, "<NONAME>") == 0) name = "";
    size_t length = std::min(strlen(name), MaxSavedName - 1);
    writer->Write(u16(length + 1));
    writer->WriteBytes(name, u32(length));
    writer->Write(u8(0));
  }
  writer->Write(owner ? owner->GetTypeId() : 0u);
  const u8* properties = PropertyBlockOf(owner);
  ZSavePointer::Encode(properties, &kind, &offset);
  if (properties && kind != ZSavePointer::NameBlock) {
    ZLOG("ERROR: The property data of geom %s lies outside the scene's data", node->GetName());
    CallFatalErrorHook();
  }
  if (properties && kind == ZSavePointer::NameBlock) {
    writer->Write(offset);
  } else {
    writer->WriteInt32(EndOfList);
  }
}

void GeomBuffer::WriteAttachTable(ZSaveGame* writer, ZBaseGeom* group) {
  // Runs of children that are neighbours in the pool, either way, as (lowest, highest).
  std::vector<std::pair<u16, u16>> runs;
  u32 first = 0, last = 0;
  int direction = 0;
  bool open = false;
  for (ZBaseGeom* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
    u32 slot = SlotOf(child);
    bool up = slot == last + 1 && direction >= 0, down = slot + 1 == last && direction <= 0;
    if (open && (up || down)) {
      direction = up ? 1 : -1;
      last = slot;
      continue;
    }
    if (open) runs.push_back({u16(std::min(first, last)), u16(std::max(first, last))});
    first = last = slot;
    direction = 0;
    open = true;
  }
  if (open) runs.push_back({u16(std::min(first, last)), u16(std::max(first, last))});
  std::sort(runs.begin(), runs.end());
  writer->SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  writer->Write(u16(SlotOf(group)));
  for (const auto& [low, high] : runs) writer->Write(low)->Write(high);
  writer->Write(EndOfTable);
}

void GeomBuffer::SaveEvents(SaveContext* context, ZBaseGeom* node) {
  ZGEOM* owner = node->GetOwner();
  if (!owner || !owner->HasEvents()) return;
  ZSaveGame* writer = context->writer;
  for (ZEventBase* routine : RoutinesOf(owner)) {
    writer->SelectBuffer(SAVEBUFFER_EVENTSDATA);
    writer->Write(RoutineTag);
    u32 start = writer->GetPosition();
    routine->Save(writer);
    bool state = SavesState(routine);
    writer->Write(u8(state ? 1 : 0));
    if (state) {
      routine->ModifyFlags(ROUTINE_SAVEMARK, ~0u);
      routine->SaveState(writer);
      context->saved = ReachedBase(routine, "saving") && context->saved;
    }
    if (routine->GetClassInfo())
      writer->AddClassSaveSize(routine->GetClassInfo(), writer->GetPosition() - start);
    writer->SelectBuffer(SAVEBUFFER_NEWRUNTIMEEVENTS);
    if (!(routine->GetFlags() & ROUTINE_RUNTIME)) {
      writer->Write(routine->GetSerial());
    } else if (routine->GetOwnerRef()) {
      writer->Write(RuntimeEvent)->Write(u8(1))->Write(routine->GetEventMask())->Write(routine->GetSerial());
    } else {
      writer->Write(RuntimeEvent)->Write(u8(0))->Write(routine->GetFlags())->Write(routine->GetSerial());
      writer->Write(routine->GetClassInfo() ? routine->GetClassInfo()->GetName() : nullptr);
    }
  }
  writer->SelectBuffer(SAVEBUFFER_NEWRUNTIMEEVENTS);
  writer->WriteInt32(EndOfList);
  writer->SelectBuffer(SAVEBUFFER_EVENTSINFO);
  writer->Write(SlotOf(node));
}

void GeomBuffer::WriteRefTable(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_GEOMREFS);
  writer->Write(m_refTable->GetIssuedCount())
      ->Write(m_refTable->GetSlotCount())
      ->WriteInt32(m_refTable->GetShift());
  writer->WriteRefTabRefs(m_refTable->GetFreeList());
  writer->WriteInt32(RefSlots);
  writer->WriteBytes(m_refTable->GetSerials(), RefSlots * sizeof(u32));
  writer->WriteMarker(RefsMarker);
  for (ZBaseGeom* node : m_refSlots) writer->WriteInt32(node ? s32(SlotOf(node)) : EndOfList);
}

// Loading ------------------------------------------------------------------------------------------

bool GeomBuffer::LoadGeoms(ZLoadGame* reader) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return false;
  for (int type = FirstGeomBuffer; type <= LastGeomBuffer; ++type) {
    if (!reader->HasBuffer(type)) {
      ZLOG("ERROR: The saved game lacks its buffer %s", ZSaveGame::BufferName(u32(type) + 1));
      return false;
    }
  }
  // What decides whether the save fits the scene is read before anything changes.
  LoadedCounts counts;
  if (!ReadCounts(reader, &counts)) return false;
  bool loaded = DeleteSavedEvents(reader);
  if (loaded) DismantleTrees();
  loaded = loaded && DeleteSavedGeoms(reader);
  if (loaded) ApplyCounts(counts);
  loaded = loaded && ReadRefTable(reader) && ReadNewGeoms(reader);
  LockCreation();
  database->ForbidEventCreation();
  // Also when a record that cannot be loaded ends the scene load through the fatal-error hook.
  struct Unlock {
    GeomBuffer* store;
    ZEngineDataBase* database;
    ~Unlock() {
      store->UnlockCreation();
      database->AllowEventCreation();
    }
  } unlock{this, database};
  loaded = loaded && ReadGeomsData(reader) && ReadAttachTable(reader) && ReadEvents(reader);
  if (loaded) {
    database->SetObjectCounter(counts.serialCounter);
    PostLoadTrees();
  }
  if (!loaded) ZLOG("ERROR: The saved game could not be brought into the scene");
  return loaded;
}

ZBaseGeom* GeomBuffer::SavedNode(s32 index, const char* what) {
  ZBaseGeom* node = InPool(index, m_nodeCount) ? NodeAtSlot(u32(index)) : nullptr;
  if (node && !node->Has(ZBaseGeom::Free)) return node;
  ZLOG("ERROR: The saved game names node %d for %s, which the scene does not have", index, what);
  return nullptr;
}

bool GeomBuffer::ReadCounts(ZLoadGame* reader, LoadedCounts* counts) {
  s32 bits = 0, slots = 0;
  reader->SelectBuffer(SAVEBUFFER_GEOMREFS);
  reader->Read(&bits);
  reader->Read(&slots);
  if (bits != RefBits || slots != RefSlots)
    ZLOG("ERROR: GeomRef buffers have changed since game was saved - Resave & try again");
  u32 highWater = 0, loadTimeArea = 0, nodeCount = 0, poolBytes = 0, extraBytes = 0;
  reader->SelectBuffer(SAVEBUFFER_BASEGEOMS);
  reader->Read(&highWater);
  reader->Read(&loadTimeArea);
  reader->Read(&counts->activeRefs);
  reader->Read(&counts->creationLock);
  reader->Read(&nodeCount);
  reader->Read(&poolBytes);
  reader->SelectBuffer(SAVEBUFFER_EXTRAGEOMS);
  reader->Read(&extraBytes);
  reader->SelectBuffer(SAVEBUFFER_RESOURCEINFO);
  counts->available.resize(m_typeCount);
  for (u32& available : counts->available) reader->Read(&available);
  reader->SelectBuffer(SAVEBUFFER_EVENTSINFO);
  reader->Read(&counts->serialCounter);
  bool fits = nodeCount == m_nodeCount && poolBytes == m_nodeCount * NodeStride &&
              extraBytes == m_extra.GetSize() && highWater % NodeStride == 0 &&
              loadTimeArea % NodeStride == 0 && highWater <= poolBytes && loadTimeArea <= highWater;
  if (reader->HasFailed() || !fits) {
    ZLOG("ERROR: The saved game does not fit the scene's object store");
    return false;
  }
  counts->highWater = highWater / NodeStride * NodeSize;
  counts->loadTimeArea = loadTimeArea / NodeStride * NodeSize;
  return true;
}

bool GeomBuffer::DeleteSavedEvents(ZLoadGame* reader) {
  ZEngineDataBase* database = EngineDataBase();
  std::unordered_multimap<u32, ZEventBase*> bySerial;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object))
    bySerial.emplace(object->GetSerial(), object);
  reader->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEEVENTS);
  std::vector<ZEventBase*> deleted;
  for (;;) {
    s32 serial = EndOfList;
    reader->Read(&serial);
    if (serial == EndOfList || reader->HasFailed()) break;
    auto [first, last] = bySerial.equal_range(u32(serial));
    for (auto it = first; it != last; ++it) deleted.push_back(it->second);
    bySerial.erase(u32(serial));
  }
  for (ZEventBase* routine : deleted) routine->Remove(routine->GetOwner());
  return !reader->HasFailed();
}

void GeomBuffer::DetachAll(ZBaseGeom* node) {
  ZGEOM* owner = node->GetOwner();
  if (!owner || !owner->IsGroup()) return;
  auto* group = static_cast<ZGROUP*>(owner);
  while (ZBaseGeom* child = group->GetFirstChild()) {
    DetachAll(child);
    group->RemoveChild(child, 0);
  }
}

void GeomBuffer::DismantleTrees() {
  std::vector<ZBaseGeom*> tops;
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    ZBaseGeom* node = NodeAtSlot(slot);
    if (!node->Has(ZBaseGeom::Free) && !node->GetParent()) tops.push_back(node);
  }
  for (ZBaseGeom* top : tops) DetachAll(top);
}

bool GeomBuffer::DeleteSavedGeoms(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS);
  for (;;) {
    s32 index = EndOfList;
    reader->Read(&index);
    if (index == EndOfList) break;
    if (reader->HasFailed() || !InPool(index, m_nodeCount)) {
      ZLOG("ERROR: The saved game deletes node %d, which the scene does not have", index);
      return false;
    }
    ZBaseGeom* node = NodeAtSlot(u32(index));
    if (!node->Has(ZBaseGeom::Free)) DeleteNode(node);
  }
  // Objects made at run time are made again from the save.
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    ZBaseGeom* node = NodeAtSlot(slot);
    if (!node->Has(ZBaseGeom::Free | ZBaseGeom::SceneNode)) DeleteNode(node);
  }
  return true;
}

void GeomBuffer::ApplyCounts(const LoadedCounts& counts) {
  for (u32 i = 0; i < m_typeCount; ++i) m_types[i].available = counts.available[i];
  m_highWater = counts.highWater;
  if (counts.activeRefs) {
    StartActiveRefs(counts.loadTimeArea);
  } else {
    m_activeRefs = 0;
    m_loadTimeArea = counts.loadTimeArea;
  }
  m_creationLock = counts.creationLock;
}

bool GeomBuffer::ReadRefTable(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_GEOMREFS);
  u32 issued = 0, slotCount = 0, serialCount = 0;
  s32 shift = 0;
  reader->Read(&issued);
  reader->Read(&slotCount);
  reader->Read(&shift);
  REFTAB freeList(128, 0);
  reader->ReadRefTabRefs(&freeList);
  reader->Read(&serialCount);
  const void* serials = nullptr;
  reader->GetDataPointer(&serials, RefSlots * sizeof(u32));
  reader->CheckMarker(RefsMarker);
  std::vector<ZBaseGeom*> nodes(RefSlots);
  bool fits =
      slotCount == RefSlots && shift == RefBits && issued <= RefSlots && serialCount == RefSlots && serials;
  for (ZBaseGeom*& node : nodes) {
    s32 index = EndOfList;
    reader->Read(&index);
    if (index == EndOfList) continue;
    fits = fits && InPool(index, m_nodeCount);
    node = fits ? NodeAtSlot(u32(index)) : nullptr;
  }
  REFTABITER it;
  freeList.StartLoop(&it);
  while (uword* record = freeList.GetNextRecordNoCheck(&it))
    fits = fits && record[0] >= 1 && record[0] <= issued;
  if (!fits || reader->HasFailed()) {
    ZLOG("ERROR: The saved game's reference table does not fit the scene");
    return false;
  }
  std::vector<u32> words(RefSlots);
  memcpy(words.data(), serials, RefSlots * sizeof(u32));
  m_refTable->SetIssuedCount(issued);
  m_refTable->LoadFreeList(&freeList);
  m_refTable->LoadSerials(words.data(), RefSlots);
  std::copy(nodes.begin(), nodes.end(), m_refSlots);
  return true;
}

bool GeomBuffer::ReadNewGeoms(ZLoadGame* reader) {
  for (;;) {
    reader->SelectBuffer(SAVEBUFFER_NEWGEOMS);
    s32 index = EndOfList;
    reader->Read(&index);
    if (index == EndOfList) return true;
    if (reader->HasFailed() || !InPool(index, m_nodeCount)) {
      ZLOG("ERROR: The saved game makes node %d, which the scene does not have", index);
      return false;
    }
    if (!ReadNewGeom(reader, u32(index))) return false;
  }
}

bool GeomBuffer::ReadNewGeom(ZLoadGame* reader, u32 slot) {
  uword offset = uword(slot) * NodeSize;
  // A live node stays what it is: a save that wants its slot does not fit the scene.
  if (!NodeAtSlot(slot)->Has(ZBaseGeom::Free) || !m_nodes.Reserve(offset, NodeSize)) {
    ZLOG("%d, %d", int(slot * NodeStride), int(NodeStride));
    ZLOG("ERROR: The saved game makes a geom in slot %u, which the scene uses", slot);
    return false;
  }
  ZBaseGeom* node = ConstructNodes(offset, 1);
  node->ModifyFlags(ZBaseGeom::Moved, ZBaseGeom::SceneNode);
  u32 ref = 0, type = 0;
  s32 nameOffset = EndOfList, dataOffset = EndOfList;
  reader->Read(&ref);
  uword* cached = CacheWord(node);
  if (cached) *cached = ref;
  reader->Read(&nameOffset);
  const char* name = nullptr;
  if (nameOffset != EndOfList) {
    void* pooled = nullptr;
    size_t poolSize = ZSavePointer::BlockSize(ZSavePointer::NameBlock);
    if (ZSavePointer::Decode(ZSavePointer::NameBlock, u32(nameOffset), &pooled) &&
        memchr(pooled, 0, poolSize - u32(nameOffset)))
      name = static_cast<const char*>(pooled);
  } else {
    u16 length = 0;
    const void* bytes = nullptr;
    reader->Read(&length);
    reader->GetDataPointer(&bytes, length);
    if (bytes && length && static_cast<const char*>(bytes)[length - 1] == 0)
      name = static_cast<const char*>(bytes);
  }
  reader->Read(&type);
  reader->Read(&dataOffset);
  ZEngineDataBase* database = EngineDataBase();
  bool fits =
      name && (ref == 0 || cached) &&
      (dataOffset == EndOfList ||
       ZPackedScene::PropertyListFits(database->GetBufData(), database->GetBufDataSize(), u32(dataOffset)));
  if (!fits || reader->HasFailed() || !CreateGeomByType(*name ? name : nullptr, type, node)) {
    ZLOG("ERROR: The saved game's geom in slot %u could not be made again", slot);
    return false;
  }
  // Its class properties lie in the scene's data, where the geom it was copied from has them.
  if (ZGEOM* owner = node->GetOwner(); owner && dataOffset != EndOfList) {
    owner->GetExtraData();
    owner->SetPropertyChunk(database->GetBufData() + dataOffset);
  }
  return true;
}

bool GeomBuffer::ReadGeomsData(ZLoadGame* reader) {
  for (;;) {
    reader->SelectBuffer(SAVEBUFFER_GEOMSDATAINFO);
    s32 index = EndOfList;
    reader->Read(&index);
    if (reader->HasFailed()) return false;
    if (index == EndOfList) return true;
    ZBaseGeom* node = SavedNode(index, "its state");
    if (!node) return false;
    reader->SelectBuffer(SAVEBUFFER_GEOMSDATA);
    reader->CheckMarker(GeomMarker);
    if (!node->Load(reader) || reader->HasFailed()) {
      ZLOG("ERROR: Geom %s could not be loaded", node->GetName());
      CallFatalErrorHook();
      return false;
    }
    // The moved-node list starts empty after a load: a node saved while in it must be let in again.
    node->ModifyFlags(0, ZBaseGeom::InMovedList);
  }
}

bool GeomBuffer::ReadAttachTable(ZLoadGame* reader) {
  struct Dynamic {
    ZBaseGeom* node;
    u32 flags;
  };
  std::vector<Dynamic> dynamic;
  // A node joins one group once, and never a group inside itself.
  auto attachable = [](ZBaseGeom* node, ZBaseGeom* group) {
    if (node->GetParent()) return false;
    for (ZBaseGeom* above = group; above; above = above->GetParent()) {
      if (above == node) return false;
    }
    return true;
  };
  auto attach = [&]() {
    reader->SelectBuffer(SAVEBUFFER_ATTACHTABLE);
    for (;;) {
      u16 index = EndOfTable;
      reader->Read(&index);
      if (index == EndOfTable) return !reader->HasFailed();
      ZBaseGeom* groupNode = SavedNode(index, "a group");
      if (!groupNode || !groupNode->GetOwner() || !groupNode->GetOwner()->IsGroup()) return false;
      auto* group = static_cast<ZGROUP*>(groupNode->GetOwner());
      for (;;) {
        u16 first = EndOfTable, last = EndOfTable;
        reader->Read(&first);
        if (first == EndOfTable) break;
        reader->Read(&last);
        if (reader->HasFailed() || first > last || last >= m_nodeCount) return false;
        for (u32 slot = first; slot <= last; ++slot) {
          ZBaseGeom* node = NodeAtSlot(slot);
          if (node->Has(ZBaseGeom::Free)) continue;
          if (!attachable(node, groupNode)) return false;
          // Dynamic nodes join as static ones and become dynamic again below their new parents.
          if (node->Has(ZBaseGeom::Dynamic)) {
            dynamic.push_back({node, node->GetFlags()});
            node->ModifyFlags(0, ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign);
          }
          group->AddChild(node);
        }
      }
    }
  };
  bool attached = attach();
  for (const Dynamic& entry : dynamic) {
    entry.node->SetDynamic(true);
    if (entry.flags & ZBaseGeom::RoomAssign) entry.node->SetRoomAssign(true);
  }
  if (!attached) ZLOG("ERROR: The saved game's group table does not fit the scene");
  return attached;
}

bool GeomBuffer::ReadEvents(ZLoadGame* reader) {
  ZEngineDataBase* database = EngineDataBase();
  // The routines of the scene file: the fresh scene numbered them as the saved one did.
  SceneRoutines scene;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object)) {
    if (!(object->GetFlags() & ROUTINE_RUNTIME)) scene.bySerial.emplace(object->GetSerial(), object);
  }
  database->AllowEventCreation();
  bool loaded = true;
  for (;;) {
    reader->SelectBuffer(SAVEBUFFER_EVENTSINFO);
    s32 index = EndOfList;
    reader->Read(&index);
    if (!reader->HasFailed() && index == EndOfList) break;
    ZBaseGeom* node = reader->HasFailed() ? nullptr : SavedNode(index, "routines");
    if (!node || !node->GetOwner() || !ReadNodeEvents(reader, node, scene)) {
      loaded = false;
      break;
    }
  }
  database->ForbidEventCreation();
  return loaded;
}

bool GeomBuffer::ReadNodeEvents(ZLoadGame* reader, ZBaseGeom* node, const SceneRoutines& scene) {
  ZGEOM* owner = node->GetOwner();
  for (;;) {
    reader->SelectBuffer(SAVEBUFFER_NEWRUNTIMEEVENTS);
    s32 word = EndOfList;
    reader->Read(&word);
    if (reader->HasFailed()) return false;
    if (word == EndOfList) return true;
    ZEventBase* routine = nullptr;
    if (u32(word) != RuntimeEvent) {
      auto found = scene.bySerial.find(u32(word));
      routine = found == scene.bySerial.end() ? nullptr : found->second;
    } else {
      u8 classCall = 0;
      u32 value = 0, serial = 0;
      reader->Read(&classCall);
      reader->Read(&value);
      reader->Read(&serial);
      if (classCall == 1) {
        routine = owner->AddClassCall(value, 0);
      } else {
        char* className = nullptr;
        reader->Read(&className);
        if (className) routine = owner->CreateEvent(className, 0);
        EngineFree(className);
      }
    }
    if (!routine || reader->HasFailed()) {
      ZLOG("ERROR: A routine of geom %s could not be found or made again", node->GetName());
      return false;
    }
    reader->SelectBuffer(SAVEBUFFER_EVENTSDATA);
    u32 tag = 0;
    reader->Read(&tag);
    if (tag != RoutineTag) {
      ZLOG("ERROR: The saved record of a routine of geom %s is damaged", node->GetName());
      return false;
    }
    routine->Load(reader);
    u8 state = 0;
    reader->Read(&state);
    if (state) {
      routine->ModifyFlags(ROUTINE_SAVEMARK, ~0u);
      routine->LoadState(reader);
      if (!ReachedBase(routine, "loading")) return false;
    }
    if (reader->HasFailed()) return false;
  }
}

void GeomBuffer::PostLoadTrees() {
  ZEngineDataBase* database = EngineDataBase();
  // References, not pointers: a hook may delete nodes of the walk.
  std::vector<u32> refs;
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    ZBaseGeom* top = NodeAtSlot(slot);
    if (top->Has(ZBaseGeom::Free) || top->GetParent()) continue;
    for (ZBaseGeom* node = top; node; node = node->NextInSubtree(top))
      refs.push_back(database->RefFromNode(node));
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (u32 ref : refs) {
      ZBaseGeom* node = database->NodeFromRef(ref);
      if (!node) continue;
      pass == 0 ? node->PostLoad() : node->PostLoad2();
      // The hook may have deleted the geom.
      ZGEOM* owner = database->NodeFromRef(ref) == node ? node->GetOwner() : nullptr;
      if (!owner) continue;
      owner->ForEachEvent([pass](ZEventBase* routine) {
        routine->PostLoad(pass);
        return true;
      });
    }
  }
}
