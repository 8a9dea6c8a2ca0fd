/*
 * Polls the map and menu actions at each update and opens what was asked for, the map through the
 * window coordinator.
 */
#include "LWBackground/cmodecontrolmap.h"

#include "LWBackground/cwindowcoordinator.h"

void CModeControlMap::Update() {
  if (Fired(ActivateMapAction)) OpenMap();
  if (Fired(ActivateMenuAction)) OpenMenu();
}

void CModeControlMap::OpenMap() {
  ZGEOM* owner = GetOwner();
  if (CWindowCoordinator* coordinator = FindCoordinator(owner)) coordinator->OpenMap(PlayerOf(owner));
}
