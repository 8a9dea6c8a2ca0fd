// The debug tool's side of the protocol, played by the test over the channel's local socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "platform/win/patom.h"
#include "tests/common/lwtest.h"

namespace {

// Plays a debug tool against ZSysComWintel: ToolClient packs and unpacks length-prefixed frames on
// a local socket, while the channel under test runs in the same process. The fixture points the
// runtime folder at a temporary one before the channel opens its socket there, and ConnectTool
// completes the registration that most exchanges need. Incoming frames take effect only when a
// test pumps the channel, so tests pump in bounded loops until the expected state appears. Some
// tests skip the socket and hand messages straight to HandleToolMessage.
constexpr u32 ProgramId = 1234;
constexpr u64 ToolWindow = 77;
// Only the value matters: it is compared as a number in the frames and never dereferenced here.
void* const ProgramWindow = reinterpret_cast<void*>(0x5150);

// One unpacked protocol frame. wParam carries the program id above its low byte and the message
// kind in it: 1234 * 256 + 9 is 315913, whose low byte gives back 9.
struct Frame {
  u8 type = 0;
  u32 wParam = 0;
  u64 lParam = 0;
  std::string payload;
  u32 kind() const { return wParam & 0xFF; }
};

// Builds the value from its lowest byte up, so the bytes 00 04 00 00 give 0x400. Each byte is
// widened before the shift, because shifts reach 56 bits for an eight-byte field.
u64 GetLE(const u8* in, int bytes) {
  u64 value = 0;
  for (int i = 0; i < bytes; ++i) value |= u64(in[i]) << (8 * i);
  return value;
}

// The tool's end of the connection. It owns its descriptor, and -1 means that there is none to
// close.
class ToolClient {
 public:
  ~ToolClient() {
    if (m_fd >= 0) close(m_fd);
  }

  bool Connect(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // The channel may not have opened its socket yet.
    return WaitUntil([&] {
      // Each attempt takes a fresh socket, and a failed one is closed before the next try so that
      // retries do not leak descriptors.
      m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      close(m_fd);
      m_fd = -1;
      return false;
    });
  }

  void Send(u8 type, u32 wParam, u64 lParam, const std::string& payload = "") {
    std::string frame(4 + 13, '\0');
    auto put = [&frame](size_t at, u64 value, int bytes) {
      for (int i = 0; i < bytes; ++i) frame[at + i] = char(value >> (8 * i));
    };
    // The length counts the type byte, the 4-byte wParam, the 8-byte lParam and the payload, but
    // not its own 4 bytes. For "printstatus" it is 13 + 11 = 24, and 28 bytes are written.
    put(0, 13 + payload.size(), 4);
    frame[4] = char(type);
    put(5, wParam, 4);
    put(9, lParam, 8);
    frame += payload;
    ASSERT_EQ(write(m_fd, frame.data(), frame.size()), ssize_t(frame.size()));
  }

  void Message(u32 kind, u64 value) { Send(ToolLink::FrameMessage, ProgramId * 256 + kind, value); }

  // The next frame, or a frame of type 0 when none comes within the time.
  Frame Read(int timeoutMs = 2000) {
    Frame frame;
    u8 header[4 + 13];
    if (!ReadAll(header, sizeof header, timeoutMs)) return frame;
    frame.type = header[4];
    frame.wParam = u32(GetLE(header + 5, 4));
    frame.lParam = GetLE(header + 9, 8);
    // The 13 fixed bytes are already read, so a length of 20 leaves the 7 bytes of "value 9". An
    // empty payload needs no further wait, and one cut short turns the frame into type 0.
    frame.payload.resize(GetLE(header, 4) - 13);
    if (!ReadAll(frame.payload.data(), frame.payload.size(), timeoutMs)) frame.type = 0;
    return frame;
  }

  // Skips frames up to the first of the given type and kind.
  Frame ReadUntil(u8 type, u32 kind, int timeoutMs = 2000) {
    // The timeout applies to each wait, not to the whole search. Skipped frames are lost, so
    // successive calls also check the order in which frames arrive.
    for (;;) {
      Frame frame = Read(timeoutMs);
      if (frame.type == 0 || (frame.type == type && frame.kind() == kind)) return frame;
    }
  }

  void Disconnect() {
    close(m_fd);
    m_fd = -1;
  }

