/*
 * Records what happens to the test scene as strings in g_seen and answers line queries from a list
 * of boxes. GeomTest's constructor builds the root room and then empties the record and the hook,
 * so a test sees what happens after set-up. Probes and recording geoms append to the same list,
 * which therefore shows the order of calls across objects. BoxRoom stands apart from the record
 * and narrows the query it is given, box by box.
 */
#include "tests/geomsbase/geomtestsupport.h"

#include <algorithm>
#include <utility>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/zcoliline.h"

std::vector<std::string> g_seen;
void (*g_probeHook)(ZEventBase* routine, u32 type) = nullptr;

ZROUT_CLASSINFO(ProbeInit, "ProbeInit", "ZGEOM", 10, EVENT_INIT | EVENT_START);
ZROUT_CLASSINFO(ProbeFrame, "ProbeFrame", "ZGEOM", 10, EVENT_FRAME);
ZROUT_CLASSINFO(ProbeTimer, "ProbeTimer", "ZGEOM", 10, EVENT_TIMER);
ZROUT_CLASSINFO(ProbeQuiet, "ProbeQuiet", "ZGEOM", 10, EVENT_INIT);
ZROUT_CLASSINFO(ProbeAwake, "ProbeAwake", "ZGEOM", 10, EVENT_FRAME | EVENT_INACTIVEOWNER);
ZGEOM_CLASSINFO(RecordingGeom, "ZSTDOBJ", 0x207F40, 0);

// The entry is stored before the hook runs, so a hook finds its own event at the end of g_seen.
// Numbers are written in decimal: a type of 0x10 reads as 16.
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

// Recorded before the base class runs, so entries that its PostInit causes come after this one.
void RecordingGeom::PostInit() {
  g_seen.push_back(std::string(GetShownName()) + ":PostInit");
  ZSTDOBJ::PostInit();
}

void* RecordingGeom::OnMessage(u32 message, uword data) {
  g_seen.push_back(std::string(GetShownName()) + ":OnMessage:" + std::to_string(message) + ":" +
                   std::to_string(data));
  return ZSTDOBJ::OnMessage(message, data);
}

// Class infos are resolved before the root is made, and the root is set before a test can add
// geoms below it. Clearing g_seen last drops entries left by set-up or by an earlier test.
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

// Answers null when no node could be made, so callers that cast the result need a known class
// name.
ZGEOM* GeomTest::Add(const char* name, const char* className, ZGEOM* parent) {
  ZBaseGeom* node = Make(name, className, (parent ? parent : root)->GetNode());
  return node ? node->GetOwner() : nullptr;
}

ZGEOM_CLASSINFO(BoxRoom, "ZROOM", 0x107F72, 0);

// Each hit shortens hitFraction, so a later box must be nearer to replace it and the nearest box
// wins in whatever order the list stands. Of two boxes entered at the same fraction, the first in
// the list stays.
bool BoxRoom::CollideQueryWithRenderer(ZColiLine* query, uword, uword classMask, uword, uword, uword) {
  ++queries;
  bool hit = false;
  for (const Box& box : boxes) {
    ZBaseGeom* node = box.geom->GetNode();
    if (!node || node->IsSwitchedOff() || !(node->GetFlags() & classMask)) continue;
    // The slabs: the line enters the box at the largest entry of its three axes.
    float enter = 0.0f, leave = query->hitFraction;
    int axis = -1;
    bool misses = false;
    for (int a = 0; a < 3 && !misses; ++a) {
      float start = query->start[a], delta = query->delta[a];
      // A line parallel to this slab would divide by zero; it can meet the box only if it starts
      // between the two faces, which count as inside.
      if (delta == 0.0f) {
        misses = start < box.low[a] || start > box.high[a];
        continue;
      }
      // From 20 with delta -20, a slab from 10 to 12 gives 0.5 and 0.4; the swap puts the entry,
      // 0.4, first.
      float t0 = (box.low[a] - start) / delta, t1 = (box.high[a] - start) / delta;
      if (t0 > t1) std::swap(t0, t1);
      // A start inside the box leaves enter at 0 and axis at -1, which makes the start point the
      // hit.
      if (t0 > enter) enter = t0, axis = a;
      leave = std::min(leave, t1);
      misses = enter > leave;
    }
    if (misses || enter >= query->hitFraction) continue;
    query->hitFraction = enter;
    query->hitPoint = query->start + query->delta * enter;
    query->hitObject = box.geom;
    // A small triangle in the face entered (the box's geom stands at the origin, unturned).
    ZVec3 u{}, v{};
    // Both edges lie in the face: for axis 1, u runs along z and v along x.
    u[(axis + 1) % 3] = 1.0f;
    v[(axis + 2) % 3] = 1.0f;
    if (axis < 0) u = {1.0f, 0.0f, 0.0f}, v = {0.0f, 1.0f, 0.0f};
    query->hitTriangle[0] = query->hitPoint;
    query->hitTriangle[1] = query->hitPoint + u;
    query->hitTriangle[2] = query->hitPoint + v;
    hit = true;
  }
  return hit;
}
