/*
 * Turns a request to activate the item into a message to a target geom, and the item's own push
 * message into a return to the normal state. Properties supply the target and the message. At run
 * time the message handler tells the two cases apart by message id and leaves other messages to
 * the base item.
 */
#include "engine/geomsextend/zitembutton.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZItemButton, "ZItem", ZItemButton::TypeId, 0);

ZItemButton::ZItemButton(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZItem(info, name, node), m_msgSetState(EngineMessageId("MSG_ITEMSETSTATE")) {}

void ZItemButton::ReadProperties(DBLK* block) {
  ZItem::ReadProperties(block);
  const int type = block->GetType();
  // The target is optional: a section that starts with the message skips this step and is matched
  // by the next test.
  if (type == DBLK_GEOMREF || type == DBLK_LONG) {
    s32 target = 0;
    block->GetInts(&target, 1);
    m_target = u32(target);
  }
  if (block->GetType() == DBLK_ZMSG) block->GetMsgs(&m_pushMessage, 1);
  block->NextGroup();
}

void* ZItemButton::OnMessage(u32 message, uword data) {
  if (!TemplateOf(GetTemplateRef())) return ZItem::OnMessage(message, data);
  if (message == m_msgSetState) {
    CCom* values = ZMsgRecord<CCom>::From(data);
    s32 state = -1;
    if (values) values->GetLongValue("lState", &state);
    const u32 self = RefOf(this);
    if (state == IS_ACTIVATE && m_target && m_pushMessage)
      SendMessageToRef(m_target, m_pushMessage, uword(self));
    // The target may have removed the button while it was pushed.
    if (!RefAlive(self)) return nullptr;
    // The base item gets the request only after the target was pushed.
    return ZItem::OnMessage(message, data);
  }
  if (m_pushMessage && message == m_pushMessage) {
    SetState(IS_NORMAL, nullptr);
    return nullptr;
  }
  return ZItem::OnMessage(message, data);
}
