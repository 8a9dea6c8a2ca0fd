// Whole-object operations of the geom: initialisation, duplication with fresh initialisation, name
// paths, copies of the extra data, the property chunk, the named timed entries and the debug dump.
#include <cstdio>
#include <cstring>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr u32 ParticleTemplateType = 0x2000E5;
constexpr u32 BaseFamilyBits = 0x7F000000;

// Named entries: 4 records per block; the reference word holds 1; the extra words follow.
constexpr int EntryRecords = 4;
// Word 0 of a record is the reference word, so these indexes start at 1. EntryWords counts the
// extra words without word 0: a record spans six words, 0 to 5, and the last index equals the
// count.
enum EntryWord {
  EntryRate = 1,
  EntryStart = 2,
  EntryValue = 3,
  EntryName = 4,
  EntryList = 5,
  EntryWords = 5
};
constexpr int EntryListRecords = 16;
constexpr float DefaultEntryRate = 25.0f;

// Property chunk: header word (top bit set; bit 30: the items lie at a stored offset; low 30 bits:
// the chunk's size in bytes), item count, then the items or their offset from the chunk's start.
// Each item: number, size (low 30 bits), then its bytes, padded to 4.
constexpr u32 ChunkValid = 0x80000000;
constexpr u32 ChunkItemsAtOffset = 0x40000000;
// Also applied to an item's size word, whose top two bits are therefore ignored.
constexpr u32 ChunkSizeMask = 0x3FFFFFFF;

// Answers false while there is no database, so callers then treat the block as ordinary engine
// memory.
bool InNamePool(const void* address) {
  ZEngineDataBase* database = EngineDataBase();
  return database && database->IsInNamePool(address);
}

// Shared memory: one more holder.
void Share(void* block) {
  // Blocks in the name pool are not counted, and null is accepted, so callers can pass an optional
  // block straight in.
  if (block && SysMem && !InNamePool(block)) SysMem->AddLink(block);
}

// One holder less; true when the block is to be deleted now.
bool Unshare(void* block) { return !SysMem || SysMem->ReleaseLink(block); }

// The text must not be null. The result is null when the allocation fails, otherwise a separate
// copy in engine memory that includes the terminating zero.
char* CopyText(const char* text) {
  size_t length = strlen(text) + 1;
  auto* copy = static_cast<char*>(EngineAlloc(length));
  if (copy) memcpy(copy, text, length);
  return copy;
}

const char* EntryNameOf(const uword* record) { return reinterpret_cast<const char*>(record[EntryName]); }

LINKREFTAB* EntryListOf(const uword* record) { return reinterpret_cast<LINKREFTAB*>(record[EntryList]); }

}  // namespace

// Initialisation ---------------------------------------------------------------------------------

void ZGEOM::CollectSubtreeRefs(REFTAB* refs) {
  // The geom's own reference goes in first, so a group is initialised before its children. A geom
  // that is no group, or has no node, yields just this one record.
  refs->Add(RefOf(this));
  if (!IsGroup() || !m_node) return;
  // The group's own node is the starting cursor: the first GetNextChild moves from it to a child,
  // and null ends the walk.
  ZBaseGeom* child = m_node;
  for (GetNextChild(&child); child; GetNextChild(&child)) {
    ZEngineDataBase* database = EngineDataBase();
    refs->Add(database ? database->RefFromNode(child) : 0);
  }
}

// Runs one geom through PreInit, EVENT_INIT, EVENT_START and PostInit, in that order. The geom is
// looked up from its reference because a handler of a geom visited earlier may have deleted it.
// The answer is false when the geom is gone before or after any step.
bool ZGEOM::InitialiseNode(u32 ref, bool alwaysPostInit) {
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* node = database ? database->NodeFromRef(ref) : nullptr;
  ZGEOM* geom = node ? node->GetOwner() : nullptr;
  if (!geom) return false;
  bool wasInitialised = node->Has(ZBaseGeom::Initialised);
  // In this mode a node that already carries the flag is left entirely alone; otherwise its
  // routines are still offered init and start, and DeliverEvent skips those that have had them.
  if (alwaysPostInit && wasInitialised) return true;
  if (!wasInitialised) geom->PreInit();
  // Each step may run code that deletes the geom, so the reference is tested before geom or node
  // is touched again.
  if (!RefAlive(ref)) return false;
  geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
  if (!RefAlive(ref)) return false;
  geom->CallEvent(EVENT_START, 0, 0, nullptr);
  if (!RefAlive(ref)) return false;
  // CallEvent sets the node's flag after EVENT_INIT when the geom still has routines. Without
  // alwaysPostInit such a geom therefore stops here and gets no PostInit, while one with no
  // routines goes on to it. With alwaysPostInit both go on, which is how a fresh copy gets its
  // attached script started.
  if (!alwaysPostInit && node->Has(ZBaseGeom::Initialised)) return true;
  node->ModifyFlags(ZBaseGeom::Initialised, 0);
  geom->PostInit();
  return RefAlive(ref);
}

