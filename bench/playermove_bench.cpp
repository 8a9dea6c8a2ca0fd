// One player's frame among the characters of the target list: its push step and its movement steps
// (a run forward cut into steps of 2 / frame rate), among 16, 64 and 256 entries, against the plain
// way of doing the same work: testing every entry's circle and vertical span against the player,
// moving the touched ones out to their radius plus the clearance and placing every one, then moving
// the player the same steps along its facing. A quarter of the entries stand within reach.
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zmovement.h"
#include "engine/geomsextend/zplayertest.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr float FrameSeconds = 0.05f;
constexpr float FrameRate = 100.0f;  // steps of 0.02 s: three a frame
constexpr float Reach = 40.0f;
constexpr float Clearance = 20.0f;

// A yard whose line queries meet a floor at height 0.
class BenchYard : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword, uword, uword, uword, uword) override {
    const float startY = query->start.y, endY = query->start.y + query->delta.y;
    if ((startY > 0.0f) == (endY > 0.0f)) return false;
    const float t = startY / (startY - endY);
    if (t >= query->hitFraction) return false;
    query->hitFraction = t;
    query->hitPoint = query->start + query->delta * t;
    query->hitObject = this;
    return true;
  }
};

ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

class Scene {
 public:
  explicit Scene(int entries) {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_system->InstallRenderer(nullptr, FrameSeconds);
    m_system->SetFrameRateReference(FrameRate);
    m_system->SetClock(1024);
    const u32 nodes = u32(8 * entries + 64);
    m_database = new ZEngineDataBase("bench");
    m_store =
        new GeomBuffer(nodes * GeomBuffer::NodeStride, 32u << 20, GeomBuffer::MemberListBytes, 64 * 1024);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    GameData = &m_data;
    m_room = static_cast<ZROOM*>(NewGeom("Yard", "BenchYard", nullptr));
    m_database->SetRootGroup(m_room);
    ZGEOM* group = NewGeom("HeroGroup", "ZGROUP", m_room);
    player = static_cast<ZPlayer*>(NewGeom("Hero", "ZPlayerTest", group));
    player->GetNode()->SetBoundSize({35.0f, 100.0f, 35.0f});
    player->CreateMovements();
    player->SetReady(true);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (int i = 0; i < entries; i++) {
      // Every fourth one within reach of the player, the others out of it.
      const float distance = i % 4 == 0 ? 60.0f : 400.0f + 10.0f * float(i);
      const float a = angle(random);
      ZGEOM* holder = NewGeom("Character", "ZGROUP", m_room);
      holder->GetNode()->SetBoundSize({30.0f, 100.0f, 30.0f});
      m_records.push_back({});
      ZActorRecord& record = m_records.back();
      record.owner = static_cast<ZActor*>(NewGeom("Actor", "ZActor", holder));
      record.position = {distance * std::sin(a), 0.0f, distance * std::cos(a)};
      record.mat = Identity();
      record.placedTime = ZActorRecord::NeverPlaced;
      m_data.AddActorRecord(&record);
      holder->SetRootTM(record.mat, record.position);
    }
  }
  ~Scene() {
    GameData = nullptr;
    for (auto it = m_geoms.rbegin(); it != m_geoms.rend(); ++it) (*it)->GetNode()->Delete();
    m_system->SetEngine(nullptr);
  }

