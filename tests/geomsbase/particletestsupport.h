// Shared set-up of the particle suites: a running scene with room for a controller and its
// templates, template property blocks written in the current format, and the game clock.
#pragma once

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/geomsbase/primtestsupport.h"

// A template's property values as the scene exporter writes them (angles in degrees).
struct TemplateSpec {
  ZVec3 gravity = {0.0f, -982.0f, 0.0f};
  float friction = 0.5f;
  float maxAge = 1.0f;
  float ageVariation = 0.0f;
  float scale = 100.0f;
  float scaleGrow = 1.0f;
  float angleSpeed = 0.0f;
  float angleFactor = 1.0f;
  float scaleAcc = 0.0f;
  float angleSpeedAcc = 0.0f;
  bool randomStartAngle = false;
  std::string effectFile;
  u32 next = 0;
  std::string nextName;
  float chanceTransfer = 1.0f;
  std::vector<float> colourKeys = std::vector<float>(32, 0.0f);
  s32 instances = 7;
};

// The template's section in the current format.
inline void WriteTemplate(Properties& block, const TemplateSpec& spec) {
  for (float value :
       {spec.gravity.x, spec.gravity.y, spec.gravity.z, spec.friction, spec.maxAge, spec.ageVariation,
        spec.scale, spec.scaleGrow, spec.angleSpeed, spec.angleFactor, spec.scaleAcc, spec.angleSpeedAcc})
    block.WriteFloat(value);
  block.WriteBool(spec.randomStartAngle);
  block.WriteText(DBLK_FILE, spec.effectFile.c_str());
  block.WriteGeomRef(spec.next);
  block.WriteString(spec.nextName.c_str());
  block.WriteFloat(spec.chanceTransfer);
  for (float key : spec.colourKeys) block.WriteFloat(key);
  block.WriteLong(spec.instances);
  block.WriteGroup();
}

class ParticleTest : public GeomTest {
 protected:
  ParticleTest() : GeomTest(NodeCount, 1u << 16) { system->SetEngineTime(10 * 1024); }

  ZParticleController* AddController(const char* name = "Particles") {
    auto* controller = static_cast<ZParticleController*>(Add(name, "ZParticleController"));
    controller->PreInit();
    return controller;
  }
  ZParticleTemplate* AddTemplate(const char* name, const TemplateSpec& spec = {}) {
    auto* tmpl = static_cast<ZParticleTemplate*>(Add(name, "ZParticleTemplate"));
    Properties block;
    WriteTemplate(block, spec);
    DBLK reader = block.Read();
    tmpl->ReadProperties(&reader);
    return tmpl;
  }
  // A registered template's index at the scene's controller.
  s32 IndexOf(ZParticleTemplate* tmpl) {
    u32 controller = 0;
    s32 index = 0;
    tmpl->GetRootRef(&controller, &index);
    return index;
  }
  void Emit(ZParticleController* controller, s32 index, ZVec3 position = {0, 0, 0},
            ZVec3 velocity = {0, 0, 0}) {
    controller->Emit(index, &position.x, &velocity.x, system->GetEngineTime());
  }
  // The game clock moves on by the ticks.
  void Advance(ZTime ticks) {
    system->SetEngineTime(system->GetEngineTime() + ticks);
    system->SetTimeDelta(float(ticks) / 1024.0f);
  }
};
