/*
 * Hands out sound records from one block, finds them again by id, and turns the whole pool into
 * saved data and back. An allocation pairs a record index from the free list with an id from the
 * allocator and joins them in the id table; a lookup asks the allocator first and then follows the
 * table. Saving packs the used records in index order and writes the allocator and a position
 * table after them. Loading empties both pools, reads into a SavedPool, checks it and only then
 * fills the real ones, so damaged data never reaches a live record.
 */
#include "engine/audio/soundengine/zsoundobjectmanager.h"

#include <vector>

#include "engine/audio/soundengine/zsoundbank.h"
#include "engine/audio/soundengine/zsoundlinkpool.h"
#include "engine/audio/soundengine/zsoundtime.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Works as a mask because PoolSize is a power of two that fits SlotBits: 1,024 gives 0x3FF, so id
// 0x1405 has slot 5 and serial word 0x1400.
constexpr u32 SlotMask = ZSoundObjectManager::PoolSize - 1;
constexpr int ListsPerRecord = 3;
// Position-table entries of slots that name no saved record.
constexpr u32 NoPosition = 0xFFFFFFFFu;
constexpr int FreeSlotsPerBlock = 128;

// State and type 0 are those of a record allocated and not yet given them.
bool IsSoundState(s32 state) {
  // The numbers have gaps: 4, 6, 8 and 9 name no state, and a plain range test from 0 to 12 would
  // let them through.
  switch (state) {
    case 0:
    case SOUNDSTATE_PLAYING:
    case SOUNDSTATE_WAITING:
    case SOUNDSTATE_IDLE:
    case SOUNDSTATE_TOSTART:
    case SOUNDSTATE_MUTED:
    case SOUNDSTATE_QUEUED:
    case SOUNDSTATE_ENDED:
    case SOUNDSTATE_STOPPENDING:
      return true;
    default:
      return false;
  }
}

// The order here has to match the order in which Save writes the three lists, since TakePool picks
// the field by that index; a change on one side alone would swap lists on loading.
u32* ListOf(ZSoundObject& record, int list) {
  u32* lists[ListsPerRecord] = {&record.audibleRooms, &record.excludedRooms, &record.stopNotify};
  return lists[list];
}

// The allocator's state words (slots issued, index mask, shift), its free slots and its serials.
void WriteAllocator(ZSaveGame* writer, AllocRefTab& ids) {
  writer->Write(ids.GetIssuedCount())->Write(ids.GetSlotCount() - 1)->Write(s32(ids.GetShift()));
  writer->WriteRefTabRecords(ids.GetFreeList());
  const u32* serials = ids.GetSerials();
  for (u32 slot = 0; slot < ids.GetSlotCount(); ++slot) writer->Write(serials[slot]);
}

}  // namespace

// A saved pool as read, before anything of it is taken.
struct ZSoundObjectManager::SavedPool {
  struct Object {
    ZSoundObject record;
    std::vector<u32> lists[ListsPerRecord];
  };
  std::vector<Object> objects;
  u32 issued = 0;
  u32 indexMask = 0;
  s32 shift = 0;
  REFTAB freeSlots{FreeSlotsPerBlock, 0};
  std::vector<u32> serials = std::vector<u32>(PoolSize);
  std::vector<u32> positions = std::vector<u32>(PoolSize);
};

ZSoundObjectManager::ZSoundObjectManager() {
  for (s32& entry : m_idTable) entry = -1;
}

ZSoundObjectManager::~ZSoundObjectManager() { Release(); }

// The pool ------------------------------------------------------------------------------------------

void ZSoundObjectManager::Reset() {
  m_used = 0;
  if (!m_records) m_records = new ZSoundObject[PoolSize];
  for (int i = 0; i < PoolSize; ++i) m_records[i] = ZSoundObject();
  MakeFreeList();
  m_ids = std::make_unique<AllocRefTab>(SlotBits, PoolSize);
  for (s32& entry : m_idTable) entry = -1;
}

