// Publishes a geom (or its parent) as an integer scene value under a name from the level data, or
// under the geom's own name, so that scripts and game code can find it; then leaves the geom.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_ZSetZDefine : public ZRoutineBase {
 public:
  ~ZGEOM_ZSetZDefine() override;

  // The optional use-parent flag, then the optional define name (copied).
  void ReadProperties(DBREAD* reader) override;
  // Stores the value, frees the copied name and asks to be removed.
  void OnInit() override;
  // A copy publishes under its own geom's name.
  void CopyFrom(ZEventBase* other) override { ZRoutineBase::CopyFrom(other); }

  bool UsesParent() const { return m_useParent != 0; }
  const char* GetDefineName() const { return m_defineName; }

 private:
  void FreeDefineName();

  s32 m_useParent = 0;
  char* m_defineName = nullptr;  // engine memory, owned
};
