// Bring-up and teardown with the real log channel and memory system: everything the program
// allocates in between goes through the memory system and is given back before it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zregionheap.h"
#include "game_entry/gameentry.h"
#include "tests/common/lwtest.h"

namespace {

// The log goes to a static buffer: a growing string would itself be a block of the memory system
// still live at its teardown.
char g_log[65536];
void StaticSink(const char* text) { strncat(g_log, text, sizeof g_log - strlen(g_log) - 1); }

bool g_fromMemorySystem = false;

class ProbeSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {
    auto* number = new int(5);
    std::string text(300, 'a');
    std::vector<int> list(1000, 1);
    ZMalloc* heap = SysMem ? SysMem->Heap() : nullptr;
    g_fromMemorySystem = heap && heap->Contains(number) && heap->Contains(text.data()) &&
                         heap->Contains(list.data()) && SysMem->BlockSize(number) == sizeof(int);
    delete number;
  }
};

}  // namespace

TEST(BringUp, RealMemorySystemComesUpAndGoesDownClean) {
  TempDir dir;
  const std::string program = dir.File("prog");
  const int retired = ZSysMem::RetiredHeapCount();
  EntryFactories = DefaultEntryFactories();
  EntryFactories.makeSystem = [](void*) -> ZSysInterface* { return new ProbeSystem(); };
  g_log[0] = 0;
  ZSysComWintel::SetSink(StaticSink);
  int run = GameMain(nullptr, "-x", program.c_str());
  int exported = GameMain(nullptr, "-ExportSIF", program.c_str());
  ZSysComWintel::SetSink(nullptr);
  EntryFactories = DefaultEntryFactories();

  EXPECT_EQ(run, 0);
  EXPECT_EQ(exported, 0);
  EXPECT_TRUE(g_fromMemorySystem);
  EXPECT_EQ(SysMem, nullptr);
  EXPECT_EQ(strstr(g_log, "WARNING: At Exit"), nullptr) << g_log;
  EXPECT_EQ(strstr(g_log, "ptrs that refs represents"), nullptr) << g_log;
  EXPECT_EQ(ZSysMem::RetiredHeapCount(), retired);  // nothing of the run outlived it
}
