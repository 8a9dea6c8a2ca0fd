/*
 * Checks how a byte buffer bounds its reads and writes, and how saved profile parts take their
 * bytes back. The buffer tests attach a small array, move values through it and compare the
 * position, the error flag and the raw bytes. The part tests use the fixture's Put and Take to
 * turn a part into bytes and back, and read its log for messages. One parameterized test runs the
 * same body on two part classes, with a maker, an expected message and a probe from its row.
 */
#include "LWBackground/cprofilebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "LWBackground/cplayerstats.h"
#include "LWBackground/csavemissions.h"
#include "tests/lwbackground/profiletestsupport.h"

namespace {

TEST(ProfileBufferTest, SizeFourTakesOneIntAndRefusesAByte) {
  // The array is one byte longer than the attached size, so bytes[4] staying 0 shows that the
  // refused write did not spill past the limit.
  u8 bytes[5] = {};
  CProfileBuffer buffer;
  buffer.Attach(bytes, 4);
  EXPECT_TRUE(buffer.PutInt(0x04030201));
  EXPECT_FALSE(buffer.PutByte(9));
  EXPECT_TRUE(buffer.HasError());
  EXPECT_EQ(buffer.GetPosition(), 4);
  EXPECT_EQ(bytes[4], 0);

  // A new Attach starts at position 0 again. The integer goes in low byte first, so 0x04030201
  // becomes 1, 2, 3, 4, and the 9 takes the last byte.
  buffer.Attach(bytes, 5);
  EXPECT_TRUE(buffer.PutInt(0x04030201));
  EXPECT_TRUE(buffer.PutByte(9));
  EXPECT_FALSE(buffer.HasError());
  const u8 expected[5] = {1, 2, 3, 4, 9};
  EXPECT_EQ(memcmp(bytes, expected, 5), 0);
}

TEST(ProfileBufferTest, FailedWideWriteIsFollowedByAFittingByte) {
  u8 bytes[3] = {0xAA, 0xAA, 0xAA};
  CProfileBuffer buffer;
  buffer.Attach(bytes, 3);
  // Four bytes do not fit in three, and none of them is written. The position stays 0, so the two
  // one-byte writes that follow land at offsets 0 and 1.
  EXPECT_FALSE(buffer.PutUInt(0x11223344));
  EXPECT_EQ(buffer.GetPosition(), 0);
  EXPECT_TRUE(buffer.PutChar('x'));
  EXPECT_TRUE(buffer.PutBool(true));
  EXPECT_EQ(buffer.GetPosition(), 2);
  EXPECT_TRUE(buffer.HasError()) << "the flag stays until the next Attach";
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[2], 0xAA);
}

TEST(ProfileBufferTest, AttachClearsTheErrorAndClearKeepsIt) {
  u8 bytes[1] = {};
  CProfileBuffer buffer;
  buffer.Attach(bytes, 1);
  EXPECT_FALSE(buffer.PutInt(1));
  buffer.Clear();
  EXPECT_TRUE(buffer.HasError());
  EXPECT_EQ(buffer.GetSize(), 0);
  buffer.Attach(bytes, 1);
  EXPECT_FALSE(buffer.HasError());
  EXPECT_TRUE(buffer.PutByte(7));
}

TEST(ProfileBufferTest, ReadersTakeLittleEndianBytesAsTheyAre) {
  float half = 0.5f;
  u32 halfBits;
  memcpy(&halfBits, &half, 4);
  // The readers consume 4 + 4 + 4 + 1 + 1 + 1 = 15 bytes, the whole array, so the extra GetByte at
  // the end has nothing left. The last byte is 2 rather than 1 to show that a bool need not be
  // stored as 1 to read true.
  u8 bytes[] = {0xFE,
                0xFF,
                0xFF,
                0xFF,
                0x78,
                0x56,
                0x34,
                0x12,
                u8(halfBits),
                u8(halfBits >> 8),
                u8(halfBits >> 16),
                u8(halfBits >> 24),
                0x80,
                'q',
                2};
  CProfileBuffer buffer;
  buffer.Attach(bytes, sizeof bytes);
  s32 i = 0;
  u32 u = 0;
  float f = 0;
  u8 b = 0;
  char c = 0;
  bool flag = false;
  EXPECT_TRUE(buffer.GetInt(&i));
  EXPECT_TRUE(buffer.GetUInt(&u));
  EXPECT_TRUE(buffer.GetFloat(&f));
  EXPECT_TRUE(buffer.GetByte(&b));
  EXPECT_TRUE(buffer.GetChar(&c));
  EXPECT_TRUE(buffer.GetBool(&flag));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0x12345678u);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(b, 0x80);
  EXPECT_EQ(c, 'q');
  EXPECT_TRUE(flag);
  EXPECT_FALSE(buffer.HasError());
  EXPECT_FALSE(buffer.GetByte(&b));
  EXPECT_EQ(b, 0x80) << "a failed read leaves the destination";
}

