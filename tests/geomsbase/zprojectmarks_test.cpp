// The marks objects in a running scene whose renderer has a primitive buffer of textured sub-parts
// and whose render window's draw base hands the decal calls to a counting decal store: slots, the
// age ring, fading and removal, the images and the material descriptions, and the blood marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zdecalpool.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/geomsbase/zbloodsplatters.h"
#include "engine/geomsbase/zbloodstains.h"
#include "engine/geomsbase/zbulletmarks.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmaterialdescgroup.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// A decal store that counts: it hands out handles while fewer than its limit are live and records
// every call.
class CountingDecalPool : public ZDecalPool {
 public:
  // What one accepted AddDecal call received. The rectangle is copied by value because the
  // caller's array need not outlive the call.
  struct Added {
    ZDecal* decal;
    ZVec3 centre, normal;
    int pool;
    u32 texture;
    float width, height;
    float rect[4];
  };

  int AddPrimPool(const u32* offsets, int count) override {
    // Refused requests are counted too, which lets a test see that the marks ask again after a
    // refusal.
    ++poolRequests;
    if (refusePools) return -1;
    poolOffsets.assign(offsets, offsets + count);
    return pools++;
  }
  ZDecal* AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float width, float height,
                   const float rect[4]) override {
    // A refused decal leaves no trace in the list, so added[n] is the n-th decal that was really
    // handed out.
    if (live >= limit) return nullptr;
    ++live;
    // The address of a new char serves as the decal's handle, which is never read through. A deque
    // does not move its elements when it grows at the end, so the handles stay valid, and since
    // none is dropped no handle comes up twice.
    tokens.emplace_back();
    auto* decal = reinterpret_cast<ZDecal*>(&tokens.back());
    added.push_back(
        {decal, centre, normal, pool, texture, width, height, {rect[0], rect[1], rect[2], rect[3]}});
    return decal;
  }
  // Nothing is checked here. A decal removed twice would appear twice in the list, which is how
  // the tests would notice it.
  void RemoveDecal(ZDecal* decal) override {
    --live;
    removed.push_back(decal);
  }
  // Keeps the latest fade of a decal. A decal without an entry has never been faded, not even to
  // 0.
  void SetDecalFade(ZDecal* decal, float fade) override { fades[decal] = fade; }

  int limit = MaxDecals;
  int live = 0;
  int pools = 0;
  int poolRequests = 0;
  bool refusePools = false;
  std::vector<u32> poolOffsets;
  std::vector<Added> added;
  std::vector<ZDecal*> removed;
  std::map<ZDecal*, float> fades;

 private:
  std::deque<char> tokens;
};

// A draw base that hands its decal calls to the counting store.
class DecalDrawBase : public ZDrawBase {
 public:
  // The pool is borrowed and has to outlive the draw base. The fixture declares it first for that
  // reason of lifetime, as members are destroyed in reverse order.
  explicit DecalDrawBase(ZDecalPool* pool) : m_pool(pool) {}
  int AddDecalPrimPool(const u32* offsets, int count) override { return m_pool->AddPrimPool(offsets, count); }
  ZDecal* AddDecal(const ZVec3& centre, const ZVec3& normal, int pool, u32 texture, float width, float height,
                   const float rect[4]) override {
    return m_pool->AddDecal(centre, normal, pool, texture, width, height, rect);
  }
  void RemoveDecal(ZDecal* decal) override { m_pool->RemoveDecal(decal); }
  void SetDecalFade(ZDecal* decal, float fade) override { m_pool->SetDecalFade(decal, fade); }

 private:
  ZDecalPool* m_pool;
};

// Textures by id with their names and material indices.
class MarkTextures : public ZTextureDirectory {
 public:
  struct Texture {
    std::string name;
    u32 material;
  };
  ZTextureEntry* GetEntry(u32, u32) override { return nullptr; }
  // The id is looked up before the map is indexed, since indexing would insert an empty texture
  // and make an unknown id known.
  const char* GetName(u32 id) override { return known.count(id) ? known[id].name.c_str() : nullptr; }
  u32 GetMaterialIndex(u32 id) override { return known.count(id) ? known[id].material : 0; }
  std::map<u32, Texture> known;
};

