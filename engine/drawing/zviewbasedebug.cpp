// The view's debug pass. After a scene camera's walk, every geom it reached that has debug display
// switched on draws itself into the view (its bounds, markers and boxes go to the view's debug
// operations), and the scene's debug geom draws the lines and boxes the game keeps in it. A geom
// without debug display costs one flag test.
#include "engine/drawing/zdrawarray.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

void DrawIfDebugShown(ZViewBase* view, ZGEOM* geom) {
  if (!geom || !(geom->GetFlags() & GEOMDEBUG_DRAW)) return;
  ZMat3 mat;
  ZVec3 pos{};
  geom->GetWorldMatPos(&mat, &pos);
  geom->Draw(view, nullptr, mat, pos);
}

}  // namespace

void ZViewBase::DrawDebugShapes() {
  const u32 now = CurrentFrame();
  m_rooms->Sweep([](ZViewRoom*) { return true; },
                 [&](ZViewRoom* room) {
                   if (room->seen != now) return;
                   DrawIfDebugShown(this, room->shared ? room->shared->room : nullptr);
                   for (ZViewGeom* geom = room->geoms; geom; geom = geom->next)
                     DrawIfDebugShown(this, OwnerOf(geom));
                 });
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* debugGeom = database ? ZGEOM::GeomOf(database->GetDebugGeomRef()) : nullptr;
  if (!debugGeom) return;
  ZMat3 identity;
  identity.SetIdentity();
  debugGeom->Draw(this, nullptr, identity, {});
}
