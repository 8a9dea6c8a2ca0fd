#include "tests/geomsbase/geomtestsupport.h"

#include "engine/geomsbase/zclassinfo.h"

std::vector<std::string> g_seen;
void (*g_probeHook)(ZEventBase* routine, u32 type) = nullptr;

ZROUT_CLASSINFO(ProbeInit, "ProbeInit", "ZGEOM", 10, EVENT_INIT | EVENT_START);
ZROUT_CLASSINFO(ProbeFrame, "ProbeFrame", "ZGEOM", 10, EVENT_FRAME);
ZROUT_CLASSINFO(ProbeTimer, "ProbeTimer", "ZGEOM", 10, EVENT_TIMER);
ZROUT_CLASSINFO(ProbeQuiet, "ProbeQuiet", "ZGEOM", 10, EVENT_INIT);
ZROUT_CLASSINFO(ProbeAwake, "ProbeAwake", "ZGEOM", 10, EVENT_FRAME | EVENT_INACTIVEOWNER);
ZGEOM_CLASSINFO(RecordingGeom, "ZSTDOBJ", 0x207F40, 0);

int Probe::HandleEvent(u32 type, uword first, uword second) {
  g_seen.push_back(std::string(GetName()) + ":" + std::to_string(type) + ":" + std::to_string(first) + ":" +
                   std::to_string(second));
  if (g_probeHook) g_probeHook(this, type);
  return 0;
}

void Probe::CopyFrom(ZEventBase*) { copiedFrom = 1; }

void Probe::OnNotify(uword a, uword b, uword c, uword d) {
  g_seen.push_back(std::string(GetName()) + ":notify:" + std::to_string(a) + ":" + std::to_string(b) + ":" +
                   std::to_string(c) + ":" + std::to_string(d));
}

void Probe::OnNotifyPair(uword a, uword b) {
  g_seen.push_back(std::string(GetName()) + ":pair:" + std::to_string(a) + ":" + std::to_string(b));
}

void RecordingGeom::PreInit() { g_seen.push_back(std::string(GetShownName()) + ":PreInit"); }

void RecordingGeom::PostInit() {
  g_seen.push_back(std::string(GetShownName()) + ":PostInit");
  ZSTDOBJ::PostInit();
}

void* RecordingGeom::OnMessage(u32 message, uword data) {
  g_seen.push_back(std::string(GetShownName()) + ":OnMessage:" + std::to_string(message) + ":" +
                   std::to_string(data));
  return ZSTDOBJ::OnMessage(message, data);
}

GeomTest::GeomTest(u32 nodes, u32 objectBytes) : SceneTest(nodes, objectBytes) {
  ZEngineDataBase::ResolveClassInfos();
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
  system->SetEngineTime(1000);
  g_seen.clear();
  g_probeHook = nullptr;
}

GeomTest::~GeomTest() {
  g_probeHook = nullptr;
  database->SetRootGroup(nullptr);
}

ZGEOM* GeomTest::Add(const char* name, const char* className, ZGEOM* parent) {
  ZBaseGeom* node = Make(name, className, (parent ? parent : root)->GetNode());
  return node ? node->GetOwner() : nullptr;
}