// A render window that keeps the debug lines printed on it.
class LineWindow : public ZRenderDraw {
 public:
  void PrintLine(const char* text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

class ProjectMarksTest : public GeomTest {
 protected:
  ProjectMarksTest() {
    renderer->SetPrimControl(prims);
    renderer->SetTextureDirectory(&textures);
    system->InstallRenderer(renderer);
    window->SetDrawBase(&drawBase, false);
    // Texture ids 5, 6 and 7 belong to the materials 40, 41 and 42. Id 0 stands for no texture,
    // and other ids, such as the 9 used below, are unknown to the renderer.
    textures.known[5] = {"hole_wood", 40};
    textures.known[6] = {"hole_stone", 41};
    textures.known[7] = {"hole_metal", 42};
  }
  ~ProjectMarksTest() override {
    // The window refers to the draw base, so it goes before the members are destroyed. The
    // renderer is taken out of the system before it is deleted, so the system is not left with a
    // dangling pointer.
    window.reset();
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // A primitive of sub-parts with the texture ids (0: none), installed; answers the sub-parts.
  std::vector<u32> InstallPrimitive(const std::vector<u16>& textureIds) {
    PrimBufferWriter writer;
    std::vector<u32> parts;
    for (u16 id : textureIds) {
      u32 part = writer.Zeros(64);
      writer.Set<u16>(part, ZPrimRecord::MaterialIdAt, id);
      // Each part is linked from the one before it. The last keeps the zero it was created with as
      // its next offset, which ends the chain.
      if (!parts.empty()) writer.Set<u32>(parts.back(), ZPrimRecord::NextAt, part);
      parts.push_back(part);
    }
    writer.Install(renderer, 0x10000);
    return parts;
  }
  // A marks object of the class whose primitive has the sub-parts, initialised as the scene does it.
  template <class T>
  T* AddMarks(const char* name, const char* className, const std::vector<u16>& textureIds) {
    std::vector<u32> parts = InstallPrimitive(textureIds);
    auto* marks = static_cast<T*>(Add(name, className));
    // The primitive has to be set before PreInit, which collects the images from its sub-parts.
    if (!parts.empty()) marks->GetNode()->SetPrimitive(parts[0]);
    marks->PreInit();
    return marks;
  }
  ZBulletMarks* AddBulletMarks(const char* name = "Holes", const std::vector<u16>& ids = {5, 6, 7}) {
    return AddMarks<ZBulletMarks>(name, "ZBulletMarks", ids);
  }
  // A line that hit the wall geom at the point (triangle in the wall's frame facing -z).
  ZColiLine HitLine(const ZVec3& point, ZGEOM* hit = nullptr) {
    ZColiLine line;
    // The line starts 100 units before the point and is 200 long, so it meets the point halfway,
    // matching the hit fraction of 0.5.
    line.start = point + ZVec3{0, 0, -100};
    line.delta = {0, 0, 200};
    line.hitPoint = point;
    line.hitFraction = 0.5f;
    line.hitObject = hit ? hit : Wall();
    line.hitTriangle[0] = {0, 0, 0};
    line.hitTriangle[1] = {0, 1, 0};
    line.hitTriangle[2] = {1, 0, 0};
    return line;
  }
  ZGEOM* Wall() {
    // The wall is made on first use and then shared, so a test can turn it before it builds a line
    // against it.
    if (!wall) wall = Add("Wall", "ZSTDOBJ");
    return wall;
  }
  // Puts identical holes of image 0 at one spot. The tests tell them apart by the order in which
  // the pool handed out their decals.
  void Holes(ZBulletMarks* marks, int count) {
    ZColiLine line = HitLine({1, 2, 3});
    for (int i = 0; i < count; ++i) marks->AddMark(&line, 0, 4.0f);
  }
  void UpdateAt(ZProjectMarks* marks, float seconds) {
    // Engine time has 1024 ticks to the second, rounded here to the nearest tick: 11.1 s becomes
    // 11366.
    system->SetEngineTime(ZTime(std::lround(seconds * 1024)));
    marks->Update();
  }
  bool Faded(ZDecal* decal) const { return pool.fades.count(decal) != 0; }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
  MarkTextures textures;
  CountingDecalPool pool;
  DecalDrawBase drawBase{&pool};
  std::unique_ptr<ZRenderDraw> window = std::make_unique<ZRenderDraw>();
  ZGEOM* wall = nullptr;
};

// Classes -----------------------------------------------------------------------------------------------

TEST_F(ProjectMarksTest, EachClassHasItsPoolAndPublishesItselfAtPreInit) {
  // One marks class: the scene variable it publishes its reference in, its slots, how many of the
  // newest marks are spared from ageing, its images and its type id.
  struct Row {
    const char* className;
    const char* published;
    int capacity, fresh, images;
    u32 type;
  };
  for (const Row& row : {Row{"ZBulletMarks", "rBulletMarks", 128, 96, 32, 0x2000EE},
                         Row{"ZBloodSplatters", "rBloodSplatters", 32, 16, 4, 0x2000F1},
                         Row{"ZBloodStains", "rBloodStains", 32, 24, 1, 0x2000EF}}) {
    auto* marks = AddMarks<ZProjectMarks>(row.className, row.className, {5});
    EXPECT_EQ(marks->GetTypeId(), row.type) << row.className;
    EXPECT_EQ(marks->GetCapacity(), row.capacity) << row.className;
    EXPECT_EQ(marks->GetFreshLimit(), row.fresh) << row.className;
    EXPECT_EQ(marks->GetImageCount(), row.images) << row.className;
    EXPECT_EQ(marks->GetDecalSet(), -1) << row.className;
    EXPECT_FLOAT_EQ(marks->GetFadeStartAge(), 8.0f);
    EXPECT_FLOAT_EQ(marks->GetRemovalAge(), 10.0f);
    s32 ref = 0;
    database->GetSceneCom()->GetLongValue(row.published, &ref);
    EXPECT_EQ(u32(ref), Ref(marks)) << row.className;
    EXPECT_EQ(marks->GetImage(0), marks->GetNode()->GetPrimitive()) << row.className;
    // The per-frame class call ages the marks.
    bool hasClassCall = false;
    // Answering true keeps the walk going, so the flag gathers the masks of the object's events
    // and does not depend on their order.
    marks->ForEachEvent([&](ZEventBase* call) {
      hasClassCall |= (call->GetEventMask() & EVENT_FRAME) != 0;
      return true;
    });
    EXPECT_TRUE(hasClassCall) << row.className;
  }
}

TEST_F(ProjectMarksTest, PropertiesGiveTheAgesAndTheSetReferencesHandedToTheDecalSet) {
  auto* marks = static_cast<ZBloodStains*>(Add("Stains", "ZBloodStains"));
  DBLKWriter writer(nullptr, 0);
  writer.WriteFloat(2.0f);
  writer.WriteFloat(3.0f);
  // The object reads exactly as many set references as it has slots, here 32 with the values 100
  // to 131. The group mark then closes its part, and the reader must stop right before the 999.
  for (int i = 0; i < ZBloodStains::Capacity; ++i) writer.WriteLong(100 + i);
  writer.WriteGroup();
  writer.WriteLong(999);  // the next group is not the object's
  DBLK block(writer.GetBlock());
  marks->ReadProperties(&block);
  EXPECT_EQ(block.GetType(), DBLK_LONG);
  EngineFree(writer.GetBlock());
  EXPECT_FLOAT_EQ(marks->GetFadeStartAge(), 2.0f);
  EXPECT_FLOAT_EQ(marks->GetRemovalAge(), 3.0f);

  std::vector<u32> parts = InstallPrimitive({5});
  marks->GetNode()->SetPrimitive(parts[0]);
  marks->PreInit();
  ZColiLine line = HitLine({0, 0, 0});
  // The references are kept from the reading on and reach the decal store with the first mark.
  // Until then the set number is -1.
  marks->AddStain(&line, 0, 5.0f);
  ASSERT_EQ(pool.poolOffsets.size(), 32u);
  EXPECT_EQ(pool.poolOffsets[0], 100u);
  EXPECT_EQ(pool.poolOffsets[31], 131u);
  EXPECT_EQ(marks->GetDecalSet(), 0);
}

TEST_F(ProjectMarksTest, SavingWritesOnlyTheGeomBaseAndLoadingFindsTheImagesAgain) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 3);
  const std::vector<u8> bytes = SavedRecord(marks, SAVEBUFFER_EVENTSDATA);
  // The qualified call writes the base part alone. Equal bytes mean that the three live marks
  // leave nothing in a saved game.
  EXPECT_EQ(bytes, SavedBytes([&](ZSaveGame* writer) { EXPECT_TRUE(marks->ZGEOM::Save(writer)); },
                              SAVEBUFFER_EVENTSDATA));

  auto* stains = static_cast<ZBloodStains*>(Add("Stains", "ZBloodStains"));
  // This object never went through PreInit, and its scene variable is cleared below. What it shows
  // afterwards, its image and its published reference, is therefore the work of the load.
  stains->GetNode()->SetPrimitive(marks->GetNode()->GetPrimitive());
  database->GetSceneCom()->SetLongTyped("rBloodStains", 0, COMTYPE_REF);
  ASSERT_TRUE(LoadRecord(stains, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(stains->GetImage(0), marks->GetImage(0));
  EXPECT_EQ(stains->GetActiveCount(), 0);
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue("rBloodStains", &ref);
  EXPECT_EQ(u32(ref), Ref(stains));
}

// Images ------------------------------------------------------------------------------------------------

TEST_F(ProjectMarksTest, ImagesAreTheTexturedSubPartsUpToTheFirstMissingOne) {
  // Sub-part 1 has no texture, sub-part 2 one the renderer does not know.
  auto* stains = AddMarks<ZBloodSplatters>("Splatters", "ZBloodSplatters", {5, 0, 9});
  // The first image is the primitive itself. An image entry of 0 means that there is no image,
  // which is the case for both the untextured sub-part and the unknown texture.
  u32 first = stains->GetNode()->GetPrimitive();
  EXPECT_EQ(stains->GetImage(0), first);
  EXPECT_EQ(stains->GetImage(1), 0u);
  EXPECT_EQ(stains->GetImage(2), 0u);
  EXPECT_EQ(stains->GetImage(3), 0u);
  EXPECT_TRUE(log.Contains("NOTIFY: ZProjectMarks::ClassInit got undefined texture!"));

  // Bullet marks pass over a sub-part without texture without a word.
  log.Clear();
  ZBulletMarks* holes = AddBulletMarks("Holes", {0, 6});
  EXPECT_EQ(holes->GetImage(0), 0u);
  // An empty sub-part leaves a gap and does not shift the ones after it, so the image number
  // remains the sub-part's position.
  EXPECT_NE(holes->GetImage(1), 0u);
  EXPECT_FALSE(log.Contains("NOTIFY"));
}

TEST_F(ProjectMarksTest, BulletHolesTellEachMaterialDescriptionItsMarkImage) {
  auto* wood = static_cast<ZMaterialDesc*>(Add("wood", "ZMaterialDesc"));
  wood->Type = 40;
  wood->RegisterMaterial();
  auto* metal = static_cast<ZMaterialDesc*>(Add("metal", "ZMaterialDesc"));
  metal->Type = 42;
  metal->RegisterMaterial();
  // The 9 is no image number of these marks, so it shows whether a marks object has written to the
  // description.
  metal->markTextureIndex = 9;

  // Any other name leaves the descriptions alone.
  AddBulletMarks("Holes", {5, 6, 7});
  EXPECT_EQ(metal->markTextureIndex, 9u);
  // The name is compared without case; stone (41) has no description.
  ZBulletMarks* marks = AddBulletMarks("bulletholes", {5, 6, 7});
  EXPECT_EQ(wood->markTextureIndex, 0u);
  EXPECT_EQ(metal->markTextureIndex, 2u);
  EXPECT_TRUE(
      log.Contains("NOTIFY: ZProjectMarks::ClassInit got texture \"hole_stone\" undefined material desc!"));

  // The material group asks the marks for the same answer.
  auto* group = static_cast<ZMaterialDescGroup*>(Add("materials", "ZMaterialDescGroup"));
  auto* grouped = static_cast<ZMaterialDesc*>(Add("stone", "ZMaterialDesc", group));
  grouped->Type = 41;
  // The description names its marks object by reference, so the group can ask that object for the
  // image of material 41, which is sub-part 1 of the three.
  grouped->BulletHole = Ref(marks);
  grouped->RegisterMaterial();
  group->PostInit();
  EXPECT_EQ(grouped->markTextureIndex, 1u);
}

TEST_F(ProjectMarksTest, FindTextureForMaterialAnswersTheFirstImageOfTheMaterialAndZeroWithout) {
  // Material 41 occurs at images 2 and 4, and the lower one is the answer. Material 40 is image 0,
  // the same number that materials 43 and 0 get for having no image, so a 0 alone does not tell
  // the two cases apart.
  ZBulletMarks* marks = AddBulletMarks("Holes", {5, 0, 6, 7, 6});
  struct Row {
    u32 material, image;
  };
  for (const Row& row : {Row{40, 0}, Row{41, 2}, Row{42, 3}, Row{43, 0}, Row{0, 0}})
    EXPECT_EQ(marks->FindTextureForMaterial(row.material), row.image) << row.material;
}

// Slots -------------------------------------------------------------------------------------------------

TEST_F(ProjectMarksTest, BulletHoleIsADecalOfTheImageAtTheHitFacingAlongTheShot) {
  ZBulletMarks* marks = AddBulletMarks();
  ZColiLine line = HitLine({1, 2, 3});
  marks->AddMark(&line, 1, 4.0f);
  ASSERT_EQ(pool.added.size(), 1u);
  const CountingDecalPool::Added& decal = pool.added[0];
  EXPECT_EQ(decal.centre, (ZVec3{1, 2, 3}));
  // The direction given is the line's whole delta, not a unit vector and not the normal of the
  // triangle hit.
  EXPECT_EQ(decal.normal, (ZVec3{0, 0, 200}));
  EXPECT_EQ(decal.pool, 0);
  EXPECT_EQ(decal.texture, marks->GetImage(1));
  EXPECT_FLOAT_EQ(decal.width, 4.0f);
  EXPECT_FLOAT_EQ(decal.height, 4.0f);
  EXPECT_EQ(decal.rect[0], 0.0f);
  EXPECT_EQ(decal.rect[3], 0.0f);
  EXPECT_EQ(marks->GetActiveCount(), 1);
  // The set is made once.
  marks->AddMark(&line, 1, 4.0f);
  EXPECT_EQ(pool.poolRequests, 1);
}

TEST_F(ProjectMarksTest, MarksThatCannotBeMadeCostNothing) {
  ZBulletMarks* marks = AddBulletMarks("Holes", {5, 0});
  ZColiLine line = HitLine({0, 0, 0});
  ZColiLine missed = HitLine({0, 0, 0});
  missed.hitObject = nullptr;
  marks->AddMark(&line, -1, 4.0f);  // outside the image table
  marks->AddMark(&line, 32, 4.0f);
  marks->AddMark(&line, 1, 4.0f);  // an empty entry
  marks->AddMark(&missed, 0, 4.0f);
  marks->AddMark(nullptr, 0, 4.0f);
  // Image, hit object and line are checked before the decal set is requested, so five useless
  // calls cause no request.
  EXPECT_EQ(pool.poolRequests, 0);
  // A refused decal set makes no mark and is asked for again.
  pool.refusePools = true;
  // The set number stays -1 after the refusal, and that value is what makes the next mark ask once
  // more.
  marks->AddMark(&line, 0, 4.0f);
  EXPECT_EQ(marks->GetDecalSet(), -1);
  pool.refusePools = false;
  marks->AddMark(&line, 0, 4.0f);
  EXPECT_EQ(pool.poolRequests, 2);
  EXPECT_EQ(marks->GetDecalSet(), 0);
  // A refused decal takes no slot.
  pool.limit = 1;
  // One decal is live and the limit is 1, so the store answers null. The decal has to be obtained
  // before a slot is taken, or the slot would be held by a mark that does not exist.
  marks->AddMark(&line, 0, 4.0f);
  EXPECT_EQ(pool.added.size(), 1u);
  EXPECT_EQ(marks->GetActiveCount(), 1);
  EXPECT_EQ(marks->GetUsedCount(), 1);
  // Without a render window there is no decal store.
  window.reset();
  marks->AddMark(&line, 0, 4.0f);
  EXPECT_EQ(marks->GetActiveCount(), 1);
}

// Of the 128 slots one always stays free of a mark in this filling: the 128th hole first removes
// the oldest decal and then uses its slot, so the count stays at 127.
TEST_F(ProjectMarksTest, HundredTwentyEighthHoleRecyclesTheOldestSoAtMost127AreInUse) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 127);
  EXPECT_EQ(marks->GetActiveCount(), 127);
  EXPECT_TRUE(pool.removed.empty());
  Holes(marks, 1);
  ASSERT_EQ(pool.removed.size(), 1u);
  EXPECT_EQ(pool.removed[0], pool.added[0].decal);
  EXPECT_EQ(marks->GetActiveCount(), 127);
  EXPECT_EQ(pool.live, 127);
  // The newest mark took the oldest one's slot and is now the newest in the ring.
  EXPECT_EQ(marks->GetMarkSlot(126), 0);
  EXPECT_EQ(marks->GetSlotDecal(0), pool.added[127].decal);
  EXPECT_EQ(marks->GetMarkSlot(0), 1);
  // Every further hole recycles the next oldest.
  Holes(marks, 200);
  EXPECT_EQ(marks->GetActiveCount(), 127);
  EXPECT_EQ(pool.live, 127);
  EXPECT_EQ(pool.removed.back(), pool.added[200].decal);
}

TEST_F(ProjectMarksTest, FreedSlotIsUsedBeforeAFreshOne) {
  ZBulletMarks* marks = AddBulletMarks();
  // With a fresh limit of 96, the 97th hole makes exactly one mark old enough to age. The update
  // at 1 s stamps it, and at 11.1 s its age of 10.1 s is past the removal age of 10.
  Holes(marks, 97);
  UpdateAt(marks, 1.0f);
  UpdateAt(marks, 11.1f);
  EXPECT_EQ(pool.removed, (std::vector<ZDecal*>{pool.added[0].decal}));
  EXPECT_EQ(marks->GetFreeCount(), 1);
  EXPECT_EQ(marks->GetSlotDecal(0), nullptr);
  // The first of these two takes the freed slot 0, and the second finds no freed slot left and
  // opens slot 97. The used count covers slots ever opened, so it grows by one only, from 97 to
  // 98.
  Holes(marks, 2);
  EXPECT_EQ(marks->GetSlotDecal(0), pool.added[97].decal);
  EXPECT_EQ(marks->GetSlotDecal(97), pool.added[98].decal);
  EXPECT_EQ(marks->GetMarkSlot(96), 0);
  EXPECT_EQ(marks->GetFreeCount(), 0);
  EXPECT_EQ(marks->GetUsedCount(), 98);
  EXPECT_EQ(marks->GetActiveCount(), 98);
}

// Position in the age ring and slot number are separate things. After slot 1 is freed, position 1
// holds slot 2, and the last position, 98, holds slot 99.
TEST_F(ProjectMarksTest, AMiddleMarkFreedLeavesTheAgeRingAndEveryOtherAgesOutOnce) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 100);
  ZDecal* freed = marks->GetSlotDecal(1);
  marks->FreeSlot(1);
  EXPECT_EQ(marks->GetActiveCount(), 99);
  EXPECT_EQ(marks->GetMarkSlot(0), 0);
  EXPECT_EQ(marks->GetMarkSlot(1), 2) << "the newer marks move up, keeping their order";
  EXPECT_EQ(marks->GetMarkSlot(98), 99);
  // The oldest three beyond the newest 96 age out, each once.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  UpdateAt(marks, 1.0f);
  UpdateAt(marks, 11.1f);
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(pool.removed,
            (std::vector<ZDecal*>{freed, pool.added[0].decal, pool.added[2].decal, pool.added[3].decal}));
  EXPECT_EQ(marks->GetActiveCount(), 96);
  EXPECT_EQ(marks->GetFreeCount(), 4);
  // A slot no mark holds is not freed again.
  marks->FreeSlot(1);
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"slotInUse"});
  EXPECT_EQ(marks->GetFreeCount(), 4);
}

