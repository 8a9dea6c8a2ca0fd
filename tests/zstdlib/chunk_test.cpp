/*
 * Builds CHUNK trees in memory, serializes them into byte images and checks the images word by
 * word, in place through the ChunkImage functions, and as trees again through LoadChunk. An image
 * starts with a tag and a word holding size and flags. The flags tell whether a data offset, a
 * child count and item sizes follow; then come the children and last the data, padded to four
 * bytes. Other tests edit trees and item lists, or damage an image and expect it to be refused.
 */
#include "engine/zstdlib/chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"

namespace {

// The first character lands in the lowest byte, so "DATA" becomes 0x41544144. The u8 casts keep a
// negative char from spreading its sign over the higher bytes.
constexpr u32 Tag(const char (&text)[5]) {
  return u32(u8(text[0])) | u32(u8(text[1])) << 8 | u32(u8(text[2])) << 16 | u32(u8(text[3])) << 24;
}

class ChunkTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// CalcSize and Serialize need the same merge flag, since it decides the layout; the cursor check
// shows that both agree on the length.
std::vector<u8> Image(CHUNK& chunk, bool merge = false) {
  std::vector<u8> bytes(chunk.CalcSize(merge));
  u8* cursor = bytes.data();
  chunk.Serialize(&cursor, merge);
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  return bytes;
}

// There is no bounds check: the image must hold at least 4 * count bytes.
std::vector<u32> Words(const std::vector<u8>& image, size_t count) {
  std::vector<u32> words;
  for (size_t i = 0; i < count; ++i) words.push_back(LoadLE32(image.data() + 4 * i));
  return words;
}

}  // namespace

TEST_F(ChunkTest, OneSmallItemIsPaddedAndLoadsAsOneItem) {
  CHUNK chunk(Tag("DATA"));
  chunk.AddData("abcde", 5);
  std::vector<u8> image = Image(chunk);
  ASSERT_EQ(image.size(), 16u);
  EXPECT_EQ(Words(image, 2), (std::vector<u32>{Tag("DATA"), 16}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data() + 8), 8), std::string("abcde\0\0\0", 8));

  CHUNK root(Tag("ROOT"));
  CHUNK* loaded = LoadChunk(image.data(), &root);
  EXPECT_EQ(loaded->GetTag(), Tag("DATA"));
  ASSERT_EQ(loaded->CountData(), 1);
  // A single item is stored without its length, so the padding counts as data after loading: 5
  // bytes in, 8 out.
  EXPECT_EQ(loaded->GetDataSize(0), 8u);
  EXPECT_EQ(root.GetChild(0), loaded);
}

TEST_F(ChunkTest, SeveralItemsWithAndWithoutMerging) {
  CHUNK chunk(Tag("ITEM"));
  chunk.AddData("ab", 2);
  chunk.AddData("cdef", 4);

  std::vector<u8> merged = Image(chunk, true);
  EXPECT_EQ(Words(merged, 2), (std::vector<u32>{Tag("ITEM"), 16}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(merged.data() + 8), 6), "abcdef");

  std::vector<u8> listed = Image(chunk);
  // Six header words put the data at 24, and its 6 bytes padded to 8 end the chunk at 32.
  EXPECT_EQ(Words(listed, 6), (std::vector<u32>{Tag("ITEM"), 32 | CHUNK::ItemListFlag, 24, 2, 2, 4}));
  CHUNK root(0);
  CHUNK* loaded = LoadChunk(listed.data(), &root);
  ASSERT_EQ(loaded->CountData(), 2);
  EXPECT_EQ(std::string(static_cast<char*>(loaded->GetData(1)), 4), "cdef");
}

