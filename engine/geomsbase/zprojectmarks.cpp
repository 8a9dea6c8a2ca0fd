/*
 * Keeps a limited pool of surface marks, each a slot number with a decal, a time stamp and a fade.
 * AddDecalMark makes the decal and AllocSlot enters its slot in a ring ordered from oldest to
 * newest. Update lets the marks older than the newest m_freshLimit ones age: it fades them, then
 * removes them through FreeSlot, which puts their slots on the free list. ClassInit collects the
 * images from the sub-parts of the object's primitive.
 */
#include "engine/geomsbase/zprojectmarks.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zcoliline.h"

// The capacity must be a power of two, since Update wraps ring positions with capacity - 1 as a
// mask, and slot numbers must fit the u8 they are cast to on entering the ring.
ZProjectMarks::ZProjectMarks(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node, int capacity,
                             int freshLimit, int imageCount)
    : ZSTDOBJ(info, name, node),
      m_freshLimit(freshLimit),
      m_capacity(capacity),
      m_imageCount(imageCount),
      m_decals(size_t(capacity), nullptr),
      m_setRefs(size_t(capacity), 0),
      m_ring(size_t(capacity), 0),
      m_freeList(size_t(capacity), 0),
      m_stamps(size_t(capacity), 0),
      m_images(size_t(imageCount), 0),
      m_fades(size_t(capacity), 0.0f) {}

// Scene object ----------------------------------------------------------------------------------------

bool ZProjectMarks::Save(ZSaveGame* writer) { return ZGEOM::Save(writer); }

bool ZProjectMarks::Load(ZLoadGame* reader) {
  // The image references are gathered afresh from the node's primitive.
  ClassInit();
  return ZGEOM::Load(reader);
}

void ZProjectMarks::PreInit() {
  Publish();
  AddClassCall(EVENT_FRAME, 0);
  ZSTDOBJ::PreInit();
  ClassInit();
}

void ZProjectMarks::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->GetFloats(&m_fadeStartAge, 1);
  block->GetFloats(&m_removalAge, 1);
  // Exactly m_capacity references are read. They are handed over when the first mark creates the
  // decal set, so the properties must be read before that.
  block->GetInts(reinterpret_cast<s32*>(m_setRefs.data()), m_capacity);
  block->NextGroup();
}

void ZProjectMarks::Publish() {
  const char* name = PublishedName();
  ZEngineDataBase* database = EngineDataBase();
  // The reference is stored under the name the class gives; without a name or a database the
  // object stays unpublished.
  if (name && database) database->GetSceneCom()->SetLongTyped(name, s32(RefOf(this)), COMTYPE_REF);
}

// Images ------------------------------------------------------------------------------------------------

bool ZProjectMarks::GetSubPartTexture(int i, SubPartTexture* out) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  u32 primitive = GetNode() ? GetNode()->GetPrimitive() : 0;
  u32 subPart = prims && primitive ? prims->GetChainEntry(primitive, u32(i)) : 0;
  if (!subPart) return false;
  *out = TextureOfSubPart(subPart);
  return true;
}

ZProjectMarks::SubPartTexture ZProjectMarks::TextureOfSubPart(u32 subPart) {
  SubPartTexture texture;
  texture.subPart = subPart;
  ZPrimControlBase* prims = GetRendererPrimControl();
  // The search runs along the chain: only a texture of the sub-part's own record counts.
  if (!prims || prims->FindPrimByMaterial(subPart, "*") != subPart) return texture;
  texture.id = prims->FindMaterialId(subPart, "*") & ZPrimRecord::MaterialTextureMask;
  ZRenderBaseDll* renderer = GetRenderModule();
  ZTextureDirectory* textures = renderer ? renderer->GetTextureDirectory() : nullptr;
  texture.name = texture.id && textures ? textures->GetName(texture.id) : nullptr;
  // A texture without a name counts as undefined: its material stays 0, and ClassInit and
  // FindTextureForMaterial pass it over.
  texture.material = texture.name ? textures->GetMaterialIndex(texture.id) : 0;
  return texture;
}

void ZProjectMarks::ClassInit() {
  SubPartTexture texture;
  // The loop ends at the first missing sub-part. An undefined texture only leaves its own image
  // entry as it was, so image numbers keep matching sub-part numbers.
  for (int i = 0; i < m_imageCount && GetSubPartTexture(i, &texture); ++i) {
    if (texture.name)
      SetImage(i, texture.subPart);
    else
      SysCom->SetSource(ZSRC)->Printf("NOTIFY: ZProjectMarks::ClassInit got undefined texture!");
  }
}

u32 ZProjectMarks::FindTextureForMaterial(u32 material) {
  for (int i = 0; i < m_imageCount; ++i) {
    u32 image = m_images[size_t(i)];
    if (!image) continue;
    SubPartTexture texture = TextureOfSubPart(image);
    if (texture.name && texture.material == material) return u32(i);
  }
  // 0 is also the index of the first image, so a material without a match falls back to that one.
  return 0;
}

