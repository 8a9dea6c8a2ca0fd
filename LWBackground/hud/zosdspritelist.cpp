/*
 * Keeps two parallel arrays, the quads handed to the view and an instance record for each, and
 * sends the shown quads as one sprite draw. Until Create or Load fills the arrays, an index finds
 * no instance and Draw returns 0. The setters of drawn state compare with the stored value first,
 * so a repeated value leaves the change count alone and a kept draw stays usable. New sizes and
 * scales also mark the list dirty, but Draw here does no layout and sends the quads as they stand.
 */
#include "LWBackground/zosdspritelist.h"

#include <cmath>

#include "LWBackground/zosddrawcache.h"
#include "LWBackground/zosdsaving.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

// A negative capacity becomes 0. m_shown is initialised from m_capacity, which works because the
// class declares m_capacity first.
ZOSDSpriteList::ZOSDSpriteList(int capacity) : m_capacity(capacity > 0 ? capacity : 0), m_shown(m_capacity) {
  m_viewMatrix.SetIdentity();
  m_drawMatrix.SetIdentity();
}

// The bound is the number of instances made so far, not the capacity. With 4 instances, All gives
// [0, 4), index 2 gives [2, 3), and 4 or -2 gives the empty range [0, 0). Callers use the same
// range on m_quads, so that array must be at least as long as m_instances.
void ZOSDSpriteList::IndexRange(int index, int* first, int* end) const {
  const int count = int(m_instances.size());
  if (index == All) {
    *first = 0, *end = count;
  } else if (index >= 0 && index < count) {
    *first = index, *end = index + 1;
  } else {
    *first = 0, *end = 0;
  }
}

// A null texture keeps the handle and size already held. The texture size must be set before the
// loop, which falls back on it for a base size of 0, and before ResetQuads, which sizes the quads
// by it.
void ZOSDSpriteList::Create(const ZOSDTexture* texture, int x, int y, int width, int height) {
  if (texture) {
    m_texture = texture->handle;
    m_textureWidth = texture->width;
    m_textureHeight = texture->height;
  }
  m_instances.assign(size_t(m_capacity), Instance{});
  for (Instance& instance : m_instances) {
    instance.x = s16(x);
    instance.y = s16(y);
    instance.baseWidth = s16(width ? width : m_textureWidth);
    instance.baseHeight = s16(height ? height : m_textureHeight);
  }
  m_quads.assign(size_t(m_capacity), ZSpriteQuad{});
  ResetQuads();
}

void ZOSDSpriteList::ResetQuads() {
  m_record.quadCount = u32(m_shown);
  m_record.firstQuad = 0;
  for (ZSpriteQuad& quad : m_quads)
    quad = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, TextureWidth(), TextureHeight(), 0xFFFFFFFFu};
  NoteChange();
}

void ZOSDSpriteList::SetShownCount(int count) {
  if (count < 0) count = 0;
  if (count > m_capacity) count = m_capacity;
  // Both values are compared because Load restores them from separate fields, so they can differ.
  // The clamp above keeps the quad count within m_quads, which the view reads.
  if (m_shown == count && m_record.quadCount == u32(count)) return;
  m_shown = count;
  m_record.quadCount = u32(count);
  NoteChange();
}

// The stored texture width and height stay as they are, so texel rectangles and scaled sizes go on
// being worked out from the old size.
void ZOSDSpriteList::SetTexture(s32 handle) {
  if (m_texture == handle) return;
  m_texture = handle;
  NoteChange();
}

void ZOSDSpriteList::SetLayer(s32 layer) {
  if (m_layer == layer) return;
  m_layer = layer;
  NoteChange();
}

// The scale is display size over base size: a base width of 64 shown at 32 gives 0.5. A base of 0
// gives scale 0 instead of a division by zero. No change is counted here; the callers call
// MarkDirty.
void ZOSDSpriteList::SetDisplaySize(Instance& instance, int width, int height) {
  instance.displayWidth = s16(width);
  instance.displayHeight = s16(height);
  instance.scaleX = instance.baseWidth ? float(width) / float(instance.baseWidth) : 0.0f;
  instance.scaleY = instance.baseHeight ? float(height) / float(instance.baseHeight) : 0.0f;
}

