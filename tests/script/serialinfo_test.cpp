/*
 * Exercises a byte stream that reads and writes at one shared position inside a limit. The stream
 * allocates its own buffer or is attached to the caller's, and a read or write that would pass the
 * limit is refused with a report, which the fixture collects by its text. GetUsedSize reports the
 * position, so a test has to Seek back before it reads what it wrote.
 */
#include "engine/Skein_Shared/serialinfo.h"

#include <cstring>

#include "engine/zstdlib/zstring.h"
#include "tests/script/scripttestsupport.h"

namespace {

using SerialInfoTest = ScriptTest;

// The check that refuses a read or write past the stream's limit.
const std::string NoRoom = "m_position >= 0 && k >= 0 && m_position + k <= m_limit";

TEST_F(SerialInfoTest, AllocatedStreamKeepsItsLastByteFree) {
  SerialInfo_t stream;
  stream.Allocate(8);
  stream.WriteInt(1);
  EXPECT_EQ(FatalCalls(), 0);
  stream.WriteInt(2);
  // With 8 bytes allocated the limit is 7: the second write needs 4 + 4 = 8 and is refused, which
  // leaves 7 - 4 = 3 bytes free.
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{NoRoom});
  EXPECT_EQ(stream.GetUsedSize(), 4);
  EXPECT_EQ(stream.GetFreeSize(), 3);
}

TEST_F(SerialInfoTest, AttachedStreamIsUsedToItsLastByte) {
  u8 buffer[8];
  SerialInfo_t stream;
  stream.Attach(buffer, 8);
  stream.WriteInt(1);
  stream.WriteInt(2);
  EXPECT_EQ(FatalCalls(), 0);
  stream.WriteInt(3);
  EXPECT_EQ(FatalCalls(), 1);
  s32 v;
  stream.Seek(4);
  stream.ReadInt(v);
  EXPECT_EQ(v, 2);
  // The read before left the position at 8, so 8 + 4 passes the limit and makes the second
  // refusal.
  stream.ReadInt(v);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>(2, NoRoom));
}

TEST_F(SerialInfoTest, WritesEveryPrimitiveLittleEndianAndReadsItBack) {
  SerialInfo_t stream;
  stream.Allocate(64);
  stream.WriteShort(-2);
  stream.WriteUShort(0x1234);
  stream.WriteInt(-1);
  stream.WriteUInt(0x01020304);
  stream.WriteBool(true);
  stream.WriteFloat(1.0f);
  stream.WriteCStr("ab");
  stream.WriteString(zstring("c"));
  stream.WriteData(nullptr, 3);
  // A bool takes four bytes, 1.0f is 0x3F800000, and WriteData writes zeros for a null source.
  const char expected[] =
      "\xFE\xFF"
      "\x34\x12"
      "\xFF\xFF\xFF\xFF"
      "\x04\x03\x02\x01"
      "\x01\x00\x00\x00"
      "\x00\x00\x80\x3F"
      "ab\0"
      "c\0"
      "\0\0\0";
  EXPECT_EQ(StreamBytes(stream), std::string(expected, sizeof expected - 1));

  stream.Seek(0);
  s16 s;
  u16 us;
  s32 i;
  u32 ui;
  bool b;
  float f;
  const char* inPlace;
  zstring text;
  u8 data[3] = {9, 9, 9};
  stream.ReadShort(s);
  stream.ReadUShort(us);
  stream.ReadInt(i);
  stream.ReadUInt(ui);
  stream.ReadBool(b);
  stream.ReadFloat(f);
  stream.ReadCStrInPlace(inPlace);
  stream.ReadString(text);
  stream.ReadData(data, 3);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0x1234);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(ui, 0x01020304u);
  EXPECT_TRUE(b);
  EXPECT_EQ(f, 1.0f);
  EXPECT_STREQ(inPlace, "ab");
  // 2 + 2 + 4 * 4 = 20 bytes lie before the text, and the pointer leads into the stream's own
  // buffer.
  EXPECT_EQ(inPlace, reinterpret_cast<const char*>(stream.GetBuffer()) + 20);
  EXPECT_STREQ(text.c_str(), "c");
  EXPECT_EQ(data[0] | data[1] | data[2], 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SerialInfoTest, AnyNonZeroBoolReadsTrue) {
  u8 bytes[] = {2, 0, 0, 0};
  SerialInfo_t stream;
  stream.Attach(bytes, 4);
  bool b = false;
  stream.ReadBool(b);
  EXPECT_TRUE(b);
}

TEST_F(SerialInfoTest, TextReadMovesPastItsNul) {
  char bytes[] = "ab\0cd";
  SerialInfo_t stream;
  // Length 5 leaves out the NUL that ends the array, so "cd" runs up to the limit unterminated.
  stream.Attach(bytes, 5);
  zstring text;
  stream.ReadString(text);
  EXPECT_EQ(stream.GetUsedSize(), 3);
  // "cd" has no NUL before the limit: refused rather than read past the buffer.
  stream.ReadString2(text);
  const char* inPlace = "x";
  stream.ReadCStrInPlace(inPlace);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>(2, "a terminated text lies at the stream's position"));
  EXPECT_EQ(inPlace, nullptr);
  EXPECT_EQ(stream.GetUsedSize(), 3);
}

TEST_F(SerialInfoTest, SeekRewindsForOverwriting) {
  SerialInfo_t stream;
  stream.Allocate(16);
  stream.WriteInt(1);
  stream.WriteInt(2);
  stream.Seek(0);
  EXPECT_EQ(stream.GetUsedSize(), 0);
  stream.WriteInt(7);
  EXPECT_EQ(stream.GetUsedSize(), 4);
  stream.Seek(0);
  s32 a, b;
  stream.ReadInt(a);
  stream.ReadInt(b);
  EXPECT_EQ(a, 7);
  // Overwriting does not cut the stream: the second number is still readable although GetUsedSize
  // had gone back to 4.
  EXPECT_EQ(b, 2);
}

TEST_F(SerialInfoTest, EmptyStreamRefusesEverything) {
  SerialInfo_t stream;
  stream.WriteUShort(1);
  s32 v = 5;
  stream.ReadInt(v);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>(2, NoRoom));
  // A refused read sets its result to 0 instead of leaving the old 5.
  EXPECT_EQ(v, 0);
}

}  // namespace