TEST_F(ProjectMarksTest, FullPoolWhoseOldestSlotHasNoDecalReachesTheHookAndRecyclesItOnce) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 127);
  // This takes away the decal but leaves the slot in the age ring, so the oldest mark is one
  // without a decal when the pool has to recycle it.
  marks->RemoveMarkDecal(0);
  ASSERT_EQ(pool.removed.size(), 1u);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  Holes(marks, 1);
  // Recycling reports the missing decal once and goes on: the store gets no second removal, and
  // slot 0 is filled with the new decal.
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_EQ(pool.removed.size(), 1u);
  EXPECT_EQ(marks->GetSlotDecal(0), pool.added[127].decal);
  // Nor is a decal removed twice.
  marks->RemoveMarkDecal(5);
  marks->RemoveMarkDecal(5);
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_EQ(pool.removed.size(), 2u);
}

// Ageing ------------------------------------------------------------------------------------------------

TEST_F(ProjectMarksTest, FrameCountIsSixtiethsOfASecondRoundedDown) {
  struct Row {
    s64 time;
    s32 frames;
  };
  // Frames are time x 60 / 1024, rounded towards minus infinity: 17 gives 0.996 and so 0, 18 gives
  // 1.05 and so 1, and -1 gives -1 and not 0. The largest row multiplied by 60 no longer fits 32
  // bits, so the product has to be formed in 64.
  for (const Row& row : {Row{0, 0}, Row{1024, 60}, Row{17, 0}, Row{18, 1}, Row{-1, -1}, Row{-1024, -60},
                         Row{-10240, -600}, Row{0x7FFFFFFF, 125829119}})
    EXPECT_EQ(ZProjectMarks::FrameCountOf(row.time), row.frames) << row.time;
}

