/*
 * Carries a routine test from a written scene to the list of calls its objects heard. The
 * constructor sets the clock to 0, Load writes the scene and loads it, and FrameAt and Send then
 * drive it by time and by message. MessageLog appends to the global g_sceneCalls in the text form
 * that Heard builds. Load and SaveAndRestore empty that list when they are done, and TakeCalls
 * empties it as it hands it over.
 */
#include "tests/eventsbase/routinescene.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZROUT_CLASSINFO(MessageLog, "MessageLog", "ZGEOM", 0, EVENT_MESSAGE);

int MessageLog::OnMessage(u16 message, uword data) {
  const char* name = EngineDataBase()->GetMessageName(message);
  // An id without a name is noted as "?", since a std::string must not be built from a null
  // pointer.
  g_sceneCalls.push_back(Heard(GetAttachedGeom()->GetShownName(), name ? name : "?", data));
  return 0;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // The search resumes behind the match, so "aa" counts once in "aaa". The part must not be empty,
  // or the search would never move on.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

SceneWriter SceneWithMessages(std::initializer_list<const char*> messages) {
  SceneWriter scene;
  for (const char* name : messages) scene.AddMessage(name);
  return scene;
}

void WriteRefTab(DBLKWriter& w, const std::vector<u32>& refs) {
  std::vector<u8> bytes;
  for (u32 ref : refs) {
    // Lowest byte first: 0x0102 is stored as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  }
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

RoutineSceneTest::RoutineSceneTest() { system->SetEngineTime(0); }

void RoutineSceneTest::Load(const SceneWriter& scene) {
  WriteScene(scene, "Level");
  LoadInOneFrame("Level");
  // Between frames the system is busy; the tests make routines there as a frame would.
  system->ClearBusyFlag();
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  g_sceneCalls.clear();
}

void RoutineSceneTest::FrameAt(ZTime time) {
  system->SetEngineTime(time);
  database->Frame(1);
  system->ClearBusyFlag();
}

void RoutineSceneTest::SaveAndRestore(ZTime time) {
  // Success is reported in opposite ways here: SaveGame returns false, LoadGame true.
  ASSERT_FALSE(database->SaveGame(1)) << log.text();
  ASSERT_TRUE(database->LoadGame(1)) << log.text();
  database->Frame(1);
  system->ClearBusyFlag();
  ASSERT_FALSE(database->HasLoadFailed()) << log.text();
  system->SetEngineTime(time);
  g_sceneCalls.clear();
}

u16 RoutineSceneTest::Msg(const char* name) { return database->RegisterMessageName(name, 0, ZSRC); }

u32 RoutineSceneTest::Ref(ZGEOM* geom) { return database->RefFromGeom(geom); }

void RoutineSceneTest::Send(ZGEOM* geom, const char* message, uword data) {
  geom->ReceiveMessage(Msg(message), data, nullptr);
}

std::vector<std::string> RoutineSceneTest::TakeCalls() {
  std::vector<std::string> calls;
  calls.swap(g_sceneCalls);
  return calls;
}

std::string Heard(const char* name, const char* message, uword data) {
  // Lower case makes the text independent of how a name was registered: "AttachToBone" with data 0
  // on Body gives "Body:message attachtobone 0".
  std::string lower = message;
  for (char& c : lower) c = char(tolower(c));
  return std::string(name) + ":message " + lower + " " + std::to_string(data);
}
