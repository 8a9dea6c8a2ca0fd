// The scene objects that own projected marks (bullet holes, blood): each keeps a fixed pool of mark
// slots, one decal of the draw base's decal store per slot, and ages them.
//
// Slots: at most capacity - 1 are in use (capacity is a power of two). A new decal takes a slot given
// back first, else a fresh one, else the oldest mark is recycled. The age ring lists the slots in use
// in the order their marks were made, oldest at the read position. Every frame the marks beyond the
// newest fresh-limit ones are aged: each is stamped with the frame count when it is first aged, fades
// from the fade start age on and is removed at the removal age. The newest fresh-limit marks keep
// full opacity however old they are.
//
// The images of the marks are the sub-parts of the object's own primitive, found by ClassInit. The
// decal set of the object is made with the set references of its properties at the first mark; a
// set the draw base refuses is asked for again at the next mark. Marks are not saved.
#pragma once

#include <vector>

#include "engine/geomsbase/zstdobj.h"

class ZDrawBase;
class ZPrimControlBase;
struct ZColiLine;
struct ZDecal;

constexpr u32 GEOMTYPE_ZBULLETMARKS = 0x2000EE;
constexpr u32 GEOMTYPE_ZBLOODSTAINS = 0x2000EF;
constexpr u32 GEOMTYPE_ZBLOODSPLATTERS = 0x2000F1;

class ZProjectMarks : public ZSTDOBJ {
 public:
  static constexpr float DefaultFadeStartAge = 8.0f;
  static constexpr float DefaultRemovalAge = 10.0f;
  // m_lFrameCount units per second.
  static constexpr int FramesPerSecond = 60;

  // A texture of a sub-part of the primitive.
  struct SubPartTexture {
    u32 subPart = 0;
    u32 id = 0;                  // texture id; 0 when the sub-part has none
    const char* name = nullptr;  // null when the renderer does not know the texture
    u32 material = 0;            // the texture's material index
  };

  // The pool of the class: capacity (a power of two) slots, the fresh limit and the image count.
  ZProjectMarks(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node, int capacity, int freshLimit,
                int imageCount);

  // Overrides of ZGEOM ---------------------------------------------------------------------------------
  // Only the ZGEOM base: marks are not saved.
  bool Save(ZSaveGame* writer) override;
  // ClassInit, then the ZGEOM base.
  bool Load(ZLoadGame* reader) override;
  // Publishes the object (classes with a published name), asks for the per-frame class call, runs
  // the standard object's pre-initialisation and ClassInit.
  void PreInit() override;
  // The per-frame class call: Update.
  void FrameUpdate() override { Update(); }
  // Fade start age, removal age, then capacity set references, then the end of the group.
  void ReadProperties(DBLK* block) override;

  // Operations of the marks ----------------------------------------------------------------------------
  // Image i = the i-th sub-part of the primitive when it has a texture the renderer knows; otherwise
  // "NOTIFY: ZProjectMarks::ClassInit got undefined texture!" and image i stays. Stops at the first
  // missing sub-part.
  virtual void ClassInit();
  // The slot's decal gets the fade (0 opaque, 1 invisible).
  virtual void SetMarkFade(int slot, float fade);
  // Copies count vertices (six 32-bit values each) into the slot's vertex block; nothing here.
  virtual void StoreMarkVertices(int slot, const u32* vertices, int count) {
    (void)slot, (void)vertices, (void)count;
  }
  // Called for every mark in every update; no effect in any class.
  virtual void MarkHook(int slot) { (void)slot; }

  // The first image whose texture has the material index; 0 when none (as for the first image).
  u32 FindTextureForMaterial(u32 material);
  // A decal of the image (a sub-part, not an image index) at the line's hit point facing along its
  // delta, with the extra value four times or four extra values; answers its slot, -1 when no mark
  // was made (no hit object, no decal set or the draw base refused the decal).
  int AddDecalMark(const ZColiLine* line, u32 image, float size, float extra);
  int AddDecalMark(const ZColiLine* line, u32 image, float width, float height, const float extra[4]);
  // Takes the slot's mark out of the age ring (the newer marks keep their order), puts the slot on
  // the free list and removes its decal. A slot not in use is a failed check and stays as it is.
  void FreeSlot(int slot);
  // Removes the slot's decal and clears its handle; the fatal-error hook for a slot without decal.
  void RemoveMarkDecal(int slot);
  // Ages the marks (see the header).
  void Update();
  // The state on the screen's debug text: the counts, then each mark with its slot, stamp and fade.
  void PlotStatus();

