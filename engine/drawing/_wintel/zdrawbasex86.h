// The processor-side layer of the draw base. It gives every drawn primitive a device object
// (CreateDeviceData, the device layer's) and every primitive instance an instance draw entry of its
// own (made by the primitive's device object); it poses the skinned items once a frame through their
// bone modifiers, and keeps the processor lighting of static items up to date when their lights
// change (the items' nodes carry the light-changed flag until every instance has relit itself).
//
// Per frame, inside the draw base's device frame: UpdateSkinnedItems, then the frame update, whose
// device part is UpdateLight. Main thread only.
#pragma once

#include <memory>

#include "engine/drawing/_wintel/zvertexlight.h"
#include "engine/drawing/zdrawbase.h"

class ZDrawBaseX86;
class ZPrimInstDrawEntryX86;
struct ZBoneChannel;

// The device object of a primitive entry: what every instance of the primitive shares on the
// device, and the factory of its instances' draw entries.
class ZPrimDeviceX86 {
 public:
  virtual ~ZPrimDeviceX86() = default;
  // The instance's draw entry; null for a primitive whose instances need none.
  virtual ZPrimInstDrawEntryX86* CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) = 0;
};

class ZDrawBaseX86 : public ZDrawBase {
 public:
  static constexpr u32 LightChangedFlag = 0x1000000;
  static constexpr int MaxBones = 256;
  // The device layer's skinning record of an item: its fourth word is -1 after a new pose.
  static constexpr int SkinRecordResetWord = 3;

  // Remembers the first render window of the system interface.
  ZDrawBaseX86();
  ~ZDrawBaseX86() override;

  // The base, then the device layer's skinning record of the item starts over.
  void SkinBones(ZGeomEntry* entry, bool first) override;
  // The primitive's device object made, or deleted.
  bool UploadPrim(ZPrimEntry* entry) override;
  void FreePrimDevice(ZPrimEntry* entry) override;
  // The base, then the instance's draw entry (CreateInstanceData); false when the base fails.
  bool AcquireResource(ZPrimInstEntry* instance, u32 primitive) override;
  // The instance's draw entry deleted, then the base.
  ZGeomEntry* ReleaseResource(ZPrimInstEntry* instance) override;
  // The skinned items, then the frame update (the device part of which is UpdateLight).
  void DrawDeviceFrame() override;
  void DeviceUpdateFrame() override { UpdateLight(); }

  // Poses every skinned item in use (bone modifier's composition at the item's camera distance) and
  // computes its lighting; items no longer in use leave the list.
  virtual void UpdateSkinnedItems();
  // Relights the static items whose nodes carry the light-changed flag (profile scope
  // "UpdateLight"); the flag stays while an instance asks to be called again.
  virtual void UpdateLight();
  // The instance's draw entry from its primitive's device object, when the primitive has one.
  virtual void CreateInstanceData(ZPrimInstEntry* instance);
  virtual void ReleaseInstanceData(ZPrimInstEntry* instance);
  // The device object of a primitive; null when the device has none for it.
  virtual ZPrimDeviceX86* CreateDeviceData(ZPrimEntry* entry) = 0;
  // The item's lights (at most 12) as records in its frame: the light of its light group first,
  // then its light list's lights that are drawn and switched on. Answers how many were written.
  virtual int CollectLights(ZVertexLight* out, ZGeomEntry* item);

  ZRenderDraw* GetOwnerWindow() const { return m_ownerWindow; }
  static ZPrimDeviceX86* DeviceOf(const ZPrimEntry* entry) {
    return static_cast<ZPrimDeviceX86*>(entry->device[0]);
  }
  static ZPrimInstDrawEntryX86* DrawEntryOf(const ZPrimInstEntry* instance) {
    return static_cast<ZPrimInstDrawEntryX86*>(instance->device);
  }

 protected:
  // The one item's pose; false when it has no modifier or character.
  bool PoseItem(ZGeomEntry* entry);
  // The one item's relight; answers whether an instance asks to be called again.
  bool RelightItem(ZGeomEntry* entry);
  // The light list's work a changed node asks for first.
  static void RefreshLightList(ZBaseGeom* node);
  // Appends the light node's record; false when it is not drawn or has no light data.
  bool AddLight(ZVertexLight* out, ZBaseGeom* light, const ZGeomEntry* item);

  ZRenderDraw* m_ownerWindow;
  std::unique_ptr<ZBoneChannel[]> m_channels;  // one composition's channels, MaxBones
};
