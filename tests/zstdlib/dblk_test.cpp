/*
 * Checks data blocks: a header word with the total size in its low 24 bits, then entries made of a
 * tag byte and a payload, closed by an end tag. BlockBytes assembles such blocks byte by byte,
 * independently of the engine's writer, and serves as the reference. The tests walk and read them
 * with DBLK, which is strict about types, and DBREAD, which converts. They also change blocks in
 * place with ZModifyDataBlock, and compare the output of DBLKWriter with the reference bytes.
 * Damaged blocks and wrong types are tried as well, through the log and the fatal hook.
 */
#include "engine/zstdlib/dblk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmodifydatablock.h"
#include "tests/common/lwtest.h"

namespace {

// A block built byte by byte, as a file would hold it.
class BlockBytes {
 public:
  // Also used to append arbitrary single bytes. Like the other builder calls it returns the
  // object, so entries can be chained.
  BlockBytes& Tag(u8 tag) {
    m_bytes.push_back(tag);
    return *this;
  }
  BlockBytes& Word(u8 tag, u32 value) { return Tag(tag).Raw32(value); }
  BlockBytes& Long(s32 value, u8 flags = 0) { return Word(DBLK_LONG | flags, u32(value)); }
  // The bits are copied with memcpy, because a cast to u32 would convert the value.
  BlockBytes& Float(float value, u8 flags = 0) {
    u32 bits;
    memcpy(&bits, &value, 4);
    return Word(DBLK_FLOAT | flags, bits);
  }
  // The low word goes first, which makes the eight bytes little-endian like the other values.
  BlockBytes& Double(double value, u8 flags = 0) {
    u64 bits;
    memcpy(&bits, &value, 8);
    return Tag(DBLK_DOUBLE | flags).Raw32(u32(bits)).Raw32(u32(bits >> 32));
  }
  // Texts carry no length, only the terminating zero, so "abc" takes 5 bytes with its tag.
  BlockBytes& Text(u8 tag, const std::string& text) {
    Tag(tag);
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
    return *this;
  }
  // The length word counts its own four bytes: 3 data bytes give a length of 7 and an entry of 8
  // bytes with the tag.
  BlockBytes& Payload(u8 tag, const std::vector<u8>& bytes) {
    Tag(tag).Raw32(u32(bytes.size() + 4));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  BlockBytes& RefTab(const std::vector<u32>& refs) {
    Tag(DBLK_GEOMREFTAB).Raw32(u32(refs.size() * 4 + 4));
    for (u32 ref : refs) Raw32(ref);
    return *this;
  }
  // A nested block as a SCRIPT entry.
  BlockBytes& Script(const BlockBytes& nested) {
    // The nested block's header doubles as the entry's length word, since both count themselves. A
    // nested LONG and end tag make 10 bytes, 11 with the SCRIPT tag.
    std::vector<u8> inner = nested.Finished();
    Tag(DBLK_SCRIPT);
    m_bytes.insert(m_bytes.end(), inner.begin(), inner.end());
    return *this;
  }
  BlockBytes& Group() { return Tag(DBLK_NONE); }
  BlockBytes& End() { return Tag(DBLK_END); }
  BlockBytes& Raw32(u32 value) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(u8(value >> (8 * i)));
    return *this;
  }

  // The bytes with the header word giving their size.
  std::vector<u8> Finished() const {
    // Works on a copy, so the builder keeps its blank header and can take more entries. The size
    // includes the header's four bytes.
    std::vector<u8> block = m_bytes;
    u32 size = u32(block.size());
    for (int i = 0; i < 4; ++i) block[size_t(i)] = u8(size >> (8 * i));
    return block;
  }
  // A finished copy that stays alive with the builder.
  u8* Block() {
    // The pointer leads into m_block and is good only until the next call of Block or the end of
    // the builder.
    m_block = Finished();
    return m_block.data();
  }
  // Offsets in DBLK count from the first entry, so the four header bytes are taken off.
  u32 EntryOffset() const { return u32(m_bytes.size() - 4); }

 private:
  // Starts with room for the header, which Finished fills in.
  std::vector<u8> m_bytes{0, 0, 0, 0};
  std::vector<u8> m_block;
};

// Assembles the word from single bytes, because payloads follow a one-byte tag and are rarely
// aligned.
u32 Load32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

class DataBlockTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

}  // namespace