  // The marks in use, the free-list length, the slots handed out from the pool so far.
  int GetActiveCount() const { return m_usedCount - m_NrRemove; }
  int GetFreeCount() const { return m_NrRemove; }
  int GetUsedCount() const { return m_usedCount; }
  int GetCapacity() const { return m_capacity; }
  int GetFreshLimit() const { return m_freshLimit; }
  int GetImageCount() const { return m_imageCount; }
  s32 GetFrameCount() const { return m_lFrameCount; }
  s32 GetDecalSet() const { return m_decalSet; }
  float GetFadeStartAge() const { return m_fadeStartAge; }
  float GetRemovalAge() const { return m_removalAge; }
  // The image table entry; 0 outside the table (such an index makes no mark).
  u32 GetImage(int index) const;
  // The slot's decal, stamp and last fade given; the slot of the n-th oldest mark.
  ZDecal* GetSlotDecal(int slot) const { return m_decals[size_t(slot)]; }
  s32 GetSlotStamp(int slot) const { return m_stamps[size_t(slot)]; }
  float GetSlotFade(int slot) const { return m_fades[size_t(slot)]; }
  int GetMarkSlot(int n) const { return m_ring[size_t((m_ringRead + n) & (m_capacity - 1))]; }
  const std::vector<u32>& GetSetRefs() const { return m_setRefs; }

  // m_lFrameCount of an engine time: floor(time x 60 / 1024), negative times rounded down too.
  static s32 FrameCountOf(s64 engineTime);

 protected:
  // The name under which the object publishes its GeomRef in the scene's named values; null: none.
  virtual const char* PublishedName() { return nullptr; }
  // Stores the object's GeomRef under the published name.
  void Publish();
  // The i-th sub-part of the object's primitive and its texture; false when there is none.
  bool GetSubPartTexture(int i, SubPartTexture* out);
  // The texture of a sub-part's own record.
  static SubPartTexture TextureOfSubPart(u32 subPart);
  // Whether blood is shown (the NoBlood option clears it).
  static bool BloodEnabled();
  // The draw base whose decal store the marks use; null without a render window.
  static ZDrawBase* DecalStore();
  void SetImage(int index, u32 image) { m_images[size_t(index)] = image; }

 private:
  // The decal set, made at the first need; false while the draw base gives none.
  bool EnsureDecalSet(ZDrawBase* store);
  // A slot for a decal the draw base has accepted.
  int AllocSlot(ZDecal* decal);
  // Whether the slot lies in the pool (a failed check otherwise).
  bool IsSlot(int slot) const;
  // The ring position after pos.
  int NextPos(int pos) const { return (pos + 1) & (m_capacity - 1); }
  // Takes the slot out of the age ring; false when it is not there.
  bool UnlinkFromRing(int slot);
  // Stamps an unstamped mark with the current frame count.
  void StampOnce(int slot);
  // Removes the aged marks past the removal line, oldest first, up to the limit.
  void RemoveAgedMarks(int limit, s32 removalLine);
  // Fades the aged marks up to the limit.
  void FadeAgedMarks(int limit, s32 fadeLine, s32 removalLine);

  s32 m_freshLimit;
  s32 m_capacity;
  s32 m_imageCount;
  s32 m_lFrameCount = 0;
  float m_fadeStartAge = DefaultFadeStartAge;
  float m_removalAge = DefaultRemovalAge;
  s32 m_NrRemove = 0;
  s32 m_usedCount = 0;
  s32 m_ringWrite = 0;
  s32 m_ringRead = 0;
  std::vector<ZDecal*> m_decals;
  s32 m_decalSet = -1;
  std::vector<u32> m_setRefs;
  std::vector<u8> m_ring;
  std::vector<s32> m_freeList;
  std::vector<s32> m_stamps;
  std::vector<u32> m_images;
  std::vector<float> m_fades;  // the last fade each slot's decal was given
};

// The vertex blocks of the blood classes: 32 vertices of six 32-bit values per slot.
class ZMarkVertexBlocks {
 public:
  static constexpr int VerticesPerSlot = 32;
  static constexpr int ValuesPerVertex = 6;

  explicit ZMarkVertexBlocks(int slots) : m_values(size_t(slots) * VerticesPerSlot * ValuesPerVertex) {}
  // Copies count vertices (at most a block's) into the slot's block.
  void Store(int slot, const u32* vertices, int count);
  const u32* Block(int slot) const { return &m_values[size_t(slot) * VerticesPerSlot * ValuesPerVertex]; }

 private:
  std::vector<u32> m_values;
};
