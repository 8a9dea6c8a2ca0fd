/*
 * Checks a packed scene and reads it in place. Validate takes the header first, because that fills
 * the record list from the geom table, then walks the layout, checking each record just before
 * placing it. Header words, records and plan are copied out as they are checked, and the inline
 * getters use those copies; the routine, defines and light-list readers go back to the block and
 * test their ranges again. The first failed check ends the validation and leaves its reason in the
 * error text.
 */
#include "engine/enginedata/zpackedscene.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/zstdlib/zlittleendian.h"

namespace {

constexpr u32 TypeGate = 0x200015;
constexpr u32 TypeBound = 0x20001C;
constexpr u32 TypeSoundObject = 0x200012;
constexpr u32 TypeShape = 0x4000022;
constexpr u32 TypeGroupBit = 0x100000;
constexpr u32 TypeLightBit = 0x800000;
constexpr u32 TypeStandardBit = 0x200000;
constexpr u32 BlockSizeMask = 0xFFFFFF;
constexpr u32 ChunkSizeMask = 0x3FFFFFFF;
// The root group and the objects made while the scene runs take nodes beyond the scene's own.
constexpr u32 ExtraNodes = 1 + 274;

}  // namespace

// The exact identifiers come first because gates, bounds and sound objects also carry the standard
// bit 0x200000 and would otherwise give 1. The group bit then wins over the light bit, and the
// light bit over the standard bit.
u32 ListKind(u32 typeId) {
  if (typeId == TypeGate || typeId == TypeBound || typeId == TypeSoundObject) return 3;
  if (typeId & TypeGroupBit) return 0;
  if (typeId & TypeLightBit) return 2;
  if (typeId == TypeShape || (typeId & TypeStandardBit)) return 1;
  return 3;
}

// A null pointer gets size 0, so a range check of one or more bytes fails for it.
ZPackedScene::ZPackedScene(u8* block, u32 size, const u8* buf, u32 bufSize)
    : m_block(block), m_size(block ? size : 0), m_buf(buf), m_bufSize(buf ? bufSize : 0) {}

// A word outside the block reads as 0, so callers that must tell that from a stored 0 test the
// range first.
u32 ZPackedScene::Word(u32 offset) const { return Fits(offset, 4) ? LoadLE32(m_block + offset) : 0; }

void ZPackedScene::ReadMatrix(u32 index, float out[9]) const {
  for (u32 i = 0; i < 9; ++i) {
    u32 bits = Word(Field(index, Matrix) + i * 4);
    memcpy(&out[i], &bits, sizeof bits);
  }
}

void ZPackedScene::ReadPosition(u32 index, float out[3]) const {
  for (u32 i = 0; i < 3; ++i) {
    u32 bits = Word(Field(index, Position) + i * 4);
    memcpy(&out[i], &bits, sizeof bits);
  }
}

u32 ZPackedScene::RoutineCount(u32 index) const {
  u32 list = Field(index, Routines);
  if (!list || !Fits(list, 4)) return 0;
  u32 count = Word(list);
  // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
  // pass as an empty list.
  return Fits(u64(list) + 4, u64(count) * 8) ? count : 0;
}

const char* ZPackedScene::RoutineName(u32 index, u32 routine) const {
  // Pairs of name offset and value follow the count word: routine 2 has its name at list + 20 and
  // its value at list + 24.
  u32 name = Word(Field(index, Routines) + 4 + routine * 8);
  return IsText(name) ? Text(name) : nullptr;
}

