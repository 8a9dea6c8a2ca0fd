// Environment lights: their properties in every layout, the character environments found at set-up,
// the light value written into their own primitive, and the computed light lists of world-file
// scenes, which take a room's environment as a node's first light.
#include "engine/geomsbase/zenvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/listusercomputed.h"
#include "engine/geomsbase/zroom.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

using Names = std::vector<std::string>;

class EnvironmentTest : public PrimTest {
 protected:
  // Both records go into the writer before Install, and the tests then refer to them by the
  // numbers kept here. The colour 0x404040 and multiplier 1 are the starting values that the light
  // value test compares with.
  EnvironmentTest() {
    ZLightRecord ambient;
    ambient.colour = 0x404040;
    ambient.multiplier = 1.0f;
    constantLight = scene.Light(LIGHTKIND_CONSTANT, ambient);
    // A unit quad in the xy plane around the node's origin.
    quad = scene.Mesh({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 3}});
    scene.Install(renderer, 0x10000);
  }

  // Builds an environment as a scene file would: the section of the light base class first, then
  // four values in the order ambient, fog, character light, character shadow. Ambient and fog are
  // on for each environment made here; the last two are the caller's choice.
  ZENVIRONMENT* Environment(const char* name, ZGEOM* parent, s32 characterLight = 0,
                            s32 characterShadow = 0) {
    auto* environment = static_cast<ZENVIRONMENT*>(Add(name, "ZENVIRONMENT", parent));
    Properties properties;
    WriteLightSection(properties);
    for (s32 value : {1, 1, characterLight, characterShadow}) properties.WriteLong(value);
    properties.WriteGroup();
    DBLK block = properties.Read();
    environment->ReadProperties(&block);
    return environment;
  }
  // Three zeros closed as a group of their own. ReadProperties expects this group ahead of the
  // environment's values, so leaving it out would shift what is read after it.
  static void WriteLightSection(Properties& block) {
    for (int i = 0; i < 3; ++i) block.WriteLong(0);
    block.WriteGroup();
  }

  PrimBufferWriter scene;
  u32 constantLight = 0;
  u32 quad = 0;
};

TEST_F(EnvironmentTest, PropertiesOfEveryLayoutGiveAmbientFogAndCharacterFlags) {
  // The functions write just the environment's own values, and no version number goes with them,
  // so the reader has to tell the layouts apart by what the group holds. The logged strings are
  // the pieces that must appear in the log; an empty list means no complaint about an old file.
  struct Case {
    const char* layout;
    void (*write)(Properties&);
    u32 flags;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"current",
       [](Properties& p) {
         // Ambient off, fog on, character light on, character shadow off, which gives the two
         // flags expected below.
         for (s32 v : {0, 1, 1, 0}) p.WriteLong(v);
       },
       ENVFLAG_FOG | ENVFLAG_CHARACTERLIGHT,
       {}},
      {"before the character settings",
       [](Properties& p) {
         // Two values hold ambient and fog alone, and the character flags must then come out
         // clear.
         for (s32 v : {1, 0}) p.WriteLong(v);
       },
       ENVFLAG_AMBIENT,
       {}},
      {"oldest",
       [](Properties& p) {
         // The oldest form has three floats ahead of the two switches. They must be skipped, or
         // their bits would be taken for the switches.
         for (float v : {1.0f, 2.0f, 3.0f}) p.WriteFloat(v);
         for (s32 v : {1, 1}) p.WriteLong(v);
       },
       ENVFLAG_AMBIENT | ENVFLAG_FOG,
       {"Old scene file ", ": Please resave", ". Please resave."}},
  };
  for (const Case& c : cases) {
    Properties properties;
    WriteLightSection(properties);
    c.write(properties);
    properties.WriteGroup();
    // A marker behind the environment's group. Reading it back as 77 shows that the reader
    // consumed its group completely and nothing beyond it, which the next reader in a file depends
    // on.
    properties.WriteLong(77);
    DBLK block = properties.Read();
    auto* environment = static_cast<ZENVIRONMENT*>(Add("env", "ZENVIRONMENT"));
    // A new environment starts with ambient and fog on, so the cases with a 0 also prove that
    // reading clears a flag and does not merely add to the defaults.
    EXPECT_EQ(environment->GetLightFlags(), u32(ENVFLAG_AMBIENT | ENVFLAG_FOG));
    // The cases share one log, so it is emptied to keep an earlier message from satisfying or
    // failing the checks of this one.
    log.Clear();
    environment->ReadProperties(&block);
    EXPECT_EQ(environment->GetLightFlags(), c.flags) << c.layout;
    EXPECT_EQ(environment->IsAmbientEnabled(), (c.flags & ENVFLAG_AMBIENT) != 0) << c.layout;
    EXPECT_EQ(environment->IsFogEnabled(), (c.flags & ENVFLAG_FOG) != 0) << c.layout;
    for (const std::string& line : c.logged) EXPECT_TRUE(log.Contains(line)) << c.layout << log.text();
    if (c.logged.empty()) {
      EXPECT_FALSE(log.Contains("Old scene file")) << c.layout;
    }
    s32 next = 0;
    block.GetInts(&next, 1);
    EXPECT_EQ(next, 77) << c.layout;
  }
}

