// The stream interface over the engine's save-game writer and reader: what reaches the writer,
// values read back in order, and the operations each side refuses.
#include <cstring>
#include <functional>

#include "engine/Skein_Engine/loadserialinfo.h"
#include "engine/Skein_Engine/saveserialinfo.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zstring.h"
#include "tests/script/scripttestsupport.h"

namespace {

// Writer and reader each have to select the scripts buffer, because the adapters write to and read
// from whichever buffer is current. Written() looks at that same buffer.
class SaveStreamTest : public ScriptTest {
 protected:
  SaveStreamTest() { m_writer.SelectBuffer(SAVEBUFFER_SCRIPTS); }

  std::string Written() const {
    const std::vector<u8>& bytes = m_writer.GetBuffer(SAVEBUFFER_SCRIPTS);
    return std::string(bytes.begin(), bytes.end());
  }
  // A reader over what the writer holds, its scripts buffer selected.
  ZLoadGame& Reader() {
    // Takes the bytes present at the time of the call, so a test finishes writing before it asks
    // for the reader.
    m_reader.SetBuffer(SAVEBUFFER_SCRIPTS, m_writer.GetBuffer(SAVEBUFFER_SCRIPTS));
    m_reader.SelectBuffer(SAVEBUFFER_SCRIPTS);
    return m_reader;
  }

