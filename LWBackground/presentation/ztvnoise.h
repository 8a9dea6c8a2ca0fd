// TV static: a grid of square tiles over the screen, each showing a random cell of the noise
// texture every frame, the whole grid jumping up or down now and then. The texture is the first
// sprite's of a picture object; its cells-per-side square cells are tiles of texture size / cells
// pixels. The tiles are one sprite list drawn in a single call of the 2D sprite pass (blend mode 7).
//
// Data that gives no tile (0 cells, a tile of 0 pixels) or more than MaxSprites tiles draws nothing,
// with one warning. The properties are saved with the geom; the tiles are made anew after a load.
#pragma once

#include <vector>

#include "engine/drawing/zspritesystem.h"
#include "engine/geomsbase/zstdobj.h"

class ZCAMERA;

class ZTVNoise : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x20044C;
  static constexpr u32 NotifySprites = 64;
  static constexpr u32 MaxSprites = 4096;
  static constexpr u32 BlendMode = 7;
  static constexpr u8 Layer = 8;
  // Pixels the tiles' plane lies in front of the camera drawing them.
  static constexpr float PlaneDepth = 6.0f;

  ZTVNoise(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Gives the texture's sprite back.
  ~ZTVNoise() override;

  // Picture (GeomRef), texture size, cells per side, jump amplitude, jump period (integers), alpha.
  void ReadProperties(DBLK* block) override;
  // Lays out the tiles for the render window and registers the picture's texture.
  void PostInit() override;
  void PostLoad() override;
  // After the geom base: picture, texture size, cells, amplitude, period (int32), alpha (float).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void CopyFrom(ZGEOM* other) override;
  bool HasCustomDraw() override { return true; }
  // The tiles for the view's current camera; without tiles the geom's own drawing runs.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  // One frame of noise: new cells, the jump, then the tiles in one sprite draw.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;

  // Lays out the tiles for a screen of the size (see the file's model); no tiles for bad data.
  void ResetTiles(int screenWidth, int screenHeight);
  // Registers the picture's first sprite's texture with the sprite system (a sprite of blend mode 7).
  void RegisterTexture();
  // The frame's step: frame counter, jump, a random cell for every tile.
  void StepNoise();

  s32 GetTile() const { return m_tile; }
  s32 GetColumns() const { return m_columns; }
  s32 GetRows() const { return m_rows; }
  const std::vector<ZSpriteQuad>& GetTiles() const { return m_tiles; }
  u32 GetSpriteHandle() const { return m_sprite; }
  u32 GetFrameCounter() const { return m_frame; }

 private:
  void FreeSprite();
  // The matrix and position that put pixel-sized tiles on the camera's plane.
  void Placement(ZViewBase* view, ZMat3* mat, ZVec3* pos) const;

  u32 m_pictureRef = 0;
  s32 m_textureSize = 0;
  s32 m_cells = 0;
  s32 m_amplitude = 0;
  s32 m_period = 0;
  float m_alpha = 1.0f;

  s32 m_tile = 0;
  s32 m_columns = 0;
  s32 m_rows = 0;
  std::vector<ZSpriteQuad> m_tiles;
  u32 m_sprite = 0;
  u32 m_frame = 0;
};
