// The action controller: keeper actions in distance rings around up to four evaluator characters,
// a share of the nearest ones re-evaluated every frame, and the removals actions asked for.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZLIST_ActionController, "ActionController", "ZLIST", 0,
                EVENT_INIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

constexpr const char* ControllerValue = "rActionController";
constexpr const char* ControllerGeomValue = "rActionControllerGeom";
constexpr const char* ControllerListName = "ActionController";

// Actions whose removal was asked for, removed on the controller's next frame.
REFTAB* s_pending = nullptr;

CSharedCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

ZLIST_ActionController* PublishedController() {
  CSharedCom* values = SceneValues();
  s32 ref = 0;
  if (!values || !values->GetLongValue(ControllerValue, &ref)) return nullptr;
  return dynamic_cast<ZLIST_ActionController*>(RoutineFromRef(REF(ref)));
}

// The controller of a list "ActionController" that is already there (a scene value gone stale).
ZLIST_ActionController* ControllerOfList(ZGROUP* root) {
  ZGEOM* list = root->FindChild(ControllerListName);
  return list ? dynamic_cast<ZLIST_ActionController*>(list->FindEvent(ControllerListName)) : nullptr;
}

ZLIST_ActionController* CreateController(ZGROUP* root) {
  ZGEOM* list = root->CreateChild(ControllerListName, "ZLIST", false, true);
  auto* controller =
      list ? dynamic_cast<ZLIST_ActionController*>(list->CreateEventMarked("ZLIST_ActionController", -1))
           : nullptr;
  if (!controller) {
    SysCom->SetSource(ZSRC)->Printf("Unable to create actioncontroller");
    return nullptr;
  }
  const REF handle = ZLIST_ActionController::GetRefForPointer(controller);
  list->PreInit();
  list->CallEvent(EVENT_INIT, 0, 0, nullptr);
  if (ZBaseGeom* node = list->GetNode()) node->ModifyFlags(ZBaseGeom::Initialised, 0);
  return dynamic_cast<ZLIST_ActionController*>(RoutineFromRef(handle));
}

// Sorted by address. Handles reach this unit from messages, scene values and saved games: one is
// turned into a routine only when the block it names is one of these.
std::vector<const ZEventBase*>& Registry() {
  static std::vector<const ZEventBase*> routines;
  return routines;
}

}  // namespace

void EnterActionRegistry(const ZEventBase* routine) {
  std::vector<const ZEventBase*>& routines = Registry();
  routines.insert(std::lower_bound(routines.begin(), routines.end(), routine, std::less<>()), routine);
}

void LeaveActionRegistry(const ZEventBase* routine) {
  std::vector<const ZEventBase*>& routines = Registry();
  auto at = std::lower_bound(routines.begin(), routines.end(), routine, std::less<>());
  if (at != routines.end() && *at == routine) routines.erase(at);
  // The last one gone gives the storage back, so no block outlives the scene.
  if (routines.empty()) std::vector<const ZEventBase*>().swap(routines);
}

ZEventBase* RoutineFromRef(REF ref) {
  const void* block = ref && SysMem ? SysMem->PointerOf(ref) : nullptr;
  if (!block) return nullptr;
  const std::vector<const ZEventBase*>& routines = Registry();
  auto at = std::lower_bound(routines.begin(), routines.end(), static_cast<const ZEventBase*>(block),
                             std::less<>());
  return at != routines.end() && *at == block ? const_cast<ZEventBase*>(*at) : nullptr;
}

ZLIST_ActionController::ZLIST_ActionController() {
  EnterActionRegistry(this);
  m_master.SetReference(VanguardGroundRef());
  // One controller per scene: a second one (a list that carries the routine as well) stays idle
  // instead of taking the actions' entries from the first.
  if (!PublishedController()) Publish();
}

ZLIST_ActionController::~ZLIST_ActionController() {
  for (ZDistCheck*& evaluator : m_evaluators) {
    delete evaluator;
    evaluator = nullptr;
  }
  if (IsPublished()) ForgetPending();
  LeaveActionRegistry(this);
}