// The link goes by name and parent: street finds the two environments in town whose names are its
// own plus the character suffixes. An environment without such neighbours, like yard, points to
// itself, so callers get a usable pointer either way.
TEST_F(EnvironmentTest, APlainEnvironmentLinksToTheCharacterEnvironmentsBesideIt) {
  ZGROUP* town = AddGroup("town");
  ZGROUP* other = AddGroup("other");
  ZENVIRONMENT* lighting = Environment("street_env_character_light", town, 1, 0);
  ZENVIRONMENT* plain = Environment("street", town);
  ZENVIRONMENT* shadows = Environment("street_env_character_shadow", town, 0, 1);
  ZENVIRONMENT* elsewhere = Environment("yard", other);
  // All four are in the scene before the first PreInit. With plain set up between the two
  // character environments, the links must come out right whether a neighbour's own set-up has run
  // or is still to come.
  for (ZENVIRONMENT* each : {lighting, plain, shadows, elsewhere}) each->PreInit();
  EXPECT_EQ(plain->GetCharacterLightEnv(), lighting);
  EXPECT_EQ(plain->GetCharacterShadowEnv(), shadows);
  EXPECT_EQ(elsewhere->GetCharacterLightEnv(), elsewhere);
  EXPECT_EQ(elsewhere->GetCharacterShadowEnv(), elsewhere);
  // A character environment keeps pointing to itself.
  EXPECT_EQ(lighting->GetCharacterLightEnv(), lighting);
  EXPECT_EQ(shadows->GetCharacterShadowEnv(), shadows);

  // A loaded game keeps the flags the scene set up; set-up finds the links again.
  ZENVIRONMENT* restored = Environment("street", other);
  ASSERT_TRUE(SaveAndLoad(lighting, restored));
  // The mask keeps bits 12 to 15, where the ambient and fog flags lie, and leaves the lower bits
  // out of the comparison.
  EXPECT_EQ(restored->GetLightFlags() & 0xF000u, u32(ENVFLAG_AMBIENT | ENVFLAG_FOG));
}

// Both nodes begin on the same primitive. Writing through the first gives it a primitive of its
// own, with the colour carried over and the multiplier changed to 0.25, while the second still
// reads 1. Changing the shared record in place would have altered both lights.
TEST_F(EnvironmentTest, TheLightValueGoesIntoTheEnvironmentsOwnPrimitive) {
  ZENVIRONMENT* first = Environment("first", nullptr);
  ZENVIRONMENT* second = Environment("second", nullptr);
  for (ZENVIRONMENT* each : {first, second}) each->GetNode()->SetPrimitive(constantLight);
  // The flag is cleared first, so that finding it set afterwards can be put down to SetLightValue.
  first->SetChanged(false);
  first->SetLightValue(0.25f);
  EXPECT_TRUE(first->IsChanged());
  ZLightRecord record;
  ASSERT_NE(first->GetNode()->GetPrimitive(), constantLight);
  ASSERT_TRUE(prims->GetConstantLight(first->GetNode()->GetPrimitive(), &record));
  EXPECT_EQ(record.multiplier, 0.25f);
  EXPECT_EQ(record.colour, 0x404040u);
  ASSERT_TRUE(prims->GetConstantLight(second->GetNode()->GetPrimitive(), &record));
  EXPECT_EQ(record.multiplier, 1.0f);
  // No extent, and nothing of a user flag.
  EXPECT_TRUE(first->GetBounds());
  EXPECT_EQ(first->GetNode()->GetExtent(), 0.0f);
  first->SetUserFlag(true);
  EXPECT_FALSE(first->GetUserFlag());
}

