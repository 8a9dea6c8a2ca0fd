#include "tools/scenewriter/scenewriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zpackedscene.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr u32 ResourceListTag = 'D' | 'L' << 8 | 'C' << 16 | 'F' << 24;
constexpr u32 SupTag = 'S' | 'U' << 8 | 'P' << 16 | ' ' << 24;

class Bytes {
 public:
  u32 Here() const { return u32(m_data.size()); }
  u32 Put32(u32 value) {
    u32 at = Here();
    m_data.resize(at + 4);
    StoreLE32(&m_data[at], value);
    return at;
  }
  u32 PutFloat(float value) {
    u32 bits;
    memcpy(&bits, &value, 4);
    return Put32(bits);
  }
  u32 PutBytes(const std::vector<u8>& bytes) {
    u32 at = Here();
    m_data.insert(m_data.end(), bytes.begin(), bytes.end());
    return at;
  }
  u32 PutText(const std::string& text) {
    u32 at = Here();
    m_data.insert(m_data.end(), text.begin(), text.end());
    m_data.push_back(0);
    return at;
  }
  void Align4() {
    while (m_data.size() % 4) m_data.push_back(0);
  }
  void Set32(u32 offset, u32 value) { StoreLE32(&m_data[offset], value); }
  std::vector<u8>& Data() { return m_data; }

 private:
  std::vector<u8> m_data;
};

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int SceneWriter::Add(const std::string& name, u32 typeId, int parent) {
  Object object;
  object.name = name;
  object.typeId = typeId;
  object.parent = parent;
  m_objects.push_back(object);
  return int(m_objects.size()) - 1;
}

std::vector<u8> SceneWriter::BlockOf(void* block, u32 size) {
  const u8* bytes = static_cast<const u8*>(block);
  return std::vector<u8>(bytes, bytes + size);
}

std::vector<int> SceneWriter::TreeOrder() const {
  std::vector<int> order;
  auto visit = [&](auto&& self, int parent) -> void {
    for (int i = 0; i < int(m_objects.size()); ++i) {
      if (m_objects[size_t(i)].parent != parent) continue;
      order.push_back(i);
      self(self, i);
    }
  };
  visit(visit, -1);
  return order;
}

u32 SceneWriter::GeomRef(int index) const {
  std::vector<int> order = TreeOrder();
  auto at = std::find(order.begin(), order.end(), index);
  return at == order.end() ? 0 : u32(at - order.begin()) + 1;
}

// The loader takes the root's node first, then each level's nodes at once, when it meets the level's
// first record (the root's level first, then the groups' in geom-table order); inside a level the
// nodes of a run follow those of the runs before it, each run in geom-table order.
u32 SceneWriter::StoredRef(int index) const {
  std::vector<u32> slots(m_objects.size(), 0);
  u32 next = 1;
  auto openLevel = [&](int parent) {
    u32 cursors[ZPackedScene::Runs] = {};
    for (const Object& object : m_objects)
      if (object.parent == parent) ++cursors[object.runGroup * 8 + ListKind(object.typeId)];
    for (u32& cursor : cursors) {
      const u32 count = cursor;
      cursor = next;
      next += count;
    }
    for (int child : TreeOrder())
      if (m_objects[size_t(child)].parent == parent) {
        const Object& object = m_objects[size_t(child)];
        slots[size_t(child)] = cursors[object.runGroup * 8 + ListKind(object.typeId)]++;
      }
  };
  openLevel(-1);
  for (int group : TreeOrder()) {
    const Object& object = m_objects[size_t(group)];
    const bool hasChildren =
        std::any_of(m_objects.begin(), m_objects.end(), [&](const Object& o) { return o.parent == group; });
    if ((object.typeId & ZPackedScene::GroupBit) && object.opensLevel && hasChildren) openLevel(group);
  }
  const u32 slot = index >= 0 && size_t(index) < slots.size() ? slots[size_t(index)] : 0;
  return slot ? GeomBuffer::OffsetRef | slot * GeomBuffer::NodeStride : 0;
}

int SceneWriter::Find(const std::string& name, int parent) const {
  for (int i = 0; i < int(m_objects.size()); ++i) {
    const Object& object = m_objects[size_t(i)];
    if (object.parent == parent && object.name == name) return i;
  }
  return -1;
}

std::vector<u8> SceneWriter::BufData(std::vector<u32>* lists) const {
  Bytes buf;
  for (const Object& object : m_objects) buf.PutText(object.name);
  for (const Object& object : m_objects) {
    if (object.propertyList.empty()) {
      lists->push_back(0);
      continue;
    }
    buf.Align4();
    lists->push_back(buf.PutBytes(object.propertyList));
  }
  return buf.Data();
}

u32 SceneWriter::PropertyListOffset(int index) const {
  std::vector<u32> lists;
  BufData(&lists);
  return lists[size_t(index)];
}

std::vector<u8> SceneWriter::Buf() const {
  std::vector<u32> lists;
  return BufData(&lists);
}

