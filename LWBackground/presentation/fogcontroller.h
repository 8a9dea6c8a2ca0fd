// The level's fog around the hero. Fog bursts (an explosion's smoke, say) spread from where they
// happen at their speed (radius = speed x 3 x sqrt(age in s)); the hero inside one sees the fog
// tinted toward its colour and thickened by its strength, which falls by a factor 4 every decay
// time. The main camera's level value (the light overlays in view) thickens and darkens it too.
// Each frame the fog distances go to the scene values "CameraFogBegin"/"CameraFogFull" and the
// colour to the main camera control's back colour.
//
// At most five bursts live; a sixth replaces the weakest. One controller per level, registered in
// the game data. The saved burst block keeps its 204-byte layout (count, five 40-byte slots); a
// count above five fails the load.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA_MainCameraControl;

// A fog burst; also the record of the "ImpactFog" message (sent inside a ZMsgRecord scope).
struct FogBurst {
  ZVec3 position;
  ZTime start;
  float speed;  // units per second
  float decay;  // seconds for the strength to fall by a factor 4
  float strength;
  float colour[3];  // red, green, blue, 0..1
};
static_assert(sizeof(FogBurst) == 40, "a fog burst is saved as 40 bytes");

class FogController : public ZRoutineBase {
 public:
  static constexpr u32 MaxBursts = 5;

  ~FogController() override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  void PostLoad(int pass) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Appends the burst, or with five live replaces the one of least current strength (the first of
  // equal ones).
  void AddBurst(const FogBurst& burst);
  // The burst's weight at the point and time: 0 outside its radius or with a decay time of 0 or below.
  static float BurstWeight(const FogBurst& burst, const ZVec3& at, ZTime now);

  u32 GetBurstCount() const { return m_count; }
  const FogBurst& GetBurst(u32 index) const { return m_bursts[index]; }
  float GetLevelTerm() const { return m_levelTerm; }

 private:
  void Register();
  void ReadBase();
  void ResolveCamera();
  static void SaveBurst(ZSaveGame* writer, const FogBurst& burst);
  static void LoadBurst(ZLoadGame* reader, FogBurst* burst);
  float CurrentStrength(const FogBurst& burst, ZTime now) const;
  ZCAMERA_MainCameraControl* CameraControl() const;
  void StepLevelTerm();

  u32 m_count = 0;
  FogBurst m_bursts[MaxBursts] = {};
  u32 m_hero = 0;
  float m_baseFogBegin = 0.0f;
  float m_baseFogFull = 0.0f;
  float m_baseColour[3] = {};
  u32 m_mainCamera = 0;
  float m_levelTerm = 0.0f;
  u16 m_impactFog = 0;
};
