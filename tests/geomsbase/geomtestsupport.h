// Shared set-up of the scene-object suite: a running scene with a root room, probe routines that
// record the events they receive, and a standard object that records its initialisation hooks.
#pragma once

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/enginedata/enginetestsupport.h"

// What the probes and recording geoms saw, in order: "<name>:<type>:<first>:<second>" for events,
// "<geom>:PreInit" and "<geom>:PostInit" for the hooks.
extern std::vector<std::string> g_seen;
// Called by every probe after it recorded an event (null: nothing).
extern void (*g_probeHook)(ZEventBase* routine, u32 type);

class Probe : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD*) override {}
  int HandleEvent(u32 type, uword first, uword second) override;
  void CopyFrom(ZEventBase* other) override;
  void OnNotify(uword a, uword b, uword c, uword d) override;
  void OnNotifyPair(uword a, uword b) override;
  int copiedFrom = 0;
};
// Masks: ProbeInit 0x3 (init, start), ProbeFrame 0x10, ProbeTimer 0x8, ProbeQuiet 0x1.
class ProbeInit : public Probe {};
class ProbeFrame : public Probe {};
class ProbeTimer : public Probe {};
class ProbeQuiet : public Probe {};
class ProbeAwake : public Probe {};

class RecordingGeom : public ZSTDOBJ {
 public:
  RecordingGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void PreInit() override;
  void PostInit() override;
  void* OnMessage(u32 message, uword data) override;
};

// A room whose line queries meet the boxes of its list (world space, axis-aligned), each standing
// for a geom whose node flags must meet the query's class mask, as the renderer's collision object
// answers; it counts the queries.
class BoxRoom : public ZROOM {
 public:
  using ZROOM::ZROOM;
  bool CollideQueryWithRenderer(ZColiLine* query, uword kind, uword classMask, uword surfaceKind,
                                uword testStatic, uword testMoving) override;
  struct Box {
    ZGEOM* geom;
    ZVec3 low, high;
  };
  std::vector<Box> boxes;
  int queries = 0;
};

class GeomTest : public SceneTest {
 protected:
  explicit GeomTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes);
  ~GeomTest() override;

  // A geom of the class below the parent geom (the root when none is given).
  ZGEOM* Add(const char* name, const char* className = "RecordingGeom", ZGEOM* parent = nullptr);
  ZGROUP* AddGroup(const char* name, ZGEOM* parent = nullptr) {
    return static_cast<ZGROUP*>(Add(name, "ZGROUP", parent));
  }
  u32 Ref(ZGEOM* geom) { return database->RefFromGeom(geom); }
  bool Alive(u32 ref) { return database->NodeFromRef(ref) != nullptr; }

  ZROOM* root;
};
