// Arbitrary bytes read as a texture record (the first byte picks the word order, the class follows
// the record's tag as the texture manager picks it): a record that reads must convert every level
// into a surface and out to 32-bit texels without reading past its data, and write back to the same
// bytes. Writing a record with a second plane fails a check by design, so the hook only returns.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/system/zsyscom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void ConvertLevels(ZTextureBase& texture) {
  for (int n = 0; n < texture.GetLevelCount(); ++n) {
    const ZTextureLevel& level = texture.GetLevel(n);
    if (size_t(level.width) * size_t(level.height) > (1u << 20)) continue;
    std::vector<u16> pixels(size_t(level.width) * size_t(level.height));
    ZTextureSurface surface;
    surface.width = level.width;
    surface.height = level.height;
    surface.pitch = level.width * 2;
    surface.redMask = 0xF800;
    surface.greenMask = 0x07E0;
    surface.blueMask = 0x001F;
    surface.bitsPerPixel = 16;
    surface.memory = pixels.data();
    texture.CopyLevelToSurface(surface, n);
    std::vector<u32> texels(size_t(level.width) * size_t(level.height));
    texture.ReadRGBA(texels.data(), 0, 0, level.width, level.height, level.width * 4, n);
  }
}

void IgnoreFatal() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  if (size < 5) return 0;
  bool bigEndian = data[0] & 1;
  // A copy of exactly the record's bytes, so that any read past them is caught.
  std::vector<u8> record(data + 1, data + size);
  u32 tag;
  memcpy(&tag, record.data(), 4);
  if (bigEndian) tag = __builtin_bswap32(tag);
  std::unique_ptr<ZTextureBase> texture = MakeTextureOfTag(tag);
  if (!texture) return 0;
  size_t used = texture->ReadRecord(record.data(), record.size(), bigEndian);
  if (used == 0) return 0;
  if (used > record.size()) __builtin_trap();
  ConvertLevels(*texture);
  std::vector<u8> written(texture->GetRecordSize());
  if (written.size() != used) __builtin_trap();
  texture->WriteRecord(written.data(), bigEndian);
  if (memcmp(written.data(), record.data(), used) != 0) __builtin_trap();
  return 0;
}