// A room's light group is the environment nearest above it, which gives the figures drawn in it
// their ambient light; a scene without one leaves its rooms without.
TEST_F(EnvironmentTest, ARoomsLightGroupIsTheEnvironmentNearestAboveIt) {
  // The environment called outside is a child of level beside the hall, not an ancestor of it. The
  // search therefore looks among the room's own children and then among its parent's. The answer
  // changes as soon as an environment is added, with no set-up call in between.
  ZGEOM* level = AddGroup("level");
  auto* hall = static_cast<ZROOM*>(Add("hall", "ZROOM", level));
  EXPECT_EQ(hall->GetLightGroupNode(), nullptr);
  EXPECT_EQ(hall->GetEnvironment(), nullptr);
  ZENVIRONMENT* outside = Environment("outside", level);
  EXPECT_EQ(hall->GetLightGroupNode(), outside->GetNode());
  EXPECT_EQ(hall->GetEnvironment(), outside);
  ZENVIRONMENT* own = Environment("own", hall);
  EXPECT_EQ(hall->GetLightGroupNode(), own->GetNode()) << "the room's own comes before its parent's";
  EXPECT_EQ(hall->GetEnvironment(), own);
}

// The computed store of world-file scenes.
class ComputedListTest : public EnvironmentTest {
 protected:
  ComputedListTest() {
    lists = new ListUserComputed(nullptr);
    database->SetListUser(lists);
    hall = static_cast<ZROOM*>(Add("hall", "ZROOM"));
    crate = Add("crate", "ZSTDOBJ", hall);
    crate->GetNode()->SetPrimitive(quad);
    // A thin slab around the origin, reaching 0.1 up and down in z. The light positions in the
    // tests are chosen against this box.
    crate->GetNode()->SetBox({0, 0, 0}, {1, 1, 0.1f});
  }
  // A light of the class and kind at the position, its box from its record.
  ZGEOM* Light(const char* name, const char* className, u32 kind, ZVec3 pos, const ZLightRecord& record,
               ZGEOM* parent = nullptr) {
    ZGEOM* light = Add(name, className, parent ? parent : hall);
    u32 primitive = prims->CreateLight(kind);
    // A kind that is neither point nor spot is written as a square spot, so a test that passes
    // another kind would get the wrong record.
    kind == LIGHTKIND_POINT  ? prims->SetPointLight(primitive, record)
    : kind == LIGHTKIND_SPOT ? prims->SetSpotLight(primitive, record)
                             : prims->SetSpotLightEx(primitive, record);
    light->GetNode()->SetPrimitive(primitive);
    light->GetNode()->SetPos(pos);
    // The box is derived from the light's record, so the primitive has to be attached before this
    // call; without a box the light could not be matched against the nodes it reaches.
    light->GetBounds();
    return light;
  }
  ZGEOM* Omni(const char* name, ZVec3 pos, float range) {
    ZLightRecord record;
    record.farRange = range;
    return Light(name, "ZOMNILIGHT", LIGHTKIND_POINT, pos, record);
  }
  // Builds a new list for the node on each call, so lights added since the last one are taken in.
  // The names keep the list's order, which the tests compare as well.
  Names LightsOf(ZGEOM* geom) {
    int count = 0;
    ZBaseGeom** lights = lists->GetList(&count, lists->NewRuntimeList(geom->GetNode()));
    Names names;
    for (int i = 0; i < count; ++i) names.push_back(lights[i]->GetName());
    return names;
  }

