// Lights: records and bounds by kind, switching, private copies of shared primitives, properties in
// both formats, the light lists, user lights and the gate-light family.
#include "engine/geomsbase/zlight.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/listuser.h"
#include "engine/geomsbase/zgatelight.h"
#include "engine/geomsbase/zuserlight.h"
#include "engine/zstdlib/reftab.h"
#include "tests/enginedata/lightlistsupport.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

using Seen = std::vector<std::string>;

// Writes each shape as a word and its numbers, in the order drawn. Matrices, positions and colours
// are left out.
class RecordingView : public ZViewBase {
 public:
  void DrawDebugLightMarker(const ZMat3&, const ZVec3&, u32 debugBit) override {
    // The exclamation mark tells a marker drawn with a debug bit from one drawn without.
    shapes.push_back(std::string("marker") + (debugBit ? "!" : ""));
  }
  void DrawDebugSphere(const ZMat3&, const ZVec3&, float radius, u32) override {
    shapes.push_back("sphere " + Number(radius));
  }
  void DrawDebugCone(const ZMat3&, const ZVec3&, float angle, float range, u32) override {
    shapes.push_back("cone " + Number(angle) + " " + Number(range));
  }
  void DrawDebugSquareCone(const ZMat3&, const ZVec3&, float angle, float range, float aspect, u32) override {
    shapes.push_back("square " + Number(angle) + " " + Number(range) + " " + Number(aspect));
  }
  static std::string Number(float value) {
    char text[32];
    snprintf(text, sizeof text, "%g", double(value));
    return text;
  }
  Seen shapes;
};

class LightTest : public PrimTest {
 protected:
  // A light of the class carrying a new light primitive of the kind with the record's values.
  template <class Light = ZLIGHT>
  Light* AddLight(const char* name, const char* className, u32 kind, const ZLightRecord& record) {
    // The cast is unchecked, so the template argument must fit the class name. The record is
    // written before the node gets the primitive.
    auto* light = static_cast<Light*>(Add(name, className));
    u32 primitive = prims->CreateLight(kind);
    WriteRecord(primitive, kind, record);
    light->GetNode()->SetPrimitive(primitive);
    return light;
  }
  void WriteRecord(u32 primitive, u32 kind, const ZLightRecord& record) {
    // Each kind has its own setter. Whatever is neither point nor spot is written as the extended
    // spot.
    kind == LIGHTKIND_POINT  ? prims->SetPointLight(primitive, record)
    : kind == LIGHTKIND_SPOT ? prims->SetSpotLight(primitive, record)
                             : prims->SetSpotLightEx(primitive, record);
  }
  // The angles and the aspect default to zero because a point light has no use for them.
  static ZLightRecord Record(float nearRange, float farRange, float fallOff = 0, float hotSpot = 0,
                             float aspect = 0) {
    ZLightRecord record;
    record.colour = 0x102030;
    record.multiplier = 1.0f;
    record.nearRange = nearRange;
    record.farRange = farRange;
    record.fallOff = fallOff;
    record.hotSpot = hotSpot;
    record.aspect = aspect;
    return record;
  }
  // The ZLIGHT section: three integers, the third counting the light in its group's bounds.
  static void WriteLightSection(Properties& block, s32 inBounds = 0) {
    block.WriteLong(0);
    block.WriteLong(0);
    block.WriteLong(inBounds);
    // The group mark closes the section; what a derived class reads comes after it.
    block.WriteGroup();
  }
};

