// The HUD's vocabulary: the property template (textures first, so a texture's index is its place in
// the template), the crosshair geoms, the projected icon and map icon kinds and the item icons.
#include <strings.h>

#include <cstring>

#include "LWBackground/zonscreendisplay.h"

// Ties names to places: the lookups below turn an icon kind or an item class into a texture name,
// and TextureIndex turns that name into an index into the display's texture table by counting the
// entries ahead of it in this string. ReadProperties reads the data in the same order, so an entry
// moved, added or dropped here shifts both. The 58 textures at three integers each (handle, width,
// height) give the 174 of lObjs. An unknown kind, class or name gives -1 or null.
const char* const ZOnScreenDisplay::PropertyTemplate =
    "GEOMTEX hlthInd;GEOMTEX EmptyHands;GEOMTEX ivOnBombC4;GEOMTEX ivOnUNKNOWN;GEOMTEX amTalk;"
    "GEOMTEX amDefend;GEOMTEX amSelected;GEOMTEX amAttack;GEOMTEX amFollow;GEOMTEX amTarget;"
    "GEOMTEX amMedic;GEOMTEX amWounded;GEOMTEX am25P;GEOMTEX am50P;GEOMTEX am5P;GEOMTEX am10N;"
    "GEOMTEX amArrow;GEOMTEX amStar;GEOMTEX amItem;GEOMTEX imgBloodScreen;GEOMTEX imgMagnum;"
    "GEOMTEX imgAK;GEOMTEX imgRPG7V;GEOMTEX imgC4;GEOMTEX imgMedic;GEOMTEX imgSpas;GEOMTEX imgKnife;"
    "GEOMTEX imgWrench;GEOMTEX imgDragunov;GEOMTEX imgMolotov;GEOMTEX imgBinocular;GEOMTEX imgGrenade;"
    "GEOMTEX imgBison;GEOMTEX imgGunBeretta92;GEOMTEX imgPKMSN2;GEOMTEX imgBorders;"
    "GEOMTEX imgSymbolsXbox;GEOMTEX imgSymbolsPs2;GEOMTEX imgSymbolsGC;GEOMTEX imgProgressIdc;"
    "GEOMTEX csAttack;GEOMTEX csHold;GEOMTEX csFollow;GEOMTEX csNone;GEOMTEX csWounded;"
    "GEOMTEX imgPrimaryRed;GEOMTEX imgPrimaryGreen;GEOMTEX imgPointOfInterest;GEOMTEX imgSewer;"
    "GEOMTEX imgPrisonersRed;GEOMTEX imgPrisonersGreen;GEOMTEX imgBlowupRed;GEOMTEX imgBlowupGreen;"
    "GEOMTEX imgFollow;GEOMTEX imgAttack;GEOMTEX imgWoundedLW;GEOMTEX imgDefend;GEOMTEX imgHeroMap;"
    "ZGEOMREF chGun;ZGEOMREF chGunS;ZGEOMREF chRifle;ZGEOMREF chRifleS;ZGEOMREF chMountedGun;"
    "ZGEOMREF chMountedGunS;ZGEOMREF chRocket;ZGEOMREF chRocketS;ZGEOMREF chGrenade;"
    "ZGEOMREF chGrenadeS;ZGEOMREF chMedic;ZGEOMREF chMedicS;ZGEOMREF chMoveRecruit;"
    "ZGEOMREF chMoveRecruitS;ZGEOMREF chSniper;ZGEOMREF chShotgun;ZGEOMREF chShotgunS;"
    "ZGEOMREF chBinoculars;int32 iNrHero=1;ZGEOMREF HelpGroupFont;ZGEOMREF chMoveFriend;"
    "ZGEOMREF wiTop_0;ZGEOMREF wiTop_1;ZGEOMREF wiTopRight_0;ZGEOMREF wiTopRight_1;ZGEOMREF wiRight_0;"
    "ZGEOMREF wiRight_1;ZGEOMREF wiBottomRight_0;ZGEOMREF wiBottomRight_1;ZGEOMREF wiBottom_0;"
    "ZGEOMREF wiBottom_1;ZGEOMREF wiBottomLeft_0;ZGEOMREF wiBottomLeft_1;ZGEOMREF wiLeft_0;"
    "ZGEOMREF wiLeft_1;ZGEOMREF wiTopLeft_0;ZGEOMREF wiTopLeft_1;ZGEOMREF wiMiddle_0;"
    "ZGEOMREF wiMiddle_1;ZGEOMREF fontAkzidenz;ZGEOMREF coGeneral;ZGEOMREF amScoutV;ZGEOMREF amScoutH;"
    "ZGEOMREF amDefendV;ZGEOMREF amDefendH;int32 lObjs[174];";