ZLIST_ActionController* ZLIST_ActionController::GetActionController(bool create) {
  if (ZLIST_ActionController* controller = PublishedController()) return controller;
  ZEngineDataBase* database = EngineDataBase();
  ZGROUP* root = database ? database->GetRootGroup() : nullptr;
  if (!create || !root) return nullptr;
  if (ZLIST_ActionController* controller = ControllerOfList(root)) {
    controller->Publish();
    return controller;
  }
  return CreateController(root);
}

REF ZLIST_ActionController::GetRefForPointer(const void* block) {
  return block && SysMem ? SysMem->RefOf(const_cast<void*>(block)) : 0;
}

bool ZLIST_ActionController::IsPublished() const { return PublishedController() == this; }

void ZLIST_ActionController::Publish() {
  if (CSharedCom* values = SceneValues())
    values->SetLongTyped(ControllerValue, s32(GetRefForPointer(this)), COMTYPE_REF);
}

void ZLIST_ActionController::OnInit() {
  if (IsPublished()) {
    if (CSharedCom* values = SceneValues())
      values->SetLongTyped(ControllerGeomValue, s32(ZGEOM::RefOf(GetAttachedGeom())), COMTYPE_GEOMREF);
  }
  m_addMessage = EngineMessageId("AddActionEvaluator");
  m_removeMessage = EngineMessageId("RemoveActionEvaluator");
  for (int i = 0; i < MaxEvaluators; ++i) {
    delete m_evaluators[i];
    m_evaluators[i] = nullptr;
    m_cursors[i] = 0;
  }
  m_evaluatorCount = 0;
}

void ZLIST_ActionController::OnDeinit() {
  CSharedCom* values = SceneValues();
  if (!values || !IsPublished()) return;
  s32 geom = 0;
  if (values->GetLongValue(ControllerGeomValue, &geom) && u32(geom) == ZGEOM::RefOf(GetAttachedGeom()))
    values->Remove(ControllerGeomValue, 0);
  values->Remove(ControllerValue, 0);
}

ZDistCheck* ZLIST_ActionController::GetEvaluator(int index) const {
  return index >= 0 && index < m_evaluatorCount ? m_evaluators[index] : nullptr;
}

// Frames ---------------------------------------------------------------------------------------------

void ZLIST_ActionController::OnFrameUpdate() {
  ZProfileScope profile("Actions");
  for (int i = 0; i < m_evaluatorCount; ++i) m_evaluators[i]->Update();
  RemovePending();
  ZProfileScope loops("Loops");
  for (int i = 0; i < m_evaluatorCount; ++i) EvaluateShare(i);
}

// The share is taken from the cursor on, wrapping to the ring's start; the wrapped part first. A
// handle found dead leaves the rings and the next entry takes its place in the walk. What an
// evaluation sends may end actions or evaluators: every step reads the rings anew.
void ZLIST_ActionController::EvaluateShare(int evaluator) {
  ZDistCheck* rings = GetEvaluator(evaluator);
  const int count = rings ? rings->RingCount(0) : 0;
  if (count == 0) return;
  const int share = std::min((count + 4) / 5, count);
  const int cursor = m_cursors[evaluator] % count;
  m_cursors[evaluator] = cursor + share;
  struct Span {
    int first, end;
  };
  const Span spans[2] = {{0, std::max(cursor + share - count, 0)}, {cursor, std::min(cursor + share, count)}};
  ZEngineDataBase* database = EngineDataBase();
  const u32 reference = rings->GetReference();
  for (Span span : spans) {
    for (int index = span.first; index < span.end;) {
      if (GetEvaluator(evaluator) != rings || index >= rings->RingCount(0)) return;
      auto* action = dynamic_cast<CAction*>(RoutineFromRef(rings->GetAt(index)));
      if (!action) {
        rings->Remove(index);
        --span.end;
        continue;
      }
      action->Evaluate(database ? database->GeomFromRef(s32(reference)) : nullptr);
      ++index;
    }
  }
}

// Evaluators ------------------------------------------------------------------------------------------

int ZLIST_ActionController::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == m_addMessage) {
    AddEvaluator(u32(data));
  } else if (message == m_removeMessage) {
    RemoveEvaluator(u32(data));
  }
  return 0;
}