TEST_F(DataBlockTest, EveryTagWithAndWithoutTheArrayBitIsWalked) {
  // Each entry with the bytes the block object moves past it and the bytes the reader moves.
  struct Entry {
    int type;
    u32 blockStep;
    u32 readerStep;
  };
  BlockBytes b;
  std::vector<Entry> expected;
  auto add = [&](int type, u32 blockStep, u32 readerStep) {
    expected.push_back({type, blockStep, readerStep});
  };
  // The second pass sets the array bit on nearly all tags; GetType must still give the plain type,
  // and the steps must stay the same.
  for (u8 flags : {u8(0), u8(DBLK_ARRAY)}) {
    b.Tag(DBLK_0 | flags), add(DBLK_0, 1, 0);
    b.Double(1.5, flags), add(DBLK_DOUBLE, 9, 9);
    b.Float(2.5f, flags), add(DBLK_FLOAT, 5, 5);
    b.Long(-3, flags), add(DBLK_LONG, 5, 5);
    b.Text(DBLK_STRING | flags, "abc"), add(DBLK_STRING, 5, 5);
    b.Text(DBLK_FILE | flags, "a\\b.tex"), add(DBLK_FILE, 9, 9);
    b.Tag(DBLK_NONE | flags), add(DBLK_NONE, 1, 0);
    b.Payload(DBLK_DATA | flags, {1, 2, 3}), add(DBLK_DATA, 8, 8);
    b.Word(DBLK_GEOMREF | flags, 7), add(DBLK_GEOMREF, 5, 5);
    b.Payload(DBLK_GEOMREFTAB | flags, {1, 0, 0, 0, 2, 0, 0, 0}), add(DBLK_GEOMREFTAB, 13, 13);
    b.Word(DBLK_ZMSG | flags, 0x10005), add(DBLK_ZMSG, 5, 5);
    b.Word(DBLK_SNDREF | flags, 9), add(DBLK_SNDREF, 5, 5);
    b.Script(BlockBytes().Long(1).End()), add(DBLK_SCRIPT, 11, 0);
    // Tags 13 and 63 have no name in the table; the block steps over the single byte while the
    // reader stays.
    b.Tag(u8(13 | flags)), add(13, 1, 0);
    b.Tag(u8(63 | flags)), add(63, 1, 0);
  }
  b.End();
  u8* block = b.Block();

  DBLK blk(block);
  EXPECT_EQ(blk.GetSize(), b.EntryOffset());
  for (const Entry& entry : expected) {
    SCOPED_TRACE(testing::Message() << DBLKTypeNames[entry.type < 13 ? entry.type + 1 : 0] << " at "
                                    << blk.GetOffset());
    ASSERT_EQ(blk.GetType(), entry.type);
    // The reader takes its position from blk but moves a cursor of its own, so both steps can be
    // measured from the same entry.
    DBREAD reader(blk);
    reader.Skip();
    EXPECT_EQ(reader.GetCursor() - blk.GetCursor(), long(entry.readerStep));
    u32 before = blk.GetOffset();
    blk.SkipEntry();
    EXPECT_EQ(blk.GetOffset() - before, entry.blockStep);
  }
  EXPECT_EQ(blk.GetType(), DBLK_END);
  // Passing the end tag brings the offset to the full size, and beyond it the type still reads as
  // the end.
  blk.SkipEntry();
  EXPECT_EQ(blk.GetOffset(), blk.GetSize());
  EXPECT_EQ(blk.GetType(), DBLK_END);
  EXPECT_EQ(std::string(DBLKTypeNames[DBLK_GEOMREFTAB + 1]), "GEOMREFTAB");
  EXPECT_EQ(std::string(DBLKTypeNames[0]), "END");
}

TEST_F(DataBlockTest, EmptyBlocksHaveOnlyTheEnd) {
  // A size of 4 covers the header alone, so this block has not even an end tag.
  u8 header[4] = {4, 0, 0, 0x7F};  // bits 24-31 are not part of the size
  DBLK sized(header);
  EXPECT_EQ(sized.GetSize(), 0u);
  EXPECT_EQ(sized.GetType(), DBLK_END);
  // A block without memory behaves like an empty one: skipping does nothing, numbers read as zero
  // and the cursor stays null.
  DBLK empty;
  EXPECT_EQ(empty.GetType(), DBLK_END);
  empty.SkipEntry();
  EXPECT_FALSE(empty.SkipEntries(1));
  DBREAD reader(empty);
  EXPECT_EQ(reader.GetInt(), 0);
  EXPECT_EQ(reader.GetCursor(), nullptr);
}

