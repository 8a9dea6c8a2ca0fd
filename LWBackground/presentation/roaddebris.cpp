/*
 * Recycles a small pool of flying geoms around the camera. Each frame OnFrameUpdate fetches the
 * view, UpdateFlying moves and retires the pieces and hands back a free record, and a random draw
 * decides whether TrySpawn looks for a point and Spawn fills that record. Two cursors spread the
 * work: m_checkIndex picks the one record tested in a frame, m_sourceIndex the next box to try.
 * The properties must be read before a saved state is loaded, since the record and source counts
 * come from them.
 */
#include "LWBackground/roaddebris.h"

#include <cmath>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/lwcamera1.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZLIST_RoadDebris = RoadDebris;
ZROUT_CLASSINFO(ZLIST_RoadDebris, "RoadDebris", "ZLIST", 0, 0x17);

namespace {

// In radians, 45 degrees: turning the forward direction by it to both sides gives the two normals
// of a 90-degree wedge.
constexpr float QuarterTurn = 0.785398f;

// The half-sizes of a source box: a box volume's own, else its node's box.
ZVec3 HalfSizeOf(ZGEOM* source) {
  if (auto* box = dynamic_cast<ZBoxPrimitive*>(source)) return box->HalfSize();
  return source->GetNode() ? source->GetNode()->GetBoundSize() : ZVec3{};
}

bool Finite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// A point is seen when it lies on the positive side of both planes. Looking along x, the normals
// are about (0.7, 0, 0.7) and (0.7, 0, -0.7): an offset of (10, 0, 5) gives 10.5 and 3.5 and is
// seen, (5, 0, 10) gives 10.5 and -3.5 and is not.
bool RoadDebris::View::Sees(const ZVec3& point) const {
  if (!wedge) return true;
  const ZVec3 d = point - camera;
  return Vec3Dot(a, d) > 0.0f && Vec3Dot(b, d) > 0.0f;
}

RoadDebris::View RoadDebris::ViewFrom(const ZVec3& camera, const ZVec3& forward) {
  View view;
  view.camera = camera;
  view.a = forward;
  view.b = forward;
  Vec3RotateEuler(view.a, {0.0f, -QuarterTurn, 0.0f});
  Vec3RotateEuler(view.b, {0.0f, QuarterTurn, 0.0f});
  // With no vertical part in the normals, the height of a point has no effect on the test.
  view.a.y = view.b.y = 0.0f;
  view.wedge = true;
  return view;
}

void RoadDebris::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_template = u32(reader->GetInt());
  // A negative count would size the records: it reads as none.
  const s32 count = reader->GetInt();
  // The upper limit is the size of the fixed m_records array; a count of 9 reads as 5.
  m_recordCount = count < 0 ? 0 : count > MaxRecords ? MaxRecords : count;
  for (float* v : {&m_baseVelocity.x, &m_baseVelocity.y, &m_baseVelocity.z, &m_velocitySpread.x,
                   &m_velocitySpread.y, &m_velocitySpread.z})
    *v = float(reader->GetFloat());
  for (RoadDebrisRecord& record : m_records) record = RoadDebrisRecord{};
  ZLIST* list = OwnerList();
  // The list is counted once, here. SourceGeom checks indices against this number, and LoadState
  // uses it to judge saved ones.
  m_sourceCount = list ? list->GetMemberCount() : 0;
  m_checkIndex = m_sourceIndex = 0;
}

void RoadDebris::OnStart() { m_multiplayer = CProfileStore::GetLong("Multiplayer", 0) != 0; }

ZLIST* RoadDebris::OwnerList() const { return GetOwnerAs<ZLIST>(); }

// Null for an index out of range as well as for an entry that no longer resolves, so callers test
// the result.
ZGEOM* RoadDebris::SourceGeom(int index) const {
  ZLIST* list = OwnerList();
  return list && index >= 0 && index < m_sourceCount ? ZGEOM::GeomOf(list->GetMember(index)) : nullptr;
}

int RoadDebris::FlyingCount() const {
  int count = 0;
  for (int k = 0; k < m_recordCount; k++) count += m_records[k].free ? 0 : 1;
  return count;
}