bool ZLIST_ActionController::AddEvaluator(u32 characterRef) {
  if (m_evaluatorCount >= MaxEvaluators) {
    SysCom->SetSource(ZSRC)->Printf("Warning: Trying to add more than %d action evaluators", MaxEvaluators);
    return false;
  }
  auto* rings = new ZDistCheck;
  rings->CopyRingsFrom(m_master);
  rings->SetReference(characterRef);
  m_evaluators[m_evaluatorCount] = rings;
  m_cursors[m_evaluatorCount] = 0;
  ++m_evaluatorCount;
  return true;
}

void ZLIST_ActionController::RemoveEvaluator(u32 characterRef) {
  for (int i = 0; i < m_evaluatorCount;) {
    if (m_evaluators[i]->GetReference() != characterRef) {
      ++i;
      continue;
    }
    delete m_evaluators[i];
    const int last = --m_evaluatorCount;
    m_evaluators[i] = m_evaluators[last];
    m_cursors[i] = m_cursors[last];
    m_evaluators[last] = nullptr;
    m_cursors[last] = 0;
  }
}

void ZLIST_ActionController::EnterKeeper(REF action) {
  if (!action) return;
  if (m_master.Find(action) < 0) m_master.Add(action);
  for (int i = 0; i < m_evaluatorCount; ++i) {
    if (m_evaluators[i]->Find(action) < 0) m_evaluators[i]->Add(action);
  }
}

void ZLIST_ActionController::LeaveKeeper(REF action) {
  if (!action) return;
  m_master.Remove(m_master.Find(action));
  for (int i = 0; i < m_evaluatorCount; ++i) m_evaluators[i]->Remove(m_evaluators[i]->Find(action));
}

void ZLIST_ActionController::ResortKeeper(REF action) {
  for (int i = 0; i < m_evaluatorCount; ++i) m_evaluators[i]->Resort(action);
}

// Removals ---------------------------------------------------------------------------------------------

void ZLIST_ActionController::QueueRemoval(REF action) {
  if (!s_pending) s_pending = new REFTAB(16, 0);
  s_pending->Add(action);
}

int ZLIST_ActionController::PendingRemovals() { return s_pending ? s_pending->GetCount() : 0; }

// The table is taken first: removals asked for while these run wait for the next frame.
void ZLIST_ActionController::RemovePending() {
  REFTAB* pending = s_pending;
  s_pending = nullptr;
  if (!pending) return;
  const u16 remove = EngineMessageId("ActionRemove");
  for (int i = 0; i < pending->GetCount(); ++i) {
    // A message event takes its data first and the message second.
    if (auto* action = dynamic_cast<CAction*>(RoutineFromRef(REF(pending->GetAt(i)))))
      action->CallTimed(EVENT_MESSAGE, 0, remove);
  }
  delete pending;
}

void ZLIST_ActionController::ForgetPending() {
  delete s_pending;
  s_pending = nullptr;
}

// Saved games ------------------------------------------------------------------------------------------

bool ZLIST_ActionController::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_addMessage)->Write(m_removeMessage)->Write(m_evaluatorCount);
  for (int i = 0; i < m_evaluatorCount; ++i) writer->Write(m_evaluators[i]->GetReference());
  writer->Write(m_master.GetReference());
  return true;
}

bool ZLIST_ActionController::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // Handles are made anew with the loaded scene: the saved value no longer names this controller.
  if (!PublishedController() || IsPublished()) Publish();
  OnInit();
  s32 count = 0;
  reader->Read(&m_addMessage);
  reader->Read(&m_removeMessage);
  reader->Read(&count);
  if (count < 0 || count > MaxEvaluators) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The saved action controller names %d evaluators", count);
    count = 0;
  }
  for (s32 i = 0; i < count; ++i) {
    u32 ref = 0;
    reader->Read(&ref);
    AddEvaluator(ref);
  }
  u32 master = 0;
  reader->Read(&master);
  // The actions enter the rings again as they load.
  m_master = ZDistCheck();
  m_master.SetReference(master);
  for (int i = 0; i < m_evaluatorCount; ++i) m_evaluators[i]->CopyRingsFrom(m_master);
  ForgetPending();
  return true;
}
