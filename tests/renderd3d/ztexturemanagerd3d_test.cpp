// The texture manager reading a scene's texture block: entries placed by the id in each record,
// frame lists of animated textures, ids outside 1-2047 and records of unknown formats skipped,
// damaged blocks read no further, and the old table cleared by a new block;
// and the device textures it makes on a recording device: levels dropped by TextureResolution, the
// device format chosen per texture, blocks copied, heights turned to slopes, and oversize single
// levels given a mip chain.
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturepaln.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/recordingobject.h"
#include "platform/d3d8/texture.h"
#include "tests/common/lwtest.h"

namespace {

// The table has 2048 slots, as the error line for id 2048 below shows, so both tables of a block
// take 8192 bytes each.
constexpr u32 Slots = ZTextureManagerD3D::TableSize;

// Writes a texture block: the two table offsets, the record table, the frame table, then entries
// and frame lists appended in the order they are added.
class TextureBlock {
 public:
  // The vector starts zero-filled, so a slot that no test fills holds offset 0. The record table
  // starts at byte 8, the frame table at 8 + 8192 = 8200, and the first appended entry at 16392.
  TextureBlock() : m_bytes(8 + 2 * Slots * 4) {
    PutWord(0, 8);
    PutWord(4, 8 + Slots * 4);
  }
  // Adds an "RGBA" texture of id and size at record-table slot.
  void Add(u32 slot, u32 id, s32 width, s32 height, const char* name, u32 flags = 0) {
    // With red in the low byte, as the masks below say, 0xFF00FF00 is opaque green.
    std::vector<u32> texels(size_t(width) * size_t(height), 0xFF00FF00);
    ZTextureRGBA texture(texels.data(), width, height, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
    texture.SetIndex(id);
    texture.SetName(name);
    texture.SetFlags(flags);
    Add(slot, texture);
  }
  // Adds the texture's record at record-table slot.
  void Add(u32 slot, const ZTextureBase& texture) {
    // The offset has to be stored before anything is appended, because the current end of the
    // block is where the entry will start.
    PutWord(8 + slot * 4, u32(m_bytes.size()));
    // Two words stand before the record, a zero and the format tag, so the record itself begins 8
    // bytes after the offset in the table.
    Append({0, texture.GetType()});
    size_t at = m_bytes.size();
    // Growing the vector may move its storage, so the write pointer is taken from data() only
    // after the resize.
    m_bytes.resize(at + texture.GetRecordSize());
    texture.WriteRecord(m_bytes.data() + at, false);
  }
  // Gives id the frame list [n, ids].
  void Frames(u32 id, const std::vector<u32>& ids) {
    // The frame table is indexed by texture id, unlike the record table, whose slots are
    // independent of the ids in the records.
    PutWord(8 + Slots * 4 + id * 4, u32(m_bytes.size()));
    Append({u32(ids.size())});
    Append(ids);
  }
  // Hands out the live bytes, so a test can damage the block in place. Adding more entries
  // afterwards may move the storage.
  std::vector<u8>& Bytes() { return m_bytes; }

 private:
  // Overwrites four bytes that must already exist. Names of varying length leave later words at
  // odd offsets, so memcpy is used instead of a u32 pointer.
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
  // Members are built in this order and destroyed in reverse, so the log capture begins after the
  // core environment is up and ends before it goes.
  CoreEnvironment core;
  LogCapture log;
};

TEST_F(TextureManager, EntriesOfATextureBlock) {
  TextureBlock block;
  // The name has 30 characters and the entry keeps the last 23, so the leading "a_name_" is lost.
  block.Add(0, 5, 4, 2, "a_name_of_thirty_characters_xy");
  block.Add(1, 7, 2, 2, "water", TEXFLAG_ANIMATED);
  block.Add(2, 9, 1, 1, "f0");
  block.Add(3, 10, 1, 1, "f1");
  block.Add(4, 11, 1, 1, "f2");
  block.Frames(7, {9, 10, 11});
  // Without a device the manager still fills its entries, which is all that the table tests need.
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(block.Bytes().data(), block.Bytes().size());

  ZTextureEntry* five = manager.GetEntry(5, 0);
  EXPECT_EQ(five->id, 5);
  EXPECT_EQ(five->width, 4);
  EXPECT_EQ(five->height, 2);
  EXPECT_STREQ(five->name, "of_thirty_characters_xy");
  // Ids from one table size upward fold back: 2048 + 5 reaches the entry of 5, while 4096 is past
  // the second range and gives null.
  EXPECT_EQ(manager.GetEntry(Slots + 5, 0), five);
  EXPECT_EQ(manager.GetEntry(7, 2), manager.GetEntry(11, 0));
  // An animated id resolves through its frame list even for frame 0, so id 7 yields the entry of 9
  // and not its own.
  EXPECT_EQ(manager.GetEntry(7, 0)->id, 9);
  EXPECT_EQ(manager.GetEntry(2 * Slots, 0), nullptr);
  EXPECT_STREQ(manager.GetName(9), "f0");
  // No record carried id 8, so the answer is null and not an empty string.
  EXPECT_EQ(manager.GetName(8), nullptr);
  EXPECT_EQ(manager.GetListLength(7), 3u);
  EXPECT_EQ(manager.GetListLength(5), 0u);
}

// A new block leaves nothing of the old table: entries it loaded, entries scene code changed through
// the pointers it was handed, and ids reserved for textures still to come.
TEST_F(TextureManager, ANewBlockClearsEveryEntryTheOldTableUsed) {
  TextureBlock first;
  first.Add(0, 5, 1, 1, "old");
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(first.Bytes().data(), first.Bytes().size());
  // Id 2047 was never loaded. A clear that visited only loaded entries would leave this 0.5
  // behind.
  manager.GetEntry(Slots - 1, 0)->scroll[0] = 0.5f;
  // This id folds to 900, which is where the value is looked for after the second load.
  manager.GetEntry(Slots + 900, 0)->uOffset = 0.25f;
  // The reservation is made without any record, so the second load has to drop it as well.
  const u32 reserved = manager.AllocEntry();
  ASSERT_NE(reserved, 0u);

  TextureBlock second;
  second.Add(0, 6, 1, 1, "new");
  manager.LoadTexture(second.Bytes().data(), second.Bytes().size());
  EXPECT_STREQ(manager.GetEntry(5, 0)->name, "");
  EXPECT_EQ(manager.GetEntry(Slots - 1, 0)->scroll[0], 0.0f);
  EXPECT_EQ(manager.GetEntry(900, 0)->uOffset, 0.0f);
  EXPECT_FALSE(manager.GetEntry(reserved, 0)->reserved);
  EXPECT_STREQ(manager.GetEntry(6, 0)->name, "new");
  // With the reservation gone and only id 6 loaded, allocation starts again at id 1.
  EXPECT_EQ(manager.AllocEntry(), 1u);
}

// Ids 0 and 2048 lie just outside either end of the range. The good record comes last, which shows
// that a skipped one does not stop the reading.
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
  // The texture is flagged as animated, so its missing frame list matters to the lookup of frame 1
  // below.
  block.Add(0, 3, 1, 1, "kept", TEXFLAG_ANIMATED);
  // The list is the last thing in the block, 12 bytes for the count 2 and two ids, so cutting four
  // bytes from the end damages nothing else.
  block.Frames(3, {4, 5});
  std::vector<u8> bytes = block.Bytes();
  bytes.resize(bytes.size() - 4);  // the frame list loses its last id
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(bytes.data(), bytes.size());
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "kept");
  EXPECT_EQ(manager.GetEntry(3, 1), manager.GetEntry(3, 0));  // no frame list was taken
  EXPECT_TRUE(log.Contains("ERROR: texture block: damaged at offset"));

