// One explosion (the Explode routine's character and object passes) over 10, 100 and 256 characters
// and 100 objects, all in reach, every victim with hit points (a HitpointControl routine) that the
// "DamageInfo" message lowers. The reference is a plain loop over arrays doing the same work for each
// victim: the reach test of the character index, the distance from the point in the box's frame to
// the box, the fall-off, the damage record (direction, the point of the hit with its random spread,
// the amount), and the victim told through a call that takes the amount off its health. The game
// data's actor registry holds 256 characters, which bounds the largest case. The ratio shows what the
// character index, the GeomRef lookups and the message deliveries cost beside that work; its growth
// from the smallest case to the largest shows whether that cost stays per victim.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "LWBackground/explode.h"
#include "LWBackground/zlwgamedata.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zworldframe.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/extpolymath.h"

namespace {

constexpr float Radius = 2000.0f, Inner = 200.0f, MaxDamage = 100.0f;
// Hit points no explosion of the run uses up: every blast lowers them, none breaks a victim.
constexpr float HitPoints = 1.0e30f;
constexpr int Objects = 100;
const ZVec3 BombHalf{10.0f, 10.0f, 10.0f}, ObjectHalf{20.0f, 20.0f, 20.0f};

// A victim of the plain loop: its frame, its health, and the call that tells it of its damage.
struct PlainVictim {
  ZWorldFrame frame;
  float health = HitPoints;
  void (*told)(PlainVictim&, const DamageInfo&) = nullptr;
};

// The hit points' rule: damage is taken while any are left.
void TakeDamage(PlainVictim& victim, const DamageInfo& damage) {
  if (victim.health > 0.0f) victim.health -= damage.fAmount;
}

// The engine's generator (a linear congruence, 15 bits a draw) drawn in the plain loop.
class PlainRandom {
 public:
  float Unit() {
    m_seed = m_seed * 69069u + 1u;
    return float((s32(m_seed) >> 8) & 0x7FFF) * 3.0518509e-05f;
  }
  ZVec3 Direction() {
    ZVec3 v{Unit() * 2.0f - 1.0f, Unit() * 2.0f - 1.0f, Unit() * 2.0f - 1.0f};
    return v.NormalizeUnlessZero() == 0.0f ? ZVec3{0.0f, 1.0f, 0.0f} : v;
  }

 private:
  u32 m_seed = 1;
};

ZVec3 PlainDirection(const ZVec3& from, const ZVec3& to) {
  ZVec3 direction = to - from;
  direction.NormalizeUnlessZero();
  return direction;
}

// A scene of its own: the bomb at the origin, the characters and objects on rings inside the radius.
class Blast {
 public:
  explicit Blast(int characters) {
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(characters + Objects + 8);
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 1 << 20, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    ZLWGameData::Create();
    ZBaseGeom* bomb = m_store->CreateGeomByClassName("Bomb", "ZSTDOBJ", nullptr, nullptr);
    bomb->SetBox({0.0f, 0.0f, 0.0f}, BombHalf);
    m_bomb = ZWorldFrame::Of(*bomb);
    for (int i = 0; i < characters; i++) {
      ZBaseGeom* node = m_store->CreateGeomByClassName("actor", "ZActor", nullptr, nullptr);
      node->SetPos(Ring(i, 0.2f + 0.6f * float(i % 5) / 4.0f));
      AddVictim(node, &m_characters);
    }
    std::vector<u32> objects;
    for (int i = 0; i < Objects; i++) {
      ZBaseGeom* node = m_store->CreateGeomByClassName("object", "ZSTDOBJ", nullptr, nullptr);
      node->SetPos(Ring(i * 7 + 3, 0.1f + 0.8f * float(i % 3) / 2.0f));
      node->SetBox({0.0f, 0.0f, 0.0f}, ObjectHalf);
      AddVictim(node, &m_objects);
      objects.push_back(ZGEOM::RefOf(node->GetOwner()));
    }
    // The characters' hit points joined the damageable objects too: the object pass takes objects.
    GameData->damageables = objects;
    m_explode = dynamic_cast<Explode*>(bomb->GetOwner()->CreateEvent("Explode", 0));
    if (m_explode) ReadProperties(bomb->GetOwner());
  }
  ~Blast() {
    ZLWGameData::Destroy();
    // The system interface lets its database go, and the database its store.
    m_system.SetEngine(nullptr);
  }
  bool Ready() const {
    return m_explode && m_hitPointRoutines == int(m_characters.size() + m_objects.size()) &&
           int(ZLWGameData::Get()->actors.count) == int(m_characters.size());
  }
  void Engine() { m_explode->Detonate(Explode::ModeOwnGeom, 0, nullptr, nullptr); }
  // The same work over the arrays.
  void Reference() {
    const ZVec3 centre = m_bomb.pos;
    for (PlainVictim& character : m_characters) {
      if (Vec3DistanceSq(character.frame.pos, centre) > Radius * Radius) continue;
      const ZVec3 target{character.frame.pos.x, character.frame.pos.y + Explode::TargetPointLift,
                         character.frame.pos.z};
      const float d = std::max(0.0f, PointBoxDistance(m_bomb.ToLocal(target), BombHalf));
      if (d > Radius) continue;
      DamageInfo damage;
      damage.iKind = DAMAGE_EXPLOSION;
      damage.vDirection = PlainDirection(centre, target);
      ZVec3 spread = m_random.Direction();
      spread.x *= 0.1f;
      spread.z *= 0.1f;
      damage.vPosition = target + spread * Explode::HitPointSpread;
      damage.fAmount = Falloff(d);
      character.told(character, damage);
    }
    for (PlainVictim& object : m_objects) {
      const float d = std::max(0.0f, PointBoxDistance(object.frame.ToLocal(centre), ObjectHalf));
      if (d >= Radius) continue;
      DamageInfo damage;
      damage.iKind = DAMAGE_EXPLOSION;
      damage.vPosition = object.frame.pos;
      damage.vDirection = PlainDirection(centre, damage.vPosition);
      damage.fAmount = std::min(Falloff(d), MaxDamage);
      object.told(object, damage);
    }
  }
  const std::vector<PlainVictim>& PlainCharacters() const { return m_characters; }

