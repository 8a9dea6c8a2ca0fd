// The linked object's per-frame animation step (UpdateAnims: two looping jobs on a skeleton of 30
// bones, the job clocks, the root motion and the bones' states for the pose) against a plain loop
// that samples the same 30 tracks at the same frames, at 1, 10, 100 and 1,000 objects. The ratio
// at each count shows what the step costs beside the sampling the pose does anyway, and whether it
// grows with the number of objects; the growth line compares one object's step among 1,000 with
// its step alone.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "tools/scenewriter/animfixtures.h"

namespace {

constexpr int Bones = 30;
constexpr u32 Frames = 40;
constexpr ZTime FrameTicks = 34;  // about 30 frames a second

// A database whose packed animation data the benchmark gives.
class BenchDataBase : public ZEngineDataBase {
 public:
  BenchDataBase() : ZEngineDataBase("bench") {}
  void SetAnimData(const std::vector<u8>& bytes) {
    m_animData = static_cast<u8*>(EngineAlloc(u32(bytes.size())));
    memcpy(m_animData, bytes.data(), bytes.size());
    m_animSize = u32(bytes.size());
  }
};

// A chain of 30 bones (ids 1 to 30) written in code.
struct Skeleton {
  Skeleton() {
    map.assign(78, ZSkeletonData::NoBone);
    for (int i = 0; i < Bones; ++i) {
      u8* record = records.data() + size_t(i) * ZSkeletonData::BoneRecordBytes;
      const s32 parent = i - 1;
      memcpy(record + ZSkeletonData::ParentAt, &parent, sizeof parent);
      record[ZSkeletonData::BoneIdAt] = u8(i + 1);
      map[size_t(i + 1)] = u8(i);
    }
    data.boneCount = Bones;
    data.boneRecords = records.data();
    data.boneMap = map.data();
    data.boneMapSize = int(map.size());
  }
  std::vector<u8> records = std::vector<u8>(Bones * ZSkeletonData::BoneRecordBytes, 0);
  std::vector<u8> map;
  ZSkeletonData data;
};

class BenchFigure : public ZLNKOBJ {
 public:
  using ZLNKOBJ::ZLNKOBJ;
  const ZSkeletonData* GetSkeleton() override { return skeleton; }
  const ZSkeletonData* skeleton = nullptr;
};

ZGEOMCLASSINFO figureClass{"BenchFigure", sizeof(BenchFigure),           nullptr, ZLNKOBJ::TypeId, 0,
                           nullptr,       ZGEOMCLASSINFO::Role::StandsIn};

// "Upper" drives bones 1 to 15 (bone 0 the root, moving forward), "Lower" bones 16 to 30.
std::vector<u8> Directory() {
  AnimFileBuilder file;
  AnimFileBuilder::SetAnim upper, lower;
  upper.name = "Upper";
  lower.name = "Lower";
  for (AnimFileBuilder::SetAnim* anim : {&upper, &lower}) {
    anim->lastFrame = s32(Frames);
    anim->framesPerSecond = 30;
  }
  for (int bone = 0; bone < Bones; ++bone) {
    const s16 turn = s16(800 * (bone % 7));
    TrackRecord track = file.AddKeyedTrack(
        {0, 10, 25, Frames}, {{0, 0, 0}, {0, 0, 10.0f * float(bone == 0)}, {1, 2, 3}, {0, 0, 40}},
        {{0, 0, 0, 32512}, {turn, 0, 0, 32000}, {0, turn, 0, 32000}, {0, 0, 0, 32512}});
    track.boneId = u32(bone + 1);
    (bone < Bones / 2 ? upper : lower)
        .tracks.push_back({"Bone" + std::to_string(bone), file.AddTrack(track)});
  }
  file.AddSetAnimation(upper);
  file.AddSetAnimation(lower);
  return AnimDirectory({{"Bench.anm", file.Build()}});
}

// Figures playing both animations, looping.
class Crowd {
 public:
  explicit Crowd(int count) : m_nodes(size_t(count)) {
    m_system.ResetInputState();
    // The system interface owns its engine database and deletes it.
    m_database = new BenchDataBase();
    m_system.SetEngine(m_database);
    m_database->SetAnimData(Directory());
    m_set.OpenSet(nullptr, "Bench.anm", 0, Bones, m_database->GetAnimData(), m_database->GetAnimDataSize());
    for (int i = 0; i < count; ++i) {
      auto* figure = new BenchFigure(&figureClass, "figure", &m_nodes[size_t(i)]);
      figure->skeleton = &m_skeleton.data;
      figure->CreateBoneObject();
      // The set is opened before the call that takes it with the fit the opening finds.
      const ZBoneOffset* fit = nullptr;
      ZAnimFile* set = figure->LoadPackedAnimFile("Bench.anm", &fit);
      figure->SetAnimSet1(set, fit);
      for (const char* name : {"Upper", "Lower"})
        figure->PlayAnimSimple(figure->FindAnim(name), LNKANIM_STARTNOW | LNKANIM_LOOP);
      m_figures.push_back(figure);
    }
    for (const char* name : {"Upper", "Lower"}) {
      const ZAnimRecord* header = m_set.FindAnim(name);
      for (u32 t = 0; t < m_set.GetTrackCount(header); ++t) m_tracks.push_back(m_set.GetTrack(header, t));
    }
  }
  ~Crowd() {
    for (BenchFigure* figure : m_figures) delete figure;
    m_system.SetEngine(nullptr);
  }
  void Step() {
    m_system.Advance(FrameTicks);
    for (BenchFigure* figure : m_figures) benchmark::DoNotOptimize(figure->UpdateAnims());
  }
  // The same tracks sampled at each figure's frame, as a loop of its own would.
  void Sample() {
    m_system.Advance(FrameTicks);
    const float frame = float(m_system.GetEngineTime()) * (30.0f / 1024.0f);
    for (size_t i = 0; i < m_figures.size(); ++i) {
      for (const u8* track : m_tracks) {
        ZVec3 position;
        ZQuat rotation;
        m_set.GetBoneKey(track, true, &position, &rotation, frame + float(i & 3));
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(rotation);
      }
    }
  }