  // The record table needs bytes 8 to 8199, and only 92 of them remain.
  bytes.resize(100);  // the record table is cut short
  manager.LoadTexture(bytes.data(), bytes.size());
  // Even a block that cannot be read clears the table first, so "kept" from the previous load is
  // gone.
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "");
}

TEST_F(TextureManager, ARecordOfAnUnknownFormatIsSkippedWithItsLine) {
  TextureBlock block;
  block.Add(0, 3, 1, 1, "kept");
  block.Add(1, 4, 1, 1, "odd");
  std::vector<u8>& bytes = block.Bytes();
  u32 record = 0;
  // Slot 1 of the record table holds the offset of the entry named "odd".
  memcpy(&record, &bytes[8 + 4], 4);
  // The tag is the second word of the entry, after the zero word that Add puts in front.
  memcpy(&bytes[record + 4], "QQQQ", 4);
  // In this mode the hook collects failed checks, so the empty list below proves that an unknown
  // tag is reported in the log without failing one.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  ZTextureManagerD3D manager(nullptr);
  manager.LoadTexture(bytes.data(), bytes.size());
  EXPECT_TRUE(hook.checks().empty());
  // The offset in the message is the one from the record table, the start of the entry and not of
  // the record 8 bytes further on.
  EXPECT_TRUE(log.Contains("ERROR: texture block: the record at offset " + std::to_string(record) +
                           " has the unknown format QQQQ; skipped"))
      << log.text();
  EXPECT_STREQ(manager.GetEntry(3, 0)->name, "kept");
  EXPECT_STREQ(manager.GetEntry(4, 0)->name, "");
}