u32 ZProjectMarks::GetImage(int index) const {
  return index >= 0 && index < m_imageCount ? m_images[size_t(index)] : 0;
}

// Making marks ------------------------------------------------------------------------------------------

ZDrawBase* ZProjectMarks::DecalStore() {
  ZRenderDraw* window = FirstRenderWindow();
  return window ? window->GetDrawBase() : nullptr;
}

bool ZProjectMarks::EnsureDecalSet(ZDrawBase* store) {
  // The set is created with the first mark and then reused; a negative number means there is none,
  // so a failed attempt is repeated with the next mark.
  if (m_decalSet < 0) m_decalSet = store->AddDecalPrimPool(m_setRefs.data(), m_capacity);
  return m_decalSet >= 0;
}

int ZProjectMarks::AddDecalMark(const ZColiLine* line, u32 image, float size, float extra) {
  const float extras[4] = {extra, extra, extra, extra};
  return AddDecalMark(line, image, size, size, extras);
}

int ZProjectMarks::AddDecalMark(const ZColiLine* line, u32 image, float width, float height,
                                const float extra[4]) {
  ZDrawBase* store = DecalStore();
  if (!line || !line->hitObject || !store || !EnsureDecalSet(store)) return -1;
  ZDecal* decal = store->AddDecal(line->hitPoint, line->delta, m_decalSet, image, width, height, extra);
  // The slot is taken only after the decal exists, so a failed AddDecal does not push out an old
  // mark. -1 tells the caller that no mark was made.
  return decal ? AllocSlot(decal) : -1;
}

int ZProjectMarks::AllocSlot(ZDecal* decal) {
  int slot;
  if (m_NrRemove > 0) {
    slot = m_freeList[0];
    // The last free entry fills the gap, so the order of the list is not kept: {3, 7, 5} gives out
    // slot 3 and becomes {5, 7}.
    m_freeList[0] = m_freeList[size_t(--m_NrRemove)];
  } else if (m_usedCount == m_capacity - 1) {
    // The pool is full: the oldest mark makes room.
    slot = m_ring[size_t(m_ringRead)];
    m_ringRead = NextPos(m_ringRead);
    RemoveMarkDecal(slot);
  } else {
    slot = m_usedCount++;
  }
  m_ring[size_t(m_ringWrite)] = u8(slot);
  m_ringWrite = NextPos(m_ringWrite);
  // Stamp 0 means not yet ageing and must be reset here, as a reused slot still holds the stamp of
  // its former mark.
  m_stamps[size_t(slot)] = 0;
  m_fades[size_t(slot)] = 0.0f;
  m_decals[size_t(slot)] = decal;
  return slot;
}

bool ZProjectMarks::IsSlot(int slot) const {
  bool slotInPool = slot >= 0 && slot < m_capacity;
  return Z_CHECK(slotInPool);
}

void ZProjectMarks::FreeSlot(int slot) {
  bool freeListHasRoom = m_NrRemove < m_capacity;
  if (!IsSlot(slot) || !Z_CHECK(freeListHasRoom)) return;
  // Unlinking comes first and shows whether the slot is live. A slot freed twice is not in the
  // ring, so it stops here and cannot enter the free list a second time.
  bool slotInUse = UnlinkFromRing(slot);
  if (!Z_CHECK(slotInUse)) return;
  m_freeList[size_t(m_NrRemove++)] = slot;
  RemoveMarkDecal(slot);
}

bool ZProjectMarks::UnlinkFromRing(int slot) {
  // The oldest mark leaves by moving the read position alone. RemoveAgedMarks relies on this: no
  // other entry shifts, so its limit stays valid.
  if (m_ringRead != m_ringWrite && m_ring[size_t(m_ringRead)] == slot) {
    m_ringRead = NextPos(m_ringRead);
    return true;
  }
  for (int pos = m_ringRead; pos != m_ringWrite; pos = NextPos(pos)) {
    if (m_ring[size_t(pos)] != slot) continue;
    // The newer marks move up one place, keeping their order.
    for (int next = NextPos(pos); next != m_ringWrite; pos = next, next = NextPos(next))
      m_ring[size_t(pos)] = m_ring[size_t(next)];
    // The position has ended on the last filled place, which becomes the new write position:
    // removing B from A B C D leaves A C D and frees D's old place.
    m_ringWrite = pos;
    return true;
  }
  return false;
}

void ZProjectMarks::RemoveMarkDecal(int slot) {
  if (!IsSlot(slot)) return;
  ZDecal*& decal = m_decals[size_t(slot)];
  if (!decal) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZProjectMarks: mark slot %d of %s has no decal", slot,
                                    GetShownName());
    Z_FAIL("every mark slot has its decal");
    return;
  }
  if (ZDrawBase* store = DecalStore()) store->RemoveDecal(decal);
  // The pointer is cleared even when there is no store left, so the slot never keeps a decal it
  // has given up.
  decal = nullptr;
}

