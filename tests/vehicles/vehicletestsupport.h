// Shared set-up of the vehicle suite: a running scene with particle templates, a renderer whose
// collision object holds a flat floor written by the scene writer (the scene's line query finds it
// from above), primitives whose material index a test chooses, and cars built as plain groups with
// wheel children.
#pragma once

#include <map>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgroup.h"
#include "tests/geomsbase/particletestsupport.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

// Primitives whose surface material index a test sets.
class MaterialPrims : public ZPrimControlWintel {
 public:
  bool GetPrimMaterialIndex(u32 primitive, u32* index) override {
    auto found = indices.find(primitive);
    if (found == indices.end()) return false;
    *index = found->second;
    return true;
  }
  std::map<u32, u32> indices;
};

// Where a car's wheels stand in its frame: x across, z forward.
struct WheelLayout {
  float x = 80.0f;       // half the track
  float front = 120.0f;  // front axle ahead of the origin
  float back = 110.0f;   // back axle behind it
  float radius = 30.0f;
};

class VehicleTest : public ParticleTest {
 protected:
  VehicleTest();
  ~VehicleTest() override;

  // A flat floor 4000 wide at height y whose primitive has the material index; call AttachScene
  // once every floor is made.
  ZGEOM* Floor(float y, u32 material = 0);
  void AttachScene();

  // A car group at the origin. Front wheels are groups holding a "Wheel" child, back wheels plain
  // objects; each name is "Car_" and the slot ("FrontLeft_01", ...), all with the layout's radius.
  ZGROUP* Car(const std::vector<const char*>& slots, const WheelLayout& layout = {});
  // A wheel child of the car at its slot's place.
  ZGEOM* AddWheel(ZGROUP* car, const char* slot, const WheelLayout& layout);

  // The game clock moves on by the ticks, the frame lasting as long (0 ticks: a paused frame).
  void Frame(ZTime ticks) {
    system->SetEngineTime(system->GetEngineTime() + ticks);
    system->SetTimeDelta(float(ticks) / 1024.0f);
  }

  template <class T>
  static std::vector<u8> Saved(T& object) {
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    object.Save(&writer);
    return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  }
  template <class T>
  static bool Load(T& object, const std::vector<u8>& record) {
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_GEOMSDATA, record);
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    object.Load(&reader);
    return !reader.HasFailed();
  }

  ZRenderD3DDll renderer;
  MaterialPrims* materials = new MaterialPrims();
  ZStripColiTreeCompiled* collision = nullptr;
  PrimBufferWriter primWriter;
  ObjectCollisionWriter objects;
  std::vector<u8> volumes;
  std::vector<CollisionVolumeSpec> volumeSpecs;
};