void ZOSDSpriteList::SetTextureRect(int u, int v, int width, int height, int index) {
  int first, end;
  IndexRange(index, &first, &end);
  const float tw = TextureWidth() ? TextureWidth() : 1.0f;
  const float th = TextureHeight() ? TextureHeight() : 1.0f;
  for (int i = first; i < end; ++i) {
    Instance& instance = m_instances[size_t(i)];
    instance.rectU = s16(u), instance.rectV = s16(v);
    instance.rectWidth = s16(width), instance.rectHeight = s16(height);
    // The half-texel inset keeps filtering from blending in neighbouring parts of the texture. In
    // a texture 256 wide, u = 32 and width = 32 give 32.5 / 256 on the left and 63.5 / 256 on the
    // right.
    instance.topV = (float(v) + 0.5f) / th;
    instance.bottomV = (float(v + height) - 0.5f) / th;
    instance.leftU = (float(u) + 0.5f) / tw;
    instance.rightU = (float(u + width) - 0.5f) / tw;
    ZSpriteQuad& quad = m_quads[size_t(i)];
    if (quad.v1 != instance.topV || quad.v0 != instance.bottomV || quad.u0 != instance.leftU ||
        quad.u1 != instance.rightU)
      NoteChange();
    quad.v1 = instance.topV, quad.v0 = instance.bottomV;
    quad.u0 = instance.leftU, quad.u1 = instance.rightU;
    if (instance.displayWidth != width || instance.displayHeight != height) {
      SetDisplaySize(instance, width, height);
      MarkDirty();
    }
  }
}

void ZOSDSpriteList::SetSize(int width, int height) {
  // This compares with the last SetSize, not with the instances. After SetSize(32, 32) and
  // SetSizeAt(64, 64, 0), another SetSize(32, 32) returns here and instance 0 stays at 64.
  if (width == m_displayWidth && height == m_displayHeight) return;
  m_displayWidth = width;
  m_displayHeight = height;
  for (Instance& instance : m_instances) {
    if (instance.displayWidth != width || instance.displayHeight != height)
      SetDisplaySize(instance, width, height);
  }
  MarkDirty();
}

void ZOSDSpriteList::SetSizeAt(int width, int height, int index) {
  int first, end;
  IndexRange(index, &first, &end);
  for (int i = first; i < end; ++i) {
    Instance& instance = m_instances[size_t(i)];
    if (instance.displayWidth == width && instance.displayHeight == height) continue;
    SetDisplaySize(instance, width, height);
    MarkDirty();
  }
}

void ZOSDSpriteList::SetScale(float scale, int index) {
  int first, end;
  IndexRange(index, &first, &end);
  for (int i = first; i < end; ++i) {
    Instance& instance = m_instances[size_t(i)];
    // An instance at the scale already keeps its quad, which may hold its laid-out size.
    if (instance.scaleX == scale && instance.scaleY == scale) continue;
    instance.scaleX = instance.scaleY = scale;
    // The quad is sized from the texture, not from the instance's base size: a 64 by 32 texture at
    // scale 0.5 gives a 32 by 16 quad.
    m_quads[size_t(i)].width = TextureWidth() * scale;
    m_quads[size_t(i)].height = TextureHeight() * scale;
    MarkDirty();
  }
}

int ZOSDSpriteList::GetRectWidth(int index) const {
  if (index < 0 || index >= int(m_instances.size())) return 0;
  return m_instances[size_t(index)].rectWidth;
}

void ZOSDSpriteList::SetQuadPosition(const ZVec3& centre, int index) {
  int first, end;
  IndexRange(index, &first, &end);
  for (int i = first; i < end; ++i) {
    ZSpriteQuad& quad = m_quads[size_t(i)];
    if (quad.x == centre.x && quad.y == centre.y && quad.z == centre.z) continue;
    quad.x = centre.x, quad.y = centre.y, quad.z = centre.z;
    NoteChange();
  }
}

void ZOSDSpriteList::SetColour(u32 argb, int index) {
  int first, end;
  IndexRange(index, &first, &end);
  for (int i = first; i < end; ++i) SetQuadColour(i, argb);
}

void ZOSDSpriteList::SetQuadColour(int index, u32 argb) {
  u32& colour = m_quads[size_t(index)].colour;
  if (colour == argb) return;
  colour = argb;
  NoteChange();
}