TEST_F(DataBlockTest, StrictGettersReadTheirTypes) {
  BlockBytes b;
  b.Double(0.25).Float(-1.5f).Long(-1);                                                     // GetDoubles
  b.Double(0.5).Float(2.0f).Long(-1);                                                       // GetFloats
  b.Long(-7).Word(DBLK_GEOMREF, 3).Word(DBLK_ZMSG, 0x12345).Word(DBLK_SNDREF, 0xFFFFFFF0);  // GetInts
  b.Word(DBLK_ZMSG, 0xABCD1234);                                                            // GetMsgs
  b.Long(0).Long(5);                                                                        // GetBools
  b.Text(DBLK_STRING, "hello world").Text(DBLK_FILE, "maps\\a.tex");
  b.Payload(DBLK_DATA, {9, 8, 7}).RefTab({4, 0, 6}).Group().End();
  DBLK blk(b.Block());

  double doubles[3];
  blk.GetDoubles(doubles, 3);
  EXPECT_EQ(doubles[0], 0.25);
  EXPECT_EQ(doubles[1], -1.5);
  EXPECT_EQ(doubles[2], -1.0);
  float floats[3];
  blk.GetFloats(floats, 3);
  EXPECT_EQ(floats[0], 0.5f);
  EXPECT_EQ(floats[1], 2.0f);
  // GetFloats takes the LONG as unsigned, so -1 becomes 4294967295, whereas GetDoubles above gave
  // -1.0 for the same word.
  EXPECT_EQ(floats[2], 4294967295.0f);
  s32 ints[4];
  // Takes the raw word of LONG, GEOMREF, ZMSG and SNDREF alike.
  blk.GetInts(ints, 4);
  EXPECT_EQ(ints[0], -7);
  EXPECT_EQ(ints[1], 3);
  EXPECT_EQ(ints[2], 0x12345);
  EXPECT_EQ(u32(ints[3]), 0xFFFFFFF0u);
  u16 message;
  blk.GetMsgs(&message, 1);
  // Only the low 16 bits of the word are kept: 0xABCD1234 gives 0x1234.
  EXPECT_EQ(message, 0x1234);
  bool bools[2];
  blk.GetBools(bools, 2);
  EXPECT_FALSE(bools[0]);
  EXPECT_TRUE(bools[1]);
  char small[6];
  // Room for 6 bytes holds five characters and the terminator; the entry is still passed as a
  // whole.
  blk.CopyString(small, sizeof small);
  EXPECT_STREQ(small, "hello");
  EXPECT_STREQ(blk.GetString(), "maps\\a.tex");
  void* data;
  ASSERT_EQ(blk.GetData(&data), 3u);
  EXPECT_EQ(static_cast<u8*>(data)[2], 7);
  SMALLREFTAB refs;
  // The answer is the payload size without the length word, three references of 4 bytes. The zero
  // reference is left out of the table, hence a count of 2.
  EXPECT_EQ(blk.GetRefTab(&refs), 12u);
  ASSERT_EQ(refs.GetCount(), 2);
  EXPECT_EQ(refs.GetAt(1), 6u);
  blk.ExpectGroup();
  EXPECT_EQ(blk.GetType(), DBLK_END);
}

TEST_F(DataBlockTest, StrictGettersRefuseAWrongTag) {
  ScopedFatalHook hook;
  static constexpr const char* TypeAskedFor = "the entry is of the type asked for";
  static constexpr const char* ANumber = "the entry is a number";
  // The lambdas capture nothing, so they convert to plain function pointers. A null logged means
  // that no message is looked for.
  struct Case {
    const char* name;
    void (*read)(DBLK&);
    const char* logged;
    const char* check = TypeAskedFor;
  };
  const Case cases[] = {
      {"doubles",
       [](DBLK& b) {
         double v;
         b.GetDoubles(&v, 1);
       },
       nullptr, ANumber},
      {"floats",
       [](DBLK& b) {
         float v;
         b.GetFloats(&v, 1);
       },
       "Tried to get float but datablock contains something else (type 4)", ANumber},
      {"ints",
       [](DBLK& b) {
         s32 v;
         b.GetInts(&v, 1);
       },
       nullptr},
      {"msgs",
       [](DBLK& b) {
         u16 v;
         b.GetMsgs(&v, 1);
       },
       nullptr},
      {"bools",
       [](DBLK& b) {
         bool v;
         b.GetBools(&v, 1);
       },
       "Tried to get BOOL but datablock contains something else"},
      {"data",
       [](DBLK& b) {
         void* v;
         b.GetData(&v);
       },
       nullptr},
      {"reftab", [](DBLK& b) { b.GetRefTab(nullptr); }, nullptr},
      {"group", [](DBLK& b) { b.ExpectGroup(); }, nullptr},
  };
  BlockBytes b;
  b.Text(DBLK_STRING, "x").End();
  u8* block = b.Block();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // A new object per case starts at offset 0, so the offset check below shows whether the failed
    // read moved it.
    DBLK blk(block);
    EXPECT_CHECK_FAILS(c.read(blk), c.check);
    EXPECT_EQ(blk.GetOffset(), 0u) << "the cursor stays on the refused entry";
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << log.text();
    }
  }
  BlockBytes numbers;
  numbers.Float(1.0f).End();
  DBLK blk(numbers.Block());
  EXPECT_CHECK_FAILS(blk.GetString(), TypeAskedFor);
  s32 v;
  // A FLOAT is not an integer word.
  EXPECT_CHECK_FAILS(blk.GetInts(&v, 1), TypeAskedFor);
  blk.SkipEntry();
  float f;
  // Reading past the last entry.
  EXPECT_CHECK_FAILS(blk.GetFloats(&f, 1), ANumber);
}