void ZSoundObjectManager::MakeFreeList() {
  // Entry i leads to i + 1 and entry 1023 to -1. TakePool counts on this untouched chain for the
  // records after the loaded ones.
  for (int i = 0; i < PoolSize; ++i) m_next[i] = i + 1 < PoolSize ? i + 1 : -1;
  m_freeHead = 0;
}

void ZSoundObjectManager::Release() {
  delete[] m_records;
  m_records = nullptr;
  m_ids.reset();
  m_used = 0;
  m_freeHead = -1;
  for (s32& entry : m_idTable) entry = -1;
}

void ZSoundObjectManager::Clear(ZSoundObject* record, REF id) {
  *record = ZSoundObject();
  record->id = id;
  record->direction = record->worldDirection = ZVec3{0.0f, 0.0f, 1.0f};
  record->volumeFactor = 1.0f;
  record->coneInside = record->coneOutside = 360.0f;
}

REF ZSoundObjectManager::AllocateObject() {
  if (!m_records) Reset();
  if (m_used >= PoolSize || m_freeHead < 0) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZSoundObjectManager::AllocateObject() - OUT OF MEMORY (maxsize=%d)", PoolSize);
    return 0;
  }
  s32 index = m_freeHead;
  m_freeHead = m_next[index];
  REF id = m_ids->AllocRef();
  // A record index and an id's slot come from separate free lists and need not be equal, so the
  // table joins them.
  m_idTable[id & SlotMask] = index;
  Clear(&m_records[index], id);
  ++m_used;
  return id;
}

ZSoundObject* ZSoundObjectManager::GetObject(REF id) const {
  // The allocator's test comes first because the table knows slots only: once slot 5 is issued
  // again, an old id with slot 5 would otherwise find the new sound's record.
  if (!m_ids || id == 0 || !m_ids->IsValid(id)) return nullptr;
  s32 index = m_idTable[id & SlotMask];
  return index >= 0 ? &m_records[index] : nullptr;
}

bool ZSoundObjectManager::FreeObject(REF id) {
  ZSoundObject* record = GetObject(id);
  if (!record || !m_ids->FreeRef(id)) return false;
  s32 index = s32(record - m_records);
  // The record goes to the head, so the next allocation takes it first and wipes it. Its list
  // numbers are lost then, and no links are released here, so the caller has to free the lists
  // beforehand.
  m_next[index] = m_freeHead;
  m_freeHead = index;
  record->id = 0;
  m_idTable[id & SlotMask] = -1;
  --m_used;
  return true;
}

ZSoundObject* ZSoundObjectManager::GetRecordAt(int index) const {
  return m_records && index >= 0 && index < PoolSize ? &m_records[index] : nullptr;
}

void ZSoundObjectManager::ShiftPausedTimes(float seconds) {
  for (int i = 0; m_records && i < PoolSize; ++i) {
    ZSoundObject& record = m_records[i];
    if (record.id && (record.flags & SOUNDFLAG_PAUSED) && record.startDelay != 0.0f)
      record.startDelay += seconds;
  }
}

// Saving ------------------------------------------------------------------------------------------

