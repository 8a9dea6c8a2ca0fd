// The GeomBuffer in saved games. Objects that came with the scene file keep their pool slots and
// are only updated; objects made at run time are made again in their old slots with their old
// references; deleted scene objects are deleted again; the group hierarchy comes back from a
// compact table of child runs, each group's children in the order the save walked them (the order
// they had); routines are matched by their serial numbers or made again by class.
//
// What is read comes from outside: every index, run and reference is checked against the pool
// before it is used, and a save that does not fit the scene fails the load. CheckSavedGeoms runs the
// same checks over a model of the pool before a restore leaves the running scene, so a save that
// could only fail half-way is refused while the game still runs.
#include <algorithm>
#include <cstring>
#include <memory>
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
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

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

// A node's inactive bit lifted for the scope's life and set again on every way out, without
// activating or deactivating anything below it.
class InactiveLifted {
 public:
  explicit InactiveLifted(ZBaseGeom* node) : m_node(node->Has(ZBaseGeom::Inactive) ? node : nullptr) {
    if (m_node) m_node->ModifyFlags(0, ZBaseGeom::Inactive);
  }
  ~InactiveLifted() {
    if (m_node) m_node->ModifyFlags(ZBaseGeom::Inactive, 0);
  }
  InactiveLifted(const InactiveLifted&) = delete;
  InactiveLifted& operator=(const InactiveLifted&) = delete;

 private:
  ZBaseGeom* m_node;
};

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

bool HasGeomBuffers(ZLoadGame* reader) {
  for (int type = FirstGeomBuffer; type <= LastGeomBuffer; ++type) {
    if (!reader->HasBuffer(type)) {
      ZLOG("ERROR: The saved game lacks its buffer %s", ZSaveGame::BufferName(u32(type) + 1));
      return false;
    }
  }
  return true;
}

void NoSuchNode(s32 index, const char* what) {
  ZLOG("ERROR: The saved game names node %d for %s, which the scene does not have", index, what);
}

void SlotInUse(u32 slot) {
  ZLOG("%d, %d", int(slot * GeomBuffer::NodeStride), int(GeomBuffer::NodeStride));
  ZLOG("ERROR: The saved game makes a geom in slot %u, which the scene uses", slot);
}

struct EngineFreer {
  void operator()(char* block) const { EngineFree(block); }
};

}  // namespace

// The reference table as saved, read whole before the table takes it.
struct GeomBuffer::SavedRefs {
  u32 issued = 0;
  REFTAB freeList{128, 0};
  std::vector<u32> serials = std::vector<u32>(RefSlots);
  std::vector<s32> slots = std::vector<s32>(RefSlots, EndOfList);
};

// A node made at run time as saved in NEWGEOMS, after its slot.
struct GeomBuffer::SavedNewGeom {
  u32 ref = 0;
  const char* name = nullptr;  // inside the scene's name data or the reader's buffer
  u32 type = 0;
  s32 dataOffset = EndOfList;
};

// One entry of a node's routine list in NEWRUNTIMEEVENTS: a scene routine's serial, or the
// RuntimeEvent word with what makes the routine again.
struct GeomBuffer::SavedRoutine {
  s32 word = EndOfList;
  u8 classCall = 0;
  u32 value = 0;
  u32 serial = 0;
  std::unique_ptr<char, EngineFreer> className;
};

// The pool as a restore would find it, for checking a save before the running scene is left: the
// same scene loaded fresh holds every scene node, those deleted during play too, and nothing made
// at run time. What the running scene cannot tell (the class of a deleted scene node) counts as
// fitting: only what the load itself would refuse is refused.
struct GeomBuffer::PoolModel {
  enum : u8 { No, Yes, Unknown };
  std::vector<u8> live;
  std::vector<u8> group;
  // Parent slot of each node attached while the group table is checked.
  std::vector<s32> parent;
};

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
  if (!database || !HasGeomBuffers(reader)) return false;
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
  WalkRanks ranks;
  loaded = loaded && ReadGeomsData(reader, &ranks) && ReadAttachTable(reader, ranks) && ReadEvents(reader);
  if (loaded) {
    // A routine made later never takes the serial of one that is there (a damaged save may hold a
    // counter behind its own routines).
    database->SetObjectCounter(std::max(counts.serialCounter, SerialEnd()));
    PostLoadTrees();
  }
  if (!loaded) ZLOG("ERROR: The saved game could not be brought into the scene");
  return loaded;
}