// Initialises this geom and then the children collected from it. The results for single nodes are
// ignored: the answer says only whether this geom itself is still alive, so the caller must not
// use the pointer after false.
bool ZGEOM::InitialiseSubtree(bool alwaysPostInit) {
  u32 ref = RefOf(this);
  // Nodes made during initialisation are not visited: the references are taken first.
  SMALLREFTAB refs;
  CollectSubtreeRefs(&refs);
  REFTABITER it;
  refs.StartLoop(&it);
  while (uword* record = refs.GetNextRecordNoCheck(&it)) InitialiseNode(u32(record[0]), alwaysPostInit);
  // The reference was taken before the loop because this may no longer be a valid object here.
  return RefAlive(ref);
}

bool ZGEOM::Initialise() { return InitialiseSubtree(false); }

// Works the node's flag out again from the routines: it stays cleared while any live routine that
// takes EVENT_INIT has not been initialised. A geom without routines counts as initialised. No
// event is sent.
void ZGEOM::UpdateInitialised() {
  if (!m_node) return;
  m_node->ModifyFlags(0, ZBaseGeom::Initialised);
  if (HasEvents()) {
    REFTABITER it;
    m_extra->eventTable->StartLoop(&it);
    while (uword* record = m_extra->eventTable->GetNextRecordNoCheck(&it)) {
      ZEventBase* routine = EventFromHandle(record[0]);
      if (routine && (routine->GetEventMask() & EVENT_INIT) && !(routine->GetFlags() & ROUTINE_INITIALISED))
        return;
    }
  }
  m_node->ModifyFlags(ZBaseGeom::Initialised, 0);
}

// Duplication ------------------------------------------------------------------------------------

bool ZGEOM::Duplicate(ZGEOM* target, DBLK* properties) {
  // The XOR leaves the bits in which the two types differ, and the mask keeps those of the base
  // family. Types 0x01000005 and 0x01200010 differ by 0x00200015, which masks to 0 and passes;
  // 0x01000005 and 0x02000005 leave 0x03000000 and are refused.
  if ((GetTypeId() ^ target->GetTypeId()) & BaseFamilyBits) {
    SysCom->SetSource(ZSRC)->Printf("Cant duplicate %s::%s -> %s::%s different base classes\n",
                                    GetClassName(), GetShownName(), target->GetClassName(),
                                    target->GetShownName());
    // True means failure, and the target is already deleted: the caller must drop its pointer, as
    // the DuplicateInto methods do by returning null.
    delete target;
    return true;
  }
  target->GetNode()->CopyFrom(m_node);
  // The class's own state, routines and named entries, before the properties given replace any.
  target->CopyFrom(this);
  if (properties) target->ReadProperties(properties);
  return false;
}

// Creates the child under the given name and class, or under this geom's own when they are null,
// then fills it through Duplicate. The copy is not initialised here. A geom without a parent is
// not duplicated.
ZGEOM* ZGEOM::DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info, bool) {
  if (!GetParent() || !group) return nullptr;
  ZGEOMCLASSINFO* cls = info ? info : m_info;
  ZGEOM* child = group->CreateChild(name ? name : m_name, cls ? cls->GetName() : "ZGEOM", false, true);
  if (!child || Duplicate(child, properties)) return nullptr;
  return child;
}

ZGEOM* ZGEOM::DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                                 bool withChildren) {
  ZEngineDataBase* database = EngineDataBase();
  // With a creation context the child is made by class name and the given reference is not used;
  // otherwise the reference and this geom's type go to CreateChildOfType.
  if (database && database->HasCreationContext())
    return DuplicateInto(group, properties, name, m_info, withChildren);
  if (!GetParent() || !group) return nullptr;
  ZGEOM* child = group->CreateChildOfType(name ? name : m_name, ref, GetTypeId(), false, true);
  if (!child || Duplicate(child, properties)) return nullptr;
  return child;
}

