/*
 * Builds and tears down the fixtures the database tests run on. EngineTest's constructor creates
 * the system interface first, so SceneTest can then install its database and geom store in it, and
 * the destructors undo this in reverse. Geoms are reached through their nodes in the store, which
 * is how both creation and clean-up find them.
 */
#include "tests/enginedata/enginetestsupport.h"

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/ccom.h"

void TestSystem::PressKey(int key) { GetKeyRecord(key)->flags |= KEYREC_PRESSED | KEYREC_DOWN; }

// Leaves KEYREC_PRESSED alone, so the key counts as held but not as newly pressed.
void TestSystem::HoldKey(int key) { GetKeyRecord(key)->flags |= KEYREC_DOWN; }

std::vector<std::string> TestDataBase::SceneList() {
  std::vector<std::string> list;
  REFTABITER it;
  m_sceneList.StartLoop(&it);
  while (uword* words = m_sceneList.GetNextRecordNoCheck(&it)) {
    const SceneRecord* record = RecordOf(words);
    // An inactive record is listed as a scene whatever its push flag says.
    if (record->active && record->push)
      list.push_back(std::string("push ") + record->name);
    else if (record->active)
      list.push_back("pop");
    else
      list.push_back(std::string("scene ") + record->name);
  }
  return list;
}

EngineTest::EngineTest() {
  GlobalCom.Clear();
  system = new TestSystem();
  system->ResetInputState();
}

EngineTest::~EngineTest() {
  // FrameTest's sound module is a member of the derived fixture and already destroyed here, so the
  // pointer is cleared before the system goes.
  system->InstallSound(nullptr);
  delete system;
}

SceneTest::SceneTest(u32 nodes, u32 objectBytes) : nodeCount(nodes) {
  database = new TestDataBase();
  store = new GeomBuffer(nodes * GeomBuffer::NodeStride, objectBytes, GeomBuffer::MemberListBytes, 8192);
  database->SetGeomStore(store);
  system->SetEngine(database);
}

SceneTest::~SceneTest() {
  system->ClearBusyFlag();
  while (ZEventBase* object = database->GetFirstUpdateObject()) database->DeleteEvent(nullptr, object);
  DeleteGeoms();
}

void SceneTest::DeleteGeoms() {
  // Objects live until their nodes are deleted.
  for (u32 i = 1; i <= nodeCount; ++i) {
    // Node indices start at 1.
    ZBaseGeom* node = store->NodeFromIndex(i);
    if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
  }
}

ZBaseGeom* SceneTest::Make(const char* name, const char* className, ZBaseGeom* parent) {
  ZBaseGeom* node = store->CreateGeomByClassName(name, className, nullptr, nullptr);
  // The cast is unchecked: the parent's owner must be a ZGROUP.
  if (node && parent) static_cast<ZGROUP*>(parent->GetOwner())->AddChild(node);
  return node;
}