 private:
  static ZVec3 Ring(int i, float share) {
    const float angle = float(i) * 0.61f;
    return {Radius * share * std::cos(angle), 0.0f, Radius * share * std::sin(angle)};
  }
  static float Falloff(float d) { return (1.0f - (d - Inner) / (Radius - Inner)) * MaxDamage; }
  // The victim's hit points in the scene (an initialised HitpointControl) and in the plain arrays.
  void AddVictim(ZBaseGeom* node, std::vector<PlainVictim>* plain) {
    ZGEOM* geom = node->GetOwner();
    if (ZEventBase* hitPoints = geom->CreateEvent("HitpointControl", 0)) {
      ReadRoutine(geom, hitPoints, [](DBLKWriter& w) {
        w.WriteFloat(HitPoints);
        w.WriteFloat(0.0f);
        w.WriteGeomRef(0);
        w.WriteMsg(0);
        w.WriteLong(0);
      });
      geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
      m_hitPointRoutines++;
    }
    plain->push_back({ZWorldFrame::Of(*node), HitPoints, TakeDamage});
  }
  void ReadProperties(ZGEOM* bomb) {
    ReadRoutine(bomb, m_explode, [](DBLKWriter& w) {
      w.WriteFloat(Radius);
      w.WriteFloat(Inner);
      w.WriteFloat(MaxDamage);
      w.WriteLong(0);
      w.WriteLong(0);
      w.WriteMsg(0);
      w.WriteLong(0);
      w.WriteLong(0);
      w.WriteLong(1);
    });
  }
  template <class Write>
  static void ReadRoutine(ZGEOM* geom, ZEventBase* routine, Write write) {
    u8 buffer[256];
    DBLKWriter w(buffer, sizeof buffer);
    write(w);
    w.WriteGroup();
    DBLK block(w.GetBlock());
    DBREAD reader(block);
    auto* own = static_cast<ZRoutineBase*>(routine);
    own->SetUpWithoutProperties();
    own->ReadRoutineProperties(geom, &reader);
  }

  BenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  GeomBuffer* m_store = nullptr;
  Explode* m_explode = nullptr;
  int m_hitPointRoutines = 0;
  ZWorldFrame m_bomb;
  PlainRandom m_random;
  std::vector<PlainVictim> m_characters;
  std::vector<PlainVictim> m_objects;
};

template <int Characters>
void Explosion_engine(benchmark::State& state) {
  Blast blast(Characters);
  if (!blast.Ready()) state.SkipWithError("the scene did not build");
  for (auto _ : state) blast.Engine();
}

template <int Characters>
void Explosion_reference(benchmark::State& state) {
  Blast blast(Characters);
  for (auto _ : state) {
    blast.Reference();
    benchmark::DoNotOptimize(blast.PlainCharacters().data());
    benchmark::ClobberMemory();
  }
}

double Ratio(const RatioReporter& reporter, const char* name) {
  const double reference = reporter.Median(std::string(name) + "/reference");
  return reference > 0 ? reporter.Median(std::string(name) + "/engine") / reference : 0.0;
}

}  // namespace

BENCHMARK(Explosion_engine<10>)->Name("Explosion10/engine");
BENCHMARK(Explosion_reference<10>)->Name("Explosion10/reference");
BENCHMARK(Explosion_engine<100>)->Name("Explosion100/engine");
BENCHMARK(Explosion_reference<100>)->Name("Explosion100/reference");
BENCHMARK(Explosion_engine<256>)->Name("Explosion256/engine");
BENCHMARK(Explosion_reference<256>)->Name("Explosion256/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double small = Ratio(reporter, "Explosion10"), large = Ratio(reporter, "Explosion256");
    if (small > 0) printf("%-40s ratio at 256 / ratio at 10 = %.2f\n", "Explosion", large / small);
  });
}
