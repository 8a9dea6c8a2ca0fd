/*
 * Draws the textures a window scene needs as pixels in memory and saves the finished scene. Write
 * first fills the objects' blocks, then packs the font and the textures whose flags were set while
 * objects were added, lets the caller add its own, and hands the parts to the scene writer. The
 * two static functions give another scene's pack the pointer or black texture under an id of its
 * choice.
 */
#include "tools/samplescene/common/samplewindowscene.h"

#include <cstdlib>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

constexpr u32 PictureTexture = SampleFrontEndNames::LoaderPictureTexture;
constexpr int PictureSide = SampleFrontEndNames::LoaderPictureSide;

// The loading screens' picture: a gold diamond on a clear ground.
void AddPictureTexture(TexturePackWriter& pack) {
  std::vector<u32> pixels(size_t(PictureSide) * PictureSide, 0);
  const int half = PictureSide / 2;
  for (int y = 0; y < PictureSide; ++y) {
    for (int x = 0; x < PictureSide; ++x) {
      // The strict comparison leaves row 0 and column 0 clear: with a side of 16, half is 8 and
      // the middle row fills x 1 to 15.
      if (std::abs(x - half) + std::abs(y - half) < half)
        pixels[size_t(y) * PictureSide + size_t(x)] = 0xFFFFC828;
    }
  }
  // The masks put alpha in the top byte, then red, green and blue, so 0xFFFFC828 is opaque with
  // red 255, green 200 and blue 40.
  ZTextureRGBA texture(pixels.data(), PictureSide, PictureSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(PictureTexture);
  texture.SetName("LoadPicture");
  pack.Add(texture);
}

// The pointer: a white arrow with a black edge, its tip in the top left corner, on a clear ground.
void AddArrowTexture(TexturePackWriter& pack, u32 index, int side) {
  std::vector<u32> pixels(size_t(side) * size_t(side), 0);
  // Inside the arrow: the head (a triangle down from the tip) and the stem below its middle.
  auto inside = [side](int x, int y) {
    const bool head = y < side * 3 / 4 && x <= y * 2 / 3;
    const bool stem = y >= side / 2 && y < side && x >= side / 4 && x < side / 4 + 3 && x <= y / 2 + 1;
    // The range test matters for the edge check below, which asks about x = -1 and y = -1: without
    // it the left column would count as interior and lose its black edge.
    return x >= 0 && y >= 0 && x < side && y < side && (head || stem);
  };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      pixels[size_t(y) * size_t(side) + size_t(x)] = edge ? 0xFF000000 : 0xFFFFFFFF;
    }
  }
  ZTextureRGBA texture(pixels.data(), side, side, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(index);
  texture.SetName("Pointer");
  pack.Add(texture);
}

// The black squares' texture: opaque black throughout.
void AddCoverTexture(TexturePackWriter& pack, u32 index) {
  constexpr int Side = 4;
  std::vector<u32> pixels(size_t(Side) * Side, 0xFF000000);
  ZTextureRGBA texture(pixels.data(), Side, Side, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(index);
  texture.SetName("Cover");
  pack.Add(texture);
}

}  // namespace

void SampleWindowScene::AddPointerTexture(TexturePackWriter& pack, u32 id) {
  AddArrowTexture(pack, id, PointerSide);
}

void SampleWindowScene::AddBlackTexture(TexturePackWriter& pack, u32 id) { AddCoverTexture(pack, id); }

bool SampleWindowScene::Write(const std::filesystem::path& folder, const std::string& base,
                              std::vector<u8> locale, const std::function<void(TexturePackWriter&)>& more) {
  // Must come before the scene is saved, and after the last object is added, since the blocks hold
  // GeomRefs that a later object could move.
  Finish();
  TexturePackWriter pack;
  SmallBitmapFont::AddTexture(pack, FontTexture);
  if (m_showsPicture) AddPictureTexture(pack);
  if (m_showsPointer) AddPointerTexture(pack, PointerTexture);
  if (m_showsCover) AddCoverTexture(pack, CoverTexture);
  if (more) more(pack);
  m_scene.SetPart("prm", m_prims.Part());
  m_scene.SetPart("tex", pack.Part());
  m_scene.SetPart("loc", std::move(locale));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A folder that already exists is no error; one that can't be created gives false with nothing
  // written.
  return !error && m_scene.Write(folder.string(), base);
}
