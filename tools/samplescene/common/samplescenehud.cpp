#include "tools/samplescene/common/samplescenehud.h"

#include <array>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeomprojectile.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zwindows/zwinevent.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenesound.h"
#include "tools/samplescene/common/samplewindowbackdrop.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// Texture ids after the rooms' (samplescenetextures.h).
enum : u32 {
  TextureBar = SampleSceneHud::BarTexture,
  TextureBorders = 6,
  TextureHands = 7,
  TextureFont = SampleSceneHud::FontTexture,
  TextureRifle = 9,
  TextureKit = 10,
  TextureShotgun = 12,  // after the windows' pointer (SampleSceneHud::PointerTexture)
};

// The display's textures this scene gives.
constexpr SampleSceneHud::Texture HudTextures[] = {
    {"hlthInd", TextureBar, 16, 16},          // the health bar
    {"imgBorders", TextureBorders, 128, 32},  // the frames
    {"EmptyHands", TextureHands, 64, 64},     // the item in hand: none,
    {"imgAK", TextureRifle, 64, 64},          // the rifle,
    {"imgMedic", TextureKit, 64, 64},         // the first-aid kit
    {"imgSpas", TextureShotgun, 64, 64},      // the shotgun (the weapon stock's)
};

constexpr u32 Clear = 0x00000000;
constexpr u32 White = 0xFFFFFFFF;
constexpr u32 Edge = 0xFFC8D0DC;
constexpr u32 Inside = 0xA0182028;

using Pixels = std::vector<u32>;

// The bars are tinted by the display: white throughout.
Pixels Bar() { return Pixels(16 * 16, White); }

// The frame's nine pieces as the display cuts them from its border texture (128 x 32): each piece
// is the box's inside with an edge line on the sides it closes.
Pixels Borders() {
  constexpr int W = 128, H = 32, Line = 2;
  Pixels pixels(W * H, Inside);
  struct Piece {
    int u, v, w, h;
    bool top, left, bottom, right;
  };
  constexpr Piece Pieces[] = {
      {24, 8, 8, 8, true, true, false, false},    {96, 8, 16, 8, true, false, false, false},
      {32, 8, 8, 8, true, false, false, true},    {88, 0, 8, 16, false, true, false, false},
      {112, 0, 8, 16, false, false, false, true}, {8, 0, 8, 8, false, true, true, false},
      {64, 0, 16, 8, false, false, true, false},  {48, 0, 8, 8, false, false, true, true},
  };
  for (const Piece& p : Pieces) {
    for (int y = p.v; y < p.v + p.h; ++y)
      for (int x = p.u; x < p.u + p.w; ++x) {
        const bool edge = (p.top && y < p.v + Line) || (p.bottom && y >= p.v + p.h - Line) ||
                          (p.left && x < p.u + Line) || (p.right && x >= p.u + p.w - Line);
        if (edge) pixels[size_t(y * W + x)] = Edge;
      }
  }
  return pixels;
}

// Empty hands: an open palm, a light disc with four finger strokes above it.
Pixels Hands() {
  constexpr int Side = 64;
  Pixels pixels(Side * Side, Clear);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const int dx = x - 32, dy = y - 40;
      const bool palm = dx * dx + dy * dy <= 14 * 14;
      const bool finger = y >= 12 && y < 32 && (x - 19) % 9 < 5 && x >= 19 && x < 19 + 4 * 9;
      if (palm || finger) pixels[size_t(y * Side + x)] = Edge;
    }
  return pixels;
}

// An icon of boxes in the edge colour on a clear square.
struct IconBox {
  int left, top, right, bottom;
};
Pixels Icon(std::initializer_list<IconBox> boxes) {
  constexpr int Side = 64;
  Pixels pixels(Side * Side, Clear);
  for (const IconBox& box : boxes)
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) pixels[size_t(y * Side + x)] = Edge;
  return pixels;
}

// The rifle (the level's weapon is of the assault rifle's class): its side seen from the left, stock,
// body and barrel in a line, the magazine and the grip below.
Pixels Rifle() {
  return Icon({{4, 26, 18, 36},     // stock
               {18, 26, 44, 33},    // body
               {44, 28, 60, 31},    // barrel
               {30, 33, 36, 46},    // magazine
               {21, 33, 25, 41}});  // grip
}