// A manager whose options the tests set.
class OptionManager : public ZTextureManagerD3D {
 public:
  using ZTextureManagerD3D::ZTextureManagerD3D;
  // The manager asks for these options while it makes textures, so a test sets them after Open and
  // before loading or creating anything.
  int resolution = 0;
  bool noDXT = false;
  bool noEMBM = false;

 protected:
  int TextureResolution() const override { return resolution; }
  bool DXTDisabled() const override { return noDXT; }
  bool EMBMDisabled() const override { return noEMBM; }
};

// A recording device whose adapter offers the texture formats and sizes a test asks for.
class DeviceTextures : public TextureManager {
 protected:
  // The manager has to go first, while the device its textures belong to still exists. Left to the
  // member destructors, it would outlive the Release calls in this body.
  ~DeviceTextures() override {
    manager.reset();
    // The device stays null in a test that never calls Open.
    if (device) device->Release();
    object->Release();
  }
  // Sets up the adapter, then the device, then the manager. The formats and size limits must be in
  // the profile before CheckFormats looks at what the adapter offers.
  OptionManager& Open(std::vector<d3d8::Format> formats, u32 maxSide = 2048) {
    object->Profile().textureFormats = std::move(formats);
    object->Profile().caps.maxTextureWidth = object->Profile().caps.maxTextureHeight = maxSide;
    d3d8::PresentParameters p;
    p.backBufferWidth = 64;
    p.backBufferHeight = 64;
    // EXPECT is used because ASSERT returns without a value, which a function that returns a
    // reference does not allow.
    EXPECT_EQ(object->CreateDevice(0, d3d8::DeviceType::Hal, nullptr, d3d8::Create::HardwareVertexProcessing,
                                   &p, &device),
              d3d8::Result::Ok);
    manager = std::make_unique<OptionManager>(device);
    manager->CheckFormats(d3d8::Format::X8R8G8B8);
    return *manager;
  }
  // The bytes of a device texture's level.
  static std::vector<u8> LevelBytes(d3d8::Texture* texture, u32 level, size_t count) {
    // Reads count bytes from the start of the level without regard to the pitch, so it suits a
    // single row of texels or blocks. A failed lock gives an empty vector, which then fails the
    // caller's comparison.
    d3d8::LockedRect locked{};
    if (d3d8::Failed(texture->LockRect(level, &locked, nullptr, 0))) return {};
    const u8* bits = static_cast<const u8*>(locked.bits);
    // The bytes are copied out before the unlock, since the pointer is valid only while the level
    // is locked.
    std::vector<u8> bytes(bits, bits + count);
    texture->UnlockRect(level);
    return bytes;
  }

  d3d8::RecordingObject* object = d3d8::RecordingObject::Create();
  d3d8::Device* device = nullptr;
  std::unique_ptr<OptionManager> manager;
};

using d3d8::Format;