TEST_F(DataBlockTest, ConvertingReads) {
  BlockBytes b;
  b.Long(-1).Double(-2.9).Float(1e10f).Word(DBLK_ZMSG, 0x12345).Text(DBLK_STRING, "t").Long(0x18000);
  u8* block = b.Block();

  DBREAD floats(DBLK{block});
  // Peeking leaves the cursor in place, so the following read returns the same value. The LONG -1
  // is taken as unsigned here, but as -1 by the integer reads below.
  EXPECT_EQ(floats.PeekFloat(), 4294967295.0);
  EXPECT_EQ(floats.GetFloat(), 4294967295.0);
  EXPECT_TRUE(log.Contains("WARNING: Conversion from int to float, possible loss of data"));
  EXPECT_EQ(floats.GetFloat(), -2.9);
  EXPECT_EQ(floats.GetFloat(), double(1e10f));
  EXPECT_EQ(floats.GetFloat(), double(0x12345));
  EXPECT_EQ(floats.GetFloat(), 0.0) << "a text has no number";

  DBREAD ints(DBLK{block});
  EXPECT_EQ(ints.PeekInt(), -1);
  EXPECT_EQ(ints.GetLong(), -1);
  EXPECT_EQ(ints.GetInt(), -2) << "truncated toward zero";
  // 1e10 is above 2147483647, the largest s32, and such values give INT32_MIN.
  EXPECT_EQ(ints.GetInt(), INT32_MIN) << "out of range";
  EXPECT_EQ(ints.GetWord(), 0x2345);
  // The text counts as false and is passed, otherwise GetShort could not reach the last LONG. That
  // one keeps its low 16 bits: 0x18000 gives 0x8000, which is -32768.
  EXPECT_FALSE(ints.GetBool());
  EXPECT_EQ(ints.GetShort(), s16(0x8000));
}

TEST_F(DataBlockTest, ConvertingTextAndDataReads) {
  BlockBytes b;
  b.Payload(DBLK_DATA, {}).Long(4).Payload(DBLK_DATA, {'o', 'k', 0}).Payload(DBLK_DATA, {'n', 'o'});
  b.Text(DBLK_FILE, "maps\\a.tex").RefTab({0, 5}).Payload(DBLK_DATA, {1}).End();
  DBREAD reader(DBLK{b.Block()});
  EXPECT_EQ(reader.GetString(), nullptr) << "DATA with L = 4";
  u8* before = reader.GetCursor();
  EXPECT_STREQ(reader.GetString(), "");
  EXPECT_EQ(reader.GetCursor() - before, 5) << "a LONG gives the empty text and is passed";
  EXPECT_STREQ(reader.GetString(), "ok");
  EXPECT_STREQ(reader.GetString(), "") << "data without a terminator is no text";
  {
    // CopyString puts the project path before a FILE name. The reader is never handed this object,
    // so it has to exist while CopyString runs.
    class ProjectSystem : public ZSysInterface {
     public:
      ProjectSystem() { m_projectPath = "c:\\game\\"; }
      bool Initialise() override { return true; }
      void RunMain(const char*) override {}
    } system;
    char name[64];
    reader.CopyString(name, sizeof name);
    EXPECT_STREQ(name, "c:\\game\\maps\\a.tex");
  }
  SMALLREFTAB refs;
  // Here the length word itself is returned: 4 bytes for it plus two references make 12, whereas
  // DBLK::GetRefTab gives the payload size alone. The zero reference is again dropped.
  EXPECT_EQ(reader.GetRefTab(&refs), 12u) << "the reader answers L";
  EXPECT_EQ(refs.GetCount(), 1);
  ScopedFatalHook hook;
  void* data;
  EXPECT_EQ(reader.GetData(&data), 1u);
  EXPECT_CHECK_FAILS(reader.GetData(&data), "Type() == DBLK_DATA");
}

TEST_F(DataBlockTest, ArraysAreReadWithTheirElements) {
  BlockBytes b;
  // An array begins with an entry without the array bit, and the entries after it that carry the
  // bit are its elements. They may differ in type, as each one is converted on its own: 2.7, 5 and
  // -1.5 read as 2, 5 and -1.
  b.Float(2.7f).Long(5, DBLK_ARRAY).Double(-1.5, DBLK_ARRAY).Long(9);
  b.Long(1).Long(2, DBLK_ARRAY).Long(3, DBLK_ARRAY).Tag(DBLK_NONE | DBLK_ARRAY).End();
  DBREAD reader(DBLK{b.Block()});
  s32 ints[8];
  EXPECT_FALSE(reader.IsArrayElement());
  ASSERT_EQ(reader.GetIntArray(ints, 8), 3);
  EXPECT_EQ(ints[0], 2);
  EXPECT_EQ(ints[1], 5);
  EXPECT_EQ(ints[2], -1);
  float single;
  // A lone entry counts as an array of one element.
  EXPECT_EQ(reader.GetFloatArray(&single, 1), 1);
  EXPECT_EQ(single, 9.0f);

  double doubles[2];
  // The third element is passed without being stored, so the cursor does not stop in the middle of
  // the array.
  EXPECT_EQ(reader.GetDoubleArray(doubles, 2), 2) << "elements beyond the room are passed";
  EXPECT_EQ(doubles[1], 2.0);
  EXPECT_TRUE(log.Contains("array of 3 elements read into room for 2"));
  EXPECT_TRUE(reader.IsArrayElement()) << "a group-marker element ends the array and stays";
  EXPECT_EQ(reader.GetIntArray(ints, 8), 0);
}

