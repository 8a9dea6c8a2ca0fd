// Scenes built in code: a small scene writer that lays out a tree of objects as the level
// tools do (records in tree order, nodes counted per group and run) and emits the part files of
// the scene: the packed geoms (compressed, "gms"), the names ("buf"), the resource list ("sup") and
// empty primitive and texture parts; any other part can be added as raw bytes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class SceneWriter {
 public:
  struct Object {
    std::string name;
    u32 typeId;
    int parent;  // index of the parent object, -1 for the root group
    ZVec3 position = {0.0f, 0.0f, 0.0f};
    std::optional<ZMat3> matrix;  // the identity when not given
    u32 primitive = 0;
    u32 nodeFlags = 0;   // bits 0-19 of the record's flag word
    u32 groupFlags = 0;  // the top byte of the record's flag word
    u32 groupValue = 0;
    u32 lightList = 0;
    u8 runGroup = 0;
    // A group opens a level for its children unless told not to (an empty group).
    bool opensLevel = true;
    std::vector<std::pair<std::string, float>> routines;
    std::vector<u8> properties;    // a data block, or empty
    std::vector<u8> script;        // a data block, or empty
    std::vector<u8> propertyList;  // a chunk placed in the buf data, or empty
  };

  // Adds an object below the parent (-1: the root group); returns its index.
  int Add(const std::string& name, u32 typeId, int parent = -1);
  Object& operator[](int index) { return m_objects[size_t(index)]; }
  // Adds a message name; answers its scene number, by which data blocks name it.
  u32 AddMessage(const std::string& name) {
    m_messages.push_back(name);
    return u32(m_messages.size());
  }
  void SetDefines(const std::string& names, std::vector<u8> block) {
    m_defineNames = names;
    m_defineBlock = std::move(block);
  }
  void SetLightLists(std::vector<u8> block) { m_lightLists = std::move(block); }
  // Room for count objects of the class that the scene makes as it runs (a character's weapon and
  // the copies of its parts): counted in the class table beside the objects of the geom table, since
  // the loader sizes the scene's node pool and object memory by that table alone.
  void ReserveObjects(u32 typeId, u32 count) { m_reserved[typeId] += count; }
  void AddResource(const std::string& name) { m_resources.push_back(name); }
  // A pair of the link table, as its two words.
  void AddLink(u32 first, u32 second) { m_links.emplace_back(first, second); }
  // A part written besides the standard ones ("oct", "anm", ...), or one replacing them.
  void SetPart(const std::string& extension, std::vector<u8> bytes) {
    m_parts.emplace_back(extension, std::move(bytes));
  }

  // The object's place in the geom table counted from 1, by which data blocks name it; objects
  // added later before it in the tree move it.
  u32 GeomRef(int index) const;
  // The same object as the scene's other files name it (collision volumes): by the offset of its
  // node record in the node pool the loader fills. 0 for a child of a group that opens no level.
  u32 StoredRef(int index) const;
  // The index of the child of the parent (-1: the root group) with the name; -1 when none.
  int Find(const std::string& name, int parent = -1) const;

  // Where the object's property list starts in the buf data (0 while it has none); lists of later
  // objects do not move it.
  u32 PropertyListOffset(int index) const;

  // The uncompressed packed geoms block and the buf data.
  std::vector<u8> PackedGeoms() const;
  std::vector<u8> Buf() const;
  // The gms part: the packed block as a compressed buffer.
  std::vector<u8> Gms() const;
  std::vector<u8> Sup() const;
  // Writes folder/base.ext for every part; the folder must exist. False when a file could not be
  // written.
  bool Write(const std::string& folder, const std::string& base) const;

  // A data block from its entries (DBLKWriter), for property, script and defines blocks.
  template <class Fill>
  static std::vector<u8> Block(Fill fill);

 private:
  // Lays out the packed geoms block step by step (scenewriter.cpp).
  class PackedGeomsBuilder;

  static std::vector<u8> BlockOf(void* block, u32 size);
  // The objects in tree order: each group's children follow it, in the order they were added.
  std::vector<int> TreeOrder() const;
  // The buf data: the names, then the property lists at 4-byte boundaries; the offset of each
  // object's list (0 without one) goes to lists.
  std::vector<u8> BufData(std::vector<u32>* lists) const;

  std::vector<Object> m_objects;
  std::vector<std::string> m_messages;
  std::string m_defineNames;
  std::vector<u8> m_defineBlock;
  std::vector<u8> m_lightLists;
  std::vector<std::string> m_resources;
  std::vector<std::pair<u32, u32>> m_links;
  std::vector<std::pair<std::string, std::vector<u8>>> m_parts;
  std::map<u32, u32> m_reserved;  // objects made at run time, by class type identifier
};

#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"

template <class Fill>
std::vector<u8> SceneWriter::Block(Fill fill) {
  DBLKWriter writer(EngineAlloc(64), 64);
  fill(writer);
  std::vector<u8> bytes = BlockOf(writer.GetBlock(), writer.GetBlockSize());
  EngineFree(writer.GetBlock());
  return bytes;
}