namespace {

// Crosshair geom property names by kind; kind 0 shows none.
constexpr const char* CrossHairNames[ZOnScreenDisplay::CrossHairKinds] = {
    nullptr,        "chGun",         "chGunS",       "chRifle",       "chRifleS",
    "chMountedGun", "chMountedGunS", "chRocket",     "chRocketS",     "chGrenade",
    "chGrenadeS",   "chMedic",       "chMedicS",     "chMoveRecruit", "chMoveRecruitS",
    "chMoveFriend", "chSniper",      "chBinoculars", "chShotgun",     "chShotgunS"};

// Kind 0 has no texture, so these kinds count from 1: kind 1 is amTalk, entry 4 of the template.
constexpr const char* ProjectedIconTextures[ZOnScreenDisplay::ProjectedIconKinds] = {
    nullptr, "amTalk",    "amDefend", "amAttack", "amFollow", "amTarget", "amMedic",
    "am25P", "amWounded", "amStar",   "amArrow",  "amItem",   "am50P"};

// Here kind 0 is a real icon, unlike kind 0 of the projected icons.
constexpr const char* MapIconTextures[ZOnScreenDisplay::MapIconKinds] = {
    "imgPrimaryGreen", "imgPrimaryRed",  "imgPointOfInterest", "imgSewer",  "imgPrisonersGreen",
    "imgPrisonersRed", "imgBlowupGreen", "imgBlowupRed",       "imgAttack", "imgFollow",
    "imgDefend",       "imgWoundedLW",   "imgHeroMap"};

// The class is compared without regard to case; the texture must be spelled exactly as in the
// template, or the lookup gives -1.
struct ItemIcon {
  const char* itemClass;
  const char* texture;
};

constexpr ItemIcon ItemIconTable[] = {
    {"MachineGunPKMSN2_Hand", "imgPKMSN2"},
    {"RPG7VRocket", "imgDragunov"},
    {"Molotov", "imgMolotov"},
    {"RifleFranchiSpas12", "imgSpas"},
    {"SMGBizon", "imgBison"},
    {"Magnum44", "imgMagnum"},
    {"RifleSniperDragunov", "imgDragunov"},
    {"GunBeretta92", "imgGunBeretta92"},
    {"MonkeyWrench", "imgWrench"},
    {"RifleKalasnikovAK2K", "imgAK"},
    {"Binoculars", "imgBinocular"},
    {"Rpg7V", "imgRPG7V"},
    {"KnifeBowie", "imgKnife"},
    {"BombC4", "imgC4"},
    {"FragGrenade", "imgGrenade"},
    {"FirstAid_Large", "imgMedic"},
};

}  // namespace

int ZOnScreenDisplay::TextureIndex(const char* name) {
  // strstr finds an empty name at the very start of the template, so it is turned away first.
  if (!name || !*name) return -1;
  // The first whole entry name in the template: preceded by a space, followed by ";".
  const size_t length = std::strlen(name);
  // A hit inside a longer name is passed over and the search goes on one character later.
  for (const char* at = std::strstr(PropertyTemplate, name); at; at = std::strstr(at + 1, name)) {
    // "C4" is first found inside ivOnBombC4, where a "B" stands before it. The test for the
    // template's start comes first because at[-1] would lie outside the string there.
    if (at == PropertyTemplate || at[-1] != ' ' || at[length] != ';') continue;
    int index = 0;
    // Each ";" before the name closes one earlier entry: hlthInd has none and is 0, amTalk has
    // four and is 4.
    for (const char* c = PropertyTemplate; c < at; ++c) index += *c == ';';
    // Geom names are whole entries too (chGun has 58 ahead of it); the bound keeps them out of the
    // texture table.
    return index < TextureCount ? index : -1;
  }
  return -1;
}

// Null for kind 0 as well as for kinds out of range, so a caller that compares names has to start
// at kind 1.
const char* ZOnScreenDisplay::CrossHairGeomName(s32 kind) {
  return kind >= 0 && kind < CrossHairKinds ? CrossHairNames[kind] : nullptr;
}

int ZOnScreenDisplay::ProjectedIconTexture(s32 kind) {
  return kind > 0 && kind < ProjectedIconKinds ? TextureIndex(ProjectedIconTextures[kind]) : -1;
}

int ZOnScreenDisplay::MapIconTexture(s32 kind) {
  return kind >= 0 && kind < MapIconKinds ? TextureIndex(MapIconTextures[kind]) : -1;
}

// No item at all shows the empty hands (index 1), while an item class missing from the table gives
// -1.
int ZOnScreenDisplay::ItemIconTexture(const char* itemClass) {
  if (!itemClass) return TextureIndex("EmptyHands");
  for (const ItemIcon& icon : ItemIconTable)
    if (strcasecmp(itemClass, icon.itemClass) == 0) return TextureIndex(icon.texture);
  return -1;
}