void ZSoundObjectManager::Save(ZSaveGame* writer, const ZSoundLinkPool& links, const ZSoundBank& bank) const {
  writer->Write(u32(m_used));
  std::vector<u32> positions(PoolSize, NoPosition);
  u32 position = 0;
  for (int i = 0; m_records && i < PoolSize; ++i) {
    const ZSoundObject& r = m_records[i];
    if (!r.id) continue;
    float waveDuration = bank.GetWaveDuration(bank.GetWave(bank.ResolveSound(r.sound)));
    writer->Write(r.owner)->Write(r.id)->Write(r.position)->Write(r.direction)->Write(u32(r.group));
    // The pause flag is left out, so a sound saved during a pause does not come back as held.
    writer->Write(r.parent)->Write(s32(r.flags & ~SOUNDFLAG_PAUSED));
    writer->Write(r.coneInside)->Write(r.coneOutside)->Write(r.coneOutsideVolume)->Write(r.coneExtra);
    writer->Write(r.minDistance)->Write(r.maxDistance);
    writer->Write(u32(r.pitchChange))
        ->Write(u32(r.pitch))
        ->Write(u32(r.pan))
        ->Write(r.state)
        ->Write(u32(r.type));
    // These three fill startTime, timeLeft and startDelay on loading: the sound reads as begun at
    // the moment of saving with its whole wave still to play.
    writer->Write(s32(SoundClockTicks()))->Write(waveDuration)->Write(r.startDelay);
    writer->Write(r.sound)->Write(r.requestedSound)->Write(r.volumeFactor)->Write(r.volume);
    links.SaveList(writer, r.audibleRooms);
    links.SaveList(writer, r.excludedRooms);
    links.SaveList(writer, r.stopNotify);
    // Positions count used records only: with records 0, 3 and 7 in use they are 0, 1 and 2, which
    // are also their indices after loading.
    positions[r.id & SlotMask] = position++;
  }
  if (m_ids) {
    WriteAllocator(writer, *m_ids);
  } else {
    AllocRefTab fresh(SlotBits, PoolSize);
    WriteAllocator(writer, fresh);
  }
  for (u32 entry : positions) writer->Write(entry);
}

// Loading ------------------------------------------------------------------------------------------

bool ZSoundObjectManager::Load(ZLoadGame* reader, ZSoundLinkPool* links) {
  Reset();
  links->Reset();
  SavedPool saved;
  if (!ReadPool(reader, &saved, links->GetFreeCount()) || !CheckPool(saved, reader)) {
    Reset();
    links->Reset();
    return false;
  }
  TakePool(&saved, links);
  SysCom->SetSource(ZSRC)->Printf("Sound loaded %d objects", m_used);
  return true;
}

bool ZSoundObjectManager::Damaged(ZLoadGame* reader, int record, const char* what) const {
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: ZDllSound::LoadState() - saved sound objects damaged at byte %u (object %d): %s",
      reader->GetPosition(), record, what);
  return false;
}

bool ZSoundObjectManager::ReadPool(ZLoadGame* reader, SavedPool* saved, int freeLinks) const {
  u32 count = 0;
  reader->Read(&count);
  // Tested before the resize, so a damaged count cannot ask for a huge block.
  if (count > u32(PoolSize)) return Damaged(reader, -1, "more objects than the pool holds");
  saved->objects.resize(count);
  for (u32 i = 0; i < count; ++i) {
    ZSoundObject& r = saved->objects[i].record;
    u32 group = 0, pitchChange = 0, pitch = 0, pan = 0, type = 0, flags = 0;
    reader->Read(&r.owner);
    reader->Read(&r.id);
    reader->Read(&r.position);
    reader->Read(&r.direction);
    reader->Read(&group);
    reader->Read(&r.parent);
    reader->Read(&flags);
    for (float* value :
         {&r.coneInside, &r.coneOutside, &r.coneOutsideVolume, &r.coneExtra, &r.minDistance, &r.maxDistance})
      reader->Read(value);
    reader->Read(&pitchChange);
    reader->Read(&pitch);
    reader->Read(&pan);
    reader->Read(&r.state);
    reader->Read(&type);
    reader->Read(&r.startTime);
    reader->Read(&r.timeLeft);
    reader->Read(&r.startDelay);
    reader->Read(&r.sound);
    reader->Read(&r.requestedSound);
    reader->Read(&r.volumeFactor);
    reader->Read(&r.volume);
    r.group = s32(group), r.flags = flags, r.type = s32(type);
    r.pitchChange = s32(pitchChange), r.pitch = s32(pitch), r.pan = s32(pan);
    // The unsigned value makes one test catch negatives too: -1 reads as 0xFFFFFFFF.
    if (group >= u32(SoundGroupCount)) return Damaged(reader, int(i), "group out of range");
    if (!IsSoundState(r.state)) return Damaged(reader, int(i), "state out of range");
    if (type > u32(SOUNDTYPE_3D_HIGH)) return Damaged(reader, int(i), "type out of range");
    for (std::vector<u32>& list : saved->objects[i].lists) {
      u32 length = 0;
      reader->Read(&length);
      // The limit shrinks over all lists of all objects: after lists of 2,000 and 40 values 7
      // links are left and a length of 8 is refused. TakePool can therefore build every list in
      // full.
      if (length > u32(freeLinks)) return Damaged(reader, int(i), "a notify list longer than the free links");
      freeLinks -= int(length);
      list.resize(length);
      for (u32& value : list) reader->Read(&value);
    }
    if (reader->HasFailed()) return Damaged(reader, int(i), "the buffer ends inside the object");
  }
  reader->Read(&saved->issued);
  reader->Read(&saved->indexMask);
  reader->Read(&saved->shift);
  reader->ReadRefTabRecords(&saved->freeSlots);
  for (u32& serial : saved->serials) reader->Read(&serial);
  for (u32& position : saved->positions) reader->Read(&position);
  if (reader->HasFailed()) return Damaged(reader, -1, "the buffer ends inside the id tables");
  return true;
}