u32 GeomBuffer::SerialEnd() {
  u32 end = 0;
  for (ZEventBase* object = EngineDataBase()->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object))
    end = std::max(end, object->GetSerial() + 1);
  return end;
}

ZBaseGeom* GeomBuffer::SavedNode(s32 index, const char* what) {
  ZBaseGeom* node = InPool(index, m_nodeCount) ? NodeAtSlot(u32(index)) : nullptr;
  if (node && !node->Has(ZBaseGeom::Free)) return node;
  NoSuchNode(index, what);
  return nullptr;
}

bool GeomBuffer::ReadCounts(ZLoadGame* reader, LoadedCounts* counts) const {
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

bool GeomBuffer::ReadDeletedSerials(ZLoadGame* reader, std::vector<u32>* serials) {
  reader->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEEVENTS);
  for (;;) {
    s32 serial = EndOfList;
    reader->Read(&serial);
    if (serial == EndOfList || reader->HasFailed()) break;
    serials->push_back(u32(serial));
  }
  return !reader->HasFailed();
}

bool GeomBuffer::DeleteSavedEvents(ZLoadGame* reader) {
  std::vector<u32> serials;
  if (!ReadDeletedSerials(reader, &serials)) return false;
  ZEngineDataBase* database = EngineDataBase();
  std::unordered_multimap<u32, ZEventBase*> bySerial;
  for (ZEventBase* object = database->GetFirstUpdateObject(); object;
       object = ZEngineDataBase::GetNextUpdateObject(object))
    bySerial.emplace(object->GetSerial(), object);
  std::vector<ZEventBase*> deleted;
  for (u32 serial : serials) {
    auto [first, last] = bySerial.equal_range(serial);
    for (auto it = first; it != last; ++it) deleted.push_back(it->second);
    bySerial.erase(serial);
  }
  for (ZEventBase* routine : deleted) routine->Remove(routine->GetOwner());
  return true;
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

bool GeomBuffer::ReadDeletedGeoms(ZLoadGame* reader, std::vector<u32>* slots) const {
  reader->SelectBuffer(SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS);
  for (;;) {
    s32 index = EndOfList;
    reader->Read(&index);
    if (index == EndOfList) return true;
    if (reader->HasFailed() || !InPool(index, m_nodeCount)) {
      ZLOG("ERROR: The saved game deletes node %d, which the scene does not have", index);
      return false;
    }
    slots->push_back(u32(index));
  }
}

bool GeomBuffer::DeleteSavedGeoms(ZLoadGame* reader) {
  std::vector<u32> slots;
  if (!ReadDeletedGeoms(reader, &slots)) return false;
  for (u32 slot : slots) {
    ZBaseGeom* node = NodeAtSlot(slot);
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

bool GeomBuffer::ReadSavedRefs(ZLoadGame* reader, SavedRefs* refs) const {
  reader->SelectBuffer(SAVEBUFFER_GEOMREFS);
  u32 slotCount = 0, serialCount = 0;
  s32 shift = 0;
  reader->Read(&refs->issued);
  reader->Read(&slotCount);
  reader->Read(&shift);
  reader->ReadRefTabRefs(&refs->freeList);
  reader->Read(&serialCount);
  const void* serials = nullptr;
  reader->GetDataPointer(&serials, RefSlots * sizeof(u32));
  reader->CheckMarker(RefsMarker);
  bool fits = slotCount == RefSlots && shift == RefBits && refs->issued <= RefSlots &&
              serialCount == RefSlots && serials;
  for (s32& index : refs->slots) {
    reader->Read(&index);
    fits = fits && (index == EndOfList || InPool(index, m_nodeCount));
  }
  REFTABITER it;
  refs->freeList.StartLoop(&it);
  while (uword* record = refs->freeList.GetNextRecordNoCheck(&it))
    fits = fits && record[0] >= 1 && record[0] <= refs->issued;
  if (!fits || reader->HasFailed()) {
    ZLOG("ERROR: The saved game's reference table does not fit the scene");
    return false;
  }
  memcpy(refs->serials.data(), serials, RefSlots * sizeof(u32));
  return true;
}

bool GeomBuffer::ReadRefTable(ZLoadGame* reader) {
  SavedRefs refs;
  if (!ReadSavedRefs(reader, &refs)) return false;
  m_refTable->SetIssuedCount(refs.issued);
  m_refTable->LoadFreeList(&refs.freeList);
  m_refTable->LoadSerials(refs.serials.data(), RefSlots);
  for (int i = 0; i < RefSlots; ++i)
    m_refSlots[i] = refs.slots[size_t(i)] == EndOfList ? nullptr : NodeAtSlot(u32(refs.slots[size_t(i)]));
  return true;
}

bool GeomBuffer::ReadNewGeomSlot(ZLoadGame* reader, s32* index) const {
  reader->SelectBuffer(SAVEBUFFER_NEWGEOMS);
  reader->Read(index);
  if (*index == EndOfList) return true;
  if (reader->HasFailed() || !InPool(*index, m_nodeCount)) {
    ZLOG("ERROR: The saved game makes node %d, which the scene does not have", *index);
    return false;
  }
  return true;
}

bool GeomBuffer::ReadNewGeoms(ZLoadGame* reader) {
  for (;;) {
    s32 index = EndOfList;
    if (!ReadNewGeomSlot(reader, &index)) return false;
    if (index == EndOfList) return true;
    if (!ReadNewGeom(reader, u32(index))) return false;
  }
}

bool GeomBuffer::ReadSavedNewGeom(ZLoadGame* reader, SavedNewGeom* geom) const {
  s32 nameOffset = EndOfList;
  reader->Read(&geom->ref);
  reader->Read(&nameOffset);
  if (nameOffset != EndOfList) {
    void* pooled = nullptr;
    size_t poolSize = ZSavePointer::BlockSize(ZSavePointer::NameBlock);
    if (ZSavePointer::Decode(ZSavePointer::NameBlock, u32(nameOffset), &pooled) &&
        memchr(pooled, 0, poolSize - u32(nameOffset)))
      geom->name = static_cast<const char*>(pooled);
  } else {
    u16 length = 0;
    const void* bytes = nullptr;
    reader->Read(&length);
    reader->GetDataPointer(&bytes, length);
    if (bytes && length && static_cast<const char*>(bytes)[length - 1] == 0)
      geom->name = static_cast<const char*>(bytes);
  }
  reader->Read(&geom->type);
  reader->Read(&geom->dataOffset);
  ZEngineDataBase* database = EngineDataBase();
  return geom->name && !reader->HasFailed() &&
         (geom->dataOffset == EndOfList ||
          ZPackedScene::PropertyListFits(database->GetBufData(), database->GetBufDataSize(),
                                         u32(geom->dataOffset)));
}

bool GeomBuffer::ReadNewGeom(ZLoadGame* reader, u32 slot) {
  uword offset = uword(slot) * NodeSize;
  // A live node stays what it is: a save that wants its slot does not fit the scene.
  if (!NodeAtSlot(slot)->Has(ZBaseGeom::Free) || !m_nodes.Reserve(offset, NodeSize)) {
    SlotInUse(slot);
    return false;
  }
  ZBaseGeom* node = ConstructNodes(offset, 1);
  node->ModifyFlags(ZBaseGeom::Moved, ZBaseGeom::SceneNode);
  SavedNewGeom geom;
  bool read = ReadSavedNewGeom(reader, &geom);
  uword* cached = CacheWord(node);
  if (cached) *cached = geom.ref;
  if (!read || (geom.ref && !cached) ||
      !CreateGeomByType(*geom.name ? geom.name : nullptr, geom.type, node)) {
    ZLOG("ERROR: The saved game's geom in slot %u could not be made again", slot);
    return false;
  }
  // Its class properties lie in the scene's data, where the geom it was copied from has them.
  ZEngineDataBase* database = EngineDataBase();
  if (ZGEOM* owner = node->GetOwner(); owner && geom.dataOffset != EndOfList) {
    owner->GetExtraData();
    owner->SetPropertyChunk(database->GetBufData() + geom.dataOffset);
  }
  return true;
}

bool GeomBuffer::ReadGeomsData(ZLoadGame* reader, WalkRanks* ranks) {
  ranks->assign(m_nodeCount, WalkRanks::value_type(-1));
  for (u32 rank = 0;; ++rank) {
    reader->SelectBuffer(SAVEBUFFER_GEOMSDATAINFO);
    s32 index = EndOfList;
    reader->Read(&index);
    if (reader->HasFailed()) return false;
    if (index == EndOfList) return true;
    ZBaseGeom* node = SavedNode(index, "its state");
    if (!node) return false;
    (*ranks)[u32(index)] = rank;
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

template <class Group, class Child>
bool GeomBuffer::WalkAttachTable(ZLoadGame* reader, Group onGroup, Child onChild) const {
  reader->SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  for (;;) {
    u16 index = EndOfTable;
    reader->Read(&index);
    if (index == EndOfTable) return !reader->HasFailed();
    if (!onGroup(index)) return false;
    for (;;) {
      u16 first = EndOfTable, last = EndOfTable;
      reader->Read(&first);
      if (first == EndOfTable) break;
      reader->Read(&last);
      if (reader->HasFailed() || first > last || last >= m_nodeCount) return false;
      for (u32 slot = first; slot <= last; ++slot) {
        if (!onChild(slot)) return false;
      }
    }
  }
}

bool GeomBuffer::ReadAttachTable(ZLoadGame* reader, const WalkRanks& ranks) {
  struct Dynamic {
    ZBaseGeom* node;
    u32 flags;
  };
  std::vector<Dynamic> dynamic;
  // A group's children wait until its runs are read, then join it in their saved order.
  std::vector<ZBaseGeom*> children;
  std::vector<u8> claimed(m_nodeCount, 0);
  // A node joins one group once, and never a group inside itself.
  auto attachable = [&](ZBaseGeom* node, ZBaseGeom* group) {
    if (node->GetParent() || claimed[SlotOf(node)]) return false;
    for (ZBaseGeom* above = group; above; above = above->GetParent()) {
      if (above == node) return false;
    }
    return true;
  };
  ZBaseGeom* groupNode = nullptr;
  auto attachChildren = [&] {
    if (groupNode) AttachInWalkOrder(static_cast<ZGROUP*>(groupNode->GetOwner()), &children, ranks);
    children.clear();
  };
  auto onGroup = [&](u16 index) {
    attachChildren();
    groupNode = SavedNode(index, "a group");
    if (groupNode && groupNode->GetOwner() && groupNode->GetOwner()->IsGroup()) return true;
    groupNode = nullptr;
    return false;
  };
  auto onChild = [&](u32 slot) {
    ZBaseGeom* node = NodeAtSlot(slot);
    if (node->Has(ZBaseGeom::Free)) return true;
    if (!attachable(node, groupNode)) return false;
    claimed[slot] = 1;
    // Dynamic nodes join as static ones and become dynamic again below their new parents.
    if (node->Has(ZBaseGeom::Dynamic)) {
      dynamic.push_back({node, node->GetFlags()});
      node->ModifyFlags(0, ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign);
    }
    children.push_back(node);
    return true;
  };
  bool attached = WalkAttachTable(reader, onGroup, onChild);
  attachChildren();
  for (const Dynamic& entry : dynamic) {
    entry.node->SetDynamic(true);
    if (entry.flags & ZBaseGeom::RoomAssign) entry.node->SetRoomAssign(true);
  }
  if (!attached) ZLOG("ERROR: The saved game's group table does not fit the scene");
  return attached;
}

// The table names a group's children by runs of slots, which keep no order; the save walked each
// group's children in their order, so their ranks in that walk give it back (a child the walk did
// not name goes last, in slot order). AddChild puts a group at the head of the chain and any other
// child at its tail: the groups are added last first. A hidden group hides what joins it and an
// inactive one deactivates it; each child keeps the hidden and inactive bits it was saved with.
void GeomBuffer::AttachInWalkOrder(ZGROUP* group, std::vector<ZBaseGeom*>* children,
                                   const WalkRanks& ranks) const {
  std::stable_sort(children->begin(), children->end(),
                   [&](ZBaseGeom* a, ZBaseGeom* b) { return ranks[SlotOf(a)] < ranks[SlotOf(b)]; });
  auto isGroup = [](ZBaseGeom* node) { return node->GetOwner() && node->GetOwner()->IsGroup(); };
  auto attach = [group](ZBaseGeom* child) {
    const bool hidden = child->Has(ZBaseGeom::Hidden);
    group->AddChild(child);
    child->SetHidden(hidden);
  };
  // The group counts as active while its children join: a child may have been active below it when
  // saved, as the scene's data may place it, and its routines ran on.
  const InactiveLifted lifted(group->GetNode());
  for (auto child = children->rbegin(); child != children->rend(); ++child)
    if (isGroup(*child)) attach(*child);
  for (ZBaseGeom* child : *children)
    if (!isGroup(child)) attach(child);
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

bool GeomBuffer::ReadSavedRoutine(ZLoadGame* reader, SavedRoutine* routine) {
  reader->SelectBuffer(SAVEBUFFER_NEWRUNTIMEEVENTS);
  reader->Read(&routine->word);
  if (!reader->HasFailed() && u32(routine->word) == RuntimeEvent) {
    reader->Read(&routine->classCall);
    reader->Read(&routine->value);
    reader->Read(&routine->serial);
    if (routine->classCall != 1) {
      char* className = nullptr;
      reader->Read(&className);
      routine->className.reset(className);
    }
  }
  return !reader->HasFailed();
}

ZEventBase* GeomBuffer::MakeRoutineAgain(ZGEOM* owner, const SavedRoutine& saved) {
  // The database numbers the routine it registers next from its counter: set to the saved serial,
  // the routine comes back under it, so the frame list orders it as before and a second save writes
  // the same serial. The counter is set for good once every routine is back (SerialEnd).
  ZEngineDataBase* database = EngineDataBase();
  database->SetObjectCounter(saved.serial);
  if (saved.classCall == 1) return owner->AddClassCall(saved.value, 0);
  return saved.className ? owner->CreateEvent(saved.className.get(), 0) : nullptr;
}

bool GeomBuffer::ReadNodeEvents(ZLoadGame* reader, ZBaseGeom* node, const SceneRoutines& scene) {
  ZGEOM* owner = node->GetOwner();
  for (;;) {
    SavedRoutine saved;
    if (!ReadSavedRoutine(reader, &saved)) return false;
    if (saved.word == EndOfList) return true;
    ZEventBase* routine = nullptr;
    if (u32(saved.word) != RuntimeEvent) {
      auto found = scene.bySerial.find(u32(saved.word));
      routine = found == scene.bySerial.end() ? nullptr : found->second;
    } else {
      routine = MakeRoutineAgain(owner, saved);
    }
    if (!routine) {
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
      const bool taken = routine->LoadState(reader);
      if (!ReachedBase(routine, "loading")) return false;
      if (!taken) {
        ZLOG("ERROR: The saved state of routine %s of geom %s is damaged", ClassNameOf(routine),
             node->GetName());
        return false;
      }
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

// Checking ahead -----------------------------------------------------------------------------------

bool GeomBuffer::CheckSavedGeoms(ZLoadGame* reader) const {
  LoadedCounts counts;
  std::vector<u32> serials, deleted;
  SavedRefs refs;
  if (!HasGeomBuffers(reader) || !ReadCounts(reader, &counts) || !ReadDeletedSerials(reader, &serials) ||
      !ReadDeletedGeoms(reader, &deleted) || !ReadSavedRefs(reader, &refs))
    return false;
  PoolModel pool = FreshPoolModel();
  for (u32 slot : deleted) pool.live[slot] = PoolModel::No;
  return CheckNewGeoms(reader, &pool) && CheckGeomsData(reader, pool) && CheckAttachTable(reader, &pool) &&
         CheckEvents(reader, pool);
}

GeomBuffer::PoolModel GeomBuffer::FreshPoolModel() const {
  PoolModel pool;
  pool.live.assign(m_nodeCount, PoolModel::No);
  pool.group.assign(m_nodeCount, PoolModel::No);
  pool.parent.assign(m_nodeCount, EndOfList);
  std::vector<u8> taken = TakenSlots();
  for (u32 slot = 0; slot < m_nodeCount; ++slot) {
    ZBaseGeom* node = NodeAtSlot(slot);
    if (!taken[slot]) continue;
    if (node->Has(ZBaseGeom::Free)) {
      // A scene node deleted during play keeps its slot and comes back with the scene.
      pool.live[slot] = PoolModel::Yes;
      pool.group[slot] = PoolModel::Unknown;
    } else if (node->Has(ZBaseGeom::SceneNode)) {
      ZGEOM* owner = node->GetOwner();
      pool.live[slot] = PoolModel::Yes;
      pool.group[slot] = owner && owner->IsGroup() ? PoolModel::Yes : PoolModel::No;
    }
  }
  return pool;
}

bool GeomBuffer::CheckNewGeoms(ZLoadGame* reader, PoolModel* pool) const {
  for (;;) {
    s32 index = EndOfList;
    if (!ReadNewGeomSlot(reader, &index)) return false;
    if (index == EndOfList) return true;
    u32 slot = u32(index);
    if (pool->live[slot] == PoolModel::Yes) {
      SlotInUse(slot);
      return false;
    }
    SavedNewGeom geom;
    if (!ReadSavedNewGeom(reader, &geom) || !ZEngineDataBase::FindGeomClassInfoByTypeId(geom.type)) {
      ZLOG("ERROR: The saved game's geom in slot %u could not be made again", slot);
      return false;
    }
    pool->live[slot] = PoolModel::Yes;
    pool->group[slot] = geom.type & GEOMTYPE_GROUP ? PoolModel::Yes : PoolModel::No;
  }
}

bool GeomBuffer::CheckGeomsData(ZLoadGame* reader, const PoolModel& pool) const {
  // Only the indices: each record is the object's own and is read by the object.
  reader->SelectBuffer(SAVEBUFFER_GEOMSDATAINFO);
  for (;;) {
    s32 index = EndOfList;
    reader->Read(&index);
    if (reader->HasFailed()) return false;
    if (index == EndOfList) return true;
    if (!InPool(index, m_nodeCount) || pool.live[u32(index)] == PoolModel::No) {
      NoSuchNode(index, "its state");
      return false;
    }
  }
}

bool GeomBuffer::CheckAttachTable(ZLoadGame* reader, PoolModel* pool) const {
  s32 group = EndOfList;
  auto onGroup = [&](u16 index) {
    if (!InPool(index, m_nodeCount) || pool->live[index] == PoolModel::No) {
      NoSuchNode(index, "a group");
      return false;
    }
    group = index;
    return pool->group[index] != PoolModel::No;
  };
  auto onChild = [&](u32 slot) {
    if (pool->live[slot] == PoolModel::No) return true;
    if (pool->parent[slot] != EndOfList) return false;
    for (s32 above = group; above != EndOfList; above = pool->parent[u32(above)]) {
      if (above == s32(slot)) return false;
    }
    pool->parent[slot] = group;
    return true;
  };
  if (WalkAttachTable(reader, onGroup, onChild)) return true;
  ZLOG("ERROR: The saved game's group table does not fit the scene");
  return false;
}

bool GeomBuffer::CheckEvents(ZLoadGame* reader, const PoolModel& pool) const {
  for (;;) {
    reader->SelectBuffer(SAVEBUFFER_EVENTSINFO);
    s32 index = EndOfList;
    reader->Read(&index);
    if (reader->HasFailed()) return false;
    if (index == EndOfList) return true;
    if (!InPool(index, m_nodeCount) || pool.live[u32(index)] == PoolModel::No) {
      NoSuchNode(index, "routines");
      return false;
    }
    // A scene routine's serial is left to the load: the scene's routines of deleted nodes are not
    // known here. A routine made again by class must name a class there is.
    for (;;) {
      SavedRoutine saved;
      if (!ReadSavedRoutine(reader, &saved)) return false;
      if (saved.word == EndOfList) break;
      bool byClass = u32(saved.word) == RuntimeEvent && saved.classCall != 1;
      if (byClass &&
          (!saved.className || !ZEngineDataBase::FindClassInfo(saved.className.get(), CLASSINFO_ROUTINE))) {
        ZLOG("ERROR: A routine of node %d could not be found or made again", index);
        return false;
      }
    }
  }
}