// Takes the null of a failed duplication, so callers can pass a result on untested. The place is
// set before initialisation so that init handlers already see it, and only when both matrix and
// position are given. Null also comes back when the copy was deleted during its own
// initialisation.
ZGEOM* ZGEOM::InitialiseCopy(ZGEOM* copy, const ZMat3* mat, const ZVec3* pos) {
  if (!copy) return nullptr;
  if (mat && pos) copy->SetMatPos(*mat, *pos);
  return copy->InitialiseSubtree(true) ? copy : nullptr;
}

ZGEOM* ZGEOM::DuplicateAndInit(ZGROUP* group, const ZMat3* mat, const ZVec3* pos, DBLK* properties,
                               const char* name, ZGEOMCLASSINFO* info, bool withChildren) {
  // Geoms of this type are refused before a child is created, so nothing has to be undone.
  if (IsKindOf(ParticleTemplateType)) return nullptr;
  return InitialiseCopy(DuplicateInto(group, properties, name, info, withChildren), mat, pos);
}

ZGEOM* ZGEOM::DuplicateAndInitByRef(ZGROUP* group, u32 ref, const ZMat3* mat, const ZVec3* pos,
                                    DBLK* properties, const char* name, bool withChildren) {
  ZEngineDataBase* database = EngineDataBase();
  if (database && database->HasCreationContext())
    return DuplicateAndInit(group, mat, pos, properties, name, m_info, withChildren);
  if (IsKindOf(ParticleTemplateType)) return nullptr;
  return InitialiseCopy(DuplicateIntoByRef(group, ref, properties, name, withChildren), mat, pos);
}

// Replaces the extra data alone; the name and the node are not touched here, and Duplicate copies
// the node before this call.
void ZGEOM::CopyFrom(ZGEOM* other) { CopyExtraData(other); }

// Names ------------------------------------------------------------------------------------------

void ZGEOM::AppendPath(zstring* text, bool full) {
  // Recursion writes the ancestors first. Unless full is set, the root group's name is left out:
  // for B in group A under root R the text is "A\B", and with full it is "R\A\B".
  ZGEOM* parent = GetParent();
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* root = database ? database->GetRootGroup() : nullptr;
  if (parent && (full || parent != root)) {
    parent->AppendPath(text, full);
    *text += "\\";
  }
  *text += m_name ? m_name : "";
}

void ZGEOM::GetName(zstring* text, bool full) {
  *text = "";
  // AppendPath only adds to the text, which is why it is emptied first.
  AppendPath(text, full);
}

void ZGEOM::GetLastPathPart(zstring* text, bool full) {
  zstring path;
  GetName(&path, full);
  const char* whole = path.c_str();
  // AppendPath joins names with backslashes, so a slash can only come from within a name. Without
  // one the whole path is the answer.
  const char* slash = strrchr(whole, '/');
  if (!slash) {
    *text = path;
    return;
  }
  const char* backslash = nullptr;
  // Only the part before the last slash is searched, and the last backslash found there wins:
  // "A\B/C" gives "B/C", while "X/Y", with no backslash, gives "Y".
  for (const char* c = whole; c < slash; ++c) {
    if (*c == '\\') backslash = c;
  }
  *text = backslash ? backslash + 1 : slash + 1;
}

// Extra data -------------------------------------------------------------------------------------

void ZGEOM::CopyExtraData(ZGEOM* other) {
  // The old extra data goes first, even when the other geom has none to copy, so this geom then
  // ends up with none. The script and the persistent flags are not carried over.
  FreeExtraData();
  if (!other || !other->m_extra) return;
  ZGeomExtraData* extra = GetExtraData();
  if (!extra) return;
  // Both geoms point at the same bytes, so a change made through one shows in the other.
  extra->propertyChunk = other->m_extra->propertyChunk;
  Share(extra->propertyChunk);
  // The routines are created anew with their initialised and started flags cleared, ready for a
  // later InitialiseSubtree.
  CopyEventsFrom(other);
  CopyNamedEntries(other);
}

// The geom takes the chunk over: it is freed when another replaces it or the extra data goes,
// unless it lies in the name pool.
void ZGEOM::SetPropertyChunk(u8* chunk) {
  ZGeomExtraData* extra = GetExtraData();
  if (!extra) return;
  if (extra->propertyChunk && !InNamePool(extra->propertyChunk)) EngineFree(extra->propertyChunk);
  extra->propertyChunk = chunk;
}