// The shotgun: a longer barrel than the rifle's over the pump's grip, and no magazine.
Pixels Shotgun() {
  return Icon({{4, 27, 16, 36},     // stock
               {16, 26, 32, 33},    // body
               {32, 27, 61, 30},    // barrel
               {38, 30, 52, 35},    // pump
               {19, 33, 23, 41}});  // grip
}

// The first-aid kit: a cross.
Pixels Kit() { return Icon({{26, 12, 38, 52}, {12, 26, 52, 38}}); }

// The crosshairs the display draws at the aim point by what the hero aims with, in front of the
// camera, where a unit is a pixel: four bars about a gap, and a dot in it for the mounted gun, whose
// rounds go where it points. Each stands at its place in the display's list of crosshairs.
struct CrossHairShape {
  const char* name;
  int property;
  float gap, length;
  bool dot;
};
constexpr CrossHairShape CrossHairShapes[SampleSceneHud::CrossHairs] = {
    {SampleSceneHud::CrossHairName, 2, 3, 8, false},
    {SampleSceneHud::MountedGunCrossHairName, 4, 6, 10, true},
    {SampleSceneHud::ShotgunCrossHairName, 15, 9, 6, false},
};
constexpr int CrossHairProperties = 18;

u32 WriteCrossHair(PrimBufferWriter& prims, const CrossHairShape& shape) {
  constexpr float Half = 1;
  constexpr u32 Colour = SampleSceneHud::CrossHairColour;
  const float reach = shape.gap + shape.length / 2;
  SampleMesh cross;
  for (float side : {-1.0f, 1.0f}) {
    cross.Box({side * reach, -Half, 0}, {shape.length / 2, Half, Half}, Colour);
    cross.Box({0, side * reach - shape.length / 2, 0}, {Half, shape.length / 2, Half}, Colour);
  }
  if (shape.dot) cross.Box({0, -Half, 0}, {Half, Half, Half}, Colour);
  const u32 mesh = cross.Write(prims, 0);
  // Over the scene, the hero included: it stands as far ahead as a pixel is a unit, often behind him.
  prims.Set<u32>(
      mesh, ZPrimRecord::MaterialWordAt,
      ZPrimRecord::MaterialNoDepthTest | ZPrimRecord::MaterialNoDepthWrite | ZPrimRecord::MaterialNoFog);
  return mesh;
}

// The display's properties: its textures (the ids of those this scene gives, 0 for the others), the
// crosshair geoms (those of CrossHairShapes, in their places), player 1, the map font, the wheel
// pieces (none), the HUD font and the text objects' group, the order-marker models (none), then the
// texture table.
std::vector<u8> DisplayProperties(u32 font, u32 textGroup,
                                  const std::array<u32, SampleSceneHud::CrossHairs>& crossHairs, s32 player,
                                  const std::vector<SampleSceneHud::Texture>& more) {
  std::array<s32, ZOnScreenDisplay::TextureCount> ids = {};
  std::array<s32, ZOnScreenDisplay::TableInts> table = {};
  std::vector<SampleSceneHud::Texture> textures(std::begin(HudTextures), std::end(HudTextures));
  textures.insert(textures.end(), more.begin(), more.end());
  for (const SampleSceneHud::Texture& texture : textures) {
    const int index = ZOnScreenDisplay::TextureIndex(texture.name);
    ids[size_t(index)] = s32(texture.id);
    table[size_t(3 * index + 1)] = texture.width;
    table[size_t(3 * index + 2)] = texture.height;
  }
  std::array<u32, CrossHairProperties> crossHairRefs = {};
  for (size_t i = 0; i < crossHairs.size(); ++i)
    crossHairRefs[size_t(CrossHairShapes[i].property)] = crossHairs[i];
  return SceneWriter::Block([&](DBLKWriter& w) {
    for (s32 id : ids) w.WriteLong(id);
    // In the order "chGun", "chGunS", "chRifle", ... of the display's table.
    for (u32 ref : crossHairRefs) w.WriteGeomRef(ref);
    w.WriteLong(player);
    w.WriteGeomRef(font);
    w.WriteGeomRef(0);  // chMoveFriend
    for (int i = 0; i < ZOnScreenDisplay::WheelPieceRefs; ++i) w.WriteGeomRef(0);
    w.WriteGeomRef(font);
    w.WriteGeomRef(textGroup);
    for (int i = 0; i < 4; ++i) w.WriteGeomRef(0);
    w.WriteLongArray(table.data(), int(table.size()));
    w.WriteGroup();
  });
}