TEST_F(DeviceTextures, TextureResolutionDropsTopLevelsButNeverTheLast) {
  // The top level is red and the 1x1 level green, so the colour read back tells which level
  // reached the device.
  ZTextureRGBA twoLevels;
  twoLevels.SetIndex(4);
  twoLevels.SetHeaderWord5(0x1234);
  twoLevels.SetSize(2, 2, true);
  twoLevels.SetLevel(std::vector<u32>(4, 0xFF0000FF).data(), 16, 2, 2, 0);
  const u32 small = 0xFF00FF00;
  twoLevels.SetLevel(&small, 4, 1, 1, 1);
  TextureBlock block;
  block.Add(0, twoLevels);
  block.Add(1, 6, 2, 2, "one level");
  OptionManager& textures = Open({Format::A8R8G8B8});
  // Three is more than either texture can give up. The two-level one drops one level and the
  // single-level one drops none.
  textures.resolution = 3;
  textures.LoadTexture(block.Bytes().data(), block.Bytes().size());

  d3d8::Texture* dropped = textures.GetEntry(4, 0)->texture;
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->GetLevelCount(), 1u);
  d3d8::SurfaceDesc desc{};
  dropped->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(LevelBytes(dropped, 0, 4), (std::vector<u8>{0x00, 0xFF, 0x00, 0xFF})) << "B, G, R, A of green";
  EXPECT_EQ(textures.GetEntry(4, 0)->width, 2) << "the entry keeps the full size";
  // The material index is the low byte of header word 5: 0x1234 gives 0x34.
  EXPECT_EQ(textures.GetMaterialIndex(4), 0x34u);
  d3d8::Texture* kept = textures.GetEntry(6, 0)->texture;
  ASSERT_NE(kept, nullptr);
  kept->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.width, 2u);
}

struct FormatCase {
  // Becomes part of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* what;
  u32 tag;
  u32 flags;
  bool noDXT, noEMBM;
  std::vector<Format> offered;
  Format expected;  // Unknown: no device texture
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DeviceFormat : public DeviceTextures, public testing::WithParamInterface<FormatCase> {};

TEST_P(DeviceFormat, FollowsTheTextureTheAdapterAndTheSwitches) {
  const FormatCase& c = GetParam();
  std::unique_ptr<ZTextureBase> texture = MakeTextureOfTag(c.tag);
  texture->SetName("stone");
  texture->SetFlags(c.flags);
  texture->SetSize(4, 4, false);
  // 64 bytes are what a 4x4 level of 32-bit texels needs, and more than the block and palette
  // formats use, so one buffer serves all the cases.
  std::vector<u8> level(64);
  texture->SetLevel(level.data(), u32(level.size()), 4, 4, 0);
  OptionManager& textures = Open(c.offered);
  textures.noDXT = c.noDXT;
  textures.noEMBM = c.noEMBM;
  // This entry lies outside the manager's table, so the test resets it itself, before the fixture
  // releases the device.
  ZTextureEntry entry;
  d3d8::Texture* made = textures.CreateDeviceTexture(texture.get(), &entry);
  EXPECT_EQ(made, entry.texture);
  if (c.expected == Format::Unknown) {
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(log.Contains("WARNING: stone uses unsupported texture format PALO"));
  } else {
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFormat(), c.expected);
  }
  entry.Reset();
}

// Holds 16-bit formats beside the 32-bit one, so a case shows which of them the manager prefers
// and not merely which is available.
const std::vector<Format> Everything = {Format::Dxt1,     Format::Dxt3,     Format::A8R8G8B8,
                                        Format::A1R5G5B5, Format::A4R4G4B4, Format::X8L8V8U8};