// Returns the start of the item, its number word, not its bytes, which begin 8 further on. Null
// means no chunk, a bad header, no such item, or an item that runs past the chunk's end.
const u8* ZGEOM::FindChunkItem(u32 number) {
  const u8* chunk = m_extra ? m_extra->propertyChunk : nullptr;
  if (!chunk) return nullptr;
  u32 header = LoadLE32(chunk);
  if (!(header & ChunkValid)) return nullptr;
  // The chunk comes from scene data: no item is read past the size its header gives.
  u64 size = header & ChunkSizeMask;
  // Twelve bytes cover the header, the count and the offset word, so the reads below stay inside
  // the chunk.
  if (size < 12) return nullptr;
  u32 count = LoadLE32(chunk + 4);
  // Positions are 64-bit so that a large stored offset plus an item's size cannot wrap and pass
  // the size tests.
  u64 at = header & ChunkItemsAtOffset ? LoadLE32(chunk + 8) : 8;
  for (u32 i = 0; i < count && at + 8 <= size; ++i) {
    u64 itemSize = LoadLE32(chunk + at + 4) & ChunkSizeMask;
    if (at + 8 + itemSize > size) return nullptr;
    if (LoadLE32(chunk + at) == number) return chunk + at;
    // The size is rounded up to a multiple of 4: an item at 8 with 5 data bytes takes 8 + 8, so
    // the next one starts at 24.
    at += 8 + (itemSize + 3) / 4 * 4;
  }
  return nullptr;
}

// Named entries ----------------------------------------------------------------------------------

uword* ZGEOM::FindNamedEntry(const char* pattern) {
  REFTAB* entries = m_extra ? m_extra->namedEntries : nullptr;
  if (!entries) return nullptr;
  REFTABITER it;
  entries->StartLoop(&it);
  while (uword* record = entries->GetNextRecordNoCheck(&it)) {
    if (WildcardCompare(EntryNameOf(record), pattern ? pattern : "") == 0) return record;
  }
  return nullptr;
}

// Returns the number of entries afterwards, or 0 when there is no extra data. The list is only
// read: its references are copied into a table of the entry's own.
int ZGEOM::AddNamedEntry(const char* name, REFTAB* list) {
  ZGeomExtraData* extra = GetExtraData();
  if (!extra) return 0;
  if (!extra->namedEntries) extra->namedEntries = new REFTAB(EntryRecords, EntryWords);
  // The rate comes from the count in the list's last record; a count of 0 counts as 1.
  uword divisor = list && list->GetCount() > 0 ? list->GetRecordAt(list->GetCount() - 1)[1] : 1;
  auto* references = new LINKREFTAB(EntryListRecords, 0);
  if (list) {
    REFTABITER it;
    list->StartLoop(&it);
    while (uword* record = list->GetNextRecordNoCheck(&it)) references->Add(record[0]);
  }
  uword* record = extra->namedEntries->Add(1);
  // A last record with a count of 5 gives 25 / 5 = 5. WordStore takes a byte offset, hence the
  // multiplication by the word size.
  WordStore(record, EntryRate * sizeof(uword), DefaultEntryRate / float(divisor ? s32(divisor) : 1));
  WordStore(record, EntryStart * sizeof(uword), EngineSeconds());
  // The value starts at -1, the same answer GetNamedEntryValue gives for an entry that does not
  // exist.
  record[EntryValue] = uword(-1);
  record[EntryName] = uword(CopyText(name ? name : ""));
  record[EntryList] = uword(references);
  return extra->namedEntries->GetCount();
}

void ZGEOM::RestartNamedEntry(const char* pattern) {
  if (uword* record = FindNamedEntry(pattern)) WordStore(record, EntryStart * sizeof(uword), EngineSeconds());
}

// A name that matches nothing is ignored.
void ZGEOM::SetNamedEntryValue(const char* pattern, s32 value) {
  if (uword* record = FindNamedEntry(pattern)) record[EntryValue] = uword(value);
}

// Zero stands for a missing entry.
float ZGEOM::GetNamedEntryRate(const char* pattern) {
  uword* record = FindNamedEntry(pattern);
  return record ? WordLoad<float>(record, EntryRate * sizeof(uword)) : 0.0f;
}

s32 ZGEOM::GetNamedEntryValue(const char* pattern) {
  uword* record = FindNamedEntry(pattern);
  return record ? s32(record[EntryValue]) : -1;
}

