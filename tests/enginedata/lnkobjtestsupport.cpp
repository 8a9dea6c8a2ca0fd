/*
 * Loads a small scene through the engine and gives tests animated characters whose frames they run
 * by hand. The free functions make the meshes and two animation sets; the fixture's constructor
 * joins them into a scene, loads it and looks the characters up. Tests then start an animation
 * with Play, move the clock with UpdateAt and read the outcome from a bone's job, the parent's
 * position or the notes AnimProbe keeps. Bone ids recur in tracks and skeletons and have to match.
 */
#include "tests/enginedata/lnkobjtestsupport.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/primbufferwriter.h"

ZGEOM_CLASSINFO(AnimProbe, "ZLNKOBJ", AnimProbe::TypeId, 0);

void* AnimProbe::OnMessage(u32 message, uword data) {
  if (message == EngineMessageId("LNKANIMEND")) {
    // The placeholders stay when the message carries no CCom record, which tells that case from a
    // record without a name, noted as an empty string.
    End end{"?", -99};
    if (CCom* values = ZMsgRecord<CCom>::From(data)) {
      const char* name = values->GetText("strAnimName");
      end.name = name ? name : "";
      values->GetLongValue("lAnimID", &end.id);
    }
    ends.push_back(end);
  }
  return ZLNKOBJ::OnMessage(message, data);
}

void AnimProbe::OnAnimEnded(const char* name, u32) {
  endedHooks.emplace_back(name);
  // Calls a copy, because onEnd may delete this object and with it the function object that would
  // still be running.
  if (std::function<void()> end = onEnd) end();
}

bool AnimProbe::Mark(ZLnkAnimJob*, float frame, float current, uword user) {
  calls.push_back({frame, current, user});
  // Read before onCall runs, so a change the call makes to answer counts from the next Mark on.
  const bool result = answer;
  // The call may delete this object: nothing of it is read afterwards.
  if (std::function<void()> call = onCall) call();
  return result;
}

namespace {

constexpr s16 One = 32512;
constexpr u32 LastFrame = 30;

u32 Still(AnimFileBuilder& file, u32 boneId, const ZVec3& position, u32 last = LastFrame) {
  return file.AddTrack(StillTrack(file, boneId, last, position));
}

std::vector<u8> WalkerSet() {
  AnimFileBuilder file;
  TrackRecord walk =
      file.AddKeyedTrack({0, LastFrame}, {{0, 0, 0}, {0, 0, 100}}, {{0, 0, 0, One}, {0, 0, 0, One}});
  walk.boneId = 2;
  const u32 pelvis = file.AddTrack(walk);
  const u32 spine = Still(file, 11, {0, 20, 0});
  const u32 head = Still(file, 23, {0, 50, 0});
  const u32 shortHead = Still(file, 23, {0, 50, 0}, 10);
  using A = AnimFileBuilder::SetAnim;
  // Tracks are given by the numbers AddTrack returned, so animations share them, and the list
  // decides which bones an animation covers: "Look" has no track for the pelvis.
  auto anim = [&file](const char* name, u32 last, u32 flags, std::vector<A::Track> tracks) {
    A a;
    a.name = name;
    a.lastFrame = s32(last);
    a.framesPerSecond = 25;
    a.flags = flags;
    a.tracks = std::move(tracks);
    file.AddSetAnimation(a);
  };
  anim("Walk", LastFrame, 0, {{"Pelvis", pelvis}, {"Spine", spine}, {"Head", head}});
  anim("Look", LastFrame, 0, {{"Spine", spine}, {"Head", head}});
  anim("Head", 10, 0, {{"Head", shortHead}});
  anim("Guarded", LastFrame, ZAnimRecord::Protected, {{"Spine", spine}, {"Head", head}});
  anim("Shout", LastFrame, ZAnimRecord::HasSounds | ZAnimRecord::SoundChannel1, {{"Head", head}});
  anim("Stomp", LastFrame, ZAnimRecord::HasSounds | ZAnimRecord::SoundChannel1,
       {{"Pelvis", pelvis}, {"Spine", spine}, {"Head", head}});
  anim("Stand", 0, 0, {{"Pelvis", pelvis}});
  anim("Stride", LastFrame, ZAnimRecord::PhaseSynchronised, {{"Pelvis", pelvis}});
  anim("Nod", 10, ZAnimRecord::PhaseSynchronised, {{"Head", shortHead}});
  anim(LongAnimName, LastFrame, 0, {{"Head", head}});
  return file.Build();
}

// The second set: a "Shout" of its own and a "Yell" whose group only the list for all levels has.
std::vector<u8> OtherSet() {
  AnimFileBuilder file;
  const u32 head = Still(file, 23, {0, 50, 0});
  using A = AnimFileBuilder::SetAnim;
  for (const auto& [name, flags] : {std::pair{"Shout", ZAnimRecord::HasSounds | ZAnimRecord::SoundChannel1},
                                    {"Yell", ZAnimRecord::HasSounds}}) {
    A a;
    a.name = name;
    a.lastFrame = s32(LastFrame);
    a.framesPerSecond = 25;
    a.flags = flags;
    a.tracks = {{"Head", head}};
    file.AddSetAnimation(a);
  }
  return file.Build();
}

// A mesh of the outfit: a pelvis and a spine, no head.
u32 HeadlessBody(PrimBufferWriter& prims) {
  u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
  prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-20, 0, -20}, {20, 150, 20}));
  WriteSkeleton(prims, mesh,
                {{"Pelvis", 2, -1, {0, 90, 0}, {0, 0, 0}, {15, 10, 10}},
                 {"Spine", 11, 0, {0, 110, 0}, {0, 20, 0}, {12, 20, 8}}});
  return mesh;
}

