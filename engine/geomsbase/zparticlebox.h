// Rain or snow as one wrapping particle set in a box (ParticleSet), stepped at most once per system
// frame however many views and cube grids draw it, and handed to its drawing primitive in up to four
// records a frame.
#pragma once

#include "engine/geomsbase/zparticleset.h"
#include "engine/geomsbase/zstdobj.h"

class ZParticleBox : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x2000E2;
  static constexpr int DrawRecords = 4;
  static const char PropertyTemplate[];

  ZParticleBox(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);

  bool GetBounds() override;
  bool Load(ZLoadGame* reader) override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  bool HasCustomDraw() override { return true; }
  void UpdateCustom() override;
  // Hands the particles to ParticleInstances at the box's world transform; false.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  void PreInit() override { InitParticles(); }
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;

  // Fresh particles from the system's random source, spread by 100 unit steps.
  void InitParticles();
  // One step of 60 x the frame's duration, unless this system frame stepped already.
  void StepOncePerFrame();
  // The next of the frame's draw records; null once four were handed out this frame.
  ZParticleBoxRecord* TakeDrawRecord();

  // The cell array of a cube-grid batch sent in one of the box's records.
  ZWeatherCellBasis* BatchCells(const ZParticleBoxRecord* record) { return m_batchCells[record - m_records]; }
  ParticleSet& Particles() { return m_particles; }
  u32 GetPrimitiveId() const { return m_particleInstances; }
  float GetSpeedScale() const { return m_speedScale; }
  float GetParticleDepth() const { return m_particleDepth; }

 private:
  void ResetRecords();

  ZVec3 m_size = {100.0f, 100.0f, 100.0f};
  ZVec3 m_spawnMul = {};
  ZVec3 m_spawnAdd = {0.0f, -0.01f, 0.0f};
  float m_speedScale = 0.0f;
  s32 m_particleCount = 1000;
  float m_particleSize = 10.0f;
  float m_particleDepth = 2000.0f;
  u32 m_particleInstances = 0;
  ParticleSet m_particles;
  ZParticleBoxRecord m_records[DrawRecords];
  ZWeatherCellBasis m_batchCells[DrawRecords][ZParticleBoxRecord::MaxCells];
  int m_recordsUsed = 0;
  u32 m_recordFrame = 0;
  u32 m_stepFrame = 0x7FFFFFFF;
};
