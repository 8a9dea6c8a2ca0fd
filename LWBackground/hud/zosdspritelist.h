// N quads of one texture drawn by a single sprite draw. Each quad has an instance record: its
// origin shift, base size, scales, texture rectangle and display size. Operations that take an
// instance index apply to every instance for -1; any other index at or past the capacity is ignored.
//
// Every change of what a sprite list would hand the view (its quads, texture, layer, visibility,
// shown count, or a layout asked for) counts in one program-wide change count; an owner that kept a
// list's draw may hand it to the view again while the count and the view and camera it was drawn
// for stay the same.
#pragma once

#include <vector>

#include "LWBackground/zosdwidget.h"
#include "engine/drawing/zspritesystem.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZOSDSpriteList : public ZOSDWidget {
 public:
  static constexpr int All = -1;
  static constexpr u32 QuadBytes = 40;
  static constexpr u32 InstanceBytes = 44;

  struct Instance {
    s16 x = 0, y = 0;
    s16 baseWidth = 0, baseHeight = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float topV = 0.0f, bottomV = 0.0f, leftU = 0.0f, rightU = 0.0f;
    s16 rectU = 0, rectV = 0, rectWidth = 0, rectHeight = 0;
    s16 displayWidth = 0, displayHeight = 0;
  };

  explicit ZOSDSpriteList(int capacity);
  // Its kept draws name its quads: they are no longer to be handed on.
  ~ZOSDSpriteList() override { NoteChange(); }

  u8 Draw(ZViewBase* view, ZCAMERA* camera) override;
  void Invalidate() override { MarkDirty(); }
  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  void RemapTextures(const ZOSDTextureRemap& remap) override { SetTexture(remap(m_texture)); }
  // The sprite draw Draw makes when it draws, as it stands now (a subclass that draws otherwise
  // says so here).
  bool KeepDraw(ZOSDSpriteDraw* draw) const override;
  // Takes the texture of the entry and makes the instances (base size 0 = the texture's size).
  virtual void Create(const ZOSDTexture* texture, int x, int y, int width, int height);
  // Every quad back to the whole texture in white at the origin; the quad count = shown count.
  virtual void ResetQuads();

  void SetTexture(s32 handle);
  s32 GetTexture() const { return m_texture; }
  void SetShownCount(int count);
  // The texel rectangle sampled at texel centres; a new size becomes the display size.
  void SetTextureRect(int u, int v, int width, int height, int index);
  void SetSize(int width, int height);
  void SetSizeAt(int width, int height, int index);
  // Both scales of the instances, their quads sized to the texture times the scale; an instance at
  // the scale already is left as it is (no layout is asked for).
  void SetScale(float scale, int index);
  int GetRectWidth(int index) const;
  void SetQuadPosition(const ZVec3& centre, int index);
  void SetColour(u32 argb, int index);
  void SetAlpha(float alpha, int index);
  void SetLayer(s32 layer);
  void SetViewTransform(const ZMat3& matrix, const ZVec3& position);
  void SetVisible(bool visible) {
    if (m_visible == (visible ? 1 : 0)) return;
    m_visible = visible ? 1 : 0;
    NoteChange();
  }
  bool IsVisible() const { return m_visible != 0; }

  int GetCapacity() const { return m_capacity; }
  int GetShownCount() const { return m_shown; }
  bool IsDirty() const { return m_dirty != 0; }
  s32 GetLayer() const { return m_layer; }
  const ZSpriteQuad& GetQuad(int index) const { return m_quads[size_t(index)]; }
  const Instance& GetInstance(int index) const { return m_instances[size_t(index)]; }
  bool IsCreated() const { return !m_instances.empty(); }

  // The program-wide count of changes to what sprite lists draw (main thread only).
  static u64 ChangeCount() { return s_changes; }

 protected:
  static void NoteChange() { ++s_changes; }
  // A layout is asked for before the next draw; a change of what the list draws.
  void MarkDirty() {
    m_dirty = 1;
    NoteChange();
  }
  // The instances an index names: [first, end); empty for an index out of range.
  void IndexRange(int index, int* first, int* end) const;
  void SetDisplaySize(Instance& instance, int width, int height);
  // The quad's colour; a new one counts as a change.
  void SetQuadColour(int index, u32 argb);
  float TextureWidth() const { return float(m_textureWidth); }
  float TextureHeight() const { return float(m_textureHeight); }

  ZMat3 m_viewMatrix;
  ZVec3 m_viewPosition = {0.0f, 0.0f, 0.0f};
  u8 m_viewGiven = 0;
  u8 m_visible = 1;
  s32 m_texture = 0;
  ZSpriteRecord m_record = {0, 0};
  std::vector<ZSpriteQuad> m_quads;
  s32 m_capacity;
  s32 m_shown;
  ZVec3 m_reservedVector = {0.0f, 0.0f, 0.0f};
  s32 m_textureWidth = 0;
  s32 m_textureHeight = 0;
  s32 m_reserved = 0;
  s32 m_layer = 0;
  std::vector<Instance> m_instances;
  s32 m_displayWidth = 0;
  s32 m_displayHeight = 0;
  ZMat3 m_drawMatrix;
  ZVec3 m_drawPosition = {0.0f, 0.0f, 0.0f};
  u8 m_dirty = 1;

 private:
  static inline u64 s_changes = 0;
};