 private:
  // A stream may deliver a frame in pieces, so this reads on until size bytes are there. It fails
  // on a timeout, a read error or a closed connection, where read returns 0.
  bool ReadAll(void* data, size_t size, int timeoutMs) {
    auto* bytes = static_cast<char*>(data);
    while (size) {
      pollfd in = {m_fd, POLLIN, 0};
      if (poll(&in, 1, timeoutMs) <= 0) return false;
      ssize_t n = read(m_fd, bytes, size);
      if (n <= 0) return false;
      bytes += n;
      size -= size_t(n);
    }
    return true;
  }

  int m_fd = -1;
};

// Turns the tool socket on by reporting just that option as set, and records each console word as
// "word|argument" instead of running it.
class ToolSystem : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  bool GetOption(const char* name, zstring*) override { return strcmp(name, "DebugToolSocket") == 0; }
  bool HandleConsoleWord(const char* word, const char* argument) override {
    commands.push_back(std::string(word) + "|" + argument);
    return true;
  }
  std::vector<std::string> commands;
};

// Profile links of a scene with one geom (reference 3, "Crate") and routines that live until
// they are forgotten.
std::vector<u32> g_forgotten;
bool g_routinesAlive = true;

const ZProfileLinks TestLinks = {
    [](u32 ref) -> const char* { return ref == 3 ? "Crate" : nullptr; },
    [](u32) { return g_routinesAlive; },
    [](u32 handle) { g_forgotten.push_back(handle); },
};

class DebugToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = getenv("XDG_RUNTIME_DIR");
    m_previousRuntime = previous ? previous : "";
    // An unset variable is told apart from an empty one, so that TearDown can restore either
    // state.
    m_hadRuntime = previous != nullptr;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The path has to match the one the channel forms from the runtime folder and the process id.
    path = runtime.File("LarkspurWarden-debug-" + std::to_string(getpid()) + ".sock");
    g_forgotten.clear();
    g_routinesAlive = true;
    ZSysCom::SetProfileLinks(TestLinks);
  }
  void TearDown() override {
    ZSysCom::SetProfileLinks(ZProfileLinks());
    if (m_hadRuntime) {
      setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // Brings the channel up while the tool connects and registers as ToolWindow. The channel gives a
  // tool a second; one that a busy machine holds up longer is taken by the pumps after it.
  void ConnectTool() {
    // ConnectDebugTool waits for a tool on the calling thread, so the tool has to connect and
    // register from another one. The join comes before the pumps, which leaves the client to one
    // thread at a time.
    std::thread tool([this] {
      ASSERT_TRUE(client.Connect(path));
      client.Message(3, ToolWindow);
    });
    channel.ConnectDebugTool(ProgramWindow);
    tool.join();
    ASSERT_TRUE(WaitUntil([this] {
      if (!channel.HasDebugTool()) channel.PumpToolMessages(1);
      return channel.HasDebugTool();
    }));
  }

  // Members are destroyed in reverse order: the client closes its socket first, then the channel
  // goes, and the folder holding the socket goes last.
  TempDir runtime;
  std::string path;
  LogCapture log;
  ToolSystem system;
  ZSysComWintel channel;
  ToolClient client;

 private:
  std::string m_previousRuntime;
  bool m_hadRuntime = false;
};

}  // namespace

TEST_F(DebugToolTest, ToolRegistersAndReceivesLogTexts) {
  ConnectTool();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The greeting, kind 9, comes on connecting and kind 8 answers the registration; both carry the
  // program's window.
  Frame hello = client.Read();
  EXPECT_EQ(hello.type, ToolLink::FrameMessage);
  EXPECT_EQ(hello.wParam, ProgramId * 256 + 9);
  EXPECT_EQ(hello.lParam, u64(uword(ProgramWindow)));
  Frame answer = client.Read();
  EXPECT_EQ(answer.wParam, ProgramId * 256 + 8);
  EXPECT_EQ(answer.lParam, u64(uword(ProgramWindow)));

  channel.SetSource("alpha", 5)->Printf("to the tool");
  Frame text = client.Read();
  EXPECT_EQ(text.type, ToolLink::FrameData);
  EXPECT_EQ(text.wParam, 0u);
  EXPECT_EQ(text.payload, std::string("(alpha:5)to the tool\n", 22));  // with its NUL
  channel.LogMessage("plain");
  EXPECT_EQ(client.Read().payload, std::string("plain\n", 7));

  channel.DataToDebug("value %d", 9);
  Frame data = client.Read();
  EXPECT_EQ(data.type, ToolLink::FrameText);
  EXPECT_EQ(data.wParam, ProgramId * 256 + 12);
  // Unlike the log texts above, this payload carries no terminating NUL.
  EXPECT_EQ(data.payload, "value 9");
  channel.DataToDebug("%s", "");
  EXPECT_TRUE(log.Contains("ZSysComWintel::DataToDebug: Tried to send empty string"));
}