// The window object's section (kind, blended drawing, opaque, no alignment), the font's (none),
// then the font's own: a name it does not use and its resource.
std::vector<u8> FontProperties(u32 resource) {
  return SceneWriter::Block([resource](DBLKWriter& w) {
    for (s32 value : {0, 1, 255, 0}) w.WriteLong(value);
    w.WriteGroup();
    w.WriteGroup();
    w.WriteString("SmallFont");
    w.WriteLong(s32(resource));
    w.WriteGroup();
  });
}

// The area reaches a metre around the hero's place and up to the ceiling.
constexpr ZVec3 AreaHalf = {100, 150, 100};

}  // namespace

std::vector<u8> SampleSceneHud::HintAreaProperties(ZVec3 half, s32 hint, u32 hero) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
    w.WriteGroup();
    w.WriteLong(hint);
    w.WriteGeomRef(hero);
    w.WriteGroup();
  });
}

// The group's own section is empty; the controller's: the announcers' sound set and the player's
// number from 0.
std::vector<u8> SampleSceneHud::ControllerProperties(u16 soundSet, s32 playerIndex) {
  return SceneWriter::Block([soundSet, playerIndex](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteLong(soundSet);
    w.WriteLong(playerIndex);
    w.WriteGroup();
  });
}

void SampleSceneHud::AddTexture(TexturePackWriter& pack, u32 id, const char* name,
                                const std::vector<u32>& pixels, s32 width, s32 height) {
  ZTextureRGBA texture(pixels.data(), width, height, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(u16(id));
  texture.SetName(name);
  pack.Add(texture);
}

void SampleSceneHud::AddTextures(TexturePackWriter& pack) {
  AddTexture(pack, TextureBar, "hlthInd", Bar(), 16, 16);
  AddTexture(pack, TextureBorders, "imgBorders", Borders(), 128, 32);
  AddTexture(pack, TextureHands, "EmptyHands", Hands(), 64, 64);
  AddTexture(pack, TextureRifle, "imgAK", Rifle(), 64, 64);
  AddTexture(pack, TextureKit, "imgMedic", Kit(), 64, 64);
  AddTexture(pack, TextureShotgun, "imgSpas", Shotgun(), 64, 64);
  SmallBitmapFont::AddTexture(pack, TextureFont);
  SampleWindowScene::AddPointerTexture(pack, PointerTexture);
  SampleWindowScene::AddBlackTexture(pack, BlackTexture);
  SampleWindowBackdrop::AddTexture(pack, ShadeTexture);
}

void SampleSceneHud::AddLocale(LocaleNode& root) { root.Node("Hints").Node("PC").Leaf(HintKey, HintText); }

SampleSceneHud::SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims,
                               SampleSceneNames::CameraStart start, int textHeightScale,
                               const char* roomPath) {
  const int hall = scene.Find(roomPath);
  const bool besideBuzz = start == SampleSceneNames::CameraStart::BesideBuzz;
  // The hero stands in a group of its own that moves through the rooms, as characters do.
  const int place =
      scene.Add("HeroPlace", GEOMTYPE_ZGROUP, besideBuzz ? scene.Find(SampleSceneNames::YardPath) : hall);
  scene[place].position =
      besideBuzz ? ZVec3{SampleSceneSound::BuzzPosition.x, 0, SampleSceneSound::BuzzPosition.z - 40} : HeroAt;
  scene[place].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  m_hero = scene.Add("Hero", ZLWHERO::TypeId, place);
  // A shot stops at his body, as at every character's (the tree class of solid geoms).
  scene[m_hero].nodeFlags = ZGEOM_Projectile::SolidClass;
  scene[m_hero].properties = HeroWriter::Block(1);
  // The player drives the hero as in a level: its aiming helper turns move and look input into its
  // steering, and the default action map reads the keys into them.
  scene[m_hero].routines = {{"ZGEOM_ZCamHelper", 0.0f}, {"ZGEOM_ZActionControlMap", 0.0f}};
  // Window objects keep their sprites in the scene's holder.
  scene.Add("HUDSprites", WINTYPE_ZWINOBJSPRITEHOLDER);
  AddDisplay(scene, prims, textHeightScale, "");

  m_area = scene.Add("HintArea", ZBoxPrimitive::TypeId, hall);
  scene[m_area].position = HeroAt + ZVec3{0, AreaHalf.y, 0};
  scene[m_area].routines = {{"ZLWHintBox", 0.0f}};
}

