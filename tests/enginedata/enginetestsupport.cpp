#include "tests/enginedata/enginetestsupport.h"

#include "engine/zstdlib/ccom.h"

void TestSystem::PressKey(int key) { GetKeyRecord(key)->flags |= KEYREC_PRESSED | KEYREC_DOWN; }

void TestSystem::HoldKey(int key) { GetKeyRecord(key)->flags |= KEYREC_DOWN; }

EngineTest::EngineTest() {
  GlobalCom.Clear();
  system = new TestSystem();
  system->ResetInputState();
}

EngineTest::~EngineTest() {
  system->InstallSound(nullptr);
  delete system;
}
