// Writing frames: always terminated, never past the buffer; a writer's output read back.
#include "engine/audio/synth/zsynthframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SynthFrameWriter, KeepsTheFrameTerminatedAndTheReaderReadsItBack) {
  std::vector<u8> buffer(64, 0xEE);
  ZSynthFrameWriter writer(buffer.data(), u32(buffer.size()));
  EXPECT_FALSE(writer.AppendPlain(SYNTHCMD_PUSHSCENE));  // not begun
  writer.Begin();
  EXPECT_TRUE(writer.EndsAtPosition());
  ASSERT_TRUE(writer.Append(SynthCmdWord{{SYNTHCMD_PAUSESOUND, 12}, 77}));
  ASSERT_TRUE(writer.AppendPlain(SYNTHCMD_POPSCENE));
  EXPECT_EQ(writer.GetPosition(), 20u);
  EXPECT_TRUE(writer.EndsAtPosition());

  ZSynthFrameReader reader(buffer.data(), u32(buffer.size()));
  SynthCmdView record;
  ASSERT_TRUE(reader.Next(&record));
  SynthCmdWord pause;
  ASSERT_TRUE(record.Read(&pause));
  EXPECT_EQ(pause.value, 77u);
  // A record smaller than the struct asked for is not read.
  SynthCmdRemoveSound remove;
  EXPECT_FALSE(record.Read(&remove));
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ(record.type, SYNTHCMD_POPSCENE);
  EXPECT_EQ(record.offset, 12u);
  EXPECT_FALSE(reader.Next(&record));
  EXPECT_EQ(reader.GetFault(), nullptr);
}

TEST(SynthFrameWriter, WritesARecordOnlyWhenItAndTheEndRecordFit) {
  std::vector<u8> buffer(40, 0);
  ZSynthFrameWriter writer(buffer.data(), u32(buffer.size()));
  writer.Begin();
  ASSERT_TRUE(writer.Append(SynthCmdRemoveSound{{SYNTHCMD_REMOVESOUND, 16}, 1, 0}));
  // 16 + 16 + 8 = 40: the second removal ends the frame at the buffer's end.
  ASSERT_TRUE(writer.Append(SynthCmdRemoveSound{{SYNTHCMD_REMOVESOUND, 16}, 2, 0}));
  EXPECT_FALSE(writer.AppendPlain(SYNTHCMD_POPSCENE));
  EXPECT_EQ(writer.GetPosition(), 32u);
  // Records whose head does not give their size, or of a size no record has, are refused.
  writer.Begin();
  EXPECT_FALSE(writer.Append(SynthCmdWord{{SYNTHCMD_PAUSESOUND, 16}, 1}));
  u8 odd[10] = {};
  SynthCmdHead head{SYNTHCMD_PAUSESOUND, 10};
  memcpy(odd, &head, sizeof head);
  EXPECT_FALSE(writer.Append(odd, sizeof odd));
  EXPECT_EQ(writer.GetPosition(), 0u);
}

}  // namespace
