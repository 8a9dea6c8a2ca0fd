// Scene_If: positions, placement, visibility, activity and the scene tree of single objects.
#include <cstdint>

#include "engine/ScriptInterfaces/zscriptsceneinterface.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zbonenames.h"
#include "engine/zstdlib/zstring.h"

namespace {

// One "WARNING: Unable to locate <what>" line per object that does not resolve; true when all do.
bool AllLocated(std::initializer_list<std::pair<ZGEOM*, const char*>> objects) {
  // The loop does not stop at the first miss: with neither target nor source found, two warnings
  // appear in list order and the answer is false.
  bool all = true;
  for (const auto& [geom, what] : objects) {
    if (geom) continue;
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to locate %s", what);
    all = false;
  }
  return all;
}

}  // namespace

// Distances ----------------------------------------------------------------------------------------

void ZScriptSceneInterface_t::getDistanceBetweenObjects(ScriptCall& c) {
  ZGEOM* a = GeomArgument(c, 0);
  ZGEOM* b = GeomArgument(c, 1);
  // Both references are checked before either position is read, since WorldPositionOf needs a real
  // geom.
  if (!a || !b) {
    SysCom->SetSource(ZSRC)->Printf("Warning bad ref in Scene.getDistanceBetweenObjects");
    c.SetInt(0, -1);
    return;
  }
  c.SetFloat(0, Vec3Distance(WorldPositionOf(a), WorldPositionOf(b)));
}

void ZScriptSceneInterface_t::GetDistanceToPoint(ScriptCall& c) {
  // An object that does not resolve has no distance: 0.
  c.SetFloat(0, 0.0f);
  ZVec3 point = c.Vector(1);
  // The point is compared with the object's world position, so it must be in world coordinates
  // too. An object at (0, 3, 0) and the point (4, 0, 0) give 5.
  if (ZGEOM* geom = GeomArgument(c, 0)) c.SetFloat(0, Vec3Distance(WorldPositionOf(geom), point));
}

// Placement ----------------------------------------------------------------------------------------

void ZScriptSceneInterface_t::SetPosDirFromObject(ScriptCall& c) {
  ZGEOM* target = GeomArgument(c, 0);
  ZGEOM* source = GeomArgument(c, 1);
  // Nothing is written until both objects are known, so a failed call leaves the target where it
  // was.
  if (!AllLocated({{target, "target"}, {source, "source"}})) return;
  ZMat3 mat;
  ZVec3 pos;
  source->GetWorldMatPos(&mat, &pos);
  // The source's frame was read in world space, and SetRootTM takes it as such. The pivot variant
  // below uses SetMatPos instead, which works in the frame of the target's parent.
  target->SetRootTM(mat, pos);
}

void ZScriptSceneInterface_t::SetPosDirFromObjectPivot(ScriptCall& c) {
  ZGEOM* target = GeomArgument(c, 0);
  ZGEOM* source = GeomArgument(c, 1);
  ZGEOM* pivot = GeomArgument(c, 2);
  // The list order sets only the order of the warnings. The script's argument order is target,
  // source, pivot.
  if (!AllLocated({{target, "target"}, {pivot, "pivot"}, {source, "source"}})) return;
  ZMat3 sourceMat, pivotMat;
  ZVec3 sourcePos;
  source->GetWorldMatPos(&sourceMat, &sourcePos);
  // Unlike the source, the pivot is read from its node relative to its own parent, not in world
  // space.
  ZVec3 pivotPos = pivot->GetNode()->GetMatPos(&pivotMat);
  // The target's frame is the pivot's frame undone, then carried onto the source: the pivot (given
  // in the target's frame) lands on the source exactly when the target's parent is the world.
  ZMat3 mat;
  // The transpose of a pure rotation is its inverse, so this undoes the pivot's turn. The order of
  // the two steps matters, because matrix products do not commute.
  Mat3Transpose(mat, pivotMat);
  Mat3Multiply(mat, sourceMat);
  // The pivot's offset is turned by the new matrix before it is subtracted. With no rotation, a
  // pivot at (1, 0, 0) and a source at (10, 0, 0) put the target at (9, 0, 0), which brings the
  // pivot to 10.
  target->SetMatPos(mat, sourcePos - mat.LocalToParent(pivotPos));
}

