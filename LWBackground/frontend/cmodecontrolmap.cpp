/*
 * Polls two actions a frame and handles each separately, so one update can make both requests.
 */
#include "LWBackground/cmodecontrolmap.h"

#include "LWBackground/cwindowcoordinator.h"

void CModeControlMap::Update() {
  if (Fired(ActivateMapAction)) OpenMap();
  if (Fired(ActivateMenuAction)) OpenMenu();
}

bool CModeControlMap::OpenMap() {
  ZGEOM* owner = GetOwner();
  CWindowCoordinator* coordinator = FindCoordinator(owner);
  return coordinator && coordinator->OpenMap(PlayerOf(owner));
}