  // The player stands at the origin running forward at the start of every frame.
  void Reset() {
    player->SetPlacement(Identity(), {0.0f, 100.0f, 0.0f});
    player->SetControlFlags(ZMovement::ControlRun);
    player->SetDesiredVelocity({0.0f, 0.0f, -5.0f});
    m_system->SetClock(m_system->GetClockTime() + 51);
  }
  void EngineFrame() {
    Reset();
    player->PushObjects();
    ZMat3 mat, newMat;
    ZVec3 pos{}, newPos{};
    player->GetPlacement(&mat, &pos);
    player->Move(mat, pos, &newMat, &newPos);
    player->SetPlacement(newMat, newPos);
  }
  void ReferenceFrame() {
    Reset();
    ZMat3 mat;
    ZVec3 pos{};
    player->GetPlacement(&mat, &pos);
    ZVec3 velocity{};
    player->GetDesiredVelocity(&velocity);
    const ZVec3 reach = pos + velocity * (FrameSeconds * 60.0f);
    const s32 clock = m_system->GetClockTime();
    for (ZActorRecord* record : m_data.actorRecords) {
      ZGEOM* holder = record->owner->GetParent();
      ZVec3 at = record->position;
      const float dx = at.x - reach.x, dz = at.z - reach.z;
      const float distance = std::sqrt(dx * dx + dz * dz);
      const bool spans = std::fabs(reach.y - at.y) < 200.0f;
      if (distance < record->pushRadius + Reach && spans && distance > 0.0f) {
        ZVec3 to = at;
        to.x = pos.x + dx * ((record->pushRadius + Clearance) / distance);
        to.z = pos.z + dz * ((record->pushRadius + Clearance) / distance);
        if (Clear(at, to)) at = to;
      }
      record->placedTime = clock;
      holder->SetRootTM(record->mat, at);
    }
    // The same steps along the facing.
    const float step = 2.0f / FrameRate;
    for (float t = 0.0f; t < FrameSeconds - 0.1f * step;) {
      const float next = t + step > FrameSeconds - 0.1f * step ? FrameSeconds : t + step;
      pos = pos - mat.r[0] * ((next - t) * 60.0f);
      t = next;
    }
    player->SetPlacement(mat, pos);
  }

  ZPlayer* player;

 private:
  // The same two line queries the push makes: no wall on the way, floor under the new place.
  bool Clear(const ZVec3& from, const ZVec3& to) {
    const ZVec3 lift{0.0f, 1.0f, 0.0f};
    ZColiLine wall;
    wall.start = from + lift;
    wall.delta = to - from;
    if (m_room->CollideQueryWithRenderer(&wall, 0, ZPlayer::MovementClassMask, 0, 1, 1)) return false;
    ZColiLine floor;
    floor.start = to + lift;
    floor.delta = {0.0f, -2.0f, 0.0f};
    return m_room->CollideQueryWithRenderer(&floor, 0, ZPlayer::MovementClassMask, 0, 1, 1);
  }

  ZGEOM* NewGeom(const char* name, const char* className, ZGEOM* parent) {
    ZBaseGeom* node = m_store->CreateGeomByClassName(name, className, nullptr, nullptr);
    if (parent) static_cast<ZGROUP*>(parent)->AddChild(node);
    ZGEOM* geom = node->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    m_geoms.push_back(geom);
    return geom;
  }

  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  ZGameData m_data;
  ZROOM* m_room;
  std::deque<ZActorRecord> m_records;
  std::vector<ZGEOM*> m_geoms;
};

void PlayerFrames(benchmark::State& state, int entries, bool engine) {
  Scene scene(entries);
  for (auto _ : state) {
    if (engine)
      scene.EngineFrame();
    else
      scene.ReferenceFrame();
    benchmark::ClobberMemory();
  }
}

}  // namespace

ZGEOM_CLASSINFO(BenchYard, "ZROOM", 0x107FB1, 0);

// Registered by hand so that each size's pair is named "<case>/engine" and "<case>/reference".
int main(int argc, char** argv) {
  for (int n : {16, 64, 256}) {
    const std::string name = "PlayerFrame" + std::to_string(n);
    benchmark::RegisterBenchmark((name + "/engine").c_str(), PlayerFrames, n, true);
    benchmark::RegisterBenchmark((name + "/reference").c_str(), PlayerFrames, n, false);
  }
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    for (const char* side : {"engine", "reference"}) {
      const double small = reporter.Median(std::string("PlayerFrame16/") + side);
      const double large = reporter.Median(std::string("PlayerFrame256/") + side);
      if (small > 0.0) printf("%-40s growth 16 -> 256 entries = %.1fx\n", side, large / small);
    }
  });
}