float ZPackedScene::RoutineValue(u32 index, u32 routine) const {
  u32 bits = Word(Field(index, Routines) + 8 + routine * 8);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

char* ZPackedScene::DefinesNames() const {
  u32 text = Header(DefinesText);
  return text && IsText(text) ? reinterpret_cast<char*>(m_block + text) : nullptr;
}

u8* ZPackedScene::DefinesBlock() const {
  char* names = DefinesNames();
  // The data block starts right behind the text's terminator, without padding: five characters at
  // offset 100 put it at 106. DefinesNames has already found that terminator inside the block, so
  // strlen stops in time.
  return names ? BlockAt(u32(names - reinterpret_cast<char*>(m_block)) + u32(strlen(names)) + 1) : nullptr;
}

const u8* ZPackedScene::LightLists(u32* size) const {
  u32 offset = Header(LightListBlock);
  if (!offset || !Fits(offset, 4)) return nullptr;
  *size = Word(offset);
  // The size is set even when the list does not fit, and left untouched on the earlier return, so
  // callers must go by the pointer.
  return Fits(u64(offset) + 4, *size) ? m_block + offset + 4 : nullptr;
}

// Checks ------------------------------------------------------------------------------------------

bool ZPackedScene::Fail(const char* what, u32 value) {
  m_error = std::string(what) + " (" + std::to_string(value) + ")";
  return false;
}

bool ZPackedScene::IsText(u32 offset) const {
  return offset < m_size && memchr(m_block + offset, 0, m_size - offset) != nullptr;
}

bool ZPackedScene::IsBufText(u32 offset) const {
  return offset < m_bufSize && memchr(m_buf + offset, 0, m_bufSize - offset) != nullptr;
}

bool ZPackedScene::IsBlock(u32 offset) const {
  if (!Fits(offset, 4)) return false;
  u32 size = Word(offset) & BlockSizeMask;
  // The size counts its own word, so less than 4 cannot be right.
  return size >= 4 && Fits(offset, size);
}

bool ZPackedScene::IsTable(u32 offset, u32 entryBytes) const {
  return Fits(offset, 4) && Fits(u64(offset) + 4, u64(Word(offset)) * entryBytes);
}

bool ZPackedScene::Validate() {
  m_error.clear();
  m_records.clear();
  m_plan.clear();
  m_levels.clear();
  return ValidateHeader() && ValidateLayout();
}

bool ZPackedScene::ValidateHeader() {
  if (m_size < HeaderWords * 4) return Fail("block shorter than its header", m_size);
  for (u32 i = 0; i < HeaderWords; ++i) m_header[i] = LoadLE32(m_block + i * 4);
  if (!IsTable(Header(GeomTable), 8)) return Fail("geom table outside the block", Header(GeomTable));
  u32 geomCount = Word(Header(GeomTable));
  if (geomCount > MaxNodes) return Fail("more objects than nodes", geomCount);
  if (!IsTable(Header(MessageTable), 4)) return Fail("message table outside the block", Header(MessageTable));
  for (u32 i = 0; i < MessageCount(); ++i) {
    if (!IsText(Word(Header(MessageTable) + 4 + i * 4))) return Fail("message name outside the block", i);
  }
  if (Header(DefinesText) && !DefinesBlock())
    return Fail("scene defines outside the block", Header(DefinesText));
  if (!IsTable(Header(ClassTable), 12)) return Fail("class table outside the block", Header(ClassTable));
  u64 nodes = ExtraNodes;
  // The second word of each 12-byte entry is its object count; the sum is 64-bit so that large
  // counts cannot wrap below the limit.
  for (u32 i = 0; i < ClassCount(); ++i) nodes += LoadLE32(ClassEntries() + i * 12 + 4);
  if (nodes > MaxNodes) return Fail("class table counts more objects than nodes", ClassCount());
  if (!Fits(Header(NodeCountTables), 4))
    return Fail("node-count tables outside the block", Header(NodeCountTables));
  // The tables carry no count, so the space behind the first word decides: a table is 24 words or
  // 96 bytes, and 1000 bytes hold 10 of them.
  m_nodeCountTables = u32((m_size - Header(NodeCountTables) - 4) / (Runs * 4));
  u32 lightBytes = 0;
  if (Header(LightListBlock) && !LightLists(&lightBytes))
    return Fail("light lists outside the block", Header(LightListBlock));
  if (Header(RoutineBytes) > MaxRoutineBytes) return Fail("routine area too large", Header(RoutineBytes));
  if (!IsTable(Header(LinkTable), 8)) return Fail("link table outside the block", Header(LinkTable));
  for (u32 i = 0; i < geomCount; ++i) {
    const u32 entry = Header(GeomTable) + 4 + i * 8;
    m_records.push_back({Word(entry), Word(entry + 4), {}});
  }
  return true;
}

// A property list is a chunk: its tag, then its size word, whose low 30 bits give the bytes of the
// whole chunk.
bool ZPackedScene::PropertyListFits(const u8* buf, u32 bufSize, u32 offset) {
  if (!buf || u64(offset) + 8 > bufSize) return false;
  u32 size = LoadLE32(buf + offset + 4) & ChunkSizeMask;
  // A size below 8 passes too; PropertyListAt raises it to the 8 header bytes, which the test
  // above found inside the data.
  return size <= bufSize - offset;
}

bool ZPackedScene::ValidatePropertyList(u32 offset) const {
  return PropertyListFits(m_buf, m_bufSize, offset);
}

const u8* ZPackedScene::PropertyListAt(u32 index, u32* size) const {
  u32 offset = Field(index, PropertyList);
  // At least the two words every chunk begins with.
  *size = std::max(LoadLE32(m_buf + offset + 4) & ChunkSizeMask, 8u);
  return m_buf + offset;
}

u32 ZPackedScene::LinkCount() const { return Word(Header(LinkTable)); }

u32 ZPackedScene::LinkWord(u32 pair, u32 which) const {
  return Word(Header(LinkTable) + 4 + pair * 8 + which * 4);
}

bool ZPackedScene::ValidateRecord(u32 index) {
  u32 record = RecordOffset(index);
  if (!Fits(record, RecordBytes)) return Fail("object record outside the block", index);
  for (u32 w = 0; w < RecordWords; ++w) m_records[index].words[w] = Word(record + w * 4);
  if (!IsBufText(Field(index, Name))) return Fail("object name outside the buf data", index);
  // Scripts and links find objects by name: a name zeroed away loses the object for them.
  if (m_buf[Field(index, Name)] == 0) return Fail("object without a name in the buf data", index);
  if (!Fits(Field(index, Matrix), 36) || !Fits(Field(index, Position), 12))
    return Fail("object transform outside the block", index);
  if (u32 routines = Field(index, Routines)) {
    // RoutineCount gives 0 for pairs that run past the block, so a difference from the stored
    // count shows a bad list, while a stored 0 agrees and is accepted.
    if (!Fits(routines, 4) || RoutineCount(index) != Word(routines))
      return Fail("routine list outside the block", index);
    for (u32 i = 0; i < RoutineCount(index); ++i) {
      if (!RoutineName(index, i)) return Fail("routine name outside the block", index);
    }
  }
  if (u32 list = Field(index, PropertyList); list && !ValidatePropertyList(list))
    return Fail("property list outside the buf data", index);
  if (u32 block = Field(index, Properties); block && !IsBlock(block))
    return Fail("property block outside the block", index);
  if (u32 block = Field(index, Script); block && !IsBlock(block))
    return Fail("script block outside the block", index);
  if (u32 group = m_block[record + RunGroupByte]; group > MaxRunGroup)
    return Fail("run group out of range", group);
  return true;
}

// Walks the geom table as the creation lays it out: every level takes the next node-count table,
// and every record must find a node left in its run.
bool ZPackedScene::ValidateLayout() {
  // Nodes still free in each open level, innermost last. These copies are counted down, while
  // m_levels keeps the full counts for the creation. A level is only announced by waiting until
  // its first record arrives; the root is announced from the start.
  std::vector<Counts> open;
  bool waiting = true;
  u32 table = 0;
  u64 nodes = ExtraNodes;
  m_plan.assign(GeomCount(), Step{0, -1, 0});
  for (u32 i = 0; i < GeomCount(); ++i) {
    if (!ValidateRecord(i)) return false;
    Step& step = m_plan[i];
    u32 placement = Placement(i);
    // Placement 0x05000010 closes two levels, opens one after the record, and finds the record at
    // word 16, byte 64. For record 0 the waiting level is the root, which cannot be cancelled, so
    // a close there fails.
    for (u32 closed = placement >> ClosedLevelsShift; closed; --closed) {
      // A level opened and closed again before it held anything is simply not laid out.
      if (waiting && i > 0) {
        waiting = false;
      } else if (!open.empty()) {
        open.pop_back();
        ++step.closes;
      } else {
        return Fail("more levels closed than open", i);
      }
    }
    if (waiting) {
      if (open.size() >= MaxLevels) return Fail("scene tree nested too deeply", i);
      if (table >= m_nodeCountTables) return Fail("node-count table outside the block", table);
      Counts counts;
      for (u32 run = 0; run < Runs; ++run) {
        counts[run] = Word(Header(NodeCountTables) + 4 + (table * Runs + run) * 4);
        nodes += counts[run];
      }
      if (nodes > MaxNodes) return Fail("node-count tables count more nodes than a scene holds", table);
      step.level = s32(m_levels.size());
      m_levels.push_back(counts);
      open.push_back(counts);
      waiting = false;
    }
    if (open.empty()) return Fail("object outside every level", i);
    // Run group 1 with a light gives run 1 * 8 + 2 = 10; the largest group, 2, stays below the 24
    // runs.
    step.run = m_block[RecordOffset(i) + RunGroupByte] * 8 + ListKind(Field(i, TypeId));
    u32& remaining = open.back()[step.run];
    if (remaining == 0) return Fail("object beyond its run's node count", i);
    --remaining;
    // Counts groups that open no level as well: table 0 belongs to the root, and a level opened by
    // the n-th group record uses table n.
    if (IsGroupRecord(i)) ++table;
    if (placement & OpensLevel) {
      if (!IsGroupRecord(i)) return Fail("level opened by an object that is no group", i);
      waiting = true;
    }
  }
  return true;
}
