// The common layer of the registered routine classes: the class record, the geom a routine is
// attached to, and the routing of events to the handlers.
#pragma once

#include "engine/geomsbase/zeventbase.h"

class ZRoutineBase : public ZEventBase {
 public:
  // Routes init, start, deinit, timer, frame, message and flag events; always 0.
  int HandleEvent(u32 type, uword first, uword second) override;
  const char* GetName() override;
  // The event mask comes from the record, so does the priority unless one is given (not -1).
  void SetClassInfo(ZROUTCLASSINFO* info, s32 priority) override;
  ZROUTCLASSINFO* GetClassInfo() override { return m_info; }
  virtual int Query() { return 0; }
  void Detach() override;
  // A routine attached elsewhere is detached first; attaching to its own geom again does nothing.
  bool Attach(ZGEOM* geom) override;
  virtual void PairHook(uword a, uword b) { (void)a, (void)b; }

  ZGEOM* GetAttachedGeom() const { return m_geom; }

 private:
  ZROUTCLASSINFO* m_info = nullptr;
  ZGEOM* m_geom = nullptr;
};
