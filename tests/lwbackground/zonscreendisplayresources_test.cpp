/*
 * Checks the fixed tables that link names and kind numbers to the display's resources.
 * TextureIndex finds a texture by its place among the texture entries of the property template,
 * and the icon and item lookups are compared against its answer, so a renamed or moved entry shows
 * up here. Crosshair kinds lead to geom names, which must occur in the same template. Numbers
 * outside a table's range give -1 or null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "LWBackground/zonscreendisplay.h"

namespace {

TEST(OnScreenDisplayResourcesTest, TexturesAreFoundByTheirPlaceInTheTemplate) {
  EXPECT_EQ(ZOnScreenDisplay::TextureIndex("hlthInd"), 0);
  EXPECT_EQ(ZOnScreenDisplay::TextureIndex("EmptyHands"), 1);
  // The texture table is read by these numbers, so a texture entry inserted earlier in the
  // template shifts the ones behind it.
  EXPECT_EQ(ZOnScreenDisplay::TextureIndex("imgBorders"), 35);
  EXPECT_EQ(ZOnScreenDisplay::TextureIndex("imgHeroMap"), 57);
  // A name that only begins another entry, a geom reference and nothing at all name no texture.
  for (const char* name :
       std::initializer_list<const char*>{"imgPrimary", "amScoutV", "chGun", "", "lObjs", nullptr})
    EXPECT_EQ(ZOnScreenDisplay::TextureIndex(name), -1) << (name ? name : "(null)");
}

TEST(OnScreenDisplayResourcesTest, IconKindsNameTheirTextures) {
  EXPECT_EQ(ZOnScreenDisplay::ProjectedIconTexture(1), ZOnScreenDisplay::TextureIndex("amTalk"));
  EXPECT_EQ(ZOnScreenDisplay::ProjectedIconTexture(11), ZOnScreenDisplay::TextureIndex("amItem"));
  EXPECT_EQ(ZOnScreenDisplay::ProjectedIconTexture(12), ZOnScreenDisplay::TextureIndex("am50P"));
  EXPECT_EQ(ZOnScreenDisplay::MapIconTexture(0), ZOnScreenDisplay::TextureIndex("imgPrimaryGreen"));
  EXPECT_EQ(ZOnScreenDisplay::MapIconTexture(12), 57);
  // Kind 0 is refused for projected icons, whose kinds begin at 1, but is a valid map icon kind.
  for (s32 kind : {-1, 0, 13}) EXPECT_EQ(ZOnScreenDisplay::ProjectedIconTexture(kind), -1) << kind;
  for (s32 kind : {-1, 13}) EXPECT_EQ(ZOnScreenDisplay::MapIconTexture(kind), -1) << kind;
  for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind)
    EXPECT_GE(ZOnScreenDisplay::ProjectedIconTexture(kind), 0) << kind;
  for (s32 kind = 0; kind < ZOnScreenDisplay::MapIconKinds; ++kind)
    EXPECT_GE(ZOnScreenDisplay::MapIconTexture(kind), 0) << kind;
}

TEST(OnScreenDisplayResourcesTest, CrossHairKindsNameTheirGeoms) {
  EXPECT_EQ(ZOnScreenDisplay::CrossHairGeomName(0), nullptr);
  EXPECT_STREQ(ZOnScreenDisplay::CrossHairGeomName(1), "chGun");
  EXPECT_STREQ(ZOnScreenDisplay::CrossHairGeomName(15), "chMoveFriend");
  EXPECT_STREQ(ZOnScreenDisplay::CrossHairGeomName(16), "chSniper");
  EXPECT_STREQ(ZOnScreenDisplay::CrossHairGeomName(17), "chBinoculars");
  EXPECT_STREQ(ZOnScreenDisplay::CrossHairGeomName(19), "chShotgunS");
  EXPECT_EQ(ZOnScreenDisplay::CrossHairGeomName(20), nullptr);
  EXPECT_EQ(ZOnScreenDisplay::CrossHairGeomName(-1), nullptr);
  // Every crosshair name is a geom reference of the template.
  for (s32 kind = 1; kind < ZOnScreenDisplay::CrossHairKinds; ++kind) {
    // Type and semicolon are part of the search text, so the whole name has to match.
    std::string entry = std::string("ZGEOMREF ") + ZOnScreenDisplay::CrossHairGeomName(kind) + ";";
    EXPECT_NE(std::strstr(ZOnScreenDisplay::PropertyTemplate, entry.c_str()), nullptr) << entry;
  }
}

struct ItemIconCase {
  const char* itemClass;
  const char* texture;
};

class ItemIconTest : public ::testing::TestWithParam<ItemIconCase> {};

// A null texture in a row stands for an expected index of -1, the answer for an unknown item
// class. A null class is different: it shows the empty hands.
TEST_P(ItemIconTest, ItemClassesShowTheirIcons) {
  const int expected = GetParam().texture ? ZOnScreenDisplay::TextureIndex(GetParam().texture) : -1;
  EXPECT_EQ(ZOnScreenDisplay::ItemIconTexture(GetParam().itemClass), expected);
}

// The rocket's class name begins with the launcher's, yet each has its own icon, so the longer
// name must not be taken for the shorter one. Upper and lower case make no difference, as the two
// spellings of the launcher show.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemIconTest,
    ::testing::Values(ItemIconCase{"RPG7VRocket", "imgDragunov"}, ItemIconCase{"Rpg7V", "imgRPG7V"},
                      ItemIconCase{"rpg7v", "imgRPG7V"}, ItemIconCase{"FIRSTAID_LARGE", "imgMedic"},
                      ItemIconCase{"MachineGunPKMSN2_Hand", "imgPKMSN2"}, ItemIconCase{nullptr, "EmptyHands"},
                      ItemIconCase{"Banana", nullptr}, ItemIconCase{"", nullptr}));

}  // namespace
