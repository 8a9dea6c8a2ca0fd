/*
 * Builds the raw data an animated test scene is written from, and catches what the scene's
 * animation routines then draw. The constructor hands the renderer a recording control, which
 * answers mesh queries from a table the test fills and appends each frame value it is told to a
 * per-node list. The Take methods look a node up by path and empty its list, so successive calls
 * see separate stretches of the animation.
 */
#include "tests/eventsbase/animscene.h"

#include <bit>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zrunmatposanim.h"
#include "tools/scenewriter/primbufferwriter.h"

MatPosKeys StraightKeys(u32 last) {
  MatPosKeys keys{{}, {}, {}, 0, s32(last)};
  // The bound is inclusive: last 2 gives three keys, at (0, 0, 0), (1, 2, 0) and (2, 4, 0). The
  // three tables grow together, one entry per key.
  for (u32 k = 0; k <= last; ++k) {
    keys.frames.push_back(k);
    keys.positions.push_back({float(k), 2.0f * float(k), 0.0f});
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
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
  // On failure the three outputs are left as they were.
  if (mesh == meshes.end()) return false;
  *countA = mesh->second.firstFrame;
  *countB = mesh->second.frameStep;
  *vertexSets = mesh->second.keyCount;
  return true;
}

void RecordingPrims::SetDrawItemWord(ZBaseGeom* node, u32 value) {
  // The word holds a float's bits, so they are reinterpreted, not converted: 0x3F800000 must read
  // as 1.0, not 1065353216.
  drawValues[node].push_back(std::bit_cast<float>(value));
}

bool RecordingPrims::GetTextureListLength(u32 offset, u32* length) {
  auto mesh = meshes.find(offset);
  if (mesh == meshes.end()) return false;
  *length = mesh->second.textureFrames;
  // A mesh listed with 0 texture frames reports failure too, though its length has been written.
  return *length != 0;
}

void RecordingPrims::SetPrimInstLevel(ZBaseGeom* node, float value) { textureFrames[node].push_back(value); }

// AnimSceneTest ----------------------------------------------------------------------------------------

AnimSceneTest::AnimSceneTest() { renderer->SetPrimControl(prims); }

ZVec3 AnimSceneTest::PositionOf(const char* path) {
  ZGEOM* geom = Find(path);
  // A position no test places anything at, so a wrong path shows up as a failed comparison.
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
  // Swapping with the empty vector hands the values over and clears the node's entry in one step.
  if (geom) values.swap(prims->drawValues[geom->GetNode()]);
  return values;
}

std::vector<float> AnimSceneTest::TakeTextureFrames(const char* path) {
  ZGEOM* geom = Find(path);
  std::vector<float> values;
  if (geom) values.swap(prims->textureFrames[geom->GetNode()]);
  return values;
}

std::vector<u8> MeshRecordsAt(std::initializer_list<u32> offsets) {
  PrimBufferWriter prims;
  for (u32 offset : offsets) {
    // The gap is unsigned, so an offset below the bytes already written would wrap to a huge
    // padding.
    prims.Zeros(offset - prims.Size());
    prims.Record(PRIMTYPE_MESH, ZPrimRecord::MeshBytes, 0, 0, 0, 0);
  }
  return prims.Part();
}