bool ZSoundObjectManager::CheckPool(SavedPool& saved, ZLoadGame* reader) const {
  if (saved.indexMask != SlotMask || saved.shift != SlotBits || saved.issued > u32(PoolSize))
    return Damaged(reader, -1, "the id allocator is not one of this pool");
  for (u32 serial : saved.serials) {
    // An id is its serial word with the slot in the low 10 bits, so those bits must be clear for
    // the comparison below to work.
    if (serial & SlotMask) return Damaged(reader, -1, "a serial word with slot bits");
  }
  std::vector<bool> freeSlot(PoolSize, false);
  REFTABITER it;
  saved.freeSlots.StartLoop(&it);
  while (uword* entry = saved.freeSlots.GetNextRecordNoCheck(&it)) {
    // Entries hold the slot plus 1, so 1 means slot 0. For 0 the subtraction wraps, but the test
    // of 0 comes before freeSlot is indexed.
    uword slot = entry[0] - 1;
    if (entry[0] == 0 || entry[0] > saved.issued || freeSlot[slot])
      return Damaged(reader, -1, "a free slot outside the issued slots or free twice");
    freeSlot[slot] = true;
  }
  for (size_t i = 0; i < saved.objects.size(); ++i) {
    REF id = saved.objects[i].record.id;
    u32 slot = id & SlotMask;
    // The slot must have been issued, not be free now, and carry the id's serial: with serial word
    // 0x1400 in slot 5 only id 0x1405 passes.
    bool current =
        id != 0 && slot < saved.issued && !freeSlot[slot] && (id & ~SlotMask) == saved.serials[slot];
    if (!current) return Damaged(reader, int(i), "an id the saved allocator never issued");
    // The position table must send each saved id to its own entry; that also rules out two
    // entries of one slot.
    if (saved.positions[slot] != u32(i))
      return Damaged(reader, int(i), "its position entry names another object");
  }
  return true;
}

void ZSoundObjectManager::TakePool(SavedPool* saved, ZSoundLinkPool* links) {
  for (size_t i = 0; i < saved->objects.size(); ++i) {
    SavedPool::Object& object = saved->objects[i];
    ZSoundObject& record = m_records[i];
    record = object.record;
    record.fading = false;
    record.fadeStart = record.fadeVolume = record.fadeRate = 0.0f;
    record.chainCount = 0;
    for (int list = 0; list < ListsPerRecord; ++list)
      *ListOf(record, list) = links->MakeList(object.lists[list].data(), int(object.lists[list].size()));
    m_idTable[record.id & SlotMask] = s32(i);
  }
  m_used = int(saved->objects.size());
  // The loaded records fill indices 0 to m_used - 1, and Reset left the chain intact, so 3 loaded
  // records put the head at 3; a full pool has no free index.
  m_freeHead = m_used < PoolSize ? m_used : -1;
  // The fresh allocator takes over the saved state, without which it would not know the loaded ids
  // as current.
  m_ids->SetIssuedCount(saved->issued);
  m_ids->LoadFreeList(&saved->freeSlots);
  m_ids->LoadSerials(saved->serials.data(), PoolSize);
}
