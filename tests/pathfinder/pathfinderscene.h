// A level with a pathfinder, loaded from scene files the tests write: the pathfinder ("PathFinder")
// carries a DATA entry from the pathfinder data writer, and requesters record every "PathResponse"
// they hear.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/pathfinderwriter.h"

// What a requester heard: the response's fields and the path's vertices, door numbers and climb tags.
struct HeardResponse {
  s32 number = 0;
  ZVec3 start{}, goal{};
  bool hasPath = false;
  std::vector<ZPfPathVertex> vertices;
  std::vector<s32> doors;
  float totalLength = 0.0f;
};

// A geom that records every response; with keep set it takes them over (and frees them when it goes).
template <class Base>
class Recording : public Base {
 public:
  using Base::Base;
  ~Recording() override {
    for (PathResponseData* response : kept) ZPathfinder3::ReleaseResponse(response);
  }
  void* OnMessage(u32 message, uword data) override {
    if (PathResponseData* response = ZMsgRecord<PathResponseData>::From(data)) {
      HeardResponse heard;
      heard.number = response->requestNumber;
      heard.start = response->start;
      heard.goal = response->goal;
      if (const ZPfPath* path = response->path) {
        heard.hasPath = true;
        heard.vertices.assign(path->vertices, path->vertices + path->count);
        heard.doors.assign(path->doorNumbers, path->doorNumbers + path->count);
        heard.totalLength = path->totalLength;
      }
      answers.push_back(heard);
      if (keep) {
        response->kept = true;
        kept.push_back(response);
      }
      if (onAnswer) onAnswer(heard);
    }
    return Base::OnMessage(message, data);
  }
  std::vector<HeardResponse> answers;
  std::vector<PathResponseData*> kept;
  bool keep = false;
  // Runs on every response once it is recorded, while the pathfinder is still delivering it.
  std::function<void(const HeardResponse&)> onAnswer;
};

class PathRequester : public Recording<ZSTDOBJ> {
 public:
  using Recording<ZSTDOBJ>::Recording;
  static constexpr u32 TypeId = 0x2F7510;
};

class WalkingActor : public Recording<ZActor> {
 public:
  using Recording<ZActor>::Recording;
  static constexpr u32 TypeId = 0x2F7511;
};

// The properties of a pathfinder in their positional order; doors listed besides those found by name.
struct PathfinderProperties {
  std::vector<u8> data;
  std::vector<u32> doors;
  float heightOffset = 0.0f;
  s32 arraySize = 20000;
  bool packed = true;
  std::vector<u8> Block() const;
};

inline PathfinderProperties WithData(std::vector<u8> data) {
  PathfinderProperties properties;
  properties.data = std::move(data);
  return properties;
}

// A data-block entry of scene references.
void WriteRefs(DBLKWriter& w, const std::vector<u32>& refs);

class PathfinderSceneTest : public SceneLoadTest {
 protected:
  static constexpr float Cell = 100.0f;
  static constexpr float Feet = 80.0f;  // where characters stand: above the one-layer floor's cells

  // A scene with the pathfinder (first object) and the requester "Walker"; add returns more objects.
  SceneWriter LevelScene(const PathfinderProperties& properties);
  // Writes and loads it; pathfinder and walker found afterwards.
  void Load(const SceneWriter& scene);
  // A level over the writer's grid, loaded.
  void LoadLevel(const PathfinderWriter& writer);

  // 16 x 16 cells of 100, a wall two cells thick at cx 7 and 8 from cy 0 to 12.
  static PathfinderWriter WallGrid();
  static ZVec3 At(float cx, float cy) { return {cx * Cell, Feet, cy * Cell}; }
  s32 Ref(ZGEOM* geom) { return s32(database->RefFromGeom(geom)); }
  // A request of the walker (or the requester given).
  s32 Request(const ZVec3& start, const ZVec3& goal, ZGEOM* requester = nullptr, float maxCost = 0.0f);
  // Frames of request processing until the queue is empty (at most the limit); answers how many ran.
  int RunFrames(int limit = 1000);

  ZPathfinder3* pathfinder = nullptr;
  PathRequester* walker = nullptr;
};
