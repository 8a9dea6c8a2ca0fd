/*
 * Builds small room scenes for tests and reads back what they led to. The constructor makes a root
 * room and sets it as the database's root group; geoms made later hang below it unless a parent is
 * given. Helpers work on geoms, while placement, list lookups and change notices go through each
 * geom's node.
 */
#include "tests/enginedata/roomtestsupport.h"

#include <algorithm>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zmemberchunk.h"

RoomSceneTest::RoomSceneTest(u32 nodes, u32 objectBytes) : SceneTest(nodes, objectBytes) {
  ZEngineDataBase::ResolveClassInfos();
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
}

RoomSceneTest::~RoomSceneTest() { database->SetRootGroup(nullptr); }

// Gives null when no node was made; Room and Group cast the result unchecked, so the class name
// must fit their type.
ZGEOM* RoomSceneTest::Object(const char* name, const char* className, ZGEOM* parent) {
  ZBaseGeom* node = Make(name, className, (parent ? parent : root)->GetNode());
  return node ? node->GetOwner() : nullptr;
}

ZROOM* RoomSceneTest::Room(const char* name, ZGEOM* parent) {
  return static_cast<ZROOM*>(Object(name, "ZROOM", parent));
}

ZGROUP* RoomSceneTest::Group(const char* name, ZGEOM* parent) {
  return static_cast<ZGROUP*>(Object(name, "ZGROUP", parent));
}

ZGATE* RoomSceneTest::Gate(const char* name, ZGEOM* parent, ZVec3 pos, bool facesDown, float w, float h) {
  auto* gate = static_cast<ZGATE*>(Object(name, "ZGATE", parent));
  ZVec3 up[4] = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
  // Swapping the x signs reverses the winding: with w = h = 2 the corners start (2,-2), (-2,-2)
  // instead of (-2,-2), (2,-2), which turns the normal to -z.
  ZVec3 down[4] = {{w, -h, 0}, {-w, -h, 0}, {-w, h, 0}, {w, h, 0}};
  gate->SetCorners(facesDown ? down : up);
  Place(gate, pos, {w, h, 0});
  return gate;
}

void RoomSceneTest::Place(ZGEOM* geom, ZVec3 pos) {
  ZMat3 mat;
  mat.SetIdentity();
  // The identity matrix drops any rotation the node had.
  geom->GetNode()->SetMatPosQuiet(mat, pos);
}

void RoomSceneTest::Place(ZGEOM* geom, ZVec3 pos, ZVec3 halfSize) {
  Place(geom, pos);
  geom->GetNode()->SetBox({0, 0, 0}, halfSize);
}

bool RoomSceneTest::InList(ZROOM* room, ZROOM::MemberList which, ZGEOM* geom) {
  return store->ListContains(room->GetMemberList(which), geom->GetNode());
}

std::vector<std::pair<u32, u32>> RoomSceneTest::Runs(const ZMemberChunk* list) {
  std::vector<std::pair<u32, u32>> runs;
  ForEachMemberRun(list, [&](ZBaseGeom* first, ZBaseGeom* last, u32) {
    // Node indices count from one here, so index 1 is reported as slot 0.
    runs.emplace_back(store->NodeIndex(first) - 1u, store->NodeIndex(last) - 1u);
    return true;
  });
  return runs;
}

bool NoticingWindow::Noticed(ZGEOM* geom) const {
  return std::find(noticed.begin(), noticed.end(), geom->GetNode()) != noticed.end();
}