bool RoadDebris::CurrentView(View* view) const {
  if (m_multiplayer) {
    ZGEOM* camera = ZLWGameData::FindNamed("MainCamera");
    if (!camera) return false;
    *view = View{};
    view->camera = WorldPositionOf(camera);
    return true;
  }
  // The camera is reached through the hero and its camera routine. If a link is missing there is
  // no view, and the pieces stand still for that frame.
  auto* hero = dynamic_cast<ZLWHERO*>(VanguardGround());
  LWCamera1* routine = hero ? hero->GetCamera() : nullptr;
  ZGEOM* camera = routine ? routine->GetAttachedGeom() : nullptr;
  if (!camera) return false;
  ZMat3 mat;
  ZVec3 pos{};
  camera->GetWorldMatPos(&mat, &pos);
  *view = ViewFrom(pos, mat.r[0]);
  return true;
}

void RoadDebris::OnFrameUpdate() {
  View view;
  if (m_recordCount == 0 || !CurrentView(&view)) return;
  // Runs before the spawn draw, so the pieces keep moving even when no record is free.
  const int k = UpdateFlying(view);
  if (k < 0) return;
  const float frameTime = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  const float r = EngineRandomUnit();
  // The chance grows with the frame time, which keeps the rate near 0.3 a second at any frame
  // rate: a 0.02 s frame gives 0.006, about one frame in 167.
  if (!(frameTime * SpawnsPerSecond > r)) return;
  TrySpawn(view, k);
}

void RoadDebris::TrySpawn(const View& view, int k) {
  // A list without entries has no box to spawn in.
  if (m_sourceCount <= 0) return;
  // At most two boxes are tried per call. The cursor moves on after failures too, so the boxes
  // take turns: with three of them and the cursor at 0, boxes 1 and 2 are tried now and box 0 next
  // time.
  for (int attempt = 0; attempt < 2; attempt++) {
    if (++m_sourceIndex >= m_sourceCount) m_sourceIndex = 0;
    ZGEOM* source = SourceGeom(m_sourceIndex);
    if (!source) continue;
    const ZVec3 p = RandomPointInSource(source);
    const float d2 = Vec3DistanceSq(p, view.camera);
    // Squared distances save the root. At 6000 units, 36,000,000 lies between the limits and the
    // point must be in view; at 8000 units, 64,000,000 is over both and the point is refused.
    if (d2 < NearDistanceSq || (d2 < FarDistanceSq && view.Sees(p))) {
      Spawn(p, k, m_sourceIndex);
      return;
    }
  }
}

ZVec3 RoadDebris::RandomPointInSource(ZGEOM* source) {
  const ZVec3 half = HalfSizeOf(source);
  ZMat3 mat;
  ZVec3 origin{};
  source->GetWorldMatPos(&mat, &origin);
  // Maps a random number from 0..1 to -half..half along the box's own axis: 0.75 with a half-size
  // of 400 gives 200. The matrix axes then turn the offset into the world, so rotated boxes are
  // filled correctly.
  const float x = (EngineRandomUnit() - 0.5f) * 2.0f * half.x;
  const float y = (EngineRandomUnit() - 0.5f) * 2.0f * half.y;
  const float z = (EngineRandomUnit() - 0.5f) * 2.0f * half.z;
  return origin + mat.XAxis() * x + mat.YAxis() * y + mat.ZAxis() * z;
}

// The ref stays in the record, which lets Spawn wake the same geom later instead of making another
// copy.
void RoadDebris::FreeRecord(RoadDebrisRecord& record) {
  if (ZGEOM* geom = ZGEOM::GeomOf(record.geom)) geom->Deactivate();
  record.free = 1;
}

