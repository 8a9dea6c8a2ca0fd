// Particle emitters. ZGEOM_ParticleEmitter makes its geom a source of the particles of one template:
// at a fixed interval, over a random box around the geom, into a cone around a speed vector, with
// birth times spread evenly over the frame and places along the geom's movement during it. It starts
// by itself or on a message, may stop after a time, and may emit only while its geom is in view.
// ZGEOM_ParticleEmitterDebug sends its geom "Activate" whenever the space debug key is pressed.
#pragma once

#include <string>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

struct ZMat3;

class ZGEOM_ParticleEmitter : public ZRoutineBase {
 public:
  static constexpr u32 TemplateTypeId = 0x2000e5;
  static constexpr float DegreesToRadians = 0.017453292f;

  ZGEOM_ParticleEmitter();

  // The properties in the order of the property template; a template that does not resolve is
  // looked up by name.
  void ReadProperties(DBREAD* reader) override;
  // Binds to the template's controller and starts; refuses (and removes itself) without a template
  // or with an interval that is not above 0.
  void OnInit() override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  ZTime GetLastEmission() const { return m_lastEmission; }
  float GetRemainder() const { return m_remainder; }
  float GetTotalAge() const { return m_totalAge; }
  u32 GetTemplate() const { return m_template; }

 private:
  struct Properties {
    u32 particleTemplate = 0;
    bool global = true;
    bool hide = false;
    float interval = 1.0f;
    float deactivate = 0.0f;
    ZVec3 randomPosition{};
    float innerCone = 0.0f;
    float outerCone = 0.0f;
    ZVec3 speed{};
    float speedVariation = 0.0f;
    u16 msgActivate = 0;
    bool autoStart = true;
    bool deactivateOwner = false;
    float startDelay = 0.0f;
    std::string templateName;
  };

  void ReadFields(DBREAD* reader);
  void Start();
  float DelayedStart() const;
  // Emits the particles that fell due since the last emission; answers how many.
  int Emit(const ZMat3& mat, const ZVec3& at);

  Properties m_p;
  u32 m_template = 0;
  u32 m_controller = 0;
  s32 m_index = 0;
  ZTime m_lastEmission = 0;
  float m_remainder = 0.0f;
  float m_startTime = 0.0f;
  ZVec3 m_previousPos{};
  float m_totalAge = 0.0f;
  u16 m_msgFrameCurrent = 0;
};

class ZGEOM_ParticleEmitterDebug : public ZRoutineBase {
 public:
  static constexpr int SpaceKey = 32;

  void ReadProperties(DBREAD*) override {}
  void OnFrameUpdate() override;
};
