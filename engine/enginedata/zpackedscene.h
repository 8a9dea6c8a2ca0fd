// The packed geoms of a scene: the table of ready object records that the level tools write as the
// scene's "gms" part (decompressed), with names and property lists in the scene's "buf" part.
//
// Block layout (32-bit little-endian words; offsets count bytes from the start of the block unless
// they name the buf data). Header, eleven words: the geom table, the message-name table, the scene
// defines text (0: none), a word scene creation does not use, the class table, the node-count
// tables, the light-list block (0: none), extra routine bytes, the geom-resource table, the
// geom-type table and the link table.
//
// The data come from files: ZPackedScene checks every count, offset and index against the data it
// names before anything is made from them. Validate walks the geom table exactly as the scene
// creation lays it out (levels, runs and their node counts) and keeps the header, the records and
// the layout it checked: the creation changes the block in place (primitive corrections, the marks
// and references of its data blocks), so whatever it reads after a change is checked again where it
// is read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// The kind of a room member by its owner's type identifier: 0 group, 1 standard object or shape,
// 2 light, 3 gates, bounds, sound objects and every other type.
u32 ListKind(u32 typeId);

class ZPackedScene {
 public:
  enum HeaderWord : u32 {
    GeomTable = 0,
    MessageTable = 1,
    DefinesText = 2,
    ClassTable = 4,
    NodeCountTables = 5,
    LightListBlock = 6,
    RoutineBytes = 7,
    GeomResourceTable = 8,
    GeomTypeTable = 9,
    LinkTable = 10,
    HeaderWords = 11,
  };
  // Words of an object record.
  enum RecordWord : u32 {
    Name = 0,
    Matrix = 1,
    Position = 2,
    Primitive = 3,
    TypeId = 4,
    Routines = 5,
    NodeFlags = 6,
    PropertyList = 7,
    Properties = 8,
    GroupValue = 9,
    Script = 10,
    RecordWords = 12,
  };
  static constexpr u32 RecordBytes = RecordWords * 4;
  static constexpr u32 RunGroupByte = 45;
  static constexpr u32 MaxRunGroup = 2;
  static constexpr u32 Runs = 24;
  static constexpr u32 MaxLevels = 256;
  // Nodes are linked by 16-bit pool indices: no scene holds more.
  static constexpr u32 MaxNodes = 65535;
  static constexpr u32 MaxRoutineBytes = 64u << 20;
  // Placement word.
  static constexpr u32 OffsetMask = 0xFFFFFF;
  static constexpr u32 OpensLevel = 0x1000000;
  static constexpr int ClosedLevelsShift = 25;
  static constexpr u32 GroupBit = 0x100000;

  // How the creation places one record, worked out by Validate: the levels to close first, the node
  // counts of a level laid out before it (-1: none, else an index for LevelCounts), and the run it
  // takes a node from.
  struct Step {
    u32 closes;
    s32 level;
    u32 run;
  };
  using Counts = std::array<u32, Runs>;

  // Whether a property chunk at the offset of the buf data lies wholly inside it, its header
  // included.
  static bool PropertyListFits(const u8* buf, u32 bufSize, u32 offset);

  // Neither block is copied; both must outlive the view.
  ZPackedScene(u8* block, u32 size, const u8* buf, u32 bufSize);

  // True when everything the creation reads lies inside its data; otherwise the reason is kept.
  bool Validate();
  const std::string& GetError() const { return m_error; }

  // What Validate checked and kept ------------------------------------------------------------------
  u32 Header(u32 word) const { return m_header[word]; }
  u32 GeomCount() const { return u32(m_records.size()); }
  const Step& GetStep(u32 index) const { return m_plan[index]; }
  const Counts& LevelCounts(s32 level) const { return m_levels[size_t(level)]; }
  u32 Placement(u32 index) const { return m_records[index].placement; }
  u32 LightListHandle(u32 index) const { return m_records[index].lightList; }
  u32 RecordOffset(u32 index) const { return (m_records[index].placement & OffsetMask) * 4; }
  u32 Field(u32 index, u32 word) const { return m_records[index].words[word]; }
  bool IsGroupRecord(u32 index) const { return (Field(index, TypeId) & GroupBit) != 0; }
  // The object's name in the buf data, which the creation never changes.
  const char* ObjectName(u32 index) const { return BufText(Field(index, Name)); }
  u32 MessageCount() const { return Word(Header(MessageTable)); }
  const char* MessageName(u32 index) const { return Text(Word(Header(MessageTable) + 4 + index * 4)); }
  u32 ClassCount() const { return Word(Header(ClassTable)); }
  const u8* ClassEntries() const { return m_block + Header(ClassTable) + 4; }
  // The object's property list in the buf data (a record with one) and its size in bytes.
  const u8* PropertyListAt(u32 index, u32* size) const;
  // The link table's pairs: which 0 is a pair's first word, 1 its second.
  u32 LinkCount() const;
  u32 LinkWord(u32 pair, u32 which) const;
  void ReadMatrix(u32 index, float out[9]) const;
  void ReadPosition(u32 index, float out[3]) const;

  // Checked where they are read: null or 0 for what no longer lies inside the data --------------------
  u32 RoutineCount(u32 index) const;
  const char* RoutineName(u32 index, u32 routine) const;
  float RoutineValue(u32 index, u32 routine) const;
  // A data block at the offset whose size still fits the block.
  u8* BlockAt(u32 offset) const { return offset && IsBlock(offset) ? m_block + offset : nullptr; }
  // The defines text and the data block after it; null without defines.
  char* DefinesNames() const;
  u8* DefinesBlock() const;
  // The light-list block's bytes and their number; null without light lists.
  const u8* LightLists(u32* size) const;

  u8* Data() const { return m_block; }
  u32 Size() const { return m_size; }
  u32 Word(u32 offset) const;

 private:
  struct Record {
    u32 placement;
    u32 lightList;
    u32 words[RecordWords];
  };

  bool Fail(const char* what, u32 value);
  bool Fits(u64 offset, u64 bytes) const { return offset <= m_size && bytes <= m_size - offset; }
  const char* Text(u32 offset) const { return reinterpret_cast<const char*>(m_block + offset); }
  const char* BufText(u32 offset) const { return reinterpret_cast<const char*>(m_buf + offset); }
  bool IsText(u32 offset) const;
  bool IsBufText(u32 offset) const;
  bool IsBlock(u32 offset) const;
  bool IsTable(u32 offset, u32 entryBytes) const;
  bool ValidateHeader();
  bool ValidateRecord(u32 index);
  bool ValidatePropertyList(u32 offset) const;
  bool ValidateLayout();

  u8* m_block;
  u32 m_size;
  const u8* m_buf;
  u32 m_bufSize;
  u32 m_header[HeaderWords] = {};
  u32 m_nodeCountTables = 0;
  std::vector<Record> m_records;
  std::vector<Step> m_plan;
  std::vector<Counts> m_levels;
  std::string m_error;
};
