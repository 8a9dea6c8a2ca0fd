// The common layer of the registered routine classes (the routine library and the routines of the
// characters): the class record, the geom a routine is attached to, and the routing of events to
// one handler per event type.
//
// Each class names its owner class in its record ("ZLIST" for ZLIST_TeleportList). A routine reaches
// its geom as that class only through GetOwnerAs<T>(), which answers null when the geom is not of
// the owner class: such a routine is warned about once when it is attached and then receives no
// events but Deinit, so it never works on a wrongly cast owner.
//
// Properties come one of two ways. A class that reads them itself overrides ReadProperties (and
// OnInit when it has init work). Every other class overrides ReadRoutineProperties(owner, reader):
// the base ReadProperties forwards the scene's property section there, the base OnInit does
// nothing, and a routine that is never given a section (an empty one, or one attached at run time)
// gets ReadRoutineProperties once with an empty reader before its first event. A routine not yet set
// up when its saved record is loaded (one the restore made again) reads the kept section its record
// names (classes with EVENT_KEEPDATA, and their run-time copies), else the empty reader. A copy made
// by CopyFrom counts as set up.
#pragma once

#include <type_traits>

#include "engine/geomsbase/zeventbase.h"

class ZRoutineBase : public ZEventBase {
 public:
  // Sets the library flag (ROUTINE_LIBRARY); the link starts empty.
  ZRoutineBase();

  // Routes init, start, deinit, timer, frame, message and flag events to their handlers and
  // ignores other types; always 0. A routine not yet set up is given its empty properties first.
  int HandleEvent(u32 type, uword first, uword second) override;
  // Forwards to ReadRoutineProperties with the owner (nothing when the owner is not of the class).
  void ReadProperties(DBREAD* reader) override;
  // Nothing: classes with init work override it.
  void OnInit() override {}
  // Marks the copy set up; classes copy their property fields and call this.
  void CopyFrom(ZEventBase* other) override;
  // A routine not yet set up is given the kept section its record names (else empty properties)
  // before its fields are loaded.
  bool Load(ZLoadGame* reader) override;
  // The class's short name; null without a class record.
  const char* GetName() override;
  // The event mask comes from the record, so does the priority unless one is given (not -1).
  void SetClassInfo(ZROUTCLASSINFO* info, s32 priority) override;
  ZROUTCLASSINFO* GetClassInfo() override { return m_info; }
  virtual int Query() { return 0; }
  void Detach() override;
  // A routine attached elsewhere is detached first; attaching to its own geom again does nothing.
  // A geom not of the record's owner class is warned about once.
  bool Attach(ZGEOM* geom) override;
  virtual void PairHook(uword a, uword b) { (void)a, (void)b; }
  // The properties of the routine's section, positioned at its first entry; owner is the geom the
  // routine is attached to. Nothing in the base.
  virtual void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) { (void)owner, (void)reader; }

  ZGEOM* GetAttachedGeom() const { return m_geom; }
  // The geom as the owner class its record names; null while detached, when the geom is not of that
  // class, or when it is no T.
  template <class T>
  T* GetOwnerAs() const {
    return m_ownerFits ? dynamic_cast<T*>(m_geom) : nullptr;
  }
  // Whether the attached geom is of the record's owner class.
  bool OwnerFits() const { return m_ownerFits; }
  // Whether the routine has had its properties (read, given empty, or copied).
  bool IsSetUp() const { return m_setUp; }
  // Gives a routine that was never set up its empty properties (for callers that run its handlers
  // directly rather than through HandleEvent).
  void SetUpWithoutProperties();
  // Set by the routine factory for a class that keeps this HandleEvent: once the routine is set up on
  // an owner of its class, its frames go to OnFrameUpdate straight (SetFramesDirect).
  void SetRoutedHere(bool routed) {
    m_routedHere = routed;
    UpdateFrameRoute();
  }
  // Whether T routes its events with this class's HandleEvent (T does not override it).
  template <class T>
  static constexpr bool RoutesHere() {
    return std::is_same_v<decltype(&T::HandleEvent), int (ZRoutineBase::*)(u32, uword, uword)>;
  }

 private:
  // Sets the routine up from the kept property section of the index, or without properties when
  // the index names none; nothing when it is set up already.
  void SetUpFromKeptSection(u32 dataBlock);
  // Checks the geom against the record's owner class; warns once when it does not fit.
  void CheckOwnerClass();
  void UpdateFrameRoute() { SetFramesDirect(m_routedHere && m_ownerFits && m_setUp); }

  ZROUTCLASSINFO* m_info = nullptr;
  ZGEOM* m_geom = nullptr;
  bool m_ownerFits = false;
  bool m_setUp = false;
  bool m_routedHere = false;
};
