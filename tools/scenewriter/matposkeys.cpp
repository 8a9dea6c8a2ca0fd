#include "tools/scenewriter/matposkeys.h"

#include <cmath>

#include "engine/zstdlib/zrunmatposanim.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

constexpr float One16 = 32512.0f;
constexpr u32 ListHeaderBytes = 8;
constexpr u32 KeysItemBytes = 8 + 40;

void AppendRotation(std::vector<u8>& bytes, const ZQuat& q) {
  for (float c : {q.x, q.y, q.z, q.w}) {
    s16 v = s16(std::lround(c * One16));
    bytes.insert(bytes.end(), {u8(v), u8(u16(v) >> 8)});
  }
}

}  // namespace

// The list header: its size with the top bit, then the item count.
std::vector<u8> PropertyList(const std::vector<u8>& item, const std::vector<u8>& behind) {
  std::vector<u8> list;
  AppendU32(list, 0x80000000u | u32(ListHeaderBytes + item.size() + behind.size() + 8));
  AppendU32(list, 1);
  list.insert(list.end(), item.begin(), item.end());
  list.insert(list.end(), behind.begin(), behind.end());
  // The item lookup reads an item's size word as the bytes behind its two header words, a chunk
  // image's counts them too: room for both readings.
  list.resize(list.size() + 8, 0);
  return list;
}

MatPosKeys StraightKeys(ZVec3 offset, u32 frames) {
  MatPosKeys keys{{}, {}, {}, 0, s32(frames)};
  for (u32 frame = 0; frame <= frames; ++frame) {
    keys.frames.push_back(frame);
    keys.positions.push_back(offset * (float(frame) / float(frames)));
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
}

void GiveKeys(SceneWriter& scene, int object, const MatPosKeys& keys) {
  KeyTables tables = TablesForKeyFrames(keys.frames);
  std::vector<u8> rotKeys, posKeys;
  for (const ZQuat& q : keys.rotations) AppendRotation(rotKeys, q);
  for (const ZVec3& v : keys.positions) AppendVec3(posKeys, v);
  const std::vector<u8>* parts[] = {&tables.frameToKey, &tables.keyToFrame, &rotKeys,
                                    &tables.frameToKey, &tables.keyToFrame, &posKeys};
  std::vector<u8> behind;
  std::vector<u32> at;
  for (const std::vector<u8>* part : parts) {
    at.push_back(u32(behind.size()));
    behind.insert(behind.end(), part->begin(), part->end());
  }
  // The tables' offsets count from the start of the buf data: the list's place is fixed first.
  scene[object].propertyList.assign(ListHeaderBytes + KeysItemBytes + behind.size() + 8, 0);
  u32 tablesAt = scene.PropertyListOffset(object) + ListHeaderBytes + KeysItemBytes;
  std::vector<u8> item;
  AppendU32(item, ZRunMatPosAnim::ChunkTag);
  AppendU32(item, KeysItemBytes);
  for (s32 w : {s32(keys.positions.size()), keys.firstFrame, keys.lastFrame, 1}) AppendU32(item, u32(w));
  for (u32 offset : at) AppendU32(item, tablesAt + offset);
  scene[object].propertyList = PropertyList(item, behind);
}

namespace {

// The routine's section: the keys played relative to the placement, off screen too, once or in a
// loop; with a start message the animation waits for it, without one it starts at once.
void WriteKeysSection(DBLKWriter& w, bool loop, u32 startMessage) {
  w.WriteBool(true);  // run off screen
  w.WriteBool(loop);
  w.WriteFloat(30);  // keys a second
  for (int axis = 0; axis < 3; ++axis) w.WriteDouble(0);
  w.WriteBool(false);  // delete at the end
  w.WriteBool(false);  // delete an empty parent
  w.WriteBool(false);  // placed at the first key at init
  w.WriteBool(true);   // relative to its placement
  w.WriteMsg(startMessage);
  w.WriteBool(false);              // deactivate at the end
  w.WriteBool(startMessage == 0);  // starts at once
  w.WriteLong(0);                  // first and last frame: the keys'
  w.WriteLong(0);
  w.WriteFloat(50);  // key distance, for cameras only
  w.WriteLong(0);    // bounds as the mesh's
  w.WriteGroup();
}

}  // namespace

void WriteOneShotKeysSection(DBLKWriter& w, u32 startMessage) { WriteKeysSection(w, false, startMessage); }

void WriteLoopingKeysSection(DBLKWriter& w, u32 startMessage) { WriteKeysSection(w, true, startMessage); }