SampleSceneHud::SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims, int hero, s32 player,
                               int textHeightScale)
    : m_hero(hero), m_player(player), m_splitScreen(true) {
  if (player == 1) scene.Add("HUDSprites", WINTYPE_ZWINOBJSPRITEHOLDER);
  AddDisplay(scene, prims, textHeightScale, player == 1 ? "" : std::to_string(player));
}

SampleSceneHud::SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims, std::vector<Texture> more)
    : m_hero(-1), m_moreTextures(std::move(more)) {
  AddDisplay(scene, prims, 1, "");
}

void SampleSceneHud::AddDisplay(SceneWriter& scene, PrimBufferWriter& prims, int textHeightScale,
                                const std::string& suffix) {
  // The display's texts are window objects it makes below this group; the group itself is never
  // drawn in the scene, the display draws them.
  m_textGroup = scene.Add("HUDText" + suffix, GEOMTYPE_ZGROUP);
  scene[m_textGroup].nodeFlags = ZBaseGeom::Hidden;
  m_font = scene.Add("HUDFont", WINTYPE_ZTTFONT, m_textGroup);
  // A text aligned to its top puts its baseline 0.8 of the font's height below its place: with the
  // letters' seven rows above the baseline as 0.8 of the height (nine rows), the letters start at the
  // place, and the round count stands inside the weapon box below the icon.
  const s32 lineHeight = SmallBitmapFont::LineHeight * textHeightScale;
  const s32 height = SmallBitmapFont::TopAlignedHeight * textHeightScale;
  m_fontResource = WriteSpriteResource(
      prims, FontResourceData(lineHeight, height, SmallBitmapFont::Glyphs(TextureFont, textHeightScale), {}));
  m_display = scene.Add(DisplayPath + suffix, ZOnScreenDisplay::TypeId);
  // The display draws them where the hero aims with their weapon; the scene never does.
  for (size_t i = 0; i < m_crossHairs.size(); ++i) {
    m_crossHairs[i] = scene.Add(CrossHairShapes[i].name + suffix, GEOMTYPE_ZSTDOBJ);
    scene[m_crossHairs[i]].primitive = WriteCrossHair(prims, CrossHairShapes[i]);
    scene[m_crossHairs[i]].nodeFlags = ZBaseGeom::Hidden;
  }

  const int controller = scene.Add(ControllerPath + suffix, GEOMTYPE_ZGROUP);
  scene[controller].routines = {{"GameOSD", 0.0f}};
  scene[controller].properties = ControllerProperties(0, m_player - 1);
}

void SampleSceneHud::Finish(SceneWriter& scene) const {
  scene[m_font].properties = FontProperties(m_fontResource);
  std::array<u32, CrossHairs> crossHairs = {};
  for (size_t i = 0; i < crossHairs.size(); ++i) crossHairs[i] = scene.GeomRef(m_crossHairs[i]);
  // A split screen's hero may hold the west team's primary weapon, aimed as the shotgun is: the
  // rifle's crosshair stands for it there (the first shape is the rifle's, the last the shotgun's).
  if (m_splitScreen) crossHairs[CrossHairs - 1] = crossHairs[0];
  scene[m_display].properties = DisplayProperties(scene.GeomRef(m_font), scene.GeomRef(m_textGroup),
                                                  crossHairs, m_player, m_moreTextures);
  if (m_area >= 0) scene[m_area].properties = HintAreaProperties(AreaHalf, Hint, scene.GeomRef(m_hero));
}
