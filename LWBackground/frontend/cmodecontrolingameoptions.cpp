/*
 * Turns a named input action into a window request. The polled update tests the action in the
 * player's own map; on a hit the owner's reference is resolved, the level controller is asked for
 * the coordinator, and the player number goes with the call. Init supplies the owner and map name
 * that these lookups start from.
 */
#include "LWBackground/cmodecontrolingameoptions.h"

#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"

CModeControlIngameOptions::CModeControlIngameOptions(ZInputActions* actions) : m_actions(actions) {}

void CModeControlIngameOptions::Init(ZGEOM* owner, ZEventBase* actionMap, const char* mapName) {
  m_ownerRef = ZGEOM::RefOf(owner);
  m_actionMap = actionMap;
  // A null name is stored as empty, since a std::string cannot be assigned from a null pointer.
  m_mapName = mapName ? mapName : "";
}

ZGEOM* CModeControlIngameOptions::GetOwner() const { return ZGEOM::GeomOf(m_ownerRef); }

bool CModeControlIngameOptions::Fired(const char* action) const {
  ZActionMap* map = m_actions ? m_actions->FindActionMap(m_mapName.c_str()) : nullptr;
  ZInputActionBase* found = map ? map->FindAction(action) : nullptr;
  // A found action implies that m_actions is set, so the call needs no test of its own.
  return found && m_actions->IsActive(found);
}

s32 CModeControlIngameOptions::PlayerOf(ZGEOM* owner) {
  auto* hero = dynamic_cast<ZLWHERO*>(owner);
  return hero ? hero->GetPlayerNumber() : 0;
}

CWindowCoordinator* CModeControlIngameOptions::FindCoordinator(ZGEOM* owner) {
  ZGEOM* controller = owner ? ZLWGameData::FindNamed(ZLWLevelController::PublishedName) : nullptr;
  if (!controller) return nullptr;
  CWindowCoordinator* coordinator = nullptr;
  // The record carries the address of the local, which the receiver fills in; unanswered, it stays
  // null.
  ZMsgRecord<CWindowCoordinator*> slot(&coordinator);
  owner->SendMessage(controller, EngineMessageId("Msg_GetPtrToWindowCoordinator"), slot.Data());
  return coordinator;
}

void CModeControlIngameOptions::Update() {
  if (Fired(ActivateMenuAction)) OpenMenu();
}

bool CModeControlIngameOptions::OpenMenu() {
  ZGEOM* owner = GetOwner();
  CWindowCoordinator* coordinator = FindCoordinator(owner);
  return coordinator && coordinator->OpenMenu(PlayerOf(owner));
}
