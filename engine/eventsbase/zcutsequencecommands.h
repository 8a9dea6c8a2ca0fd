// The command events of cut sequences: a message sent to an object of the sequence
// ("ZLIST_CutSequenceCommand"), an object shown or hidden ("ZLIST_CutSequenceShowHide"), and a
// command that lives on any geom outside the list and joins the list its reference names
// ("ZLIST_ExternCutSequenceCommand"). The target is named by reference or, without one, by name,
// and is resolved through the list's tables when the event runs; a target that cannot be found
// makes the event do nothing.
//
// "ZGEOM_PushSceneOnKeyStart" leaves an intro: when the start button is pressed it drops every
// pushed scene and asks for its own.
#pragma once

#include <string>

#include "engine/eventsbase/ccutsequenceevent.h"

class ZLIST_CutSequenceCommand : public CCutSequenceEvent {
 public:
  // msgCommand, rObject, lData, strObject.
  void ReadEventProperties(DBREAD* reader) override;
  // Sends the message with its data from the event's geom to the target.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;

  u16 GetMessage() const { return m_message; }
  u32 GetObjectRef() const { return m_object; }

 private:
  u16 m_message = 0;
  u32 m_object = 0;
  s32 m_data = 0;
  std::string m_objectName;
};

class ZLIST_CutSequenceShowHide : public CCutSequenceEvent {
 public:
  // rObject, bHide, strObject.
  void ReadEventProperties(DBREAD* reader) override;
  // Hides the target, or shows it.
  void Execute(REFTAB* duplicates, REFTAB* borrowed) override;

 private:
  u32 m_object = 0;
  bool m_hide = false;
  std::string m_objectName;
};

// ZLIST_ExternCutSequenceCommand.
class CExternCutSequenceEvent : public ZLIST_CutSequenceCommand {
 public:
  // The command's properties, then rCutsequenceList.
  void ReadEventProperties(DBREAD* reader) override;
  // The list routine of the geom rCutsequenceList names.
  CCutSequenceList* FindList() override;
  void ReportNoList() override;

  u32 GetListRef() const { return m_list; }

 private:
  u32 m_list = 0;
};

class ZGEOM_PushSceneOnKeyStart : public ZRoutineBase {
 public:
  static constexpr const char* ActionMapName = "PushSceneOnKeyStart";
  static constexpr const char* ActionName = "KeyStart";

  ~ZGEOM_PushSceneOnKeyStart() override;

  // strScene; declares the action map.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnDeinit() override;
  // The start action pops every pushed scene and asks for the scene.
  void OnFrameUpdate() override;

  const char* GetScene() const { return m_scene.c_str(); }

 private:
  void ReleaseActions();

  std::string m_scene;
  bool m_holdsActions = false;
};