  ZSaveGame m_writer;
  ZLoadGame m_reader;
};

TEST_F(SaveStreamTest, WriterLaysOutBooleansAndTexts) {
  SaveSerialInfo_t save(&m_writer);
  save.WriteCStr("abc");
  // The length word is 4 because it counts the terminator, which makes 8 bytes in all. The literal
  // is split because "\x00abc" would be read as one long hex escape, and the explicit size keeps
  // the embedded zeros.
  EXPECT_EQ(Written(), std::string("\x04\x00\x00\x00"
                                   "abc\x00",
                                   8));
  save.WriteCStr(nullptr);
  save.WriteBool(true);
  save.WriteString(zstring(""));
  // Ten bytes: a null text is a length of 0 (4 bytes), true is one byte, and an empty text is a
  // length of 1 with its terminator (5 bytes). Null and empty thus stay distinct.
  EXPECT_EQ(Written().substr(8), std::string("\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00", 10));
  // The memory stream writes the same boolean in four bytes.
  SerialInfo_t memory;
  memory.Allocate(8);
  memory.WriteBool(true);
  EXPECT_EQ(StreamBytes(memory), std::string("\x01\x00\x00\x00", 4));
  // Nothing is counted on the adapter itself.
  EXPECT_EQ(save.GetUsedSize(), 0);
  // The size is merely remembered: no memory is set aside, and GetBuffer stays null.
  save.Allocate(1000000);
  EXPECT_EQ(save.GetBufferSize(), 1000000);
  EXPECT_EQ(save.GetBuffer(), nullptr);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SaveStreamTest, ValuesReadBackInTheOrderWritten) {
  const std::string longText(20000, 'x');
  const u8 data[3] = {7, 8, 9};
  {
    SaveSerialInfo_t save(&m_writer);
    save.WriteShort(-2);
    save.WriteUShort(0xBEEF);
    save.WriteInt(-5);
    save.WriteUInt(0xFFFFFFF0u);
    save.WriteFloat(1.25f);
    save.WriteBool(false);
    save.WriteBool(true);
    save.WriteCStr("name");
    save.WriteString2(zstring(longText.c_str()));
    save.WriteCStr("");
    save.WriteCStr(nullptr);
    save.WriteData(data, 3);
    // Data from a null pointer is written as zeros, so these two bytes come back as 0 0 after 7 8
    // 9.
    save.WriteData(nullptr, 2);
  }
  LoadSerialInfo_t load(&Reader());
  s16 s = 0;
  u16 us = 0;
  s32 i = 0;
  u32 u = 0;
  float f = 0.0f;
  // Each starts as the opposite of what was written, so a read that stores nothing fails the test.
  bool b1 = true, b2 = false;
  load.ReadShort(s);
  load.ReadUShort(us);
  load.ReadInt(i);
  load.ReadUInt(u);
  load.ReadFloat(f);
  load.ReadBool(b1);
  load.ReadBool(b2);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0xBEEF);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(u, 0xFFFFFFF0u);
  EXPECT_EQ(f, 1.25f);
  EXPECT_FALSE(b1);
  EXPECT_TRUE(b2);
  const char* name = nullptr;
  load.ReadCStrInPlace(name);
  EXPECT_STREQ(name, "name");
  // Texts longer than any fixed buffer come back whole.
  zstring text;
  load.ReadString(text);
  EXPECT_EQ(std::string(text.c_str()), longText);
  const char* empty = nullptr;
  const char* none = "not read";
  load.ReadCStrInPlace(empty);
  load.ReadCStrInPlace(none);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(none, nullptr);
  u8 back[5] = {};
  // Raw data carries no length of its own, so one read of 5 can span the writes of 3 and 2.
  load.ReadData(back, 5);
  EXPECT_EQ(memcmp(back, "\x07\x08\x09\x00\x00", 5), 0);
  // The text read in place is still there.
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(SaveStreamTest, DamagedTextLengthReadsNothingPastTheSave) {
  // The length claims 10001 bytes, but just the 6 of "short" with its terminator follow. The text
  // must come back empty, keeping neither "old" nor a part of the damaged one.
  m_writer.Write(s32(10001));
  m_writer.WriteBytes("short", 6);
  LoadSerialInfo_t load(&Reader());
  zstring text("old");
  load.ReadString(text);
  EXPECT_STREQ(text.c_str(), "");
  // The buffer is spent: nothing past the damaged text is read as data.
  s32 after = 7;
  load.ReadInt(after);
  EXPECT_EQ(after, 0);
}

TEST_F(SaveStreamTest, EachSideRefusesTheOther) {
  SaveSerialInfo_t save(&m_writer);
  LoadSerialInfo_t load(&Reader());
  // The targets below start with non-zero values, so the test can see that a refused read clears
  // them.
  zstring text;
  const char* inPlace = "x";
  s16 s = 1;
  u16 us = 1;
  s32 i = 1;
  u32 u = 1;
  float f = 1.0f;
  bool b = true;
  u8 bytes[2] = {1, 1};
  // The order matters: ten reads on the saving side, the reserved operation, then ten writes on
  // the loading side, matched one by one against the check texts below.
  const std::function<void()> refused[] = {
      [&] { save.ReadBool(b); },
      [&] { save.ReadCStrInPlace(inPlace); },
      [&] { save.ReadShort(s); },
      [&] { save.ReadUShort(us); },
      [&] { save.ReadInt(i); },
      [&] { save.ReadUInt(u); },
      [&] { save.ReadFloat(f); },
      [&] { save.ReadString(text); },
      [&] { save.ReadString2(text); },
      [&] { save.ReadData(bytes, 2); },
      [&] { save.Reserved(1); },
      [&] { load.WriteShort(1); },
      [&] { load.WriteUShort(1); },
      [&] { load.WriteInt(1); },
      [&] { load.WriteUInt(1); },
      [&] { load.WriteBool(true); },
      [&] { load.WriteFloat(1.0f); },
      [&] { load.WriteString(zstring("a")); },
      [&] { load.WriteString2(zstring("a")); },
      [&] { load.WriteCStr("a"); },
      [&] { load.WriteData(bytes, 2); },
  };
  int expected = 0;
  for (const auto& operation : refused) {
    operation();
    // Compared after each call, so every refusal must raise exactly one report.
    EXPECT_EQ(FatalCalls(), ++expected);
  }
  // Reads of the saving side, its reserved operation, then writes of the loading side.
  std::vector<std::string> checks(10, "a save stream is only written");
  checks.push_back("the reserved operation is not called");
  // Growing the vector by ten fills the new places with this text, giving 21 in all.
  checks.resize(checks.size() + 10, "a load stream is only read");
  EXPECT_EQ(m_fatal.checks(), checks);
  EXPECT_TRUE(Written().empty());
  // Refused reads still set their targets, to null or zero, so a caller that goes on does not work
  // with leftovers.
  EXPECT_EQ(inPlace, nullptr);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(bytes[0], 0);
}

}  // namespace