void ZOSDSpriteList::SetAlpha(float alpha, int index) {
  // Written so that a value that is not a number fails the first test and becomes 0. An alpha of
  // 0.5 gives 127, so the top byte is 0x7F and the other three bytes of the colour are kept.
  const float clamped = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
  const u32 top = u32(clamped * 255.0f) << 24;
  int first, end;
  IndexRange(index, &first, &end);
  for (int i = first; i < end; ++i) SetQuadColour(i, (m_quads[size_t(i)].colour & 0x00FFFFFFu) | top);
}

// No change is counted, because Draw and KeepDraw hand over m_drawMatrix and m_drawPosition, not
// these members.
void ZOSDSpriteList::SetViewTransform(const ZMat3& matrix, const ZVec3& position) {
  m_viewMatrix = matrix;
  m_viewPosition = position;
  m_viewGiven = 1;
}

u8 ZOSDSpriteList::Draw(ZViewBase* view, ZCAMERA*) {
  if (!view || !m_visible || !m_record.quadCount || m_quads.empty()) return 0;
  view->DrawSprite(u32(m_texture), m_record, m_quads.data(), m_drawMatrix, m_drawPosition, u8(m_layer));
  return 1;
}

// The draw points into m_quads instead of copying it, so it is good only while the change count
// stands. Unlike Draw, this does not test visibility or an empty list.
bool ZOSDSpriteList::KeepDraw(ZOSDSpriteDraw* draw) const {
  *draw = {m_quads.data(), m_record, m_drawMatrix, m_drawPosition, u32(m_texture), u8(m_layer), false};
  return true;
}

void ZOSDSpriteList::Save(ZSaveGame* writer) {
  writer->Write(m_viewMatrix)->Write(m_viewPosition)->Write(m_viewGiven)->Write(m_visible);
  writer->Write(m_texture)->Write(m_capacity)->Write(m_shown)->Write(m_reservedVector);
  writer->Write(m_textureWidth)->Write(m_textureHeight)->Write(m_reserved)->Write(m_layer);
  writer->Write(m_displayWidth)
      ->Write(m_displayHeight)
      ->Write(m_drawMatrix)
      ->Write(m_drawPosition)
      ->Write(m_dirty);
  writer->Write(s32(m_record.quadCount));
  // A quad is written for every slot, blank ones before Create, because Load reads exactly
  // m_capacity of them before the instance count.
  for (int i = 0; i < m_capacity; ++i)
    OSDSaving::WriteQuad(writer, i < int(m_quads.size()) ? m_quads[size_t(i)] : ZSpriteQuad{});
  writer->Write(s32(m_instances.size()));
  for (const Instance& instance : m_instances) OSDSaving::WriteInstance(writer, instance);
}

bool ZOSDSpriteList::Load(ZLoadGame* reader) {
  s32 capacity = 0, shown = 0, quadCount = 0, instanceCount = 0;
  // Counted before anything is read, since a load that fails halfway has already overwritten some
  // members.
  NoteChange();
  reader->Read(&m_viewMatrix), reader->Read(&m_viewPosition), reader->Read(&m_viewGiven),
      reader->Read(&m_visible);
  reader->Read(&m_texture), reader->Read(&capacity), reader->Read(&shown), reader->Read(&m_reservedVector);
  reader->Read(&m_textureWidth), reader->Read(&m_textureHeight), reader->Read(&m_reserved),
      reader->Read(&m_layer);
  reader->Read(&m_displayWidth), reader->Read(&m_displayHeight), reader->Read(&m_drawMatrix);
  reader->Read(&m_drawPosition), reader->Read(&m_dirty), reader->Read(&quadCount);
  // The saved capacity must equal this list's, as it sets how many quads follow. Both counts are
  // held within it so that the view is not sent past the end of m_quads.
  if (reader->HasFailed() || capacity != m_capacity || quadCount < 0 || quadCount > m_capacity || shown < 0 ||
      shown > m_capacity)
    return false;
  m_shown = shown;
  m_quads.assign(size_t(m_capacity), ZSpriteQuad{});
  for (ZSpriteQuad& quad : m_quads) OSDSaving::ReadQuad(reader, &quad);
  reader->Read(&instanceCount);
  // A count of 0 is a list saved before Create; otherwise there is one instance for each slot.
  if (reader->HasFailed() || (instanceCount != 0 && instanceCount != m_capacity)) return false;
  m_instances.assign(size_t(instanceCount), Instance{});
  for (Instance& instance : m_instances) OSDSaving::ReadInstance(reader, &instance);
  m_record = {u32(quadCount), 0};
  return !reader->HasFailed();
}