  ListUserComputed* lists;
  ZROOM* hall;
  ZGEOM* crate;
};

TEST_F(ComputedListTest, ARoomsEnvironmentComesFirstThenTheLightsThatReachTheNode) {
  ZGEOM* sub = AddGroup("sub", hall);
  (void)sub;
  Environment("ambience", hall);
  // With the crate at the origin, near reaches from 3 units away with a range of 10. The light
  // called short stops 1 unit above the origin, clear of the slab's 0.1, and far ends 40 units
  // away.
  Omni("near", {0, 0, 3}, 10);
  Omni("short", {0, 0, 5}, 4);
  Omni("far", {0, 0, 50}, 10);
  ZLightRecord spot;
  spot.farRange = 20;
  spot.fallOff = 0.3f;
  // Spots look along their +z: one at the crate from below, one away from it.
  Light("spotAt", "ZSPOTLIGHT", LIGHTKIND_SPOT, {0, 0, -5}, spot);
  ZGEOM* away = Light("spotAway", "ZSPOTLIGHT", LIGHTKIND_SPOT, {0, 0, 5}, spot);
  (void)away;
  spot.aspect = 4.0f;
  Light("squareAt", "ZSPOTLIGHTSQUARE", LIGHTKIND_SPOTEX, {0, 0, -10}, spot);
  // The environment leads, and the lights that reach the crate follow in the order they were
  // added. The empty group in the hall adds nothing to the list.
  EXPECT_EQ(LightsOf(crate), (Names{"ambience", "near", "spotAt", "squareAt"}));

  // A node outside every room has no lights; an environment above the room still serves it.
  ZGEOM* loose = Add("loose", "ZSTDOBJ");
  EXPECT_TRUE(LightsOf(loose).empty());
  // A room inside a room inherits the environment but not the lamps: the lights of hall do not
  // appear for a node in inner.
  ZROOM* inner = static_cast<ZROOM*>(Add("inner", "ZROOM", hall));
  ZGEOM* box = Add("box", "ZSTDOBJ", inner);
  box->GetNode()->SetPrimitive(quad);
  EXPECT_EQ(LightsOf(box), Names{"ambience"});
}

TEST_F(ComputedListTest, MoreThanEightLightsAreCutToEightWithAWarning) {
  Environment("ambience", hall);
  // The lamps are spaced 0.1 apart, all well within range of the crate. With the environment that
  // makes ten candidates, so the eight kept are the environment and seven lamps.
  for (int i = 0; i < 9; ++i) Omni(("lamp" + std::to_string(i)).c_str(), {float(i) * 0.1f, 0, 2}, 10);
  Names lights = LightsOf(crate);
  ASSERT_EQ(lights.size(), 8u);
  EXPECT_EQ(lights[0], "ambience");
  EXPECT_TRUE(log.Contains("WARNING: More than 8 lights on crate"));
}

TEST_F(ComputedListTest, AMovedLightMarksTheNodesOfItsRoomThatItsBoxMeets) {
  ZGEOM* lamp = Omni("lamp", {0, 0, 3}, 10);
  ZGEOM* distant = Add("distant", "ZSTDOBJ", hall);
  distant->GetNode()->SetPos({100, 0, 0});
  distant->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  // The second argument of ModifyFlags clears bits. Both nodes start unmarked, so a mark found
  // later comes from MarkListChanged.
  crate->GetNode()->ModifyFlags(0, ZBaseGeom::LightChanged);
  distant->GetNode()->ModifyFlags(0, ZBaseGeom::LightChanged);
  // The lamp's range of 10 around (0, 0, 3) covers the crate at the origin but ends far short of
  // the node at x = 100, which keeps its list.
  lists->MarkListChanged(lamp->GetNode());
  EXPECT_TRUE(crate->GetNode()->Has(ZBaseGeom::LightChanged));
  EXPECT_FALSE(distant->GetNode()->Has(ZBaseGeom::LightChanged));
}

}  // namespace