TEST_F(LightTest, EachKindTakesItsBoxFromItsRecord) {
  struct Case {
    const char* className;
    u32 kind;
    ZVec3 centre;
    ZVec3 halfSize;
  };
  // A spot reaching 100 with a fall-off of 0.5 rad: its cone's widest section is 100 sin 0.5 across.
  float side = 100.0f * std::sin(0.5f);
  const Case cases[] = {
      {"ZSPOTLIGHT", LIGHTKIND_SPOT, {0, 0, 50}, {side, side, 50}},
      {"ZSPOTLIGHTSQUARE", LIGHTKIND_SPOTEX, {0, 0, 50}, {side, side, 50}},
      {"ZOMNILIGHT", LIGHTKIND_POINT, {0, 0, 0}, {100, 100, 100}},
      {"ZGateLightSpot", LIGHTKIND_SPOT, {0, 0, 50}, {side, side, 50}},
  };
  for (const Case& c : cases) {
    // The near range of 10 and the aspect of 2 do not show in the expected boxes. The square spot
    // gets the same box as the round one.
    ZLIGHT* light = AddLight(c.className, c.className, c.kind, Record(10, 100, 0.5f, 0.2f, 2));
    ASSERT_TRUE(light->GetBounds()) << c.className;
    ZBaseGeom* node = light->GetNode();
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(node->GetBoundCenter()[a], c.centre[a], 1e-4) << c.className;
      EXPECT_NEAR(node->GetBoundSize()[a], c.halfSize[a], 1e-4) << c.className;
    }
    // The extent is again the length of the half size plus 1.
    EXPECT_FLOAT_EQ(node->GetExtent(), node->GetBoundSize().Length() + 1.0f) << c.className;
  }
  EXPECT_NEAR(side, 47.94f, 0.01f);
  // Without a primitive nothing changes.
  ZGEOM* bare = Add("bare", "ZSPOTLIGHT");
  // With no record to read, GetBounds answers false and leaves the node as it was.
  EXPECT_FALSE(bare->GetBounds());
  EXPECT_EQ(bare->GetNode()->GetExtent(), 0.0f);
}

