// The device's texture manager: the table of 2048 texture entries indexed by texture id (id 0 is
// never handed out: to the render states it means "no texture"), the device formats the adapter
// offers for textures, and the making of device textures from the engine's texture objects.
//
// An entry owns one reference to its device texture and its frame list. Ids from 2048 up name the
// entry of id - 2048; an animated texture's entry holds the list [n, id of frame 0, ..., id of
// frame n - 1] and hands out the entry of the frame asked for. The render window makes one manager
// with its device and deletes it before it releases the device.
//
// Device textures drop their top `TextureResolution` levels (0-3, never the last level). DXT
// textures stay compressed when the adapter has the format and DXT is not switched off, bump
// textures become the adapter's bump format unless bump mapping is switched off, and everything
// else is expanded into 32-bit (DXT: 16-bit where offered) device textures; a single-level texture
// larger than the adapter allows is first given a mip chain and created from the first level that
// fits.
#pragma once

#include <memory>

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/ztexturedirectory.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {
class Device;
class Texture;
}  // namespace d3d8

class ZTextureBase;

class ZTextureManagerD3D : public ZTextureDirectory {
 public:
  static constexpr u32 TableSize = 2048;

  // The formats CheckFormats found; Unknown where the adapter offers none.
  struct Formats {
    d3d8::Format dxt1 = d3d8::Format::Unknown;
    d3d8::Format dxt3 = d3d8::Format::Unknown;
    d3d8::Format argb32 = d3d8::Format::Unknown;  // A8R8G8B8, else the A1R5G5B5 format
    d3d8::Format argb1555 = d3d8::Format::Unknown;
    d3d8::Format argb4444 = d3d8::Format::Unknown;
    d3d8::Format bump = d3d8::Format::Unknown;  // X8L8V8U8, else L6V5U5, else V8U8
  };

  // Works with the device, which must outlive the manager.
  explicit ZTextureManagerD3D(d3d8::Device* device);
  // Releases every entry.
  ~ZTextureManagerD3D() override;

  // The entry of an id (see the file's model); null for ids past the table.
  ZTextureEntry* GetEntry(u32 id, u32 frame) override;
  // The entry's name; null when it has none or the id lies past the table.
  const char* GetName(u32 id) override;
  // The frame count of an animated texture; 0 for others.
  u32 GetListLength(u32 id) override;
  // The entry's kind byte (the material index of its record); 0 past the table.
  u32 GetMaterialIndex(u32 id) override;
  // Replaces the table with the textures of a scene's texture block of `size` bytes.
  virtual void LoadTexture(const u8* block, size_t size);
  // Releases every entry's device texture and frame list and clears the table.
  virtual void ReleaseAll();
  // Fills the entry from the texture object and makes its device texture, which the entry keeps;
  // returns it (null, with the reason logged, when the format is not supported or the device
  // cannot make it).
  virtual d3d8::Texture* CreateDeviceTexture(ZTextureBase* texture, ZTextureEntry* entry);
  // Reserves the first free id (1 to 2047) for a device texture the caller makes next; 0 when the
  // table is full.
  virtual u32 AllocEntry();
  // Writes level 0 of the texture object into level 0 of the entry's 32-bit device texture, as far
  // as both reach.
  virtual void UpdateDeviceTexture(ZTextureBase* texture, ZTextureEntry* entry);
  // Asks the device's object which texture formats the device's adapter offers on a display of this
  // format.
  virtual void CheckFormats(d3d8::Format adapterFormat);
  // A bump format was found; it has a luminance channel; DXT1 was found.
  virtual bool SupportsEMBM() const { return m_formats.bump != d3d8::Format::Unknown; }
  virtual bool SupportsBumpLuminance() const;
  virtual bool SupportsDXT() const { return m_formats.dxt1 != d3d8::Format::Unknown; }
  // The renderer module asks for drawing without bump mapping (DisableEMBM).
  bool IsEMBMDisabled() const { return EMBMDisabled(); }

  const Formats& GetFormats() const { return m_formats; }
  d3d8::Device* GetDevice() const { return m_device; }

 protected:
  // The entry at id (ids from 2048 up fold back), without following its frame list; null past the
  // table.
  ZTextureEntry* OwnEntry(u32 id);
  // The entry at an id below the table's size, which ReleaseAll will then clear.
  ZTextureEntry& Touch(u32 id);
  // Top levels device textures leave out: the system's TextureResolution option (0-3).
  virtual int TextureResolution() const;
  // The renderer module's switches: DXT textures off (DisableDXT), bump mapping off (DisableEMBM).
  virtual bool DXTDisabled() const;
  virtual bool EMBMDisabled() const;

  // A device texture of the 32-bit (or, for textures whose format asks for it, 16-bit) format with
  // every kept level of the texture object converted into it.
  d3d8::Texture* CreateExpandedTexture(ZTextureBase* texture);
  // A DXT1 or DXT3 device texture whose kept levels take the texture's blocks as they are.
  d3d8::Texture* CreateCompressedTexture(ZTextureBase* texture);
  // A device texture of the bump format whose kept levels are the slopes of the texture's heights.
  d3d8::Texture* CreateBumpTexture(ZTextureBase* texture);
  // Levels of the texture to leave out: TextureResolution, but never the last level.
  int LevelsToSkip(const ZTextureBase* texture) const;
  // Makes the device texture of the levels from skip on, each side at least minSide; null, with
  // the error logged, when the device cannot.
  d3d8::Texture* MakeDeviceTexture(const ZTextureBase* texture, int skip, d3d8::Format format, s32 minSide);
  // Reads the texture record at offset of the block into the entry of its id (1-2047; others are
  // skipped with an error), with its frame list from the frame table when it is animated.
  void LoadOne(const u8* block, size_t size, u32 offset, u32 frameTable);
  // The frame list [n, n ids] the frame table gives the id; null when it runs past the block.
  static std::unique_ptr<u32[]> ReadFrames(const u8* block, size_t size, u32 frameTable, u32 id);

  d3d8::Device* m_device;
  Formats m_formats;
  u32 m_maxWidth = 0;  // the largest texture the adapter accepts; 0 without a device
  u32 m_maxHeight = 0;
  std::unique_ptr<ZTextureEntry[]> m_entries;
  // The entries from here on were never handed out since the last ReleaseAll: they are as new, and a
  // scene change clears only the ones below (a scene uses a few of the 2,048).
  u32 m_touchedEnd = 0;
};

// A type tag as text for messages: its characters from the most significant down, each one that
// is not a letter or a digit shown as '.'. Kept in a buffer the next call overwrites.
const char* FourCCToText(u32 tag);
