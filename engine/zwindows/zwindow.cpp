/*
 * Ties a window's visibility to the input focus. The window system's show and hide events come in
 * through HandleEvent and end in SetHidden, which gives the focus to the default control or
 * releases it. The window system is looked up again at each use, so a window holds no pointer to
 * it.
 */
#include "engine/zwindows/zwindow.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zwindows.h"

ZGEOM_CLASSINFO(ZWINDOW, "ZWINGROUP", WINTYPE_ZWINDOW, 0);

void ZWINDOW::ReadProperties(DBLK* block) {
  ZWINGROUP::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_defaultFocusRef = u32(value);
  // The window system's ref is optional; the type of the next entry tells whether it is there.
  if (block->GetType() == DBLK_GEOMREF) {
    block->GetInts(&value, 1);
    m_systemRefProperty = u32(value);
  }
  block->NextGroup();
}

ZWINDOWS* ZWINDOW::GetSystem() {
  // A given ref decides alone: if it leads to no window system the result is null, without falling
  // back to the published one.
  if (m_systemRefProperty) return AsWinSystem(GeomOf(m_systemRefProperty));
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue("rWindows", &ref);
  return AsWinSystem(GeomOf(u32(ref)));
}

bool ZWINDOW::HoldsFocus(ZWINDOWS* system) {
  // Climbs from the focused geom through its parents; a null system gives false.
  for (ZGEOM* geom = system ? system->GetFocus() : nullptr; geom; geom = geom->GetParent()) {
    if (geom == this) return true;
  }
  return false;
}

void ZWINDOW::PostInit() {
  ZWINGROUP::PostInit();
  ZWINDOWS* system = GetSystem();
  if (!system) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZWINDOW %s - No GetSystem()", GetShownName());
    if (ZBaseGeom* node = GetNode()) node->Delete();
    // Nothing of the window may be touched once its node has been deleted.
    return;
  }
  ZGEOM* parent = GetParent();
  if (parent != system && (!parent || parent->GetTypeId() != WINTYPE_ZWINGROUP)) system->AddChild(GetNode());
  ZBaseGeom* node = GetNode();
  ZGEOM* focus = GetDefaultFocus();
  if (node && !node->Has(ZBaseGeom::Hidden) && focus) system->SetFocus(focus);
}

void ZWINDOW::SetHidden(bool on) {
  ZWINGROUP::SetHidden(on);
  ZWINDOWS* system = GetSystem();
  if (!system) return;
  if (on) {
    // A focus held outside this window is left where it is.
    if (HoldsFocus(system)) system->ReleaseFocus(system->GetFocus(), true);
  } else if (ZGEOM* focus = GetDefaultFocus()) {
    system->SetFocus(focus);
  }
}

bool ZWINDOW::HandleEvent(ZWinEvent* event) {
  if (event->type == WINEVENT_SHOW) return OnOpenEvent(event->value1, event->value2 != 0);
  if (event->type == WINEVENT_HIDE) return OnCloseEvent(event->value1, event->value2 != 0);
  return false;
}

bool ZWINDOW::OnOpenEvent(u32, bool) {
  SetHidden(false);
  return false;
}

bool ZWINDOW::OnCloseEvent(u32, bool) {
  ZWINDOWS* system = GetSystem();
  // Released before hiding, with false as the second argument; SetHidden would release a focus
  // still inside with true.
  if (HoldsFocus(system)) system->ReleaseFocus(system->GetFocus(), false);
  SetHidden(true);
  return false;
}