// With DXT off or missing, DXT1 goes to A1R5G5B5 and DXT3 to A4R4G4B4, even where A8R8G8B8 is
// offered too. The 32-bit format is taken for DXT1 when it is the only one. Bump textures with the
// switch off are treated as plain colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFormat,
    testing::Values(
        FormatCase{"dxt1_compressed", TEXTAG_DXT1, 0, false, false, Everything, Format::Dxt1},
        FormatCase{"dxt3_compressed", TEXTAG_DXT3, 0, false, false, Everything, Format::Dxt3},
        FormatCase{"dxt1_off_16_bit", TEXTAG_DXT1, 0, true, false, Everything, Format::A1R5G5B5},
        FormatCase{"dxt1_off_32_bit", TEXTAG_DXT1, 0, true, false, {Format::A8R8G8B8}, Format::A8R8G8B8},
        FormatCase{"dxt3_missing",
                   TEXTAG_DXT3,
                   0,
                   false,
                   false,
                   {Format::A8R8G8B8, Format::A4R4G4B4},
                   Format::A4R4G4B4},
        FormatCase{"bump", TEXTAG_RGBA, TEXFLAG_BUMP, false, false, Everything, Format::X8L8V8U8},
        FormatCase{"bump_off", TEXTAG_RGBA, TEXFLAG_BUMP, false, true, Everything, Format::A8R8G8B8},
        FormatCase{"palette", TEXTAG_PALN, 0, false, false, Everything, Format::A8R8G8B8},
        FormatCase{"second_plane", TEXTAG_PALO, 0, false, false, Everything, Format::Unknown}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DeviceTextures, CompressedLevelsTakeTheBlocksAsTheyAre) {
  ZTextureDXT1 dxt;
  dxt.SetSize(8, 8, true);
  // An 8x8 level is four blocks of 8 bytes, 32 in all.
  std::vector<u8> top(32, 0x11);
  const u8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  dxt.SetLevel(top.data(), 32, 8, 8, 0);
  // The 4x4, 2x2 and 1x1 levels each take one whole block, however few texels they show.
  for (int level = 1; level < 4; ++level) dxt.SetLevel(block, 8, 8 >> level, 8 >> level, level);
  OptionManager& textures = Open({Format::Dxt1, Format::A8R8G8B8});
  textures.resolution = 1;
  ZTextureEntry entry;
  d3d8::Texture* made = textures.CreateDeviceTexture(&dxt, &entry);
  ASSERT_NE(made, nullptr);
  // Four source levels less the one dropped. Device level 0 is therefore source level 1, with
  // bytes 1 to 8 and not 0x11.
  EXPECT_EQ(made->GetLevelCount(), 3u);
  d3d8::SurfaceDesc desc{};
  made->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.width, 4u);
  EXPECT_EQ(LevelBytes(made, 0, 8), std::vector<u8>(block, block + 8));
  EXPECT_EQ(LevelBytes(made, 2, 8), std::vector<u8>(block, block + 8));
  entry.Reset();
}

TEST_F(DeviceTextures, BumpLevelsHoldTheSlopes) {
  // 1 x 2: the lower texel is 8 grey levels darker than the one above.
  const u32 texels[2] = {0xFF101010, 0xFF080808};
  ZTextureRGBA heights(texels, 1, 2, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  heights.SetFlags(TEXFLAG_BUMP);
  // Only V8U8 is offered for slopes here, so it must be chosen in place of the X8L8V8U8 of the
  // cases above.
  OptionManager& textures = Open({Format::A8R8G8B8, Format::V8U8});
  ZTextureEntry entry;
  d3d8::Texture* made = textures.CreateDeviceTexture(&heights, &entry);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetFormat(), Format::V8U8);
  d3d8::LockedRect locked{};
  ASSERT_EQ(made->LockRect(0, &locked, nullptr, 0), d3d8::Result::Ok);
  const u8* rows = static_cast<const u8*>(locked.bits);
  EXPECT_EQ(rows[0], 0);
  // The lower row is found through the pitch, which may exceed the two bytes of a texel. The slope
  // is 0x10 - 0x08 = 8.
  EXPECT_EQ(rows[locked.pitch], 8) << "du of the lower texel";
  EXPECT_EQ(rows[locked.pitch + 1], 0);
  made->UnlockRect(0);
  entry.Reset();
}

TEST_F(DeviceTextures, OversizeSingleLevelGetsAMipChainAndStartsWhereItFits) {
  std::vector<u32> texels(64 * 64, 0xFF336699);
  ZTextureRGBA large(texels.data(), 64, 64, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  // The adapter limit is 16, so the 64 and 32 levels cannot be used. Of the seven levels of a full
  // chain, five remain.
  OptionManager& textures = Open({Format::A8R8G8B8}, 16);
  ZTextureEntry entry;
  d3d8::Texture* made = textures.CreateDeviceTexture(&large, &entry);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLevelCount(), 5u);  // 16, 8, 4, 2, 1
  d3d8::SurfaceDesc desc{};
  made->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.width, 16u);
  // Averaging one flat colour changes nothing, so even the 1x1 level holds the source texel.
  // 0xFF336699 has red 0x99 in its low byte and is stored as B, G, R, A.
  EXPECT_EQ(LevelBytes(made, 4, 4), (std::vector<u8>{0x33, 0x66, 0x99, 0xFF}));
  // The entry reports the size of the source texture and not that of the level the device starts
  // with.
  EXPECT_EQ(entry.width, 64);
  entry.Reset();
}

}  // namespace