TEST_F(DebugToolTest, CommandsFromTheToolReachTheConsoleWords) {
  ConnectTool();
  client.Send(ToolLink::FrameText, ProgramId * 256 + 5, 0, "startscene level1");
  // This frame sits between two accepted ones, so the exact list below shows that it was dropped.
  // The next frame has program id 0, which is accepted as well.
  client.Send(ToolLink::FrameText, 999 * 256 + 5, 0, "ignored: another program's");
  client.Send(ToolLink::FrameText, 5, 0, "printstatus");
  for (int i = 0; i < 50 && system.commands.size() < 2; ++i) channel.PumpToolMessages(10);
  EXPECT_EQ(system.commands, (std::vector<std::string>{"startscene|level1", "printstatus|"}));

  // Called directly with a zero lParam, the command has no string to fetch and must only log that.
  channel.HandleToolMessage(ProgramId * 256 + 5, 0);
  EXPECT_TRUE(log.Contains("ZSM_DOSETTING: Didn't get any string"));
  // Every atom was given back.
  u16 atom = PlatformAddAtom("probe");
  EXPECT_EQ(atom, 0xC001);  // 0xC000 is the registered message
  PlatformDeleteAtom(atom);
}

TEST_F(DebugToolTest, ProfileRecordsAreReportedAndRemoved) {
  ConnectTool();
  client.Message(6, 0);
  for (int i = 0; i < 50 && !channel.GetProfileTable(); ++i) channel.PumpToolMessages(10);
  LINKREFTAB* table = channel.GetProfileTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(system.GetProfilingConsumers(), 1);

  const char* className = "ZGEOM_Blink";
  uword* live = table->Add(30000000);  // 30 ms of cycles at 1e9 per second
  live[ProfileEventKind] = 16;
  live[ProfileGeomRef] = 3;
  live[ProfileMemoryHandle] = 0x400;
  // The record holds the address of the class name, not its text, so the string has to outlive the
  // record.
  live[ProfileClassName] = uword(className);
  live[ProfileIdleFrames] = 0;
  uword* stale = table->Add(0);
  stale[ProfileGeomRef] = 4;  // its geom is gone
  stale[ProfileMemoryHandle] = 0x801;
  stale[ProfileClassName] = uword(className);
  stale[ProfileIdleFrames] = 0;

  channel.SendProfileData();
  Frame record = client.ReadUntil(ToolLink::FrameData, 2);
  // Three 4-byte fields come first, so the geom name starts at byte 12 and the class name at 12 +
  // 5 + 1 = 18, after the first name's NUL.
  ASSERT_EQ(record.payload.size(), 5u + 11u + 17u);
  const u8* bytes = reinterpret_cast<const u8*>(record.payload.data());
  EXPECT_EQ(GetLE(bytes, 4), 0x400u);
  EXPECT_EQ(GetLE(bytes + 4, 4), 16u);
  float time;
  memcpy(&time, bytes + 8, 4);
  // 30 ms are 0.03 s, and 0.03 times 60 gives the expected 1.8.
  EXPECT_FLOAT_EQ(time, 1.8f);
  EXPECT_STREQ(record.payload.c_str() + 12, "Crate");
  EXPECT_STREQ(record.payload.c_str() + 18, "ZGEOM_Blink");
  // The stale record is reported by its handle alone, after the live one, and its routine is
  // forgotten. Kind 22 with value 0 then follows.
  Frame removed = client.ReadUntil(ToolLink::FrameMessage, 21);
  EXPECT_EQ(removed.lParam, 0x801u);
  EXPECT_EQ(g_forgotten, std::vector<u32>{0x801});
  EXPECT_EQ(client.ReadUntil(ToolLink::FrameMessage, 22).lParam, 0u);
  EXPECT_EQ(table->GetCount(), 1);
  // Sending clears the cycles, so the next report starts from zero.
  EXPECT_EQ(live[ProfileCycles], 0u);

  // Leaving releases the table: every remaining routine is told and the tool hears of it.
  client.Message(4, ToolWindow);
  for (int i = 0; i < 50 && channel.GetProfileTable(); ++i) channel.PumpToolMessages(10);
  EXPECT_EQ(channel.GetProfileTable(), nullptr);
  EXPECT_EQ(system.GetProfilingConsumers(), 0);
  EXPECT_EQ(g_forgotten, (std::vector<u32>{0x801, 0x400}));
  channel.SetSource("a", 1)->Printf("after the tool left");
  // A timeout is the expected result here, so the wait is short; frames still queued from before
  // are skipped.
  EXPECT_EQ(client.ReadUntil(ToolLink::FrameData, 0, 200).type, 0);  // texts no longer go out
}

