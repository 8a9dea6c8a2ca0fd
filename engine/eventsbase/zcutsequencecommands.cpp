/*
 * Cut sequence events that read a target from level data and look it up only when they run, then
 * send it a message or switch its visibility. The external command reuses the plain command's
 * reading and execution and differs in where its list comes from. The scene-pushing routine stands
 * apart: it registers an input action map when its properties are read, polls the action each
 * frame, and gives the map back on deinit or destruction.
 */
#include "engine/eventsbase/zcutsequencecommands.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLIST_CutSequenceCommand, "CutSequenceCommand", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_KEEPDATA);
ZROUT_CLASSINFO(ZLIST_CutSequenceShowHide, "CutSequenceShowHide", "ZLIST", 1,
                EVENT_INIT | EVENT_START | EVENT_KEEPDATA);
// An external command lives on any geom: its list is the one its reference names.
extern "C" ZROUTCLASSINFO ZLIST_ExternCutSequenceCommand_ClassInfo;
// Spelled out in full here: the registered class name differs from the C++ name
// CExternCutSequenceEvent.
ZROUTCLASSINFO ZLIST_ExternCutSequenceCommand_ClassInfo("ZLIST_ExternCutSequenceCommand",
                                                        sizeof(CExternCutSequenceEvent),
                                                        "ExternCutSequenceCommand", "ZGEOM", 1,
                                                        EVENT_INIT | EVENT_START | EVENT_KEEPDATA,
                                                        &RoutineFactory<CExternCutSequenceEvent>);
ZROUT_CLASSINFO(ZGEOM_PushSceneOnKeyStart, "PushSceneOnKeyStart", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME);

namespace {

// A text property; empty for none.
std::string ReadText(DBREAD* reader) {
  const char* text = reader->GetString();
  // A std::string must not be built from a null pointer.
  return text ? text : "";
}

}  // namespace

// Command ------------------------------------------------------------------------------------------

void ZLIST_CutSequenceCommand::ReadEventProperties(DBREAD* reader) {
  // Values are read by position, not by name, so the base class's properties come first and the
  // order below has to match the level data.
  CCutSequenceEvent::ReadEventProperties(reader);
  m_message = reader->GetWord();
  m_object = u32(reader->GetInt());
  m_data = reader->GetInt();
  m_objectName = ReadText(reader);
}

void ZLIST_CutSequenceCommand::Execute(REFTAB* duplicates, REFTAB* borrowed) {
  ZGEOM* target = FindTarget(duplicates, borrowed, m_object, m_objectName);
  // The event's own geom is the sender, so both it and the target must exist for anything to be
  // sent.
  if (ZGEOM* geom = GetAttachedGeom(); target && geom) geom->SendMessage(target, m_message, uword(m_data));
}

// Show and hide ------------------------------------------------------------------------------------

void ZLIST_CutSequenceShowHide::ReadEventProperties(DBREAD* reader) {
  CCutSequenceEvent::ReadEventProperties(reader);
  m_object = u32(reader->GetInt());
  m_hide = reader->GetBool();
  m_objectName = ReadText(reader);
}

void ZLIST_CutSequenceShowHide::Execute(REFTAB* duplicates, REFTAB* borrowed) {
  if (ZGEOM* target = FindTarget(duplicates, borrowed, m_object, m_objectName)) target->SetHidden(m_hide);
}

// External command ---------------------------------------------------------------------------------

void CExternCutSequenceEvent::ReadEventProperties(DBREAD* reader) {
  ZLIST_CutSequenceCommand::ReadEventProperties(reader);
  // Read last, after everything the plain command takes from the reader.
  m_list = u32(reader->GetInt());
}

CCutSequenceList* CExternCutSequenceEvent::FindList() {
  ZGEOM* list = ZGEOM::GeomOf(m_list);
  // Null both when the geom is gone and when it carries no cut sequence list; ReportNoList tells
  // the two cases apart.
  return list ? dynamic_cast<CCutSequenceList*>(list->FindEvent("CutSequenceList")) : nullptr;
}

void CExternCutSequenceEvent::ReportNoList() {
  ZGEOM* geom = GetAttachedGeom();
  const char* name = geom ? geom->GetShownName() : "NULL";
  // Repeats the lookup of FindList to choose the message: either the reference names no living
  // geom, or the geom is there but has no list routine.
  if (!ZGEOM::GeomOf(m_list)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: CExternCutSequenceCommand on (%s) has no rCutsequenceList",
                                    name);
  } else {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING:(CExternCutSequenceEvent::Init2): no CCutSequenceList found for %s", name);
  }
}

// Push scene on the start button -------------------------------------------------------------------

namespace {

// The row with the null name ends the table.
const ZInputActionDesc StartActions[] = {
    {ZGEOM_PushSceneOnKeyStart::ActionName, ACTIVATION_TAP, "GC_START", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class StartActionProvider : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return StartActions; }
  bool StartsEnabled() override { return true; }
};

// One object serves every routine of this class, and its address is the key by which the map is
// found again. It has static storage, so the maps can keep pointing at it.
StartActionProvider g_startActions;

}  // namespace

ZGEOM_PushSceneOnKeyStart::~ZGEOM_PushSceneOnKeyStart() { ReleaseActions(); }

void ZGEOM_PushSceneOnKeyStart::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_scene = ReadText(reader);
  ZInputActions* actions = EngineInputActions();
  // A second read replaces the scene name but does not add the map again. Without input actions
  // the flag stays false and OnFrameUpdate does nothing.
  if (!actions || m_holdsActions) return;
  actions->AddActionMap(&g_startActions, ActionMapName);
  m_holdsActions = true;
}

void ZGEOM_PushSceneOnKeyStart::OnDeinit() { ReleaseActions(); }

void ZGEOM_PushSceneOnKeyStart::ReleaseActions() {
  ZInputActions* actions = EngineInputActions();
  // The flag makes the release happen once although both OnDeinit and the destructor ask for it.
  // Because the receiver is shared, a second release could take a map that another routine still
  // holds.
  if (actions && m_holdsActions) actions->ReleaseActionMap(actions->FindActionMapByReceiver(&g_startActions));
  m_holdsActions = false;
}

void ZGEOM_PushSceneOnKeyStart::OnFrameUpdate() {
  ZInputActions* actions = EngineInputActions();
  // The map and the action are looked up every frame, so no pointer to them is kept. A start that
  // is not null implies that actions is not null, which the IsActive call below relies on.
  ZActionMap* map = actions && m_holdsActions ? actions->FindActionMapByReceiver(&g_startActions) : nullptr;
  ZInputActionBase* start = map ? map->FindAction(ActionName) : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!start || !database || !actions->IsActive(start)) return;
  // Clearing has to come first, or it would drop the request made on the next line as well.
  database->ClearSceneRequests();
  database->PushSceneRequest(m_scene.c_str());
}
