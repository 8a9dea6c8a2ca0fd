// The window object: a standard object of a window system that draws itself as 2D sprites through
// the window system's camera. It keeps the quads it is made of (40-byte records, zspritesystem.h),
// the sprites that draw runs of them with one texture each, colour and alpha, draw mode, alignment,
// size, layer and the type bit that chooses the control states it shows in, and places its sprites
// on the screen of the camera that draws it, again only when it moved or was marked dirty.
//
// Sprites are recycled through the scene's sprite holder (ZWINOBJSPRITEHOLDER). Quads either belong
// to the object or are shared with a resource or another object (then never freed here). A sprite
// record names its run of quads by index. An object without quads has no sprites; one that cannot
// be placed (its depth in front of the camera is 0 or less) draws nothing.
//
// Texts (ZCHAROBJ, ZLINEOBJ), fonts, pictures and frames derive from it. Main thread only.
#pragma once

#include "engine/drawing/zspritesystem.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zwindows/zwinpickquery.h"

class ZCAMERA;
class ZRenderDraw;
class ZViewBase;
class ZWINOBJSPRITEHOLDER;

class ZWINOBJ : public ZSTDOBJ, public ZWinObjInterface {
 public:
  static constexpr u32 DefaultDrawMode = 0x60010;
  static constexpr int DrawModeNumbers = 7;
  static constexpr u8 DefaultAlign = 0x11;
  static constexpr u8 AlwaysShownType = 0x80;
  static constexpr u8 DefaultLayer = 8;
  static constexpr u8 TopLayer = 16;
  static constexpr u32 TextSpriteKind = 5;
  static constexpr float NeverPlaced = 1e38f;
  // Pixels the 2D camera's plane lies in front of the camera.
  static constexpr float PlaneDepth = 6.0f;
  // Alignment bits.
  enum : u8 {
    ALIGN_LEFT = 0x1,
    ALIGN_RIGHT = 0x2,
    ALIGN_HCENTRE = 0x4,
    ALIGN_TOP = 0x10,
    ALIGN_BOTTOM = 0x20,
    ALIGN_VMIDDLE = 0x40,
  };

  ZWINOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Frees the sprites.
  ~ZWINOBJ() override;

  // Overrides -----------------------------------------------------------------------------------------
  // The box of the quads (or of the primitive) scaled by the size, the alignment offset with it.
  bool GetBounds() override;
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The geom's after-load work (texts also show their text again).
  void PostLoad() override;
  // Only a real change marks the placement dirty.
  void SetMat(const ZMat3& mat) override;
  void SetPos(const ZVec3& pos) override;
  void SetHidden(bool on) override;
  // The sprites in the view's queue at the position (pixels), placed for the view's current camera,
  // in the object's layer.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  bool HasCustomDraw() override { return true; }
  // The view's walk of a toolkit group's camera: Draw with the object's own matrix at its position in
  // that group's pixels. Objects outside the group the camera draws are left out. True keeps it asked.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  void PreInit() override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  void DebugDump(int indent, int level) override;

  // ZWinObjInterface
  void PickTest(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) override;
  PickShape GetPickRect(const ZVec3& offset, ZWinPickRect* rect) override;
  void InvalidatePlacement() override { m_dirty = 1; }
  u8 GetTypeBit() override { return m_typeBit; }
  // 255 switches blending off, anything else on; the alpha goes into every quad's colour.
  void SetAlpha(u8 alpha) override;

  // Window-object operations ------------------------------------------------------------------------
  // The standard reset, identity orientation, the draw mode resolved again.
  virtual void Reset();
  // Sets the vertical alignment offset from the bound centre and half extent (pixel frame, y down).
  virtual void AlignVertical(const ZVec3& centre, const ZVec3& halfExtent);
  // A free sprite of the holder made anew for the texture and draw mode, else a new one; 0 when
  // there is no sprite system.
  virtual u32 AllocSprite(u32 texture, u32 drawMode, u32 kind);
  virtual void ReleaseSprite(u32 handle);
  // The placement of pixel position p for the camera in the view (its pixels, LayoutSize): the
  // camera-space position and the per-axis quad scale; false when it lies at depth 0 or behind.
  virtual bool ProjectToScreen(ZCAMERA* camera, ZViewBase* view, const ZVec3& pixel, ZVec3* position,
                               ZVec3* scale);
  // Queues every sprite in the view at the position (pixels) for the camera.
  virtual void DrawSprites(ZViewBase* view, const ZMat3& matrix, ZCAMERA* camera, const ZVec3& position,
                           u8 layer);
  // The node's bounds (and the alignment offset with them) are computed again, and its parents' grown
  // to them; not while a saved game is restored, which brings the saved box back.
  virtual void Invalidate();
  virtual void FreeSprites();
  virtual void SaveSprites(ZSaveGame* writer);
  virtual bool LoadSprites(ZLoadGame* reader);
  // Stores the flags, setting bit 0 unless forceBlend is -1, and copies them into every sprite.
  virtual void SetDrawMode(u32 flags, s32 forceBlend);
  // The render flags of a draw-mode number (0x60010 for an unknown one); blended below alpha 255.
  virtual u32 GetDrawModeFlags(u32 number, u8 alpha);
  virtual void RefreshDrawMode() { SetDrawMode(ResolveDrawMode(), -1); }
  // 0xRRGGBB under the current alpha.
  virtual void SetColor(u32 rgb);
  // Three channels 0..255.
  virtual void SetColorVec(float red, float green, float blue);
  // The texture of sprite n; 0 without one.
  virtual u32 GetSprite(u32 index);
  virtual void SetSize(float x, float y);
  virtual ZVec3 GetSize() { return {m_size[0], m_size[1], 1.0f}; }
  virtual void SetAlign(u8 align);
  virtual u8 GetAlign() { return m_align; }
  virtual void GetAlignOffset(ZVec3* out) { *out = {m_alignOffset[0], m_alignOffset[1], 0.0f}; }
  virtual void SetPosition(float x, float y, float z) { SetPos({x, y, z}); }
  virtual void SetType(u8 typeBit) { AssignTypeBit(typeBit); }
  // Draw-mode numbers through the table with the alpha; flags as they stand.
  virtual u32 ResolveDrawMode();

