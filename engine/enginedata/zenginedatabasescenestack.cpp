// The scene stack: a scene pushed over the running one takes the running scene's state into its
// record and leaves the database empty for itself; popping it unloads it and brings the state back,
// so the scene below goes on where it stood. The renderer, sound and script modules are told.
//
// The timer queue and the record of deleted scene routines serve whichever scene runs: the scene
// below keeps its own in the record too, so that its timers resume after the pop and a later save
// of it still knows which of its routines are gone. While it is below, none of its routines run.
#include <cstring>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr int DeletedObjectRecords = 128;

}  // namespace

void ZEngineDataBase::ExecutePushScene(SceneRecord* record) {
  SysCom->SetSource(ZSRC)->Printf("Execute Push Scene %s", record->name);
  if (m_rootGroup) KeepRoutineRecords(record);
  delete m_deletedObjects;
  m_deletedObjects = new REFTAB(DeletedObjectRecords, 0);
  m_objectCounter = 0;
  record->staticBoundsFreeze = m_staticBoundsFreeze;
  m_staticBoundsFreeze = 0;
  ++m_sceneStackDepth;
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->PushScene("");
  // The first scene of the program has nothing below it to keep.
  if (!m_rootGroup) return;
  NotifySceneSuspend(true);
  SaveSceneState(record);
  if (SysInterface) SysInterface->ResetFrameTimer();
  ClearMessageNames();
}

void ZEngineDataBase::ExecutePopScene(SceneRecord* record) {
  --m_sceneStackDepth;
  SysCom->SetSource(ZSRC)->Printf("Execute Pop Scene");
  if (SysInterface) SysInterface->ClearBusyFlag();
  FreeObjectCollision();
  UnloadScene();
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->PopScene();
  if (ScriptEngine) ScriptEngine->PopScene();
  if (ZRenderBaseDll* renderer = GetRenderModule()) renderer->PopScene();
  if (SysInterface) SysInterface->SetBusyFlag();
  DropSceneArchives();
  RestoreSceneState(record);
  NotifySceneSuspend(false);
}

void ZEngineDataBase::NotifySceneSuspend(bool suspended) {
  if (!m_rootGroup) return;
  for (ZBaseGeom* node = m_rootGroup->GetNode(); node; m_rootGroup->GetNextChild(&node)) {
    if (ZGEOM* geom = node->GetOwner()) geom->OnSceneSuspend(suspended);
  }
}

void ZEngineDataBase::KeepRoutineRecords(SceneRecord* record) {
  record->deletedObjects = m_deletedObjects;
  m_deletedObjects = nullptr;
  record->objectCounter = m_objectCounter;
  record->timerQueue = new TimerQueue();
  record->timerQueue->MoveFrom(&m_timerQueue);
}

void ZEngineDataBase::RestoreRoutineRecords(SceneRecord* record) {
  if (!record->timerQueue) return;
  // The popped scene's own records went with it.
  m_timerQueue.MoveFrom(record->timerQueue);
  delete record->timerQueue;
  delete m_deletedObjects;
  m_deletedObjects = record->deletedObjects;
  m_objectCounter = record->objectCounter;
}

void ZEngineDataBase::SaveSceneState(SceneRecord* record) {
  if (SysInterface) record->inputActions = SysInterface->TakeInputActions();
  record->bufData = m_bufData;
  record->bufSize = m_bufSize;
  record->animData = m_animData;
  record->animSize = m_animSize;
  record->geomStore = m_geomStore;
  record->objectCollision = m_octData;
  record->objectCollisionSize = m_octSize;
  record->rootGroup = m_rootGroup;
  m_bufData = m_animData = m_octData = nullptr;
  m_bufSize = 0;
  m_animSize = 0;
  m_octSize = 0;
  m_geomStore = nullptr;
  // The pushed scene's references stop resolving until it comes back.
  ZBaseGeom::NoteRefEnd();
  m_rootGroup = nullptr;
  for (int i = 0; i < UpdateListCount; ++i) {
    record->updateLists[i] = m_updateLists[i];
    m_updateLists[i] = nullptr;
  }
  if (ZRenderDraw* window = FirstRenderWindow()) record->rootGeomTable = window->TakeRootGeomTable();
  memcpy(record->messageNames, m_messageNames, sizeof m_messageNames);
  memset(m_messageNames, 0, sizeof m_messageNames);
  record->nameTable = m_nameTable;
  record->lastMessageNumber = m_lastMessageNumber;
  m_nameTable = nullptr;
  m_lastMessageNumber = 0;
  if (SysInterface) record->clock = SysInterface->GetSceneClock();
  record->frameList = m_frameList;
  m_frameList = nullptr;
}

void ZEngineDataBase::RestoreSceneState(SceneRecord* record) {
  m_animData = record->animData;
  m_animSize = record->animSize;
  m_bufData = record->bufData;
  m_bufSize = record->bufSize;
  m_rootGroup = record->rootGroup;
  m_staticBoundsFreeze = record->staticBoundsFreeze;
  m_octData = record->objectCollision;
  m_octSize = record->objectCollisionSize;
  m_geomStore = record->geomStore;
  ZBaseGeom::NoteRefEnd();
  if (m_geomStore) m_geomStore->InstallEventRange();
  if (ZRenderDraw* window = FirstRenderWindow()) {
    window->SetRootGeomTable(record->rootGeomTable);
  } else {
    delete record->rootGeomTable;
  }
  for (int i = 0; i < UpdateListCount; ++i) m_updateLists[i] = record->updateLists[i];
  memcpy(m_messageNames, record->messageNames, sizeof m_messageNames);
  m_nameTable = record->nameTable;
  m_lastMessageNumber = record->lastMessageNumber;
  if (SysInterface) {
    SysInterface->SetSceneClock(record->clock);
    SysInterface->ResetFrameTimer();
    SysInterface->RestoreInputActions(record->inputActions);
  }
  m_frameList = record->frameList;
  RestoreRoutineRecords(record);
  // The record no longer holds the scene.
  memset(reinterpret_cast<u8*>(record) + offsetof(SceneRecord, rootGroup), 0,
         sizeof(SceneRecord) - offsetof(SceneRecord, rootGroup));
}

void ZEngineDataBase::UnloadStackedScenes() {
  bool restored = false;
  for (;;) {
    SceneRecord* saved = nullptr;
    REFTABITER it;
    m_sceneList.StartLoop(&it);
    while (uword* listRecord = m_sceneList.GetNextRecordNoCheck(&it)) {
      if (RecordOf(listRecord)->HoldsScene()) {
        saved = RecordOf(listRecord);
        break;
      }
    }
    if (!saved) break;
    ExecutePopScene(saved);
    m_sceneList.RemoveRecord(reinterpret_cast<uword*>(saved) - 1);
    restored = true;
  }
  if (restored) UnloadScene();
}