void ZProjectMarks::SetMarkFade(int slot, float fade) {
  if (!IsSlot(slot)) return;
  // The value is kept even without a store or decal; PlotStatus prints it from here.
  m_fades[size_t(slot)] = fade;
  ZDrawBase* store = DecalStore();
  if (store && m_decals[size_t(slot)]) store->SetDecalFade(m_decals[size_t(slot)], fade);
}

// Ageing --------------------------------------------------------------------------------------------------

s32 ZProjectMarks::FrameCountOf(s64 engineTime) {
  // An arithmetic shift rounds down, so early (negative) lines round down as well.
  return s32((engineTime * (FramesPerSecond * 1024)) >> 20);
}

void ZProjectMarks::StampOnce(int slot) {
  // A mark is stamped when an update first finds it outside the fresh ones, so its age counts from
  // then and not from its creation. At frame count 0 the stamp stays unset and a later update sets
  // it.
  if (m_stamps[size_t(slot)] == 0) m_stamps[size_t(slot)] = m_lFrameCount;
}

void ZProjectMarks::Update() {
  // A negative difference means the ring has wrapped: with capacity 64, read 60 and write 4 there
  // are 8 live marks. A fresh limit of 6 then puts the limit at (4 - 6) & 63 = 62, so places 60
  // and 61 age. With no more marks than the limit, nothing ages.
  int live = m_ringWrite - m_ringRead;
  if (live < 0) live += m_capacity;
  int limit = live > m_freshLimit ? (m_ringWrite - m_freshLimit) & (m_capacity - 1) : m_ringRead;
  s64 now = EngineNow();
  // The ages as 32-bit ticks, as engine times are; the differences are taken in 64 bits.
  auto ageTicks = [](float seconds) { return s64(ZTimeSecondsToTicks(seconds)); };
  m_lFrameCount = FrameCountOf(now);
  // Both lines are frame counts in the past; a stamp at or before a line has reached that age.
  s32 removalLine = FrameCountOf(now - ageTicks(m_removalAge));
  s32 fadeLine = FrameCountOf(now - ageTicks(m_fadeStartAge));
  // Removal runs first, so fading starts at the moved read position and does no work on marks that
  // are leaving.
  RemoveAgedMarks(limit, removalLine);
  FadeAgedMarks(limit, fadeLine, removalLine);
  // The fresh marks get their hook here and the ageing ones in FadeAgedMarks, so a live mark is
  // visited once per update.
  for (int pos = limit; pos != m_ringWrite; pos = NextPos(pos)) MarkHook(m_ring[size_t(pos)]);
}

void ZProjectMarks::RemoveAgedMarks(int limit, s32 removalLine) {
  while (m_ringRead != limit && m_ringRead != m_ringWrite) {
    int slot = m_ring[size_t(m_ringRead)];
    StampOnce(slot);
    // Stamps never decrease along the ring, so the first mark that is too young ends the search.
    if (m_stamps[size_t(slot)] > removalLine) return;
    FreeSlot(slot);
  }
}

void ZProjectMarks::FadeAgedMarks(int limit, s32 fadeLine, s32 removalLine) {
  for (int pos = m_ringRead; pos != limit; pos = NextPos(pos)) {
    int slot = m_ring[size_t(pos)];
    MarkHook(slot);
    StampOnce(slot);
    s32 stamp = m_stamps[size_t(slot)];
    if (stamp > fadeLine) continue;
    // Equal ages leave no time to fade: the mark is gone at once.
    float span = float(fadeLine - removalLine);
    SetMarkFade(slot, span > 0.0f ? float(fadeLine - stamp) / span : 1.0f);
  }
}

void ZProjectMarks::PlotStatus() {
  if (!SysInterface) return;
  SysInterface->DebugLine("ZProjectMarks::PlotStatus m_lFrameCount %d m_lNrActive %d m_NrRemove %d",
                          m_lFrameCount, GetActiveCount(), m_NrRemove);
  // Lists slot, stamp and fade from the oldest mark to the newest.
  for (int pos = m_ringRead; pos != m_ringWrite; pos = NextPos(pos)) {
    int slot = m_ring[size_t(pos)];
    SysInterface->DebugLine("Active %d %d %f", slot, m_stamps[size_t(slot)], double(m_fades[size_t(slot)]));
  }
}

bool ZProjectMarks::BloodEnabled() { return SysInterface && SysInterface->GetSettings().blood; }

// Vertex blocks -----------------------------------------------------------------------------------------

void ZMarkVertexBlocks::Store(int slot, const u32* vertices, int count) {
  // The number of slots follows from the size of m_values, so a slot beyond the array is ignored.
  if (slot < 0 || size_t(slot) >= m_values.size() / (VerticesPerSlot * ValuesPerVertex)) return;
  // Surplus vertices are cut off and a negative count becomes 0. A short count overwrites only the
  // front of the block; the rest keeps its former values.
  count = std::clamp(count, 0, VerticesPerSlot);
  if (!vertices || count == 0) return;
  u32* block = &m_values[size_t(slot) * VerticesPerSlot * ValuesPerVertex];
  std::memcpy(block, vertices, size_t(count) * ValuesPerVertex * sizeof(u32));
}