// Positions and facings ----------------------------------------------------------------------------

void ZScriptSceneInterface_t::GetObjectPos(ScriptCall& c) {
  ZGEOM* geom = GeomArgument(c, 0);
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf(
        "Warning: ZScriptSceneInterface_t::GetObjectPos -> unable to locate object %d", c.Int(0));
    c.SetVector(0, {});
    return;
  }
  // The object's own origin, carried through its world transform, is its world position.
  c.SetVector(0, geom->LocalToWorldPoint({}));
}

void ZScriptSceneInterface_t::GetObjectRelPos(ScriptCall& c) {
  s32 ref = c.CheckedInt(0);
  ZVec3 point = c.CheckedVector(1);
  ZGEOM* geom = ZGEOM::GeomOf(u32(ref));
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf(
        "Warning: ZScriptSceneInterface_t::GetObjectRelPos -> unable to locate object %d", ref);
    // An unresolved object acts like an identity transform: the point (1, 2, 3) comes back as (1,
    // 2, 3), so a script cannot tell this from a real answer by the value alone.
    c.SetVector(0, point);
    return;
  }
  c.SetVector(0, geom->LocalToWorldPoint(point));
}

void ZScriptSceneInterface_t::GetLinkPos(ScriptCall& c) {
  s32 ref = c.CheckedInt(0);
  ZGEOM* geom = ZGEOM::GeomOf(u32(ref));
  // The null test must come first, as IsKindOf is called on the geom. The kind test in turn is
  // what makes the static_cast further down valid.
  if (!geom || !geom->IsKindOf(ZIKLNKOBJ::TypeId)) {
    if (!geom) {
      SysCom->SetSource(ZSRC)->Printf("Invalid ref %p passed to ZScriptSceneInterface_t::GetLinkPos",
                                      reinterpret_cast<void*>(uintptr_t(u32(ref))));
    } else {
      zstring path;
      geom->GetName(&path, true);
      SysCom->SetSource(ZSRC)->Printf(
          "object %s passed to ZScriptSceneInterface_t::GetLinkPos if not a ZIKLNKOBJ", path.c_str());
    }
    // Integer 0 and float 0.0 have the same bits, so three integer zeros read back as a zero
    // vector.
    for (u32 i = 0; i < 3; ++i) c.SetInt(i, 0);
    return;
  }
  auto* link = static_cast<ZIKLNKOBJ*>(geom);
  // A name outside the bone table is bone id 0, which no skeleton has: the object's origin.
  int bone = link->GetBoneIndex(BoneIdFromName(c.Text(1)));
  // The bone position is in the object's own space and is converted to world space before it is
  // answered. Its start value stands if the lookup writes nothing.
  ZVec3 point{};
  link->GetBonePosition(bone, &point);
  c.SetVector(0, link->LocalToWorldPoint(point));
}

void ZScriptSceneInterface_t::GetObjectFacing(ScriptCall& c) {
  if (ZGEOM* geom = GeomArgument(c, 0)) {
    ZMat3 mat;
    ZVec3 pos;
    geom->GetWorldMatPos(&mat, &pos);
    // The facing is the first row of the world matrix. It is stored in a static shared by all
    // callers, so after a failed lookup a script receives the facing of whichever object was last
    // asked about, possibly by another script.
    s_lastFacing = mat.r[0];
  } else {
    SysCom->SetSource(ZSRC)->Printf(
        "Warning: ZScriptSceneInterface_t::GetObjectFacing -> unable to locate object %d", c.Int(0));
  }
  c.SetVector(0, s_lastFacing);
}

// Visibility and activity ------------------------------------------------------------------------

void ZScriptSceneInterface_t::SetObjectHidden(ScriptCall& c, bool hidden, bool recursive,
                                              const char* method) {
  // The four hide and unhide methods all pass through here and differ only in the two booleans and
  // the name shown in the warning.
  ZGEOM* geom = GeomArgument(c, 0);
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZScriptSceneInterface_t::%s -> Unable to locate object to hide",
                                    method);
    return;
  }
  if (recursive)
    geom->SetChildrenHidden(hidden);
  else
    geom->SetHidden(hidden);
}

void ZScriptSceneInterface_t::HideObject(ScriptCall& c) { SetObjectHidden(c, true, false, "HideObject"); }

