// Geom_If: position, orientation, distances, angles, activation and draw notification of the own
// object. Orientations are set through the node's world transform, which keeps the node's parent
// and enters the node in the moved-node list when it changed.
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// Degrees per radian as the heading difference is scaled.
constexpr float HeadingDegrees = 57.2957763671875f;

// The heading of a world matrix: the angle of its x axis turned about the vertical.
float Heading(const ZMat3& m) { return AngleFromXY(-m.r[2][2], -m.r[2][0]); }

}  // namespace

void ZGeomIf::SetWorldOrientation(ZGEOM* own, const ZMat3& mat) {
  ZMat3 current;
  ZVec3 position;
  own->GetWorldMatPos(&current, &position);
  if (ZBaseGeom* node = own->GetNode()) node->SetWorldMatPos(mat, position);
}

void ZGeomIf::RotateAbout(ZGEOM* own, float degrees, const ZVec3& axis) {
  ZMat3 world, rotation;
  ZVec3 position;
  own->GetWorldMatPos(&world, &position);
  Mat3FromAxisAngleDeg(rotation, degrees, axis.x, axis.y, axis.z);
  Mat3MultiplyTransposed(world, rotation);
  SetWorldOrientation(own, world);
}

void ZGeomIf::FaceTowards(ZGEOM* own, const ZVec3& point) {
  // The direction runs from the point to the own object, level.
  ZVec3 direction = WorldPositionOf(own) - point;
  direction.y = 0.0f;
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  SetWorldOrientation(own, mat);
}

void ZGeomIf::SetContext(ScriptCall& c) {
  ZGEOM* geom = ZGEOM::GeomOf(u32(c.Int(0)));
  if (!geom) {
    SysCom->SetSource(ZSRC)->Printf("ZGeomIF: Cannot change interface context to invalid geom object");
    return;
  }
  Bind(geom);
}

void ZGeomIf::WorldToLocalPos(ScriptCall& c) {
  ZVec3 point = c.Vector(0);
  c.SetVector(0, ZVec3{});
  if (ZGEOM* own = GetBoundGeom()) c.SetVector(0, own->WorldToLocalPoint(point));
}

void ZGeomIf::GetWorldPos(ScriptCall& c) {
  c.SetVector(0, ZVec3{});
  if (ZGEOM* own = GetBoundGeom()) c.SetVector(0, WorldPositionOf(own));
}

void ZGeomIf::SetWorldPos(ScriptCall& c) {
  ZGEOM* own = GetBoundGeom();
  if (!own || !own->GetNode()) return;
  ZMat3 mat;
  ZVec3 position;
  own->GetWorldMatPos(&mat, &position);
  own->GetNode()->SetWorldMatPos(mat, c.Vector(0));
}

void ZGeomIf::SetWorldDir(ScriptCall& c) {
  ZGEOM* own = GetBoundGeom();
  if (!own) return;
  ZVec3 direction = c.Vector(0);
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  SetWorldOrientation(own, mat);
}

void ZGeomIf::FacePoint(ScriptCall& c) {
  if (ZGEOM* own = GetBoundGeom()) FaceTowards(own, c.Vector(0));
}

void ZGeomIf::FaceObject(ScriptCall& c) {
  ZGEOM* own = GetBoundGeom();
  if (!own) return;
  ZBaseGeom* target = NodeOfRef(c.Int(0));
  if (!target) {
    SysCom->SetSource(ZSRC)->Printf("Warning: Script_FaceObject(): Invalid pObject");
    return;
  }
  FaceTowards(own, target->LocalToWorldPoint(ZVec3{}));
}