TEST_F(DataBlockTest, ReaderStaysOnGroupMarkersTheBlockPassesThem) {
  BlockBytes b;
  b.Long(1).Group().Float(2.0f).End();
  DBLK blk(b.Block());
  blk.SkipEntry();
  DBREAD reader(blk);
  u8* marker = reader.GetCursor();
  s32 ints[2];
  // None of these calls may pass the marker, and SetFloat must not write over it either; a loop
  // over a group can therefore not run into the next one.
  reader.GetInt();
  reader.GetFloat();
  reader.GetString();
  reader.GetIntArray(ints, 2);
  reader.SetFloat(1.0f);
  reader.Skip();
  EXPECT_EQ(reader.GetCursor(), marker);
  EXPECT_EQ(*marker, DBLK_NONE);
  // Only NextGroup on the block moves on, to the entry right behind the marker.
  blk.NextGroup();
  EXPECT_EQ(blk.GetType(), DBLK_FLOAT);
  blk.NextGroup();
  EXPECT_EQ(blk.GetType(), DBLK_END) << "the end tag stops the search";
}

TEST_F(DataBlockTest, SetFloatWritesByTheEntryType) {
  struct Case {
    const char* name;
    BlockBytes entry;
    long step;
    u32 word;  // the first payload word afterwards
  };
  float f27 = 2.7f;
  u32 bits27;
  memcpy(&bits27, &f27, 4);
  // Widened from the float and not from the decimal 2.7, because SetFloat takes a float and its
  // rounding shows in the DOUBLE.
  double d27 = 2.7f;
  u64 dbits;
  memcpy(&dbits, &d27, 8);
  // LONG truncates -2.7 to -2, and SNDREF takes the float's bits. GEOMREF and ZMSG keep their
  // value but are passed. For the group nothing moves, and the word checked belongs to the LONG
  // behind the marker: its tag byte 0x03, then 79, which is 0x4F.
  Case cases[] = {
      {"LONG", BlockBytes().Long(0), 5, u32(-2)},
      {"DOUBLE", BlockBytes().Double(0.0), 9, u32(dbits)},
      {"FLOAT array element", BlockBytes().Float(0.0f, DBLK_ARRAY), 5, bits27},
      {"SNDREF", BlockBytes().Word(DBLK_SNDREF, 0), 5, bits27},
      {"GEOMREF", BlockBytes().Word(DBLK_GEOMREF, 77), 5, 77},
      {"ZMSG", BlockBytes().Word(DBLK_ZMSG, 78), 5, 78},
      {"group", BlockBytes().Group().Long(79), 0, 0x4F03},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.entry.End();
    u8* block = c.entry.Block();
    DBREAD reader(DBLK{block});
    float value = std::string(c.name) == "LONG" ? -2.7f : 2.7f;
    DBREAD& self = reader.SetFloat(value);
    EXPECT_EQ(&self, &reader);
    // The entry starts behind the 4-byte header, and its payload one byte later.
    EXPECT_EQ(reader.GetCursor() - (block + 4), c.step);
    EXPECT_EQ(Load32(block + 5), c.word);
  }
  EXPECT_EQ(d27, 2.700000047683716);
}

TEST_F(DataBlockTest, SkippingEntriesAndGroups) {
  BlockBytes b;
  b.Long(1).Float(2, DBLK_ARRAY).Text(DBLK_STRING, "s").Double(3).Double(4, DBLK_ARRAY).Group();
  b.Word(DBLK_ZMSG, 1).End();
  DBLK blk(b.Block());
  EXPECT_TRUE(blk.SkipEntries(1));
  EXPECT_EQ(blk.GetType(), DBLK_STRING) << "the array counts as one entry";
  // Only the text and the DOUBLE array are left before the marker, so the third step fails and the
  // cursor rests on the marker.
  EXPECT_FALSE(blk.SkipEntries(3));
  EXPECT_EQ(blk.GetType(), DBLK_NONE);

  blk.Rewind();
  // Negative counts go back from the end of the group, not from the cursor. The last entry is the
  // DOUBLE array at 13, after 5 + 5 + 3 bytes.
  EXPECT_TRUE(blk.SkipEntries(-1));
  EXPECT_EQ(blk.GetType(), DBLK_DOUBLE);
  EXPECT_EQ(blk.GetOffset(), 13u);
  blk.Rewind();
  EXPECT_TRUE(blk.SkipEntries(-3));
  EXPECT_EQ(blk.GetOffset(), 0u);
  blk.SkipEntry();
  EXPECT_FALSE(blk.SkipEntries(-4));
  EXPECT_EQ(blk.GetOffset(), 5u) << "a failed count back leaves the cursor";

  // Unlike SkipEntries, this search crosses group markers.
  EXPECT_EQ(blk.SkipToType(DBLK_ZMSG), DBLK_ZMSG);
  EXPECT_EQ(blk.SkipToType(DBLK_DATA), DBLK_END);
  blk.Rewind();
  // An offset beyond the block is cut to its size.
  blk.SetOffset(1000);
  EXPECT_EQ(blk.GetOffset(), blk.GetSize());
}

