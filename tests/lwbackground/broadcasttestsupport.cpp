/*
 * Builds the scene for the broadcast's routines and steps them by hand. The constructor installs
 * the renderer and window and starts the clock at one second. AttachRoutine creates a routine,
 * feeds it its properties and runs both initialisations; Frame then moves the clock and updates
 * that one routine, not the whole scene.
 */
#include "tests/lwbackground/broadcasttestsupport.h"

#include "engine/enginedata/localetree.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwinobj.h"
#include "tools/scenewriter/localewriter.h"

BroadcastTest::BroadcastTest() : CameraTest(128, 1u << 18) {
  renderer->SetPrimControl(prims);
  system->InstallRenderer(renderer);
  screen = AddWindow(640, 480);
  system->SetEngineTime(1024);
  system->SetTimeDelta(0.0f);
}

// The geoms go while the renderer is still installed, and the system lets go of the renderer
// before it is deleted.
BroadcastTest::~BroadcastTest() {
  DeleteGeoms();
  database->GetGlobalCom()->Remove("WideScreen", 0);
  database->GetGlobalCom()->Remove("Multiplayer", 0);
  system->InstallRenderer(nullptr);
  delete renderer;
}

ZEventBase* BroadcastTest::AttachRoutine(ZGEOM* geom, const char* className, const PropertyBlock& block) {
  ZEventBase* routine = geom->CreateEvent(className, 0);
  if (!routine) return nullptr;
  DBREAD reader(block.Read());
  routine->ReadProperties(&reader);
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
  return routine;
}

void BroadcastTest::Send(ZGEOM* geom, const char* message, uword data) {
  geom->ReceiveMessage(database->RegisterMessageName(message, 0, ZSRC), data, nullptr);
}

void BroadcastTest::Frame(ZEventBase* routine, float step) {
  // The sum starts at 1.0 and a second has 1024 ticks, so a first step of 0.5 sets the clock to
  // 1536.
  seconds += double(step);
  system->SetEngineTime(ZTime(seconds * 1024.0));
  system->SetTimeDelta(step);
  routine->CallTimed(EVENT_FRAME, 0, 0);
}

void BroadcastTest::SetLocale(const std::string& section,
                              const std::vector<std::pair<std::string, std::string>>& leaves) {
  LocaleNode root;
  LocaleNode* node = &root;
  size_t start = 0;
  // Only a part closed by a slash becomes a node: "MovieCuts/MC02" without the last slash would
  // put the leaves under "MovieCuts".
  for (size_t slash; (slash = section.find('/', start)) != std::string::npos; start = slash + 1)
    node = &node->Node(section.substr(start, slash - start));
  for (const auto& [key, text] : leaves) node->Leaf(key, text);
  locale = root.Bytes();
  database->GetLocaleTree()->SetBlock(locale.data(), u32(locale.size()));
}

ZWINOBJ* BroadcastTest::AddWinObj(const char* name, const char* className, ZGEOM* parent) {
  return AsWindowObject(Add(name, className, parent));
}