// Ageing counts from the stamp, not from the shot. A mark is stamped at the first update that
// finds it outside the newest 96, here at frame 60 for four of the hundred.
TEST_F(ProjectMarksTest, WithHundredHolesTheOldestFourFadeFromEightSecondsAndGoAtTen) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 100);
  // First aged at 1 s; stamped once.
  UpdateAt(marks, 1.0f);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(marks->GetSlotStamp(marks->GetMarkSlot(n)), 60);
  EXPECT_EQ(marks->GetSlotStamp(marks->GetMarkSlot(4)), 0);
  UpdateAt(marks, 8.5f);
  EXPECT_TRUE(pool.fades.empty());
  // Nine seconds after the stamp the fade is (9 - 8) / (10 - 8) = 0.5, and at 10.75 s it is (9.75
  // - 8) / 2 = 0.875. At 11 s the age is exactly 10 s, which already removes the mark.
  UpdateAt(marks, 10.0f);
  ASSERT_EQ(pool.fades.size(), 4u);
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(pool.fades[pool.added[size_t(n)].decal], 0.5f, 0.01f);
  UpdateAt(marks, 10.75f);
  EXPECT_NEAR(pool.fades[pool.added[0].decal], 0.875f, 0.01f);
  EXPECT_TRUE(pool.removed.empty());
  UpdateAt(marks, 11.0f);
  EXPECT_EQ(pool.removed.size(), 4u);
  EXPECT_EQ(marks->GetActiveCount(), 96);
  EXPECT_EQ(marks->GetFreeCount(), 4);
  // The newest 96 were never faded however old they are.
  UpdateAt(marks, 100.0f);
  EXPECT_EQ(pool.fades.size(), 4u);
  EXPECT_EQ(marks->GetActiveCount(), 96);
  for (size_t n = 4; n < 100; ++n) EXPECT_FALSE(Faded(pool.added[n].decal)) << n;
}