TEST_F(DataBlockTest, CountingBackInALongGroup) {
  BlockBytes b;
  for (int i = 0; i < 300; ++i) b.Long(i);
  b.Group().End();
  DBLK blk(b.Block());
  // 300 entries less 128 lands on the one holding 172.
  ASSERT_TRUE(blk.SkipEntries(-128));
  s32 value;
  blk.GetInts(&value, 1);
  EXPECT_EQ(value, 172);
  blk.Rewind();
  EXPECT_FALSE(blk.SkipEntries(-129));
  EXPECT_TRUE(log.Contains("counts back at most 128 entries"));
}

TEST_F(DataBlockTest, LookupRemapTurnsIndicesIntoReferences) {
  // Geometry indices count from 1, so 3 picks 103 from the table; message indices count from 0, so
  // 2 picks 501.
  const u32 remap[] = {101, 102, 103};
  const u32 messages[] = {0, 500, 501};
  BlockBytes nested;
  nested.Word(DBLK_GEOMREF, 2).Word(DBLK_ZMSG, 1).End();
  BlockBytes b;
  b.Word(DBLK_GEOMREF, 3).Word(DBLK_GEOMREF, 0x80000003).Word(DBLK_GEOMREF, 0x80000000);
  b.RefTab({0x80000001, 2, 0x80000009}).Word(DBLK_ZMSG, 2).Word(DBLK_ZMSG, 7).Script(nested).End();
  u8* block = b.Block();
  // LookupRemap writes into the block, so the second pass needs an untouched copy taken
  // beforehand.
  std::vector<u8> copy(block, block + Load32(block));

  DBLK marked(block);
  marked.SkipEntry();
  // With the last argument true, only geometry values with the top bit set are remapped:
  // 0x80000003 becomes 103 while 3 stays. The entry skipped before shows that the call rewinds the
  // block.
  marked.LookupRemap(remap, 3, messages, 3, true);
  EXPECT_EQ(marked.GetOffset(), 0u);
  s32 words[8];
  marked.GetInts(words, 3);
  EXPECT_EQ(words[0], 3) << "unmarked values stay";
  EXPECT_EQ(words[1], 103);
  EXPECT_EQ(words[2], s32(0x80000000)) << "index 0 is no reference";
  // Skips the tag and the length word to reach the first reference.
  u8* table = marked.GetCursor() + 5;
  EXPECT_EQ(Load32(table), 101u);
  EXPECT_EQ(Load32(table + 4), 2u);
  // Index 9 is beyond the three table entries and becomes 0, with an error in the log.
  EXPECT_EQ(Load32(table + 8), 0u);
  EXPECT_TRUE(log.Contains("ERROR: DBLK::LookupRemap index too high"));
  marked.SkipEntry();
  // Messages need no mark to be remapped; 7 is beyond the table and becomes 0.
  marked.GetInts(words, 2);
  EXPECT_EQ(words[0], 501);
  EXPECT_EQ(words[1], 0);
  EXPECT_TRUE(log.Contains("message index too high"));
  void* script;
  marked.GetData(&script);
  // The script pointer is at the nested block's first entry, so its value is one byte further on;
  // the message follows 5 bytes later.
  EXPECT_EQ(Load32(static_cast<u8*>(script) + 1), 102u) << "nested blocks remap every value";
  EXPECT_EQ(Load32(static_cast<u8*>(script) + 6), 500u);

  DBLK all(copy.data());
  // With false, unmarked values are remapped as well.
  all.LookupRemap(remap, 3, nullptr, 0, false);
  all.GetInts(words, 3);
  EXPECT_EQ(words[0], 103);
  all.SkipEntry();
  all.GetInts(words, 2);
  EXPECT_EQ(words[0], 2) << "without a message table messages stay";
}

