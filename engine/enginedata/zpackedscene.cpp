#include "engine/enginedata/zpackedscene.h"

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

u32 ListKind(u32 typeId) {
  if (typeId == TypeGate || typeId == TypeBound || typeId == TypeSoundObject) return 3;
  if (typeId & TypeGroupBit) return 0;
  if (typeId & TypeLightBit) return 2;
  if (typeId == TypeShape || (typeId & TypeStandardBit)) return 1;
  return 3;
}

ZPackedScene::ZPackedScene(u8* block, u32 size, const u8* buf, u32 bufSize)
    : m_block(block), m_size(block ? size : 0), m_buf(buf), m_bufSize(buf ? bufSize : 0) {}

u32 ZPackedScene::Word(u32 offset) const { return Fits(offset, 4) ? LoadLE32(m_block + offset) : 0; }

float ZPackedScene::RoutineValue(u32 index, u32 routine) const {
  u32 bits = Word(Field(index, Routines) + 8 + routine * 8);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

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

u8* ZPackedScene::DefinesBlock() const {
  u32 text = Header(DefinesText);
  return text ? m_block + text + strlen(Text(text)) + 1 : nullptr;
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
  return size >= 4 && Fits(offset, size);
}

bool ZPackedScene::IsTable(u32 headerWord, u32 entryBytes) const {
  u32 offset = Header(headerWord);
  return Fits(offset, 4) && Fits(u64(offset) + 4, u64(Word(offset)) * entryBytes);
}

bool ZPackedScene::Validate() {
  m_error.clear();
  return ValidateHeader() && ValidateLayout();
}

bool ZPackedScene::ValidateHeader() {
  if (m_size < HeaderWords * 4) return Fail("block shorter than its header", m_size);
  if (!IsTable(GeomTable, 8)) return Fail("geom table outside the block", Header(GeomTable));
  if (GeomCount() > MaxNodes) return Fail("more objects than nodes", GeomCount());
  if (!IsTable(MessageTable, 4)) return Fail("message table outside the block", Header(MessageTable));
  for (u32 i = 0; i < MessageCount(); ++i) {
    if (!IsText(Word(Header(MessageTable) + 4 + i * 4))) return Fail("message name outside the block", i);
  }
  if (u32 text = Header(DefinesText)) {
    if (!IsText(text)) return Fail("defines text outside the block", text);
    if (!IsBlock(u32(DefinesBlock() - m_block))) return Fail("defines data outside the block", text);
  }
  if (!IsTable(ClassTable, 12)) return Fail("class table outside the block", Header(ClassTable));
  u64 nodes = ExtraNodes;
  for (u32 i = 0; i < ClassCount(); ++i) nodes += LoadLE32(ClassEntries() + i * 12 + 4);
  if (nodes > MaxNodes) return Fail("class table counts more objects than nodes", ClassCount());
  if (!Fits(Header(NodeCountTables), 4)) return Fail("node-count tables outside the block", Header(NodeCountTables));
  m_nodeCountTables = u32((m_size - Header(NodeCountTables) - 4) / (Runs * 4));
  if (u32 lights = Header(LightListBlock)) {
    if (!Fits(lights, 4) || !Fits(u64(lights) + 4, Word(lights))) return Fail("light lists outside the block", lights);
  }
  if (Header(RoutineBytes) > MaxRoutineBytes) return Fail("routine area too large", Header(RoutineBytes));
  if (!IsTable(LinkTable, 8)) return Fail("link table outside the block", Header(LinkTable));
  return true;
}

bool ZPackedScene::ValidatePropertyList(u32 offset) {
  if (u64(offset) + 8 > m_bufSize) return false;
  u32 size = LoadLE32(m_buf + offset) & ChunkSizeMask;
  return size <= m_bufSize - offset;
}

bool ZPackedScene::ValidateRecord(u32 index) {
  u32 record = RecordOffset(index);
  if (!Fits(record, RecordBytes)) return Fail("object record outside the block", index);
  if (!IsBufText(Field(index, Name))) return Fail("object name outside the buf data", index);
  if (!Fits(Field(index, Matrix), 36) || !Fits(Field(index, Position), 12))
    return Fail("object transform outside the block", index);
  if (u32 routines = Field(index, Routines)) {
    if (!Fits(routines, 4) || !Fits(u64(routines) + 4, u64(Word(routines)) * 8))
      return Fail("routine list outside the block", index);
    for (u32 i = 0; i < RoutineCount(index); ++i) {
      if (!IsText(Word(routines + 4 + i * 8))) return Fail("routine name outside the block", index);
    }
  }
  if (u32 list = Field(index, PropertyList); list && !ValidatePropertyList(list))
    return Fail("property list outside the buf data", index);
  if (u32 block = Field(index, Properties); block && !IsBlock(block)) return Fail("property block outside the block", index);
  if (u32 block = Field(index, Script); block && !IsBlock(block)) return Fail("script block outside the block", index);
  if (RunGroup(index) > MaxRunGroup) return Fail("run group out of range", RunGroup(index));
  return true;
}

// Walks the geom table as the creation lays it out: every level takes the next node-count table,
// and every record must find a node left in its run.
bool ZPackedScene::ValidateLayout() {
  struct Level {
    u32 remaining[Runs];
  };
  std::vector<Level> levels;
  bool waiting = true;
  u32 table = 0;
  u64 nodes = ExtraNodes;
  m_plan.assign(GeomCount(), Step{0, -1, 0});
  for (u32 i = 0; i < GeomCount(); ++i) {
    if (!ValidateRecord(i)) return false;
    Step& step = m_plan[i];
    u32 placement = Placement(i);
    for (u32 closed = placement >> ClosedLevelsShift; closed; --closed) {
      // A level opened and closed again before it held anything is simply not laid out.
      if (waiting && i > 0) {
        waiting = false;
      } else if (!levels.empty()) {
        levels.pop_back();
        ++step.closes;
      } else {
        return Fail("more levels closed than open", i);
      }
    }
    if (waiting) {
      if (levels.size() >= MaxLevels) return Fail("scene tree nested too deeply", i);
      if (table >= m_nodeCountTables) return Fail("node-count table outside the block", table);
      Level level;
      for (u32 run = 0; run < Runs; ++run) {
        level.remaining[run] = NodeCount(table, run);
        nodes += level.remaining[run];
      }
      if (nodes > MaxNodes) return Fail("node-count tables count more nodes than a scene holds", table);
      levels.push_back(level);
      step.table = s32(table);
      waiting = false;
    }
    if (levels.empty()) return Fail("object outside every level", i);
    step.run = Run(i);
    u32& remaining = levels.back().remaining[step.run];
    if (remaining == 0) return Fail("object beyond its run's node count", i);
    --remaining;
    if (IsGroupRecord(i)) ++table;
    if (placement & OpensLevel) {
      if (!IsGroupRecord(i)) return Fail("level opened by an object that is no group", i);
      waiting = true;
    }
  }
  return true;
}