TEST_F(ChunkTest, TreeRoundTripsAndReadsInPlace) {
  CHUNK root(Tag("ROOT"));
  root.AddData("xy", 2);
  root.AddData("z", 1);
  CHUNK* first = root.AddChild(Tag("AAAA"));
  first->AddString("first");
  CHUNK* second = root.AddChild(Tag("BBBB"));
  second->AddChild(Tag("CCCC"))->AddData("deep", 4);
  int number = 1234;
  second->AddData(&number, sizeof number);

  std::vector<u8> image = Image(root);
  // Tag, size, offset, child count, item count and two sizes.
  EXPECT_EQ(Words(image, 7)[1] & ~CHUNK::SizeMask, CHUNK::ChildrenFlag | CHUNK::ItemListFlag);
  EXPECT_EQ(Words(image, 7)[3], 2u);
  EXPECT_EQ(Words(image, 7)[4], 2u);
  ASSERT_TRUE(ChunkImageIsValid(image.data(), u32(image.size())));
  EXPECT_EQ(ChunkImageChildCount(image.data()), 2u);
  // The seven header words take 28 bytes, and the first child follows them directly.
  EXPECT_EQ(ChunkImageFirstChild(image.data()), image.data() + 28);
  EXPECT_EQ(ChunkImageDataSize(image.data()), 4u);  // three bytes and the padding
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ChunkImageData(image.data())), 3), "xyz");
  const void* b = ChunkImageFindChild(image.data(), Tag("BBBB"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(LoadLE32(ChunkImageData(b)), 1234u);
  EXPECT_EQ(ChunkImageFindChild(image.data(), Tag("NONE")), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(ChunkImageData(ChunkImageFirstChild(image.data()))), "first");

  CHUNK holder(0);
  CHUNK* loaded = LoadChunk(image.data(), &holder);
  EXPECT_EQ(loaded->FindChild(Tag("BBBB"))->GetDataInt(0), 1234);
  // The text item comes back with its padding counted in, but a padded size needs no further
  // padding, so the bytes still match.
  EXPECT_EQ(Image(*loaded), image);

  CHUNK copy(root, nullptr);
  EXPECT_EQ(Image(copy), image);
  EXPECT_EQ(copy.GetSize(), image.size());
}

TEST_F(ChunkTest, BadItemIndexesAreReportedAndIndexFollowsChanges) {
  CHUNK chunk(1);
  chunk.AddData("a", 1);
  chunk.AddData("c", 1);
  EXPECT_EQ(chunk.GetData(2), nullptr);
  EXPECT_TRUE(log.Contains("CHUNK::GetData, Tried to read a number that was too high\n"));
  EXPECT_EQ(chunk.GetDataSize(-1), 0u);
  EXPECT_TRUE(log.Contains("CHUNK::GetDataSize, Tried to read a number that was too high\n"));
  chunk.ReplaceData(5, "x", 1);
  EXPECT_TRUE(log.Contains("CHUNK::ReplaceData, Tried to change a number that was too high\n"));
  // An index equal to the item count is refused too; appending goes through AddData.
  EXPECT_EQ(chunk.InsertData(2, "x", 1), nullptr);
  EXPECT_TRUE(log.Contains("CHUNK::InsertData, Tried to read a number that was too high\n"));

  chunk.GetData(1);  // builds the index
  // The index built above must follow each edit: a, c becomes a, b, c, d, then b, c, d after the
  // removal.
  chunk.InsertData(1, "b", 1);
  chunk.AddString("d");
  EXPECT_EQ(chunk.GetDataChar(1), 'b');
  EXPECT_EQ(chunk.GetDataChar(2), 'c');
  EXPECT_STREQ(static_cast<char*>(chunk.GetDataAt(3)), "d");
  chunk.RemoveData(0);
  chunk.ReplaceData(0, "BB", 2);
  EXPECT_EQ(std::string(static_cast<char*>(chunk.GetData(0)), 2), "BB");
  // An item shorter than the value asked for gives zero bytes for the rest.
  EXPECT_EQ(chunk.GetDataInt(1), 'c');

  CHUNK other(2);
  // Copies from item 1 to the end, which is c and d.
  EXPECT_NE(chunk.CopyData(&other, 1), nullptr);
  EXPECT_EQ(other.CountData(), 2);
  log.Clear();
  EXPECT_EQ(chunk.CopyData(&other, 3), nullptr);
  EXPECT_TRUE(log.Contains("CHUNK::CopyData, Tried to read a number that was too high\n"));
  // An index of -1 removes all items.
  chunk.RemoveData(-1);
  EXPECT_EQ(chunk.CountData(), 0);
}

TEST_F(ChunkTest, TreeEditingAndWalking) {
  auto* root = new CHUNK(0);
  CHUNK* a = root->AddChild('a');
  CHUNK* c = root->AddChild('c');
  CHUNK* b = new CHUNK('b', root, 1);
  CHUNK* a1 = a->CreateChild('1');
  auto* first = new CHUNK('0');
  first->SetParent(root, 0);
  EXPECT_EQ(root->IndexOfChild(first), 0);
  EXPECT_EQ(root->IndexOfChild(b), 2);
  EXPECT_EQ(a->IndexOfChild(b), -1);
  EXPECT_EQ(root->CountChildren(), 4);

  std::string order;
  // Parents come before their children, and passing root makes the walk end with null after its
  // last descendant.
  for (CHUNK* walk = root; walk; NextChunk(&walk, root)) order += char(walk->GetTag() ? walk->GetTag() : '/');
  EXPECT_EQ(order, "/0a1bc");

  CHUNK* step = c;
  DeleteAndStepBack(&step);
  EXPECT_EQ(step, b);
  // a1 has no earlier sibling, so the step goes to its parent.
  step = a1;
  DeleteAndStepBack(&step);
  EXPECT_EQ(step, a);
  EXPECT_EQ(a->CountChildren(), 0);
  // Detaching hands b to the test, which has to delete it.
  b->SetParent(nullptr, -1);
  EXPECT_EQ(root->CountChildren(), 2);
  delete b;

  CHUNK target(9);
  target.CopyFrom(root);
  EXPECT_EQ(target.CountChildren(), 2);
  root->PrintStatus(0);
  EXPECT_TRUE(log.Contains("....: Count 0 Size=0"));
  delete root;
}

TEST_F(ChunkTest, DamagedImagesAreRefused) {
  CHUNK root(Tag("ROOT"));
  root.AddChild(Tag("KID1"))->AddData("hello", 5);
  root.AddData("ab", 2);
  root.AddData("cd", 2);
  std::vector<u8> good = Image(root);
  ASSERT_TRUE(ChunkImageIsValid(good.data(), u32(good.size())));
  EXPECT_FALSE(ChunkImageIsValid(good.data(), u32(good.size() - 4)));
  EXPECT_FALSE(ChunkImageIsValid(good.data(), 7));

  // The intact image is 48 bytes: a 28-byte root header, the child at 28 with its size word at 32,
  // and the data at 44.
  struct Damage {
    size_t offset;
    u32 value;
  } damages[] = {
      {4, 4 | CHUNK::ChildrenFlag},  // shorter than its header
      {8, 1000},                     // data offset beyond the chunk
      {12, 5},                       // more children than fit
      {16, 0x40000000},              // item count beyond the header
      {24, 100},                     // item sizes beyond the data
      {32, 0x3FFFFFF0},              // a child larger than its room
  };
  // Damage goes into a fresh copy, so one changed word alone causes each refusal.
  for (const Damage& damage : damages) {
    std::vector<u8> bad = good;
    StoreLE32(bad.data() + damage.offset, damage.value);
    EXPECT_FALSE(ChunkImageIsValid(bad.data(), u32(bad.size()))) << "offset " << damage.offset;
  }

  // Nesting deeper than the limit: each level a 16-byte header around the next.
  std::vector<u8> deep;
  const u32 levels = MaxChunkDepth + 2;
  for (u32 level = 0; level < levels; ++level) {
    // With three levels the sizes would be 48, 32 and 16. The data offset equals the size, meaning
    // no data, so only the depth is wrong.
    u32 size = 16 * (levels - level);
    u8 header[16];
    StoreLE32(header, 1);
    StoreLE32(header + 4, level + 1 < levels ? size | CHUNK::ChildrenFlag : 16);
    StoreLE32(header + 8, size);
    StoreLE32(header + 12, 1);
    deep.insert(deep.end(), header, header + 16);
  }
  EXPECT_FALSE(ChunkImageIsValid(deep.data(), u32(deep.size())));
}