// Replaces this geom's entries with those of the other. Rate and value are copied, but each
// entry's start time becomes now, so the copies run from the moment of duplication.
void ZGEOM::CopyNamedEntries(ZGEOM* other) {
  FreeNamedEntries();
  REFTAB* source = other && other->m_extra ? other->m_extra->namedEntries : nullptr;
  if (!source || !GetExtraData()) return;
  m_extra->namedEntries = new REFTAB(EntryRecords, EntryWords);
  REFTABITER it;
  source->StartLoop(&it);
  while (uword* from = source->GetNextRecordNoCheck(&it)) {
    uword* to = m_extra->namedEntries->Add(1);
    for (int w = 1; w <= EntryWords; ++w) to[w] = from[w];
    WordStore(to, EntryStart * sizeof(uword), EngineSeconds());
    // The name and the reference list are shared with the source entry.
    Share(reinterpret_cast<void*>(to[EntryName]));
    // Counts this geom as a further holder, which FreeNamedEntries gives back through Unshare.
    Share(EntryListOf(to));
  }
}

void ZGEOM::FreeNamedEntries() {
  REFTAB* entries = m_extra ? m_extra->namedEntries : nullptr;
  if (!entries) return;
  REFTABITER it;
  entries->StartLoop(&it);
  while (uword* record = entries->GetNextRecordNoCheck(&it)) {
    EngineFree(reinterpret_cast<void*>(record[EntryName]));
    // Copies made by CopyNamedEntries point at the same list, so it is deleted only when Unshare
    // reports that no holder is left.
    if (LINKREFTAB* references = EntryListOf(record); references && Unshare(references)) delete references;
  }
  delete entries;
  m_extra->namedEntries = nullptr;
}

// Dump -------------------------------------------------------------------------------------------

void ZGEOM::AppendRoomPath(zstring* text) {
  *text += "RoomAssign ";
  ZEngineDataBase* database = EngineDataBase();
  GeomBuffer* store = database ? database->GetGeomStore() : nullptr;
  // The node is used without a test because DebugDump calls this only when there is one. A geom in
  // a dynamic group is not looked up and shows as having no room; otherwise only the first room of
  // its list is named.
  ZRoomList* record = store && !m_node->Has(ZBaseGeom::InDynamicGroup)
                          ? store->RoomListFromIndex(m_node->GetRoomListIndex())
                          : nullptr;
  ZROOM* room = record && record->count ? record->rooms[0] : nullptr;
  if (!room) {
    *text += "(no room)";
    return;
  }
  zstring path;
  room->GetName(&path, false);
  *text += "(";
  *text += path;
  *text += ")";
}

void ZGEOM::DumpLine(int indent, const char* flagsText) {
  char position[96];
  const ZVec3& pos = m_node ? m_node->GetPos() : ZVec3{};
  // Very large coordinates are cut off at the buffer's size rather than written past it.
  snprintf(position, sizeof position, "[% 8f,% 8f,% 8f]", double(pos.x), double(pos.y), double(pos.z));
  SysCom->SetSource(ZSRC)->Printf("%s%s::%s %s (%s)\n", IndentString(indent), GetClassName(), GetShownName(),
                                  position, flagsText);
}

// Writes one line for the geom and, from level 1 up, one for each light in its light list. The
// flag words follow each other without a separator, so a dynamic hidden geom shows
// "DynamicHidden".
void ZGEOM::DebugDump(int indent, int level) {
  zstring flags;
  if (m_node) {
    if (m_node->Has(ZBaseGeom::Dynamic)) flags += "Dynamic";
    if (m_node->Has(ZBaseGeom::RoomAssign)) AppendRoomPath(&flags);
    if (m_node->Has(ZBaseGeom::Hidden)) flags += "Hidden";
    if (m_node->Has(ZBaseGeom::Inactive)) flags += "Inactive";
  }
  DumpLine(indent, flags.c_str());
  ZEngineDataBase* database = EngineDataBase();
  ListUser* lists = database ? database->GetListUser() : nullptr;
  if (level < 1 || !lists || !m_node || !m_node->GetLightListHandle()) return;
  int count = 0;
  ZBaseGeom** lights = lists->GetList(&count, m_node->GetLightListHandle());
  zstring spaces = IndentString(indent);
  if (count == 0) SysCom->SetSource(ZSRC)->Printf("%s  LL is empty!", spaces.c_str());
  for (int i = 0; i < count; ++i) {
    zstring path;
    // A slot with no node or no owner still gets its numbered line, with an empty path.
    if (lights[i] && lights[i]->GetOwner()) lights[i]->GetOwner()->GetName(&path, false);
    SysCom->SetSource(ZSRC)->Printf("%s  LL%02d: %s", spaces.c_str(), i, path.c_str());
  }
}
