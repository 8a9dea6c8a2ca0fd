// The action interface: the object the scene value "CUI" names, which binds the player's current
// object action to the use button. A character registers the action it can use now with
// "MSG_ADDACTION" and takes it back with "MSG_REMOVEACTION" (each carrying, inside a ZMsgRecord<CCom>
// scope, the named values below); when the use button goes down, the interface sends the action's
// message with its data to the geom the action named.
//
// Values of "MSG_ADDACTION": "strActionName" (text), "rNotifyGeom" (the GeomRef told), "pData" (a
// pointer-width raw word sent as the message's data), "msgMessage" (the message sent). Of
// "MSG_REMOVEACTION": "strActionName"; a name other than the bound action's leaves it bound.
//
// The use button is an input action named by the routine's properties (its name, then the name of
// the action map it belongs to: without one, the first action of that name), read once a frame;
// holding it fires once. "DisableCUI" and "EnableCUI" turn the binding off and on (a disabled interface keeps
// the action but fires nothing).
//
// The binding is saved, since a character registers its action only when it changes: after the
// base's state, the action's name, the told geom's GeomRef, the data word (32 bits: characters send
// their action's reference), the message by its name, the enabled and the held flags. A data word
// wider than 32 bits is an address, which names nothing in another run: such a binding is saved as
// none.
#pragma once

#include <string>

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_ActionInterface : public ZRoutineBase {
 public:
  // The scene value that names the interface's geom.
  static constexpr const char* SceneValueName = "CUI";

  // Registers the messages it answers.
  ZGEOM_ActionInterface();

  // The input action's name and its map's (STRING each, the map's may be missing); publishes the geom under
  // SceneValueName.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Fires the bound action when the use button went down since the last frame.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Sends the bound action's message to its geom; false when nothing is bound, the interface is
  // disabled or the geom is gone.
  bool Fire();
  bool HasAction() const { return m_message != 0; }
  const std::string& GetActionName() const { return m_name; }
  u32 GetNotifyGeom() const { return m_notify; }
  const std::string& GetInputName() const { return m_input; }
  const std::string& GetMapName() const { return m_map; }
  bool IsEnabled() const { return m_enabled; }

  static constexpr u32 MaxNameBytes = 256;  // an action's name read back is cut to this

 private:
  void Unbind();

  std::string m_input;
  std::string m_map;
  std::string m_name;
  u32 m_notify = 0;
  uword m_data = 0;
  u16 m_message = 0;
  bool m_enabled = true;
  bool m_wasDown = false;
  u16 m_msgAdd, m_msgRemove, m_msgDisable, m_msgEnable;
};