TEST_F(DataBlockTest, DamagedBlocksEndWithAnError) {
  ScopedFatalHook hook;
  struct Case {
    const char* name;
    std::vector<u8> tail;  // the entry that runs past the block
  };
  const Case cases[] = {
      {"text without NUL", {DBLK_STRING, 'a', 'b'}},
      {"data longer than the block", {DBLK_DATA, 40, 0, 0, 0, 1}},
      {"length word below 4", {DBLK_GEOMREFTAB, 2, 0, 0, 0}},
      {"cut length word", {DBLK_SCRIPT, 9, 0}},
      {"cut double", {DBLK_DOUBLE, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    BlockBytes b;
    b.Long(1);
    // Tag serves to append raw bytes here. The header still gives the true size, so just the last
    // entry is damaged.
    for (u8 byte : c.tail) b.Tag(byte);
    u8* block = b.Block();
    DBLK blk(block);
    s32 value;
    // The entry ahead of the damage still reads normally, and only then does the cursor meet the
    // bad one, which shows as the end.
    blk.GetInts(&value, 1);
    EXPECT_EQ(blk.GetType(), DBLK_END);
    EXPECT_TRUE(log.Contains("ERROR: DBLK damaged")) << log.text();
    EXPECT_CHECK_FAILS(blk.GetInts(&value, 1), "the entry is of the type asked for");
    blk.SkipEntry();
    EXPECT_EQ(blk.GetOffset(), blk.GetSize());
    blk.Rewind();
    blk.NextGroup();
    EXPECT_EQ(blk.GetType(), DBLK_END) << "the search ends at the damage";

    DBREAD reader(DBLK{block});
    // Passes the good LONG; from then on the converting reads give zero or an empty text and stay
    // in place.
    reader.Skip();
    u8* at = reader.GetCursor();
    EXPECT_EQ(reader.GetInt(), 0);
    EXPECT_STREQ(reader.GetString(), "");
    EXPECT_EQ(reader.GetCursor(), at);
    // Has no expectation of its own: the remap must simply return without running past the damage.
    DBLK(block).LookupRemap(nullptr, 0, nullptr, 0, false);
  }
}

TEST_F(DataBlockTest, ModifyingValuesInPlace) {
  BlockBytes b;
  b.Long(1)
      .Word(DBLK_GEOMREF, 2)
      .Float(3)
      .Float(4, DBLK_ARRAY)
      .Float(5, DBLK_ARRAY)
      .Text(DBLK_STRING, "longname");
  b.Long(6).Group().End();
  ZModifyDataBlock blk(b.Block());
  blk.Set(s32(10));
  blk.Set(s32(20));
  // The FLOAT refuses an integer and is passed unchanged, which is why the two values below go to
  // the array elements after it.
  blk.Set(s32(30));
  EXPECT_TRUE(log.Contains("ERROR: wrong type (ZModifyDataBlock::Set)"));
  const float more[] = {40, 50};
  blk.Set(more, 2);
  blk.Set("a much longer name");
  EXPECT_TRUE(
      log.Contains("WARNING: Unable to modify datablock string \"longname\" -> \"a much longer name\" "
                   "(prereserved buffer size too small)!"));
  u32 sizeBefore = blk.GetSize();
  // Five characters instead of eight move the later entries down by 3 bytes. A longer text is
  // refused, as above, because the block cannot grow in place.
  blk.Set("short");
  EXPECT_EQ(blk.GetSize(), sizeBefore - 3);
  EXPECT_EQ(blk.GetType(), DBLK_STRING) << "the cursor stays on the text";
  blk.SkipEntry();
  blk.Set("x");
  EXPECT_TRUE(log.Contains("ZModifyDataBlock::Set wrong type"));

  DBLK check(blk.GetStart() - 4);
  // The header word must shrink along with the text; it counts its own 4 bytes, which GetSize
  // leaves out.
  EXPECT_EQ(Load32(blk.GetStart() - 4), sizeBefore + 4 - 3);
  s32 ints[2];
  check.GetInts(ints, 2);
  EXPECT_EQ(ints[0], 10);
  EXPECT_EQ(ints[1], 20);
  float floats[3];
  check.GetFloats(floats, 3);
  EXPECT_EQ(floats[0], 3.0f) << "the refused float kept its value";
  EXPECT_EQ(floats[1], 40.0f);
  EXPECT_EQ(floats[2], 50.0f);
  EXPECT_STREQ(check.GetString(), "short");
  check.GetInts(ints, 1);
  EXPECT_EQ(ints[0], 6) << "the entries after a shortened text are intact";
  check.ExpectGroup();
  EXPECT_EQ(check.GetType(), DBLK_END);
}

TEST_F(DataBlockTest, WriterOutputIsTheFileFormat) {
  // Eight bytes are too few for the output, which forces the writer to replace the buffer. The
  // block to free at the end is therefore the one GetBlock returns.
  DBLKWriter writer(EngineAlloc(8), 8);
  writer.WriteDouble(1.5);
  writer.WriteFloat(2.5f);
  const float pair[] = {4.0f, 5.0f};
  writer.WriteFloatArray(pair, 2);
  const s32 longs[] = {6, 7};
  writer.WriteLongArray(longs, 2);
  writer.WriteLong(-3);
  writer.WriteBool(true);
  writer.WriteGeomRef(0x80000002);
  writer.WriteMsg(7);
  writer.WriteSndRef(8);
  writer.WriteString("abc");
  writer.WriteString(zstring("z"));
  writer.WriteText(DBLK_FILE, "f.tex");
  // Explicit lengths keep the literal's terminator out and, in the next call, let zero bytes
  // through.
  writer.WritePayload(DBLK_DATA, "\x01\x02", 2);
  writer.WritePayload(DBLK_GEOMREFTAB, "\x01\x00\x00\x00", 4);
  writer.WriteEmpty(DBLK_SCRIPT);
  writer.WriteGroup();
  EXPECT_GT(writer.GetCapacity(), 8u) << "the buffer grew";
  // After writing, the cursor stands on the end tag, so each new entry goes in front of it.
  EXPECT_EQ(writer.GetType(), DBLK_END);

  BlockBytes expected;
  expected.Double(1.5)
      .Float(2.5f)
      .Float(4.0f)
      .Float(5.0f, DBLK_ARRAY)
      .Long(6)
      .Long(7, DBLK_ARRAY)
      .Long(-3)
      .Long(1)
      .Word(DBLK_GEOMREF, 0x80000002)
      .Word(DBLK_ZMSG, 7);
  expected.Word(DBLK_SNDREF, 8).Text(DBLK_STRING, "abc").Text(DBLK_STRING, "z").Text(DBLK_FILE, "f.tex");
  expected.Payload(DBLK_DATA, {1, 2}).RefTab({1}).Payload(DBLK_SCRIPT, {}).Group().End();
  std::vector<u8> bytes = expected.Finished();
  ASSERT_EQ(writer.GetBlockSize(), bytes.size());
  EXPECT_EQ(memcmp(writer.GetBlock(), bytes.data(), bytes.size()), 0);

  DBLK back(writer.GetBlock());
  double d;
  back.GetDoubles(&d, 1);
  EXPECT_EQ(d, 1.5);
  // Each array counts as one entry.
  back.SkipEntries(8);
  EXPECT_STREQ(back.GetString(), "abc");
  EngineFree(writer.GetBlock());
}

TEST_F(DataBlockTest, WriterReplacesEntriesOfAnExistingBlock) {
  BlockBytes b;
  b.Long(1).Text(DBLK_STRING, "old").Float(2).Payload(DBLK_DATA, {1, 2, 3}).Long(4).End();
  std::vector<u8> bytes = b.Finished();
  u8* buffer = static_cast<u8*>(EngineAlloc(bytes.size()));
  memcpy(buffer, bytes.data(), bytes.size());

  // In this mode a write replaces the entry under the cursor, whatever its type or size, and moves
  // on to the next one.
  DBLKWriter writer(buffer, u32(bytes.size()), DBLKWriter::Over::ExistingBlock);
  writer.WriteLong(10);                   // same size, in place
  writer.WriteString("a longer text");    // grows the block
  writer.WriteString(zstring("x"));       // a text where a FLOAT was
  writer.WritePayload(DBLK_DATA, "", 0);  // shorter data
  // Cuts out the last LONG, a tag and four bytes, which leaves the cursor on the end tag.
  writer.RemoveBytes(writer.GetOffset(), 5);
  writer.WriteFloat(7.0f);  // at the end tag: appended

  BlockBytes expected;
  expected.Long(10).Text(DBLK_STRING, "a longer text").Text(DBLK_STRING, "x").Payload(DBLK_DATA, {});
  expected.Float(7.0f).End();
  std::vector<u8> want = expected.Finished();
  ASSERT_EQ(writer.GetBlockSize(), want.size());
  EXPECT_EQ(memcmp(writer.GetBlock(), want.data(), want.size()), 0);
  EngineFree(writer.GetBlock());
}

TEST_F(DataBlockTest, WriterStartsANewBlockForADamagedOne) {
  u8* buffer = static_cast<u8*>(EngineAlloc(16));
  // The filled header claims far more than 16 bytes, so the block cannot be kept. The new one has
  // a 4-byte header and the end tag, 5 bytes in all.
  memset(buffer, 0xAB, 16);
  DBLKWriter writer(buffer, 16, DBLKWriter::Over::ExistingBlock);
  EXPECT_TRUE(log.Contains("ERROR: DBLKWriter"));
  EXPECT_EQ(writer.GetBlockSize(), 5u);
  writer.WriteLong(1);
  EXPECT_EQ(writer.GetBlockSize(), 10u);
  EngineFree(writer.GetBlock());

  // Without a buffer the writer allocates its own, which the caller has to free in the same way.
  DBLKWriter own(nullptr, 0);
  own.WriteGroup();
  EXPECT_EQ(own.GetBlockSize(), 6u);
  EngineFree(own.GetBlock());
}
