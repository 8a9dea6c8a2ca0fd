// The button: an item whose activation pushes a target. Entering IS_ACTIVATE sends the push message
// to the target geom (with the button's GeomRef as data); the button returns to IS_NORMAL when it
// receives its own push message. Without a template it is a plain item.
#pragma once

#include "engine/geomsextend/zitem.h"

class ZItemButton : public ZItem {
 public:
  static constexpr u32 TypeId = 0x1007D7;

  ZItemButton(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  // After the item's section: one section with the target and the push message.
  void ReadProperties(DBLK* block) override;
  void* OnMessage(u32 message, uword data) override;

  u32 GetTarget() const { return m_target; }
  u16 GetPushMessage() const { return m_pushMessage; }

 private:
  u32 m_target = 0;
  u16 m_pushMessage = 0;
  u16 m_msgSetState;
};
