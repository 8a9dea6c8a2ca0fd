// The texture manager reading a scene's texture block: entries placed by the id in each record,
// frame lists of animated textures, ids outside 1-2047 skipped, and damaged blocks read no further.
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "tests/common/lwtest.h"

namespace {

constexpr u32 Slots = ZTextureManagerD3D::TableSize;

// Writes a texture block: the two table offsets, the record table, the frame table, then entries
// and frame lists appended in the order they are added.
class TextureBlock {
 public:
  TextureBlock() : m_bytes(8 + 2 * Slots * 4) {
    PutWord(0, 8);
    PutWord(4, 8 + Slots * 4);
  }
  // Adds an "RGBA" texture of id and size at record-table slot.
  void Add(u32 slot, u32 id, s32 width, s32 height, const char* name, u32 flags = 0) {
    std::vector<u32> texels(size_t(width) * size_t(height), 0xFF00FF00);
    ZTextureRGBA texture(texels.data(), width, height, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
    texture.SetIndex(id);
    texture.SetName(name);
    texture.SetFlags(flags);
    PutWord(8 + slot * 4, u32(m_bytes.size()));
    Append({0, TEXTAG_RGBA});
    size_t at = m_bytes.size();
    m_bytes.resize(at + texture.GetRecordSize());
    texture.WriteRecord(m_bytes.data() + at, false);
  }
  // Gives id the frame list [n, ids].
  void Frames(u32 id, const std::vector<u32>& ids) {
    PutWord(8 + Slots * 4 + id * 4, u32(m_bytes.size()));
    Append({u32(ids.size())});
    Append(ids);
  }
  std::vector<u8>& Bytes() { return m_bytes; }

 private:
  void PutWord(size_t at, u32 word) { memcpy(&m_bytes[at], &word, 4); }
  void Append(const std::vector<u32>& words) {
    for (u32 word : words) {
      m_bytes.resize(m_bytes.size() + 4);
      PutWord(m_bytes.size() - 4, word);
    }
  }
  std::vector<u8> m_bytes;
};

// The log channel the manager reports to, captured.
class TextureManager : public testing::Test {
 protected:
  CoreEnvironment core;
  LogCapture log;
};

TEST_F(TextureManager, EntriesOfATextureBlock) {
  TextureBlock block;
  block.Add(0, 5, 4, 2, "a_name_of_thirty_characters_xy");
  block.Add(1, 7, 2, 2, "water", TEXFLAG_ANIMATED);
  block.Add(2, 9, 1, 1, "f0");
  block.Add(3, 10, 1, 1, "f1");
  block.Add(4, 11, 1, 1, "f2");
  block.Frames(7, {9, 10, 11});
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(block.Bytes().data(), block.Bytes().size());

  ZTextureEntry* five = manager.GetEntry(5, 0);
  EXPECT_EQ(five->id, 5);
  EXPECT_EQ(five->width, 4);
  EXPECT_EQ(five->height, 2);
  EXPECT_STREQ(five->name, "of_thirty_characters_xy");
  EXPECT_EQ(manager.GetEntry(Slots + 5, 0), five);
  EXPECT_EQ(manager.GetEntry(7, 2), manager.GetEntry(11, 0));
  EXPECT_EQ(manager.GetEntry(7, 0)->id, 9);
  EXPECT_EQ(manager.GetEntry(2 * Slots, 0), nullptr);
}

TEST_F(TextureManager, IdsOutsideTheTableAreSkipped) {
  TextureBlock block;
  block.Add(0, 0, 1, 1, "zero");
  block.Add(1, Slots, 1, 1, "past");
  block.Add(2, 3, 1, 1, "kept");
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(block.Bytes().data(), block.Bytes().size());
  EXPECT_TRUE(log.Contains("ERROR: texture zero has id 0 outside 1-2047"));
  EXPECT_TRUE(log.Contains("ERROR: texture past has id 2048 outside 1-2047"));
  EXPECT_STREQ(manager.GetEntry(0, 0)->name, "");
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "kept");
}

TEST_F(TextureManager, DamagedBlocksReadNoFurther) {
  TextureBlock block;
  block.Add(0, 3, 1, 1, "kept", TEXFLAG_ANIMATED);
  block.Frames(3, {4, 5});
  std::vector<u8> bytes = block.Bytes();
  bytes.resize(bytes.size() - 4);  // the frame list loses its last id
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(bytes.data(), bytes.size());
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "kept");
  EXPECT_EQ(manager.GetEntry(3, 1), manager.GetEntry(3, 0));  // no frame list was taken
  EXPECT_TRUE(log.Contains("ERROR: texture block: damaged at offset"));

  bytes.resize(100);  // the record table is cut short
  manager.LoadTexture(bytes.data(), bytes.size());
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "");
}

}  // namespace