TEST_F(DebugToolTest, IdleRecordsGoAfterAHundredFrames) {
  channel.ConnectDebugTool(ProgramWindow);  // no tool connects: ready after the wait
  channel.HandleToolMessage(ProgramId * 256 + 6, 0);
  uword* idle = channel.GetProfileTable()->Add(0);
  idle[ProfileGeomRef] = 3;
  idle[ProfileMemoryHandle] = 0x402;
  idle[ProfileClassName] = 0;
  idle[ProfileIdleFrames] = 0;
  // With no cycles added, the record survives 100 rounds of request and send; the 101st, below,
  // removes it and forgets its routine.
  for (int frame = 1; frame <= 100; ++frame) {
    channel.HandleToolMessage(6, 0);  // the tool asks every frame
    channel.SendProfileData();
  }
  EXPECT_EQ(channel.GetProfileTable()->GetCount(), 1);
  channel.HandleToolMessage(6, 0);
  channel.SendProfileData();
  EXPECT_EQ(channel.GetProfileTable()->GetCount(), 0);
  EXPECT_EQ(g_forgotten, std::vector<u32>{0x402});
  // Kind 7 releases the table on request, without the tool leaving.
  channel.HandleToolMessage(ProgramId * 256 + 7, 0);
  EXPECT_EQ(channel.GetProfileTable(), nullptr);
}

TEST_F(DebugToolTest, ToolThatGoesAwayIsForgotten) {
  ConnectTool();
  client.Disconnect();
  // Creates a table after the client has closed its end, so that its release shows when pumping
  // notices the loss.
  channel.HandleToolMessage(ProgramId * 256 + 6, 0);
  for (int i = 0; i < 50 && channel.GetProfileTable(); ++i) channel.PumpToolMessages(10);
  EXPECT_EQ(channel.GetProfileTable(), nullptr);
  // A new tool may connect; it is greeted.
  ToolClient second;
  ASSERT_TRUE(second.Connect(path));
  // The connection can be queued before the channel accepts it; pumping is what brings the
  // greeting.
  channel.PumpToolMessages(100);
  EXPECT_EQ(second.Read().wParam, ProgramId * 256 + 9);
}

// No system object offers the socket option here, so the link stays closed and log texts go out
// without waiting for a tool.
TEST(DebugToolEndpoint, OffWithoutItsOption) {
  LogCapture log;
  ZSysComWintel channel;
  channel.ConnectDebugTool(nullptr);
  EXPECT_FALSE(channel.GetToolLink().IsOpen());
  channel.SetSource("a", 1)->Printf("ready at once");
  EXPECT_TRUE(log.Contains("ready at once"));
}

TEST(DebugToolEndpoint, RuntimeFolderMustBePrivate) {
  TempDir temp, shared;
  // Mode 0755 lets others read the folder, so it must be passed over for a per-user folder of mode
  // 0700 under TMPDIR.
  chmod(shared.path().c_str(), 0755);
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // The values are copied because setenv may invalidate what getenv returned; the pointers later
  // serve only to tell whether the variables were set.
  std::string previousRuntime = runtime ? runtime : "";
  const char* tmp = getenv("TMPDIR");
  std::string previousTmp = tmp ? tmp : "";
  setenv("XDG_RUNTIME_DIR", shared.path().c_str(), 1);
  setenv("TMPDIR", temp.path().c_str(), 1);
  char folder[256];
  EXPECT_TRUE(ToolLink::PrivateRuntimeFolder(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), temp.File("LarkspurWarden-" + std::to_string(geteuid())));
  struct stat st;
  ASSERT_EQ(stat(folder, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  runtime ? setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  tmp ? setenv("TMPDIR", previousTmp.c_str(), 1) : unsetenv("TMPDIR");
}