TEST_F(ProjectMarksTest, MarkFirstAgedEarlyInAGameLivesItsFullAges) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 97);
  // At 0.5 s both lines lie before the start of the game.
  UpdateAt(marks, 0.5f);
  EXPECT_EQ(marks->GetFrameCount(), 30);
  EXPECT_EQ(marks->GetSlotStamp(marks->GetMarkSlot(0)), 30);
  EXPECT_TRUE(pool.fades.empty());
  // The stamp is 30. Frame 507 gives an age of 477, short of the 480 for fading, and 8.6 s gives
  // frame 515 and an age of 485, so the fade has begun.
  UpdateAt(marks, 8.45f);
  EXPECT_TRUE(pool.fades.empty());
  UpdateAt(marks, 8.6f);
  EXPECT_GT(pool.fades[pool.added[0].decal], 0.0f);
  // At 10.49 s the frame is 629 and the age 599, one frame short of removal. At 10.55 s the age is
  // 602 and the mark goes.
  UpdateAt(marks, 10.49f);
  EXPECT_TRUE(pool.removed.empty());
  UpdateAt(marks, 10.55f);
  EXPECT_EQ(pool.removed.size(), 1u);
}

// With both ages at 1 s the span that the fade is divided by is zero, so the fade must not be
// computed from it. 25 stains against a fresh limit of 24 leave one to age: stamped at frame 120,
// it is 54 frames old at 2.9 s and 65 at 3.1 s, past the 60 that remove it.
TEST_F(ProjectMarksTest, EqualAgesRemoveWithoutFading) {
  auto* marks = static_cast<ZBloodStains*>(Add("Stains", "ZBloodStains"));
  DBLKWriter writer(nullptr, 0);
  writer.WriteFloat(1.0f);
  writer.WriteFloat(1.0f);
  for (int i = 0; i < ZBloodStains::Capacity; ++i) writer.WriteLong(0);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  marks->ReadProperties(&block);
  EngineFree(writer.GetBlock());
  std::vector<u32> parts = InstallPrimitive({5});
  marks->GetNode()->SetPrimitive(parts[0]);
  marks->PreInit();
  ZColiLine line = HitLine({0, 0, 0});
  for (int i = 0; i < 25; ++i) marks->AddStain(&line, 0, 1.0f);
  UpdateAt(marks, 2.0f);
  UpdateAt(marks, 2.9f);
  for (const auto& [decal, fade] : pool.fades) EXPECT_TRUE(std::isfinite(fade));
  UpdateAt(marks, 3.1f);
  EXPECT_EQ(pool.removed.size(), 1u);
}

