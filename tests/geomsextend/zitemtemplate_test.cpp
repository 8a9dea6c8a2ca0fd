// Item templates: state names, the state table and what it answers, the named boxes, the check
// that a template is inactive, properties and the saved table.
#include "engine/geomsextend/zitemtemplate.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsextend/itemtestsupport.h"

namespace {

// Keeps the table's order, so a comparison with a literal list checks the sequence of the states
// as well as their values.
std::vector<s32> States(REFTAB* table) {
  std::vector<s32> states;
  for (int i = 0; i < table->GetCount(); ++i) states.push_back(s32(table->GetAt(i)));
  return states;
}

TEST(ItemStateNameTest, NamesTheStatesAndNothingElse) {
  const char* names[] = {"IS_NORMAL",    "IS_HIDE",   "IS_SHOW",   "IS_ACTIVATE",
                         "IS_ACTIVATE2", "IS_EXTRA1", "IS_EXTRA2", "IS_LASTITEM"};
  for (s32 state = 0; state < 8; ++state) EXPECT_STREQ(ItemStateName(state), names[state]);
  EXPECT_STREQ(ItemStateName(8), "Unknown state");
  EXPECT_STREQ(ItemStateName(-1), "Unknown state");
}

using TemplateTest = ItemTest;

// A mask has one bit per state: 0x05 sets bits 0 and 2, which are IS_NORMAL and IS_SHOW.
TEST_F(TemplateTest, AMaskRegistersItsStatesOnlyAndEachStateIsAvailableOnce) {
  ZItemTemplate* lamp = Template("Lamp");
  ZGEOM* glow = StateGeom(lamp, "Glow", 0x05);
  EXPECT_EQ(States(lamp->GetStateTable()), (std::vector<s32>{IS_NORMAL, IS_SHOW}));
  StateGeom(lamp, "Shade", 0x04);
  // The caller owns this table and has to delete it, unlike the one from GetStateTable. Glow and
  // Shade both register IS_SHOW, yet it appears once here.
  std::unique_ptr<REFTAB> available(lamp->GetAvailableStates());
  EXPECT_EQ(States(available.get()), (std::vector<s32>{IS_NORMAL, IS_SHOW}));
  EXPECT_TRUE(lamp->HasState(IS_SHOW, nullptr));
  // The name is matched without regard to case; a null name, as in the line above, asks about any
  // geom.
  EXPECT_TRUE(lamp->HasState(IS_SHOW, "SHADE"));
  EXPECT_FALSE(lamp->HasState(IS_NORMAL, "Shade"));
  EXPECT_FALSE(lamp->HasState(IS_HIDE, nullptr));

  REFTAB found(16, 0);
  // Both geoms have IS_SHOW, so only the pattern "G*" keeps Shade out.
  lamp->CollectStateGeoms(&found, IS_SHOW, "G*");
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(u32(found.GetAt(0)), Ref(glow));
}

TEST_F(TemplateTest, AStateGeomThatIsGoneLeavesTheTableWhenMet) {
  ZItemTemplate* lamp = Template("Lamp");
  ZGEOM* glow = StateGeom(lamp, "Glow", 0x04);
  StateGeom(lamp, "Shade", 0x04);
  delete glow;
  // The question has to come before the count: the entry of the deleted geom is dropped while
  // HasState walks the table, which takes it from two entries to one.
  EXPECT_FALSE(lamp->HasState(IS_SHOW, "Glow"));
  EXPECT_EQ(lamp->GetStateTable()->GetCount(), 1);
}

TEST_F(TemplateTest, OnlyRoutinesThatSayTheyAreMainCountAsActiveStateGeoms) {
  ZItemTemplate* lamp = Template("Lamp");
  ZGEOM* glow = StateGeom(lamp, "Glow", 0x05);
  StateGeom(lamp, "Shade", 0x01);
  // Only Glow's routine answers that it is main. Glow is registered for two states, but the active
  // table lists it once.
  static_cast<ItemStateProbe*>(ZItemTemplate::StateRoutineOf(glow))->main = true;
  REFTAB active(16, 0);
  lamp->CollectActiveStateGeoms(&active);
  ASSERT_EQ(active.GetCount(), 1);
  EXPECT_EQ(u32(active.GetAt(0)), Ref(glow));
}

TEST_F(TemplateTest, NamedBoxesFallBackToTheTemplateExceptTheCamerasBox) {
  ZItemTemplate* lamp = Template("Lamp");
  EXPECT_EQ(lamp->GetHandBox(), lamp);
  EXPECT_EQ(lamp->GetCenterBox(), lamp);
  EXPECT_EQ(lamp->GetCameraBox(), nullptr);
  ZGEOM* hand = Add("PosBox_Hand", "ZSTDOBJ", lamp);
  // The lower-case spelling is deliberate, since the lookup of the boxes ignores case.
  ZGEOM* camera = Add("posbox_camera", "ZSTDOBJ", lamp);
  EXPECT_EQ(lamp->GetHandBox(), hand);
  EXPECT_EQ(lamp->GetCameraBox(), camera);
}

TEST_F(TemplateTest, AnActiveTemplateSaysSoAndDeletesItself) {
  ZItemTemplate* lamp = Template("Lamp");
  u32 kept = Ref(lamp);
  lamp->PreInit();
  EXPECT_TRUE(Alive(kept));
  auto* active = static_cast<ZItemTemplate*>(Add("Torch", "ZItemTemplate", items));
  // The reference is taken before PreInit, because the template deletes itself inside that call
  // and its pointer may not be used afterwards.
  u32 gone = Ref(active);
  active->PreInit();
  EXPECT_FALSE(Alive(gone));
  EXPECT_TRUE(log.Contains("Error: Torch Item template not marked INACTIVE in editor!"));
}

TEST_F(TemplateTest, PropertiesReadTheMaterialOnlyWhenTheDataHasOne) {
  for (bool withMaterial : {false, true}) {
    ZItemTemplate* crate = Template(withMaterial ? "Heavy" : "Light");
    // The values carry no names, so they must be written in the order they are read: hands, size,
    // three geom references, then the optional material before the group's end.
    DBLKWriter w(nullptr, 0);
    // The group's section (nothing optional), then the template's.
    w.WriteGroup();
    w.WriteLong(IH_TWOHANDED);
    w.WriteLong(ITEMSIZE_LARGE);
    w.WriteGeomRef(11);
    w.WriteGeomRef(12);
    w.WriteGeomRef(13);
    if (withMaterial) w.WriteSndRef(77);
    w.WriteGroup();
    DBLK block(w.GetBlock());
    crate->ReadProperties(&block);
    // The writer's block is freed here by hand, once the properties have been read from it.
    EngineFree(w.GetBlock());
    EXPECT_EQ(crate->GetHands(), IH_TWOHANDED);
    EXPECT_EQ(crate->GetSize(), ITEMSIZE_LARGE);
    EXPECT_EQ(crate->GetMaterial(), withMaterial ? 77u : 0u);
    ZItemTemplate* copy = Template("Copy");
    copy->CopyFrom(crate);
    EXPECT_EQ(copy->GetHands(), IH_TWOHANDED);
    EXPECT_EQ(copy->GetMaterial(), crate->GetMaterial());
    delete copy;
  }
}

TEST_F(TemplateTest, TheStateTableIsSavedAndLoaded) {
  ZItemTemplate* lamp = Template("Lamp");
  // 0x0C sets bits 2 and 3, IS_SHOW and IS_ACTIVATE. The table has one entry per geom and state,
  // hence the two entries at the end.
  StateGeom(lamp, "Glow", 0x0C);
  const std::vector<u8> bytes = SavedRecord(lamp);

  ZItemTemplate* restored = Template("Restored");
  ASSERT_TRUE(LoadRecord(restored, bytes));
  // Glow was not added to this template, so its name can only be answered from the loaded table.
  EXPECT_TRUE(restored->HasState(IS_SHOW, "Glow"));
  EXPECT_TRUE(restored->HasState(IS_ACTIVATE, "Glow"));
  EXPECT_EQ(restored->GetStateTable()->GetCount(), 2);
}

}  // namespace
