/*
 * Watches one input action each frame and, on the frame it goes down, sends one stored message to
 * one stored geom. Messages fill or clear the binding, whose name, geom reference, data word and
 * message id are written and cleared together. There is one slot, so a later add replaces the
 * earlier one. A message id of 0 is what counts as unbound, and Fire tests it before it sends.
 */
#include "engine/eventsbase/zgeomactioninterface.h"

#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"

ZROUT_CLASSINFO(ZGEOM_ActionInterface, "ActionInterface", "ZGEOM", 0, EVENT_FRAME | EVENT_MESSAGE);

ZGEOM_ActionInterface::ZGEOM_ActionInterface()
    : m_msgAdd(EngineMessageId("MSG_ADDACTION")),
      m_msgRemove(EngineMessageId("MSG_REMOVEACTION")),
      m_msgDisable(EngineMessageId("DisableCUI")),
      m_msgEnable(EngineMessageId("EnableCUI")) {}

void ZGEOM_ActionInterface::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  const char* input = reader && reader->PeekType() != DBLK_END ? reader->GetString() : nullptr;
  m_input = input ? input : "";
  const char* map = reader && reader->PeekType() != DBLK_END ? reader->GetString() : nullptr;
  m_map = map ? map : "";
  ZEngineDataBase* database = EngineDataBase();
  if (database && owner)
    database->GetSceneCom()->SetLongTyped(SceneValueName, s32(ZGEOM::RefOf(owner)), COMTYPE_LONG);
}

void ZGEOM_ActionInterface::OnFrameUpdate() {
  ZInputActions* actions = EngineInputActions();
  // A map that is named but not found leaves the action null, so the button reads as up; the
  // lookup without a map is made only when no map is named.
  ZActionMap* map = actions && !m_map.empty() ? actions->FindActionMap(m_map.c_str()) : nullptr;
  ZInputActionBase* action = nullptr;
  if (map) {
    action = map->FindAction(m_input.c_str());
  } else if (actions && m_map.empty()) {
    action = actions->FindAction(m_input.c_str());
  }
  const bool down = action && actions->IsActive(action);
  // The held state is followed while disabled too: a button held through an enable message fires
  // only after it is released and pressed again. From up, the frames down, down, up, down fire on
  // the first and the fourth.
  if (down && !m_wasDown) Fire();
  m_wasDown = down;
}

int ZGEOM_ActionInterface::OnMessage(u16 message, uword data) {
  if (message == m_msgDisable || message == m_msgEnable) {
    m_enabled = message == m_msgEnable;
    return 0;
  }
  if (message != m_msgAdd && message != m_msgRemove) return 0;
  CCom* values = ZMsgRecord<CCom>::From(data);
  if (!values) return 0;
  const char* name = values->GetText("strActionName");
  if (message == m_msgRemove) {
    if (name && m_name == name) Unbind();
    return 0;
  }
  s32 notify = 0, sent = 0;
  uword word = 0;
  values->GetLongValue("rNotifyGeom", &notify);
  values->GetLongValue("msgMessage", &sent);
  // The key size passed is 6, since sizeof counts the closing zero of the literal.
  values->GetRaw(&word, sizeof word, "pData", sizeof "pData");
  m_name = name ? name : "";
  m_notify = u32(notify);
  m_data = word;
  m_message = u16(sent);
  return 0;
}

void ZGEOM_ActionInterface::Unbind() {
  m_name.clear();
  m_notify = 0;
  m_data = 0;
  m_message = 0;
}

bool ZGEOM_ActionInterface::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // A word such as 0x100000000 fails this test; the name, geom, data and message then go out as
  // empty, 0 or null, so the record keeps the field order LoadState reads.
  const bool kept = m_data <= 0xFFFFFFFFu;
  ZEngineDataBase* database = EngineDataBase();
  const char* message = kept && m_message && database ? database->GetMessageName(m_message) : nullptr;
  writer->Write(kept ? m_name.c_str() : "")->Write(kept ? m_notify : 0u)->Write(kept ? u32(m_data) : 0u);
  writer->Write(message)->Write(u8(m_enabled))->Write(u8(m_wasDown));
  return true;
}

bool ZGEOM_ActionInterface::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  char name[MaxNameBytes];
  reader->Read(name, sizeof name);
  u32 notify = 0, data = 0;
  reader->Read(&notify);
  reader->Read(&data);
  char* message = nullptr;
  reader->Read(&message);
  u8 enabled = 1, wasDown = 0;
  reader->Read(&enabled);
  reader->Read(&wasDown);
  m_name = name;
  m_notify = notify;
  m_data = data;
  // The id is looked up before the text it comes from is freed.
  m_message = message ? EngineMessageId(message) : 0;
  if (message) EngineFree(message);
  m_enabled = enabled != 0;
  m_wasDown = wasDown != 0;
  return true;
}

bool ZGEOM_ActionInterface::Fire() {
  ZGEOM* owner = GetAttachedGeom();
  if (!m_enabled || !m_message || !owner || !ZGEOM::GeomOf(m_notify)) return false;
  owner->SendMessageToRef(m_notify, m_message, m_data);
  return true;
}