TEST_F(LightTest, SettersChangeOnlyTheirWordAndOnlyTheMultiplierMarksTheLight) {
  auto* omni = AddLight<ZOMNILIGHT>("omni", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  omni->SetNearRange(20);
  omni->SetFarRange(300);
  omni->SetColor(0xFF8000);
  // Three setters have run, and the light still counts as unchanged. Code that waits for the mark
  // will not notice a new range or colour.
  EXPECT_FALSE(omni->IsChanged());
  omni->SetMultiplier(2.5f);
  EXPECT_TRUE(omni->IsChanged());
  EXPECT_EQ(omni->GetNearRange(), 20.0f);
  EXPECT_EQ(omni->GetFarRange(), 300.0f);
  ZLightRecord record;
  // Read from the primitive itself, to show that the setters write through and keep no values of
  // their own.
  ASSERT_TRUE(prims->GetPointLight(omni->GetNode()->GetPrimitive(), &record));
  EXPECT_EQ(record.colour, 0xFF8000u);
  EXPECT_EQ(record.multiplier, 2.5f);

  auto* spot = AddLight<ZSPOTLIGHT>("spot", "ZSPOTLIGHT", LIGHTKIND_SPOT, Record(5, 50, 0.6f, 0.3f));
  // The record holds the fall-off first and the hot spot second, so 0.6 and 0.3 must not change
  // places on the way out.
  EXPECT_EQ(spot->GetHotSpotAngle(), 0.3f);
  EXPECT_EQ(spot->GetFallOffAngle(), 0.6f);
  EXPECT_EQ(spot->GetNearRange(), 5.0f);
  EXPECT_EQ(spot->GetFarRange(), 50.0f);
  // The base light has no record of its own to change.
  ZLIGHT* square = AddLight("square", "ZSPOTLIGHTSQUARE", LIGHTKIND_SPOTEX, Record(1, 2, 0.5f, 0.25f, 3));
  // Called through the base type, yet it reaches the extended record. The aspect of 3 must
  // survive, as only the colour may be written.
  square->SetColor(0xABCDEF);
  ASSERT_TRUE(prims->GetSpotLightEx(square->GetNode()->GetPrimitive(), &record));
  EXPECT_EQ(record.colour, 0xABCDEFu);
  EXPECT_EQ(record.aspect, 3.0f);
}

TEST_F(LightTest, ASharedPrimitiveIsCopiedBeforeAChangeExceptByGateLights) {
  auto* first = AddLight<ZOMNILIGHT>("first", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  u32 shared = first->GetNode()->GetPrimitive();
  // From here on the primitive counts as the scene's, which is what makes an ordinary light copy
  // it before a change.
  MarkScenePrimitives(renderer);
  auto* gate = static_cast<ZOMNILIGHT*>(Add("gate", "ZGateLightOmni"));
  gate->GetNode()->SetPrimitive(shared);

  first->SetFarRange(500);
  // The light now has a primitive of its own with 500, while the gate light still reads 100 from
  // the shared one.
  EXPECT_NE(first->GetNode()->GetPrimitive(), shared);
  EXPECT_EQ(first->GetFarRange(), 500.0f);
  EXPECT_EQ(gate->GetFarRange(), 100.0f);
  // A gate light changes the primitive it was given.
  gate->SetFarRange(700);
  // The gate light writes in place, so any other user of the primitive would see 700 as well. The
  // first light is spared because it took its copy earlier.
  EXPECT_EQ(gate->GetNode()->GetPrimitive(), shared);
  ZLightRecord record;
  prims->GetPointLight(shared, &record);
  EXPECT_EQ(record.farRange, 700.0f);
}

TEST_F(LightTest, SwitchingMarksTheLightAndTheNode) {
  ZLIGHT* light = AddLight("lamp", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  EXPECT_EQ(light->GetLightFlags(), 0u);
  // The light was off already, and the call still marks it as changed.
  light->TurnOff();
  EXPECT_EQ(light->GetLightFlags(), u32(LIGHTFLAG_CHANGED));
  EXPECT_FALSE(light->GetNode()->Has(ZBaseGeom::NoRoomLists));
  light->TurnOn();
  EXPECT_EQ(light->GetLightFlags(), u32(LIGHTFLAG_ON | LIGHTFLAG_CHANGED));
  // Switching on also touches the node: it gets NoRoomLists, which it did not have before.
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::NoRoomLists));
  light->SetChanged(false);
  light->SetUserFlag(true);
  light->MakeDynamic();
  EXPECT_TRUE(light->GetUserFlag());
  // The whole word is compared, so this also shows that neither the user flag nor MakeDynamic
  // marks the light as changed again.
  EXPECT_EQ(light->GetLightFlags(), u32(LIGHTFLAG_ON | LIGHTFLAG_USER | LIGHTFLAG_DYNAMIC));
  EXPECT_EQ(light->GetCollisionKey(), 1);
}

TEST_F(LightTest, ActivityAndDeletionReachTheLightLists) {
  database->SetListUser(MakeRuntimeListStore(4, 4));
  // Opens the runtime creation that the end of the test closes. The light is made, listed and
  // deleted within the two calls.
  database->BeginRuntimeCreation();
  ZLIGHT* light = AddLight("lamp", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  ZBaseGeom* node = light->GetNode();
  // Setting this flag is what gives the node its light list; clearing it further down gives the
  // list back and zeroes the handle.
  node->ModifyFlags(ZBaseGeom::HasLightList, 0);
  ASSERT_NE(node->GetLightListHandle(), 0u);
  ZBaseGeom* lit = Add("lit")->GetNode();
  lit->SetLightListHandle(database->GetListUser()->NewRuntimeList(lit));
  int capacity = 0;
  // A list is set in two steps: the nodes go into the scratch space, then SetList takes the given
  // number of them for the light's node. Here that is the one node lit.
  database->GetListUser()->GetScratch(&capacity)[0] = lit;
  database->GetListUser()->SetList(1, node);
  // Counts the light into the nodes of its list, so the light byte of lit goes from 0 to 1. The
  // list must be filled before this call.
  node->SetLightActive(true);
  ASSERT_EQ(lit->GetLightByte(), 1);

  // Switched off, the light is counted out of the nodes it lit and its list is found again.
  node->ModifyFlags(ZBaseGeom::LightListDirty, 0);
  node->Deactivate();
  EXPECT_TRUE(light->IsChanged());
  EXPECT_TRUE(node->Has(ZBaseGeom::LightChanged | ZBaseGeom::Inactive));
  EXPECT_FALSE(node->Has(ZBaseGeom::LightListDirty));
  // Cleared so that the next check can only be met by Activate.
  light->SetChanged(false);
  node->Activate();
  EXPECT_TRUE(light->IsChanged());
  EXPECT_FALSE(node->Has(ZBaseGeom::Inactive));
  EXPECT_FALSE(node->Has(ZBaseGeom::LightListDirty));
  // Deleted, it leaves the lists of the nodes it lit.
  node->ModifyFlags(0, ZBaseGeom::HasLightList);
  EXPECT_EQ(node->GetLightListHandle(), 0u);
  // Starts at -1, so the 0 below must come from GetList and is not just left over.
  int count = -1;
  database->GetListUser()->GetList(&count, lit->GetLightListHandle());
  EXPECT_EQ(count, 0);
  delete light;
  database->EndRuntimeCreation();
}

TEST_F(LightTest, ALightSwitchedOffOrDeletedIsCountedOutOfTheNodesItLit) {
  ListUser* lists = MakeRuntimeListStore(4, 4);
  database->SetListUser(lists);
  ZBaseGeom* lit = Add("lit")->GetNode();
  // The lit node needs a list of its own to hold the lights that reach it.
  lit->SetLightListHandle(lists->NewRuntimeList(lit));
  // Makes a light that already shines on lit. The steps keep their order: the list handle first,
  // then the scratch entry, SetList, and the count last.
  auto light = [&](const char* name) {
    ZLIGHT* lamp = AddLight(name, "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
    ZBaseGeom* node = lamp->GetNode();
    node->SetLightListHandle(lists->NewRuntimeList(node));
    int capacity = 0;
    lists->GetScratch(&capacity)[0] = lit;
    lists->SetList(1, node);
    node->SetLightActive(true);
    return lamp;
  };
  ZLIGHT* switched = light("switched");
  ZLIGHT* deleted = light("deleted");
  // Two lights shine on the node, and the byte counts them. Switching one off and deleting the
  // other must each take away exactly one: 2, 1, 0.
  ASSERT_EQ(lit->GetLightByte(), 2);
  switched->GetNode()->Deactivate();
  EXPECT_EQ(lit->GetLightByte(), 1);
  EXPECT_EQ(switched->GetNode()->GetLightByte(), 0);
  delete deleted;
  EXPECT_EQ(lit->GetLightByte(), 0);
}

TEST_F(LightTest, PropertiesOfBothFormatsSetTheBoundsFlag) {
  Properties current;
  // The third integer, 1, is what sets LIGHTFLAG_INBOUNDS. The two zeros before it leave no flag
  // behind.
  WriteLightSection(current, 1);
  current.WriteDouble(1);  // a spot section of the older format: three values
  current.WriteDouble(2);
  current.WriteDouble(3);
  current.WriteGroup();
  // Placed behind the last section. Reading it back proves that ReadProperties used up its own
  // values and no more.
  current.WriteLong(99);
  DBLK block = current.Read();
  ZLIGHT* spot = static_cast<ZLIGHT*>(Add("spot", "ZSPOTLIGHT"));
  spot->ReadProperties(&block);
  EXPECT_EQ(spot->GetLightFlags(), u32(LIGHTFLAG_INBOUNDS));
  EXPECT_FALSE(spot->IsExcludedFromBounds());
  s32 next = 0;
  block.GetInts(&next, 1);
  EXPECT_EQ(next, 99);

  // The older format leads with a double, then two shapes of further values.
  for (bool intFirst : {true, false}) {
    Properties old;
    old.WriteDouble(1);
    old.WriteFloat(2);
    if (intFirst) {
      old.WriteLong(3);
      old.WriteFloat(4);
    } else {
      old.WriteFloat(3);
      for (int i = 0; i < 3; ++i) old.WriteLong(i);
    }
    WriteLightSection(old, 0);
    old.WriteGroup();
    old.WriteLong(42);
    DBLK oldBlock = old.Read();
    ZLIGHT* omni = static_cast<ZLIGHT*>(Add("omni", "ZOMNILIGHT"));
    // Emptied on each round, so the message must come from this very read.
    log.Clear();
    omni->ReadProperties(&oldBlock);
    EXPECT_TRUE(log.Contains("ROOT")) << log.text();
    // The third integer is 0 here, so the light stays out of its group's bounds.
    EXPECT_TRUE(omni->IsExcludedFromBounds());
    oldBlock.GetInts(&next, 1);
    EXPECT_EQ(next, 42);
  }
}

TEST_F(LightTest, SaveDataAndCopiesKeepTheFlagsAndTheLightDisplay) {
  ZLIGHT* light = AddLight("lamp", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  light->TurnOn();
  light->SetUserFlag(true);
  ZLIGHT* restored = static_cast<ZLIGHT*>(Add("restored", "ZOMNILIGHT"));
  ASSERT_TRUE(SaveAndLoad(light, restored));
  EXPECT_EQ(restored->GetLightFlags(), light->GetLightFlags());

  // Switched on after the first two lights were made, so only the lights created from here on
  // start with the drawing flag.
  database->SetLightDisplay(true);
  ZLIGHT* shown = static_cast<ZLIGHT*>(Add("shown", "ZSPOTLIGHT"));
  EXPECT_TRUE(shown->GetFlags() & GEOMDEBUG_DRAW);
  // While lights are displayed they count in the bounds, although no properties were read to ask
  // for it.
  EXPECT_FALSE(shown->IsExcludedFromBounds());
  ZLIGHT* copy = static_cast<ZLIGHT*>(Add("copy", "ZOMNILIGHT"));
  // The source was made before the display was switched on. Taking over its flags must not cost
  // the copy its own drawing flag.
  copy->CopyFrom(light);
  EXPECT_EQ(copy->GetLightFlags(), light->GetLightFlags());
  EXPECT_TRUE(copy->GetFlags() & GEOMDEBUG_DRAW);
}

TEST_F(LightTest, DebugShapesFollowTheKind) {
  RecordingView view;
  ZMat3 mat;
  mat.SetIdentity();
  ZLIGHT* omni = AddLight("omni", "ZOMNILIGHT", LIGHTKIND_POINT, Record(10, 100));
  ZLIGHT* spot = AddLight("spot", "ZSPOTLIGHT", LIGHTKIND_SPOT, Record(10, 100, 0.5f, 0.25f));
  ZLIGHT* square = AddLight("square", "ZSPOTLIGHTSQUARE", LIGHTKIND_SPOTEX, Record(10, 100, 0.5f, 0.25f, 2));
  omni->Draw(&view, nullptr, mat, {});
  // Without a debug switch a light draws nothing, not even its marker.
  EXPECT_TRUE(view.shapes.empty());
  omni->SetDebugDisplay(true);
  // This light gets bit 8 instead of the display, which is why its marker carries the exclamation
  // mark.
  spot->SetDebugBit8(true);
  square->SetDebugDisplay(true);
  for (ZLIGHT* light : {omni, spot, square}) light->Draw(&view, nullptr, mat, {});
  // The wide shape pairs the fall-off angle with the far range of 100, and the narrow one pairs
  // the hot spot with the near range of 10. The square spot draws the narrow one first and has no
  // marker.
  EXPECT_EQ(view.shapes, (Seen{"marker", "sphere 100", "sphere 10", "marker!", "cone 0.5 100", "cone 0.25 10",
                               "square 0.25 10 2", "square 0.5 100 2"}));
}

// The user light's section: type, colour, background colour, then the six floats.
void WriteUserLight(Properties& block, s32 type) {
  // The ZLIGHT section has to come first, with the light left out of the bounds.
  block.WriteLong(0);
  block.WriteLong(0);
  block.WriteLong(0);
  block.WriteGroup();
  block.WriteLong(type);
  block.WriteLong(0x112233);
  block.WriteLong(0);
  // In order: multiplier, near range, far range, hot spot and fall-off in degrees, and aspect.
  for (float value : {1.5f, 10.0f, 200.0f, 20.0f, 40.0f, 2.0f}) block.WriteFloat(value);
  block.WriteGroup();
}

TEST_F(LightTest, UserLightsMakeAPrimitiveOfTheirTypesKind) {
  // The list store must be in place before the properties are read, because the box is made during
  // that read.
  database->SetListUser(new ListUser());
  struct Case {
    s32 type;
    // The getter that fits the type. It answers false for a primitive of another kind, so its
    // success proves the kind.
    bool (ZPrimControlBase::*get)(u32, ZLightRecord*);
  };
  const Case cases[] = {{ZUSERLIGHT::Omni, &ZPrimControlBase::GetPointLight},
                        {ZUSERLIGHT::Spot, &ZPrimControlBase::GetSpotLight},
                        {ZUSERLIGHT::SpotSquare, &ZPrimControlBase::GetSpotLightEx}};
  for (const Case& c : cases) {
    Properties properties;
    WriteUserLight(properties, c.type);
    DBLK block = properties.Read();
    auto* light = static_cast<ZUSERLIGHT*>(Add("user", "ZUSERLIGHT"));
    light->ReadProperties(&block);
    u32 primitive = light->GetNode()->GetPrimitive();
    ZLightRecord record;
    ASSERT_TRUE((prims->*c.get)(primitive, &record)) << c.type;
    EXPECT_EQ(record.colour, 0x112233u);
    EXPECT_EQ(record.multiplier, 1.5f);
    EXPECT_EQ(record.nearRange, 10.0f);
    EXPECT_EQ(record.farRange, 200.0f);
    if (c.type != ZUSERLIGHT::Omni) {
      // The section gives degrees and the record holds radians: 20 becomes about 0.349 and 40
      // about 0.698.
      EXPECT_NEAR(record.hotSpot, 20.0f * 0.017453292f, 1e-6);
      EXPECT_NEAR(record.fallOff, 40.0f * 0.017453292f, 1e-6);
    }
    // The aspect of 2 is in the data for all three types, but only the square spot takes it over.
    EXPECT_EQ(record.aspect, c.type == ZUSERLIGHT::SpotSquare ? 2.0f : 0.0f);
    // With the scene's light lists the box is made at once: a cube of the far range.
    EXPECT_TRUE(light->IsChanged());
    // The spot types get this cube as well, not the narrower box of a cone.
    EXPECT_EQ(light->GetNode()->GetBoundSize(), (ZVec3{200, 200, 200}));
  }
}

TEST_F(LightTest, UserLightsOfOtherTypesGetNoPrimitiveAndEnvironmentIsRefused) {
  Properties unknown;
  // A type without a kind of its own is passed over quietly: no primitive, and so no bounds. The
  // environment type below fails a check instead.
  WriteUserLight(unknown, 4);
  DBLK block = unknown.Read();
  auto* light = static_cast<ZUSERLIGHT*>(Add("user", "ZUSERLIGHT"));
  light->ReadProperties(&block);
  EXPECT_EQ(light->GetNode()->GetPrimitive(), 0u);
  EXPECT_FALSE(light->GetBounds());
  EXPECT_EQ(light->GetNode()->GetExtent(), 0.0f);

  Properties environment;
  WriteUserLight(environment, ZUSERLIGHT::Environment);
  DBLK environmentBlock = environment.Read();
  // Must be in place before the read, since it catches the fatal error that the failed check
  // raises.
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(Add("env", "ZUSERLIGHT")->ReadProperties(&environmentBlock),
                     "a user light is no environment light");
}

class GateLightTest : public LightTest {
 protected:
  // A master of the class whose properties name the slaves.
  ZLIGHT* AddMaster(const char* className, std::initializer_list<u32> slaves) {
    // The record is written as a point light whatever the class, so this suits masters of the omni
    // kind.
    ZLIGHT* master = AddLight("master", className, LIGHTKIND_POINT, Record(10, 100));
    Properties properties;
    WriteLightSection(properties);
    properties.WriteGroup();
    std::vector<u32> refs(slaves);
    // The size is in bytes, four for each reference, so two slaves make 8.
    properties.WritePayload(DBLK_GEOMREFTAB, refs.data(), u32(refs.size() * 4));
    properties.WriteGroup();
    DBLK block = properties.Read();
    master->ReadProperties(&block);
    return master;
  }
};

TEST_F(GateLightTest, MastersSwitchTheirSlavesAndTakeThemAlong) {
  ZLIGHT* first = AddLight("first", "ZGateLightOmni", LIGHTKIND_POINT, Record(10, 100));
  ZLIGHT* second = AddLight("second", "ZGateLightOmni", LIGHTKIND_POINT, Record(10, 100));
  // Taken while both lights live. The master's table holds references and not pointers, and the
  // test needs one after the light is gone.
  u32 firstRef = Ref(first), secondRef = Ref(second);
  ZLIGHT* master = AddMaster("ZGateLightMaster", {firstRef, secondRef});
  // The table has one entry per slave; the master itself is not in it.
  ASSERT_EQ(static_cast<ZGateLightMaster*>(master)->GetSlaves()->GetCount(), 2);
  master->TurnOn();
  for (ZLIGHT* light : {first, second, master}) EXPECT_TRUE(light->GetLightFlags() & LIGHTFLAG_ON);
  master->TurnOff();
  for (ZLIGHT* light : {first, second, master}) EXPECT_FALSE(light->GetLightFlags() & LIGHTFLAG_ON);

  // A slave that is gone is passed over; the others and the master take the multiplier.
  delete second;
  master->SetMultiplier(3.0f);
  ZLightRecord record;
  prims->GetPointLight(first->GetNode()->GetPrimitive(), &record);
  EXPECT_EQ(record.multiplier, 3.0f);
  prims->GetPointLight(master->GetNode()->GetPrimitive(), &record);
  EXPECT_EQ(record.multiplier, 3.0f);
  EXPECT_TRUE(master->IsChanged());

  // The master's end deletes the slaves that are left, so the pointer to the first light may not
  // be used after this.
  delete master;
  EXPECT_FALSE(Alive(firstRef));
}

TEST_F(GateLightTest, GateLightsReadTheirMasterAndGate) {
  // All three classes are tried, as each must read the same two references after its light
  // sections.
  for (const char* className : {"ZGateLightOmni", "ZGateLightSpot", "ZGateLightSquareSpot"}) {
    Properties properties;
    WriteLightSection(properties);
    properties.WriteGroup();
    // The numbers are plain references with no geom behind them. Reading only stores them and
    // looks nothing up.
    properties.WriteGeomRef(11);
    properties.WriteGeomRef(12);
    properties.WriteGroup();
    properties.WriteLong(77);
    DBLK block = properties.Read();
    ZGEOM* light = Add("gate", className);
    light->ReadProperties(&block);
    s32 next = 0;
    block.GetInts(&next, 1);
    // The 77 lies behind the last group mark, so it comes next only if the reader took exactly its
    // own section.
    EXPECT_EQ(next, 77) << className;
  }
  Properties properties;
  WriteLightSection(properties);
  properties.WriteGroup();
  properties.WriteGeomRef(11);
  properties.WriteGeomRef(12);
  properties.WriteGroup();
  DBLK block = properties.Read();
  auto* gate = static_cast<ZGateLightOf<ZOMNILIGHT>*>(Add("gate", "ZGateLightOmni"));
  gate->ReadProperties(&block);
  // The master comes first in the data and the gate second; swapping the two reads would show
  // here.
  EXPECT_EQ(gate->GetMasterLight(), 11u);
  EXPECT_EQ(gate->GetGate(), 12u);
}

TEST_F(GateLightTest, EveryLightClassIsALightOfItsFamily) {
  struct Case {
    const char* className;
    // The nearest family class expected above the light. IsKindOf must also hold for ZLIGHT,
    // further up.
    u32 parentType;
  };
  const Case cases[] = {
      {"ZGateLightMaster", GEOMTYPE_ZOMNILIGHT},
      {"ZGateLightSpotMaster", GEOMTYPE_ZSPOTLIGHT},
      {"ZGateLightSquareSpotMaster", GEOMTYPE_ZSPOTLIGHTSQUARE},
      {"ZGateLightOmni", GEOMTYPE_ZOMNILIGHT},
      {"ZGateLightSpot", GEOMTYPE_ZSPOTLIGHT},
      {"ZGateLightSquareSpot", GEOMTYPE_ZSPOTLIGHTSQUARE},
      {"ZUSERLIGHT", GEOMTYPE_ZLIGHT},
  };
  for (const Case& c : cases) {
    ZGEOM* light = Add("light", c.className);
    ASSERT_NE(light, nullptr) << c.className;
    EXPECT_TRUE(light->IsKindOf(c.parentType)) << c.className;
    EXPECT_TRUE(light->IsKindOf(GEOMTYPE_ZLIGHT)) << c.className;
  }
  // The base class makes no geoms.
  EXPECT_EQ(Add("none", "ZLIGHT"), nullptr);
}

}  // namespace
