// Shared set-up of the room suites: a running scene with a root room, rooms, groups, objects and
// gates placed by position and box, and what the member lists of a room hold.
#pragma once

#include <vector>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgate.h"
#include "engine/geomsbase/zroom.h"
#include "tests/enginedata/enginetestsupport.h"

class RoomSceneTest : public SceneTest {
 protected:
  static constexpr u32 RoomNodes = 128;
  static constexpr u32 RoomObjectBytes = 65536;
  explicit RoomSceneTest(u32 nodes = RoomNodes, u32 objectBytes = RoomObjectBytes);
  ~RoomSceneTest() override;

  // A room, group or object of the class below the parent (the root room when none is given).
  ZROOM* Room(const char* name, ZGEOM* parent = nullptr);
  ZGROUP* Group(const char* name, ZGEOM* parent = nullptr);
  ZGEOM* Object(const char* name, const char* className, ZGEOM* parent = nullptr);
  // A gate of half width w and half height h, its normal along +z in its parent (-z when it faces
  // down).
  ZGATE* Gate(const char* name, ZGEOM* parent, ZVec3 pos, bool facesDown = false, float w = 2.0f,
              float h = 2.0f);
  // Places the geom in its parent without entering it in the moved-node list, with a box when a
  // half-size is given.
  static void Place(ZGEOM* geom, ZVec3 pos);
  static void Place(ZGEOM* geom, ZVec3 pos, ZVec3 halfSize);
  bool InList(ZROOM* room, ZROOM::MemberList which, ZGEOM* geom);
  // The runs of a list as pool slots (first, last).
  std::vector<std::pair<u32, u32>> Runs(const ZMemberChunk* list);

  ZROOM* root;
};

// A render window that keeps the nodes it is told have changed.
class NoticingWindow : public ZRenderDraw {
 public:
  void MarkNodeDrawItemChanged(ZBaseGeom* node) override { noticed.push_back(node); }
  bool Noticed(ZGEOM* geom) const;
  std::vector<ZBaseGeom*> noticed;
};