TEST_F(ProjectMarksTest, PlotStatusShowsTheCountsAndEachMarkOnTheDebugText) {
  ZBulletMarks* marks = AddBulletMarks();
  Holes(marks, 3);
  // One second is 60 frames, the frame count shown in the first line. Three marks are far below
  // the fresh limit, so none is up for removal.
  UpdateAt(marks, 1.0f);
  system->EnableDebugOptions();
  LineWindow screen;
  marks->PlotStatus();
  EXPECT_EQ(screen.lines,
            (std::vector<std::string>{"ZProjectMarks::PlotStatus m_lFrameCount 60 m_lNrActive 3 m_NrRemove 0",
                                      "Active 0 0 0.000000", "Active 1 0 0.000000", "Active 2 0 0.000000"}));
}

// Blood --------------------------------------------------------------------------------------------------

struct SplatterCase {
  // One row of the splatter shapes: the size passed in, the way the surface faces and the decal
  // measures that must result.
  const char* name;
  float size;
  bool turned;  // the wall's triangle turned to face up
  float width, height;
};

class ProjectMarksSplatterTest : public ProjectMarksTest,
                                 public ::testing::WithParamInterface<SplatterCase> {};

TEST_P(ProjectMarksSplatterTest, SplatterIsShapedByTheSurface) {
  const SplatterCase& c = GetParam();
  auto* marks = AddMarks<ZBloodSplatters>("Splatters", "ZBloodSplatters", {5});
  if (c.turned) {
    // The hit triangle is given in the wall's own frame, so turning the wall by a quarter about x
    // changes the surface's direction although the line stays the same. The splatter code has to
    // bring the triangle into the world first.
    ZMat3 turn;
    Mat3FromAxisAngle(turn, {1, 0, 0}, 1.5707964f);
    Wall()->SetMatPos(turn, {0, 0, 0});
  }
  ZColiLine line = HitLine({0, 0, 0});
  // On a wall the width is 1.5 x size and the height 0.4 of that, so size 10 gives 15 x 6. On a
  // floor the decal is square with half that width, 7.5 x 7.5. The small size of 1 comes out
  // doubled: 3 x 1.2 and 1.5 x 1.5.
  marks->AddSplatter(&line, 0, c.size, false);
  ASSERT_EQ(pool.added.size(), 1u);
  EXPECT_FLOAT_EQ(pool.added[0].width, c.width);
  EXPECT_FLOAT_EQ(pool.added[0].height, c.height);
  EXPECT_EQ(pool.added[0].rect[0], 0.0f);
  // The last argument was false, so the slot keeps 0 and not the width. The next test passes true
  // and finds the width in the slot.
  EXPECT_EQ(marks->GetSlotSize(0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ProjectMarksSplatterTest,
                         ::testing::Values(SplatterCase{"small_on_wall", 1.0f, false, 3.0f, 1.2f},
                                           SplatterCase{"small_on_floor", 1.0f, true, 1.5f, 1.5f},
                                           SplatterCase{"large_on_wall", 10.0f, false, 15.0f, 6.0f},
                                           SplatterCase{"large_on_floor", 10.0f, true, 7.5f, 7.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectMarksTest, KeptSplatterSizeAboveSixtyFadesTheMark) {
  auto* marks = AddMarks<ZBloodSplatters>("Splatters", "ZBloodSplatters", {5});
  ZColiLine line = HitLine({0, 0, 0});
  // What is kept is the decal's width, 1.5 x the size passed in, and the limit of 60 applies to
  // that width. The fade is set while the mark is being made, as no update runs in this test, and
  // it is set to 0 even where nothing fades.
  marks->AddSplatter(&line, 0, 40.0f, true);   // 60 wide: no fade
  marks->AddSplatter(&line, 0, 80.0f, true);   // 120 wide: 0.75
  marks->AddSplatter(&line, 0, 200.0f, true);  // 300 wide: limited to 1
  ASSERT_EQ(pool.added.size(), 3u);
  EXPECT_FLOAT_EQ(marks->GetSlotSize(0), 60.0f);
  EXPECT_FLOAT_EQ(pool.fades[pool.added[0].decal], 0.0f);
  EXPECT_FLOAT_EQ(pool.fades[pool.added[1].decal], 0.75f);
  EXPECT_FLOAT_EQ(pool.fades[pool.added[2].decal], 1.0f);
}

TEST_F(ProjectMarksTest, StainUsesTheExtraValuesTen) {
  auto* stains = AddMarks<ZBloodStains>("Stains", "ZBloodStains", {5});
  ZColiLine line = HitLine({0, 0, 0});
  stains->AddStain(&line, 0, 6.0f);
  // Stains have a single image, so number 1 is outside the table and the call adds nothing.
  stains->AddStain(&line, 1, 6.0f);  // the one image only
  ASSERT_EQ(pool.added.size(), 1u);
  EXPECT_FLOAT_EQ(pool.added[0].width, 6.0f);
  for (float extra : pool.added[0].rect) EXPECT_EQ(extra, 10.0f);
}

// The blood setting is looked at when a stain or splatter is made. Bullet holes do not depend on
// it, and the hole at the end shows that the scene could have taken a decal all along.
TEST_F(ProjectMarksTest, WithBloodOffNoStainOrSplatterIsMade) {
  auto* stains = AddMarks<ZBloodStains>("Stains", "ZBloodStains", {5});
  auto* splatters = AddMarks<ZBloodSplatters>("Splatters", "ZBloodSplatters", {5});
  ZBulletMarks* holes = AddBulletMarks();
  system->SetBlood(false);
  ZColiLine line = HitLine({0, 0, 0});
  stains->AddStain(&line, 0, 6.0f);
  splatters->AddSplatter(&line, 0, 6.0f, true);
  EXPECT_TRUE(pool.added.empty());
  holes->AddMark(&line, 0, 6.0f);
  EXPECT_EQ(pool.added.size(), 1u);
}

TEST_F(ProjectMarksTest, BloodVertexBlocksKeepAtMostThirtyTwoVerticesPerSlot) {
  auto* stains = AddMarks<ZBloodStains>("Stains", "ZBloodStains", {5});
  // Each vertex has 6 words, and the words are numbered from 1 so that a position can be read from
  // its value. Of the 40 vertices 32 fit, so the last word kept is number 192.
  std::vector<u32> vertices(40 * 6);
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = u32(i + 1);
  stains->StoreMarkVertices(2, vertices.data(), 40);
  const u32* block = stains->GetVertexBlocks().Block(2);
  EXPECT_EQ(block[0], 1u);
  EXPECT_EQ(block[32 * 6 - 1], 32u * 6);
  // The eight vertices too many must be dropped. Copied as well, they would run into the block of
  // slot 3, whose first word is still 0.
  EXPECT_EQ(stains->GetVertexBlocks().Block(3)[0], 0u);
  // The base keeps no vertices.
  ZBulletMarks* holes = AddBulletMarks();
  holes->StoreMarkVertices(0, vertices.data(), 1);
}

}  // namespace
