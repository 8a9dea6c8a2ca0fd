// The item-state routine on the state geoms of a template "Lamp": registration with the template,
// the delayed copy, the reusable copy and the group copied anew, visibility, the copies of
// "*Overlay" cameras, and a destination no editor writes.
#include "engine/geomsextend/zgeomitemstate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/geomsextend/itemtestsupport.h"

// Counts the init events its geom receives and the messages of the item-state copies.
class CopyProbe : public ZRoutineBase {
 public:
  void OnInit() override { ++s_inits; }
  // The data word is kept as a geom ref: the item a copy was made for, or the camera being added.
  // Zero means that no such message came since the last reset.
  int OnMessage(u16 message, uword data) override {
    if (message == EngineMessageId("MSG_ITEMSTATECREATE")) s_createdFor = u32(data);
    if (message == EngineMessageId("Camera_Add")) s_cameraAdded = u32(data);
    return 0;
  }
  // Static because copying a geom gives the copy a probe of its own, which the tests hold no
  // pointer to. Every probe reports into the same three values.
  static int s_inits;
  static u32 s_createdFor;
  static u32 s_cameraAdded;
};
int CopyProbe::s_inits = 0;
u32 CopyProbe::s_createdFor = 0;
u32 CopyProbe::s_cameraAdded = 0;
ZROUT_CLASSINFO(CopyProbe, "CopyProbe", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

// The properties a test may vary, with defaults for an immediate, reusable copy below the item.
// States is a bit set in which bit n stands for state n, so several states are joined with |.
// Designated initialisers must keep the order of the members.
struct StateProps {
  u32 states = 1u << IS_ACTIVATE;
  s32 destination = ZGEOM_ItemState::DEST_ITEM;
  float delay = 0.0f;
  bool reuse = true;
  bool autoRemove = true;
  u32 useGeom = 0;
  bool onlyVisible = false;
};

class ItemStateRoutineTest : public ItemTest {
 protected:
  ItemStateRoutineTest() {
    // The probe's statics outlive a test, so they are cleared before the next one builds its
    // geoms.
    CopyProbe::s_inits = 0;
    CopyProbe::s_createdFor = CopyProbe::s_cameraAdded = 0;
    lamp = Template("Lamp");
  }

  // A state geom of the class below the parent (inactive unless asked), its routine read and
  // initialised; the routine when it stayed.
  ZGEOM_ItemState* State(ZGEOM* geom, const StateProps& props, bool inactive = true) {
    // The flag has to be set before the init event below, where an active geom is turned away with
    // a warning.
    if (inactive) geom->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
    auto* routine = static_cast<ZGEOM_ItemState*>(geom->CreateEvent("ItemState", 0));
    // The routine reads these values by position. The constant false and 0.0f fill places that no
    // test varies, and leaving one out would shift everything after it.
    Properties block;
    block.WriteLong(s32(props.states));
    block.WriteBool(false);
    block.WriteLong(props.destination);
    block.WriteFloat(props.delay);
    block.WriteFloat(0.0f);
    block.WriteBool(props.reuse);
    block.WriteBool(props.autoRemove);
    block.WriteString("Shine");
    block.WriteGeomRef(props.useGeom);
    block.WriteBool(props.onlyVisible);
    block.WriteGroup();
    DBLK data = block.Read();
    DBREAD reader(data);
    routine->ReadProperties(&reader);
    geom->CallEvent(EVENT_INIT, 0, 0, nullptr);
    // Init may remove the routine, so it is searched for afresh and null tells the caller that it
    // went.
    return dynamic_cast<ZGEOM_ItemState*>(geom->FindEvent("ItemState"));
  }
  ZGEOM* StateGeomOf(const char* name, const StateProps& props, const char* className = "ZSTDOBJ") {
    ZGEOM* geom = Add(name, className, lamp);
    State(geom, props);
    return geom;
  }

  ZItemTemplate* lamp;
};

// Walks every state below IS_LASTITEM, so a state registered without its bit fails as surely as a
// missing one.
TEST_F(ItemStateRoutineTest, RegistersItsGeomUnderEveryStateOfItsSet) {
  ZGEOM* glow = StateGeomOf("Glow", {.states = 1u << IS_ACTIVATE | 1u << IS_EXTRA1});
  for (s32 state = IS_NORMAL; state < IS_LASTITEM; ++state)
    EXPECT_EQ(lamp->HasState(state, "Glow"), state == IS_ACTIVATE || state == IS_EXTRA1) << state;
  EXPECT_NE(glow->FindEvent("ItemState"), nullptr);
}

// Each case breaks just one of the two conditions: "Active" sits below the template but is not
// inactive, "Stray" is inactive but sits below the root.
struct PlacementCase {
  const char* name;
  bool underTemplate;
  bool inactive;
  const char* warning;
};

class ItemStatePlacementTest : public ItemStateRoutineTest,
                               public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ItemStatePlacementTest, AStateGeomOutsideTheClipAreaOrATemplateWarnsAndGoes) {
  const PlacementCase& c = GetParam();
  ZGEOM* geom = Add(c.name, "ZSTDOBJ", c.underTemplate ? static_cast<ZGEOM*>(lamp) : root);
  // A child made below the inactive template starts inactive itself.
  geom->GetNode()->ModifyFlags(0, ZBaseGeom::Inactive);
  EXPECT_EQ(State(geom, {}, c.inactive), nullptr);
  EXPECT_TRUE(log.Contains(c.warning)) << log.text();
  EXPECT_FALSE(lamp->HasState(IS_ACTIVATE, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Placement, ItemStatePlacementTest,
    ::testing::Values(
        PlacementCase{"Active", true, false,
                      "WARNING: Event ItemState for Active is in ZROOT (can only exists in ZCLIP)."},
        PlacementCase{
            "Stray", false, true,
            "WARNING: Event ItemState for Stray does not have a valid parent (parent must be derived "
            "from ZItemTemplate)."}));

TEST_F(ItemStateRoutineTest, ADelayedCopyComesOnTheFirstUpdateAtOrAfterItsTimeAlsoAcrossAStateChange) {
  StateGeomOf("Flame", {.delay = 0.5f});
  // Gives the template a geom under IS_NORMAL too, the state the item returns to while the flame
  // is still pending.
  StateGeomOf("Stick", {.states = 1u << IS_NORMAL});
  ZItem* item = Make(lamp);
  // The clock is set before the state change because the delay counts from there: 10.0 + 0.5 makes
  // the copy due at 10.5. At 10.499 it must still be absent, and at exactly 10.5 it must come,
  // although the item left IS_ACTIVATE in between.
  ClockAt(10.0f);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(item->FindChild("Flame"), nullptr);
  item->SetState(IS_NORMAL, nullptr);
  ClockAt(10.499f);
  item->FrameUpdate();
  EXPECT_EQ(item->FindChild("Flame"), nullptr);
  ClockAt(10.5f);
  item->FrameUpdate();
  ZGEOM* copy = item->FindChild("Flame");
  ASSERT_NE(copy, nullptr);
  // The copy differs from its state geom: it carries no ItemState routine, and it is initialised
  // and active although the original was made inactive.
  EXPECT_EQ(copy->FindEvent("ItemState"), nullptr);
  EXPECT_TRUE(copy->GetNode()->Has(ZBaseGeom::Initialised));
  EXPECT_FALSE(copy->GetNode()->Has(ZBaseGeom::Inactive));
}

TEST_F(ItemStateRoutineTest, AReusableCopyIsTakenBackWithFreshEventsAndAGroupIsCopiedAnew) {
  ZGEOM* glow = Add("Glow", "ZSTDOBJ", lamp);
  glow->CreateEvent("CopyProbe", 0);
  State(glow, {.states = 1u << IS_SHOW, .autoRemove = false});
  ZGROUP* beam = AddGroup("Beam", lamp);
  Add("Ray", "ZSTDOBJ", beam);
  State(beam, {.states = 1u << IS_SHOW, .autoRemove = false});
  StateGeomOf("Stick", {.states = 1u << IS_NORMAL});
  ZItem* item = Make(lamp);
  // State sent the init event to the original "Glow", which carries the probe as well, so counting
  // starts only here.
  CopyProbe::s_inits = 0;

  item->SetState(IS_SHOW, nullptr);
  // Refs are kept instead of pointers, since the first beam is gone by the time it is asked about.
  const u32 glowCopy = Ref(item->FindChild("Glow"));
  const u32 beamCopy = Ref(item->FindChild("Beam"));
  ASSERT_NE(glowCopy, 0u);
  EXPECT_EQ(CopyProbe::s_inits, 1);
  EXPECT_EQ(CopyProbe::s_createdFor, Ref(item));
  item->SetState(IS_NORMAL, nullptr);
  item->SetState(IS_SHOW, nullptr);

  // The same ref together with a second init shows that the geom was reused while its events were
  // made anew. The group gets a new geom, complete with its child "Ray".
  EXPECT_EQ(Ref(item->FindChild("Glow")), glowCopy);
  EXPECT_EQ(CopyProbe::s_inits, 2);
  EXPECT_FALSE(Alive(beamCopy));
  ZGEOM* newBeam = item->FindChild("Beam");
  ASSERT_NE(newBeam, nullptr);
  EXPECT_NE(static_cast<ZGROUP*>(newBeam)->FindChild("Ray"), nullptr);
  // One entry each for "Glow" and "Beam"; the replaced beam must not linger as a third.
  EXPECT_EQ(item->GetReusableCopies()->GetCount(), 2);
}

TEST_F(ItemStateRoutineTest, OnlyVisibleCopiesNothingForAnItemThatIsNotDrawn) {
  StateGeomOf("Glow", {.onlyVisible = true});
  ZItem* item = Make(lamp);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(item->FindChild("Glow"), nullptr);

  item->SetState(IS_NORMAL, nullptr);
  // The draw entry is what counts as drawn here. With the flag set, the state geom is addressed
  // directly and makes its copy even though the item is back in IS_NORMAL.
  item->GetNode()->ModifyFlags(ZBaseGeom::HasDrawEntry, 0);
  lamp->SendSetState(item, lamp->FindChild("Glow"));
  EXPECT_NE(item->FindChild("Glow"), nullptr);
}

TEST_F(ItemStateRoutineTest, AnOverlayCameraCopyJoinsTheRenderWindowWithoutACameraList) {
  auto window = std::make_unique<ZRenderDraw>();
  StateGeomOf("ScopeOverlay", {}, "ZCAMERA");
  StateGeomOf("PlainCam", {}, "ZCAMERA");
  ZItem* item = Make(lamp);
  item->SetState(IS_ACTIVATE, nullptr);
  ZGEOM* copy = item->FindChild("ScopeOverlay");
  ASSERT_NE(copy, nullptr);
  // Comparing the whole list also proves that "PlainCam", whose name lacks the "Overlay" ending,
  // was not added.
  ASSERT_EQ(window->GetRootGeoms(), (std::vector<ZGEOM*>{copy}));
  EXPECT_EQ(window->GetRootGeomSort(0), ZGEOM_ItemState::OverlayDistance);
  // The window lists the copy by plain pointer, so the list is emptied before the window goes out
  // of scope.
  window->ClearRootGeoms();
}

TEST_F(ItemStateRoutineTest, AnOverlayCameraCopyJoinsTheActiveCameraList) {
  auto window = std::make_unique<ZRenderDraw>();
  ZGEOM* list = Add("Cameras", "ZSTDOBJ");
  list->CreateEvent("CopyProbe", 0);
  list->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // The scene variable names the list geom, whose probe records the Camera_Add message. With it
  // set, the copy goes to that list and the window's own root geoms stay empty.
  database->GetSceneCom()->SetLongTyped("rActiveCameraList", s32(Ref(list)), COMTYPE_GEOMREF);
  StateGeomOf("ScopeOverlay", {}, "ZCAMERA");
  ZItem* item = Make(lamp);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(CopyProbe::s_cameraAdded, Ref(item->FindChild("ScopeOverlay")));
  EXPECT_TRUE(window->GetRootGeoms().empty());
}

TEST_F(ItemStateRoutineTest, ACopyOutsideTheItemTakesTheStateGeomsPlaceThroughTheItem) {
  ZGEOM* spark = Add("Spark", "ZSTDOBJ", lamp);
  spark->SetPos({1.0f, 2.0f, 3.0f});
  State(spark, {.destination = ZGEOM_ItemState::DEST_ROOT});
  ZItem* item = Make(lamp);
  // The item is moved before the state change, because the copy's place is worked out when it is
  // made: (1, 2, 3) on the template through an unturned item at (10, 0, 0) gives (11, 2, 3).
  item->SetPos({10.0f, 0.0f, 0.0f});
  item->SetState(IS_ACTIVATE, nullptr);
  ZGEOM* copy = root->FindChild("Spark");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(Near(copy->GetNode()->GetPos(), {11.0f, 2.0f, 3.0f}));
  // Though it lies below the root, the copy is still recorded with the item.
  EXPECT_EQ(item->GetStateCopies()->GetCount(), 1);
}

TEST_F(ItemStateRoutineTest, ADestinationNoEditorWritesMakesNoCopy) {
  // 7 matches no destination, so the copy may turn up neither below the root nor below the item,
  // and the warning names both the geom and the number.
  StateGeomOf("Glow", {.destination = 7});
  ZItem* item = Make(lamp);
  item->SetState(IS_ACTIVATE, nullptr);
  EXPECT_EQ(root->FindChild("Glow"), nullptr);
  EXPECT_EQ(item->FindChild("Glow"), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: ItemState Glow has no valid destination (7)"));
}

TEST_F(ItemStateRoutineTest, TheAnimationNameGoesIntoTheValues) {
  StateGeomOf("Glow", {});
  ZItem* item = Make(lamp);
  CCom values;
  // The values are filled during the state change; "Shine" is the name State writes into every
  // property block.
  item->SetState(IS_ACTIVATE, &values);
  ASSERT_NE(values.GetText("strAnimName"), nullptr);
  EXPECT_STREQ(values.GetText("strAnimName"), "Shine");
}

}  // namespace