void ZScriptSceneInterface_t::HideRecursive(ScriptCall& c) {
  SetObjectHidden(c, true, true, "HideRecursive");
}

void ZScriptSceneInterface_t::UnhideObject(ScriptCall& c) {
  SetObjectHidden(c, false, false, "UnhideObject");
}

void ZScriptSceneInterface_t::UnhideRecursive(ScriptCall& c) {
  SetObjectHidden(c, false, true, "UnhideRecursive");
}

void ZScriptSceneInterface_t::MakeObjectActive(ScriptCall& c) {
  // A resolved object returns here, so the warning below is reached only when the reference names
  // nothing.
  if (ZGEOM* geom = GeomArgument(c, 0)) return geom->Activate();
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: ZScriptSceneInterface_t::MakeObjectActive -> Unable to locate object to make active");
}

void ZScriptSceneInterface_t::MakeObjectInactive(ScriptCall& c) {
  if (ZGEOM* geom = GeomArgument(c, 0)) return geom->Deactivate();
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: ZScriptSceneInterface_t::MakeObjectInactive -> Unable to locate object to make inactive");
}

void ZScriptSceneInterface_t::GetObjectActive(ScriptCall& c) {
  // The result is 0 before the lookup, so a missing object and an inactive one give the same
  // answer; only the warning tells them apart.
  c.SetInt(0, 0);
  ZGEOM* geom = GeomArgument(c, 0);
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZScriptSceneInterface_t::GetObjectActive -> Tried to use GetObjectActive() on non-object");
    return;
  }
  // The node stores inactivity, so the test is inverted: with bit 0x400 set the answer is false,
  // with it clear the answer is true.
  c.SetBool(0, !geom->GetNode()->Has(InactiveFlag));
}

// Messages, rooms and the scene tree -----------------------------------------------------------------

void ZScriptSceneInterface_t::SendMessageToObject(ScriptCall& c) {
  ZGEOM* target = GeomArgument(c, 0);
  const char* name = c.Text(1);
  // The message name is turned into its numeric id here, and the third argument travels as raw
  // payload. A target that does not resolve is skipped without a warning.
  if (target) target->ReceiveMessage(EngineMessageId(name), c.Payload(2), nullptr);
}

void ZScriptSceneInterface_t::FindBestRoom(ScriptCall& c) {
  // Set first so that both early exits, no object or no scene root, answer 0.
  c.SetInt(0, 0);
  ZGEOM* geom = GeomArgument(c, 0);
  ZROOM* root = SceneRoot();
  if (!geom || !root) return;
  ZMat3 mat;
  ZVec3 pos;
  geom->GetWorldMatPos(&mat, &pos);
  ZVec3 halfSize = geom->GetNode()->GetBoundSize();
  u32 parent = ZGEOM::RefOf(geom->GetParent());
  // The scene layer has retired this query: it reports so and finds no room.
  c.SetInt(0, root->CalcBestRoom(uword(parent), reinterpret_cast<uword>(&mat), reinterpret_cast<uword>(&pos),
                                 reinterpret_cast<uword>(&halfSize)));
}

void ZScriptSceneInterface_t::AttachToGroup(ScriptCall& c) {
  ZGEOM* group = GeomArgument(c, 0);
  ZGEOM* object = GeomArgument(c, 1);
  // The group is argument 0 and the object argument 1. The kind test has to pass before the cast
  // to ZGROUP, and a failed test leaves the scene tree unchanged without a report.
  if (!group || !object || !group->IsKindOf(GEOMTYPE_ZGROUP)) return;
  static_cast<ZGROUP*>(group)->AddChildGeom(object, false, true);
}

void ZScriptSceneInterface_t::MakeObjectDynamic(ScriptCall& c) {
  // The dynamic state belongs to the geom's node, and MakeObjectStatic clears the same setting.
  // Neither method reports an unresolved object.
  if (ZGEOM* geom = GeomArgument(c, 0)) geom->GetNode()->SetDynamic(true);
}

void ZScriptSceneInterface_t::MakeObjectStatic(ScriptCall& c) {
  if (ZGEOM* geom = GeomArgument(c, 0)) geom->GetNode()->SetDynamic(false);
}
