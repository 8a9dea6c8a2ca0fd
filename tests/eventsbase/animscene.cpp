#include "tests/eventsbase/animscene.h"

#include <bit>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zrunmatposanim.h"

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

MatPosKeys StraightKeys(u32 last) {
  MatPosKeys keys{{}, {}, {}, 0, s32(last)};
  for (u32 k = 0; k <= last; ++k) {
    keys.frames.push_back(k);
    keys.positions.push_back({float(k), 2.0f * float(k), 0.0f});
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
}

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

void WriteCameraSection(DBLKWriter& w) {
  w.WriteDouble(1.0);  // near
  w.WriteDouble(3000.0);
  for (s32 colour : {1, 2, 3}) w.WriteLong(colour);
  w.WriteDouble(10.0);  // target length
  w.WriteDouble(70.0);
  for (s32 window : {0, 0, 1000}) w.WriteLong(window);
  w.WriteGroup();
}

// RecordingPrims -----------------------------------------------------------------------------------------

bool RecordingPrims::GetMeshCounts(u32 offset, u32* countA, u32* countB, u32* vertexSets) {
  auto mesh = meshes.find(offset);
  if (mesh == meshes.end()) return false;
  *countA = mesh->second.firstFrame;
  *countB = mesh->second.frameStep;
  *vertexSets = mesh->second.keyCount;
  return true;
}

void RecordingPrims::SetDrawItemWord(ZBaseGeom* node, u32 value) {
  drawValues[node].push_back(std::bit_cast<float>(value));
}

bool RecordingPrims::GetTextureListLength(u32 offset, u32* length) {
  auto mesh = meshes.find(offset);
  if (mesh == meshes.end()) return false;
  *length = mesh->second.textureFrames;
  return *length != 0;
}

void RecordingPrims::SetPrimInstLevel(ZBaseGeom* node, float value) { textureFrames[node].push_back(value); }

// AnimSceneTest ----------------------------------------------------------------------------------------

AnimSceneTest::AnimSceneTest() { renderer->SetPrimControl(prims); }

ZVec3 AnimSceneTest::PositionOf(const char* path) {
  ZGEOM* geom = Find(path);
  return geom ? geom->GetNode()->GetPos() : ZVec3{-999.0f, -999.0f, -999.0f};
}

ZMat3 AnimSceneTest::MatrixOf(const char* path) {
  ZGEOM* geom = Find(path);
  ZMat3 matrix;
  matrix.SetIdentity();
  return geom ? geom->GetNode()->GetMat() : matrix;
}

std::vector<float> AnimSceneTest::TakeDrawValues(const char* path) {
  ZGEOM* geom = Find(path);
  std::vector<float> values;
  if (geom) values.swap(prims->drawValues[geom->GetNode()]);
  return values;
}

std::vector<float> AnimSceneTest::TakeTextureFrames(const char* path) {
  ZGEOM* geom = Find(path);
  std::vector<float> values;
  if (geom) values.swap(prims->textureFrames[geom->GetNode()]);
  return values;
}