// The packed geoms block, written part after part in the order the level tools write it. Each step
// appends its part and answers where it starts; the header words are filled in last.
class SceneWriter::PackedGeomsBuilder {
 public:
  explicit PackedGeomsBuilder(const SceneWriter& scene) : m_scene(scene), m_order(scene.TreeOrder()) {
    scene.BufData(&m_lists);
    for (u32 at = 0; const Object& object : scene.m_objects) {
      m_names.push_back(at);
      at += u32(object.name.size()) + 1;
    }
  }

  std::vector<u8> Build() {
    using P = ZPackedScene;
    u32 header[P::HeaderWords] = {};
    for (u32 word : header) m_out.Put32(word);
    header[P::GeomTable] = WriteGeomTable();         // a placement word and a light list per record
    WriteRecords();                                  // the fixed words of each record, in tree order
    WriteRecordBlocks();                             // transforms, routines, properties and scripts
    WritePlacements(header[P::GeomTable]);           // record offsets, the levels opened and closed
    header[P::MessageTable] = WriteMessages();       // the scene's message names
    header[P::DefinesText] = WriteDefines();         // the scene defines' names and block (0: none)
    header[P::ClassTable] = WriteClassTable();       // each type once with the number of its objects
    header[P::NodeCountTables] = WriteNodeCounts();  // nodes per run: the root's, then each group's
    header[P::LightListBlock] = WriteLightLists();   // (0: none)
    header[P::GeomResourceTable] = m_out.Put32(0);   // empty: geom resources come from packing
    header[P::GeomTypeTable] = m_out.Put32(0);       // empty
    header[P::LinkTable] = WriteLinks();             // the word pairs of the link table
    for (u32 word = 0; word < P::HeaderWords; ++word) m_out.Set32(word * 4, header[word]);
    return m_out.Data();
  }

 private:
  const Object& ObjectAt(int index) const { return m_scene.m_objects[size_t(index)]; }

  bool HasChildren(int index) const {
    for (const Object& object : m_scene.m_objects) {
      if (object.parent == index) return true;
    }
    return false;
  }
  int DepthOf(int index) const {
    int depth = 1;
    for (int at = ObjectAt(index).parent; at >= 0; at = ObjectAt(at).parent) ++depth;
    return depth;
  }
  // A group with children opens a level for them, unless told not to.
  bool Opens(int index) const {
    const Object& object = ObjectAt(index);
    return (object.typeId & ZPackedScene::GroupBit) && object.opensLevel && HasChildren(index);
  }

  // The count, then per record a placement word (filled by WritePlacements) and its light list.
  u32 WriteGeomTable() {
    u32 table = m_out.Put32(u32(m_order.size()));
    for (int index : m_order) {
      m_out.Put32(0);
      m_out.Put32(ObjectAt(index).lightList);
    }
    return table;
  }

  void WriteRecords() {
    using P = ZPackedScene;
    for (int index : m_order) {
      const Object& object = ObjectAt(index);
      u32 record = m_out.Here();
      m_records.push_back(record);
      for (u32 w = 0; w < P::RecordWords; ++w) m_out.Put32(0);
      m_out.Set32(record + P::Name * 4, m_names[size_t(index)]);
      m_out.Set32(record + P::Primitive * 4, object.primitive);
      m_out.Set32(record + P::TypeId * 4, object.typeId);
      m_out.Set32(record + P::NodeFlags * 4, (object.nodeFlags & 0xFFFFF) | object.groupFlags << 24);
      m_out.Set32(record + P::GroupValue * 4, object.groupValue);
      m_out.Set32(record + P::PropertyList * 4, m_lists[size_t(index)]);
      m_out.Data()[record + P::RunGroupByte] = object.runGroup;
    }
  }

  void WriteRecordBlocks() {
    using P = ZPackedScene;
    for (size_t i = 0; i < m_order.size(); ++i) {
      const Object& object = ObjectAt(m_order[i]);
      u32 record = m_records[i];
      WriteTransform(object, record);
      if (!object.routines.empty()) m_out.Set32(record + P::Routines * 4, WriteRoutines(object));
      if (!object.properties.empty())
        m_out.Set32(record + P::Properties * 4, m_out.PutBytes(object.properties));
      if (!object.script.empty()) m_out.Set32(record + P::Script * 4, m_out.PutBytes(object.script));
      m_out.Align4();
    }
  }