int RoadDebris::UpdateFlying(const View& view) {
  const ZTime now = EngineNow();
  const float frameTime = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  int freeIndex = -1;
  for (int k = 0; k < m_recordCount; k++) {
    RoadDebrisRecord& record = m_records[k];
    ZGEOM* geom = record.free ? nullptr : ZGEOM::GeomOf(record.geom);
    if (!geom) {
      // A piece whose geom went away is free as well.
      record.free = 1;
      freeIndex = k;
      continue;
    }
    // The spawn time is renewed at each sighting below, so this measures the time unseen and not
    // the age.
    if (ZTimeSub(now, ZTimeAdd(record.spawn, Lifetime)) > 0) {
      FreeRecord(record);
      freeIndex = k;
      continue;
    }
    ZMat3 mat;
    ZVec3 pos{};
    geom->GetWorldMatPos(&mat, &pos);
    pos = pos + record.velocity * frameTime;
    geom->SetRootTM(mat, pos);
    // The sight and box tests run for one record per frame; with five records, each gets its turn
    // every fifth frame.
    if (k != m_checkIndex) continue;
    if (view.Sees(pos)) record.spawn = now;
    ZGEOM* source = SourceGeom(record.source);
    if (!source) continue;
    // In the box's own space the test is a plain comparison per axis. A half-size of 300 lets a
    // piece go 500 units from the centre before it is freed.
    const ZVec3 local = source->WorldToLocalPoint(pos);
    const ZVec3 half = HalfSizeOf(source);
    if (std::fabs(local.x) > half.x + BoxMargin || std::fabs(local.y) > half.y + BoxMargin ||
        std::fabs(local.z) > half.z + BoxMargin) {
      FreeRecord(record);
      freeIndex = k;
    }
  }
  if (m_recordCount > 0 && ++m_checkIndex >= m_recordCount) m_checkIndex = 0;
  // Later finds overwrite earlier ones, hence the highest free index.
  return freeIndex;
}

void RoadDebris::Spawn(const ZVec3& p, int k, s32 source) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || k < 0 || k >= m_recordCount) return;
  RoadDebrisRecord& record = m_records[k];
  ZMat3 mat;
  ZVec3 ownerPos{};
  owner->GetWorldMatPos(&mat, &ownerPos);
  ZGEOM* geom = ZGEOM::GeomOf(record.geom);
  // A geom from an earlier flight is woken and moved, taking the owner's orientation again; only a
  // record without one copies the template.
  if (geom) {
    geom->Activate();
    geom->SetRootTM(mat, p);
  } else {
    ZGEOM* original = ZGEOM::GeomOf(m_template);
    ZEngineDataBase* database = EngineDataBase();
    ZGROUP* root = database ? database->GetRootGroup() : nullptr;
    geom = original && root ? original->DuplicateAndInit(root, &mat, &p, nullptr, nullptr, nullptr, true)
                            : nullptr;
    // Nothing in the record has changed yet, so it remains free and can be tried again.
    if (!geom) return;
    record.geom = ZGEOM::RefOf(geom);
  }
  record.source = source;
  record.free = 0;
  const float r1 = EngineRandomUnit(), r2 = EngineRandomUnit(), r3 = EngineRandomUnit();
  // The spread reaches to both sides of the base: 100 with a spread of 20 gives 80 to 120.
  record.velocity.z = m_baseVelocity.z + (r1 - 0.5f) * m_velocitySpread.z * 2.0f;
  record.velocity.y = m_baseVelocity.y + (r2 - 0.5f) * m_velocitySpread.y * 2.0f;
  record.velocity.x = m_baseVelocity.x + (r3 - 0.5f) * m_velocitySpread.x * 2.0f;
  record.spawn = EngineNow();
}

// A NaN velocity would make the position NaN, and the box test's comparisons are false for NaN, so
// such a piece would never leave its box.
bool RoadDebris::LoadedRecordUsable(const RoadDebrisRecord& record, int sourceCount) {
  return ZGEOM::GeomOf(record.geom) && record.source >= 0 && record.source < sourceCount &&
         Finite(record.velocity);
}

bool RoadDebris::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Only the records in use are written. LoadState loops over the same count, which has to be
  // equal at saving and loading for the reads to line up.
  for (int k = 0; k < m_recordCount; k++) {
    const RoadDebrisRecord& record = m_records[k];
    writer->Write(s32(record.spawn))->Write(ZGEOM::GeomOf(record.geom))->Write(record.source);
    writer->Write(record.velocity)->Write(record.free);
  }
  return true;
}

bool RoadDebris::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  for (int k = 0; k < m_recordCount; k++) {
    RoadDebrisRecord& record = m_records[k];
    s32 spawn = 0;
    reader->Read(&spawn);
    record.spawn = spawn;
    reader->Read(&record.geom);
    reader->Read(&record.source);
    reader->Read(&record.velocity);
    reader->Read(&record.free);
    record.free = record.free ? 1 : 0;
    // Damaged or stale records must not index past the list or fly a missing geom.
    if (!record.free && !LoadedRecordUsable(record, m_sourceCount)) FreeRecord(record);
  }
  return !reader->HasFailed();
}
