/*
 * Makes the collision object on first request and passes the release of views on to each render
 * window; a failed allocation stores null, so later requests retry.
 */
#include "engine/drawing/_wintel/zrenderwinteldll.h"

#include <new>

#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zrenderdraw.h"

ZCollisionBase* ZRenderWintelDll::CreateCollisionObject() {
  if (!GetCollisionObject()) SetCollisionObject(new (std::nothrow) ZStripColiTreeCompiled(0));
  return GetCollisionObject();
}

void ZRenderWintelDll::ReleaseRenderViews() {
  for (ZRenderDraw* window = FirstRenderWindow(); window; window = NextRenderWindow(window))
    window->ReleaseViews();
}
