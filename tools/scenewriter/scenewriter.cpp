#include "tools/scenewriter/scenewriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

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

std::vector<u8> SceneWriter::PackedGeoms() const {
  std::vector<int> order = TreeOrder();
  std::vector<u32> lists;
  BufData(&lists);
  std::vector<u32> nameOffsets;
  for (u32 at = 0; const Object& object : m_objects) {
    nameOffsets.push_back(at);
    at += u32(object.name.size()) + 1;
  }
  auto hasChildren = [&](int index) {
    for (const Object& object : m_objects) {
      if (object.parent == index) return true;
    }
    return false;
  };
  auto depthOf = [&](int index) {
    int depth = 1;
    for (int at = m_objects[size_t(index)].parent; at >= 0; at = m_objects[size_t(at)].parent) ++depth;
    return depth;
  };
  auto opens = [&](int index) {
    const Object& object = m_objects[size_t(index)];
    return (object.typeId & ZPackedScene::GroupBit) && object.opensLevel && hasChildren(index);
  };

  Bytes out;
  for (u32 i = 0; i < ZPackedScene::HeaderWords; ++i) out.Put32(0);
  // Geom table, entries filled once the records are placed.
  u32 geomTable = out.Put32(u32(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    out.Put32(0);
    out.Put32(m_objects[size_t(order[i])].lightList);
  }
  std::vector<u32> records;
  for (int index : order) {
    const Object& object = m_objects[size_t(index)];
    u32 record = out.Here();
    records.push_back(record);
    for (u32 w = 0; w < ZPackedScene::RecordWords; ++w) out.Put32(0);
    out.Set32(record + ZPackedScene::Name * 4, nameOffsets[size_t(index)]);
    out.Set32(record + ZPackedScene::Primitive * 4, object.primitive);
    out.Set32(record + ZPackedScene::TypeId * 4, object.typeId);
    out.Set32(record + ZPackedScene::NodeFlags * 4, (object.nodeFlags & 0xFFFFF) | object.groupFlags << 24);
    out.Set32(record + ZPackedScene::GroupValue * 4, object.groupValue);
    out.Set32(record + ZPackedScene::PropertyList * 4, lists[size_t(index)]);
    out.Data()[record + ZPackedScene::RunGroupByte] = object.runGroup;
  }
  // Transforms, routines and blocks of each record.
  for (size_t i = 0; i < order.size(); ++i) {
    const Object& object = m_objects[size_t(order[i])];
    u32 record = records[i];
    ZMat3 matrix;
    matrix.SetIdentity();
    if (object.matrix) matrix = *object.matrix;
    out.Set32(record + ZPackedScene::Matrix * 4, out.Here());
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column) out.PutFloat(matrix.At(row, column));
    out.Set32(record + ZPackedScene::Position * 4, out.Here());
    out.PutFloat(object.position.x);
    out.PutFloat(object.position.y);
    out.PutFloat(object.position.z);
    if (!object.routines.empty()) {
      u32 list = out.Put32(u32(object.routines.size()));
      std::vector<u32> slots;
      for (size_t r = 0; r < object.routines.size(); ++r) {
        slots.push_back(out.Put32(0));
        out.PutFloat(object.routines[r].second);
      }
      for (size_t r = 0; r < object.routines.size(); ++r)
        out.Set32(slots[r], out.PutText(object.routines[r].first));
      out.Align4();
      out.Set32(record + ZPackedScene::Routines * 4, list);
    }
    if (!object.properties.empty())
      out.Set32(record + ZPackedScene::Properties * 4, out.PutBytes(object.properties));
    if (!object.script.empty()) out.Set32(record + ZPackedScene::Script * 4, out.PutBytes(object.script));
    out.Align4();
  }
  // Placement words: record offset, the level a group opens, the levels closed before a record.
  int open = 1;
  for (size_t i = 0; i < order.size(); ++i) {
    int depth = depthOf(order[i]);
    u32 placement = records[i] / 4 | u32(open - depth) << ZPackedScene::ClosedLevelsShift;
    if (opens(order[i])) placement |= ZPackedScene::OpensLevel;
    open = opens(order[i]) ? depth + 1 : depth;
    out.Set32(geomTable + 4 + u32(i) * 8, placement);
  }
  // Message names.
  u32 messages = out.Put32(u32(m_messages.size()));
  for (size_t i = 0; i < m_messages.size(); ++i) out.Put32(0);
  for (size_t i = 0; i < m_messages.size(); ++i)
    out.Set32(messages + 4 + u32(i) * 4, out.PutText(m_messages[i]));
  out.Align4();
  u32 defines = 0;
  if (!m_defineNames.empty()) {
    defines = out.PutText(m_defineNames);
    out.PutBytes(m_defineBlock);
    out.Align4();
  }
  // Class table: each type once with the number of its objects.
  std::map<u32, u32> classes;
  for (const Object& object : m_objects) ++classes[object.typeId];
  u32 classTable = out.Put32(u32(classes.size()));
  for (auto [typeId, count] : classes) {
    out.Put32(typeId);
    out.Put32(count);
    out.Put32(0);
  }
  // Node-count tables: the root group's children, then each group record's, in geom-table order.
  u32 nodeCounts = out.Put32(0);
  auto countTable = [&](int parent) {
    u32 counts[ZPackedScene::Runs] = {};
    for (const Object& object : m_objects) {
      if (object.parent == parent) ++counts[object.runGroup * 8 + ListKind(object.typeId)];
    }
    for (u32 count : counts) out.Put32(count);
  };
  countTable(-1);
  for (int index : order) {
    if (m_objects[size_t(index)].typeId & ZPackedScene::GroupBit) countTable(index);
  }
  u32 lights = 0;
  if (!m_lightLists.empty()) {
    lights = out.Put32(u32(m_lightLists.size()));
    out.PutBytes(m_lightLists);
    out.Align4();
  }
  u32 resources = out.Put32(0);
  u32 types = out.Put32(0);
  u32 links = out.Put32(u32(m_links.size()));
  for (auto [first, second] : m_links) {
    out.Put32(first);
    out.Put32(second);
  }
  out.Set32(ZPackedScene::GeomTable * 4, geomTable);
  out.Set32(ZPackedScene::MessageTable * 4, messages);
  out.Set32(ZPackedScene::DefinesText * 4, defines);
  out.Set32(ZPackedScene::ClassTable * 4, classTable);
  out.Set32(ZPackedScene::NodeCountTables * 4, nodeCounts);
  out.Set32(ZPackedScene::LightListBlock * 4, lights);
  out.Set32(8 * 4, resources);
  out.Set32(9 * 4, types);
  out.Set32(ZPackedScene::LinkTable * 4, links);
  return out.Data();
}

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