TEST(ProfileBufferTest, GetDataPastTheRemainingBytesCopiesNothing) {
  u8 bytes[6] = {1, 2, 3, 4, 5, 6};
  CProfileBuffer buffer;
  buffer.Attach(bytes, 6);
  u8 out[8];
  memset(out, 0xCC, sizeof out);
  EXPECT_TRUE(buffer.GetData(out, 2));
  // After the first read 4 bytes remain, so 5 is refused and so is a negative length. Neither
  // moves the position, which lets the next read take exactly the last 4.
  EXPECT_FALSE(buffer.GetData(out + 2, 5));
  EXPECT_FALSE(buffer.GetData(out + 2, -1));
  EXPECT_EQ(buffer.GetPosition(), 2);
  EXPECT_EQ(out[2], 0xCC);
  EXPECT_TRUE(buffer.GetData(out + 2, 4));
  const u8 expected[8] = {1, 2, 3, 4, 5, 6, 0xCC, 0xCC};
  EXPECT_EQ(memcmp(out, expected, 8), 0);
}

class ProfileSubClassTest : public ProfileTest {};

TEST_F(ProfileSubClassTest, BaseWritesItsVersionAndSaysWhenItWasNeverSet) {
  CProfileSubClass part;
  std::vector<u8> bytes = Put(&part, 4);
  EXPECT_EQ(bytes, std::vector<u8>({0, 0, 0, 0}));
  EXPECT_TRUE(log.Contains("PutDataIntoBuffer, Version not initialized"));
  EXPECT_TRUE(Take(&part, {3, 0, 0, 0}));
  EXPECT_EQ(part.GetVersion(), 3);
}

// Each part, the message it logs for a version it does not know and a probe of one of its values.
struct UnknownVersionCase {
  const char* name;
  // A plain function pointer keeps the row copyable, as Values needs, and gives each test a fresh
  // part that it owns.
  std::unique_ptr<CProfileSubClass> (*make)();
  const char* message;
  std::string (*probe)(CProfileSubClass*);
};

std::unique_ptr<CProfileSubClass> MakeStats() {
  auto stats = std::make_unique<CPlayerStats>();
  // Gives the probe a value that a load would visibly replace.
  stats->SetPlayerName("Keeper");
  return stats;
}

std::unique_ptr<CProfileSubClass> MakeMissions() {
  auto missions = std::make_unique<CSaveMissions>();
  missions->AddMission(MISSIONKIND_FLAG, "C03A_Flag", nullptr, 0);
  // The change also lists variable 0 as recent, so the probe reads "5/0" before the load.
  missions->SetLevelVar("C03A_Flag", 5);
  return missions;
}

// The cast relies on the row pairing this probe with MakeStats; the same holds for the missions
// pair.
std::string ProbeStats(CProfileSubClass* part) { return static_cast<CPlayerStats*>(part)->GetPlayerName(); }

std::string ProbeMissions(CProfileSubClass* part) {
  auto* missions = static_cast<CSaveMissions*>(part);
  return std::to_string(missions->GetLevelVar("C03A_Flag")) + "/" + std::to_string(missions->GetRecent(0));
}

class UnknownVersionTest : public ProfileTest, public ::testing::WithParamInterface<UnknownVersionCase> {};

TEST_P(UnknownVersionTest, KeepsItsValuesLogsAndAnswersTrue) {
  std::unique_ptr<CProfileSubClass> part = GetParam().make();
  std::string before = GetParam().probe(part.get());
  // Version 7 in little-endian order, then filler that would show up in the probe if the body were
  // read as values.
  std::vector<u8> slice(384, 0x5A);
  slice[0] = 7;
  slice[1] = slice[2] = slice[3] = 0;
  EXPECT_TRUE(Take(part.get(), slice));
  EXPECT_TRUE(log.Contains(GetParam().message));
  EXPECT_EQ(GetParam().probe(part.get()), before);
  // The version is taken over even though the values behind it are not.
  EXPECT_EQ(part->GetVersion(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, UnknownVersionTest,
    ::testing::Values(
        UnknownVersionCase{"Stats", MakeStats,
                           "CPlayerStats::TakeDataOutOfBuffer, can not load data, unsupported save version.",
                           ProbeStats},
        UnknownVersionCase{"Missions", MakeMissions,
                           "CSaveMissions::TakeDataOutOfBuffer, can not load data, unsupported save version.",
                           ProbeMissions}),
    [](const ::testing::TestParamInfo<UnknownVersionCase>& info) { return std::string(info.param.name); });

}  // namespace