  // The matrix (the identity when not given) and the position, each where its record word says.
  void WriteTransform(const Object& object, u32 record) {
    ZMat3 matrix;
    matrix.SetIdentity();
    if (object.matrix) matrix = *object.matrix;
    m_out.Set32(record + ZPackedScene::Matrix * 4, m_out.Here());
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) m_out.PutFloat(matrix.At(row, column));
    m_out.Set32(record + ZPackedScene::Position * 4, m_out.Here());
    m_out.PutFloat(object.position.x);
    m_out.PutFloat(object.position.y);
    m_out.PutFloat(object.position.z);
  }

  // The count, then per routine its name's offset and its timer; the names behind.
  u32 WriteRoutines(const Object& object) {
    u32 list = m_out.Put32(u32(object.routines.size()));
    std::vector<u32> slots;
    for (const auto& [name, timer] : object.routines) {
      slots.push_back(m_out.Put32(0));
      m_out.PutFloat(timer);
    }
    for (size_t r = 0; r < object.routines.size(); ++r)
      m_out.Set32(slots[r], m_out.PutText(object.routines[r].first));
    m_out.Align4();
    return list;
  }

  // Each placement word: the record's offset in words, the levels closed before it, and whether it
  // opens one.
  void WritePlacements(u32 geomTable) {
    int open = 1;
    for (size_t i = 0; i < m_order.size(); ++i) {
      int depth = DepthOf(m_order[i]);
      u32 placement = m_records[i] / 4 | u32(open - depth) << ZPackedScene::ClosedLevelsShift;
      if (Opens(m_order[i])) placement |= ZPackedScene::OpensLevel;
      open = Opens(m_order[i]) ? depth + 1 : depth;
      m_out.Set32(geomTable + 4 + u32(i) * 8, placement);
    }
  }

  u32 WriteMessages() {
    const std::vector<std::string>& messages = m_scene.m_messages;
    u32 table = m_out.Put32(u32(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) m_out.Put32(0);
    for (size_t i = 0; i < messages.size(); ++i)
      m_out.Set32(table + 4 + u32(i) * 4, m_out.PutText(messages[i]));
    m_out.Align4();
    return table;
  }

  u32 WriteDefines() {
    if (m_scene.m_defineNames.empty()) return 0;
    u32 defines = m_out.PutText(m_scene.m_defineNames);
    m_out.PutBytes(m_scene.m_defineBlock);
    m_out.Align4();
    return defines;
  }

  u32 WriteClassTable() {
    std::map<u32, u32> classes = m_scene.m_reserved;
    for (const Object& object : m_scene.m_objects) ++classes[object.typeId];
    u32 table = m_out.Put32(u32(classes.size()));
    for (auto [typeId, count] : classes) {
      m_out.Put32(typeId);
      m_out.Put32(count);
      m_out.Put32(0);
    }
    return table;
  }

  // A word before the tables, then the root group's children counted per run, then each group
  // record's, in geom-table order.
  u32 WriteNodeCounts() {
    u32 tables = m_out.Put32(0);
    WriteNodeCountTable(-1);
    for (int index : m_order) {
      if (ObjectAt(index).typeId & ZPackedScene::GroupBit) WriteNodeCountTable(index);
    }
    return tables;
  }
  void WriteNodeCountTable(int parent) {
    u32 counts[ZPackedScene::Runs] = {};
    for (const Object& object : m_scene.m_objects) {
      if (object.parent == parent) ++counts[object.runGroup * 8 + ListKind(object.typeId)];
    }
    for (u32 count : counts) m_out.Put32(count);
  }

  u32 WriteLightLists() {
    if (m_scene.m_lightLists.empty()) return 0;
    u32 lights = m_out.Put32(u32(m_scene.m_lightLists.size()));
    m_out.PutBytes(m_scene.m_lightLists);
    m_out.Align4();
    return lights;
  }

  u32 WriteLinks() {
    u32 links = m_out.Put32(u32(m_scene.m_links.size()));
    for (auto [first, second] : m_scene.m_links) {
      m_out.Put32(first);
      m_out.Put32(second);
    }
    return links;
  }

  const SceneWriter& m_scene;
  std::vector<int> m_order;    // the objects in tree order
  std::vector<u32> m_lists;    // each object's property list in the buf data
  std::vector<u32> m_names;    // each object's name in the buf data
  std::vector<u32> m_records;  // where each record lies, in tree order
  Bytes m_out;
};

std::vector<u8> SceneWriter::PackedGeoms() const { return PackedGeomsBuilder(*this).Build(); }

std::vector<u8> SceneWriter::Gms() const {
  std::vector<u8> packed = PackedGeoms();
  ZCompressedBuffer buffer;
  buffer.Compress(packed.data(), u32(packed.size()));
  return std::vector<u8>(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetStoredLength());
}

std::vector<u8> SceneWriter::Sup() const {
  CHUNK root(SupTag);
  CHUNK* list = root.AddChild(ResourceListTag);
  for (const std::string& name : m_resources) list->AddString(name.c_str());
  std::vector<u8> bytes(root.CalcSize(false) & CHUNK::SizeMask);
  u8* cursor = bytes.data();
  root.Write(&cursor);
  return bytes;
}

bool SceneWriter::Write(const std::string& folder, const std::string& base) const {
  std::map<std::string, std::vector<u8>> parts = {
      {"gms", Gms()}, {"buf", Buf()}, {"sup", Sup()}, {"prm", {}}, {"tex", {}}};
  for (const auto& [extension, bytes] : m_parts) parts[extension] = bytes;
  bool written = true;
  for (const auto& [extension, bytes] : parts)
    written &= WriteFile(folder + "/" + base + "." + extension, bytes);
  return written;
}