  // Accessors.
  u32 GetColour() const { return m_colour; }
  u8 GetAlpha() const { return m_alpha; }
  u32 GetDrawMode() const { return m_drawMode; }
  u8 GetLayer() const { return m_layer; }
  void SetLayer(u8 layer) { m_layer = layer > TopLayer ? TopLayer : layer; }
  u32 GetQuadCount() const { return m_quadCount; }
  const ZSpriteQuad* GetQuads() const { return m_quads; }
  u32 GetSpriteCount() const { return m_spriteCount; }
  const u32* GetSpriteHandles() const { return m_handles; }
  const ZSpriteRecord* GetSpriteRecords() const { return m_records; }
  bool SharesQuads() const { return m_sharesQuads != 0; }
  bool IsDirty() const { return m_dirty != 0; }
  // The camera-space placement of the last DrawSprites.
  const ZMat3& GetDrawMatrix() const { return m_drawMat; }
  const ZVec3& GetDrawPosition() const { return m_drawPos; }

  // The alignment bits of an alignment number of the scene data; the default for numbers past 15.
  static u8 AlignFromNumber(u32 number);
  // The sprite holder of the scene; null, after the fatal-error hook, when there is none.
  static ZWINOBJSPRITEHOLDER* FindHolder();
  // Camera and window of the view's draw: the screen size the object is laid out on (the first
  // render window's for null).
  static void ViewSize(ZCAMERA* camera, ZRenderDraw* window, float* width, float* height);

 protected:
  // The quads of one texture each grouped into sprites: pairs (texture, quad index) sorted by
  // texture, the quads reordered to match, one sprite per texture with the draw mode and kind 5.
  // Frees the sprite arrays it replaces (not the quads).
  void GroupQuadsIntoSprites(const u32* textures, u32 drawMode);
  // Takes ownership of a quad array of count quads (freeing what the object owned).
  void AdoptQuads(ZSpriteQuad* quads, u32 count, bool shared);
  void RewriteQuadColours();
  // The horizontal alignment offset of a box.
  float HorizontalOffset(const ZVec3& centre, const ZVec3& halfExtent) const;
  // floor(value + 2^-13): pixel offsets land on whole pixels.
  static float SnapOffset(float value);
  // The screen size the object is laid out on in a view's draw: as ViewSize, but a camera laid out
  // on the whole window that draws into a view of part of it (a split screen's half or quarter)
  // lays its objects out in the view's own pixels.
  static void LayoutSize(ZCAMERA* camera, ZViewBase* view, float* width, float* height);
  // The shape of the window's pixels its views project with (1 for square pixels).
  static float PixelAspectOf(ZRenderDraw* window);
  // Every change of the type bit goes through here.
  void AssignTypeBit(u8 typeBit);

  u32 m_colour = 0xFFFFFFFF;
  u32 m_drawMode = 0;
  u8 m_align = DefaultAlign;
  u8 m_typeBit = AlwaysShownType;
  float m_size[2] = {1.0f, 1.0f};
  ZSpriteQuad* m_quads = nullptr;
  u32 m_quadCount = 0;
  u32 m_spriteCount = 0;
  u32* m_handles = nullptr;
  ZSpriteRecord* m_records = nullptr;
  float m_alignOffset[2] = {0.0f, 0.0f};
  ZVec3 m_lastPos = {NeverPlaced, NeverPlaced, NeverPlaced};
  ZMat3 m_drawMat = {};
  ZVec3 m_drawPos = {0.0f, 0.0f, 0.0f};
  ZVec3 m_drawScale = {1.0f, 1.0f, 1.0f};
  u8 m_alpha = 255;
  u8 m_layer = DefaultLayer;
  u8 m_dirty = 1;
  u8 m_sharesQuads = 0;
};

// The geom as a window object; null for any other geom.
ZWINOBJ* AsWindowObject(ZGEOM* geom);
