/*
 * Models a wheel's suspension as two masses on a vertical line joined by a spring, standing on
 * ground found by a line query. A probe sets the wheel mass's floor; Step then sets both forces,
 * lets the spring add its share and integrates, and the owner reads the heights back. The x and z
 * of position place the probe and the reported points, while the moving heights live in the two
 * masses. The spring points at the masses of this same object, so until Settle or Load has joined
 * them a step has no spring force.
 */
#include "engine/shared/vehicles/cdamper.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmat3.h"

namespace {

const ZVec3 ProbeDelta = {0.0f, -2000.0f, 0.0f};
// The scene root's line query: kind 0, movement-class nodes, front faces, static geoms only.
constexpr uword ProbeKind = 0, ProbeClassMask = 32, ProbeSurface = 0x200000, ProbeStatic = 1, ProbeMoving = 0;
const ZVec3 DebugBoxHalfSize = {10.0f, 10.0f, 10.0f};

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

CDamper::CDamper() {
  wheel.SetMass(WheelMass);
  body.SetMass(BodyMass);
  SetParams1(0.0f);
  loadFactor = 1.0f;
}

CDamper::~CDamper() { RemoveDebug(); }

void CDamper::SetParams(float g, float value0, float value1, float bottomOut) {
  gravity = g;
  setValues[0] = value0;
  setValues[1] = value1;
  bottomOutDistance = bottomOut;
}

void CDamper::SetParams0(float p) {
  SetParams(-1000.0f, 40.0f, 110.0f, 60.0f);
  spring.PresetA(p);
}

void CDamper::SetParams1(float p) {
  SetParams(-1000.0f, 40.0f, 110.0f, 60.0f);
  spring.PresetB(p);
}

void CDamper::SetParams2(float p) {
  SetParams(-1500.0f, 60.0f, 120.0f, 95.0f);
  spring.PresetB(p);
}

void CDamper::SetParams3(float p) {
  SetParams(-1500.0f, 40.0f, 140.0f, 95.0f);
  spring.PresetB(p);
}

void CDamper::SetParamsTank(float p) {
  SetParams(-1500.0f, 30.0f, 130.0f, 60.0f);
  spring.PresetC(p);
}

void CDamper::Settle(float wheelHeight, float ground, float bodyHeight) {
  wheel.SetRest(wheelHeight);
  wheel.SetFloor(ground);
  body.SetRest(bodyHeight);
  spring.AttachAndReset(&wheel, &body);
}

void CDamper::PlaceAt(const ZVec3& point) {
  position = point;
  // The floor is cleared before the probe because a miss returns the current floor: the damper
  // then stands at height 0, not on ground left from an earlier place.
  wheel.SetRest(0.0f);
  wheel.SetFloor(0.0f);
  float ground = ProbeGround(point.y, nullptr);
  float rest = spring.restLength;
  // A slack spring carries nothing: the body then sinks the whole rest length.
  float compression = spring.stiffness > 0.0f ? BodyMass * std::fabs(gravity) / spring.stiffness : rest;
  // Set 1 with its own rest length gives 200 * 1000 / 25000 = 8, so the body starts 80 - 8 = 72
  // above the ground, where the spring just carries it. The clamp keeps the body from starting
  // below the ground. The load factor is not counted here.
  compression = std::clamp(compression, 0.0f, std::max(rest, 0.0f));
  position.y = rest - compression + ground;
  Settle(ground, ground, position.y);
}

// Unlike PlaceAt, this keeps the old floor when the probe misses. The wheel may start below the
// floor; the next Step puts it there.
void CDamper::Reset(const ZVec3& point) {
  position = point;
  float ground = ProbeGround(point.y, nullptr);
  Settle(point.y - spring.restLength, ground, point.y);
}

void CDamper::SetGround(float speed, bool probeNow, float h, ZTreeGroup* tree) {
  (void)speed;
  if (probeNow) wheel.SetFloor(ProbeGround(h, tree));
}

float CDamper::ProbeGround(float h, ZTreeGroup* tree) {
  // A fresh line carries nothing over from the previous hit into this query or into
  // GetGroundMaterial.
  probe = ZColiLine();
  probe.delta = ProbeDelta;
  ZTreeGroup* query = tree ? tree : RootGroup();
  probe.start = tree ? position : ZVec3{position.x, h, position.z};
  if (query && query->CollideQueryWithRenderer(&probe, ProbeKind, ProbeClassMask, ProbeSurface, ProbeStatic,
                                               ProbeMoving))
    return probe.hitPoint.y;
  // If no floor was ever set this is -1e38, which leaves the wheel mass falling freely.
  return wheel.GetFloor();
}

void CDamper::Step(float dt) {
  float g = gravity * loadFactor;
  // Assigned, not added, because the masses keep their force between steps. The spring must come
  // after this and before the integration, or its force would be lost or act a step late.
  wheel.force = WheelMass * g;
  body.force = BodyMass * g;
  spring.Apply(dt);
  wheel.IntegrateWithFloor(dt);
  body.Integrate(dt);
  // The difference is signed, so a body pushed below its wheel counts too. In set 1 the limit of
  // 60 is a compression of 20 from the rest length 80.
  bottomedOut = body.position - wheel.position <= bottomOutDistance ? 1 : 0;
}

void CDamper::Kick(float k) {
  // The previous positions stay behind, so the jump itself becomes speed. With k = 0.1 the wheel
  // rises 1 at once and the next step carries it about 1 further; larger speeds are cut to
  // MaxStep.
  wheel.position += 10.0f * k;
  body.position += 5.0f * k;
}

void CDamper::SetBodyHeight(float h) {
  // The wheel goes first because the gap is read from the body's old position: body 72, wheel 0
  // and h 80 give wheel 8, body 80.
  wheel.MoveTo(h - (body.position - wheel.position));
  body.MoveTo(h);
}

const ZEffectTemplate* CDamper::GroundMaterialOf(const ZColiLine& line) {
  ZBaseGeom* node = line.hitObject ? line.hitObject->GetNode() : nullptr;
  ZPrimControlBase* prims = GetRendererPrimControl();
  ZEngineDataBase* database = EngineDataBase();
  u32 index = 0;
  if (!node || !prims || !database || !prims->GetPrimMaterialIndex(node->GetPrimitive(), &index))
    return nullptr;
  return database->GetEffectTable().Find(index);
}

void CDamper::DrawDebug(u32 colour) {
  ZROOM* root = RootGroup();
  if (!root) return;
  ZVec3 wheelPoint = GetWheelPoint(), bodyPoint = GetBodyPoint();
  root->RemoveDebugLine(m_debugLine);
  m_debugLine = root->AddDebugLine(wheelPoint, bodyPoint, colour);
  ZMat3 mat;
  mat.SetIdentity();
  if (!m_debugBox || !root->UpdateDebugBox(m_debugBox, mat, wheelPoint, DebugBoxHalfSize, colour, 0))
    m_debugBox = root->AddDebugBox(mat, wheelPoint, DebugBoxHalfSize, colour, 0);
}

void CDamper::RemoveDebug() {
  ZROOM* root = RootGroup();
  if (root) {
    root->RemoveDebugLine(m_debugLine);
    root->RemoveDebugBox(m_debugBox);
  }
  m_debugLine = m_debugBox = 0;
}

bool CDamper::Save(ZSaveGame* writer) {
  writer->Write(position)->Write(loadFactor)->Write(bottomedOut)->Write(gravity);
  writer->Write(setValues[0])->Write(setValues[1])->Write(bottomOutDistance);
  spring.Save(writer);
  wheel.Save(writer);
  body.Save(writer);
  SaveColiLine(writer, probe);
  return true;
}

bool CDamper::Load(ZLoadGame* reader) {
  reader->Read(&position);
  reader->Read(&loadFactor);
  reader->Read(&bottomedOut);
  for (float* value : {&gravity, &setValues[0], &setValues[1], &bottomOutDistance}) reader->Read(value);
  spring.Load(reader);
  wheel.Load(reader);
  body.Load(reader);
  LoadColiLine(reader, &probe);
  // Attach without a reset, so the length and rate just loaded carry on.
  spring.Attach(&wheel, &body);
  return true;
}
