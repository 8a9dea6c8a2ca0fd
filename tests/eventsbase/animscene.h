// Animation routines in a loaded scene: objects given key chunks in their property lists (a
// 'KEYS' chunk whose tables follow it in the scene's buf data, or a parameter track chunk), and a
// primitive control that answers the layout of the tests' meshes and notes the frames it is told.
#pragma once

#include <initializer_list>
#include <map>
#include <vector>

#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "tests/eventsbase/routinescene.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/matposkeys.h"

// Keys at frames 0 to last, position (k, 2k, 0) and no turn.
MatPosKeys StraightKeys(u32 last);

// Type identifier of ZCAMERA.
constexpr u32 TypeCamera = 0x400003;
// A camera's own property section (70 degrees, in no render window), ending with its group.
void WriteCameraSection(DBLKWriter& w);

// A scene's primitive part holding a plain mesh record at each offset (ascending, past the part's
// header), so a load's check of the records the scene's objects name passes.
std::vector<u8> MeshRecordsAt(std::initializer_list<u32> offsets);

// Primitive records of the tests: meshes with a vertex animation layout and a texture frame count.
struct TestMesh {
  u32 firstFrame, frameStep, keyCount;
  u32 textureFrames;
};

// A primitive control whose meshes are the table's (any other primitive is no mesh); it notes
// the frames the routines show, per node.
class RecordingPrims : public ZPrimControlWintel {
 public:
  // The tests' primitives have no records to read bounds from.
  bool GetPrimBounds(u32, ZVec3*, ZVec3*) override { return false; }
  bool GetMeshCounts(u32 offset, u32* countA, u32* countB, u32* vertexSets) override;
  void SetDrawItemWord(ZBaseGeom* node, u32 value) override;
  bool GetTextureListLength(u32 offset, u32* length) override;
  void SetPrimInstLevel(ZBaseGeom* node, float value) override;

  std::map<u32, TestMesh> meshes;
  // The frames shown (a draw item's word read as a float), in order.
  std::map<ZBaseGeom*, std::vector<float>> drawValues;
  std::map<ZBaseGeom*, std::vector<float>> textureFrames;
};

class AnimSceneTest : public RoutineSceneTest {
 protected:
  AnimSceneTest();

  // The geom's local position and matrix.
  ZVec3 PositionOf(const char* path);
  ZMat3 MatrixOf(const char* path);
  // The frames shown on the object since the last call, and forgets them.
  std::vector<float> TakeDrawValues(const char* path);
  std::vector<float> TakeTextureFrames(const char* path);

  RecordingPrims* prims = new RecordingPrims();
};