void ZGeomIf::GetDistanceToObject(ScriptCall& c) {
  c.SetFloat(0, 0.0f);
  ZGEOM* own = GetBoundGeom();
  if (!own) return;
  s32 ref = c.Int(0);
  if (ref == -1) {
    SysCom->SetSource(ZSRC)->Printf("BAD refObject in GetDistanceToObject");
    return;
  }
  ZBaseGeom* target = NodeOfRef(ref);
  if (!target) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: GetDistance to object called with invalid geom! (ref %p)",
                                    reinterpret_cast<void*>(uword(u32(ref))));
    return;
  }
  c.SetFloat(0, own->WorldToLocalPoint(target->LocalToWorldPoint(ZVec3{})).Length());
}

void ZGeomIf::GetDistanceToPoint(ScriptCall& c) {
  ZVec3 point = c.Vector(0);
  c.SetFloat(0, 0.0f);
  if (ZGEOM* own = GetBoundGeom()) c.SetFloat(0, own->WorldToLocalPoint(point).Length());
}

void ZGeomIf::GetAngleToObject(ScriptCall& c) {
  u32 ref = u32(c.Int(0));
  c.SetFloat(0, 0.0f);
  ZGEOM* own = GetBoundGeom();
  if (own && ref) c.SetFloat(0, own->AngleToGeom(ref));
}

void ZGeomIf::GetAngleToPoint(ScriptCall& c) {
  ZVec3 point = c.CheckedVector(0);
  c.SetFloat(0, 0.0f);
  if (ZGEOM* own = GetBoundGeom()) c.SetFloat(0, own->AngleToPoint(&point));
}

void ZGeomIf::RotateAboutOwnAxis(ScriptCall& c, int row) {
  ZGEOM* own = GetBoundGeom();
  if (!own) return;
  ZMat3 world;
  ZVec3 position;
  own->GetWorldMatPos(&world, &position);
  RotateAbout(own, c.Float(0), world.r[row]);
}

// The rows of the world matrix are the object's z, y and x axes.
void ZGeomIf::RotateLocalX(ScriptCall& c) { RotateAboutOwnAxis(c, 2); }

void ZGeomIf::RotateLocalY(ScriptCall& c) { RotateAboutOwnAxis(c, 1); }

void ZGeomIf::RotateLocalZ(ScriptCall& c) { RotateAboutOwnAxis(c, 0); }

void ZGeomIf::RotateAroundAxis(ScriptCall& c) {
  if (ZGEOM* own = GetBoundGeom()) RotateAbout(own, c.Float(0), c.Vector(1));
}

void ZGeomIf::GetSceneRef(ScriptCall& c) { c.SetInt(0, s32(ZGEOM::RefOf(GetBoundGeom()))); }

void ZGeomIf::Deactivate(ScriptCall&) {
  if (ZGEOM* own = GetBoundGeom()) own->Deactivate();
}

void ZGeomIf::Activate(ScriptCall&) {
  if (ZGEOM* own = GetBoundGeom()) own->Activate();
}

// The draw notification is the geom's extra flag: while set, the drawing core sends it the messages
// 0x401 and 0x400.
void ZGeomIf::EnableDrawNotify(ScriptCall&) {
  if (ZGEOM* own = GetBoundGeom()) own->SetExtraFlag(true);
}

void ZGeomIf::DisableDrawNotify(ScriptCall&) {
  if (ZGEOM* own = GetBoundGeom()) own->SetExtraFlag(false);
}

void ZGeomIf::GetRelativeHeading(ScriptCall& c) {
  s32 ref = c.CheckedInt(0);
  c.SetFloat(0, 0.0f);
  ZGEOM* own = GetBoundGeom();
  ZBaseGeom* target = NodeOfRef(ref);
  if (!own || !target) return;
  ZMat3 targetMat, ownMat;
  ZVec3 position;
  target->GetWorldMatPos(&targetMat, &position);
  own->GetWorldMatPos(&ownMat, &position);
  float degrees = (Heading(targetMat) - Heading(ownMat)) * HeadingDegrees;
  c.SetFloat(0, degrees < 0.0f ? degrees + 360.0f : degrees);
}
