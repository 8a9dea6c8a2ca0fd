/*
 * Exercises the services a script host offers to scripts: time, file reading, printing, name
 * lookup and the making of typed objects and events. Each test prepares the engine side through
 * the fixture's system, database or event ids, calls the host, then checks the result or the
 * captured log. What the host hands out is given back through the host or released by the test.
 */
#include "engine/Skein_Engine/chostinterface.h"

#include <string>

#include "engine/Skein_Engine/scriptevent.h"
#include "tests/script/hosttestsupport.h"

namespace {

class HostInterfaceTest : public HostTest {
 protected:
  TempDir m_dir;
};

TEST_F(HostInterfaceTest, TimeIsEngineTimeInSeconds) {
  m_system.SetEngineSeconds(2.5f);
  EXPECT_FLOAT_EQ(m_host.GetTime(), 2.5f);
}

TEST_F(HostInterfaceTest, ReadsScriptFilesBelowTheRootFolder) {
  m_system.SetProjectPath(m_dir.path() + "/");
  mkdir(m_dir.File("Scripts").c_str(), 0755);
  // The explicit length keeps the zero byte inside the content; without it the string would end
  // after "ab".
  m_dir.Write("Scripts/Guard.ppo", std::string("ab\0c", 4));
  u32 size = 0;
  u8* bytes = m_host.ReadScriptFile("Scripts\\Guard.ppo", &size);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(size, 4u);
  // Five bytes are compared though the size is 4: the host puts a zero after the content and
  // leaves it out of the size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), std::string("ab\0c\0", 5));
  m_host.Free(bytes);

  // The size still holds 4 from the read above, so the 0 shows that a failed read resets it.
  EXPECT_EQ(m_host.ReadScriptFile("Scripts\\Missing.ppo", &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(Logged("ERROR: Unable to locate script file '" + m_dir.path() + "/Scripts\\Missing.ppo'"));
}

TEST_F(HostInterfaceTest, PrintsToTheLogOrTheConsole) {
  m_host.Print("%d%% of %s", 50, "guards");
  EXPECT_TRUE(Logged("50% of guards"));

  m_host.SetConsoleOutput(true);
  testing::internal::CaptureStdout();
  m_host.Print("%s", "100% sure");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% sure");
  char buffer[8];
  // The result is the full length of the text, 9, while the buffer of 8 keeps 7 characters and the
  // terminator.
  EXPECT_EQ(m_host.Format(buffer, sizeof buffer, "%s", "truncated"), 9);
  EXPECT_STREQ(buffer, "truncat");
}

TEST_F(HostInterfaceTest, WildcardMatchesInsideNames) {
  EXPECT_EQ(m_host.MatchWildcard("Guard01", "guard"), 0);
  EXPECT_EQ(m_host.MatchWildcard("bigGUARD", "guard"), 0);
  EXPECT_NE(m_host.MatchWildcard("Gate", "guard"), 0);
  EXPECT_EQ(m_host.MatchWildcard("Guard", std::string(1001, 'a').c_str()), -1);
}

TEST_F(HostInterfaceTest, ObjectNamesComeFromTheGeoms) {
  ZGEOM tower("Tower"), ground("ground", &tower), bare, lonelyGround("Ground");
  m_database->geoms = {{1, &tower}, {2, &ground}, {3, &bare}, {4, &lonelyGround}};
  EXPECT_STREQ(m_host.GetObjectName(1), "Tower");
  // A geom named "ground", in either case, answers with its parent's name; without a parent it
  // counts as unnamed.
  EXPECT_STREQ(m_host.GetObjectName(2), "Tower");
  EXPECT_STREQ(m_host.GetObjectName(3), "<NONAME>");
  EXPECT_STREQ(m_host.GetObjectName(4), "<NONAME>");
  EXPECT_STREQ(m_host.GetObjectName(9), "<Unable to resolve object name>");
}

TEST_F(HostInterfaceTest, MessageNamesComeFromTheEngineDatabase) {
  u16 id = m_database->RegisterMessageName("MSG_Open", 0, ZSRC);
  EXPECT_STREQ(m_host.GetMessageName(id), "msg_open");
  EXPECT_EQ(m_host.GetMessageName(0), nullptr);
}

TEST_F(HostInterfaceTest, TypeFunctionsMakeObjectsOfKnownTypes) {
  OpaqueType_t* text = m_host.CallTypeFunction(nullptr, "string", reinterpret_cast<uword>("hello"));
  ASSERT_TRUE(text);
  EXPECT_STREQ(text->GetCStr(), "hello");
  text->Release();
  EXPECT_EQ(m_host.CallTypeFunction(nullptr, "Int", 0), nullptr);
  EXPECT_EQ(m_host.CallTypeFunction(nullptr, "NoSuchType", 0), nullptr);
}

TEST_F(HostInterfaceTest, EventsAreMadeByIdOrName) {
  ScriptEvent_t* byName = m_host.CreateEventByName(nullptr, "Spotted", 2);
  // The id is found whatever the case, while the event keeps the spelling it was created with.
  EXPECT_EQ(byName->GetEventId(), m_eventIds->FindId("spotted"));
  EXPECT_EQ(byName->GetFieldCount(), 2u);
  ScriptEvent_t* byId = m_host.CreateEventById(nullptr, byName->GetEventId(), 0);
  EXPECT_STREQ(byId->GetEventName(), "Spotted");
  m_host.DeleteObject(byName);
  m_host.DeleteObject(byId);
  m_host.DeleteObject(nullptr);
}

TEST_F(HostInterfaceTest, UnsupportedOperationRaises) {
  m_host.UnsupportedHostOperation(0);
  EXPECT_TRUE(Logged("RAISE_EXCEPTION FIX"));
  EXPECT_EQ(FatalCalls(), 1);
}

}  // namespace
