/*
 * Tests the way of an event through the manager: an id picks the registered factory, the factory
 * builds an event from the caller's datum, and the receiver gets it. Receiver and factories are
 * small doubles that record what reaches them. Processes are made-up addresses that serve purely
 * for comparison and must not be dereferenced.
 */
#include "engine/Skein_Engine/scripteventmanager.h"

#include <string>
#include <vector>

#include "engine/Skein_Engine/scriptevent.h"
#include "tests/script/scripttestsupport.h"

namespace {

// Stands in for the virtual machine: one live process, events kept as delivered.
class RecordingReceiver : public ScriptEventReceiver_t {
 public:
  Process_t* alive = reinterpret_cast<Process_t*>(0x1000);
  std::vector<ScriptEvent_t*> delivered;

  ~RecordingReceiver() override {
    // Delivery hands over the event's reference, which is let go here once the test has looked at
    // the event.
    for (ScriptEvent_t* event : delivered) event->Release();
  }
  bool IsProcessAlive(Process_t* process) override { return process == alive; }
  void QueueAndDeliver(Process_t*, ScriptEvent_t* event) override { delivered.push_back(event); }
};

// Makes an event of one integer argument, the datum.
class IntArgs : public ScriptEventArgsFactory_t {
 public:
  int made = 0;
  ScriptEvent_t* CreateEvent(Process_t*, u16 eventId, void* datum) override {
    ++made;
    auto* event = new ScriptEvent_t(1, 0, eventId);
    // The datum must point to an int; its value is copied into the event's single field.
    event->Field(0).SetInt(*static_cast<int*>(datum));
    return event;
  }
};

class NoArgs : public ScriptEventArgsFactory_t {
 public:
  ScriptEvent_t* CreateEvent(Process_t*, u16, void*) override { return nullptr; }
};

class ScriptEventManagerTest : public ScriptTest {
 protected:
  TestEventNames m_names;
  // Declared before the manager, which is given its address, so the receiver is built earlier and
  // destroyed later.
  RecordingReceiver m_vm;
  ScriptEventManager_t m_manager{&m_vm};
  IntArgs m_intArgs;
};

TEST_F(ScriptEventManagerTest, PostsThroughTheRegisteredFactory) {
  m_manager.RegisterEvent("Hit", &m_intArgs);
  // FindId only looks a name up and gives 0 when it is unknown, while GetId enters it. The
  // lower-case spelling shows that case does not count.
  u16 id = m_names.FindId("hit");
  ASSERT_NE(id, 0);
  int damage = 12;
  m_manager.PostEvent(m_vm.alive, id, &damage);
  ASSERT_EQ(m_vm.delivered.size(), 1u);
  EXPECT_EQ(m_vm.delivered[0]->GetEventId(), id);
  EXPECT_STREQ(m_vm.delivered[0]->GetEventName(), "Hit");
  EXPECT_EQ(m_vm.delivered[0]->Field(0).GetInt(), 12);
  EXPECT_EQ(m_vm.delivered[0]->GetRefCount(), 1);
}

TEST_F(ScriptEventManagerTest, EmptyEntriesAndEmptyResultsDoNothing) {
  NoArgs none;
  m_manager.RegisterEvent("Quiet", &none);
  int datum = 0;
  // Three ways to deliver nothing without a report: a factory that returns null, a name with no
  // factory, and an id that was never given out.
  m_manager.PostEvent(m_vm.alive, m_names.GetId("Quiet"), &datum);
  m_manager.PostEvent(m_vm.alive, m_names.GetId("NeverRegistered"), &datum);
  m_manager.PostEvent(m_vm.alive, 60000, &datum);
  EXPECT_TRUE(m_vm.delivered.empty());
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ScriptEventManagerTest, PostingToADeadProcessIsFatal) {
  m_manager.RegisterEvent("Hit", &m_intArgs);
  int datum = 1;
  m_manager.PostEvent(reinterpret_cast<Process_t*>(0x2000), m_names.GetId("Hit"), &datum);
  EXPECT_EQ(m_fatal.checks(), std::vector<std::string>{"m_vm && m_vm->IsProcessAlive(process)"});
  // The check comes before the factory is asked, so no event is made that would then have no
  // owner.
  EXPECT_EQ(m_intArgs.made, 0);
}

TEST_F(ScriptEventManagerTest, RegistrationReplacesAndUnregisters) {
  IntArgs second;
  m_manager.RegisterEvent("Hit", &m_intArgs);
  m_manager.RegisterEvent("HIT", &second);
  u16 id = m_names.GetId("Hit");
  // Both spellings lead to one id, so the second registration took the place of the first.
  EXPECT_EQ(m_manager.GetFactory(id), &second);
  m_manager.UnregisterEvent("hit");
  EXPECT_EQ(m_manager.GetFactory(id), nullptr);
  // Unregistering an unknown name enters it, like a registration.
  m_manager.UnregisterEvent("Unknown");
  EXPECT_NE(m_names.FindId("Unknown"), 0);
}

TEST_F(ScriptEventManagerTest, IdsBeyondTheFirstTableAreKept) {
  // The fillers use up the lower ids, which puts "Late" past the initial table, so registering it
  // needs more room.
  for (int i = 0; i < 250; ++i) m_names.GetId(("Filler" + std::to_string(i)).c_str());
  m_manager.RegisterEvent("Late", &m_intArgs);
  u16 id = m_names.FindId("Late");
  EXPECT_GT(id, ScriptEventManager_t::InitialFactories);
  int datum = 3;
  m_manager.PostEvent(m_vm.alive, id, &datum);
  ASSERT_EQ(m_vm.delivered.size(), 1u);
  EXPECT_EQ(m_vm.delivered[0]->Field(0).GetInt(), 3);
  EXPECT_EQ(FatalCalls(), 0);
}

}  // namespace