u32 Body(PrimBufferWriter& prims, u8 headZone) {
  u32 mesh = prims.Record(PRIMTYPE_SKINNED, ZPrimRecord::SkinnedBytes, 0, 0, 0, 0);
  prims.Set<u32>(mesh, ZPrimRecord::BoundsAt, prims.Bounds({-20, 0, -20}, {20, 180, 20}));
  // The ids 2, 11 and 23 are those of the tracks in WalkerSet and OtherSet. The third value is the
  // parent's index, -1 for none, so the rows must keep the order of PelvisBone, SpineBone and
  // HeadBone.
  WriteSkeleton(prims, mesh,
                {{"Pelvis", 2, -1, {0, 90, 0}, {0, 0, 0}, {15, 10, 10}},
                 {"Spine", 11, 0, {0, 110, 0}, {0, 20, 0}, {12, 20, 8}},
                 {"Head", 23, 1, {0, 160, 0}, {0, 10, 0}, {8, 10, 8}, headZone}});
  return mesh;
}

std::vector<u8> Properties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString("Walker.anm");
    w.WriteString("");
    w.WriteGroup();
  });
}

}  // namespace

// 30 frames are 1.2 s or 1228.8 ticks, which gives 1229; at 1228 the clock would still stand just
// short of frame 30.
ZTime LinkedObjectTest::TicksOf(float frames) { return ZTime(std::ceil(frames / Fps * 1024.0f)); }

LinkedObjectTest::LinkedObjectTest() {
  // The meshes come first, because nodes refer to them by the numbers returned here, and
  // prims.Part() below must be taken once all of them are written.
  PrimBufferWriter prims;
  const u32 walkerMesh = Body(prims, 0), guardMesh = Body(prims, 3), headless = HeadlessBody(prims);
  SceneWriter scene;
  for (const auto& [name, mesh] : {std::pair{"Walker", walkerMesh}, {"Guard", guardMesh}}) {
    int group = scene.Add(name, TestTypeGroup);
    scene[group].position = {10, 0, 20};
    int body = scene.Add("Body", AnimProbe::TypeId, group);
    scene[body].primitive = mesh;
    scene[body].position = {0, 0, 5};
    scene[body].properties = Properties();
  }
  // A character standing directly in the root group, which is a room.
  int alone = scene.Add("Loner", AnimProbe::TypeId);
  scene[alone].primitive = walkerMesh;
  scene[alone].position = {-50, 0, 0};
  scene[alone].properties = Properties();
  // A sound group's name is the set without its extension, an underscore and the animation.
  // "Other_Yell" stands under "Everywhere", so a search of "AnimSound" alone does not find it.
  int list = scene.Add("AnimSound", TestTypeGroup);
  scene.Add("Walker_Shout", TestTypeRecorder, list);
  scene.Add("Walker_Stomp", TestTypeRecorder, list);
  scene.Add("Other_Shout", TestTypeRecorder, list);
  int everywhere = scene.Add("Everywhere", TestTypeGroup);
  scene.Add("Other_Yell", TestTypeRecorder, everywhere);
  int outfit = scene.Add("Outfit", TestTypeGroup);
  int ground = scene.Add("Ground", TestTypeStdObj, outfit);
  scene[ground].primitive = headless;
  scene.SetPart("prm", prims.Part());
  scene.SetPart("anm", AnimDirectory({{"Walker.anm", WalkerSet()}, {"Other.anm", OtherSet()}}));
  WriteScene(scene, "Walk");
  system->SetEngineTime(Start);
  LoadInOneFrame("Walk");
  // The load's frame moved the clock on: the tests count from Start. Between frames the system is
  // busy; the tests work there as a frame would.
  system->SetEngineTime(Start);
  system->ClearBusyFlag();
  walker = dynamic_cast<AnimProbe*>(Find("Walker\\Body"));
  guard = dynamic_cast<AnimProbe*>(Find("Guard\\Body"));
  loner = dynamic_cast<AnimProbe*>(Find("Loner"));
  shoutGroup = Find("AnimSound\\Walker_Shout");
}

// The ticks count from Start and not from the previous call: frames 1 and 2 are 41 and 82. Other
// characters get no update from this.
void LinkedObjectTest::UpdateAt(ZTime ticks, AnimProbe* who) {
  system->SetEngineTime(Start + ticks);
  system->CountFrame();
  (who ? who : walker)->FrameUpdate();
}

ZLnkAnimJob* LinkedObjectTest::Play(const char* name, u32 flags, AnimProbe* who) {
  AnimProbe* object = who ? who : walker;
  return object->PlayAnim(object->FindAnim(name), flags, 0.0f, -1.0f, 1.0f);
}

// Reads the parent's matrix, so for the loner this is the position of the root group and not of
// the loner, which moves itself.
ZVec3 LinkedObjectTest::RootPos(AnimProbe* who) {
  ZMat3 mat;
  ZVec3 pos;
  (who ? who : walker)->GetParent()->GetWorldMatPos(&mat, &pos);
  return pos;
}

// The flag decides, not the pointer: a slot that holds a job without being Driven reads as null,
// like a bone number without a slot.
const ZLnkAnimJob* LinkedObjectTest::JobOfBone(int bone, AnimProbe* who) {
  const ZLnkBoneSlot* slot = (who ? who : walker)->GetBoneSlot(bone);
  return slot && (slot->flags & ZLnkBoneSlot::Driven) ? slot->job : nullptr;
}