 private:
  BenchSystem m_system;
  BenchDataBase* m_database = nullptr;
  Skeleton m_skeleton;
  ZAnimFile m_set;
  std::vector<ZBaseGeom> m_nodes;
  std::vector<BenchFigure*> m_figures;
  std::vector<const u8*> m_tracks;
};

template <int Count>
void Update_engine(benchmark::State& state) {
  Crowd crowd(Count);
  for (auto _ : state) crowd.Step();
}

template <int Count>
void Update_reference(benchmark::State& state) {
  Crowd crowd(Count);
  for (auto _ : state) crowd.Sample();
}

}  // namespace

BENCHMARK(Update_engine<1>)->Name("UpdateAnims1/engine");
BENCHMARK(Update_reference<1>)->Name("UpdateAnims1/reference");
BENCHMARK(Update_engine<10>)->Name("UpdateAnims10/engine");
BENCHMARK(Update_reference<10>)->Name("UpdateAnims10/reference");
BENCHMARK(Update_engine<100>)->Name("UpdateAnims100/engine");
BENCHMARK(Update_reference<100>)->Name("UpdateAnims100/reference");
BENCHMARK(Update_engine<1000>)->Name("UpdateAnims1000/engine");
BENCHMARK(Update_reference<1000>)->Name("UpdateAnims1000/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  // Growth: what one object's step costs among 1,000 against alone (1.0: no growth).
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double alone = reporter.Median("UpdateAnims1/engine");
    const double many = reporter.Median("UpdateAnims1000/engine") / 1000.0;
    if (alone > 0 && many > 0)
      printf("%-40s per object at 1,000 / at 1 = %.2f\n", "UpdateAnims growth", many / alone);
  });
}
