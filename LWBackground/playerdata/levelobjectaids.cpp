/*
 * Reaches other level objects through engine messages. The mission variable functions find the
 * controller with LevelControllerGeom, get the message id from Message and pass their argument in
 * a record, so they need a sender as well as a controller.
 */
#include "LWBackground/levelobjectaids.h"

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace LevelObjects {

u16 Message(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

const char* LocaleTextOrNull(const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database && key ? database->GetLocaleText("", key) : nullptr;
  // The locale answers the key itself for a key it does not know.
  return text == key ? nullptr : text;
}

void ShowNotice(const char* text) {
  if (ZPlayerHud* hud = ZPlayerHud::OfPlayer(0)) hud->ShowNotice(text, NoticeWhite, 0);
}

void SendToTarget(ZGEOM* sender, u32 targetRef, u16 message) {
  ZGEOM* target = ZGEOM::GeomOf(targetRef);
  if (!target) return;
  // Tested first, because a list is itself a geom and would otherwise get the message in place of
  // its members.
  if (auto* list = dynamic_cast<ZLIST*>(target))
    list->SendToMembers(message, 0);
  else if (sender)
    sender->SendMessage(target, message, 0);
  else
    target->ReceiveMessage(message, 0, nullptr);
}

void StopFrameUpdates(ZEventBase* routine) {
  routine->ClearTimerFlags(EVENT_FRAME, false);
  // Only the frame bit is cleared; the routine's other events stay in the mask.
  routine->SetEventMask(routine->GetEventMask() & ~u32(EVENT_FRAME));
}

ZGEOM* LevelControllerGeom() { return ZLWGameData::FindNamed(LevelControllerName); }

s32 GetMissionVar(ZGEOM* sender, const char* name) {
  ZGEOM* controller = LevelControllerGeom();
  if (!controller || !sender) return 0;
  // The value starts at 0, so a variable the controller does not answer for reads as not set.
  MissionVarRequest request{0, name};
  ZMsgRecord<MissionVarRequest> record(&request);
  sender->SendMessage(controller, Message("GETMISSIONVAR"), record.Data());
  return request.value;
}

bool SetMissionVar(ZGEOM* sender, const char* name) {
  ZGEOM* controller = LevelControllerGeom();
  if (!controller || !sender) return false;
  ZMsgRecord<const char> record(name);
  sender->SendMessage(controller, Message("SETMISSIONVAR"), record.Data());
  // True says that the message was sent, not that the controller accepted the name.
  return true;
}

}  // namespace LevelObjects
